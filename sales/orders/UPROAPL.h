#pragma once
// The application text of the product on the main window's current row (the vehicles it fits),
// read-only; the text may not be copied.
#include <QDialog>
#include <QPointer>
#include <QString>

class QTabWidget;
class QTextEdit;
class ITelaPrincipal;
class TEditVyr;

class TFPROAPL : public QDialog {
    Q_OBJECT
public:
    // Releases itself when it closes.
    TFPROAPL(ITelaPrincipal &aTela, QWidget *aOwner = nullptr);

    // "FPRO": opened from the products page, whose current row it shows.
    QString wOrigem;

    TEditVyr *EditPROCodigo = nullptr, *EditPROCodigoFab = nullptr, *EditPRODescricao = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTextEdit *EDITPROAPLICACAO = nullptr;
    QTextEdit *redtAplicacao = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();

    ITelaPrincipal &FTela;
};

// The window while it is open (cleared when it goes).
extern QPointer<TFPROAPL> FPROAPL;
