#pragma once
// A session with a company and a seller (its local file made by the tests that read settings), and the outputs of a print replaced:
// a viewer that records what it is told, printers that write the PDF into the test folder, and an
// opener that records the address.
#include "../../session/SessaoFixture.h"
#include "../ApoioPedidos.h"
#include "PdfLeitura.h"
#include "Tarvondo.Relatorio.FPDF.Base.h"
#include "Tarvondo.Relatorios.Base.h"

#include <QFile>
#include <QObject>
#include <QUrl>
#include <functional>

class TImpressoraArquivo : public IImpressoraRelatorio {
public:
    explicit TImpressoraArquivo(QString aPasta) : FPasta(std::move(aPasta)) {}
    QStringList Instaladas() const override { return FInstaladas; }
    QString Padrao() const override { return QStringLiteral("Padrao-do-Sistema"); }
    void Selecionar(const QString &aNome) override { FSelecionada = aNome; }
    QString Selecionada() const override { return FSelecionada; }
    void Imprimir(const QByteArray &aPdf, const QString &aTitulo) override
    {
        Trabalhos << aTitulo;
        QFile f(FPasta + QStringLiteral("/impresso-") + FSelecionada + QStringLiteral(".pdf"));
        if (f.open(QIODevice::WriteOnly)) f.write(aPdf);
    }
    QStringList FInstaladas{QStringLiteral("PDF"), QStringLiteral("HP-Balcao")};
    QString FSelecionada;
    QStringList Trabalhos;

private:
    QString FPasta;
};

class TAbridorGravador : public IAbridorArquivo {
public:
    void Abrir(const QUrl &aEndereco, std::function<void()>) override { Enderecos << aEndereco; }
    QList<QUrl> Enderecos;
};

// A report object whose drawing is given by the test.
class TOrigemTeste : public QObject {
    Q_OBJECT
public:
    std::function<void()> Desenho;
    Q_INVOKABLE void Desenhar()
    {
        if (Desenho) Desenho();
    }
};

class RelatorioTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        auto &e = Sessao().Empresa();
        e.SetRazaoSocial(QStringLiteral("AUTO PEÇAS VALE LTDA"));
        e.SetEmpCNPJ(QStringLiteral("99.888.777/0001-66"));
        e.SetEmpIE(QStringLiteral("254.112.334"));
        e.SetEmpLogradouro(QStringLiteral("Rua das Flores "));
        e.SetEmpNumero(QStringLiteral(" 120"));
        e.SetEmpBairro(QStringLiteral("Centro"));
        e.SetEmpCEP(QStringLiteral("89010-000"));
        e.SetEmpCidade(QStringLiteral("Blumenau"));
        e.SetEmpUF(QStringLiteral("SC"));
        e.SetEmpDDD(QStringLiteral("47"));
        e.SetEmpTelefone1(QStringLiteral("3333-1111"));
        e.SetEmpEmail(QStringLiteral("vendas@vale.com.br"));
        Sessao().Usuario().SetNomeVendedor(QStringLiteral("Ana Vendedora"));
        Sessao().Usuario().SetNome(QStringLiteral("Ana"));
        Sessao().SetMensagemOrcamento(QStringLiteral("Orçamento válido por 5 dias."));
        FImpressora = std::make_shared<TImpressoraArquivo>(TempPath());
        FAbridor = std::make_shared<TAbridorGravador>();
        FTemporarios = std::make_shared<TArquivosTemporarios>();
    }
    void TearDown() override
    {
        FTemporarios.reset();
        qunsetenv("TMPDIR");
        SessaoTest::TearDown();
    }

    TSaidaRelatorio Saida() const { return {FImpressora, FAbridor, FTemporarios}; }
    // The writer of a print, with this test's outputs.
    TRelatorioFPDF &Escritor(TRelatorioBase &aRelatorio)
    {
        auto &w = dynamic_cast<TRelatorioFPDF &>(*aRelatorio.GetRelatorio());
        w.SetSaida(Saida());
        return w;
    }
    // One print of the document through a viewer that keeps what it is shown; the PDF it received.
    template <typename TImpressao, typename TDocumento>
    QByteArray ImprimirNoVisor(const TDocumento &aDocumento)
    {
        auto visor = std::make_shared<TVisorGravador>();
        Sessao().SetPDFController(visor);
        TImpressao impressao(Sessao());
        Escritor(impressao);
        impressao.Imprimir(aDocumento);
        return visor->PDF;
    }
    // The settings a new CFGREL row gives, without the database.
    static std::unique_ptr<TConfiguracaoRelatorio> ConfigPadrao(TOrientacaoPapel o = TOrientacaoPapel::Retrato)
    {
        auto c = std::make_unique<TConfiguracaoRelatorio>();
        c->SetDescricao(QStringLiteral("Tarvondo.Relatorio.Teste"));
        c->SetTamanhoPapel(QStringLiteral("A4"));
        c->SetMargem(1);
        c->SetTamanhoFonte(7);
        c->SetOrientacao(o);
        c->SetCorFonte(QStringLiteral("PRETO"));
        c->SetPermiteImprimirPreview(true);
        c->SetPermiteSalvarPreview(true);
        return c;
    }
    // One generation of a writer with this test's outputs and the given drawing.
    QByteArray Gerar(TRelatorioFPDF &w, TConfiguracaoRelatorio &cfg, const std::function<void()> &desenho,
                     const QString &titulo = QStringLiteral("Teste"))
    {
        // Temporary files land in the test's folder (set here: the shared model database is made
        // under the real temporary folder the first time a test needs it).
        qputenv("TMPDIR", TempPath().toLocal8Bit());
        TOrigemTeste origem;
        origem.Desenho = desenho;
        w.SetSaida(Saida());
        w.Gerar(&origem, &cfg, QStringLiteral("Desenhar"), 7, 1, titulo, QString());
        return w.PDF();
    }

    std::shared_ptr<TImpressoraArquivo> FImpressora;
    std::shared_ptr<TAbridorGravador> FAbridor;
    std::shared_ptr<TArquivosTemporarios> FTemporarios;
};

// The pixel at a point given in millimetres, on a page rendered at 10 px/mm (254 dpi) unless told.
inline QRgb PixelMm(const QImage &pagina, double xMm, double yMm, double pxPorMm = 10)
{
    return pagina.pixel(static_cast<int>(xMm * pxPorMm), static_cast<int>(yMm * pxPorMm));
}
