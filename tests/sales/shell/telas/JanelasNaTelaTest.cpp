// Every window a user of the sales program opens, on the small screens people use at 125-200 %, each
// under openbox: the frame on the screen, every button on it, apart, and taking the press where it
// shows. The main window is shown maximised, as the program shows it; the others over it.
#include "../menu/MenuFixture.h"

#include "Erp.ConsultaWebserviceReceita.h"
#include "Erp.Relatorio.PDFController.View.h"
#include "HttpPeer.h"
#include "JanelasNaTela.h"
#include "LinhaTest.h"
#include "Tarvondo.AlterarSenha.h"
#include "Tarvondo.CondPagtoCliente.View.h"
#include "Tarvondo.ConfigPreco.View.h"
#include "Tarvondo.Database.Update.View.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.Login.View.h"
#include "Tarvondo.Parametros.View.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.RecuperarSenha.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "Tarvondo_Registro_Usuario.h"
#include "TelaTeste.h"
#include "UConfiguracao.h"
#include "UFICHACAD.h"
#include "UFICHAFINAN.h"
#include "UFOTOPROM.h"
#include "UMSGSISTEMA.h"
#include "UPED.h"
#include "UPEDITENS.h"
#include "UPEDMANUT.h"
#include "UPROAPL.h"
#include "UPROIMG.h"
#include "UPedidoFinalizacao.h"
#include "UREGISTRO.h"
#include "UTermoEnvioPedido.h"
#include "UTermoUso.h"
#include "U_MSG.h"
#include "U_MSGSN.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>

// Adds nothing to MenuTest but a suite name of its own, which the filter string at the end of this
// file relies on.
class JanelasNaTelaTest : public MenuTest {};

// Run by the test below on each screen and scale.
TEST_F(JanelasNaTelaTest, OnTheScreenGiven)
{
    // Checked before anything is built, so a plain run of the test program skips at once and opens
    // no window. The variable has to be set by whatever starts this test on a prepared screen.
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of EveryWindowFitsTheScreensPeopleUse";
    UsuarioComTermosAceitos();
    TF_MENU &m = Criar();
    m.showMaximized();
    ASSERT_TRUE(m.FormShow());
    // Left running, this timer would have its turn during the checks below and open the download
    // window over the main one.
    m.TimerAtualizarNaAbertura->stop();
    // The lists are not ready when FormShow returns, so the wait comes before the first check;
    // otherwise the window could be measured while still filling.
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.ListasCarregadas(); }));
    TelaTeste::Conferir(m, QStringLiteral("principal"));
    // Each page of it as the user picks it, the products' settings strip open.
    m.imagemConfigProdutosClick();
    // Disabled and hidden tabs are passed over because a user cannot reach them. The name keeps
    // the tab's own index, not a running count: with tab 1 hidden, the names go from principal-0
    // to principal-2.
    for (int i = 0; i < m.PageControl1->count(); ++i)
        if (m.PageControl1->isTabEnabled(i) && m.PageControl1->isTabVisible(i)) {
            m.PageControl1->setCurrentIndex(i);
            TelaTeste::Conferir(m, QStringLiteral("principal-%1").arg(i));
        }
    m.imagemConfigProdutosClick();
    // The loop leaves the last usable tab current, so the products page is put back before the
    // other windows open over the main one.
    m.PageControl1->setCurrentWidget(m.GuiaProdutos);
    TDadosSessao &s = m.Sessao();

    // What the order windows show: a customer, products, payment forms and an order of two items.
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (345, 'OFICINA SÃO JOÃO')"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (10, 'F-10', 'PASTILHA', 33.33)"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN) VALUES (20, 'F-20', 'DISCO', 100)"),
          QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')")});
    // This customer is lent to several windows below by pointer or reference, so it must live
    // until the last row has run. That is why the order gets a copy: the DTO owns its customer,
    // and moving this one into it would leave the later rows a null pointer.
    auto cliente = std::make_unique<TCliente>();
    cliente->SetIdCliente(TIdCliente{345});
    cliente->SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
    TNovoPedidoDTO dto;
    dto.TipoPedido = TTipoPedido::Tarvondo;
    dto.CodigoVendedor = 5;
    dto.CondicaoPagamento = QStringLiteral("À vista");
    dto.Cliente = std::make_unique<TCliente>(*cliente);
    dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
    // The order is inserted before its items, since each item's insert needs the id that comes
    // back with it.
    std::unique_ptr<TPedidoDeVenda> pedido = s.DAOEntidades()->PedidoDeVendaDAO()->Inserir(dto);
    // Each item goes both into the database and into the order in memory, so windows reading
    // either one find it. The insert comes first because the move leaves l empty. Code 10 gives
    // the factory code F-10 and 3 x 33.33 = 99.99; code 20 gets the same price here, although its
    // PRO row says 100.
    for (int codigo : {10, 20}) {
        auto l = std::make_unique<TItemPedido>();
        l->SetIdProduto(TIdProduto{codigo, QStringLiteral("F-%1").arg(codigo)});
        l->SetQuantidade(3);
        l->SetPrecoTabela(33.33);
        l->SetPrecoUnitario(33.33);
        l->SetDataPedido(FAgora);
        s.DAOEntidades()->ItemPedidoDeVendaDAO()->Inserir(pedido->IdPedido(), *l);
        pedido->Itens().push_back(std::move(l));
    }
    // Repeats by hand the PRO row of code 10, for the item window, which takes a product object
    // and not a code.
    TProduto produto;
    produto.SetIdProduto(TIdProduto{10, QStringLiteral("F-10")});
    produto.SetDescricao(QStringLiteral("PASTILHA"));
    produto.SetUnidade(QStringLiteral("PC"));
    produto.SetPrecoTabela(33.33);
    TAtualizacaoBancoLocal atualizacao(s);
    atualizacao.SetSomente({QStringLiteral("nada")});
    // Pictures larger than the screen: the product's stand-in and two promotions.
    const auto imagem = [](const QString &pasta, const QString &nome) {
        // QImage::save does not create folders, so the path is made first. Folder and name are
        // joined with nothing between them, so the folder passed in must end in a separator. A
        // failed save returns false and stops the test at the assertions below.
        QDir().mkpath(pasta);
        QImage i(2400, 1600, QImage::Format_RGB32);
        i.fill(Qt::darkCyan);
        return i.save(pasta + nome, "JPG");
    };
    ASSERT_TRUE(imagem(m.WPATHEXE(), QStringLiteral("NAO2.JPG")));
    ASSERT_TRUE(imagem(m.WPATHPROM(), QStringLiteral("PROMOCAO03.JPG")));
    ASSERT_TRUE(imagem(m.WPATHPROM(), QStringLiteral("PROMOCAO07.JPG")));
    // The public look-up of a company nobody registered yet, for the sheet after its search.
    HttpPeer receita;
    // Points the look-up at the local server, so the test needs no network. It must be stored
    // before consultar presses the search button.
    FConfig->Gravar(Configuracoes::HostConsultaCNPJ, Q(receita.BaseUrl()));
    // Both replies are scripted before the click that sets the search off: the program's own
    // server answers 404, and the public look-up then supplies the company. The number is typed
    // with its punctuation but requested as digits only, so 11.222.333/0001-81 has to arrive as
    // 11222333000181 or neither script matches.
    const auto consultar = [&](TFFICHACAD &f) {
        FBackend.Peer().Script("GET", "/tarvondo/cliente/cnpj/11222333000181",
                               {HttpReply{404, R"({"error":"não encontrado"})", "application/json", {}}});
        receita.Script("GET", "/v1/cnpj/11222333000181",
                       {HttpReply{200,
                                  R"({"nome":"OFICINA SAO JOAO LTDA","fantasia":"OFICINA SAO JOAO","logradouro":"RUA DAS FLORES",)"
                                  R"("numero":"120","bairro":"CENTRO","cep":"01.310-100","municipio":"SAO PAULO","uf":"SP",)"
                                  R"("telefone":"(11) 3333-4444","email":"contato@oficina.com.br","status":"OK"})",
                                  "application/json",
                                  {}}});
        f.editCNPJ->SetText(QStringLiteral("11.222.333/0001-81"));
        f.botaoCNPJ->click();
    };
    // What a message of the system says at length.
    const QString longo = QStringLiteral("Não foi possível enviar o pedido 123456 do cliente OFICINA SÃO JOÃO: a conexão com o "
                                         "servidor caiu durante o envio. Verifique a internet e tente novamente mais tarde.");

    // Pairs a name with a function that builds the window, so nothing is constructed until the
    // loop reaches its row. The functions capture the locals above by reference and can only be
    // called inside this test. To cover a new window, add a row here; the name also labels its
    // check.
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> janelas = {
        {QStringLiteral("login"), [&] { return std::make_unique<TFormLogin>(&m, s); }},
        {QStringLiteral("download"), [&] { return std::make_unique<TFormDatabaseUpdate>(&m, s, atualizacao, true); }},
        {QStringLiteral("configuracao"), [&] { return std::make_unique<TFormConfiguracao>(&m, s); }},
        {QStringLiteral("ficha"), [&] { return std::make_unique<TFFICHACAD>(&m, s); }},
        {QStringLiteral("ficha-consultada"),
         [&] {
             // As the user meets it: opened, then searched.
             auto f = std::make_unique<TFFICHACAD>(&m, s);
             f->show();
             // Same class as the row before, but searched, so the sheet is checked both empty and
             // filled.
             consultar(*f);
             return f;
         }},
        {QStringLiteral("pedido"),
         [&] {
             auto f = std::make_unique<TFormPedido>(&m, s);
             // The pointer is only lent: cliente stays the owner, as later rows still use it.
             f->SetCliente(cliente.get());
             return f;
         }},
        {QStringLiteral("item"), [&] { return std::make_unique<TFormPedidoItem>(&m, produto, *pedido, s); }},
        {QStringLiteral("finalizacao"), [&] { return std::make_unique<TFormPedidoFinalizacao>(&m, *pedido, s); }},
        {QStringLiteral("manutencao"), [&] { return std::make_unique<TFPEDMANUT>(&m, s, *pedido); }},
        {QStringLiteral("condicao"), [&] { return std::make_unique<TFormCondPagtoCliente>(&m, s, *cliente); }},
        {QStringLiteral("termo-envio"), [&] { return std::make_unique<TFormTermoEnvioPedido>(&m, s); }},
        {QStringLiteral("reservas"), [&] { return std::make_unique<TFormReservaProduto>(&m, s); }},
        {QStringLiteral("devolucao"),
         [&] {
             auto f = std::make_unique<TFormTipoDevolucao>(&m, s);
             f->SetCliente(cliente.get());
             return f;
         }},
        {QStringLiteral("registro-usuario"), [&] { return std::make_unique<TFTarvondo_Registro_Usuario>(&m, s); }},
        {QStringLiteral("registro"), [&] { return std::make_unique<TFREGISTRO>(&m, s); }},
        {QStringLiteral("recuperar-senha"), [&] { return std::make_unique<TFRecuperarSenha>(&m, s); }},
        {QStringLiteral("alterar-senha"), [&] { return std::make_unique<TFAlterarSenha>(&m, s); }},
        {QStringLiteral("parametros"), [&] { return std::make_unique<TFormParametroSistema>(&m, s); }},
        {QStringLiteral("termo-uso"), [&] { return std::make_unique<TFormTermoUso>(&m, true, s); }},
        {QStringLiteral("validacao-email"), [&] { return std::make_unique<TFormValidacaoEmailUsuario>(&m, s); }},
        {QStringLiteral("config-preco"), [&] { return std::make_unique<TFormConfigPreco>(&m, s); }},
        {QStringLiteral("pdf"), [&] { return std::make_unique<TFormPDFController>(&m); }},
        {QStringLiteral("ficha-financeira"), [&] { return std::make_unique<TFFICHAFINAN>(m, *cliente, s); }},
        {QStringLiteral("aplicacao"), [&] { return std::make_unique<TFPROAPL>(m); }},
        {QStringLiteral("imagens"),
         [&] {
             auto f = std::make_unique<TFPROIMG>(m, QStringLiteral("10"));
             f->vDadosProduto = QStringLiteral("F-10  PASTILHA");
             return f;
         }},
        {QStringLiteral("promocoes"), [&] { return std::make_unique<TFFOTOPROM>(m); }},
        {QStringLiteral("mensagem"),
         [&] {
             auto f = std::make_unique<TF_MSG>();
             // The long text is set before the window reaches the check, so the layout is measured
             // with the message at its full length.
             f->Label2->setText(longo);
             return f;
         }},
        {QStringLiteral("pergunta"),
         [&] {
             auto f = std::make_unique<TF_MSGSN>();
             f->Label1->setText(longo + QStringLiteral(" Deseja tentar de novo agora?"));
             return f;
         }},
        {QStringLiteral("aviso-sistema"),
         [&] {
             auto f = std::make_unique<TFMSGSISTEMA>();
             // Uses one of the oversized pictures saved above, so this row depends on that file
             // having been written.
             f->Image1->setPixmap(QPixmap(m.WPATHPROM() + QStringLiteral("PROMOCAO03.JPG")));
             return f;
         }},
    };
    // Each window is built, checked, closed and destroyed within its own row, so no two of these
    // stand over the main one together. The main window is the parent of most of them, but the
    // unique_ptr deletes first and Qt then takes the child off its parent's list, so nothing is
    // deleted twice.
    for (const auto &[nome, criar] : janelas) TestLinha::Rodar(S(nome), [&] {
        std::unique_ptr<QWidget> j = criar();
        TelaTeste::Conferir(*j, nome);
        // The sheet's foot shows with its fields only: before a search, none of it; after one, all.
        if (auto *f = qobject_cast<TFFICHACAD *>(j.get())) {
            // Two rows build this class, so the type alone cannot tell whether a search was made;
            // the row's name does. Renaming the row means changing this string too.
            const bool consultada = nome == QStringLiteral("ficha-consultada");
            // isVisible is true only if the window itself is showing as well, so these checks must
            // come after Conferir and before the close.
            EXPECT_EQ(f->BotaoGravar->isVisible(), consultada);
            EXPECT_EQ(f->BotaoLimpar->isVisible(), consultada);
            EXPECT_EQ(f->EditRazaoSocial->isVisible(), consultada);
            if (consultada) {
                EXPECT_TRUE(TelaTeste::Inteiro(*f->BotaoGravar));
                EXPECT_TRUE(TelaTeste::Inteiro(*f->BotaoLimpar));
            }
        }
        // The buttons that end the order's window, in sight with no scroll.
        if (auto *f = qobject_cast<TFormPedido *>(j.get())) {
            EXPECT_TRUE(TelaTeste::Inteiro(*f->BOTAOCONFIRMA));
            EXPECT_TRUE(TelaTeste::Inteiro(*f->BOTAOCANCELA));
        }
        // Closed while the object is still whole, so the window's own close handling runs; a close
        // begun in the base destructor would no longer reach the derived class.
        j->close();
    });
}

TEST(JanelasNaTela, EveryWindowFitsTheScreensPeopleUse)
{
    // The string must match the suite and test name above exactly. The compiler does not check it,
    // so a rename has to be made in both places.
    TelaTeste::NasTelasComGerenciador(QStringLiteral("JanelasNaTelaTest.OnTheScreenGiven"));
}
