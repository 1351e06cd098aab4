#pragma once
// The window over the main window while the local file is opened and checked at start-up: what is
// being checked, on a line that keeps moving. It is modal and a dialog of the main window, so the
// main window behind it, painted already, takes no input and stays below it until the check is done.
#include "Ui.LinhaStatus.h"

#include <QWidget>

class TFormVerificacaoBanco : public QWidget {
public:
    explicit TFormVerificacaoBanco(QWidget *aJanelaPrincipal);
    // Gives the main window the keyboard back.
    ~TFormVerificacaoBanco() override;

    // Shown centred on the main window.
    void Exibir();
    void DefineStatus(const QString &aTexto) { StatusBar1->Define(aTexto); }
    QString Status() const { return StatusBar1->Texto(); }

    Ui::TLinhaStatus *StatusBar1;

private:
    QWidget *FJanelaPrincipal;
};
