/*
 * Shows one PDF report in a modal window and lets the user save, print or zoom it. CarregarPDF
 * builds a chain: FBytes holds the document, FBuffer reads those bytes, Documento reads the buffer
 * and FPdfCtrl draws Documento, so teardown starts at the reading end. Saving writes FBytes
 * unchanged, while printing renders pages from Documento. A caller loads the report before Exibir
 * shows the window.
 */
#include "Erp.Relatorio.PDFController.View.h"

#include "Rtl.Exception.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString MensagemErro(QPdfDocument::Error e)
{
    switch (e) {
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("Senha incorreta do documento PDF.");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("O documento PDF usa uma proteção não suportada.");
    default:
        return QStringLiteral("O documento não é um PDF válido.");
    }
}

}  // namespace

IPDFControllerPtr TFormPDFController::New(QWidget *AOwner)
{
    auto *f = new TFormPDFController(AOwner);
    // An owned window is deleted by its Qt parent, so the pointer gets a deleter that does
    // nothing; a real one would delete the window twice. The pointer must not be used once the
    // owner is gone.
    if (AOwner)
        return IPDFControllerPtr(static_cast<IPDFController *>(f), [](IPDFController *) {});
    return IPDFControllerPtr(static_cast<IPDFController *>(f));
}

TFormPDFController::TFormPDFController(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FormPDFController"));
    setWindowTitle(QStringLiteral("Visualizador de relatório"));
    resize(784, 561);
    setMinimumSize(784, 561);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(5, 5, 5, 5);

    auto *barra = new QHBoxLayout;
    barra->setSpacing(0);
    QFont fonte = Ui::WindowsFont(QStringLiteral("Tahoma"), 8);
    fonte.setBold(true);
    const auto botao = [&](const char *nome, const char *texto, QStyle::StandardPixmap figura) {
        auto *b = Ui::Make<QToolButton>(this, QString::fromLatin1(nome));
        b->setText(QString::fromUtf8(texto));
        b->setIcon(style()->standardIcon(figura));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(119, 53);
        b->setFont(fonte);
        b->setAutoRaise(true);
        barra->addWidget(b);
        return b;
    };
    botaoSalvar = botao("botaoSalvar", "Salvar", QStyle::SP_DialogSaveButton);
    botaoImprimir = botao("botaoImprimir", "Imprimir", QStyle::SP_FileIcon);
    // E-mail and messaging carry no action: their permissions only enable them.
    botaoEnviarEmail = botao("botaoEnviarEmail", "Enviar e-mail", QStyle::SP_ArrowForward);
    botaoEnviarWhatsApp = botao("botaoEnviarWhatsApp", "Enviar WhatsApp", QStyle::SP_MessageBoxInformation);
    auto *painelZoom = Ui::Make<QWidget>(this, QStringLiteral("pnlZoom"));
    auto *zoom = new QVBoxLayout(painelZoom);
    zoom->setContentsMargins(4, 2, 4, 2);
    zoom->addWidget(Ui::Make<QLabel>(painelZoom, QStringLiteral("lblZoom"), QStringLiteral("Zoom")));
    edtZoom = Ui::Make<QSpinBox>(painelZoom, QStringLiteral("edtZoom"));
    edtZoom->setRange(10, 300);
    // Set before valueChanged is connected, so building the window does not leave fit-to-width
    // through edtZoomChange.
    edtZoom->setValue(100);
    zoom->addWidget(edtZoom);
    barra->addWidget(painelZoom);
    barra->addStretch(1);
    coluna->addLayout(barra);

    Documento = new QPdfDocument(this);
    FPdfCtrl = Ui::Make<QPdfView>(this, QStringLiteral("FPdfCtrl"));
    FPdfCtrl->setDocument(Documento);
    FPdfCtrl->setPageMode(QPdfView::PageMode::MultiPage);  // the wheel runs on from page to page
    FPdfCtrl->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    Ui::FillBackground(FPdfCtrl->viewport(), Qt::gray);
    FPdfCtrl->setBackgroundRole(QPalette::Window);
    coluna->addWidget(FPdfCtrl, 1);

    connect(botaoSalvar, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { botaoSalvarClick(); }); });
    connect(botaoImprimir, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { botaoImprimirClick(); }); });
    connect(edtZoom, &QSpinBox::valueChanged, this, [this] { Ui::Guarded([this] { edtZoomChange(); }); });
}

TFormPDFController::~TFormPDFController()
{
    // FBuffer and FBytes are members and die before the QDialog base deletes its child Documento.
    // Closing here, after the view has let go of the document, keeps it from reading a destroyed
    // buffer.
    FPdfCtrl->setDocument(nullptr);
    Documento->close();
}

// Replaces the report. An empty aPDF leaves the viewer blank without an error; a document that
// cannot be opened also leaves it blank, but throws. Either way nothing of the previous report
// remains to be shown, saved or printed.
void TFormPDFController::CarregarPDF(const QByteArray &aPDF, const QString &aSenha)
{
    Documento->close();
    FBuffer.close();
    FBytes.clear();
    {
        // A new report starts in fit-to-width again.
        const QSignalBlocker semAviso(edtZoom);
        edtZoom->setValue(100);
        FPdfCtrl->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    }
    if (aPDF.isEmpty())
        return;
    FBytes = aPDF;
    // The assignment shares its data with aPDF; detach() forces a separate copy, so the buffer
    // does not depend on memory the caller holds.
    FBytes.detach();
    FBuffer.setData(FBytes);
    FBuffer.open(QIODevice::ReadOnly);
    // The password must be in place before load(), which needs it to open a protected document.
    Documento->setPassword(aSenha);
    Documento->load(&FBuffer);
    // Loading from a device returns no result, so status() tells whether it worked. The message is
    // taken before close(), while error() still belongs to this load.
    if (Documento->status() != QPdfDocument::Status::Ready) {
        const QString erro = MensagemErro(Documento->error());
        Documento->close();
        FBuffer.close();
        FBytes.clear();
        throw Exception(erro);
    }
}

// The permission works through the button: a disabled one emits no clicked signal, so
// botaoImprimirClick is not reached.
void TFormPDFController::SetAllowPrintFromPreview(bool aPermitir)
{
    FAllowPrintFromPreview = aPermitir;
    botaoImprimir->setEnabled(aPermitir);
}

void TFormPDFController::SetAllowSaveFromPreview(bool aPermitir)
{
    FAllowSaveFromPreview = aPermitir;
    botaoSalvar->setEnabled(aPermitir);
}

void TFormPDFController::SetAllowSendFromPreview(bool aPermitir)
{
    FAllowSendFromPreview = aPermitir;
    botaoEnviarEmail->setEnabled(aPermitir);
}

void TFormPDFController::SetAllowShareFromPreview(bool aPermitir)
{
    FAllowShareFromPreview = aPermitir;
    botaoEnviarWhatsApp->setEnabled(aPermitir);
}

void TFormPDFController::Exibir()
{
    // rect() starts at 0,0, so taking its centre from the screen's gives the top left corner. With
    // a free area of 1920 x 1040 at 0,0, the 784 x 561 window goes to 959 - 391 = 568 and 519 -
    // 280 = 239.
    move(screen()->availableGeometry().center() - rect().center());
    Ui::ShowModal(*this);
}

void TFormPDFController::Imprimir(QPrinter &printer)
{
    const int paginas = Documento->pageCount();
    if (paginas <= 0)
        return;
    std::vector<int> lista;
    const QPageRanges faixas = printer.pageRanges();
    // Ranges count pages from 1, QPdfDocument from 0: with 5 pages and the range 2-3, lista
    // becomes 1, 2. No range means every page.
    for (int p = 1; p <= paginas; ++p)
        if (faixas.isEmpty() || faixas.contains(p))
            lista.push_back(p - 1);
    if (lista.empty())
        return;
    QPainter pintor;
    if (!pintor.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    // Pages go as pictures at up to 300 dpi: enough for paper, small enough for memory.
    const double dpi = std::min(300, printer.resolution());
    bool primeira = true;
    for (const int p : lista) {
        // begin() already provides the first sheet, so newPage() comes only between pages and adds
        // no blank one.
        if (!primeira)
            printer.newPage();
        primeira = false;
        const QSizeF pontos = Documento->pagePointSize(p);
        // Points are 1/72 inch: an A4 page of 595 x 842 points at 300 dpi gives an image of 2479 x
        // 3508 pixels.
        const QSize imagem = (pontos * dpi / 72.0).toSize();
        const QImage figura = Documento->render(p, imagem);
        const QRect area = pintor.viewport();
        QSize destino = pontos.scaled(area.size(), Qt::KeepAspectRatio).toSize();
        pintor.drawImage(QRect(area.topLeft(), destino), figura);
    }
    pintor.end();
}

// QSaveFile writes to a temporary file that takes the name at commit(), so a failed save leaves an
// existing file as it was. The bytes are those that were loaded, so a password-protected report
// stays protected.
void TFormPDFController::Salvar(const QString &arquivo)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(FBytes) != FBytes.size() || !f.commit())
        throw Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(QDir::toNativeSeparators(arquivo)));
}

void TFormPDFController::botaoSalvarClick()
{
    QFileDialog dlg(this, QStringLiteral("Salvar relatório"));
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("Arquivo PDF (*.pdf)"));
    dlg.setFileMode(QFileDialog::AnyFile);
    // The overwrite question goes through the program's messages, after the dialog.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString nome = Documento->metaData(QPdfDocument::MetaDataField::Title).toString();
    if (!nome.isEmpty())
        dlg.selectFile(nome);
    if (Ui::ShowModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString arquivo = dlg.selectedFiles().constFirst();
    // Added only when there is no suffix: "vendas" becomes "vendas.pdf", "vendas.txt" stays. It
    // comes before the existence test so that the question is about the file really written.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".pdf");
    if (QFileInfo::exists(arquivo) &&
        Ui::MessageDlg(QStringLiteral("%1 já existe.\nDeseja substituí-lo?").arg(QFileInfo(arquivo).fileName()),
                       Ui::mtWarning, Ui::mbYesNo, Ui::mbNo) != Ui::mrYes)
        return;
    Salvar(arquivo);
}

void TFormPDFController::botaoImprimirClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Without a document pageCount() is 0; the lower limit of 1 keeps the range valid, and
    // Imprimir then prints nothing.
    dlg.setMinMax(1, std::max(1, Documento->pageCount()));
    if (Ui::ShowModal(dlg) != QDialog::Accepted)
        return;
    Imprimir(printer);
}

void TFormPDFController::edtZoomChange()
{
    // A zoom of one's own leaves fit-to-width; the next report starts in it again.
    FPdfCtrl->setZoomMode(QPdfView::ZoomMode::Custom);
    // The factor counts only in Custom mode; 150 in the box becomes 1.5.
    FPdfCtrl->setZoomFactor(edtZoom->value() / 100.0);
}
