// abridor LOCAL_FILE URL MARK [depois]: attaches LOCAL_FILE through the embedded engine as the sales
// program does, opens URL through the program's opener (Qt's URL opener for a link), and ends once
// the file MARK exists (the program that took the link has run) or after a minute. 0 when MARK came.
// With "depois", LOCAL_FILE is opened once more after the attachment, without close-on-exec, as the
// engine opens a file of its own (its sort files, the file again) while the attachment lasts.
#include "Infra.DBEngine.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.Relatorio.Saida.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "depois") == 0)) return 2;
    auto banco = TDBEngineFactory::Create(BancoLocal::NovaConfiguracao(QFile::decodeName(argv[1])));
    banco->Connect();
    const int depois = argc == 5 ? ::open(argv[1], O_RDONLY) : -1;
    if (argc == 5 && depois < 0) return 2;
    bool falhou = false;
    TAbridorDesktop().Abrir(QUrl(QString::fromUtf8(argv[2])), [&] { falhou = true; });
    if (falhou) {
        std::fprintf(stderr, "no program took %s\n", argv[2]);
        return 1;
    }
    const QDeadlineTimer limite(60000);
    while (!QFile::exists(QFile::decodeName(argv[3])) && !limite.hasExpired()) QThread::msleep(10);
    if (depois >= 0) ::close(depois);
    banco->Disconnect();
    return QFile::exists(QFile::decodeName(argv[3])) ? 0 : 1;
}
