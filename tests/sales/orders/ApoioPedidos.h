#pragma once
// Shared by the order, return and print tests: the message a failure carries, and a viewer that
// records what it is told.
#include "Erp.Relatorio.PDFController.h"
#include "Rtl.Exception.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <string>

// The message of the failure f raises, "<nenhuma>" when it raises none.
inline std::string Mensagem(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message().toStdString();
    }
    return "<nenhuma>";
}

class TVisorGravador : public IPDFController {
public:
    void CarregarPDF(const QByteArray &aPDF, const QString &aSenha) override
    {
        Chamadas << QStringLiteral("CarregarPDF");
        PDF = aPDF;
        Senha = aSenha;
    }
    void SetAllowPrintFromPreview(bool a) override { Chamadas << QStringLiteral("Print=%1").arg(a); }
    void SetAllowSaveFromPreview(bool a) override { Chamadas << QStringLiteral("Save=%1").arg(a); }
    void SetAllowSendFromPreview(bool a) override { Chamadas << QStringLiteral("Send=%1").arg(a); }
    void SetAllowShareFromPreview(bool a) override { Chamadas << QStringLiteral("Share=%1").arg(a); }
    void Exibir() override { Chamadas << QStringLiteral("Exibir"); }
    int Exibicoes() const { return static_cast<int>(Chamadas.count(QStringLiteral("Exibir"))); }

    QStringList Chamadas;
    QByteArray PDF;
    QString Senha;
};
