#pragma once
// A logged-in seller (code 7) against the loopback backend, the public CNPJ look-up on a peer of
// its own, a main window of folders in a temporary directory, and every message scripted.
#include "../../session/SessaoFixture.h"
#include "Ds.DataSet.h"
#include "Erp.ConsultaWebserviceReceita.h"
#include "Tarvondo.Relatorio.Saida.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.TelaPrincipal.h"
#include "UiTest.h"
#include "Ui.Messages.h"

#include <QDir>
#include <QUrl>
#include <QWidget>

class TTelaFake : public ITelaPrincipal {
public:
    // The slash is added here because the path getters return plain prefixes: callers append a
    // file name directly, as in WPATHFOTOS() + "F-42A.JPG".
    explicit TTelaFake(const QString &aPasta) : Pasta(aPasta + QLatin1Char('/'))
    {
        for (const char *p : {"FOTOS", "PROMOCAO", "RETORNOS", "ENVIADOS"}) QDir().mkpath(Pasta + QLatin1String(p));
        Produtos.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("PRO_FAB"), TFieldType::ftString, 30)
            .AddFieldDef(QStringLiteral("PRO_DES"), TFieldType::ftString, 60);
        Produtos.CreateDataSet();
    }
    // Adds a product and leaves the data set on its last row, so a window that reads PRO() sees
    // the product added most recently.
    void Produto(int codigo, const QString &fab, const QString &des)
    {
        Produtos.Append();
        Produtos.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
        Produtos.FieldByName(QStringLiteral("PRO_FAB")).SetAsString(fab);
        Produtos.FieldByName(QStringLiteral("PRO_DES")).SetAsString(des);
        Produtos.Post();
        Produtos.Last();
    }

    QWidget *Janela() override { return &FJanela; }
    void AtivarTabSheeet(TPaginaPrincipal) override {}
    // Navigation does nothing here, and the page, label and edit getters return nullptr. A window
    // that uses one of them needs a real widget added first.
    QWidget *Pagina(TPaginaPrincipal) override { return nullptr; }
    void SetOrigemChamadaCliente(TOrigemChamadaCliente) override {}
    void SetOrigemChamadaProduto(TOrigemChamadaProduto) override {}
    QLabel *labelGuiaClientes() override { return nullptr; }
    QLineEdit *EditProLocaliza1() override { return nullptr; }
    QLineEdit *EditPesquisaAplicacao() override { return nullptr; }
    TDataSet *PRO() override { return &Produtos; }
    QString EDITAPLICACAO() override { return Aplicacao; }
    QString vNomeEmpresa() override { return QStringLiteral("AUTO PEÇAS RIO"); }
    QString WPATHEXE() override { return Pasta; }
    QString WPATHFOTOS() override { return Pasta + QStringLiteral("FOTOS/"); }
    QString WPATHPROM() override { return Pasta + QStringLiteral("PROMOCAO/"); }
    QString WPATHRETORNOS() override { return Pasta + QStringLiteral("RETORNOS/"); }
    QString WPATHENVIADOS() override { return Pasta + QStringLiteral("ENVIADOS/"); }
    bool WCONEXAOSERVICO() override { return Servico; }
    bool WCONEXAOEMAIL() override { return Email; }

    QString Pasta;
    TDataSet Produtos;
    QString Aplicacao;
    bool Servico = true;
    bool Email = false;

private:
    QWidget FJanela;
};

// Records the files handed to the desktop.
class TAbridorGravador : public IAbridorArquivo {
public:
    // The callback is dropped and never called, so with this opener no failure is ever reported to
    // the window.
    void Abrir(const QUrl &aEndereco, std::function<void()>) override { Abertos.push_back(aEndereco); }
    std::vector<QUrl> Abertos;
};

class FichasTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        // Set before a test runs, so that look-ups go to the local peer and not to the public
        // service.
        FConfig->Gravar(Configuracoes::HostConsultaCNPJ, Q(FReceita.BaseUrl()));
        // The backend must know the user before the login below can succeed.
        FBackend.AddUsuario(BackendPeer::Vendedor());
        ASSERT_TRUE(TRequisicaoBackend::New(Sessao())->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")));
        Sessao().Usuario().SetEmail(QStringLiteral("ana@loja.com.br"));
        Sessao().Usuario().SetCodigoVendedor(7);
        // Drops the login from the record, so tests count only the requests they cause.
        FBackend.Peer().ClearRequests();
        FTela = std::make_unique<TTelaFake>(TempFile(QStringLiteral("trabalho")));
    }
    void TearDown() override
    {
        FTela.reset();
        SessaoTest::TearDown();
    }

    void Responder(const std::string &method, const std::string &path, std::vector<HttpReply> replies)
    {
        // "/retorno/lista_arquivos" becomes "/tarvondo/retorno/lista_arquivos". Code that talks to
        // the peer directly has to write the prefix itself.
        FBackend.Peer().Script(method, "/tarvondo" + path, std::move(replies));
    }
    std::vector<HttpRecordedRequest> Pedidos(const std::string &method, const std::string &path)
    {
        return FBackend.Pedidos(method, "/tarvondo" + path);
    }
    std::vector<std::string> Textos() const
    {
        std::vector<std::string> r;
        // In the order shown, so a comparison checks both the number of messages and their
        // sequence.
        for (const Ui::TMessage &m : FMsgs->Shown()) r.push_back(m.Text.toStdString());
        return r;
    }

    HttpPeer FReceita;
    std::shared_ptr<Ui::TScriptedMessageService> FMsgs = std::make_shared<Ui::TScriptedMessageService>();
    // Declared after FMsgs because it is initialised from it. Members are destroyed in reverse
    // order, so the scope ends while this pointer is still held.
    Ui::TScopedMessageService FMsgScope{FMsgs};
    std::unique_ptr<TTelaFake> FTela;
};
