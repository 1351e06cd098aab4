// The download window on the offscreen platform, fed by a real run against the loopback backend.
#include "DiscoCheio.h"
#include "DiscoPequeno.h"
#include "DownloadFixture.h"
#include "LinhaTest.h"
#include "Tarvondo.Database.Update.View.h"
#include "Ui.Messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

class TMensagensGravadas : public Ui::IMessageService {
public:
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Mensagens.push_back(m);
        return Ui::mrOk;
    }
    std::vector<Ui::TMessage> Mensagens;
};

using T = TTabelaSincronismo;
using E = TEstagioSincronismo;

}  // namespace

class DownloadViewTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        FMensagens = std::make_shared<TMensagensGravadas>();
        FEscopo = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        FEscopo.reset();
        DownloadTest::TearDown();
    }
    static void Esperar(TAtualizacaoBancoLocal &t)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (!t.isFinished() && relogio.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(t.isFinished());
    }

    // aFim: the box's text at the run's end.
    void DiscoEnchendoDuranteUmPasso(const std::function<std::shared_ptr<void>(bool &aNadaMais)> &encher, const QString &aFim);

    // The program's folder moved to `pasta`, its local file with it: the session attaches there.
    void MudarPastaPrograma(const QString &pasta)
    {
        FSessao.reset();
        ASSERT_TRUE(QFile::copy(TempFile(QStringLiteral("tarvondo.dat")), pasta + QStringLiteral("/tarvondo.dat")));
        SystemInfo.fAppPath = pasta + QLatin1Char('/');
        auto u = std::make_unique<TUsuario>();
        u->SetTipo(TTipoUsuario::Vendedor);
        u->SetEmail(QStringLiteral("ana@loja.com.br"));
        Sessao().SetUsuario(std::move(u));
    }

    std::shared_ptr<TMensagensGravadas> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FEscopo;
};

TEST_F(DownloadViewTest, AutomaticModeRunsAtFirstShowAndShowsEachTablesOutcome)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(40)));
    FStream.Script("/tarvondo/tiposDePagamento", StreamReply::Text(500, ""));
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/tiposDePagamento")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    ASSERT_TRUE(form.CriouFrames());
    EXPECT_EQ(form.findChildren<TFrameDatabaseUpdateProgresso *>().size(), 24);
    EXPECT_EQ(form.Frame(T::Clientes)->objectName(), QStringLiteral("TFrameDatabaseUpdateProgresso1"));
    EXPECT_EQ(form.Frame(T::Rep)->LabelTitulo->text(), QStringLiteral("Atualização reserva dos produtos"));
    EXPECT_EQ(form.Frame(T::Produtos)->labelMensagem->text(), QStringLiteral("Aguardando..."));
    EXPECT_FALSE(form.painelIniciarAtualizacao->isVisibleTo(&form));
    EXPECT_TRUE(form.painelBotaoFechar->isVisibleTo(&form));
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Continuar atualização em segundo plano"));
    EXPECT_EQ(form.labelDataUltimaAtualizacao->text(), QString());
    // A test of the main window finds the controls by their names.
    const std::pair<const char *, QWidget *> nomes[] = {
        {"painelIniciarAtualizacao", form.painelIniciarAtualizacao},
        {"botaoIniciar", form.botaoIniciar},
        {"CheckBoxForcarAtualizacaoGeralProdutos", form.CheckBoxForcarAtualizacaoGeralProdutos},
        {"CheckBoxForcarAtualizacaoGeralClientes", form.CheckBoxForcarAtualizacaoGeralClientes},
        {"labelDataUltimaAtualizacao", form.labelDataUltimaAtualizacao},
        {"painelBotaoFechar", form.painelBotaoFechar},
        {"botaoFecharTela", form.botaoFecharTela},
        {"ScrollBox1", form.ScrollBox1},
    };
    for (const auto &[nome, controle] : nomes) EXPECT_EQ(form.findChild<QWidget *>(QLatin1String(nome)), controle) << nome;

    form.show();
    EXPECT_EQ(form.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
    Esperar(t);

    TFrameDatabaseUpdateProgresso *ok = form.Frame(T::ProdutosCodigosOriginais);
    EXPECT_EQ(ok->labelMensagem->text(), QStringLiteral("Códigos originais sincronizados com sucesso!"));
    EXPECT_EQ(ok->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(ok->Progresso->isVisibleTo(ok));
    EXPECT_EQ(ok->Progresso->maximum(), 40);
    EXPECT_EQ(ok->Progresso->value(), 40);  // one advance per row after the total became 40, plus the batch
    TFrameDatabaseUpdateProgresso *falhou = form.Frame(T::FormaPagamento);
    EXPECT_EQ(falhou->labelMensagem->text(), QStringLiteral("Não foi possível pesquisar por atualizações de formas de pagamento..."));
    EXPECT_EQ(falhou->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(falhou->labelMensagem->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(form.Frame(T::Clientes)->labelMensagem->text(), QStringLiteral("Aguardando..."));

    ASSERT_EQ(FMensagens->Mensagens.size(), 1u);
    EXPECT_EQ(FMensagens->Mensagens[0].Caption, QStringLiteral("Atualização terminou"));
    EXPECT_EQ(FMensagens->Mensagens[0].Text, TAtualizacaoBancoLocal::TextoErros);
    EXPECT_EQ(FMensagens->Mensagens[0].Type, Ui::mtInformation);
    EXPECT_FALSE(t.NotificarTerminoAoUsuario());
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(form.painelBotaoFechar->palette().color(QPalette::Window), QColor(0, 128, 0));
}

TEST_F(DownloadViewTest, ARunEndingWhileTheWindowIsHiddenLeavesTheAnnouncementToTheMainWindow)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(3)));
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("/produtosCodigosOriginais")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    form.show();
    form.botaoFecharTela->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), Ui::mrClose);
    Esperar(t);
    EXPECT_TRUE(FMensagens->Mensagens.empty());
    EXPECT_TRUE(t.NotificarTerminoAoUsuario());
    // Shown again: the button and the date follow the finished run, nothing starts again.
    form.show();
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Fechar"));
    EXPECT_TRUE(form.labelDataUltimaAtualizacao->text().startsWith(QStringLiteral("Última atualização de dados em: ")));
    EXPECT_EQ(FStream.Requests("/tarvondo/produtosCodigosOriginais").size(), 1u);
}

TEST_F(DownloadViewTest, ManualModeStartsOnTheButtonWithTheChosenFullDownloads)
{
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("nada")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, true);
    form.show();
    EXPECT_FALSE(form.CriouFrames());
    EXPECT_FALSE(t.isRunning() || t.isFinished());
    EXPECT_TRUE(form.painelIniciarAtualizacao->isVisible());
    EXPECT_FALSE(form.painelBotaoFechar->isVisible());
    form.CheckBoxForcarAtualizacaoGeralProdutos->setChecked(true);
    Sessao().SetForcarAtualizacaoGeralClientes(true);
    form.botaoIniciar->click();
    EXPECT_TRUE(form.CriouFrames());
    EXPECT_FALSE(form.painelIniciarAtualizacao->isEnabled());
    EXPECT_TRUE(form.painelBotaoFechar->isVisible());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralProdutos());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralEstoque());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralSimilares());
    EXPECT_FALSE(Sessao().ForcarAtualizacaoGeralClientes());
    Esperar(t);
    EXPECT_EQ(FMensagens->Mensagens.size(), 1u);
}

TEST_F(DownloadViewTest, FrameBarFollowsTotalsAdvancesAndStages)
{
    TAtualizacaoBancoLocal t(Sessao());
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    TFrameDatabaseUpdateProgresso *f = form.Frame(T::Produtos);
    EXPECT_FALSE(f->Progresso->isVisibleTo(f));
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("a"), 500, true, E::EmAndamento);
    EXPECT_TRUE(f->Progresso->isVisibleTo(f));
    EXPECT_EQ(f->Progresso->value(), 1);
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("b"), 500, false, E::EmAndamento);
    EXPECT_EQ(f->Progresso->value(), 1);
    EXPECT_EQ(f->Progresso->maximum(), 500);
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("c"), 800, false, E::EmAndamento);
    EXPECT_EQ(f->Progresso->value(), 0);
    EXPECT_EQ(f->Progresso->maximum(), 800);
    EXPECT_EQ(f->labelMensagem->text(), QStringLiteral("c"));
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("erro"), 800, false, E::ComErro);
    EXPECT_FALSE(f->Progresso->isVisibleTo(f));
    EXPECT_EQ(f->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Orders have no frame.
    std::vector<QString> antes;
    for (auto *fr : form.findChildren<TFrameDatabaseUpdateProgresso *>()) antes.push_back(fr->labelMensagem->text());
    form.ProgressoAtualizacao(T::Pedidos, QStringLiteral("x"), 3, true, E::EmAndamento);
    std::vector<QString> depois;
    for (auto *fr : form.findChildren<TFrameDatabaseUpdateProgresso *>()) depois.push_back(fr->labelMensagem->text());
    EXPECT_EQ(antes, depois);
}

// The disk of the program's folder fills as a step begins to write its rows: the step fails in its
// frame whether or not its log row could be written, the steps after it do not run, and the box says
// the download did not finish and why. The next run, once there is room, brings what is missing.
// `encher`, at the moment the disk is to be full, gives what keeps it full while it lives, and says
// whether nothing more reaches the disk (not even the pages the file has: no log row either). A limit
// on the size of files is told as what it is, not as a full disk.
void DownloadViewTest::DiscoEnchendoDuranteUmPasso(const std::function<std::shared_ptr<void>(bool &aNadaMais)> &encher,
                                                   const QString &aFim)
{
    // As a write fails, the engine writes to its own log (in /var/log/firebird, the engine's account's),
    // which fails for anyone but root, and the error it raises then carries that failure's code, not
    // the full disk's. Root runs the row again where that folder takes nothing (in a mount namespace
    // of its own, read-only).
    const QString logDoMotor = QStringLiteral("/var/log/firebird");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("TV_LOG_DO_MOTOR_FECHADO") && QFileInfo::exists(logDoMotor)) {
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_LOG_DO_MOTOR_FECHADO"), QStringLiteral("1"));
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
        filho.start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                     QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$0\" \"$2\""),
                     QCoreApplication::applicationFilePath(), logDoMotor,
                     QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(t->test_suite_name()), QLatin1String(t->name()))});
        ASSERT_TRUE(filho.waitForStarted()) << S(filho.errorString());
        ASSERT_TRUE(filho.waitForFinished(-1));
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(filho.exitCode(), 0) << "the row, run where the engine's log cannot be written";
        return;
    }
    if (!qEnvironmentVariableIsEmpty("TV_LOG_DO_MOTOR_FECHADO")) {
        ASSERT_NE(::access(QFile::encodeName(logDoMotor).constData(), W_OK), 0);
    }
    const int n = 12000;
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(n)));
    FStream.Script("/tarvondo/produtosCodigosPartidas", Resposta(Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger},
                                                                       {QStringLiteral("CODIGOPARTIDA"), TFieldType::ftString}},
                                                                      {{1, QStringLiteral("P1")}})));
    Exec({QStringLiteral("DELETE FROM PROPART"), QStringLiteral("DELETE FROM PROCO"), QStringLiteral("DELETE FROM SINCRONISMOS")});
    const size_t pedidosPartida = FStream.Requests("/tarvondo/produtosCodigosPartidas").size();
    FMensagens->Mensagens.clear();
    bool nadaMais = false;
    {
        std::shared_ptr<void> cheio;
        TAtualizacaoBancoLocal t(Sessao());
        t.SetSomente({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/produtosCodigosPartidas")});
        TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
        // The report of the first batch waits for this thread before anything of the step is
        // written: from then on the disk is full.
        t.SetOnProgressoAtualizacao([&](T tabela, const QString &m, int total, bool avancar, E estagio) {
            if (!cheio && m == QStringLiteral("Gravando lote de códigos originais no banco de dados...")) cheio = encher(nadaMais);
            form.ProgressoAtualizacao(tabela, m, total, avancar, estagio);
        });
        form.show();
        Esperar(t);
        ASSERT_TRUE(cheio) << "the step never began to write";
        cheio.reset();
        ASSERT_EQ(FMensagens->Mensagens.size(), 1u);
        EXPECT_EQ(FMensagens->Mensagens[0].Caption, QStringLiteral("Atualização terminou"));
        EXPECT_EQ(FMensagens->Mensagens[0].Text, aFim);
        TFrameDatabaseUpdateProgresso *falhou = form.Frame(T::ProdutosCodigosOriginais);
        EXPECT_TRUE(falhou->labelMensagem->text().startsWith(QStringLiteral("Atualização de códigos originais falhou: ")))
            << S(falhou->labelMensagem->text());
        EXPECT_EQ(falhou->labelMensagem->palette().color(QPalette::Window), QColor(Qt::red));
        EXPECT_EQ(form.Frame(T::ProdutosCodigosPartida)->labelMensagem->text(), QStringLiteral("Aguardando..."));
        EXPECT_EQ(FStream.Requests("/tarvondo/produtosCodigosPartidas").size(), pedidosPartida);
        EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Fechar"));
    }
    EXPECT_TRUE(Coluna(QStringLiteral("SELECT STATUS FROM SINCRONISMOS WHERE STATUS <> 'Erro'")).empty());
    if (nadaMais) {
        EXPECT_TRUE(Coluna(QStringLiteral("SELECT STATUS FROM SINCRONISMOS")).empty());
    }

    // Room again: the table is asked for whole once more, and the steps after it run.
    const size_t pedidos = FStream.Requests("/tarvondo/produtosCodigosOriginais").size();
    EXPECT_EQ(Rodar({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/produtosCodigosPartidas")}),
              TAtualizacaoBancoLocal::TextoSucesso);
    const auto cabecalhos = CabecalhosEnviados("/produtosCodigosOriginais");
    ASSERT_EQ(cabecalhos.size(), pedidos + 1);
    EXPECT_EQ(cabecalhos.back(), "30/12/1899 00:00:00");
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO")), QString::number(n));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROCO WHERE CODIGOORIGINAL <> 'ORI-' || PROCODIGO")),
              QStringLiteral("0"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PROPART")), QStringLiteral("1"));
}

// A file-size limit: the local file cannot grow, or nothing more reaches it; the end names the limit.
TEST_F(DownloadViewTest, ADiskFillingDuringAStepEndsTheRunSayingSoAndTheNextRunBringsWhatIsMissing)
{
    const QString arquivo = TempFile(QStringLiteral("tarvondo.dat"));
    struct TCaso {
        const char *Nome;
        bool NadaMais;
    };
    for (const TCaso &c : {TCaso{"the file cannot grow", false}, TCaso{"nothing more reaches the disk", true}})
        TestLinha::Rodar(c.Nome, [&] {
            DiscoEnchendoDuranteUmPasso([&](bool &nadaMais) -> std::shared_ptr<void> {
                nadaMais = c.NadaMais;
                return std::make_shared<TDiscoCheio>(c.NadaMais ? 1 : static_cast<rlim_t>(QFileInfo(arquivo).size()));
            }, QStringLiteral("Atualização não concluída: os dados passam do tamanho máximo de arquivo que este computador "
                              "permite ao programa (limite de tamanho de arquivo, ulimit -f). Liberar espaço em disco não "
                              "resolve: aumente esse limite e atualize novamente."));
        });
}

// The same on a disk that really fills: the program's folder on a small file system of its own,
// filled up to its last page as the step begins to write; the room comes back as that filling goes.
TEST_F(DownloadViewTest, ARealDiskFillingDuringAStepEndsTheRunSayingSo)
{
    TDiscoPequeno disco(TempFile(QStringLiteral("disco")), 64 << 20);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    ASSERT_NO_FATAL_FAILURE(MudarPastaPrograma(TempFile(QStringLiteral("disco"))));
    struct TEnchimento {
        QString Arquivo;
        ~TEnchimento() { QFile::remove(Arquivo); }
    };
    DiscoEnchendoDuranteUmPasso([&](bool &) -> std::shared_ptr<void> {
        EXPECT_TRUE(disco.Encher());
        auto enchimento = std::make_shared<TEnchimento>();
        enchimento->Arquivo = TempFile(QStringLiteral("disco/.enchimento"));
        return enchimento;
    }, QStringLiteral("Atualização não concluída: não há espaço livre no disco para gravar os dados. "
                      "Libere espaço em disco e atualize novamente."));
}
