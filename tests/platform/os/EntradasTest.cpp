#include "Os.Entradas.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

    if (::geteuid() != 0) return;  // only root can give a folder away: the rest is root's
    WriteFile(QStringLiteral("alheia/dela"), "dela");
    for (const char *n : {"alheia/dela", "alheia"})
        ASSERT_EQ(::chown(QFile::encodeName(Em(QString::fromLatin1(n))).constData(), 65534, 65534), 0);
    EXPECT_FALSE(Os::RemoverPastaPropria(Em(QStringLiteral("alheia"))));
    EXPECT_EQ(Conteudos(), (QStringList{QStringLiteral("arquivo"), QStringLiteral("dela"), QStringLiteral("guardado")}));
}
