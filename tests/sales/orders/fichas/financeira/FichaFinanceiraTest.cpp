// The credit sheet: its request file, the upload and the e-mail, the replies.
#include "../FichasFixture.h"

#include "EditVyr.h"
#include "Os.Processo.h"
#include "Rtl.Cp1252.h"
#include "Tarvondo.Cliente.Model.h"
#include "UFICHAFINAN.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Records the programs started instead of starting them.
class TProcessosGravador : public Os::IProcessRunner {
public:
    int Executar(const QString &programa, const QStringList &argumentos) override
    {
        Chamadas.push_back(QStringList{programa} + argumentos);
        return Resultado;
    }
    std::vector<QStringList> Chamadas;
    int Resultado = 0;
};

const QString Arquivo = QStringLiteral("r0070000041.fin");
const QByteArray Conteudo = QByteArray("345\r\nOFICINA S\xC3O JO\xC3O\r\nSP\r\nSANTOS\r\n1333334444 / 1344445555\r\n"
                                       "01/11/2026\r\n30/11/2026\r\n");
const std::string Sucesso1 = "Solicitação envianda com sucesso, Clique OK ";
const std::string Sucesso2 =
    "O Retorno estará disponivel em alguns minutos, clique em verificar retorno em alguns minutos, Clique OK ";
const std::string Falha = "ATENÇÃO, erro ocorrido durante o envio do arquivo";

// The raw value of a query parameter.
std::string Parametro(const std::string &query, const std::string &nome)
{
    for (const QString &par : QString::fromStdString(query).split(QLatin1Char('&')))
        if (par.startsWith(QString::fromStdString(nome) + QLatin1Char('='))) return par.mid(int(nome.size()) + 1).toStdString();
    return {};
}

}  // namespace

class FichaFinanceiraTest : public FichasTest {
protected:
    void SetUp() override
    {
        FichasTest::SetUp();
        CriarBanco();
        Exec({QStringLiteral("UPDATE PAR SET ULT_ENV = 40")});
        FCliente.SetIdCliente(TIdCliente{345});
        FCliente.SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
        FCliente.SetUF(QStringLiteral("SP"));
        FCliente.SetCidade(QStringLiteral("SANTOS"));
        FCliente.SetTelefone1(QStringLiteral("1333334444"));
        FCliente.SetTelefone2(QStringLiteral("1344445555"));
        FAnterior = Os::SetProcessRunner(FProcessos);
        FFicha = std::make_unique<TFFICHAFINAN>(*FTela, FCliente, Sessao());
        FFicha->Esperar = [this](int ms) { FEsperas.push_back(ms); };
        FFicha->Abridor = FAbridor;
        FFicha->show();
        FFicha->DateEditPERINI->SetText(QStringLiteral("01/11/2026"));
        FFicha->DateEditPERFIN->SetText(QStringLiteral("30/11/2026"));
    }
    void TearDown() override
    {
        FFicha.reset();
        Os::SetProcessRunner(FAnterior);
        FichasTest::TearDown();
    }

    QString Trabalho(const QString &nome) const { return FTela->WPATHEXE() + nome; }
    QString Enviados(const QString &nome) const { return FTela->WPATHENVIADOS() + nome; }
    QString Retornos(const QString &nome) const { return FTela->WPATHRETORNOS() + nome; }
    static QByteArray Ler(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    int UltEnv() { return Valor(QStringLiteral("SELECT ULT_ENV FROM PAR")).toInt(); }
    void Enviar() { FFicha->ButtonENVIARSOLICITACAO->click(); }
    void Verificar() { FFicha->ButtonVERIFICARRETORNO->click(); }
    QStringList Lista() const
    {
        QStringList r;
        for (int i = 0; i < FFicha->ListBox1->count(); ++i) r << FFicha->ListBox1->item(i)->text();
        return r;
    }
    // Answers each file name of the list with its scripted reply (404 when none).
    void Retornar(std::map<std::string, HttpReply> arquivos)
    {
        FBackend.Peer().Handle("GET", "/tarvondo/retorno/arquivo", [arquivos](const HttpRecordedRequest &r) {
            const auto it = arquivos.find(Parametro(r.Query, "filename"));
            return it == arquivos.end() ? HttpReply{404, "", "text/plain", {}} : it->second;
        });
    }
    void Listar(const std::string &corpo, int status = 200)
    {
        Responder("GET", "/retorno/lista_arquivos", {{status, corpo, "text/plain", {}}});
    }

    TCliente FCliente;
    std::shared_ptr<TProcessosGravador> FProcessos = std::make_shared<TProcessosGravador>();
    std::shared_ptr<Os::IProcessRunner> FAnterior;
    std::shared_ptr<TAbridorGravador> FAbridor = std::make_shared<TAbridorGravador>();
    std::vector<int> FEsperas;
    std::unique_ptr<TFFICHAFINAN> FFicha;
};

TEST_F(FichaFinanceiraTest, TheRequestFileIsWrittenAndMovedToTheSentFolder)
{
    FTela->Servico = false;
    EXPECT_EQ(FFicha->EditCODCLI->Text(), QStringLiteral("345"));
    EXPECT_EQ(FFicha->EditFONE->Text(), QStringLiteral("1333334444 / 1344445555"));
    Enviar();

    ASSERT_EQ(Textos(), (std::vector<std::string>{Sucesso1, Sucesso2}));
    for (const Ui::TMessage &m : FMsgs->Shown()) EXPECT_EQ(m.Caption, QStringLiteral("TarvONDO"));
    EXPECT_EQ(Ler(Enviados(Arquivo)), Conteudo);
    EXPECT_FALSE(QFile::exists(Trabalho(Arquivo)));
    EXPECT_EQ(FEsperas, (std::vector<int>{2000, 1000}));
    EXPECT_EQ(UltEnv(), 41);
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
}

TEST_F(FichaFinanceiraTest, NamesPadTheSellerAndTheNumberAndRefuseALongSeller)
{
    EXPECT_EQ(TFFICHAFINAN::NomeArquivoSolicitacao(7, 41), QStringLiteral("r0070000041.fin"));
    EXPECT_EQ(TFFICHAFINAN::NomeArquivoSolicitacao(123, 12345678), QStringLiteral("r12312345678.fin"));

    // Cut to three digits, seller 1234 would write seller 123's files.
    Sessao().Usuario().SetCodigoVendedor(1234);
    Enviar();
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_EQ(Textos()[0], "Código do vendedor 1234 excede 3 dígitos e não pode ser usado no nome do arquivo. "
                           "Contacte o suporte ao sistema.");
    EXPECT_EQ(UltEnv(), 40);
    EXPECT_TRUE(QDir(FTela->WPATHEXE()).entryList({QStringLiteral("*.fin")}).isEmpty());
    EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
}

TEST_F(FichaFinanceiraTest, TheUploadIsAMultipartFileWithItsName)
{
    Responder("POST", "/importacao/arquivos", {{200, "", "text/plain", {}}});
    Enviar();

    ASSERT_EQ(Textos(), (std::vector<std::string>{"Ficha financeira enviada...", Sucesso1, Sucesso2}));
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
    const auto p = Pedidos("POST", "/importacao/arquivos");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Header("fileName"), Arquivo.toStdString());
    EXPECT_EQ(p[0].Header("X-App-Name"), "Tarvondo");
    ASSERT_EQ(p[0].Parts.size(), 1u);
    EXPECT_EQ(p[0].Parts[0].Name, "arquivo");
    EXPECT_EQ(p[0].Parts[0].FileName, Arquivo.toStdString());
    EXPECT_EQ(p[0].Parts[0].ContentType, "text/plain");
    EXPECT_EQ(p[0].Parts[0].Content, Conteudo.toStdString());
    EXPECT_EQ(Ler(Enviados(Arquivo)), Conteudo);
}

// Any answer used to count as delivered.
TEST_F(FichaFinanceiraTest, AnUploadAnsweredOtherThan200KeepsTheFile)
{
    const struct {
        HttpReply Resposta;
        std::string Motivo;
    } casos[] = {
        {{500, "", "text/plain", {}}, "Internal Server Error"},
        {{201, "", "text/plain", {}}, "Created"},
        {{409, R"({"error":"arquivo repetido"})", "application/json", {}}, "arquivo repetido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Motivo);
        FMsgs->Clear();
        const QString nome = FTela->WPATHEXE() + QStringLiteral("r00700000%1.fin").arg(UltEnv() + 1);
        Responder("POST", "/importacao/arquivos", {c.Resposta});
        Enviar();
        ASSERT_EQ(Textos(), std::vector<std::string>{Falha});
        EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("TarvONDO"));
        EXPECT_TRUE(QFile::exists(nome));
        EXPECT_FALSE(FFicha->memoRETORNO->isVisible());
        EXPECT_TRUE(FFicha->WSTATUS->text().endsWith(QStringLiteral(" ") + nome
                                                     + QStringLiteral(" erro ao enviar este arquivo. Erro: ")
                                                     + QString::fromStdString(c.Motivo)))
            << FFicha->WSTATUS->text().toStdString();
        EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
        EXPECT_TRUE(FEsperas.empty());
    }
    EXPECT_TRUE(QDir(FTela->WPATHENVIADOS()).entryList(QDir::Files).isEmpty());
}

TEST_F(FichaFinanceiraTest, AnUploadAnswered401LogsInAgainOnce)
{
    FBackend.Peer().Script("POST", "/tarvondo/importacao/arquivos", {{401, "", "text/plain", {}}, {200, "", "text/plain", {}}});
    Enviar();
    ASSERT_EQ(Textos(), (std::vector<std::string>{"Ficha financeira enviada...", Sucesso1, Sucesso2}));
    EXPECT_EQ(Pedidos("POST", "/importacao/arquivos").size(), 2u);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
}

TEST_F(FichaFinanceiraTest, TheEMailQuestionDeclinedOrAccepted)
{
    FTela->Servico = false;
    FTela->Email = true;
    FConfig->Gravar(Configuracoes::EmailSuporte, QStringLiteral("suporte@distribuidora.com.br"));

    FMsgs->Answer(Ui::mrNo);
    Enviar();
    ASSERT_EQ(Textos(), std::vector<std::string>{"Deseja enviar por e-mail agora?"});
    EXPECT_EQ(FMsgs->Shown()[0].Buttons, Ui::mbYesNo);
    EXPECT_EQ(FMsgs->Shown()[0].Default, Ui::mbNo);
    EXPECT_TRUE(QFile::exists(Trabalho(Arquivo)));
    EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
    EXPECT_TRUE(FProcessos->Chamadas.empty());

    FMsgs->Clear();
    FMsgs->Answer(Ui::mrYes);
    Enviar();
    ASSERT_EQ(Textos(), (std::vector<std::string>{"Deseja enviar por e-mail agora?", Sucesso1, Sucesso2}));
    ASSERT_EQ(FProcessos->Chamadas.size(), 1u);
    const QString segundo = QStringLiteral("r0070000042.fin");
    EXPECT_EQ(FProcessos->Chamadas[0],
              (QStringList{QStringLiteral("xdg-email"), QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QStringLiteral("Tarvondo: AUTO PEÇAS RIO"), QStringLiteral("--body"),
                           QStringLiteral("solicitação ficha financeira via arquivo TXT"), QStringLiteral("--attach"),
                           Trabalho(segundo), QStringLiteral("mailto:suporte@distribuidora.com.br")}));
    EXPECT_TRUE(QFile::exists(Enviados(segundo)));

    // The mail client refusing it, and no mailbox set.
    for (const bool semCaixa : {false, true}) {
        SCOPED_TRACE(semCaixa);
        FMsgs->Clear();
        FMsgs->Answer(Ui::mrYes);
        FProcessos->Resultado = -1;
        if (semCaixa) FConfig->Gravar(Configuracoes::EmailSuporte, QString());
        // A sent request leaves the button off until the sheet opens again.
        if (!semCaixa) {
            ASSERT_FALSE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
        }
        FFicha->ButtonENVIARSOLICITACAO->setEnabled(true);
        Enviar();
        const std::vector<std::string> t = Textos();
        ASSERT_EQ(t.size(), semCaixa ? 3u : 2u);
        if (semCaixa) {
            EXPECT_EQ(t[1], "O e-mail do suporte não está configurado: chave Suporte da seção [Email] em "
                                + FConfig->Arquivo().toStdString() + ".");
        }
        EXPECT_EQ(t.back(), Falha);
        EXPECT_TRUE(FFicha->ButtonENVIARSOLICITACAO->isEnabled());
    }
    EXPECT_EQ(QDir(FTela->WPATHEXE()).entryList({QStringLiteral("*.fin")}).size(), 3);
}

TEST_F(FichaFinanceiraTest, RepliesAreStoredWithTheirSuffixAndAFailedOneListedBare)
{
    for (const std::string lista : {"a.txt\r\nb.txt\r\nc.txt\r\n", "a.txt\nb.txt\nc.txt"}) {
        FMsgs->Clear();
        FBackend.Peer().ClearRequests();
        Listar(lista);
        Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}, {"c.txt", {200, "terceiro\r\n", "text/plain", {}}}});
        Verificar();
        EXPECT_EQ(Lista(), (QStringList{QStringLiteral("a.txt.fic"), QStringLiteral("b.txt"), QStringLiteral("c.txt.fic")}));
        EXPECT_EQ(Ler(Retornos(QStringLiteral("a.txt.fic"))), "primeiro");
        EXPECT_EQ(Ler(Retornos(QStringLiteral("c.txt.fic"))), "terceiro\r\n");
        EXPECT_FALSE(QFile::exists(Retornos(QStringLiteral("b.txt.fic"))));
        ASSERT_EQ(Textos(), std::vector<std::string>{"Retorno do(s) pedido(s) baixado com sucesso..."});
        EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));
        EXPECT_TRUE(FFicha->memoRETORNO->toPlainText().endsWith(QStringLiteral(" Baixando o(s) retorno(s) ficha financeira...")));
        EXPECT_TRUE(FFicha->ButtonVERIFICARRETORNO->isEnabled());
    }
    const auto lista = Pedidos("GET", "/retorno/lista_arquivos");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Query, "vencodigo=7");
    EXPECT_EQ(lista[0].Header("X-Tipo-Arquivo"), "FichaFinanceira");
    const auto arquivos = Pedidos("GET", "/retorno/arquivo");
    ASSERT_EQ(arquivos.size(), 3u);
    EXPECT_EQ(arquivos[1].Query, "vencodigo=7&filename=b.txt");
    EXPECT_EQ(arquivos[1].Header("X-Tipo-Arquivo"), "FichaFinanceira");
}

TEST_F(FichaFinanceiraTest, AShorterReplyReplacesALongerOne)
{
    Listar("a.txt");
    Retornar({{"a.txt", {200, "uma resposta longa", "text/plain", {}}}});
    Verificar();
    Retornar({{"a.txt", {200, "curta", "text/plain", {}}}});
    Verificar();
    EXPECT_EQ(Ler(Retornos(QStringLiteral("a.txt.fic"))), "curta");
}

// Reply names used to become paths and query text unchecked.
TEST_F(FichaFinanceiraTest, ReplyNamesThatAreNoPlainFileNameAreSkipped)
{
    Listar("../x\na/b\na&b\nok#1\n" + std::string(101, 'n') + "\n");
    Retornar({{"a%26b", {200, "e comercial", "text/plain", {}}}, {"ok%231", {200, "cerquilha", "text/plain", {}}}});
    Verificar();
    EXPECT_EQ(Lista(), (QStringList{QStringLiteral("a&b.fic"), QStringLiteral("ok#1.fic")}));
    EXPECT_EQ(Ler(Retornos(QStringLiteral("a&b.fic"))), "e comercial");
    EXPECT_EQ(Ler(Retornos(QStringLiteral("ok#1.fic"))), "cerquilha");
    EXPECT_FALSE(QFile::exists(FTela->WPATHEXE() + QStringLiteral("x.fic")));
    EXPECT_FALSE(QFile::exists(Retornos(QStringLiteral("a"))));
    const QStringList linhas = FFicha->memoRETORNO->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(linhas.size(), 4);
    const QString recusas[] = {QStringLiteral("../x"), QStringLiteral("a/b"), QString(101, QLatin1Char('n'))};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(linhas[i + 1].endsWith(QStringLiteral(" Nome de arquivo de retorno recusado: ") + recusas[i]))
            << linhas[i + 1].toStdString();
    EXPECT_EQ(Pedidos("GET", "/retorno/arquivo").size(), 2u);

    const struct {
        QString Nome;
        bool Valido;
    } casos[] = {{QStringLiteral("r0070000041.ret"), true}, {QString(100, QLatin1Char('a')), true},
                 {QStringLiteral(".."), false},          {QStringLiteral("a\\b"), false},
                 {QStringLiteral("a\tb"), false},        {QString(), false}};
    for (const auto &c : casos) EXPECT_EQ(TFFICHAFINAN::NomeRetornoValido(c.Nome), c.Valido) << c.Nome.toStdString();
}

TEST_F(FichaFinanceiraTest, NoReplies401AndTransportFailures)
{
    Listar("", 204);
    Verificar();
    ASSERT_EQ(Textos(), std::vector<std::string>{"Não há novos arquivos de retorno no momento."});
    EXPECT_EQ(FMsgs->Shown()[0].Caption, QStringLiteral("Tarvondo alerta!!!"));

    // The reply requests log in again once, as the upload does.
    FMsgs->Clear();
    FBackend.Peer().Script("GET", "/tarvondo/retorno/lista_arquivos", {{401, "", "text/plain", {}}, {200, "a.txt", "text/plain", {}}});
    Retornar({{"a.txt", {200, "x", "text/plain", {}}}});
    Verificar();
    EXPECT_EQ(Lista(), QStringList{QStringLiteral("a.txt.fic")});
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);

    FMsgs->Clear();
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(PortaFechada()));
    Verificar();
    EXPECT_TRUE(Textos().empty());
    EXPECT_FALSE(FFicha->memoRETORNO->isVisible());
    EXPECT_TRUE(FFicha->WSTATUS->text().contains(QStringLiteral(" ") + FTela->WPATHEXE()
                                                  + QStringLiteral(" erro ao receber o retorno dos pedidos. Erro: ")))
        << FFicha->WSTATUS->text().toStdString();
    EXPECT_TRUE(FFicha->ButtonVERIFICARRETORNO->isEnabled());
}

// Replies used to be stored in one folder and opened from another.
TEST_F(FichaFinanceiraTest, AStoredReplyOpensFromWhereItWasStored)
{
    Listar("a.txt\nb.txt");
    Retornar({{"a.txt", {200, "primeiro", "text/plain", {}}}});
    Verificar();
    FFicha->ListBox1->setCurrentRow(0);
    QTest::keyClick(FFicha->ListBox1, Qt::Key_Return);
    ASSERT_EQ(FAbridor->Abertos.size(), 1u);
    EXPECT_EQ(FAbridor->Abertos[0], QUrl::fromLocalFile(Retornos(QStringLiteral("a.txt.fic"))));
    EXPECT_EQ(Ler(FAbridor->Abertos[0].toLocalFile()), "primeiro");

    // A name whose download failed has no file to open.
    FFicha->ListBox1->setCurrentRow(1);
    emit FFicha->ListBox1->itemDoubleClicked(FFicha->ListBox1->item(1));
    EXPECT_EQ(FAbridor->Abertos.size(), 1u);
}
