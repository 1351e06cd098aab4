#pragma once
// Shown at start-up to a user whose e-mail address is not validated yet: explains it and asks the
// backend to send the validation e-mail again. The caller ends the program once it closes.
#include <QDialog>

class QPushButton;
class TDadosSessao;

class TFormValidacaoEmailUsuario : public QDialog {
    Q_OBJECT
public:
    TFormValidacaoEmailUsuario(QWidget *aOwner, TDadosSessao &aSessao);

private:
    void botaoReenciarEmailClick();
    void ReenviarEmail();

    TDadosSessao &FSessao;
    QPushButton *botaoReenciarEmail = nullptr;
};
