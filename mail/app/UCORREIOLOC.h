#pragma once
// TFCORREIOLOC: the mail search of the composer. Lists CORREIO rows of the company by period and by a
// text on one of four columns on dmLog's CORREIO set; the row current when it closes is the
// caller's answer. Main thread only.
#include "Rtl.DateTime.h"
#include "uTelaPadrao.h"
#include <QPointer>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QValidator;
class TComboBoxVyr;
class TDBGridVyr;
class TFCORREIOVER;

// The search's condition and order lines: the period by `periodo` ("HO", "10", "30", "60", "90",
// "TO"), the text by the filter column, then the order. Nothing when the CONTROLE filter's text is
// no number: such a search shows nothing.
std::optional<QStringList> CondicoesPesquisaCorreio(const QString &periodo, const QString &filtro, const QString &texto,
                                                    TDateTime hoje);

class TFCORREIOLOC : public TFormTelaPadrao {
    Q_OBJECT
public:
    explicit TFCORREIOLOC(QWidget *parent = nullptr);
    ~TFCORREIOLOC() override;

    TComboBoxVyr *cbbFiltro, *cbbPeriodo, *cbbTIPOCORREIO;
    QLabel *lblTIPOCORREIO;
    QLineEdit *Edit1;
    TDBGridVyr *DBGrid1;
    QPlainTextEdit *dbmmoOBSERVACOES;
    // The reader while it shows a found message.
    QPointer<TFCORREIOVER> FCORREIOVER;

    // The user's own mail (sent or received) of the company, by the search's conditions.
    void analisacorreio();
    // Enter in Edit1: SUPERVISOR and VYRSISTEMAS search all mail of the company, others their own.
    void Edit1Confirmado();
    // Enter on the grid: a "PEDIDOWEB" row goes back to the caller, any other opens in a reader.
    void DBGrid1Confirmado();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    bool FormKeyDown(QWidget *controle, QKeyEvent *e) override;

private:
    void Pesquisa(bool todos);
    QValidator *FDigitos;
    bool FMostrado = false;
};

extern QPointer<TFCORREIOLOC> FCORREIOLOC;
