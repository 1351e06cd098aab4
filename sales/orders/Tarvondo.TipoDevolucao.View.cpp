/*
 * Asks for the customer's tax regime and then for the kind of return, and closes with both answers
 * stored. The choice of a regime is what reveals the buttons, and only those the session's
 * parameters allow for the type of user. A button stores its kind and accepts the dialog. Since
 * the buttons stay hidden until a regime is picked, an accepted dialog has both values set.
 */
#include "Tarvondo.TipoDevolucao.View.h"

#include "ComboBoxVyr.h"
#include "Tarvondo.Cliente.Model.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"

#include <QLabel>
#include <QPushButton>

// Picks the pair of parameters that belongs to the user's type, warranty first and normal return
// second. For a Cliente with "SIM" for the warranty and "NAO" for the return the result is true
// and false, so only the warranty button will appear. The comparison is exact: "sim" or an empty
// parameter counts as not allowed.
TTiposDevolucaoPermitidos TiposDevolucaoPermitidos(TDadosSessao &aSessao)
{
    const auto &p = aSessao.ParametrosTarvondo();
    const QString sim = QStringLiteral("SIM");
    switch (aSessao.Usuario().Tipo().Value()) {
    case TTipoUsuario::Cliente: return {p.Liberar_Garantia_Cliente() == sim, p.Liberar_Devolucao_Cliente() == sim};
    case TTipoUsuario::Vendedor:
        return {p.Liberar_Garantia_Representante() == sim, p.Liberar_Devolucao_Representante() == sim};
    default: return {};
    }
}

TFormTipoDevolucao::TFormTipoDevolucao(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    setObjectName(QStringLiteral("FormTipoDevolucao"));
    setWindowTitle(QStringLiteral("FormTipoDevolucao"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 300);
    Ui::FillBackground(this, Ui::Color(clWhite));

    QFont titulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 14);
    titulo.setBold(true);
    Ui::Caption(this, QStringLiteral("LabelTitulo"), QStringLiteral("Selecione tipo devolução"), 16, 10, titulo);
    QFont normal = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);
    WLABELCLIENTE = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELCLIENTE")), 16, 48, 488, 22);
    WLABELCLIENTE->setFont(normal);

    Ui::Caption(this, QStringLiteral("LabelRegime"), QStringLiteral("Informe o regime de tributação"), 16, 84, normal);
    ComboBoxRegime = Ui::Make<TComboBoxVyr>(this, QStringLiteral("ComboBoxRegime"));
    ComboBoxRegime->SetStyle(TComboBoxVyr::csDropDownList);
    ComboBoxRegime->SetMaxLength(1);
    ComboBoxRegime->SetBounds(16, 106, 488, 24);
    ComboBoxRegime->addItems({QStringLiteral("1=Simples Nacional"),
                              QStringLiteral("2=Simples Nacional, excesso sublimite de receita bruta"),
                              QStringLiteral("3=Regime Normal"),
                              QStringLiteral("4=Simples Nacional - Microempreendedor Individual - MEI")});
    // Qt selects the first entry when items are added to an empty list; clearing it forces a
    // deliberate choice. It happens before the signal is connected, so ComboBoxRegimeChange does
    // not run during construction.
    ComboBoxRegime->setCurrentIndex(-1);

    QFont fonteBotao = Ui::WindowsFont(QStringLiteral("Segoe UI"), 12);
    fonteBotao.setBold(true);
    BotaoGarantiaUsada = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoGarantiaUsada"),
                                                         QStringLiteral("&Garantia (peça usada)")), 16, 156, 236, 120);
    BotaoDevolucaoNormal = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoDevolucaoNormal"),
                                                           QStringLiteral("&Normal (peça nova)")), 268, 156, 236, 120);
    for (QPushButton *b : {BotaoGarantiaUsada, BotaoDevolucaoNormal}) {
        b->setFont(fonteBotao);
        b->hide();
    }

    connect(ComboBoxRegime, &QComboBox::currentIndexChanged, this, [this] { ComboBoxRegimeChange(); });
    connect(BotaoGarantiaUsada, &QPushButton::clicked, this,
            [this] { Escolher(BotaoGarantiaUsada, TRmaTipoDevolucao::DevolucaoGarantia); });
    connect(BotaoDevolucaoNormal, &QPushButton::clicked, this,
            [this] { Escolher(BotaoDevolucaoNormal, TRmaTipoDevolucao::DevolucaoNormal); });
}

// The customer is read here and not in the constructor, so it can be set after the dialog is
// built; without one the label is blank.
void TFormTipoDevolucao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    WLABELCLIENTE->setText(FCliente ? FCliente->NomeRazao() : QString());
    BotaoGarantiaUsada->hide();
    BotaoDevolucaoNormal->hide();
}

// Permissions are asked for at each change, so the buttons follow the session's present
// parameters. With no entry selected both buttons go away and FRegimeCliente keeps its last value.
void TFormTipoDevolucao::ComboBoxRegimeChange()
{
    const bool escolhido = ComboBoxRegime->currentIndex() >= 0;
    const TTiposDevolucaoPermitidos permitidos = TiposDevolucaoPermitidos(FSessao);
    BotaoGarantiaUsada->setVisible(escolhido && permitidos.Garantia);
    BotaoGarantiaUsada->setEnabled(escolhido && permitidos.Garantia);
    BotaoDevolucaoNormal->setVisible(escolhido && permitidos.Normal);
    BotaoDevolucaoNormal->setEnabled(escolhido && permitidos.Normal);
    if (escolhido)
        FRegimeCliente = TLabelledEnum<TRmaRegimeCliente>(ComboBoxRegime->Value());
}

// The kind is stored before done, because done ends a modal run and the caller may read the answer
// right after it. The disabled button ignores a second click; ComboBoxRegimeChange is what enables
// it again.
void TFormTipoDevolucao::Escolher(QPushButton *aBotao, TRmaTipoDevolucao aTipo)
{
    aBotao->setEnabled(false);
    FTipoDevolucao = aTipo;
    done(QDialog::Accepted);
}
