/*
 * Delivers a laid-out canvas as a PDF file, as page images or in a preview dialog, and applies a
 * job's settings to a printer without printing. The dialog is built on the page images: its
 * constructor renders each page to a pixmap, so later changes to the canvas do not show in it. Its
 * print and save buttons just pass the click on to ImprimirPedido and SalvarPedido.
 */
#include "Report.Saida.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Report {

bool GravaPdf(const TCanvas &aCanvas, const QString &aArquivo, const QString &aTitulo)
{
    QFile f(aArquivo);
    // Opening for writing empties a file that already exists, even if the replay fails later.
    if (!f.open(QIODevice::WriteOnly)) return false;
    {
        // The inner block destroys the writer before the file's error state is read.
        QPdfWriter w(&f);
        w.setTitle(aTitulo);
        aCanvas.Reproduz(w);
    }
    return f.error() == QFileDevice::NoError;
}

// Returns whether the named printer was found. With a blank or unknown name the printer keeps its
// current one, but copies and title are set all the same; a count of 0 becomes 1.
bool PreparaImpressora(QPrinter &aImpressora, const TTrabalho &aTrabalho)
{
    bool achou = false;
    if (!aTrabalho.Impressora.trimmed().isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(aTrabalho.Impressora.trimmed());
        achou = !info.isNull();
        if (achou) aImpressora.setPrinterName(info.printerName());
    }
    aImpressora.setCopyCount(std::max(1, aTrabalho.Copias));
    aImpressora.setDocName(aTrabalho.Titulo);
    return achou;
}

QImage ImagemDaPagina(const TCanvas &aCanvas, int aPagina, double aDpi)
{
    const double porCm = aDpi / 2.54;
    // Fractions of a pixel are dropped: A4 at 96 dots per inch gives 793 by 1122.
    QImage img(int(aCanvas.LarguraPaginaCm() * porCm), int(aCanvas.AlturaPaginaCm() * porCm), QImage::Format_RGB32);
    // Fonts are sized in points, so the image must carry the same resolution as porCm or the text
    // would not match its positions.
    img.setDotsPerMeterX(int(aDpi / 0.0254));
    img.setDotsPerMeterY(int(aDpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    aCanvas.ReproduzPagina(p, aPagina, porCm);
    return img;
}

TPrevia::TPrevia(const TCanvas &aCanvas, const QString &aTitulo, bool aPodeImprimir, bool aPodeSalvar, QWidget *aPai)
    : QDialog(aPai)
{
    setWindowTitle(aTitulo);
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    auto *botoes = new QHBoxLayout;
    FImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    FImprimir->setObjectName(QStringLiteral("Imprimir"));
    FSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    FSalvar->setObjectName(QStringLiteral("Salvar"));
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    // A button that is not allowed is hidden but still created, so the connections below need no
    // test.
    FImprimir->setVisible(aPodeImprimir);
    FSalvar->setVisible(aPodeSalvar);
    botoes->addWidget(FImprimir);
    botoes->addWidget(FSalvar);
    botoes->addStretch();
    botoes->addWidget(fechar);
    layout->addLayout(botoes);
    auto *area = new QScrollArea(this);
    auto *paginas = new QWidget;
    auto *lista = new QVBoxLayout(paginas);
    for (int i = 1; i <= aCanvas.TotalDePaginas(); ++i) {
        auto *rotulo = new QLabel;
        // At 96 dots per inch an A4 page takes about 3.6 MB as an image, so a long report makes a
        // heavy preview.
        rotulo->setPixmap(QPixmap::fromImage(ImagemDaPagina(aCanvas, i, 96)));
        lista->addWidget(rotulo, 0, Qt::AlignHCenter);
    }
    // The labels are already in the layout when the scroll area takes ownership of the widget, so
    // it gets its full size.
    area->setWidget(paginas);
    area->setAlignment(Qt::AlignHCenter);
    layout->addWidget(area);
    connect(FImprimir, &QPushButton::clicked, this, &TPrevia::ImprimirPedido);
    connect(FSalvar, &QPushButton::clicked, this, &TPrevia::SalvarPedido);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace Report
