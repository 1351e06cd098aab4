#pragma once
// The distributor's backend on 127.0.0.1 for the sales program's tests, over an HttpPeer: the
// authentication service ("/auth/login" issues JWTs for the users it knows), the backend's
// "/tarvondo/identificarUsuario" and "/tarvondo/registrarAcesso" (bearer token required), and the
// public IP service ("/json"). Every other route is scripted through Peer().
#include "HttpPeer.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

class BackendPeer {
public:
    struct Usuario {
        std::string Email;
        std::string Senha;
        int Id = 0;
        bool Validado = true;
        long long SegundosToken = 3600;
        // The answer of "/identificarUsuario" for this user.
        nlohmann::json Identificacao;
    };

    BackendPeer();
    HttpPeer &Peer() { return FPeer; }
    // "http://127.0.0.1:<port>": the host setting of every service.
    std::string BaseUrl() const { return FPeer.BaseUrl(); }

    void AddUsuario(const Usuario &u);
    // A token the backend accepts for a known user, as if issued by an earlier login.
    std::string EmitirToken(const std::string &email, long long segundosAteExpirar);
    // Tokens issued so far are refused (401) from now on.
    void RevogarTokens();
    // Makes the backend answer 401 to every bearer token, also new ones.
    void SetRecusarTodosTokens(bool v);
    void SetRespostaIP(const HttpReply &r);
    // Requests received for METHOD PATH.
    int Contar(const std::string &method, const std::string &path) const;
    std::vector<HttpRecordedRequest> Pedidos(const std::string &method, const std::string &path) const;
    std::string UltimoToken() const;

    // A user the tests use as they like: a seller of CNPJ 11.222.333/0001-81.
    static Usuario Vendedor(const std::string &email = "ana@loja.com.br", const std::string &senha = "s3nha");

private:
    bool TokenValido(const HttpRecordedRequest &r, std::string *email = nullptr) const;
    std::string Emitir(const Usuario &u, long long segundos);  // with FMutex held

    HttpPeer FPeer;
    mutable std::mutex FMutex;
    std::map<std::string, Usuario> FUsuarios;
    std::map<std::string, std::string> FTokens;  // token -> e-mail
    std::set<std::string> FRevogados;
    bool FRecusarTodos = false;
    std::string FUltimoToken;
    HttpReply FRespostaIP;
};
