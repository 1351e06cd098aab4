// The item window's quantity by every way it is entered: the package rule, the reservation question,
// what is stored and the item total shown. Boxes open for real and keys come through the window, as
// for a user, so that the focus moves around each box as it does on a desktop.
#include "../ItemFixture.h"
#include "CaixasReais.h"
#include "LinhaTest.h"

#include <QWindow>

namespace {

const std::string Abaixo = "A quantidade informada não pode ser menor que a quantidade minima de venda!";
const std::string Ajuste = "A quantidade informada será ajustada conforme quantidade minima de venda!";
const std::string Pergunta = "Este produto já possui 9,00 unidades reservadas para este cliente.\r\n"
                             "Deseja adicionar mais 8,00 unidade(s) a reserva?";

// How the quantity typed is handed over: Tab, or "Confirmar" by its shortcut with the focus kept in it.
enum class TSaida { Tab, Confirmar };

}  // namespace

class QuantidadeItemTest : public ReservaItemTest {
protected:
    void SetUp() override
    {
        ReservaItemTest::SetUp();
        FReais = std::make_shared<TestUi::TCaixasReais>(FMensagens);
        FEscopoReal = std::make_unique<Ui::TScopedMessageService>(FReais);
    }
    void TearDown() override
    {
        FEscopoReal.reset();
        ReservaItemTest::TearDown();
    }

    // Keys as the window system hands them to the window: to its focused control.
    static void Teclar(QWindow *aJanela, const QString &aTexto)
    {
        QTest::keyClick(aJanela, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : aTexto) QTest::keyClick(aJanela, c.toLatin1());
    }
    // Hands the quantity over and, when it brings a box, waits until the box is closed and the
    // window is back (a step without a box is a Tab, whose leave runs once the events are in).
    void Entregar(TFormPedidoItem &f, TSaida aSaida, bool aCaixa)
    {
        const int antes = FMensagens->Count();
        if (aSaida == TSaida::Tab)
            QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
        else
            QTest::keyClick(f.windowHandle(), Qt::Key_C, Qt::AltModifier);
        if (!aCaixa) {
            ASSERT_EQ(aSaida, TSaida::Tab);
            QApplication::processEvents();
            QApplication::processEvents();
            return;
        }
        EXPECT_TRUE(TestUi::WaitFor([&] {
            return FMensagens->Count() > antes && !QApplication::activeModalWidget() && f.isActiveWindow();
        }));
    }

    std::shared_ptr<TestUi::TCaixasReais> FReais;
    std::unique_ptr<Ui::TScopedMessageService> FEscopoReal;
};

// Package 4 at R$ 92,500 (the table's 100 less the order's 7,5 %).
TEST_F(QuantidadeItemTest, EveryWayTheQuantityIsEnteredStoresAndTotalsIt)
{
    const double dia = Rtl::EncodeDate(2026, 12, 12);
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/reservar",
                           {HttpReply{201, Reservas({{71, 5, 345, 10, 1, 8.0, dia, "EXTERNO", "RESERVADO"}}).toStdString(), "application/cbor"}});
    const nlohmann::json reservas = nlohmann::json::array({{{"tipo", "INTERNO"}, {"qtdereservada", 2}},
                                                            {{"tipo", "ENCOMENDA"}, {"qtdereservada", 3}},
                                                            {{"tipo", "EXTERNO"}, {"qtdereservada", 4}}});
    struct TPasso {
        QString Digitado;
        TSaida Saida;
        std::vector<std::string> Mensagens;
        double Fica;
        QString Total;
        bool FocoFica;  // the focus stays in the quantity
    };
    const struct {
        const char *Nome;
        bool Reservas;
        Ui::TModalResult Resposta;
        std::vector<TPasso> Passos;
        std::vector<std::string> AoConfirmar;
        double Gravada, ReservaInterna;
        double Reservar;  // the quantity booked; 0: none
    } casos[] = {
        {"Tab: refused, then adjusted at the next leave", false, Ui::mrNone,
         {{"3", TSaida::Tab, {Abaixo}, 3, "", true}, {"6", TSaida::Tab, {Ajuste}, 8, "= 740,00", false}}, {}, 8, 0, 0},
        {"Tab: a multiple passes", false, Ui::mrNone, {{"12", TSaida::Tab, {}, 12, "= 1.110,00", false}}, {}, 12, 0, 0},
        {"Confirmar, never left: refused, then adjusted", false, Ui::mrNone,
         {{"3", TSaida::Confirmar, {Abaixo}, 3, "", true}, {"18", TSaida::Confirmar, {Ajuste}, 16, "= 1.480,00", true}}, {}, 16, 0, 0},
        {"question answered No", true, Ui::mrNo, {{"8", TSaida::Tab, {Pergunta}, 9, "= 832,50", false}}, {}, 9, 5, 0},
        {"question answered Yes", true, Ui::mrYes,
         {{"8", TSaida::Tab, {Pergunta}, 17, "= 1.572,50", false}},
         {"Reserva realizada com sucesso.\r\nProduto: F-10"}, 17, 5, 8},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Exec({QStringLiteral("DELETE FROM PEDI"), QStringLiteral("DELETE FROM REP")});
        FPedido->Itens().clear();
        FBackend.Peer().ClearRequests();
        Responder("GET", "/reservaProduto/consultar", 200, c.Reservas ? reservas : nlohmann::json::array());
        TProduto produto = Produto(10, 4);
        auto f = Abrir(produto);
        Mensagens();
        for (const TPasso &p : c.Passos) TestLinha::Rodar(S(p.Digitado), [&] {
            if (p.Mensagens == std::vector<std::string>{Pergunta}) FMensagens->Answer(c.Resposta);
            Teclar(f->windowHandle(), p.Digitado);
            Entregar(*f, p.Saida, !p.Mensagens.empty());
            EXPECT_EQ(Mensagens(), p.Mensagens);
            EXPECT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), p.Fica);
            EXPECT_EQ(f->WLABELTOTALITEM->text(), p.Total);
            EXPECT_EQ(f->EditQUANTIDADE->hasFocus(), p.FocoFica);
        });
        QTest::mouseClick(f->BOTAOCONFIRMA, Qt::LeftButton);
        EXPECT_TRUE(TestUi::WaitFor([&] { return !f->isVisible(); }));
        EXPECT_EQ(Mensagens(), c.AoConfirmar);
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(Pedi("PED_QTD").toDouble(), c.Gravada);
        EXPECT_EQ(Pedi("QTDE_RESERVA_INTERNA").toDouble(), c.ReservaInterna);
        const auto reservas = FBackend.Pedidos("POST", "/tarvondo/reservaProduto/reservar");
        if (c.Reservar > 0) {
            ASSERT_EQ(reservas.size(), 1u);
            EXPECT_EQ(nlohmann::json::parse(reservas[0].Body)["qtdeReserva"], c.Reservar);
        } else {
            EXPECT_TRUE(reservas.empty());
        }
    });
}
