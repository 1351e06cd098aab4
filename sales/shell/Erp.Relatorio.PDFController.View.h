#pragma once
// The PDF viewer window: shows a report just drawn, lets the user print it (print dialog, page
// ranges) or save it as a PDF file, with each action allowed per report. One window for the whole
// run; each report replaces the previous one and shows the window modally.
#include "Erp.Relatorio.PDFController.h"

#include <QBuffer>
#include <QDialog>

class QPdfDocument;
class QPdfView;
class QPrinter;
class QSpinBox;
class QToolButton;

class TFormPDFController : public QDialog, public IPDFController {
    Q_OBJECT
public:
    // The window lives with its owner (Qt parent): the interface handed out does not free it.
    // Without an owner, the last reference frees it.
    static IPDFControllerPtr New(QWidget *AOwner);
    explicit TFormPDFController(QWidget *AOwner);
    ~TFormPDFController() override;

    void CarregarPDF(const QByteArray &aPDF, const QString &aSenha) override;
    void SetAllowPrintFromPreview(bool aPermitir) override;
    void SetAllowSaveFromPreview(bool aPermitir) override;
    void SetAllowSendFromPreview(bool aPermitir) override;
    void SetAllowShareFromPreview(bool aPermitir) override;
    void Exibir() override;

    // Prints the document's pages (all, or the printer's page ranges) into the printer.
    void Imprimir(QPrinter &printer);
    // Writes the document to the file; raises when it cannot be written.
    void Salvar(const QString &arquivo);

    QToolButton *botaoSalvar, *botaoImprimir, *botaoEnviarEmail, *botaoEnviarWhatsApp;
    QSpinBox *edtZoom;
    QPdfView *FPdfCtrl;
    QPdfDocument *Documento;

    bool FAllowPrintFromPreview = true;
    bool FAllowSaveFromPreview = true;
    bool FAllowSendFromPreview = true;
    bool FAllowShareFromPreview = true;

private:
    void botaoSalvarClick();
    void botaoImprimirClick();
    void edtZoomChange();

    QByteArray FBytes;   // the document shown: the viewer's own copy
    QBuffer FBuffer;
};
