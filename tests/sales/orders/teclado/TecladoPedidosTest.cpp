// Enter on a focused button of the order windows presses it once; Enter and Esc in their fields do
// what each window says, and Esc never throws away what was typed.
#include "../manutencao/ManutencaoFixture.h"
#include "Tarvondo.CondPagtoCliente.View.h"
#include "Tarvondo.ConfigPreco.View.h"
#include "UPedidoFinalizacao.h"
#include "LinhaTest.h"

#include <QRadioButton>
#include <QSignalSpy>

namespace {

// The table's windows reach the fixture through these.
class TecladoPedidosTest : public ManutencaoTest {
public:
    // The window comes in and goes out by value, so the caller ends up owning it. Moving a
    // unique_ptr hands over ownership without relocating the dialog, so pointers to its buttons
    // and fields taken earlier stay valid.
    template <class W>
    std::unique_ptr<W> Janela(std::unique_ptr<W> w)
    {
        Mostrar(*w);
        return w;
    }
    // The maintenance window over a stored cash order, the finishing window over a credit one.
    std::unique_ptr<TFPEDMANUT> Manutencao()
    {
        // The order goes into the fixture first because the window receives it by reference and it
        // must outlive the window. The assignment also destroys the order of the round before, so
        // that round's window has to be gone by then; the tests keep each window local to its
        // round.
        FPedido = Pedido(Avista(), 12);
        return Janela(std::make_unique<TFPEDMANUT>(nullptr, Sessao(), *FPedido));
    }
    std::unique_ptr<TFormPedidoFinalizacao> Finalizacao()
    {
        // Stored in the fixture ahead of the window for the same lifetime reason as in Manutencao.
        FPedido = Pedido(Aprazo(), 9);
        return Janela(std::make_unique<TFormPedidoFinalizacao>(nullptr, *FPedido, Sessao()));
    }
    using ManutencaoTest::Mensagens;
    using ManutencaoTest::Sessao;
    // The order under the window now open. It is public because a row's Confere reads it after the
    // window has closed, to see what was written to it.
    std::unique_ptr<TPedidoDeVenda> FPedido;
    // Built with the fixture object, before SetUp runs, and shared by the payment condition rounds
    // of one test.
    std::unique_ptr<TCliente> FCliente = Cliente();
};

// One row of the button table. Abre returns the owning pointer together with a plain pointer to
// the button, which belongs to the window, so the pair must be kept together until Confere has
// run.
struct TBotao {
    const char *Nome;
    // Builds and shows the window; the button to press.
    std::function<std::pair<std::unique_ptr<QDialog>, QPushButton *>(TecladoPedidosTest &)> Abre;
    // What the press did, beside the click itself.
    std::function<void(QDialog &, TecladoPedidosTest &)> Confere;
};

// Shared by the four rows whose button leaves the window without confirming.
void Fechada(QDialog &d, TecladoPedidosTest &)
{
    EXPECT_FALSE(d.isVisible());
    // Rejected is also the result a QDialog starts with, so this line only rules out an
    // acceptance; the visibility check above is what shows that the window closed.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

const TBotao Botoes[] = {
    {"order maintenance, Cancelar",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Manutencao();
         // The button is read before f is moved into the pair, since f is null afterwards. The
         // other rows keep the same order.
         QPushButton *b = f->BotaoRetorno;
         return {std::move(f), b};
     },
     Fechada},
    {"order maintenance, Salvar",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Manutencao();
         f->editOBS1->setText(QStringLiteral("LIGAR ANTES"));
         // QLineEdit's setText does not emit textEdited, so the signal is sent by hand for the
         // window to take the text as typed by the user.
         emit f->editOBS1->textEdited(f->editOBS1->text());
         QPushButton *b = f->BotaoGravarAlteracoes;
         return {std::move(f), b};
     },
     [](QDialog &d, TecladoPedidosTest &t) {
         EXPECT_FALSE(d.isVisible());
         EXPECT_EQ(d.result(), QDialog::Accepted);
         EXPECT_EQ(S(t.FPedido->Observacao1()), "LIGAR ANTES");
     }},
    {"order finishing, Cancelar",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Finalizacao();
         QPushButton *b = f->BOTAOCANCELA;
         return {std::move(f), b};
     },
     Fechada},
    {"order finishing, Enviar pedido",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Finalizacao();
         // With no form of delivery chosen the confirmation is refused, which keeps the window
         // open and gives a message to count: a button pressed twice would leave two.
         f->ComboBoxFormasEntrega->setCurrentIndex(-1);
         QPushButton *b = f->BOTAOCONFIRMA;
         return {std::move(f), b};
     },
     [](QDialog &d, TecladoPedidosTest &t) {
         // The checks ran once: one refusal, the window open.
         EXPECT_TRUE(d.isVisible());
         EXPECT_EQ(t.Mensagens().size(), 1u);
     }},
    {"price settings, Sair",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Janela(std::make_unique<TFormConfigPreco>(nullptr, t.Sessao()));
         QPushButton *b = f->botaoCancelar;
         return {std::move(f), b};
     },
     Fechada},
    {"payment condition, Cancelar",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Janela(std::make_unique<TFormCondPagtoCliente>(nullptr, t.Sessao(), *t.FCliente));
         QPushButton *b = f->botaoCancelar;
         return {std::move(f), b};
     },
     Fechada},
    {"payment condition, Novo pedido",
     [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QPushButton *> {
         auto f = t.Janela(std::make_unique<TFormCondPagtoCliente>(nullptr, t.Sessao(), *t.FCliente));
         // A radio button reacts on its indicator and caption, not over all its width, so the
         // click goes near the left edge at half the height rather than to the centre, which may
         // be blank in a wide control.
         QTest::mouseClick(f->RadioButtonAprazo, Qt::LeftButton, {}, QPoint(4, f->RadioButtonAprazo->height() / 2));
         QPushButton *b = f->botaoNovoPedido;
         return {std::move(f), b};
     },
     [](QDialog &d, TecladoPedidosTest &t) {
         EXPECT_FALSE(d.isVisible());
         EXPECT_EQ(d.result(), QDialog::Accepted);
         // The cast holds because this row's Abre builds a TFormCondPagtoCliente.
         EXPECT_EQ(S(static_cast<TFormCondPagtoCliente &>(d).CondicaoPagamento()), "A prazo");
         EXPECT_TRUE(t.Mensagens().empty());
     }},
};

}  // namespace

// Crosses each row of the table with each kind of Enter. Every round opens its own window, since
// most presses close it, and the window is destroyed when the round ends.
TEST_F(TecladoPedidosTest, EnterOnAFocusedButtonPressesItOnce)
{
    for (const TBotao &c : Botoes)
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(std::string(c.Nome) + ", " + t.Nome, [&] {
            auto [janela, botao] = c.Abre(*this);
            ASSERT_TRUE(botao->isEnabled() && botao->isVisible());
            // Called to discard messages from the opening, so that Confere sees those of the press
            // alone.
            Mensagens();
            QSignalSpy cliques(botao, &QPushButton::clicked);
            ASSERT_TRUE(TestUi::TeclaNoFoco(*botao, t.Key, t.Mods));
            // Queued work runs before the count, so a second click that arrives late is counted
            // too.
            QApplication::processEvents();
            EXPECT_EQ(cliques.count(), 1);
            c.Confere(*janela, *this);
            Mensagens();
        });
}

// Esc would by default reject a QDialog, and Enter would click its default button. The test types
// a text, sends the key and expects the window open, the text unchanged and no button clicked.
TEST_F(TecladoPedidosTest, EnterAndEscInANoteFieldKeepTheWindowAndTheText)
{
    struct TCaso {
        const char *Nome;
        std::function<std::pair<std::unique_ptr<QDialog>, QLineEdit *>(TecladoPedidosTest &)> Abre;
    };
    const TCaso casos[] = {
        {"order maintenance",
         [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QLineEdit *> {
             auto f = t.Manutencao();
             QLineEdit *e = f->editOBS2;
             return {std::move(f), e};
         }},
        {"order finishing",
         [](TecladoPedidosTest &t) -> std::pair<std::unique_ptr<QDialog>, QLineEdit *> {
             auto f = t.Finalizacao();
             QLineEdit *e = f->editOBS1;
             return {std::move(f), e};
         }},
    };
    for (const TCaso &c : casos)
        for (int tecla : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) TestLinha::Rodar(std::string(c.Nome) + " " + QKeySequence(tecla).toString().toStdString(), [&] {
            auto [janela, campo] = c.Abre(*this);
            std::vector<std::unique_ptr<QSignalSpy>> cliques;
            // Each button of the window gets a spy, whatever its name, so a button added later is
            // covered as well.
            for (QPushButton *b : janela->findChildren<QPushButton *>())
                cliques.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
            campo->setFocus(Qt::OtherFocusReason);
            // Focus may arrive only once the window is active, and keys sent before that would not
            // test the field.
            ASSERT_TRUE(TestUi::WaitFor([&] { return campo->hasFocus(); }));
            campo->clear();
            QTest::keyClicks(campo, QStringLiteral("ENTREGA"));
            // The keypad's Enter carries KeypadModifier, as it does from a real keyboard; Return
            // and Esc go without one.
            ASSERT_TRUE(TestUi::TeclaNoFoco(*campo, tecla, tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
            QApplication::processEvents();
            EXPECT_TRUE(janela->isVisible());
            EXPECT_EQ(S(campo->text()), "ENTREGA");
            for (const auto &s : cliques) EXPECT_EQ(s->count(), 0) << "no default button";
            EXPECT_TRUE(Mensagens().empty());
        });
}

TEST_F(TecladoPedidosTest, EnterOnAPriceChoiceAppliesNothing)
{
    // The sale price shown with its percentage: Enter on either choice leaves the button alone.
    Exec({QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = 'VENDA', MARKUP_CLIENTE = 10")});
    for (const char *escolha : {"rbMostrarPrecoVenda", "rbMostrarPrecoCompra"})
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(std::string(escolha) + ", " + t.Nome, [&] {
            TFormConfigPreco f(nullptr, Sessao());
            Mostrar(f);
            auto *radio = f.findChild<QRadioButton *>(QString::fromLatin1(escolha));
            ASSERT_NE(radio, nullptr);
            // The two choices may start in different states, so each is compared with its own
            // state before the key: Enter must neither mark an unmarked choice nor clear a marked
            // one.
            const bool marcado = radio->isChecked();
            QSignalSpy aplicar(f.botaoAplicarAcrescimo, &QPushButton::clicked), sair(f.botaoCancelar, &QPushButton::clicked);
            ASSERT_TRUE(TestUi::TeclaNoFoco(*radio, t.Key, t.Mods));
            QApplication::processEvents();
            // Counts cannot be negative, so a sum of 0 means that neither button was clicked.
            EXPECT_EQ(aplicar.count() + sair.count(), 0);
            EXPECT_EQ(radio->isChecked(), marcado);
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(Mensagens().empty());
        });
}
