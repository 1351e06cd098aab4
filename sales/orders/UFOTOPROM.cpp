/*
 * Pages through numbered promotion pictures, two at a time. Showing the window resets the position
 * C and calls Proxima, which runs Procurar for the left label and then for the right. Both calls
 * move the same C, so the right side carries on from where the left one stopped. Procurar also
 * records the number shown on each side, and the event filter uses it to open the clicked picture
 * in the desktop's viewer.
 */
#include "UFOTOPROM.h"

#include "Os.Arquivos.h"
#include "Tarvondo.TelaPrincipal.h"
#include "Ui.Controls.h"

#include <QEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr int UltimaPromocao = 50;

void Carregar(QLabel *aImagem, const QString &aArquivo)
{
    // A missing or unreadable file gives a null pixmap; the label then keeps what it was showing.
    QPixmap imagem(aArquivo);
    if (!imagem.isNull()) aImagem->setPixmap(imagem);
}

}  // namespace

TFFOTOPROM::TFFOTOPROM(ITelaPrincipal &aTela) : QDialog(aTela.Janela()), FTela(aTela)
{
    Abridor = std::make_shared<TAbridorDesktop>();
    setObjectName(QStringLiteral("FFOTOPROM"));
    setWindowTitle(QStringLiteral("Produtos Promoções"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(1000, 560);
    ImageEsquerda = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("ImageEsquerda")), 8, 8, 488, 490);
    ImageDireita = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("ImageDireita")), 504, 8, 488, 490);
    for (QLabel *l : {ImageEsquerda, ImageDireita}) {
        l->setScaledContents(true);
        l->installEventFilter(this);
    }
    BotaoAnterior = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoAnterior"), QStringLiteral("&Anterior")), 8, 512, 120, 36);
    BotaoProxima = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoProxima"), QStringLiteral("&Proxima")), 136, 512, 120, 36);
    BotaoImprimir = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoImprimir"), QStringLiteral("&Imprimir")), 872, 512, 120, 36);
    BotaoImprimir->setEnabled(false);
    connect(BotaoAnterior, &QPushButton::clicked, this, [this] { Anterior(); });
    connect(BotaoProxima, &QPushButton::clicked, this, [this] { Proxima(); });
}

QString TFFOTOPROM::Arquivo(int aNumero) const
{
    // The number is padded to two digits, so 7 looks for PROMOCAO07.JPG.
    return Os::ArquivoExistente(FTela.WPATHPROM() + QStringLiteral("PROMOCAO%1.JPG").arg(aNumero, 2, 10, QLatin1Char('0')));
}

void TFFOTOPROM::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // skipping it keeps the user's page.
    if (!e->spontaneous()) FormShow();
}

void TFFOTOPROM::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    if (!e->spontaneous() && FTela.Janela()) FTela.Janela()->show();
}

void TFFOTOPROM::FormShow()
{
    // Loaded before the search, so that a side for which no picture is found shows this one
    // instead.
    if (const QString sem = Os::ArquivoExistente(FTela.WPATHEXE() + QStringLiteral("sempromocao.JPG")); !sem.isEmpty()) {
        Carregar(ImageEsquerda, sem);
        Carregar(ImageDireita, sem);
    }
    C = NumeroEsquerda = NumeroDireita = 0;
    Achou.clear();
    Proxima();
}

void TFFOTOPROM::Procurar(int aPasso, QLabel *aImagem, int &aNumero)
{
    for (;;) {
        C += aPasso;
        UltimoCaminho = FTela.WPATHPROM() + QStringLiteral("PROMOCAO%1.JPG").arg(C, 2, 10, QLatin1Char('0'));
        if (const QString a = Arquivo(C); !a.isEmpty()) {
            Achou = QStringLiteral("SIM");
            Carregar(aImagem, a);
            aNumero = C;
            return;
        }
        // At the end of the numbers: around again, unless no picture exists at all.
        const bool fim = aPasso > 0 ? C >= UltimaPromocao : C <= 0;
        if (fim) {
            // Achou is emptied only by FormShow. If it is still empty at the end of the numbers,
            // returning here is what ends the loop, with the image and aNumero left as they were.
            if (Achou.isEmpty()) return;
            C = aPasso > 0 ? 0 : UltimaPromocao;
        }
    }
}

void TFFOTOPROM::Proxima()
{
    Procurar(1, ImageEsquerda, NumeroEsquerda);
    Procurar(1, ImageDireita, NumeroDireita);
}

void TFFOTOPROM::Anterior()
{
    Procurar(-1, ImageEsquerda, NumeroEsquerda);
    Procurar(-1, ImageDireita, NumeroDireita);
}

bool TFFOTOPROM::eventFilter(QObject *o, QEvent *e)
{
    if ((o == ImageEsquerda || o == ImageDireita) && e->type() == QEvent::MouseButtonPress) {
        // The file is looked up again at the click, so a picture removed since it was shown opens
        // nothing.
        const QString a = Arquivo(o == ImageEsquerda ? NumeroEsquerda : NumeroDireita);
        if (!a.isEmpty()) Abridor->Abrir(QUrl::fromLocalFile(a));
        return true;
    }
    return QDialog::eventFilter(o, e);
}
