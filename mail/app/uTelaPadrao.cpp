/*
 * Gives every derived form a company status bar, keyboard navigation and look-ups of foreign keys
 * typed in TEditVyr controls. A key press reaches eventFilter before its control and goes through
 * FormKeyDown, then FormKeyPress, which may look a key up and move the focus. A look-up builds its
 * statement with SQLChaveEstrangeira, opens it through the shared SQL object and copies the row
 * found into the receiving controls; an empty required key opens the search window instead.
 * EAbortSilencioso means the user has already been told, so whoever catches it stays quiet.
 * Showing the form wires the double clicks, and hiding, closing or destroying it gives back the
 * windows it disabled.
 */
#include "uTelaPadrao.h"

#include "ComboBoxVyr.h"
#include "Rtl.SysUtils.h"
#include "U_DMZ.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "uLocalizaPadrao.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyleOption>
#include <QTextEdit>

namespace {

// Throws when the data module does not exist, so callers can use the reference without testing it.
TF_DMZ &Dmz()
{
    TF_DMZ *m = F_DMZ();
    if (!m)
        throw Exception(QStringLiteral("Módulo de dados não criado."));
    return *m;
}

// A lone zero counts as no key, with or without blanks around it; "00" does not and is looked up.
bool ChaveVazia(const QString &texto)
{
    const QString t = Rtl::Trim(texto);
    return t.isEmpty() || t == QLatin1String("0");
}

QString SemAsterisco(QString s) { return s.remove(QLatin1Char('*')); }

QString RotuloDe(const TEditVyr &e) { return e.EditLabel() ? e.EditLabel()->Caption() : e.objectName(); }

// The form's key look-up: the statement opened on a query of its own.
void AbreChave(TZQuery &q, const QStringList &linhas)
{
    q.Connection = &Dmz().ZConnection;
    AbreSQLDMZ(q, linhas);
}

// Copies the current row into the receivers. A typed key passes combos as false and fills only the
// edits; the search window passes true and fills the combo boxes too. Each return field must be
// among the columns of q.
void PreencheReceptores(const TChaveEstrangeira &ch, const TZQuery &q, bool combos)
{
    for (int i = 0; i < ch.CamposRetorno().Count(); ++i) {
        const TCampoFK &c = ch.CamposRetorno().Items(i);
        if (c.EditReceptor())
            c.EditReceptor()->SetText(q.FieldByName(c.NomeCampo()).AsString());
        if (combos && c.ComboBoxReceptor())
            c.ComboBoxReceptor()->SetValue(q.FieldByName(c.NomeCampo()).AsString());
    }
}

bool EhMemo(const QWidget *w) { return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w); }

bool MemoSomenteLeitura(const QWidget *w)
{
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->isReadOnly();
    return false;
}

// The control that holds the focus for a key event: an editable combo's line edit counts as the combo.
QWidget *ControleDe(QWidget *w)
{
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

}  // namespace

// --- TStatusBarPaineis -------------------------------------------------------------------------

TStatusBarPaineis::TStatusBarPaineis(QWidget *parent) : QWidget(parent) { setAutoFillBackground(true); }

// The last panel takes whatever width is left. With widths 70 and 50 in a bar 400 wide, panel 1
// starts at 70 and gets max(50, 330) = 330, less the one-pixel margin at each side. The index must
// be a valid one, as Panels is read without a check.
QRect TStatusBarPaineis::PanelRect(int i) const
{
    int x = 0;
    for (int k = 0; k < i && k < static_cast<int>(Panels.size()); ++k)
        x += Panels[static_cast<size_t>(k)].Width;
    const bool ultimo = i == static_cast<int>(Panels.size()) - 1;
    const int w = ultimo ? std::max(Panels[static_cast<size_t>(i)].Width, width() - x) : Panels[static_cast<size_t>(i)].Width;
    return QRect(x, 0, w, height()).adjusted(1, 2, -1, -1);
}

QSize TStatusBarPaineis::sizeHint() const { return QSize(200, fontMetrics().height() + 6); }

void TStatusBarPaineis::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i) {
        const TPainel &painel = Panels[static_cast<size_t>(i)];
        const QRect r = PanelRect(i);
        QStyleOptionFrame f;
        f.initFrom(this);
        f.rect = r;
        f.lineWidth = 1;
        f.state |= painel.Raised ? QStyle::State_Raised : QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &f, &p, this);
        if (painel.OwnerDraw && OnDrawPanel) {
            // Saved and restored around the callback, so the font and pen it sets do not carry
            // over to the next panel.
            p.save();
            OnDrawPanel(p, i, r);
            p.restore();
        } else {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(2, 0, -2, 0), int(painel.Alignment | Qt::AlignVCenter), painel.Text);
        }
    }
}

// --- TFormTelaPadrao ---------------------------------------------------------------------------

TFormTelaPadrao::TFormTelaPadrao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTelaPadrao"));
    setWindowTitle(QStringLiteral("Tela"));
    Ui::FillBackground(this, Rtl::ColorToQColor(CorTelaPadrao));

    statBarEmp = Ui::Make<TStatusBarPaineis>(this, QStringLiteral("statBarEmp"));
    statBarEmp->Panels = {{QStringLiteral("Empresa: "), 70, Qt::AlignRight, true, false},
                          {QString(), 50, Qt::AlignLeft, false, true}};
    // The text is copied once, at construction; the bar does not follow a later change of company
    // by itself.
    statBarEmp->Panels[1].Text = Variaveis().CodigoEmpresa + QLatin1Char('-') + Variaveis().DadosEmpresa.NOMERAZAO;
    statBarEmp->OnDrawPanel = [this](QPainter &p, int i, const QRect &r) { statBarEmpDrawPanel(p, i, r); };
    // resizeEvent and FormShow place the bar by its own height, so the height has to be settled
    // here.
    statBarEmp->setFixedHeight(statBarEmp->sizeHint().height());

    // The form sees every key of its controls before they do.
    qApp->installEventFilter(this);
}

TFormTelaPadrao::~TFormTelaPadrao()
{
    qApp->removeEventFilter(this);
    // Covers a form destroyed without a hide or close event, which would otherwise leave the other
    // windows disabled.
    ReabilitaJanelas();
}

// Shifts a message number into Qt's range for user events, which starts at 1000: number 5 becomes
// type 1005.
QEvent::Type TFormTelaPadrao::TipoMensagem(int mensagem) { return QEvent::Type(QEvent::User + mensagem); }

void TFormTelaPadrao::statBarEmpDrawPanel(QPainter &canvas, int painel, const QRect &rect)
{
    const QFont f = statBarEmp->font();
    canvas.setFont(f);
    canvas.setPen(Rtl::ColorToQColor(painel == 1 ? clPurple : clBlack));
    // The left indent equals the font's point size. A font set in pixels reports -1 there, hence
    // the fallback.
    const int pontos = f.pointSize() > 0 ? f.pointSize() : Ui::PointsToPixels(9);
    const QFontMetrics m(f);
    // drawText takes the baseline, not the top, so the ascent is added to bring the text inside
    // the panel.
    canvas.drawText(rect.left() + pontos, rect.top() + 2 + m.ascent(), statBarEmp->Panels[static_cast<size_t>(painel)].Text);
}

// Both messages are taken here without any action; a derived form that reacts to them must do so
// before calling this method.
bool TFormTelaPadrao::event(QEvent *e)
{
    if (e->type() == TipoMensagem(WM_USER_300) || e->type() == TipoMensagem(WM_USER_301)) {
        e->accept();
        return true;
    }
    return QDialog::event(e);
}

void TFormTelaPadrao::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Aligned to the bottom unless a layout of the form places it.
    if (!layout() || layout()->indexOf(statBarEmp) < 0)
        statBarEmp->setGeometry(0, height() - statBarEmp->height(), width(), statBarEmp->height());
}

// Runs at each show event, not just the first, so the steps of FormShow have to bear repeating.
void TFormTelaPadrao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Ui::Guarded([this] { FormShow(); });
}

void TFormTelaPadrao::FormShow()
{
    // Done on showing rather than in the constructor, so that edits created by a derived form's
    // constructor are found as well.
    LigaChavesEstrangeiras();
    if (!layout() || layout()->indexOf(statBarEmp) < 0) {
        statBarEmp->setGeometry(0, height() - statBarEmp->height(), width(), statBarEmp->height());
        statBarEmp->raise();
    }
    if (DesabilitaJanelas && FDesabilitadas.Desabilita(this)) {
        activateWindow();  // to the front
    }
}

void TFormTelaPadrao::LigaChavesEstrangeiras()
{
    for (TEditVyr *e : findChildren<TEditVyr *>()) {
        if (!e->ChaveEstrangeira().Habilitado() || e->property("tvChaveLigada").toBool())
            continue;
        // Marks the edit as wired. Without the mark, each new showing would add a connection and
        // one double click would run the handler several times. An edit whose key is enabled after
        // the showing is wired at the next one.
        e->setProperty("tvChaveLigada", true);
        QPointer<TEditVyr> edit(e);
        connect(e, &TEditVyr::DblClicked, this, [this, edit] {
            if (edit)
                Ui::Guarded([&] {
                    try {
                        // The silent exception ends here because its message has already been
                        // shown; others go on to Ui::Guarded.
                        EditChaveEstrangeiraDblClick(edit);
                    } catch (const EAbortSilencioso &) {
                    }
                });
        });
    }
}

// However the form goes (its close box, accept, reject, done or hide), the windows come back.
void TFormTelaPadrao::hideEvent(QHideEvent *e)
{
    // The windows are enabled before this one disappears, so that the focus has an enabled window
    // to return to.
    ReabilitaJanelas();
    QDialog::hideEvent(e);
}

void TFormTelaPadrao::closeEvent(QCloseEvent *e)
{
    ReabilitaJanelas();
    QDialog::closeEvent(e);
}

// Called on close, on hide and from the destructor, so one closing can get here more than once and
// a repeated call must do no harm.
void TFormTelaPadrao::ReabilitaJanelas() { FDesabilitadas.Reabilita(); }

void TFormTelaPadrao::keyPressEvent(QKeyEvent *e)
{
    // Esc never closes the form; Enter presses only a button the form made its default.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                b->click();
                break;
            }
        // Consumed even when no button qualified, so Enter goes no further than this form.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormTelaPadrao::eventFilter(QObject *o, QEvent *e)
{
    // The filter is installed on the whole application and sees the events of all its objects, so
    // the cheap tests come first.
    if (e->type() != QEvent::KeyPress || !isVisible() || !o->isWidgetType())
        return QDialog::eventFilter(o, e);
    auto *w = static_cast<QWidget *>(o);
    // Once per key: at the control that first gets it, when it belongs to this form.
    QWidget *foco = QApplication::focusWidget();
    // A key that a control ignores is sent on to its parents and passes this filter again;
    // requiring the focused widget stops a second handling. The window test leaves the keys of
    // other forms to their own filters.
    if (w != foco || w->window() != this)
        return QDialog::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    QWidget *controle = ControleDe(w);
    bool tomada = false;
    try {
        // FormKeyPress gets only the keys FormKeyDown declined. Once either returns true, the
        // control never receives the key.
        tomada = FormKeyDown(controle, k);
        if (!tomada)
            tomada = FormKeyPress(controle, k);
    } catch (const EAbortSilencioso &) {
        tomada = true;  // told already: the key does nothing more
    } catch (...) {
        // A failing look-up is said (a key not found is not), and the key does nothing more.
        Ui::ShowExceptionLater(Ui::ExceptionMessage(std::current_exception()));
        tomada = true;
    }
    return tomada || QDialog::eventFilter(o, e);
}

// Hook for derived forms: returning true takes the key from both the navigation and the control.
bool TFormTelaPadrao::FormKeyDown(QWidget *, QKeyEvent *) { return false; }

bool TFormTelaPadrao::FormKeyPress(QWidget *controle, QKeyEvent *e)
{
    auto *fk = qobject_cast<TEditVyr *>(controle);
    const bool chave = fk && fk->ChaveEstrangeira().Habilitado();
    // Tab, with or without Shift, looks the key up first; a key not found keeps the focus.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && chave) {
        // When the key is found, false is returned and Qt moves the focus itself. When it is not,
        // the exception thrown here makes eventFilter consume the Tab, which is what keeps the
        // focus in place.
        EditChaveEstrangeiraExit(fk);
        return false;
    }
    // Tested after Tab, so a form without automatic navigation still looks keys up on Tab, but not
    // on Enter.
    if (DesabilitaNavegacaoAuto)
        return false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool esc = e->key() == Qt::Key_Escape;
    if (!enter && !esc)
        return false;
    // The look-up precedes the move, as its exception must prevent it. Esc navigates without
    // looking the key up.
    if (enter && chave)
        EditChaveEstrangeiraExit(fk);
    const bool memo = EhMemo(controle);
    const bool combo = qobject_cast<QComboBox *>(controle) != nullptr;
    const bool campo = qobject_cast<QLineEdit *>(controle) || qobject_cast<QCheckBox *>(controle) ||
                       qobject_cast<QRadioButton *>(controle);
    // Only Enter is left to an editable memo; Esc still leaves it, and a read-only memo navigates
    // with both.
    if (enter && memo && !MemoSomenteLeitura(controle))
        return false;  // an editable memo keeps Enter for a new line
    if (memo || combo || campo) {
        NavegaTeclado(*controle, enter ? Qt::Key_Return : Qt::Key_Escape, false, true);
        return true;
    }
    // Buttons, grids and other controls keep their Enter and Esc; if they ignore them,
    // keyPressEvent gets them.
    return false;
}

// --- foreign keys --------------------------------------------------------------------------------

QString SQLColunasTabela(const QString &tabela, TTipoSGBD sgbd)
{
    // MySQL already calls the name column Field; the other statement uses an alias to match, so
    // ColunasDaTabela can read both alike.
    if (sgbd == tBDMySQL)
        return QStringLiteral("SHOW COLUMNS FROM ") + tabela;
    // The name is compared exactly as stored, and Firebird stores unquoted names in upper case, so
    // a table given in lower case finds no columns.
    return QStringLiteral("select rdb$field_name as FIELD from rdb$relation_fields where rdb$relation_name= ") +
           Rtl::QuotedStr(tabela);
}

bool ColunaNaLista(const QStringList &colunas, const QString &nome)
{
    for (const QString &c : colunas)
        if (Rtl::Trim(c).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AbreSQLDMZ(TZQuery &q, const QStringList &linhas)
{
    // Called only for its exception, so a missing data module is reported before the SQL object is
    // used.
    Dmz();
    TSQL &sql = *SQLDMZ();
    // The SQL object is shared: each call discards the previous statement, so lines must be added
    // and opened without another call in between.
    sql.Clear();
    for (const QString &l : linhas)
        sql.Add(l);
    sql.Open(q);
}

// Reads through the shared TMP query and replaces whatever rows it held. Without a FIELD column
// the list is empty, which callers take as a table without the column they seek.
QStringList ColunasDaTabela(const QString &tabela)
{
    TF_DMZ &m = Dmz();
    AbreSQLDMZ(m.TMP, {SQLColunasTabela(tabela, m.ChecaSGBD())});
    QStringList r;
    TField *f = m.TMP.FindField(QStringLiteral("FIELD"));
    if (!f)
        return r;
    for (m.TMP.First(); !m.TMP.Eof(); m.TMP.Next())
        r << Rtl::Trim(f->AsString());
    return r;
}

// For table CLIENTES, key CODIGO, value 15, fields NOME and CIDADE and no alias, the lines read
// SELECT, NOME, ",CIDADE", FROM CLIENTES, WHERE CODIGO = 15. No fields at all selects every
// column. ValorBD and Empresa go in as they are, so they must already be SQL literals.
QStringList SQLChaveEstrangeira(const TConsultaChave &c)
{
    const QString prefixo = c.Alias.isEmpty() ? QString() : c.Alias + QLatin1Char('.');
    // Once a table has an alias, its own name can no longer qualify a column, so the company
    // condition uses the alias when there is one.
    const QString origem = c.Alias.isEmpty() ? c.Tabela : c.Alias;
    QStringList l{QStringLiteral("SELECT")};
    if (c.Campos.isEmpty())
        l << prefixo + QLatin1Char('*');
    for (int i = 0; i < c.Campos.size(); ++i)
        l << (i ? QStringLiteral(",") : QString()) + prefixo + c.Campos[i];
    l << QStringLiteral("FROM ") + c.Tabela + (c.Alias.isEmpty() ? QString() : QLatin1Char(' ') + c.Alias);
    l << QStringLiteral("WHERE ") + prefixo + c.CampoChave + QStringLiteral(" = ") + c.ValorBD;
    if (c.MultiEmpresa)
        l << QStringLiteral("AND ") + origem + QStringLiteral(".EMPCODIGO = ") + c.Empresa;
    // The parentheses keep a filter holding OR tied to the key: without them, "A = 1 OR B = 2"
    // would also bring rows with other keys.
    if (!Rtl::Trim(c.FiltroSQL).isEmpty())
        l << QStringLiteral("AND (") + c.FiltroSQL + QLatin1Char(')');
    return l;
}

namespace {

// The alias and the filter exclude each other. A key being typed is looked up with FiltroSQL,
// while CarregaEditsFK uses the alias and no filter, so it also finds a key the filter would now
// reject.
TConsultaChave ConsultaDe(TEditVyr &edit, bool comAlias)
{
    const TChaveEstrangeira &ch = edit.ChaveEstrangeira();
    TConsultaChave c;
    c.Tabela = ch.Tabela();
    c.CampoChave = ch.CampoChave();
    c.ValorBD = edit.TextBD();
    if (comAlias)
        c.Alias = ch.AliasTabela();
    else
        c.FiltroSQL = ch.FiltroSQL();
    for (int i = 0; i < ch.CamposRetorno().Count(); ++i)
        c.Campos << ch.CamposRetorno().Items(i).NomeCampo();
    // The company condition is added only when the table has an EMPCODIGO column. This costs a
    // query on each look-up, and it finishes before the look-up's own statement is loaded into the
    // shared SQL object.
    c.MultiEmpresa = ColunaNaLista(ColunasDaTabela(c.Tabela), QStringLiteral("EMPCODIGO"));
    c.Empresa = TSQL::CV(Variaveis().CodigoEmpresa);
    return c;
}

// Tells the user and takes the focus back, but does not throw: EditChaveEstrangeiraExit stops
// there, while CarregaEditsFK goes on to the next edit.
void NaoEncontrado(TEditVyr &edit)
{
    Mensagem(RotuloDe(edit) + QStringLiteral(" não encontrado."), QString(), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0,
             clBtnFace, true);
    if (Ui::CanFocus(&edit))
        edit.setFocus(Qt::OtherFocusReason);
}

}  // namespace

// A normal return lets the focus move on; EAbortSilencioso means it must stay. An empty key that
// is not required returns at once and leaves the receivers as they were.
void TFormTelaPadrao::EditChaveEstrangeiraExit(TEditVyr *Sender)
{
    if (!Sender || !Sender->ChaveEstrangeira().Habilitado())
        return;
    TChaveEstrangeira &ch = Sender->ChaveEstrangeira();
    if (!ChaveVazia(Sender->Text())) {
        if (ch.Tabela().isEmpty() || ch.CampoChave().isEmpty())
            return;
        TZQuery q(QStringLiteral("ZQueryFK"));
        AbreChave(q, SQLChaveEstrangeira(ConsultaDe(*Sender, false)));
        if (!q.IsEmpty()) {
            PreencheReceptores(ch, q, false);
            return;
        }
        NaoEncontrado(*Sender);
        // Thrown only when the edit can hold the focus; otherwise the key goes on, as there is
        // nowhere to keep the user.
        if (Ui::CanFocus(Sender))
            throw EAbortSilencioso();
        return;
    }
    // Reached with an empty or zero key: a required, editable field opens the search window
    // instead of a message.
    if (Sender->Requerido() && !Sender->ReadOnly()) {
        TZQuery q(QStringLiteral("ZQueryFK"));
        LocalizaRegistroFK(q, *Sender, ch);
    }
}

// Works as a switch: an empty key opens the search, a filled one clears the receivers. The key
// edit itself is emptied only if it is one of them.
void TFormTelaPadrao::EditChaveEstrangeiraDblClick(TEditVyr *Sender)
{
    if (!Sender || !Sender->ChaveEstrangeira().Habilitado() || Sender->ReadOnly())
        return;
    TChaveEstrangeira &ch = Sender->ChaveEstrangeira();
    if (ChaveVazia(Sender->Text())) {
        TZQuery q(QStringLiteral("ZQueryFK"));
        LocalizaRegistroFK(q, *Sender, ch);
        return;
    }
    for (int i = 0; i < ch.CamposRetorno().Count(); ++i) {
        const TCampoFK &c = ch.CamposRetorno().Items(i);
        if (c.EditReceptor())
            c.EditReceptor()->SetText(QString());
        if (c.ComboBoxReceptor())
            c.ComboBoxReceptor()->setCurrentIndex(-1);
    }
}

void TFormTelaPadrao::LocalizaRegistroFK(TZQuery &AQueryFK, TEditVyr &AEditFK, TChaveEstrangeira &AChave)
{
    TFormLocalizaPadrao form(nullptr);
    // The search window names its grid layout file after the object name, so each table keeps a
    // layout of its own, such as FormLocalizaCLIENTES.col.
    form.setObjectName(QStringLiteral("FormLocaliza") + AChave.Tabela());
    form.setWindowTitle(QStringLiteral("Localizar - ") + SemAsterisco(RotuloDe(AEditFK)));
    std::vector<TCampoLocaliza> campos;
    int padrao = -1;
    for (int i = 0; i < AChave.CamposRetorno().Count(); ++i) {
        const TCampoFK &c = AChave.CamposRetorno().Items(i);
        campos.push_back({c.NomeCampo(), c.TituloCampo(), c.TipoCampo(), QString()});  // no column to order by
        // If several fields are marked as the default, the last one wins.
        if (c.PadraoPesquisa())
            padrao = i;
    }
    // The fields must be defined before SelecionaCampo can choose one of them by its title.
    form.DefineCampos(campos);
    if (padrao >= 0)
        form.SelecionaCampo(AChave.CamposRetorno().Items(padrao).TituloCampo());
    // The form only borrows the query, which belongs to the caller and can still be read once the
    // window has closed.
    form.ZQueryLoc = &AQueryFK;
    form.NomeTabela = AChave.Tabela();
    if (!Rtl::Trim(AChave.FiltroSQL()).isEmpty())
        form.FiltroFixo << AChave.FiltroSQL();
    Ui::ShowModal(form);
    // Whatever closed the search, its current row is the answer.
    if (AQueryFK.Active() && !AQueryFK.IsEmpty())
        PreencheReceptores(AChave, AQueryFK, true);
}

// Refreshes the receivers of every enabled key edit on the form, except those sharing the object
// name of aEdit. An empty key clears its receiving edits, but not its combo boxes.
void TFormTelaPadrao::CarregaEditsFK(TEditVyr *aEdit)
{
    for (TEditVyr *e : findChildren<TEditVyr *>()) {
        if (!e->ChaveEstrangeira().Habilitado() || (aEdit && e->objectName() == aEdit->objectName()))
            continue;
        TChaveEstrangeira &ch = e->ChaveEstrangeira();
        if (ChaveVazia(e->Text())) {
            for (int i = 0; i < ch.CamposRetorno().Count(); ++i)
                if (TEditVyr *r = ch.CamposRetorno().Items(i).EditReceptor())
                    r->SetText(QString());
            continue;
        }
        if (ch.Tabela().isEmpty() || ch.CampoChave().isEmpty())
            continue;
        TZQuery q(QStringLiteral("ZQueryFK"));
        AbreChave(q, SQLChaveEstrangeira(ConsultaDe(*e, true)));
        if (!q.IsEmpty())
            PreencheReceptores(ch, q, false);
        else
            NaoEncontrado(*e);  // and the next one
    }
}

// Either returns true or throws; it never returns false. The first empty field found ends the
// check, so the user gets one message at a time.
bool TFormTelaPadrao::VerificaCamposObrigatorios()
{
    auto falha = [](QWidget *controle, const QString &nome) {
        Mensagem(QStringLiteral("O campo ") + nome + QStringLiteral(" deve ser preenchido."),
                 QStringLiteral("Campo obrigatório"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, true);
        if (Ui::CanFocus(controle)) {
            controle->setFocus(Qt::OtherFocusReason);
            if (auto *e = qobject_cast<QLineEdit *>(controle))
                e->selectAll();
        }
        throw EAbortSilencioso();
    };
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *e = qobject_cast<TEditVyr *>(w)) {
            // Disabled edits and those without a field name are skipped even when marked as
            // required.
            if (!e->Requerido() || !e->isEnabled() || Rtl::Trim(e->FieldName()).isEmpty())
                continue;
            bool vazio = false;
            switch (e->TipoCampo()) {
            case tcTexto:
                // With a mask only the digits count, so the mask's own punctuation, as in "(  )
                // -", does not pass for a value.
                vazio = e->TipoMascara() != tmNenhuma ? ExtraiNumeros(e->Text(), false).isEmpty()
                                                      : Rtl::Trim(e->Text()).isEmpty();
                break;
            case tcDecimal:
            // Zero counts as not filled in, so a required number cannot be 0; a date of 0 is
            // treated the same way.
            case tcInteiro: vazio = e->Valor().AsDouble() == 0; break;
            case tcDate: vazio = e->Date() == 0; break;
            default: break;
            }
            if (vazio)
                falha(e, RotuloDe(*e));
        } else if (auto *c = qobject_cast<TComboBoxVyr *>(w)) {
            if (!c->Requerido() || !c->isEnabled() || Rtl::Trim(c->FieldName()).isEmpty())
                continue;
            // Without a title label the field's name stands in.
            if (Rtl::Trim(c->currentText()).isEmpty())
                falha(c, c->LabelTitulo() ? c->LabelTitulo()->text() : c->FieldName());
        }
    }
    return true;
}
