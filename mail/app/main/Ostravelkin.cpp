// Main block of the internal-mail program (started by the ERP with six parameters).
#include "ErpSchema.Db.Dados.h"
#include "Fb.Sinais.h"
#include "Os.Sinais.h"
#include "Ostravelkin.Programa.h"
#include "U_MSG.h"
#include "uAjustesBanco.h"
#include "uAtualizadorErp.h"
#include "uServicosUsuario.h"
#include "Ui.Application.h"
#include "uVariaveis.h"
#include <QApplication>
#include <QDialog>
#include <csignal>
#include <memory>

int main(int argc, char **argv)
{
    // Before anything copies the arguments: the password leaves the command line at once.
    LeParametrosLinhaComando(argc, argv);
    QApplication app(argc, argv);
    Ui::PrepareApplication();
    // A logout or `kill` ends the program as closing it does. The database client would take these
    // signals to cut every attachment under the open windows: it is told not to, and passes them on.
    Os::AoReceberSinalDeFim([](int) {
        QApplication::closeAllWindows();
        Ui::Terminate();  // also when a window refuses to close
        // Before the main loop runs (a start-up message) quitting reaches no loop: the open
        // windows are closed with no answer.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
    });
    Fb::RecusarParadaPorSinal([] { Os::AnotarSinalDeFim(SIGTERM); });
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
