/*
 * Shows up to six pictures of the main window's current product and zooms them by buttons or by
 * clicking. Each button stands for a letter that completes the file names MostrarImagem looks for.
 * The picture label stretches its content, so zooming only changes the label's geometry: Zoom
 * keeps the percentage in range, and Posicionar sizes the scrolled content, centres the label and
 * scrolls to its middle. Choosing another picture leaves the geometry alone, so the current zoom
 * carries over.
 */
#include "UPROIMG.h"

#include "Ds.DataSet.h"
#include "Os.Arquivos.h"
#include "Tarvondo.TelaPrincipal.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// Percentages of the label's design size, not of the picture file's own dimensions.
constexpr int ZoomMinimo = 5;
constexpr int ZoomMaximo = 1000;
constexpr int PassoZoom = 5;

}  // namespace

TFPROIMG::TFPROIMG(ITelaPrincipal &aTela, const QString &aCodigoProduto)
    : QDialog(aTela.Janela()), FTela(aTela), FCodigoProduto(aCodigoProduto)
{
    setObjectName(QStringLiteral("FPROIMG"));
    setWindowTitle(QStringLiteral("FPROIMG"));
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    resize(1185, 600);
    Ui::FillBackground(this, Ui::Color(clWhite));

    ScrollBox1 = Ui::Place(Ui::Make<QScrollArea>(this, QStringLiteral("ScrollBox1")), 0, 0, 1045, 556);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    Ui::FillBackground(ScrollBox1->viewport(), Ui::Color(clWhite));
    ConteudoScrollBox1 = Ui::Panel(ScrollBox1, QStringLiteral("ConteudoScrollBox1"), Ui::Color(clWhite));
    ConteudoScrollBox1->resize(ScrollBox1->maximumViewportSize());
    ScrollBox1->setWidget(ConteudoScrollBox1);
    IMAGEM = Ui::Place(Ui::Make<QLabel>(ConteudoScrollBox1, QStringLiteral("IMAGEM")), 4, 4, 1037, 548);
    IMAGEM->setScaledContents(true);
    // All zoom sizes are computed from this fixed 1037 by 548 rather than from the current size,
    // so rounding does not build up from step to step.
    FTamanhoProjeto = IMAGEM->size();
    // Over the whole box, without a picture of its own: it only takes the clicks that zoom. It stays
    // put while the picture scrolls under it; the wheel passes to the box.
    ImageMARCADAGUA = Ui::Make<QLabel>(ScrollBox1->viewport(), QStringLiteral("ImageMARCADAGUA"));
    ImageMARCADAGUA->setGeometry(ScrollBox1->viewport()->rect());
    ImageMARCADAGUA->raise();
    ImageMARCADAGUA->installEventFilter(this);
    // Scroll bars that appear or vanish resize the viewport, and the click layer has to follow.
    ScrollBox1->viewport()->installEventFilter(this);

    QWidget *painel = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("PanelBotoes")), 1045, 0, 140, 556);
    for (int i = 0; i < 6; ++i) {
        const QString n = QString::number(i + 1);
        BOTAOIMAGEM[i] = Ui::Place(Ui::Make<QPushButton>(painel, QStringLiteral("BOTAOIMAGEM0") + n, QStringLiteral("Imagem 0&") + n),
                                   10, 10 + 44 * i, 120, 36);
        // The index is captured by value, since the loop variable is gone when the click comes.
        // Buttons 1 to 6 ask for the letters A to F.
        connect(BOTAOIMAGEM[i], &QPushButton::clicked, this, [this, i] { MostrarImagem(i + 1); });
    }
    BotaoRetornar = Ui::Place(Ui::Make<QPushButton>(painel, QStringLiteral("BotaoRetornar"), QStringLiteral("&Retornar")), 10, 290, 120, 36);
    BotaoNormal = Ui::Place(Ui::Make<QPushButton>(painel, QStringLiteral("BotaoNormal"), QStringLiteral("Normal")), 10, 360, 120, 36);
    BotaoNormal->setEnabled(false);
    BotaoMenos = Ui::Place(Ui::Make<QPushButton>(painel, QStringLiteral("BotaoMenos"), QStringLiteral("-")), 10, 404, 56, 36);
    BotaoMenos->setToolTip(QStringLiteral("Diminui a imagem"));
    BotaoMais = Ui::Place(Ui::Make<QPushButton>(painel, QStringLiteral("BotaoMais"), QStringLiteral("+")), 74, 404, 56, 36);
    BotaoMais->setToolTip(QStringLiteral("Aumenta a imagem"));

    LabelDados = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("LabelDados")), 8, 560, 1170, 36);
    LabelDados->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 10));
    LabelDados->setWordWrap(true);

    connect(BotaoRetornar, &QPushButton::clicked, this, [this] { close(); });
    connect(BotaoNormal, &QPushButton::clicked, this, [this] { Posicionar(100); });
    connect(BotaoMenos, &QPushButton::clicked, this, [this] { Zoom(-PassoZoom); });
    connect(BotaoMais, &QPushButton::clicked, this, [this] { Zoom(PassoZoom); });
}

// The order sets the precedence: MostrarImagem keeps the last file that loads, so a name built
// from the code beats one from the manufacturer, and BMP beats JPG for the same name.
QStringList TFPROIMG::Candidatos(const QString &aPastaFotos, const QString &aFabricante, const QString &aCodigo6, QChar aLetra)
{
    return {aPastaFotos + aFabricante + aLetra + QStringLiteral(".JPG"), aPastaFotos + aFabricante + aLetra + QStringLiteral(".BMP"),
            aPastaFotos + aCodigo6 + aLetra + QStringLiteral(".JPG"), aPastaFotos + aCodigo6 + aLetra + QStringLiteral(".BMP")};
}

// Centres the scaled picture in the box, in whole pixels. A box of 1045 by 556 at 100% gives x =
// 522 - 518 = 4 and y = 278 - 274 = 4, the position set in the constructor; at 50% the picture is
// 518 by 274, at 263, 141.
QRect TFPROIMG::Geometria(QSize aCaixa, QSize aProjeto, int aZoom)
{
    const int largura = aProjeto.width() * aZoom / 100;
    const int altura = aProjeto.height() * aZoom / 100;
    return {aCaixa.width() / 2 - largura / 2, aCaixa.height() / 2 - altura / 2, largura, altura};
}

void TFPROIMG::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Restoring a minimized window also sends a show event; skipping it keeps the chosen picture
    // and the window's position.
    if (!e->spontaneous()) FormShow();
}

void TFPROIMG::FormShow()
{
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    ImageMARCADAGUA->clear();
    LabelDados->setText(vDadosProduto);
    MostrarImagem(1);
}

void TFPROIMG::MostrarImagem(int aBotao)
{
    // Button 1 gives A, button 3 gives C.
    const QChar letra = QChar(u'A' + (aBotao - 1));
    QString fabricante, codigo;
    if (TDataSet *pro = FTela.PRO(); pro && !pro->IsEmpty()) {
        fabricante = pro->FieldByName(QStringLiteral("PRO_FAB")).AsString();
        codigo = ZerosAEsquerda(pro->FieldByName(QStringLiteral("CODIGO")).AsString(), 6);
    }
    QStringList existentes;
    for (const QString &c : Candidatos(FTela.WPATHFOTOS(), fabricante, codigo, letra))
        if (const QString a = Os::ArquivoExistente(c); !a.isEmpty()) existentes << a;
    // The substitute picture is used only when none of the candidates exists, not when one exists
    // but fails to load.
    if (existentes.isEmpty())
        if (const QString a = Os::ArquivoExistente(FTela.WPATHEXE() + QStringLiteral("NAO2.JPG")); !a.isEmpty()) existentes << a;
    // In order, so that the last one that loads wins.
    for (const QString &a : existentes) {
        QPixmap imagem(a);
        // An unreadable file is skipped. If none loads, the label and ArquivoCarregado keep the
        // previous picture.
        if (imagem.isNull()) continue;
        IMAGEM->setPixmap(imagem);
        ArquivoCarregado = a;
    }
}

void TFPROIMG::Zoom(int aPasso)
{
    // At the limits a further step changes nothing: 1000 + 5 stays 1000.
    ZOOM = std::clamp(ZOOM + aPasso, ZoomMinimo, ZoomMaximo);
    Posicionar(ZOOM);
    // Compares the actual width, so the button is off whenever the picture is back at its design
    // width.
    BotaoNormal->setEnabled(IMAGEM->width() != FTamanhoProjeto.width());
}

void TFPROIMG::Posicionar(int aZoom)
{
    const QSize imagem(FTamanhoProjeto.width() * aZoom / 100, FTamanhoProjeto.height() * aZoom / 100);
    // A scroll bar takes its room from the box, which may then need the other bar as well.
    const QSize caixa = ScrollBox1->maximumViewportSize();
    const int barra = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    bool horizontal = imagem.width() > caixa.width();
    // With a box of 1045 by 556 and bars of 17, a picture of 1047 by 553 needs the horizontal bar.
    // That leaves a height of 539, so it needs the vertical bar too, although 553 alone would have
    // fitted. The next line makes the same check the other way round.
    const bool vertical = imagem.height() > caixa.height() - (horizontal ? barra : 0);
    horizontal = horizontal || imagem.width() > caixa.width() - (vertical ? barra : 0);
    const QSize vista(caixa.width() - (vertical ? barra : 0), caixa.height() - (horizontal ? barra : 0));
    // The content is at least as large as the visible area, so a small picture is centred in view
    // and a large one can be scrolled to its edges.
    ConteudoScrollBox1->resize(imagem.expandedTo(vista));
    IMAGEM->setGeometry(Geometria(ConteudoScrollBox1->size(), FTamanhoProjeto, aZoom));
    // The middle of the picture in sight, as when it fits.
    for (QScrollBar *b : {ScrollBox1->horizontalScrollBar(), ScrollBox1->verticalScrollBar()})
        b->setValue((b->minimum() + b->maximum()) / 2);
}

bool TFPROIMG::eventFilter(QObject *o, QEvent *e)
{
    // No return here: the viewport still has to handle its own resize.
    if (o == ScrollBox1->viewport() && e->type() == QEvent::Resize)
        ImageMARCADAGUA->setGeometry(ScrollBox1->viewport()->rect());
    if (o == ImageMARCADAGUA && e->type() == QEvent::MouseButtonPress) {
        // A plain click enlarges by one step and Ctrl with a click reduces by one, the same steps
        // as the two buttons.
        Zoom(static_cast<QMouseEvent *>(e)->modifiers() & Qt::ControlModifier ? -PassoZoom : PassoZoom);
        return true;
    }
    return QDialog::eventFilter(o, e);
}
