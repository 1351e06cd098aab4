#pragma once
// The wrapper of every call to the distributor's backend: its request already carries the backend
// base address, the user's bearer token, gzip, a 30-second time-out and the six common headers. An
// answer 401 logs the session user in again once and repeats the request once; when that login is
// refused, or the repeat is answered 401 again, the caller gets that 401.
#include "Http.Request.h"
#include "Tarvondo.MotivoRecusa.h"

#include <QString>
#include <functional>
#include <memory>

class TDadosSessao;

// A member of a JSON object as text: empty when it is missing or not a text.
QString TextoOuVazio(const nlohmann::json &o, const char *nome);

class IRequisicaoBackend {
public:
    virtual ~IRequisicaoBackend() = default;
    virtual IRequest &Request() = 0;
    virtual IResponsePtr Get() = 0;
    virtual IResponsePtr Post() = 0;
    virtual bool Autenticar(const QString &aEmail, const QString &aSenha) = 0;
    virtual void SetProcOnAuthenticate(std::function<void()> aProc) = 0;
    // The answer of the last login, null before any: a refused login and a failing server look
    // alike to Autenticar's caller otherwise.
    virtual const IResponse *RespostaLogin() const = 0;
};
using IRequisicaoBackendPtr = std::shared_ptr<IRequisicaoBackend>;

class TRequisicaoBackend : public IRequisicaoBackend {
public:
    // Asked during every call the wrapper makes: true stops it with EHttpInterrupted. How a thread
    // that is told to end stops a wrapper's calls, the IP look-ups and a new login included.
    using TInterrupcao = std::function<bool()>;

    // Looks the public IP address up once (see ConfigurarCabecalhos).
    explicit TRequisicaoBackend(TDadosSessao &aSessao, TInterrupcao aInterrupcao = {});
    static IRequisicaoBackendPtr New(TDadosSessao &aSessao, TInterrupcao aInterrupcao = {});

    IRequest &Request() override { return *FRequest; }
    IResponsePtr Get() override;
    IResponsePtr Post() override;
    // Posts e-mail and password to the authentication service's "/login"; on 200 the token and its
    // claims go into the session user and the token becomes this request's bearer token.
    bool Autenticar(const QString &aEmail, const QString &aSenha) override;
    void SetProcOnAuthenticate(std::function<void()> aProc) override { FProcOnAuthenticate = std::move(aProc); }
    const IResponse *RespostaLogin() const override { return FRespostaLogin.get(); }

    // Accept-Encoding gzip, time-out 30000 ms and the common headers, in their order; the IP header
    // holds the address of a look-up (the last answer while the service rests after a failure), or
    // "Desconhecido". The interruption reaches the look-up and the request.
    static void ConfigurarCabecalhos(TDadosSessao &aSessao, IRequest &aRequest, const TInterrupcao &aInterrupcao = {});

private:
    IResponsePtr Enviar(IResponsePtr (IRequest::*aMetodo)());
    void ProcessarToken(const QString &aToken);

    TDadosSessao &FSessao;
    IRequestPtr FRequest;
    IResponsePtr FResponse;
    IResponsePtr FRespostaLogin;
    std::function<void()> FProcOnAuthenticate;
    TInterrupcao FInterrupcao;
};
