#pragma once
// Promotion pictures, two at a time: the files "PROMOCAO01.JPG" to "PROMOCAO50.JPG" of the
// promotions folder, paged forwards and backwards. Made hidden at start-up; nothing opens it yet.
#include "Tarvondo.Relatorio.Saida.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class ITelaPrincipal;

class TFFOTOPROM : public QDialog {
    Q_OBJECT
public:
    explicit TFFOTOPROM(ITelaPrincipal &aTela);

    // Opens a picture full-screen with the desktop's viewer.
    IAbridorArquivoPtr Abridor;

    // The picture number last tried, those shown left and right, and whether any was ever found.
    int C = 0;
    int NumeroEsquerda = 0, NumeroDireita = 0;
    QString UltimoCaminho;
    QString Achou;

    QLabel *ImageEsquerda = nullptr, *ImageDireita = nullptr;
    QPushButton *BotaoAnterior = nullptr, *BotaoProxima = nullptr, *BotaoImprimir = nullptr;

    void Proxima();
    void Anterior();
    // The file of a picture number, found whatever its letter case; empty when there is none.
    QString Arquivo(int aNumero) const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    // Looks for the next picture from C in the direction given (+1 or -1) and shows it on that side.
    void Procurar(int aPasso, QLabel *aImagem, int &aNumero);

    ITelaPrincipal &FTela;
};
