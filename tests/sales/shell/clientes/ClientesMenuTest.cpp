// The customers page of the main window: the sheet buttons' gate, the name filter, the panels, and
// Enter starting an order or a return request.
#include "ClientesMenuFixture.h"

#include "ComboBoxVyr.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "UPED.h"
#include "LinhaTest.h"

#include <QComboBox>
#include <algorithm>
#include <map>
#include <QLineEdit>
#include <QRadioButton>

// Covers the customers page over the four customers the fixture inserts. Typing in the search
// field narrows the grid, and Enter on a customer acts on what the page was opened for: an order
// started from the orders page, or a request started from the returns page. The window that Enter
// opens is modal, so its answers are registered in a TModalScript before the key is pressed.
// Results are read from the main window and from the PED and CSD tables. This first test checks
// which sheet buttons are enabled for a seller code and user type.
TEST_F(ClientesMenuTest, SheetButtonsFollowTheWholeSellerCode)
{
    TF_MENU &m = Iniciado();
    // 1140 is refused although it begins with the accepted 114, so the code is compared whole and
    // not as part of a text. With 41 a customer user gets the registration sheet but not the
    // financial one, so that button needs both an accepted code and a representative.
    const struct {
        int Codigo;
        TTipoUsuario Tipo;
        bool Cadastral, Financeira;
    } casos[] = {
        {41, TTipoUsuario::Vendedor, true, true},      {5, TTipoUsuario::Vendedor, false, false},
        {1140, TTipoUsuario::Vendedor, false, false},  {114, TTipoUsuario::Vendedor, true, true},
        {3, TTipoUsuario::Vendedor, true, true},       {292, TTipoUsuario::Vendedor, true, true},
        {41, TTipoUsuario::Cliente, true, false},      {5, TTipoUsuario::Cliente, false, false},
        {0, TTipoUsuario::Vendedor, false, false},
    };
    for (const auto &c : casos) TestLinha::Rodar(std::to_string(c.Codigo) + (c.Tipo == TTipoUsuario::Cliente ? " customer user" : " representative"), [&] {
        m.Sessao().Usuario().SetCodigoVendedor(c.Codigo);
        m.Sessao().Usuario().SetTipo(c.Tipo);
        // The cases share one window. Going to the products page first makes the next call a real
        // change of page, on which the buttons must follow the user just set.
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
        EXPECT_EQ(m.BFICHACAST->isEnabled(), c.Cadastral);
        EXPECT_EQ(m.BFICHAFINANCEIRA->isEnabled(), c.Financeira);
        EXPECT_TRUE(m.DBCtrlGridClientes->hasFocus());
    });
}

TEST_F(ClientesMenuTest, TypingFiltersOnTheUpperCasedNameAndPanelsShowTheCustomer)
{
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    // The text may stand anywhere in the name: "PEÇAS" finds it at the end of one name and in the
    // middle of another. Typed and stored case both give way, as "auto" finds "AUTO CENTER" and
    // "auto peças lima". An empty text lists everyone, the inactive customer included.
    const struct {
        const char *Texto;
        std::vector<QString> Nomes;
    } casos[] = {
        {"auto", {QStringLiteral("AUTO CENTER"), QStringLiteral("auto peças lima")}},
        {"são jo", {QStringLiteral("OFICINA SÃO JOÃO")}},
        {"d'al", {QStringLiteral("D'ALMEIDA PEÇAS")}},
        {"PEÇAS", {QStringLiteral("D'ALMEIDA PEÇAS"), QStringLiteral("auto peças lima")}},
        {"xyz", {}},
        {"", {QStringLiteral("AUTO CENTER"), QStringLiteral("D'ALMEIDA PEÇAS"), QStringLiteral("OFICINA SÃO JOÃO"),
              QStringLiteral("auto peças lima")}},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Texto, [&] {
        m.EDITCLILOCALIZA->setText(QString::fromUtf8(c.Texto));
        std::vector<QString> nomes = Nomes(m);
        // The sort goes by character code, where capitals come before small letters, so "auto
        // peças lima" stands after "OFICINA SÃO JOÃO" in the expected lists.
        std::sort(nomes.begin(), nomes.end());
        EXPECT_EQ(nomes, c.Nomes);
    });
    // Neither the apostrophe in "d'al" nor a search without results may raise a message.
    EXPECT_EQ(Textos(), std::vector<QString>{});

    // Each panel shows its customer; only an inactive one carries the red "Inativo" on white.
    m.EDITCLILOCALIZA->setText(QStringLiteral("o"));
    // The letter "o" keeps three of the four customers, among them the active 345 and the inactive
    // 1200 needed below. The panels are read right after this, so the grid is brought up to date
    // by a direct call.
    m.DBCtrlGridClientes->Atualizar();
    std::map<QString, QWidget *> paineis;
    // RowCount is the number of rows that fit, not of customers, so panels beyond the list exist
    // but are hidden and are skipped. The map is keyed by the code shown, which frees the checks
    // from the order of the rows.
    for (int i = 0; i < m.DBCtrlGridClientes->RowCount(); ++i) {
        QWidget *p = m.DBCtrlGridClientes->Painel(i);
        if (p->isVisible()) paineis[p->findChild<QLabel *>(QStringLiteral("DBTextCodigo"))->text()] = p;
    }
    // These must stop the test: reading a missing key with [] would add a null panel, and the
    // lines below would dereference it.
    ASSERT_EQ(paineis.count(QStringLiteral("345")), 1u);
    ASSERT_EQ(paineis.count(QStringLiteral("1200")), 1u);
    auto texto = [](QWidget *p, const char *nome) { return p->findChild<QLabel *>(QString::fromLatin1(nome))->text(); };
    QWidget *oficina = paineis[QStringLiteral("345")];
    EXPECT_EQ(texto(oficina, "DBTextNomeRazao"), QStringLiteral("OFICINA SÃO JOÃO"));
    EXPECT_EQ(texto(oficina, "DBTextCnpj"), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(texto(oficina, "DBTextCidadeUf"), QStringLiteral("CAMPINAS/SP"));
    EXPECT_EQ(texto(oficina, "DBTextCelular"), QStringLiteral("19 99999-0000"));
    EXPECT_EQ(texto(oficina, "DBTextDescricao_Grupo"), QStringLiteral("OFICINAS"));
    EXPECT_EQ(texto(oficina, "DBTextEndereco_Completo"), QStringLiteral("RUA A, 10"));
    EXPECT_FALSE(oficina->findChild<QLabel *>(QStringLiteral("labelStatusCliente"))->isVisible());
    QLabel *inativo = paineis[QStringLiteral("1200")]->findChild<QLabel *>(QStringLiteral("labelStatusCliente"));
    ASSERT_TRUE(inativo->isVisible());
    EXPECT_EQ(inativo->text(), QStringLiteral("Inativo"));
    // The colours are checked on the label as painted. The point near the top right corner is
    // taken for the background, away from the letters.
    const QImage figura = inativo->grab().toImage();
    EXPECT_TRUE(TestUi::SameColor(figura.pixelColor(figura.width() - 2, 1), QColor(255, 255, 255)));
    // The edges of letters blend into the white, so one pixel close enough to red is enough, and
    // both loops end at the first one.
    bool vermelho = false;
    for (int x = 0; x < figura.width() && !vermelho; ++x)
        for (int y = 0; y < figura.height() && !vermelho; ++y) vermelho = TestUi::SameColor(figura.pixelColor(x, y), QColor(255, 0, 0), 40);
    EXPECT_TRUE(vermelho);

    // As many customers as whole 80-pixel rows fit in the grid, which follows the window's size.
    for (int altura : {700, 900}) {
        m.resize(1024, altura);
        // The layout follows the resize through the event loop, so the height is waited for.
        // Integer division then drops a partial row: a grid 500 pixels high would hold 6.
        EXPECT_TRUE(TestUi::WaitFor([&] { return m.DBCtrlGridClientes->height() == m.GuiaClientes->height() - 76; }));
        EXPECT_EQ(m.DBCtrlGridClientes->RowCount(), m.DBCtrlGridClientes->height() / 80);
    }

    // Keys: Enter in the search gives the grid the focus, Esc there gives it back, Esc in the search leaves it.
    m.EDITCLILOCALIZA->setFocus();
    QTest::keyClick(m.EDITCLILOCALIZA, Qt::Key_Return);
    EXPECT_TRUE(m.DBCtrlGridClientes->hasFocus());
    QTest::keyClick(m.DBCtrlGridClientes, Qt::Key_Escape);
    EXPECT_TRUE(m.EDITCLILOCALIZA->hasFocus());
    QTest::keyClick(m.EDITCLILOCALIZA, Qt::Key_Escape);
    EXPECT_FALSE(m.EDITCLILOCALIZA->hasFocus());
}

TEST_F(ClientesMenuTest, EnterByARepresentativeOpensTheOrderWindowAndLandsOnTheNewOrder)
{
    Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')")});
    // The order window dates the order by the machine's clock: the list's period must hold today.
    FAgora = Rtl::Now();
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    // The button does not open the order window itself. It goes to the customers page, whose
    // caption now asks for a customer, and Enter there does the rest.
    TestUi::Acionar(m, QStringLiteral("botaoNovoPedido"));
    ASSERT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);
    EXPECT_EQ(m.labelGuiaClientes()->text(), QStringLiteral("Selecione um cliente para abrir o pedido"));

    // The window closed without an order: nothing else happens.
    {
        // The script has to exist before Enter, because the key press returns only once the modal
        // window has closed. Pending at 0 proves that the window came up.
        TestUi::TModalScript script;
        script.On<TFormPedido>([](TFormPedido &f) {
            EXPECT_EQ(f.WLABELCLIENTE->text(), QStringLiteral("OFICINA SÃO JOÃO"));
            f.reject();
        });
        EnterNoCliente(m, 345);
        EXPECT_EQ(script.Pending(), 0);
    }
    // Giving up leaves the page waiting for a customer: the second Enter below opens the order
    // window again without another press of the button.
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PED")), QStringLiteral("0"));

    // Chosen so that finding the pending filter checked further down proves that the new order
    // switched it.
    m.rbTodosPedidos->setChecked(true);
    {
        TestUi::TModalScript script;
        script.On<TFormPedido>([](TFormPedido &f) {
            f.BOTAONOVO->click();
            f.CBTipo->setEditText(QStringLiteral("1"));
            f.BOTAOCONFIRMA->click();
        });
        EnterNoCliente(m, 345);
        EXPECT_EQ(script.Pending(), 0);
    }
    // The query has no filter and relies on this being the only order, as the count of 0 above
    // confirmed. toInt gives 0 for an empty text, so the next line also catches an order that was
    // not stored.
    const int numero = Valor(QStringLiteral("SELECT PED_NUM FROM PED")).toInt();
    ASSERT_GT(numero, 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_CLI FROM PED")), QStringLiteral("345"));
    EXPECT_TRUE(m.rbPedidosPendentes->isChecked());
    ASSERT_TRUE(m.PedidoSelecionado());
    EXPECT_EQ(m.PedidoSelecionado()->IdPedido().NumeroPedido, numero);
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);
    // The products page is told that it was opened for a sales order, and the customers caption
    // returns to its normal text, which ends the choice of a customer.
    EXPECT_EQ(m.OrigemChamadaProduto(), TOrigemChamadaProduto::PedidoVenda);
    EXPECT_EQ(m.labelGuiaClientes()->text(), QStringLiteral("Clientes"));
    EXPECT_TRUE(TestUi::SameColor(m.labelGuiaClientes()->palette().color(QPalette::WindowText), QColor(237, 44, 58)));
    EXPECT_EQ(Textos(), std::vector<QString>{});
}

// The origin and the key are those of an order by a representative; only the user type differs.
// The refusal is silent: no window, no message and no change of page.
TEST_F(ClientesMenuTest, EnterByACustomerUserForAnOrderDoesNothing)
{
    TF_MENU &m = Iniciado();
    m.Sessao().Usuario().SetTipo(TTipoUsuario::Cliente);
    m.SetOrigemChamadaCliente(TOrigemChamadaCliente::PedidoVenda);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    {
        TestUi::TModalScript script;  // no window may open
        EnterNoCliente(m, 345);
        EXPECT_TRUE(script.Shown().empty());
    }
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PED")), QStringLiteral("0"));
    EXPECT_EQ(Textos(), std::vector<QString>{});
}

TEST_F(ClientesMenuTest, AReturnRequestHandsTheCustomerToTheReturnsFrame)
{
    TF_MENU &m = Iniciado();
    m.Sessao().ParametrosTarvondo().SetLiberar_Devolucao_Representante(QStringLiteral("SIM"));
    TFrameDevolucao &frame = Frame(m);
    // Runs one request from the returns page to the answer in the kind window. A failed ASSERT in
    // here leaves only this lambda, not the test that calls it.
    auto pedir = [&](int aCliente, bool aConfirmar) {
        m.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
        // Set to all on each run, so the pending filter found checked afterwards is the work of
        // the new request.
        frame.rbTodos->setChecked(true);
        TestUi::Acionar(frame, QStringLiteral("botaoNovaSolicitacao"));
        ASSERT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);
        EXPECT_EQ(m.labelGuiaClientes()->text(), QStringLiteral("Selecione um cliente para solicitar a devolução"));
        TestUi::TModalScript script;
        script.On<TFormTipoDevolucao>([aConfirmar](TFormTipoDevolucao &f) {
            // The first entry of the regime list is stored as 1, which is the middle part of
            // ":NORMAL|1|345".
            f.ComboBoxRegime->setCurrentIndex(0);
            if (aConfirmar) TestUi::Acionar(f, QStringLiteral("BotaoDevolucaoNormal"));
            else f.close();
        });
        EnterNoCliente(m, aCliente);
        EXPECT_EQ(script.Pending(), 0);
    };

    // Closed without a kind: no request, the page stays.
    pedir(345, false);
    EXPECT_EQ(Devolucoes(), std::vector<QString>{});
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);

    pedir(345, true);
    std::vector<QString> criadas = Devolucoes();
    ASSERT_EQ(criadas.size(), 1u);
    // The number in front is given on storing, so only the rest is compared: "7:NORMAL|1|345"
    // would pass.
    EXPECT_TRUE(criadas[0].endsWith(QStringLiteral(":NORMAL|1|345"))) << S(criadas[0]);
    EXPECT_TRUE(frame.rbPendentes->isChecked());
    ASSERT_TRUE(frame.DevolucaoSelecionada());
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);
    EXPECT_EQ(m.OrigemChamadaProduto(), TOrigemChamadaProduto::SolicitacaoDevolucao);
    EXPECT_EQ(m.labelGuiaClientes()->text(), QStringLiteral("Clientes"));

    // A second request for another customer: the frame lets the first one go (once) and keeps the new one.
    pedir(77, true);
    // Devolucoes() sorts by CONTROLE, so the newer request, with the higher number, is expected in
    // second place.
    criadas = Devolucoes();
    ASSERT_EQ(criadas.size(), 2u);
    EXPECT_TRUE(criadas[1].endsWith(QStringLiteral(":NORMAL|1|77"))) << S(criadas[1]);
    ASSERT_TRUE(frame.DevolucaoSelecionada());
    // section takes what stands before the first colon, so "8:NORMAL|1|77" would give 8. The frame
    // must hold the request just made, not the one for customer 345.
    EXPECT_EQ(frame.DevolucaoSelecionada()->Controle(), criadas[1].section(QLatin1Char(':'), 0, 0).toInt());
    EXPECT_EQ(Textos(), std::vector<QString>{});
}
