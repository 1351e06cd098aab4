/*
 * Runs a sign-up in three pages: welcome, company and user. The CNPJ is looked up on the platform
 * and, if unknown there, through a replaceable public look-up; the CPF is then looked up for that
 * company. Each answer is kept as a "Tag" on the button that leads onward, 1 for already
 * registered and 0 for new, and later steps read it to choose which checks to make and whether to
 * register at all. Pages change through MostrarPagina, which resets the company or user page as it
 * opens. Look-ups and registration share one request object.
 */
#include "UREGISTRO.h"

#include "ChecaIE.h"
#include "EditVyr.h"
#include "Erp.ConsultaWebserviceReceita.h"
#include "Http.Json.h"
#include "Http.Request.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>

namespace {

// Returns a reference to a function-local static, so SetConsultaReceitaPadrao can assign to it.
// The built-in look-up is set on the first call and gives nullopt when no record is found.
TFREGISTRO::TConsultaReceita &ConsultaPadrao()
{
    // The public look-up of the settings, unless the program puts another in place.
    static TFREGISTRO::TConsultaReceita consulta = [](const QString &aCnpj) -> std::optional<nlohmann::json> {
        const auto registro = TConsultaReceitaWS::New()->ConsultarCNPJ(aCnpj, false);
        if (!registro) return std::nullopt;
        return *registro;
    };
    return consulta;
}

// Check digits of a CNPJ (14 digits) or a CPF (11 digits).
bool DocumentoValido(const QString &texto, int digitos, const char *tipo)
{
    // Length is tested first, so a half-typed number, say 8 digits of a CNPJ, is refused without
    // reaching the check-digit routine.
    const QString numeros = ExtraiNumeros(texto);
    return numeros.size() == digitos && FunChecaIE(numeros, QString::fromLatin1(tipo));
}

void Erro(const QString &texto)
{
    Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), texto, Ui::Btn(Ui::mbOK), Ui::mbOK});
}

// Ends in a throw every time, so callers need no break or return after it. In the two look-ups the
// text ends up in their own error message; in RegistrarEmpresa it leaves the method and reaches
// Ui::Guarded around the click.
[[noreturn]] void Recusa(const QString &motivo) { throw Exception(QStringLiteral("Resposta da plataforma: %1").arg(motivo)); }

// Visible and enabled are separate so that data can be shown read-only (true, false) or opened for
// typing (true, true).
void Exibir(const std::vector<QWidget *> &campos, bool visivel, bool habilitado)
{
    for (QWidget *w : campos) {
        w->setVisible(visivel);
        w->setEnabled(habilitado);
    }
}

// The lists mix edits with labels and buttons; the cast passes over whatever is not a line edit,
// so captions keep their text.
void Esvaziar(const std::vector<QWidget *> &campos)
{
    for (QWidget *w : campos)
        if (auto *e = qobject_cast<QLineEdit *>(w)) e->clear();
}

// Kept as a dynamic property on the button itself. The value lasts until the next look-up sets it,
// so it must be set on each outcome that lets the user go on.
void SetTag(QPushButton *b, int tag) { b->setProperty("Tag", tag); }

}  // namespace

// Affects windows built afterwards; one already open keeps the look-up it took in its constructor.
void TFREGISTRO::SetConsultaReceitaPadrao(TConsultaReceita aConsulta) { ConsultaPadrao() = std::move(aConsulta); }

// A button that was never tagged gives 0, the same as "not registered yet".
int TFREGISTRO::Tag(const QPushButton *aBotao) { return aBotao->property("Tag").toInt(); }

// An empty aConsultaReceita means the default look-up, read at this moment.
TFREGISTRO::TFREGISTRO(QWidget *aOwner, TDadosSessao &aSessao, TConsultaReceita aConsultaReceita)
    : QDialog(aOwner), FSessao(aSessao), FConsultaReceita(aConsultaReceita ? std::move(aConsultaReceita) : ConsultaPadrao())
{
    Contas::PrepararJanela(this, QStringLiteral("FREGISTRO"), QStringLiteral("Tarvondo"), 791, 571, QStringLiteral("Plataforma Tarvondo"));
    Contas::Logotipo(findChild<QWidget *>(QStringLiteral("painelTitulo")));
    PageControl = Ui::Place(Ui::Make<QStackedWidget>(this, QStringLiteral("PageControl")), 0, 50, 791, 521);

    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);
    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 16);
    fonteTitulo.setBold(true);
    // Adds a page to the stack and names its heading after it, for example
    // "TabSheetBemVindoTitulo".
    auto pagina = [&](const char *nome, const char *titulo) {
        auto *p = Ui::Make<QWidget>(PageControl, QString::fromLatin1(nome));
        PageControl->addWidget(p);
        Ui::Caption(p, QString::fromLatin1(nome) + QStringLiteral("Titulo"), QString::fromUtf8(titulo), 24, 12, fonteTitulo);
        return p;
    };
    auto rotulo = [&](QWidget *p, const char *nome, const char *texto, int left, int top) {
        return Ui::Caption(p, QString::fromLatin1(nome), QString::fromUtf8(texto), left, top, fonte);
    };
    auto mascarado = [&](QWidget *p, const char *nome, TTipoMascara tipo, const char *texto, int left, int top, int width) {
        return Contas::CampoMascarado(p, QString::fromLatin1(nome), tipo, QString::fromUtf8(texto), fonte, left, top, width);
    };

    // Welcome.
    TabSheetBemVindo = pagina("TabSheetBemVindo", "Bem-vindo");
    auto *texto = Ui::Place(Ui::Make<QLabel>(TabSheetBemVindo, QStringLiteral("labelBemVindo"),
                                             QStringLiteral("Para utilizar o Tarvondo é necessário se registrar na plataforma.\r\n\r\n"
                                                            "Ao clicar no botão [Avançar] serão solicitados alguns dados para realizarmos o seu cadastro.")),
                            60, 120, 671, 200);
    texto->setFont(Ui::WindowsFont(QStringLiteral("Segoe UI"), 13));
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignCenter);
    BotaoBemVindoAnvancar = Contas::BotaoAcao(TabSheetBemVindo, QStringLiteral("BotaoBemVindoAnvancar"), QStringLiteral("&Avançar"),
                                              300, 400, 190, 44);

    // Company.
    TabSheetCadastroEmpresa = pagina("TabSheetCadastroEmpresa", "Verificar sua inscrição na plataforma");
    QWidget *e = TabSheetCadastroEmpresa;
    RadioButtonSouCliente = Ui::Place(Ui::Make<QRadioButton>(e, QStringLiteral("RadioButtonSouCliente"), QStringLiteral("Registrar-se como cliente")),
                                      24, 56, 300, 24);
    RadioButtonSouRepresentante = Ui::Place(Ui::Make<QRadioButton>(e, QStringLiteral("RadioButtonSouRepresentante"),
                                                                   QStringLiteral("Registrar-se como representante")),
                                            340, 56, 300, 24);
    EditCNPJ = mascarado(e, "EditCNPJ", tmCNPJ, "CNPJ", 24, 110, 180);
    // The mask has 2 + 3 + 3 + 4 + 2 = 14 digit places, the length DocumentoValido asks for.
    // BotaoAvancarCadEmpClick takes two leading spaces as a CNPJ not filled in, so the blank
    // character at the end of the mask and that test must change together.
    EditCNPJ->SetEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;1; "));
    EditCNPJ->SetCharCase(Ui::ecUpperCase);
    // Stays locked until one of the two radio buttons is clicked, see HabilitarCnpj.
    EditCNPJ->setEnabled(false);
    botaoCNPJ = Ui::Place(Ui::Make<QPushButton>(e, QStringLiteral("botaoCNPJ"), QStringLiteral("Consultar")), 210, 108, 100, 28);
    botaoCNPJ->setFlat(true);
    botaoCNPJ->setToolTip(QStringLiteral("Consulta o cadastro"));
    labelResultadoConsultaCNPJ = Ui::Place(Ui::Make<QLabel>(e, QStringLiteral("labelResultadoConsultaCNPJ")), 320, 100, 450, 40);
    // These captions are shown and hidden together with the company fields, through CamposEmpresa.
    FRotulosEmpresa = {
        rotulo(e, "labelRAZAOSOCIAL", "Razão Social", 24, 146), rotulo(e, "labelIE", "Inscrição estadual", 560, 146),
        rotulo(e, "labelCIDADE", "Cidade", 24, 202),            rotulo(e, "labelUF", "UF", 400, 202),
        rotulo(e, "labelEMAIL", "E-mail:", 260, 258)};
    EditRAZAOSOCIAL = Contas::Campo(e, QStringLiteral("EditRAZAOSOCIAL"), 60, 24, 166, 520);
    EditIE = Contas::Campo(e, QStringLiteral("EditIE"), 20, 560, 166, 200);
    EditCIDADE = Contas::Campo(e, QStringLiteral("EditCIDADE"), 40, 24, 222, 360);
    EditUF = Contas::Campo(e, QStringLiteral("EditUF"), 2, 400, 222, 44);
    for (QLineEdit *c : {EditRAZAOSOCIAL, EditIE, EditCIDADE, EditUF}) Contas::CaixaDasLetras(c, true);
    EditDDDTelefone = mascarado(e, "EditDDDTelefone", tmDDD, "DDD", 460, 222, 44);
    EditTelefone = mascarado(e, "EditTelefone", tmTelefone, "Telefone", 520, 222, 120);
    EditDDDCelular = mascarado(e, "EditDDDCelular", tmDDD, "DDD", 24, 278, 44);
    EditCelular = mascarado(e, "EditCelular", tmCelular, "Celular", 90, 278, 140);
    EditEMAIL = Contas::Campo(e, QStringLiteral("EditEMAIL"), 100, 260, 278, 500);
    Contas::CaixaDasLetras(EditEMAIL, false);
    labelInfoAlteracaoDados = Ui::Place(Ui::Make<QLabel>(e, QStringLiteral("labelInfoAlteracaoDados"),
                                                         QStringLiteral("Atenção! Caso necessite atualizar algum dado acima entre em contato com o "
                                                                        "nosso departamento de cadastro.")),
                                        24, 320, 740, 40);
    labelInfoAlteracaoDados->setWordWrap(true);
    Ui::SetTextColor(labelInfoAlteracaoDados, Ui::Color(clRed));
    labelInfoAlteracaoDados->hide();
    BotaoVoltarCadEmp = Contas::BotaoAcao(e, QStringLiteral("BotaoVoltarCadEmp"), QStringLiteral("&Voltar"), 24, 440, 190, 44);
    BotaoAvancarCadEmp = Contas::BotaoAcao(e, QStringLiteral("BotaoAvancarCadEmp"), QStringLiteral("&Avançar"), 576, 440, 190, 44);
    SetTag(BotaoAvancarCadEmp, 0);

    // User.
    TabSheetCadastroUsuario = pagina("TabSheetCadastroUsuario", "Verificar acesso");
    QWidget *u = TabSheetCadastroUsuario;
    auto *nota = Ui::Place(Ui::Make<QLabel>(u, QStringLiteral("labelAtencaoCPF"),
                                            QStringLiteral("Atenção! O CPF e Nome completo devem ser equivalentes ao nome e CPF de um "
                                                           "participante do quadro societário da empresa")),
                           24, 50, 740, 40);
    nota->setWordWrap(true);
    EditCPF = mascarado(u, "EditCPF", tmCPF, "Informe seu CPF", 24, 116, 160);
    BotaoCPF = Ui::Place(Ui::Make<QPushButton>(u, QStringLiteral("BotaoCPF"), QStringLiteral("Consultar")), 190, 114, 100, 28);
    BotaoCPF->setFlat(true);
    labelResultadoConsultaCPF = Ui::Place(Ui::Make<QLabel>(u, QStringLiteral("labelResultadoConsultaCPF")), 300, 114, 460, 28);
    // The order matters: PreencherDadosUsuario takes entries 0 and 1 as the captions of name and
    // e-mail. Insert new captions after those two.
    FRotulosUsuario = {rotulo(u, "labelNome", "Nome completo", 24, 156),
                       rotulo(u, "labelEmailUsuario", "E-mail (Será utilizado para acesso ao sistema)", 24, 212),
                       rotulo(u, "labelSenha", "Senha", 24, 268), rotulo(u, "labelConfirmarSenha", "Confirmar Senha", 400, 268)};
    EditNome = Contas::Campo(u, QStringLiteral("EditNome"), 60, 24, 176, 740);
    Contas::CaixaDasLetras(EditNome, true);
    EditEmailUsuario = Contas::Campo(u, QStringLiteral("EditEmailUsuario"), 100, 24, 232, 740);
    EditEmailUsuario->setPlaceholderText(QStringLiteral("informe um e-mail válido"));
    Contas::CaixaDasLetras(EditEmailUsuario, false);
    editSenha = Contas::CampoSenha(u, QStringLiteral("editSenha"), QStringLiteral("Informe sua  senha"), 24, 288, 330);
    BotaoVerSenha = Contas::BotaoVerSenha(u, QStringLiteral("BotaoVerSenha"), editSenha, 356, 288);
    EditConfirmarSenha = Contas::CampoSenha(u, QStringLiteral("EditConfirmarSenha"), QStringLiteral("Confirmar senha"), 400, 288, 330);
    BotaoVerSenhaConfirmacao = Contas::BotaoVerSenha(u, QStringLiteral("BotaoVerSenhaConfirmacao"), EditConfirmarSenha, 732, 288);
    BotaoVoltarCadUsu = Contas::BotaoAcao(u, QStringLiteral("BotaoVoltarCadUsu"), QStringLiteral("&Voltar"), 24, 440, 190, 44);
    BotaoCancelar = Contas::BotaoAcao(u, QStringLiteral("BotaoCancelar"), QStringLiteral("&Cancelar"), 300, 440, 190, 44);
    botaoConcluirCadastro = Contas::BotaoAcao(u, QStringLiteral("botaoConcluirCadastro"), QStringLiteral("&Concluir cadastro"), 576, 440,
                                              190, 44);
    SetTag(botaoConcluirCadastro, 0);

    Contas::NavegarComTeclado({EditCNPJ, EditCPF, EditUF, EditEMAIL, EditCIDADE, EditDDDTelefone, EditTelefone, EditDDDCelular,
                               EditCelular, EditEmailUsuario});
    Contas::EscNaoFecha(this);
    // For handlers without arguments, run inside Ui::Guarded. MostrarPagina takes the page to
    // open, so those buttons are connected with their own lambdas.
    auto ligar = [this](QPushButton *b, void (TFREGISTRO::*acao)()) {
        connect(b, &QPushButton::clicked, this, [this, acao] { Ui::Guarded([this, acao] { (this->*acao)(); }); });
    };
    connect(BotaoBemVindoAnvancar, &QPushButton::clicked, this, [this] { MostrarPagina(TabSheetCadastroEmpresa); });
    connect(RadioButtonSouCliente, &QRadioButton::clicked, this, [this] { HabilitarCnpj(); });
    connect(RadioButtonSouRepresentante, &QRadioButton::clicked, this, [this] { HabilitarCnpj(); });
    // textChanged also fires when the program changes the text, not only when the user types.
    connect(EditCNPJ, &QLineEdit::textChanged, this, [this] { EditCNPJChange(); });
    ligar(botaoCNPJ, &TFREGISTRO::botaoCNPJClick);
    ligar(BotaoAvancarCadEmp, &TFREGISTRO::BotaoAvancarCadEmpClick);
    connect(BotaoVoltarCadEmp, &QPushButton::clicked, this, [this] { MostrarPagina(TabSheetBemVindo); });
    connect(EditCPF, &QLineEdit::textChanged, this, [this] { EditCPFChange(); });
    ligar(BotaoCPF, &TFREGISTRO::BotaoCPFClick);
    ligar(botaoConcluirCadastro, &TFREGISTRO::botaoConcluirCadastroClick);
    connect(BotaoVoltarCadUsu, &QPushButton::clicked, this, [this] { MostrarPagina(TabSheetCadastroEmpresa); });
    // Cancelling gives the rejected result, while a finished sign-up or "Login" leaves with mrOk,
    // so the caller can tell them apart.
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFREGISTRO::~TFREGISTRO() = default;

void TFREGISTRO::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show made by the program starts the sign-up again. A restore by the window system is
    // spontaneous and must not throw the user back to the welcome page.
    if (!e->spontaneous()) FormShow();
}

void TFREGISTRO::FormShow()
{
    MostrarPagina(TabSheetBemVindo);
    BotaoBemVindoAnvancar->setFocus();
}

// The page is made current first and reset afterwards. The reset happens on every visit, so
// "Voltar" from the user page also empties the company fields and the company has to be looked up
// again.
void TFREGISTRO::MostrarPagina(QWidget *aPagina)
{
    PageControl->setCurrentWidget(aPagina);
    if (aPagina == TabSheetCadastroEmpresa) TabSheetCadastroEmpresaShow();
    if (aPagina == TabSheetCadastroUsuario) TabSheetCadastroUsuarioShow();
}

// EditCNPJ is left out on purpose of the list's use: clearing or hiding these widgets must not
// touch the number the look-up is made with. The list is built on each call and owns nothing.
std::vector<QWidget *> TFREGISTRO::CamposEmpresa() const
{
    std::vector<QWidget *> campos{EditRAZAOSOCIAL, EditIE,         EditCIDADE,  EditUF,   EditDDDTelefone,
                                  EditTelefone,    EditDDDCelular, EditCelular, EditEMAIL};
    campos.insert(campos.end(), FRotulosEmpresa.begin(), FRotulosEmpresa.end());
    return campos;
}

// EditCPF is not in the list, for the same reason as EditCNPJ in CamposEmpresa. The two buttons
// that reveal the passwords are, so they appear and vanish with their fields.
std::vector<QWidget *> TFREGISTRO::CamposUsuario() const
{
    std::vector<QWidget *> campos{EditNome, EditEmailUsuario, editSenha, EditConfirmarSenha, BotaoVerSenha, BotaoVerSenhaConfirmacao};
    campos.insert(campos.end(), FRotulosUsuario.begin(), FRotulosUsuario.end());
    return campos;
}

// Used for the URL segment and for the public look-up, where the mask's dots, slash and dash have
// no place.
QString TFREGISTRO::DigitosCnpj() const { return ExtraiNumeros(EditCNPJ->Text(), true); }

void TFREGISTRO::TabSheetCadastroEmpresaShow()
{
    botaoCNPJ->hide();
    labelResultadoConsultaCNPJ->hide();
    labelInfoAlteracaoDados->hide();
    Esvaziar(CamposEmpresa());
    Exibir(CamposEmpresa(), false, false);
    // Only a look-up that finds the company, on the platform or in the public record, enables this
    // again.
    BotaoAvancarCadEmp->setEnabled(false);
}

void TFREGISTRO::HabilitarCnpj()
{
    EditCNPJ->setEnabled(true);
    EditCNPJ->setFocus();
}

void TFREGISTRO::EditCNPJChange()
{
    labelResultadoConsultaCNPJ->hide();
    labelInfoAlteracaoDados->hide();
    // The look-up button appears only once all 14 digits are there and the check digits agree.
    botaoCNPJ->setVisible(DocumentoValido(EditCNPJ->Text(), 14, "CNPJ"));
}

void TFREGISTRO::botaoCNPJClick()
{
    Ui::TCursorEspera espera;
    if (DocumentoValido(EditCNPJ->Text(), 14, "CNPJ")) ConsultarEmpresaPlataforma();
    else Ui::ShowMessage(QStringLiteral("CNPJ não é valido!"));
}

// Made on first use and then kept, so resource and body carry over from one call to the next. That
// is why each look-up clears the body and sets its own resource.
IRequest &TFREGISTRO::RequisicaoRegistro()
{
    if (!FRequest) FRequest = FSessao.Servicos().RequisicaoAplicacao(FSessao.UrlRegistro());
    return *FRequest;
}

// Handles its own failures: any status other than 200 or 404, and any exception from the request,
// ends in the catch below with a message and "Avançar" disabled.
void TFREGISTRO::ConsultarEmpresaPlataforma()
{
    try {
        IRequest &request = RequisicaoRegistro();
        request.ClearBody();
        request.Resource(Caminhos::RegistroClienteCnpj).AddUrlSegment(QStringLiteral("cnpj"), DigitosCnpj());
        IResponsePtr resposta = request.Get();
        switch (resposta->StatusCode()) {
        case 200:
            // With 1, BotaoAvancarCadEmpClick skips the contact checks and the user page takes
            // over the company's e-mail.
            SetTag(BotaoAvancarCadEmp, 1);
            PreencherDadosEmpresa(resposta->JSONObject());
            // Shown but not enabled: the service's data are read-only here.
            Exibir(CamposEmpresa(), true, false);
            BotaoAvancarCadEmp->setEnabled(true);
            labelResultadoConsultaCNPJ->setText(QStringLiteral("CNPJ já cadastrado no sistema.\r\nClique no botão Avançar para continuar"));
            labelResultadoConsultaCNPJ->show();
            labelInfoAlteracaoDados->show();
            BotaoAvancarCadEmp->setFocus();
            return;
        case 404:
            SetTag(BotaoAvancarCadEmp, 0);
            // Visibility is kept as it was: fields shown by an earlier look-up stay on screen,
            // locked, and on a first look-up they stay hidden until the public record fills them.
            Exibir(CamposEmpresa(), EditRAZAOSOCIAL->isVisible(), false);
            BotaoAvancarCadEmp->setEnabled(false);
            // Catches its own exceptions, so a failure there gives its own message and not the
            // platform one below.
            ConsultarEmpresaReceita();
            return;
        case 428:
            // No break is needed, as Recusa throws and control can't fall into the default case.
            Recusa(MotivoRecusa(*resposta));
        default:
            Recusa(MotivoStatus(*resposta));
        }
    } catch (...) {
        Exibir(CamposEmpresa(), EditRAZAOSOCIAL->isVisible(), false);
        BotaoAvancarCadEmp->setEnabled(false);
        Erro(QStringLiteral("Ocorreu um problema ao consultar o cadastro na plataforma.\r\nMotivo: ") +
             Ui::ExceptionMessage(std::current_exception()));
    }
}

void TFREGISTRO::PreencherDadosEmpresa(const nlohmann::json &aDados)
{
    EditRAZAOSOCIAL->setText(TextoOuVazio(aDados, "nomerazao"));
    EditIE->setText(TextoOuVazio(aDados, "ie"));
    EditCIDADE->setText(TextoOuVazio(aDados, "cidade"));
    EditUF->setText(TextoOuVazio(aDados, "uf"));
    EditDDDTelefone->SetText(TextoOuVazio(aDados, "ddd1"));
    EditTelefone->SetText(TextoOuVazio(aDados, "telefone1"));
    EditDDDCelular->SetText(TextoOuVazio(aDados, "dddcel"));
    EditCelular->SetText(TextoOuVazio(aDados, "celular"));
    EditEMAIL->setText(TextoOuVazio(aDados, "email"));
    // The first of these that is not blank replaces "email". With emailprop1 blank and emailprop2
    // filled, emailprop2 is shown; with all four blank, "email" stays.
    for (const char *membro : {"emailprop1", "emailprop2", "emailprop3", "emailprop4"}) {
        const QString email = TextoOuVazio(aDados, membro);
        if (!email.trimmed().isEmpty()) {
            EditEMAIL->setText(email);
            break;
        }
    }
}

void TFREGISTRO::ConsultarEmpresaReceita()
{
    try {
        // An empty std::function would throw when called; this gives the same path a clear cause,
        // and the catch below turns it into the message.
        if (!FConsultaReceita) throw Exception(QStringLiteral("Consulta de CNPJ indisponível."));
        const std::optional<nlohmann::json> empresa = FConsultaReceita(DigitosCnpj());
        // No record: the fields stay as the 404 branch left them and "Avançar" stays disabled.
        if (!empresa) return;
        const QString url = QStringLiteral("cnpj");
        // All values are read before any field is changed, so an exception while reading leaves no
        // half-filled form.
        const QString nome = HttpJson::Text(*empresa, "nome", url);
        const QString municipio = HttpJson::Text(*empresa, "municipio", url);
        const QString uf = HttpJson::Text(*empresa, "uf", url);
        const QString email = HttpJson::Text(*empresa, "email", url);
        const QString telefone = ExtraiNumeros(HttpJson::Text(*empresa, "telefone", url));
        labelResultadoConsultaCNPJ->hide();
        EditRAZAOSOCIAL->setText(nome);
        EditCIDADE->setText(municipio);
        EditUF->setText(uf);
        EditEMAIL->setText(email);
        // The first two digits are the area code and at most eight more the number: "1133334444"
        // becomes "11" and "33334444". Digits after the tenth are dropped, and a shorter text
        // simply gives shorter or empty parts.
        EditDDDTelefone->SetText(telefone.mid(0, 2));
        EditTelefone->SetText(telefone.mid(2, 8));
        // Open for typing, unlike the platform's data: the state registration is not among the
        // values read here, and BotaoAvancarCadEmpClick demands it from a new company.
        Exibir(CamposEmpresa(), true, true);
        BotaoAvancarCadEmp->setEnabled(true);
    } catch (...) {
        Erro(QStringLiteral("Não foi possível consultar o cadastro na receita federal."));
    }
}

void TFREGISTRO::BotaoAvancarCadEmpClick()
{
    const QString razao = EditRAZAOSOCIAL->text();
    const QString cidade = EditCIDADE->text();
    // Each row pairs a condition that must not hold with its message and field. All conditions are
    // computed before Verificar gets the list, so none may rely on an earlier row having passed.
    // Lengths are taken after trimming: "ABC LTDA" has 8 characters and fails the minimum of 10,
    // while a city of 3 letters passes.
    if (!Contas::Verificar({
            {razao.isEmpty(), QStringLiteral("O campo razão social precisa ser preenchido!"), EditRAZAOSOCIAL},
            {EditCNPJ->Text().left(2) == QStringLiteral("  "), QStringLiteral("O campo CNPJ precisa ser preenchido!"), EditCNPJ},
            {razao.trimmed().length() < 10, QStringLiteral("O campo razão social deve ser preenchido por completo!"), EditRAZAOSOCIAL, true},
            {cidade.isEmpty(), QStringLiteral("O cidade precisa ser preenchido!"), EditCIDADE},
            {cidade.trimmed().length() < 3, QStringLiteral("Verifica a cidade que foi preenchido!"), EditCIDADE, true},
            {EditUF->text().isEmpty(), QStringLiteral("O campo precisa ser preenchido!"), EditUF},
        }))
        return;
    // Asked of new companies only. The fields of a registered one are locked, so the user could
    // not correct what these checks complain about.
    if (Tag(BotaoAvancarCadEmp) != 1 &&
        !Contas::Verificar({
            {EditTelefone->Text().trimmed().isEmpty() && EditCelular->Text().trimmed().isEmpty(),
             QStringLiteral("Informe um telefone ou celular para contato!"), EditTelefone, false, false, false},
            {EditIE->text().isEmpty(), QStringLiteral("O campo \"Inscrição estadual\" precisa ser preenchido"), EditIE, false, false},
            {EditEMAIL->text().isEmpty(), QStringLiteral("O campo \"E-mail\" precisa ser preenchido!"), EditEMAIL, false, false, false},
        }))
        return;
    MostrarPagina(TabSheetCadastroUsuario);
}

void TFREGISTRO::TabSheetCadastroUsuarioShow()
{
    // Runs on each opening of the page, so names and passwords typed before a "Voltar" are gone.
    // The CPF stays.
    Esvaziar(CamposUsuario());
    Exibir(CamposUsuario(), false, false);
    botaoConcluirCadastro->setEnabled(false);
}

void TFREGISTRO::EditCPFChange()
{
    labelResultadoConsultaCPF->hide();
    BotaoCPF->setVisible(DocumentoValido(EditCPF->Text(), 11, "CPF"));
}

void TFREGISTRO::BotaoCPFClick()
{
    Ui::TCursorEspera espera;
    if (DocumentoValido(EditCPF->Text(), 11, "CPF")) ConsultarUsuarioPlataforma();
    else Ui::ShowMessage(QStringLiteral("CPF não é valido!"));
}

void TFREGISTRO::ConsultarUsuarioPlataforma()
{
    try {
        // Emptied before the request, so the data of a CPF looked up earlier can't remain under
        // the new one if this look-up fails.
        Esvaziar(CamposUsuario());
        Exibir(CamposUsuario(), false, false);
        IRequest &request = RequisicaoRegistro();
        // The request may still hold a body from a registration whose Post threw before its own
        // ClearBody.
        request.ClearBody();
        request.Resource(Caminhos::RegistroClienteUsuarios)
            .AddUrlSegment(QStringLiteral("cnpj"), DigitosCnpj())
            .AddUrlSegment(QStringLiteral("cpf"), ExtraiNumeros(EditCPF->Text(), true));
        IResponsePtr resposta = request.Get();
        if (resposta->StatusCode() == 200) {
            labelResultadoConsultaCPF->setText(QStringLiteral("CPF já registrado. Confira os seus dados de login."));
            labelResultadoConsultaCPF->show();
            // With 1 the button registers nothing; it only closes the window with mrOk, hence the
            // caption "Login".
            SetTag(botaoConcluirCadastro, 1);
            botaoConcluirCadastro->setText(QStringLiteral("Login"));
            botaoConcluirCadastro->setEnabled(true);
            PreencherDadosUsuario(resposta->JSONObject());
        } else if (resposta->StatusCode() == 404) {
            // Tag and caption are both set back, because an earlier CPF in the same visit may have
            // turned the button into "Login".
            SetTag(botaoConcluirCadastro, 0);
            botaoConcluirCadastro->setText(QStringLiteral("&Concluir cadastro"));
            Exibir(CamposUsuario(), true, true);
            botaoConcluirCadastro->setEnabled(true);
            EditNome->setFocus();
        } else {
            Recusa(MotivoStatus(*resposta));
        }
        // The first user of a known company signs in with the company's address.
        if (Tag(BotaoAvancarCadEmp) == 1 && !EditEMAIL->text().trimmed().isEmpty()) {
            // Must come after the Exibir call of the 404 branch, which enables the whole page and
            // would otherwise unlock this field again.
            EditEmailUsuario->setText(EditEMAIL->text());
            EditEmailUsuario->setEnabled(false);
        }
    } catch (...) {
        // Only enabling changes here; what was visible stays visible.
        for (QWidget *w : CamposUsuario()) w->setEnabled(false);
        Erro(QStringLiteral("Ocorreu um problema ao consultar o CPF na plataforma.\r\nMotivo: ") +
             Ui::ExceptionMessage(std::current_exception()));
    }
}

void TFREGISTRO::PreencherDadosUsuario(const nlohmann::json &aDados)
{
    EditNome->setText(TextoOuVazio(aDados, "nome"));
    EditEmailUsuario->setText(TextoOuVazio(aDados, "email"));
    // The casts give the braced list a single element type, without which it would not compile.
    // Password fields are left hidden, since a registered user has nothing to choose here.
    for (QWidget *w : {static_cast<QWidget *>(EditNome), static_cast<QWidget *>(EditEmailUsuario), FRotulosUsuario[0], FRotulosUsuario[1]}) {
        w->show();
        w->setEnabled(false);
    }
}

void TFREGISTRO::botaoConcluirCadastroClick()
{
    Contas::TReabilita reabilita(botaoConcluirCadastro);
    // Blocks a second click while the registration is under way, which could otherwise be sent
    // twice.
    botaoConcluirCadastro->setEnabled(false);
    Ui::TCursorEspera espera;
    // Tag 1 short-circuits, so RegistrarEmpresa is not called for a registered user. If it returns
    // false or throws, the window stays open with the data typed so far.
    if (Tag(botaoConcluirCadastro) == 1 || RegistrarEmpresa()) done(Ui::mrOk);
}

// False means a check failed and nothing was sent. A refusal by the platform is not a false result
// but an exception.
bool TFREGISTRO::RegistrarEmpresa()
{
    if (!Contas::Verificar(Contas::VerificacoesCadastro(EditCNPJ->Text(), EditCNPJ, EditRAZAOSOCIAL, EditNome, EditEmailUsuario,
                                                        editSenha, EditConfirmarSenha)))
        return false;
    // The ordered type writes the members in the order of the table below; the plain json type
    // would sort them by name.
    nlohmann::ordered_json corpo;
    // CNPJ, CPF and telephones go as their fields give them, not through ExtraiNumeros as in the
    // look-ups' URL segments.
    const std::pair<const char *, QString> membros[] = {
        {"cnpj", EditCNPJ->Text()},
        {"ie", EditIE->text()},
        {"razao_social", EditRAZAOSOCIAL->text()},
        {"cidade", EditCIDADE->text()},
        {"uf", EditUF->text()},
        {"ddd1", EditDDDTelefone->Text()},
        {"telefone_1", EditTelefone->Text()},
        {"ddd_cel", EditDDDCelular->Text()},
        {"celular", EditCelular->Text()},
        {"email", EditEMAIL->text()},
        {"cpf_usuario", EditCPF->Text()},
        {"nome_usuario", EditNome->text()},
        {"email_usuario", EditEmailUsuario->text()},
        {"senha", editSenha->text()},
    };
    // toStdString gives UTF-8, the encoding dump() requires; accented names in another encoding
    // would make it throw.
    for (const auto &[membro, valor] : membros) corpo[membro] = valor.toStdString();
    IRequest &request = RequisicaoRegistro();
    request.Resource(Caminhos::RegistroCliente).ContentType(QStringLiteral("application/json"))
        .AddBody(QByteArray::fromStdString(corpo.dump()));
    IResponsePtr resposta = request.Post();
    // Dropped before the status is tested, because Recusa may throw and the shared request would
    // otherwise keep a body that contains the password.
    request.ClearBody();
    // Only 201 counts as registered; even a 200 is treated as a refusal.
    if (resposta->StatusCode() != 201) Recusa(MotivoRecusa(*resposta));
    Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Usuário registrado"),
                         QStringLiteral("Registro do usuário realizado com sucesso.\r\nVerifique o seu e-mail: ") + EditEmailUsuario->text() +
                             QStringLiteral(" e siga as instruções para validar a sua conta."),
                         Ui::Btn(Ui::mbOK), Ui::mbOK});
    return true;
}
