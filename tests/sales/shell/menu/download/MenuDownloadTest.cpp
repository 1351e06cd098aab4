// The download from the main window: its progress window kept while the run goes on, the notice
// before the reload, and closing the window in the middle of a run.
#include "../DownloadSemNovidades.h"
#include "../MenuFixture.h"

#include "DiscoCheio.h"
#include "DiscoPequeno.h"
#include "LinhaTest.h"
#include "Tarvondo.Database.Update.View.h"

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cctype>

namespace {
QTimer *TimerRecarga(TF_MENU &m) { return m.findChild<QTimer *>(QStringLiteral("TimerRecarga")); }
// The progress window the main window keeps, if any.
TFormDatabaseUpdate *Progresso(TF_MENU &m)
{
    for (QDialog *d : m.findChildren<QDialog *>())
        if (auto *f = dynamic_cast<TFormDatabaseUpdate *>(d)) return f;
    return nullptr;
}
// The progress window shown through the modal seam, as its own class.
void NoProgresso(TestUi::TModalScript &s, std::function<void(TFormDatabaseUpdate &)> f)
{
    s.On<QDialog>([f](QDialog &d) {
        auto *p = dynamic_cast<TFormDatabaseUpdate *>(&d);
        ASSERT_NE(p, nullptr) << "not the progress window";
        f(*p);
    });
}
}  // namespace

TEST_F(MenuTest, AProgressWindowClosedWhileItsRunGoesOnIsKeptAndShownAgain)
{
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});

    TFormDatabaseUpdate *janela = nullptr;
    {
        // Closed at once: the run cannot end meanwhile, its reports wait for this thread.
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) {
            janela = &f;
            f.done(Ui::mrClose);
        });
        m.AtualizarBancoDeDados(false);
    }
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(Progresso(m), janela);
    // Reservation checks wait while the download's window exists.
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 0);
    EXPECT_FALSE(m.TimerVerificarReservas->isActive());
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) {
            EXPECT_EQ(&f, janela) << "the same window, not a second download";
            EXPECT_TRUE(TestUi::WaitFor([&] { return m.NecessarioRecarregarDados(); }, 20000));
            // The reload waits while this window is open.
            EXPECT_TRUE(TestUi::WaitFor([&] { return TimerRecarga(m)->isActive() && TimerRecarga(m)->interval() == 100; }));
            EXPECT_TRUE(m.NecessarioRecarregarDados());
            f.done(Ui::mrClose);
        });
        TestUi::Acionar(m, QStringLiteral("ImagemAtualizar"));
    }
    EXPECT_EQ(Progresso(m), nullptr) << "a finished run frees its window";
    EXPECT_TRUE(m.ImagemAtualizar->isEnabled());
    EXPECT_TRUE(TestUi::WaitFor([&] { return !m.NecessarioRecarregarDados(); }));
    EXPECT_TRUE(m.isEnabled());
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 1);
}

TEST_F(MenuTest, ARunEndingBehindTheMainWindowIsAnnouncedBeforeTheReload)
{
    DownloadSemNovidades(FBackend);
    TF_MENU &m = Iniciado();
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) { f.done(Ui::mrClose); });
        m.AtualizarBancoDeDados(false);
    }
    EXPECT_TRUE(TestUi::WaitFor([&] { return FMsg->Count() > 0 && !m.NecessarioRecarregarDados(); }, 20000));
    ASSERT_EQ(FMsg->Count(), 1) << S(FMsg->LastText());
    EXPECT_EQ(FMsg->Shown()[0].Text, QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados."));
    EXPECT_EQ(FMsg->Shown()[0].Caption, QStringLiteral("Tarvondo"));
    EXPECT_EQ(FMsg->Shown()[0].Type, Ui::mtInformation);
}

// The window is freed with a run going on: the run stops and nothing of the window or the session is
// used after it is gone.
TEST_F(MenuTest, ClosingTheWindowInTheMiddleOfADownloadStopsItFirst)
{
    TF_MENU &m = Iniciado();
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) { f.done(Ui::mrClose); });
        m.AtualizarBancoDeDados(false);
    }
    ASSERT_NE(Progresso(m), nullptr) << "still running";
    FMenu.reset();
    // Whatever the run still had to deliver reaches nothing that is gone.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SUCCEED();
}

// The user sends the download to the background ("Continuar atualização em segundo plano") and it
// ends behind the main window: the box says what the download's window would have said, and the
// main window's own notice of a finished update is only for a run that ended well. A large table
// comes after the first steps; `aoPedir` runs on the backend's side as it is asked for.
namespace {

const QString Concluida = QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados.");
const QString SemEspaco = QStringLiteral("Atualização não concluída: não há espaço livre no disco para gravar os dados. "
                                         "Libere espaço em disco e atualize novamente.");
const QString LimiteArquivo =
    QStringLiteral("Atualização não concluída: os dados passam do tamanho máximo de arquivo que este computador permite ao "
                   "programa (limite de tamanho de arquivo, ulimit -f). Liberar espaço em disco não resolve: aumente esse "
                   "limite e atualize novamente.");

class MenuSegundoPlano : public MenuTest {
protected:
    void EmSegundoPlano(const std::function<void()> &aoPedir, const QString &caption, const QString &texto)
    {
        const std::string corpo = CodigosOriginais(12000).toStdString();
        FBackend.Peer().Handle("GET", "/tarvondo/produtosCodigosOriginais", [aoPedir, corpo](const HttpRecordedRequest &) {
            if (aoPedir) aoPedir();
            return HttpReply{200, corpo, "application/cbor", {{"X-DataHora-Sincronismo", "12/12/2026 10:00:00"}}};
        });
        TF_MENU &m = Iniciado();
        {
            // Sent to the background at once: the run cannot end meanwhile, its reports wait for this thread.
            TestUi::TModalScript s;
            NoProgresso(s, [&](TFormDatabaseUpdate &f) {
                ASSERT_EQ(f.botaoFecharTela->text(), QStringLiteral("Continuar atualização em segundo plano"));
                f.botaoFecharTela->click();
            });
            m.AtualizarBancoDeDados(false);
        }
        ASSERT_TRUE(TestUi::WaitFor([&] { return FMsg->Count() > 0 && !m.NecessarioRecarregarDados(); }, 60000));
        EXPECT_EQ(FMsg->Shown()[0].Caption, caption);
        EXPECT_EQ(FMsg->Shown()[0].Text, texto);
        EXPECT_EQ(FMsg->Shown()[0].Type, Ui::mtInformation);
        if (texto != Concluida) {
            const std::vector<QString> textos = Textos();
            EXPECT_EQ(std::count(textos.begin(), textos.end(), Concluida), 0);
        }
    }
};

struct TFimSegundoPlano {
    const char *Nome;
    const char *Falha;  // a step the backend fails, if any
    bool ArquivoNaoCresce;  // from the large table's request on, the local file cannot grow
    QString Caption, Texto;
};

void PrintTo(const TFimSegundoPlano &c, std::ostream *os) { *os << c.Nome; }

class MenuFimSegundoPlano : public MenuSegundoPlano, public testing::WithParamInterface<TFimSegundoPlano> {};

}  // namespace

// A file-size limit: the local file cannot grow, and the box says the limit, not a full disk.
TEST_P(MenuFimSegundoPlano, ARunEndedInTheBackgroundIsToldAsItsWindowWouldHaveToldIt)
{
    const TFimSegundoPlano &c = GetParam();
    DownloadSemNovidades(FBackend);
    if (c.Falha) FBackend.Peer().Script("GET", c.Falha, {HttpReply{500, "falhou", "text/plain", {}}});
    auto cheio = std::make_shared<std::unique_ptr<TDiscoCheio>>();
    const QString arquivo = TempFile(QStringLiteral("tarvondo.dat"));
    std::function<void()> aoPedir;
    if (c.ArquivoNaoCresce)
        aoPedir = [cheio, arquivo] { *cheio = std::make_unique<TDiscoCheio>(static_cast<rlim_t>(QFileInfo(arquivo).size())); };
    EmSegundoPlano(aoPedir, c.Caption, c.Texto);
    cheio->reset();
}

INSTANTIATE_TEST_SUITE_P(
    Fins, MenuFimSegundoPlano,
    testing::Values(TFimSegundoPlano{"ended well", nullptr, false, QStringLiteral("Tarvondo"), Concluida},
                    TFimSegundoPlano{"a step failed", "/tarvondo/tiposDePagamento", false, QStringLiteral("Atualização terminou"),
                                     QStringLiteral("Atualização concluída com erros.")},
                    TFimSegundoPlano{"the local file could not grow", nullptr, true, QStringLiteral("Atualização terminou"), LimiteArquivo}),
    [](const testing::TestParamInfo<TFimSegundoPlano> &i) {
        std::string n;
        for (const char *p = i.param.Nome; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// The same on a disk that really fills: the program's folder on a small file system of its own,
// filled up to its last page as the large table is asked for.
TEST_F(MenuSegundoPlano, ARunEndedInTheBackgroundOnARealFullDiskSaysSo)
{
    const QString pasta = TempFile(QStringLiteral("disco"));
    TDiscoPequeno disco(pasta, 64 << 20);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    ASSERT_TRUE(QFile::copy(TempFile(QStringLiteral("tarvondo.dat")), pasta + QStringLiteral("/tarvondo.dat")));
    SystemInfo.fAppPath = pasta + QLatin1Char('/');
    DownloadSemNovidades(FBackend);
    auto encheu = std::make_shared<std::atomic<int>>(-1);
    TDiscoPequeno *d = &disco;
    EmSegundoPlano([d, encheu] { *encheu = d->Encher() ? 1 : 0; }, QStringLiteral("Atualização terminou"), SemEspaco);
    EXPECT_EQ(encheu->load(), 1) << "the small file system was not found full";
    FMenu.reset();
}
