/*
 * Runs a search dialog: it builds a SELECT from table, join and filter parts, opens it on
 * ZQueryLoc and shows the rows in a grid until one is accepted. ZQueryLoc must be set before the
 * dialog is shown, and DefineCampos supplies the searchable fields. FormShow reads the table's
 * columns, restores saved settings and opens the query. The chosen caption leads through CdsCampos
 * to field name and type; PreparaEdit shapes the edit by the type, and Pesquisa rebuilds Clausula
 * and reopens the query.
 */
#include "uLocalizaPadrao.h"

#include "DBGridVyr.h"
#include "Rtl.SysUtils.h"
#include "U_DMZ.h"
#include "U_FUNCOES.Formularios.h"
#include "U_FUNCOES.Grade.h"
#include "Ui.Controls.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// --- the statement -------------------------------------------------------------------------------

QStringList ComparacoesLocaliza()
{
    // The position of each text is its meaning: LinhaComparacao switches on the combo index 0 to
    // 7, and FormClose saves that index. Reordering or inserting an entry affects both, so this
    // list and the switch must be edited together.
    return {QStringLiteral("começa com;"),      QStringLiteral("contém;"),   QStringLiteral("igual a;"),
            QStringLiteral("maior ou igual a;"), QStringLiteral("maior que;"), QStringLiteral("menor ou igual a;"),
            QStringLiteral("menor que;"),        QStringLiteral("termina com;")};
}

// Builds the complete condition line, WHERE included, which is why it must come first among the
// conditions in SQLLocaliza. With index 3, field CLI.CODIGO and TextBD giving 10, the result is
// "WHERE CLI.CODIGO >= 10". An index outside 0 to 7, such as -1 for no selection, gives an empty
// text, which SQLLocaliza later treats as no condition.
QString LinhaComparacao(const QString &campo, int indice, TEditVyr &valor)
{
    QString c;
    switch (indice) {
    case 0: c = QStringLiteral("LIKE ") + valor.AsComeca(); break;
    case 1: c = QStringLiteral("LIKE ") + valor.AsContem(); break;
    case 2: c = QStringLiteral("= ") + valor.TextBD(); break;
    case 3: c = QStringLiteral(">= ") + valor.TextBD(); break;
    case 4: c = QStringLiteral("> ") + valor.TextBD(); break;
    case 5: c = QStringLiteral("<= ") + valor.TextBD(); break;
    case 6: c = QStringLiteral("< ") + valor.TextBD(); break;
    case 7: c = QStringLiteral("LIKE ") + valor.AsTermina(); break;
    default: return QString();
    }
    return QStringLiteral("WHERE ") + campo + QLatin1Char(' ') + c;
}

// Join fields follow the main field list, so they need a leading comma: "CID.NOME" becomes ",
// CID.NOME". Text that already starts with one is returned unchanged, which lets FormShow,
// Pesquisa and SQLLocaliza each apply this without doubling the comma.
QString NormalizaCamposJuncao(const QString &campos)
{
    const QString t = Rtl::Trim(campos);
    if (t.isEmpty() || t.startsWith(QLatin1Char(',')))
        return campos;
    return QStringLiteral(", ") + campos;
}

namespace {
bool Preenchida(const QStringList &l) { return !Rtl::Trim(l.join(QStringLiteral("\r\n"))).isEmpty(); }
}  // namespace

// For table CLI with Clausula "WHERE CLI.NOME = 'ANA'", OcultaInativos on and one filter "CLI.UF =
// 'SP'", the conditions become that WHERE line, then "AND COALESCE(CLI.STATUS,'') <> 'INATIVO'",
// then "AND (CLI.UF = 'SP')". Values are concatenated as given, so they must arrive already in SQL
// form.
QStringList SQLLocaliza(const TConsultaLocaliza &c)
{
    QStringList l;
    l << QStringLiteral("SELECT ") +
             (Rtl::Trim(c.CamposTabela).isEmpty() ? c.NomeTabela + QStringLiteral(".*") : c.CamposTabela);
    if (!Rtl::Trim(c.CamposJUncao).isEmpty())
        l << NormalizaCamposJuncao(c.CamposJUncao);
    l << QStringLiteral("FROM ") + c.NomeTabela;
    if (Preenchida(c.Juncao))
        l << c.Juncao;
    bool onde = false;
    // The first condition opens with WHERE and later ones with AND; onde remembers which.
    // Parentheses keep a filter such as "A = 1 OR B = 2" from loosening the conditions around it,
    // since AND binds tighter than OR.
    auto condicao = [&](const QString &texto, bool parenteses) {
        const QString abre = onde ? QStringLiteral("AND ") : QStringLiteral("WHERE ");
        l << (parenteses ? abre + QLatin1Char('(') + texto + QLatin1Char(')') : abre + texto);
        onde = true;
    };
    if (Preenchida(c.Clausula)) {
        l << c.Clausula;
        onde = true;
    }
    if (Preenchida(c.FiltroFixo))
        condicao(c.FiltroFixo.join(QStringLiteral("\r\n")), true);
    // COALESCE makes a null STATUS count as active; a bare comparison with null would drop those
    // rows.
    if (!c.SoColunas && c.OcultaInativos)
        condicao(QStringLiteral("COALESCE(") + c.NomeTabela + QStringLiteral(".STATUS,'') <> 'INATIVO' "), false);
    if (c.MultiEmpresa)
        condicao(c.NomeTabela + QStringLiteral(".EMPCODIGO = ") + c.Empresa, false);
    if (!c.SoColunas)
        for (const QString &f : c.Filtros)
            condicao(f, true);
    if (c.SoColunas)
        l << (c.Sgbd == tBDMySQL ? QStringLiteral("LIMIT 0") : QStringLiteral("ROWS 0"));
    return l;
}

// --- the form ------------------------------------------------------------------------------------

namespace {

QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto, int x, int y)
{
    return Ui::Caption(pai, nome, texto, x, y, Ui::WindowsFont(QStringLiteral("Tahoma"), 8));
}

}  // namespace

TFormLocalizaPadrao::TFormLocalizaPadrao(QWidget *parent) : TFormTelaPadrao(parent)
{
    setObjectName(QStringLiteral("FormLocalizaPadrao"));
    setWindowTitle(QStringLiteral("Localizar"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(800, 600);
    resize(800, 600);

    // In-memory table of the searchable fields. The caption index must exist and be selected
    // before LocalizaCaption is used, because FindKey looks its value up in the current index.
    CdsCampos.AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 35);
    CdsCampos.AddFieldDef(QStringLiteral("COLUNA"), TFieldType::ftString, 35);
    CdsCampos.AddFieldDef(QStringLiteral("CAPTION"), TFieldType::ftString, 35);
    CdsCampos.AddFieldDef(QStringLiteral("TIPOCAMPO"), TFieldType::ftInteger);
    CdsCampos.CreateDataSet();
    CdsCampos.AddIndex(QStringLiteral("I01"), QStringLiteral("CAPTION"), TIndexOption::ixCaseInsensitive);
    CdsCampos.SetIndexName(QStringLiteral("I01"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(2);

    LabelCaption = Ui::Make<QLabel>(this, QStringLiteral("LabelCaption"));
    LabelCaption->setAlignment(Qt::AlignCenter);
    QFont fc = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);
    fc.setBold(true);
    LabelCaption->setFont(fc);
    Ui::SetTextColor(LabelCaption, Rtl::ColorToQColor(clRed));
    LabelCaption->hide();
    raiz->addWidget(LabelCaption);

    auto *topo = new QWidget(this);
    topo->setFixedHeight(50);
    lbl1 = Rotulo(topo, QStringLiteral("lbl1"), QStringLiteral("[F1]Campo"), 8, 4);
    cbbCampos = Ui::Place(Ui::Make<QComboBox>(topo, QStringLiteral("cbbCampos")), 8, 20, 200, 22);
    Label1 = Rotulo(topo, QStringLiteral("Label1"), QStringLiteral("[F2]"), 216, 4);
    cbbTipoFiltro = Ui::Place(Ui::Make<QComboBox>(topo, QStringLiteral("cbbTipoFiltro")), 216, 20, 140, 22);
    cbbTipoFiltro->addItems(ComparacoesLocaliza());
    EditPesquisa = Ui::Make<TEditVyr>(topo, QStringLiteral("EditPesquisa"));
    EditPesquisa->SetName(QStringLiteral("EditPesquisa"));
    EditPesquisa->SetLabelPosition(lpAbove);
    EditPesquisa->SetLabelSpacing(2);
    // A fixed width whatever the field's type, so that the box beside it stays clear of it.
    EditPesquisa->SetRedimensionar(false);
    EditPesquisa->SetBounds(364, 20, 300, 22);
    EditPesquisa->SetCharCase(Ui::ecUpperCase);
    EditPesquisa->SetMaxLength(45);
    EditPesquisa->EditLabel()->SetCaption(QStringLiteral("[F3]Pesquisar por:"));
    checkMostrarInativos = Ui::Place(Ui::Make<QCheckBox>(topo, QStringLiteral("checkMostrarInativos"),
                                                         QStringLiteral("Mostrar inativos")),
                                     670, 22, 126, 18);
    raiz->addWidget(topo);

    DBGrid1 = Ui::Make<TDBGridVyr>(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetZebrar(true);
    DBGrid1->SetCorLinhaSelecionada(clSkyBlue);
    DBGrid1->SetLinhaNegrito(true);
    // Inactive rows in red.
    DBGrid1->OnDesenhaCelula = [this](TCelulaGrid &c) {
        if (!PermiteInativo || !ZQueryLoc)
            return;
        if (TField *f = ZQueryLoc->FindField(QStringLiteral("STATUS")); f && f->AsString().toUpper() == QLatin1String("INATIVO"))
            c.Texto = Rtl::ColorToQColor(clRed);
    };
    raiz->addWidget(DBGrid1, 1);

    painelFiltros = Ui::Make<QWidget>(this, QStringLiteral("painelFiltros"));
    painelFiltros->setFixedHeight(110);
    auto *lf = new QVBoxLayout(painelFiltros);
    lf->setContentsMargins(4, 0, 4, 0);
    painelFiltrosOpc = Ui::Make<QLabel>(painelFiltros, QStringLiteral("painelFiltrosOpc"), QStringLiteral("[F4] Filtros"));
    dbGridFiltrosOpc = Ui::Make<TDBGridVyr>(painelFiltros, QStringLiteral("dbGridFiltrosOpc"));
    lf->addWidget(painelFiltrosOpc);
    lf->addWidget(dbGridFiltrosOpc, 1);
    painelFiltros->hide();
    raiz->addWidget(painelFiltros);

    painelAcoes = Ui::Make<QWidget>(this, QStringLiteral("painelAcoes"));
    auto *la = new QVBoxLayout(painelAcoes);
    la->setContentsMargins(4, 0, 4, 0);
    labelAcoes = Ui::Make<QLabel>(painelAcoes, QStringLiteral("labelAcoes"), QStringLiteral("[F5] Ações relacionadas"));
    flowPanelAcoes = Ui::Make<QWidget>(painelAcoes, QStringLiteral("flowPanelAcoes"));
    auto *fluxo = new QHBoxLayout(flowPanelAcoes);
    fluxo->setContentsMargins(0, 0, 0, 0);
    fluxo->addStretch();
    la->addWidget(labelAcoes);
    la->addWidget(flowPanelAcoes);
    painelAcoes->hide();
    raiz->addWidget(painelAcoes);

    raiz->addWidget(statBarEmp);

    // The activated and clicked signals fire for user input and not when code sets the index or
    // the check, so restoring saved settings in FormShow starts no handler. That is why FormShow
    // calls PreparaEdit itself.
    connect(cbbCampos, &QComboBox::activated, this, [this] { Ui::Guarded([this] { cbbCamposChange(); }); });
    connect(checkMostrarInativos, &QCheckBox::clicked, this, [this] { Ui::Guarded([this] { Pesquisa(true); }); });
    connect(EditPesquisa, &TEditVyr::Entered, this, [this] { EditPesquisa->SetText(QString()); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (ZQueryLoc && ZQueryLoc->Active() && !ZQueryLoc->IsEmpty())
            accept();
    });
    connect(dbGridFiltrosOpc, &TDBGridVyr::CellClick, this,
            [this](TCheckColumn *c) { Ui::Guarded([this, c] { FiltroClick(c); }); });
    for (QComboBox *c : {cbbCampos, cbbTipoFiltro})
        c->installEventFilter(this);
}

TFormLocalizaPadrao::~TFormLocalizaPadrao() = default;

// Replaces the fields in three places: grid columns in the given order, CdsCampos for look-ups,
// and the combo in alphabetical order. A combo position therefore says nothing about the position
// in campos, and look-ups go by caption, so captions need to be distinct.
void TFormLocalizaPadrao::DefineCampos(const std::vector<TCampoLocaliza> &campos)
{
    cbbCampos->clear();
    CdsCampos.EmptyDataSet();
    DBGrid1->ClearColumns();
    QStringList captions;
    for (const TCampoLocaliza &c : campos) {
        DBGrid1->AddColumn(c.Nome)->SetTitle(c.Caption);
        captions << c.Caption;
        CdsCampos.Append();
        CdsCampos.FieldByName(QStringLiteral("NOME")).SetAsString(c.Nome);
        CdsCampos.FieldByName(QStringLiteral("COLUNA")).SetAsString(c.Coluna);
        CdsCampos.FieldByName(QStringLiteral("CAPTION")).SetAsString(c.Caption);
        CdsCampos.FieldByName(QStringLiteral("TIPOCAMPO")).SetAsInteger(static_cast<int>(c.Tipo));
        CdsCampos.Post();
    }
    captions.sort(Qt::CaseInsensitive);  // a sorted list
    cbbCampos->addItems(captions);
}

void TFormLocalizaPadrao::SelecionaCampo(const QString &caption)
{
    const int i = cbbCampos->findText(caption, Qt::MatchFixedString);
    if (i >= 0)
        cbbCampos->setCurrentIndex(i);
}

// Besides answering, it leaves CdsCampos on the matching row; callers read NOME, COLUNA or
// TIPOCAMPO from there straight after a true result.
bool TFormLocalizaPadrao::LocalizaCaption(const QString &caption)
{
    return !caption.isEmpty() && CdsCampos.FindKey({caption});
}

// The flag is set before FormShow runs, so the setup is tried once even if it raises or the form
// is shown again. It also tells done that there are settings worth saving.
void TFormLocalizaPadrao::showEvent(QShowEvent *e)
{
    TFormTelaPadrao::showEvent(e);
    if (!FMostrado) {
        FMostrado = true;
        Ui::Guarded([this] { FormShow(); });
    }
}

// The steps depend on each other: the table's columns decide TabelaMultiEmp and PermiteInativo,
// these shape the statement, the opened statement makes the columns known, and only then is the
// saved layout applied. PreparaEdit follows the restoring of the field because it reads the
// combo's text.
void TFormLocalizaPadrao::FormShow()
{
    if (!ZQueryLoc)
        throw Exception(QStringLiteral("Pesquisa sem consulta."));
    DBGrid1->SetDataSet(ZQueryLoc);
    CarregaPosicaoForm(*this, objectName());
    cbbCampos->setMaxVisibleItems(std::max(10, cbbCampos->count()));
    if (Rtl::Trim(CamposTabela).isEmpty())
        CamposTabela = NomeTabela + QStringLiteral(".*");
    CamposJUncao = NormalizaCamposJuncao(CamposJUncao);
    if (Ui::CanFocus(EditPesquisa))
        EditPesquisa->setFocus(Qt::OtherFocusReason);

    const TTipoSGBD sgbd = F_DMZ() ? F_DMZ()->ChecaSGBD() : tBDFirebird;
    EditPesquisa->SetSGBD(sgbd);
    const QStringList colunas = ColunasDaTabela(NomeTabela);
    TabelaMultiEmp = ColunaNaLista(colunas, QStringLiteral("EMPCODIGO"));
    PermiteInativo = ColunaNaLista(colunas, QStringLiteral("STATUS"));

    if (ZQueryLoc->Active()) {
        // A query handed in already open is run again with its own SQL. The row number is read
        // before reopening and used only if it still exists: row 8 is not restored when the new
        // result has 5 rows.
        const int linha = ZQueryLoc->RecNo();
        AbreSQLDMZ(*ZQueryLoc, ZQueryLoc->SQL());
        if (linha > 0 && linha <= ZQueryLoc->RecordCount())
            ZQueryLoc->SetRecNo(linha);
        if (Ui::CanFocus(DBGrid1))
            DBGrid1->setFocus(Qt::OtherFocusReason);
    } else {
        TConsultaLocaliza c = Consulta(sgbd);
        c.SoColunas = true;
        AbreSQLDMZ(*ZQueryLoc, SQLLocaliza(c));
    }
    // The grid's saved layout once the columns are known.
    CarregaLayoutGrid(*DBGrid1, ArquivoLayout());

    bool ok = false;
    // A saved position must fit the present list: 7 with 5 fields falls back to 0. Without a
    // readable number the current choice stays, which preserves one made by SelecionaCampo; the
    // comparison combo below falls back to 0 instead.
    const int campo = LeConfigForm(*this, cbbCampos->objectName(), 1).toInt(&ok);
    if (ok && campo >= 0)
        cbbCampos->setCurrentIndex(campo < cbbCampos->count() ? campo : 0);
    const int tipo = LeConfigForm(*this, cbbTipoFiltro->objectName(), 1).toInt(&ok);
    cbbTipoFiltro->setCurrentIndex(ok && tipo >= 0 && tipo < cbbTipoFiltro->count() ? tipo : 0);

    PreparaEdit();

    const bool comFiltros = DSFiltros && DSFiltros->Active() && !DSFiltros->IsEmpty();
    if (comFiltros) {
        dbGridFiltrosOpc->SetDataSet(DSFiltros);
        dbGridFiltrosOpc->ClearColumns();
        TCheckColumn *ok = dbGridFiltrosOpc->AddColumn(QStringLiteral("OK"));
        ok->SetCheck(true);
        ok->SetValueAsBoolean(true);
        ok->SetReadOnly(false);
        dbGridFiltrosOpc->AddColumn(QStringLiteral("DESCRICAO"));
    }
    painelFiltros->setVisible(comFiltros);
    painelAcoes->setVisible(flowPanelAcoes->findChildren<QPushButton *>().size() > 0);
}

// Text is the fallback when the caption is unknown. FTipoCampoPesquisa is kept because Pesquisa
// uses it to pick which value of the edit to test for emptiness, so it must agree with the edit's
// own type.
void TFormLocalizaPadrao::PreparaEdit()
{
    FTipoCampoPesquisa = tcTexto;
    if (LocalizaCaption(cbbCampos->currentText()))
        FTipoCampoPesquisa = static_cast<TTipoCampo>(CdsCampos.FieldByName(QStringLiteral("TIPOCAMPO")).AsInteger());
    switch (FTipoCampoPesquisa) {
    case tcTexto:
        EditPesquisa->SetTipoCampo(tcTexto);
        EditPesquisa->SetNumbersOnly(false);
        EditPesquisa->SetTipoMascara(tmNenhuma);
        break;
    case tcDecimal:
        EditPesquisa->SetTipoCampo(tcDecimal);
        EditPesquisa->SetCasasDecimais(2);
        EditPesquisa->SetTipoMascara(tmNenhuma);
        break;
    case tcInteiro:
        EditPesquisa->SetTipoCampo(tcInteiro);
        EditPesquisa->SetCasasDecimais(0);
        EditPesquisa->SetTipoMascara(tmNenhuma);
        break;
    case tcDate:
        EditPesquisa->SetTipoCampo(tcDate);
        EditPesquisa->SetTipoMascara(tmData);
        break;
    case tcDateTime:
        EditPesquisa->SetTipoCampo(tcDateTime);
        EditPesquisa->SetTipoMascara(tmDataHora);
        break;
    default: break;
    }
    EditPesquisa->setMaxLength(45);
    // Empty in the new field's own form: no mask left over from the last one.
    EditPesquisa->SetText(QString());
}

void TFormLocalizaPadrao::cbbCamposChange()
{
    EditPesquisa->EditLabel()->SetCaption(QStringLiteral("[F3]Pesquisar por:"));
    PreparaEdit();
}

TConsultaLocaliza TFormLocalizaPadrao::Consulta(TTipoSGBD sgbd) const
{
    TConsultaLocaliza c;
    c.CamposTabela = CamposTabela;
    c.CamposJUncao = CamposJUncao;
    c.NomeTabela = NomeTabela;
    c.Juncao = Juncao;
    c.Clausula = Clausula;
    c.FiltroFixo = FiltroFixo;
    c.MultiEmpresa = TabelaMultiEmp;
    c.Empresa = TSQL::CV(Variaveis().CodigoEmpresa);
    c.Sgbd = sgbd;
    return c;
}

// Gives the FILTRO text of each ticked row. SQLLocaliza joins them with AND, so two ticked filters
// narrow the result and a row must satisfy both.
QStringList TFormLocalizaPadrao::FiltrosMarcados() const
{
    QStringList r;
    if (!DSFiltros || !DSFiltros->Active() || DSFiltros->IsEmpty())
        return r;
    for (int i = 0; i < DSFiltros->RecordCount(); ++i) {
        const TDataSet::TRowScope linha(*DSFiltros, i);
        if (DSFiltros->FieldByName(QStringLiteral("OK")).AsBoolean())
            r << DSFiltros->FieldByName(QStringLiteral("FILTRO")).AsString();
    }
    return r;
}

// Searches by the current field, comparison and value. bFocoGrid matters only when rows were
// found; an empty result sends the focus back to the edit. Failures inside the try are reported in
// a message and not passed on, so callers carry on afterwards.
void TFormLocalizaPadrao::Pesquisa(bool bFocoGrid)
{
    if (!ZQueryLoc)
        return;
    const Ui::TCursorEspera espera;
    FCampoPesquisa.clear();
    QString coluna;
    if (LocalizaCaption(cbbCampos->currentText())) {
        FCampoPesquisa = CdsCampos.FieldByName(QStringLiteral("NOME")).AsString();
        coluna = CdsCampos.FieldByName(QStringLiteral("COLUNA")).AsString();
    }
    // The previous condition is discarded first, so an empty value lists everything the other
    // filters allow, and a Clausula set from outside lasts only until the first search.
    Clausula.clear();
    bool vazio = false;
    // Emptiness depends on the type. For numbers and dates zero counts as nothing entered, so 0 in
    // a numeric field gives a statement without this condition.
    switch (FTipoCampoPesquisa) {
    case tcTexto: vazio = EditPesquisa->Text().isEmpty(); break;
    case tcDecimal:
    case tcInteiro: vazio = EditPesquisa->Valor().AsDouble() == 0; break;
    case tcDate: vazio = EditPesquisa->Date() == 0; break;
    case tcDateTime: vazio = EditPesquisa->DateTime() == 0; break;
    case tcTime: vazio = EditPesquisa->Time() == 0; break;
    default: break;
    }
    if (!vazio && !Rtl::Trim(FCampoPesquisa).isEmpty())
        Clausula << LinhaComparacao(FCampoPesquisa, cbbTipoFiltro->currentIndex(), *EditPesquisa);

    // True only while a transaction started here is open. One that was already active belongs to
    // the caller and is neither committed nor rolled back here.
    bool propria = false;
    try {
        if (!F_DMZ() || !F_DMZ()->TransacaoAtiva) {
            DMZIniciaTransacao();
            propria = true;
        }
        CamposJUncao = NormalizaCamposJuncao(CamposJUncao);
        TConsultaLocaliza c = Consulta(F_DMZ()->ChecaSGBD());
        c.OcultaInativos = PermiteInativo && !checkMostrarInativos->isChecked();
        c.Filtros = FiltrosMarcados();
        AbreSQLDMZ(*ZQueryLoc, SQLLocaliza(c));
        if (propria) {
            // Reset before the commit, so a commit that raises is not followed by a rollback from
            // the handlers.
            propria = false;
            DMZCommitTransacao();
        }
        if (ZQueryLoc->IsEmpty()) {
            if (Ui::CanFocus(EditPesquisa))
                EditPesquisa->setFocus(Qt::OtherFocusReason);
        } else {
            // COLUNA names the sort field; sorting comes before First so that the cursor lands on
            // the top row of the sorted result.
            if (!Rtl::Trim(coluna).isEmpty())
                ZQueryLoc->SetIndexFieldNames(coluna);
            ZQueryLoc->First();
            if (bFocoGrid && Ui::CanFocus(DBGrid1))
                DBGrid1->setFocus(Qt::OtherFocusReason);
        }
    } catch (const EAbortSilencioso &) {
        if (propria)
            DMZRollbackTransacao();
    } catch (const std::exception &) {
        if (propria)
            DMZRollbackTransacao();
        Mensagem(QStringLiteral("Não foi possível pesquisar.\r\nMotivo: ") + Ui::ExceptionMessage(std::current_exception()),
                 QString(), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0, clRed, true);
    }
}

QPushButton *TFormLocalizaPadrao::AdicionaBotaodeAcao(QAction *aAction)
{
    QFont f = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);
    f.setBold(true);
    auto *b = Ui::FlatButton(flowPanelAcoes, QStringLiteral("btn") + aAction->objectName(), aAction->text(), f,
                             palette().color(QPalette::WindowText));
    const int largura = QFontMetrics(f).horizontalAdvance(QString(aAction->text().size(), QLatin1Char('0'))) +
                        6 * Ui::BorderWidth();
    b->setFixedWidth(largura);
    b->setEnabled(aAction->isEnabled());
    connect(b, &QPushButton::clicked, aAction, &QAction::trigger);
    auto *fluxo = static_cast<QHBoxLayout *>(flowPanelAcoes->layout());
    // Inserts before the trailing stretch: the first button goes to index 0, the second to 1, so
    // buttons stand in the order of the calls.
    fluxo->insertWidget(fluxo->count() - 1, b);
    if (FMostrado)
        painelAcoes->show();
    return b;
}

void TFormLocalizaPadrao::FiltroClick(TCheckColumn *coluna)
{
    if (coluna && coluna->FieldName().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
        Pesquisa(true);
        if (Ui::CanFocus(EditPesquisa))
            EditPesquisa->setFocus(Qt::OtherFocusReason);
    } else if (TCheckColumn *ok = dbGridFiltrosOpc->ColumnByFieldName(QStringLiteral("OK"))) {
        const int s = dbGridFiltrosOpc->SectionOf(ok);
        dbGridFiltrosOpc->setCurrentIndex(dbGridFiltrosOpc->model()->index(dbGridFiltrosOpc->currentIndex().row(), s));
    }
}

// Returns true when the key is consumed. F1 to F5 are handled before the focused control is looked
// at, and F4 and F5 are consumed even if their panel is hidden. Escape in either grid steps back
// to the edit.
bool TFormLocalizaPadrao::FormKeyDown(QWidget *controle, QKeyEvent *e)
{
    const int k = e->key();
    auto foca = [](QWidget *w) {
        if (Ui::CanFocus(w))
            w->setFocus(Qt::OtherFocusReason);
    };
    switch (k) {
    case Qt::Key_F1: foca(cbbCampos); cbbCampos->showPopup(); return true;
    case Qt::Key_F2: foca(cbbTipoFiltro); cbbTipoFiltro->showPopup(); return true;
    case Qt::Key_F3: foca(EditPesquisa); return true;
    case Qt::Key_F4:
        if (painelFiltros->isVisible())
            foca(dbGridFiltrosOpc);
        return true;
    case Qt::Key_F5:
        if (painelAcoes->isVisible())
            if (auto botoes = flowPanelAcoes->findChildren<QPushButton *>(); !botoes.isEmpty())
                foca(botoes.first());
        return true;
    default: break;
    }
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (controle == EditPesquisa && enter) {
        Pesquisa(true);
        return true;
    }
    if (controle == DBGrid1) {
        if (enter) {
            if (ZQueryLoc && ZQueryLoc->Active() && !ZQueryLoc->IsEmpty())
                accept();
            return true;
        }
        if (k == Qt::Key_Escape) {
            foca(EditPesquisa);
            return true;
        }
    }
    if (controle == dbGridFiltrosOpc) {
        if (k == Qt::Key_Space) {
            if (TCheckColumn *ok = dbGridFiltrosOpc->ColumnByFieldName(QStringLiteral("OK"))) {
                // The current row is -1 when no cell is current; max turns that into the first
                // row, so the tick has a target.
                dbGridFiltrosOpc->setCurrentIndex(dbGridFiltrosOpc->model()->index(
                    std::max(0, dbGridFiltrosOpc->currentIndex().row()), dbGridFiltrosOpc->SectionOf(ok)));
                dbGridFiltrosOpc->AlternarMarcacao();
            }
            Pesquisa(true);
            // Pesquisa(true) may have moved the focus to the grid; the edit takes it back, ready
            // for the next value.
            foca(EditPesquisa);
            return true;
        }
        if (enter || k == Qt::Key_Escape) {
            foca(EditPesquisa);
            return true;
        }
    }
    return false;
}

bool TFormLocalizaPadrao::eventFilter(QObject *o, QEvent *e)
{
    // The event type is tested before the cast, which is valid only for a focus event, and
    // isVisible skips a form no longer shown. The event still goes on to the base class.
    if ((o == cbbCampos || o == cbbTipoFiltro) && e->type() == QEvent::FocusOut &&
        Ui::LeavesControl(static_cast<QFocusEvent *>(e)->reason()) && isVisible()) {
        auto *combo = static_cast<QComboBox *>(o);
        Ui::Guarded([combo] { ValidaComboBox(combo); });
    }
    return TFormTelaPadrao::eventFilter(o, e);
}

// Accepting and rejecting a Qt dialog both end here, so settings are saved on either way out.
// FFechado limits this to one save, and FMostrado keeps a form that was not shown from overwriting
// stored settings. Saving precedes the base call, which hides the dialog.
void TFormLocalizaPadrao::done(int r)
{
    if (!FFechado && FMostrado) {
        FFechado = true;
        Ui::Guarded([this] { FormClose(); });
    }
    TFormTelaPadrao::done(r);
}

// Counterpart of the restoring steps in FormShow: object names, layout file and the last argument
// 1 must match there. The field is stored as its position in the sorted combo, not by caption.
void TFormLocalizaPadrao::FormClose()
{
    SalvaPosicaoForm(*this, objectName());
    SalvaColunasGrid(*DBGrid1, ArquivoLayout());
    GravaConfigForm(*this, cbbCampos->objectName(), QString::number(cbbCampos->currentIndex()), 1);
    GravaConfigForm(*this, cbbTipoFiltro->objectName(), QString::number(cbbTipoFiltro->currentIndex()), 1);
}
