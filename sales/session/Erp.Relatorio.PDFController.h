#pragma once
// The PDF viewer of the program. The main window makes it and registers it in the session; the
// reports fetch it there for every preview and drive it in this order: the four permissions, then
// CarregarPDF with the finished document, then Exibir.
#include <QByteArray>
#include <QString>
#include <memory>

class IPDFController {
public:
    virtual ~IPDFController() = default;
    // Replaces the document shown; the viewer copies the bytes. An empty document leaves the viewer
    // empty; bytes that are not a PDF (or a wrong password) raise.
    virtual void CarregarPDF(const QByteArray &aPDF, const QString &aSenha) = 0;
    virtual void SetAllowPrintFromPreview(bool aPermitir) = 0;
    virtual void SetAllowSaveFromPreview(bool aPermitir) = 0;
    virtual void SetAllowSendFromPreview(bool aPermitir) = 0;
    virtual void SetAllowShareFromPreview(bool aPermitir) = 0;
    // Modal: returns when the user closes the viewer.
    virtual void Exibir() = 0;
};
using IPDFControllerPtr = std::shared_ptr<IPDFController>;
