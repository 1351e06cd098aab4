// The small file that names the databases a first start created and has not finished: written
// without ever going through what stands at its name, read only when it is exactly ours.
#include "DiscoCheio.h"
#include "DiscoPequeno.h"
#include "LinhaTest.h"
#include "TempDir.h"
#include "uCriacaoBancos.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

class CriacaoBancos : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Pasta = TempPath() + QStringLiteral("/bancos/");
        ASSERT_TRUE(QDir().mkpath(Pasta));
        Arquivo = Pasta + QStringLiteral("ERPCRIACAO.TXT");
    }
    QStringList Conteudo() const
    {
        return QDir(Pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static QByteArray Le(const QString &arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    void Escreve(const QString &arquivo, const QByteArray &bytes) const
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    void GravacaoQueFalhaNoMeio(const std::function<std::shared_ptr<void>()> &cheio, int codigo);
    static constexpr rlim_t LimiteNoMeio = 512;

    const QString Local = QStringLiteral("127.0.0.1/3050:/srv/erp/");
    const QStringList Nomes{QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB"), QStringLiteral("ERPLOG.FDB")};
    QString Pasta;
    QString Arquivo;
};

TEST_F(CriacaoBancos, WrittenInPlaceOfTheOldFileItIsReadBackAndLeavesNothingBeside)
{
    Escreve(Arquivo, "antigo\n");
    QString erro;
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, Nomes, erro)) << erro.toStdString();
    EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes), Nomes);
    EXPECT_EQ(Conteudo(), QStringList{QStringLiteral("ERPCRIACAO.TXT")});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(Arquivo).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0022, 0u);  // nobody else may change it

    ASSERT_TRUE(RemoveCriacaoBancos(Arquivo, erro)) << erro.toStdString();
    EXPECT_TRUE(Conteudo().isEmpty());
    EXPECT_TRUE(RemoveCriacaoBancos(Arquivo, erro));  // gone is gone
}

// A write that fails halfway (the disk full, or the program killed) never leaves a torn file that the
// next start would refuse: the old file stays whole, or no file at all, and nothing beside it.
// `cheio` gives what keeps the disk full while it lives; `codigo` is the failure the write meets.
void CriacaoBancos::GravacaoQueFalhaNoMeio(const std::function<std::shared_ptr<void>()> &cheio, int codigo)
{
    // Far past the room left, so that a write in place would leave a part of it.
    const QString longe = Local + QString(1000, QLatin1Char('d')) + QLatin1Char('/');
    struct TCaso {
        const char *Nome;
        bool Antigo;
    };
    const TCaso casos[] = {{"over the old file", true}, {"with no file before", false}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        QString erro;
        if (c.Antigo) {
            ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, {QStringLiteral("ERP.FDB")}, erro)) << erro.toStdString();
        }
        const QByteArray antes = Le(Arquivo);
        ASSERT_LT(antes.size(), qsizetype(LimiteNoMeio));
        bool gravou = false;
        {
            const std::shared_ptr<void> disco = cheio();
            gravou = GravaCriacaoBancos(Arquivo, longe, Nomes, erro);
        }
        EXPECT_FALSE(gravou);
        EXPECT_EQ(erro, QString::fromLocal8Bit(std::strerror(codigo)));
        EXPECT_EQ(Le(Arquivo), antes);
        EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes),
                  c.Antigo ? QStringList{QStringLiteral("ERP.FDB")} : QStringList());
        EXPECT_EQ(Conteudo(), c.Antigo ? QStringList{QStringLiteral("ERPCRIACAO.TXT")} : QStringList());

        // with room again the same write goes through
        ASSERT_TRUE(GravaCriacaoBancos(Arquivo, longe, Nomes, erro)) << erro.toStdString();
        EXPECT_GT(QFileInfo(Arquivo).size(), qint64(LimiteNoMeio));
        EXPECT_EQ(LeCriacaoBancos(Arquivo, longe, Nomes), Nomes);
        QFile::remove(Arquivo);
    });
}

// The disk stands in as a file-size limit.
TEST_F(CriacaoBancos, AWriteThatFailsHalfwayLeavesTheOldFileWholeAndNothingBeside)
{
    GravacaoQueFalhaNoMeio([] { return std::make_shared<TDiscoCheio>(LimiteNoMeio); }, EFBIG);
}

// The same on a disk that really fills: the folder on a small file system of its own, filled up to
// its last page for the write, and its room back after.
TEST_F(CriacaoBancos, AWriteThatFailsHalfwayOnARealFullDiskLeavesTheOldFileWholeAndNothingBeside)
{
    const QString disco = TempPath() + QStringLiteral("/disco");
    TDiscoPequeno pequeno(disco, 1 << 20);
    if (!pequeno.Valido()) GTEST_SKIP() << pequeno.Motivo();
    Pasta = disco + QStringLiteral("/bancos/");
    ASSERT_TRUE(QDir().mkpath(Pasta));
    Arquivo = Pasta + QStringLiteral("ERPCRIACAO.TXT");
    struct TEnchimento {
        QString Arquivo;
        ~TEnchimento() { QFile::remove(Arquivo); }
    };
    GravacaoQueFalhaNoMeio([&]() -> std::shared_ptr<void> {
        EXPECT_TRUE(pequeno.Encher());
        auto enchimento = std::make_shared<TEnchimento>();
        enchimento->Arquivo = disco + QStringLiteral("/.enchimento");
        return enchimento;
    }, ENOSPC);
}

// Whatever is at the name and is not a plain file is refused as it stands: the writer never writes
// into it or through it, creates nothing elsewhere, and leaves nothing of its own behind.
TEST_F(CriacaoBancos, AnythingButAPlainFileAtTheNameIsRefusedAndLeftAsItIs)
{
    const QString alheio = TempPath() + QStringLiteral("/alheio.txt");
    const QString outra = TempPath() + QStringLiteral("/outra/");
    ASSERT_TRUE(QDir().mkpath(outra));
    struct TCaso {
        const char *Nome;
        std::function<void()> Poe;
    };
    const TCaso casos[] = {
        {"a link to a file", [&] { ASSERT_TRUE(QFile::link(alheio, Arquivo)); }},
        {"a dangling link", [&] { ASSERT_TRUE(QFile::link(outra + QStringLiteral("criado.txt"), Arquivo)); }},
        {"a link to a folder", [&] { ASSERT_TRUE(QFile::link(outra, Arquivo)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(Arquivo)); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(Arquivo).constData(), 0600), 0); }},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Escreve(alheio, "alheio\n");
        c.Poe();
        const QFileInfo antes(Arquivo);
        QString erro;
        EXPECT_FALSE(GravaCriacaoBancos(Arquivo, Local, Nomes, erro));
        EXPECT_EQ(erro, QStringLiteral("não é um arquivo comum"));
        // and the end of a start never takes it away
        erro.clear();
        EXPECT_FALSE(RemoveCriacaoBancos(Arquivo, erro));
        EXPECT_EQ(erro, QStringLiteral("não é um arquivo comum"));
        const QFileInfo depois(Arquivo);
        EXPECT_EQ(depois.isSymLink(), antes.isSymLink());
        EXPECT_EQ(depois.symLinkTarget(), antes.symLinkTarget());
        EXPECT_EQ(depois.isDir(), antes.isDir());
        EXPECT_EQ(Le(alheio), QByteArray("alheio\n"));
        EXPECT_TRUE(QDir(outra).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        EXPECT_EQ(Conteudo(), QStringList{QStringLiteral("ERPCRIACAO.TXT")});
        QDir(Arquivo).removeRecursively();
        QFile::remove(Arquivo);
        ASSERT_TRUE(Conteudo().isEmpty());
    });
}

// The reader takes only a file that is exactly ours. Each row is a file that every other rule
// would let through: only the check it names keeps it out.
TEST_F(CriacaoBancos, TheReaderRefusesALinkAFileOver4KBAndBytesThatAreNotUTF8)
{
    QString erro;
    const QString nosso = TempPath() + QStringLiteral("/nosso.txt");
    ASSERT_TRUE(GravaCriacaoBancos(nosso, Local, Nomes, erro)) << erro.toStdString();
    ASSERT_EQ(LeCriacaoBancos(nosso, Local, Nomes), Nomes);

    // A location long enough that the file is past 4 KB; ours in every other respect.
    const QString longe = Local + QString(4200, QLatin1Char('d')) + QLatin1Char('/');
    // A location that holds the replacement character: bytes that are not UTF-8 decode to it.
    const QString trocado = QStringLiteral("127.0.0.1/3050:/srv/erp") + QChar(QChar::ReplacementCharacter) + QLatin1Char('/');
    QByteArray naoUtf8;
    {
        ASSERT_TRUE(GravaCriacaoBancos(Arquivo, trocado, Nomes, erro));
        naoUtf8 = Le(Arquivo);
        naoUtf8.replace("\xEF\xBF\xBD", "\xFF");
        QFile::remove(Arquivo);
    }
    struct TCaso {
        const char *Nome;
        QString Local;
        std::function<void()> Poe;
    };
    const TCaso casos[] = {
        {"a link to a file of ours", Local, [&] { ASSERT_TRUE(QFile::link(nosso, Arquivo)); }},
        {"over 4 KB", longe, [&] {
             ASSERT_TRUE(GravaCriacaoBancos(Arquivo, longe, Nomes, erro));
             ASSERT_GT(QFileInfo(Arquivo).size(), 4096);
         }},
        {"not UTF-8", trocado, [&] { Escreve(Arquivo, naoUtf8); }},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        c.Poe();
        EXPECT_EQ(LeCriacaoBancos(Arquivo, c.Local, Nomes), QStringList());
        QFile::remove(Arquivo);
    });
}

// A failed creation whose file the server still held is noted with that file's identity, beside
// the databases the file names (its own added where missing), and read back; a noted failure of a
// database the file does not name, or one written wrong, makes the file not ours.
TEST_F(CriacaoBancos, AFailedCreationIsNotedByItsFileAndReadBack)
{
    QString erro;
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, {QStringLiteral("ERP.FDB"), QStringLiteral("ERPIMG.FDB")}, erro));
    ASSERT_TRUE(AnotaCriacaoFalha(Arquivo, Local, Nomes, {QStringLiteral("ERPLOG.FDB"), 2049, 1234567}, erro)) << erro.toStdString();
    EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes), Nomes);
    auto falhas = LeCriacoesFalhas(Arquivo, Local, Nomes);
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_EQ(falhas[0].Nome, QStringLiteral("ERPLOG.FDB"));
    EXPECT_EQ(falhas[0].Dispositivo, 2049u);
    EXPECT_EQ(falhas[0].Inode, 1234567u);
    // noted again for the same database: the later file counts
    ASSERT_TRUE(AnotaCriacaoFalha(Arquivo, Local, Nomes, {QStringLiteral("ERPLOG.FDB"), 2049, 7654321}, erro));
    falhas = LeCriacoesFalhas(Arquivo, Local, Nomes);
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_EQ(falhas[0].Inode, 7654321u);
    EXPECT_EQ(Conteudo(), QStringList{QStringLiteral("ERPCRIACAO.TXT")});
    // written anew without failures (a start that creates again): none left
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, Nomes, erro));
    EXPECT_TRUE(LeCriacoesFalhas(Arquivo, Local, Nomes).isEmpty());

    const QByteArray cabeca = "Ostravelkin: bancos de dados criados e não concluídos\nLOCAL " + Local.toUtf8() + "\nBANCO ERP.FDB\n";
    for (const QByteArray &falha : {QByteArray("FALHA 1 2 ERPIMG.FDB\n"), QByteArray("FALHA x 2 ERP.FDB\n"), QByteArray("FALHA 1 2\n"),
                                    QByteArray("FALHA 1 2 ERP.FDB\nBANCO ERPIMG.FDB\n")}) {
        Escreve(Arquivo, cabeca + falha + "FIM\n");
        EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes), QStringList()) << falha.constData();
        EXPECT_TRUE(LeCriacoesFalhas(Arquivo, Local, Nomes).isEmpty()) << falha.constData();
    }
    Escreve(Arquivo, cabeca + "FALHA 1 2 ERP.FDB\nFIM\n");
    EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes), QStringList{QStringLiteral("ERP.FDB")});
    EXPECT_EQ(LeCriacoesFalhas(Arquivo, Local, Nomes).size(), 1);
}

// Read by the next start whoever of the ERP's accounts it is: the folder's group may read it
// whatever the umask (077 on a hardened system), and nobody else may change it.
TEST_F(CriacaoBancos, TheFileIsTheFoldersGroupsToReadWhateverTheUmask)
{
    for (const mode_t mascara : {mode_t(077), mode_t(022), mode_t(002)}) {
        const mode_t antes = ::umask(mascara);
        QString erro;
        const bool gravou = GravaCriacaoBancos(Arquivo, Local, Nomes, erro);
        ::umask(antes);
        ASSERT_TRUE(gravou) << erro.toStdString();
        struct stat st{}, pasta{};
        ASSERT_EQ(::lstat(QFile::encodeName(Arquivo).constData(), &st), 0);
        ASSERT_EQ(::stat(QFile::encodeName(Pasta).constData(), &pasta), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640)) << std::oct << mascara;
        EXPECT_EQ(st.st_gid, pasta.st_gid);
        QFile::remove(Arquivo);
    }
}

// The location a start wrote names the same server and folder whatever text of the loopback each
// start's CONFIG.INI has; another host, port or folder is another installation's.
TEST_F(CriacaoBancos, TheLocationIsTheSameByAnyTextOfTheLoopback)
{
    QString erro;
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, Nomes, erro)) << erro.toStdString();
    for (const char *mesmo : {"localhost/3050:/srv/erp/", "LocalHost/3050:/srv/erp/", "127.0.1.1/3050:/srv/erp/"})
        EXPECT_EQ(LeCriacaoBancos(Arquivo, QString::fromLatin1(mesmo), Nomes), Nomes) << mesmo;
    for (const char *outro : {"10.0.0.1/3050:/srv/erp/", "localhost/3051:/srv/erp/", "localhost/3050:/srv/erp2/",
                              "localhost/3050:/srv/ERP/"})
        EXPECT_EQ(LeCriacaoBancos(Arquivo, QString::fromLatin1(outro), Nomes), QStringList()) << outro;
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, QStringLiteral("servidor/3050:/srv/erp/"), Nomes, erro));
    EXPECT_EQ(LeCriacaoBancos(Arquivo, QStringLiteral("SERVIDOR/3050:/srv/erp/"), Nomes), Nomes);
    EXPECT_EQ(LeCriacaoBancos(Arquivo, Local, Nomes), QStringList());
}

// A file at the name that this user cannot open is told as such, never taken for none.
TEST_F(CriacaoBancos, AFileThisUserCannotReadIsToldAndNotTakenForNone)
{
    QString erro;
    EXPECT_TRUE(CriacaoBancosLegivel(Arquivo, erro));  // none at all
    ASSERT_TRUE(GravaCriacaoBancos(Arquivo, Local, Nomes, erro)) << erro.toStdString();
    EXPECT_TRUE(CriacaoBancosLegivel(Arquivo, erro));
    if (::geteuid() == 0) GTEST_SKIP() << "root may open any file";
    ASSERT_EQ(::chmod(QFile::encodeName(Arquivo).constData(), 0), 0);
    EXPECT_FALSE(CriacaoBancosLegivel(Arquivo, erro));
    EXPECT_EQ(erro, QString::fromLocal8Bit(std::strerror(EACCES)));
}

}  // namespace
