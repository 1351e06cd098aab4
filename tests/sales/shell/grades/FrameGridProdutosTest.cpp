// The product grid frames on an in-memory catalogue, in real widgets on the offscreen platform, with
// the user's configuration folder in a temporary folder.
#include "DBGridVyr.h"
#include "Ds.DataSet.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.FrameGridProdutosCliente.h"
#include "Tarvondo.FrameGridProdutosRepresentante.h"
#include "Tarvondo.FrameGridProdutosVenda.h"
#include "Tarvondo.Sessao.h"
#include "UiTest.h"
#include "Utils.SalvaDefinicaoComponentes.h"
#include "LinhaTest.h"

#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using TFabrica = std::function<TFrameGridProdutos *(QWidget *)>;

// The factory hands its argument on as the constructor argument, so a frame made by Iniciar gets
// FJanela there. Having one function type for the three frame classes lets the tests loop over
// kinds in a table.
template <class T>
TFabrica Fabrica()
{
    return [](QWidget *p) { return new T(p); };
}

// Keeps the order of the layout, so comparing two of these lists checks the position of the
// columns as well as their presence.
QStringList CamposDe(const TLayoutColunas &l)
{
    QStringList r;
    for (const auto &c : l)
        r << c.Campo;
    return r;
}

// One catalogue row: how many days ago it came in, its promotion and its flags.
struct TLinha {
    // Goes into PRO_FAB and doubles as the name of the case in the colour test.
    const char *Fab;
    // Subtracted from today to give PRO_DTC: 60 means a product registered sixty days ago.
    int DiasCadastro;
    // When false, both promotion dates stay unwritten in the row and the two offsets below are
    // ignored.
    bool Promocao;
    // Negative is the past: -2 and 5 make a promotion that began two days ago and ends in five,
    // while 0 and 0 make one that lasts just today.
    int InicioPromocao, FimPromocao;  // days from today
    // Flags as the catalogue texts hold them: "S" or "N" for PRODESC, "SIM" or "NAO" for
    // SAIUDELINHA.
    const char *Prodesc, *Saiu;
};

// Each test loads FDados with Carregar, builds a frame with Iniciar and compares what the grid
// shows with the layout files on disk. The folder and the data set live as long as the test, while
// the frame can be replaced, so calling Iniciar again plays a second run of the program that finds
// the files the first one left.
class FrameGridProdutosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        // The folder is redirected before a frame exists, because initialising a frame already
        // reads and writes layout files there.
        FConfigAnterior = qgetenv("XDG_CONFIG_HOME");
        // setenv copies the text, so the temporary byte array may go at the end of the statement.
        setenv("XDG_CONFIG_HOME", FConfig.path().toUtf8().constData(), 1);
        // Iniciar gives every frame this size. CorCelula reads pixels from the viewport, so the
        // cells it samples must fall inside it.
        FJanela.resize(1800, 400);
    }
    // A variable that was not set comes back as an empty one, which the XDG rules treat as not
    // set.
    void TearDown() override { setenv("XDG_CONFIG_HOME", FConfigAnterior.constData(), 1); }

    // The fields are the union of what the three kinds show, plus PRODESC, SAIUDELINHA and the
    // three dates, which have no column and serve the row colours. Prices and stock are texts
    // here.
    static void Campos(TDataSet &ds)
    {
        for (const char *c : {"PRO_FAB", "PRO_MAR", "PRO_DES", "PRO_PVN", "PRECOPROMOCAO", "PRO_PACOTE", "PRO_EMBE",
                              "ESTOQUE", "PRO_UNI", "PRO_NBM", "PRO_SIT", "PRO_ALIQUOTA_INTERNA", "STATUS", "CODIGO",
                              "PRODESC", "SAIUDELINHA", "PRECO_LIQ_AVISTA", "PRECO_LIQ_APRAZO", "PRECO_PCT_LIQ_AVISTA",
                              "PRECO_PCT_LIQ_APRAZO", "PRO_PVN_AJUS", "PRO_PACOTE_AJUS"})
            ds.AddFieldDef(QString::fromLatin1(c), TFieldType::ftString, 20);
        for (const char *c : {"PRO_DTC", "INICIOPROMOCAO", "FINALPROMOCAO"})
            ds.AddFieldDef(QString::fromLatin1(c), TFieldType::ftDate);
    }

    // An empty list still defines the fields, which is enough for tests about columns alone. The
    // definitions are added on each call, so a test calls this once.
    void Carregar(const std::vector<TLinha> &linhas)
    {
        Campos(FDados);
        // Read once, so that all rows count their days from the same date.
        const TDateTime hoje = Rtl::Date();
        FDados.LoadRows([&](TRowWriter &w) {
            for (const TLinha &l : linhas) {
                const int fab = FDados.FieldByName(QStringLiteral("PRO_FAB")).Index();
                w.SetString(fab, QString::fromLatin1(l.Fab));
                w.SetString(FDados.FieldByName(QStringLiteral("PRO_DES")).Index(), QStringLiteral("Peça"));
                w.SetString(FDados.FieldByName(QStringLiteral("PRODESC")).Index(), QString::fromLatin1(l.Prodesc));
                w.SetString(FDados.FieldByName(QStringLiteral("SAIUDELINHA")).Index(), QString::fromLatin1(l.Saiu));
                // A date is a number of days, so plain subtraction moves it: today minus 61 is the
                // first day that no longer counts as new in the colour test.
                w.SetDouble(FDados.FieldByName(QStringLiteral("PRO_DTC")).Index(), hoje - l.DiasCadastro);
                if (l.Promocao) {
                    w.SetDouble(FDados.FieldByName(QStringLiteral("INICIOPROMOCAO")).Index(), hoje + l.InicioPromocao);
                    w.SetDouble(FDados.FieldByName(QStringLiteral("FINALPROMOCAO")).Index(), hoje + l.FimPromocao);
                }
                // Closes the row; the values set above belong to it until here.
                w.Post();
            }
        });
    }

    // A frame of the kind made and initialised on the catalogue, as a new start of the program.
    TFrameGridProdutos *Iniciar(const TFabrica &fabrica = Fabrica<TFrameGridProdutosRepresentante>(),
                                TTipoGridProdutos tipo = TTipoGridProdutos::Produtos)
    {
        // Null on the first call, which delete accepts. The old frame goes before the new one
        // reads the folder, and pointers taken from it, such as its header or columns, are dead
        // from here on.
        delete FFrame;
        FFrame = fabrica(&FJanela);
        FFrame->resize(FJanela.size());
        // FDados is passed by address and outlives the frame, so rows and fields loaded before a
        // second start are still there.
        FFrame->InicializarGrid(FSessao, tipo, &FDados);
        return FFrame;
    }

    void Mostrar()
    {
        // Needed by the tests that depend on painting, focus or real header sizes. A failed ASSERT
        // in this helper leaves the helper alone; the calling test goes on with the failure
        // recorded.
        FJanela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FJanela));
    }

    // What the live grid shows now, as against Arquivo, which reads what was saved. The tests
    // compare the two.
    TLayoutColunas Layout() const { return TFrameGridProdutos::LayoutAtual(*FFrame->DBGrid()); }
    static TLayoutColunas Arquivo(const QString &nome)
    {
        // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a
        // value. After a failed read the caller gets whatever the layout holds.
        TLayoutColunas l;
        EXPECT_TRUE(TFrameGridProdutos::LerLayout(nome, l)) << nome.toStdString();
        return l;
    }

    QColor CorCelula(int linha, const char *campo)
    {
        TDBGridVyr &g = *FFrame->DBGrid();
        // The column is looked up by field, so the result does not depend on where the user moved
        // it.
        const QModelIndex i = g.model()->index(linha, g.DataSetModel()->ColumnOf(QString::fromLatin1(campo)));
        // The grab paints the viewport there and then, which NarrowColumnWidenedToItsTitle relies
        // on.
        const QImage img = g.viewport()->grab().toImage();
        const QRect r = g.visualRect(i);
        return img.pixelColor(r.left() + 1, r.bottom() - 1);  // clear of the text
    }

    // Declared before FSessao, whose initialiser asks for its path. The folder is removed with the
    // fixture.
    QTemporaryDir FConfig;
    QByteArray FConfigAnterior;
    TDadosSessao FSessao{FConfig.path()};
    TDataSet FDados;
    // Declared after FDados, so it is destroyed first and the data set still exists while the
    // window goes.
    QWidget FJanela;
    TFrameGridProdutos *FFrame = nullptr;
};

// ---------------------------------------------------------------------------------------------

TEST_F(FrameGridProdutosTest, EachKindHasItsColumnsAndLayoutName)
{
    // These two lists run in parallel: the title at a position belongs to the field at the same
    // position. They are appended to the columns of each kind.
    const QStringList comuns = {"PRO_EMBE", "ESTOQUE", "PRO_UNI", "PRO_NBM", "PRO_SIT", "PRO_ALIQUOTA_INTERNA", "STATUS", "CODIGO"};
    const QStringList titulosComuns = {"Embalagem", "Estoque", "Und", "NCM", "Trib. ICMS", "Aliq.interna", "Status", "Código Quva"};
    const struct {
        TFabrica Fabrica;
        TTipoGridProdutos Tipo;
        const char *Nome;
        QStringList Campos, Titulos;
    } casos[] = {
        {Fabrica<TFrameGridProdutosCliente>(), TTipoGridProdutos::Produtos, "DBGridPROCliente",
         QStringList{"PRO_FAB", "PRO_MAR", "PRO_DES", "PRECO_LIQ_AVISTA", "PRECO_LIQ_APRAZO", "PRECOPROMOCAO",
                     "PRECO_PCT_LIQ_AVISTA", "PRECO_PCT_LIQ_APRAZO"} + comuns,
         QStringList{"Código", "Marca", "Descrição", "Preço à vista", "Preço a prazo", "Preço promoção",
                     "Preço pct. à vista", "Preço pct. a prazo"} + titulosComuns},
        {Fabrica<TFrameGridProdutosRepresentante>(), TTipoGridProdutos::Produtos, "DBGridPRORepresentante",
         QStringList{"PRO_FAB", "PRO_MAR", "PRO_DES", "PRO_PVN", "PRECOPROMOCAO", "PRO_PACOTE"} + comuns,
         QStringList{"Código", "Marca", "Descrição", "Preço", "Preço promoção", "Preço pacote"} + titulosComuns},
        {Fabrica<TFrameGridProdutosVenda>(), TTipoGridProdutos::Produtos, "DBGridPROVenda",
         QStringList{"PRO_FAB", "PRO_MAR", "PRO_DES", "PRO_PVN_AJUS", "PRO_PACOTE_AJUS"} + comuns,
         QStringList{"Código", "Marca", "Descrição", "Preço venda", "Preço pacote"} + titulosComuns},
    };
    Carregar({});
    for (const auto &caso : casos) {
        // Each kind runs twice, for the products and for the similar ones. The second name comes
        // from the first: DBGridPROCliente becomes DBGridPROCSCliente.
        for (const auto &[tipo, nome] : {std::pair{TTipoGridProdutos::Produtos, QString::fromLatin1(caso.Nome)},
                                         std::pair{TTipoGridProdutos::Similares,
                                                   QString::fromLatin1(caso.Nome).replace("DBGridPRO", "DBGridPROCS")}}) {
            SCOPED_TRACE(nome.toStdString());
            Iniciar(caso.Fabrica, tipo);
            EXPECT_EQ(FFrame->NomeGrid(), nome);
            EXPECT_EQ(FFrame->DBGrid()->objectName(), QStringLiteral("DBGrid"));
            EXPECT_EQ(FFrame->DBGrid()->toolTip(),
                      QStringLiteral("Pressione a tecla [Enter] para incluir o produto selecionado ao pedido."));
            EXPECT_TRUE(FFrame->DBGrid()->ReadOnly());
            QStringList titulos;
            for (const auto &c : Layout())
                titulos << c.Titulo;
            EXPECT_EQ(CamposDe(Layout()), caso.Campos);
            EXPECT_EQ(titulos, caso.Titulos);
            // Stock is a text in the catalogue; only the customer's grid puts it on the right.
            EXPECT_EQ(FFrame->DBGrid()->ColumnByFieldName(QStringLiteral("ESTOQUE"))->Alignment(),
                      caso.Nome == std::string("DBGridPROCliente") ? int(Qt::AlignRight) : 0);
            EXPECT_TRUE(QFile::exists(TSalvaDefinicaoComponentes::Pasta() + "/" + nome + "Padrao.columns"));
        }
    }
}

TEST_F(FrameGridProdutosTest, FirstRunWritesTheDesignAndUsesIt)
{
    Carregar({});
    Iniciar();
    // A start writes the design file but no user file; that one appears when a layout is saved.
    EXPECT_FALSE(QFile::exists(FFrame->ArquivoUsuario()));
    EXPECT_EQ(FFrame->ArquivoUsuario(), TSalvaDefinicaoComponentes::Pasta() + "/DBGridPRORepresentante.columns");
    EXPECT_EQ(FFrame->ArquivoPadrao(), TSalvaDefinicaoComponentes::Pasta() + "/DBGridPRORepresentantePadrao.columns");
    const TLayoutColunas desenho = Arquivo(FFrame->ArquivoPadrao());
    EXPECT_EQ(desenho, Layout());
    const QFontMetrics fm(FFrame->DBGrid()->font());
    // The title's width plus 5 pixels, with 100 as the floor: a title of 60 pixels gives 100, one
    // of 120 gives 125.
    for (const auto &c : desenho)
        EXPECT_EQ(c.Largura, std::max(fm.horizontalAdvance(c.Titulo) + 5, 100)) << c.Campo.toStdString();
    EXPECT_FALSE(FFrame->ColunasProdutoCustomizadas());

    // The design file is written at every start, whatever it held.
    ASSERT_TRUE(TFrameGridProdutos::GravarLayout(FFrame->ArquivoPadrao(), {{"PRO_FAB", "X", 7, true}}));
    Iniciar();
    EXPECT_EQ(Arquivo(FFrame->ArquivoPadrao()), desenho);
}

// A user layout is used when it has every column of the design; otherwise, or when the file cannot
// be read, it is deleted and the design is used.
TEST_F(FrameGridProdutosTest, UserLayoutKeptOnlyWhenWhole)
{
    Carregar({});
    Iniciar();
    const TLayoutColunas desenho = Layout();
    // Reversed, the layout starts with CODIGO and ends with PRO_FAB. The new width and the hidden
    // column show that these are restored too, not just the order.
    TLayoutColunas invertido(desenho.rbegin(), desenho.rend());
    invertido.front().Largura = 333;
    invertido.back().Visivel = false;
    TLayoutColunas curto(desenho.begin(), desenho.end() - 1);
    // Without this the short layout would differ from the design in its missing column alone; a
    // width carried over from it would now show.
    curto.front().Largura = 250;
    // Saved by a version with another price column: as many columns, one of this design missing.
    TLayoutColunas antigo = invertido;
    // Position 3 of the reversed layout is PRO_SIT. The count stays at 14 with PRO_SIT gone, so
    // comparing the number of columns would not notice.
    antigo[3] = {QStringLiteral("PRO_PRECO_ANTIGO"), QStringLiteral("Preço antigo"), 120, true};

    const struct {
        const char *Nome;
        std::function<void(const QString &)> Gravar;
        bool Mantido;
        TLayoutColunas Esperado;
    } casos[] = {
        {"whole layout, reordered", [&](const QString &f) { TFrameGridProdutos::GravarLayout(f, invertido); }, true, invertido},
        {"one column fewer", [&](const QString &f) { TFrameGridProdutos::GravarLayout(f, curto); }, false, desenho},
        {"a column of another version", [&](const QString &f) { TFrameGridProdutos::GravarLayout(f, antigo); }, false, desenho},
        {"cut file",
         [&](const QString &f) {
             // Half of a valid file, as a write that stopped midway would leave it.
             TFrameGridProdutos::GravarLayout(f, invertido);
             QFile arq(f);
             ASSERT_TRUE(arq.open(QIODevice::ReadWrite));
             arq.resize(arq.size() / 2);
         },
         false, desenho},
        {"not a layout",
         [&](const QString &f) {
             QFile arq(f);
             ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
             // Well-formed JSON whose field name is a number, so the content has to be checked and
             // not just the syntax.
             arq.write("{\"colunas\": [{\"campo\": 12}]}");
         },
         false, desenho},
    };
    for (const auto &caso : casos) TestLinha::Rodar(caso.Nome, [&] {
        // The path comes from the frame still alive, and the new frame made next uses the same
        // one.
        caso.Gravar(FFrame->ArquivoUsuario());
        Iniciar();
        EXPECT_EQ(QFile::exists(FFrame->ArquivoUsuario()), caso.Mantido);
        EXPECT_EQ(Layout(), caso.Esperado);
        EXPECT_EQ(Arquivo(FFrame->ArquivoPadrao()), desenho);
        // The kept layout would otherwise be found by the next start.
        QFile::remove(FFrame->ArquivoUsuario());
    });
}

TEST_F(FrameGridProdutosTest, ResizingSavingAndCancelling)
{
    Carregar({});
    Iniciar();
    Mostrar();
    // This header belongs to the first frame and must not be used after the second Iniciar below,
    // which deletes that frame.
    QHeaderView *h = FFrame->DBGrid()->horizontalHeader();
    const TLayoutColunas desenho = Layout();
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Fixed);

    FFrame->AtivarRedimensionamentoGrid();
    EXPECT_TRUE(FFrame->RedimensionandoColunas());
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Interactive);
    // The user drags the third column to 260 pixels and the first to the end.
    h->resizeSection(2, 260);
    // moveSection takes visual positions. With PRO_FAB gone from the front, PRO_DES slides from
    // position 2 to 1, where the saved layout is checked.
    h->moveSection(0, h->count() - 1);
    FFrame->SalvarColunas();
    EXPECT_TRUE(FFrame->ColunasProdutoCustomizadas());
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Fixed);
    TLayoutColunas salvo = Arquivo(FFrame->ArquivoUsuario());
    EXPECT_EQ(salvo, Layout());
    ASSERT_EQ(salvo.size(), desenho.size());
    EXPECT_EQ(salvo.back().Campo, QStringLiteral("PRO_FAB"));
    EXPECT_EQ(salvo[1].Campo, QStringLiteral("PRO_DES"));
    EXPECT_EQ(salvo[1].Largura, 260);

    // Cancelling after a save in this run: back to the design, the user's file gone.
    FFrame->AtivarRedimensionamentoGrid();
    // The cancel undoes the saved layout too, because this same frame saved it.
    FFrame->DesativarRedimensionamentoGrid();
    EXPECT_FALSE(FFrame->RedimensionandoColunas());
    EXPECT_FALSE(FFrame->ColunasProdutoCustomizadas());
    EXPECT_FALSE(QFile::exists(FFrame->ArquivoUsuario()));
    EXPECT_EQ(Layout(), desenho);

    // Saved in one run, cancelled in the next without saving: the file and its layout stay.
    FFrame->AtivarRedimensionamentoGrid();
    h->resizeSection(2, 270);
    FFrame->SalvarColunas();
    salvo = Layout();
    // The new frame has saved nothing itself, which is what makes the cancel below keep the file.
    Iniciar();
    Mostrar();
    EXPECT_EQ(Layout(), salvo);
    FFrame->AtivarRedimensionamentoGrid();
    FFrame->DesativarRedimensionamentoGrid();
    EXPECT_FALSE(FFrame->RedimensionandoColunas());
    EXPECT_TRUE(QFile::exists(FFrame->ArquivoUsuario()));
    EXPECT_EQ(Layout(), salvo);
    // The columns can still be dragged after a cancel, until a layout is saved.
    EXPECT_EQ(FFrame->DBGrid()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(FrameGridProdutosTest, SavingIntoAnUnwritableFolderRaises)
{
    Carregar({});
    Iniciar();
    FFrame->AtivarRedimensionamentoGrid();
    // A folder with the file's own name makes opening it for writing fail whatever rights the user
    // running the test has.
    QDir().mkpath(FFrame->ArquivoUsuario());  // a folder where the file should go
    EXPECT_THROW(FFrame->SalvarColunas(), Exception);
    // The failed save must not mark the columns as customised.
    EXPECT_FALSE(FFrame->ColunasProdutoCustomizadas());
}

// The main window opens its lists after making the frames: widths set before the fields exist hold.
TEST_F(FrameGridProdutosTest, WidthsHoldWhenTheDataSetOpensLater)
{
    // No Carregar yet: the data set has no fields, and the widths must come from the design alone.
    Iniciar();
    const TLayoutColunas desenho = Arquivo(FFrame->ArquivoPadrao());
    ASSERT_FALSE(desenho.empty());
    for (const auto &c : desenho)
        EXPECT_GE(c.Largura, 100);
    Carregar({{"A1", 400, false, 0, 0, "N", "NAO"}});
    // The same data set is given again now that it has fields, and the layout must come through
    // unchanged.
    FFrame->DBGrid()->SetDataSet(&FDados);
    Mostrar();
    EXPECT_EQ(Layout(), desenho);
}

TEST_F(FrameGridProdutosTest, RowColoursByPrecedence)
{
    // The rows overlap on purpose. SAIU is also new, on promotion and marked "S", yet takes the
    // colour of SAIUDELINHA; DESC beats the promotion, and the promotion beats new. The limits
    // count as inside: 60 days is still new and 61 is not, and a promotion from today to today is
    // running.
    const struct {
        TLinha Linha;
        // An invalid colour means the row has none of its own.
        QColor Cor;
    } casos[] = {
        {{"NOVO", 10, false, 0, 0, "N", "NAO"}, QColor(192, 220, 192)},
        {{"NOVO60", 60, false, 0, 0, "N", "NAO"}, QColor(192, 220, 192)},
        {{"PROMO", 400, true, -2, 5, "N", "NAO"}, QColor(255, 255, 0)},
        {{"SOHOJE", 400, true, 0, 0, "N", "NAO"}, QColor(255, 255, 0)},
        {{"NOVOPROMO", 5, true, -1, 1, "N", "NAO"}, QColor(255, 255, 0)},
        {{"VENCIDA", 400, true, -10, -1, "N", "NAO"}, QColor()},
        {{"FUTURA", 400, true, 1, 10, "N", "NAO"}, QColor()},
        {{"DESC", 5, true, -1, 1, "S", "NAO"}, QColor(254, 61, 61)},
        {{"SAIU", 5, true, -1, 1, "S", "SIM"}, QColor(191, 255, 0)},
        {{"VELHO", 61, false, 0, 0, "N", "NAO"}, QColor()},
    };
    // An extra row 0 to hold the current cell, so that its highlight does not touch the rows under
    // test. Case i is therefore at row i + 1.
    std::vector<TLinha> linhas{{"PRIMEIRA", 400, false, 0, 0, "N", "NAO"}};
    for (const auto &c : casos)
        linhas.push_back(c.Linha);
    Carregar(linhas);
    Iniciar();
    Mostrar();
    TDBGridVyr &g = *FFrame->DBGrid();
    g.setCurrentIndex(g.model()->index(0, 0));
    g.clearFocus();
    for (size_t i = 0; i < std::size(casos); ++i) TestLinha::Rodar(casos[i].Linha.Fab, [&] {
        const int linha = static_cast<int>(i) + 1;
        // Rows without a colour keep the zebra of the grid's common drawing.
        const QColor esperada = casos[i].Cor.isValid() ? casos[i].Cor : (linha % 2 == 0 ? QColor(224, 221, 225) : Qt::white);
        // Two columns far apart, to show that the colour covers the row and not one cell.
        EXPECT_EQ(CorCelula(linha, "PRO_DES"), esperada);
        EXPECT_EQ(CorCelula(linha, "STATUS"), esperada);
    });

    // The focused cell is teal over the promotion, but the range's colour wins over the focus.
    g.setFocus();
    // Focus arrives through the event loop, so it is awaited before reading the colour that
    // depends on it.
    ASSERT_TRUE(TestUi::WaitFor([&] { return g.hasFocus(); }));
    const int colDes = g.DataSetModel()->ColumnOf(QStringLiteral("PRO_DES"));
    // Row 3 is PROMO, and row 9 further down is SAIU.
    g.setCurrentIndex(g.model()->index(3, colDes));
    EXPECT_EQ(CorCelula(3, "PRO_DES"), QColor(0, 128, 128));
    EXPECT_EQ(CorCelula(3, "STATUS"), QColor(255, 255, 0));
    g.setCurrentIndex(g.model()->index(9, colDes));
    EXPECT_EQ(CorCelula(9, "PRO_DES"), QColor(191, 255, 0));
}

TEST_F(FrameGridProdutosTest, NarrowColumnWidenedToItsTitle)
{
    Carregar({{"A1", 400, false, 0, 0, "N", "NAO"}});
    Iniciar();
    Mostrar();
    TCheckColumn *c = FFrame->DBGrid()->ColumnByFieldName(QStringLiteral("PRECOPROMOCAO"));
    c->SetWidth(12);
    // The returned colour is dropped; the widening happens while the cell is painted.
    CorCelula(0, "PRECOPROMOCAO");  // painting the cell
    EXPECT_EQ(c->Width(), QFontMetrics(FFrame->DBGrid()->font()).horizontalAdvance(QStringLiteral("Preço promoção")) + 5);
}

}  // namespace

namespace {

// Every title of the grid shows whole in its header section, in the header's own (bold) font.
void TitulosInteiros(TDBGridVyr &g)
{
    QHeaderView *h = g.horizontalHeader();
    // Goes through the columns of the grid and asks for the section of each, so moved columns are
    // measured against their own title.
    for (int i = 0; i < g.ColumnCount(); ++i) {
        TCheckColumn *c = g.Columns(i);
        const int secao = g.SectionOf(c);
        ASSERT_GE(secao, 0);
        SCOPED_TRACE(c->Title().toStdString());
        QStyleOptionHeader op;
        // Takes the header's state and style, then the title and the font metrics are set by hand
        // so the style computes the room this very text needs, margins included.
        op.initFrom(h);
        op.text = c->Title();
        op.fontMetrics = QFontMetrics(h->font());
        const QSize precisa = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &op, QSize(), h);
        EXPECT_GE(h->sectionSize(secao), precisa.width());
    }
}

}  // namespace

// The rule is checked on all three kinds, since their price titles differ in length.
TEST_F(FrameGridProdutosTest, EveryTitleShowsWhole)
{
    Carregar({{"A1", 400, false, 0, 0, "N", "NAO"}});
    for (const TFabrica &f : {Fabrica<TFrameGridProdutosCliente>(), Fabrica<TFrameGridProdutosRepresentante>(),
                              Fabrica<TFrameGridProdutosVenda>()}) {
        Iniciar(f);
        SCOPED_TRACE(FFrame->NomeGrid().toStdString());
        Mostrar();
        TitulosInteiros(*FFrame->DBGrid());
    }
}
