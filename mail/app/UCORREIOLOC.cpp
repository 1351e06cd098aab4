/*
 * Searches the internal mail and lists the result in a grid, from which a message can be read or
 * handed back to the caller. The period, field and text on the form become SQL conditions, which
 * Pesquisa joins to a user and company restriction and opens on dmLog's shared CORREIOCDS set. The
 * grid shows that same set, so the row current when the form closes is the one a caller finds
 * there. The period box searches at once, while typed text waits for Enter. Column widths are
 * loaded after the first search and saved in done.
 */
#include "UCORREIOLOC.h"

#include "ComboBoxVyr.h"
#include "DBGridVyr.h"
#include "Rtl.SysUtils.h"
#include "UCORREIO.Gravacao.h"
#include "UCORREIOVER.h"
#include "U_DM.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.Grade.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "u_DmLog.h"
#include "uVariaveis.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <memory>
#include <tuple>

// Being a QPointer, it turns null by itself when the form is deleted on close.
QPointer<TFCORREIOLOC> FCORREIOLOC;

namespace {

const QString ArquivoGrade = QStringLiteral("GRIDCORREIOLOC.COL");

QString DataSQL(TDateTime d) { return FormataDataSQL(Rtl::DateToStr(d)); }

}  // namespace

// Builds the lines that follow an existing WHERE: conditions first, each starting with AND, then
// at most one ORDER BY. With "30", "TITULO", "nota" and 31 March, it gives DATA between 1 and 31
// March, TITULO LIKE '%nota%' and ORDER BY DATA DESC. A null result means the text cannot be
// searched, which differs from an empty list, meaning no restriction.
std::optional<QStringList> CondicoesPesquisaCorreio(const QString &periodo, const QString &filtro, const QString &texto,
                                                    TDateTime hoje)
{
    QStringList r;
    if (periodo == QLatin1String("HO"))
        r << QStringLiteral("AND DATA = CURRENT_DATE");
    else if (periodo != QLatin1String("TO")) {
        bool ok = false;
        const int dias = periodo.toInt(&ok);
        // BETWEEN includes both ends, so "10" covers eleven calendar days, today among them. A
        // period that is not a number adds no date condition.
        if (ok)
            r << QStringLiteral("AND DATA  BETWEEN ") + DataSQL(hoje - dias) + QStringLiteral(" AND ") + DataSQL(hoje);
    }
    const QString t = Rtl::Trim(texto);
    if (!t.isEmpty()) {
        if (filtro == QLatin1String("CONTROLE")) {
            // The number goes into the SQL without quotes, so it has to pass ControleValido first.
            if (!ControleValido(t))
                return std::nullopt;
            r << QStringLiteral("AND CONTROLE = ") + t;
        } else if (filtro == QLatin1String("TITULO")) {
            // A title matches anywhere in its text; sender and recipient below match only from
            // their beginning.
            r << QStringLiteral("AND TITULO LIKE ") + Rtl::QuotedStr(QLatin1Char('%') + t + QLatin1Char('%'));
        } else if (filtro == QLatin1String("REMETENTE")) {
            r << QStringLiteral("AND DEUSRNOME LIKE ") + Rtl::QuotedStr(t + QLatin1Char('%'));
        } else if (filtro == QLatin1String("DESTINATARIO")) {
            r << QStringLiteral("AND PARAUSRNOME LIKE ") + Rtl::QuotedStr(t + QLatin1Char('%'));
        }
    }
    // The order depends on the chosen field even when no text was typed. It must stay the last
    // line added, because no condition may follow an ORDER BY.
    if (filtro == QLatin1String("CONTROLE"))
        r << QStringLiteral("ORDER BY CONTROLE");
    else if (filtro == QLatin1String("TITULO"))
        r << QStringLiteral("ORDER BY DATA DESC");
    return r;
}

TFCORREIOLOC::TFCORREIOLOC(QWidget *parent) : TFormTelaPadrao(parent)
{
    setObjectName(QStringLiteral("FCORREIOLOC"));
    setWindowTitle(QStringLiteral("FCORREIOLOC - Localizar correios internos"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(784, 518);
    DesabilitaNavegacaoAuto = true;
    Ui::Caption(this, QStringLiteral("Label1"), QStringLiteral("Campo pesquisa"), 8, 4);
    cbbFiltro = Ui::Place(Ui::Make<TComboBoxVyr>(this, QStringLiteral("cbbFiltro")), 8, 20, 150, 21);
    cbbFiltro->addItems({QStringLiteral("CONTROLE"), QStringLiteral("DESTINATARIO"), QStringLiteral("REMETENTE"),
                         QStringLiteral("TITULO")});
    cbbFiltro->setCurrentText(QStringLiteral("TITULO"));
    Ui::Caption(this, QStringLiteral("Label2"), QStringLiteral("Período recebimento"), 166, 4);
    cbbPeriodo = Ui::Place(Ui::Make<TComboBoxVyr>(this, QStringLiteral("cbbPeriodo")), 166, 20, 130, 21);
    cbbPeriodo->addItems({QStringLiteral("10 DIAS"), QStringLiteral("30 DIAS"), QStringLiteral("60 DIAS"),
                          QStringLiteral("90 DIAS"), QStringLiteral("HOJE"), QStringLiteral("TODOS")});
    // CondicoesPesquisaCorreio compares the period with two-character values such as "HO" and "TO"
    // and converts "10" to a number; the full "10 DIAS" would fail that conversion.
    cbbPeriodo->SetMaxLength(2);
    cbbPeriodo->setCurrentText(QStringLiteral("HOJE"));
    lblTIPOCORREIO = Ui::Caption(this, QStringLiteral("lblTIPOCORREIO"), QStringLiteral("Tipo Correio"), 304, 4);
    cbbTIPOCORREIO = Ui::Place(Ui::Make<TComboBoxVyr>(this, QStringLiteral("cbbTIPOCORREIO")), 304, 20, 130, 21);
    cbbTIPOCORREIO->addItems({QStringLiteral("PEDIDOWEB"), QStringLiteral("TODOS")});
    lblTIPOCORREIO->hide();
    cbbTIPOCORREIO->hide();
    Edit1 = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("Edit1")), 8, 48, 768, 29);
    Edit1->setFont(Ui::WindowsFontPx(QStringLiteral("Courier New"), 21));
    Ui::SetTextColor(Edit1, Ui::Color(0xFF0000));
    DBGrid1 = Ui::Place(Ui::Make<TDBGridVyr>(this, QStringLiteral("DBGrid1")), 8, 84, 768, 300);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->SetDataSet(&dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS")));
    // The grid's own columns: the other columns of CORREIO are not the user's business here.
    const std::tuple<const char *, const char *, int> colunas[] = {
        {"DATA", "Data", 100},         {"DEUSRNOME", "Remetente", 100}, {"PARAUSRNOME", "Destinatario", 100},
        {"TITULO", "Titulo", 190},     {"OBSERVACOES", "Observações", 165}, {"CONTROLE", "Controle", 70}};
    for (const auto &[campo, titulo, largura] : colunas) {
        TCheckColumn *c = DBGrid1->AddColumn(QString::fromLatin1(campo));
        c->SetTitle(QString::fromUtf8(titulo));
        c->SetWidth(largura);
    }
    dbmmoOBSERVACOES = Ui::Place(Ui::Make<QPlainTextEdit>(this, QStringLiteral("dbmmoOBSERVACOES")), 8, 390, 768, 100);
    dbmmoOBSERVACOES->setReadOnly(true);

    connect(cbbPeriodo, &TComboBoxVyr::Select, this, [this] { Ui::Guarded([this] { analisacorreio(); }); });
    connect(cbbTIPOCORREIO, &TComboBoxVyr::Select, this, [this] { Ui::Guarded([this] { analisacorreio(); }); });
    // Clearing drops text meant for the previous field, such as a title before a search by number.
    // The focus change then makes eventFilter choose the validator for the new field. No search
    // runs until Enter.
    connect(cbbFiltro, &TComboBoxVyr::Select, this, [this] {
        Edit1->clear();
        Edit1->setFocus();
    });
    PreparaGridPesquisa(*DBGrid1);
    // Closing is how a message is chosen: the double-clicked row stays current in the shared set.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { close(); });
    FDigitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    Edit1->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    // The boxes' focus events come through the base form's filter of the whole application.
}

TFCORREIOLOC::~TFCORREIOLOC() = default;

void TFCORREIOLOC::showEvent(QShowEvent *e)
{
    TFormTelaPadrao::showEvent(e);
    // A show event can come more than once in a form's life; the first search and the column
    // set-up run only on the first.
    if (FMostrado)
        return;
    FMostrado = true;
    Ui::Guarded([this] {
        Edit1->setFocus();
        analisacorreio();
        // The search comes first so that the columns are refreshed against the opened set, and the
        // saved layout is applied last, over the result.
        DBGrid1->DataSetModel()->RefreshColumns();
        CarregaColunasGrid(*this, *DBGrid1, ArquivoGrade);
    });
}

void TFCORREIOLOC::Pesquisa(bool todos)
{
    Ui::TCursorEspera espera;
    const TVariaveis &v = Variaveis();
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    const auto condicoes = CondicoesPesquisaCorreio(cbbPeriodo->Value(), cbbFiltro->currentText(), Edit1->text(), Rtl::Date());
    if (!condicoes) {
        // Closing the set keeps the previous search's rows from standing as the answer to a number
        // that was refused.
        cds.Close();
        return;
    }
    LimpaComandoSQL();
    if (todos) {
        AdicionaComandoSQL(QStringLiteral("SELECT * FROM CORREIO "));
        // This condition gives the statement its WHERE, since everything appended later starts
        // with AND.
        AdicionaComandoSQL(QStringLiteral("WHERE CONTROLE IS NOT NULL"));
    } else {
        AdicionaComandoSQL(QStringLiteral("SELECT CORREIO.*"));
        AdicionaComandoSQL(QStringLiteral("FROM CORREIO "));
        // The parentheses are needed because AND binds tighter than OR: without them the company
        // and period would limit only the DEUSRNOME half.
        AdicionaComandoSQL(QStringLiteral("WHERE (PARAUSRNOME = ") + Rtl::QuotedStr(v.NomeUsuario) +
                           QStringLiteral(" OR DEUSRNOME = ") + Rtl::QuotedStr(v.NomeUsuario) + QStringLiteral(")"));
    }
    // One company's mail, as the listing and the composer's look-up by number.
    AdicionaComandoSQL(QStringLiteral("AND EMPCODIGO = ") + FormataNumeroSQL(v.CodigoEmpresa));
    // Added after the company condition because the list may end in an ORDER BY.
    for (const QString &l : *condicoes)
        AdicionaComandoSQL(l);
    dmLog()->OpenQuery(&dmLog()->Query(QStringLiteral("CORREIO")), &cds, true, v.BancoLog, true, -1);
}

// Searches only mail the user sent or received, whoever the user is; the wider search is reached
// through Enter in Edit1.
void TFCORREIOLOC::analisacorreio() { Pesquisa(false); }

void TFCORREIOLOC::Edit1Confirmado()
{
    Pesquisa(UsuarioVeTodoCorreio(Variaveis().NomeUsuario));
    // With the focus on the grid, a second Enter opens the current row.
    DBGrid1->setFocus();
}

bool TFCORREIOLOC::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && o == Edit1) {
        // Digits only (typed or pasted) while searching by number.
        const QString filtro = cbbFiltro->currentText();
        // This is a substring test, and an empty string is contained in any string, hence the
        // separate check. "CONTROLE" passes; "TITULO" does not, and its validator is removed.
        const bool numero = !filtro.isEmpty() && QStringLiteral("CONTROLE, PEDIDO").contains(filtro);
        Edit1->setValidator(numero ? FDigitos : nullptr);
    }
    if (e->type() == QEvent::FocusOut && (o == cbbFiltro || o == cbbPeriodo || o == cbbTIPOCORREIO)) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        // Switching windows or opening a drop-down list also takes the focus away, but the user
        // has not left the box, so its value is not checked yet.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            Ui::Guarded([o] { ValidaComboBox(static_cast<QWidget *>(o)); });
    }
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (o == Edit1 && enter) {
            Ui::Guarded([this] { Edit1Confirmado(); });
            return true;
        }
        // Esc steps back from the grid to the text; a further Esc there reaches FormKeyDown and
        // closes the form. Returning true keeps this first one from doing both.
        if (o == DBGrid1 && k == Qt::Key_Escape) {
            Edit1->setFocus();
            return true;
        }
        if (o == DBGrid1 && enter) {
            Ui::Guarded([this] { DBGrid1Confirmado(); });
            return true;
        }
    }
    return TFormTelaPadrao::eventFilter(o, e);
}

// Esc on the form closes it, whichever control has the focus (the grid's own Esc comes first).
bool TFCORREIOLOC::FormKeyDown(QWidget *, QKeyEvent *e)
{
    if (e->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TFCORREIOLOC::DBGrid1Confirmado()
{
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    // The set may be closed here, as after a refused number, or hold no rows; either way there is
    // no current row to open.
    if (!cds.Active() || cds.IsEmpty())
        return;
    // A PEDIDOWEB message is not opened in the reader: the form closes with that row current, as
    // on a double click.
    if (Rtl::Trim(cds.FieldByName(QStringLiteral("TIPOCORREIO")).AsString()) == QLatin1String("PEDIDOWEB")) {
        close();
        return;
    }
    // Owned by the application, not by this form: freed here once it closes.
    std::unique_ptr<TFCORREIOVER> leitor = std::make_unique<TFCORREIOVER>();
    FCORREIOVER = leitor.get();
    // The reader shows the row from its own set, filled before it opens, while the grid keeps the
    // search result.
    ClonaRegistro(cds, leitor->CORREIOCDS);
    Ui::ShowModal(*leitor);
}

// Close, Esc and the double click all pass through here, since QDialog turns a close into reject.
// The columns are saved before the base ends the dialog.
void TFCORREIOLOC::done(int r)
{
    Ui::Guarded([this] { SalvaColunasGrid(*DBGrid1, ArquivoGrade); });
    TFormTelaPadrao::done(r);
}
