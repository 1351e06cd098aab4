// The header of an unsent order edited: what the window shows, when "&Salvar" may be pressed and what
// it writes, the payment forms offered for the condition on screen, and "&Cancelar" undoing.
#include "ManutencaoFixture.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "LinhaTest.h"

#include <QLabel>

// The second note is set on the loaded order and not stored, yet Save starts disabled: the window
// compares with the order it is handed, not with the database.
TEST_F(ManutencaoTest, ShowsTheOrderWithSaveDisabled)
{
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), 9);
    p->SetObservacao2(QStringLiteral("SEGUNDA"));
    auto f = Abrir(*p);
    ASSERT_EQ(p->IdPedido().NumeroPedido, 1);
    EXPECT_EQ(S(f->editPedNum->text()), "0000001");
    EXPECT_FALSE(f->editPedNum->isEnabled());
    EXPECT_EQ(S(f->editCliente->text()), "OFICINA SÃO JOÃO");
    EXPECT_EQ(S(f->cbCondicaoDePagamento->currentText()), "A prazo");
    EXPECT_EQ(f->ComboBoxFormasPagamento->currentData().toInt(), 9);
    EXPECT_EQ(S(f->editOBS1->text()), "ENTREGAR CEDO");
    EXPECT_EQ(S(f->editOBS2->text()), "SEGUNDA");
    // Ten discs at 98, the table price 100 less the 2 % of the credit condition.
    EXPECT_EQ(S(f->FrameTotalPedido1->labelValorTotalPedido->text()), "R$ 980,00");
    EXPECT_TRUE(f->ComboBoxFormasPagamento->isVisible());
    EXPECT_FALSE(f->BotaoGravarAlteracoes->isEnabled());
    EXPECT_TRUE(Mensagens().empty());

    // Typed notes are upper case.
    Entrar(f->editOBS2);
    // Selecting first makes the typed text replace "SEGUNDA" instead of joining it.
    f->editOBS2->selectAll();
    QTest::keyClicks(f->editOBS2, QStringLiteral("apos as 8h"));
    EXPECT_EQ(S(f->editOBS2->text()), "APOS AS 8H");
}

// Each row opens a new credit order, performs one action and looks at the Save button. The button
// follows the difference from the order, not the fact that something was touched, so the rows that
// return to the stored value expect it disabled.
TEST_F(ManutencaoTest, SaveFollowsWhatChanged)
{
    struct Caso {
        const char *Nome;
        int FormaGravada;
        std::function<void(TFPEDMANUT &)> Acao;
        bool Habilitado;
    };
    const std::vector<Caso> casos = {
        {"nothing changed", 9, [](TFPEDMANUT &) {}, false},
        {"the condition", 9, [](TFPEDMANUT &f) { Condicao(f, Avista()); }, true},
        {"another payment form", 9, [](TFPEDMANUT &f) { Forma(f, 7); }, true},
        {"the stored form picked again", 9, [](TFPEDMANUT &f) { Forma(f, 7); Forma(f, 9); }, false},
        {"a form where there was none", 0, [](TFPEDMANUT &f) { Forma(f, 12); }, true},
        {"first note", 9, [](TFPEDMANUT &f) { f.editOBS1->setText(QStringLiteral("OUTRA")); }, true},
        {"second note", 9, [](TFPEDMANUT &f) { f.editOBS2->setText(QStringLiteral("OUTRA")); }, true},
        {"a note changed back", 9,
         [](TFPEDMANUT &f) {
             f.editOBS1->setText(QStringLiteral("OUTRA"));
             // This is the note the fixture stores, so the field is back at its original text.
             f.editOBS1->setText(QStringLiteral("ENTREGAR CEDO"));
         },
         false},
        // The disc costs 110 now: the same condition picked again re-prices the order.
        {"the net total alone", 9,
         [this](TFPEDMANUT &f) {
             // The price changes in the catalogue after the order was loaded and the window
             // opened. Condition, form and notes stay the same; at 110 less 2 % ten discs come to
             // 1.078,00 instead of 980,00, and that difference alone must enable Save.
             Exec({QStringLiteral("UPDATE PRO SET PRO_PVN = 110 WHERE CODIGO = 20")});
             Condicao(f, Aprazo());
         },
         true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Puts the catalogue price back, so that no row depends on the 110 the last one writes.
        Exec({QStringLiteral("UPDATE PRO SET PRO_PVN = 100 WHERE CODIGO = 20")});
        std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), c.FormaGravada);
        auto f = Abrir(*p);
        // The button must start disabled, or an enabled one after the action would prove nothing.
        ASSERT_FALSE(f->BotaoGravarAlteracoes->isEnabled());
        c.Acao(*f);
        EXPECT_EQ(f->BotaoGravarAlteracoes->isEnabled(), c.Habilitado);
    });
    EXPECT_TRUE(Mensagens().empty());
}

// Picking a condition changes the order in two stages. Discount and item prices go into it at
// once, while the condition, the form and the notes wait for "&Salvar". The order is then stored
// and read back.
TEST_F(ManutencaoTest, TheConditionBringsItsDiscountAndSaveWritesTheHeader)
{
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), 9);
    const bool salvo = Editar(*p, [&](TFPEDMANUT &f) {
        Condicao(f, Avista());
        EXPECT_DOUBLE_EQ(p->PercentualDesconto(), DescontoAvista);
        EXPECT_DOUBLE_EQ(p->Itens().front()->PrecoUnitario(), 92.5);
        EXPECT_EQ(S(f.FrameTotalPedido1->labelValorTotalPedido->text()), "R$ 925,00");
        EXPECT_EQ(S(p->CondicaoPagamento()), "A prazo") << "written only by Salvar";
        // The form has to be picked after the condition, because a change of condition empties the
        // list of forms. Forma enters the field, which loads it again.
        Forma(f, 12);
        f.editOBS1->setText(QStringLiteral("NOVA"));
        f.editOBS2->setText(QStringLiteral("OUTRA"));
        Salvar(f);
    });
    EXPECT_TRUE(salvo);
    EXPECT_EQ(S(p->CondicaoPagamento()), "À vista");
    EXPECT_EQ(Codigo(*p), 12);
    EXPECT_EQ(S(p->FormaPagamento()->Descricao()), "PIX");
    EXPECT_EQ(S(p->Observacao1()), "NOVA");
    EXPECT_EQ(S(p->Observacao2()), "OUTRA");
    EXPECT_DOUBLE_EQ(p->PercentualDesconto(), DescontoAvista);
    EXPECT_DOUBLE_EQ(p->Itens().front()->PrecoUnitario(), 92.5);

    // What the main window then stores.
    ASSERT_TRUE(FCasos->SalvarPedido(*p));
    // A second object read from the database, so the checks below see what was stored and not what
    // p still holds in memory.
    std::unique_ptr<TPedidoDeVenda> lido = FCasos->ObterPedido(p->IdPedido());
    EXPECT_EQ(S(lido->CondicaoPagamento()), "À vista");
    EXPECT_EQ(Codigo(*lido), 12);
    EXPECT_DOUBLE_EQ(lido->Itens().front()->PrecoUnitario(), 92.5);
    EXPECT_TRUE(Mensagens().empty());
}

// Form 1 is in the list for every seller here, since Forma asserts that it is offered. The seller
// code is only judged when Save is pressed.
TEST_F(ManutencaoTest, PaymentFormOneOnlyForSellers3_94And188)
{
    const std::vector<std::pair<int, bool>> casos = {{3, true}, {94, true}, {188, true}, {5, false}, {4, false}, {0, false}};
    for (const auto &[vendedor, aceito] : casos) TestLinha::Rodar(vendedor, [&] {
        Sessao().Usuario().SetCodigoVendedor(vendedor);
        // Starts with form 12 so that a refusal can be seen to leave the order's form alone.
        std::unique_ptr<TPedidoDeVenda> p = Pedido(Avista(), 12);
        auto f = Abrir(*p);
        Forma(*f, 1);
        Salvar(*f);
        if (aceito) {
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_EQ(Codigo(*p), 1);
            EXPECT_TRUE(Mensagens().empty());
        } else {
            // A refusal keeps the window open with the focus on the form field, so the user can
            // pick another one.
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(Mensagens(), std::vector<std::string>{"Forma de Pagamento não permitida."});
            EXPECT_EQ(QApplication::focusWidget(), f->ComboBoxFormasPagamento);
            EXPECT_EQ(Codigo(*p), 12);
        }
    });
}

// The order is stored with a form its condition does not admit. The window opens with no form
// selected instead of showing one that is not in the list, and asks for another before it saves.
TEST_F(ManutencaoTest, AStoredFormNoLongerAllowedLeavesTheFieldEmpty)
{
    // Form 7 carries no cash discount, and the order is in cash.
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Avista(), 7);
    auto f = Abrir(*p);
    EXPECT_EQ(f->ComboBoxFormasPagamento->currentIndex(), -1);
    EXPECT_EQ(Codigos(*f->ComboBoxFormasPagamento), (std::vector<int>{12, 13, 19, 1}));
    // Save is enabled without any action by the user, but pressing it is still refused while the
    // form is empty.
    EXPECT_TRUE(f->BotaoGravarAlteracoes->isEnabled());
    Salvar(*f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informe o campo Forma de Pagamento."});
    EXPECT_EQ(QApplication::focusWidget(), f->ComboBoxFormasPagamento);
    EXPECT_EQ(Codigo(*p), 7);

    // The same window accepts a save after the refusal, once an offered form is picked.
    Forma(*f, 13);
    Salvar(*f);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Codigo(*p), 13);
}

// For this order type the form field is hidden, and Save must not ask for what the user cannot
// fill in. The order keeps a null form.
TEST_F(ManutencaoTest, RetailSavesWithoutAPaymentForm)
{
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), 0, TTipoPedido::TarvondoVarejo);
    auto f = Abrir(*p);
    EXPECT_FALSE(f->ComboBoxFormasPagamento->isVisible());
    EXPECT_FALSE(f->LabelFormaPagamento->isVisible());
    // A changed note gives the order something to save; a click on a disabled button would do
    // nothing.
    f->editOBS2->setText(QStringLiteral("BALCAO"));
    Salvar(*f);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(p->FormaPagamento(), nullptr);
    EXPECT_EQ(S(p->Observacao2()), "BALCAO");
    EXPECT_TRUE(Mensagens().empty());
}

// The add-on is given cash and form 12, the opposite of its original's credit and form 9, so the
// values on screen can only come from the original. Both fields are locked, and Save copies them
// into the add-on.
TEST_F(ManutencaoTest, AnAddOnTakesItsOriginalsConditionAndForm)
{
    std::unique_ptr<TPedidoDeVenda> original = PedidoDeValor(1000, TTipoPedido::Tarvondo, Aprazo());
    // Must come before the next line, which moves the original into the add-on and leaves this
    // pointer null.
    FormaPagamento(*original, 9);
    TPedidoDeVendaAcrescimo p(std::move(original));
    p.SetTipoPedido(TTipoPedido::TarvondoAcrescimo);
    p.SetCliente(Cliente());
    p.SetCondicaoPagamento(Avista());
    FormaPagamento(p, 12);
    auto f = Abrir(p);
    EXPECT_EQ(S(f->cbCondicaoDePagamento->currentText()), "A prazo");
    EXPECT_EQ(f->ComboBoxFormasPagamento->currentData().toInt(), 9);
    EXPECT_FALSE(f->cbCondicaoDePagamento->isEnabled());
    EXPECT_FALSE(f->ComboBoxFormasPagamento->isEnabled());
    // Enabled with nothing typed: the original's values on screen already differ from the add-on's
    // own.
    EXPECT_TRUE(f->BotaoGravarAlteracoes->isEnabled());
    Salvar(*f);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(S(p.CondicaoPagamento()), "A prazo");
    EXPECT_EQ(Codigo(p), 9);
    EXPECT_TRUE(Mensagens().empty());
}

// A change of condition only empties the list of forms; entering the field fills it for the
// condition then on screen. The vectors also fix the order in which the forms are listed.
TEST_F(ManutencaoTest, TheFormsOfferedFollowTheConditionOnScreen)
{
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), 7);
    auto f = Abrir(*p);
    EXPECT_EQ(Codigos(*f->ComboBoxFormasPagamento), (std::vector<int>{7, 9, 12, 13, 19, 1}));

    Condicao(*f, Avista());
    // Empty until the field is entered, so a form of the previous condition cannot be picked
    // meanwhile.
    EXPECT_EQ(f->ComboBoxFormasPagamento->count(), 0);
    Entrar(f->ComboBoxFormasPagamento);
    EXPECT_EQ(Codigos(*f->ComboBoxFormasPagamento), (std::vector<int>{12, 13, 19, 1})) << "no form without the cash discount";
    EXPECT_EQ(S(p->CondicaoPagamento()), "A prazo") << "the order takes the condition only at Salvar";

    Condicao(*f, Aprazo());
    // Condicao took the focus to the condition field, so this is a real entry and loads the list
    // again, with forms 7 and 9 back in it.
    Entrar(f->ComboBoxFormasPagamento);
    EXPECT_EQ(Codigos(*f->ComboBoxFormasPagamento), (std::vector<int>{7, 9, 12, 13, 19, 1}));
    EXPECT_TRUE(Mensagens().empty());
}

// The condition is typed, not picked, so its text can match no entry. Entering the form field is
// what checks it: the list stays empty, one message appears and the focus goes back to the
// condition.
TEST_F(ManutencaoTest, AnInvalidConditionIsRefusedOnEnteringThePaymentForm)
{
    std::unique_ptr<TPedidoDeVenda> p = Pedido(Aprazo(), 7);
    auto f = Abrir(*p);
    Entrar(f->cbCondicaoDePagamento);
    // Without the selection the text would be added to "A prazo" instead of replacing it.
    f->cbCondicaoDePagamento->lineEdit()->selectAll();
    QTest::keyClicks(f->cbCondicaoDePagamento->lineEdit(), QStringLiteral("Boleto"));
    Entrar(f->ComboBoxFormasPagamento);
    EXPECT_EQ(f->ComboBoxFormasPagamento->count(), 0);
    EXPECT_EQ(Titulos(), std::vector<std::string>{"Condição de pagamento inválida"});
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Selecione uma condição de pagamento corretamente."});
    EXPECT_EQ(QApplication::focusWidget(), f->cbCondicaoDePagamento);
}
