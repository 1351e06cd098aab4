#include "Ostravelkin.Programa.h"

#include "Fb.Sinais.h"
#include "Os.Sinais.h"
#include "UCORREIO.h"
#include "U_MENU.h"
#include "U_MSG.h"
#include "U_REL.h"
#include "Ui.Application.h"
#include "uAjustesBanco.h"
#include "uModulosDados.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

#include <QApplication>
#include <QDialog>
#include <csignal>
#include <cstring>
#include <memory>

QString DesfazAspas(const QString &valor)
{
    if (!valor.startsWith(QLatin1Char('"')))
        return valor;
    QString r;
    for (qsizetype i = 1; i < valor.size(); ++i) {
        const QChar c = valor.at(i);
        if (c == QLatin1Char('"')) {
            if (i + 1 < valor.size() && valor.at(i + 1) == QLatin1Char('"')) {
                r += c;
                ++i;
                continue;
            }
            break;  // the closing quote
        }
        r += c;
    }
    return r;
}

void GuardaParametros(const QStringList &parametros)
{
    TVariaveis &v = Variaveis();
    const auto p = [&parametros](int i) { return parametros.value(i - 1); };
    v.CodigoEmpresa = p(1);
    v.NomeUsuario = p(2);
    v.SenhaUsuario = DesfazAspas(p(3));
    v.GrupoUsuario = p(4);
    v.AreaTrabalho = p(5);
    v.ConexaoBanco = DesfazAspas(p(6));
}

void LeParametrosLinhaComando(int argc, char **argv)
{
    QStringList parametros;
    for (int i = 1; i < argc && i <= 6; ++i) {
        parametros << QString::fromLocal8Bit(argv[i]);
        std::memset(argv[i], 0, std::strlen(argv[i]));
    }
    GuardaParametros(parametros);
}

void TrataSinaisDeFim()
{
    Os::AoReceberSinalDeFim([](int) {
        QApplication::closeAllWindows();
        Ui::Terminate();  // also when a window refuses to close
        // Before the main loop runs (a start-up message) quitting reaches no loop: the open
        // windows are closed with no answer.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
    });
    Fb::RecusarParadaPorSinal([] { Os::AnotarSinalDeFim(SIGTERM); });
}

void DefineTituloAplicacao() { Ui::SetApplicationTitle(QStringLiteral("Comunicação Interna Quva")); }

int ExecutaOstravelkin()
{
    const TVariaveis &v = Variaveis();
    for (const QString *p : {&v.CodigoEmpresa, &v.NomeUsuario, &v.SenhaUsuario, &v.GrupoUsuario, &v.AreaTrabalho})
        if (p->trimmed().isEmpty()) {
            const QString texto =
                QStringLiteral("Falha no processo de autenticação.\r\nO aplicativo de correio interno será finalizado.");
            Mensagem(texto, QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, true);
            EncerraAplicacao(texto);
        }
    DefineTituloAplicacao();
    // Made after the main window, freed after it: its readers hold queries on their connections.
    std::unique_ptr<TModulosDados> modulos;
    TF_MENU menu;
    modulos = std::make_unique<TModulosDados>();
    // The list-report engine lives for the whole run; the forms print through it.
    const auto relatorios = std::make_unique<TF_REL>();
    F_REL = relatorios.get();
    DefineComposicaoCorreio(std::make_shared<TComposicaoCorreio>());
    menu.show();
    return QApplication::exec();
}
