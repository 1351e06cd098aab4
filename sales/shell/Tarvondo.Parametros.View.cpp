/*
 * Edits one yes-or-no setting, stored as the text SIM or NAO. Each time the window is opened,
 * FormShow loads the value from the session's parameters, not from the database. Saving writes the
 * table PAR first and the session second, while cancelling touches neither.
 */
#include "Tarvondo.Parametros.View.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>

TFormParametroSistema::TFormParametroSistema(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    Contas::PrepararJanela(this, QStringLiteral("FormParametroSistema"), QStringLiteral("FormParametroSistema"), 814, 416,
                           QStringLiteral("Parâmetro Sistema"));

    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 11);
    Ui::Caption(this, QStringLiteral("labelDesativarConsultaOnline"), QStringLiteral("Desativar consulta online"), 40, 90, fonte);
    cbDESATIVAR_CONSULTA_ONLINE = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("cbDESATIVAR_CONSULTA_ONLINE")), 40, 116, 200, 30);
    cbDESATIVAR_CONSULTA_ONLINE->setEditable(true);
    cbDESATIVAR_CONSULTA_ONLINE->setInsertPolicy(QComboBox::NoInsert);
    cbDESATIVAR_CONSULTA_ONLINE->addItems({QStringLiteral("NAO"), QStringLiteral("SIM")});
    cbDESATIVAR_CONSULTA_ONLINE->setToolTip(QStringLiteral("Selecione sim ou não"));
    cbDESATIVAR_CONSULTA_ONLINE->setFont(fonte);
    // Typed letters become capitals as they are typed.
    Contas::CaixaDasLetras(cbDESATIVAR_CONSULTA_ONLINE->lineEdit(), true);

    BotaoGravar = Contas::BotaoAcao(this, QStringLiteral("BotaoGravar"), QStringLiteral("&Gravar"), 604, 350, 190, 44);
    BotaoCancelar = Contas::BotaoAcao(this, QStringLiteral("BotaoCancelar"), QStringLiteral("&Cancelar"), 404, 350, 190, 44);
    connect(BotaoGravar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoGravarClick(); }); });
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormParametroSistema::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the program's own show loads the value; a restore by the window system must not discard
    // a choice not yet saved.
    if (!e->spontaneous()) FormShow();
}

void TFormParametroSistema::FormShow()
{
    // The match is exact and case-sensitive. A stored value other than NAO or SIM gives -1, and
    // the field then stays empty instead of suggesting an answer that was never stored.
    const int i = cbDESATIVAR_CONSULTA_ONLINE->findText(FSessao.ParametrosTarvondo().Desativar_Consulta_Online(), Qt::MatchExactly);
    cbDESATIVAR_CONSULTA_ONLINE->setCurrentIndex(i);
    if (i < 0) cbDESATIVAR_CONSULTA_ONLINE->setEditText(QString());
}

// The guard is set up first, so accept runs on every way out, including an exception from the
// statement, which then travels on to the Guarded call around the click.
void TFormParametroSistema::BotaoGravarClick()
{
    // The window closes also when the statement fails; the failure is shown afterwards.
    const auto fechar = qScopeGuard([this] { accept(); });
    // Upper case keeps the stored text equal to the list's items, which the exact search in
    // FormShow depends on: "sim" becomes "SIM".
    const QString valor = cbDESATIVAR_CONSULTA_ONLINE->currentText().toUpper();
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset().Add(QStringLiteral("UPDATE PAR SET ")).Add(QStringLiteral("DESATIVAR_CONSULTA_ONLINE = :desativar_consulta_online"));
    Tarvondo::DAO::P(*q, "desativar_consulta_online").SetAsString(valor);
    q->Exec(false);
    // Comes after Exec on purpose: if the statement throws, this line is skipped and the session
    // keeps its earlier value.
    FSessao.ParametrosTarvondo().SetDesativar_Consulta_Online(valor);
}
