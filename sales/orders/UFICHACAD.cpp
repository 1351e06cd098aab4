/*
 * Builds the registration dialog in code and drives it through one cycle: look up a CNPJ, fill or
 * complete the sheet, save it, start again. The look-up click first empties and hides the sheet,
 * then asks the backend, and only a CNPJ unknown there goes on to the public look-up. Saving
 * checks the mandatory fields, posts the sheet as JSON and closes the dialog. Two lists filled by
 * the constructor tie this together: FSecao holds what is hidden until a search succeeds, FEdits
 * the edits emptied between searches. Backend failures travel as exceptions up to the click
 * handlers, which show them.
 */
#include "UFICHACAD.h"

#include "EditVyr.h"
#include "Erp.ConsultaWebserviceReceita.h"
#include "Http.Json.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.RespostaPlataforma.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString TextoClienteCadastrado =
    QStringLiteral("Cliente já cadastrado, Qualquer dúvida entrar em contato departamento comercial.");
constexpr int AlturaEdit = 24;

// A member of the backend's answer as text; missing or null gives an empty text.
QString Membro(const nlohmann::json &o, const char *nome)
{
    // find() on a value that is not an object also returns end(), so an answer of an unexpected
    // shape gives empty texts instead of an exception.
    const auto it = o.find(nome);
    if (it == o.end() || it->is_null()) return {};
    // Strings are taken by value because dump() would keep their JSON quotes; other types go
    // through dump(), so the number 12 becomes the text 12 and true becomes the text true.
    if (it->is_string()) return HttpJson::ToQString(it->get<std::string>());
    return HttpJson::ToQString(it->dump());
}

std::string Utf8(const QString &s) { return s.toStdString(); }

}  // namespace

TFFICHACAD::TFFICHACAD(QWidget *aOwner, TDadosSessao &aSessao) : QDialog(aOwner), FSessao(aSessao)
{
    setObjectName(QStringLiteral("FFICHACAD"));
    setWindowTitle(QStringLiteral("Ficha cadastral"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(997, 663);
    const QFont fonte = Ui::WindowsFontPx(QStringLiteral("Tahoma"), 16);
    setFont(fonte);

    PanelClienteCadastrado = Ui::Place(Ui::Panel(this, QStringLiteral("PanelClienteCadastrado"), Ui::Color(clBlack)), 0, 0, 997, 40);
    LabelClienteCadastrado = Ui::Make<QLabel>(PanelClienteCadastrado, QStringLiteral("LabelClienteCadastrado"));
    QFont fonteBanner = Ui::WindowsFontPx(QStringLiteral("Tahoma"), 24);
    fonteBanner.setBold(true);
    LabelClienteCadastrado->setFont(fonteBanner);
    LabelClienteCadastrado->setAlignment(Qt::AlignCenter);
    LabelClienteCadastrado->setWordWrap(true);
    Ui::SetTextColor(LabelClienteCadastrado, Ui::Color(clWhite));
    Ui::Place(LabelClienteCadastrado, 0, 0, 997, 40);

    Panel1 = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("Panel1")), 0, 40, 997, 623);
    QFont fonteTitulo = fonte;
    fonteTitulo.setBold(true);
    Ui::Caption(Panel1, QStringLiteral("LabelTitulo"), QStringLiteral("Dados Cadastro"), 10, 2, fonteTitulo);

    // Every edit but the CNPJ belongs to the sheet that hides until a search.
    auto edit = [this](QWidget *pai, const QString &nome, const QString &rotulo, int x, int y, int w, int limite,
                       TEditCharCase caixa, TTipoMascara mascara, bool daFicha = true) {
        auto *e = new TEditVyr(pai);
        e->SetName(nome);
        e->SetRedimensionar(false);
        // A mask and a length limit exclude each other here: for a masked field the limit passed
        // in is ignored, so the 9 given for EditCep has no effect.
        if (mascara != tmNenhuma) e->SetTipoMascara(mascara);
        else e->SetMaxLength(limite);
        e->SetCharCase(caixa);
        e->SetLabelPosition(lpAbove);
        e->EditLabel()->SetCaption(rotulo);
        Ui::SetTextColor(e->EditLabel(), Ui::Color(clGray));
        e->SetColor(clInfoBk);
        e->SetBounds(x, y, w, AlturaEdit);
        e->installEventFilter(this);
        // Both lists follow the order of the calls below. editCNPJ passes false and so stays
        // visible, and it keeps its text when EsvaziarCampos runs.
        if (daFicha) {
            FEdits.push_back(e);
            FSecao.push_back(e);
        }
        return e;
    };
    const auto up = Ui::ecUpperCase;

    editCNPJ = edit(Panel1, QStringLiteral("editCNPJ"), QStringLiteral("CNPJ:"), 10, 52, 190, 18, Ui::ecNormal, tmCNPJ, false);
    // Its text keeps the punctuation: the backend receives the CNPJ as shown.
    editCNPJ->SetEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;1; "));
    editCNPJ->SetRequerido(true);
    editCNPJ->SetFieldName(QStringLiteral("CNPJ"));
    botaoCNPJ = Ui::Place(Ui::Make<QPushButton>(Panel1, QStringLiteral("botaoCNPJ"), QStringLiteral("...")), 204, 52, 36, AlturaEdit);
    botaoCNPJ->setToolTip(QStringLiteral("Consulta o cadastro"));

    EditIE = edit(Panel1, QStringLiteral("EditIE"), QStringLiteral("I.E"), 260, 52, 200, 20, Ui::ecNormal, tmNenhuma);
    EditRazaoSocial = edit(Panel1, QStringLiteral("EditRazaoSocial"), QStringLiteral("Razão social"), 10, 102, 480, 60, up, tmNenhuma);
    EditNomeFantasia = edit(Panel1, QStringLiteral("EditNomeFantasia"), QStringLiteral("Nome fantasia"), 500, 102, 480, 60, up, tmNenhuma);
    EditEndereco = edit(Panel1, QStringLiteral("EditEndereco"), QStringLiteral("Endereço"), 10, 152, 380, 30, up, tmNenhuma);
    EditNumero = edit(Panel1, QStringLiteral("EditNumero"), QStringLiteral("Numero"), 400, 152, 80, 4, up, tmNenhuma);
    EditBairro = edit(Panel1, QStringLiteral("EditBairro"), QStringLiteral("Bairro"), 490, 152, 220, 15, up, tmNenhuma);
    EditCep = edit(Panel1, QStringLiteral("EditCep"), QStringLiteral("CEP"), 720, 152, 120, 9, Ui::ecNormal, tmCEP);
    EditCidade = edit(Panel1, QStringLiteral("EditCidade"), QStringLiteral("Cidade"), 10, 202, 300, 30, up, tmNenhuma);
    EditUF = edit(Panel1, QStringLiteral("EditUF"), QStringLiteral("UF"), 320, 202, 50, 2, up, tmNenhuma);
    EditDDDTelefone = edit(Panel1, QStringLiteral("EditDDDTelefone"), QStringLiteral("DDD"), 380, 202, 50, 2, Ui::ecNormal, tmDDD);
    EditTelefone = edit(Panel1, QStringLiteral("EditTelefone"), QStringLiteral("Telefone"), 440, 202, 130, 9, Ui::ecNormal, tmTelefone);
    EditDDDCelular = edit(Panel1, QStringLiteral("EditDDDCelular"), QStringLiteral("DDD"), 580, 202, 50, 2, Ui::ecNormal, tmDDD);
    EditCelular = edit(Panel1, QStringLiteral("EditCelular"), QStringLiteral("Celular"), 640, 202, 140, 10, Ui::ecNormal, tmCelular);
    EditEmail = edit(Panel1, QStringLiteral("EditEmail"), QStringLiteral("E-mail"), 10, 252, 480, 40, Ui::ecLowerCase, tmNenhuma);
    EditEmailNFe = edit(Panel1, QStringLiteral("EditEmailNFe"), QStringLiteral("E-mail receber NFe"), 500, 252, 480, 40, Ui::ecLowerCase, tmNenhuma);

    FSecao.push_back(Ui::Caption(Panel1, QStringLiteral("LabelObservacao"), QStringLiteral("Observação"), 10, 282, fonte));
    // Kept out of FEdits, which holds only TEditVyr, so EsvaziarCampos has to clear the memo on
    // its own.
    MemoObservacao = Ui::Place(Ui::Make<QPlainTextEdit>(Panel1, QStringLiteral("MemoObservacao")), 10, 302, 970, 60);
    MemoObservacao->installEventFilter(this);
    FSecao.push_back(MemoObservacao);

    // The box itself is not in FSecao; its caption, edits and PanelGravar are entered one by one.
    // A widget added here must be entered too, or it would show before any search.
    GroupBox2 = Ui::Place(Ui::Make<QWidget>(Panel1, QStringLiteral("GroupBox2")), 0, 368, 997, 255);
    FSecao.push_back(Ui::Caption(GroupBox2, QStringLiteral("LabelInformacoesComerciais"), QStringLiteral("Informações Comerciais"), 10, 0, fonteTitulo));
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        const int y = 44 + 50 * i;
        TReferencia &r = Referencias[i];
        r.Empresa = edit(GroupBox2, QStringLiteral("EditEmpresa") + n, QStringLiteral("Empresa - ") + n, 10, y, 300, 30, up, tmNenhuma);
        r.Contato = edit(GroupBox2, QStringLiteral("EditContato") + n, QStringLiteral("Contato"), 320, y, 200, 20, up, tmNenhuma);
        r.DDDTelefone = edit(GroupBox2, QStringLiteral("EditDDDTelefoneContato") + n, QStringLiteral("DDD"), 530, y, 50, 2, Ui::ecNormal, tmDDD);
        r.Telefone = edit(GroupBox2, QStringLiteral("EditTelefoneContato") + n, QStringLiteral("Telefone"), 590, y, 120, 9, Ui::ecNormal, tmTelefone);
        r.DDDCelular = edit(GroupBox2, QStringLiteral("EditDDDCelularContato") + n, QStringLiteral("DDD"), 720, y, 50, 2, Ui::ecNormal, tmDDD);
        r.Celular = edit(GroupBox2, QStringLiteral("EditCelularContato") + n, QStringLiteral("Celular"), 780, y, 130, 10, Ui::ecNormal, tmCelular);
    }
    PanelGravar = Ui::Place(Ui::Make<QWidget>(GroupBox2, QStringLiteral("PanelGravar")), 0, 195, 997, 60);
    FSecao.push_back(PanelGravar);
    BotaoGravar = Ui::Place(Ui::Make<QPushButton>(PanelGravar, QStringLiteral("BotaoGravar"), QStringLiteral("&Gravar")), 700, 12, 130, 36);
    BotaoLimpar = Ui::Place(Ui::Make<QPushButton>(PanelGravar, QStringLiteral("BotaoLimpar"), QStringLiteral("&Limpar")), 840, 12, 130, 36);

    connect(botaoCNPJ, &QPushButton::clicked, this, [this] { botaoCNPJClick(); });
    connect(BotaoGravar, &QPushButton::clicked, this, [this] { BotaoGravarClick(); });
    connect(BotaoLimpar, &QPushButton::clicked, this, [this] { BotaoLimparClick(); });
}

void TFFICHACAD::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Running FormShow for them would recentre the dialog and hide a sheet being filled
    // in.
    if (!e->spontaneous()) FormShow();
}

void TFFICHACAD::FormShow()
{
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    OcultarCampos();
}

bool TFFICHACAD::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // The filter sits on the edits and the memo only, so the cast to QWidget below holds.
        // Returning true keeps the key from the widget: Up and Down in the memo go to
        // NavegaTeclado and do not move the caret.
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Down || tecla == Qt::Key_Up
            || tecla == Qt::Key_Escape) {
            // The memo too: Enter moves on instead of starting a line, and Esc never closes the sheet.
            NavegaTeclado(*static_cast<QWidget *>(o), tecla, false, false);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// An Esc no field took (a button has the focus) closes nothing: what was typed into the sheet stays.
void TFFICHACAD::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFFICHACAD::ExibirSecao(bool aVisivel)
{
    // Qt remembers an explicit hide() of a child: showing PanelGravar again does not bring back a
    // BotaoGravar that was hidden by itself. That is why the methods that start over call
    // BotaoGravar->show().
    for (QWidget *w : FSecao) w->setVisible(aVisivel);
}

void TFFICHACAD::OcultarCampos()
{
    PanelClienteCadastrado->hide();
    ExibirSecao(false);
    LabelClienteCadastrado->setText(TextoClienteCadastrado);
}

void TFFICHACAD::ExibirCampos() { ExibirSecao(true); }

// Leaves editCNPJ alone, which lets botaoCNPJClick empty the sheet before it reads the CNPJ just
// typed.
void TFFICHACAD::EsvaziarCampos()
{
    for (TEditVyr *e : FEdits) e->SetText(QString());
    MemoObservacao->clear();
}

void TFFICHACAD::LimparCampos()
{
    // Returns to the state before a search. The button is enabled and shown because a save leaves
    // it disabled and hidden, and ConsultarCadastro hides it for a known customer.
    BotaoGravar->setEnabled(true);
    BotaoGravar->show();
    editCNPJ->SetText(QString());
    EsvaziarCampos();
    OcultarCampos();
}

void TFFICHACAD::BotaoLimparClick() { LimparCampos(); }

void TFFICHACAD::botaoCNPJClick()
{
    // Nothing of an earlier search may go out with this CNPJ.
    BotaoGravar->setEnabled(true);
    BotaoGravar->show();
    EsvaziarCampos();
    OcultarCampos();

    // The edit's text keeps the mask's punctuation even with no digit typed, so emptiness is
    // tested on the extracted digits.
    const QString digitos = ExtraiNumeros(editCNPJ->Text());
    if (digitos.isEmpty()) {
        Ui::ShowMessage(QStringLiteral("Informe o CNPJ para fazer a consultar!"));
        return;
    }
    if (!TEditVyr::ValidarDocumento(digitos, TEditVyr::mdCNPJ)) {
        Ui::ShowMessage(QStringLiteral("CNPJ não é valido!"));
        return;
    }
    bool cadastrado = false;
    // cadastrado is false both for an unknown CNPJ and after an exception; the return value tells
    // the two apart. On failure the click ends here, so a backend that did not answer does not
    // lead to the public look-up.
    if (!ExecutarMostrandoFalha([&] { cadastrado = ConsultarCadastro(digitos); })) return;
    if (!cadastrado) ConsultarReceita(digitos);
}

bool TFFICHACAD::ConsultarCadastro(const QString &aCNPJ)
{
    Ui::TCursorEspera espera;
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Timeout(60000).Resource(Caminhos::ClienteCnpj).AddUrlSegment(QStringLiteral("cnpj"), aCNPJ);
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() == 404) return false;
    // Only "unknown" may lead to a new registration: any other refusal could hide an existing customer.
    if (resposta->StatusCode() != 200) throw Exception(MensagemRecusa(*resposta));
    PreencherCampos(resposta->JSONObject());
    ExibirCampos();
    // ExibirCampos has just shown PanelGravar with both buttons; hiding only this one leaves the
    // customer readable and BotaoLimpar at hand, but gives no way to post the record a second
    // time.
    BotaoGravar->hide();
    PanelClienteCadastrado->show();
    return true;
}

void TFFICHACAD::ConsultarReceita(const QString &aCNPJ)
{
    Ui::TCursorEspera espera;
    // The fields are set one at a time, so a failure halfway leaves some already filled; both
    // handlers therefore empty the sheet before their message. They also end the exception here,
    // because botaoCNPJClick calls this method outside ExecutarMostrandoFalha.
    try {
        IConsultaReceitaWSPtr consulta = TConsultaReceitaWS::New(FSessao.Servicos().Configuracoes());
        std::shared_ptr<const nlohmann::json> r = consulta->ConsultarCNPJ(ExtraiNumeros(aCNPJ, true), false);
        if (!r) return;
        const QString url = QStringLiteral("/v1/cnpj/") + aCNPJ;
        auto texto = [&](const char *nome) { return HttpJson::Text(*r, nome, url); };
        // Reduced to digits before it is split: (11) 3456-7890 becomes 1134567890, giving area
        // code 11 and number 34567890. Digits after the tenth are dropped, and a shorter text
        // gives a shorter or empty number.
        const QString telefone = ExtraiNumeros(texto("telefone"));
        EditRazaoSocial->SetText(texto("nome"));
        EditNomeFantasia->SetText(texto("fantasia"));
        EditEndereco->SetText(texto("logradouro"));
        EditNumero->SetText(texto("numero"));
        EditBairro->SetText(texto("bairro").left(30));
        EditCep->SetText(ExtraiNumeros(texto("cep")));
        EditCidade->SetText(texto("municipio"));
        EditUF->SetText(texto("uf"));
        EditDDDTelefone->SetText(telefone.left(2));
        EditTelefone->SetText(telefone.mid(2, 8));
        EditEmail->SetText(texto("email"));
        EditEmailNFe->SetText(texto("email"));
        MemoObservacao->setPlainText(QStringLiteral("Status: ") + texto("status"));
    } catch (const EConsultaCNPJNaoConfigurada &e) {
        EsvaziarCampos();
        Ui::ShowMessage(e.Message());
        return;
    } catch (...) {
        EsvaziarCampos();
        Ui::ShowMessage(QStringLiteral("Não foi possível consultar o cadastro."));
        return;
    }
    // Each failure path has returned by now, so the sheet, and with it the Gravar button, appears
    // only after a complete fill.
    ExibirCampos();
}

void TFFICHACAD::PreencherCampos(const nlohmann::json &c)
{
    // Serves both the look-up and the answer to a save, so the same member names are expected in
    // the two. They differ from the names GravarCadastro sends: razao_social goes out, nomerazao
    // comes back. A member that is missing empties its field.
    const std::pair<TEditVyr *, const char *> campos[] = {
        {EditIE, "ie"},           {EditRazaoSocial, "nomerazao"}, {EditNomeFantasia, "nomefantasia"},
        {EditEndereco, "logradouro"}, {EditNumero, "numero"},    {EditBairro, "bairro"},
        {EditCep, "cep"},         {EditCidade, "cidade"},        {EditUF, "uf"},
        {EditDDDTelefone, "ddd1"}, {EditTelefone, "telefone1"},  {EditDDDCelular, "dddcel"},
        {EditCelular, "celular"}, {EditEmail, "email"},          {EditEmailNFe, "emailnfe"},
    };
    for (const auto &[edit, membro] : campos) edit->SetText(Membro(c, membro));
    for (int i = 0; i < 3; ++i) {
        // For i = 0 the prefix is emp1, which makes emp1nome, emp1contato, emp1ddd and so on.
        const std::string p = "emp" + std::to_string(i + 1);
        const TReferencia &r = Referencias[i];
        r.Empresa->SetText(Membro(c, (p + "nome").c_str()));
        r.Contato->SetText(Membro(c, (p + "contato").c_str()));
        r.DDDTelefone->SetText(Membro(c, (p + "ddd").c_str()));
        r.Telefone->SetText(Membro(c, (p + "telefone").c_str()));
        r.DDDCelular->SetText(Membro(c, (p + "dddcel").c_str()));
        r.Celular->SetText(Membro(c, (p + "celular").c_str()));
    }
}

bool TFFICHACAD::Checar(const std::vector<TEditVyr *> &aCampos, const QString &aMensagem)
{
    // One filled field is enough for the whole list: a list of one makes that field mandatory, and
    // the pair EditTelefone and EditCelular accepts either. Blanks count as empty.
    for (TEditVyr *e : aCampos)
        if (!e->Text().trimmed().isEmpty()) return true;
    for (TEditVyr *e : aCampos) e->SetColor(clRed);
    Ui::ShowMessage(aMensagem);
    // front() needs a list that is not empty; each entry in BotaoGravarClick names at least one
    // field.
    aCampos.front()->setFocus();
    for (TEditVyr *e : aCampos) e->SetColor(clInfoBk);
    return false;
}

void TFFICHACAD::BotaoGravarClick()
{
    const std::pair<std::vector<TEditVyr *>, QString> checagens[] = {
        {{EditIE}, QStringLiteral("O campo I.E precisa ser preenchido")},
        {{EditRazaoSocial}, QStringLiteral("O campo razão social precisa ser preenchido!")},
        {{EditEndereco}, QStringLiteral("O campo endereço precisa ser preenchido!")},
        {{EditNumero}, QStringLiteral("O campo numero precisa ser preenchido!")},
        {{EditBairro}, QStringLiteral("O campo bairro precisa ser preenchido!")},
        {{EditCidade}, QStringLiteral("O campo cidade precisa ser preenchido!")},
        {{EditUF}, QStringLiteral("O campo UF precisa ser preenchido!")},
        {{EditTelefone, EditCelular}, QStringLiteral("Precisa preencher o Telefone ou Celular")},
        {{EditEmail}, QStringLiteral("O campo e-mail precisa ser preenchido!")},
    };
    // Stops at the first failure, so the array's order decides which message comes first. Nome
    // fantasia, CEP, the area codes, the NFe e-mail and the trade references are not checked and
    // may go out empty.
    for (const auto &[campos, mensagem] : checagens)
        if (!Checar(campos, mensagem)) return;

    // Disabled before the request so that a second click cannot post the same customer again.
    BotaoGravar->setEnabled(false);
    // Stays false when GravarCadastro throws, so a refusal and any other failure share the path
    // below: the sheet keeps its contents and the button works again.
    bool gravado = false;
    ExecutarMostrandoFalha([&] { gravado = GravarCadastro(); });
    if (!gravado) {
        BotaoGravar->setEnabled(true);
        return;
    }
    Ui::ShowMessage(QStringLiteral("Dados gravado com sucesso..."));
    LimparCampos();
    accept();
}

bool TFFICHACAD::GravarCadastro()
{
    nlohmann::ordered_json corpo;
    corpo["codigo_vendedor"] = FSessao.Usuario().CodigoVendedor();
    corpo["cnpj"] = Utf8(editCNPJ->Text());
    const std::pair<const char *, TEditVyr *> campos[] = {
        {"ie", EditIE},           {"razao_social", EditRazaoSocial}, {"nome_fantasia", EditNomeFantasia},
        {"endereco", EditEndereco}, {"numero", EditNumero},          {"bairro", EditBairro},
        {"cep", EditCep},         {"cidade", EditCidade},            {"uf", EditUF},
        {"ddd1", EditDDDTelefone}, {"telefone_1", EditTelefone},     {"ddd_cel", EditDDDCelular},
        {"celular", EditCelular}, {"email", EditEmail},              {"email_nfe", EditEmailNFe},
    };
    for (const auto &[membro, edit] : campos) corpo[membro] = Utf8(edit->Text());
    // toPlainText() separates lines with a bare LF, while the body carries CR LF: a and b on two
    // lines go out as a, CR, LF, b.
    corpo["observacao"] = Utf8(MemoObservacao->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        const TReferencia &r = Referencias[i];
        // The backend reads the first reference's numbers as numbers.
        auto numero = [&](TEditVyr *e) { return i == 0 ? ExtraiNumeros(e->Text(), true) : e->Text(); };
        corpo["empresa_" + n] = Utf8(r.Empresa->Text());
        corpo["contato_" + n] = Utf8(r.Contato->Text());
        corpo["ddd_telefone_contato_" + n] = Utf8(r.DDDTelefone->Text());
        corpo["telefone_contato_" + n] = Utf8(numero(r.Telefone));
        corpo["ddd_celular_Contato_" + n] = Utf8(r.DDDCelular->Text());
        corpo["celular_contato_" + n] = Utf8(numero(r.Celular));
    }

    Ui::TCursorEspera espera;
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(Caminhos::Cliente).ContentType(QStringLiteral("application/json"))
        .AddBody(QByteArray::fromStdString(corpo.dump()));
    IResponsePtr resposta = requisicao->Post();
    // Only 201 counts as recorded. The exception carries the refusal's text to BotaoGravarClick,
    // which shows it through ExecutarMostrandoFalha.
    if (resposta->StatusCode() != 201) throw Exception(MensagemRecusa(*resposta));
    const QByteArray &bytes = resposta->RawBytes();
    // With exceptions turned off, an empty or malformed body gives a discarded value, which
    // is_object() rejects. The customer is already recorded by then, so an unreadable answer must
    // not count as a failed save.
    const nlohmann::json cliente = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (cliente.is_object()) PreencherCampos(cliente);
    BotaoGravar->hide();
    return true;
}
