// The file a server opened, told from the folder's file by its identity where this user may not read
// it (a person outside the engine's group): the moment the server gives for it must be the one it
// gave for that very file before.
#include "uArquivoAberto.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This process as an ordinary user for as long as it lasts, where the test runs as root.
class TComoOutroUsuario {
public:
    TComoOutroUsuario()
    {
        if (::geteuid() != 0) return;
        const passwd *pw = ::getpwnam("nobody");
        FFeito = pw && ::setegid(pw->pw_gid) == 0 && ::seteuid(pw->pw_uid) == 0;
    }
    ~TComoOutroUsuario()
    {
        if (!FFeito) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
    bool Valido() const { return FFeito || ::geteuid() != 0; }

private:
    bool FFeito = false;
};

}  // namespace

// A database file this user may not read, held open (locked) by a server: the first moment the server
// gives for it is taken, the same one again too, and any other never, also while the file stays
// locked: another file the server opened by that name (an older one it still holds) answers with its
// own moment. Run as the user itself, the file closed to it by its mode; as root, as an ordinary user.
TEST(ArquivoAberto, AnUnreadFileIsTheOneTheServerOpenedOnlyUnderTheMomentItGaveFirst)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0755), 0);
    const QString pasta = temp.path() + QLatin1Char('/');
    const QString caminho = pasta + QStringLiteral("ERP.FDB");
    // A header page: type 1, its creation moment at byte 44.
    QByteArray cabecalho(4096, '\0');
    cabecalho[0] = 1;
    const qint32 criacao[2] = {61000, 360000000};
    std::memcpy(cabecalho.data() + 44, criacao, sizeof criacao);
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(cabecalho), cabecalho.size());
    }
    // The server's hold on it.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto fecha = qScopeGuard([fd] { ::close(fd); });
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), 0), 0);

    const QByteArray nome = QFile::encodeName(caminho);
    const TArquivoAberto doArquivo{nome, criacao[0], criacao[1]};
    const TArquivoAberto outroMomento{nome, criacao[0] - 400, criacao[1]};
    bool identificado = false, lido = true, primeiro = false, mesmo = false, outro = true, deNovo = false;
    {
        TComoOutroUsuario outroUsuario;
        ASSERT_TRUE(outroUsuario.Valido()) << "no ordinary user to run as";
        TArquivoDaPasta id;
        identificado = IdentificaArquivoDaPasta(pasta, QStringLiteral("ERP.FDB"), id);
        lido = id.Lido;
        primeiro = MesmoArquivo(pasta, QStringLiteral("ERP.FDB"), id, doArquivo);
        mesmo = MesmoArquivo(pasta, QStringLiteral("ERP.FDB"), id, doArquivo);
        outro = MesmoArquivo(pasta, QStringLiteral("ERP.FDB"), id, outroMomento);
        deNovo = MesmoArquivo(pasta, QStringLiteral("ERP.FDB"), id, doArquivo);
    }
    ASSERT_TRUE(identificado);
    ASSERT_FALSE(lido) << "the file was read: its moment comes from its header then";
    EXPECT_TRUE(primeiro);
    EXPECT_TRUE(mesmo);
    EXPECT_FALSE(outro);
    EXPECT_TRUE(deNovo);
}
