// The self-update when the world does not cooperate: a transfer broken off, a program folder that
// cannot be written, a disk that fills up. Nothing half-done may stay, the running program least of all.
#include "../AtualizacaoFixture.h"
#include "DiscoCheio.h"
#include "DiscoPequeno.h"
#include "Os.Processo.h"
#include "Tarvondo.ReiniciaApp.h"
#include "LinhaTest.h"

#include <QProcess>
#include <QSet>
#include <QTest>
#include <functional>
#include <future>
#include <arpa/inet.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>

using namespace AtualizacaoTeste;

namespace {

// An HTTP peer on 127.0.0.1 that answers each path with raw bytes and then closes: a reply shorter
// than its Content-Length is a transfer broken off in the middle.
class TPeerCortado {
public:
    // The address keeps port 0, so the kernel picks a free port and getsockname tells which one it
    // was. The socket listens before the thread starts, so a client that connects right after
    // construction waits in the backlog instead of being refused.
    explicit TPeerCortado(std::map<std::string, std::string> respostas) : FRespostas(std::move(respostas))
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FSocket, 8);
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &n);
        FPorta = ntohs(a.sin_port);
        // Started last, because Servir reads FSocket and FRespostas without a lock; both must be
        // complete by now.
        FThread = std::thread([this] { Servir(); });
    }
    // Shutting down the listening socket makes the accept that Servir blocks in fail, which ends
    // its loop. Without that the join would wait for ever.
    ~TPeerCortado()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
        FThread.join();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPorta); }
    // A whole reply, or one whose body stops after `enviados` of its bytes.
    static std::string Resposta(const std::string &corpo, size_t enviados = std::string::npos)
    {
        // Content-Length announces the whole body even when less of it goes out. With `enviados`
        // 10 the client is promised all of corpo.size() and gets ten bytes before the close; with
        // the default npos, substr takes everything.
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n" +
               corpo.substr(0, enviados);
    }

private:
    // Serves one connection at a time and one request on each, until accept fails.
    void Servir()
    {
        for (;;) {
            const int c = ::accept(FSocket, nullptr, nullptr);
            if (c < 0) return;
            std::string pedido;
            char b[4096];
            // A request may come in several pieces, so it is gathered up to the blank line that
            // ends its headers. Nothing is read past them: the paths served here are fetched
            // without a body.
            while (pedido.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, b, sizeof b);
                if (n <= 0) break;
                pedido.append(b, static_cast<size_t>(n));
            }
            // The path stands between the first two spaces. In "GET /downloads/appsUpdate.json
            // HTTP/1.1" i is 3 and f is 30, so 26 characters are taken from position 4. A request
            // without a space looks up the empty string, which matches no path given here, and
            // gets the 404.
            const size_t i = pedido.find(' '), f = pedido.find(' ', i + 1);
            const auto r = FRespostas.find(i == std::string::npos ? std::string() : pedido.substr(i + 1, f - i - 1));
            const std::string resposta = r != FRespostas.end() ? r->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            // One write may take only part of the reply, so it goes on from what was sent. A
            // failed write means the client has gone, and the rest is dropped.
            for (size_t feito = 0; feito < resposta.size();) {
                const ssize_t n = ::write(c, resposta.data() + feito, resposta.size() - feito);
                if (n <= 0) break;
                feito += static_cast<size_t>(n);
            }
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
        }
    }
    std::map<std::string, std::string> FRespostas;
    int FSocket = -1;
    int FPorta = 0;
    std::thread FThread;
};

// A folder this process cannot write, root included (then with the immutable flag), for as long as
// the object lives.
class TPastaSomenteLeitura {
public:
    // Taking away the write permission is enough for an ordinary user. Root passes over permission
    // bits, so for root the folder is marked immutable as well.
    explicit TPastaSomenteLeitura(const QString &pasta) : FPasta(QFile::encodeName(pasta))
    {
        QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (::geteuid() == 0) FImutavel = Marcar(true);
    }
    ~TPastaSomenteLeitura()
    {
        // The flag goes first: the permissions of an immutable folder cannot be changed, so in the
        // other order the folder would stay read-only.
        if (FImutavel) Marcar(false);
        QFile::setPermissions(QFile::decodeName(FPasta), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Asks the system instead of relying on the steps above. Where the file system knows no
    // immutable flag, root can still write and this gives false, so the test can skip itself.
    bool Vale() const { return ::access(FPasta.constData(), W_OK) != 0; }

private:
    // Reads the flags, changes the one bit and writes them back, so that the folder's other flags
    // survive. True only when both calls worked, so FImutavel records a mark that was really made
    // and has to be undone.
    bool Marcar(bool imutavel)
    {
        const int fd = ::open(FPasta.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = imutavel ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QByteArray FPasta;
    bool FImutavel = false;
};

// The names directly in the folder, hidden ones included, so that a forgotten temporary file shows
// up. It neither goes into subfolders nor looks at contents; those need checks of their own.
QSet<QString> Conteudo(const QString &pasta)
{
    const QStringList l = QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return {l.begin(), l.end()};
}

}  // namespace

TEST_F(AtualizacaoTest, ATransferBrokenOffLeavesEverythingAsItWas)
{
    const QByteArray pacote = Zip({{"App.Tarvondo", QByteArray(200000, 'n')}});
    const std::string zip = pacote.toStdString();
    // A signature made with the right key over this very name, version and package, so that in
    // each case the cut is the only reason to refuse.
    const std::string sig = Assinar(Chaves.Privada, TAtualizacaoSistema::MensagemAssinada(QStringLiteral("App.Tarvondo"), Versao + 1, pacote)).toStdString();
    const std::string lista = Lista("[" + Entrada("App.Tarvondo", std::to_string(Versao + 1)) + "]");
    struct Caso {
        const char *Nome;
        std::string Lista, Pacote, Assinatura;
    };
    // Each case cuts one of the three replies and leaves the other two whole: the list after 10
    // bytes, the package at half, the signature after 32 bytes.
    const Caso casos[] = {
        {"list", TPeerCortado::Resposta(lista, 10), TPeerCortado::Resposta(zip), TPeerCortado::Resposta(sig)},
        {"package", TPeerCortado::Resposta(lista), TPeerCortado::Resposta(zip, zip.size() / 2), TPeerCortado::Resposta(sig)},
        {"signature", TPeerCortado::Resposta(lista), TPeerCortado::Resposta(zip), TPeerCortado::Resposta(sig, 32)},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Anteriores();
        const QSet<QString> antes = Conteudo(TempFile(QStringLiteral("prog")));
        TPeerCortado peer({{"/downloads/appsUpdate.json", c.Lista},
                           {"/downloads/App.Tarvondo.zip", c.Pacote},
                           {"/downloads/App.Tarvondo.zip.sig", c.Assinatura}});
        TAtualizacaoConfig cfg = Config();
        cfg.Host = peer.Url();
        // Emptied for each case, so that the message looked for below cannot come from the case
        // before.
        FLog.str({});
        EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(cfg));
        AnterioresIntactos();
        EXPECT_EQ(Conteudo(TempFile(QStringLiteral("prog"))), antes);
        // The comparison above sees Updates only as a name, so what lies in it is checked apart:
        // no partial package or signature may remain.
        EXPECT_EQ(Conteudo(TempFile(QStringLiteral("prog/Updates"))), QSet<QString>{QStringLiteral("App.Tarvondo")});
        EXPECT_NE(FLog.str().find("foi interrompida"), std::string::npos) << FLog.str();
    });
}

TEST_F(AtualizacaoTest, AProgramFolderThatCannotBeWrittenKeepsTheProgramAndSaysWhy)
{
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    // A good download first, so that applying has something to apply and fails on the folder
    // alone.
    ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    const QSet<QString> antes = Conteudo(TempFile(QStringLiteral("prog")));
    auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(mensagens);
    {
        TPastaSomenteLeitura somenteLeitura(TempFile(QStringLiteral("prog")));
        if (!somenteLeitura.Vale()) GTEST_SKIP() << "no folder can be made read-only here";
        // With the earlier requests forgotten, an empty list below proves that the download gave
        // up before asking the server for anything.
        Peer.ClearRequests();
        EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
        EXPECT_TRUE(Peer.Requests().empty());
        EXPECT_FALSE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
    }
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa);
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("prog/App.Tarvondo"))).isExecutable());
    EXPECT_EQ(Conteudo(TempFile(QStringLiteral("prog"))), antes);
    // Both failed calls ran under this message service, yet one message is expected: the download
    // fails without one, and applying tells the user.
    EXPECT_EQ(mensagens->Count(), 1);
    EXPECT_EQ(mensagens->LastText(), QStringLiteral("Não foi possível aplicar a atualização: não foi possível copiar o programa novo."));
    EXPECT_EQ(Reinicios, 0);
}

// The update's two steps, each on a disk that `encher` fills, with 64 KiB left, for as long as what
// it gives lives: the package still fits, the program it brings does not.
class AtualizacaoDiscoTest : public AtualizacaoTest {
protected:
    // `encher` fills the disk and returns a guard whose destruction gives the room back. Each step
    // is tried inside its own block, and the checks come after it, with room on the disk again.
    void CheioNoMeio(const std::function<std::shared_ptr<void>()> &encher)
    {
        // Unpacked, this is 256 KiB, four times the 64 KiB left. One repeated letter packs very
        // small, so the failure comes at the extraction and not at the transfer.
        const QByteArray grande(256 * 1024, 'g');
        Anteriores();
        Publicar(Versao + 1, Zip({{"App.Tarvondo", grande}}));
        {
            // Never read, but it must have a name: an unnamed result would be destroyed at once
            // and the disk would have room again before the download.
            const auto cheio = encher();
            EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
        }
        EXPECT_NE(FLog.str().find("não foi possível extrair App.Tarvondo"), std::string::npos) << FLog.str();
        AnterioresIntactos();
        EXPECT_EQ(Conteudo(TempFile(QStringLiteral("prog/Updates"))), QSet<QString>{QStringLiteral("App.Tarvondo")});

        // The same update now succeeds, which shows that the failed try left nothing in its way,
        // and it supplies the files for the second step.
        ASSERT_TRUE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
        const QSet<QString> antes = Conteudo(TempFile(QStringLiteral("prog")));
        auto mensagens = std::make_shared<Ui::TScriptedMessageService>();
        Ui::TScopedMessageService escopo(mensagens);
        {
            const auto cheio = encher();
            EXPECT_FALSE(TAtualizacaoSistema::AplicarAtualizacao(Config()));
        }
        EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa);
        EXPECT_EQ(Conteudo(TempFile(QStringLiteral("prog"))), antes);
        EXPECT_EQ(mensagens->LastText(), QStringLiteral("Não foi possível aplicar a atualização: não foi possível copiar o programa novo."));
        EXPECT_EQ(Reinicios, 0);
    }
};

TEST_F(AtualizacaoDiscoTest, AFullDiskInTheMiddleKeepsTheEarlierFilesAndTheProgram)
{
    // The shared_ptr<void> still destroys a TDiscoCheio properly, since make_shared fixed the
    // deleter by the real type.
    CheioNoMeio([] { return std::make_shared<TDiscoCheio>(64 * 1024); });
}

// The same on a file system that really fills up: the program folder is a small one of its own.
TEST_F(AtualizacaoDiscoTest, AFullDiskInTheMiddleOnARealFileSystemKeepsTheEarlierFilesAndTheProgram)
{
    const QString pasta = TempFile(QStringLiteral("prog"));
    // This takes the program away too, so it is written again below, with its execute permission,
    // once the small disk of 4 MiB is in place.
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    TDiscoPequeno disco(pasta, 4 << 20);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    WriteFile(QStringLiteral("prog/App.Tarvondo"), Programa);
    QFile::setPermissions(TempFile(QStringLiteral("prog/App.Tarvondo")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CheioNoMeio([&disco] {
        EXPECT_TRUE(disco.Encher(64 * 1024));
        // A shared_ptr built from a null pointer and a deleter still calls that deleter when its
        // last owner goes. Here that empties the disk at the end of each block in CheioNoMeio, and
        // the next call fills it anew.
        return std::shared_ptr<void>(nullptr, [&disco](void *) { disco.Esvaziar(); });
    });
}

// The program ends while its check waits for the update server: the end does not wait for the
// server, and what arrives afterwards is not taken.
TEST_F(AtualizacaoTest, TheEndOfTheProgramStopsACheckWaitingForItsServer)
{
    Anteriores();
    Publicar(Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    // Holds the server's answer back: the handler below waits on it until the test lets it go.
    std::promise<void> solta;
    std::shared_future<void> soltou = solta.get_future().share();
    const std::string lista = Lista("[" + Entrada("App.Tarvondo", std::to_string(Versao + 1)) + "]");
    Peer.Handle("GET", "/downloads/appsUpdate.json", [soltou, lista](const HttpRecordedRequest &) {
        soltou.wait();
        return HttpReply{200, lista, "application/json", {}};
    });
    struct TVolta {
        // The interruption outlasts the call that asked for it, as the last check of this test
        // shows, so it is lifted even when an ASSERT leaves early. Declared before `verificacao`,
        // it is destroyed after it, when the check's thread has ended.
        ~TVolta() { TAtualizacaoSistema::Interromper(false); }
    } volta;
    auto verificacao = std::async(std::launch::async, [this] { return TAtualizacaoSistema::DownloadAtualizacao(Config()); });
    // Only once the request has reached the server is the check surely in the middle of its wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pedidos("/downloads/appsUpdate.json") == 1; }, 10000));
    EXPECT_TRUE(TAtualizacaoSistema::EmCurso());

    // The stop comes before the answer is released. The other way round, the check could take the
    // list and go on to the package before it was stopped.
    TAtualizacaoSistema::Interromper();
    solta.set_value();
    EXPECT_FALSE(verificacao.get());
    EXPECT_FALSE(TAtualizacaoSistema::EmCurso());
    EXPECT_EQ(Pedidos("/downloads/App.Tarvondo.zip"), 0);
    AnterioresIntactos();
    // Nor does a check start any more.
    EXPECT_FALSE(TAtualizacaoSistema::DownloadAtualizacao(Config()));
    // Still the one request from before: the refused check did not even ask for the list.
    EXPECT_EQ(Pedidos("/downloads/appsUpdate.json"), 1);
}

// The program comes back in the folder it ran in, whatever folder it lives in: its log and its
// working folders (pictures, returns, sent orders) lie below that folder.
TEST_F(AtualizacaoTest, TheProgramComesBackInTheFolderItRanIn)
{
    const QString trabalho = TempFile(QStringLiteral("trabalho"));
    QDir().mkpath(trabalho);
    const QString programa = TempFile(QStringLiteral("prog/App.Tarvondo"));
    const QString anterior = QDir::currentPath();
    // Notes what it was asked to start and in which folder, and starts nothing.
    struct TRecusa : Os::IProcessRunner {
        QStringList Pedido;
        QString Pasta;
        int Executar(const QString &, const QStringList &) override { return -1; }
        bool IniciarSeparado(const QString &p, const QStringList &a, const QString &pasta) override
        {
            Pedido = QStringList{p} + a;
            Pasta = pasta;
            return false;
        }
    };
    auto recusa = std::make_shared<TRecusa>();
    auto runner = Os::SetProcessRunner(recusa);
    QDir::setCurrent(trabalho);
    // The configuration is made while the current folder is `trabalho`, and the restart is asked
    // for after leaving it. Finding `trabalho` in the request therefore proves that the folder was
    // kept from here and not looked up at the restart.
    const TAtualizacaoConfig c = TAtualizacaoConfig::Padrao();
    QDir::setCurrent(anterior);
    EXPECT_FALSE(c.Reiniciar(programa));
    // SetProcessRunner gave back the runner it replaced; it returns to its place before the script
    // is run for real.
    Os::SetProcessRunner(runner);
    EXPECT_EQ(recusa->Pedido, (QStringList{QStringLiteral("/bin/sh"), TempFile(QStringLiteral("prog/restart.sh"))}));
    EXPECT_EQ(recusa->Pasta, trabalho);

    // The script itself, run: the program starts in that folder.
    const QString marca = TempFile(QStringLiteral("onde"));
    // Stands in for the program: it writes the folder it was started in to the file `onde`.
    WriteFile(QStringLiteral("prog/App.Tarvondo"), QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(marca).toUtf8());
    QProcess velho;  // already ended: the script does not wait
    velho.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(velho.waitForFinished());
    bool encerrado = false;
    // The callback takes the place of ending the program. It must have been called by the time
    // Executar returns, as the flag is read at once.
    ASSERT_TRUE(TReiniciaApp::Executar(programa, trabalho, velho.processId(), [&] { encerrado = true; }));
    EXPECT_TRUE(encerrado);
    // The line whole, not only begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(QStringLiteral("onde")).endsWith('\n'); }, 20000));
    EXPECT_EQ(ReadFile(QStringLiteral("onde")), trabalho.toUtf8() + '\n');
    // The script is written beside the program and not in the working folder, though the program
    // starts in the latter.
    EXPECT_TRUE(QFile::exists(TempFile(QStringLiteral("prog/restart.sh"))));
    EXPECT_FALSE(QFile::exists(trabalho + QStringLiteral("/restart.sh")));
}
