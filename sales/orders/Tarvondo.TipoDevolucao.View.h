#pragma once
// Asks, for the customer just picked, the customer's tax regime and the kind of return. Which kinds are
// offered depends on the user type and on the four switches of the sales parameters.
#include "Erp.RMA.Enums.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TCliente;
class TComboBoxVyr;
class TDadosSessao;

// The kinds a user may ask for; each switch must read "SIM" exactly.
struct TTiposDevolucaoPermitidos {
    bool Garantia = false;
    bool Normal = false;
};
TTiposDevolucaoPermitidos TiposDevolucaoPermitidos(TDadosSessao &aSessao);

class TFormTipoDevolucao : public QDialog {
    Q_OBJECT
public:
    TFormTipoDevolucao(QWidget *aOwner, TDadosSessao &aSessao);

    // Not owned.
    void SetCliente(const TCliente *aCliente) { FCliente = aCliente; }
    // Read once the window closed with OK.
    TRmaTipoDevolucao TipoDevolucao() const { return FTipoDevolucao; }
    const TLabelledEnum<TRmaRegimeCliente> &RegimeCliente() const { return FRegimeCliente; }

    QLabel *WLABELCLIENTE;
    TComboBoxVyr *ComboBoxRegime;
    QPushButton *BotaoGarantiaUsada;
    QPushButton *BotaoDevolucaoNormal;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ComboBoxRegimeChange();
    void Escolher(QPushButton *aBotao, TRmaTipoDevolucao aTipo);

    TDadosSessao &FSessao;
    const TCliente *FCliente = nullptr;
    TRmaTipoDevolucao FTipoDevolucao = TRmaTipoDevolucao::DevolucaoNormal;
    TLabelledEnum<TRmaRegimeCliente> FRegimeCliente = TRmaRegimeCliente::NaoInformado;
};
