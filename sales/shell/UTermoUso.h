#pragma once
// The terms of use: read-only from the settings, or asking for acceptance at start-up, where only a
// recorded acceptance closes it with OK.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTextEdit;
class TDadosSessao;

class TFormTermoUso : public QDialog {
    Q_OBJECT
public:
    TFormTermoUso(QWidget *aOwner, bool aNecessarioAceitar, TDadosSessao &aSessao);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void CheckBoxTermoUsoClick();
    void BotaoAceitarClick();

    TDadosSessao &FSessao;
    bool FNecessarioAceitar;
    // A document was shown: only then may it be accepted.
    bool FCarregado = false;
    QTextEdit *TermoUso = nullptr;
    QWidget *painelAceitarTermo = nullptr;
    QCheckBox *CheckBoxTermoUso = nullptr;
    QPushButton *BotaoAceitar = nullptr;
};
