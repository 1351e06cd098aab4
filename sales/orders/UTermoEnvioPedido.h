#pragma once
// The terms under which a customer user's first order is sent: the text downloaded into the session,
// read-only, and "&Aceitar" usable only once the user ticked that they read and agree. Any way out
// but "&Aceitar" is a refusal.
#include "Tarvondo.PedidoDeVenda.UseCases.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class TDadosSessao;

class TFormTermoEnvioPedido : public QDialog {
    Q_OBJECT
public:
    // The acceptance panel is always shown: every caller needs the answer.
    TFormTermoEnvioPedido(QWidget *AOwner, TDadosSessao &ASessao, bool aNecessarioAceitar = false);

    QLabel *LabelTitulo;
    QTextEdit *TermoEnvio;
    QWidget *painelAceitarTermo;
    QCheckBox *CheckBoxTermoEnvio;
    QPushButton *BotaoCancelar;
    QPushButton *BotaoAceitar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();

    TDadosSessao &FSessao;
};

// The order use cases' terms question, answered in the window above.
class TTermoEnvioPedidoJanela : public ITermoEnvioPedido {
public:
    bool Aceitar(TDadosSessao &aSessao) override;
};
