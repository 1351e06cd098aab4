#pragma once
// TFormTelaPadrao: the base of the program's dialogs and search forms. One look (background colour,
// a status bar with the company), Enter and Esc moving between controls, the other windows blocked
// while it shows, the required-field check of its data-entry controls and the foreign-key services
// of TEditVyr (look-up on leaving, search on a double click or when left empty). Main thread only.
#include "EditVyr.h"
#include "Rtl.Graphics.h"
#include "Rtl.Sgbd.h"
#include "Ui.Controls.h"
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class TZQuery;
class TComboBoxVyr;

// A status bar of fixed panels, each either drawn as text or handed to the owner to draw.
class TStatusBarPaineis : public QWidget {
    Q_OBJECT
public:
    struct TPainel {
        QString Text;
        int Width = 50;
        Qt::Alignment Alignment = Qt::AlignLeft;
        bool Raised = false;
        bool OwnerDraw = false;
    };
    explicit TStatusBarPaineis(QWidget *parent = nullptr);
    std::vector<TPainel> Panels;
    QRect PanelRect(int i) const;
    std::function<void(QPainter &, int, const QRect &)> OnDrawPanel;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The base form's own colour.
constexpr TColor CorTelaPadrao = 0xF8E4D8;
// Window messages a form of this family accepts and ignores.
constexpr int WM_USER_300 = 0x052C;
constexpr int WM_USER_301 = 0x052D;

class TFormTelaPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TFormTelaPadrao(QWidget *parent = nullptr);
    ~TFormTelaPadrao() override;

    TStatusBarPaineis *statBarEmp;

    // While the form shows, every other window of the program is disabled.
    bool DesabilitaJanelas = false;
    // Enter and Esc are left entirely to the controls.
    bool DesabilitaNavegacaoAuto = false;
    // Windows this form disabled and has not given back yet.
    int JanelasDesabilitadas() const { return FDesabilitadas.Quantidade(); }

    // Foreign-key services; a key not found ends with EAbortSilencioso after its message.
    virtual void EditChaveEstrangeiraExit(TEditVyr *Sender);
    virtual void EditChaveEstrangeiraDblClick(TEditVyr *Sender);
    void LocalizaRegistroFK(TZQuery &AQueryFK, TEditVyr &AEditFK, TChaveEstrangeira &AChave);
    void CarregaEditsFK(TEditVyr *aEdit);
    // True when every required field is filled; else the message, the focus on the field and
    // EAbortSilencioso.
    bool VerificaCamposObrigatorios();

    // The window messages a Windows peer would send; accepted, nothing done.
    static QEvent::Type TipoMensagem(int mensagem);

protected:
    // Runs first for every key pressed in the form (before the focused control); true when taken.
    virtual bool FormKeyDown(QWidget *controle, QKeyEvent *e);
    // Descendants draw the status bar's owner-drawn panels their way.
    virtual void statBarEmpDrawPanel(QPainter &canvas, int painel, const QRect &rect);

    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    void ReabilitaJanelas();

private:
    void FormShow();
    bool FormKeyPress(QWidget *controle, QKeyEvent *e);
    void LigaChavesEstrangeiras();
    Ui::TJanelasDesabilitadas FDesabilitadas;
};

// --- The statements, as text ------------------------------------------------------------------

// The columns of a table: Firebird's system table, or MySQL's SHOW COLUMNS; the rows' FIELD.
QString SQLColunasTabela(const QString &tabela, TTipoSGBD sgbd);
// Whether the FIELD column of the open probe holds the name (case ignored, blanks trimmed).
bool ColunaNaLista(const QStringList &colunas, const QString &nome);
// Opens the statement's lines on the query through the search connection's builder.
void AbreSQLDMZ(TZQuery &q, const QStringList &linhas);
// The names of the columns of a table through the search connection.
QStringList ColunasDaTabela(const QString &tabela);

struct TConsultaChave {
    QString Tabela, Alias, CampoChave, ValorBD, FiltroSQL;
    QStringList Campos;    // returned fields; none: all
    bool MultiEmpresa = false;
    QString Empresa;       // the company code as a number literal
};
// The look-up of one key: with an alias the fields and conditions are prefixed with it. Each
// added condition stands in parentheses, so a filter holding OR cannot widen the others.
QStringList SQLChaveEstrangeira(const TConsultaChave &c);
