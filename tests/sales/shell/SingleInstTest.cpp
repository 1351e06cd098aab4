#include "Tarvondo.Application.SingleInstance.h"
#include "Os.SystemInfo.h"
#include "TempDir.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"
#include "RestosDeTrava.h"
#include "CanalInundado.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <future>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// A guard of its own name in a folder of the test.
class TGuardaTeste : public TTarvondoSingleInst {
public:
    TGuardaTeste(QString nome, QString pasta, quint32 id = 0x54564E31u) : FNome(std::move(nome)), FId(id)
    {
        Folder = std::move(pasta);
        ListenerWaitMs = 300;
        AnswerWaitMs = 2000;
    }
    QString MainWindowClassName() const override { return FNome; }
    quint32 CopyDataIdentifier() const override { return FId; }
    int Restauracoes = 0;

protected:
    void RestoreMainWindow(const QByteArray &token) override
    {
        ++Restauracoes;
        TTarvondoSingleInst::RestoreMainWindow(token);
    }

private:
    QString FNome;
    quint32 FId;
};

// A message service that keeps each box open until told, as a person who has not read it yet.
class TCaixaAberta : public Ui::IMessageService {
public:
    std::function<bool()> Soltar;
    std::vector<QString> Textos;
    std::vector<bool> SoltoComCaixaAberta;
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Textos.push_back(m.Text);
        SoltoComCaixaAberta.push_back(QTest::qWaitFor(Soltar, 10000));
        return Ui::mrOk;
    }
};

template <class F>
bool Pronto(const std::future<F> &f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

class SingleInstTest : public TempDirTest {
protected:
    QString Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // The first instance with its window, listening.
    std::unique_ptr<TGuardaTeste> Primeira(quint32 id = 0x54564E31u)
    {
        auto g = std::make_unique<TGuardaTeste>(Nome, TempPath(), id);
        EXPECT_TRUE(g->CanStartApp(QStringList{}));
        g->OnProcessParam = &MostrarParametro;
        g->CreateParams(&FJanela);
        return g;
    }
    // A later start on another thread, as another process; this thread serves the first meanwhile.
    bool SegundaPodeIniciar(const QStringList &params, quint32 id = 0x54564E31u)
    {
        auto f = std::async(std::launch::async, [&] { return TGuardaTeste(Nome, TempPath(), id).CanStartApp(params); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
        return f.get();
    }
    // What a killed run left at the lock: the next start starts, and a start beside it still ends,
    // the program being open.
    void IniciarSobre(const RestosDeTrava::TResto &c)
    {
        TestLinha::Rodar(c.Nome, [&] {
            Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
            Ui::TScopedMessageService escopo(mensagens);
            ASSERT_TRUE(c.Deixar(TempFile(Nome + QStringLiteral(".lock"))));
            TGuardaTeste primeira(Nome, TempPath());
            EXPECT_TRUE(primeira.CanStartApp({QStringLiteral("a")}));
            EXPECT_TRUE(primeira.HoldsLock());
            EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
            EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("b")}));
            primeira.OnProcessParam = &MostrarParametro;
            primeira.CreateParams(&FJanela);
            ASSERT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= 1; }, 10000));
            ASSERT_EQ(mensagens->Count(), 1);
            EXPECT_EQ(mensagens->Shown()[0].Text, QStringLiteral("b"));
        });
    }
    QMainWindow FJanela;
};

}  // namespace

TEST_F(SingleInstTest, TheBufferHoldsEachParameterEndedByZeroAndOneMoreZero)
{
    EXPECT_EQ(TSingleInst::BuildBuffer({QStringLiteral("a"), QStringLiteral("b c")}), QByteArray("a\0b c\0\0", 7));
    EXPECT_EQ(TSingleInst::BuildBuffer({QStringLiteral("ação")}), QByteArray("a\xc3\xa7\xc3\xa3o\0\0", 8));
    EXPECT_EQ(TSingleInst::BuildBuffer({}), QByteArray("\0", 1));
}

TEST_F(SingleInstTest, ALaterStartHandsOverOrIsToldTheProgramIsOpenByTable)
{
    struct Caso {
        const char *Nome;
        QStringList Params;
        quint32 IdSegunda;
        bool Inicia;
        std::vector<QString> Mostrados;
        int Restauracoes;
    };
    const Caso casos[] = {
        {"no parameters: restore only", {}, 0x54564E31u, false, {}, 1},
        {"two parameters in order", {QStringLiteral("a"), QStringLiteral("b c")}, 0x54564E31u, false,
         {QStringLiteral("a"), QStringLiteral("b c")}, 1},
        // Refused by a live holder: a further instance could only fail on the local file it holds.
        {"foreign identifier: refused, the program is open", {QStringLiteral("a")}, 7u, false,
         {QStringLiteral("O programa já está aberto.")}, 0},
        {"foreign identifier without parameters", {}, 7u, false, {QStringLiteral("O programa já está aberto.")}, 0},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        auto primeira = Primeira();
        FJanela.showMinimized();
        EXPECT_EQ(SegundaPodeIniciar(c.Params, c.IdSegunda), c.Inicia);
        (void)QTest::qWaitFor([&] { return primeira->Restauracoes >= c.Restauracoes &&
                                     mensagens->Count() >= static_cast<int>(c.Mostrados.size()); }, 3000);
        std::vector<QString> mostrados;
        for (const auto &m : mensagens->Shown()) mostrados.push_back(m.Text);
        EXPECT_EQ(mostrados, c.Mostrados);
        EXPECT_EQ(primeira->Restauracoes, c.Restauracoes);
        if (c.Restauracoes) {
            EXPECT_FALSE(FJanela.isMinimized());
        }
    });
}

TEST_F(SingleInstTest, TheAnswerArrivesWhileTheFirstBoxIsStillOpen)
{
    auto caixa = std::make_shared<TCaixaAberta>();
    Ui::TScopedMessageService escopo(caixa);
    auto primeira = Primeira();
    auto f = std::async(std::launch::async, [&] {
        return TGuardaTeste(Nome, TempPath()).CanStartApp({QStringLiteral("a"), QStringLiteral("b c")});
    });
    caixa->Soltar = [&] { return Pronto(f); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f) && caixa->Textos.size() == 2; }, 15000));
    EXPECT_FALSE(f.get());
    ASSERT_EQ(caixa->SoltoComCaixaAberta.size(), 2u);
    EXPECT_TRUE(caixa->SoltoComCaixaAberta[0]);
}

// A running instance whose answer does not come in time (its window once waited on the backend
// on the thread that answered): the later start says the program is open and ends, with or without
// parameters, instead of opening the local file under it.
TEST_F(SingleInstTest, ARunningInstanceThatNeverAnswersKeepsTheLaterOneOut)
{
    for (const QStringList &params : {QStringList{QStringLiteral("a")}, QStringList{}}) TestLinha::Rodar(params.join(u',').toStdString(), [&] {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        // Holds the lock and listens, but takes no request off the socket.
        Os::TInstanceChannel mudo(Nome, TempPath());
        ASSERT_EQ(mudo.Reivindicar(0), Os::TInstanceChannel::Dono);
        ASSERT_TRUE(mudo.Ouvir([](const Os::TInstanceRequest &) {
            QTest::qWait(1500);  // longer than the later start waits
            return 1u;
        }));
        auto f = std::async(std::launch::async, [&] {
            TGuardaTeste g(Nome, TempPath());
            g.AnswerWaitMs = 500;
            return g.CanStartApp(params);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
        EXPECT_FALSE(f.get());
        ASSERT_EQ(mensagens->Count(), 1);
        EXPECT_EQ(mensagens->Shown()[0].Text, QStringLiteral("O programa já está aberto."));
        EXPECT_EQ(mensagens->Shown()[0].Type, Ui::mtInformation);
    });
}

// A held lock means a live program, though it does not listen (yet): the later start does not run
// beside it.
TEST_F(SingleInstTest, NobodyListeningMeansTheProgramIsAlreadyOpen)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    Os::TInstanceChannel semOuvir(Nome, TempPath());
    ASSERT_EQ(semOuvir.Reivindicar(0), Os::TInstanceChannel::Dono);
    EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("a")}));
    EXPECT_EQ(mensagens->LastText(), QStringLiteral("O programa já está aberto."));
}

// The first start holds the lock and has no window yet (it shows its own parameter in a box from
// its main window's creation): a later start with a parameter waited, found nobody listening, said
// the program was open, and its parameter was never shown. Now the first listens as soon as it holds
// the lock: the later start is answered at once, and what it handed over is shown once the window
// exists, after the window's own.
TEST_F(SingleInstTest, ALaterStartBeforeTheFirstHasItsWindowIsAnsweredAndShownOnceItHas)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    TGuardaTeste primeira(Nome, TempPath());
    ASSERT_TRUE(primeira.CanStartApp({QStringLiteral("proprio")}));
    primeira.OnProcessParam = &MostrarParametro;
    FJanela.showMinimized();
    auto f = std::async(std::launch::async, [&] {
        TGuardaTeste g(Nome, TempPath());
        g.ListenerWaitMs = 0;  // answered at once, or not at all
        return g.CanStartApp({QStringLiteral("b"), QStringLiteral("c")});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
    EXPECT_FALSE(f.get());
    // Held until the window exists.
    QCoreApplication::processEvents();
    EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
    EXPECT_EQ(primeira.Restauracoes, 0);

    MostrarParametro(QStringLiteral("proprio"));
    primeira.CreateParams(&FJanela);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= 3 && primeira.Restauracoes >= 1; }, 10000));
    std::vector<QString> mostrados;
    for (const auto &m : mensagens->Shown()) mostrados.push_back(m.Text);
    EXPECT_EQ(mostrados, (std::vector<QString>{QStringLiteral("proprio"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(primeira.Restauracoes, 1);
    EXPECT_FALSE(FJanela.isMinimized());
}

TEST_F(SingleInstTest, TwoGuardsRacingMakeOneWinner)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    for (int volta = 0; volta < 10; ++volta) {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        TGuardaTeste a(Nome, TempPath()), b(Nome, TempPath());
        a.ListenerWaitMs = b.ListenerWaitMs = 0;
        std::promise<void> largada;
        std::shared_future<void> sinal = largada.get_future().share();
        auto fa = std::async(std::launch::async, [&] { sinal.wait(); return a.CanStartApp(QStringList{}); });
        auto fb = std::async(std::launch::async, [&] { sinal.wait(); return b.CanStartApp(QStringList{}); });
        largada.set_value();
        fa.get();
        fb.get();
        EXPECT_NE(a.HoldsLock(), b.HoldsLock()) << volta;
        // Only the holder listens once its window exists; a third start finds it.
        QWidget wa, wb;
        a.CreateParams(&wa);
        b.CreateParams(&wb);
        EXPECT_FALSE(SegundaPodeIniciar({}));
    }
}

// The first instance is ending (its window gone, its local file not yet closed): a later start used
// to find nobody and open the file under it. Now it waits for the first to let go, and starts then.
TEST_F(SingleInstTest, ALaterStartWaitsForOneStillClosing)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    auto primeira = Primeira();
    primeira->Closing();
    auto f = std::async(std::launch::async, [&] {
        TGuardaTeste g(Nome, TempPath());
        g.EndWaitMs = 60000;
        return g.CanStartApp(QStringList{});
    });
    // Still waiting while the first one holds on.
    EXPECT_FALSE(QTest::qWaitFor([&] { return Pronto(f); }, 1000));
    primeira->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
    EXPECT_TRUE(f.get());
    EXPECT_EQ(mensagens->Count(), 0);
    EXPECT_EQ(primeira->Restauracoes, 0);
}

// One that is still ending after the wait: the later start says so in plain words and ends, instead
// of starting on a local file that is still open.
TEST_F(SingleInstTest, ALaterStartSaysTheProgramIsStillClosing)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    auto primeira = Primeira();
    primeira->Closing();
    auto f = std::async(std::launch::async, [&] {
        TGuardaTeste g(Nome, TempPath());
        g.EndWaitMs = 300;
        return g.CanStartApp({QStringLiteral("a")});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
    EXPECT_FALSE(f.get());
    ASSERT_EQ(mensagens->Count(), 1);
    EXPECT_EQ(mensagens->Shown()[0].Text,
              QStringLiteral("O programa ainda está sendo fechado. Aguarde alguns instantes e abra-o novamente."));
    EXPECT_EQ(mensagens->Shown()[0].Type, Ui::mtInformation);
    EXPECT_TRUE(primeira->HoldsLock());
    // Once it has let go, the next start is the one found.
    primeira->Release();
    TGuardaTeste g(Nome, TempPath());
    EXPECT_TRUE(g.CanStartApp(QStringList{}));
    EXPECT_TRUE(g.HoldsLock());
    EXPECT_FALSE(QFile::exists(TempFile(Nome + QStringLiteral(".fim"))));
}

namespace {

// A later start on this thread that tells the test each time it shows its notice.
class TGuardaAviso : public TGuardaTeste {
public:
    using TGuardaTeste::TGuardaTeste;
    std::function<void(const QString &)> AoAvisar;

protected:
    void ShowWaitNotice(const QString &text) override
    {
        TGuardaTeste::ShowWaitNotice(text);
        if (AoAvisar) AoAvisar(text);
    }
};

QLabel *AvisoVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("AvisoEsperaInstancia") && w->isVisible()) return qobject_cast<QLabel *>(w);
    return nullptr;
}

// Each box, and whether the wait notice was still on the screen under it.
class TCaixaSobreAviso : public Ui::IMessageService {
public:
    std::vector<QString> Textos;
    std::vector<bool> SobreAviso;
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Textos.push_back(m.Text);
        SobreAviso.push_back(AvisoVisivel() != nullptr);
        return Ui::mrOk;
    }
};

}  // namespace

// A later start that has to wait (for one still ending, for one whose window is yet to come) says
// so on the screen while it waits, and takes it away once done, before any box it then shows.
TEST_F(SingleInstTest, ALaterStartThatWaitsSaysSoMeanwhile)
{
    struct Caso {
        const char *Nome;
        bool Encerrando;
        bool Anda;  // the first lets go, or shows its window, at the notice; else it stays as it is
        QString Aviso;
        bool Inicia;
        std::vector<QString> Caixas;
    };
    const Caso casos[] = {
        {"the first still ending", true, true, QStringLiteral("O programa ainda está sendo fechado. Aguarde..."), true, {}},
        {"the first not listening yet", false, true, QStringLiteral("O programa já está sendo aberto. Aguarde..."), false, {}},
        {"the first still ending past the wait", true, false, QStringLiteral("O programa ainda está sendo fechado. Aguarde..."), false,
         {QStringLiteral("O programa ainda está sendo fechado. Aguarde alguns instantes e abra-o novamente.")}},
        {"the first not listening past the wait", false, false, QStringLiteral("O programa já está sendo aberto. Aguarde..."),
         false, {QStringLiteral("O programa já está aberto.")}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto caixas = std::make_shared<TCaixaSobreAviso>();
        Ui::TScopedMessageService escopo(caixas);
        // Ending: the first with its window; otherwise the lock held by one that does not listen yet.
        TGuardaTeste primeira(Nome, TempPath());
        Os::TInstanceChannel semOuvir(Nome, TempPath());
        if (c.Encerrando) {
            ASSERT_TRUE(primeira.CanStartApp(QStringList{}));
            primeira.CreateParams(&FJanela);
            primeira.Closing();
        } else {
            ASSERT_EQ(semOuvir.Reivindicar(0), Os::TInstanceChannel::Dono);
        }
        TGuardaAviso segunda(Nome, TempPath());
        // A wait that runs out is short, and says so from its start; one that the first ends is never
        // reached.
        const int espera = c.Anda ? 20000 : 2000;
        segunda.ListenerWaitMs = segunda.EndWaitMs = espera;
        if (!c.Anda) segunda.NoticeAfterMs = 0;
        QString visto;
        segunda.AoAvisar = [&](const QString &) {
            if (!visto.isNull()) return;
            if (QLabel *aviso = AvisoVisivel()) visto = aviso->text();
            if (!c.Anda) {
                // The wait began before its first notice: past this, it has certainly run out.
                QThread::msleep(static_cast<unsigned long>(espera));
            } else if (c.Encerrando) {
                primeira.Release();
            } else {
                semOuvir.Ouvir([](const Os::TInstanceRequest &) { return 1u; });
            }
        };
        EXPECT_EQ(segunda.CanStartApp(QStringList{}), c.Inicia);
        EXPECT_EQ(visto, c.Aviso);
        EXPECT_EQ(AvisoVisivel(), nullptr);
        EXPECT_EQ(caixas->Textos, c.Caixas);
        EXPECT_EQ(caixas->SobreAviso, std::vector<bool>(c.Caixas.size(), false)) << "a box over the wait notice";
    });
}

// The running one begins to end as it is asked, and a new run takes the lock meanwhile: the later
// start waits for the end, then for the new run's window as long as for any, and is answered by it.
TEST_F(SingleInstTest, ALaterStartAskedDuringAnEndIsAnsweredByTheNextRun)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    const QString canal = Nome;
    Os::TInstanceChannel anterior(canal, TempPath()), proxima(canal, TempPath());
    ASSERT_EQ(anterior.Reivindicar(0), Os::TInstanceChannel::Dono);
    // Asked, it marks its end and does not take the request.
    ASSERT_TRUE(anterior.Ouvir([&](const Os::TInstanceRequest &) {
        WriteFile(canal + QStringLiteral(".fim"), "1");
        return 0u;
    }));
    std::atomic<int> pedidos{0};
    TGuardaAviso segunda(Nome, TempPath());
    segunda.NoticeAfterMs = 0;
    segunda.ListenerWaitMs = segunda.EndWaitMs = 20000;
    // Between the later start's looks, so that it never races the change of holder.
    bool trocou = false;
    segunda.AoAvisar = [&](const QString &texto) {
        if (!trocou && texto == TSingleInst::TextoAguardandoFim) {
            trocou = true;
            anterior.Liberar();
            EXPECT_EQ(proxima.Reivindicar(0), Os::TInstanceChannel::Dono);
        } else if (trocou && texto == TSingleInst::TextoAguardandoInicio && !proxima.Ouvindo()) {
            proxima.Ouvir([&](const Os::TInstanceRequest &r) {
                ++pedidos;
                return r.Tipo == TSingleInst::KindRestore ? 1u : 0u;
            });
        }
    };
    EXPECT_FALSE(segunda.CanStartApp(QStringList{}));
    EXPECT_TRUE(trocou);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
    EXPECT_TRUE(proxima.TemTrava());
}

// A run killed at any moment left its lock behind in any state: the next start starts, and a start
// beside it hands its parameter over to it and ends.
TEST_F(SingleInstTest, AStartAfterAKilledRunStartsWhateverItLeftAtTheLock)
{
    for (const auto &c : RestosDeTrava::Restos()) IniciarSobre(c);
}

// The same over an older version's lock whose PID now names another user's live process.
TEST_F(SingleInstTest, AStartAfterAKilledRunStartsOverALockNamingAnotherUsersLiveProcess)
{
    RestosDeTrava::TProcessoDeOutro outroUsuario;
    if (outroUsuario.Falta) GTEST_SKIP() << outroUsuario.Falta;
    ASSERT_TRUE(outroUsuario.Pronto);
    IniciarSobre(RestosDeTrava::TravaComPidDeOutro(outroUsuario.Pid()));
}

// Hundreds of connections to the running one that never finish a request, some with a large
// request all but sent (a hostile peer of the same user): a later start still gets its answer and
// the window comes forward; after they have gone, the same.
TEST_F(SingleInstTest, ALaterStartIsAnsweredThroughIdleAndHalfSentConnections)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    auto primeira = Primeira();
    TCanalInundado inundacao(Os::TInstanceChannel(Nome, TempPath()).ArquivoSocket());
    ASSERT_TRUE(inundacao.Ociosas(300));
    ASSERT_TRUE(inundacao.MeioEnviadas(40, Os::TInstanceChannel::MaxDados));
    // All taken in by the running one, which holds a few of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inundacao.Seguras() <= Os::TInstanceChannel::MaxConexoes; }, 60000));
    ASSERT_TRUE(inundacao.Ociosas(Os::TInstanceChannel::MaxConexoes));

    for (const char *momento : {"while they are held", "after they have gone"}) TestLinha::Rodar(momento, [&] {
        const int antes = primeira->Restauracoes;
        mensagens->Clear();
        FJanela.showMinimized();
        EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("pedido.txt")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return primeira->Restauracoes > antes && mensagens->Count() >= 1; }, 10000));
        EXPECT_EQ(primeira->Restauracoes, antes + 1);
        EXPECT_FALSE(FJanela.isMinimized());
        std::vector<QString> mostrados;
        for (const auto &m : mensagens->Shown()) mostrados.push_back(m.Text);
        EXPECT_EQ(mostrados, std::vector<QString>{QStringLiteral("pedido.txt")});
        inundacao.Fechar();
    });
}

namespace {

// The log of the test's own lines, for as long as it lives.
class TLogTeste {
public:
    TLogTeste() : FAnterior(spdlog::default_logger())
    {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(FTexto)));
    }
    ~TLogTeste() { spdlog::set_default_logger(FAnterior); }
    std::string Texto()
    {
        spdlog::default_logger()->flush();
        return FTexto.str();
    }

private:
    std::ostringstream FTexto;
    std::shared_ptr<spdlog::logger> FAnterior;
};

}  // namespace

// A long runtime or cache folder (a domain account's home, a long host name): with the login name in
// the socket's name its path passed the limit of a local socket, nobody listened, and every later
// start said the program was open. Then the names in the folder became short and fixed, and where
// even they did not fit (a folder of 120 characters) the program ran without the guard, a later start
// beside it. Now the socket has a name in the abstract namespace there: the later start hands over
// to the running program and ends.
TEST_F(SingleInstTest, ALongFolderStillFindsTheRunningProgram)
{
    struct Caso {
        const char *Nome;
        int Tamanho;  // of the folder's path
        bool Abstrato;
    };
    const QString nome = TTarvondoSingleInst().ChannelName();
    // Where the short name just fits, the login name beside it did not.
    const int justa = Os::TInstanceChannel::MaxCaminhoSocket - 1 - static_cast<int>(nome.size()) - 5;
    const Caso casos[] = {
        {"a folder where only the short name fits", justa, false},
        {"a folder of 120 characters", 120, true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString raiz = TempFile(QStringLiteral("t%1").arg(c.Tamanho));
        ASSERT_LT(raiz.size() + 1, c.Tamanho);
        const QString pasta = raiz + QLatin1Char('/') + QString(c.Tamanho - raiz.size() - 1, QLatin1Char('p'));
        ASSERT_EQ(pasta.size(), c.Tamanho);
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_TRUE(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_GT(pasta.size() + 1 + nome.size() + 1 + Os::LoginUserName().size() + 5, Os::TInstanceChannel::MaxCaminhoSocket);

        TLogTeste log;
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        TGuardaTeste primeira(nome, pasta);
        ASSERT_TRUE(primeira.CanStartApp(QStringList{}));
        primeira.OnProcessParam = &MostrarParametro;
        primeira.CreateParams(&FJanela);
        EXPECT_TRUE(primeira.HoldsLock());
        auto f = std::async(std::launch::async, [&] { return TGuardaTeste(nome, pasta).CanStartApp({QStringLiteral("p")}); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(f); }, 15000));
        EXPECT_FALSE(f.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= 1; }, 10000));
        EXPECT_EQ(mensagens->LastText(), QStringLiteral("p"));
        const QStringList sockets =
            QDir(pasta).entryList({nome + QStringLiteral(".sock")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        EXPECT_EQ(sockets.isEmpty(), c.Abstrato) << sockets.join(u' ').toStdString();
        const Os::TInstanceChannel canal(nome, pasta);
        const std::string dito = "O caminho do canal de instância " + pasta.toStdString() + "/" + nome.toStdString() +
                                 ".sock passa de 106 bytes, o limite de um socket local; o canal é " +
                                 canal.NomeAbstrato().toStdString() + ", sem arquivo.";
        EXPECT_EQ(log.Texto().find(dito) != std::string::npos, c.Abstrato) << log.Texto();
    });
}

// The later start's request is in the running one's hands when that one begins to end: it was
// answered as handed over, and the program that took it ended without showing it. Now it is answered
// as not taken: the later start waits for the end and starts its own program.
TEST_F(SingleInstTest, ALaterStartAskedAsTheEndBeginsWaitsForItAndStarts)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    Os::TInstanceChannel primeira(Nome, TempPath());
    ASSERT_EQ(primeira.Reivindicar(0), Os::TInstanceChannel::Dono);
    std::promise<void> entrou, solto;
    std::shared_future<void> soltar = solto.get_future().share();
    std::atomic<int> pedidos{0};
    ASSERT_TRUE(primeira.Ouvir([&](const Os::TInstanceRequest &) {
        if (pedidos++ == 0) {
            entrou.set_value();
            soltar.wait();
        }
        return 1u;
    }));
    auto segunda = std::async(std::launch::async, [&] {
        TGuardaTeste g(Nome, TempPath());
        g.EndWaitMs = g.AnswerWaitMs = 60000;
        const bool inicia = g.CanStartApp({QStringLiteral("a")});
        return std::make_pair(inicia, g.HoldsLock());
    });
    ASSERT_EQ(entrou.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto fim = std::async(std::launch::async, [&] { primeira.Encerrar(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return primeira.FimMarcado(); }, 20000));
    solto.set_value();
    ASSERT_EQ(fim.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Still waiting for the end.
    EXPECT_FALSE(Pronto(segunda));
    primeira.Liberar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pronto(segunda); }, 30000));
    const auto r = segunda.get();
    EXPECT_TRUE(r.first);
    EXPECT_TRUE(r.second);
    EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
    EXPECT_EQ(pedidos, 1);
}

// The signal's thread asks for the end whenever the signal comes, also while the guard is destroyed
// at the process's exit: what it calls holds nothing of the guard that dies first, and finds the
// lock let go of with the guard.
TEST_F(SingleInstTest, TheClosingCallOfTheSignalsThreadOutlivesTheGuard)
{
    std::function<void()> fechar;
    {
        auto primeira = Primeira();
        fechar = primeira->ClosingCall();
        EXPECT_TRUE(primeira->HoldsLock());
    }
    fechar();
    fechar();
    Os::TInstanceChannel depois(Nome, TempPath());
    EXPECT_EQ(depois.Reivindicar(0, 0), Os::TInstanceChannel::Dono);
    EXPECT_FALSE(depois.FimMarcado());

    // Called while it lives, it ends as Closing does.
    auto segunda = std::make_unique<TGuardaTeste>(Nome + QStringLiteral(".2"), TempPath());
    ASSERT_TRUE(segunda->CanStartApp(QStringList{}));
    segunda->ClosingCall()();
    EXPECT_TRUE(Os::TInstanceChannel(Nome + QStringLiteral(".2"), TempPath()).FimMarcado());
    EXPECT_TRUE(segunda->HoldsLock());
}

// The running one's lock file removed under it (a cleaner of the cache folder): a later start took a
// new lock and opened the local file under it. Now it finds the running one listening and hands
// over to it.
TEST_F(SingleInstTest, ALaterStartHandsOverToTheRunningOneWhoseLockFileWasRemoved)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    auto primeira = Primeira();
    ASSERT_TRUE(QFile::remove(TempFile(Nome + QStringLiteral(".lock"))));
    FJanela.showMinimized();
    EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("pedido.txt")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return primeira->Restauracoes >= 1 && mensagens->Count() >= 1; }, 10000));
    EXPECT_EQ(mensagens->LastText(), QStringLiteral("pedido.txt"));
    EXPECT_TRUE(primeira->HoldsLock());
    EXPECT_FALSE(FJanela.isMinimized());
}

namespace {

std::vector<QString> Textos(const Ui::TScriptedMessageService &m)
{
    std::vector<QString> r;
    for (const auto &x : m.Shown()) r.push_back(x.Text);
    return r;
}

// Every call the listening thread posted to the interface thread so far has run.
void PostadosRodaram(QObject &guarda)
{
    bool passou = false;
    QMetaObject::invokeMethod(&guarda, [&] { passou = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return passou; }, 10000));
}

}  // namespace

// Two later starts before the first has its window: each parameter is shown once the window exists,
// once, in the order they came (keeping only the last request's left the first one unseen).
TEST_F(SingleInstTest, LaterStartsBeforeTheWindowAreEachShownOnceInTheOrderTheyCame)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    TGuardaTeste primeira(Nome, TempPath());
    ASSERT_TRUE(primeira.CanStartApp(QStringList{}));
    primeira.OnProcessParam = &MostrarParametro;
    EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("b")}));
    EXPECT_FALSE(SegundaPodeIniciar({QStringLiteral("c"), QStringLiteral("d")}));
    PostadosRodaram(primeira);
    EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
    primeira.CreateParams(&FJanela);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= 3; }, 10000));
    PostadosRodaram(primeira);
    EXPECT_EQ(Textos(*mensagens), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

// What waits to be shown was kept without bound: 150 requests of a MiB each took hundreds of MB.
// Now 16 parameters and a MiB in all wait at most; a later start beyond them is refused, and says
// the program is open. Once they are shown there is room again.
TEST_F(SingleInstTest, WhatWaitsForTheWindowIsBoundedAndALaterStartBeyondItIsRefused)
{
    struct Caso {
        const char *Nome;
        std::vector<QStringList> Aceitos;
        QStringList Recusado;
    };
    QStringList oito, outrosOito;
    for (int i = 1; i <= 8; ++i) {
        oito << QStringLiteral("p%1").arg(i);
        outrosOito << QStringLiteral("p%1").arg(i + 8);
    }
    // A parameter and its end take a MiB less one byte; one more parameter of one letter passes it.
    const QString grande(static_cast<qsizetype>(Os::TInstanceChannel::MaxDados) - 2, QLatin1Char('x'));
    const Caso casos[] = {
        {"sixteen parameters wait, a seventeenth is refused", {oito, outrosOito}, {QStringLiteral("p17")}},
        {"a MiB waits, a byte past it is refused", {{grande}}, {QStringLiteral("y")}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        TGuardaTeste primeira(Nome, TempPath());
        ASSERT_TRUE(primeira.CanStartApp(QStringList{}));
        primeira.OnProcessParam = &MostrarParametro;
        std::vector<QString> esperados;
        for (const QStringList &p : c.Aceitos) {
            EXPECT_FALSE(SegundaPodeIniciar(p));
            esperados.insert(esperados.end(), p.begin(), p.end());
        }
        EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
        EXPECT_FALSE(SegundaPodeIniciar(c.Recusado));
        EXPECT_EQ(Textos(*mensagens), std::vector<QString>{QStringLiteral("O programa já está aberto.")});
        mensagens->Clear();

        primeira.CreateParams(&FJanela);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= static_cast<int>(esperados.size()); }, 10000));
        PostadosRodaram(primeira);
        EXPECT_EQ(Textos(*mensagens), esperados);
        // Shown: the refused one, started again, is taken.
        mensagens->Clear();
        EXPECT_FALSE(SegundaPodeIniciar(c.Recusado));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mensagens->Count() >= 1; }, 10000));
        EXPECT_EQ(Textos(*mensagens), std::vector<QString>(c.Recusado.begin(), c.Recusado.end()));
    });
}

// A parameter handed over and not shown yet when the program begins to end: there is no window
// left to show it over, and nothing is shown.
TEST_F(SingleInstTest, HandedOverParametersAreNotShownOnceTheEndHasBegun)
{
    for (const bool janela : {true, false}) TestLinha::Rodar(janela ? "with the window" : "before the window", [&] {
        Nome = QStringLiteral("Guarda.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        TGuardaTeste primeira(Nome, TempPath());
        ASSERT_TRUE(primeira.CanStartApp(QStringList{}));
        primeira.OnProcessParam = &MostrarParametro;
        if (janela) primeira.CreateParams(&FJanela);
        // Handed over while this thread takes no events: nothing can be shown before the end begins.
        auto f = std::async(std::launch::async, [&] { return TGuardaTeste(Nome, TempPath()).CanStartApp({QStringLiteral("a")}); });
        ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_FALSE(f.get());
        primeira.Closing();
        if (!janela) primeira.CreateParams(&FJanela);
        PostadosRodaram(primeira);
        EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
    });
}

// The running program refuses the request and has ended by the time the refusal arrives (its lock
// and its socket gone): the later start said the program was open, and none was. Now it looks
// again, and starts.
TEST_F(SingleInstTest, ALaterStartRefusedByAProgramThatEndedMeanwhileStarts)
{
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    const Os::TInstanceChannel nomes(Nome, TempPath());
    const QByteArray trava = QFile::encodeName(nomes.ArquivoTrava());
    const int fd = ::open(trava.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::promise<bool> escutando;
    std::atomic<int> pedidos{0};
    // The running program: it takes the request, ends (its lock and listener go), then refuses.
    std::thread programa([&] {
        QLocalServer servidor;
        servidor.setSocketOptions(QLocalServer::UserAccessOption);
        escutando.set_value(servidor.listen(nomes.ArquivoSocket()));
        if (!servidor.waitForNewConnection(30000)) return;
        std::unique_ptr<QLocalSocket> s(servidor.nextPendingConnection());
        while (s->bytesAvailable() < 12 && s->waitForReadyRead(30000)) {
        }
        ++pedidos;
        ::unlink(trava.constData());
        ::close(fd);
        servidor.close();
        s->write(QByteArray(4, '\0'));
        s->waitForBytesWritten(30000);
        s->waitForDisconnected(30000);
    });
    ASSERT_TRUE(escutando.get_future().get());
    TGuardaTeste segunda(Nome, TempPath());
    const bool inicia = segunda.CanStartApp({QStringLiteral("a")});
    const bool dona = segunda.HoldsLock();
    segunda.Release();
    programa.join();
    EXPECT_EQ(pedidos, 1);
    EXPECT_TRUE(inicia);
    EXPECT_TRUE(dona);
    EXPECT_EQ(mensagens->Count(), 0) << mensagens->LastText().toStdString();
}
