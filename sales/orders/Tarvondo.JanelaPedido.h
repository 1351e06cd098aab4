#pragma once
// What the order windows share: built with their name, caption and size; the first showing runs
// their start (a failure is shown, the window stays); Enter moves between fields and presses only a
// focused button, never a default one; Esc left to the window closes nothing.
#include "Rtl.Graphics.h"

#include <QDialog>
#include <QFont>
#include <utility>
#include <vector>

class TJanelaPedido : public QDialog {
    Q_OBJECT
public:
    TJanelaPedido(QWidget *aOwner, const QString &aNome, const QString &aTitulo, int aLargura, int aAltura);

protected:
    // Runs once, at the first showing.
    virtual void FormShow() = 0;
    // The bold face of the windows' titles.
    static QFont FonteTitulo(int aPontos = 12);
    // A row of colour squares, each with its caption, from (aLeft, aTop).
    static void Legendas(QWidget *aPai, int aLeft, int aTop, const std::vector<std::pair<QString, TColor>> &aItens);

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool FMostrado = false;
};
