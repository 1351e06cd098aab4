#include "Os.PastaExecucao.h"
#include "LinhaTest.h"
#include "TempDir.h"
#include "VariavelAmbiente.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSysInfo>
#include <cstdio>
#include <functional>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another user's account, to whom only root may give a folder.
constexpr uid_t Outro = 65534;

class PastaExecucaoTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Kept before the swap so that TearDown can put it back; the logger set next writes into
        // FLog, a member that dies with the fixture.
        FLogAnterior = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(FLog)));
        // The shared temporary folder, the cache folder and the runtime folder: the test's.
        ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("tmp"))));
        ::chmod(QFile::encodeName(TempFile(QStringLiteral("tmp"))).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(TempFile(QStringLiteral("tmp"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(TempFile(QStringLiteral("cache"))));
        // Unset so that the runtime folder of the session running the tests is not the one found;
        // a test that wants one sets it itself.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override { spdlog::set_default_logger(FLogAnterior); }

    // A folder of the other user's, as someone else made it first.
    void DoOutro(const QString &nome, int modo = 0700)
    {
        const QByteArray c = QFile::encodeName(TempFile(nome));
        ASSERT_TRUE(QDir().mkpath(TempFile(nome)));
        ASSERT_EQ(::chmod(c.constData(), static_cast<mode_t>(modo)), 0);
        ASSERT_EQ(::chown(c.constData(), Outro, Outro), 0);
    }
    // The name that the runtime folder's stand-in in the temporary folder carries.
    static QString Usuario()
    {
        const passwd *pw = ::getpwuid(::geteuid());
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    }
    // Reads FCache at the time of the call, so within a row it must be called after the row has
    // set FCache.
    QString Cache() const { return TempFile(FCache + QStringLiteral("/execucao-") + QSysInfo::machineHostName()); }
    // Everything in the folder, by its name from the test's folder, with its owner.
    QStringList Conteudo(const QString &nome) const
    {
        QStringList r;
        QDirIterator it(TempFile(nome), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString c = it.next();
            struct stat st {};
            ::lstat(QFile::encodeName(c).constData(), &st);
            r << QDir(TempPath()).relativeFilePath(c) + QLatin1Char(':') + QString::number(st.st_uid);
        }
        r.sort();
        return r;
    }
    // Octal permission bits, sticky and set-id ones included, then the owner: a folder of this
    // account's with 0700 gives "700 mine", one with 01777 gives "1777 mine". Because of lstat a
    // link is described by its own mode, not by its target's.
    static QString Modo(const QString &caminho)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return QStringLiteral("nothing");
        return QString::number(st.st_mode & 07777, 8) + (st.st_uid == ::geteuid() ? QStringLiteral(" mine") : QStringLiteral(" other's"));
    }

    TVariavel FTmpAntes{"TMPDIR"}, FCacheAntes{"XDG_CACHE_HOME"}, FRuntimeAntes{"XDG_RUNTIME_DIR"};
    QString FCache = QStringLiteral("cache");
    std::ostringstream FLog;
    std::shared_ptr<spdlog::logger> FLogAnterior;
};

}  // namespace

TEST_F(PastaExecucaoTest, TheRuntimeFolderOfTheUsersOwnIsTheOne)
{
    ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("run"))));
    ::chmod(QFile::encodeName(TempFile(QStringLiteral("run"))).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(TempFile(QStringLiteral("run"))));
    EXPECT_EQ(Os::PastaExecucao(), TempFile(QStringLiteral("run")));
    EXPECT_EQ(FLog.str(), "");
    EXPECT_EQ(Conteudo(QStringLiteral("tmp")), QStringList());
}

// Where the runtime folder is someone else's, never a folder that others can write: one of the
// user's own under the user's cache folder (said in the log), or none at all. Any user can put a file
// or a link where Qt's stand-in for the runtime folder would be; only root can give a folder away.
TEST_F(PastaExecucaoTest, NeverAFolderThatOthersCanWrite)
{
    // Esperada takes three forms: "cache" stands for Cache(), empty for no folder at all, and
    // anything else is a prefix completed with the user's name, as "tmp/runtime-" becomes
    // "tmp/runtime-ana". Log is a piece the log must contain; when empty, the log must be empty
    // too.
    struct Caso {
        const char *Nome;
        bool Raiz;  // puts another user's folder where this user's own would be
        std::function<void()> Preparar;
        // From the test's folder; empty: none.
        QString Esperada;
        QString Log;
    };
    const auto arquivo = [this](const QString &nome) {
        QFile f(TempFile(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // The target is this user's own with mode 0700, so being a link is the only thing that can get
    // the name refused.
    const auto link = [this](const QString &nome) {
        ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("alvo"))));
        ::chmod(QFile::encodeName(TempFile(QStringLiteral("alvo"))).constData(), 0700);
        ASSERT_TRUE(QFile::link(TempFile(QStringLiteral("alvo")), TempFile(nome)));
    };
    const Caso casos[] = {
        {"no runtime folder, and the stand-in a file", false, [&] {
             arquivo(QStringLiteral("tmp/runtime-") + Usuario());
         }, QStringLiteral("cache"), QStringLiteral("recusada (não é só do usuário); usada ")},
        {"no runtime folder, and the stand-in a link to a folder of the user's", false, [&] {
             link(QStringLiteral("tmp/runtime-") + Usuario());
         }, QStringLiteral("cache"), QStringLiteral("recusada (não é só do usuário); usada ")},
        {"the runtime folder a link, the stand-in a file, and the cache's name a link", false, [&] {
             link(QStringLiteral("run"));
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(TempFile(QStringLiteral("run"))));
             arquivo(QStringLiteral("tmp/runtime-") + Usuario());
             // The cache folder has to exist first, as making a link does not create its parent.
             ASSERT_TRUE(QDir().mkpath(TempFile(FCache)));
             ASSERT_TRUE(QFile::link(TempFile(QStringLiteral("alvo")), Cache()));
         }, QString(), QStringLiteral(": nenhuma própria dele.")},
        {"the runtime folder another user's: the temporary one of the user's own", true, [this] {
             DoOutro(QStringLiteral("run"));
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(TempFile(QStringLiteral("run"))));
         }, QStringLiteral("tmp/runtime-"), QString()},
        {"the runtime folder and the temporary one another user's", true, [this] {
             DoOutro(QStringLiteral("run"));
             DoOutro(QStringLiteral("tmp/runtime-") + Usuario());
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(TempFile(QStringLiteral("run"))));
         }, QStringLiteral("cache"), QStringLiteral("recusada (não é só do usuário); usada ")},
        {"no runtime folder and the temporary one another user's, open to all", true, [this] {
             DoOutro(QStringLiteral("tmp/runtime-") + Usuario(), 0777);
         }, QStringLiteral("cache"), QStringLiteral("recusada (não é só do usuário); usada ")},
        {"no runtime folder, and the cache's name taken by another user", true, [this] {
             DoOutro(QStringLiteral("tmp/runtime-") + Usuario());
             // Cache() is a full path while DoOutro wants a name from the test's folder. The row's
             // cache folder above it stays this user's; only the last folder is given away.
             DoOutro(QDir(TempPath()).relativeFilePath(Cache()));
         }, QString(), QStringLiteral(": nenhuma própria dele.")},
        {"no runtime folder, and the cache's name a link to a folder of the user's", true, [this] {
             DoOutro(QStringLiteral("tmp/runtime-") + Usuario());
             ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("alvo"))));
             ASSERT_TRUE(QDir().mkpath(TempFile(FCache)));
             ASSERT_TRUE(QFile::link(TempFile(QStringLiteral("alvo")), Cache()));
         }, QString(), QStringLiteral(": nenhuma própria dele.")},
    };
    // The body is a lambda, so a return or a failed ASSERT directly in it ends that row alone and
    // the loop goes on.
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        if (c.Raiz && ::geteuid() != 0) {
            std::printf("[  NOTE    ] row \"%s\" left out: only root can give a folder to another user\n", c.Nome);
            return;
        }
        // Each row from a clean slate.
        for (const QString &p : {QStringLiteral("run"), QStringLiteral("alvo")}) {
            // Must come before the recursive removal, which given a link would empty the folder it
            // leads to. On a real folder this call fails harmlessly and the next one does the
            // work.
            QFile::remove(TempFile(p));  // a link
            QDir(TempFile(p)).removeRecursively();
        }
        // A cache folder of its own: the log says each answer once.
        FCache = QStringLiteral("cache-") + QString::fromLatin1(c.Nome).replace(QLatin1Char(' '), QLatin1Char('-'));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(TempFile(FCache)));
        QDir(TempFile(QStringLiteral("tmp"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("tmp"))));
        ::chmod(QFile::encodeName(TempFile(QStringLiteral("tmp"))).constData(), 01777);
        qunsetenv("XDG_RUNTIME_DIR");
        FLog.str({});
        c.Preparar();
        // Taken after Preparar, so what the row itself put there is in both listings and only what
        // the call adds or removes shows as a difference.
        const QStringList tmpAntes = Conteudo(QStringLiteral("tmp"));
        const QStringList runAntes = Conteudo(QStringLiteral("run"));

        const QString pasta = Os::PastaExecucao();
        QString esperada;
        if (c.Esperada == QStringLiteral("cache")) esperada = Cache();
        else if (!c.Esperada.isEmpty()) esperada = TempFile(c.Esperada + Usuario());
        EXPECT_EQ(pasta, esperada);
        if (!pasta.isEmpty()) {
            // Equality with the expected path is not enough: the folder must also be this user's
            // with exactly 0700, and a link at that name would not pass.
            EXPECT_EQ(Modo(pasta), QStringLiteral("700 mine"));
        }
        if (c.Log.isEmpty()) {
            EXPECT_EQ(FLog.str(), "");
        } else {
            EXPECT_NE(FLog.str().find(c.Log.toStdString()), std::string::npos) << FLog.str();
        }
        // Nothing made in the shared folder, nor in the other user's.
        if (c.Esperada != QStringLiteral("tmp/runtime-")) {
            EXPECT_EQ(Conteudo(QStringLiteral("tmp")), tmpAntes);
        }
        EXPECT_EQ(Conteudo(QStringLiteral("run")), runAntes);
        // Catches anything written through a link. Rows that make no such target pass as well,
        // because a missing folder lists as empty.
        EXPECT_EQ(Conteudo(QStringLiteral("alvo")), QStringList());
    });
}
