#pragma once
// Where a finished canvas goes: a PDF file, a printer chosen by name, or a modal preview.
#include "Report.Canvas.h"

#include <QDialog>
#include <QString>

class QPrinter;
class QPushButton;

namespace Report {

// Writes the pages into a PDF file; false when the file cannot be written.
bool GravaPdf(const TCanvas &aCanvas, const QString &aArquivo, const QString &aTitulo = {});

struct TTrabalho {
    QString Impressora;  // blank: the printer as it is
    int Copias = 1;
    QString Titulo;      // the print job's title
};
// Prepares the printer: the one named when it exists (true), else the platform's choice (false).
bool PreparaImpressora(QPrinter &aImpressora, const TTrabalho &aTrabalho);

// Modal maximised preview of all pages; its print and save buttons follow the two flags.
class TPrevia : public QDialog {
    Q_OBJECT
public:
    TPrevia(const TCanvas &aCanvas, const QString &aTitulo, bool aPodeImprimir, bool aPodeSalvar,
            QWidget *aPai = nullptr);
    QPushButton *BotaoImprimir() const { return FImprimir; }
    QPushButton *BotaoSalvar() const { return FSalvar; }

signals:
    void ImprimirPedido();
    void SalvarPedido();

private:
    QPushButton *FImprimir = nullptr, *FSalvar = nullptr;
};

// A page drawn into a picture at the given resolution, white paper.
QImage ImagemDaPagina(const TCanvas &aCanvas, int aPagina, double aDpi);

}  // namespace Report
