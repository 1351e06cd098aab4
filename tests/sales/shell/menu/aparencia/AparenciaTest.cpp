// The main window as a user sees it, read from grabs: the pictures of the order actions, the header
// by kind of user, the catalogue grids' columns and the contrast of the orders page's texts.
#include "../pedidos/PedidosMenuFixture.h"
#include "DBGridVyr.h"
#include "Tarvondo.Catalogo.h"
#include "Tarvondo.FrameGridProdutosBase.h"
#include "UiGrab.h"
#include "LinhaTest.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <utility>

namespace {
// The row panel of the order whose number is shown.
QWidget *Linha(TF_MENU &m, int aNumero)
{
    for (int i = 0; i < m.DBCtrlGridPedidos->RowCount(); ++i) {
        QWidget *p = m.DBCtrlGridPedidos->Painel(i);
        auto *num = p->findChild<QLabel *>(QStringLiteral("PED_NUMDBText"));
        if (p->isVisible() && num->text().toInt() == aNumero) return p;
    }
    return nullptr;
}
}  // namespace

class AparenciaTest : public PedidosMenuTest {
protected:
    // The orders page listing an unsent order and a sent one, all orders shown.
    TF_MENU &PaginaPedidos(int &aPendente, int &aEnviado)
    {
        TF_MENU &m = Iniciado();
        aPendente = Pedido(2);
        aEnviado = Pedido(1);
        Enviado(aEnviado, 0, 901, "Faturado");
        m.resize(1366, 768);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        Filtro(m.rbTodosPedidos);
        QApplication::processEvents();
        return m;
    }
};

// "Enviar" and "Editar" of an unsent order, "Atualizar" of a sent one: each its picture, drawn,
// over its whole caption.
TEST_F(AparenciaTest, TheOrderActionsShowAPictureOverTheirCaption)
{
    int pendente = 0, enviado = 0;
    TF_MENU &m = PaginaPedidos(pendente, enviado);
    struct Caso {
        int Numero;
        const char *Botao, *Legenda;
    };
    for (const Caso &c : {Caso{pendente, "ImageEnviarPedido", "Enviar"}, Caso{pendente, "ImageEditarPedido", "Editar"},
                          Caso{enviado, "ImageAtualizarPedido", "Atualizar"}}) {
        SCOPED_TRACE(c.Botao);
        QWidget *linha = Linha(m, c.Numero);
        ASSERT_TRUE(linha);
        auto *b = linha->findChild<QToolButton *>(QString::fromLatin1(c.Botao));
        ASSERT_TRUE(b && b->isVisibleTo(linha));
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.Legenda));
        EXPECT_GE(TestUi::TintaDaFigura(*b), b->iconSize().width() * b->iconSize().height() / 32);
        // The caption whole under the picture.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width());
        EXPECT_LE(b->iconSize().height() + b->fontMetrics().height() + 4, b->height());
    }
}

// For a customer user the header closes up where the customers entry would be: no empty slot shows
// between the pictures, from a grab of the header.
TEST_F(AparenciaTest, TheHeaderHasNoEmptySlotForAnyKindOfUser)
{
    for (const char *tipo : {"vendedor", "cliente"}) TestLinha::Rodar(tipo, [&] {
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        FUsuario = BackendPeer::Vendedor();
        if (std::string(tipo) == "cliente") FUsuario.Identificacao["tipoUsuario"] = "cliente";
        TF_MENU &m = Iniciado();
        m.resize(1366, 768);
        QApplication::processEvents();
        QWidget *cabecalho = m.vUser->parentWidget();
        EXPECT_EQ(m.painelImagemCliente->isVisible(), std::string(tipo) == "vendedor");
        // The pictures' strip: columns holding some drawing, from the first entry to the last.
        std::vector<QWidget *> paineis;
        for (QWidget *p : cabecalho->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (p->objectName().startsWith(QLatin1String("painelImagem")) && p->isVisible()) paineis.push_back(p);
        ASSERT_EQ(paineis.size(), std::string(tipo) == "vendedor" ? 11u : 10u);
        const QImage imagem = cabecalho->grab().toImage();
        const QColor fundo = imagem.pixelColor(2, 2);
        int vazio = 0, maiorVazio = 0, ultima = 0;
        for (QWidget *p : paineis) ultima = std::max(ultima, p->geometry().right());
        for (int x = paineis.front()->x(); x <= ultima; ++x) {
            bool tinta = false;
            for (int y = 8; y < 56 && !tinta; ++y) tinta = TestUi::Contraste(fundo, imagem.pixelColor(x, y)) >= 1.5;
            vazio = tinta ? 0 : vazio + 1;
            maiorVazio = std::max(maiorVazio, vazio);
        }
        EXPECT_LT(maiorVazio, 48) << "an empty slot in the header";
        // The user's texts follow the last entry.
        EXPECT_LT(m.vUser->x() - ultima, 32);
    });
}

namespace {
// Products in promotion today and registered today, with descriptions of the full 60 characters.
std::vector<QString> ProdutosLongos()
{
    std::vector<QString> r;
    const char *descricoes[] = {"JUNTA DO CABECOTE MOTOR VOLKSWAGEN GOL G5 G6 1.0 8V FLEX TOT",
                                "PASTILHA DE FREIO DIANTEIRA CERAMICA FIAT PALIO SIENA STRADA",
                                "AMORTECEDOR"};
    for (int i = 0; i < 3; ++i)
        r.push_back(QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_MAR, PRO_UNI, PRO_EMB, PRO_SIT, PRO_NBM, PRO_PVN, "
                                   "PRECOPROMOCAO, PRO_DTC, STATUS, INICIOPROMOCAO, FINALPROMOCAO) VALUES (%1, 'KIT-EMBR-VW-GOL-%1', "
                                   "'%2', 'MARCA %1', 'PC', 12, '060', '87083090', 10, 1234.5, CURRENT_DATE, 'ATIVO', "
                                   "CURRENT_DATE - 1, CURRENT_DATE + 1)")
                        .arg(900 + i)
                        .arg(QString::fromLatin1(descricoes[i])));
    return r;
}

}  // namespace

// The promotions and launches grids use their whole page; descriptions, codes and brands show whole,
// the description taking the room left, on a laptop's screen and a large one.
TEST_F(AparenciaTest, PromotionsAndLaunchesShowWholeTextsAcrossTheirPage)
{
    TF_MENU &m = Iniciado();
    Exec(ProdutosLongos());
    m.CarregarListas();
    struct Caso {
        TPaginaPrincipal Pagina;
        TDBGridVyr *Grade;
    };
    for (const Caso &c : {Caso{TPaginaPrincipal::TabSheetPROMOCAO, m.DBGridPRODUTOSPROMOCAO},
                          Caso{TPaginaPrincipal::TabSheetLACAMENTOS, m.DBGridPRODUTOSLACAMENTOS}}) {
        SCOPED_TRACE(c.Grade->objectName().toStdString());
        m.AtivarTabSheeet(c.Pagina);
        for (const QSize tamanho : {QSize(1366, 768), QSize(1920, 1040)}) TestLinha::Rodar(tamanho.width(), [&] {
            m.resize(tamanho);
            QApplication::processEvents();
            EXPECT_GE(c.Grade->width(), m.Pagina(c.Pagina)->width() - 24) << "the grid spans its page";
            TestUi::ColunasInteiras(*c.Grade, true);
        });
    }
}

namespace {
// The product grid's shown columns, left to right: title, place and width in the viewport.
struct TColunaMostrada {
    QString Titulo;
    int Esquerda, Largura, Precisa;  // Precisa: what the header needs to draw the title whole
};
std::vector<TColunaMostrada> ColunasMostradas(TDBGridVyr &g)
{
    std::vector<TColunaMostrada> r;
    const QHeaderView *h = g.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (g.isColumnHidden(c)) continue;
        r.push_back({g.model()->headerData(c, Qt::Horizontal).toString(), g.columnViewportPosition(c), g.columnWidth(c),
                     h->sectionSizeHint(c)});
    }
    return r;
}
}  // namespace

// With the room for it the product grid's designed description is as wide as the longest description
// listed, and no wider.
TEST_F(AparenciaTest, TheProductGridShowsWholeDescriptions)
{
    TF_MENU &m = Iniciado();
    Exec(ProdutosLongos());
    m.PesquisaPadraoProdutos(true);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    m.resize(2048, 1080);
    QApplication::processEvents();
    TDBGridVyr &g = *m.GridProdutos()->DBGrid();
    const int secao = g.SectionOf(g.ColumnByFieldName(QStringLiteral("PRO_DES")));
    QFont negrito = g.font();
    negrito.setBold(true);
    int maior = 0;
    for (int r = 0; r < g.model()->rowCount(); ++r) {
        const QString d = g.model()->index(r, secao).data().toString();
        EXPECT_LE(QFontMetrics(negrito).horizontalAdvance(d) + 8, g.columnWidth(secao)) << S(d);
        maior = std::max(maior, QFontMetrics(negrito).horizontalAdvance(d));
    }
    EXPECT_LE(g.columnWidth(secao), maior + 16);
    const std::vector<TColunaMostrada> colunas = ColunasMostradas(g);
    EXPECT_LE(colunas.back().Esquerda + colunas.back().Largura, g.viewport()->width());
}

// Each new list re-fits the description with no resize in between: long descriptions after short
// ones widen it to their longest, short ones after long ones take it back. Lists of one row each, so
// that not even the row numbers' width resizes the grid; read as soon as the list has come, and
// again once the events have run.
TEST_F(AparenciaTest, EachNewListReFitsTheDescription)
{
    TF_MENU &m = Iniciado();
    Exec(ProdutosLongos());
    m.PesquisaPadraoProdutos(true);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    m.resize(2048, 1080);
    QApplication::processEvents();
    TDBGridVyr &g = *m.GridProdutos()->DBGrid();
    const int secao = g.SectionOf(g.ColumnByFieldName(QStringLiteral("PRO_DES")));
    const int desenho = std::max(QFontMetrics(g.font()).horizontalAdvance(QStringLiteral("Descrição")) + 5, 100);
    QFont negrito = g.font();
    negrito.setBold(true);
    // Searched as a user does; short: the fixture's "PECA n", long: one of 60 characters.
    const auto pesquisar = [&](const char *texto) {
        m.EditProLocaliza1()->setText(QString::fromLatin1(texto));
        QTest::keyClick(m.EditProLocaliza1(), Qt::Key_Return);
    };
    m.ComboBoxOpcPesq->setCurrentText(Catalogo::ParteDescricao);
    pesquisar("PECA 12");
    QApplication::processEvents();
    const struct {
        const char *Nome, *Texto;
        bool Longas;
    } pesquisas[] = {{"long after short", "CABECOTE", true}, {"short after long", "PECA 12", false}};
    for (const auto &p : pesquisas) TestLinha::Rodar(p.Nome, [&] {
        const auto ajustada = [&](const char *quando) {
            SCOPED_TRACE(quando);
            ASSERT_EQ(g.model()->rowCount(), 1);
            const QString d = g.model()->index(0, secao).data().toString();
            ASSERT_TRUE(d.contains(QString::fromLatin1(p.Texto))) << S(d);
            const int largura = QFontMetrics(negrito).horizontalAdvance(d);
            EXPECT_EQ(largura > desenho, p.Longas);
            EXPECT_LE(largura + 8, g.columnWidth(secao)) << S(d) << " is cut";
            EXPECT_LE(g.columnWidth(secao), std::max(desenho, largura + 16)) << "wider than the list needs";
        };
        const QSize grade = g.viewport()->size();
        pesquisar(p.Texto);
        ASSERT_EQ(g.viewport()->size(), grade) << "the list resized the grid";
        ajustada("as the list comes");
        QApplication::processEvents();
        ajustada("once the events have run");
    });
}

// On a 1280 pixels wide screen the description gives up its room to the other columns of the design
// (down to its designed width), for a representative and for a customer user: the columns before the
// grid's edge show their titles whole; those after it are behind the scroll bar, the description no
// wider than its design.
TEST_F(AparenciaTest, OnA1280PixelsScreenTheDescriptionLeavesTheOtherColumnsTheirRoom)
{
    struct Caso {
        const char *Tipo;
        QStringList Inteiras;  // the columns the grid holds whole at that size
    };
    const Caso casos[] = {
        {"vendedor",
         {"Código", "Marca", "Descrição", "Preço", "Preço promoção", "Preço pacote", "Embalagem", "Estoque", "Und"}},
        {"cliente",
         {"Código", "Marca", "Descrição", "Preço à vista", "Preço a prazo", "Preço promoção", "Preço pct. à vista",
          "Preço pct. a prazo", "Embalagem"}},
    };
    bool produtos = false;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.Tipo);
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        FUsuario = BackendPeer::Vendedor();
        if (std::string(caso.Tipo) == "cliente") FUsuario.Identificacao["tipoUsuario"] = "cliente";
        TF_MENU &m = Iniciado();
        if (!std::exchange(produtos, true)) Exec(ProdutosLongos());
        m.PesquisaPadraoProdutos(true);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        m.resize(1280, 720);
        QApplication::processEvents();
        TDBGridVyr &g = *m.GridProdutos()->DBGrid();
        const std::vector<TColunaMostrada> colunas = ColunasMostradas(g);
        ASSERT_GE(colunas.size(), static_cast<size_t>(caso.Inteiras.size()));
        for (int i = 0; i < caso.Inteiras.size(); ++i) {
            const TColunaMostrada &c = colunas[i];
            SCOPED_TRACE(S(c.Titulo));
            EXPECT_EQ(c.Titulo, caso.Inteiras[i]);
            EXPECT_GE(c.Precisa, QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(c.Titulo));
            EXPECT_LE(c.Precisa, c.Largura);
            EXPECT_LE(c.Esquerda + c.Largura, g.viewport()->width()) << "behind the grid's edge";
        }
        // The description at its designed width: the others need more than the grid's width.
        const int descricao = g.columnWidth(g.SectionOf(g.ColumnByFieldName(QStringLiteral("PRO_DES"))));
        EXPECT_EQ(descricao, std::max(QFontMetrics(g.font()).horizontalAdvance(QStringLiteral("Descrição")) + 5, 100));
    }
}

// Texts of the orders page against their background, from grabs: the item legend and the send date's
// caption on the current row (the highlight) and on the others, at least 4.5 to 1.
TEST_F(AparenciaTest, LegendAndSendCaptionsReadAgainstTheirBackground)
{
    int pendente = 0, enviado = 0;
    TF_MENU &m = PaginaPedidos(pendente, enviado);
    // Each caption reads against what is behind it, also as its thin strokes blend (black on red does
    // not); its colour shows beside it.
    const std::pair<const char *, QColor> legendas[] = {
        {"legItensReserva", QColor(192, 220, 192)}, {"legOnline", QColor(0, 255, 0)}, {"legOffline", QColor(255, 0, 0)}};
    for (const auto &[nome, cor] : legendas) {
        auto *l = m.PanelLegendasItens->findChild<QLabel *>(QString::fromLatin1(nome));
        ASSERT_TRUE(l && l->isVisible()) << nome;
        SCOPED_TRACE(S(l->text()));
        EXPECT_GE(TestUi::ContrasteNaGrade(*l, l->rect()), 4.5);
        EXPECT_GE(TestUi::ContrasteMedioNaGrade(*l, l->rect()), 4.5);
        auto *amostra = m.PanelLegendasItens->findChild<QWidget *>(QString::fromLatin1(nome) + QStringLiteral("Cor"));
        EXPECT_TRUE(amostra && TestUi::SameColor(TestUi::PixelAt(*m.PanelLegendasItens, amostra->geometry().center()), cor));
    }
    // Each order current in turn: its row highlighted, the other plain.
    for (const int atual : {pendente, enviado}) {
        ASSERT_TRUE(m.PED()->Locate(QStringLiteral("PED_NUM"), atual));
        m.DBCtrlGridPedidos->Atualizar();
        QApplication::processEvents();
        for (const int numero : {pendente, enviado}) {
            QWidget *linha = Linha(m, numero);
            ASSERT_TRUE(linha);
            auto *rotulo = linha->findChild<QLabel *>(QStringLiteral("labelDataEnvio"));
            SCOPED_TRACE(S(rotulo->text()) + (numero == atual ? " on the current row" : " on another row"));
            EXPECT_EQ(rotulo->text(), numero == enviado ? QStringLiteral("Data envio") : QStringLiteral("Aguardando envio"));
            const QRect area(rotulo->pos(), QSize(rotulo->fontMetrics().horizontalAdvance(rotulo->text()) + 2, rotulo->height()));
            EXPECT_GE(TestUi::ContrasteNaGrade(*linha, area), 4.5);
        }
    }
}
