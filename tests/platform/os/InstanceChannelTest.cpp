#include "Os.InstanceChannel.h"
#include "LinhaTest.h"
#include "RestosDeTrava.h"
#include "TempDir.h"
#include "CanalInundado.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <QDirIterator>
#include <atomic>
#include <future>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <QDir>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using Os::TInstanceChannel;
using Os::TInstanceRequest;

namespace {

class InstanceChannelTest : public TempDirTest {
protected:
    QString Nome = QStringLiteral("canal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// Runs f on another thread while this one keeps serving events, as a second process would.
template <class F>
auto AoLado(F f)
{
    auto futuro = std::async(std::launch::async, std::move(f));
    EXPECT_TRUE(QTest::qWaitFor([&] { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return futuro.get();
}

}  // namespace

TEST_F(InstanceChannelTest, TheHolderAnswersEachRequestInOrder)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    std::vector<TInstanceRequest> recebidos;
    ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &p) { recebidos.push_back(p); return p.Tipo * 10; }));

    const auto respostas = AoLado([&] {
        TInstanceChannel outro(Nome, TempPath());
        std::vector<std::optional<quint32>> r;
        if (outro.Reivindicar(1000) != TInstanceChannel::Conectado) return r;
        r.push_back(outro.Enviar({1, 7, QByteArray("abc")}, 3000));
        r.push_back(outro.Enviar({2, 8, QByteArray(100000, 'x')}, 3000));
        outro.Desconectar();
        return r;
    });
    ASSERT_EQ(respostas.size(), 2u);
    EXPECT_EQ(respostas[0], 10u);
    EXPECT_EQ(respostas[1], 20u);
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0].Identificador, 7u);
    EXPECT_EQ(recebidos[0].Dados, QByteArray("abc"));
    EXPECT_EQ(recebidos[1].Dados.size(), 100000);
}

TEST_F(InstanceChannelTest, TwoClaimsAtTheSameMomentMakeOneHolder)
{
    for (int volta = 0; volta < 20; ++volta) {
        const QString nome = Nome + QString::number(volta);
        TInstanceChannel a(nome, TempPath()), b(nome, TempPath());
        std::promise<void> largada;
        std::shared_future<void> sinal = largada.get_future().share();
        auto fa = std::async(std::launch::async, [&] { sinal.wait(); return a.Reivindicar(0); });
        auto fb = std::async(std::launch::async, [&] { sinal.wait(); return b.Reivindicar(0); });
        largada.set_value();
        const auto ra = fa.get(), rb = fb.get();
        EXPECT_EQ((ra == TInstanceChannel::Dono) + (rb == TInstanceChannel::Dono), 1) << volta;
        EXPECT_NE(a.TemTrava(), b.TemTrava());
    }
}

TEST_F(InstanceChannelTest, AHolderNotListeningIsWaitedForThenLeftAlone)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    EXPECT_EQ(AoLado([&] { return TInstanceChannel(Nome, TempPath()).Reivindicar(300); }), TInstanceChannel::Isolado);

    // It starts listening while the other one is still looking: the other one connects.
    TInstanceChannel outro(Nome, TempPath());
    auto futuro = std::async(std::launch::async, [&] {
        auto r = outro.Reivindicar(10000);
        outro.Desconectar();
        return r;
    });
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 1u; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    EXPECT_EQ(futuro.get(), TInstanceChannel::Conectado);
}

TEST_F(InstanceChannelTest, ADeadHoldersLockAndSocketAreTakenOver)
{
    // The lock file of a process that has ended, as it left it, and its socket file.
    QByteArray conteudo;
    {
        QLockFile modelo(TempFile(Nome + QStringLiteral(".lock")));
        ASSERT_TRUE(modelo.tryLock(0));
        QFile f(modelo.fileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        conteudo = f.readAll();
        modelo.unlock();
    }
    QProcess morto;
    morto.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    ASSERT_TRUE(morto.waitForStarted());
    const qint64 pid = morto.processId();
    ASSERT_TRUE(morto.waitForFinished());
    conteudo = QByteArray::number(pid) + conteudo.mid(conteudo.indexOf('\n'));
    WriteFile(Nome + QStringLiteral(".lock"), conteudo);
    WriteFile(Nome + QStringLiteral(".sock"), "left behind");

    TInstanceChannel novo(Nome, TempPath());
    ASSERT_EQ(novo.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(novo.Ouvir([](const TInstanceRequest &) { return 5u; }));
    const auto r = AoLado([&] {
        TInstanceChannel outro(Nome, TempPath());
        std::optional<quint32> a;
        if (outro.Reivindicar(1000) == TInstanceChannel::Conectado) a = outro.Enviar({1, 1, {}}, 3000);
        outro.Desconectar();
        return a;
    });
    EXPECT_EQ(r, 5u);
}

TEST_F(InstanceChannelTest, OnlyTheHolderListensAndAnOversizedRequestIsDropped)
{
    TInstanceChannel dono(Nome, TempPath()), outro(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    EXPECT_FALSE(outro.Ouvir([](const TInstanceRequest &) { return 1u; }));
    int chamadas = 0;
    ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &) { ++chamadas; return 1u; }));
    EXPECT_TRUE(QFile::exists(dono.ArquivoSocket()));

    const auto r = AoLado([&] {
        QLocalSocket s;
        s.connectToServer(dono.ArquivoSocket());
        if (!s.waitForConnected(3000)) return QByteArray("no connection");
        QByteArray cab(12, 0);
        cab[8] = 0x7f;  // a payload of about 2 GB announced
        s.write(cab);
        s.waitForBytesWritten(3000);
        s.waitForReadyRead(3000);
        if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(3000);
        return s.readAll();
    });
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(chamadas, 0);
    dono.Liberar();
    EXPECT_FALSE(QFile::exists(dono.ArquivoSocket()));
    EXPECT_EQ(outro.Reivindicar(0), TInstanceChannel::Dono);
}

// A holder that is ending listens no more but keeps the lock until it has let go of everything: a
// later claim waits for it, and gives up after its wait; a dead holder's mark does not hold anyone.
TEST_F(InstanceChannelTest, AHolderThatIsEndingIsWaitedFor)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 1u; }));
    dono.Encerrar();
    EXPECT_TRUE(dono.TemTrava());
    EXPECT_FALSE(dono.Ouvindo());
    EXPECT_TRUE(QFile::exists(dono.ArquivoFim()));
    EXPECT_EQ(AoLado([&] { return TInstanceChannel(Nome, TempPath()).Reivindicar(3000, 300); }), TInstanceChannel::Encerrando);

    auto depois = std::async(std::launch::async, [&] { return TInstanceChannel(Nome, TempPath()).Reivindicar(0, 60000); });
    EXPECT_NE(depois.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    dono.Liberar();
    EXPECT_FALSE(QFile::exists(dono.ArquivoFim()));
    ASSERT_EQ(depois.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(depois.get(), TInstanceChannel::Dono);

    // The mark of a holder that died while ending: the lock is free, and the mark goes with the claim.
    QFile marca(dono.ArquivoFim());
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();
    TInstanceChannel outro(Nome, TempPath());
    EXPECT_EQ(outro.Reivindicar(0, 60000), TInstanceChannel::Dono);
    EXPECT_FALSE(QFile::exists(outro.ArquivoFim()));
}

// The holder's thread busy for long (a window waiting on the backend, here a thread serving no
// event): a later start still gets its answer.
TEST_F(InstanceChannelTest, TheHolderAnswersWhileItsOwnThreadIsBusy)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &p) { return p.Tipo + 7; }));
    auto outro = std::async(std::launch::async, [&] {
        TInstanceChannel c(Nome, TempPath());
        std::optional<quint32> r;
        if (c.Reivindicar(3000) == TInstanceChannel::Conectado) r = c.Enviar({2, 1, {}}, 5000);
        c.Desconectar();
        return r;
    });
    // No event loop here meanwhile.
    ASSERT_EQ(outro.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(outro.get(), 9u);
}

// Two starts wait for a holder that is ending, longer than they would wait for a listener: once it
// has gone, one takes the lock, and the other waits for that one's listener afresh instead of
// giving up at once.
TEST_F(InstanceChannelTest, TwoClaimsWaitingOnAnEndFindTheNextHolderListening)
{
    constexpr int esperaOuvinte = 2000;
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    dono.Encerrar();

    TInstanceChannel canais[2] = {TInstanceChannel(Nome, TempPath()), TInstanceChannel(Nome, TempPath())};
    std::atomic<int> olhouFim[2] = {0, 0}, olhouOuvinte[2] = {0, 0};
    std::atomic<bool> pronto[2] = {false, false};
    const auto reivindicar = [&](int i) {
        const auto r = canais[i].Reivindicar(esperaOuvinte, 60000, [&, i](TInstanceChannel::TEspera e) {
            ++(e == TInstanceChannel::EsperaFim ? olhouFim : olhouOuvinte)[i];
        });
        pronto[i] = true;
        if (r == TInstanceChannel::Dono) {
            // Its window comes once the other has looked for it at least once.
            const QDeadlineTimer limite(20000);
            while (!olhouOuvinte[1 - i] && !pronto[1 - i] && !limite.hasExpired()) QThread::msleep(5);
            canais[i].Ouvir([](const TInstanceRequest &) { return 1u; });
        }
        canais[i].Desconectar();
        return r;
    };
    auto a = std::async(std::launch::async, reivindicar, 0);
    auto b = std::async(std::launch::async, reivindicar, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return olhouFim[0] > 0 && olhouFim[1] > 0; }, 20000));
    // Both have waited on the end longer than for a listener.
    const QDeadlineTimer passou(esperaOuvinte);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passou.hasExpired(); }, esperaOuvinte + 20000));
    dono.Liberar();
    ASSERT_EQ(a.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::multiset<TInstanceChannel::TPapel> papeis{a.get(), b.get()};
    EXPECT_EQ(papeis, (std::multiset{TInstanceChannel::Dono, TInstanceChannel::Conectado}));
}

// Only a plain file at the end mark's name marks an end: a folder there holds no later start, a link
// there never gets the mark written through it, and the next holder clears either.
TEST_F(InstanceChannelTest, OnlyAPlainFileMarksTheEnd)
{
    struct Caso {
        const char *Nome;
        std::function<bool(const QString &marca, const QString &alvo)> Colocar;
    };
    const Caso casos[] = {
        {"a folder with a file in it", [](const QString &marca, const QString &) {
             return QDir().mkpath(marca + QStringLiteral("/dentro")) && QFile(marca + QStringLiteral("/f")).open(QIODevice::WriteOnly);
         }},
        {"a link to a file", [](const QString &marca, const QString &alvo) { return QFile::link(alvo, marca); }},
        {"a link to nowhere", [](const QString &marca, const QString &alvo) {
             return QFile::link(alvo + QStringLiteral(".nada"), marca);
         }},
    };
    const auto tipo = [](const QString &caminho) {
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return QStringLiteral("nothing");
        return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString nome = Nome + QString::fromLatin1(c.Nome).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString alvo = WriteFile(nome + QStringLiteral(".alvo"), "alvo");
        TInstanceChannel dono(nome, TempPath());
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 1u; }));
        ASSERT_TRUE(c.Colocar(dono.ArquivoFim(), alvo));

        // Running, whatever sits at the name: found, not waited for.
        EXPECT_EQ(AoLado([&] {
            TInstanceChannel outro(nome, TempPath());
            const auto r = outro.Reivindicar(3000, 0);
            outro.Desconectar();
            return r;
        }), TInstanceChannel::Conectado);
        dono.Encerrar();
        EXPECT_EQ(tipo(dono.ArquivoFim()), QStringLiteral("file"));
        EXPECT_EQ(ReadFile(nome + QStringLiteral(".alvo")), QByteArray("alvo"));
        dono.Liberar();

        // Left by a holder that died: the next one clears it, and only it.
        ASSERT_TRUE(c.Colocar(dono.ArquivoFim(), alvo));
        TInstanceChannel proximo(nome, TempPath());
        EXPECT_EQ(proximo.Reivindicar(0, 0), TInstanceChannel::Dono);
        EXPECT_EQ(tipo(dono.ArquivoFim()), QStringLiteral("nothing"));
        EXPECT_EQ(ReadFile(nome + QStringLiteral(".alvo")), QByteArray("alvo"));
    });
}

namespace {

// The claim takes the lock over whatever the row left at its name, a later one finds it held, and
// once let go the next one takes it.
void TomarSobre(const RestosDeTrava::TResto &c, const QString &nomeBase, const QString &pasta)
{
    const auto tipo = [](const QString &caminho) {
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return QStringLiteral("nothing");
        return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
    };
    // Numbered rather than named by the row: a long name would pass the socket's length.
    static int volta = 0;
    TestLinha::Rodar(c.Nome, [&] {
        const QString nome = nomeBase + QString::number(++volta);
        TInstanceChannel dono(nome, pasta);
        ASSERT_TRUE(c.Deixar(dono.ArquivoTrava()));
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        EXPECT_EQ(tipo(dono.ArquivoTrava()), QStringLiteral("file"));
        EXPECT_EQ(AoLado([&] { return TInstanceChannel(nome, pasta).Reivindicar(100); }), TInstanceChannel::Isolado);
        dono.Liberar();
        EXPECT_EQ(AoLado([&] { return TInstanceChannel(nome, pasta).Reivindicar(0); }), TInstanceChannel::Dono);
    });
}

}  // namespace

// Whatever a killed holder (or anyone) left at the lock's name keeps no claim out: the claim takes
// the lock, a later one finds it held, and what a link there pointed to stays as it was.
TEST_F(InstanceChannelTest, WhateverADeadHolderLeftAtTheLockIsTakenOver)
{
    auto casos = RestosDeTrava::Restos();
    casos.push_back({"a link to a file", [this](const QString &t) {
        return QFile::link(WriteFile(QStringLiteral("alvo"), "alvo"), t);
    }});
    casos.push_back({"a FIFO", [](const QString &t) { return ::mkfifo(QFile::encodeName(t).constData(), 0600) == 0; }});
    for (const auto &c : casos) TomarSobre(c, Nome, TempPath());
    // Nothing of what stood there was emptied or written through.
    EXPECT_EQ(ReadFile(QStringLiteral("alvo")), QByteArray("alvo"));
    QStringList guardados;
    QDirIterator it(TempPath(), {QStringLiteral("f")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) guardados << QString::fromLatin1(ReadFile(QDir(TempPath()).relativeFilePath(it.next())));
    EXPECT_EQ(guardados, QStringList{QStringLiteral("fica")});
}

// An older version's lock left by a dead holder, whose PID now names a live process of another
// user's (one that this user may not even signal): taken over all the same.
TEST_F(InstanceChannelTest, ADeadHoldersLockNamingAnotherUsersLiveProcessIsTakenOver)
{
    RestosDeTrava::TProcessoDeOutro outroUsuario;
    if (outroUsuario.Falta) GTEST_SKIP() << outroUsuario.Falta;
    ASSERT_TRUE(outroUsuario.Pronto);
    TomarSobre(RestosDeTrava::TravaComPidDeOutro(outroUsuario.Pid()), Nome, TempPath());
}

// The lock is held by a live process only, of whatever program or version (an older one held it
// through Qt's lock file): while it lives no claim gets in; once it is killed, the next claim does.
TEST_F(InstanceChannelTest, OnlyALiveHolderKeepsAClaimOut)
{
    const QString trava = TInstanceChannel(Nome, TempPath()).ArquivoTrava();
    {
        QLockFile antiga(trava);
        ASSERT_TRUE(antiga.tryLock(0));
        EXPECT_EQ(AoLado([&] { return TInstanceChannel(Nome, TempPath()).Reivindicar(100); }), TInstanceChannel::Isolado);
    }
    // Another process holds it, and is killed with nothing let go of.
    QProcess dono;
    dono.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$1\" && flock -n 9 && echo pronto && exec sleep 600"),
                                      QStringLiteral("sh"), trava});
    QByteArray saida;
    while (!saida.contains('\n') && dono.waitForReadyRead(20000)) saida += dono.readAll();
    ASSERT_EQ(saida, QByteArray("pronto\n"));
    EXPECT_EQ(AoLado([&] { return TInstanceChannel(Nome, TempPath()).Reivindicar(100); }), TInstanceChannel::Isolado);
    dono.kill();
    ASSERT_TRUE(dono.waitForFinished(10000));
    TInstanceChannel novo(Nome, TempPath());
    EXPECT_EQ(novo.Reivindicar(0), TInstanceChannel::Dono);
}

namespace {

// The claim in the folder goes without a lock, and leaves nothing in it.
void SemTravaEm(const QString &nome, const QString &pasta)
{
    TInstanceChannel canal(nome, pasta);
    EXPECT_EQ(canal.Reivindicar(0), TInstanceChannel::SemTrava);
    EXPECT_FALSE(canal.TemTrava());
    EXPECT_FALSE(canal.Ouvir([](const TInstanceRequest &) { return 1u; }));
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace

// Only a folder of the user's own holds the lock: in one that others can write the claim goes
// without a lock rather than trust what stands there, and leaves nothing in it.
TEST_F(InstanceChannelTest, NoLockInAFolderThatIsNotTheUsersOwn)
{
    struct Caso {
        const char *Nome;
        int Modo;
    };
    const Caso casos[] = {
        {"open to all", 01777},
        {"open to the group", 0770},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = TempFile(QString::fromLatin1(c.Nome).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), static_cast<mode_t>(c.Modo)), 0);
        SemTravaEm(Nome, pasta);
    });
}

// Nor in another user's, though this one could write there.
TEST_F(InstanceChannelTest, NoLockInAnotherUsersFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user and still write in it";
    const QString pasta = TempFile(QStringLiteral("alheia"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0);
    SemTravaEm(Nome, pasta);
}

// A folder at the end mark's name is cleared without a look inside (what is in it may be anyone's,
// or a link's target swapped in meanwhile): by the claim that finds it, and by the end that marks.
TEST_F(InstanceChannelTest, ClearingTheEndMarksNameLeavesWhatIsInAFolderThere)
{
    const auto pastaCheia = [this](const QString &marca, const QByteArray &conteudo) {
        return QDir().mkpath(marca + QStringLiteral("/dentro")) && QFile::exists(WriteFile(
            QDir(TempPath()).relativeFilePath(marca + QStringLiteral("/dentro/f")), conteudo));
    };
    const auto guardados = [this] {
        QStringList r;
        QDirIterator it(TempPath(), {QStringLiteral("f")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) r << QString::fromLatin1(ReadFile(QDir(TempPath()).relativeFilePath(it.next())));
        r.sort();
        return r;
    };
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_TRUE(pastaCheia(dono.ArquivoFim(), "da reivindicacao"));
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    EXPECT_FALSE(QFileInfo::exists(dono.ArquivoFim()));
    ASSERT_TRUE(pastaCheia(dono.ArquivoFim(), "do fim"));
    dono.Encerrar();
    EXPECT_TRUE(dono.FimMarcado());
    dono.Liberar();
    EXPECT_EQ(guardados(), (QStringList{QStringLiteral("da reivindicacao"), QStringLiteral("do fim")}));
}

// Hundreds of connections that never finish a request, some of them with a large request all but
// sent, took the holder's descriptors and memory until it could accept no more: later starts found
// it for good without an answer. Now it holds a few at once, the newcomer in place of the one that
// has waited longest (here before any is dropped for its time).
TEST_F(InstanceChannelTest, IdleAndHalfSentConnectionsLeaveRoomForALaterStart)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    std::atomic<int> pedidos{0};
    ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &p) { ++pedidos; return p.Tipo + 40; }, 3600000));
    const auto pedir = [&] {
        return AoLado([&] {
            TInstanceChannel outro(Nome, TempPath());
            std::optional<quint32> r;
            if (outro.Reivindicar(3000) == TInstanceChannel::Conectado) r = outro.Enviar({2, 1, QByteArray("depois")}, 5000);
            outro.Desconectar();
            return r;
        });
    };

    TCanalInundado inundacao(dono.ArquivoSocket());
    ASSERT_TRUE(inundacao.Ociosas(300));
    ASSERT_TRUE(inundacao.MeioEnviadas(40, TInstanceChannel::MaxDados));
    // The holder keeps no more than its few, so neither their descriptors nor their buffers pile up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inundacao.Seguras() <= TInstanceChannel::MaxConexoes; }, 60000))
        << inundacao.Seguras() << " of " << inundacao.Total() << " still held";
    EXPECT_EQ(pedir(), 42u);
    EXPECT_EQ(inundacao.Seguras(), TInstanceChannel::MaxConexoes - 1);

    // Once they have gone, the same.
    inundacao.Fechar();
    EXPECT_EQ(pedir(), 42u);
    EXPECT_EQ(pedidos, 2);
}

// A connection that does not deliver a whole request in time is dropped: idle from the start, half
// a large request sent, or idle after an answer.
TEST_F(InstanceChannelTest, AConnectionWithoutAWholeRequestInTimeIsDropped)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 1u; }));
    TCanalInundado inundacao(dono.ArquivoSocket());
    ASSERT_TRUE(inundacao.Ociosas(3));
    ASSERT_TRUE(inundacao.MeioEnviadas(3, TInstanceChannel::MaxDados));
    QLocalSocket respondida;
    respondida.connectToServer(dono.ArquivoSocket());
    ASSERT_TRUE(respondida.waitForConnected(5000));
    QByteArray pedido(12, '\0');
    pedido[3] = 2;
    respondida.write(pedido);
    ASSERT_TRUE(QTest::qWaitFor([&] { return respondida.bytesAvailable() >= 4; }, 20000));
    EXPECT_EQ(respondida.readAll(), QByteArray("\0\0\0\1", 4));

    // Limits only against a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inundacao.Seguras() == 0; }, 30000))
        << inundacao.Seguras() << " of " << inundacao.Total() << " still held";
    EXPECT_TRUE(QTest::qWaitFor([&] { return respondida.state() == QLocalSocket::UnconnectedState; }, 30000));
}

namespace {

// This process's descriptors all taken for as long as it lives (numbers from `livre` up, below a
// limit lowered for the purpose), and the limit as it was afterwards.
class TDescritoresEsgotados {
public:
    TDescritoresEsgotados()
    {
        ::getrlimit(RLIMIT_NOFILE, &FAntes);
        const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nulo < 0) return;
        FFds.push_back(nulo);
        int maior = 0;
        for (const QString &n : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            maior = std::max(maior, n.toInt());
        rlimit menor = FAntes;
        menor.rlim_cur = static_cast<rlim_t>(maior) + 8;
        Valido = ::setrlimit(RLIMIT_NOFILE, &menor) == 0;
        for (int fd; Valido && (fd = ::fcntl(nulo, F_DUPFD_CLOEXEC, 0)) >= 0;) FFds.push_back(fd);
        Valido = Valido && errno == EMFILE;
    }
    ~TDescritoresEsgotados() { Soltar(); }
    void Soltar()
    {
        for (int fd : FFds) ::close(fd);
        FFds.clear();
        ::setrlimit(RLIMIT_NOFILE, &FAntes);
    }
    bool Valido = false;

private:
    rlimit FAntes{};
    std::vector<int> FFds;
};

}  // namespace

// An accept that fails (no descriptor left) makes Qt close the server: from then on every later
// start found the lock held and nobody listening. Now the holder listens again, and says so in the
// log.
TEST_F(InstanceChannelTest, AServerStoppedByAFailedAcceptListensAgain)
{
    std::ostringstream log;
    const auto logAnterior = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)));
    struct TRestaurarLog {
        std::shared_ptr<spdlog::logger> L;
        ~TRestaurarLog() { spdlog::set_default_logger(L); }
    } restaurar{logAnterior};

    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 7u; }));

    // The peer's socket is made while there is still room for it; it connects once there is none.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, QFile::encodeName(dono.ArquivoSocket()).constData(), sizeof endereco.sun_path - 1);
    {
        TDescritoresEsgotados esgotados;
        ASSERT_TRUE(esgotados.Valido);
        ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco), 0) << std::strerror(errno);
        // The holder could not take it: the server went, and the connection waiting on it with it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            pollfd p{peer, POLLIN | POLLRDHUP, 0};
            return ::poll(&p, 1, 0) > 0;
        }, 20000));
    }
    ::close(peer);

    std::optional<quint32> r = AoLado([&] {
        TInstanceChannel outro(Nome, TempPath());
        std::optional<quint32> a;
        if (outro.Reivindicar(10000) == TInstanceChannel::Conectado) a = outro.Enviar({1, 1, {}}, 5000);
        outro.Desconectar();
        return a;
    });
    EXPECT_EQ(r, 7u);
    EXPECT_TRUE(dono.Ouvindo());
    spdlog::default_logger()->flush();
    EXPECT_NE(log.str().find("A escuta de outras instâncias do programa parou"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Escuta de outras instâncias do programa retomada"), std::string::npos) << log.str();
}

// A peer that keeps sending, slowly, keeps its connection only for the holder's time of one: a byte
// now and then (a time that began again at each byte kept it for good), or whole requests one after
// another. Sent until the holder drops it; a limit only against a hang.
TEST_F(InstanceChannelTest, AConnectionHasItsTimeOnceHoweverItSends)
{
    struct Caso {
        const char *Nome;
        bool PedidosInteiros;
    };
    const Caso casos[] = {{"a byte at a time", false}, {"a whole request at a time", true}};
    constexpr int prazoMs = 1000;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString nome = Nome + QLatin1Char('-') + QLatin1Char(c.PedidosInteiros ? 'p' : 'b');
        TInstanceChannel dono(nome, TempPath());
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        std::atomic<int> pedidos{0};
        ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &) { ++pedidos; return 1u; }, prazoMs));
        const auto r = AoLado([&] {
            QLocalSocket s;
            s.connectToServer(dono.ArquivoSocket());
            if (!s.waitForConnected(5000)) return std::make_pair(false, 0);
            // A request of a megabyte announced, never to be whole; or empty requests, each answered.
            QByteArray cab(12, '\0');
            cab[3] = 2;
            if (!c.PedidosInteiros) cab[9] = 0x10;
            const QDeadlineTimer limite(15000);
            int respostas = 0;
            for (int i = 0; s.state() == QLocalSocket::ConnectedState && !limite.hasExpired(); ++i) {
                if (c.PedidosInteiros) {
                    s.write(cab);
                    while (s.bytesAvailable() < 4 && s.state() == QLocalSocket::ConnectedState) s.waitForReadyRead(100);
                    if (s.read(4) == QByteArray("\0\0\0\1", 4)) ++respostas;
                } else {
                    s.write(i < cab.size() ? cab.mid(i, 1) : QByteArray(1, 'x'));
                }
                s.waitForBytesWritten(1000);
                // Well within the holder's time between two sends; the drop ends the wait.
                s.waitForDisconnected(prazoMs / 10);
            }
            return std::make_pair(s.state() == QLocalSocket::UnconnectedState, respostas);
        });
        EXPECT_TRUE(r.first) << "still connected after 15 s";
        if (c.PedidosInteiros) {
            EXPECT_GE(r.second, 1);
            EXPECT_EQ(pedidos, r.second);
        } else {
            EXPECT_EQ(pedidos, 0);
        }
    });
}

// The holder lets go at the very moment a claim has opened the lock file, before the claim locks it,
// and another claim makes the lock anew: the first claim then locks a file that is no longer the
// lock, and must not take itself for a holder beside the other.
TEST_F(InstanceChannelTest, ALockLetGoAtTheMomentOfTheClaimIsTakenOnlyAtItsName)
{
    struct Caso {
        const char *Nome;
        bool OutraReivindica;
    };
    const Caso casos[] = {{"another claim takes it meanwhile", true}, {"nobody else claims", false}};
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString nome = Nome + QLatin1Char('-') + QLatin1Char(c.OutraReivindica ? 'o' : 'n');
        TInstanceChannel anterior(nome, TempPath()), outra(nome, TempPath()), reivindicante(nome, TempPath());
        ASSERT_EQ(anterior.Reivindicar(0), TInstanceChannel::Dono);
        int paradas = 0;
        reivindicante.AntesDeTravar = [&] {
            if (paradas++) return;
            anterior.Liberar();
            if (c.OutraReivindica) {
                EXPECT_EQ(outra.Reivindicar(0), TInstanceChannel::Dono);
            }
        };
        const auto r = reivindicante.Reivindicar(0);
        reivindicante.Desconectar();
        EXPECT_GE(paradas, 2) << "the claim did not look at the lock again";
        if (c.OutraReivindica) {
            EXPECT_EQ(r, TInstanceChannel::Isolado);
            EXPECT_FALSE(reivindicante.TemTrava());
            EXPECT_TRUE(outra.TemTrava());
        } else {
            EXPECT_EQ(r, TInstanceChannel::Dono);
        }
        // One holder at most: a later claim finds the lock held by whoever holds it.
        const auto depois = AoLado([&] { return TInstanceChannel(nome, TempPath()).Reivindicar(0); });
        EXPECT_EQ(depois, TInstanceChannel::Isolado);
    });
}

// The lock file removed under a holder that listens (a cleaner of the folder): a later claim makes a
// new lock file and takes it, but the holder is alive and answers: the claim goes to it instead of
// running beside it.
TEST_F(InstanceChannelTest, AClaimThatFindsAHolderListeningGoesToItThoughItsLockFileIsGone)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &p) { return p.Tipo + 20; }));
    ASSERT_TRUE(QFile::remove(dono.ArquivoTrava()));
    const auto r = AoLado([&] {
        TInstanceChannel outro(Nome, TempPath());
        std::pair<TInstanceChannel::TPapel, std::optional<quint32>> a{outro.Reivindicar(0), std::nullopt};
        if (a.first == TInstanceChannel::Conectado) a.second = outro.Enviar({2, 1, {}}, 5000);
        outro.Desconectar();
        return a;
    });
    EXPECT_EQ(r.first, TInstanceChannel::Conectado);
    EXPECT_EQ(r.second, 22u);
    EXPECT_TRUE(dono.TemTrava());
    EXPECT_TRUE(dono.Ouvindo());
}

// A request is in the handler when the end begins: the end is marked at once, and the request is
// answered 0, so that the later start waits for the end rather than leave its request to a program
// that is going.
TEST_F(InstanceChannelTest, ARequestInTheHandlerWhenTheEndBeginsIsNotTaken)
{
    TInstanceChannel dono(Nome, TempPath());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    std::promise<void> entrou, solto;
    std::shared_future<void> soltar = solto.get_future().share();
    std::atomic<int> chamadas{0};
    ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &) {
        if (chamadas++ == 0) {
            entrou.set_value();
            soltar.wait();
        }
        return 1u;
    }));
    auto pedido = std::async(std::launch::async, [&] {
        TInstanceChannel outro(Nome, TempPath());
        std::optional<quint32> a;
        if (outro.Reivindicar(5000) == TInstanceChannel::Conectado) a = outro.Enviar({1, 1, QByteArray("p")}, 30000);
        outro.Desconectar();
        return a;
    });
    ASSERT_EQ(entrou.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto fim = std::async(std::launch::async, [&] { dono.Encerrar(); });
    // Marked while the handler still holds the request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dono.FimMarcado(); }, 20000));
    solto.set_value();
    ASSERT_EQ(pedido.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(pedido.get(), 0u);
    ASSERT_EQ(fim.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(dono.Ouvindo());
    EXPECT_EQ(chamadas, 1);
}

// A folder long enough that no socket path in it can be listened on (by the socket's own name, or by
// the folder in which Qt first listens beside it): the claim went without a lock, and the program ran
// without the guard, a later start beside it. Now the holder listens at a name of the abstract
// namespace, leaves no socket file in the folder, and a later claim finds it there.
TEST_F(InstanceChannelTest, WhereTheSocketsPathWouldPassItsLimitTheHolderListensAtAnAbstractName)
{
    struct Caso {
        const char *Nome;
        int Tamanho;  // of the folder's path
        QString Canal;
    };
    const Caso casos[] = {
        {"a folder of 120 characters", 120, QStringLiteral("c")},
        {"the socket's name past the limit", TInstanceChannel::MaxCaminhoSocket - 19, QStringLiteral("App.Tarvondo.1")},
        {"Qt's folder beside it past the limit", TInstanceChannel::MaxCaminhoSocket - 8, QStringLiteral("c")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString raiz = TempFile(QStringLiteral("l%1").arg(c.Tamanho));
        ASSERT_LT(raiz.size() + 1, c.Tamanho);
        const QString pasta = raiz + QLatin1Char('/') + QString(c.Tamanho - raiz.size() - 1, QLatin1Char('p'));
        ASSERT_EQ(pasta.size(), c.Tamanho);
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_TRUE(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TInstanceChannel dono(c.Canal, pasta);
        EXPECT_FALSE(dono.SocketCabe());
        EXPECT_EQ(dono.EnderecoSocket(), dono.NomeAbstrato());
        EXPECT_LE(QFile::encodeName(dono.NomeAbstrato()).size(), TInstanceChannel::MaxCaminhoSocket);
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &p) { return p.Tipo + 2; }));
        const auto r = AoLado([&] {
            TInstanceChannel outro(c.Canal, pasta);
            std::optional<quint32> a;
            if (outro.Reivindicar(3000) == TInstanceChannel::Conectado) a = outro.Enviar({1, 1, {}}, 5000);
            outro.Desconectar();
            return a;
        });
        EXPECT_EQ(r, 3u);
        EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{c.Canal + QStringLiteral(".lock")});
        // Another folder's holder of the same name is another channel.
        const QString vizinha = pasta.left(pasta.size() - 1) + QLatin1Char('q');
        ASSERT_TRUE(QDir().mkpath(vizinha));
        ASSERT_TRUE(QFile::setPermissions(vizinha, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TInstanceChannel outra(c.Canal, vizinha);
        EXPECT_NE(outra.NomeAbstrato(), dono.NomeAbstrato());
        EXPECT_EQ(outra.Reivindicar(0), TInstanceChannel::Dono);
        dono.Liberar();
        EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    });
    // At the limit itself, the holder listens and is found.
    const QString raiz = TempFile(QStringLiteral("limite"));
    const QString canal = QStringLiteral("App.Tarvondo.1");
    const int resto = TInstanceChannel::MaxCaminhoSocket - static_cast<int>(raiz.size()) - 1 - 1 - static_cast<int>(canal.size()) - 5;
    ASSERT_GT(resto, 0);
    const QString pasta = raiz + QLatin1Char('/') + QString(resto, QLatin1Char('p'));
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_TRUE(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    TInstanceChannel dono(canal, pasta);
    ASSERT_EQ(QFile::encodeName(dono.ArquivoSocket()).size(), TInstanceChannel::MaxCaminhoSocket);
    EXPECT_TRUE(dono.SocketCabe());
    ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
    ASSERT_TRUE(dono.Ouvir([](const TInstanceRequest &) { return 3u; }));
    const auto r = AoLado([&] {
        TInstanceChannel outro(canal, pasta);
        std::optional<quint32> a;
        if (outro.Reivindicar(3000) == TInstanceChannel::Conectado) a = outro.Enviar({1, 1, {}}, 5000);
        outro.Desconectar();
        return a;
    });
    EXPECT_EQ(r, 3u);
}

namespace {

// A process of another user's (nobody) at a channel's abstract name: "ouvir" listens there and
// answers 1 to whatever comes; "pedir" sends one request there and prints "resposta" or "fechada".
// Root only: nobody else can start a process as another user.
class TOutroUsuarioNoCanal {
public:
    TOutroUsuarioNoCanal(const char *papel, const QString &nome)
    {
        static const char *programa = R"(
import socket, sys
s = socket.socket(socket.AF_UNIX)
if sys.argv[1] == 'ouvir':
    s.bind('\0' + sys.argv[2]); s.listen(8); print('pronto', flush=True)
    while True:
        c, _ = s.accept()
        try:
            c.recv(12); c.sendall(b'\0\0\0\1')
        except OSError:
            pass
        c.close()
s.connect('\0' + sys.argv[2]); print('pronto', flush=True)
try:
    s.sendall(b'\0\0\0\1\0\0\0\7\0\0\0\0'); r = s.recv(4)
except OSError:
    r = b''
print('resposta' if len(r) == 4 else 'fechada', flush=True)
)";
        FProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcesso.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                    QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                                    QStringLiteral("-c"), QString::fromLatin1(programa),
                                                    QString::fromLatin1(papel), nome});
        Pronto = Linha(20000) == "pronto";
    }
    ~TOutroUsuarioNoCanal()
    {
        if (FProcesso.state() == QProcess::NotRunning) return;
        FProcesso.kill();
        FProcesso.waitForFinished(10000);
    }
    QByteArray Linha(int esperaMs)
    {
        const QDeadlineTimer prazo(esperaMs);
        while (!FSaida.contains('\n') && !prazo.hasExpired())
            if (FProcesso.waitForReadyRead(static_cast<int>(std::max<qint64>(1, prazo.remainingTime())))) FSaida += FProcesso.readAll();
            else if (FProcesso.state() == QProcess::NotRunning) break;
        const qsizetype fim = FSaida.indexOf('\n');
        if (fim < 0) return {};
        const QByteArray l = FSaida.left(fim);
        FSaida.remove(0, fim + 1);
        return l;
    }
    bool Pronto = false;

private:
    QProcess FProcesso;
    QByteArray FSaida;
};

}  // namespace

// A name in the abstract namespace can be taken, and connected to, by any user of the machine: a
// later start must never hand its request to another user's listener there, and the holder never
// takes one from another user's process.
TEST_F(InstanceChannelTest, AtAnAbstractNameOnlyTheUsersOwnProcessesAreTalkedTo)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
    const QString raiz = TempFile(QStringLiteral("longa"));
    const QString pasta = raiz + QLatin1Char('/') + QString(120 - raiz.size() - 1, QLatin1Char('p'));
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_TRUE(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    TestLinha::Rodar("another user's listener at the name", [&] {
        TInstanceChannel dono(Nome, pasta);
        TOutroUsuarioNoCanal alheio("ouvir", dono.NomeAbstrato());
        ASSERT_TRUE(alheio.Pronto);
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        EXPECT_FALSE(dono.Ouvir([](const TInstanceRequest &) { return 1u; }));
        // The program is open, but nobody of this user's answers: never handed to the other user.
        EXPECT_EQ(AoLado([&] { return TInstanceChannel(Nome, pasta).Reivindicar(500); }), TInstanceChannel::Isolado);
    });
    TestLinha::Rodar("another user's request", [&] {
        TInstanceChannel dono(Nome + QStringLiteral(".2"), pasta);
        ASSERT_EQ(dono.Reivindicar(0), TInstanceChannel::Dono);
        std::atomic<int> pedidos{0};
        ASSERT_TRUE(dono.Ouvir([&](const TInstanceRequest &) { return ++pedidos, 1u; }));
        TOutroUsuarioNoCanal alheio("pedir", dono.NomeAbstrato());
        ASSERT_TRUE(alheio.Pronto);
        QByteArray fim;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(fim = alheio.Linha(100)).isEmpty(); }, 20000));
        EXPECT_EQ(fim, QByteArray("fechada"));
        EXPECT_EQ(pedidos, 0);
    });
}
