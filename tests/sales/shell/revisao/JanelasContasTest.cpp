// The account windows as a user sees them: the action buttons on their blue panel, the eye of each
// password field, and every caption whole and clear of the other controls.
#include "../acesso/AcessoFixture.h"

#include "EditVyr.h"
#include "Tarvondo.AlterarSenha.h"
#include "Tarvondo.Login.View.h"
#include "Tarvondo.Parametros.View.h"
#include "Tarvondo.RecuperarSenha.h"
#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "Tarvondo_Registro_Usuario.h"
#include "UConfiguracao.h"
#include "Tarvondo.ValidacaoTermoDeUso.h"
#include "UREGISTRO.h"
#include "UTermoUso.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// What is wrong with the visible captions of `janela`: cut, outside their panel, or lying over
// another visible control of the same panel.
std::vector<std::string> CaptionsComDefeito(QWidget &janela)
{
    // The defects are collected as texts, so a failed comparison with an empty list prints each of
    // them. One caption can add several.
    std::vector<std::string> defeitos;
    for (QLabel *l : janela.findChildren<QLabel *>()) {
        // isVisibleTo leaves out labels on a page that is not current, so a window with pages has
        // to be measured once for each page.
        if (!l->isVisibleTo(&janela) || l->text().isEmpty()) continue;
        const std::string nome = l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"";
        const QWidget *pai = l->parentWidget();
        // A label's geometry is in its parent's coordinates, hence the parent's rectangle moved to
        // the origin. In a panel 100 wide, a label at 60 with a width of 50 ends at 110 and is
        // reported.
        if (!QRect(QPoint(), pai->size()).contains(l->geometry())) defeitos.push_back(nome + " sai do painel");
        // A label that wraps can break its text over lines, so its preferred width says nothing
        // about a cut.
        if (!l->wordWrap() && l->sizeHint().width() > l->width()) defeitos.push_back(nome + " cortado");
        // Only direct children are compared, because siblings share one coordinate system and
        // their geometries can be intersected as they are.
        for (QWidget *outro : pai->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (outro == l || !outro->isVisibleTo(&janela) || qobject_cast<QLabel *>(outro)) continue;
            // Only input fields, buttons and combo boxes count as covered; a frame or panel behind
            // a caption is no defect.
            if (!qobject_cast<QLineEdit *>(outro) && !qobject_cast<QAbstractButton *>(outro) && !qobject_cast<QComboBox *>(outro))
                continue;
            if (l->geometry().intersects(outro->geometry()))
                defeitos.push_back(nome + " sobre " + outro->objectName().toStdString());
        }
    }
    return defeitos;
}

}  // namespace

class JanelasContasTest : public AcessoTest {
protected:
    void SetUp() override
    {
        AcessoTest::SetUp();
        // Points the sign-up's host at FRegistro, so the wizard's queries reach the two handlers
        // below. It has to be set before a test builds the wizard.
        FConfig->Gravar(Configuracoes::HostRegistro, Q(FRegistro.BaseUrl()));
        const nlohmann::json empresa = {{"nomerazao", "AUTO PECAS E DISTRIBUIDORA DE COMPONENTES AUTOMOTIVOS LTDA"},
                                        {"ie", "123456789012"},
                                        {"cidade", "SAO JOSE DOS CAMPOS"},
                                        {"uf", "SP"},
                                        {"ddd1", "12"},
                                        {"telefone1", "32345678"},
                                        {"dddcel", "12"},
                                        {"celular", "991234567"},
                                        {"email", "contato.financeiro@autopecasdistribuidora.com.br"}};
        // The path carries the CNPJ as digits only: "11.222.333/0001-81" in the field is asked for
        // as 11222333000181.
        FRegistro.Handle("GET", "/registroTarvondo/cliente/cnpj/11222333000181",
                         SoAplicacao([empresa](const HttpRecordedRequest &) { return Json(200, empresa); }));
        // The 404 makes this CPF an unknown user of a known company, which is what leads the
        // wizard to the fields for a new one.
        FRegistro.Handle("GET", "/registroTarvondo/cliente/cnpj/11222333000181/usuarios/52998224725",
                         SoAplicacao([](const HttpRecordedRequest &) { return Json(404, nlohmann::json::object()); }));
    }
    // The sign-up wizard on the page `pagina` (0 welcome, 1 a known company, 2 a new user of it).
    std::unique_ptr<TFREGISTRO> Registro(int pagina)
    {
        auto f = std::make_unique<TFREGISTRO>(nullptr, Sessao(), [](const QString &) { return std::optional<nlohmann::json>(); });
        f->show();
        // The steps add up: page 2 first goes through those of page 1, since its CPF query needs
        // the company already found.
        if (pagina >= 1) {
            TestUi::Acionar(*f, QStringLiteral("BotaoBemVindoAnvancar"));
            f->RadioButtonSouCliente->click();
            f->EditCNPJ->SetText(QStringLiteral("11.222.333/0001-81"));
            TestUi::Acionar(*f, QStringLiteral("botaoCNPJ"));
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(f->EditRAZAOSOCIAL->isVisible());
        }
        if (pagina >= 2) {
            TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
            f->EditCPF->SetText(QStringLiteral("52998224725"));
            TestUi::Acionar(*f, QStringLiteral("BotaoCPF"));
            EXPECT_TRUE(f->EditNome->isVisible());
        }
        return f;
    }
    // As a member of the fixture it outlives the windows, which are locals of the test bodies.
    HttpPeer FRegistro;
};

TEST_F(JanelasContasTest, ActionButtonsShowTheirBluePanelEnabledOrNot)
{
    Entrar();
    TFormLogin login(nullptr, Sessao());
    login.show();
    // With both fields filled the login button is expected enabled. The recovery and password
    // change windows stay empty, which gives the disabled cases.
    login.ComboBoxEmail->setEditText(EmailConta);
    login.editSenha->setText(SenhaConta);
    TFRecuperarSenha recuperacao(nullptr, Sessao());
    recuperacao.show();
    TFAlterarSenha alteracao(nullptr, Sessao());
    alteracao.show();
    TFormConfiguracao configuracao(nullptr, Sessao());
    configuracao.show();
    struct Caso {
        QWidget *Janela;
        const char *Botao;
        bool Habilitado;
    };
    for (const Caso &c : {Caso{&login, "botaoAcessar", true}, Caso{&recuperacao, "BotaoRecuperarSenha", false},
                          Caso{&alteracao, "botaoAlterarSenha", false}, Caso{&configuracao, "Button1", true}}) {
        SCOPED_TRACE(c.Botao);
        auto *b = Campo<QPushButton>(*c.Janela, c.Botao);
        ASSERT_TRUE(b->isVisible());
        EXPECT_EQ(b->isEnabled(), c.Habilitado);
        // A point 4 pixels in from the corner shows the panel's colour rather than the caption in
        // the middle. The same colour is expected whether the button is enabled or not.
        const QPoint canto = b->mapTo(c.Janela, QPoint(4, 4));
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*c.Janela, canto), Ui::Color(clHighlight), 8))
            << TestUi::PixelAt(*c.Janela, canto).name().toStdString();
    }
}

namespace {
// A title strip as the user sees it: the platform's logo on its left, clear of the title, which
// reads whole beside it.
void LogoAEsquerdaDoTitulo(QWidget &janela, const char *aPainel, const QString &aTitulo)
{
    auto *painel = janela.findChild<QWidget *>(QString::fromLatin1(aPainel));
    // A fatal failure here ends only this helper; the calling test goes on.
    ASSERT_TRUE(painel) << aPainel;
    // The title's name is the panel's name plus "Titulo": "Panel1" gives "Panel1Titulo", and
    // "painelTitulo" gives "painelTituloTitulo".
    auto *titulo = painel->findChild<QLabel *>(QString::fromLatin1(aPainel) + QStringLiteral("Titulo"));
    ASSERT_TRUE(titulo && titulo->isVisible());
    EXPECT_EQ(titulo->text(), aTitulo);
    const QImage imagem = painel->grab().toImage();
    const QColor fundo = Ui::Color(3615268);
    // The logo's blue: neither the strip nor its white letters, nor their blend, come near it.
    int azuis = 0, direita = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            // Blue must lead green, and green lead red, by more than 40 each. (20, 90, 180) has
            // gaps of 70 and 90 and counts; white or any grey has gaps of 0 and does not.
            if (c.green() - c.red() > 40 && c.blue() - c.green() > 40) {
                ++azuis;
                direita = std::max(direita, x);
            }
        }
    // This also backs the next check: without any blue pixel direita would stay 0 and pass as left
    // of the title.
    EXPECT_GT(azuis, 300) << "no logo";
    // On the left, clear of the title, whose text is whole inside the strip.
    EXPECT_LT(direita, titulo->x());
    EXPECT_GE(titulo->width(), titulo->sizeHint().width());
    EXPECT_TRUE(painel->rect().contains(titulo->geometry()));
    // Columns 0 to 15 must hold the strip's colour over the full height, so the logo keeps off the
    // edge. ASSERT stops at the first wrong pixel instead of reporting each one.
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(TestUi::SameColor(imagem.pixelColor(x, y), fundo)) << x << "," << y;
}
}  // namespace

// The sign-up's title strip: the platform's logo on the left, the whole title beside it.
TEST_F(JanelasContasTest, TheSignUpsTitleStripShowsItsLogoLeftOfTheTitle)
{
    auto registro = Registro(0);
    LogoAEsquerdaDoTitulo(*registro, "painelTitulo", QStringLiteral("Plataforma Tarvondo"));
}

// The login's and the settings' strips as the sign-up's: one design, one logo.
TEST_F(JanelasContasTest, TheLoginAndSettingsTitleStripsShowTheLogoLeftOfTheTitle)
{
    Entrar();
    TFormLogin login(nullptr, Sessao());
    TFormConfiguracao configuracao(nullptr, Sessao());
    const struct {
        QWidget *Janela;
        const char *Painel;
        QString Titulo;
    } casos[] = {{&login, "Panel1", QStringLiteral("Acessar Tarvondo")},
                 {&configuracao, "painelTitulo", QStringLiteral("Configurações Plataforma Tarvondo")}};
    for (const auto &c : casos) TestLinha::Rodar(c.Janela->objectName().toStdString(), [&] {
        // The helper requires a visible title, so the window is shown before it is measured.
        c.Janela->show();
        LogoAEsquerdaDoTitulo(*c.Janela, c.Painel, c.Titulo);
    });
}

TEST_F(JanelasContasTest, EveryPasswordEyeShowsAPicture)
{
    Entrar();
    TFRecuperarSenha recuperacao(nullptr, Sessao());
    TFAlterarSenha alteracao(nullptr, Sessao());
    TFTarvondo_Registro_Usuario usuario(nullptr, Sessao());
    // Page 2 is the furthest the helper goes, with the fields for a new user in view.
    auto registro = Registro(2);
    int olhos = 0;
    for (QWidget *janela : std::initializer_list<QWidget *>{&recuperacao, &alteracao, &usuario, registro.get()}) {
        for (QPushButton *b : janela->findChildren<QPushButton *>()) {
            // The prefix also takes in names with a suffix, so several eyes in one window are all
            // found.
            if (!b->objectName().startsWith(QStringLiteral("BotaoVerSenha"))) continue;
            SCOPED_TRACE(b->objectName().toStdString());
            ++olhos;
            // A character no font here has would show as an empty box.
            EXPECT_TRUE(b->text().isEmpty());
            ASSERT_FALSE(b->icon().isNull());
            // An icon can be non-null and still draw nothing, so it is rendered at the size the
            // button uses.
            EXPECT_FALSE(b->icon().pixmap(b->iconSize()).toImage().isNull());
        }
    }
    // The total keeps the loop honest: an eye renamed or removed would otherwise just be skipped
    // and the test would pass.
    EXPECT_EQ(olhos, 9);
}

TEST_F(JanelasContasTest, NoCaptionIsCutOrLiesOverAnotherControl)
{
    SalvarLogin();
    Entrar();
    TFormLogin login(nullptr, Sessao());
    TFRecuperarSenha recuperacao(nullptr, Sessao());
    TFAlterarSenha alteracao(nullptr, Sessao());
    TFormValidacaoEmailUsuario validacao(nullptr, Sessao());
    TFTarvondo_Registro_Usuario usuario(nullptr, Sessao());
    TFormConfiguracao configuracao(nullptr, Sessao());
    TFormParametroSistema parametros(nullptr, Sessao());
    std::vector<std::pair<const char *, QWidget *>> janelas = {
        {"login", &login},         {"recuperacao", &recuperacao}, {"alteracao", &alteracao},   {"validacao", &validacao},
        {"usuario", &usuario},     {"configuracao", &configuracao}, {"parametros", &parametros}};
    for (auto &[nome, janela] : janelas) TestLinha::Rodar(nome, [&] {
        // The layouts settle when the window is shown; geometries read earlier would not be the
        // ones a user sees.
        janela->show();
        EXPECT_EQ(CaptionsComDefeito(*janela), std::vector<std::string>{});
    });
    // The labels of this page were skipped in the loop above because it was not the current one.
    recuperacao.PageControl->setCurrentWidget(recuperacao.TabSheetRedefinir);
    EXPECT_EQ(CaptionsComDefeito(recuperacao), std::vector<std::string>{}) << "second page";
    // Each page gets a wizard of its own, led there from the start.
    for (int pagina : {0, 1, 2}) TestLinha::Rodar(pagina, [&] {
        auto registro = Registro(pagina);
        EXPECT_EQ(CaptionsComDefeito(*registro), std::vector<std::string>{});
    });
}

TEST_F(JanelasContasTest, MaskedFieldsTakeWhatIsTypedDigitByDigit)
{
    auto f = Registro(1);
    // Registro(1) has already filled in and queried this CNPJ, so the field is emptied to start
    // the typing anew.
    f->EditCNPJ->clear();
    f->EditCNPJ->setFocus();
    // Typing starts at the first place of the mask. The 14 digits then become 18 characters, as
    // the four separators are filled in by the field.
    f->EditCNPJ->setCursorPosition(0);
    QTest::keyClicks(f->EditCNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(f->EditCNPJ->Text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(f->botaoCNPJ->isVisible()) << "a valid CNPJ typed offers the query";
    TestUi::Acionar(*f, QStringLiteral("botaoCNPJ"));
    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
    f->EditCPF->setFocus();
    f->EditCPF->setCursorPosition(0);
    QTest::keyClicks(f->EditCPF, QStringLiteral("52998224725"));
    // Unlike the CNPJ, the CPF is read back as its 11 bare digits.
    EXPECT_EQ(f->EditCPF->Text(), QStringLiteral("52998224725"));
    EXPECT_TRUE(f->BotaoCPF->isVisible());
}

TEST_F(JanelasContasTest, EnterInAFieldNeverRefusesTheTermsNorEmptiesTheUserForm)
{
    Entrar();
    const QString dados = TempFile(QStringLiteral("dados"));
    const QByteArray dadosAntes = qgetenv("XDG_DATA_HOME");
    // Must be set before ArquivoTermo() is asked for, so that the terms file is written to and
    // read from the temporary folder. The old value is put back after the window has closed.
    qputenv("XDG_DATA_HOME", dados.toUtf8());
    {
        // QFile creates the file but not its folders.
        QDir().mkpath(QFileInfo(TValidacaoTermosDeUso::ArquivoTermo()).absolutePath());
        // The file closes at the end of this block, so its text is on disk before the terms window
        // is built.
        QFile copia(TValidacaoTermosDeUso::ArquivoTermo());
        ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
        copia.write("{\\rtf1\\ansi Termo de Uso\\par}");
    }
    TFormTermoUso termo(nullptr, true, Sessao());
    TestUi::TModalScript script;
    script.On<TFormTermoUso>([&](TFormTermoUso &f) {
        auto *texto = Campo<QTextEdit>(f, "TermoUso");
        texto->setFocus();
        // The box is still unchecked here. This Enter must neither close the window nor bring a
        // message, as the single one counted below belongs to the second Enter.
        QTest::keyClick(texto, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible()) << "Enter while reading is no refusal";
        auto *caixa = Campo<QCheckBox>(f, "CheckBoxTermoUso");
        caixa->click();
        caixa->setFocus();
        QTest::keyClick(caixa, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible()) << "the acceptance was refused by the platform: the window stays";
        // The window stays open after the refusal, so the script has to end it for ShowModal to
        // return.
        f.reject();
    });
    EXPECT_NE(Ui::ShowModal(termo), Ui::mrOk);
    ASSERT_EQ(FMensagens->Count(), 1) << "Enter with the box checked asked for the acceptance";
    // Only the start is compared, because the reason that follows comes from the failure itself.
    EXPECT_TRUE(FMensagens->LastText().startsWith(QStringLiteral("O aceite do termo de uso não foi registrado: ")));
    qputenv("XDG_DATA_HOME", dadosAntes);

    TFTarvondo_Registro_Usuario usuario(nullptr, Sessao());
    script.On<TFTarvondo_Registro_Usuario>([&](TFTarvondo_Registro_Usuario &f) {
        // The password is left empty on purpose: it is the first thing the checks stop at. The CPF
        // is empty as well, but no message names it.
        f.EditNome->setText(QStringLiteral("BRUNO"));
        f.EditEmailUsuario->setText(QStringLiteral("bruno@loja.com.br"));
        f.EditNome->setFocus();
        QTest::keyClick(f.EditNome, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EditNome->text(), QStringLiteral("BRUNO")) << "Enter is no Limpar";
        EXPECT_EQ(f.EditEmailUsuario->text(), QStringLiteral("bruno@loja.com.br"));
        f.reject();
    });
    // Drops the message about the terms, so that the list compared below holds only those of the
    // user window.
    FMensagens->Clear();
    Ui::ShowModal(usuario);
    // "Cadastrar" answered it: its first check names the missing password.
    EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("O campo senha precisa ser preenchido!")});
}
