// The order item window, offscreen, on a local file and the loopback backend.
#include "../ItemFixture.h"
#include "LinhaTest.h"
#include "RawHttpPeer.h"
#include "Tarvondo.MotivoRecusa.h"

// A quantity below one package is refused and keeps the focus; any other is rounded to whole
// packages with a notice if it changes. Halves go to the even number of packages: 6 / 4 = 1,5
// becomes 2 (8 pieces), 10 / 4 = 2,5 also becomes 2 (8), and 14 / 4 = 3,5 becomes 4 (16).
TEST_F(PedidoItemFormTest, PackageRuleWhenTheQuantityIsLeft)
{
    SemConsultaOnline();
    const std::string abaixo = "A quantidade informada não pode ser menor que a quantidade minima de venda!";
    const std::string ajuste = "A quantidade informada será ajustada conforme quantidade minima de venda!";
    const struct {
        double Pacote;
        QString Digitado;
        double Fica;
        std::vector<std::string> Avisos;
    } casos[] = {
        {4, "3", 3, {abaixo}}, {4, "6", 8, {ajuste}}, {4, "10", 8, {ajuste}}, {4, "14", 16, {ajuste}},
        {4, "12", 12, {}},     {0, "3", 3, {}},
    };
    for (const auto &c : casos) TestLinha::Rodar(S(c.Digitado) + " / " + std::to_string(c.Pacote), [&] {
        TProduto produto = Produto(10, c.Pacote);
        auto f = Abrir(produto);
        Quantidade(*f, c.Digitado);
        EXPECT_EQ(Mensagens(), c.Avisos);
        EXPECT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), c.Fica);
        // Only the refusal holds the focus in the quantity. After an adjustment the user goes on
        // to the price.
        EXPECT_EQ(f->EditQUANTIDADE->hasFocus(), c.Avisos.size() == 1 && c.Avisos[0] == abaixo);
    });
}

// The quantity is typed but not left, so its check has not run when the confirmation arrives. The
// shortcut and the mouse get there by different routes, and both must give one warning and store
// nothing.
TEST_F(PedidoItemFormTest, ConfirmingChecksThePackageOfAQuantityNeverLeft)
{
    SemConsultaOnline();
    const std::string abaixo = "A quantidade informada não pode ser menor que a quantidade minima de venda!";
    for (const bool atalho : {true, false}) TestLinha::Rodar(atalho ? "Alt+C" : "click", [&] {
        TProduto produto = Produto(10, 4);
        auto f = Abrir(produto);
        Digitar(f->EditQUANTIDADE, QStringLiteral("3"));
        if (atalho) {
            QTest::keyClick(f.get(), Qt::Key_C, Qt::AltModifier);
            // The shortcut's effect may come only after the key call returns, so the test waits
            // for the message instead of reading it at once.
            EXPECT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() > 0; }));
        } else {
            // The click takes the focus from the quantity first, so the leave check and the
            // confirmation both meet the same 3.
            QTest::mouseClick(f->BOTAOCONFIRMA, Qt::LeftButton);
        }
        EXPECT_EQ(Mensagens(), std::vector<std::string>{abaixo}) << "one warning, also once the focus change is done";
        EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 0);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->EditQUANTIDADE->hasFocus());
    });
}

// INTERNO and ENCOMENDA count as internal, 2 + 3 = 5, and EXTERNO as external, 4, which makes 9 in
// all. Answering no sets the quantity to the 9 already reserved; answering yes adds the 4 typed,
// giving 13, and ticks the reservation box.
TEST_F(PedidoItemFormTest, ReservationsOfTheCustomerAndTheQuestion)
{
    Responder("GET", "/reservaProduto/consultar", 200,
              nlohmann::json::array({{{"tipo", "INTERNO"}, {"qtdereservada", 2}},
                                     {{"tipo", "ENCOMENDA"}, {"qtdereservada", 3}},
                                     {{"tipo", "EXTERNO"}, {"qtdereservada", 4}}}));
    const struct {
        Ui::TModalResult Resposta;
        double Quantidade;
        bool Marcado;
    } casos[] = {{Ui::mrNo, 9, false}, {Ui::mrYes, 13, true}};
    for (const auto &c : casos) TestLinha::Rodar(c.Resposta, [&] {
        TProduto produto = Produto();
        auto f = Abrir(produto);
        Mensagens();
        // The answer is queued before the quantity is left, because the question is asked and
        // answered while the focus moves.
        FMensagens->Answer(c.Resposta);
        Quantidade(*f, QStringLiteral("4"));
        // The message is read from the service directly, since Mensagens() returns only texts and
        // would clear the caption and the default button.
        ASSERT_EQ(FMensagens->Count(), 1);
        const Ui::TMessage m = FMensagens->Shown()[0];
        EXPECT_EQ(S(m.Caption), "Confirmação");
        EXPECT_EQ(m.Default, Ui::mbNo);
        EXPECT_EQ(S(m.Text), "Este produto já possui 9,00 unidades reservadas para este cliente.\r\n"
                             "Deseja adicionar mais 4,00 unidade(s) a reserva?");
        Mensagens();
        EXPECT_DOUBLE_EQ(f->TotalReservaInterna(), 5);
        EXPECT_DOUBLE_EQ(f->TotalReservaExterna(), 4);
        EXPECT_DOUBLE_EQ(f->TotalReservadoGeral(), 9);
        EXPECT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), c.Quantidade);
        EXPECT_EQ(f->CheckBoxReservarProduto->isChecked(), c.Marcado);
        // Whatever the answer, the box is locked afterwards, so the choice cannot be changed by
        // hand.
        EXPECT_FALSE(f->CheckBoxReservarProduto->isEnabled());
    });
    EXPECT_EQ(FBackend.Pedidos("GET", "/tarvondo/reservaProduto/consultar").back().Query, "proCodigo=10&venCodigo=5&cliCodigo=345");
}

// The ceiling applies to the order's net value with the item in the window included. When an item
// is changed, its old value has to be taken out first, or it would count twice.
TEST_F(PedidoItemFormTest, RetailCeilingCountsTheChangedItemOnce)
{
    SemConsultaOnline();
    Sessao().ParametrosTarvondo().SetValorMaximoCupom(1000);
    FPedido = NovoPedidoGravado(TTipoPedido::TarvondoVarejo);
    Item(*FPedido, 20, 8, 100, 100, Dia(12));
    TItemPedido &alterado = Item(*FPedido, 10, 1, 100, 100, Dia(12));  // net 900 with this item at 100
    const std::string recusa = "Esta modalidade de pedido não permite pedidos acima de R$ 1.000,00";
    // The rows depend on their order. Adding at 100,01 gives 900 + 100,01 and is refused; changing
    // to 150 gives 800 + 150 = 950 and is stored; changing back to 100 restores 900. Adding at 100
    // then reaches exactly 1000, which is allowed, and with that item in place a change to 100,01
    // passes the ceiling.
    const struct {
        bool Alterando;
        QString Preco;
        std::string Mensagem;  // empty: stored
    } casos[] = {
        {false, "100,01", recusa}, {false, "150", recusa}, {true, "150", ""},
        {true, "100", ""},         {false, "100", ""},     {true, "100,01", recusa},
    };
    for (const auto &c : casos) TestLinha::Rodar(S(c.Preco) + (c.Alterando ? " changing" : " adding"), [&] {
        // Adding uses product 30, which the order does not hold yet; changing has to use product
        // 10, the one of the item handed over.
        TProduto produto = Produto(c.Alterando ? 10 : 30);
        auto f = Abrir(produto, c.Alterando ? &alterado : nullptr);
        Quantidade(*f, QStringLiteral("1"));
        Digitar(f->EditVLRUNITARIO, c.Preco);
        f->BOTAOCONFIRMA->click();
        if (c.Mensagem.empty()) {
            EXPECT_EQ(Mensagens(), std::vector<std::string>{});
            EXPECT_EQ(f->result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(Mensagens(), std::vector<std::string>{c.Mensagem});
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->EditQUANTIDADE->hasFocus());
        }
    });
    // The last row was a refused change to 100,01, so the item must still have 100 both in memory
    // and in the table.
    EXPECT_DOUBLE_EQ(alterado.PrecoUnitario(), 100);
    EXPECT_EQ(FormsTest::Valor(QStringLiteral("SELECT PED_PDI FROM PEDI WHERE PROCODIGO = 10")).toDouble(), 100);
    EXPECT_EQ(FormsTest::Valor(QStringLiteral("SELECT PED_PDI FROM PEDI WHERE PROCODIGO = 30")).toDouble(), 100);
}

// With the queries switched off neither look-up is sent, whatever the probe says. The probe result
// still decides whether the user is told about the local reservation.
TEST_F(PedidoItemFormTest, OnlineQueriesSwitchedOff)
{
    SemConsultaOnline();
    // Three pieces reserved locally for this seller, customer and product; they are the 3,00 in
    // the offline message.
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                         "VALUES (61, 5, 345, 10, 0, 3, 'EXTERNO', 'RESERVADO')")});
    const std::string local = "Você está offline no momento. A consulta será feita localmente. O produto F-10 possui 3,00 unidades "
                              "reservadas, que serão consideradas na importação do pedido.";
    for (const bool online : {false, true}) TestLinha::Rodar(online ? "probe answers" : "probe fails", [&] {
        Online(online);
        // The item of the previous row is removed from the table and, below, from memory, so the
        // same product can be added again and Pedi finds a single row.
        Exec({QStringLiteral("DELETE FROM PEDI")});
        FPedido->Itens().clear();
        const int provas = Provas();
        TProduto produto = Produto();
        auto f = Abrir(produto);
        EXPECT_EQ(f->PanelStatusInternet->text(), QStringLiteral("..."));
        EXPECT_TRUE(f->LabelSaldoDisponivel->text().isEmpty());
        EXPECT_FALSE(f->CheckBoxReservarProduto->isVisibleTo(f.get()));
        Quantidade(*f, QStringLiteral("2"));
        EXPECT_EQ(Mensagens(), online ? std::vector<std::string>{} : std::vector<std::string>{local});
        EXPECT_GT(Provas(), provas) << "the probe still runs";
        f->BOTAOCONFIRMA->click();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(f->result(), QDialog::Accepted);
        // The panel keeps its dots and the item is stored as "Offline" even when the probe
        // answers, since no stock was queried online.
        EXPECT_EQ(f->PanelStatusInternet->text(), QStringLiteral("..."));
        EXPECT_EQ(Pedi("STATUS_ADICIONADO"), QStringLiteral("Offline"));
    });
    // Checked after the loop, so the zero covers both rows.
    EXPECT_EQ(Chamadas("GET", "/consultaSaldoEstoque/consultar"), 0);
    EXPECT_EQ(Chamadas("GET", "/reservaProduto/consultar"), 0);
}

// With packages of 4 and a limit of 2, a reservation is allowed up to a stock of 8. At 9 there is
// too much stock to need one, and at 0 there is nothing to reserve.
TEST_F(PedidoItemFormTest, StockAndOnlineStatusAndTheReservationOffer)
{
    Sessao().ParametrosTarvondo().SetSaldoEstoqueHabilitarReserva(2);
    const struct {
        bool Online;
        double Estoque;
        bool Permite, Oferece;
        QString Rotulo;
    } casos[] = {
        {true, 8, true, true, "Saldo disponível: 8"}, {true, 9, false, false, "Saldo disponível: 9"},
        {true, 0, false, false, "Indisponível"},
        // Offline the local stock decides, but no box is offered.
        {false, 8, true, false, ""},
    };
    for (const auto &c : casos) TestLinha::Rodar(std::to_string(c.Estoque) + (c.Online ? " online" : " offline"), [&] {
        Online(c.Online);
        Responder("GET", "/consultaSaldoEstoque/consultar", 200, nlohmann::json::array({{{"estoquedisponivel", c.Estoque}}}));
        TProduto produto = Produto(10, 4);
        // The product carries the same stock locally, which is what the offline row depends on, as
        // no online answer reaches it.
        produto.SetEstoque(c.Estoque);
        auto f = Abrir(produto);
        EXPECT_EQ(f->LabelSaldoDisponivel->text(), c.Rotulo);
        EXPECT_EQ(f->PermiteReserva(), c.Permite);
        // PermiteReserva and the box are checked apart because they differ offline: the stock
        // allows a reservation, but it cannot be offered there.
        EXPECT_EQ(f->CheckBoxReservarProduto->isVisibleTo(f.get()), c.Oferece);
        EXPECT_EQ(f->PanelStatusInternet->text(), c.Online ? QStringLiteral("Online") : QStringLiteral("Offline"));
        EXPECT_TRUE(TestUi::SameColor(f->PanelStatusInternet->palette().color(QPalette::WindowText),
                                      c.Online ? QColor(0, 128, 0) : QColor(255, 0, 0)));
    });
    EXPECT_EQ(FBackend.Pedidos("GET", "/tarvondo/consultaSaldoEstoque/consultar")[0].Query, "proCodigo=10");

    // A refused query names its status; the cursor is back.
    Responder("GET", "/consultaSaldoEstoque/consultar", 500, nlohmann::json::object());
    // The last row left the probe failing. It has to answer again, or the stock query would not be
    // made and no error could appear.
    Online(true);
    Mensagens();
    TProduto produto = Produto();
    auto f = Abrir(produto);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Erro na consulta saldo disponivel: 500 - Internal Server Error"});
    // The window changes the cursor while it waits. An override left behind after an error would
    // stay for the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The status text of the stock and reservation look-ups goes through the rule of every refusal: one of
// many thousand characters (a proxy's, or a hostile peer's) is shown by its start. None at all showed
// the code twice ("503 - 503"): now the standard reason phrase of the code stands in, or the code
// shows alone where it has none.
TEST_F(PedidoItemFormTest, TheStatusOfTheStockAndReservationLookUpsIsShownByTheRefusalRule)
{
    QString motivo;
    while (motivo.size() < 96000) motivo += QStringLiteral("servico temporariamente indisponivel ");
    // The loop adds whole phrases and overshoots, so the text is cut to exactly 96000 characters.
    motivo.truncate(96000);
    const struct {
        const char *Nome;
        std::string Status;  // the status line after its version
        std::string Mostrado;
    } casos[] = {
        {"96.000 caracteres", "503 " + motivo.toStdString(), "503 - " + S(motivo.left(MaximoMotivo) + QStringLiteral("…"))},
        {"sem texto", "503", "503 - Service Unavailable"},
        {"só um espaço", "503 ", "503 - Service Unavailable"},
        {"sem texto, outro código", "429", "429 - Too Many Requests"},
        {"sem texto, um código sem frase", "599", "599"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // A raw peer is used because these rows need full control of the status line, including
        // one with no text and one ending in a single space.
        RawHttpPeer bruto("HTTP/1.1 " + c.Status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Only the backend address moves to the raw peer. The probe still goes to FBackend, so the
        // window counts as online and really sends its queries.
        FConfig->Gravar(Configuracoes::HostBackend, Q(bruto.BaseUrl()));
        Online(true);
        Mensagens();
        TProduto produto = Produto(10, 0, 100);
        auto f = Abrir(produto);
        // Opening the window makes the stock query and leaving the quantity makes the reservation
        // one, so both errors are collected in that order.
        Quantidade(*f, QStringLiteral("3"));
        EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Erro na consulta saldo disponivel: " + c.Mostrado,
                                                         "Erro na consulta de reserva: " + c.Mostrado}));
    });
}

// A fixed price applies from the first piece and locks the price field. A suggested price applies,
// and locks the field, only once the quantity reaches the minimum.
TEST_F(PedidoItemFormTest, Promotions)
{
    SemConsultaOnline();
    const TDateTime hoje = Rtl::Date();
    TProduto fixo = Produto();
    fixo.SetTipoPromocao(QStringLiteral("PRECO FIXO"));
    fixo.SetPrecoPromocao(Currency::FromDouble(80));
    fixo.SetDataInicioPromocao(hoje - 1);
    // Today is the last day of the promotion and still counts; the period includes its final date.
    fixo.SetDataFinalPromocao(hoje);
    auto f = Abrir(fixo);
    EXPECT_TRUE(f->EditVLRUNITARIO->ReadOnly());
    EXPECT_DOUBLE_EQ(Valor(f->EditVLRUNITARIO), 80);
    EXPECT_TRUE(f->painelPromocao->isVisibleTo(f.get()));
    EXPECT_EQ(f->labelValorPromocao->text(), QStringLiteral("Valor líquido R$ 80,00"));
    EXPECT_FALSE(f->labelQtdePromocao->isVisibleTo(f.get()));
    Quantidade(*f, QStringLiteral("2"));
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The promotional mark is read from the stored row, so it is shown to survive the confirmation
    // and not just the display.
    EXPECT_EQ(Pedi("PRECOPROMOCIONAL"), QStringLiteral("S"));

    // A promotion that ended yesterday is none.
    TProduto vencido = fixo;
    // Moving only the end back one day makes the period yesterday alone. The price falls back to
    // 100 less 7,5 %, which is 92,50.
    vencido.SetDataFinalPromocao(hoje - 1);
    f = Abrir(vencido);
    EXPECT_FALSE(f->painelPromocao->isVisibleTo(f.get()));
    EXPECT_DOUBLE_EQ(Valor(f->EditVLRUNITARIO), 92.5);

    TProduto sugerido = Produto(20);
    sugerido.SetTipoPromocao(QStringLiteral("PRECO SUGERIDO"));
    sugerido.SetPrecoPromocao(Currency::FromDouble(70));
    sugerido.SetQtdeMinimaParaPromocao(10);
    sugerido.SetDataInicioPromocao(hoje);
    sugerido.SetDataFinalPromocao(hoje + 5);
    f = Abrir(sugerido);
    EXPECT_DOUBLE_EQ(Valor(f->EditVLRUNITARIO), 92.5) << "the table price less the order's 7,5 %";
    EXPECT_FALSE(f->EditVLRUNITARIO->ReadOnly());
    EXPECT_EQ(f->labelQtdePromocao->text(), QStringLiteral("     A partir de 10 peças."));
    // Ten pieces meet the minimum exactly, so the price changes from 92,50 to 70 when the quantity
    // is left.
    Quantidade(*f, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(Valor(f->EditVLRUNITARIO), 70);
    EXPECT_TRUE(f->EditVLRUNITARIO->ReadOnly());

    // For a customer user the price never opens.
    Sessao().Usuario().SetTipo(TTipoUsuario::Cliente);
    // The quantity is still below the minimum in this new window, so the lock comes from the kind
    // of user and not from the promotion.
    f = Abrir(sugerido);
    EXPECT_TRUE(f->EditVLRUNITARIO->ReadOnly());
    EXPECT_FALSE(f->CheckBoxAceitaSimilar->isVisibleTo(f.get()));
}

// A suggested promotion must not lift the price limit before its minimum is reached. With 5 of the
// 10 pieces needed, the typed price of 50 is judged like that of any other product.
TEST_F(PedidoItemFormTest, BelowTheSuggestedPricesMinimumThePriceLimitApplies)
{
    SemConsultaOnline();
    FPedido->Cliente()->SetLimitePercentualDescontoAvista(10);
    TProduto sugerido = Produto();
    sugerido.SetTipoPromocao(QStringLiteral("PRECO SUGERIDO"));
    sugerido.SetPrecoPromocao(Currency::FromDouble(70));
    sugerido.SetQtdeMinimaParaPromocao(10);
    sugerido.SetDataInicioPromocao(Rtl::Date());
    sugerido.SetDataFinalPromocao(Rtl::Date());
    auto f = Abrir(sugerido);
    Quantidade(*f, QStringLiteral("5"));
    // 50 is half the table price of 100, far past the customer's 10 % limit for cash.
    Digitar(f->EditVLRUNITARIO, QStringLiteral("50"));
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Não foi possível adicionar o item ao pedido. Motivo: Valor do item não permitido."});
    EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 0);
    // The refusal must leave nothing in the order in memory either, or a later total would include
    // an item that was never stored.
    EXPECT_TRUE(FPedido->Itens().empty());
    EXPECT_TRUE(f->isVisible());
}

// The window must not write the typed values into the order's item before they are accepted. Both
// the item and, later, the stored row are compared with the original price and quantity.
TEST_F(PedidoItemFormTest, ARefusedChangeLeavesTheOrdersItemAsItWas)
{
    SemConsultaOnline();
    FPedido->Cliente()->SetLimitePercentualDescontoAvista(10);
    TItemPedido &item = Item(*FPedido, 10, 2, 100, 100, Dia(12));
    TProduto produto = Produto();
    {
        // The block destroys the first window before the item is looked at, so anything it might
        // write while closing is covered too.
        auto f = Abrir(produto, &item);
        EXPECT_EQ(f->labelAcao->text(), QStringLiteral("Alterar item do pedido"));
        EXPECT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), 2);
        Quantidade(*f, QStringLiteral("3"));
        Digitar(f->EditVLRUNITARIO, QStringLiteral("50"));
        f->BOTAOCONFIRMA->click();
        // A refused change shows the bare reason, without the introduction used when adding an
        // item fails.
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Valor do item não permitido."});
        EXPECT_TRUE(f->isVisible());
        f->BOTAOCANCELA->click();
        EXPECT_EQ(f->result(), QDialog::Rejected);
    }
    EXPECT_DOUBLE_EQ(item.PrecoUnitario(), 100);
    EXPECT_DOUBLE_EQ(item.Quantidade(), 2);
    auto f = Abrir(produto, &item);
    // Confirming untouched values stores them as they are: price 100 and quantity 2 must come back
    // from the table.
    f->BOTAOCONFIRMA->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Pedi("PED_PDI").toDouble(), 100);
    EXPECT_EQ(Pedi("PED_QTD").toDouble(), 2);

    // An item with reservations keeps its quantity.
    item.SetQuantidadeReservaInterna(2);
    f = Abrir(produto, &item);
    EXPECT_TRUE(f->EditQUANTIDADE->ReadOnly());
}

TEST_F(PedidoItemFormTest, FieldsStoredWithAnAddedItem)
{
    // A refused reservation query names its status and leaves the totals reset.
    Responder("GET", "/reservaProduto/consultar", 500, nlohmann::json::object());
    // Only the reservation query was set to fail. The stock query still answers with an empty
    // list, so the window opens as online and without a message.
    TProduto produto = Produto(10, 0, 100);
    auto f = Abrir(produto);
    EXPECT_EQ(f->PanelStatusInternet->text(), QStringLiteral("Online"));
    Quantidade(*f, QStringLiteral("3"));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Erro na consulta de reserva: 500 - Internal Server Error"});
    // A failed query counts as no reservations, so no question is asked and the 3 typed stays as
    // the quantity.
    EXPECT_DOUBLE_EQ(f->TotalReservadoGeral(), 0);
    Digitar(f->EditVLRUNITARIO, QStringLiteral("95"));
    // A real mouse click makes the price field lose the focus before the confirmation, so the
    // typed 95 goes through its leave handling first.
    QTest::mouseClick(f->BOTAOCONFIRMA, Qt::LeftButton);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Pedi("STATUS_ADICIONADO"), QStringLiteral("Online"));
    EXPECT_EQ(Pedi("PRECOCUSTOMIZADO"), QStringLiteral("S")) << "92,5 calculated, 95 confirmed";
    EXPECT_EQ(Pedi("PRECOPROMOCIONAL"), QStringLiteral("N"));
    // PED_PVN keeps the table price of 100 and PED_PDI the price agreed, 95.
    EXPECT_EQ(Pedi("PED_PVN").toDouble(), 100);
    EXPECT_EQ(Pedi("PED_PDI").toDouble(), 95);
    EXPECT_EQ(Pedi("PED_QTD").toDouble(), 3);
    ASSERT_EQ(FPedido->Itens().size(), 1u);
    // The order's own number is put into the item as its external number, although the test never
    // entered one.
    EXPECT_EQ(FPedido->Itens()[0]->NumeroPedidoExterno(), QString::number(FPedido->IdPedido().NumeroPedido));
    // 3 x 95 = 285.
    EXPECT_EQ(f->WLABELTOTALITEM->text(), QStringLiteral("= 285,00"));
}

// A 200 whose body is no JSON is taken as no answer: no stock, no reservations, and the window's
// start and the quantity's leave run to their end.
TEST_F(PedidoItemFormTest, AnAnswerThatIsNoJsonIsNoAnswer)
{
    // Each of the two queries is tried with an empty body and with an HTML page, while the other
    // one answers properly. What the working query supplies must still appear.
    const struct {
        const char *Consulta;
        HttpReply Resposta;
    } casos[] = {
        {"/consultaSaldoEstoque/consultar", HttpReply{200, "", "application/json"}},
        {"/consultaSaldoEstoque/consultar", HttpReply{200, "<html><body>502 Bad Gateway</body></html>", "text/html"}},
        {"/reservaProduto/consultar", HttpReply{200, "", "application/json"}},
        {"/reservaProduto/consultar", HttpReply{200, "<html><body>502 Bad Gateway</body></html>", "text/html"}},
    };
    // An item with reservations opens with a read-only quantity, which is set late in the window's
    // start. Finding it so shows that the bad answer did not cut the start short.
    TItemPedido &reservado = Item(*FPedido, 20, 4, 100, 95, Dia(12));
    reservado.SetQuantidadeReservaInterna(4);
    for (const auto &c : casos) TestLinha::Rodar(std::string(c.Consulta) + " " + (c.Resposta.Body.empty() ? "empty" : "html"), [&] {
        // Both queries get their good answers again in each row, so that the bad reply of the row
        // before does not carry over. The one under test is then replaced.
        Responder("GET", "/consultaSaldoEstoque/consultar", 200, nlohmann::json::array({{{"estoquedisponivel", 8}}}));
        Responder("GET", "/reservaProduto/consultar", 200,
                  nlohmann::json::array({{{"tipo", "INTERNO"}, {"qtdereservada", 2}}}));
        FBackend.Peer().Script("GET", "/tarvondo" + std::string(c.Consulta), {c.Resposta});
        // True when the stock query is the broken one. The expectations below turn on it: stock is
        // lost in that case, reservations in the other.
        const bool estoque = std::string(c.Consulta) == "/consultaSaldoEstoque/consultar";

        // A line with reservations: its start reaches the read-only quantity, the price and the status.
        TProduto produto20 = Produto(20, 4);
        auto f = Abrir(produto20, &reservado);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_TRUE(f->EditQUANTIDADE->ReadOnly());
        EXPECT_DOUBLE_EQ(Valor(f->EditVLRUNITARIO), 95);
        EXPECT_EQ(f->PanelStatusInternet->text(), QStringLiteral("Online"));
        EXPECT_EQ(f->LabelSaldoDisponivel->text(), estoque ? QStringLiteral("Indisponível") : QStringLiteral("Saldo disponível: 8"));
        // A lost stock answer is held as 0, not as an unknown value, which is why the label reads
        // "Indisponível".
        EXPECT_DOUBLE_EQ(f->SaldoDisponivel(), estoque ? 0 : 8);

        // A new line: the quantity's leave runs to the total, with no reservations when they came as no JSON.
        TProduto produto10 = Produto(10, 4);
        f = Abrir(produto10);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        Quantidade(*f, QStringLiteral("4"));
        // The question appears only where the reservation answer was readable. No answer is queued
        // for it, and the quantity checked below shows that it is taken as no.
        EXPECT_EQ(Mensagens(), estoque ? std::vector<std::string>{"Este produto já possui 2,00 unidades reservadas para este cliente.\r\n"
                                                                  "Deseja adicionar mais 4,00 unidade(s) a reserva?"}
                                       : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(f->TotalReservadoGeral(), estoque ? 2 : 0);
        // With the question refused the quantity becomes the 2 already reserved; with no
        // reservations known the typed 4 stays.
        EXPECT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), estoque ? 2 : 4);
        // The price is 92,50 in both cases, so the totals are 2 x 92,50 = 185 and 4 x 92,50 = 370.
        EXPECT_EQ(f->WLABELTOTALITEM->text(), estoque ? QStringLiteral("= 185,00") : QStringLiteral("= 370,00"));
    });
}
