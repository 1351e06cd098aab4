#pragma once
// The one local system parameter: whether the online check is turned off. Stored in PAR and kept
// in the session's parameters for the run.
#include <QDialog>

class QComboBox;
class QPushButton;
class TDadosSessao;

class TFormParametroSistema : public QDialog {
    Q_OBJECT
public:
    TFormParametroSistema(QWidget *aOwner, TDadosSessao &aSessao);

    QComboBox *cbDESATIVAR_CONSULTA_ONLINE;
    QPushButton *BotaoGravar;
    QPushButton *BotaoCancelar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void BotaoGravarClick();

    TDadosSessao &FSessao;
};
