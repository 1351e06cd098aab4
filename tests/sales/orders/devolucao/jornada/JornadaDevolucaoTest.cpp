// New return requests and products added to them, through the stand-in main window: the
// representative's and the customer's journeys, and the stops on the way.
#include "../DevolucaoTelaFixture.h"

#include "ComboBoxVyr.h"
#include "EditVyr.h"
#include "Tarvondo.Cliente.DAO.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "Ui.Controls.h"
#include "LinhaTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class JornadaDevolucaoTest : public DevolucaoTelaTest {
protected:
    // The caller owns the customer returned; the tests hand it straight to SetDadosSolicitacao,
    // which takes it over.
    std::unique_ptr<TCliente> Cliente(int codigo) { return Sessao().DAOEntidades()->ClienteDAO()->ObterPorCodigo(codigo); }
    // The item window answers with this quantity and confirms.
    static void Quantidade(TestUi::TModalScript &script, const QString &qtde)
    {
        // The quantity is captured by value: the handler runs only when the item window opens,
        // after this function has returned, and a reference could be dangling by then.
        script.On<TFormItemDevolucao>([qtde](TFormItemDevolucao &f) {
            f.EditQUANTIDADE->setText(qtde);
            TestUi::Acionar(f, QStringLiteral("BOTAOCONFIRMA"));
        });
    }
    // One text per line in the order stored: product 10 with quantity 4 on return 7 reads
    // "7:10x4". The cast keeps decimals out of the comparison.
    std::vector<QString> LinhasGravadas() { return Coluna(QStringLiteral("SELECT CSDCONTROLE || ':' || PROCODIGO || 'x' || CAST(QTDE AS INTEGER) FROM CSDI ORDER BY CONTROLE")); }
    // Return 7 of customer 345 under warranty with regime 3 reads "7:GARANTIA|3|345".
    std::vector<QString> Devolucoes() { return Coluna(QStringLiteral("SELECT CONTROLE || ':' || TIPODEVOLUCAO || '|' || REGIME_CLIENTE || '|' || CLICODIGO FROM CSD ORDER BY CONTROLE")); }
    void Pesquisas(const QString &produto, const QString &aplicacao)
    {
        // Both edits are filled so that a test can tell an addition, which clears them, from a
        // stop, which leaves them.
        FTela.EditProLocaliza1()->setText(produto);
        FTela.EditPesquisaAplicacao()->setText(aplicacao);
    }
    void Usuario(TTipoUsuario tipo, int cadastro)
    {
        // A reference to the session's own user, so the change holds for the rest of the test. For
        // a customer's user, the second argument is the code the new request looks the customer up
        // by.
        TUsuario &u = Sessao().Usuario();
        u.SetTipo(tipo);
        u.SetCodigoCadastro(cadastro);
    }
};

TEST_F(JornadaDevolucaoTest, ARepresentativeGoesThroughCustomersAndProductsToASecondProductOnTheSameReturn)
{
    Aberto();
    Clicar(Frame().botaoNovaSolicitacao);
    EXPECT_EQ(FTela.labelGuiaClientes()->text(), QStringLiteral("Selecione um cliente para solicitar a devolução"));
    EXPECT_EQ(FTela.labelGuiaClientes()->palette().color(QPalette::WindowText), Ui::Color(clBlue));
    EXPECT_EQ(FTela.OrigensCliente, std::vector<TOrigemChamadaCliente>{TOrigemChamadaCliente::SolicitacaoDevolucao});
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaClientes);
    // Choosing to make a request stores nothing yet; the row appears only once the customer and
    // kind are handed over.
    EXPECT_TRUE(Devolucoes().empty());

    // The main window, once the kind window was confirmed for the customer picked.
    Frame().SetDadosSolicitacao(Cliente(345), TRmaTipoDevolucao::DevolucaoGarantia, TRmaRegimeCliente::RegimeNormal);
    const std::vector<QString> criada = Devolucoes();
    ASSERT_EQ(criada.size(), 1u);
    // The number is not known beforehand, so it is cut from the text before the colon:
    // "7:GARANTIA|3|345" gives 7.
    const int n = criada[0].section(QLatin1Char(':'), 0, 0).toInt();
    EXPECT_EQ(criada[0], QStringLiteral("%1:GARANTIA|3|345").arg(n));
    EXPECT_EQ(Numeros(), std::vector<int>{n});
    EXPECT_EQ(Selecionada(), n);
    // A new request is not sent yet, so it has to show up among the pending ones.
    EXPECT_TRUE(Frame().rbPendentes->isChecked());
    EXPECT_EQ(FTela.OrigensProduto, std::vector<TOrigemChamadaProduto>{TOrigemChamadaProduto::SolicitacaoDevolucao});
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaProdutos);

    // The second pass proves that the first addition leaves the same return selected: 20 must land
    // beside 10 without the user choosing again.
    for (const auto &[produto, qtde] : {std::pair{10, QStringLiteral("4")}, std::pair{20, QStringLiteral("2")}}) TestLinha::Rodar(produto, [&] {
        Pesquisas(QStringLiteral("F-%1").arg(produto), QStringLiteral("GOL"));
        TestUi::TModalScript script;
        Quantidade(script, qtde);
        Frame().AdicionarProdutoADevolucao(produto);
        // After an addition both searches are empty and the product edit has the focus, ready for
        // the next product.
        EXPECT_EQ(FTela.EditProLocaliza1()->text(), QString());
        EXPECT_EQ(FTela.EditPesquisaAplicacao()->text(), QString());
        EXPECT_TRUE(FTela.EditProLocaliza1()->hasFocus());
    });
    EXPECT_EQ(LinhasGravadas(), (std::vector<QString>{QStringLiteral("%1:10x4").arg(n), QStringLiteral("%1:20x2").arg(n)}));
    EXPECT_EQ(Campo(Frame().DataSetItensDevolucao(), "PROCODIGO"), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(FMensagens->Count(), 0);

    // "Adicionar itens" sends the user back to the products for the current return.
    FTela.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
    Clicar(Frame().botaoAddItens);
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaProdutos);
    // One call came from creating the request and one from this button; the two additions in
    // between made none.
    EXPECT_EQ(FTela.OrigensProduto.size(), 2u);
}

TEST_F(JornadaDevolucaoTest, ACustomersOwnUserChoosesKindAndRegimeInTheKindWindow)
{
    // A customer's user is the customer of the request, so the button skips the customers page and
    // opens the kind window for code 345.
    Usuario(TTipoUsuario::Cliente, 345);
    Aberto();
    auto &p = Sessao().ParametrosTarvondo();
    // The representative's permissions are on while the customer's are off: a button showing in
    // the window would mean the wrong pair was read.
    p.SetLiberar_Garantia_Cliente(QStringLiteral("NAO"));
    p.SetLiberar_Garantia_Representante(QStringLiteral("SIM"));
    p.SetLiberar_Devolucao_Representante(QStringLiteral("SIM"));

    // Normal returns not allowed: the window offers nothing and closing it creates nothing.
    p.SetLiberar_Devolucao_Cliente(QStringLiteral("NAO"));
    {
        TestUi::TModalScript script;
        script.On<TFormTipoDevolucao>([](TFormTipoDevolucao &f) {
            EXPECT_EQ(f.WLABELCLIENTE->text(), QStringLiteral("OFICINA SÃO JOÃO"));
            f.ComboBoxRegime->setCurrentIndex(0);
            EXPECT_FALSE(f.BotaoDevolucaoNormal->isVisible());
            EXPECT_FALSE(f.BotaoGarantiaUsada->isVisible());
            f.close();
        });
        Clicar(Frame().botaoNovaSolicitacao);
    }
    EXPECT_TRUE(Devolucoes().empty());
    EXPECT_TRUE(FTela.OrigensProduto.empty());

    // Changed with the frame already open: the permission has to be read again at the next click.
    p.SetLiberar_Devolucao_Cliente(QStringLiteral("SIM"));
    {
        TestUi::TModalScript script;
        script.On<TFormTipoDevolucao>([](TFormTipoDevolucao &f) {
            // Index 0 is the regime stored as 1, as the row checked below shows.
            f.ComboBoxRegime->setCurrentIndex(0);
            TestUi::Acionar(f, QStringLiteral("BotaoDevolucaoNormal"));
        });
        Clicar(Frame().botaoNovaSolicitacao);
    }
    const std::vector<QString> criada = Devolucoes();
    ASSERT_EQ(criada.size(), 1u);
    EXPECT_TRUE(criada[0].endsWith(QStringLiteral(":NORMAL|1|345")));
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaProdutos);
    // Lets posted events run first, so that a late message would still be counted.
    QApplication::processEvents();
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(JornadaDevolucaoTest, ACustomersUserWithAnUnknownCodeGetsNoRequest)
{
    Usuario(TTipoUsuario::Cliente, 999);
    // With normal returns allowed, the refusal can only come from the missing customer.
    Sessao().ParametrosTarvondo().SetLiberar_Devolucao_Cliente(QStringLiteral("SIM"));
    Aberto();
    // No window is scripted, since the flow has to stop before the kind window.
    TestUi::TModalScript nenhuma;
    Clicar(Frame().botaoNovaSolicitacao);
    ASSERT_TRUE(Mensagens(1));
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Cadastro de cliente não encontrado pelo código: 999"));
    EXPECT_TRUE(Devolucoes().empty());
    EXPECT_TRUE(FTela.OrigensProduto.empty());
}

TEST_F(JornadaDevolucaoTest, AProductAlreadyOnTheReturnIsAddedAgainOnlyOnYes)
{
    const int n = Devolucao({10});
    Aberto();
    Pesquisas(QStringLiteral("F-10"), QStringLiteral("GOL"));
    // The answer is set first because the question is asked inside the call.
    FMensagens->Answer(Ui::mrNo);
    Frame().AdicionarProdutoADevolucao(10);
    ASSERT_EQ(FMensagens->Count(), 1);
    const Ui::TMessage &m = FMensagens->Shown()[0];
    EXPECT_EQ(m.Text, QStringLiteral("Produto já incluido na devolução selecionada. Deseja adicionar mais desse produto?"));
    EXPECT_EQ(m.Caption, QStringLiteral("Tarvondo - Adicionar item na devolução"));
    EXPECT_EQ(m.Type, Ui::mtConfirmation);
    EXPECT_EQ(m.Buttons, Ui::mbYesNo);
    // No is the default, so a hasty Enter adds nothing.
    EXPECT_EQ(m.Default, Ui::mbNo);
    EXPECT_EQ(LinhasGravadas(), std::vector<QString>{QStringLiteral("%1:10x1").arg(n)});
    EXPECT_EQ(FTela.EditProLocaliza1()->text(), QStringLiteral("F-10"));

    FMensagens->Answer(Ui::mrYes);
    TestUi::TModalScript script;
    Quantidade(script, QStringLiteral("3"));
    Frame().AdicionarProdutoADevolucao(10);
    // Yes stores a second line instead of raising the first: 10x1 and 10x3, not 10x4.
    EXPECT_EQ(LinhasGravadas(), (std::vector<QString>{QStringLiteral("%1:10x1").arg(n), QStringLiteral("%1:10x3").arg(n)}));
    EXPECT_EQ(Frame().DataSetItensDevolucao().RecordCount(), 2);
    EXPECT_EQ(FTela.EditProLocaliza1()->text(), QString());
}

TEST_F(JornadaDevolucaoTest, StopsLeaveTheReturnAndTheSearchEditsAlone)
{
    Exec({QStringLiteral("UPDATE PRO SET STATUS = 'INATIVO' WHERE CODIGO = 30")});
    Aberto();
    // The order matters: 20 runs while there is no return at all, and the return made at the end
    // of its pass lets 30 and 999 get as far as the product checks. An empty title is not
    // compared.
    const struct {
        int Produto;
        QString Texto, Titulo;
    } casos[] = {
        {20, QStringLiteral("Não existem devolução registrados para o cliente selecionado."), QString()},
        {30, QStringLiteral("Este produto não esta mais ativo, portanto não pode ser incluído na devolução."), QStringLiteral("Produto inativo")},
        {999, QStringLiteral("Código de produto não encontrado ou inválido."), QStringLiteral("Código inválido")},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Produto, [&] {
        FMensagens->Clear();
        Pesquisas(QStringLiteral("F-%1").arg(c.Produto), QStringLiteral("GOL"));
        TestUi::TModalScript nenhuma;
        Frame().AdicionarProdutoADevolucao(c.Produto);
        // A failure here leaves only the lambda, so in the first pass it would also skip making
        // the return the later cases need.
        ASSERT_EQ(FMensagens->Count(), 1);
        EXPECT_EQ(FMensagens->LastText(), c.Texto);
        if (!c.Titulo.isEmpty()) {
            EXPECT_EQ(FMensagens->Shown()[0].Caption, c.Titulo);
        }
        EXPECT_EQ(FTela.EditProLocaliza1()->text(), QStringLiteral("F-%1").arg(c.Produto));
        EXPECT_EQ(FTela.EditPesquisaAplicacao()->text(), QStringLiteral("GOL"));
        // From here on there is a return to add to.
        if (c.Produto == 20) {
            // Opening again after storing the return gets it listed and selected.
            Devolucao({10});
            Aberto();
        }
    });
    // The single line is the one Devolucao stored; none of the three stops wrote anything.
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 1);
}

TEST_F(JornadaDevolucaoTest, WithNoReturnSelectedTheUserChoosesOneWithEnterAndTheNextProductGoesThere)
{
    // Made first so that it is the older one: the list runs from newest to oldest, which puts the
    // broken return on top, where the selection starts.
    const int boa = Devolucao({10});
    // The newest return cannot be loaded: its line's product left the catalogue.
    const int quebrada = Devolucao();
    Exec({QStringLiteral("INSERT INTO CSDI (CSDCONTROLE, PROCODIGO, PROCODIGOFAB, QTDE) VALUES (%1, 99, 'F-99', 1)").arg(quebrada)});
    Aberto();
    ASSERT_EQ(Numeros(), (std::vector<int>{quebrada, boa}));
    // The list has two rows, yet nothing counts as selected because the current one failed to
    // load.
    EXPECT_EQ(Selecionada(), 0);

    Frame().AdicionarProdutoADevolucao(20);
    EXPECT_TRUE(Frame().SelecionandoDevolucao());
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::TabSheetDevolucao);
    ASSERT_TRUE(Mensagens(3));
    EXPECT_TRUE(Textos().contains(QStringLiteral("Selecione a devolução que deseja acrescentar produtos.")));
    EXPECT_TRUE(Textos().contains(QStringLiteral("Produto F-99 não encontrado no banco de dados.")));
    EXPECT_TRUE(FTela.OrigensProduto.empty());
    // These are product 10 of the good return and product 99 of the broken one; product 20 was not
    // stored anywhere.
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 2);

    // The title now follows the radio buttons.
    Clicar(Frame().rbTodos);
    EXPECT_EQ(Frame().LabelMinhasDevolucao->text(), QStringLiteral("Todas as devoluções"));
    Clicar(Frame().rbPendentes);
    EXPECT_EQ(Frame().LabelMinhasDevolucao->text(), QStringLiteral("Devoluções pendentes"));

    // Moving off the broken row loads the next one, which gives the frame a selected return again.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Down);
    EXPECT_EQ(Selecionada(), boa);
    // While a return is being chosen, Enter accepts it and goes back to the products.
    Tecla(Frame().DBCtrlGridDevolucao, Qt::Key_Return);
    EXPECT_EQ(FTela.OrigensProduto, std::vector<TOrigemChamadaProduto>{TOrigemChamadaProduto::SolicitacaoDevolucao});
    EXPECT_EQ(FTela.Ativa, TPaginaPrincipal::GuiaProdutos);

    TestUi::TModalScript script;
    Quantidade(script, QStringLiteral("2"));
    // The product of the stopped attempt is not kept, so it has to be added again; the rows below
    // hold 20 just once.
    Frame().AdicionarProdutoADevolucao(20);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT PROCODIGO || 'x' || CAST(QTDE AS INTEGER) FROM CSDI WHERE CSDCONTROLE = %1 ORDER BY CONTROLE").arg(boa)),
              (std::vector<QString>{QStringLiteral("10x1"), QStringLiteral("20x2")}));
}

TEST_F(JornadaDevolucaoTest, EachCustomerHandedOverServesItsOwnRequest)
{
    // The doubled quote is SQL's way of writing one, so the name stored is AUTO PEÇAS D'AVILA.
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (346, 'AUTO PEÇAS D''AVILA')")});
    Aberto();
    // The frame holds each customer until the next replaces it, and the last until it goes; a second
    // release of either would stop the sanitizer build here.
    Frame().SetDadosSolicitacao(Cliente(345), TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::SimplesNacional);
    Frame().SetDadosSolicitacao(Cliente(346), TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::Microempreendedor);
    // The frame goes before the check so that the last customer is released inside the test.
    FFrame.reset();
    // Each row keeps its own customer and regime: SimplesNacional is stored as 1 and
    // Microempreendedor as 4.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT CLICODIGO || '|' || REGIME_CLIENTE FROM CSD ORDER BY CONTROLE")),
              (std::vector<QString>{QStringLiteral("345|1"), QStringLiteral("346|4")}));
}
