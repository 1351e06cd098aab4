// The main window as a user sees it, read from grabs: the pictures of the order actions, the header
// by kind of user, the catalogue grids' columns and the contrast of the orders page's texts.
#include "../pedidos/PedidosMenuFixture.h"
#include "DBGridVyr.h"
#include "Tarvondo.FrameGridProdutosBase.h"
#include "UiGrab.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QToolButton>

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
