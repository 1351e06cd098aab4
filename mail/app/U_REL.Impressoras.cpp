// The system's printers behind IImpressoras, and the dialog that asks where a report goes.
#include "U_REL.h"

#include "Report.Saida.h"
#include "Rtl.Exception.h"
#include "Ui.Controls.h"
#include "Ui.Modal.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Remembers one current printer by name for as long as the object lives. Seleciona and Escolhe
// change it, Atual reports it and Imprime sends pages to it.
class TImpressorasSistema : public IImpressoras {
public:
    // The print system is asked only when a report goes to a printer.
    QString Atual() const override
    {
        if (!FConhecida) {
            FAtual = QPrinterInfo::defaultPrinterName();
            FConhecida = true;
        }
        return FAtual;
    }

    // False means the name was not found, but a choice has still been made: the system's default
    // printer is now current. An empty name ends the same way.
    bool Seleciona(const QString &aNome) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(aNome.trimmed());
        FAtual = info.isNull() ? QPrinterInfo::defaultPrinterName() : info.printerName();
        FConhecida = true;
        return !info.isNull();
    }

    bool Escolhe(QWidget *aPai) override
    {
        QPrinter impressora;
        // Atual() is called for its effect as well, since it fills FAtual on first use. With no
        // known printer the dialog keeps its own initial choice.
        if (!Atual().isEmpty()) impressora.setPrinterName(FAtual);
        QPrintDialog dialogo(&impressora, aPai);
        // Cancelling leaves the current printer as it was.
        if (Ui::ShowModal(dialogo) != QDialog::Accepted) return false;
        FAtual = impressora.printerName();
        return true;
    }

    void Imprime(const Report::TCanvas &aCanvas, int aCopias, const QString &aTitulo) override
    {
        // Raises only when there is neither a current printer nor an installed one. The call to
        // Atual() also makes sure FAtual is loaded before it is used below.
        if (Atual().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty())
            throw Exception(QStringLiteral("Nenhuma impressora instalada."));
        QPrinter impressora(QPrinter::HighResolution);
        Report::PreparaImpressora(impressora, {FAtual, aCopias, aTitulo});
        aCanvas.Reproduz(impressora);
    }

private:
    mutable QString FAtual;
    // Kept apart from the name because an empty name is a valid answer: a system without a default
    // printer is not asked again by Atual.
    mutable bool FConhecida = false;
};

}  // namespace

// Each call makes a new object with its own current printer.
std::shared_ptr<IImpressoras> ImpressorasDoSistema() { return std::make_shared<TImpressorasSistema>(); }

// Only collects the choice; GeraRelatorio reads Destino() and ArquivoPdf() after the dialog is
// accepted and does the work.
TOpcoesImpressao::TOpcoesImpressao(const QString &aArquivoPadrao, QWidget *aPai) : QDialog(aPai)
{
    setObjectName(QStringLiteral("OpcoesImpressao"));
    setWindowTitle(QStringLiteral("Opções de impressão"));
    auto *l = new QVBoxLayout(this);
    rbPrevia = Ui::Make<QRadioButton>(this, QStringLiteral("rbPrevia"), QStringLiteral("Visualizar"));
    rbImpressora = Ui::Make<QRadioButton>(this, QStringLiteral("rbImpressora"), QStringLiteral("Impressora"));
    rbArquivo = Ui::Make<QRadioButton>(this, QStringLiteral("rbArquivo"), QStringLiteral("Arquivo PDF"));
    editArquivo = Ui::Make<QLineEdit>(this, QStringLiteral("editArquivo"), aArquivoPadrao);
    rbPrevia->setChecked(true);
    // Set by hand, because the connection below reacts to changes only and rbArquivo starts
    // unchecked.
    editArquivo->setEnabled(false);
    connect(rbArquivo, &QRadioButton::toggled, editArquivo, &QLineEdit::setEnabled);
    for (QWidget *w : {static_cast<QWidget *>(rbPrevia), static_cast<QWidget *>(rbImpressora),
                       static_cast<QWidget *>(rbArquivo), static_cast<QWidget *>(editArquivo)})
        l->addWidget(w);
    auto *botoes = new QHBoxLayout;
    btnOK = Ui::Make<QPushButton>(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    btnCancelar = Ui::Make<QPushButton>(this, QStringLiteral("btnCancelar"), QStringLiteral("Cancelar"));
    btnOK->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    l->addLayout(botoes);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Preview is the answer whenever neither of the other two buttons is checked.
TOpcoesImpressao::TDestino TOpcoesImpressao::Destino() const
{
    if (rbImpressora->isChecked()) return Impressora;
    if (rbArquivo->isChecked()) return Arquivo;
    return Previa;
}

QString TOpcoesImpressao::ArquivoPdf() const { return editArquivo->text().trimmed(); }
