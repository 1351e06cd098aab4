// The return item window: the package rule on leaving the quantity and on confirming, the refusals,
// and the line it stores.
#include "DevolucaoTelaFixture.h"

#include "Rtl.SysUtils.h"
#include "EditVyr.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Ui.Controls.h"
#include "Tarvondo.Produto.DAO.h"
#include "Tarvondo.Produto.Model.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Records, with each message, the quantity field's colour at that moment.
class TMensagensComCor : public Ui::TScriptedMessageService {
public:
    // The colour is read before the message is passed on, so it is the one the user would see
    // behind the message. Cores gains one entry per message, an invalid colour when no field is
    // set, so Cores[i] belongs to Shown()[i] as long as both are cleared together.
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Cores.push_back(Campo ? Campo->palette().color(QPalette::Base) : QColor());
        return TScriptedMessageService::Show(m);
    }
    // Not owned. It has to point to a field of a living window, or be null, whenever a message is
    // shown.
    QLineEdit *Campo = nullptr;
    std::vector<QColor> Cores;
};

const QString Ajustada = QStringLiteral("A quantidade informada será ajustada conforme quantidade mínima de venda!");
const QString Menor = QStringLiteral("A quantidade informada não pode ser menor que a quantidade mínima de venda!");

}  // namespace

// Tests of one window on product 10. The messages are read from FCor, not from the base fixture's
// FMensagens, because SetUp puts a second service over the first.
class ItemDevolucaoTest : public DevolucaoTelaTest {
protected:
    void SetUp() override
    {
        DevolucaoTelaTest::SetUp();
        FCor = std::make_shared<TMensagensComCor>();
        FServicoCor = std::make_unique<Ui::TScopedMessageService>(FCor);
        FDevolucao = NovaGravada();
    }
    void TearDown() override
    {
        // Released before the base class drops its own service, the reverse of the order in which
        // SetUp made them.
        FServicoCor.reset();
        DevolucaoTelaTest::TearDown();
    }
    // Writes the package size first and reads the product afterwards, so the object carries the
    // new size. A size of 0 means no package rule, which is also what the base fixture stores.
    std::unique_ptr<TProduto> Produto(double embalagem)
    {
        Exec({QStringLiteral("UPDATE PRO SET PRO_EMB = %1 WHERE CODIGO = 10").arg(embalagem)});
        return Sessao().DAOEntidades()->ProdutoDAO()->ObterPorCodigo(10);
    }
    // The window shown and active, the quantity field focused.
    static void Mostrar(TFormItemDevolucao &f)
    {
        f.show();
        f.activateWindow();
        // The window takes typed keys only when it is active, and the tests type right after this
        // call, so both conditions are waited for.
        ASSERT_TRUE(TestUi::WaitFor([&] { return f.isActiveWindow() && f.EditQUANTIDADE->hasFocus(); }));
    }
    // The window for product 10 with that package, shown modally and driven by `acao`.
    int Modal(double embalagem, const std::function<void(TFormItemDevolucao &)> &acao)
    {
        auto produto = Produto(embalagem);
        TFormItemDevolucao f(nullptr, Sessao(), *FDevolucao, *produto);
        FCor->Campo = f.EditQUANTIDADE;
        TestUi::TModalScript script;
        // Registered before ShowModal, which blocks until the window closes.
        script.On<TFormItemDevolucao>(acao);
        const int r = Ui::ShowModal(f);
        // The window is destroyed on return, so the recorder must let go of its field first.
        FCor->Campo = nullptr;
        return r;
    }
    // Reads the table and not the return in memory, so it shows what was really stored, in the
    // order of the lines' numbers.
    std::vector<QString> Qtdes() { return Coluna(QStringLiteral("SELECT QTDE FROM CSDI ORDER BY CONTROLE")); }

    std::shared_ptr<TMensagensComCor> FCor;
    std::unique_ptr<Ui::TScopedMessageService> FServicoCor;
    std::unique_ptr<TDevolucao> FDevolucao;
};

TEST_F(ItemDevolucaoTest, ShowsTheReturnTheCustomerAndThePackage)
{
    // Changed only in memory: the window takes the date from the object it is given. 7 March comes
    // out as 07/03/2026.
    FDevolucao->SetDataInclusao(Rtl::EncodeDate(2026, 3, 7));
    auto produto = Produto(5);
    TFormItemDevolucao f(nullptr, Sessao(), *FDevolucao, *produto);
    // Text left from before the window is shown. The last check of this test expects it to be
    // gone, so showing the window empties the quantity.
    f.EditQUANTIDADE->setText(QStringLiteral("9"));
    Mostrar(f);
    EXPECT_EQ(f.WLABELDEVOLUCAO->text(), QStringLiteral("Devolução: %1 - 07/03/2026").arg(FDevolucao->Controle()));
    EXPECT_EQ(f.WLABELCLIENTE->text(), QStringLiteral("CLiente: 345 - OFICINA SÃO JOÃO"));
    EXPECT_EQ(f.WLABELPRODUTOCODIGO->text(), QStringLiteral("F-10"));
    EXPECT_EQ(f.WLABELPRODUTODESCRICAO->text(), QStringLiteral("PRODUTO 10"));
    EXPECT_EQ(f.WLABELPRODUTOMARCA->text(), QStringLiteral("BOSCH"));
    EXPECT_EQ(f.WLABELPRODUTOUNIEMB->text(), QStringLiteral(" Quantidade da embalagem:  5  PC"));
    EXPECT_EQ(f.LabelTituloItens->text(), QStringLiteral("Adicionar item a Devolução"));
    EXPECT_EQ(f.EditQUANTIDADE->text(), QString());
}

TEST_F(ItemDevolucaoTest, LeavingTheQuantityKeepsItToWholePackages)
{
    // With a package of 5 the quantity goes to the nearest whole package: 7 is 1.4 packages and
    // becomes 5, 8 is 1.6 and becomes 10. Halves go to the even count: 12,5 is 2.5 packages and
    // becomes 10, 17,5 is 3.5 and becomes 20. Below one package there is no rounding: 3 is refused
    // and stays 3, though it is nearer to 5 than to 0. Without a package 2,9 keeps its value and
    // only its display is rounded to 3.
    const struct {
        double Embalagem;
        const char *Digitada;
        double Fica;
        const char *Mostrada;  // once left; a refused quantity is being edited again
        QString Mensagem;      // empty: none
    } casos[] = {
        {5, "7", 5, "5", Ajustada},       {5, "8", 10, "10", Ajustada}, {5, "12,5", 10, "10", Ajustada},
        {5, "17,5", 20, "20", Ajustada},  {5, "15", 15, "15", {}},      {5, "3", 3, "3,00", Menor},
        {0, "7", 7, "7", {}},             {0, "2,9", 2.9, "3", {}},
    };
    for (const auto &c : casos) TestLinha::Rodar(std::string(c.Digitada) + " / " + std::to_string(c.Embalagem), [&] {
        FCor->Clear();
        // Cleared together with the messages, so that Cores[0] below is the colour of this case's
        // first message.
        FCor->Cores.clear();
        auto produto = Produto(c.Embalagem);
        TFormItemDevolucao f(nullptr, Sessao(), *FDevolucao, *produto);
        FCor->Campo = f.EditQUANTIDADE;
        // Taken before the window is shown and the field gets the focus, to compare with the
        // colour after leaving.
        const QColor antes = f.EditQUANTIDADE->palette().color(QPalette::Base);
        Mostrar(f);
        QTest::keyClicks(f.EditQUANTIDADE, QString::fromLatin1(c.Digitada));
        QTest::keyClick(f.EditQUANTIDADE, Qt::Key_Return);  // Enter goes on to the next control
        QApplication::processEvents();                       // the field's leaving runs
        EXPECT_DOUBLE_EQ(f.Quantidade(), c.Fica);
        // A field that was left shows the quantity without decimals. The refused one has the focus
        // again and shows its editing form, 3,00.
        EXPECT_EQ(f.EditQUANTIDADE->DisplayText(), QString::fromLatin1(c.Mostrada));
        if (c.Mensagem.isEmpty()) {
            EXPECT_EQ(FCor->Count(), 0);
            // An accepted quantity lets the focus go on and gives the field back its resting
            // colour.
            EXPECT_FALSE(f.EditQUANTIDADE->hasFocus());
            EXPECT_EQ(f.EditQUANTIDADE->palette().color(QPalette::Base), antes);
            return;
        }
        ASSERT_EQ(FCor->Count(), 1);
        EXPECT_EQ(FCor->Shown()[0].Text, c.Mensagem);
        EXPECT_EQ(FCor->Shown()[0].Caption, QStringLiteral("Alerta"));
        EXPECT_EQ(FCor->Shown()[0].Type, Ui::mtWarning);
        // Only the refusal brings the user back: the field is red while the message is up, then
        // has the focus and the editing colour again. An adjusted quantity gets the message alone.
        if (c.Mensagem == Menor) {
            EXPECT_EQ(FCor->Cores[0], Ui::Color(clRed));
            EXPECT_TRUE(TestUi::WaitFor([&] { return f.EditQUANTIDADE->hasFocus(); }));
            EXPECT_EQ(f.EditQUANTIDADE->palette().color(QPalette::Base), Ui::Color(clInfoBk));
        }
    });
    // Leaving the field checks and adjusts but stores no line, whatever the case.
    EXPECT_TRUE(Qtdes().empty());
}

TEST_F(ItemDevolucaoTest, ConfirmingByItsKeyChecksThePackageAsLeavingDoes)
{
    const int r = Modal(5, [&](TFormItemDevolucao &t) {
        t.activateWindow();
        ASSERT_TRUE(TestUi::WaitFor([&] { return t.isActiveWindow() && t.EditQUANTIDADE->hasFocus(); }));
        QTest::keyClicks(t.EditQUANTIDADE, QStringLiteral("3"));
        ASSERT_TRUE(t.EditQUANTIDADE->hasFocus());
        // A click made in code does not move the focus, so the field's leaving has not run. The
        // package check must therefore be made by the confirmation itself.
        t.BOTAOCONFIRMA->click();  // as its accelerator does: the focus stays in the field
        // Exactly one message: the check is not run twice for one confirmation.
        ASSERT_EQ(FCor->Count(), 1);
        EXPECT_EQ(FCor->LastText(), Menor);
        EXPECT_TRUE(t.isVisible());
        EXPECT_TRUE(Qtdes().empty());
        EXPECT_TRUE(FDevolucao->Itens().empty());

        // The window survived the refusal, so the same one is used again. 7 is adjusted to 5 and,
        // unlike a refusal, the adjustment lets the confirmation finish.
        t.EditQUANTIDADE->setText(QStringLiteral("7"));
        t.BOTAOCONFIRMA->click();
        ASSERT_EQ(FCor->Count(), 2);
        EXPECT_EQ(FCor->LastText(), Ajustada);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(Qtdes(), std::vector<QString>{QStringLiteral("5")});
    // The line reaches both the table and the return in memory, each with the adjusted 5 and not
    // the typed 7.
    ASSERT_EQ(FDevolucao->Itens().size(), 1u);
    EXPECT_EQ(FDevolucao->Itens()[0]->Qtde(), 5);
}

TEST_F(ItemDevolucaoTest, TheFractionIsCutFromTheStoredQuantity)
{
    // Package 0 keeps the rounding to packages out of the way. The field holds 2.9 and displays 3,
    // yet the stored line has 2: the fraction is dropped, not rounded.
    EXPECT_EQ(Modal(0,
                    [](TFormItemDevolucao &t) {
                        t.EditQUANTIDADE->setText(QStringLiteral("2,9"));
                        TestUi::Acionar(t, QStringLiteral("BOTAOCONFIRMA"));
                    }),
              QDialog::Accepted);
    EXPECT_EQ(FCor->Count(), 0);
    EXPECT_EQ(Qtdes(), std::vector<QString>{QStringLiteral("2")});
    // Joins the copied product fields into one text to compare them at once. The cast drops the
    // time of day, leaving today's date.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PROCODIGO || '|' || PROCODIGOFAB || '|' || UNIDADE || '|' || DESCRICAO || '|' || "
                                    "CAST(DATAINCLUSAO AS DATE) FROM CSDI")),
              std::vector<QString>{QStringLiteral("10|F-10|PC|PRODUTO 10|") + Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Rtl::Date())});
}

TEST_F(ItemDevolucaoTest, ConfirmingIsRefusedForASentOrProcessedReturnAndWithoutQuantity)
{
    // Without a package the quantity rule has nothing to say, so the single message of each case
    // is the refusal being tested.
    auto produto = Produto(0);
    // A date of 0 stands for not sent or not processed. Each row gives just one reason to refuse,
    // and an empty quantity and a zero get the same answer.
    const struct {
        TDateTime Envio, Processamento;
        const char *Quantidade;
        QString Mensagem;
    } casos[] = {
        {Rtl::Now(), 0, "4", QStringLiteral("Devolucao já enviada, inclusão ou alteração de itens não permitida")},
        {0, Rtl::Now(), "4", QStringLiteral("Devolucao processada, inclusão ou alteração de itens não permitida.")},
        {0, 0, "", QStringLiteral("Campo quantidade não foi informado.")},
        {0, 0, "0", QStringLiteral("Campo quantidade não foi informado.")},
    };
    for (const auto &c : casos) TestLinha::Rodar(S(c.Mensagem), [&] {
        FCor->Clear();
        // Both dates are set in each case, because all cases share one return and a date left from
        // the row before would change the refusal.
        FDevolucao->SetDataEnvio(c.Envio);
        FDevolucao->SetDataProcessamento(c.Processamento);
        TFormItemDevolucao f(nullptr, Sessao(), *FDevolucao, *produto);
        Mostrar(f);
        // Set after the window is shown, since showing it empties the field.
        f.EditQUANTIDADE->setText(QString::fromLatin1(c.Quantidade));
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
        ASSERT_EQ(FCor->Count(), 1);
        EXPECT_EQ(FCor->LastText(), c.Mensagem);
        EXPECT_TRUE(f.isVisible());
        // The mouse click may take the focus to the button, so its return to the quantity is
        // waited for.
        EXPECT_TRUE(TestUi::WaitFor([&] { return f.EditQUANTIDADE->hasFocus(); }));
    });
    EXPECT_TRUE(Qtdes().empty());
    EXPECT_TRUE(FDevolucao->Itens().empty());
}

TEST_F(ItemDevolucaoTest, EscapeInTheQuantityClosesWithoutALine)
{
    // The quantity 4 would be accepted without a package, so only the Escape key explains the
    // missing line.
    EXPECT_EQ(Modal(0,
                    [](TFormItemDevolucao &t) {
                        t.EditQUANTIDADE->setText(QStringLiteral("4"));
                        QTest::keyClick(t.EditQUANTIDADE, Qt::Key_Escape);
                    }),
              QDialog::Rejected);
    EXPECT_TRUE(Qtdes().empty());
}
