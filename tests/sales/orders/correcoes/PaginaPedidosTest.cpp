// The orders page's item rows with the widest values an item has, at the window's normal size.
#include "../../shell/menu/pedidos/PedidosMenuFixture.h"
#include "Vista.h"
#include "LinhaTest.h"

using PaginaPedidosTest = PedidosMenuTest;

TEST_F(PaginaPedidosTest, AnItemRowShowsALongMakersCodeQuantityAndPriceWholeAndApart)
{
    TF_MENU &m = Iniciado();
    // One order is enough: the checks below look only at the first item panel.
    const int n = Pedido(1);
    // Twenty characters of a maker's code, wide capitals among them; a large quantity; a price of
    // three decimals in the millions.
    Exec({QStringLiteral("UPDATE PEDI SET PED_FAB = 'WMX-0986AF0134/BKW22', PED_QTD = 123456, PED_PDI = 1234567.891 "
                         "WHERE PED_NUM = %1")
              .arg(n)});
    struct Tela {
        int Largura, Altura;
    };
    for (const Tela t : {Tela{1366, 768}, Tela{1920, 1040}}) TestLinha::Rodar(std::to_string(t.Largura), [&] {
        m.resize(t.Largura, t.Altura);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        Filtro(m.rbTodosPedidos);
        // Resizing and switching pages queue layout work. It has to run before any width or
        // position is measured.
        QApplication::processEvents();
        QWidget *painel = m.DBCtrlGridItens->Painel(0);
        auto *fab = painel->findChild<QLabel *>(QStringLiteral("PED_FABDBText"));
        ASSERT_EQ(fab->text(), QStringLiteral("WMX-0986AF0134/BKW22"));
        // The stored 1234567.891 is shown with dots between thousands and a comma before its three
        // decimals.
        ASSERT_EQ(painel->findChild<QLabel *>(QStringLiteral("PED_PDIDBText"))->text(), QStringLiteral("1.234.567,891"));
        QList<QLabel *> vistos;
        // isVisibleTo asks only about hiding below the panel. Empty labels are left out, as they
        // draw no text to cut or overlap.
        for (QLabel *l : painel->findChildren<QLabel *>())
            if (l->isVisibleTo(painel) && !l->text().isEmpty()) vistos << l;
        // Without this floor the loops below would pass on an empty list of labels.
        ASSERT_GE(vistos.size(), 8);
        for (QLabel *l : vistos) {
            const std::string nome = (l->objectName() + QStringLiteral(" '") + l->text() + QLatin1Char('\'')).toStdString();
            // Measured up to the grid, not just the panel, so a label cut by the grid's edge fails
            // too.
            EXPECT_TRUE(Vista::Inteiro(l, m.DBCtrlGridItens))
                << nome << ": " << l->fontMetrics().horizontalAdvance(l->text()) << " in " << l->contentsRect().width();
            for (QLabel *o : vistos) {
                if (o != l) {
                    // Compares the drawn text, not the label boxes: two boxes may overlap as long
                    // as their words do not.
                    EXPECT_FALSE(Vista::AreaDoTexto(l, painel).intersects(Vista::AreaDoTexto(o, painel)))
                        << nome << " / " << o->objectName().toStdString();
                }
            }
        }
    });
}
