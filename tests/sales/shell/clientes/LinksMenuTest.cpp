// The returns icon and page, the suppliers and book pages and the footer's link pictures.
#include "ClientesMenuFixture.h"

#include "Tarvondo.Devolucao.UseCases.h"
#include "Tarvondo.LinksMenu.h"
#include "LinhaTest.h"

#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QToolButton>

// Presses the window's pictures by name and checks which page opens or which address is handed
// out. Addresses do not reach the desktop: the fixture's FAbridor records them in a list that
// grows, so it is cleared before a press whose result is compared. They come from FConfig, which
// the link tests change while the window is open, whereas the suppliers' folder is set before the
// window starts. The last test calls the LinksMenu functions directly, without a window.
TEST_F(ClientesMenuTest, ReturnsIconOpensThePageOnlyWhenReleasedForTheUsersType)
{
    TF_MENU &m = Iniciado();
    // A reference into the running session, so the values set below are those the open window
    // works with.
    auto &p = m.Sessao().ParametrosTarvondo();
    using TSet = void (TDadosSessao::TParametrosTarvondo::*)(QString);
    // Either of the two keys of the user's own type is enough, and those of the other type do not
    // count. A null Chave is the case with nothing released.
    const struct {
        TTipoUsuario Tipo;
        TSet Chave;
        bool Abre;
    } casos[] = {
        {TTipoUsuario::Vendedor, &TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Representante, true},
        {TTipoUsuario::Vendedor, &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Representante, true},
        {TTipoUsuario::Vendedor, &TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Cliente, false},
        {TTipoUsuario::Vendedor, &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Cliente, false},
        {TTipoUsuario::Cliente, &TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Cliente, true},
        {TTipoUsuario::Cliente, &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Cliente, true},
        {TTipoUsuario::Cliente, &TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Representante, false},
        {TTipoUsuario::Cliente, &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Representante, false},
        {TTipoUsuario::Cliente, nullptr, false},
        {TTipoUsuario::Vendedor, nullptr, false},
    };
    int i = 0;
    for (const auto &c : casos) TestLinha::Rodar(i++, [&] {
        // The session outlives each case, so all four keys are first set to NAO. Otherwise a key
        // released by an earlier case would open the page in a later one.
        for (TSet s : {&TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Representante,
                       &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Representante,
                       &TDadosSessao::TParametrosTarvondo::SetLiberar_Devolucao_Cliente,
                       &TDadosSessao::TParametrosTarvondo::SetLiberar_Garantia_Cliente})
            (p.*s)(QStringLiteral("NAO"));
        if (c.Chave) (p.*c.Chave)(QStringLiteral("SIM"));
        m.Sessao().Usuario().SetTipo(c.Tipo);
        // Starting from the products page makes a refusal visible. Without it, the returns page
        // opened by the case before would still be active and look like a success.
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        TestUi::Acionar(m, QStringLiteral("ImagemDevolucao"));
        EXPECT_EQ(m.PaginaAtiva(), c.Abre ? TPaginaPrincipal::TabSheetDevolucao : TPaginaPrincipal::GuiaProdutos);
    });
}

TEST_F(ClientesMenuTest, ShowingTheReturnsPageReloadsItsList)
{
    TF_MENU &m = Iniciado();
    m.Sessao().ParametrosTarvondo().SetLiberar_Devolucao_Representante(QStringLiteral("SIM"));
    TestUi::Acionar(m, QStringLiteral("ImagemDevolucao"));
    TFrameDevolucao &frame = Frame(m);
    EXPECT_EQ(frame.DataSetDevolucao().RecordCount(), 0);

    // A request stored meanwhile appears the next time the page is shown.
    TNovaDevolucaoDTO dto;
    dto.Tipo = TRmaTipoDevolucao::DevolucaoNormal;
    dto.RegimeCliente = TRmaRegimeCliente::SimplesNacional;
    dto.Cliente = std::shared_ptr<TCliente>(m.Sessao().DAOEntidades()->ClienteDAO()->ObterPorCodigo(345));
    dto.Sistema = QStringLiteral("App.Tarvondo 2.4.1");
    // The request is stored through the use case, past the frame, so the frame is not told about
    // it. Its list still counts 0 on the next line, and only leaving the page and coming back
    // loads it.
    const int numero = TDevolucaoUseCases::New(m.Sessao())->NovaDevolucao(std::move(dto))->Controle();
    EXPECT_EQ(frame.DataSetDevolucao().RecordCount(), 0);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    TestUi::Acionar(m, QStringLiteral("ImagemDevolucao"));
    ASSERT_EQ(frame.DataSetDevolucao().RecordCount(), 1);
    EXPECT_EQ(frame.DataSetDevolucao().FieldByName(QStringLiteral("CONTROLE")).AsInteger(), numero);
}

TEST_F(ClientesMenuTest, LinkPicturesOpenTheDistributorsAddressesAndNothingWithoutOne)
{
    TF_MENU &m = Iniciado();
    const struct {
        const char *Figura, *Pagina;
        TConfiguracao Chave;
        const char *Valor, *Aberto;
    } casos[] = {
        {"ImagemSite", nullptr, Configuracoes::LinkSite, "https://www.distribuidora.example/", "https://www.distribuidora.example/"},
        {"ImagemFacebook", nullptr, Configuracoes::LinkFacebook, "https://social.example/distribuidora", "https://social.example/distribuidora"},
        {"ImagemInstagram", nullptr, Configuracoes::LinkInstagram, "https://fotos.example/distribuidora", "https://fotos.example/distribuidora"},
        {"ImagemTelefone", nullptr, Configuracoes::LinkTelefone, "https://mensagens.example/5511999990000", "https://mensagens.example/5511999990000"},
        {"ImagemBaixarFotos", nullptr, Configuracoes::LinkFotosProdutos, "https://arquivos.example/fotos", "https://arquivos.example/fotos"},
        {"ImageLIVRO", "ImagemLivro", Configuracoes::LinkCatalogo, "catalogo.distribuidora.example", "http://catalogo.distribuidora.example"},
        {"ImagemEmail", nullptr, Configuracoes::EmailVendas, "vendas@distribuidora.example",
         "mailto:vendas@distribuidora.example?subject=Tarvondo: Empresa:"},
    };
    // Nothing set: every picture opens nothing and says nothing.
    for (const auto &c : casos) TestLinha::Rodar(c.Figura, [&] {
        if (c.Pagina) TestUi::Acionar(m, QString::fromLatin1(c.Pagina));
        TestUi::Acionar(m, QString::fromLatin1(c.Figura));
    });
    TestUi::Acionar(m, QStringLiteral("Image107"));
    EXPECT_EQ(FAbridor->Abertos, std::vector<QString>{});
    EXPECT_EQ(Textos(), std::vector<QString>{});

    for (const auto &c : casos) TestLinha::Rodar(c.Figura, [&] {
        // Written while the window is already open, so the address has to be read at the press and
        // not kept from the start.
        FConfig->Gravar(c.Chave, QString::fromUtf8(c.Valor));
        FAbridor->Abertos.clear();
        if (c.Pagina) TestUi::Acionar(m, QString::fromLatin1(c.Pagina));
        TestUi::Acionar(m, QString::fromLatin1(c.Figura));
        EXPECT_EQ(FAbridor->Abertos, std::vector<QString>{QString::fromUtf8(c.Aberto)});
    });
    // The subject carries the company caption as it is at the click.
    FAbridor->Abertos.clear();
    // The caption changes after the window was built, and the next press must carry "Filial:"
    // instead of "Empresa:".
    m.LabelEmpresa->setText(QStringLiteral("Filial:"));
    TestUi::Acionar(m, QStringLiteral("ImagemEmail"));
    EXPECT_EQ(FAbridor->Abertos, std::vector<QString>{QStringLiteral("mailto:vendas@distribuidora.example?subject=Tarvondo: Filial:")});
}

TEST_F(ClientesMenuTest, SupplierLogosComeFromTheFolderWithTheirAddresses)
{
    const QString pasta = TempFile(QStringLiteral("logos"));
    QDir().mkpath(pasta);
    // Chosen to test names and order: numbers of one to three digits out of sequence, an extension
    // in capitals and a name that is no number.
    for (const char *nome : {"27.png", "3.png", "103.JPG", "33.png", "marca.png"}) {
        QImage figura(40, 20, QImage::Format_RGB32);
        figura.fill(Qt::darkBlue);
        ASSERT_TRUE(figura.save(QDir(pasta).filePath(QString::fromLatin1(nome)), QByteArray(nome).endsWith("JPG") ? "JPG" : "PNG"));
    }
    // A file that is no picture, which must not turn up among the logos.
    QFile leia(QDir(pasta).filePath(QStringLiteral("leia.txt")));
    ASSERT_TRUE(leia.open(QIODevice::WriteOnly));
    leia.close();
    // The folder and addresses are written before Iniciado(), so the window finds them when it
    // starts. The key of an address is the file name without its extension, so 3.png belongs to
    // "3". No address is written for 33.
    FConfig->Gravar(Configuracoes::PastaFornecedores, pasta);
    FConfig->Gravar(TConfiguracao{"Fornecedores", "3", ""}, QStringLiteral("https://fornecedor-a.example/"));
    FConfig->Gravar(TConfiguracao{"Fornecedores", "27", ""}, QStringLiteral("https://fornecedor-b.example/"));
    FConfig->Gravar(TConfiguracao{"Fornecedores", "103", ""}, QStringLiteral("https://fornecedor-b.example/"));
    FConfig->Gravar(TConfiguracao{"Fornecedores", "marca", ""}, QStringLiteral("https://fornecedor-c.example/"));

    TF_MENU &m = Iniciado();
    TestUi::Acionar(m, QStringLiteral("ImagemFornecedores"));
    ASSERT_EQ(m.PaginaAtiva(), TPaginaPrincipal::TabSheetFornecedores);
    QStringList nomes;
    QLayout *l = m.FlowPanelFornecedores->layout();
    // A layout item need not hold a widget, and widget() is then null, so such items are skipped.
    for (int i = 0; i < l->count(); ++i)
        if (QWidget *w = l->itemAt(i)->widget()) nomes << w->objectName();
    // The numbers are ordered by value, and the name that is no number comes last. Sorted as text,
    // 103 would stand before 27.
    EXPECT_EQ(nomes, QStringList({QStringLiteral("Image3"), QStringLiteral("Image27"), QStringLiteral("Image33"),
                                  QStringLiteral("Image103"), QStringLiteral("Imagemarca")}));
    EXPECT_FALSE(m.FlowPanelFornecedores->findChild<QToolButton *>(QStringLiteral("Image3"))->icon().isNull());

    // 27 and 103 share one address, each through its own key. The logo 33 is shown although it has
    // no address, and pressing it opens nothing and gives no message.
    const struct {
        const char *Logo, *Aberto;
    } casos[] = {
        {"Image3", "https://fornecedor-a.example/"},
        {"Image27", "https://fornecedor-b.example/"},
        {"Image103", "https://fornecedor-b.example/"},
        {"Imagemarca", "https://fornecedor-c.example/"},
        {"Image33", nullptr},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Logo, [&] {
        FAbridor->Abertos.clear();
        TestUi::Acionar(m, QString::fromLatin1(c.Logo));
        EXPECT_EQ(FAbridor->Abertos, c.Aberto ? std::vector<QString>{QString::fromLatin1(c.Aberto)} : std::vector<QString>{});
    });
    EXPECT_EQ(Textos(), std::vector<QString>{});
}

TEST(LinksMenu, NoFolderNoLogos)
{
    QTemporaryDir dir;
    // The settings file lies in a temporary folder that is deleted with dir, so dir is declared
    // first and outlives cfg.
    TConfiguracoesApp cfg(dir.filePath(QStringLiteral("App.Tarvondo.ini")));
    cfg.Gravar(Configuracoes::PastaFornecedores, dir.filePath(QStringLiteral("nao-existe")));
    EXPECT_TRUE(LinksMenu::LogosFornecedores(cfg).empty());
    EXPECT_TRUE(LinksMenu::EnderecoEmail(QStringLiteral("  "), QStringLiteral("Empresa:")).isEmpty());
    EXPECT_TRUE(LinksMenu::Endereco(QString()).isEmpty());
}
