// Main block of the internal-mail program (started by the ERP with six parameters).
#include "uAtualizadorErp.h"
#include "uVariaveis.h"
#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Variaveis().VersaoSistema = VersaoCompilada();
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
    return 0;
}
