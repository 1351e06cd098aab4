#include "FifoPlantada.h"
#include "LinhaTest.h"
#include "Os.LogSink.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <spdlog/logger.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LogSinkTest : public TempDirTest {
protected:
    Os::TLogRotacao Config(uint64_t tamanho = 1000, int mantidos = 50) const
    {
        return {TempFile(QStringLiteral("LoggerX.log")).toStdString(), TempFile(QStringLiteral("RotatedLogs")).toStdString(),
                tamanho, mantidos};
    }
    QStringList Rodados() const
    {
        return QDir(TempFile(QStringLiteral("RotatedLogs"))).entryList(QDir::Files, QDir::Name);
    }
};

std::shared_ptr<spdlog::logger> Logger(std::shared_ptr<Os::TFolderRotatingSinkMt> sink)
{
    auto l = std::make_shared<spdlog::logger>("t", sink);
    l->set_level(spdlog::level::trace);
    l->flush_on(spdlog::level::trace);
    return l;
}

}  // namespace

TEST_F(LogSinkTest, LinesCarryMillisecondsAndTheirLevel)
{
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config()));
    log->info("primeira");
    log->warn("segunda");
    log->error("terceira");
    const QStringList linhas = QString::fromUtf8(ReadFile(QStringLiteral("LoggerX.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 3);
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\w+)\] (\w+)$)"));
    const QStringList esperado[] = {{QStringLiteral("info"), QStringLiteral("primeira")},
                                    {QStringLiteral("warning"), QStringLiteral("segunda")},
                                    {QStringLiteral("error"), QStringLiteral("terceira")}};
    for (int i = 0; i < 3; ++i) {
        const auto m = stamp.match(linhas[i]);
        ASSERT_TRUE(m.hasMatch()) << linhas[i].toStdString();
        EXPECT_EQ(m.captured(1), esperado[i][0]);
        EXPECT_EQ(m.captured(2), esperado[i][1]);
    }
}

TEST_F(LogSinkTest, AFullFileMovesIntoTheFolderAndTheNewestFiftyStay)
{
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config(200)));
    // Each line is about 60 bytes: a rotation every third line or so.
    for (int i = 0; i < 400; ++i) log->info("linha {:04d} xxxxxxxxxxxxxxxxxxxxxx", i);
    const QStringList rodados = Rodados();
    ASSERT_EQ(rodados.size(), 50);
    EXPECT_LE(QFileInfo(TempFile(QStringLiteral("LoggerX.log"))).size(), 200);
    qint64 total = QFileInfo(TempFile(QStringLiteral("LoggerX.log"))).size();
    int maior = 0, menor = 1 << 30;
    for (const QString &n : rodados) {
        const auto m = QRegularExpression(QStringLiteral(R"(^LoggerX\.(\d+)\.log$)")).match(n);
        ASSERT_TRUE(m.hasMatch()) << n.toStdString();
        maior = std::max(maior, m.captured(1).toInt());
        menor = std::min(menor, m.captured(1).toInt());
        const qint64 t = QFileInfo(TempFile(QStringLiteral("RotatedLogs/") + n)).size();
        EXPECT_LE(t, 200);
        total += t;
    }
    EXPECT_EQ(maior - menor, 49);  // the oldest went
    EXPECT_TRUE(ReadFile(QStringLiteral("LoggerX.log")).contains("linha 0399"));
    EXPECT_TRUE(ReadFile(QStringLiteral("RotatedLogs/") + rodados.last()).size() > 0);
}

TEST_F(LogSinkTest, AnExistingFileGrowsUntilTheLimit)
{
    WriteFile(QStringLiteral("LoggerX.log"), QByteArray(150, 'a') + '\n');
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config(200)));
    log->info("cabe");
    EXPECT_TRUE(Rodados().isEmpty());
    log->info("esta linha ja nao cabe no arquivo de duzentos bytes");
    ASSERT_EQ(Rodados(), QStringList{QStringLiteral("LoggerX.1.log")});
    EXPECT_TRUE(ReadFile(QStringLiteral("RotatedLogs/LoggerX.1.log")).startsWith(QByteArray(150, 'a')));
    EXPECT_TRUE(ReadFile(QStringLiteral("LoggerX.log")).contains("ja nao cabe"));
}

TEST_F(LogSinkTest, AnUnwritableFolderLosesLinesButNeverFails)
{
    Os::TLogRotacao c = Config();
    WriteFile(QStringLiteral("arquivo"), "a file where a folder is needed");
    c.Arquivo = TempFile(QStringLiteral("arquivo/LoggerX.log")).toStdString();
    auto sink = std::make_shared<Os::TFolderRotatingSinkMt>(c);
    auto log = Logger(sink);
    EXPECT_NO_THROW(log->info("perdida"));
    EXPECT_NO_THROW(sink->ErroProprio("tambem perdida"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(c.Arquivo)));
}

TEST_F(LogSinkTest, ARotationFolderThatCannotBeMadeKeepsEveryLineInTheFile)
{
    WriteFile(QStringLiteral("RotatedLogs"), "a file where the folder should be");
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config(100)));
    for (int i = 0; i < 10; ++i) log->info("linha {} xxxxxxxxxxxxxxxxxxxxxxxxxxxxx", i);
    const QByteArray tudo = ReadFile(QStringLiteral("LoggerX.log"));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(tudo.contains(QByteArray("linha ") + QByteArray::number(i) + ' ')) << i;
    EXPECT_TRUE(tudo.contains("[error] Falha ao mover o log para "));
}

// The log's folder may be written by others (a program folder shared by the users of a computer): one
// of them put a link at the log's name to a private file of the user, whose runs then appended their
// lines to it. A link, or a second name of that file, is a log that cannot be opened; the file stays
// untouched, and nothing is made where a link that leads nowhere points.
TEST_F(LogSinkTest, ALinkAtTheLogsNameIsNeverFollowed)
{
    enum class TLigacao { Simbolica, SimbolicaSemAlvo, Fisica };
    const struct {
        const char *Nome;
        TLigacao Ligacao;
        const char *Motivo;
    } casos[] = {
        {"a symbolic link to a private file", TLigacao::Simbolica, "a link stands at its name"},
        {"a symbolic link to a name where nothing stands", TLigacao::SimbolicaSemAlvo, "a link stands at its name"},
        {"a second name of a private file", TLigacao::Fisica, "the file has another name as well"},
    };
    int volta = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        const QString pasta = TempFile(QStringLiteral("caso%1").arg(++volta));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString privado = TempFile(QStringLiteral("privado%1.txt").arg(volta));
        const QByteArray conteudo = "só do usuário\n";
        if (c.Ligacao != TLigacao::SimbolicaSemAlvo) {
            WriteFile(QStringLiteral("privado%1.txt").arg(volta), conteudo);
            ASSERT_EQ(::chmod(QFile::encodeName(privado).constData(), 0600), 0);
        }
        const QString log = pasta + QStringLiteral("/LoggerX.log");
        if (c.Ligacao == TLigacao::Fisica)
            ASSERT_EQ(::link(QFile::encodeName(privado).constData(), QFile::encodeName(log).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(privado, log));
        auto sink = std::make_shared<Os::TFolderRotatingSinkMt>(
            Os::TLogRotacao{log.toStdString(), (pasta + QStringLiteral("/RotatedLogs")).toStdString(), 1000, 50});
        auto logger = Logger(sink);
        logger->info("linha do programa");
        sink->ErroProprio("erro do programa");
        EXPECT_FALSE(sink->Aberto());
        EXPECT_EQ(sink->FalhaAbertura(), "Failed opening file " + log.toStdString() + " for writing: " + c.Motivo);
        struct stat st {};
        if (c.Ligacao == TLigacao::SimbolicaSemAlvo) {
            EXPECT_NE(::lstat(QFile::encodeName(privado).constData(), &st), 0) << "made where the link points";
            continue;
        }
        ASSERT_EQ(::lstat(QFile::encodeName(privado).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        EXPECT_EQ(ReadFile(QStringLiteral("privado%1.txt").arg(volta)), conteudo);
    }
}

// Another person of a shared program folder made a FIFO at the log's name: the open for writing waited
// there for a reader, and the program with it, before its first window. It is refused at once as no
// plain file, whether someone reads it or not, and no line goes into it.
TEST_F(LogSinkTest, AFifoAtTheLogsNameIsRefusedAtOnce)
{
    for (const bool lida : {false, true}) TestLinha::Rodar(lida ? "a FIFO someone reads" : "a FIFO nobody reads", [&] {
        const QString pasta = TempFile(lida ? QStringLiteral("lida") : QStringLiteral("sozinha"));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString log = pasta + QStringLiteral("/LoggerX.log");
        ASSERT_TRUE(TestFifo::Planta(log)) << std::strerror(errno);
        const int leitor = lida ? ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(leitor >= 0, lida);
        std::shared_ptr<Os::TFolderRotatingSinkMt> sink;
        EXPECT_TRUE(TestFifo::SemEsperar({log}, [&] {
            sink = std::make_shared<Os::TFolderRotatingSinkMt>(
                Os::TLogRotacao{log.toStdString(), (pasta + QStringLiteral("/RotatedLogs")).toStdString(), 1000, 50});
            Logger(sink)->info("linha do programa");
        })) << "the open waited on the FIFO";
        EXPECT_FALSE(sink->Aberto());
        EXPECT_EQ(sink->FalhaAbertura(), "Failed opening file " + log.toStdString() + " for writing: not a plain file");
        if (leitor >= 0) {
            char c;
            EXPECT_LE(::read(leitor, &c, 1), 0) << "a line went into the FIFO";
            ::close(leitor);
        }
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    });
}

// A full log moves into the rotation folder at its name only: a link put there (to a folder of the
// user's) is never followed, so no file is moved into that folder nor any of its files taken away.
// The lines stay in the log, which grows on, and the failure is written into it.
TEST_F(LogSinkTest, ARotationFolderThatIsALinkIsNeverFollowed)
{
    const QString alvo = TempFile(QStringLiteral("pessoal"));
    ASSERT_TRUE(QDir().mkpath(alvo));
    // A file of the user's there by a rotated file's name, which a rotation through the link would
    // have counted among the oldest and taken away.
    WriteFile(QStringLiteral("pessoal/LoggerX.1.log"), "do usuário\n");
    ASSERT_TRUE(QFile::link(alvo, TempFile(QStringLiteral("RotatedLogs"))));
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config(100, 1)));
    for (int i = 0; i < 10; ++i) log->info("linha {} xxxxxxxxxxxxxxxxxxxxxxxxxxxxx", i);
    EXPECT_EQ(QDir(alvo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("LoggerX.1.log")});
    EXPECT_EQ(ReadFile(QStringLiteral("pessoal/LoggerX.1.log")), QByteArray("do usuário\n"));
    const QByteArray tudo = ReadFile(QStringLiteral("LoggerX.log"));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(tudo.contains(QByteArray("linha ") + QByteArray::number(i) + ' ')) << i;
    EXPECT_TRUE(tudo.contains("[error] Falha ao mover o log para ")) << tudo.toStdString();
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("RotatedLogs"))).isSymLink());
}

TEST_F(LogSinkTest, TheLoggersOwnErrorsGoToTheSameFile)
{
    auto sink = std::make_shared<Os::TFolderRotatingSinkMt>(Config());
    auto log = Logger(sink);
    log->set_error_handler([sink](const std::string &m) { sink->ErroProprio(m); });
    log->info(fmt::runtime("{} {}"), 1);  // too few arguments: the logger's own error
    sink->flush();
    EXPECT_TRUE(ReadFile(QStringLiteral("LoggerX.log")).contains("[error] "));
}

TEST_F(LogSinkTest, AMessageIsOneLineItsControlCharactersAndLineBreaksEscaped)
{
    auto log = Logger(std::make_shared<Os::TFolderRotatingSinkMt>(Config()));
    // A peer's text that would otherwise write a line of its own, clear the terminal reading the log
    // and hide what follows it.
    const std::string texto = std::string("motivo\n2026-12-14 20:00:00.000 [info] x\r\n") + '\0' + "\x1b[2J\x7f\t\x01\x1f" +
                              "\u0085\u2028\u2029 ação \\n";
    log->info("{}", texto);
    log->info("depois");
    const QByteArray tudo = ReadFile(QStringLiteral("LoggerX.log"));
    const QList<QByteArray> linhas = tudo.split('\n');
    ASSERT_EQ(linhas.size(), 3) << tudo.toStdString();  // two lines and the end of the last
    EXPECT_TRUE(linhas[2].isEmpty());
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[info\] )"));
    const QString primeira = QString::fromUtf8(linhas[0]);
    const auto m = stamp.match(primeira);
    ASSERT_TRUE(m.hasMatch()) << linhas[0].toStdString();
    EXPECT_EQ(primeira.mid(m.capturedLength()),
              QStringLiteral(R"(motivo\n2026-12-14 20:00:00.000 [info] x\r\n\x00\x1b[2J\x7f\t\x01\x1f\u0085\u2028\u2029 ação \n)"));
    EXPECT_TRUE(stamp.match(QString::fromUtf8(linhas[1])).hasMatch());
    EXPECT_TRUE(linhas[1].endsWith("[info] depois"));
    for (const QByteArray &l : linhas)
        for (const char c : l) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << int(c);
}

// Lines are read several bytes at a time: an escape is found wherever it sits against those, also in
// the short end and as a line's very last bytes, and the bytes that only may begin one (the first of
// "ª", "–", "…") are written as they are.
TEST(EscaparControles, FindsAnEscapeAtEveryPlaceAndPassesTheTextAroundIt)
{
    std::string saida;
    for (const std::string &texto : {std::string(), std::string(100, 'a'), std::string("nº 5 – ação… ª€ é"), std::string("fim \xC2"),
                                    std::string("fim \xE2\x80"), std::string("fim \xE2\x80\xA7"), std::string(40, '~')})
        EXPECT_FALSE(Os::EscaparControles(texto, saida)) << texto;
    const struct {
        const char *Nome;
        std::string Bytes, Escapado;
    } escapes[] = {{"LF", "\n", "\\n"},      {"NUL", std::string(1, '\0'), "\\x00"}, {"ESC", "\x1b", "\\x1b"},
                   {"DEL", "\x7f", "\\x7f"}, {"U+0085", "\u0085", "\\u0085"},       {"U+2028", "\u2028", "\\u2028"},
                   {"U+2029", "\u2029", "\\u2029"}};
    for (const auto &e : escapes)
        for (const std::string depois : {" – fim º", ""})
            for (size_t p = 0; p <= 40; ++p) {
                const std::string antes = (std::string("ª–") + std::string(40, 'x')).substr(0, p);
                saida.clear();
                ASSERT_TRUE(Os::EscaparControles(antes + e.Bytes + depois, saida)) << e.Nome << " at " << p << ", then '" << depois << "'";
                EXPECT_EQ(saida, antes + e.Escapado + depois) << e.Nome << " at " << p << ", then '" << depois << "'";
            }
}

namespace {

// The program's exit code, its output let go.
int Executa(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Two ordinary accounts, each with a group of its own, both in one more group that they share; made
// by root for the test and taken away at its end.
struct TContasDoGrupo {
    QString Grupo, Contas[2];
    gid_t Gid = 0;
    uid_t Uid[2] = {0, 0};
    gid_t Proprio[2] = {0, 0};
    bool Feitas = false;
    TContasDoGrupo()
    {
        const QString base = QStringLiteral("tvlog%1").arg(::getpid());
        Grupo = base + QLatin1Char('g');
        if (Executa(QStringLiteral("groupadd"), {Grupo}) != 0) return;
        for (int i = 0; i < 2; ++i) {
            Contas[i] = base + QLatin1Char(char('a' + i));
            if (Executa(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-G"), Grupo,
                                                     QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), Contas[i]}) != 0)
                return;
            const passwd *pw = ::getpwnam(Contas[i].toLocal8Bit().constData());
            if (!pw) return;
            Uid[i] = pw->pw_uid;
            Proprio[i] = pw->pw_gid;
        }
        const group *g = ::getgrnam(Grupo.toLocal8Bit().constData());
        if (!g) return;
        Gid = g->gr_gid;
        Feitas = true;
    }
    ~TContasDoGrupo()
    {
        for (const QString &c : Contas)
            if (!c.isEmpty() && ::getpwnam(c.toLocal8Bit().constData())) Executa(QStringLiteral("userdel"), {c});
        if (::getgrnam(Grupo.toLocal8Bit().constData())) Executa(QStringLiteral("groupdel"), {Grupo});
    }
    TContasDoGrupo(const TContasDoGrupo &) = delete;
    TContasDoGrupo &operator=(const TContasDoGrupo &) = delete;
};

}  // namespace

// A program folder the people of a group share (its group may write it): the first person's run made
// the log under their umask (0644 under 022) with their own group, every other person was refused it
// and logged elsewhere. What the log makes there (the log, RotatedLogs, the files moved into it) is
// the folder's group's, with its rights, so that the next person of the group writes on in it and
// rotates it too. Two accounts of the test's making, each acting in a process of its own.
TEST_F(LogSinkTest, InAFolderItsGroupSharesWhatTheLogMakesIsTheGroupsForEveryPersonOfIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes the two accounts of one group and acts as each";
    TContasDoGrupo contas;
    ASSERT_TRUE(contas.Feitas) << "the accounts and their group could not be made";
    struct TCaso {
        const char *Nome;
        mode_t Pasta, Umask;
    } casos[] = {
        {"setgid and shared by its group, umask 022", 02775, 022},
        {"setgid and shared by its group, umask 077", 02770, 077},
        {"shared by its group without setgid, umask 022", 0770, 022},
    };
    // Where every account may reach the folder.
    QTemporaryDir raiz(QStringLiteral("/var/tmp/tv-log-grupo-XXXXXX"));
    ASSERT_TRUE(raiz.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0755), 0);
    int volta = 0;
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = raiz.filePath(QStringLiteral("Área de Trabalho %1/programa").arg(++volta));
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(pasta).absolutePath()).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), 0, contas.Gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), c.Pasta), 0);
        const Os::TLogRotacao config{QFile::encodeName(pasta + QStringLiteral("/LoggerX.log")).toStdString(),
                                     QFile::encodeName(pasta + QStringLiteral("/RotatedLogs")).toStdString(), 300, 50};
        // Each person in turn writes lines enough to move the log twice: 0 when every line went in.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(contas.Contas[i].toStdString());
            const std::vector<gid_t> grupos{contas.Proprio[i], contas.Gid};
            const uid_t uid = contas.Uid[i];
            const pid_t filho = ::fork();
            ASSERT_GE(filho, 0);
            if (filho == 0) {
                if (::setgroups(grupos.size(), grupos.data()) != 0 || ::setgid(grupos.front()) != 0 || ::setuid(uid) != 0)
                    ::_exit(2);
                ::umask(c.Umask);
                auto sink = std::make_shared<Os::TFolderRotatingSinkSt>(config);
                if (!sink->Aberto()) ::_exit(3);
                spdlog::logger log("t", sink);
                log.flush_on(spdlog::level::trace);
                for (int n = 0; n < 12; ++n) log.info("pessoa {} linha {} xxxxxxxxxxxxxxxxxxxx", i, n);
                ::_exit(sink->Aberto() ? 0 : 4);
            }
            int estado = 0;
            ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
            ASSERT_TRUE(WIFEXITED(estado));
            ASSERT_NE(WEXITSTATUS(estado), 2) << "could not act as the account";
            EXPECT_EQ(WEXITSTATUS(estado), 0) << "the log refused the person";
        }
        // Every line of both, in the log or moved, and nothing left out of the group.
        const auto ler = [](const QString &caminho) {
            QFile f(caminho);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QByteArray tudo = ler(pasta + QStringLiteral("/LoggerX.log"));
        QStringList entradas{QStringLiteral("LoggerX.log"), QStringLiteral("RotatedLogs")};
        const QStringList movidos = QDir(pasta + QStringLiteral("/RotatedLogs")).entryList(QDir::Files, QDir::Name);
        EXPECT_GE(movidos.size(), 2) << movidos.join(QLatin1Char(' ')).toStdString();
        for (const QString &m : movidos) {
            entradas << QStringLiteral("RotatedLogs/") + m;
            tudo += ler(pasta + QStringLiteral("/RotatedLogs/") + m);
        }
        for (int i = 0; i < 2; ++i)
            for (int n = 0; n < 12; ++n)
                EXPECT_TRUE(tudo.contains(QStringLiteral("pessoa %1 linha %2 ").arg(i).arg(n).toUtf8())) << i << " " << n;
        for (const QString &e : entradas) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(pasta + QLatin1Char('/') + e).constData(), &st), 0) << e.toStdString();
            EXPECT_EQ(st.st_gid, contas.Gid) << e.toStdString();
            const mode_t grupo = S_ISDIR(st.st_mode) ? (c.Pasta & (S_IRWXG | S_ISGID)) : (S_IRGRP | S_IWGRP);
            EXPECT_EQ(st.st_mode & grupo, grupo) << e.toStdString() << " " << std::oct << (st.st_mode & 07777);
            // Others keep what the umask gave them.
            EXPECT_EQ(st.st_mode & S_IRWXO, (S_ISDIR(st.st_mode) ? 0777 : 0666) & S_IRWXO & ~c.Umask)
                << e.toStdString() << " " << std::oct << (st.st_mode & 07777);
        }
    });
}
