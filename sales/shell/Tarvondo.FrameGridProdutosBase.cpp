/*
 * Builds the product grid, binds it to a data set, colours its cells by the product's state and
 * keeps its column layout in JSON files. A descendant's constructor calls CriarDBGrid;
 * InicializarGrid must come next, as it sets the layout name, the design and the description's
 * designed width that the other methods rely on. A layout leaves the grid through LayoutAtual and
 * GravarLayout and returns through LerLayout and AplicarLayout. While FLayoutUsuario or
 * FCheckBoxRedimensionarColunas is set, the description's width is not adjusted automatically.
 */
#include "Tarvondo.FrameGridProdutosBase.h"

#include "AjusteColunasGrid.h"
#include "DBGridVyr.h"
#include "Ds.DataSet.h"
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"
#include "Rtl.Graphics.h"
#include "U_FUNCOES.Grade.h"
#include "Ui.Fonts.h"
#include "Utils.SalvaDefinicaoComponentes.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A TColor holds red in its lowest byte, then green, then blue: 65471 is 0x00FFBF, so red is 0xBF
// = 191, green 0xFF = 255 and blue 0.
constexpr TColor CorSaiuDeLinha = 65471;  // RGB 191, 255, 0
constexpr TColor CorProdutoDescontinuado = 4013566;  // RGB 254, 61, 61
constexpr double DiasProdutoNovo = 60;

// The JSON keys are shared by LerLayout and GravarLayout. Changing "campo", "largura" or "colunas"
// makes the saved files unreadable, and InicializarGrid then deletes the user's one.
const QString Campo = QStringLiteral("campo");
const QString Titulo = QStringLiteral("titulo");
const QString Largura = QStringLiteral("largura");
const QString Visivel = QStringLiteral("visivel");
const QString Colunas = QStringLiteral("colunas");

// Every column of the design has its field in the layout.
bool TemTodasAsColunas(const TLayoutColunas &ALayout, const TLayoutColunas &ADesenho)
{
    // Only this direction is tested: a layout with further columns passes too. Case is ignored, so
    // "pro_des" stands for PRO_DES.
    return std::all_of(ADesenho.begin(), ADesenho.end(), [&](const TColunaLayout &d) {
        return std::any_of(ALayout.begin(), ALayout.end(),
                           [&](const TColunaLayout &l) { return l.Campo.compare(d.Campo, Qt::CaseInsensitive) == 0; });
    });
}

}  // namespace

TFrameGridProdutos::TFrameGridProdutos(QWidget *aOwner) : QWidget(aOwner)
{
    // CriarDBGrid adds the grid through layout(), so the layout has to exist before a descendant's
    // constructor goes on.
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
}

// For a customer's main grid FNomeGrid is "DBGridPROCliente", which gives
// "DBGridPROCliente.columns" here and "DBGridPROClientePadrao.columns" for the design. Before
// InicializarGrid the name is still empty.
QString TFrameGridProdutos::ArquivoUsuario() const
{
    return TSalvaDefinicaoComponentes::Pasta() + QLatin1Char('/') + QStringLiteral("%1.columns").arg(FNomeGrid);
}

QString TFrameGridProdutos::ArquivoPadrao() const
{
    return TSalvaDefinicaoComponentes::Pasta() + QLatin1Char('/') + QStringLiteral("%1Padrao.columns").arg(FNomeGrid);
}

// Runs while a descendant is still initialising its FDBGrid, so it works on the local g; DBGrid()
// would return a pointer not set yet.
TDBGridVyr *TFrameGridProdutos::CriarDBGrid(const std::vector<std::pair<QString, QString>> &AColunasPreco)
{
    auto *g = new TDBGridVyr(this);
    g->setObjectName(QStringLiteral("DBGrid"));
    layout()->addWidget(g);
    g->setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 8));
    g->viewport()->setCursor(Qt::PointingHandCursor);
    g->setToolTip(QStringLiteral("Pressione a tecla [Enter] para incluir o produto selecionado ao pedido."));
    g->SetReadOnly(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *h = g->horizontalHeader();
    QFont titulo = Ui::WindowsFont(QStringLiteral("Tahoma"), 8);
    titulo.setBold(true);
    h->setFont(titulo);
    h->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(128, 128, 128); color: white; }"));
    h->setSectionResizeMode(QHeaderView::Fixed);
    // A title click does not sort here: the products page searches by the order its option sets.
    h->setSectionsClickable(false);
    // The order here is the designed order: three fixed columns, the price columns, then eight
    // more, so three price columns make 14. A field added here makes layouts saved without it fail
    // the test in InicializarGrid, which deletes them.
    std::vector<std::pair<QString, QString>> colunas = {{QStringLiteral("PRO_FAB"), QStringLiteral("Código")},
                                                        {QStringLiteral("PRO_MAR"), QStringLiteral("Marca")},
                                                        {QStringLiteral("PRO_DES"), QStringLiteral("Descrição")}};
    colunas.insert(colunas.end(), AColunasPreco.begin(), AColunasPreco.end());
    colunas.insert(colunas.end(), {{QStringLiteral("PRO_EMBE"), QStringLiteral("Embalagem")},
                                   {QStringLiteral("ESTOQUE"), QStringLiteral("Estoque")},
                                   {QStringLiteral("PRO_UNI"), QStringLiteral("Und")},
                                   {QStringLiteral("PRO_NBM"), QStringLiteral("NCM")},
                                   {QStringLiteral("PRO_SIT"), QStringLiteral("Trib. ICMS")},
                                   {QStringLiteral("PRO_ALIQUOTA_INTERNA"), QStringLiteral("Aliq.interna")},
                                   {QStringLiteral("STATUS"), QStringLiteral("Status")},
                                   {QStringLiteral("CODIGO"), QStringLiteral("Código Quva")}});
    for (const auto &[campo, tituloColuna] : colunas)
        g->AddColumn(campo)->SetTitle(tituloColuna);
    return g;
}

int TFrameGridProdutos::LarguraTitulo(const QString &ATitulo) const
{
    return QFontMetrics(DBGrid()->font()).horizontalAdvance(ATitulo) + 5;
}

void TFrameGridProdutos::InicializarGrid(TDadosSessao &ASessao, TTipoGridProdutos ATipo, TDataSet *ADataSource)
{
    // Set only by a save made after this point. A layout read from the file leaves it false, so
    // leaving resizing mode does not delete that file.
    FColunasProdutoCustomizadas = false;
    FNomeGrid = (ATipo == TTipoGridProdutos::Produtos ? QStringLiteral("DBGridPRO") : QStringLiteral("DBGridPROCS")) +
                SufixoNomeGrid();
    FSessao = &ASessao;
    TDBGridVyr &grid = *DBGrid();
    DesenhaLinhaGrid(grid, true, clSkyBlue, clTeal, true);
    grid.OnDesenhaCelula = [this](TCelulaGrid &c) { DesenharCelula(c); };
    grid.SetDataSet(ADataSource);
    // No designed column is narrower than 100 pixels: a title measuring 60 gives 65 and so 100,
    // one measuring 120 gives 125.
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TCheckColumn *c = grid.Columns(i);
        c->SetWidth(std::max(LarguraTitulo(c->Title()), 100));
    }
    // The design has to be captured before a user's layout replaces the columns; it is what
    // DesativarRedimensionamentoGrid goes back to.
    FLayoutPadrao = LayoutAtual(grid);
    FLarguraDescricao = grid.ColumnByFieldName(QStringLiteral("PRO_DES"))->Width();
    // Not being able to write the design file costs nothing here: the design is kept in memory.
    GravarLayout(ArquivoPadrao(), FLayoutPadrao);

    TLayoutColunas usuario;
    const bool existia = QFile::exists(ArquivoUsuario());
    // A file that cannot be read is treated as missing, so that one bad file cannot break every start;
    // one saved by a version whose columns differ would hide a column of this one.
    FLayoutUsuario = existia && LerLayout(ArquivoUsuario(), usuario) && usuario.size() >= FLayoutPadrao.size() &&
                     TemTodasAsColunas(usuario, FLayoutPadrao);
    // Reading alone is not enough for a layout to be used: with a design of 14 columns, a readable
    // file listing 13 is refused and removed like a damaged one.
    if (FLayoutUsuario) {
        AplicarLayout(grid, usuario);
    } else {
        QFile::remove(ArquivoUsuario());
        AplicarLayout(grid, FLayoutPadrao);
    }
    // The unique connection keeps a second call on the same model from measuring twice per reset.
    connect(grid.model(), &QAbstractItemModel::modelReset, this, &TFrameGridProdutos::NovasLinhas, Qt::UniqueConnection);
    grid.viewport()->installEventFilter(this);
    // A reset caused by SetDataSet above came before the connection, so the first adjustment is
    // made by hand.
    NovasLinhas();
}

// The rows' texts are measured once per list, not at every resize of the grid.
void TFrameGridProdutos::NovasLinhas()
{
    // Only marks the width as unknown; AjustarDescricao measures when it needs the value, so under
    // a user's layout the rows are not measured at all.
    FLarguraTextosDescricao = -1;
    AjustarDescricao();
}

bool TFrameGridProdutos::eventFilter(QObject *AObjeto, QEvent *AEvento)
{
    // The filter only listens: the event is passed on, so the grid still handles its own resize.
    if (AEvento->type() == QEvent::Resize && AObjeto == DBGrid()->viewport()) AjustarDescricao();
    return QWidget::eventFilter(AObjeto, AEvento);
}

// In the design the description takes the room the other columns leave, up to its longest text
// listed (100 pixels cut most of them), never less than its designed width: a wide description
// would push the other columns out of a smaller screen. A user's layout, or one being dragged, keeps
// its widths.
void TFrameGridProdutos::AjustarDescricao()
{
    if (FLayoutUsuario || FCheckBoxRedimensionarColunas) return;
    TDBGridVyr &grid = *DBGrid();
    // Looked up at each call, since AplicarLayout clears the columns and adds new ones; a kept
    // pointer would refer to a column no longer in the grid.
    TCheckColumn *descricao = grid.ColumnByFieldName(QStringLiteral("PRO_DES"));
    if (!descricao || grid.SectionOf(descricao) < 0 || !descricao->Visible()) return;
    int outras = 0;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        if (TCheckColumn *c = grid.Columns(i); c != descricao && grid.SectionOf(c) >= 0 && c->Visible()) outras += c->Width();
    const int sobra = grid.viewport()->width() - outras;
    if (FLarguraTextosDescricao < 0) FLarguraTextosDescricao = LarguraNecessaria(grid, descricao);
    // With a designed width of 100 and texts needing 420, 300 free pixels give 300 and 600 give
    // 420. With 40 free, or a negative rest, it stays at 100 and the columns together are wider
    // than the viewport.
    descricao->SetWidth(std::max(FLarguraDescricao, std::min(sobra, FLarguraTextosDescricao)));
}

void TFrameGridProdutos::AtivarRedimensionamentoGrid()
{
    QHeaderView *h = DBGrid()->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionsMovable(true);
    // From here on AjustarDescricao returns early, so a resize of the window does not undo the
    // width being dragged.
    FCheckBoxRedimensionarColunas = true;
}

void TFrameGridProdutos::SalvarColunas()
{
    TDBGridVyr &grid = *DBGrid();
    const TLayoutColunas atual = LayoutAtual(grid);
    // The write comes first: when it fails, the exception leaves the flags, the columns and the
    // movable header as they were, so the user can try again.
    if (!GravarLayout(ArquivoUsuario(), atual))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(ArquivoUsuario()));
    // The columns follow the order the user dragged them into.
    AplicarLayout(grid, atual);
    FColunasProdutoCustomizadas = true;
    FLayoutUsuario = true;
    QHeaderView *h = grid.horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setSectionsMovable(false);
}

void TFrameGridProdutos::DesativarRedimensionamentoGrid()
{
    // Without a save since InicializarGrid the file and the present columns are left alone,
    // including widths dragged but not saved.
    if (FColunasProdutoCustomizadas) {
        QFile::remove(ArquivoUsuario());
        AplicarLayout(*DBGrid(), FLayoutPadrao);
        FColunasProdutoCustomizadas = false;
        FLayoutUsuario = false;
    }
    // Both flags must be settled before AjustarDescricao, which does nothing while either is set.
    FCheckBoxRedimensionarColunas = false;
    AjustarDescricao();
}

void TFrameGridProdutos::SetFocus()
{
    setFocus();
    DBGrid()->setFocus();
}

// Each test overwrites the background, so the last one that holds wins: new product, promotion,
// PRODESC, focus, SAIUDELINHA. A new product on promotion is yellow, and teal when focused, but a
// SAIUDELINHA one keeps its colour even under the focus.
void TFrameGridProdutos::DesenharCelula(TCelulaGrid &ACelula)
{
    TDBGridVyr &grid = *DBGrid();
    TDataSet *ds = grid.DataSet();
    auto campo = [ds](const char *nome) { return ds->FindField(QString::fromLatin1(nome)); };
    if (ds->RecordCount() > 0) {
        const TDateTime hoje = Rtl::Date();
        // The limit is inclusive: a PRO_DTC exactly 60 days back still counts as new, 61 days back
        // does not. A later date than today gives a negative difference and counts too.
        if (TField *f = campo("PRO_DTC"); f && hoje - f->AsDateTime() <= DiasProdutoNovo)
            ACelula.Fundo = Rtl::ColorToQColor(clMoneyGreen);
        // A date of 0 counts as not set, and both must be set. The first and the last day belong
        // to the promotion.
        TField *inicio = campo("INICIOPROMOCAO"), *fim = campo("FINALPROMOCAO");
        if (inicio && fim && inicio->AsDateTime() > 0 && fim->AsDateTime() > 0 && inicio->AsDateTime() <= hoje &&
            hoje <= fim->AsDateTime())
            ACelula.Fundo = Rtl::ColorToQColor(clYellow);
        if (TField *f = campo("PRODESC"); f && f->AsString() == QLatin1String("S"))
            ACelula.Fundo = Rtl::ColorToQColor(CorProdutoDescontinuado);
    }
    if (ACelula.Focada)
        ACelula.Fundo = Rtl::ColorToQColor(clTeal);
    if (TField *f = campo("SAIUDELINHA"); f && f->AsString() == QLatin1String("SIM"))
        ACelula.Fundo = Rtl::ColorToQColor(CorSaiuDeLinha);
    // Widening happens while painting, but only below the title's width; once widened the test
    // fails, so the repaint does not repeat it. A column dragged narrower than its title grows
    // back.
    if (TCheckColumn *c = ACelula.Coluna) {
        const int minima = LarguraTitulo(c->Title());
        if (c->Width() < minima)
            c->SetWidth(minima);
    }
}

TLayoutColunas TFrameGridProdutos::LayoutAtual(const TDBGridVyr &AGrid)
{
    // The shown columns take their slots in the order the user dragged them into; a column whose
    // field has not come yet keeps its slot.
    const QHeaderView *h = AGrid.horizontalHeader();
    std::vector<TCheckColumn *> colunas;
    std::vector<size_t> vagas;
    for (int i = 0; i < AGrid.ColumnCount(); ++i) {
        colunas.push_back(AGrid.Columns(i));
        if (AGrid.SectionOf(colunas.back()) >= 0)
            vagas.push_back(colunas.size() - 1);
    }
    std::vector<TCheckColumn *> mostradas;
    for (size_t v : vagas)
        mostradas.push_back(colunas[v]);
    // SectionOf gives the logical section, which dragging does not change; visualIndex turns it
    // into the place on the screen.
    std::stable_sort(mostradas.begin(), mostradas.end(), [&](TCheckColumn *a, TCheckColumn *b) {
        return h->visualIndex(AGrid.SectionOf(a)) < h->visualIndex(AGrid.SectionOf(b));
    });
    // With columns A, B, C, D where B has no section, the slots are 0, 2 and 3. If the user drags
    // D to the front, the shown order is D, A, C and the result D, B, A, C.
    for (size_t i = 0; i < vagas.size(); ++i)
        colunas[vagas[i]] = mostradas[i];
    TLayoutColunas layout;
    for (TCheckColumn *c : colunas)
        layout.push_back({c->FieldName(), c->Title(), c->Width(), c->Visible()});
    return layout;
}

void TFrameGridProdutos::AplicarLayout(TDBGridVyr &AGrid, const TLayoutColunas &ALayout)
{
    // The alignment is the design's, not the layout's.
    QHash<QString, int> alinhamentos;
    // Collected before ClearColumns, as a layout carries no alignment. Upper-case keys let a field
    // match whatever its case in the file.
    for (int i = 0; i < AGrid.ColumnCount(); ++i)
        alinhamentos.insert(AGrid.Columns(i)->FieldName().toUpper(), AGrid.Columns(i)->Alignment());
    AGrid.ClearColumns();
    for (const TColunaLayout &l : ALayout) {
        TCheckColumn *c = AGrid.AddColumn(l.Campo);
        c->SetAlignment(alinhamentos.value(l.Campo.toUpper()));
        c->SetTitle(l.Titulo);
        c->SetVisible(l.Visivel);
        c->SetWidth(l.Largura);
    }
}

bool TFrameGridProdutos::LerLayout(const QString &AArquivo, TLayoutColunas &ALayout)
{
    QFile f(AArquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value(Colunas).isArray())
        return false;
    // Filled apart from ALayout, which therefore stays untouched when a later entry is refused.
    TLayoutColunas lido;
    for (const QJsonValue &v : doc.object().value(Colunas).toArray()) {
        const QJsonObject o = v.toObject();
        // One entry without a field name or a numeric width refuses the whole file. An empty list
        // passes here and is turned down by the size test in InicializarGrid.
        if (!o.value(Campo).isString() || o.value(Campo).toString().isEmpty() || !o.value(Largura).isDouble())
            return false;
        // A missing "visivel" counts as shown, and a missing "titulo" becomes an empty title.
        lido.push_back({o.value(Campo).toString(), o.value(Titulo).toString(), o.value(Largura).toInt(),
                        o.value(Visivel).toBool(true)});
    }
    ALayout = std::move(lido);
    return true;
}

bool TFrameGridProdutos::GravarLayout(const QString &AArquivo, const TLayoutColunas &ALayout)
{
    QJsonArray colunas;
    for (const TColunaLayout &l : ALayout)
        colunas.append(QJsonObject{{Campo, l.Campo}, {Titulo, l.Titulo}, {Largura, l.Largura}, {Visivel, l.Visivel}});
    // QSaveFile writes to a temporary file and replaces the real one only at commit, so a failed
    // save keeps the former layout. A failed write also makes commit return false, which is why
    // its result is not tested separately.
    QSaveFile f(AArquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(QJsonObject{{Colunas, colunas}}).toJson());
    return f.commit();
}
