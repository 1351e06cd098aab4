// abridor LOCAL_FILE URL MARK: attaches LOCAL_FILE through the embedded engine as the sales program
// does, opens URL through the program's opener (Qt's URL opener for a link), and ends once the file
// MARK exists (the program that took the link has run) or after a minute. 0 when MARK came.
#include "Infra.DBEngine.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.Relatorio.Saida.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    auto banco = TDBEngineFactory::Create(BancoLocal::NovaConfiguracao(QFile::decodeName(argv[1])));
    banco->Connect();
    bool falhou = false;
    TAbridorDesktop().Abrir(QUrl(QString::fromUtf8(argv[2])), [&] { falhou = true; });
    if (falhou) {
        std::fprintf(stderr, "no program took %s\n", argv[2]);
        return 1;
    }
    const QDeadlineTimer limite(60000);
    while (!QFile::exists(QFile::decodeName(argv[3])) && !limite.hasExpired()) QThread::msleep(10);
    banco->Disconnect();
    return QFile::exists(QFile::decodeName(argv[3])) ? 0 : 1;
}
