// Bookings of the order item window, its keys and its reservation list; the reservation window.
#include "../ItemFixture.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "LinhaTest.h"

// The refusal gives the platform's reason: the "error" of a JSON answer, else the text it sent,
// else its status; a long one by its start.
TEST_F(ReservaItemTest, ARefusedBookingAddsNothingAndSaysThePlatformsReason)
{
    const std::string mega(1024 * 1024, 'm');
    const std::string prefixo = "Não foi possível adicionar o item ao pedido. Motivo: Não foi possível gerar a reserva do produto. Motivo: ";
    const struct {
        HttpReply Resposta;
        std::string Motivo;
    } casos[] = {
        {HttpReply{409, R"({"error": "Saldo insuficiente para reservar 8 unidades"})", "application/json"},
         "Saldo insuficiente para reservar 8 unidades"},
        {HttpReply{400, "sem saldo", "text/plain"}, "sem saldo"},
        {HttpReply{503, "", "text/plain"}, "Service Unavailable"},
        {HttpReply{500, R"({"message": "falhou"})", "application/json"}, "Internal Server Error"},
        {HttpReply{400, mega, "text/plain"}, std::string(300, 'm') + "…"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Resposta.Status, [&] {
        // All cases share one order and one database and nothing is emptied between them, so a row
        // or item left by one refusal would also fail the cases after it.
        Reservar(c.Resposta);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{prefixo + c.Motivo});
        EXPECT_FALSE(FAceito);
        EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 0);
        EXPECT_EQ(Linhas(QStringLiteral("REP")), 0);
        EXPECT_TRUE(FPedido->Itens().empty());
        // A refused booking hands back no CONTROLE, so there is nothing a release could name.
        EXPECT_EQ(Chamadas("POST", "/reservaProduto/baixar"), 0) << "nothing was booked";
    });
}

// The platform may answer one booking with more than one row. Here the 8 units asked for come back
// as 5 + 3 under two PROECONTROLE values: the item holds the sum, while REP keeps each row apart.
TEST_F(ReservaItemTest, ABookingStoresItsRowsWithTheItem)
{
    const double dia = Rtl::EncodeDate(2026, 12, 12);
    Reservar(HttpReply{201, Reservas({{71, 5, 345, 10, 1, 5.0, dia, "EXTERNO", "RESERVADO"},
                                      {72, 5, 345, 10, 2, 3.0, dia, "EXTERNO", "RESERVADO"}})
                                .toStdString(),
                       "application/cbor"});
    // Fatal on purpose: the next line reads Shown()[0], which needs a recorded box.
    ASSERT_EQ(FMensagens->Count(), 1);
    EXPECT_EQ(S(FMensagens->Shown()[0].Caption), " Reserva registrada");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Reserva realizada com sucesso.\r\nProduto: F-10"});
    EXPECT_TRUE(FAceito);
    // Compared as raw text, so key order and number format count too: the quantity must go out as
    // 8.0, not 8.
    EXPECT_EQ(FBackend.Pedidos("POST", "/tarvondo/reservaProduto/reservar")[0].Body,
              R"({"cliCodigo":345,"proCodigo":10,"venCodigo":5,"qtdeReserva":8.0})");
    ASSERT_EQ(FPedido->Itens().size(), 1u);
    const TItemPedido &item = *FPedido->Itens()[0];
    EXPECT_DOUBLE_EQ(item.QuantidadeReservaExterna(), 8);
    EXPECT_EQ(Pedi("QTDE_RESERVA_EXTERNA").toDouble(), 8);
    // Each row keeps the platform's CONTROLE as its own and points to the order item through
    // PEDI_CONTROLE. ORDER BY makes the comparison independent of the order of storing.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT CONTROLE || ' ' || PEDI_CONTROLE || ' ' || STATUS FROM REP ORDER BY CONTROLE")),
              (std::vector<QString>{QStringLiteral("71 %1 RESERVADO").arg(item.Controle()),
                                    QStringLiteral("72 %1 RESERVADO").arg(item.Controle())}));
}

// The platform has already booked when the local write fails, so both sides have to be undone:
// nothing of the item stays here, and each booked row is released there.
TEST_F(ReservaItemTest, AFailureAfterTheBookingReleasesIt)
{
    const double dia = Rtl::EncodeDate(2026, 12, 12);
    // The second row has no PROECONTROLE, which the local table refuses.
    const std::string corpo = Reservas({{71, 5, 345, 10, 1, 5.0, dia, "EXTERNO", "RESERVADO"},
                                        {72, 5, 345, 10, QVariant(), 3.0, dia, "EXTERNO", "RESERVADO"}})
                                  .toStdString();
    // Complemento is the tail the message gains when the releases fail too, one sentence for each
    // of the two rows. Avisos counts the log warnings for both rows together.
    const struct {
        int Status;
        std::string Complemento;
        int Avisos;
    } casos[] = {
        {200, "", 0},
        {500, "\r\nNão foi possível baixar do produto. Motivo: fora do ar\r\nNão foi possível baixar do produto. Motivo: fora do ar", 2},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Status, [&] {
        // Requests and log are emptied for each case. Otherwise the second would find four
        // releases instead of two.
        FBackend.Peer().ClearRequests();
        FLog->Limpar();
        // The single scripted reply serves both release calls, which is why the 500 case expects
        // "fora do ar" twice.
        FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {HttpReply{c.Status, c.Status == 200 ? "{}" : "fora do ar", "text/plain"}});
        Reservar(HttpReply{201, corpo, "application/cbor"});
        const std::vector<std::string> m = Mensagens();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].rfind("Não foi possível adicionar o item ao pedido. Motivo: ", 0), 0u) << m[0];
        // Only the start and the end of the message are compared, as the middle carries the
        // database's own error. The size is tested first because the subtraction is unsigned and
        // would wrap on a shorter message.
        EXPECT_TRUE(m[0].size() > c.Complemento.size() && m[0].compare(m[0].size() - c.Complemento.size(), std::string::npos, c.Complemento) == 0) << m[0];
        EXPECT_FALSE(FAceito);
        EXPECT_EQ(Linhas(QStringLiteral("PEDI")), 0);
        // Zero although row 71 was valid by itself: a partly stored booking may not stay.
        EXPECT_EQ(Linhas(QStringLiteral("REP")), 0);
        EXPECT_TRUE(FPedido->Itens().empty());
        const auto baixas = FBackend.Pedidos("POST", "/tarvondo/reservaProduto/baixar");
        // Both rows are released, including 72, the one the local table refused.
        ASSERT_EQ(baixas.size(), 2u);
        EXPECT_EQ(nlohmann::json::parse(baixas[0].Body), nlohmann::json({{"controle", 71}, {"venCodigo", 5}}));
        EXPECT_EQ(nlohmann::json::parse(baixas[1].Body), nlohmann::json({{"controle", 72}, {"venCodigo", 5}}));
        // Only the warning for row 71 is counted, half of the total: 2 / 2 = 1 when the releases
        // fail, 0 / 2 = 0 when they pass.
        EXPECT_EQ(LinhasLog(spdlog::level::warn, "Reserva 71 mantida na plataforma: Não foi possível baixar do produto. Motivo: fora do ar"),
                  c.Avisos / 2);
    });
}

TEST_F(PedidoItemFormTest, KeysMoveBetweenTheFields)
{
    SemConsultaOnline();
    TProduto produto = Produto();
    auto f = Abrir(produto);
    EXPECT_TRUE(f->EditQUANTIDADE->hasFocus());
    // Each entry gives the field that has the focus, the key pressed and the field expected to
    // have it next. Escape goes back one field, as Up does.
    ConferirTeclas(*f, {
        {f->EditQUANTIDADE, Qt::Key_Return, f->EditVLRUNITARIO},
        {f->EditQUANTIDADE, Qt::Key_Down, f->EditVLRUNITARIO},
        {f->EditVLRUNITARIO, Qt::Key_Up, f->EditQUANTIDADE},
        {f->EditVLRUNITARIO, Qt::Key_Escape, f->EditQUANTIDADE},
        {f->EditVLRUNITARIO, Qt::Key_Enter, f->CheckBoxAceitaSimilar},
        {f->CheckBoxAceitaSimilar, Qt::Key_Escape, f->EditVLRUNITARIO},
        {f->CheckBoxAceitaSimilar, Qt::Key_Up, f->EditVLRUNITARIO},
        {f->CheckBoxAceitaSimilar, Qt::Key_Down, f->BOTAOCONFIRMA},
    });
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    f->EditQUANTIDADE->setFocus(Qt::TabFocusReason);
    // The first field has none before it, so here Escape gives up the window instead.
    QTest::keyClick(f->EditQUANTIDADE, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
}

TEST_F(PedidoItemFormTest, TheReservationListOpensFromTheWindow)
{
    SemConsultaOnline();
    TProduto produto = Produto();
    auto f = Abrir(produto);
    ASSERT_TRUE(f->BotaoReserva->isVisible());
    // The script must be in place before the click: the list opens as a modal window, and the
    // handler's click on cancel is what lets it end.
    TestUi::TModalScript roteiro;
    QString titulo;
    roteiro.On<TFormReservaProduto>([&](TFormReservaProduto &r) {
        titulo = r.LabelPedidos->text();
        r.BOTAOCANCELA->click();
    });
    f->BotaoReserva->click();
    EXPECT_EQ(titulo, QStringLiteral("Minhas Reservas / Encomendas"));
    // Nothing pending proves that the list really opened and the handler ran.
    EXPECT_EQ(roteiro.Pending(), 0);

    // The user type is changed before the window is opened again, and the new window must come
    // without the button for a customer user.
    Sessao().Usuario().SetTipo(TTipoUsuario::Cliente);
    f = Abrir(produto);
    EXPECT_FALSE(f->BotaoReserva->isVisible());
}
