// The orders page of the main window as a user reads it, the window maximised on a small screen.
#include "../../../shell/menu/pedidos/PedidosMenuFixture.h"
#include "LinhaTest.h"

#include <QAbstractButton>
#include <QStyle>
#include <QToolButton>

namespace {
// The part of a widget that its ancestors up to aAte leave visible, in aAte's coordinates.
QRect Visivel(const QWidget *w, const QWidget *aAte)
{
    QRect r(w->mapTo(aAte, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != aAte; p = p->parentWidget())
        r &= QRect(p->mapTo(aAte, QPoint(0, 0)), p->size());
    return r;
}
}  // namespace

class PaginaPedidosTest : public PedidosMenuTest {
protected:
    // The page with a sent and an unsent order listed, the window as large as a small laptop's screen.
    TF_MENU &PaginaComPedidos()
    {
        TF_MENU &m = Iniciado();
        const int base = Pedido(2);
        Enviado(Pedido(1), 0, 901, "Faturado", "2026-12-11 10:00:00");
        // An add-on order to the first, with a large quantity at a price of three decimals.
        const int acrescimo = Pedido(1, TTipoPedido::TarvondoAcrescimo);
        Exec({QStringLiteral("UPDATE PED SET PED_ACRES = %1 WHERE PED_NUM = %2").arg(base).arg(acrescimo),
              QStringLiteral("UPDATE PEDI SET PED_QTD = 12345, PED_PDI = 1234.567 WHERE PED_NUM = %1").arg(acrescimo)});
        m.resize(1366, 768);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        Filtro(m.rbTodosPedidos);
        QApplication::processEvents();
        return m;
    }
    // The row panel of the order whose number is shown.
    static QWidget *Linha(TF_MENU &m, int aNumero)
    {
        for (int i = 0; i < m.DBCtrlGridPedidos->RowCount(); ++i) {
            QWidget *p = m.DBCtrlGridPedidos->Painel(i);
            auto *num = p->findChild<QLabel *>(QStringLiteral("PED_NUMDBText"));
            if (p->isVisible() && num->text().toInt() == aNumero) return p;
        }
        return nullptr;
    }
};

TEST_F(PaginaPedidosTest, TheListFillsThePageAndEveryRowShowsItsActions)
{
    TF_MENU &m = PaginaComPedidos();
    QWidget *pagina = m.GuiaPedidosRegistrados;
    const QRect corpo = m.painelCorpoPedidos->geometry();
    EXPECT_EQ(corpo.right(), pagina->width() - 9);
    auto *legenda = pagina->findChild<QWidget *>(QStringLiteral("painelLegendaStatus"));
    EXPECT_GT(legenda->y(), corpo.bottom());
    EXPECT_LE(legenda->geometry().bottom(), pagina->height());
    EXPECT_LE(legenda->geometry().right(), pagina->width());
    // Each row shows whole the actions its order allows: "Atualizar" for the sent one.
    struct Caso {
        int Numero;
        std::vector<const char *> Acoes;
    };
    for (const Caso &c : {Caso{1, {"ImageEnviarPedido", "ImageEditarPedido"}},
                          Caso{2, {"ImageAtualizarPedido"}},
                          Caso{3, {"ImageEnviarPedido", "ImageEditarPedido", "labelPedOriginal", "PED_ACRESDBText"}}}) {
        QWidget *linha = Linha(m, c.Numero);
        ASSERT_TRUE(linha) << c.Numero;
        for (const char *nome : c.Acoes) {
            auto *w = linha->findChild<QWidget *>(QString::fromLatin1(nome));
            ASSERT_TRUE(w && w->isVisibleTo(linha)) << nome;
            EXPECT_EQ(Visivel(w, m.DBCtrlGridPedidos).size(), w->size()) << nome;
        }
    }
    // A taller window shows more rows of both lists; the item totals stay between the items and
    // the item legend, all in sight.
    m.resize(1920, 1040);
    QApplication::processEvents();
    EXPECT_GT(m.DBCtrlGridPedidos->RowCount(), 8);
    EXPECT_GT(m.DBCtrlGridItens->RowCount(), 7);
    auto *totais = m.findChild<QWidget *>(QStringLiteral("FrameTotalPedido1"));
    EXPECT_GT(totais->y(), m.DBCtrlGridItens->geometry().bottom());
    EXPECT_GT(m.PanelLegendasItens->y(), totais->geometry().bottom());
    EXPECT_EQ(Visivel(m.PanelLegendasItens, pagina).size(), m.PanelLegendasItens->size());
    EXPECT_EQ(m.painelCorpoPedidos->geometry().right(), pagina->width() - 9);
}

TEST_F(PaginaPedidosTest, NoCaptionOrValueIsCut)
{
    TF_MENU &m = PaginaComPedidos();
    ASSERT_EQ(m.DBCtrlGridItens->findChild<QLabel *>(QStringLiteral("PED_QTDDBText"))->text(), QStringLiteral("12345"));
    for (QLabel *l : m.GuiaPedidosRegistrados->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(m.GuiaPedidosRegistrados) || l->text().isEmpty() || l->wordWrap()) continue;
        const QString nome = l->objectName() + QStringLiteral(" '") + l->text() + QLatin1Char('\'');
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << S(nome);
        EXPECT_EQ(Visivel(l, m.GuiaPedidosRegistrados).size(), l->size()) << S(nome);
    }
}

// A customer's name of 60 capitals, the longest an order keeps, is read whole where its row has the
// room, else ends in "…" with the whole name as its hint; it never runs under the row's actions.
TEST_F(PaginaPedidosTest, ALongCustomerNameIsReadableInItsRow)
{
    const QString nome = QStringLiteral("DISTRIBUIDORA DE AUTOPECAS E ACESSORIOS MAXIMO WAGNER LTDA ME").left(60);
    ASSERT_EQ(nome.size(), 60);
    TF_MENU &m = Iniciado();
    const int numero = Pedido(1);
    Exec({QStringLiteral("UPDATE PED SET PED_CLIN = '%1' WHERE PED_NUM = %2").arg(nome).arg(numero)});
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    // Maximised on a small laptop, the size the program opens with, and a large screen.
    for (const QSize tamanho : {QSize(1366, 768), QSize(1024, 700), QSize(1920, 1040)}) TestLinha::Rodar(tamanho.width(), [&] {
        m.resize(tamanho);
        Filtro(m.rbTodosPedidos);
        QApplication::processEvents();
        QWidget *linha = Linha(m, numero);
        ASSERT_TRUE(linha);
        auto *cliente = linha->findChild<QLabel *>(QStringLiteral("PED_CLINDBText"));
        auto *acoes = linha->findChild<QWidget *>(QStringLiteral("GridPanelAcoesPedido"));
        // Beside them, or on a line of its own where they went up to the number's (a narrow row).
        EXPECT_FALSE(cliente->geometry().intersects(acoes->geometry()));
        EXPECT_EQ(Visivel(cliente, m.DBCtrlGridPedidos).size(), cliente->size());
        const QString texto = cliente->text();
        EXPECT_LE(cliente->fontMetrics().horizontalAdvance(texto), cliente->contentsRect().width()) << S(texto);
        if (texto == nome) {
            EXPECT_TRUE(cliente->toolTip().isEmpty());
        } else {
            ASSERT_TRUE(texto.endsWith(QChar(0x2026))) << S(texto);
            EXPECT_TRUE(nome.startsWith(texto.chopped(1))) << S(texto);
            EXPECT_GE(texto.size(), 30) << "at least half the name in sight";
            EXPECT_EQ(cliente->toolTip(), nome);
        }
    });
    // On a large screen the whole name shows.
    EXPECT_EQ(Linha(m, numero)->findChild<QLabel *>(QStringLiteral("PED_CLINDBText"))->text(), nome);
}

namespace {
// Where a label draws its one line of text, in aAte's coordinates.
QRect Texto(const QLabel *l, const QWidget *aAte)
{
    const QSize t(l->fontMetrics().horizontalAdvance(l->text()), l->fontMetrics().height());
    const QRect r = QStyle::alignedRect(l->layoutDirection(), l->alignment(), t, l->contentsRect());
    return {l->mapTo(aAte, r.topLeft()), r.size()};
}
}  // namespace

// At 1024 × 768 (the window 1024 × 740) an unsent order's "Editar" showed as "Edi", a sent order's
// "Atualizar" lay beyond its card's edge and the status legend's last caption read "Erro no
// processam". At that width, as on wider screens, every text of the page reads whole, in sight and
// apart from the others, and each action's caption fits its button, which lies inside its card and
// the page.
TEST_F(PaginaPedidosTest, FromA1024PixelsScreenUpEveryTextAndActionIsWholeAndInReach)
{
    TF_MENU &m = PaginaComPedidos();
    QWidget *pagina = m.GuiaPedidosRegistrados;
    const QString ultima = QStringLiteral("Erro no processamento");
    // The actions shown (the order buttons, or the links to choose an order), each checked.
    const auto verificar = [&](int aAcoes) {
        const auto emVista = [&](const QWidget *w) { return (Visivel(w, pagina) & pagina->rect()).size() == w->size(); };
        std::vector<std::pair<QString, QRect>> ocupados;
        bool legendaInteira = false;
        for (QLabel *l : pagina->findChildren<QLabel *>()) {
            if (!l->isVisibleTo(pagina) || l->text().isEmpty() || l->wordWrap() || l->text().contains(QLatin1Char('\n'))) continue;
            const QString nome = l->objectName() + QStringLiteral(" '") + l->text() + QLatin1Char('\'');
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << S(nome);
            EXPECT_TRUE(emVista(l)) << S(nome);
            ocupados.emplace_back(nome, Texto(l, pagina));
            if (l->text() == ultima && emVista(l)) legendaInteira = true;
        }
        EXPECT_TRUE(legendaInteira);
        int acoes = 0;
        for (QAbstractButton *b : m.DBCtrlGridPedidos->findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(pagina)) continue;
            ++acoes;
            const QString nome = b->objectName() + QStringLiteral(" '") + b->text() + QLatin1Char('\'');
            QWidget *cartao = b->parentWidget();
            while (cartao->parentWidget() != m.DBCtrlGridPedidos && cartao->parentWidget()) cartao = cartao->parentWidget();
            // Its caption whole: beside its picture or under it, within the button's frame.
            const auto *f = qobject_cast<QToolButton *>(b);
            const int figura = f && f->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? f->iconSize().width() + 4 : 0;
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + figura + 4, b->width()) << S(nome);
            EXPECT_TRUE(cartao->rect().contains(QRect(b->mapTo(cartao, QPoint(0, 0)), b->size()))) << S(nome);
            EXPECT_TRUE(emVista(b)) << S(nome);
            ocupados.emplace_back(nome, QRect(b->mapTo(pagina, QPoint(0, 0)), b->size()));
        }
        EXPECT_EQ(acoes, aAcoes);
        for (size_t i = 0; i < ocupados.size(); ++i)
            for (size_t j = i + 1; j < ocupados.size(); ++j)
                EXPECT_FALSE(ocupados[i].second.intersects(ocupados[j].second))
                    << S(ocupados[i].first) << " over " << S(ocupados[j].first);
    };
    for (const QSize tamanho : {QSize(1024, 740), QSize(1280, 740), QSize(1366, 768)}) TestLinha::Rodar(tamanho.width(), [&] {
        m.resize(tamanho);
        QApplication::processEvents();
        // Enviar and Editar of the two unsent orders, Atualizar of the sent one.
        verificar(5);
    });
    // A product for an order while none is selected: the vendor chooses the order, each row's
    // "Selecionar pedido" in the place of its actions.
    TestLinha::Rodar("choosing an order at 1024", [&] {
        m.resize(1024, 740);
        Filtro(m.rbPedidosPendentes);
        const int sumido = m.PedidoSelecionado()->IdPedido().NumeroPedido;
        Exec({QStringLiteral("DELETE FROM PEDI WHERE PED_NUM = %1").arg(sumido),
              QStringLiteral("DELETE FROM PED WHERE PED_NUM = %1").arg(sumido)});
        Ui::Guarded([&] {
            m.PED()->SetRecNo(2);
            m.PED()->SetRecNo(1);
        });
        ASSERT_EQ(m.PedidoSelecionado(), nullptr);
        m.AdicionarProdutoAoPedido(20);
        ASSERT_TRUE(m.SelecionandoPedido());
        QApplication::processEvents();
        verificar(1);
    });
}

TEST_F(PaginaPedidosTest, UnitPricesShowTheirThirdDecimal)
{
    TF_MENU &m = Iniciado();
    const int n = Pedido(3);
    const char *precos[] = {"10", "33.3", "1234.567"};
    for (int i = 0; i < 3; ++i)
        Exec({QStringLiteral("UPDATE PEDI SET PED_PDI = %1 WHERE PED_NUM = %2 AND PROCODIGO = %3")
                  .arg(QLatin1String(precos[i])).arg(n).arg((i + 1) * 10)});
    m.resize(1366, 768);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbTodosPedidos);
    QApplication::processEvents();
    QStringList mostrados;
    for (int i = 0; i < 3; ++i)
        mostrados << m.DBCtrlGridItens->Painel(i)->findChild<QLabel *>(QStringLiteral("PED_PDIDBText"))->text();
    EXPECT_EQ(mostrados, (QStringList{QStringLiteral("10,00"), QStringLiteral("33,30"), QStringLiteral("1.234,567")}));
}

TEST_F(PaginaPedidosTest, KeysOfTheOrderList)
{
    TDependenciasMenu d = Dependencias();
    int manutencoes = 0;
    d.ManutencaoPedido = [&](QWidget *, TDadosSessao &, TPedidoDeVenda &p) {
        ++manutencoes;
        p.SetObservacao1(QStringLiteral("ENTREGAR CEDO"));
        return true;
    };
    TF_MENU &m = Iniciado(std::move(d));
    const int pendente = Pedido(3), enviado = Pedido(1);
    Enviado(enviado, 0, 901, "Faturado");
    m.resize(1366, 768);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbTodosPedidos);
    auto tecla = [&](QWidget *w, Qt::Key k) {
        w->setFocus();
        QTest::keyClick(w, k);
        QApplication::processEvents();
    };
    // The sent order (first row): Delete refuses, Enter edits nothing.
    ASSERT_EQ(m.PED()->FieldByName(QStringLiteral("PED_NUM")).AsInteger(), enviado);
    tecla(m.DBCtrlGridPedidos, Qt::Key_Delete);
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido já enviado, exclusão não permitida"));
    tecla(m.DBCtrlGridPedidos, Qt::Key_Return);
    EXPECT_EQ(manutencoes, 0);
    // Down to the unsent one: Enter opens the maintenance and saves what it changed.
    tecla(m.DBCtrlGridPedidos, Qt::Key_Down);
    ASSERT_EQ(m.PED()->FieldByName(QStringLiteral("PED_NUM")).AsInteger(), pendente);
    FMsg->Clear();
    tecla(m.DBCtrlGridPedidos, Qt::Key_Return);
    EXPECT_EQ(manutencoes, 1);
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido salvo com sucesso."));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_OBS1 FROM PED WHERE PED_NUM = %1").arg(pendente)), QStringLiteral("ENTREGAR CEDO"));
    EXPECT_EQ(m.PED()->FieldByName(QStringLiteral("PED_NUM")).AsInteger(), pendente);
    // F3 and F4 move between the two searches; Enter in the item search finds the item, case aside.
    tecla(m.DBCtrlGridPedidos, Qt::Key_F3);
    EXPECT_TRUE(m.EDITPESCLIENTE->hasFocus());
    tecla(m.EDITPESCLIENTE, Qt::Key_F4);
    EXPECT_TRUE(m.EDITPESPRODUTO->hasFocus());
    m.EDITPESPRODUTO->setText(QStringLiteral("f-20"));
    tecla(m.EDITPESPRODUTO, Qt::Key_Return);
    EXPECT_EQ(m.DBCtrlGridItens->DataSet()->FieldByName(QStringLiteral("PED_FAB")).AsString(), QStringLiteral("F-20"));
    // Delete asks first, No by default; Yes removes the order.
    FMsg->Clear();
    tecla(m.DBCtrlGridPedidos, Qt::Key_Delete);
    ASSERT_EQ(FMsg->Count(), 1);
    EXPECT_EQ(FMsg->Shown()[0].Text, QStringLiteral("Confirma a exclusão do pedido?"));
    EXPECT_EQ(FMsg->Shown()[0].Default, Ui::mbNo);
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{enviado, pendente}));
    FMsg->Answer(Ui::mrYes);
    tecla(m.DBCtrlGridPedidos, Qt::Key_Delete);
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{enviado}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PED WHERE PED_NUM = %1").arg(pendente)), QStringLiteral("0"));
}
