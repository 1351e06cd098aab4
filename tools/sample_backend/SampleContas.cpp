// Accounts of the sample: passwords changed and recovered, companies and users signed up. The codes
// and links a real service would mail are written to standard error instead.
#include "SampleBackend.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <memory>
#include <mutex>

namespace Amostra {

// Used wherever a CNPJ or CPF is compared or becomes a map key or route path, so that punctuation
// makes no difference: "00.000.000/0001-00" gives "00000000000100". Text without digits gives an
// empty string, which the length checks in the routes then refuse.
QString Digitos(const QString &texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit()) d += c;
    return d;
}

namespace {

// The braces the callers pass become a JSON object because each inner pair starts with a string.
// dump() throws when a string is not valid UTF-8, so text must be UTF-8 before it gets here.
HttpReply Json(int status, const nlohmann::json &corpo) { return {status, corpo.dump(), "application/json", {}}; }
HttpReply Erro(int status, const char *texto) { return Json(status, {{"error", texto}}); }

// The text members of a JSON body; empty when the body is not an object.
std::map<std::string, std::string> Textos(const std::string &corpo)
{
    std::map<std::string, std::string> r;
    // With the last argument false a malformed body does not throw: it parses to a discarded
    // value, which is_object() refuses, so bad JSON ends as an empty map.
    const nlohmann::json j = nlohmann::json::parse(corpo, nullptr, false);
    if (!j.is_object()) return r;
    // Whole numbers are kept as text, so a CPF sent as 12345678909 reads the same as one sent in
    // quotes. Fractions, booleans, nulls and nested values are left out. The routes read the map
    // with [], which gives an empty string for a missing member, so absent and empty fields meet
    // the same checks.
    for (const auto &[k, v] : j.items())
        if (v.is_string()) r[k] = v.get<std::string>();
        else if (v.is_number_integer()) r[k] = std::to_string(v.get<long long>());
    return r;
}

std::string Codigo6()
{
    // The upper bound of bounded() is excluded: the result lies between 100000 and 999999, six
    // digits with no leading zero to lose.
    return QString::number(QRandomGenerator::global()->bounded(100000, 1000000)).toStdString();
}

// The user id in a bearer token ("sub"), 0 when there is none.
int IdDoToken(const HttpRecordedRequest &r)
{
    const std::string auth = r.Header("Authorization");
    // The payload lies between the first and the last dot: in "Bearer aaa.bbb.ccc" a is 10 and b
    // is 14, so "bbb" is taken. With a single dot a equals b, and the answer is 0.
    const auto a = auth.find('.'), b = auth.rfind('.');
    if (auth.rfind("Bearer ", 0) != 0 || a == std::string::npos || b <= a) return 0;
    // Tokens use the URL alphabet of base64 ("-" and "_" for "+" and "/"), which the default
    // decoding would not read properly.
    const QByteArray carga = QByteArray::fromBase64(QByteArray::fromStdString(auth.substr(a + 1, b - a - 1)),
                                                    QByteArray::Base64UrlEncoding);
    const nlohmann::json c = nlohmann::json::parse(carga.toStdString(), nullptr, false);
    if (!c.is_object() || !c.contains("sub")) return 0;
    // "sub" may come as text or as a whole number. Text that is not a number gives 0 through
    // toInt(), the same answer as no token, and callers must treat 0 as nobody.
    return c["sub"].is_string() ? QString::fromStdString(c["sub"].get<std::string>()).toInt()
                                : c["sub"].is_number_integer() ? c["sub"].get<int>() : 0;
}

// An account as the routes see it: the user the backend logs in, plus what only the account
// services need. An empty code means that none is pending, so both codes are cleared once used.
struct TConta {
    BackendPeer::Usuario Usuario;
    std::string Cpf;            // digits
    std::string Cnpj;           // digits of the company
    std::string CodigoRecuperacao;
    std::string CodigoConfirmacao;
};

// State shared by the account routes. Trava guards the two maps and the two counters; BaseUrl,
// AutorizacaoRegistro and AoRegistrar are set during set-up and only read afterwards, so they are
// read without it. The helper methods that change state take no lock: the handlers that call them
// already hold Trava, and a std::mutex must not be locked twice by one thread.
struct TContas {
    std::mutex Trava;
    BackendPeer &Backend;
    std::string BaseUrl;
    std::string AutorizacaoRegistro;  // the registration service's basic authentication
    std::map<std::string, TConta> Contas;  // e-mail -> account
    std::map<std::string, TEmpresa> Empresas;  // CNPJ digits -> company
    std::function<void(const TEmpresa &)> AoRegistrar;
    // Raised before use, so the first account made by NovaConta gets id 101, and the first company
    // that signs up gets code 601.
    int UltimoId = 100;
    int UltimaEmpresa = 600;

    explicit TContas(BackendPeer &b) : Backend(b), BaseUrl(b.BaseUrl()) {}

    // The one way to store a change to the user data: it updates the map, hands the user to the
    // backend that does the logins and serves the user's registration route. Changing Usuario in
    // the map alone would leave the backend with the earlier copy. The map entry comes first
    // because ServirUsuario looks the account up there.
    void Gravar(const TConta &c)
    {
        Contas[c.Usuario.Email] = c;
        Backend.AddUsuario(c.Usuario);
        ServirUsuario(c.Usuario.Email);
    }

    bool Autorizado(const HttpRecordedRequest &r) const { return r.Header("Authorization") == AutorizacaoRegistro; }

    // The registration service's routes carry the CNPJ and CPF: one route per company and per user,
    // so that any other is "not registered" (404).
    void ServirEmpresa(const std::string &cnpj)
    {
        // The route keeps only the CNPJ and looks the company up when asked. The entry must
        // already be in Empresas when a request comes, since at() throws on a missing key; nothing
        // here removes one.
        Backend.Peer().Handle("GET", "/registroTarvondo/cliente/cnpj/" + cnpj, [this, cnpj](const HttpRecordedRequest &r) {
            if (!Autorizado(r)) return Erro(401, "Não autorizado.");
            std::lock_guard trava(Trava);
            return Json(200, DadosEmpresa(Empresas.at(cnpj)));
        });
    }
    void ServirUsuario(const std::string &email)
    {
        const TConta &c = Contas.at(email);
        // Without both numbers there is no path to serve, as for a seller whose identification has
        // no "cnpj". The account itself still works.
        if (c.Cnpj.empty() || c.Cpf.empty()) return;
        // The handler captures the e-mail and not the reference c, and reads the account under the
        // lock at each request, so it answers with the current name.
        Backend.Peer().Handle("GET", "/registroTarvondo/cliente/cnpj/" + c.Cnpj + "/usuarios/" + c.Cpf,
                              [this, email](const HttpRecordedRequest &r) {
                                  if (!Autorizado(r)) return Erro(401, "Não autorizado.");
                                  std::lock_guard trava(Trava);
                                  const TConta &conta = Contas.at(email);
                                  return Json(200, {{"nome", conta.Usuario.Identificacao.value("nome", "")}, {"email", email}});
                              });
    }

    // A new user, to confirm by the link "mailed" now.
    void NovaConta(TConta c)
    {
        // Id, state and code are filled in before Gravar, which stores a copy: a code set
        // afterwards would be in the mailed link but not in the map, and the confirmation would
        // fail.
        c.Usuario.Id = ++UltimoId;
        c.Usuario.Validado = false;
        c.CodigoConfirmacao = Codigo6();
        Gravar(c);
        Carta(c, "confirm the address at " + BaseUrl + "/auth/confirmar-email?email=" +
                     QUrl::toPercentEncoding(QString::fromStdString(c.Usuario.Email)).toStdString() +
                     "&codigo=" + c.CodigoConfirmacao);
    }

    static void Carta(const TConta &c, const std::string &texto)
    {
        std::fprintf(stderr, "sample-backend: mail to %s: %s\n", c.Usuario.Email.c_str(), texto.c_str());
        std::fflush(stderr);
    }

    nlohmann::json DadosEmpresa(const TEmpresa &e) const
    {
        // Only the name, the city and the CNPJ inside the last address come from the company; the
        // rest is the same for all. The address is built from the digits because the punctuation
        // of a CNPJ includes a slash.
        return {{"nomerazao", e.Nome.toStdString()}, {"ie", "ISENTO"},       {"cidade", e.Cidade.toStdString()},
                {"uf", "SP"},                        {"ddd1", "11"},         {"telefone1", "30000000"},
                {"dddcel", ""},                      {"celular", ""},        {"email", ""},
                {"emailprop1", "compras@" + Digitos(e.Cnpj).toStdString() + ".exemplo.com.br"}};
    }

    // What "/identificarUsuario" answers for a user of a customer company.
    static nlohmann::json IdentificacaoCliente(const TEmpresa &e, const std::string &nome, const std::string &email)
    {
        // Other routes read this object back: criarUsuario copies it for the new user and answers
        // with its "razaoSocial" and "cnpj", so renaming a key here means changing it there too.
        return {{"tipoUsuario", "cliente"},      {"codigoCadastro", e.Codigo},
                {"codigoVendedor", 34},          {"nomeVendedor", "Vendedor de Exemplo"},
                {"nome", nome},                  {"email", email},
                {"cnpj", e.Cnpj.toStdString()},  {"razaoSocial", e.Nome.toStdString()},
                {"admin", true},                 {"permissoes", {{"permiteVendaVarejo", false}}}};
    }
};

}  // namespace

void ServirContas(BackendPeer &backend, const BackendPeer::Usuario &vendedor, std::vector<TEmpresa> empresas,
                  std::function<void(const TEmpresa &)> aoRegistrar)
{
    // The handlers below capture this pointer and so keep the state alive. The routes added by
    // ServirEmpresa and ServirUsuario hold a bare "this" and depend on them.
    const auto contas = std::make_shared<TContas>(backend);
    contas->AoRegistrar = std::move(aoRegistrar);
    contas->AutorizacaoRegistro = "Basic " + QByteArray("QuvaPordax:Kelp##4719!").toBase64().toStdString();
    // Each company enters the map before its route is served. Two entries with the same digits
    // would share one key, and the later would replace the earlier.
    for (const TEmpresa &e : empresas) {
        contas->Empresas[Digitos(e.Cnpj).toStdString()] = e;
        contas->ServirEmpresa(Digitos(e.Cnpj).toStdString());
    }
    TConta v;
    v.Usuario = vendedor;
    v.Cpf = "12345678909";
    // The seller's identification may lack the number; the empty default then makes Gravar skip
    // the registration route.
    v.Cnpj = Digitos(QString::fromStdString(vendedor.Identificacao.value("cnpj", ""))).toStdString();
    contas->Gravar(v);
    HttpPeer &peer = backend.Peer();

    // ---- authentication service ----
    peer.Handle("POST", "/auth/change-password", [contas](const HttpRecordedRequest &r) {
        auto c = Textos(r.Body);
        std::lock_guard trava(contas->Trava);
        const auto it = contas->Contas.find(c["email"]);
        // An unknown e-mail and a wrong password get the same answer. The end() test must come
        // first, since the iterator is read right after it.
        if (it == contas->Contas.end() || it->second.Usuario.Senha != c["senhaAtual"])
            return Erro(400, "Senha atual inválida.");
        // Outer spaces do not count towards the five characters, so "  abc  " is refused with
        // three. The password is stored as it was sent, spaces included.
        if (QString::fromStdString(c["novaSenha"]).trimmed().size() < 5)
            return Erro(400, "A nova senha deve ter ao menos 5 caracteres.");
        // Works on a copy and saves it through Gravar, so that the backend learns the new password
        // as well.
        TConta conta = it->second;
        conta.Usuario.Senha = c["novaSenha"];
        contas->Gravar(conta);
        return Json(200, {{"message", "Senha alterada."}});
    });
    peer.Handle("POST", "/auth/recoveryPassword", [contas](const HttpRecordedRequest &r) {
        auto c = Textos(r.Body);
        std::lock_guard trava(contas->Trava);
        const auto it = contas->Contas.find(c["email"]);
        if (it == contas->Contas.end()) return Erro(404, "E-mail não cadastrado.");
        // Written straight into the map, without Gravar, because the code is not part of the user
        // the backend holds. Asking again replaces the code, and only the last one mailed works.
        it->second.CodigoRecuperacao = Codigo6();
        TContas::Carta(it->second, "password recovery code " + it->second.CodigoRecuperacao);
        return Json(200, {{"message", "E-mail de recuperação enviado."}});
    });
    peer.Handle("POST", "/auth/reset-password", [contas](const HttpRecordedRequest &r) {
        auto c = Textos(r.Body);
        std::lock_guard trava(contas->Trava);
        const auto it = contas->Contas.find(c["email"]);
        // The empty() test matters: with no recovery pending, a request without "otp" would
        // otherwise compare empty with empty and match.
        if (it == contas->Contas.end() || it->second.CodigoRecuperacao.empty() || it->second.CodigoRecuperacao != c["otp"])
            return Erro(400, "Código de verificação inválido.");
        if (QString::fromStdString(c["senha"]).trimmed().size() < 5)
            return Erro(400, "A nova senha deve ter ao menos 5 caracteres.");
        TConta conta = it->second;
        conta.Usuario.Senha = c["senha"];
        // Cleared before saving, so that a code serves for one reset. A refusal for a short
        // password returns earlier and leaves the code usable.
        conta.CodigoRecuperacao.clear();
        contas->Gravar(conta);
        return Json(200, {{"message", "Senha redefinida."}});
    });
    // The link of the confirmation mail, opened in a browser.
    peer.Handle("GET", "/auth/confirmar-email", [contas](const HttpRecordedRequest &r) {
        const QUrlQuery q(QString::fromStdString(r.Query));
        // FullyDecoded undoes the encoding done for the link, "%40" back to "@"; without the exact
        // address the account would not be found. The code is digits only and needs no such
        // option.
        const std::string email = q.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).toStdString();
        const std::string codigo = q.queryItemValue(QStringLiteral("codigo")).toStdString();
        std::lock_guard trava(contas->Trava);
        const auto it = contas->Contas.find(email);
        // An empty stored code means the address is already confirmed, so opening the link a
        // second time answers 404.
        if (it == contas->Contas.end() || it->second.CodigoConfirmacao.empty() || it->second.CodigoConfirmacao != codigo)
            return HttpReply{404, "Link de confirmação inválido.", "text/plain; charset=utf-8", {}};
        TConta conta = it->second;
        conta.Usuario.Validado = true;
        conta.CodigoConfirmacao.clear();
        contas->Gravar(conta);
        return HttpReply{200, "E-mail confirmado. Entre no programa de novo.", "text/plain; charset=utf-8", {}};
    });
    peer.Handle("GET", "/tarvondo/reenviarEmailConfirmacao", [contas](const HttpRecordedRequest &r) {
        const int id = IdDoToken(r);
        std::lock_guard trava(contas->Trava);
        // Accounts are keyed by e-mail, so finding one by id takes a walk through the map. Id 0
        // stands for a missing or unreadable token and must match nobody.
        for (auto &[email, conta] : contas->Contas)
            if (conta.Usuario.Id == id && id != 0) {
                if (conta.CodigoConfirmacao.empty()) return Json(200, {{"message", "E-mail já confirmado."}});
                // Sends the code made when the account was created, not a new one, so the link of
                // the first mail keeps working too.
                TContas::Carta(conta, "confirm the address at " + contas->BaseUrl + "/auth/confirmar-email?email=" +
                                          QUrl::toPercentEncoding(QString::fromStdString(email)).toStdString() +
                                          "&codigo=" + conta.CodigoConfirmacao);
                return Json(200, {{"message", "E-mail reenviado."}});
            }
        return Erro(401, "Token inválido.");
    });

    // ---- a logged-in user adds a user of the same company ----
    peer.Handle("POST", "/tarvondo/cliente/criarUsuario", [contas](const HttpRecordedRequest &r) {
        auto c = Textos(r.Body);
        const int id = IdDoToken(r);
        std::lock_guard trava(contas->Trava);
        // Points into the map. It stays valid to the end of the handler because the lock is held
        // and a std::map does not move its entries when NovaConta inserts one.
        const TConta *criador = nullptr;
        for (const auto &[email, conta] : contas->Contas)
            if (conta.Usuario.Id == id && id != 0) criador = &conta;
        if (!criador) return Erro(401, "Token inválido.");
        if (Digitos(QString::fromStdString(c["cnpj"])).toStdString() != criador->Cnpj)
            return Erro(400, "O usuário novo deve ser da mesma empresa.");
        // The duplicate test protects existing accounts: the map is keyed by e-mail, and Gravar
        // would overwrite the entry.
        if (c["email"].find('@') == std::string::npos || contas->Contas.count(c["email"]))
            return Erro(400, "E-mail inválido ou já cadastrado.");
        if (Digitos(QString::fromStdString(c["cpf"])).size() != 11) return Erro(400, "CPF inválido.");
        if (QString::fromStdString(c["senha"]).trimmed().size() < 5) return Erro(400, "Senha muito curta.");
        TConta conta;
        conta.Usuario.Email = c["email"];
        conta.Usuario.Senha = c["senha"];
        // The new user starts with the creator's identification, and so with the same company and
        // customer code. Name, e-mail and the "admin" mark are then replaced, since those belong
        // to the person.
        conta.Usuario.Identificacao = criador->Usuario.Identificacao;
        conta.Usuario.Identificacao["nome"] = c["nome_usuario"];
        conta.Usuario.Identificacao["email"] = c["email"];
        conta.Usuario.Identificacao["admin"] = false;
        conta.Cpf = Digitos(QString::fromStdString(c["cpf"])).toStdString();
        conta.Cnpj = criador->Cnpj;
        const nlohmann::json resposta = {{"nomerazao", criador->Usuario.Identificacao.value("razaoSocial", "")},
                                         {"cnpj", criador->Usuario.Identificacao.value("cnpj", "")}};
        contas->NovaConta(conta);
        return Json(201, resposta);
    });

    // ---- registration service: basic authentication, no user token ----
    peer.Handle("POST", "/registroTarvondo/cliente", [contas](const HttpRecordedRequest &r) {
        if (!contas->Autorizado(r)) return Erro(401, "Não autorizado.");
        auto c = Textos(r.Body);
        const std::string cnpj = Digitos(QString::fromStdString(c["cnpj"])).toStdString();
        const std::string cpf = Digitos(QString::fromStdString(c["cpf_usuario"])).toStdString();
        // These checks need only the request, so they run before the lock is taken. They count
        // digits and do not compute check digits.
        if (cnpj.size() != 14) return Erro(400, "CNPJ inválido.");
        if (cpf.size() != 11) return Erro(400, "CPF inválido.");
        if (QString::fromStdString(c["razao_social"]).trimmed().size() < 10) return Erro(400, "Razão social incompleta.");
        if (QString::fromStdString(c["senha"]).trimmed().size() < 5) return Erro(400, "Senha muito curta.");
        std::lock_guard trava(contas->Trava);
        if (c["email_usuario"].find('@') == std::string::npos || contas->Contas.count(c["email_usuario"]))
            return Erro(400, "E-mail inválido ou já cadastrado.");
        // A company already known keeps its stored name and city, and the request only adds a user
        // to it. The name sent must still pass the length check above.
        auto empresa = contas->Empresas.find(cnpj);
        if (empresa == contas->Empresas.end()) {
            // Filled by position: code, CNPJ, name, city, in the order TEmpresa declares them. The
            // CNPJ keeps the form in which it was sent, while the map key is its digits.
            TEmpresa nova{++contas->UltimaEmpresa, QString::fromStdString(c["cnpj"]),
                          QString::fromStdString(c["razao_social"]).trimmed().toUpper(),
                          QString::fromStdString(c["cidade"]).trimmed().toUpper()};
            empresa = contas->Empresas.emplace(cnpj, nova).first;
            contas->ServirEmpresa(cnpj);
            // Runs with Trava held, so the callback must not do anything that waits for this lock.
            // It is called for new companies only, not for a further user of a known one.
            if (contas->AoRegistrar) contas->AoRegistrar(nova);
        }
        TConta conta;
        conta.Usuario.Email = c["email_usuario"];
        conta.Usuario.Senha = c["senha"];
        // A user who signs up here is marked "admin", unlike those added through criarUsuario.
        conta.Usuario.Identificacao = TContas::IdentificacaoCliente(empresa->second, c["nome_usuario"], c["email_usuario"]);
        conta.Cpf = cpf;
        conta.Cnpj = cnpj;
        contas->NovaConta(conta);
        return Json(201, {{"message", "Cadastro realizado."}});
    });

    // ---- public CNPJ look-up: one company that has not signed up yet ----
    peer.Handle("GET", "/v1/cnpj/44555666000181", [](const HttpRecordedRequest &) {
        // A fixed answer that uses no shared state, so it takes no lock and stays the same after
        // the company signs up.
        return Json(200, {{"status", "OK"},
                          {"nome", "NOVA AUTOPECAS EXEMPLO LTDA"},
                          {"fantasia", "NOVA AUTOPECAS EXEMPLO"},
                          {"logradouro", "RUA DA AMOSTRA"},
                          {"numero", "200"},
                          {"bairro", "CENTRO"},
                          {"cep", "01000-000"},
                          {"municipio", "CIDADE EXEMPLO"},
                          {"uf", "SP"},
                          {"telefone", "(11) 3111-2222"},
                          {"email", "contato@nova.exemplo.com.br"}});
    });
}

}  // namespace Amostra
