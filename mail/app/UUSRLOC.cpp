/*
 * Turns typed text into a query on the USR data set and shows the result in a grid whose current
 * row is the caller's answer. The first show lists the users that are not inactive and restores
 * the saved column layout. After that, Enter in Edit1 or leaving it runs Edit1Exit, which
 * remembers the last query in FUltima to avoid running it twice. Closing passes through done,
 * which saves the layout again.
 */
#include "UUSRLOC.h"

#include "DBGridVyr.h"
#include "Rtl.SysUtils.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.Grade.h"
#include "U_FUNCOES.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

QPointer<TFUSRLOC> FUSRLOC;

namespace {

// A relative name, so the grid helpers place it in the configuration folder.
const QString ArquivoGrade = QStringLiteral("GRIDUSRLOC.COL");

void Abre(const QStringList &sql)
{
    LimpaComandoSQL();
    for (const QString &l : sql)
        AdicionaComandoSQL(l);
    AbreSQLTabela(QStringLiteral("USR"), QString());
}

}  // namespace

// The text "ANA" becomes the pattern 'ANA%', matching what starts with it. The IS NULL test is
// needed because in SQL a null STATUS compared with <> is not true, and users without a status
// would drop out of the list.
QStringList SqlLocalizaUsuario(bool porGrupo, const QString &texto)
{
    const QString padrao = Rtl::QuotedStr(texto + QLatin1Char('%'));
    if (porGrupo)
        return {QStringLiteral("SELECT * FROM USR WHERE GRUNOME LIKE + ") + padrao,
                QStringLiteral("AND ( STATUS <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO")) +
                    QStringLiteral(" OR  STATUS IS NULL )"),
                QStringLiteral("ORDER BY GRUNOME")};
    return {QStringLiteral("SELECT * FROM USR WHERE NOME LIKE + ") + padrao,
            QStringLiteral("AND (STATUS <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO")) +
                QStringLiteral(" OR  STATUS IS NULL ) "),
            QStringLiteral("ORDER BY NOME")};
}

TFUSRLOC::TFUSRLOC(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FUSRLOC"));
    setWindowTitle(QStringLiteral("FUSRLOC - Localizar usuarios"));
    // The dialog frees itself when closed, so the answer has to be read from the data set, not
    // from its widgets.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(603, 327);
    OPCNOM = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("OPCNOM"), QStringLiteral("Nome")), 8, 8, 80, 17);
    OPCGRU = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("OPCGRU"), QStringLiteral("Grupo")), 96, 8, 80, 17);
    OPCNOM->setChecked(true);
    Edit1 = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("Edit1")), 8, 30, 587, 29);
    Edit1->setToolTip(QStringLiteral("Digite o nome ou grupo e tecle enter"));
    Edit1->setFont(Ui::WindowsFontPx(QStringLiteral("Courier New"), 21));
    Ui::SetTextColor(Edit1, Ui::Color(0xFF0000));
    // textEdited fires for the user's typing but not for setText, so the rewrite does not call
    // itself. setText moves the caret to the end; restoring it lets the user type in the middle of
    // a word.
    connect(Edit1, &QLineEdit::textEdited, Edit1, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = Edit1->cursorPosition();
            Edit1->setText(t.toUpper());
            Edit1->setCursorPosition(pos);
        }
    });
    DBGrid1 = Ui::Place(Ui::Make<TDBGridVyr>(this, QStringLiteral("DBGrid1")), 8, 66, 587, 253);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
    DBGrid1->SetDataSet(&usr);
    // Name and group only: the other columns of USR (the password among them) stay out of sight.
    for (const auto &[campo, titulo] : {std::pair{"NOME", "Nome"}, std::pair{"GRUNOME", "Grupo"}}) {
        TCheckColumn *c = DBGrid1->AddColumn(QString::fromLatin1(campo));
        c->SetTitle(QString::fromLatin1(titulo));
        c->SetWidth(270);
    }
    for (QRadioButton *r : {OPCNOM, OPCGRU})
        connect(r, &QRadioButton::clicked, this, [this] {
            // Forgetting the last query lets the same text be searched again. The rows already
            // listed stay until the next search.
            FUltima.clear();
            Edit1->clear();
            Edit1->setFocus();
        });
    // Comes after SetDataSet because it works on the grid's model.
    PreparaGridPesquisa(*DBGrid1);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { close(); });
    for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(DBGrid1), static_cast<QWidget *>(OPCNOM),
                       static_cast<QWidget *>(OPCGRU)})
        w->installEventFilter(this);
}

TFUSRLOC::~TFUSRLOC() = default;

void TFUSRLOC::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Showing the dialog again after a hide keeps the list and the current row.
    if (!FMostrado) {
        FMostrado = true;
        Ui::Guarded([this] { FormShow(); });
    }
}

void TFUSRLOC::FormShow()
{
    Abre({QStringLiteral("SELECT * FROM USR "),
          QStringLiteral("WHERE ( STATUS <> ") + Rtl::QuotedStr(QStringLiteral("INATIVO")) +
              QStringLiteral(" OR STATUS IS NULL )"),
          QStringLiteral("ORDER BY NOME")});
    // Must precede CarregaColunasGrid, which applies a layout only when its column count equals
    // the grid's.
    DBGrid1->DataSetModel()->RefreshColumns();
    CarregaColunasGrid(*this, *DBGrid1, ArquivoGrade);
    Edit1->setFocus();
}

void TFUSRLOC::Edit1Exit()
{
    const QString texto = Rtl::Trim(Edit1->text());
    if (texto.isEmpty())
        return;
    const QStringList sql = SqlLocalizaUsuario(OPCGRU->isChecked(), texto);
    // Enter searches and then leaves the field: once is enough.
    if (sql == FUltima)
        return;
    Abre(sql);
    // Stored after Abre has returned: if the query raises an error, the same text can be tried
    // again.
    FUltima = sql;
}

bool TFUSRLOC::eventFilter(QObject *o, QEvent *e)
{
    // Switching to another window also takes the focus away, but that must not start a search.
    if (e->type() == QEvent::FocusOut && o == Edit1 &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason)
        Ui::Guarded([this] { Edit1Exit(); });
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (k == Qt::Key_Escape) {
            if (o == DBGrid1)
                Edit1->setFocus();
            else
                close();
            // Consumed here, else QDialog would act on the key itself: Esc would reject the dialog
            // even from the grid, where it should only go back to Edit1.
            return true;
        }
        if (enter) {
            if (o == Edit1) {
                Ui::Guarded([this] { Edit1Exit(); });
                DBGrid1->setFocus();
            } else if (o == DBGrid1) {
                close();
            } else {
                Edit1->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFUSRLOC::done(int r)
{
    Ui::Guarded([this] { SalvaColunasGrid(*DBGrid1, ArquivoGrade); });
    QDialog::done(r);
}
