// Main block of the internal-mail program (started by the ERP with six parameters).
#include "uAtualizadorAusente.h"
#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorAusente>());
    return 0;
}
