/*
 * Sends backend calls through one prepared request and renews the session's token when a call is
 * answered 401. Enviar, behind both Get and Post, hands a 401 to Autenticar, which posts the login
 * on a separate request. ProcessarToken then puts the new token into the shared session and into
 * this wrapper's request, so the repeat goes out with it.
 */
#include "Tarvondo.RequisicaoBackend.h"

#include "Http.Json.h"
#include "Http.Jwt.h"
#include "Infra.InfoIP.h"
#include "Infra.SysInfo.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Sessao.h"

#include <spdlog/spdlog.h>

TRequisicaoBackend::TRequisicaoBackend(TDadosSessao &aSessao, TInterrupcao aInterrupcao)
    : FSessao(aSessao), FRequest(TRequest::New()), FInterrupcao(std::move(aInterrupcao))
{
    FRequest->BaseURL(FSessao.UrlBackend());
    FRequest->TokenBearer(FSessao.Credenciais().AccessToken);
    ConfigurarCabecalhos(FSessao, *FRequest, FInterrupcao);
}

IRequisicaoBackendPtr TRequisicaoBackend::New(TDadosSessao &aSessao, TInterrupcao aInterrupcao)
{
    return std::make_shared<TRequisicaoBackend>(aSessao, std::move(aInterrupcao));
}

void TRequisicaoBackend::ConfigurarCabecalhos(TDadosSessao &aSessao, IRequest &aRequest, const TInterrupcao &aInterrupcao)
{
    QString ip = QStringLiteral("Desconhecido");
    TIPInfo info;
    // GetInfo answers true only for an address literal, so nothing else reaches the header.
    if (TMyIP::GetInfo(info, aSessao.Servicos().UrlServicoIP(), aSessao.Servicos().LimiteServicoIP(), aInterrupcao))
        ip = info.IPAddress;

    aRequest.AcceptEncoding(QStringLiteral("gzip"));
    aRequest.Timeout(30000);
    // An empty std::function is not passed on; the request is then left without an interruption
    // test.
    if (aInterrupcao) aRequest.Interruption(aInterrupcao);
    aRequest.AddHeader(QStringLiteral("X-App-Name"), QStringLiteral("Tarvondo"));
    aRequest.AddHeader(QStringLiteral("X-IP-Address"), ip);
    aRequest.AddHeader(QStringLiteral("X-Device-Name"), SystemInfo.fHostName);
    aRequest.AddHeader(QStringLiteral("X-Workspace"), QStringLiteral("001"));
    aRequest.AddHeader(QStringLiteral("X-App-Key"), aSessao.Servicos().AppKey());
    aRequest.AddHeader(QStringLiteral("X-App-Secret"), aSessao.Servicos().AppSecret());
}

// Takes the verb as a member pointer so that the repeat runs the same verb on the same FRequest,
// with whatever the caller had set on it.
IResponsePtr TRequisicaoBackend::Enviar(IResponsePtr (IRequest::*aMetodo)())
{
    FResponse = ((*FRequest).*aMetodo)();
    if (FResponse->StatusCode() == 401) {
        // One new login and one repeat: a 401 that persists, or a refused login, ends here with
        // the last 401 instead of asking again forever.
        const TCredenciais c = FSessao.Credenciais();
        if (Autenticar(c.Email, c.Senha)) FResponse = ((*FRequest).*aMetodo)();
    }
    return FResponse;
}

IResponsePtr TRequisicaoBackend::Get() { return Enviar(&IRequest::Get); }
IResponsePtr TRequisicaoBackend::Post() { return Enviar(&IRequest::Post); }

bool TRequisicaoBackend::Autenticar(const QString &aEmail, const QString &aSenha)
{
    // Trimming serves only this test: the values are posted as given. Enviar comes through here
    // too, so a 401 with blank stored credentials raises this exception.
    if (Rtl::Trim(aEmail).isEmpty() || Rtl::Trim(aSenha).isEmpty())
        throw Exception(QStringLiteral("Email e senha não informados na autenticação."));

    nlohmann::json corpo = nlohmann::json::object();
    corpo["email"] = aEmail.toStdString();
    corpo["senha"] = aSenha.toStdString();

    // A bare request, not this wrapper: a 401 to the login itself comes back as an answer and
    // cannot start another login.
    IRequestPtr login = TRequest::New();
    ConfigurarCabecalhos(FSessao, *login, FInterrupcao);
    login->BaseURL(FSessao.UrlAuthentication()).Resource(Caminhos::AutenticacaoLogin).AddBody(corpo);
    IResponsePtr resposta = login->Post();
    // Kept before the status is tested, so RespostaLogin also shows a refused login.
    FRespostaLogin = resposta;
    if (resposta->StatusCode() != 200) return false;

    ProcessarToken(HttpJson::Text(resposta->JSONObject(), "token", resposta->Url()));
    // Reached only once the token was processed; an exception there leaves the session's password
    // as it was.
    FSessao.RegistrarSenha(aSenha);
    return true;
}

void TRequisicaoBackend::ProcessarToken(const QString &aToken)
{
    // Every claim is read before anything changes, so a bad token leaves the user as it was.
    const TJwtClaims claims = TJwtClaims::Read(aToken);
    const int64_t id = claims.Integer("sub");
    const bool validado = claims.Boolean("validated_user");
    FSessao.RegistrarLogin(aToken, static_cast<int>(id), validado);
    // Without this the repeat in Enviar would still carry the token that was just refused.
    FRequest->TokenBearer(aToken);
}

QString TextoOuVazio(const nlohmann::json &o, const char *nome)
{
    const auto it = o.find(nome);
    // The type test comes before get_ref, which throws on a mismatch; a member holding null or 5
    // therefore gives an empty text.
    return it != o.end() && it->is_string() ? HttpJson::ToQString(it->get_ref<const std::string &>()) : QString();
}
