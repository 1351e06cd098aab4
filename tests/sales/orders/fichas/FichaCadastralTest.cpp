// The customer registration sheet against the loopback backend and public look-up.
#include "FichasFixture.h"

#include "EditVyr.h"
#include "U_FUNCOES.Gerais.h"
#include "UFICHACAD.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Drives the registration sheet as a user would: a CNPJ is typed, the search button clicked, and
// the widgets, messages and requests that follow are checked. The search asks the backend first; a
// customer found there is only shown, while a 404 leads on to the public look-up, whose answer
// prefills a sheet that can be recorded with a POST to /cliente. Responder scripts the backend and
// FReceita the public service, both before the click that needs them. A test starts with a new
// sheet, but its cases share that sheet and what earlier ones left in it.
const std::string CaminhoBackend = "/cliente/cnpj/11222333000181";
const std::string CaminhoReceita = "/v1/cnpj/11222333000181";

// A reply with a JSON body. Passing {} as the body sends JSON null, not an empty object.
HttpReply Json(int status, const nlohmann::json &corpo) { return {status, corpo.dump(), "application/json", {}}; }

// A full public answer whose values need converting on the way into the fields: a district of 38
// characters, a CEP with punctuation and two telephones in one string. Tests that need other
// values change their own copy.
nlohmann::json Receita()
{
    return {{"nome", "OFICINA SAO JOAO LTDA"},
            {"fantasia", "OFICINA SAO JOAO"},
            {"logradouro", "RUA DAS FLORES"},
            {"numero", "120"},
            {"bairro", "JARDIM DAS PALMEIRAS DO NORTE DISTANTE"},
            {"cep", "01.310-100"},
            {"municipio", "SAO PAULO"},
            {"uf", "SP"},
            {"telefone", "(11) 3333-4444 / (11) 5555-6666"},
            {"email", "contato@oficina.com.br"},
            {"status", "OK"}};
}

// Every message the sheet shows, with the colour of a field while the message is up.
class TMensagensComCor : public Ui::IMessageService {
public:
    // Takes the colour during the call, while the sheet is still waiting for its message to be
    // answered. The point lies 4 pixels from the right edge at half height, away from text that
    // starts at the left. It answers at once, so the click that led here can return.
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Textos.push_back(m.Text.toStdString());
        if (Campo) Cores.push_back(TestUi::PixelAt(*Campo, QPoint(Campo->width() - 4, Campo->height() / 2)));
        return Ui::mrOk;
    }
    // Not owned. While it is null the texts are still kept but no colour is taken.
    QWidget *Campo = nullptr;
    std::vector<std::string> Textos;
    std::vector<QColor> Cores;
};

}  // namespace

class FichaCadastralTest : public FichasTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the sheet is built on the fixture's window and session.
        FichasTest::SetUp();
        FFicha = std::make_unique<TFFICHACAD>(FTela->Janela(), Sessao());
        FFicha->show();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the sheet goes while the window and session it was given still
        // exist.
        FFicha.reset();
        FichasTest::TearDown();
    }

    // The callers check the outcome right after this returns, so the whole search, requests
    // included, has to be over when click() comes back.
    void Pesquisar(const QString &cnpj)
    {
        FFicha->editCNPJ->SetText(cnpj);
        FFicha->botaoCNPJ->click();
    }
    // One field and the panel of buttons stand for the whole sheet. BotaoGravar is left out
    // because it stays hidden for an existing customer although the sheet is showing.
    bool FichaVisivel() const { return FFicha->EditRazaoSocial->isVisible() && FFicha->PanelGravar->isVisible(); }
    // A company the backend does not know, prefilled from the public look-up.
    void PesquisarNova(const QString &cnpj = QStringLiteral("11.222.333/0001-81"), nlohmann::json receita = Receita())
    {
        // Both services are asked by digits alone, so the scripted paths must drop the mask that
        // the typed CNPJ keeps.
        const std::string digitos = ExtraiNumeros(cnpj).toStdString();
        Responder("GET", "/cliente/cnpj/" + digitos, {Json(404, {{"error", "não encontrado"}})});
        FReceita.Script("GET", "/v1/cnpj/" + digitos, {Json(200, receita)});
        Pesquisar(cnpj);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(FichaVisivel());
    }
    // Adds what the public answer lacks: the I.E., which recording demands, and two references.
    // The first has a mobile number with a hyphen and no telephone, so that both the digits-only
    // rule and the "0" for an empty number show up in the body posted.
    void Completar()
    {
        FFicha->EditIE->SetText(QStringLiteral("110.042.490.114"));
        FFicha->Referencias[0].Empresa->SetText(QStringLiteral("DISTRIBUIDORA A"));
        FFicha->Referencias[0].Celular->SetText(QStringLiteral("98765-4321"));
        FFicha->Referencias[1].Empresa->SetText(QStringLiteral("DISTRIBUIDORA B"));
    }
    // The members named, with their values, in the one body posted.
    void ConferirCorpo(const std::vector<std::pair<std::string, nlohmann::json>> &membros)
    {
        const nlohmann::ordered_json corpo = CorpoPostado();
        // A member that is missing reads as null, so it is reported as a difference under its name
        // instead of throwing.
        for (const auto &[nome, valor] : membros) EXPECT_EQ(corpo.value(nome, nlohmann::json()), valor) << nome;
    }
    // Parsed as ordered_json because plain json would sort the members by name and lose the order
    // they were sent in. EXPECT does not stop the test, hence the guard before back() when nothing
    // was posted.
    nlohmann::ordered_json CorpoPostado()
    {
        const auto p = Pedidos("POST", "/cliente");
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(p.back().Body);
    }

    std::unique_ptr<TFFICHACAD> FFicha;
};

TEST_F(FichaCadastralTest, OnlyTheCnpjLineShowsAtFirst)
{
    EXPECT_TRUE(FFicha->editCNPJ->isVisible());
    EXPECT_TRUE(FFicha->botaoCNPJ->isVisible());
    EXPECT_FALSE(FFicha->PanelClienteCadastrado->isVisible());
    // Goes through the children instead of a list of names, so a field added to the sheet later is
    // held to the same rule, its label included.
    for (TEditVyr *e : FFicha->findChildren<TEditVyr *>()) {
        if (e == FFicha->editCNPJ) continue;
        EXPECT_FALSE(e->isVisible()) << e->objectName().toStdString();
        EXPECT_FALSE(e->EditLabel()->isVisible()) << e->objectName().toStdString();
    }
    EXPECT_FALSE(FFicha->MemoObservacao->isVisible());
    EXPECT_FALSE(FFicha->PanelGravar->isVisible());
}

TEST_F(FichaCadastralTest, AnEmptyOrWrongCnpjIsRefusedBeforeAnyRequest)
{
    // The second CNPJ has the right length but ends in 82 where its check digits are 81; the third
    // stops after 12 digits.
    const struct {
        QString Cnpj;
        std::string Mensagem;
    } casos[] = {
        {QString(), "Informe o CNPJ para fazer a consultar!"},
        {QStringLiteral("11.222.333/0001-82"), "CNPJ não é valido!"},
        {QStringLiteral("11.222.333/0001"), "CNPJ não é valido!"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Mensagem, [&] {
        FMsgs->Clear();
        Pesquisar(c.Cnpj);
        EXPECT_EQ(Textos(), std::vector<std::string>{c.Mensagem});
        EXPECT_FALSE(FichaVisivel());
    });
    // Looked at after the three cases, so it covers them together: neither service may be asked
    // about a CNPJ that fails the check.
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
    EXPECT_TRUE(FReceita.Requests().empty());
}

TEST_F(FichaCadastralTest, AnExistingCustomerIsOnlyShownWithTheBanner)
{
    // Without "ie": the field stays empty.
    Responder("GET", CaminhoBackend,
              {Json(200, {{"nomerazao", "AUTO CENTER LTDA"}, {"cidade", "CAMPINAS"}, {"uf", "SP"}, {"telefone1", "3333-4444"},
                          {"emp2nome", "FORNECEDOR X"}, {"emp3celular", "912345678"}, {"email", nullptr}})});
    // Typed beforehand so that the empty I.E. below proves the search clears a field the answer
    // does not mention.
    FFicha->EditIE->SetText(QStringLiteral("resto"));
    Pesquisar(QStringLiteral("11.222.333/0001-81"));

    EXPECT_TRUE(FMsgs->Shown().empty());
    ASSERT_TRUE(FichaVisivel());
    EXPECT_TRUE(FFicha->PanelClienteCadastrado->isVisible());
    EXPECT_EQ(FFicha->LabelClienteCadastrado->text(),
              QStringLiteral("Cliente já cadastrado, Qualquer dúvida entrar em contato departamento comercial."));
    EXPECT_FALSE(FFicha->BotaoGravar->isVisible());
    EXPECT_EQ(FFicha->EditIE->Text(), QString());
    EXPECT_EQ(FFicha->EditRazaoSocial->Text(), QStringLiteral("AUTO CENTER LTDA"));
    EXPECT_EQ(FFicha->EditCidade->Text(), QStringLiteral("CAMPINAS"));
    EXPECT_EQ(FFicha->EditTelefone->Text(), QStringLiteral("33334444"));
    EXPECT_EQ(FFicha->EditEmail->Text(), QString());
    // The answer counts references from 1 and the array from 0: emp2nome lands in Referencias[1]
    // and emp3celular in Referencias[2].
    EXPECT_EQ(FFicha->Referencias[1].Empresa->Text(), QStringLiteral("FORNECEDOR X"));
    EXPECT_EQ(FFicha->Referencias[2].Celular->Text(), QStringLiteral("912345678"));

    const auto p = Pedidos("GET", CaminhoBackend);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
    // A customer found in the backend ends the search, so the public service is not asked.
    EXPECT_TRUE(FReceita.Requests().empty());
}

TEST_F(FichaCadastralTest, ACompanyTheBackendDoesNotKnowIsPrefilledFromThePublicLookUp)
{
    PesquisarNova();
    EXPECT_TRUE(FMsgs->Shown().empty());
    EXPECT_FALSE(FFicha->PanelClienteCadastrado->isVisible());
    EXPECT_TRUE(FFicha->BotaoGravar->isVisible());
    // The district is cut to its first 30 characters, which leaves the blank after NORTE. From
    // "(11) 3333-4444 / (11) 5555-6666" only the first telephone is used, split into 11 and
    // 33334444. The one e-mail fills both e-mail fields, and the I.E. stays empty because the
    // public answer has none.
    const std::pair<TEditVyr *, QString> esperados[] = {
        {FFicha->EditRazaoSocial, QStringLiteral("OFICINA SAO JOAO LTDA")},
        {FFicha->EditNomeFantasia, QStringLiteral("OFICINA SAO JOAO")},
        {FFicha->EditEndereco, QStringLiteral("RUA DAS FLORES")},
        {FFicha->EditNumero, QStringLiteral("120")},
        {FFicha->EditBairro, QStringLiteral("JARDIM DAS PALMEIRAS DO NORTE ")},
        {FFicha->EditCep, QStringLiteral("01310100")},
        {FFicha->EditCidade, QStringLiteral("SAO PAULO")},
        {FFicha->EditUF, QStringLiteral("SP")},
        {FFicha->EditDDDTelefone, QStringLiteral("11")},
        {FFicha->EditTelefone, QStringLiteral("33334444")},
        {FFicha->EditEmail, QStringLiteral("contato@oficina.com.br")},
        {FFicha->EditEmailNFe, QStringLiteral("contato@oficina.com.br")},
        {FFicha->EditIE, QString()},
    };
    for (const auto &[edit, texto] : esperados) EXPECT_EQ(edit->Text(), texto) << edit->objectName().toStdString();
    EXPECT_EQ(FFicha->MemoObservacao->toPlainText(), QStringLiteral("Status: OK"));
    EXPECT_EQ(FReceita.Requests().size(), 1u);
}

TEST_F(FichaCadastralTest, ACompanyNobodyKnowsLeavesTheSheetHidden)
{
    // The look-up hands over the body of a 404, and the sheet answers with its own general
    // message, not the one in the body. A 429 gives no result and is passed over in silence. The
    // last case has a good status but a body that cannot be parsed.
    const struct {
        HttpReply Receita;
        std::vector<std::string> Mensagens;
    } casos[] = {
        {Json(404, {{"status", "ERROR"}, {"message", "CNPJ rejeitado"}}), {"Não foi possível consultar o cadastro."}},
        {Json(429, {{"message", "muitas consultas"}}), {}},
        {{200, "<html>", "text/html", {}}, {"Não foi possível consultar o cadastro."}},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Receita.Status, [&] {
        FMsgs->Clear();
        Responder("GET", CaminhoBackend, {Json(404, {})});
        FReceita.Script("GET", CaminhoReceita, {c.Receita});
        Pesquisar(QStringLiteral("11.222.333/0001-81"));
        EXPECT_EQ(Textos(), c.Mensagens);
        EXPECT_FALSE(FichaVisivel());
    });
}

TEST_F(FichaCadastralTest, AnUnsetPublicLookUpIsSaidAndTheSheetStaysHidden)
{
    // The sheet is already open at this point, so the host has to be read when the search runs,
    // not when the sheet is built.
    FConfig->Gravar(Configuracoes::HostConsultaCNPJ, QString());
    Responder("GET", CaminhoBackend, {Json(404, {})});
    Pesquisar(QStringLiteral("11.222.333/0001-81"));
    ASSERT_EQ(Textos().size(), 1u);
    // Position 0 means the message starts with this text. The rest names the configuration file,
    // which is not compared here.
    EXPECT_EQ(Textos()[0].rfind("A consulta pública de CNPJ não está configurada: chave ConsultaCNPJ", 0), 0u);
    EXPECT_FALSE(FichaVisivel());
}

// A backend failure used to read as "unknown" and invite registering an existing customer again.
TEST_F(FichaCadastralTest, ABackendFailureOnTheLookUpIsShownAndNothingIsPrefilled)
{
    Responder("GET", CaminhoBackend, {{503, "", "text/plain", {}}});
    // Scripted although it must not be used: if a 503 were taken for "unknown", this answer would
    // fill the sheet and the checks below would fail.
    FReceita.Script("GET", CaminhoReceita, {Json(200, Receita())});
    Pesquisar(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(Textos(), std::vector<std::string>{"Resposta da plataforma: Service Unavailable"});
    EXPECT_TRUE(FReceita.Requests().empty());
    EXPECT_FALSE(FichaVisivel());
    EXPECT_EQ(FFicha->EditRazaoSocial->Text(), QString());
}

TEST_F(FichaCadastralTest, TheNineChecksRunInOrderAndColourTheirField)
{
    // Every value is empty, so each check still has something to refuse when its turn comes.
    PesquisarNova(QStringLiteral("11.222.333/0001-81"), nlohmann::json::object({{"nome", ""}, {"fantasia", ""}, {"logradouro", ""},
        {"numero", ""}, {"bairro", ""}, {"cep", ""}, {"municipio", ""}, {"uf", ""}, {"telefone", ""}, {"email", ""}, {"status", ""}}));
    auto mensagens = std::make_shared<TMensagensComCor>();
    // Takes the place of the fixture's message service until the end of the test, so the messages
    // land in this one and not in FMsgs.
    Ui::TScopedMessageService escopo(mensagens);
    FFicha->activateWindow();
    // A widget counts as the application's focus widget only while its window is active, so the
    // focus checks below would fail without this wait.
    ASSERT_TRUE(TestUi::WaitFor([&] { return FFicha->isActiveWindow(); }));

    // The rows follow the order of the checks. Each click must stop at its row's field, which is
    // filled only afterwards, so the next click gets exactly one check further. "ISENTO" passes as
    // an I.E., and a mobile number alone satisfies the telephone check.
    const struct {
        TEditVyr *Campo;
        QString Texto;
        std::string Mensagem;
    } passos[] = {
        {FFicha->EditIE, QStringLiteral("ISENTO"), "O campo I.E precisa ser preenchido"},
        {FFicha->EditRazaoSocial, QStringLiteral("OFICINA"), "O campo razão social precisa ser preenchido!"},
        {FFicha->EditEndereco, QStringLiteral("RUA A"), "O campo endereço precisa ser preenchido!"},
        {FFicha->EditNumero, QStringLiteral("12"), "O campo numero precisa ser preenchido!"},
        {FFicha->EditBairro, QStringLiteral("CENTRO"), "O campo bairro precisa ser preenchido!"},
        {FFicha->EditCidade, QStringLiteral("SANTOS"), "O campo cidade precisa ser preenchido!"},
        {FFicha->EditUF, QStringLiteral("SP"), "O campo UF precisa ser preenchido!"},
        {FFicha->EditCelular, QStringLiteral("987654321"), "Precisa preencher o Telefone ou Celular"},
        {FFicha->EditEmail, QStringLiteral("a@b.com.br"), "O campo e-mail precisa ser preenchido!"},
    };
    // The colour is taken for the first message only: the step sets Campo back to null, which is
    // why one colour is expected after nine messages.
    mensagens->Campo = FFicha->EditIE;
    for (const auto &p : passos) TestLinha::Rodar(p.Mensagem, [&] {
        mensagens->Textos.clear();
        FFicha->BotaoGravar->click();
        EXPECT_EQ(mensagens->Textos, std::vector<std::string>{p.Mensagem});
        // The phone check points at the telephone, though either number will do.
        QWidget *foco = p.Campo == FFicha->EditCelular ? FFicha->EditTelefone : p.Campo;
        EXPECT_TRUE(TestUi::WaitFor([&] { return QApplication::focusWidget() == foco; }));
        EXPECT_TRUE(FFicha->BotaoGravar->isEnabled());
        p.Campo->SetText(p.Texto);
        mensagens->Campo = nullptr;
    });
    ASSERT_EQ(mensagens->Cores.size(), 1u);
    EXPECT_TRUE(TestUi::SameColor(mensagens->Cores[0], QColor(255, 0, 0)));
    // The last field is filled after the last click, so a complete sheet is never submitted here.
    EXPECT_TRUE(Pedidos("POST", "/cliente").empty());
}

TEST_F(FichaCadastralTest, RecordingPostsTheMembersInOrderAndClosesEmptied)
{
    PesquisarNova();
    Completar();
    // Two lines, because the line break has to change on the way out: "\n" in the control is
    // posted as "\r\n".
    FFicha->MemoObservacao->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    Responder("POST", "/cliente", {Json(201, {{"nomerazao", "OFICINA SAO JOAO LTDA"}})});
    FFicha->BotaoGravar->click();

    EXPECT_EQ(Textos(), std::vector<std::string>{"Dados gravado com sucesso..."});
    EXPECT_EQ(FFicha->result(), QDialog::Accepted);
    EXPECT_FALSE(FFicha->isVisible());
    // The CNPJ keeps only its mask's punctuation.
    for (TEditVyr *e : FFicha->findChildren<TEditVyr *>())
        EXPECT_EQ(ExtraiNumeros(e->Text()), QString()) << e->objectName().toStdString();
    EXPECT_EQ(FFicha->EditRazaoSocial->Text(), QString());
    EXPECT_EQ(FFicha->MemoObservacao->toPlainText(), QString());

    const nlohmann::ordered_json corpo = CorpoPostado();
    std::vector<std::string> chaves;
    for (const auto &[k, v] : corpo.items()) chaves.push_back(k);
    // Eighteen members of the customer, then six for each of the three references, 36 in all. The
    // capital C in ddd_celular_Contato_ belongs to the name, since JSON names are case-sensitive.
    std::vector<std::string> esperadas = {"codigo_vendedor", "cnpj", "ie", "razao_social", "nome_fantasia", "endereco",
                                          "numero", "bairro", "cep", "cidade", "uf", "ddd1", "telefone_1", "ddd_cel",
                                          "celular", "email", "email_nfe", "observacao"};
    for (const char *n : {"1", "2", "3"})
        for (const char *c : {"empresa_", "contato_", "ddd_telefone_contato_", "telefone_contato_", "ddd_celular_Contato_",
                              "celular_contato_"})
            esperadas.push_back(std::string(c) + n);
    // Comparing the whole lists catches a missing, an extra and a misplaced member alike.
    EXPECT_EQ(chaves, esperadas);

    // The first reference's numbers go as digits, "0" when empty; their area codes and the other
    // references as typed.
    ConferirCorpo({{"codigo_vendedor", 7}, {"cnpj", "11.222.333/0001-81"}, {"ie", "110.042.490.114"}, {"cep", "01310100"},
                   {"telefone_1", "33334444"}, {"observacao", "linha 1\r\nlinha 2"}, {"telefone_contato_1", "0"},
                   {"celular_contato_1", "987654321"}, {"ddd_telefone_contato_1", ""}, {"ddd_celular_Contato_1", ""},
                   {"empresa_2", "DISTRIBUIDORA B"}, {"telefone_contato_2", ""}, {"celular_contato_3", ""}});
}

// A refused record used to show nothing.
TEST_F(FichaCadastralTest, ARefusedRecordIsShownAndTheSheetStays)
{
    PesquisarNova();
    Completar();
    // The text comes from the body's "error" member when there is one, otherwise from the status:
    // the "falhou" of the 500 is not shown. A 200 is refused as well, since a new record is
    // confirmed with 201.
    const struct {
        HttpReply Resposta;
        std::string Mensagem;
    } casos[] = {
        {Json(409, {{"error", "CNPJ já cadastrado"}}), "Resposta da plataforma: CNPJ já cadastrado"},
        {{400, "", "text/plain", {}}, "Resposta da plataforma: Bad Request"},
        {{500, "falhou", "text/plain", {}}, "Resposta da plataforma: Internal Server Error"},
        {Json(200, {}), "Resposta da plataforma: OK"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Mensagem, [&] {
        FMsgs->Clear();
        Responder("POST", "/cliente", {c.Resposta});
        FFicha->BotaoGravar->click();
        EXPECT_EQ(Textos(), std::vector<std::string>{c.Mensagem});
        EXPECT_TRUE(FFicha->isVisible());
        EXPECT_TRUE(FFicha->BotaoGravar->isVisible());
        // The user must be able to try again, and so must this loop: click() does nothing on a
        // disabled button, so the next case would send no request.
        EXPECT_TRUE(FFicha->BotaoGravar->isEnabled());
        EXPECT_EQ(FFicha->EditIE->Text(), QStringLiteral("110.042.490.114"));
    });
}

// A second search used to keep the first company's I.E., phones, contacts and references.
TEST_F(FichaCadastralTest, ASecondSearchKeepsNothingOfTheFirst)
{
    // An existing customer leaves the most behind: an I.E., a reference, the banner and a hidden
    // record button. The second search has to undo them all.
    Responder("GET", CaminhoBackend, {Json(200, {{"nomerazao", "PRIMEIRA"}, {"ie", "123"}, {"emp1nome", "REF A"}})});
    Pesquisar(QStringLiteral("11.222.333/0001-81"));
    ASSERT_FALSE(FFicha->BotaoGravar->isVisible());
    ASSERT_TRUE(FFicha->PanelClienteCadastrado->isVisible());

    nlohmann::json segunda = Receita();
    // With no telephone in the second answer, an old number could not be hidden by a new one.
    segunda["telefone"] = "";
    segunda["email"] = "segunda@empresa.com.br";
    PesquisarNova(QStringLiteral("11.444.777/0001-61"), segunda);
    EXPECT_FALSE(FFicha->PanelClienteCadastrado->isVisible());
    EXPECT_TRUE(FFicha->BotaoGravar->isVisible());
    EXPECT_EQ(FFicha->EditIE->Text(), QString());
    EXPECT_EQ(FFicha->Referencias[0].Empresa->Text(), QString());

    FFicha->EditIE->SetText(QStringLiteral("ISENTO"));
    // Needed to get past the telephone-or-mobile check, as the telephone is empty.
    FFicha->EditCelular->SetText(QStringLiteral("987654321"));
    Responder("POST", "/cliente", {Json(201, {})});
    FFicha->BotaoGravar->click();
    // The customer's own empty telephone goes as "", unlike the first reference's numbers, which
    // go as "0".
    ConferirCorpo({{"cnpj", "11.444.777/0001-61"}, {"ie", "ISENTO"}, {"razao_social", "OFICINA SAO JOAO LTDA"},
                   {"empresa_1", ""}, {"telefone_1", ""}, {"email", "segunda@empresa.com.br"}});
}

TEST_F(FichaCadastralTest, ClearingShowsTheRecordButtonAgain)
{
    // Starts from an existing customer because that is the case that hides the record button.
    Responder("GET", CaminhoBackend, {Json(200, {{"nomerazao", "AUTO CENTER"}})});
    Pesquisar(QStringLiteral("11.222.333/0001-81"));
    ASSERT_FALSE(FFicha->BotaoGravar->isVisible());
    FFicha->BotaoLimpar->click();
    EXPECT_FALSE(FichaVisivel());
    EXPECT_FALSE(FFicha->PanelClienteCadastrado->isVisible());
    EXPECT_EQ(ExtraiNumeros(FFicha->editCNPJ->Text()), QString());
    EXPECT_EQ(FFicha->EditRazaoSocial->Text(), QString());
    // Clearing hides the whole sheet, so only a new search can show that the button itself came
    // back, enabled and with its caption.
    PesquisarNova();
    EXPECT_TRUE(FFicha->BotaoGravar->isVisible());
    EXPECT_TRUE(FFicha->BotaoGravar->isEnabled());
    EXPECT_EQ(FFicha->BotaoGravar->text(), QStringLiteral("&Gravar"));
}

TEST_F(FichaCadastralTest, EnterAndArrowsInTheNotesMoveBetweenControls)
{
    PesquisarNova();
    FFicha->activateWindow();
    ASSERT_TRUE(TestUi::WaitFor([&] { return FFicha->isActiveWindow(); }));
    // Return and Down go on to the first reference, Up and Esc back to the e-mail field before the
    // notes.
    const struct {
        Qt::Key Tecla;
        QWidget *Destino;
    } casos[] = {
        {Qt::Key_Return, FFicha->Referencias[0].Empresa},
        {Qt::Key_Down, FFicha->Referencias[0].Empresa},
        {Qt::Key_Up, FFicha->EditEmailNFe},
        {Qt::Key_Escape, FFicha->EditEmailNFe},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Tecla, [&] {
        // The case before moved the focus away, so each one starts again from the notes.
        FFicha->MemoObservacao->setFocus();
        ASSERT_TRUE(TestUi::WaitFor([&] { return QApplication::focusWidget() == FFicha->MemoObservacao; }));
        QTest::keyClick(FFicha->MemoObservacao, c.Tecla);
        EXPECT_TRUE(TestUi::WaitFor([&] { return QApplication::focusWidget() == c.Destino; }));
        // A Return that reached the editor would have added a line here.
        EXPECT_EQ(FFicha->MemoObservacao->toPlainText(), QStringLiteral("Status: OK"));
        // This matters for Esc, which closes a QDialog unless something handles it first.
        EXPECT_TRUE(FFicha->isVisible());
    });
}

// Esc on a button of the sheet keeps it open with what was typed; only its buttons close it.
TEST_F(FichaCadastralTest, EscOnAButtonKeepsTheSheetAndWhatWasTyped)
{
    PesquisarNova();
    FFicha->activateWindow();
    ASSERT_TRUE(TestUi::WaitFor([&] { return FFicha->isActiveWindow(); }));
    FFicha->MemoObservacao->setPlainText(QStringLiteral("Cliente indicado pela Oficina Modelo"));
    FFicha->BotaoGravar->setFocus();
    ASSERT_TRUE(TestUi::WaitFor([&] { return QApplication::focusWidget() == FFicha->BotaoGravar; }));
    // A push button does not use Esc itself, so the key goes up to the dialog, where by default it
    // would reject and hide the sheet.
    QTest::keyClick(FFicha->BotaoGravar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(FFicha->isVisible());
    // 0 is both the initial result and QDialog::Rejected, so it rules out acceptance; that the
    // sheet was not rejected shows in its still being visible.
    EXPECT_EQ(FFicha->result(), 0);
    EXPECT_EQ(FFicha->MemoObservacao->toPlainText(), QStringLiteral("Cliente indicado pela Oficina Modelo"));
}
