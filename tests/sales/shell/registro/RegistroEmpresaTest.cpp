// The company sign-up wizard against a loopback registration service (basic authentication and the
// application's headers required, no user token) and a public look-up handed in by the test.
#include "../acesso/AcessoFixture.h"

#include "CaixasReais.h"
#include "EditVyr.h"
#include "RawHttpPeer.h"
#include "Tarvondo.Log.h"
#include "Tarvondo.MotivoRecusa.h"
#include "UREGISTRO.h"
#include "Ui.DisplayText.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <spdlog/spdlog.h>

namespace {
// Walks the sign-up wizard from the welcome page through the company page to the user page, with
// two sources behind it. The platform, played by FRegistro, is asked for the CNPJ first; only when
// it answers 404 is the public look-up, FReceita, called to fill the fields. On the user page the
// CPF is asked under the same company, and then the registration is posted or, for a known CPF,
// the wizard just ends as a login. Replies and the host setting must be in place before the step
// that uses them.
const std::string Empresa = "/registroTarvondo/cliente/cnpj/11222333000181";
const std::string Usuario = Empresa + "/usuarios/52998224725";
const char *Cadastro = "/registroTarvondo/cliente";
// The form takes and sends the CNPJ with its punctuation, while the paths and the public look-up
// use the 14 digits alone.
const QString Cnpj = QStringLiteral("11.222.333/0001-81");

// Holds the awkward values: a null dddcel, no mobile number at all, and a blank emailprop1. The
// address expected is emailprop2, so blanks are skipped and the owners' addresses go before
// "email".
nlohmann::json EmpresaConhecida()
{
    return {{"nomerazao", "AUTO PECAS SOUZA LTDA"}, {"ie", "123456789"}, {"cidade", "CAMPINAS"}, {"uf", "SP"},
            {"ddd1", "19"}, {"telefone1", "32345678"}, {"dddcel", nullptr}, {"email", "contato@souza.com.br"},
            {"emailprop1", " "}, {"emailprop2", "dono@souza.com.br"}, {"emailprop3", "outro@souza.com.br"}};
}
// The phone comes as one text, "(15) 3222-1100", which the form must split into 15 and 32221100.
nlohmann::json EmpresaPublica()
{
    return {{"nome", "AUTO PECAS PUBLICA LTDA"}, {"municipio", "SOROCABA"}, {"uf", "SP"}, {"email", "fiscal@publica.com.br"},
            {"telefone", "(15) 3222-1100"}};
}
}  // namespace

class RegistroEmpresaTest : public AcessoTest {
protected:
    // The wizard needs no login and no local file.
    bool PrecisaBanco() const override { return false; }
    // Sets up the plainest path: company and CPF unknown to the platform, registration accepted. A
    // test then registers only the answers in which it differs. The host is written here, ahead of
    // the first Novo().
    void SetUp() override
    {
        AcessoTest::SetUp();
        FConfig->Gravar(Configuracoes::HostRegistro, Q(FRegistro.BaseUrl()));
        Responder("GET", Empresa, Json(404, nlohmann::json::object()));
        Responder("GET", Usuario, Json(404, nlohmann::json::object()));
        Responder("POST", Cadastro, Json(201, nlohmann::json::object()));
    }
    // The reply is captured by value because the handler outlives this call. Registering the same
    // method and path again takes the place of the earlier answer, which the tests use to override
    // SetUp and earlier rows.
    void Responder(const char *metodo, const std::string &caminho, HttpReply resposta)
    {
        FRegistro.Handle(metodo, caminho, SoAplicacao([resposta](const HttpRecordedRequest &) { return resposta; }));
    }
    // Compares the whole path, so a query for a user is not counted as one for its company,
    // although its path begins with the company's.
    int Pedidos(const std::string &metodo, const std::string &caminho) const
    {
        int n = 0;
        for (const auto &r : FRegistro.Requests()) n += r.Method == metodo && r.Path == caminho;
        return n;
    }
    // The look-up notes the CNPJ before it answers, so a call that throws is recorded too. It
    // reads FReceita when called, not when the window is made, and captures the fixture, which has
    // to outlive the window.
    std::unique_ptr<TFREGISTRO> Novo()
    {
        auto f = std::make_unique<TFREGISTRO>(nullptr, Sessao(), [this](const QString &cnpj) {
            FConsultas.push_back(cnpj);
            return FReceita(cnpj);
        });
        f->show();
        return f;
    }
    // The company page with the CNPJ asked.
    static void Consultar(TFREGISTRO &f, const QString &cnpj = Cnpj)
    {
        TestUi::Acionar(f, QStringLiteral("BotaoBemVindoAnvancar"));
        f.RadioButtonSouCliente->click();
        f.EditCNPJ->SetText(cnpj);
        TestUi::Acionar(f, QStringLiteral("botaoCNPJ"));
    }
    // Works only on the user page, so the company page must have been passed first.
    static void ConsultarCpf(TFREGISTRO &f)
    {
        f.EditCPF->SetText(QStringLiteral("52998224725"));
        TestUi::Acionar(f, QStringLiteral("BotaoCPF"));
    }
    // The company fields that are shown, hidden, enabled and disabled together. EditCNPJ is left
    // out because it follows the radio buttons instead.
    static std::vector<QWidget *> CamposEmpresa(TFREGISTRO &f)
    {
        return {f.EditRAZAOSOCIAL, f.EditIE, f.EditCIDADE, f.EditUF, f.EditDDDTelefone, f.EditTelefone, f.EditDDDCelular, f.EditCelular, f.EditEMAIL};
    }

    HttpPeer FRegistro;
    // Has three outcomes: data, nullopt for a company not found, and an exception for a failed
    // query. The wizard stays silent on the second and shows a message on the third.
    std::function<std::optional<nlohmann::json>(const QString &)> FReceita = [](const QString &) { return EmpresaPublica(); };
    std::vector<QString> FConsultas;
};

TEST_F(RegistroEmpresaTest, AKnownCompanyIsReadOnlyAndItsAddressIsTheFirstUsers)
{
    Responder("GET", Empresa, Json(200, EmpresaConhecida()));
    auto f = Novo();
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetBemVindo);
    TestUi::Acionar(*f, QStringLiteral("BotaoBemVindoAnvancar"));
    EXPECT_FALSE(f->EditCNPJ->isEnabled());
    f->RadioButtonSouRepresentante->click();
    EXPECT_TRUE(f->EditCNPJ->isEnabled());
    // The last check digit is wrong here, 80 for 81, so the number is complete but invalid and the
    // query button stays hidden.
    f->EditCNPJ->SetText(QStringLiteral("11.222.333/0001-80"));
    EXPECT_FALSE(f->botaoCNPJ->isVisible());
    f->EditCNPJ->SetText(Cnpj);
    ASSERT_TRUE(f->botaoCNPJ->isVisible());
    TestUi::Acionar(*f, QStringLiteral("botaoCNPJ"));

    // The button's tag keeps the outcome of the query: 1 for a company the platform knows, 0 for
    // any other, as the next test shows.
    EXPECT_EQ(TFREGISTRO::Tag(f->BotaoAvancarCadEmp), 1);
    for (QWidget *w : CamposEmpresa(*f)) {
        EXPECT_TRUE(w->isVisible()) << S(w->objectName());
        EXPECT_FALSE(w->isEnabled()) << S(w->objectName());
    }
    EXPECT_EQ(f->EditRAZAOSOCIAL->text(), QStringLiteral("AUTO PECAS SOUZA LTDA"));
    EXPECT_EQ(f->EditTelefone->Text(), QStringLiteral("32345678"));
    EXPECT_EQ(f->EditCelular->Text(), QString());
    EXPECT_EQ(f->EditEMAIL->text(), QStringLiteral("dono@souza.com.br"));
    EXPECT_EQ(f->labelResultadoConsultaCNPJ->text(), QStringLiteral("CNPJ já cadastrado no sistema.\r\nClique no botão Avançar para continuar"));
    EXPECT_TRUE(f->labelResultadoConsultaCNPJ->isVisible());
    EXPECT_TRUE(f->labelInfoAlteracaoDados->isVisible());
    // The platform's answer was enough, so the public look-up was not called.
    EXPECT_TRUE(FConsultas.empty());

    // No state registration asked of a known company: straight to the user page.
    f->EditIE->clear();
    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
    ASSERT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroUsuario);
    EXPECT_EQ(FMensagens->Count(), 0);
    // The name stays hidden until the CPF has been asked, because the answer decides between a new
    // registration and a login.
    EXPECT_FALSE(f->EditNome->isVisible());
    ConsultarCpf(*f);
    EXPECT_TRUE(f->EditNome->isEnabled());
    EXPECT_EQ(f->EditEmailUsuario->text(), QStringLiteral("dono@souza.com.br"));
    // The known company's address is imposed on its first user and can't be edited.
    EXPECT_FALSE(f->EditEmailUsuario->isEnabled());
    EXPECT_EQ(f->botaoConcluirCadastro->text(), QStringLiteral("&Concluir cadastro"));
    f->EditNome->setText(QStringLiteral("JOAO SOUZA"));
    f->editSenha->setText(QStringLiteral("senha-1"));
    f->EditConfirmarSenha->setText(QStringLiteral("senha-1"));
    TestUi::Acionar(*f, QStringLiteral("botaoConcluirCadastro"));
    EXPECT_EQ(f->result(), Ui::mrOk);
    ASSERT_EQ(FMensagens->Count(), 1);
    EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Usuário registrado"));
    EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtInformation);
    EXPECT_EQ(FMensagens->Shown()[0].Text,
              QStringLiteral("Registro do usuário realizado com sucesso.\r\nVerifique o seu e-mail: dono@souza.com.br e siga as instruções para validar a sua conta."));
    const auto cadastros = FRegistro.Requests();
    ASSERT_EQ(cadastros.back().Path, Cadastro);
    // The body is compared as text, so the order of the members counts as well. The CNPJ keeps its
    // punctuation, the CPF is digits only, "ie" is empty because the field was cleared above, and
    // the null dddcel is sent as an empty text.
    EXPECT_EQ(cadastros.back().Body,
              R"({"cnpj":"11.222.333/0001-81","ie":"","razao_social":"AUTO PECAS SOUZA LTDA","cidade":"CAMPINAS","uf":"SP",)"
              R"("ddd1":"19","telefone_1":"32345678","ddd_cel":"","celular":"","email":"dono@souza.com.br",)"
              R"("cpf_usuario":"52998224725","nome_usuario":"JOAO SOUZA","email_usuario":"dono@souza.com.br","senha":"senha-1"})");
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(cadastros.back().Header("Authorization").rfind("Basic ", 0), 0u);
}

TEST_F(RegistroEmpresaTest, AnUnknownCompanyIsPrefilledFromThePublicLookUp)
{
    struct Caso {
        const char *Nome;
        std::function<std::optional<nlohmann::json>(const QString &)> Receita;
        bool Preenchida;
        std::vector<QString> Mensagens;
    };
    // A company not found is no error and brings no message. An answer lacking expected members is
    // treated like a failed query: the message appears and its one usable value is not shown.
    const std::vector<Caso> casos{
        {"encontrada", [](const QString &) { return EmpresaPublica(); }, true, {}},
        {"desconhecida", [](const QString &) { return std::nullopt; }, false, {}},
        {"sem membro", [](const QString &) { return nlohmann::json{{"nome", "X"}}; }, false,
         {QStringLiteral("Não foi possível consultar o cadastro na receita federal.")}},
        {"falha", [](const QString &) -> std::optional<nlohmann::json> { throw std::runtime_error("rede"); }, false,
         {QStringLiteral("Não foi possível consultar o cadastro na receita federal.")}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FMensagens->Clear();
        FReceita = c.Receita;
        auto f = Novo();
        Consultar(*f);
        EXPECT_EQ(FConsultas.back(), QStringLiteral("11222333000181"));
        EXPECT_EQ(TFREGISTRO::Tag(f->BotaoAvancarCadEmp), 0);
        EXPECT_EQ(Textos(), c.Mensagens);
        // Without data the page is a dead end: the fields stay out of reach and the user can't go
        // on.
        EXPECT_EQ(f->BotaoAvancarCadEmp->isEnabled(), c.Preenchida);
        for (QWidget *w : CamposEmpresa(*f)) EXPECT_EQ(w->isVisible() && w->isEnabled(), c.Preenchida) << S(w->objectName());
        if (c.Preenchida) {
            EXPECT_EQ(f->EditRAZAOSOCIAL->text(), QStringLiteral("AUTO PECAS PUBLICA LTDA"));
            EXPECT_EQ(f->EditCIDADE->text(), QStringLiteral("SOROCABA"));
            EXPECT_EQ(f->EditEMAIL->text(), QStringLiteral("fiscal@publica.com.br"));
            EXPECT_EQ(f->EditDDDTelefone->Text(), QStringLiteral("15"));
            EXPECT_EQ(f->EditTelefone->Text(), QStringLiteral("32221100"));
            // The note on changing data belongs to a company already registered, whose fields are
            // locked; here they can be edited.
            EXPECT_FALSE(f->labelInfoAlteracaoDados->isVisible());
        }
    });
}

TEST_F(RegistroEmpresaTest, PlatformFailuresOfTheQueriesNameTheirReason)
{
    struct Caso {
        const char *Nome;
        std::string Caminho;
        HttpReply Resposta;
        QString Mensagem;
    };
    // A reply with an "error" member gives its text as the reason. With an empty body the status
    // text takes its place, so 500 reads "Internal Server Error".
    const std::vector<Caso> casos{
        {"428 empresa", Empresa, Json(428, {{"error", "Cadastro bloqueado"}}),
         QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: Resposta da plataforma: Cadastro bloqueado")},
        {"500 empresa", Empresa, {500, "", "text/plain", {}},
         QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: Resposta da plataforma: Internal Server Error")},
        {"500 usuario", Usuario, {500, "", "text/plain", {}},
         QStringLiteral("Ocorreu um problema ao consultar o CPF na plataforma.\r\nMotivo: Resposta da plataforma: Internal Server Error")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Both answers are reset first, because a failure registered by the row before would still
        // stand. The CPF row depends on it: its company must be answered 404 to reach the user
        // page.
        Responder("GET", Empresa, Json(404, nlohmann::json::object()));
        Responder("GET", Usuario, Json(404, nlohmann::json::object()));
        Responder("GET", c.Caminho, c.Resposta);
        FMensagens->Clear();
        FConsultas.clear();
        auto f = Novo();
        Consultar(*f);
        if (c.Caminho == Usuario) {
            // The public look-up brings no state registration and the page requires one of an
            // unknown company, so it is filled in by hand.
            f->EditIE->setText(QStringLiteral("ISENTO"));
            TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
            ConsultarCpf(*f);
            EXPECT_FALSE(f->EditNome->isEnabled());
        } else {
            EXPECT_FALSE(f->BotaoAvancarCadEmp->isEnabled());
            // Only "not found" leads on to the public look-up. A platform that fails ends the
            // query there.
            EXPECT_TRUE(FConsultas.empty());
        }
        ASSERT_EQ(FMensagens->Count(), 1);
        EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtError);
        EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Tarvondo"));
        EXPECT_EQ(FMensagens->Shown()[0].Text, c.Mensagem);
    });
}

TEST_F(RegistroEmpresaTest, ALongRefusalOfTheQueriesShowsABoxThatFitsTheScreenWithItsButton)
{
    // 400 short lines, broken by each kind of line break that a box breaks at.
    const auto linhasCom = [](QChar quebra) {
        QString linhas;
        // One digit to a line, 1 to 9 and then 0, which makes the text very tall but narrow. The
        // break after the last line is chopped so that no empty line follows.
        for (int i = 1; i <= 400; ++i) linhas += QString::number(i % 10) + quebra;
        linhas.chop(1);
        return linhas;
    };
    const QString empresa = QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: Resposta da plataforma: ");
    const QString usuario = QStringLiteral("Ocorreu um problema ao consultar o CPF na plataforma.\r\nMotivo: Resposta da plataforma: ");
    QString motivo;  // 96,000 characters of words
    while (motivo.size() < 96000) motivo += QStringLiteral("servico temporariamente indisponivel ");
    // Whole pieces overshoot: 2595 of 37 characters make 96,015, so the text is cut to the exact
    // length.
    motivo.truncate(96000);
    // The length sits in the status line itself, so this reply is written out by hand and served
    // by the raw peer.
    const std::string status = "HTTP/1.1 503 " + motivo.toStdString() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    struct Caso {
        const char *Nome;
        // Points at Empresa or Usuario and is compared by address further down, so it must be one
        // of these two objects and not a copy.
        const std::string *StatusLongo;  // the look-up answered 503 with a status text of 96,000 characters, else by Resposta
        HttpReply Resposta;
        QString Mensagem;
    };
    // The limit applies to the reason alone: the introduction stays whole, and the first
    // MaximoMotivo characters are followed by an ellipsis.
    std::vector<Caso> casos{
        {"status de 96.000 caracteres", &Empresa, {}, empresa + motivo.left(MaximoMotivo) + QStringLiteral("…")},
        {"status de 96.000 caracteres do CPF", &Usuario, {}, usuario + motivo.left(MaximoMotivo) + QStringLiteral("…")},
    };
    for (const QChar quebra : {QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)}) {
        const QString linhas = linhasCom(quebra);
        // section() counts from 0 and includes its end, so 0 to MaximoLinhasMotivo - 1 is exactly
        // MaximoLinhasMotivo lines.
        casos.push_back({quebra == u'\n' ? "400 linhas" : quebra == QChar::LineSeparator ? "400 linhas U+2028" : "400 linhas U+2029", nullptr,
                         Json(428, {{"error", linhas.toStdString()}}),
                         empresa + linhas.section(quebra, 0, MaximoLinhasMotivo - 1) + QStringLiteral("…")});
    }
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The long status for its look-up; the company unknown to the platform before the CPF's.
        RawHttpPeer bruto([&](const RawHttpPeer::Request &r) {
            // The blank after the path is needed: the user's path begins with the company's, and
            // without it the CPF query would match the company's row as well.
            if (c.StatusLongo && r.RequestLine.find("GET " + *c.StatusLongo + " ") == 0) return status;
            // Every other query gets a 404. In the CPF row that makes the company unknown, which
            // lets the wizard go on to the user page.
            return std::string("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        });
        // The host is chosen per row and must be written before Novo(), so that the wizard of this
        // row talks to the right peer.
        FConfig->Gravar(Configuracoes::HostRegistro, Q(c.StatusLongo ? bruto.BaseUrl() : FRegistro.BaseUrl()));
        Responder("GET", Empresa, Json(404, nlohmann::json::object()));
        Responder("GET", Usuario, Json(404, nlohmann::json::object()));
        if (!c.StatusLongo) Responder("GET", Empresa, c.Resposta);
        FMensagens->Clear();
        // Puts real boxes on top of the recording service: the text still lands in FMensagens
        // while the box's size and buttons can be measured. The scoped service that follows ends
        // with the row.
        auto caixas = std::make_shared<TestUi::TCaixasReais>(FMensagens);
        Ui::TScopedMessageService reais(caixas);
        auto f = Novo();
        Consultar(*f);
        if (c.StatusLongo == &Usuario) {
            f->EditIE->setText(QStringLiteral("ISENTO"));
            TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
            ConsultarCpf(*f);
        }
        EXPECT_EQ(Textos(), std::vector<QString>{c.Mensagem});
        ASSERT_EQ(caixas->Vistas().size(), 1u);
        const TestUi::TCaixaVista &v = caixas->Vistas()[0];
        EXPECT_EQ(v.Texto, Ui::DisplayLines(c.Mensagem));
        // The box has to fit a screen of 1024 x 768, however long the reason was.
        EXPECT_LE(v.Tamanho.width(), 1024);
        EXPECT_LE(v.Tamanho.height(), 768);
        ASSERT_EQ(v.Botoes.size(), 1u);
        // Inside the box, and on a 1024 x 768 screen that the box's corner sits in.
        EXPECT_TRUE(QRect(QPoint(0, 0), v.Tamanho).contains(v.Botoes[0]) && QRect(0, 0, 1024, 768).contains(v.Botoes[0]))
            << v.Tamanho.width() << "x" << v.Tamanho.height() << ", button at " << v.Botoes[0].y();
    });
}

// A control character other than a line break in a refusal's reason (NEL, VT, FF, other C0 and C1
// ones) was drawn in the box as a missing glyph: it shows as a space, the box drawn as one of that text.
TEST_F(RegistroEmpresaTest, AControlCharacterOfARefusalShowsAsASpaceInTheBox)
{
    const QString empresa = QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: Resposta da plataforma: ");
    const struct {
        const char *Nome;
        char16_t Caractere;
    } casos[] = {{"U+0085", u'\u0085'}, {"VT", u'\x0b'}, {"FF", u'\x0c'}, {"NUL", u'\x00'}, {"SOH", u'\x01'},
                 {"ESC", u'\x1b'},     {"DEL", u'\x7f'}, {"U+009B", u'\u009b'}, {"tab", u'\t'}};
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The character is appended as a QChar, so NUL stays in the text instead of ending it as
        // it would a C string. The line break after it must survive, since only other control
        // characters turn into spaces.
        const QString motivo = QStringLiteral("Cadastro") + QChar(c.Caractere) + QStringLiteral("bloqueado\r\nfim");
        const QString mensagem = empresa + QStringLiteral("Cadastro bloqueado\r\nfim");
        Responder("GET", Empresa, Json(428, {{"error", motivo.toStdString()}}));
        FMensagens->Clear();
        auto caixas = std::make_shared<TestUi::TCaixasReais>(FMensagens);
        Ui::TScopedMessageService reais(caixas);
        auto f = Novo();
        Consultar(*f);
        EXPECT_EQ(Textos(), std::vector<QString>{mensagem});
        // A box of that text, as the program shows one, to set beside it.
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), mensagem, Ui::Btn(Ui::mbOK), Ui::mbOK});
        ASSERT_EQ(caixas->Vistas().size(), 2u);
        const TestUi::TCaixaVista &vista = caixas->Vistas()[0], &deEspacos = caixas->Vistas()[1];
        EXPECT_EQ(vista.Texto, Ui::DisplayLines(mensagem));
        EXPECT_EQ(vista.Tamanho, deEspacos.Tamanho);
        // Two missing pictures would compare as equal, so the first must exist before the
        // comparison means anything.
        ASSERT_FALSE(vista.Rotulo.isNull());
        EXPECT_TRUE(vista.Rotulo == deEspacos.Rotulo) << "the label is drawn otherwise than with a space";
    });
}

TEST_F(RegistroEmpresaTest, ARefusalsReasonIsLoggedOnOneLineWhateverItHolds)
{
    // Long enough to be logged whole; a peer's try at a line of the program's own, a terminal
    // escape and a NUL inside.
    const QString forjada = QStringLiteral("2026-12-14 20:00:00.000 [info] x");
    // The letters alone fill the limit of the box. Everything after them is cut from the message
    // but must still turn up in the log.
    const QString motivo = QString(MaximoMotivo, QLatin1Char('a')) + QStringLiteral("\n") + forjada + QChar(0) +
                           QStringLiteral("\x1b[2J\r\x7f fim");
    Responder("GET", Empresa, Json(428, {{"error", motivo.toStdString()}}));
    // The default logger belongs to the process. It is kept here and put back once the wizard is
    // gone, so that later tests do not write to this file.
    auto anterior = spdlog::default_logger();
    ConfigurarLogPrograma(QStringLiteral("App.Tarvondo"), TempPath());
    {
        auto f = Novo();
        Consultar(*f);
    }
    spdlog::set_default_logger(anterior);
    ASSERT_EQ(Textos(), std::vector<QString>{QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: "
                                                            "Resposta da plataforma: ") +
                                             QString(MaximoMotivo, QLatin1Char('a')) + QStringLiteral("…")});

    const QByteArray log = ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log"));
    std::vector<QString> recusas;
    // Splitting at the real line breaks gives the lines a reader of the log would see. If the
    // reason's own break got through, the forged text would start one of them.
    for (const QByteArray &l : log.split('\n')) {
        const QString linha = QString::fromUtf8(l);
        EXPECT_FALSE(linha.startsWith(forjada)) << l.toStdString();
        if (linha.contains(QStringLiteral("Recusa de "))) recusas.push_back(linha);
        // The cast matters where char is signed: the bytes of an accented letter would be negative
        // there and count as below 0x20.
        for (const char c : l) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << int(c);
    }
    ASSERT_EQ(recusas.size(), 1u) << log.toStdString();
    // The raw strings expect the escapes as visible characters: the line break is logged as a
    // backslash and an n, the NUL as \x00. Nothing is lost and the entry stays on one line.
    EXPECT_TRUE(recusas[0].endsWith(QString(MaximoMotivo, QLatin1Char('a')) + QStringLiteral(R"(\n)") + forjada +
                                    QStringLiteral(R"(\x00\x1b[2J\r\x7f fim)")))
        << recusas[0].toStdString();
}

TEST_F(RegistroEmpresaTest, TheCompanyChecksStopAtTheFirstFailure)
{
    struct Caso {
        std::function<void(TFREGISTRO &)> Alterar;
        QString Mensagem;  // empty: passes to the user page
        const char *Campo;
        bool Alerta;
    };
    // Each failing row spoils a page that is otherwise complete, so the check it names is the one
    // that stops. The blanks around "AUTO PEC" and "SO" are there to show that they don't help a
    // short text pass. A row without a message must reach the user page.
    const std::vector<Caso> casos{
        {[](auto &f) { f.EditRAZAOSOCIAL->clear(); }, QStringLiteral("O campo razão social precisa ser preenchido!"), "EditRAZAOSOCIAL", false},
        {[](auto &f) { f.EditCNPJ->SetText(QString()); }, QStringLiteral("O campo CNPJ precisa ser preenchido!"), "EditCNPJ", false},
        {[](auto &f) { f.EditRAZAOSOCIAL->setText(QStringLiteral("  AUTO PEC ")); },
         QStringLiteral("O campo razão social deve ser preenchido por completo!"), "EditRAZAOSOCIAL", true},
        {[](auto &f) { f.EditCIDADE->clear(); }, QStringLiteral("O cidade precisa ser preenchido!"), "EditCIDADE", false},
        {[](auto &f) { f.EditCIDADE->setText(QStringLiteral(" SO ")); }, QStringLiteral("Verifica a cidade que foi preenchido!"), "EditCIDADE", true},
        {[](auto &f) { f.EditUF->clear(); }, QStringLiteral("O campo precisa ser preenchido!"), "EditUF", false},
        {[](auto &f) { f.EditTelefone->SetText(QString()); }, QStringLiteral("Informe um telefone ou celular para contato!"), "EditTelefone", false},
        {[](auto &f) {
             // A mobile number in place of the phone satisfies the contact check, so the empty
             // state registration is the next to fail.
             f.EditTelefone->SetText(QString());
             f.EditCelular->SetText(QStringLiteral("988887777"));
             f.EditIE->clear();
         },
         QStringLiteral("O campo \"Inscrição estadual\" precisa ser preenchido"), "EditIE", false},
        {[](auto &f) { f.EditEMAIL->clear(); }, QStringLiteral("O campo \"E-mail\" precisa ser preenchido!"), "EditEMAIL", false},
        // Two digits typed count as a filled CNPJ.
        {[](auto &f) {
             // SetEditText puts in the text as the mask shows it while half typed, which is how a
             // number with only two digits gets into the field.
             f.EditCNPJ->SetEditText(QStringLiteral("11.   .   /    -  "));
         },
         QString(), nullptr, false},
    };
    for (const Caso &c : casos) TestLinha::Rodar(S(c.Mensagem), [&] {
        auto f = Novo();
        Consultar(*f);
        f->EditIE->setText(QStringLiteral("ISENTO"));
        c.Alterar(*f);
        // Cleared after the change, so only what the button itself brings is compared.
        FMensagens->Clear();
        TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
        if (c.Mensagem.isEmpty()) {
            EXPECT_EQ(FMensagens->Count(), 0);
            EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroUsuario);
            return;
        }
        ASSERT_EQ(Textos(), std::vector<QString>{c.Mensagem});
        // Text that is too short brings a warning; a missing one comes as a plain mtCustom box.
        EXPECT_EQ(FMensagens->Shown()[0].Type, c.Alerta ? Ui::mtWarning : Ui::mtCustom);
        EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroEmpresa);
        // The focus has to land on the field at fault, so the user can correct it at once.
        EXPECT_EQ(f->focusWidget(), Campo<QWidget>(*f, c.Campo));
    });
}

TEST_F(RegistroEmpresaTest, GoingBackEmptiesTheCompanyPageAndAKnownCpfLogsIn)
{
    // With the CPF known, the second half of the test ends in a login instead of a registration.
    Responder("GET", Usuario, Json(200, {{"nome", "JOAO SOUZA"}, {"email", "joao@publica.com.br"}}));
    auto f = Novo();
    Consultar(*f);
    f->EditIE->setText(QStringLiteral("ISENTO"));
    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
    ASSERT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroUsuario);

    TestUi::Acionar(*f, QStringLiteral("BotaoVoltarCadUsu"));
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroEmpresa);
    for (QWidget *w : CamposEmpresa(*f)) EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f->EditRAZAOSOCIAL->text().isEmpty());
    // The CNPJ is kept, yet its button is hidden along with the rest, so the number has to change
    // before it can be asked again.
    EXPECT_FALSE(f->botaoCNPJ->isVisible());
    EXPECT_FALSE(f->BotaoAvancarCadEmp->isEnabled());
    EXPECT_EQ(f->EditCNPJ->Text(), Cnpj);
    // Emptying the field first makes the second SetText a real change, and that brings the button
    // back.
    f->EditCNPJ->SetText(QString());
    f->EditCNPJ->SetText(Cnpj);
    EXPECT_TRUE(f->botaoCNPJ->isVisible());
    TestUi::Acionar(*f, QStringLiteral("botaoCNPJ"));
    // Going back emptied this field too, and the public look-up doesn't fill it.
    f->EditIE->setText(QStringLiteral("ISENTO"));
    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));

    ConsultarCpf(*f);
    EXPECT_EQ(f->labelResultadoConsultaCPF->text(), QStringLiteral("CPF já registrado. Confira os seus dados de login."));
    EXPECT_EQ(f->botaoConcluirCadastro->text(), QStringLiteral("Login"));
    EXPECT_EQ(f->EditNome->text(), QStringLiteral("JOAO SOUZA"));
    EXPECT_TRUE(f->EditNome->isVisible());
    EXPECT_FALSE(f->EditNome->isEnabled());
    // No password is asked here. The button only ends the wizard with mrOk, and nothing is posted.
    EXPECT_FALSE(f->editSenha->isVisible());
    TestUi::Acionar(*f, QStringLiteral("botaoConcluirCadastro"));
    EXPECT_EQ(f->result(), Ui::mrOk);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(Pedidos("POST", Cadastro), 0);
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(RegistroEmpresaTest, ARefusedRegistrationNamesTheReasonAndTheWindowStays)
{
    Responder("POST", Cadastro, Json(400, {{"error", "CPF não pertence ao quadro societário"}}));
    auto f = Novo();
    Consultar(*f);
    f->EditIE->setText(QStringLiteral("ISENTO"));
    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
    ConsultarCpf(*f);
    EXPECT_EQ(f->EditEmailUsuario->text(), QString());  // an unknown company fixes no address
    EXPECT_TRUE(f->EditEmailUsuario->isEnabled());
    f->EditNome->setText(QStringLiteral("JOAO SOUZA"));
    f->EditEmailUsuario->setText(QStringLiteral("joao@publica.com.br"));
    f->editSenha->setText(QStringLiteral("senha-1"));
    // The passwords differ on purpose: this must be caught in the window, before any request goes
    // out.
    f->EditConfirmarSenha->setText(QStringLiteral("senha-2"));
    TestUi::Acionar(*f, QStringLiteral("botaoConcluirCadastro"));
    EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("A senha de confirmação esta diferente da senha!")});
    EXPECT_EQ(Pedidos("POST", Cadastro), 0);
    f->EditConfirmarSenha->setText(QStringLiteral("senha-1"));
    TestUi::Acionar(*f, QStringLiteral("botaoConcluirCadastro"));
    // The message about the passwords was not cleared, so the refusal is the second one. It may
    // arrive after the click has returned, hence the wait.
    ASSERT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 2; }));
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Resposta da plataforma: CPF não pertence ao quadro societário"));
    EXPECT_TRUE(f->isVisible());
    // The button must work again after a refusal so that the user can correct the data and retry.
    EXPECT_TRUE(f->botaoConcluirCadastro->isEnabled());
    EXPECT_EQ(Pedidos("POST", Cadastro), 1);
}

TEST_F(RegistroEmpresaTest, AnEscNoFieldTakesClosesNothingAndWhatWasTypedStays)
{
    auto f = Novo();
    Consultar(*f);
    f->EditRAZAOSOCIAL->setText(QStringLiteral("AUTO PECAS DIGITADA LTDA"));
    f->EditIE->setText(QStringLiteral("123456789"));
    // Needs the page of the given field to be showing. A failed assertion leaves only this lambda,
    // so the fields after it are still tried.
    const auto esc = [&](QLineEdit *campo, const QString &texto) {
        SCOPED_TRACE(S(campo->objectName()));
        ASSERT_TRUE(TestUi::TeclaNoFoco(*campo, Qt::Key_Escape));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->result(), 0);
        EXPECT_EQ(campo->text(), texto);
    };
    esc(f->EditRAZAOSOCIAL, QStringLiteral("AUTO PECAS DIGITADA LTDA"));
    esc(f->EditIE, QStringLiteral("123456789"));
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroEmpresa);

    TestUi::Acionar(*f, QStringLiteral("BotaoAvancarCadEmp"));
    ASSERT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroUsuario);
    ConsultarCpf(*f);
    f->EditNome->setText(QStringLiteral("JOAO DIGITADO"));
    f->editSenha->setText(QStringLiteral("senha-1"));
    // Left different from the password, so an Esc that set off the final checks would show up in
    // the message count.
    f->EditConfirmarSenha->setText(QStringLiteral("senha-2"));
    esc(f->EditNome, QStringLiteral("JOAO DIGITADO"));
    esc(f->editSenha, QStringLiteral("senha-1"));
    esc(f->EditConfirmarSenha, QStringLiteral("senha-2"));
    EXPECT_EQ(f->PageControl->currentWidget(), f->TabSheetCadastroUsuario);
    EXPECT_EQ(FMensagens->Count(), 0);

    // "&Cancelar" still closes it.
    TestUi::Acionar(*f, QStringLiteral("BotaoCancelar"));
    EXPECT_FALSE(f->isVisible());
    // Rejected is 0, the same as for an open dialog, so it is the closed window that proves the
    // button worked.
    EXPECT_EQ(f->result(), QDialog::Rejected);
}
