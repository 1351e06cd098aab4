#include "Os.Entradas.h"
#include "QtPrinters.h"
#include "SemRenomeioExclusivo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using Os::TEntrada;

namespace {

// A fresh folder with the makings of each case.
struct TPasta {
    QTemporaryDir Dir;
    QString Em(const QString &nome) const { return Dir.filePath(nome); }
    void WriteFile(const QString &nome, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(Em(nome)).path());
        QFile f(Em(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString &nome) const
    {
        QFile f(Em(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Pasta(const QString &nome) const { ASSERT_TRUE(QDir().mkpath(Em(nome))); }
    void Link(const QString &alvo, const QString &nome) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(), QFile::encodeName(Em(nome)).constData()), 0);
    }
    void Fifo(const QString &nome) const { ASSERT_EQ(::mkfifo(QFile::encodeName(Em(nome)).constData(), 0600), 0); }
    // Every plain file under the folder, by its content.
    QStringList Conteudos() const
    {
        QStringList r;
        QDirIterator it(Dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString c = it.next();
            if (QFileInfo(c).isFile() && !QFileInfo(c).isSymLink()) r << QString::fromUtf8(ReadFile(QDir(Dir.path()).relativeFilePath(c)));
        }
        r.sort();
        return r;
    }
};

class EntradasTest : public ::testing::Test, public TPasta {};

struct TCaso {
    const char *Nome;
    std::function<void(TPasta &)> Prepara;
    TEntrada Esperada;
};

}  // namespace

TEST_F(EntradasTest, WhatStandsAtANameIsToldWithoutFollowingIt)
{
    WriteFile(QStringLiteral("arquivo"), "a");
    Pasta(QStringLiteral("pasta"));
    Link(Em(QStringLiteral("arquivo")), QStringLiteral("link-arquivo"));
    Link(Em(QStringLiteral("pasta")), QStringLiteral("link-pasta"));
    Link(Em(QStringLiteral("nada")), QStringLiteral("link-solto"));
    Fifo(QStringLiteral("fifo"));
    const std::pair<const char *, TEntrada> casos[] = {
        {"nada", TEntrada::Nada},          {"arquivo", TEntrada::Arquivo},  {"pasta", TEntrada::Pasta},
        {"link-arquivo", TEntrada::Link},  {"link-pasta", TEntrada::Link},  {"link-solto", TEntrada::Link},
        {"fifo", TEntrada::Outra},         {"nada/abaixo", TEntrada::Nada},
    };
    for (const auto &[nome, esperada] : casos)
        EXPECT_EQ(Os::Entrada(Em(QString::fromUtf8(nome))), esperada) << nome;
}

TEST_F(EntradasTest, OnlyAPlainFileWhoseRealPlaceIsTheFolderBelongsToIt)
{
    Pasta(QStringLiteral("bancos"));
    Pasta(QStringLiteral("outra"));
    WriteFile(QStringLiteral("bancos/ERP.FDB"), "x");
    WriteFile(QStringLiteral("bancos/dentro/SUB.FDB"), "x");
    WriteFile(QStringLiteral("outra/OUTRA.FDB"), "x");
    Link(Em(QStringLiteral("outra/OUTRA.FDB")), QStringLiteral("bancos/LINK.FDB"));
    Link(Em(QStringLiteral("bancos/ERP.FDB")), QStringLiteral("bancos/LINK-DENTRO.FDB"));
    Link(Em(QStringLiteral("outra")), QStringLiteral("bancos/por-link"));
    Link(Em(QStringLiteral("bancos")), QStringLiteral("atalho"));
    const QString bancos = Em(QStringLiteral("bancos"));
    const std::tuple<QString, QString, bool> casos[] = {
        {bancos, bancos + QStringLiteral("/ERP.FDB"), true},
        {Em(QStringLiteral("atalho")), Em(QStringLiteral("atalho/ERP.FDB")), true},  // the folder named by a link
        {bancos, bancos + QStringLiteral("/LINK.FDB"), false},
        {bancos, bancos + QStringLiteral("/LINK-DENTRO.FDB"), false},
        {bancos, bancos + QStringLiteral("/dentro/SUB.FDB"), false},
        {bancos, bancos + QStringLiteral("/por-link/OUTRA.FDB"), false},
        {bancos, bancos + QStringLiteral("/NADA.FDB"), false},
        {bancos, bancos + QStringLiteral("/dentro"), false},
        {Em(QStringLiteral("nenhuma")), Em(QStringLiteral("nenhuma/ERP.FDB")), false},
    };
    for (const auto &[pasta, caminho, esperado] : casos)
        EXPECT_EQ(Os::ArquivoComumDaPasta(pasta, caminho), esperado) << caminho.toStdString();
}

// A ".." after a link goes up from where the link leads, as the kernel takes it (a/l/../p, l leading
// to x/y, is x/p), never from the link's own folder (a/p, which the text alone gives, also there).
TEST_F(EntradasTest, ATwoDotsAfterALinkGoesUpFromWhereTheLinkLeads)
{
    for (const char *p : {"x/y", "x/p/dados", "a/p/dados"}) Pasta(QString::fromLatin1(p));
    WriteFile(QStringLiteral("x/p/dados/ERP.FDB"), "x");
    WriteFile(QStringLiteral("a/p/dados/ERP.FDB"), "texto");
    Link(QStringLiteral("../x/y"), QStringLiteral("a/l"));
    const QString dados = Em(QStringLiteral("a/l/../p/dados"));
    const QString real = QFileInfo(Em(QStringLiteral("x/p/dados"))).canonicalFilePath();
    EXPECT_TRUE(Os::ArquivoComumDaPasta(dados, dados + QStringLiteral("/ERP.FDB")));
    EXPECT_TRUE(Os::ArquivoComumDaPasta(Em(QStringLiteral("x/p/dados")), dados + QStringLiteral("/ERP.FDB")));
    EXPECT_FALSE(Os::ArquivoComumDaPasta(Em(QStringLiteral("a/p/dados")), dados + QStringLiteral("/ERP.FDB")));
    EXPECT_EQ(Os::CaminhoReal(dados + QStringLiteral("/")), real);
    EXPECT_EQ(Os::CaminhoReal(dados + QStringLiteral("/NADA.FDB")), QString());
    EXPECT_EQ(Os::PastaDoCaminho(dados + QStringLiteral("/ERP.FDB")), dados);
    EXPECT_EQ(Os::PastaDoCaminho(dados + QStringLiteral("//")), Em(QStringLiteral("a/l/../p")));
    EXPECT_EQ(Os::PastaDoCaminho(QStringLiteral("/ERP.FDB")), QStringLiteral("/"));
    // folders made on the way where the kernel puts them
    ASSERT_TRUE(Os::CriarPastas(dados + QStringLiteral("/SRV/LOG")));
    EXPECT_TRUE(QFileInfo(Em(QStringLiteral("x/p/dados/SRV/LOG"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(Em(QStringLiteral("a/p/dados/SRV"))));
    EXPECT_EQ(Os::PastaSemPassagem(dados), QString());
}

TEST_F(EntradasTest, ANewFileIsNeverMadeThroughALinkNorOverWhatIsThere)
{
    WriteFile(QStringLiteral("velho"), "velho");
    Link(Em(QStringLiteral("alvo")), QStringLiteral("link-solto"));
    Link(Em(QStringLiteral("velho")), QStringLiteral("link-velho"));
    for (const char *nome : {"velho", "link-solto", "link-velho"}) {
        EXPECT_FALSE(Os::CriarNovo(Em(QString::fromUtf8(nome)), "novo")) << nome;
        EXPECT_EQ(errno, EEXIST) << nome;
    }
    EXPECT_EQ(Os::Entrada(Em(QStringLiteral("alvo"))), TEntrada::Nada);
    EXPECT_EQ(Conteudos(), QStringList{QStringLiteral("velho")});

    ASSERT_TRUE(Os::CriarNovo(Em(QStringLiteral("novo")), QByteArray(100000, 'n')));
    EXPECT_EQ(ReadFile(QStringLiteral("novo")), QByteArray(100000, 'n'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Em(QStringLiteral("novo"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EntradasTest, ClearingANameNeverReachesWhatItLeadsToOrHolds)
{
    const TCaso casos[] = {
        {"arquivo", [](TPasta &t) { t.WriteFile(QStringLiteral("nome"), "proprio"); }, TEntrada::Nada},
        {"link para uma pasta cheia",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("alvo/guardado"), "guardado");
             t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("nome"));
         },
         TEntrada::Nada},
        {"link para um arquivo",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("alvo"), "guardado");
             t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("nome"));
         },
         TEntrada::Nada},
        {"link solto", [](TPasta &t) { t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("nome")); },
         TEntrada::Nada},
        {"pasta vazia", [](TPasta &t) { t.Pasta(QStringLiteral("nome")); }, TEntrada::Nada},
        {"pasta cheia", [](TPasta &t) { t.WriteFile(QStringLiteral("nome/guardado"), "guardado"); },
         TEntrada::Nada},
        {"fifo", [](TPasta &t) { t.Fifo(QStringLiteral("nome")); }, TEntrada::Nada},
        {"nada", [](TPasta &) {}, TEntrada::Nada},
    };
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TPasta t;
        caso.Prepara(t);
        const QStringList antes = t.Conteudos();
        EXPECT_TRUE(Os::RemoverEntrada(t.Em(QStringLiteral("nome"))));
        EXPECT_EQ(Os::Entrada(t.Em(QStringLiteral("nome"))), caso.Esperada);
        // What a link led to, or a folder held, is all still there.
        QStringList esperados = antes;
        esperados.removeAll(QStringLiteral("proprio"));
        EXPECT_EQ(t.Conteudos(), esperados);
    }
}

TEST_F(EntradasTest, OnlyAFolderOfThisUsersOwnThatNobodyElseCanWriteIsTaken)
{
    EXPECT_FALSE(Os::PastaPropria(QString()));

    const QString nova = Em(QStringLiteral("a/b/nova"));
    ASSERT_TRUE(Os::PastaPropria(nova));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(nova).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Os::PastaPropria(nova));  // found as made

    Pasta(QStringLiteral("lida"));
    ::chmod(QFile::encodeName(Em(QStringLiteral("lida"))).constData(), 0755);
    EXPECT_TRUE(Os::PastaPropria(Em(QStringLiteral("lida"))));

    Pasta(QStringLiteral("aberta"));
    ::chmod(QFile::encodeName(Em(QStringLiteral("aberta"))).constData(), 01777);
    EXPECT_FALSE(Os::PastaPropria(Em(QStringLiteral("aberta"))));

    Pasta(QStringLiteral("grupo"));
    ::chmod(QFile::encodeName(Em(QStringLiteral("grupo"))).constData(), 0770);
    EXPECT_FALSE(Os::PastaPropria(Em(QStringLiteral("grupo"))));

    Link(nova, QStringLiteral("link"));
    EXPECT_FALSE(Os::PastaPropria(Em(QStringLiteral("link"))));
    Link(Em(QStringLiteral("solta")), QStringLiteral("link-solto"));
    EXPECT_FALSE(Os::PastaPropria(Em(QStringLiteral("link-solto"))));
    EXPECT_EQ(Os::Entrada(Em(QStringLiteral("solta"))), TEntrada::Nada);

    WriteFile(QStringLiteral("arquivo"), "x");
    EXPECT_FALSE(Os::PastaPropria(Em(QStringLiteral("arquivo"))));
}

// Folders made on the way to a folder, and a file made in one, in a folder its group shares (the
// group writes it, others do not) take that group's rights whatever the maker's umask: under 077 a
// folder the first person of the group made was theirs alone, and every other person's start that
// needed it ended. Anywhere else they stay as the umask makes them. (The folder's group is the test
// user's own here; a group of others, for root, in the mail program's start test.)
TEST_F(EntradasTest, WhatIsMadeInAFolderItsGroupSharesIsTheGroupsWhateverTheUmask)
{
    const struct {
        const char *Nome;
        mode_t Pasta, Umask;
        mode_t NovaPasta, NovoArquivo;  // their modes
    } casos[] = {
        {"shared by its group, setgid, umask 077", 02770, 077, 02770, 0660},
        {"shared by its group, setgid, umask 022", 02775, 022, 02775, 0664},
        {"shared by its group, umask 077", 0770, 077, 0770, 0660},
        {"shared by its group, umask 002", 02775, 002, 02775, 0664},
        {"the group may only read it, umask 077", 0750, 077, 0700, 0600},
        {"everyone may write it, umask 077", 01777, 077, 0700, 0600},
    };
    int volta = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        const QString base = Em(QStringLiteral("caso%1").arg(++volta));
        Pasta(QFileInfo(base).fileName());
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), c.Pasta), 0);
        const mode_t antes = ::umask(c.Umask);
        const bool feita = Os::CriarPastas(base + QStringLiteral("/SRV/LOG"));
        const int fd = ::open(QFile::encodeName(base + QStringLiteral("/ERP.LOG")).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ::umask(antes);
        ASSERT_TRUE(feita);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(Os::ComoAPastaDoGrupo(fd, base));
        ::close(fd);
        struct stat daBase {};
        ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &daBase), 0);
        for (const char *n : {"SRV", "SRV/LOG", "ERP.LOG"}) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(base + QLatin1Char('/') + QLatin1String(n)).constData(), &st), 0) << n;
            EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? c.NovaPasta : c.NovoArquivo) << n << " " << std::oct << st.st_mode;
            EXPECT_EQ(st.st_gid, daBase.st_gid) << n;
        }
    }
    // Where a folder stands already, nothing is made nor changed; nor through a link that leads nowhere.
    EXPECT_TRUE(Os::CriarPastas(Em(QStringLiteral("caso1/SRV/LOG"))));
    Link(Em(QStringLiteral("solta")), QStringLiteral("link-solto"));
    EXPECT_FALSE(Os::CriarPastas(Em(QStringLiteral("link-solto/LOG"))));
    EXPECT_EQ(Os::Entrada(Em(QStringLiteral("solta"))), TEntrada::Nada);
}

// Nor another user's folder that nobody else can write: root gives one away here; anyone else
// takes the root folder, someone else's to them.
TEST_F(EntradasTest, AnotherUsersFolderIsNotTaken)
{
    QString alheia = Em(QStringLiteral("alheia"));
    if (::geteuid() == 0) {
        Pasta(QStringLiteral("alheia"));
        ASSERT_EQ(::chmod(QFile::encodeName(alheia).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(alheia).constData(), 65534, 65534), 0);
    } else {
        alheia = QStringLiteral("/");
        struct stat st {};
        if (::lstat("/", &st) != 0 || st.st_uid == ::geteuid() || !S_ISDIR(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            GTEST_SKIP() << "the root folder is not another user's closed folder here, and only root can give one away";
    }
    EXPECT_FALSE(Os::PastaPropria(alheia));
}

namespace {

// Each case puts something at "de" and perhaps at "para", moves "de" to "para", and tells what then
// stands at each name: "arquivo:<content>", "link:<target>", "pasta", or "nada".
struct TRenomeio {
    const char *Nome;
    std::function<void(TPasta &)> Prepara;
    bool Movido;
    const char *De;
    const char *Para;
    bool Intruso = false;  // someone else's file made at the new name as the move goes on
};

QString Ha(const TPasta &t, const char *nome)
{
    const QString c = t.Em(QString::fromUtf8(nome));
    switch (Os::Entrada(c)) {
    case TEntrada::Nada: return QStringLiteral("nada");
    case TEntrada::Arquivo: return QStringLiteral("arquivo:") + QString::fromUtf8(t.ReadFile(QString::fromUtf8(nome)));
    case TEntrada::Pasta: return QStringLiteral("pasta");
    case TEntrada::Link: return QStringLiteral("link:") + QFileInfo(c).symLinkTarget().section(QLatin1Char('/'), -1);
    default: return QStringLiteral("outra");
    }
}

// Whatever stands at the new name stays as it was: a file, a link (dangling or not) or a folder, or
// a file someone else makes there at the moment of the move (only where the move can be stopped at
// that moment: `armadilha`).
void ConfereRenomeios(TSemRenomeioExclusivo *armadilha = nullptr)
{
    const TRenomeio casos[] = {
        {"a file to a free name", [](TPasta &t) { t.WriteFile(QStringLiteral("de"), "movido"); }, true, "nada", "arquivo:movido"},
        {"a file onto a file",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("de"), "movido");
             t.WriteFile(QStringLiteral("para"), "outro");
         },
         false, "arquivo:movido", "arquivo:outro"},
        {"a file onto a dangling link",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("de"), "movido");
             t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("para"));
         },
         false, "arquivo:movido", "link:alvo"},
        {"a file onto a folder",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("de"), "movido");
             t.Pasta(QStringLiteral("para"));
         },
         false, "arquivo:movido", "pasta"},
        {"a link to a free name, as itself",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("alvo"), "alvo");
             t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("de"));
         },
         true, "nada", "link:alvo"},
        {"a link onto a file",
         [](TPasta &t) {
             t.WriteFile(QStringLiteral("alvo"), "alvo");
             t.Link(t.Em(QStringLiteral("alvo")), QStringLiteral("de"));
             t.WriteFile(QStringLiteral("para"), "outro");
         },
         false, "link:alvo", "arquivo:outro"},
        {"a file onto a file made as it moves", [](TPasta &t) { t.WriteFile(QStringLiteral("de"), "movido"); }, false,
         "arquivo:movido", "arquivo:outro", true},
    };
    for (const TRenomeio &c : casos) {
        if (c.Intruso && !armadilha) continue;
        SCOPED_TRACE(c.Nome);
        TPasta t;
        c.Prepara(t);
        std::atomic<int> intrusos{0};
        if (armadilha) {
            const QByteArray para = QFile::encodeName(t.Em(QStringLiteral("para")));
            armadilha->Antes = [&c, &intrusos, para](const char *novo) {
                if (!c.Intruso || para != novo || intrusos++ > 0) return;
                const int fd = ::open(para.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n = ::write(fd, "outro", 5);
                    ::close(fd);
                }
            };
        }
        errno = 0;
        const bool movido = Os::RenomearSemSobrepor(t.Em(QStringLiteral("de")), t.Em(QStringLiteral("para")));
        const int erro = errno;
        EXPECT_EQ(movido, c.Movido);
        if (!c.Movido) {
            EXPECT_EQ(erro, EEXIST) << std::strerror(erro);
        }
        EXPECT_EQ(Ha(t, "de"), QString::fromUtf8(c.De));
        EXPECT_EQ(Ha(t, "para"), QString::fromUtf8(c.Para));
        if (Os::Entrada(t.Em(QStringLiteral("alvo"))) != TEntrada::Nada) {
            EXPECT_EQ(Ha(t, "alvo"), QStringLiteral("arquivo:alvo"));  // a link moved, never its target
        }
        if (c.Intruso) {
            EXPECT_EQ(intrusos.load(), 1);
        }
        if (armadilha) armadilha->Antes = {};
    }
}

}  // namespace

TEST(RenomeioSemSobrepor, NeverReplacesWhatStandsAtTheName)
{
    ConfereRenomeios();
}

// The same on a file system that refuses the no-replace rename (as NFS does): the cases run in a
// process of its own, where the kernel answers that rename so, and where someone else's file can be
// made at the new name at the very moment of the move.
TEST(RenomeioSemSobrepor, NeverReplacesWhatStandsAtTheNameWhereTheFileSystemRefusesTheFlag)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TV_SEM_RENOMEIO_EXCLUSIVO"), QStringLiteral("1"));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RenomeioSemSobreporFilho.*")});
    ASSERT_TRUE(filho.waitForFinished(120000));
    const QByteArray saida = filho.readAll();
    if (saida.contains("SEM FILTRO")) GTEST_SKIP() << "no seccomp filter can be set here:\n" << saida.toStdString();
    EXPECT_TRUE(saida.contains("RENOMEIO EXCLUSIVO RECUSADO")) << saida.toStdString();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
}

TEST(RenomeioSemSobreporFilho, RunsWhenAskedTo)
{
    if (qEnvironmentVariableIsEmpty("TV_SEM_RENOMEIO_EXCLUSIVO")) GTEST_SKIP() << "only as the child of the test above";
    static TSemRenomeioExclusivo armadilha;  // answers for as long as the process lives
    if (!armadilha.Instala()) {
        std::printf("SEM FILTRO: %s\n", std::strerror(errno));
        return;
    }
    TPasta t;
    t.WriteFile(QStringLiteral("de"), "x");
    const QByteArray de = QFile::encodeName(t.Em(QStringLiteral("de"))), para = QFile::encodeName(t.Em(QStringLiteral("para")));
    ASSERT_NE(::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE), 0);
    ASSERT_EQ(errno, EINVAL);
    std::printf("RENOMEIO EXCLUSIVO RECUSADO\n");
    std::fflush(stdout);
    ConfereRenomeios(&armadilha);
}

// A folder of the user's own goes with all it holds; a link inside goes itself, never what it leads
// to; a link, a file or another user's folder at the name is left as it is.
TEST_F(EntradasTest, RemovingAFolderOfTheUsersOwnNeverReachesWhatALinkLeadsTo)
{
    EXPECT_FALSE(Os::RemoverPastaPropria(QString()));
    WriteFile(QStringLiteral("guardada/guardado"), "guardado");
    WriteFile(QStringLiteral("propria/a"), "a");
    WriteFile(QStringLiteral("propria/sub/b"), "b");
    Pasta(QStringLiteral("propria/sub/vazia"));
    Link(Em(QStringLiteral("guardada")), QStringLiteral("propria/link-pasta"));
    Link(Em(QStringLiteral("guardada/guardado")), QStringLiteral("propria/sub/link-arquivo"));
    Fifo(QStringLiteral("propria/fifo"));
    EXPECT_TRUE(Os::RemoverPastaPropria(Em(QStringLiteral("propria"))));
    EXPECT_EQ(Os::Entrada(Em(QStringLiteral("propria"))), TEntrada::Nada);
    EXPECT_EQ(Conteudos(), QStringList{QStringLiteral("guardado")});

    Link(Em(QStringLiteral("guardada")), QStringLiteral("link"));
    EXPECT_FALSE(Os::RemoverPastaPropria(Em(QStringLiteral("link"))));
    EXPECT_EQ(Os::Entrada(Em(QStringLiteral("link"))), TEntrada::Link);
    WriteFile(QStringLiteral("arquivo"), "arquivo");
    EXPECT_FALSE(Os::RemoverPastaPropria(Em(QStringLiteral("arquivo"))));
    EXPECT_FALSE(Os::RemoverPastaPropria(Em(QStringLiteral("nada"))));
    EXPECT_EQ(Conteudos(), (QStringList{QStringLiteral("arquivo"), QStringLiteral("guardado")}));

    if (::geteuid() != 0)
        GTEST_SKIP() << "the part above ran; another user's folder left alone needs root, who alone can give a "
                        "folder away: that part runs in the root entry";
    WriteFile(QStringLiteral("alheia/dela"), "dela");
    for (const char *n : {"alheia/dela", "alheia"})
        ASSERT_EQ(::chown(QFile::encodeName(Em(QString::fromLatin1(n))).constData(), 65534, 65534), 0);
    EXPECT_FALSE(Os::RemoverPastaPropria(Em(QStringLiteral("alheia"))));
    EXPECT_EQ(Conteudos(), (QStringList{QStringLiteral("arquivo"), QStringLiteral("dela"), QStringLiteral("guardado")}));
}
