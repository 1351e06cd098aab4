// Which price the product list shows, and the surcharge that makes the sale price.
#include "../FinalizacaoFixture.h"
#include "EditVyr.h"
#include "Tarvondo.ConfigPreco.View.h"

#include <QPushButton>
#include <QRadioButton>

// The tests put PAR in a known state with Par and drive the price window through Abrir. They then
// compare the window's fields, seen from inside the script, or what PAR and three products hold
// afterwards.
class ConfigPrecoTest : public FinalizacaoTest {
protected:
    // Both arguments go into the SQL as written, so a text value brings its own quotes ('VENDA')
    // and NULL comes bare. With no WHERE, the update reaches every row of PAR.
    void Par(const QString &mostrar, const QString &markup)
    {
        Exec({QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = %1, MARKUP_CLIENTE = %2").arg(mostrar, markup)});
    }
    // Gives for example "COMPRA 15.00". A null markup reads as -1 and so differs from a stored 0,
    // while a null choice would make the whole joined text null.
    std::string ParAtual()
    {
        return S(Valor(QStringLiteral("SELECT MOSTRAR_PRECO_ABA_PRODUTO || ' ' || COALESCE(MARKUP_CLIENTE, -1) FROM PAR")));
    }
    std::vector<QString> Ajustados()
    {
        return Coluna(QStringLiteral("SELECT PRO_PVN_AJUS FROM PRO WHERE CODIGO IN (10, 20, 30) ORDER BY CODIGO"));
    }
    // Opens the window and runs the script in it.
    int Abrir(const std::function<void(TFormConfigPreco &)> &aRoteiro)
    {
        TFormConfigPreco f(nullptr, Sessao());
        TestUi::TModalScript script;
        // The script has to be registered before ShowModal, which holds the test until the window
        // closes, so each script must bring about that closing itself.
        script.On<TFormConfigPreco>(aRoteiro);
        return Ui::ShowModal(f);
    }
    static void Clicar(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    static void Digitar(TEditVyr *e, const QString &texto)
    {
        e->setFocus();
        // Without the selection the typed digits would join the stored percentage instead of
        // replacing it.
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
};

TEST_F(ConfigPrecoTest, TheStoredChoiceIsShown)
{
    struct Caso {
        QString Mostrar;
        bool Venda;
    };
    // NULL counts as the purchase price, just like 'COMPRA'. The surcharge field and its button
    // show for the sale price alone.
    for (const Caso &c : std::vector<Caso>{{QStringLiteral("'VENDA'"), true}, {QStringLiteral("NULL"), false},
                                           {QStringLiteral("'COMPRA'"), false}}) {
        SCOPED_TRACE(S(c.Mostrar));
        Par(c.Mostrar, QStringLiteral("15"));
        Abrir([&](TFormConfigPreco &w) {
            EXPECT_EQ(w.rbMostrarPrecoVenda->isChecked(), c.Venda);
            EXPECT_EQ(w.rbMostrarPrecoCompra->isChecked(), !c.Venda);
            EXPECT_EQ(w.editPercentualAcrescimo->isVisible(), c.Venda);
            EXPECT_EQ(w.botaoAplicarAcrescimo->isVisible(), c.Venda);
            // Holds in all three cases: the percentage is loaded even while its field is hidden.
            EXPECT_DOUBLE_EQ(w.editPercentualAcrescimo->Valor().AsDouble(), 15);
            w.reject();
        });
    }
}

TEST_F(ConfigPrecoTest, EveryClickAndEveryCloseStoresTheChoice)
{
    Par(QStringLiteral("'VENDA'"), QStringLiteral("15"));
    EXPECT_EQ(Abrir([&](TFormConfigPreco &w) {
                  Clicar(w.rbMostrarPrecoCompra);
                  // Read while the window is still open, so it is the click that stored the
                  // choice, without Apply.
                  EXPECT_EQ(ParAtual(), "COMPRA 15.00");
                  EXPECT_FALSE(w.editPercentualAcrescimo->isVisible());
                  Clicar(w.rbMostrarPrecoVenda);
                  EXPECT_EQ(ParAtual(), "VENDA 15.00");
                  EXPECT_TRUE(w.botaoAplicarAcrescimo->isVisible());
                  Clicar(w.rbMostrarPrecoCompra);
                  Par(QStringLiteral("'VENDA'"), QStringLiteral("15"));  // closing writes it again
                  // Cancel gives Rejected yet still writes: the row was just set back to VENDA and
                  // must end as COMPRA.
                  Clicar(w.botaoCancelar);
              }),
              QDialog::Rejected);
    EXPECT_EQ(ParAtual(), "COMPRA 15.00");
    EXPECT_TRUE(Mensagens().empty());
}

TEST_F(ConfigPrecoTest, OnlyAnAppliedSurchargeIsStored)
{
    // A percentage typed but not applied would be applied by the next download to every product.
    Par(QStringLiteral("'VENDA'"), QStringLiteral("15"));
    const std::vector<QString> antes = Ajustados();
    Abrir([&](TFormConfigPreco &w) {
        Digitar(w.editPercentualAcrescimo, QStringLiteral("40"));
        w.close();
    });
    EXPECT_EQ(ParAtual(), "VENDA 15.00");
    EXPECT_EQ(Ajustados(), antes);
}

TEST_F(ConfigPrecoTest, ZeroAndNegativeSurchargesAreRefused)
{
    Par(QStringLiteral("'VENDA'"), QStringLiteral("0"));
    const std::vector<QString> antes = Ajustados();
    for (const auto &[texto, mensagem] : std::vector<std::pair<QString, std::string>>{
             {QStringLiteral("0"), "Define o valor do acréscimo antes de salvar."},
             {QStringLiteral("-10"), "O acréscimo não pode ser negativo."}}) {
        SCOPED_TRACE(mensagem);
        Abrir([&](TFormConfigPreco &w) {
            Digitar(w.editPercentualAcrescimo, texto);
            Clicar(w.botaoAplicarAcrescimo);
            // A refusal leaves the window open, so the script has to close it with reject.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(Titulos(), std::vector<std::string>{"Atenção"});
            EXPECT_EQ(Mensagens(), std::vector<std::string>{mensagem});
            w.reject();
        });
        EXPECT_EQ(Ajustados(), antes);
        EXPECT_EQ(ParAtual(), "VENDA 0.00");
    }
}

TEST_F(ConfigPrecoTest, ApplyingThirtyPercentRepricesEveryProduct)
{
    Par(QStringLiteral("'COMPRA'"), QStringLiteral("0"));
    EXPECT_EQ(Abrir([&](TFormConfigPreco &w) {
                  Clicar(w.rbMostrarPrecoVenda);
                  Digitar(w.editPercentualAcrescimo, QStringLiteral("30"));
                  Clicar(w.botaoAplicarAcrescimo);
              }),
              QDialog::Accepted);
    // 43,329 is 33.33 × 1.30, so the third decimal is kept and not rounded to cents. 130 is 100 ×
    // 1.30 and 65 is 50 × 1.30.
    EXPECT_EQ(Ajustados(), (std::vector<QString>{QStringLiteral("43,329"), QStringLiteral("130"), QStringLiteral("65")}));
    EXPECT_EQ(ParAtual(), "VENDA 30.00");
    EXPECT_EQ(Titulos(), std::vector<std::string>{"Dados salvo"});
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Configuração de preços salva com sucesso."});
}

TEST_F(ConfigPrecoTest, AFailedApplyGivesBackTheCursorAndTheButton)
{
    Par(QStringLiteral("'VENDA'"), QStringLiteral("15"));
    // The missing column makes the repricing fail in the database while the window itself still
    // opens and takes input.
    Exec({QStringLiteral("ALTER TABLE PRO DROP PRECOPROMOCAO_AJUS")});
    Abrir([&](TFormConfigPreco &w) {
        Digitar(w.editPercentualAcrescimo, QStringLiteral("30"));
        Clicar(w.botaoAplicarAcrescimo);
        EXPECT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 1; }));
        EXPECT_EQ(FMensagens->Shown().front().Type, Ui::mtError);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.botaoAplicarAcrescimo->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        w.reject();
    });
    // The typed 30 was not stored: a failed apply leaves the old percentage in place.
    EXPECT_EQ(ParAtual(), "VENDA 15.00");
}
