/*
 * Registers a further user under the company of the session's user. The company's CNPJ and name
 * are read-only and filled from the session at each show by the program; the remaining fields are
 * typed. BotaoCadastrarClick runs the checks, has _CadastrarUsuarioEmpresa post the data and
 * closes the dialog only after a 201 answer. The company data in that answer is written back to
 * the two read-only fields.
 */
#include "Tarvondo_Registro_Usuario.h"

#include "EditVyr.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Contas.Campos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.EditMask.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>

namespace {
// Lays out 14 digits in groups of 2, 3, 3, 4 and 2, so 12345678000195 reads 12.345.678/0001-95.
// The backslashes mark the character after them as a literal.
const QString MascaraCNPJ = QStringLiteral("99\\.999\\.999\\/9999\\-99;1; ");

}  // namespace

TFTarvondo_Registro_Usuario::TFTarvondo_Registro_Usuario(QWidget *aOwner, TDadosSessao &aSessao)
    : QDialog(aOwner), FSessao(aSessao)
{
    setWindowFlag(Qt::FramelessWindowHint);
    Contas::PrepararJanela(this, QStringLiteral("FTarvondo_Registro_Usuario"), QStringLiteral("Tarvondo - Registro"), 815, 503,
                           QStringLiteral("Tarvondo"));

    PageControl = Ui::Place(Ui::Make<QTabWidget>(this, QStringLiteral("PageControl")), 0, 50, 815, 453);
    const QFont fonte = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);
    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 14);
    fonteTitulo.setBold(true);

    TabSheetDados = Ui::Make<QWidget>(PageControl, QStringLiteral("TabSheetDados"));
    PageControl->addTab(TabSheetDados, QStringLiteral("Dados"));
    Ui::Caption(TabSheetDados, QStringLiteral("labelTituloDados"), QStringLiteral("Registro Usuário"), 24, 12, fonteTitulo);
    // The texts carry accents, as in "Razão Social", and are read as UTF-8; read as Latin-1, the
    // "ã" would turn into two characters. The names are plain ASCII, where both readings agree.
    auto rotulo = [&](const char *nome, const char *texto, int left, int top) {
        Ui::Caption(TabSheetDados, QString::fromLatin1(nome), QString::fromUtf8(texto), left, top, fonte);
    };
    EditCNPJ = Contas::CampoMascarado(TabSheetDados, QStringLiteral("EditCNPJ"), tmCNPJ, QStringLiteral("CNPJ"), fonte, 24, 76, 180);
    // Set after the field is created, so that this mask is the one in force from here on.
    EditCNPJ->SetEditMask(MascaraCNPJ);
    EditCNPJ->setReadOnly(true);
    rotulo("labelRazaoSocial", "Razão Social", 220, 56);
    EditRazaoSocial = Contas::Campo(TabSheetDados, QStringLiteral("EditRazaoSocial"), 40, 220, 76, 560);
    EditRazaoSocial->setReadOnly(true);
    Contas::CaixaDasLetras(EditRazaoSocial, true);
    EditCPF = Contas::CampoMascarado(TabSheetDados, QStringLiteral("EditCPF"), tmCPF, QStringLiteral("CPF"), fonte, 24, 132, 180);
    rotulo("labelNome", "Nome", 220, 112);
    EditNome = Contas::Campo(TabSheetDados, QStringLiteral("EditNome"), 40, 220, 132, 560);
    EditNome->setPlaceholderText(QStringLiteral("Informe nome"));
    rotulo("labelEmail", "E-mail:", 24, 168);
    EditEmailUsuario = Contas::Campo(TabSheetDados, QStringLiteral("EditEmailUsuario"), 32767, 24, 188, 776);
    EditEmailUsuario->setPlaceholderText(QStringLiteral("informe um e-mail válido"));
    Contas::CaixaDasLetras(EditEmailUsuario, false);
    Contas::PintarFundo(EditEmailUsuario, Ui::Color(clInfoBk));
    // Lets eventFilter see when the focus leaves this field, which is when the address is checked.
    EditEmailUsuario->installEventFilter(this);
    rotulo("labelSenha", "Senha", 24, 224);
    editSenha = Contas::CampoSenha(TabSheetDados, QStringLiteral("editSenha"), QStringLiteral("Informe sua  senha"), 24, 244, 340);
    Contas::BotaoVerSenha(TabSheetDados, QStringLiteral("BotaoVerSenha"), editSenha, 366, 244);
    rotulo("labelConfirmarSenha", "Confirmar Senha", 420, 224);
    EditConfirmarSenha = Contas::CampoSenha(TabSheetDados, QStringLiteral("EditConfirmarSenha"), QStringLiteral("Confirmar senha"),
                                            420, 244, 340);
    Contas::BotaoVerSenha(TabSheetDados, QStringLiteral("BotaoVerSenhaConfirmacao"), EditConfirmarSenha, 762, 244);
    BOTAOLIMPAR = Contas::BotaoAcao(TabSheetDados, QStringLiteral("BOTAOLIMPAR"), QStringLiteral("&Limpar"), 24, 360, 150, 40);
    BotaoCancelar = Contas::BotaoAcao(TabSheetDados, QStringLiteral("BotaoCancelar"), QStringLiteral("&Cancelar"), 480, 360, 150, 40);
    BotaoCadastrar = Contas::BotaoAcao(TabSheetDados, QStringLiteral("BotaoCadastrar"), QStringLiteral("&Cadastrar"), 640, 360, 150, 40);

    TabSheetUsuariosCadastrado = Ui::Make<QWidget>(PageControl, QStringLiteral("TabSheetUsuariosCadastrado"));
    PageControl->addTab(TabSheetUsuariosCadastrado, QStringLiteral("Usuários Cadastrados"));
    Ui::Caption(TabSheetUsuariosCadastrado, QStringLiteral("labelTituloUsuarios"), QStringLiteral("Usuários Cadastrados"), 24, 12, fonteTitulo);
    GridUsuarios = Ui::Place(Ui::Make<QTableView>(TabSheetUsuariosCadastrado, QStringLiteral("GridUsuarios")), 24, 50, 766, 296);
    BotaoDesativarUsuario = Contas::BotaoAcao(TabSheetUsuariosCadastrado, QStringLiteral("BotaoDesativarUsuario"),
                                              QStringLiteral("&Desativar"), 640, 360, 150, 40);

    Contas::NavegarComTeclado({EditCNPJ, EditCPF, EditEmailUsuario, editSenha, EditConfirmarSenha});
    Contas::EscNaoFecha(this);
    // Connected only after both tabs are in place: QTabWidget already emits currentChanged when
    // its first tab is added, and at that moment EditRazaoSocial did not exist yet.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TabSheetDados) EditRazaoSocial->setFocus();
    });
    // Enter in a field must not empty the form or close it: only "Cadastrar" answers it.
    BotaoCadastrar->setDefault(true);
    connect(BOTAOLIMPAR, &QPushButton::clicked, this, [this] { LimparDados(); });
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotaoDesativarUsuario, &QPushButton::clicked, this, &QDialog::reject);
    // Guarded because the request and the building of its body can throw, and an exception must
    // not leave a Qt slot.
    connect(BotaoCadastrar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoCadastrarClick(); }); });
}

void TFTarvondo_Registro_Usuario::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show asked for by the program reloads the company fields. A restore by the window
    // system leaves the form, and what the user typed, as it was.
    if (!e->spontaneous()) FormShow();
}

void TFTarvondo_Registro_Usuario::FormShow()
{
    // The user's CNPJ is kept as digits; the field shows it through its mask.
    const QString cnpj = FSessao.Usuario().Cnpj();
    // The text is laid out with the mask belonging to tmCNPJ and then handed to a field that runs
    // on MascaraCNPJ, so a change of layout in one has to be matched in the other.
    const Ui::TEditMask digitos = Ui::TEditMask::Parse(TEditVyr::MascaraDoTipo(tmCNPJ));
    EditCNPJ->SetEditText(digitos.EditTextOf(cnpj));
    EditRazaoSocial->setText(FSessao.Usuario().RazaoSocial());
    // The field belongs to the first tab; with the second one in front it is hidden, and the
    // handler of currentChanged gives it the focus later.
    if (PageControl->currentWidget() == TabSheetDados) EditRazaoSocial->setFocus();
}

bool TFTarvondo_Registro_Usuario::eventFilter(QObject *o, QEvent *e)
{
    // The address is checked once, on leaving the field, and not at each key. The event still goes
    // on to the base class, so the focus change completes.
    if (o == EditEmailUsuario && e->type() == QEvent::FocusOut) Ui::Guarded([this] { EditEmailUsuarioExit(); });
    return QDialog::eventFilter(o, e);
}

void TFTarvondo_Registro_Usuario::EditEmailUsuarioExit() { Contas::VerificarEmailAoSair(EditEmailUsuario); }

// The CNPJ and the company name are left in place, since they come from the session and the user
// cannot type them again.
void TFTarvondo_Registro_Usuario::LimparDados()
{
    for (QLineEdit *e : {EditNome, EditEmailUsuario, editSenha, EditConfirmarSenha}) e->clear();
    EditRazaoSocial->setFocus();
}

void TFTarvondo_Registro_Usuario::BotaoCadastrarClick()
{
    // The checks come before any request; when one fails, the dialog stays open with everything
    // that was typed.
    if (!Contas::Verificar(Contas::VerificacoesCadastro(EditCNPJ->Text(), EditCNPJ, EditRazaoSocial, EditNome, EditEmailUsuario,
                                                        editSenha, EditConfirmarSenha)))
        return;
    // By the time this is false the backend's reason has already been shown, so no second message
    // is needed and the fields stay filled for a correction.
    if (!_CadastrarUsuarioEmpresa()) return;
    Ui::ShowMessage(QStringLiteral("Dados gravado com sucesso..."));
    // FormShow refreshes only the company fields, so the passwords are emptied here, before
    // closing; otherwise they would still be there if the same dialog were shown again.
    LimparDados();
    accept();
}

bool TFTarvondo_Registro_Usuario::_CadastrarUsuarioEmpresa()
{
    Ui::TCursorEspera espera;
    // Keeps the keys in the order written here, where plain nlohmann::json would sort them and put
    // cnpj before cpf. toStdString gives UTF-8, which dump() requires: it throws on invalid bytes.
    nlohmann::ordered_json corpo;
    corpo["cpf"] = EditCPF->Text().toStdString();
    corpo["cnpj"] = EditCNPJ->Text().toStdString();
    corpo["nome_usuario"] = EditNome->text().toStdString();
    corpo["email"] = EditEmailUsuario->text().toStdString();
    corpo["senha"] = editSenha->text().toStdString();
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(Caminhos::ClienteCriarUsuario).ContentType(QStringLiteral("application/json"))
        .AddBody(QByteArray::fromStdString(corpo.dump()));
    IResponsePtr resposta = requisicao->Post();
    // Only 201 (Created) is success; any other status, even 200, takes the error path and leaves
    // the dialog open.
    if (resposta->StatusCode() != 201) {
        // The backend's reason, so that the user can correct the data.
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(*resposta)),
                             Ui::Btn(Ui::mbOK), Ui::mbOK});
        return false;
    }
    const QByteArray &bytes = resposta->RawBytes();
    // The final false turns parse exceptions off: a body that is not JSON gives a discarded value,
    // which fails is_object() and is replaced by an empty object. The user exists in the backend
    // by now, so an unreadable body must not make the registration look failed.
    const nlohmann::json dados = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    _AtualizarClienteDadosEmpresa(dados.is_object() ? dados : nlohmann::json::object());
    return true;
}

// May be called with an empty object, so both keys can be absent. Only the fields change: the
// session keeps its own values, and the next FormShow writes those back.
void TFTarvondo_Registro_Usuario::_AtualizarClienteDadosEmpresa(const nlohmann::json &aDados)
{
    EditRazaoSocial->setText(TextoOuVazio(aDados, "nomerazao"));
    EditCNPJ->SetText(TextoOuVazio(aDados, "cnpj"));
}
