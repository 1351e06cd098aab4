// Run by the folders' tests in a process whose account services they chose: what Os::Pastas tells of
// the folder named, one line per folder open to others ("<folder>\t<what opens it>"), after a line
// "grupo <gid> <its name> <1 where a listing of the groups holds it, else 0>" for the group named.
#include "Os.Pastas.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <grp.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <gid> <folder>\n", argv[0]);
        return 2;
    }
    const gid_t gid = gid_t(std::strtoul(argv[1], nullptr, 10));
    bool listado = false;
    ::setgrent();
    while (const group *g = ::getgrent()) listado = listado || g->gr_gid == gid;
    ::endgrent();
    std::printf("grupo %u %s %d\n", unsigned(gid), Os::NomeDoGrupo(gid).toLocal8Bit().constData(), listado ? 1 : 0);
    for (const Os::TPastaAberta &a : Os::PastasAbertasAOutros(QFile::decodeName(argv[2]))) {
        QString v;
        if (a.PelosOutros) v += QStringLiteral(" outros");
        if (a.PeloGrupo) v += QStringLiteral(" grupo");
        for (const uid_t u : a.ContasNaLista) v += QStringLiteral(" conta=%1").arg(u);
        for (const gid_t g : a.GruposNaLista) v += QStringLiteral(" grupo=%1").arg(g);
        if (a.DeOutraConta) v += QStringLiteral(" dono=%1").arg(a.Dono);
        for (const QString &l : a.LigacoesDeOutraConta) v += QStringLiteral(" ligacao=") + l;
        std::printf("%s\t%s\n", QFile::encodeName(a.Pasta).constData(), v.toUtf8().constData());
    }
    return 0;
}
