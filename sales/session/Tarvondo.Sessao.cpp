/*
 * Holds the state of one run and takes a user from login to a row in the local database.
 * AcessarApp reuses a saved user whose token has not expired or signs in through EfetuarLogin;
 * both ways lead to GravarUsuario, which identifies the user at the backend when needed, compares
 * the CNPJ with the stored rows and writes USUARIO, and then to RegistrarAcesso. Password reset
 * and change post to the authentication service and end in the same login. FBancosLock guards the
 * engines and their configurations, FUsuarioLock the replacement of the user and the writing of
 * its credentials.
 */
#include "Tarvondo.Sessao.h"

#include "Erp.Crypto.h"
#include "Http.Json.h"
#include "Http.Jwt.h"
#include "Infra.DBConfig.h"
#include "Infra.QueryEngine.h"
#include "Infra.SysInfo.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Entidades.Database.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Utils.TrueTime.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using Tarvondo::DAO::P;

namespace {

const QString NomeBancoLocal = BancoLocal::Nome;

// Flags are stored in USUARIO as these two texts. They are read back by comparing with "SIM", so
// any other content counts as false.
QString SimNao(bool v) { return v ? QStringLiteral("SIM") : QStringLiteral("NAO"); }

// Lenient reads of the identification answer: a member that is missing or of another type gives
// an empty text (TextoOuVazio), 0 or false.

int InteiroOuZero(const nlohmann::json &o, const char *nome)
{
    const auto it = o.find(nome);
    // Only a JSON integer is accepted: 12 gives 12, while "12" and 12.0 give 0, which
    // PrecisaRevalidar treats as not identified.
    return it != o.end() && it->is_number_integer() ? static_cast<int>(it->get<int64_t>()) : 0;
}

bool LogicoOuFalso(const nlohmann::json &o, const char *nome)
{
    const auto it = o.find(nome);
    // The end test must come first, as the iterator may not be dereferenced when the member is
    // missing. The text "true" and the number 1 give false.
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

bool SoDigitos(const QString &s)
{
    // An empty text would pass the loop untouched, so it is refused here.
    if (s.isEmpty()) return false;
    // Compared with the ASCII range on purpose: QChar::isDigit would also accept digits of other
    // scripts, which are not valid in a JSON number.
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

// ---- TDadosEmpresa, TDadosSistema ----

QString TDadosSessao::TDadosEmpresa::LogotipoEmpresa() const
{
    // The name is joined straight to fAppPath, which therefore has to end in a separator. Area
    // "002" gives LOGOEMP002.BMP.
    if (fWorkspace == QLatin1String("001")) return SystemInfo.fAppPath + QStringLiteral("LOGOEMP.BMP");
    return SystemInfo.fAppPath + QStringLiteral("LOGOEMP%1.BMP").arg(fWorkspace);
}

TDadosSessao::TDadosSistema::TDadosSistema()
    : FNome(QStringLiteral("App: %1 - %2").arg(SystemInfo.fAppName, SystemInfo.fAppVersion)),
      FVersao(SystemInfo.fAppVersion)
{
}

QString TDadosSessao::TDadosSistema::IdentificacaoDispositivo() const
{
    return QStringLiteral("Dispositivo: %1 - %2 - %3").arg(SystemInfo.fOSVersion, SystemInfo.fHostName, SystemInfo.fUserName);
}

// ---- life cycle ----

TDadosSessao::TDadosSessao(const QString &aworkspace, std::shared_ptr<TConfiguracoesApp> aConfiguracoes)
    : fWorkspace(aworkspace),
      FEmpresa(std::make_unique<TDadosEmpresa>(aworkspace)),
      FUsuario(std::make_unique<TUsuario>()),
      FParametrosTarvondo(std::make_unique<TParametrosTarvondo>()),
      FServicos(std::move(aConfiguracoes))
{
    FDadosSistema = std::make_unique<TDadosSistema>();
}

TDadosSessao::~TDadosSessao()
{
    // The explicit resets set the order of release, which would otherwise be the reverse of the
    // declaration order in the class.
    FEmpresa.reset();
    FUsuario.reset();
    FDadosSistema.reset();
    FParametrosTarvondo.reset();
    FSessionConfigDatabase.clear();
    // The last reference to each engine: an open transaction is rolled back, the connection closed.
    FSessionDatabases.clear();
    FPDFController.reset();
    FUsuariosSalvos.reset();
    FRepositoriosEntidades.reset();
    FRequestChangePassword.reset();
}

void TDadosSessao::SetEmpresa(std::unique_ptr<TDadosEmpresa> value)
{
    // A null is ignored, here and in the other setters of this group, so the getters can return a
    // reference without a check.
    if (value) FEmpresa = std::move(value);
}

void TDadosSessao::SetUsuario(std::unique_ptr<TUsuario> value)
{
    if (!value) return;
    // The old user is freed while the lock is held, so Credenciais cannot be reading it at that
    // moment. References taken earlier from Usuario() become invalid.
    std::lock_guard guard(FUsuarioLock);
    FUsuario = std::move(value);
}

void TDadosSessao::SetDadosSistema(std::unique_ptr<TDadosSistema> value)
{
    if (value) FDadosSistema = std::move(value);
}

void TDadosSessao::SetParametrosTarvondo(std::unique_ptr<TParametrosTarvondo> value)
{
    if (value) FParametrosTarvondo = std::move(value);
}

// ---- engines, repositories, scrambler ----

IDbEngineConfigPtr TDadosSessao::ObterConfiguracaoBanco(const QString &aNome)
{
    // The caller must already hold FBancosLock. It cannot be taken here, because std::mutex is not
    // recursive and ObterBanco calls this with the lock held. The configuration is made once per
    // name and then shared by later calls.
    auto it = FSessionConfigDatabase.find(aNome);
    if (it == FSessionConfigDatabase.end()) it = FSessionConfigDatabase.emplace(aNome, BancoLocal::NovaConfiguracao(aNome)).first;
    return it->second;
}

TDbEngineAbstract *TDadosSessao::ObterBanco(const QString &aNome)
{
    // Trimming serves only the blank test; any other name is used as given, as the key of both
    // maps.
    const QString nome = Rtl::Trim(aNome).isEmpty() ? NomeBancoLocal : aNome;
    // Held while the engine is created too, so two threads asking for the same file at once get
    // one engine, not two.
    std::lock_guard guard(FBancosLock);
    auto it = FSessionDatabases.find(nome);
    if (it == FSessionDatabases.end()) {
        // A failure leaves no engine behind; the next read tries again with the stored configuration.
        std::shared_ptr<TDbEngineAbstract> engine = TDBEngineFactory::Create(ObterConfiguracaoBanco(nome));
        it = FSessionDatabases.emplace(nome, std::move(engine)).first;
    }
    // Engines leave the map only in the destructor, so the pointer stays valid for the session's
    // life; callers must not delete it.
    return it->second.get();
}

IDbEngineConfigPtr TDadosSessao::ConfiguracaoBancoLocal()
{
    std::lock_guard guard(FBancosLock);
    return ObterConfiguracaoBanco(NomeBancoLocal);
}

TDbEngineAbstract *TDadosSessao::RepositorioLocal() { return ObterBanco(NomeBancoLocal); }

IDAOEntidadesPtr TDadosSessao::DAOEntidades()
{
    // Made on first use without a lock, unlike the engines, so it relies on being called from one
    // thread.
    if (!FRepositoriosEntidades) FRepositoriosEntidades = TRepositorioFirebird::New(*this);
    return FRepositoriosEntidades;
}

QString TDadosSessao::Descriptografar(const QString &aTexto, const QString &aChave)
{
    return Erp::Descriptografar(aTexto, aChave);
}

// ---- credentials ----

TCredenciais TDadosSessao::Credenciais() const
{
    // The three values are copied under one lock, so a login or a change of user on another thread
    // cannot mix an old token with a new e-mail.
    std::lock_guard guard(FUsuarioLock);
    return {FUsuario->Email(), FUsuario->Senha(), FUsuario->AccessToken()};
}

void TDadosSessao::RegistrarLogin(const QString &aToken, int aId, bool aValidado)
{
    std::lock_guard guard(FUsuarioLock);
    FUsuario->SetAccessToken(aToken);
    FUsuario->SetId(aId);
    FUsuario->SetValidado(aValidado);
}

void TDadosSessao::RegistrarSenha(const QString &aSenha)
{
    std::lock_guard guard(FUsuarioLock);
    FUsuario->SetSenha(aSenha);
}

// ---- login ----

bool TDadosSessao::AcessarApp(const QString &aEmail, const QString &aSenha, bool aSalvarLogin,
                              const TUsuario *aUsuarioSalvo)
{
    // Set before either path, because GravarUsuario reads it to decide what to store. It also
    // stays in force for the login that follows a password change.
    FSalvarLogin = aSalvarLogin;
    // All conditions must hold, with the null test first; if one fails, the typed e-mail and
    // password go through a normal login.
    if (aUsuarioSalvo && !aUsuarioSalvo->AccessToken().isEmpty() && aUsuarioSalvo->Validado() &&
        TokenValido(aUsuarioSalvo->AccessToken())) {
        // A clone is used because the saved user belongs to its list while the session needs one
        // of its own.
        SetUsuario(aUsuarioSalvo->Clone());
        GravarUsuario();
        RegistrarAcesso();
        return true;
    }
    return EfetuarLogin(aEmail, aSenha);
}

bool TDadosSessao::EfetuarLogin(const QString &aEmail, const QString &aSenha)
{
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(*this);
    if (!requisicao->Autenticar(aEmail, aSenha)) {
        // A server in trouble is no wrong password: the user is told what the platform answered.
        if (const IResponse *r = requisicao->RespostaLogin(); r && r->StatusCode() >= 500)
            throw Exception(QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(*r)));
        // Reached for a refusal below 500 and also when there is no response object, so false does
        // not prove that a server answered.
        return false;
    }
    // Forces GravarUsuario to ask the backend again after a password login, even if the user still
    // holds valid codes from before. A saved login asks only when PrecisaRevalidar finds a reason.
    FUsuario->Permissoes().SetRevalidar(true);
    GravarUsuario();
    RegistrarAcesso();
    return true;
}

bool TDadosSessao::PrecisaRevalidar() const
{
    const TUsuario &u = *FUsuario;
    const TTipoUsuario tipo = u.Tipo().Value();
    // Identification counts as complete only with both codes non-zero and the type Cliente or
    // Vendedor, whatever the Revalidar flag says.
    if (u.CodigoCadastro() == 0 || u.CodigoVendedor() == 0 ||
        (tipo != TTipoUsuario::Cliente && tipo != TTipoUsuario::Vendedor))
        return true;
    return u.Permissoes().Revalidar();
}

void TDadosSessao::IdentificarUsuario()
{
    const QString falha = QStringLiteral("Não foi possível identificar o tipo de usuário.");
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(*this);
    requisicao->Request().Resource(Caminhos::IdentificarUsuario);
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() != 200) throw Exception(falha);

    const nlohmann::json &o = resposta->JSONObject();
    TUsuario &u = *FUsuario;
    u.SetTipo(TLabelledEnum<TTipoUsuario>(TextoOuVazio(o, "tipoUsuario")));
    u.SetCodigoCadastro(InteiroOuZero(o, "codigoCadastro"));
    u.SetCodigoVendedor(InteiroOuZero(o, "codigoVendedor"));
    u.SetNomeVendedor(TextoOuVazio(o, "nomeVendedor"));
    {
        // Only the e-mail is set under the lock, as it is the one field written here that
        // Credenciais copies for other threads.
        std::lock_guard guard(FUsuarioLock);
        u.SetEmail(TextoOuVazio(o, "email"));
    }
    u.SetNome(TextoOuVazio(o, "nome"));
    u.SetCnpj(TextoOuVazio(o, "cnpj"));
    u.SetRazaoSocial(TextoOuVazio(o, "razaoSocial"));
    u.SetAdmin(LogicoOuFalso(o, "admin"));
    // The permissions are optional in the answer: a missing or malformed "permissoes" denies
    // retail orders without failing the identification.
    const auto permissoes = o.find("permissoes");
    u.Permissoes().SetPermitePedidoVarejo(permissoes != o.end() && permissoes->is_object() &&
                                          LogicoOuFalso(*permissoes, "permiteVendaVarejo"));
    // Cleared before the check below, which would otherwise see the flag and always raise. What
    // remains tested is the codes and the type: an answer without "codigoVendedor" leaves 0 and is
    // refused.
    u.Permissoes().SetRevalidar(false);
    if (PrecisaRevalidar()) throw Exception(falha);
}

void TDadosSessao::GravarUsuario()
{
    // Must run before the credentials are copied, since identification may replace the e-mail, and
    // that is the key by which the row is matched below.
    if (PrecisaRevalidar()) IdentificarUsuario();
    const TCredenciais c = Credenciais();
    TUsuario &u = *FUsuario;

    IQueryEnginePtr q = TQueryEngine::New(RepositorioLocal());
    q->Reset().Add(QStringLiteral("SELECT CNPJ FROM USUARIO"));
    q->Open();
    TDataSet &ds = q->DataSet();
    // An empty table lets anyone through, so the first user stored ties the installation to a
    // CNPJ. The comparison is exact text, so differing punctuation counts as a different CNPJ.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString cnpj = ds.FieldByName(QStringLiteral("CNPJ")).AsString();
        if (cnpj != u.Cnpj())
            throw Exception(QStringLiteral("Usuário %1(Cnpj: %2) não pode acessar esta instalação do aplicativo.\r\n"
                                           "O aplicativo foi instalado e configurado para o CNPJ: %3")
                                .arg(u.Nome(), u.Cnpj(), cnpj));
    }

    // Updates the row with the same e-mail or inserts a new one. ACEITOU_TERMOS is left out of the
    // column list so that an update keeps the earlier acceptance, and RETURNING brings it back for
    // the user object.
    q->Reset()
        .Add(QStringLiteral("UPDATE OR INSERT INTO USUARIO"))
        .Add(QStringLiteral("(CODIGO_CADASTRO, CODIGO_VENDEDOR, NOME_VENDEDOR, EMAIL, SENHA, SENHA_CRIPT, NOME_USUARIO, "
                            "LOGIN_SALVO, TIPO_USUARIO, CNPJ, RAZAO_SOCIAL, TOKEN, PERMITIRVENDAVAREJOTARVONDO, VALIDADO)"))
        .Add(QStringLiteral("VALUES (:codigo_cadastro, :codigo_vendedor, :nome_vendedor, :email, :senha, :senha_cript, "
                            ":nome_usuario, :login_salvo, :tipo_usuario, :cnpj, :razao_social, :token, "
                            ":permitirvendavarejotarvondo, :validado)"))
        .Add(QStringLiteral("MATCHING (EMAIL)"))
        .Add(QStringLiteral("RETURNING ACEITOU_TERMOS;"));
    P(*q, "codigo_cadastro").SetAsInteger(u.CodigoCadastro());
    P(*q, "codigo_vendedor").SetAsInteger(u.CodigoVendedor());
    P(*q, "nome_vendedor").SetAsString(u.NomeVendedor());
    P(*q, "email").SetAsString(c.Email);
    P(*q, "tipo_usuario").SetAsString(u.Tipo().Label());
    P(*q, "nome_usuario").SetAsString(u.Nome());
    P(*q, "cnpj").SetAsString(u.Cnpj());
    P(*q, "razao_social").SetAsString(u.RazaoSocial());
    // Marked even when the password is stored empty; ObterUsuariosSalvos relies on this to know
    // that the text has to be unscrambled.
    P(*q, "senha_cript").SetAsString(QStringLiteral("SIM"));
    if (FSalvarLogin) {
        // Without a key nothing can be scrambled: the password is then not kept at all.
        const QString chave = ChaveCriptografia();
        P(*q, "senha").SetAsString(chave.isEmpty() ? QString() : Erp::Criptografar(c.Senha, chave));
        P(*q, "login_salvo").SetAsString(QStringLiteral("SIM"));
        P(*q, "token").SetAsString(c.AccessToken);
    } else {
        // Empty texts are written rather than skipping the columns, so the password and token of
        // an earlier saved login are wiped from the row.
        P(*q, "senha").SetAsString(QString());
        P(*q, "login_salvo").SetAsString(QStringLiteral("NAO"));
        P(*q, "token").SetAsString(QString());
    }
    P(*q, "permitirvendavarejotarvondo").SetAsString(SimNao(u.Permissoes().PermitePedidoVarejo()));
    P(*q, "validado").SetAsString(SimNao(u.Validado()));
    // The next line reads the returned row from the data set, so this call passes true;
    // AtualizarUltimoAcesso, whose statement returns nothing, passes false.
    q->Exec(true);
    u.SetAceitouTermos(q->DataSet().FieldByName(QStringLiteral("ACEITOU_TERMOS")).AsString() == QLatin1String("SIM"));

    // ULT_ACESSO is left as it was when UpdateTime returns false.
    if (TTrueTime::UpdateTime()) AtualizarUltimoAcesso();
}

void TDadosSessao::RegistrarAcesso()
{
    try {
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(*this);
        requisicao->Request().Resource(Caminhos::RegistrarAcesso);
        // The response is not looked at, so a refused record is treated like an accepted one.
        requisicao->Get();
    } catch (const std::exception &) {
        // The access record never fails a login.
    }
}

bool TDadosSessao::TokenValido(const QString &aToken)
{
    const auto exp = TJwtClaims::Read(aToken).Expiration();
    // A token without an expiry cannot be judged here and counts as expired, which leads
    // AcessarApp to a normal login.
    if (!exp) return false;
    // The claim is in seconds since the epoch, hence the division. With an expiry of 1700000000
    // the token is good at 1699999999.5 and no longer at 1700000000, by this machine's clock.
    const double agora = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return agora < *exp;
}

void TDadosSessao::AtualizarUltimoAcesso()
{
    IQueryEnginePtr q = TQueryEngine::New(RepositorioLocal());
    // There is no WHERE clause, so the stamp goes into every row of PAR. The time is the
    // database's own, not one passed in from the program.
    q->Reset().Add(QStringLiteral("UPDATE PAR SET")).Add(QStringLiteral("ULT_ACESSO = CURRENT_TIMESTAMP;"));
    q->Exec(false);
}

const TUsuariosSalvos &TDadosSessao::ObterUsuariosSalvos()
{
    if (!FUsuariosSalvos) FUsuariosSalvos = std::make_unique<TUsuariosSalvos>();
    IQueryEnginePtr q = TQueryEngine::New(RepositorioLocal());
    q->Reset().Add(QStringLiteral("SELECT * FROM USUARIO"));
    q->Open();
    TDataSet &ds = q->DataSet();
    const QString chave = ChaveCriptografia();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto campo = [&](const char *nome) -> TField & { return ds.FieldByName(QString::fromLatin1(nome)); };
        auto u = std::make_unique<TUsuario>();
        u->SetId(campo("ID").AsInteger());
        u->SetCodigoCadastro(campo("CODIGO_CADASTRO").AsInteger());
        u->SetCodigoVendedor(campo("CODIGO_VENDEDOR").AsInteger());
        u->SetNomeVendedor(campo("NOME_VENDEDOR").AsString());
        u->SetEmail(campo("EMAIL").AsString());
        const QString senha = campo("SENHA").AsString();
        // SENHA_CRIPT tells how the text was stored; a row not marked "SIM" is taken as it stands.
        u->SetSenha(campo("SENHA_CRIPT").AsString() == QLatin1String("SIM") ? Erp::Descriptografar(senha, chave) : senha);
        u->SetNome(campo("NOME_USUARIO").AsString());
        u->SetSalvarLogin(campo("LOGIN_SALVO").AsString() == QLatin1String("SIM"));
        u->SetAccessToken(campo("TOKEN").AsString());
        u->SetTipo(TLabelledEnum<TTipoUsuario>(campo("TIPO_USUARIO").AsString()));
        u->SetCnpj(campo("CNPJ").AsString());
        u->SetRazaoSocial(campo("RAZAO_SOCIAL").AsString());
        u->SetAceitouTermos(campo("ACEITOU_TERMOS").AsString() == QLatin1String("SIM"));
        const QString varejo = campo("PERMITIRVENDAVAREJOTARVONDO").AsString();
        u->Permissoes().SetPermitePedidoVarejo(varejo == QLatin1String("SIM"));
        // An empty column means the permission was never stored, which differs from "NAO". The
        // flag then makes PrecisaRevalidar true for this user, so the backend is asked before it
        // is written again.
        u->Permissoes().SetRevalidar(varejo.isEmpty());
        u->SetValidado(campo("VALIDADO").AsString() == QLatin1String("SIM"));
        // Copied out while u still holds the user, because the next line moves it into the list.
        const QString email = u->Email();
        FUsuariosSalvos->push_back({email, std::move(u)});
    }
    // A later call may move the entries as the vector grows, so references to them do not last;
    // the users live on the heap and keep their addresses.
    return *FUsuariosSalvos;
}

// ---- password reset and change ----

IRequest &TDadosSessao::ObterRequisicaoAutenticacao()
{
    // Built once and reused by both password calls, so the address and keys are those read at the
    // first one.
    if (!FRequestChangePassword) FRequestChangePassword = FServicos.RequisicaoAplicacao(UrlAuthentication());
    return *FRequestChangePassword;
}

bool TDadosSessao::TrocarSenha(const QString &aRecurso, const QByteArray &aCorpo, const QString &aEmail,
                               const QString &aSenhaNova)
{
    IRequest &request = ObterRequisicaoAutenticacao();
    request.Resource(aRecurso).ContentType(QStringLiteral("application/json")).AddBody(aCorpo);
    IResponsePtr resposta = request.Post();
    // The result is that of the login, so false can come back although the server has already
    // changed the password.
    if (resposta->StatusCode() == 200) return EfetuarLogin(aEmail, aSenhaNova);

    throw Exception(QStringLiteral("Resposta da plataforma: %1").arg(MotivoRecusa(*resposta)));
}

bool TDadosSessao::ResetarSenhaUsuario(const QString &aEmail, const QString &aSenha, const QString &aToken)
{
    // The code goes into the body as a bare number: only digits may get there.
    if (!SoDigitos(aToken)) throw Exception(QStringLiteral("O código de verificação deve conter apenas números."));
    // dump() quotes and escapes the e-mail and password, so a quotation mark in a password cannot
    // break the body. The code is joined on without quotes: 123456 ends the body with
    // "otp":123456.
    std::string corpo = "{\"email\":" + nlohmann::json(aEmail.toStdString()).dump() +
                        ",\"senha\":" + nlohmann::json(aSenha.toStdString()).dump() +
                        ",\"otp\":" + aToken.toStdString() + "}";
    return TrocarSenha(Caminhos::AutenticacaoResetPassword, QByteArray::fromStdString(corpo), aEmail, aSenha);
}

bool TDadosSessao::AlterarSenhaUsuario(const QString &aEmail, const QString &aSenhaAtual, const QString &aNovaSenha)
{
    nlohmann::json corpo = nlohmann::json::object();
    corpo["email"] = aEmail.toStdString();
    corpo["senhaAtual"] = aSenhaAtual.toStdString();
    corpo["novaSenha"] = aNovaSenha.toStdString();
    // The new password is passed on as well, because TrocarSenha signs in with it after a
    // successful change.
    return TrocarSenha(Caminhos::AutenticacaoChangePassword, QByteArray::fromStdString(corpo.dump()), aEmail,
                       aNovaSenha);
}
