// Main block of the internal-mail program (started by the ERP with six parameters).
#include "ErpSchema.Db.Dados.h"
#include "uAtualizadorErp.h"
#include "uVariaveis.h"
#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DefineVersaoSistema(VersaoCompilada());
    // Before the data modules exist, so every ERP table's query set is made with them.
    ErpSchema::RegistraTabelasErp();
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
    return 0;
}
