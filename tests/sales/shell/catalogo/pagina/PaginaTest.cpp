// The products page around the search: the header for an order or a return, the display settings,
// which grids each user gets, the code pages, launches and what Enter on a product does.
#include "../CatalogoFixture.h"

#include "Rtl.SysUtils.h"
#include "Tarvondo.ConfigPreco.View.h"
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.FrameGridProdutosCliente.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Tarvondo.FrameGridProdutosRepresentante.h"
#include "Tarvondo.FrameGridProdutosVenda.h"
#include "Tarvondo.NovaDevolucao.DTO.h"
#include "Tarvondo.NovoPedido.DTO.h"
#include "Tarvondo.PedidoDeVenda.DAO.h"
#include "Utils.SalvaDefinicaoComponentes.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Builds a new customer on each call, because the order and the return each take over their own.
// The id 345 must match the CLI row the test inserts; the city and state in the header are not set
// here.
std::unique_ptr<TCliente> Oficina()
{
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente(TIdCliente{345});
    c->SetNomeRazao(QStringLiteral("OFICINA"));
    return c;
}
}  // namespace

TEST_F(CatalogoTest, TheHeaderNamesTheOrderOrReturnAndWarnsOfAnotherState)
{
    // Any window opened here is a failure, not a wait.
    TestUi::TModalScript script;
    TDependenciasMenu d = Dependencias();
    // Put in place before the menu starts, so that it creates a return frame the test can find
    // among its children. The frame is handed its parent, which then owns it under Qt's rules.
    d.FrameDevolucao = [](QWidget *p, TDadosSessao &s, ITelaPrincipal &t) { return new TFrameDevolucao(p, s, t); };
    TF_MENU &m = Iniciado(std::move(d));
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CIDADE, UF) VALUES (345, 'OFICINA', 'CAMPINAS', 'SP')")});
    auto dao = m.Sessao().DAOEntidades();
    TNovoPedidoDTO pedido;
    pedido.TipoPedido = TTipoPedido::Tarvondo;
    pedido.CodigoVendedor = 34;
    pedido.CondicaoPagamento = QStringLiteral("À vista");
    pedido.Cliente = Oficina();
    const TIdPedido id = dao->PedidoDeVendaDAO()->Inserir(pedido)->IdPedido();
    // No date was given to the order above, so it is set straight in the row, two days before the
    // test's clock. It has to be done before the menu loads the orders.
    Exec({QStringLiteral("UPDATE PED SET PED_DAT = '%1' WHERE CONTROLE = %2")
              .arg(Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), FAgora - 2))
              .arg(id.Controle)});
    TNovaDevolucaoDTO devolucao;
    devolucao.Tipo = TRmaTipoDevolucao::DevolucaoNormal;
    devolucao.RegimeCliente = TRmaRegimeCliente::RegimeNormal;
    devolucao.Cliente = std::shared_ptr<TCliente>(Oficina());
    const int controle = dao->DevolucaoDAO()->Inserir(devolucao)->Controle();
    m.CarregarPedidos(id.NumeroPedido);
    // The header is drawn from the selected order, so nothing below means anything without one;
    // the return gets the same check.
    ASSERT_NE(m.PedidoSelecionado(), nullptr);
    auto *frame = m.findChild<TFrameDevolucao *>();
    frame->PesquisarDevolucao(controle, true);
    ASSERT_NE(frame->DevolucaoSelecionada(), nullptr);
    m.Sessao().SetMensagemCliente_Preco_Fora_Estado(QStringLiteral("Preços válidos para SP."));

    // UfEmpresa is the company's state, set against the customer's, which is SP in every row.
    // Mensagem tells whether the warning must show.
    struct Caso {
        TOrigemChamadaProduto Origem;
        const char *UfEmpresa;
        const char *Tipo;
        int Numero;
        bool Mensagem;
    };
    // The warning needs a company state that is filled in and differs from the customer's: PR
    // against SP warns, SP against SP does not, and an empty state does not either. Orders and
    // returns follow the same rule.
    const std::vector<Caso> casos = {
        {TOrigemChamadaProduto::PedidoVenda, "PR", "Pedido:", id.NumeroPedido, true},
        {TOrigemChamadaProduto::PedidoVenda, "SP", "Pedido:", id.NumeroPedido, false},
        {TOrigemChamadaProduto::PedidoVenda, "", "Pedido:", id.NumeroPedido, false},
        {TOrigemChamadaProduto::SolicitacaoDevolucao, "PR", "Devoluçao:", controle, true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Tipo + std::string(" ") + c.UfEmpresa, [&] {
        m.Sessao().Empresa().SetEmpUF(QString::fromLatin1(c.UfEmpresa));
        m.SetOrigemChamadaProduto(c.Origem);
        // Goes by way of another page so that the next call is a real page change, made after the
        // state and the origin were set.
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        EXPECT_EQ(m.painelLancamentoSelecionadoGuiaProdutos->height(), 34);
        EXPECT_EQ(m.LabelTipo->text(), QString::fromUtf8(c.Tipo));
        // The number is padded with zeros to six digits, so 7 would read 000007.
        EXPECT_EQ(m.labelNumeroPedidoGuiaProdutos->text(), QStringLiteral("%1").arg(c.Numero, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(m.labelClienteGuiaProdutos->text(), QStringLiteral("345 - OFICINA - CAMPINAS - SP"));
        // The panel is folded away by its height, not hidden, so 0 is what stands for "no
        // warning".
        EXPECT_EQ(m.painelMensagemForaEstado->height(), c.Mensagem ? 20 : 0);
        // A trailing space is expected after the configured message. In rows without a warning the
        // label is compared with itself, and the height above decides alone.
        EXPECT_EQ(m.LabelMensagemForaEstado->text(), c.Mensagem ? QStringLiteral("Preços válidos para SP. ") : m.LabelMensagemForaEstado->text());
        EXPECT_EQ(m.ComboBoxOpcPesq->currentText(), QStringLiteral("Código fabrica"));
        EXPECT_EQ(m.PageControlPesquisaProdutos->currentWidget(), m.TabSheetPesquisa);
    });
    // Sent orders are not chosen from the products page.
    m.SetOrigemChamadaProduto(TOrigemChamadaProduto::PedidoVenda);
    m.rbTodosPedidos->click();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    // With all orders shown in place of the open ones, the header and the warning both fold to
    // nothing, although the origin is still an order.
    EXPECT_EQ(m.painelLancamentoSelecionadoGuiaProdutos->height(), 0);
    EXPECT_EQ(m.painelMensagemForaEstado->height(), 0);

    // Enter on a product of a return opens the return's line window for it.
    m.SetOrigemChamadaProduto(TOrigemChamadaProduto::SolicitacaoDevolucao);
    ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("120")));
    int linhas = 0;
    // Counts the windows and rejects each, so the test ends without confirming a line.
    script.On<TFormItemDevolucao>([&](TFormItemDevolucao &f) {
        ++linhas;
        f.reject();
    });
    Enter(GradeProdutos(m));
    EXPECT_EQ(linhas, 1);
}

TEST_F(CatalogoTest, TheGridsFollowTheUserAndThePriceSetting)
{
    {
        TF_MENU &m = Pronto();
        // The accessor returns the common base, so the cast checks which concrete grid the user
        // was given.
        EXPECT_NE(dynamic_cast<TFrameGridProdutosRepresentante *>(m.GridProdutos()), nullptr);
        EXPECT_NE(dynamic_cast<TFrameGridProdutosRepresentante *>(m.GridSimilares()), nullptr);
        EXPECT_EQ(m.GridProdutos()->NomeGrid(), QStringLiteral("DBGridPRORepresentante"));
        EXPECT_FALSE(m.botaoConfigPrecos->isVisibleTo(m.painelConfigProdutos));
    }
    // Destroys the first window before the user is changed. The block above keeps its reference
    // from outliving it.
    FMenu.reset();
    Exec({QStringLiteral("DELETE FROM USUARIO")});
    FUsuario = BackendPeer::Vendedor("caio@oficina.com.br");
    TF_MENU &m = ProntoCliente();
    EXPECT_NE(dynamic_cast<TFrameGridProdutosCliente *>(m.GridProdutos()), nullptr);
    EXPECT_NE(dynamic_cast<TFrameGridProdutosCliente *>(m.GridSimilares()), nullptr);
    EXPECT_EQ(m.GridSimilares()->NomeGrid(), QStringLiteral("DBGridPROCSCliente"));
    // "Configurar preços": sale prices chosen, the grids come back as sale grids on the reloaded lists.
    TestUi::TModalScript script;
    // Has to be registered before the button is clicked, since the modal window opens and closes
    // within that click.
    script.On<TFormConfigPreco>([](TFormConfigPreco &f) {
        f.rbMostrarPrecoVenda->setChecked(true);
        f.accept();
    });
    m.imagemConfigProdutos->click();
    m.botaoConfigPrecos->click();
    // The frames are fetched again through the accessors, because the price setting replaces them
    // and a pointer kept from before would refer to the old ones.
    EXPECT_NE(dynamic_cast<TFrameGridProdutosVenda *>(m.GridProdutos()), nullptr);
    EXPECT_NE(dynamic_cast<TFrameGridProdutosVenda *>(m.GridSimilares()), nullptr);
    // A replaced grid must be joined to the same product list again, and the list must still hold
    // its four active products.
    EXPECT_EQ(m.GridProdutos()->DBGrid()->DataSet(), m.PRO());
    EXPECT_EQ(m.PRO()->RecordCount(), 4);
    // The choice is also written to the database, not only applied to the open window.
    EXPECT_EQ(Valor(QStringLiteral("SELECT MOSTRAR_PRECO_ABA_PRODUTO FROM PAR")), QStringLiteral("VENDA"));
}

TEST_F(CatalogoTest, DisplaySettingsShowInactiveProductsAndResizeColumns)
{
    TF_MENU &m = Pronto();
    // The label works as a switch: one click unfolds the panel to 41 and changes its own text, the
    // next one folds it back to 0.
    QTest::mouseClick(m.labelImagemConfigProdutos, Qt::LeftButton);
    EXPECT_EQ(m.painelConfigProdutos->height(), 41);
    EXPECT_EQ(m.labelImagemConfigProdutos->text(), QStringLiteral("Fechar configuração"));

    m.OPCINATIVOS->click();
    // The click lists the products again at once, and the setting is saved at the same moment,
    // without waiting for the window to close.
    EXPECT_TRUE(Codigos(m).contains(QStringLiteral("140")));
    EXPECT_EQ(TSalvaDefinicaoComponentes::Carregar(m, QStringLiteral("OPCINATIVOS"), TTipoDefinicoes::tdBoolean), QStringLiteral("True"));

    // Resizing: the two buttons while it lasts; "Restaurar" once a layout was saved.
    m.CheckBoxRedimensionarColunas->click();
    // One box puts both grids into resizing. It is disabled meanwhile, so the way out is through
    // the save or the cancel button.
    EXPECT_TRUE(m.GridProdutos()->RedimensionandoColunas());
    EXPECT_TRUE(m.GridSimilares()->RedimensionandoColunas());
    EXPECT_FALSE(m.CheckBoxRedimensionarColunas->isEnabled());
    EXPECT_TRUE(m.botaoSalvarColunas->isVisibleTo(m.painelConfigProdutos));
    EXPECT_EQ(m.botaoCancelarEdicaoColunas->text(), QStringLiteral("Cancelar"));
    m.botaoSalvarColunas->click();
    // Saving writes one layout file for each grid, ends the resizing and clears the box for the
    // next time.
    EXPECT_TRUE(QFile::exists(m.GridProdutos()->ArquivoUsuario()));
    EXPECT_TRUE(QFile::exists(m.GridSimilares()->ArquivoUsuario()));
    EXPECT_FALSE(m.botaoSalvarColunas->isVisibleTo(m.painelConfigProdutos));
    EXPECT_TRUE(m.CheckBoxRedimensionarColunas->isEnabled());
    EXPECT_FALSE(m.CheckBoxRedimensionarColunas->isChecked());
    m.CheckBoxRedimensionarColunas->click();
    // The same button changes its role: without a saved layout it reads "Cancelar", and now that
    // the files exist it offers to restore.
    EXPECT_EQ(m.botaoCancelarEdicaoColunas->text(), QStringLiteral("Restaurar"));
    m.botaoCancelarEdicaoColunas->click();
    // Restoring removes the user's file and leaves the resizing mode in the same click.
    EXPECT_FALSE(QFile::exists(m.GridProdutos()->ArquivoUsuario()));
    EXPECT_FALSE(m.GridProdutos()->RedimensionandoColunas());
    EXPECT_FALSE(m.botaoCancelarEdicaoColunas->isVisibleTo(m.painelConfigProdutos));

    QTest::mouseClick(m.labelImagemConfigProdutos, Qt::LeftButton);
    EXPECT_EQ(m.painelConfigProdutos->height(), 0);
    EXPECT_EQ(m.labelImagemConfigProdutos->text(), QStringLiteral("Configurar exibição de produtos"));

    // The choice is kept for the next start.
    FMenu.reset();
    // A second window is built from the stored settings. The reference m belongs to the one just
    // destroyed and must not be used from here on.
    EXPECT_TRUE(Criar().OPCINATIVOS->isChecked());
}

TEST_F(CatalogoTest, CodePagesLaunchesAndTheirKeys)
{
    TF_MENU &m = Pronto();
    ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("100")));
    // Changing the tab is what loads the codes for the current product, so the product has to be
    // located first.
    m.PageControlPesquisaProdutos->setCurrentWidget(m.TabSheetProdutosOriginais);
    EXPECT_EQ(m.LabelProdutosCodigosOriginais->text(), QStringLiteral("100"));
    ASSERT_EQ(m.PROCO()->RecordCount(), 1);
    // The display text gives the readable code, quote included, where searches compare against the
    // scrambled one.
    EXPECT_EQ(m.PROCO()->FieldByName(QStringLiteral("CODIGOORIGINAL")).DisplayText(), QStringLiteral("9X'1"));
    // Escape in the code list leads back to the search tab, with the focus in the search box ready
    // for typing.
    QTest::keyClick(m.DBGRIDPROCO, Qt::Key_Escape);
    EXPECT_EQ(m.PageControlPesquisaProdutos->currentWidget(), m.TabSheetPesquisa);
    EXPECT_TRUE(m.EditProLocaliza1()->hasFocus());

    m.PageControlPesquisaProdutos->setCurrentWidget(m.TabSheetPartida);
    EXPECT_EQ(m.PROPART()->RecordCount(), 0) << "no alternator code for 100";
    ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("120")));
    // The alternator tab is still the current one from the step before, and selecting it again
    // would signal no change. Leaving it and coming back makes it load the codes of "120".
    m.PageControlPesquisaProdutos->setCurrentWidget(m.TabSheetProdutosOriginais);
    m.PageControlPesquisaProdutos->setCurrentWidget(m.TabSheetPartida);
    ASSERT_EQ(m.PROPART()->RecordCount(), 1);
    EXPECT_EQ(m.PROPART()->FieldByName(QStringLiteral("CODIGOPARTIDA")).DisplayText(), QStringLiteral("AB-1"));

    // Launches: the last 60 days, by brand and code.
    m.AtivarTabSheeet(TPaginaPrincipal::TabSheetLACAMENTOS);
    TDataSet *l = m.Lancamentos();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Codigos(*l), (QStringList{QStringLiteral("120"), QStringLiteral("125")}));

    // Enter on a product with no order to take it.
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    // No order was created in this test, so Enter has nothing to add the product to and must
    // answer with a message.
    Enter(GradeProdutos(m));
    EXPECT_EQ(Textos(), (std::vector<QString>{QStringLiteral("Não existem pedidos registrados para o cliente selecionado.")}));
}

// Launches are the products registered in the last 60 days by the server's date: one of 60 days is
// in, one of 61 is not.
TEST_F(CatalogoTest, LaunchesAreTheProductsOfTheLastSixtyDays)
{
    TF_MENU &m = Iniciado();
    // Asks the database for the date, since the 60 days are counted from its clock and not from
    // the test's. RDB$DATABASE is Firebird's table of a single row.
    const auto hoje = [&] { return Valor(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")); };
    QStringList codigos;
    // An empty dia forces the first pass. Afterwards the date is asked again: if it is still the
    // one read before the inserts, the result stands; otherwise the rows are made anew for the new
    // day.
    for (QString dia; dia.isEmpty() || dia != hoje();) {  // once more when midnight passed meanwhile
        dia = hoje();
        // Removing both rows first lets the pass be repeated, with dates counted from the current
        // day each time.
        Exec({QStringLiteral("DELETE FROM PRO WHERE CODIGO IN (60, 61)"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_MAR, PRO_DTC, STATUS) "
                             "VALUES (60, '160', 'SESSENTA DIAS', 'ZETA', CURRENT_DATE - 60, 'ATIVO')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_MAR, PRO_DTC, STATUS) "
                             "VALUES (61, '161', 'SESSENTA E UM DIAS', 'ZETA', CURRENT_DATE - 61, 'ATIVO')")});
        // Leaves the launches page and enters it again, so that the list is read after the
        // inserts.
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        m.AtivarTabSheeet(TPaginaPrincipal::TabSheetLACAMENTOS);
        ASSERT_NE(m.Lancamentos(), nullptr);
        codigos = Codigos(*m.Lancamentos());
    }
    // "160", exactly 60 days old, is in and "161" is out. It comes last because the list goes by
    // brand first and its brand is ZETA.
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("120"), QStringLiteral("125"), QStringLiteral("160")}));
}
