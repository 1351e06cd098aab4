// What the programs this process starts get of its descriptors: the standard streams alone, by each
// way the descriptors are found (a kernel older than 5.11 has no close_range that marks, a system
// may have no /proc), each seen from a started program's /proc/self/fd.
#include "Os.Descritores.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Descritores : public TempDirTest {
protected:
    // What a program started after `marcar` ran in the child holds: where each of its descriptors
    // leads, one a line. The child's limit of open files is lowered to just above `alto`, the
    // highest descriptor of the test, so that the walk up to the limit stays short and reaches it.
    static QByteArray NoFilho(const std::optional<Os::TMeioMarca> &marcar, int alto)
    {
        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0) return "no pipe";
        const pid_t pid = ::fork();
        if (pid == 0) {
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            r.rlim_cur = rlim_t(alto) + 1;
            if (::setrlimit(RLIMIT_NOFILE, &r) != 0 || ::dup2(tubo[1], 1) != 1) ::_exit(126);
            if (marcar) Os::SoFluxosPadraoAosProgramas(*marcar);
            ::execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done; :", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(tubo[1]);
        QByteArray lido;
        char bloco[4096];
        for (ssize_t n; (n = ::read(tubo[0], bloco, sizeof bloco)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            lido.append(bloco, n);
        }
        ::close(tubo[0]);
        int estado = 0;
        ::waitpid(pid, &estado, 0);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "the program did not run";
        return lido;
    }
};

// Descriptors opened without the mark, as the database engine opens its files: the lowest free and one
// at the limit of open files.
TEST_F(Descritores, AProgramStartedGetsNoneButTheStandardStreamsByEachWayTheyAreFound)
{
    const QString baixo = TempFile(QStringLiteral("baixo")), alto = TempFile(QStringLiteral("alto"));
    WriteFile(QStringLiteral("baixo"), "");
    WriteFile(QStringLiteral("alto"), "");
    const int fdBaixo = ::open(QFile::encodeName(baixo).constData(), O_RDONLY);
    ASSERT_GE(fdBaixo, 3);
    const int aberto = ::open(QFile::encodeName(alto).constData(), O_RDONLY);
    ASSERT_GE(aberto, 3);
    rlimit limite{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limite), 0);
    const int acima = int(std::min<rlim_t>(900, limite.rlim_cur - 1));
    const int fdAlto = ::fcntl(aberto, F_DUPFD, acima);
    ::close(aberto);
    ASSERT_EQ(fdAlto, acima);

    // Unmarked: the program holds both, as it would without the mark.
    const QByteArray semMarca = NoFilho(std::nullopt, fdAlto);
    EXPECT_TRUE(semMarca.contains(QFile::encodeName(baixo)) && semMarca.contains(QFile::encodeName(alto))) << semMarca.toStdString();

    const struct {
        const char *Nome;
        Os::TMeioMarca Meio;
    } casos[] = {
        {"close_range", Os::TMeioMarca::CloseRange},
        {"the descriptor folder (a kernel older than 5.11)", Os::TMeioMarca::PastaDescritores},
        {"up to the limit of open files (no /proc)", Os::TMeioMarca::LimiteArquivos},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QByteArray visto = NoFilho(c.Meio, fdAlto);
        ASSERT_TRUE(visto.contains("pipe:")) << visto.toStdString();  // its output, which it listed
        EXPECT_FALSE(visto.contains(QFile::encodeName(baixo))) << visto.toStdString();
        EXPECT_FALSE(visto.contains(QFile::encodeName(alto))) << visto.toStdString();
        // This process's own descriptors are still open, and still unmarked: the mark was the child's.
        EXPECT_EQ(::fcntl(fdBaixo, F_GETFD), 0);
        EXPECT_EQ(::fcntl(fdAlto, F_GETFD), 0);
    });
    ::close(fdBaixo);
    ::close(fdAlto);
}

// The descriptor at the very top of a limit far above the usual 1024 (as a desktop session or a
// service manager gives): the walk up to the limit must reach that limit itself, not a number of its
// own. The child raises its limit (as far as its hard limit allows, at most 65536) and opens the file
// at the limit minus one itself, so that the number is certain on any machine.
TEST_F(Descritores, ADescriptorAtTheOpenFilesLimitMinusOneReachesNoProgram)
{
    const QString arquivo = TempFile(QStringLiteral("no limite"));
    WriteFile(QStringLiteral("no limite"), "");
    const struct {
        const char *Nome;
        Os::TMeioMarca Meio;
    } casos[] = {
        {"close_range", Os::TMeioMarca::CloseRange},
        {"the descriptor folder (a kernel older than 5.11)", Os::TMeioMarca::PastaDescritores},
        {"up to the limit of open files (no /proc)", Os::TMeioMarca::LimiteArquivos},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        int tubo[2];
        ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
        const QByteArray nome = QFile::encodeName(arquivo);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            rlim_t alvo = 65536;
            const rlimit maior{alvo, std::max(r.rlim_max, alvo)};  // the hard limit raised too: root only
            if (::setrlimit(RLIMIT_NOFILE, &maior) != 0) {
                alvo = std::min(alvo, r.rlim_max);
                r.rlim_cur = alvo;
                if (::setrlimit(RLIMIT_NOFILE, &r) != 0) ::_exit(120);
            }
            rlimit agora{};
            if (::getrlimit(RLIMIT_NOFILE, &agora) != 0 || agora.rlim_cur != alvo) ::_exit(121);
            const int aberto = ::open(nome.constData(), O_RDONLY);
            if (aberto < 0 || ::fcntl(aberto, F_DUPFD, int(alvo - 1)) != int(alvo - 1)) ::_exit(122);
            ::close(aberto);
            if (::dup2(tubo[1], 1) != 1) ::_exit(123);
            // The number, then what the program holds.
            char linha[32];
            const int n = std::snprintf(linha, sizeof linha, "%d\n", int(alvo - 1));
            if (::write(1, linha, size_t(n)) != n) ::_exit(124);
            Os::SoFluxosPadraoAosProgramas(c.Meio);
            ::execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done; :", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(tubo[1]);
        QByteArray visto;
        char bloco[4096];
        for (ssize_t n; (n = ::read(tubo[0], bloco, sizeof bloco)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            visto.append(bloco, n);
        }
        ::close(tubo[0]);
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "the child stopped at step " << WEXITSTATUS(estado);
        ASSERT_TRUE(visto.contains("pipe:")) << visto.toStdString();
        std::printf("[  NOTE    ] the descriptor at %s", visto.left(visto.indexOf('\n') + 1).constData());
        EXPECT_FALSE(visto.contains(nome)) << visto.toStdString();
    });
}

}  // namespace
