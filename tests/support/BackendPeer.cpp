/*
 * Scripts an HTTP peer with a login, two routes behind a bearer token and an IP lookup. The
 * constructor registers the routes; a login that matches a user in FUsuarios goes through Emitir,
 * which records the token in FTokens, and TokenValido later maps that token back to the user's
 * e-mail. FMutex guards the users, tokens and replies shared by the route handlers and the test's
 * setters. A user has to be added before a login or EmitirToken can give it a token.
 */
#include "BackendPeer.h"

#include "JwtIssuer.h"

#include <QDateTime>

namespace {

HttpReply Json(int status, const nlohmann::json &body) { return {status, body.dump(), "application/json", {}}; }

}  // namespace

// Only builds the value: a login with it gets 401 until AddUsuario has received it. Its Id, 77,
// ends up in the token as the text "77".
BackendPeer::Usuario BackendPeer::Vendedor(const std::string &email, const std::string &senha)
{
    Usuario u;
    u.Email = email;
    u.Senha = senha;
    u.Id = 77;
    u.Identificacao = {{"tipoUsuario", "vendedor"},   {"codigoCadastro", 1200},         {"codigoVendedor", 34},
                       {"nomeVendedor", "Ana Souza"}, {"nome", "Ana"},                  {"email", email},
                       {"cnpj", "11.222.333/0001-81"}, {"razaoSocial", "Auto Peças Ltda"}, {"admin", false},
                       {"permissoes", {{"permiteVendaVarejo", true}}}};
    return u;
}

BackendPeer::BackendPeer()
{
    FRespostaIP = Json(200, {{"status", "success"}, {"country", "Brasil"}, {"query", "203.0.113.7"}});
    // FRespostaIP is read at each request, so SetRespostaIP takes effect from the next one on.
    FPeer.Handle("GET", "/json", [this](const HttpRecordedRequest &) {
        std::lock_guard lock(FMutex);
        return FRespostaIP;
    });
    FPeer.Handle("POST", "/auth/login", [this](const HttpRecordedRequest &r) {
        // With exceptions turned off, a malformed body gives a discarded value, which is no object
        // and so ends in the 401 below. A missing field defaults to null, which is no string, and
        // ends there too.
        const nlohmann::json body = nlohmann::json::parse(r.Body, nullptr, false);
        std::lock_guard lock(FMutex);
        if (body.is_object() && body.value("email", nlohmann::json()).is_string() &&
            body.value("senha", nlohmann::json()).is_string()) {
            const auto it = FUsuarios.find(body["email"].get<std::string>());
            if (it != FUsuarios.end() && it->second.Senha == body["senha"].get<std::string>()) {
                return Json(200, {{"token", Emitir(it->second, it->second.SegundosToken)}});
            }
        }
        return Json(401, {{"error", "Credenciais inválidas"}});
    });
    FPeer.Handle("GET", "/tarvondo/identificarUsuario", [this](const HttpRecordedRequest &r) {
        std::string email;
        if (!TokenValido(r, &email)) return Json(401, {{"error", "token"}});
        // Locked only after TokenValido returns, because that takes the same non-recursive mutex;
        // locking earlier would deadlock.
        std::lock_guard lock(FMutex);
        return Json(200, FUsuarios[email].Identificacao);
    });
    FPeer.Handle("GET", "/tarvondo/registrarAcesso", [this](const HttpRecordedRequest &r) {
        if (!TokenValido(r)) return Json(401, {{"error", "token"}});
        return HttpReply{200, "", "text/plain", {}};
    });
}

// Decides from the peer's own records, without decoding the token. `email` is written only on
// success and may be null.
bool BackendPeer::TokenValido(const HttpRecordedRequest &r, std::string *email) const
{
    const std::string auth = r.Header("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string token = auth.substr(prefix.size());
    std::lock_guard lock(FMutex);
    if (FRecusarTodos || FRevogados.count(token)) return false;
    const auto it = FTokens.find(token);
    if (it == FTokens.end()) return false;
    if (email) *email = it->second;
    return true;
}

std::string BackendPeer::Emitir(const Usuario &u, long long segundos)
{
    const long long agora = QDateTime::currentSecsSinceEpoch();
    // "jti" keeps every token distinct, so revoking old ones spares the new.
    const std::string token = TestJwt::Emitir({{"sub", std::to_string(u.Id)},
                                               {"validated_user", u.Validado},
                                               {"exp", agora + segundos},
                                               {"jti", FTokens.size() + 1}});
    // Nothing erases entries here, not even a revocation, so the size used for "jti" keeps
    // growing: 1, 2, 3.
    FTokens[token] = u.Email;
    FUltimoToken = token;
    return token;
}

std::string BackendPeer::EmitirToken(const std::string &email, long long segundosAteExpirar)
{
    std::lock_guard lock(FMutex);
    // An unknown e-mail makes at() throw std::out_of_range instead of creating an empty user.
    return Emitir(FUsuarios.at(email), segundosAteExpirar);
}

void BackendPeer::AddUsuario(const Usuario &u)
{
    std::lock_guard lock(FMutex);
    // A second user with the same e-mail replaces the first; tokens already issued then identify
    // the new one.
    FUsuarios[u.Email] = u;
}

void BackendPeer::RevogarTokens()
{
    std::lock_guard lock(FMutex);
    for (const auto &t : FTokens) FRevogados.insert(t.first);
}

void BackendPeer::SetRecusarTodosTokens(bool v)
{
    std::lock_guard lock(FMutex);
    FRecusarTodos = v;
}

void BackendPeer::SetRespostaIP(const HttpReply &r)
{
    std::lock_guard lock(FMutex);
    FRespostaIP = r;
}

std::vector<HttpRecordedRequest> BackendPeer::Pedidos(const std::string &method, const std::string &path) const
{
    std::vector<HttpRecordedRequest> r;
    // Needs no FMutex: only the peer's own record of requests is read.
    for (const auto &p : FPeer.Requests())
        if (p.Method == method && p.Path == path) r.push_back(p);
    return r;
}

int BackendPeer::Contar(const std::string &method, const std::string &path) const
{
    return static_cast<int>(Pedidos(method, path).size());
}

std::string BackendPeer::UltimoToken() const
{
    std::lock_guard lock(FMutex);
    return FUltimoToken;
}
