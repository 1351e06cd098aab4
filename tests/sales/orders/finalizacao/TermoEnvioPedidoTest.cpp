// The terms of a customer user's first order: the window and the sending that asks for it.
#include "FinalizacaoFixture.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "UTermoEnvioPedido.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

// Tests the terms a customer user must accept before a first order goes out, both in the window
// itself and through the use case that opens it. SetUp creates the state in which the terms are
// asked for: a customer user, a text to show and no first send recorded. Enviar stores a new order
// and sends it, while a modal script plays the user. The tests then compare the result, the posts
// received and the stored finishing date.
class TermoEnvioTest : public FinalizacaoTest {
protected:
    void SetUp() override
    {
        FinalizacaoTest::SetUp();
        Responder("POST", "/pedido", 200, RespostaImportado());
        Sessao().Usuario().SetTipo(TTipoUsuario::Cliente);
        Sessao().SetMensagemPrimeiroPedidoCliente(QStringLiteral("O primeiro pedido segue as condições comerciais."));
        Exec({QStringLiteral("UPDATE PAR SET PRIMEIRO_ENVIO_PED_CLIENTE = NULL")});
    }
    // Sends a stored order through the use cases as the program makes them.
    bool Enviar(std::unique_ptr<TPedidoDeVenda> &p)
    {
        // The order is handed back through the parameter so that the caller can still look it up
        // after a refused send.
        p = NovoPedidoGravado();
        FormaPagamento(*p, 5);
        return TPedidoDeVendaUseCases::New(Sessao(), nullptr, Relogio())->EnviarPedido(*p);
    }
    // A database NULL comes back as the text <null>, which is how the tests recognise an order
    // that was never finished.
    QString DataFinalizacao(const TPedidoDeVenda &p)
    {
        return Valor(QStringLiteral("SELECT PED_DATFIN FROM PED WHERE CONTROLE = %1").arg(p.IdPedido().Controle));
    }
};

TEST_F(TermoEnvioTest, AcceptFollowsTheBoxBothWaysAndTheTextIsShown)
{
    // The first text checks that a Windows line end becomes a single line break. In the second,
    // \'e7 and \'f5 are the RTF bytes for ç and õ.
    const std::vector<std::pair<QString, QString>> textos = {
        {QStringLiteral("Linha um\r\nLinha dois"), QStringLiteral("Linha um\nLinha dois")},
        {QStringLiteral("{\\rtf1\\ansi {\\b Termos}\\par Condi\\'e7\\'f5es}"), QStringLiteral("Termos\nCondições")},
    };
    for (const auto &[texto, mostrado] : textos) {
        Sessao().SetMensagemPrimeiroPedidoCliente(texto);
        // With false as the last argument, the panel with the box and the accept button is
        // visible.
        TFormTermoEnvioPedido f(nullptr, Sessao(), false);
        TestUi::TModalScript script;
        script.On<TFormTermoEnvioPedido>([&](TFormTermoEnvioPedido &w) {
            EXPECT_EQ(w.TermoEnvio->toPlainText(), mostrado);
            EXPECT_TRUE(w.TermoEnvio->isReadOnly());
            EXPECT_TRUE(w.painelAceitarTermo->isVisible());
            EXPECT_GE(w.width(), 800);
            EXPECT_GE(w.height(), 450);
            EXPECT_FALSE(w.BotaoAceitar->isEnabled());
            QTest::mouseClick(w.CheckBoxTermoEnvio, Qt::LeftButton);
            EXPECT_TRUE(w.BotaoAceitar->isEnabled());
            QTest::mouseClick(w.CheckBoxTermoEnvio, Qt::LeftButton);
            EXPECT_FALSE(w.BotaoAceitar->isEnabled());
            QTest::mouseClick(w.BotaoAceitar, Qt::LeftButton);  // disabled: nothing happens
            EXPECT_TRUE(w.isVisible());
            // The two earlier clicks cancelled each other out, so this third one ticks the box and
            // lets the button close the window.
            QTest::mouseClick(w.CheckBoxTermoEnvio, Qt::LeftButton);
            QTest::mouseClick(w.BotaoAceitar, Qt::LeftButton);
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
    }
    // The rich text keeps its faces.
    TFormTermoEnvioPedido f(nullptr, Sessao(), false);
    // Showing the window without a modal loop is enough to load the text into the editor.
    f.show();
    EXPECT_TRUE(f.TermoEnvio->document()->begin().begin().fragment().charFormat().font().bold());
}

TEST_F(TermoEnvioTest, SendingAsksAndOnlyAnAcceptedTermSends)
{
    struct Caso {
        const char *Nome;
        std::function<void(TFormTermoEnvioPedido &)> Saida;
        bool Enviado;
    };
    // The accepting row has to stay last: it records the first send, after which the window would
    // no longer open. The two refusals record nothing, so the terms are asked for again in the
    // next row.
    const std::vector<Caso> casos = {
        {"title-bar close", [](TFormTermoEnvioPedido &w) { w.close(); }, false},
        {"Cancelar", [](TFormTermoEnvioPedido &w) { QTest::mouseClick(w.BotaoCancelar, Qt::LeftButton); }, false},
        {"Aceitar", [](TFormTermoEnvioPedido &w) {
             QTest::mouseClick(w.CheckBoxTermoEnvio, Qt::LeftButton);
             QTest::mouseClick(w.BotaoAceitar, Qt::LeftButton);
         }, true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The backend's count keeps growing over the rows, so each row measures only its own
        // difference.
        const int antes = Chamadas("POST", "/pedido");
        TestUi::TModalScript script;
        script.On<TFormTermoEnvioPedido>(c.Saida);
        std::unique_ptr<TPedidoDeVenda> p;
        EXPECT_EQ(Enviar(p), c.Enviado);
        EXPECT_EQ(Chamadas("POST", "/pedido") - antes, c.Enviado ? 1 : 0);
        // The finishing date must be missing exactly when the send was refused.
        EXPECT_EQ(DataFinalizacao(*p) == QStringLiteral("<null>"), !c.Enviado) << "nothing stored on a refusal";
    });
    // Accepted once: the first send is recorded and the terms are not asked again.
    TestUi::TModalScript script;
    // The accepting row above has left its mark in PAR, and this send relies on it; the script has
    // no handler because no window is expected.
    std::unique_ptr<TPedidoDeVenda> p;
    EXPECT_TRUE(Enviar(p));
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(TermoEnvioTest, WhoNeverSeesTheTerms)
{
    struct Caso {
        const char *Nome;
        TTipoUsuario Usuario;
        QString Texto;
        bool JaEnviou;
    };
    const QString termos = QStringLiteral("Termos");
    // Each row removes one of the three conditions set up for the terms and keeps the other two,
    // so that one alone must be enough to skip the window.
    const std::vector<Caso> casos = {
        {"a representative", TTipoUsuario::Vendedor, termos, false},
        {"a first send recorded", TTipoUsuario::Cliente, termos, true},
        {"an empty text", TTipoUsuario::Cliente, QString(), false},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The mark is written in every row, so that whatever an earlier row's send left there
        // cannot decide this one.
        Exec({c.JaEnviou ? QStringLiteral("UPDATE PAR SET PRIMEIRO_ENVIO_PED_CLIENTE = '2026-01-01'")
                         : QStringLiteral("UPDATE PAR SET PRIMEIRO_ENVIO_PED_CLIENTE = NULL")});
        Sessao().Usuario().SetTipo(c.Usuario);
        Sessao().SetMensagemPrimeiroPedidoCliente(c.Texto);
        TestUi::TModalScript script;  // any window shown fails the test
        std::unique_ptr<TPedidoDeVenda> p;
        // Skipping the terms must not block the order: the send still has to succeed.
        EXPECT_TRUE(Enviar(p));
        EXPECT_TRUE(script.Shown().empty());
    });
}
