#pragma once
// Up to six pictures of the product on the main window's current row, with zoom. The pictures are
// files in the pictures folder named by the maker's code or the six-digit code and a letter A to F.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class ITelaPrincipal;

class TFPROIMG : public QDialog {
    Q_OBJECT
public:
    // Releases itself when it closes. The code is kept only: the pictures follow the current row.
    TFPROIMG(ITelaPrincipal &aTela, const QString &aCodigoProduto);

    // The files tried for a letter, in order: maker's code then six-digit code, ".JPG" then ".BMP".
    static QStringList Candidatos(const QString &aPastaFotos, const QString &aFabricante, const QString &aCodigo6, QChar aLetra);
    // The picture's place in the box at that zoom, centred, in integer steps (the box being at least as
    // large as the picture: a larger picture scrolls).
    static QRect Geometria(QSize aCaixa, QSize aProjeto, int aZoom);

    QString vDadosProduto;
    int ZOOM = 100;
    // The file shown now; empty while none was loaded.
    QString ArquivoCarregado;

    QPushButton *BOTAOIMAGEM[6] = {};
    QPushButton *BotaoRetornar = nullptr, *BotaoNormal = nullptr, *BotaoMenos = nullptr, *BotaoMais = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    // What the box scrolls: the picture's size, or the box's own where the picture is smaller.
    QWidget *ConteudoScrollBox1 = nullptr;
    QLabel *IMAGEM = nullptr;
    QLabel *ImageMARCADAGUA = nullptr;
    QLabel *LabelDados = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void MostrarImagem(int aBotao);
    void Zoom(int aPasso);
    void Posicionar(int aZoom);

    ITelaPrincipal &FTela;
    QString FCodigoProduto;
    QSize FTamanhoProjeto;
};
