// Main block of the internal-mail program (started by the ERP with six parameters).
#include "ErpSchema.Db.Dados.h"
#include "Ostravelkin.Programa.h"
#include "U_MSG.h"
#include "uAjustesBanco.h"
#include "uAtualizadorErp.h"
#include "uServicosUsuario.h"
#include "Os.Sinais.h"
#include "Os.SystemInfo.h"
#include "Ui.Application.h"
#include "Ui.Tray.h"
#include "uVariaveis.h"
#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    // Before anything copies the arguments: the password leaves the command line at once.
    LeParametrosLinhaComando(argc, argv);
    // Before anything writes: a file-size limit is told as a full disk, never a silent end.
    Os::FalharGravacaoAlemDoLimite();
    // Before Qt or any thread may connect to a session bus that never answers.
    Ui::PrepareSessionBus();
    QApplication app(argc, argv);
    Os::UsarCaracteresUtf8();
    Ui::PrepareApplication();
    TrataSinaisDeFim();
    DefineVersaoSistema(VersaoCompilada());
    // Before the data modules exist, so every ERP table's query set is made with them.
    ErpSchema::RegistraTabelasErp();
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
    CarregaAjustesBanco();
    DefineServicosUsuario(std::make_shared<TServicosUsuarioQt>());
    try {
        return ExecutaOstravelkin();
    } catch (const EAplicacaoEncerrada &) {
        return 1;
    }
}
