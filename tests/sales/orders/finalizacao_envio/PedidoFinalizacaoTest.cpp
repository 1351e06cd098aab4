// The order finishing window: starting values, the condition re-pricing the order, the checks of
// "&Enviar pedido" in their order, the carrier lists of sellers 4 and 94 and what reaches the order.
#include "../finalizacao/FinalizacaoFixture.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "Tarvondo.MensagemSistema.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "UPedidoFinalizacao.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QTextEdit>
#include <QToolButton>

namespace {

// These must match the window's items letter for letter, because EscolherTexto looks up the whole
// text and the tests compare it with what the order holds.
const QString Avista = QStringLiteral("À vista");
const QString Aprazo = QStringLiteral("A prazo");
const QString NaLoja = QStringLiteral("Retirar na loja - Grátis");
const QString NoBalcao = QStringLiteral("Retirar no balcão (Urgente) - Grátis");
const QString PorTransportadora = QStringLiteral("Transportadora");

// Picks the item as a user does: the list's own choice signal follows.
void Escolher(QComboBox &c, int aIndice)
{
    // In Qt, setCurrentIndex does not emit activated, which is kept for choices made by the user.
    // Handlers tied to that signal would not run without the emit that follows.
    c.setCurrentIndex(aIndice);
    emit c.activated(aIndice);
}
// A failed ASSERT leaves this helper but not the calling test, which goes on with the old
// selection. The recorded failure then names the text that was not found.
void EscolherTexto(QComboBox &c, const QString &aTexto)
{
    const int i = c.findText(aTexto);
    ASSERT_GE(i, 0) << S(aTexto);
    Escolher(c, i);
}
// Looks the item up by its data, where the lists keep the code, so the tests do not depend on an
// item's position or description.
void EscolherCodigo(QComboBox &c, int aCodigo)
{
    const int i = c.findData(aCodigo);
    ASSERT_GE(i, 0) << aCodigo;
    Escolher(c, i);
}

}  // namespace

// Orders come in two kinds here: PedidoDeDiscos builds one in memory for tests of the window
// alone, and PedidoGravado stores and reloads one for the tests that re-price or send it. The
// tests show the window, act on it with the Escolher helpers and Enviar, read the message through
// Caixa, and then check what was or was not written to the order.
class PedidoFinalizacaoTest : public FinalizacaoTest {
protected:
    void SetUp() override
    {
        FinalizacaoTest::SetUp();
        FormasPagamento();
        // Code 1 in the common range, on credit.
        Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (1, 'CARTEIRA SIMPLES', 'ATIVO', 'NAO', 1)"),
              QStringLiteral("INSERT INTO TPPTARVONDO (ID, TPPTARVONDOVALID, TPPCODIGO, STATUS) VALUES (13, 1, 1, NULL)")});
        TDadosSessao::TParametrosTarvondo &par = Sessao().ParametrosTarvondo();
        // The four discounts differ so that a result shows which one was used: a disc of 100 costs
        // 95 or 98 on a normal order, in cash or on credit, and 97 or 98.50 on a retail one.
        par.SetPercentualDescontoAvista(5);
        par.SetPercentualDescontoAprazo(2);
        par.SetPercentualDescontoAvistaVarejo(3);
        par.SetPercentualDescontoAprazoVarejo(1.5);
    }

    // An order of ten discs (100,00 each in the catalogue) at the condition's discount.
    static std::unique_ptr<TPedidoDeVenda> PedidoDeDiscos(const QString &aCondicao, double aDesconto,
                                                          TTipoPedido aTipo = TTipoPedido::Tarvondo)
    {
        // The order starts with a value of 0, so the total comes from the line added below.
        auto p = PedidoDeValor(0, aTipo, aCondicao);
        p->SetPercentualDesconto(aDesconto);
        auto l = std::make_unique<TItemPedido>();
        l->SetIdProduto(TIdProduto{20, QStringLiteral("F-20")});
        l->SetQuantidade(10);
        l->SetPrecoTabela(100);
        // The discount is already in the unit price: at 5 percent it is 95, and ten discs total
        // 950. A caller must pass the percentage that suits the condition, since nothing here
        // compares the two.
        l->SetPrecoUnitario(100 * (1 - aDesconto / 100));
        p->Itens().push_back(std::move(l));
        return p;
    }

    // A stored order of ten discs at the condition's discount, loaded for sending.
    std::unique_ptr<TPedidoDeVenda> PedidoGravado(const QString &aCondicao, double aDesconto, TTipoPedido aTipo)
    {
        TNovoPedidoDTO dto = Dto(aTipo);
        dto.CondicaoPagamento = aCondicao;
        dto.PercentualDesconto = aDesconto;
        std::unique_ptr<TPedidoDeVenda> gravado = Sessao().DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
        Item(*gravado, 20, 10, 100, 100 * (1 - aDesconto / 100), Dia(12));
        // The order handed back is read again by its id once the item is in, so it carries the
        // stored line. The object that Inserir returned ends with this method.
        return Casos()->ObterPedidoParaEnvio(gravado->IdPedido());
    }
    IPedidoDeVendaUseCasesPtr Casos() { return TPedidoDeVendaUseCases::New(Sessao(), nullptr, Relogio()); }

    // Clicks "&Enviar pedido": true when the window accepted.
    static bool Enviar(TFormPedidoFinalizacao &f)
    {
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
        // Lets queued events run before the outcome is read.
        QApplication::processEvents();
        // Both parts are needed: a refused send leaves the window visible, and a cancelled window
        // is hidden too but with another result.
        return !f.isVisible() && f.result() == QDialog::Accepted;
    }
    // The caption and text of the one box shown since the last call; empty without one.
    std::pair<std::string, std::string> Caixa()
    {
        QApplication::processEvents();
        const auto &mostradas = FMensagens->Shown();
        // Two boxes at once fail the test here, even if the caller would have been content with
        // the last one.
        EXPECT_LE(mostradas.size(), 1u);
        std::pair<std::string, std::string> r;
        if (!mostradas.empty()) r = {S(mostradas.back().Caption), S(mostradas.back().Text)};
        // Emptying the list is what makes the next call report newer boxes alone, so a test can
        // send twice and read each answer by itself.
        FMensagens->Clear();
        return r;
    }
    void Transportadoras(const TConfiguracao &c, const QString &lista) { FConfig->Gravar(c, lista); }
    // The tests call this before they build the window, as the seller decides whether the carrier
    // field is shown.
    void Vendedor(int codigo) { Sessao().Usuario().SetCodigoVendedor(codigo); }
};

// Needs no fixture, since the reader works on the setting's text alone. In the third case "A=B
// LTDA = 3" is split at its last equals sign and trimmed. Blank entries and those with no equals
// sign, a code of zero, a code that is no number or no name are dropped without stopping the rest.
TEST(TransportadorasTest, CarrierListsAreReadFromTheirSetting)
{
    const std::vector<std::pair<QString, std::vector<std::pair<QString, int>>>> casos = {
        {QString(), {}},
        {QStringLiteral("TRANSLOG=12;RAPIDO SUL=15"), {{QStringLiteral("TRANSLOG"), 12}, {QStringLiteral("RAPIDO SUL"), 15}}},
        {QStringLiteral(" A=B LTDA = 3 ; ;sem codigo;ZERO=0;X=abc;=7"), {{QStringLiteral("A=B LTDA"), 3}}},
    };
    for (const auto &[valor, esperado] : casos) {
        std::vector<std::pair<QString, int>> lidas;
        for (const TTransportadora &t : LerTransportadoras(valor)) lidas.emplace_back(t.Texto, t.Codigo);
        EXPECT_EQ(lidas, esperado) << S(valor);
    }
}

TEST_F(PedidoFinalizacaoTest, StartingValuesShowTheOrder)
{
    auto p = PedidoDeDiscos(Aprazo, 0);
    FormaPagamento(*p, 11);
    p->SetFormaDeEntrega(NoBalcao);
    p->SetObservacao1(QStringLiteral("PRIMEIRA"));
    p->SetObservacao3(QStringLiteral("PEDIDO VIA CLIENTE"));
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_EQ(f.cbCondicaoDePagamento->currentText(), Aprazo);
    EXPECT_EQ(Codigos(*f.cbCondicaoDePagamento).size(), 2u);
    // Code 11 is listed because 1.000,00 in 4 is exactly 250. In the re-pricing test the total
    // falls to 980,00, which gives 245, and the code is gone.
    EXPECT_EQ(Codigos(*f.ComboBoxFormasPagamento), (std::vector<int>{7, 9, 11, 12, 13, 19, 1}));
    EXPECT_EQ(f.ComboBoxFormasPagamento->currentData().toInt(), 11);
    EXPECT_EQ(f.ComboBoxFormasEntrega->currentText(), NoBalcao);
    EXPECT_EQ(f.ComboBoxFormasEntrega->count(), 3);
    EXPECT_EQ(f.ComboBoxFormasEntrega->itemText(0), NaLoja);
    EXPECT_EQ(f.ComboBoxFormasEntrega->itemText(2), PorTransportadora);
    EXPECT_FALSE(f.ComboBoxTransportadora->isVisible()) << "seller 5 has no carrier list";
    EXPECT_EQ(f.editOBS1->text(), QStringLiteral("PRIMEIRA"));
    EXPECT_TRUE(f.editOBS3->isReadOnly());
    // Ten discs at 100 with no discount.
    EXPECT_EQ(f.FrameTotalPedido1->labelValorTotalPedido->text(), QStringLiteral("R$ 1.000,00"));
    for (QComboBox *c : {f.cbCondicaoDePagamento, f.ComboBoxFormasPagamento, f.ComboBoxFormasEntrega})
        EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Finalização do Pedido"));
    // The title needs no more width than its label has, so it is not cut off.
    EXPECT_LE(f.LabelTitulo->sizeHint().width(), f.LabelTitulo->width());

    // A note typed in small letters is kept in capitals, 70 at most.
    f.editOBS2->setFocus();
    QTest::keyClicks(f.editOBS2, QStringLiteral("entregar cedo"));
    EXPECT_EQ(f.editOBS2->text(), QStringLiteral("ENTREGAR CEDO"));
    EXPECT_EQ(f.editOBS2->maxLength(), 70);
}

TEST_F(PedidoFinalizacaoTest, SendingChecksInOrder)
{
    struct Caso {
        const char *Nome;
        std::function<void(TFormPedidoFinalizacao &)> Preencher;
        const char *Titulo;  // nullptr: accepted
        const char *Texto;
        const char *Foco;
    };
    // Each refused case leaves one thing wrong, and the message shows which check stopped it. Code
    // 1 is refused with a carrier but accepted for pick-up at the shop. With no delivery form
    // chosen, it is the delivery that is asked for, not another payment form.
    const std::vector<Caso> casos = {
        {"no payment form",
         [](TFormPedidoFinalizacao &f) { EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja); },
         "Forma de pagamento", "Informe a forma de pagamento desejada.", "ComboBoxFormasPagamento"},
        {"code 1 by carrier",
         [](TFormPedidoFinalizacao &f) {
             EscolherCodigo(*f.ComboBoxFormasPagamento, 1);
             EscolherTexto(*f.ComboBoxFormasEntrega, PorTransportadora);
         },
         "Forma de pagamento", "Forma de pagamento não permitida.", "ComboBoxFormasPagamento"},
        {"no delivery form",
         [](TFormPedidoFinalizacao &f) { EscolherCodigo(*f.ComboBoxFormasPagamento, 1); },
         "Forma de entrega", "Informe a forma de entrega desejada.", "ComboBoxFormasEntrega"},
        {"code 1 picked up at the shop",
         [](TFormPedidoFinalizacao &f) {
             EscolherCodigo(*f.ComboBoxFormasPagamento, 1);
             EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja);
         },
         nullptr, nullptr, nullptr},
        {"another form by carrier",
         [](TFormPedidoFinalizacao &f) {
             EscolherCodigo(*f.ComboBoxFormasPagamento, 7);
             EscolherTexto(*f.ComboBoxFormasEntrega, PorTransportadora);
         },
         nullptr, nullptr, nullptr},
    };
    // Each case runs in its own lambda, so a failed ASSERT ends that case and the loop goes on to
    // the next.
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        auto p = PedidoDeDiscos(Aprazo, 2);
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        c.Preencher(f);
        const bool aceito = Enviar(f);
        EXPECT_EQ(aceito, c.Titulo == nullptr);
        if (c.Titulo) {
            EXPECT_EQ(Caixa(), std::make_pair(std::string(c.Titulo), std::string(c.Texto)));
            // A refusal also moves the focus to the field to be corrected. With no focused widget
            // the name is empty and the comparison fails instead of crashing.
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QString::fromLatin1(c.Foco));
            EXPECT_EQ(p->FormaPagamento(), nullptr) << "nothing written on a refusal";
            EXPECT_TRUE(p->FormaDeEntrega().isEmpty());
        } else {
            EXPECT_EQ(Caixa(), std::make_pair(std::string(), std::string()));
            ASSERT_NE(p->FormaPagamento(), nullptr);
            // The code is the item's data and the description its text, so the order must hold the
            // very entry that was selected.
            EXPECT_EQ(p->FormaPagamento()->Id().Codigo, f.ComboBoxFormasPagamento->currentData().toInt());
            EXPECT_EQ(p->FormaPagamento()->Descricao(), f.ComboBoxFormasPagamento->currentText());
            EXPECT_EQ(p->FormaDeEntrega(), f.ComboBoxFormasEntrega->currentText());
        }
    });
}

TEST_F(PedidoFinalizacaoTest, MinimumBillingValue)
{
    struct Caso {
        double Minimo;
        double Valor;
        TTipoPedido Tipo;
        const char *Texto;  // nullptr: accepted
    };
    // The limit is inclusive: 299.99 is refused against 300 and 300.00 passes. Retail orders are
    // held to it too, and a minimum of 0 refuses nothing, not even 0.01. The 1234.5 case checks
    // the thousands point and the two decimals in the message.
    const std::vector<Caso> casos = {
        {300, 299.99, TTipoPedido::Tarvondo, "O valor do pedido deve ser no mínimo R$ 300,00"},
        {300, 300.00, TTipoPedido::Tarvondo, nullptr},
        {1234.5, 1000, TTipoPedido::Tarvondo, "O valor do pedido deve ser no mínimo R$ 1.234,50"},
        {300, 100, TTipoPedido::TarvondoVarejo, "O valor do pedido deve ser no mínimo R$ 300,00"},
        {0, 0.01, TTipoPedido::Tarvondo, nullptr},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Valor, [&] {
        Sessao().ParametrosTarvondo().SetValorMinimoFaturamento(c.Minimo);
        auto p = PedidoDeValor(c.Valor, c.Tipo);
        FormaPagamento(*p, 9);  // fixed for the customer below
        // The customer's code is the same 9 the order carries, so the payment form gives no cause
        // for refusal and the minimum alone decides.
        p->Cliente()->SetTipoPagamentoViaRepresentante(9);
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja);
        EXPECT_EQ(Enviar(f), c.Texto == nullptr);
        if (c.Texto) {
            EXPECT_EQ(Caixa(), std::make_pair(std::string("Pedido abaixo do mínimo permitido"), std::string(c.Texto)));
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(p->FormaDeEntrega().isEmpty());
        }
    });
}

// The same missing payment form that stops a normal order must not stop a retail one, because the
// seller has no visible field to fill in. The order goes out with a null payment form.
TEST_F(PedidoFinalizacaoTest, RetailOrderHasNoPaymentFormField)
{
    auto p = PedidoDeDiscos(Aprazo, 1.5, TTipoPedido::TarvondoVarejo);
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_FALSE(f.ComboBoxFormasPagamento->isVisible());
    EXPECT_FALSE(f.Label12->isVisible());
    EXPECT_TRUE(f.cbCondicaoDePagamento->isEnabled());
    EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja);
    EXPECT_TRUE(Enviar(f));
    EXPECT_EQ(p->FormaPagamento(), nullptr);
    EXPECT_EQ(p->FormaDeEntrega(), NaLoja);
}

TEST_F(PedidoFinalizacaoTest, RetailConditionChangedGoesOutWithItsDiscount)
{
    // Stored on credit at 1.5, the retail credit discount, so the change to cash below has to
    // bring in 3.
    std::unique_ptr<TPedidoDeVenda> p = PedidoGravado(Aprazo, 1.5, TTipoPedido::TarvondoVarejo);
    Exec({QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Sucesso', '2026-12-12 00:01:00')")});

    TFormPedidoFinalizacao f(nullptr, *p, Sessao(), Relogio());
    Mostrar(f);
    EscolherTexto(*f.cbCondicaoDePagamento, Avista);
    EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja);
    ASSERT_TRUE(Enviar(f));
    EXPECT_EQ(p->CondicaoPagamento(), Avista);

    // The answer has to be in place before EnviarPedido, which posts to the test backend during
    // the call.
    Responder("POST", "/pedido", 200, RespostaImportado());
    ASSERT_TRUE(Casos()->EnviarPedido(*p));
    const std::string corpo = FBackend.Pedidos("POST", "/tarvondo/pedido").back().Body;
    const auto valor = [&corpo](const std::string &chave) {
        const size_t i = corpo.find(chave);
        if (i == std::string::npos) return std::string("<none>");
        const size_t de = corpo.find(" : ", i) + 3;
        return corpo.substr(de, corpo.find("\r\n", de) - de);
    };
    // The body carries À as the single byte C0, not as two bytes of UTF-8. The space after it ends
    // the hex escape in the literal.
    EXPECT_EQ(valor("PED_CONDP"), "\xC0 vista");
    EXPECT_EQ(valor("PED_PDC"), "3");
    // 97 is 100 less the 3 percent for retail cash. At the old credit discount it would still be
    // 98.50.
    EXPECT_EQ(valor("IPED_PDI"), "97");
}

TEST_F(PedidoFinalizacaoTest, ConditionChangeRepricesAtOnceAndEmptiesTheList)
{
    auto p = PedidoGravado(Avista, 5, TTipoPedido::Tarvondo);
    TFormPedidoFinalizacao f(nullptr, *p, Sessao(), Relogio());
    Mostrar(f);
    EXPECT_EQ(Codigos(*f.ComboBoxFormasPagamento), (std::vector<int>{12, 13, 19})) << "cash forms only";
    EXPECT_EQ(f.FrameTotalPedido1->labelValorTotalPedido->text(), QStringLiteral("R$ 950,00"));

    EscolherTexto(*f.cbCondicaoDePagamento, Aprazo);
    EXPECT_EQ(Caixa(), std::make_pair(std::string(), std::string()));
    // The choice alone re-prices the order, before the payment list is filled or anything is sent:
    // 100 less 2 percent is 98, and ten discs make 980.
    EXPECT_DOUBLE_EQ(p->PercentualDesconto(), 2);
    EXPECT_DOUBLE_EQ(p->Itens()[0]->PrecoUnitario(), 98);
    EXPECT_EQ(f.FrameTotalPedido1->labelValorTotalPedido->text(), QStringLiteral("R$ 980,00"));
    // The cash forms loaded for the old condition are dropped, so none of them can stay selected
    // under the new one.
    EXPECT_EQ(f.ComboBoxFormasPagamento->count(), 0);
    EXPECT_EQ(p->CondicaoPagamento(), Avista) << "the condition itself waits for the list or the send";

    // Entering the empty list fills it for the condition selected.
    f.ComboBoxFormasPagamento->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestUi::WaitFor([&] { return f.ComboBoxFormasPagamento->count() > 0; }));
    EXPECT_EQ(Codigos(*f.ComboBoxFormasPagamento), (std::vector<int>{7, 9, 12, 13, 19, 1})) << "980,00 in 4 is below 250";
    // Filling the list selects nothing, so the seller still has to pick a form.
    EXPECT_EQ(f.ComboBoxFormasPagamento->currentIndex(), -1);
    // Filling the list has now written the condition to the order, which still held the old one
    // just after the choice.
    EXPECT_EQ(p->CondicaoPagamento(), Aprazo);

    // Cancelled: the order keeps the new discount, not the choices.
    EscolherCodigo(*f.ComboBoxFormasPagamento, 7);
    QTest::mouseClick(f.BOTAOCANCELA, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(p->FormaPagamento(), nullptr);
    EXPECT_DOUBLE_EQ(p->PercentualDesconto(), 2);
}

TEST_F(PedidoFinalizacaoTest, NoConditionSelectedAsksForOne)
{
    auto p = PedidoDeDiscos(QString(), 0);
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_EQ(Caixa(), std::make_pair(std::string(), std::string())) << "nothing asked on show";
    EXPECT_EQ(f.ComboBoxFormasPagamento->count(), 0);
    // Entering the list is the trigger: with no condition there is nothing to fill it from, so a
    // box appears instead.
    f.ComboBoxFormasPagamento->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestUi::WaitFor([&] { return !FMensagens->Shown().empty(); }));
    EXPECT_EQ(Caixa(), std::make_pair(std::string("Condição de pagamento inválida"),
                                      std::string("Selecione uma condição de pagamento corretamente.")));
    // After the box the focus is on the condition, the field that has to be filled first.
    EXPECT_TRUE(f.cbCondicaoDePagamento->hasFocus());
}

TEST_F(PedidoFinalizacaoTest, AddOnShowsItsOriginalDisabledAndIsNeverBelowTheMinimum)
{
    Vendedor(4);
    Transportadoras(Configuracoes::TransportadorasVendedor4, QStringLiteral("TRANSLOG=12;RAPIDO SUL=15"));
    Sessao().ParametrosTarvondo().SetValorMinimoFaturamento(300);
    // The payment form, delivery and carrier are set on the original alone. They must be set
    // before the move below, after which this pointer is empty and the add-on owns the order.
    auto original = PedidoDeDiscos(Avista, 5);
    FormaPagamento(*original, 12);
    original->SetFormaDeEntrega(PorTransportadora);
    original->SetCodigoTransportadora(15);
    auto acrescimo = std::make_unique<TPedidoDeVendaAcrescimo>(std::move(original));
    acrescimo->SetTipoPedido(TTipoPedido::TarvondoAcrescimo);
    acrescimo->SetCondicaoPagamento(Avista);
    acrescimo->SetCliente(Cliente());
    auto l = std::make_unique<TItemPedido>();
    l->SetIdProduto(TIdProduto{40, QStringLiteral("F-40")});
    l->SetQuantidade(1);
    // The add-on's single line is worth 10, far below the minimum of 300 set above.
    l->SetPrecoTabela(10);
    l->SetPrecoUnitario(10);
    acrescimo->Itens().push_back(std::move(l));

    TFormPedidoFinalizacao f(nullptr, *acrescimo, Sessao());
    Mostrar(f);
    EXPECT_EQ(f.cbCondicaoDePagamento->currentText(), Avista);
    EXPECT_EQ(f.ComboBoxFormasPagamento->currentData().toInt(), 12);
    EXPECT_EQ(f.ComboBoxFormasEntrega->currentText(), PorTransportadora);
    EXPECT_TRUE(f.ComboBoxTransportadora->isVisible());
    EXPECT_EQ(f.ComboBoxTransportadora->currentText(), QStringLiteral("RAPIDO SUL"));
    for (QComboBox *c : {f.cbCondicaoDePagamento, f.ComboBoxFormasPagamento, f.ComboBoxFormasEntrega, f.ComboBoxTransportadora})
        EXPECT_FALSE(c->isEnabled()) << S(c->objectName());
    ASSERT_TRUE(Enviar(f)) << "R$ 10,00 against a minimum of 300: an add-on is never refused for it";
    EXPECT_EQ(Caixa(), std::make_pair(std::string(), std::string()));
    // The add-on was never given these three values itself, so accepting the window has copied
    // them over from the original.
    ASSERT_NE(acrescimo->FormaPagamento(), nullptr);
    EXPECT_EQ(acrescimo->FormaPagamento()->Id().Codigo, 12);
    EXPECT_EQ(acrescimo->FormaDeEntrega(), PorTransportadora);
    EXPECT_EQ(acrescimo->CodigoTransportadora(), 15);
}

TEST_F(PedidoFinalizacaoTest, CarrierListOfTheSeller)
{
    struct Caso {
        const char *Nome;
        int Vendedor;
        QString Lista4, Lista94;
        int Escolha;              // carrier picked; 0: none
        QString ListaAoEnviar4;   // the setting changed while the window is open; "-": unchanged
        const char *Titulo;       // nullptr: accepted
        const char *Texto;
    };
    const QString lista = QStringLiteral("TRANSLOG=12;RAPIDO SUL=15");
    // A mark of its own for "unchanged", because an empty text is itself a valid setting that
    // stands for no carriers.
    const QString mesma = QStringLiteral("-");
    // The third case shows that the list is read again on sending: 15 was on offer when the window
    // opened, but the setting has since shrunk to TRANSLOG=12, so the pick is refused. Seller 94
    // is served from the second list while the first is empty.
    const std::vector<Caso> casos = {
        {"seller 4 picks from the list", 4, lista, QString(), 15, mesma, nullptr, nullptr},
        {"seller 4 picks none", 4, lista, QString(), 0, mesma, "Transportadora", "Informe a transportadora desejada."},
        {"seller 4's pick left the list", 4, lista, QString(), 15, QStringLiteral("TRANSLOG=12"), "Tranportadora",
         "Transportadora selecionada não permitida."},
        {"seller 94 has a list of its own", 94, QString(), QStringLiteral("EXPRESSO=21"), 21, mesma, nullptr, nullptr},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Vendedor(c.Vendedor);
        Transportadoras(Configuracoes::TransportadorasVendedor4, c.Lista4);
        Transportadoras(Configuracoes::TransportadorasVendedor94, c.Lista94);
        auto p = PedidoDeDiscos(Aprazo, 2);
        p->SetFormaDeEntrega(PorTransportadora);  // chosen before: the carrier field is ready on show
        FormaPagamento(*p, 7);
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        EXPECT_TRUE(f.ComboBoxTransportadora->isVisible());
        EXPECT_TRUE(f.LabelTransportadora->isVisible());
        EXPECT_TRUE(f.ComboBoxTransportadora->isEnabled());
        // The order has no carrier yet, so none is preselected, not even the first of the list.
        EXPECT_EQ(f.ComboBoxTransportadora->currentIndex(), -1);
        if (c.Escolha) EscolherCodigo(*f.ComboBoxTransportadora, c.Escolha);
        // Has to come after the window is shown and the carrier picked, or 15 would not be there
        // to choose.
        if (c.ListaAoEnviar4 != mesma) Transportadoras(Configuracoes::TransportadorasVendedor4, c.ListaAoEnviar4);
        EXPECT_EQ(Enviar(f), c.Titulo == nullptr);
        if (c.Titulo) {
            EXPECT_EQ(Caixa(), std::make_pair(std::string(c.Titulo), std::string(c.Texto)));
            // A refused carrier leaves the order's code at 0.
            EXPECT_EQ(p->CodigoTransportadora(), 0);
        } else {
            EXPECT_EQ(p->CodigoTransportadora(), c.Escolha);
        }
    });
}

// The field is shown although it has nothing to offer, and sending is refused even for an order
// picked up at the shop. The seller can go on only once the list is set, so the box names the key,
// the section, the file in use and the format.
TEST_F(PedidoFinalizacaoTest, SellerWithAnEmptyListIsToldWhereToSetIt)
{
    Vendedor(94);
    auto p = PedidoDeDiscos(Aprazo, 2);
    FormaPagamento(*p, 7);
    p->SetFormaDeEntrega(NaLoja);
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_TRUE(f.ComboBoxTransportadora->isVisible());
    EXPECT_EQ(f.ComboBoxTransportadora->count(), 0);
    EXPECT_FALSE(Enviar(f));
    EXPECT_EQ(Caixa(), std::make_pair(std::string("Transportadora"),
                                      "Nenhuma transportadora está configurada para o vendedor 94. Informe a lista na chave "
                                      "Vendedor94 da seção [Transportadoras] em " + S(FConfig->Arquivo())
                                          + " (texto=código;texto=código)."));
}

TEST_F(PedidoFinalizacaoTest, SellerWithoutAListKeepsTheCarrier)
{
    // A list exists, but for seller 4. The seller of this test must not be given it.
    Transportadoras(Configuracoes::TransportadorasVendedor4, QStringLiteral("TRANSLOG=12"));
    auto p = PedidoDeDiscos(Aprazo, 2);
    FormaPagamento(*p, 7);
    // Kept to compare the address after sending: an equal pointer means the order still holds the
    // same object, not an equal one loaded afresh.
    TFormaPagamento *forma = p->FormaPagamento();
    // 33 is in no list, yet it must survive, since this seller has no field in which to see or
    // correct it.
    p->SetCodigoTransportadora(33);
    p->SetObservacao1(QStringLiteral("MANTIDA"));
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_FALSE(f.ComboBoxTransportadora->isVisible());
    EXPECT_FALSE(f.LabelTransportadora->isVisible());
    EscolherTexto(*f.ComboBoxFormasEntrega, PorTransportadora);
    // Choosing delivery by carrier does not bring the field up for a seller without a list.
    EXPECT_FALSE(f.ComboBoxTransportadora->isVisible());
    f.editOBS2->setText(QStringLiteral("NOVA"));
    ASSERT_TRUE(Enviar(f));
    EXPECT_EQ(p->CodigoTransportadora(), 33);
    EXPECT_EQ(p->FormaPagamento(), forma) << "an unchanged payment form is not read again";
    // The untouched first note comes back unchanged, while the second takes the text set in the
    // window.
    EXPECT_EQ(p->Observacao1(), QStringLiteral("MANTIDA"));
    EXPECT_EQ(p->Observacao2(), QStringLiteral("NOVA"));
}

TEST_F(PedidoFinalizacaoTest, CarrierAlreadyGivenIsKeptAndNothingIsWrittenBeforeEveryCheck)
{
    Vendedor(4);
    Transportadoras(Configuracoes::TransportadorasVendedor4, QStringLiteral("TRANSLOG=12;RAPIDO SUL=15"));
    auto p = PedidoDeDiscos(Aprazo, 2);
    // A carrier already on the order is selected and locked when the window opens.
    p->SetCodigoTransportadora(12);
    TFormPedidoFinalizacao f(nullptr, *p, Sessao());
    Mostrar(f);
    EXPECT_EQ(f.ComboBoxTransportadora->currentText(), QStringLiteral("TRANSLOG"));
    EXPECT_FALSE(f.ComboBoxTransportadora->isEnabled());

    // Another carrier somehow selected: refused before the payment or delivery forms are written.
    EscolherCodigo(*f.ComboBoxFormasPagamento, 7);
    EscolherTexto(*f.ComboBoxFormasEntrega, PorTransportadora);
    // Set straight on the list, since the field is disabled for the user but code can still change
    // its index.
    f.ComboBoxTransportadora->setCurrentIndex(f.ComboBoxTransportadora->findData(15));
    EXPECT_FALSE(Enviar(f));
    EXPECT_EQ(Caixa(), std::make_pair(std::string("Transportadora"), std::string("Alteração do código da transportadora não permitida.")));
    // The payment and delivery choices were valid by themselves, so their absence here shows that
    // the carrier check ran before anything was written.
    EXPECT_EQ(p->FormaPagamento(), nullptr);
    EXPECT_TRUE(p->FormaDeEntrega().isEmpty());
    EXPECT_EQ(p->CodigoTransportadora(), 12);

    // As shown, it goes.
    f.ComboBoxTransportadora->setCurrentIndex(f.ComboBoxTransportadora->findData(12));
    // The same window is sent a second time: the refusal kept it open with the payment and
    // delivery choices still in place.
    EXPECT_TRUE(Enviar(f));
    EXPECT_EQ(p->FormaDeEntrega(), PorTransportadora);
    EXPECT_EQ(p->CodigoTransportadora(), 12);
}

TEST_F(PedidoFinalizacaoTest, FreightRuleAndTheModalRun)
{
    Sessao().SetMensagemSobre_Frete_Cliente(QStringLiteral("Frete grátis acima de R$ 500,00."));
    auto p = PedidoDeDiscos(Aprazo, 2);
    FormaPagamento(*p, 7);
    // Finalizar opens the window itself, so the test can reach it only through a script. Both
    // handlers must be registered before that call.
    TestUi::TModalScript script;
    script.On<TFormPedidoFinalizacao>([&](TFormPedidoFinalizacao &f) {
        EXPECT_EQ(f.imagemRegraFrete->toolTip(), QStringLiteral("Regra do frete"));
        // This click opens a second modal window from within the first one's script. The handler
        // below closes it, and then the script goes on to the delivery and the send.
        QTest::mouseClick(f.imagemRegraFrete, Qt::LeftButton);
        EscolherTexto(*f.ComboBoxFormasEntrega, NaLoja);
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
    });
    script.On<TMsg_Sistema>([](TMsg_Sistema &m) {
        EXPECT_EQ(m.Mensagem->toPlainText(), QStringLiteral("Frete grátis acima de R$ 500,00."));
        m.reject();
    });
    EXPECT_TRUE(TFormPedidoFinalizacao::Finalizar(nullptr, Sessao(), *p));
    // The names come in the order of opening, which shows that the freight message came up on top
    // of the finishing window.
    EXPECT_EQ(script.Shown(), (std::vector<QString>{QStringLiteral("TFormPedidoFinalizacao"), QStringLiteral("TMsg_Sistema")}));
    EXPECT_EQ(p->FormaDeEntrega(), NaLoja);
}

TEST_F(PedidoFinalizacaoTest, EnterLeavesTheDeliveryForTheCarrierWhenThereIsOne)
{
    Transportadoras(Configuracoes::TransportadorasVendedor4, QStringLiteral("TRANSLOG=12"));
    for (const int vendedor : {4, 5}) TestLinha::Rodar(vendedor, [&] {
        Vendedor(vendedor);
        auto p = PedidoDeDiscos(Aprazo, 2);
        TFormPedidoFinalizacao f(nullptr, *p, Sessao());
        Mostrar(f);
        f.ComboBoxFormasEntrega->setFocus(Qt::TabFocusReason);
        // The key press has to wait until the field really has the focus, since it is the leaving
        // of this field that is tested.
        ASSERT_TRUE(TestUi::WaitFor([&] { return f.ComboBoxFormasEntrega->hasFocus(); }));
        QTest::keyClick(f.ComboBoxFormasEntrega, Qt::Key_Return);
        if (vendedor == 4) {
            // Entering the carrier field opens its list.
            ASSERT_TRUE(TestUi::WaitFor([&] { return f.ComboBoxTransportadora->view()->isVisible(); }));
            // With the list open the focus may be on the field or on its drop-down view, and
            // either one counts as having arrived.
            EXPECT_TRUE(QApplication::focusWidget() == f.ComboBoxTransportadora || f.ComboBoxTransportadora->view()->hasFocus());
            // The open list is closed before the window is checked and destroyed.
            f.ComboBoxTransportadora->hidePopup();
        } else {
            // Seller 5 has no carrier field, so Enter goes on to the first note.
            ASSERT_TRUE(TestUi::WaitFor([&] { return f.editOBS1->hasFocus(); }));
        }
        EXPECT_TRUE(f.isVisible()) << "Enter sends nothing";
    });
}
