// The customers page as a user meets it: long names and addresses show whole, nothing drawn over another.
#include "../../../../shell/clientes/ClientesMenuFixture.h"

#include <QLabel>

using RevisaoClientesTest = ClientesMenuTest;

TEST_F(RevisaoClientesTest, ACustomerPanelShowsLongValuesWholeAndApart)
{
    // Sixty capitals of a name, a long city, three phones, a long group and address.
    Exec({QStringLiteral("UPDATE CLI SET NOMERAZAO = 'AUTO MECANICA E COMERCIO DE PECAS SAO JOAO DA BOA VISTA LTDA', "
                         "CIDADE = 'SAO JOSE DOS CAMPOS', TELEFONE2 = '19 3232-2000', "
                         "ENDERECO_COMPLETO = 'AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK DE OLIVEIRA, 1234' WHERE CODIGO = 345")});
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    ASSERT_TRUE(m.CLI()->Locate(QStringLiteral("CODIGO"), 345, TLocateOption::loCaseInsensitive));
    m.DBCtrlGridClientes->Atualizar();
    QWidget *painel = nullptr;
    for (int i = 0; i < m.DBCtrlGridClientes->RowCount() && !painel; ++i) {
        QWidget *p = m.DBCtrlGridClientes->Painel(i);
        if (p->isVisible() && p->findChild<QLabel *>(QStringLiteral("DBTextCodigo"))->text() == QStringLiteral("345")) painel = p;
    }
    ASSERT_NE(painel, nullptr);
    ASSERT_EQ(painel->findChild<QLabel *>(QStringLiteral("DBTextNomeRazao"))->text().size(), 60);
    const QList<QLabel *> rotulos = painel->findChildren<QLabel *>();
    for (QLabel *l : rotulos) {
        if (!l->isVisibleTo(painel) || l->text().isEmpty()) continue;
        SCOPED_TRACE(l->objectName().toStdString());
        const int largura = QFontMetrics(l->font()).horizontalAdvance(l->text());
        EXPECT_LE(largura, l->contentsRect().width()) << l->text().toStdString();
        // The text's own extent meets no other shown text.
        const QRect texto(l->geometry().topLeft(), QSize(largura, l->height()));
        for (QLabel *o : rotulos) {
            if (o == l || !o->isVisibleTo(painel) || o->text().isEmpty()) continue;
            const QRect outro(o->geometry().topLeft(), QSize(QFontMetrics(o->font()).horizontalAdvance(o->text()), o->height()));
            EXPECT_FALSE(texto.intersects(outro)) << o->objectName().toStdString();
        }
    }
}
