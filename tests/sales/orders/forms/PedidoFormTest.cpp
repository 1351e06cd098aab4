// The order window and the order totals panel, offscreen, on a local file.
#include "FormsFixture.h"
#include "DBGridVyr.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "UPED.h"
#include "LinhaTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class PedidoFormTest : public FormsTest {
protected:
    // The customer is set before showing, so the list and the labels are filled by the time a test
    // looks at them. The window receives a pointer, so the tests keep the customer alive in a
    // local declared before the window.
    std::unique_ptr<TFormPedido> Abrir(TCliente &aCliente)
    {
        auto f = std::make_unique<TFormPedido>(nullptr, Sessao());
        f->SetCliente(&aCliente);
        Mostrar(*f);
        return f;
    }
    static QStringList Itens(QComboBox *c)
    {
        QStringList r;
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
        return r;
    }
    // Setting the text alone does not count as leaving the field. Moving on to editOBS3 runs what
    // the window does when the type is left, such as showing the base order's field.
    static void Tipo(TFormPedido &f, const QString &aTipo)
    {
        f.CBTipo->setFocus(Qt::TabFocusReason);
        f.CBTipo->setEditText(aTipo);
        Sair(f.editOBS3);
    }
};

// Type 2 needs both permissions, the user's and the customer's; with only one of them the offer
// stays at 1 and 3. The two refusal texts differ in their spaces as well as in the types listed,
// and are compared exactly.
TEST_F(PedidoFormTest, TypesOfferedAndRefusedByRetailPermission)
{
    const struct {
        bool Usuario, Cliente;
        QStringList Oferecidos;
        QString Digitado;
        std::string Recusa;  // empty: an order of that type is made
    } casos[] = {
        {false, false, {"1", "3"}, "2", "Tipos válidos [1 ou 3] "},
        {true, false, {"1", "3"}, "2", "Tipos válidos [1 ou 3] "},
        {false, true, {"1", "3"}, "2", "Tipos válidos [1 ou 3] "},
        {true, true, {"1", "2", "3"}, "4", "Tipos válidos  [1, 2 ou 3 ]"},
        {true, true, {"1", "2", "3"}, "2", ""},
        {false, false, {"1", "3"}, "1", ""},
    };
    // Each row runs in its own lambda, so a failed ASSERT ends that row and not the whole table.
    for (const auto &c : casos) TestLinha::Rodar(S(c.Digitado) + (c.Usuario ? " user" : " -") + (c.Cliente ? " customer" : " -"), [&] {
        Sessao().Usuario().Permissoes().SetPermitePedidoVarejo(c.Usuario);
        auto cliente = Cliente();
        cliente->SetPermiteVendaVarejo(c.Cliente);
        // Orders made by earlier rows stay in the file, so the count is compared with its value at
        // the start of the row.
        const int antes = Linhas(QStringLiteral("PED"));
        auto f = Abrir(*cliente);
        EXPECT_EQ(Itens(f->CBTipo), c.Oferecidos);
        // The type list stays locked until a new order is begun, although its choices are already
        // filled in.
        EXPECT_FALSE(f->CBTipo->isEnabled());
        f->BOTAONOVO->click();
        EXPECT_EQ(f->CBTipo->currentText(), QStringLiteral("1"));
        EXPECT_EQ(f->cbCondicaoDePagamento->currentText(), QStringLiteral("À vista"));
        f->CBTipo->setEditText(c.Digitado);
        // Empties the message record, so that what is read after the click comes from confirming.
        Mensagens();
        f->BOTAOCONFIRMA->click();
        if (c.Recusa.empty()) {
            EXPECT_EQ(Mensagens(), std::vector<std::string>{});
            ASSERT_TRUE(f->PedidoDeVenda());
            EXPECT_EQ(f->PedidoDeVenda()->TipoPedido().Ordinal(), c.Digitado.toInt());
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_EQ(Linhas(QStringLiteral("PED")), antes + 1);
        } else {
            EXPECT_EQ(Mensagens(), std::vector<std::string>{c.Recusa});
            EXPECT_FALSE(f->PedidoDeVenda());
            EXPECT_EQ(Linhas(QStringLiteral("PED")), antes);
        }
    });
}

// Walks one window through an unknown base order, a valid one, back to type 1 and to type 3 again.
// The steps build on each other: each expects the condition and discount that the one before it
// left.
TEST_F(PedidoFormTest, AddOnTakesTheBaseOrdersConditionAndDiscount)
{
    TNovoPedidoDTO dto = Dto();
    dto.CondicaoPagamento = QStringLiteral("A prazo");
    // 4,25 differs from the 2 suggested for cash below, so the discount shown tells whether it was
    // copied from the base order or suggested by the condition.
    dto.PercentualDesconto = 4.25;
    std::unique_ptr<TPedidoDeVenda> base = Sessao().DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
    Sessao().ParametrosTarvondo().SetPercentualDescontoAvista(2);
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    f->BOTAONOVO->click();
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 2);

    // An unknown base order: refused when left and again by "Confirmar"; nothing is made.
    Tipo(*f, QStringLiteral("3"));
    ASSERT_TRUE(f->EDITPEDACRES->isVisible());
    f->EDITPEDACRES->setFocus(Qt::TabFocusReason);
    // setText does not move the focus, so the number is checked only at the next step, when the
    // field is left.
    f->EDITPEDACRES->setText(QStringLiteral("999"));
    Sair(f->editOBS3);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Pedido original inválido ou não informado."});
    EXPECT_TRUE(f->EDITPEDACRES->hasFocus());
    // click() triggers the button without taking the focus, so this refusal comes from confirming
    // and not from a second leave of the field.
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Pedido original inválido ou não informado."});
    // The one row is the base order itself.
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 1);

    // The base order: its condition, locked, and its discount.
    f->EDITPEDACRES->setText(QString::number(base->IdPedido().NumeroPedido));
    Sair(f->editOBS3);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(f->cbCondicaoDePagamento->currentText(), QStringLiteral("A prazo"));
    EXPECT_FALSE(f->cbCondicaoDePagamento->isEnabled());
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 4.25);

    // Back to an ordinary order: unlocked, the copy kept.
    Tipo(*f, QStringLiteral("1"));
    // Leaving type 1 hides the field and empties it, so the number has to be entered again for the
    // add-on further down.
    EXPECT_FALSE(f->EDITPEDACRES->isVisible());
    EXPECT_TRUE(f->EDITPEDACRES->text().isEmpty());
    EXPECT_TRUE(f->cbCondicaoDePagamento->isEnabled());
    EXPECT_EQ(f->cbCondicaoDePagamento->currentText(), QStringLiteral("A prazo"));
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 4.25);

    // As an add-on again, "Confirmar" asks the use cases, whose refusal the window does not catch.
    Tipo(*f, QStringLiteral("3"));
    // The field is not left this time, so the first check of this number happens in the
    // confirmation. The base order was only stored locally, and an order not yet sent is refused
    // as a base.
    f->EDITPEDACRES->setText(QString::number(base->IdPedido().NumeroPedido));
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Pedido original ainda não foi enviado."});
    EXPECT_FALSE(f->PedidoDeVenda());
    EXPECT_TRUE(f->isVisible());
}

// The base order's field shows when the type is left: a key that leaves it forwards stops there.
TEST_F(PedidoFormTest, LeavingTypeThreeForwardsGoesToTheBaseOrderField)
{
    // Type 3 must stop at the field that has just appeared, while type 1 goes on to the payment
    // condition. Return and Enter are tried beside Tab because they too move the focus forwards.
    auto cliente = Cliente();
    const struct {
        const char *Tipo;
        Qt::Key Tecla;
        bool Acrescimo;
    } casos[] = {
        {"3", Qt::Key_Tab, true}, {"3", Qt::Key_Return, true}, {"3", Qt::Key_Enter, true},
        {"1", Qt::Key_Tab, false}, {"1", Qt::Key_Return, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.Tipo) + " " + std::to_string(c.Tecla));
        auto f = Abrir(*cliente);
        f->BOTAONOVO->click();
        ASSERT_TRUE(f->cbCondicaoDePagamento->hasFocus());
        // Beginning a new order puts the focus on the condition, so the type is reached by going
        // backwards, as with Shift+Tab.
        f->CBTipo->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        f->CBTipo->setEditText(QString::fromLatin1(c.Tipo));
        QTest::keyClick(f->CBTipo, c.Tecla);
        QApplication::processEvents();
        // A second round runs events queued while the first was being handled, so the focus is
        // read once it has settled.
        QApplication::processEvents();
        EXPECT_EQ(f->LabelAcresc->isVisible(), c.Acrescimo);
        EXPECT_EQ(f->EDITPEDACRES->isVisible(), c.Acrescimo);
        QWidget *foco = QApplication::focusWidget();
        EXPECT_EQ(S(foco ? foco->objectName() : QString()), c.Acrescimo ? "EDITPEDACRES" : "cbCondicaoDePagamento");
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    }
}

// A mouse click on the button makes the field lose the focus and then confirms, so the same number
// could be refused twice. The test requires one message and the focus back in the field.
TEST_F(PedidoFormTest, ABaseOrderRefusedByConfirmarClickedFromItsFieldIsToldOnce)
{
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    f->BOTAONOVO->click();
    Tipo(*f, QStringLiteral("3"));
    const struct {
        const char *Numero;
        std::string Recusa;
    } casos[] = {
        {"999", "Pedido original inválido ou não informado."},
        {"", "Precisa ser preenchido o número do pedido original"},
    };
    // The rows share one window: a refusal leaves it open and puts the focus back, so the next
    // number starts from the same state.
    for (const auto &c : casos) TestLinha::Rodar(c.Numero, [&] {
        f->EDITPEDACRES->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        f->EDITPEDACRES->setText(QString::fromLatin1(c.Numero));
        // The mouse takes the focus out of the field on its way to the button.
        QTest::mouseClick(f->BOTAOCONFIRMA, Qt::LeftButton);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.Recusa});
        EXPECT_TRUE(f->EDITPEDACRES->hasFocus());
        EXPECT_FALSE(f->PedidoDeVenda());
        EXPECT_EQ(Linhas(QStringLiteral("PED")), 0);
    });
}

// Four different percentages make the source of a suggestion readable from its value: 3 is cash, 4
// is on credit, and 5 and 6 are the retail pair.
TEST_F(PedidoFormTest, SuggestedDiscountFollowsTheConditionNotTheType)
{
    TDadosSessao::TParametrosTarvondo &par = Sessao().ParametrosTarvondo();
    par.SetPercentualDescontoAvista(3);
    par.SetPercentualDescontoAprazo(4);
    par.SetPercentualDescontoAvistaVarejo(5);
    par.SetPercentualDescontoAprazoVarejo(6);
    Sessao().Usuario().Permissoes().SetPermitePedidoVarejo(true);
    auto cliente = Cliente();
    cliente->SetPermiteVendaVarejo(true);
    auto f = Abrir(*cliente);
    f->BOTAONOVO->click();
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 3);
    // Type 2 with cash would suggest 5, but the 3 stays until the condition itself is chosen
    // again.
    Tipo(*f, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 3) << "the type alone changes nothing";
    f->cbCondicaoDePagamento->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand. The window then works out the discount from type 2 and credit, which gives 6.
    emit f->cbCondicaoDePagamento->activated(1);
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 6);
    // Back at type 1, credit would suggest 4. The 6 stays because the condition was not chosen
    // again.
    Tipo(*f, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(f->PercentualDesconto(), 6);
}

// BOTAONOVO is never clicked here. Confirming still checks the seller and the type, but with both
// accepted it neither creates an order nor closes the window.
TEST_F(PedidoFormTest, ConfirmingWithoutNewOrderValidatesAndMakesNothing)
{
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    EXPECT_EQ(f->LabelPedidos->text(), QStringLiteral("Pedidos do Cliente"));
    EXPECT_EQ(f->WLABELCLIENTE->text(), QStringLiteral("OFICINA SÃO JOÃO"));
    EXPECT_FALSE(f->BOTAOCONFIRMA->isEnabled());
    // The confirm button starts disabled and becomes enabled once the focus has passed through the
    // grid and left it.
    f->DBGridPED->setFocus(Qt::TabFocusReason);
    Sair(f->BOTAONOVO);
    EXPECT_TRUE(f->BOTAOCONFIRMA->isEnabled());

    f->BOTAOCONFIRMA->click();
    // No type has been entered yet, and an empty one is refused with the same text as a wrong one.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Tipos válidos [1 ou 3] "});
    f->CBTipo->setEditText(QStringLiteral("1"));
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_FALSE(f->PedidoDeVenda());
    EXPECT_EQ(Linhas(QStringLiteral("PED")), 0);
    EXPECT_TRUE(f->isVisible());

    // A user without a seller code is stopped first.
    Sessao().Usuario().SetCodigoVendedor(0);
    // The type is still the valid 1 from above, so the missing seller code is the only thing left
    // to refuse.
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Usuário sem identificação do vendedor. Contacte o suporte ao sistema."});
}

// For a customer user the type is fixed at 1 and the note is filled in with the customer's number
// and name. The last check reads the note from the table, so it covers the storing as well as the
// display.
TEST_F(PedidoFormTest, ACustomerUsersOrderIsMarkedAsTheCustomers)
{
    Sessao().Usuario().SetTipo(TTipoUsuario::Cliente);
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    EXPECT_EQ(f->LabelPedidos->text(), QStringLiteral("Meus Pedidos"));
    f->BOTAONOVO->click();
    EXPECT_FALSE(f->CBTipo->isEnabled());
    EXPECT_EQ(f->CBTipo->currentText(), QStringLiteral("1"));
    EXPECT_EQ(f->editOBS3->text(), QStringLiteral("PEDIDO VIA CLIENTE: 345-OFICINA SÃO JOÃO"));
    f->BOTAOCONFIRMA->click();
    ASSERT_TRUE(f->PedidoDeVenda());
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_OBS3 FROM PED")), QStringLiteral("PEDIDO VIA CLIENTE: 345-OFICINA SÃO JOÃO"));
}

// Stores one order per status, then compares pixels of the painted grid. The colour belongs to the
// date cell alone, so the number cell of the same row must not show it.
TEST_F(PedidoFormTest, OrdersListedWithTheirStatusColours)
{
    const struct {
        const char *Status;
        QColor Cor;
    } casos[] = {
        {"Criado", QColor(0, 255, 255)},   {"EmAnalise", QColor(255, 0, 0)}, {"EmSeparacao", QColor(128, 128, 255)},
        {"Conferido", QColor(236, 118, 0)}, {"Efetivado", QColor(0, 255, 0)}, {"Faturado", QColor(0, 0, 255)},
        {"Cancelado", QColor(255, 255, 0)},
    };
    for (const auto &c : casos) {
        std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
        // New orders are stored with their initial status, so the one wanted is written straight
        // into the table before the window reads the list.
        Exec({QStringLiteral("UPDATE PED SET PED_STATUS = '%1' WHERE CONTROLE = %2").arg(QString::fromLatin1(c.Status)).arg(p->IdPedido().Controle)});
    }
    NovoPedidoGravado(TTipoPedido::Tarvondo, 346);  // another customer's
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    TDBGridVyr &g = *f->DBGridPED;
    // Eight orders are stored, but the one of customer 346 must not be listed.
    ASSERT_EQ(g.model()->rowCount(), 7);
    // Without a current cell, and with the focus off the grid, no selection highlight covers the
    // status colour in the pixels read below.
    g.setCurrentIndex(QModelIndex());
    f->BOTAONOVO->setFocus();
    // Newest first: the list runs from the last status back to the first.
    const int colunaData = g.SectionOf(g.ColumnByFieldName(QStringLiteral("PED_DAT")));
    const int colunaNumero = g.SectionOf(g.ColumnByFieldName(QStringLiteral("PED_NUM")));
    for (int linha = 0; linha < 7; ++linha) {
        // The newest order comes first, so row 0 is matched with casos[6], "Cancelado", and row 6
        // with casos[0], "Criado".
        const auto &c = casos[6 - linha];
        SCOPED_TRACE(c.Status);
        const QRect r = g.visualRect(g.model()->index(linha, colunaData));
        // The pixel is taken 2 inside the top right corner, away from the text and the grid line.
        // The final 2 is the tolerance of the colour comparison.
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*g.viewport(), QPoint(r.right() - 2, r.top() + 2)), c.Cor, 2));
        const QRect n = g.visualRect(g.model()->index(linha, colunaNumero));
        EXPECT_FALSE(TestUi::SameColor(TestUi::PixelAt(*g.viewport(), QPoint(n.right() - 2, n.top() + 2)), c.Cor, 2))
            << "the number keeps the grid's look";
    }
}

// An order without items shows zero totals and no discount at all, rather than a discount of 0 %.
TEST_F(PedidoFormTest, TotalsPanel)
{
    TFrameTotalPedido frame;
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    frame.MostrarTotais(*p, Sessao());
    EXPECT_EQ(frame.labelQtdeItensPedido->text(), QStringLiteral("0"));
    EXPECT_EQ(frame.labelValorTotalPedido->text(), QStringLiteral("R$ 0,00"));
    // isVisibleTo is asked because the frame is never shown: isVisible would be false whatever the
    // panel had decided.
    EXPECT_FALSE(frame.labelPercentualDesconto->isVisibleTo(&frame));

    Item(*p, 10, 10, 100, 95, Dia(12));
    // Together with the item above the net is 10 x 95 + 1 x 950 = 1900 and the table value 10 x
    // 100 + 1 x 1000 = 2000, hence a discount of 5 %. The count shown is 2 because it counts
    // items, not pieces.
    Item(*p, 20, 1, 1000, 950, Dia(12));
    const struct {
        TTipoUsuario Tipo;
        bool Desconto;
    } casos[] = {{TTipoUsuario::Vendedor, true}, {TTipoUsuario::Cliente, false}};
    for (const auto &c : casos) {
        // The same order is shown to both kinds of user; only the discount label is withheld from
        // a customer.
        Sessao().Usuario().SetTipo(c.Tipo);
        frame.MostrarTotais(*p, Sessao());
        EXPECT_EQ(frame.labelQtdeItensPedido->text(), QStringLiteral("2"));
        EXPECT_EQ(frame.labelValorTotalPedido->text(), QStringLiteral("R$ 1.900,00"));
        EXPECT_EQ(frame.labelPercentualDesconto->isVisibleTo(&frame), c.Desconto);
        if (c.Desconto) {
            EXPECT_EQ(frame.labelPercentualDesconto->text(), QStringLiteral("Desc.:5,00 %"));
        }
    }
}

// Return, Enter and Down go forwards, Up and Escape go back. Escape must never close the window,
// which ConferirTeclas checks after each key.
TEST_F(PedidoFormTest, KeysMoveBetweenTheFields)
{
    auto cliente = Cliente();
    auto f = Abrir(*cliente);
    EXPECT_TRUE(f->BOTAONOVO->hasFocus());
    QTest::keyClick(f->BOTAONOVO, Qt::Key_Escape);
    EXPECT_TRUE(f->DBGridPED->hasFocus());
    // A new order is begun before the table runs, because the type list is locked until then and
    // could not take the focus.
    f->BOTAONOVO->click();
    EXPECT_TRUE(f->cbCondicaoDePagamento->hasFocus());

    ConferirTeclas(*f, {
        {f->cbCondicaoDePagamento, Qt::Key_Return, f->editOBS3},
        {f->editOBS3, Qt::Key_Up, f->cbCondicaoDePagamento},
        {f->editOBS3, Qt::Key_Escape, f->cbCondicaoDePagamento},
        {f->editOBS3, Qt::Key_Down, f->BOTAOCONFIRMA},
        {f->editOBS3, Qt::Key_Enter, f->BOTAOCONFIRMA},
        {f->CBTipo, Qt::Key_Return, f->cbCondicaoDePagamento},
        {f->CBTipo, Qt::Key_Escape, f->DBGridPED},
        {f->cbCondicaoDePagamento, Qt::Key_Escape, f->CBTipo},
    });
    // The lists keep their arrows.
    f->cbCondicaoDePagamento->setFocus(Qt::TabFocusReason);
    // In a list, Down picks the next entry instead of moving on, so the condition changes from "À
    // vista" to "A prazo" and the focus stays.
    QTest::keyClick(f->cbCondicaoDePagamento, Qt::Key_Down);
    EXPECT_TRUE(f->cbCondicaoDePagamento->hasFocus());
    EXPECT_EQ(f->cbCondicaoDePagamento->currentText(), QStringLiteral("A prazo"));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}
