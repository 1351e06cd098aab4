#pragma once
// The older yes/no question form: "&Sim" and "&Não" write their answer ("S" or "N") to the hidden
// LABELOPCAO and close; the caller reads it afterwards. The focus starts on the answer LABELOPCAO
// holds when the form is shown.
#include <QDialog>

class QLabel;
class QPushButton;

class TF_MSGSN : public QDialog {
    Q_OBJECT
public:
    explicit TF_MSGSN(QWidget *AOwner = nullptr);

    QLabel *Label1;
    QPushButton *BOTAOSIM, *BOTAONAO;
    QLabel *LABELOPCAO;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void BOTAOSIMClick();
    void BOTAONAOClick();
};
