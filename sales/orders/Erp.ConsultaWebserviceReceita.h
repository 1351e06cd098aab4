#pragma once
// The client of the public CNPJ look-up: GET "/v1/cnpj/<digits>" on the host of the settings,
// without the backend's token or headers. The answer is the service's JSON object ("nome",
// "fantasia", "logradouro", "numero", "bairro", "cep", "municipio", "uf", "telefone", "email",
// "status").
#include "Http.Request.h"
#include "Infra.Configuracoes.h"
#include "Rtl.Exception.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

namespace Configuracoes {
// Host of the public CNPJ look-up (HTTPS unless the value names its scheme); empty: no look-up.
inline constexpr TConfiguracao HostConsultaCNPJ{"Servicos", "ConsultaCNPJ", ""};
}  // namespace Configuracoes

// The host setting is empty; the message names the setting and the file.
class EConsultaCNPJNaoConfigurada : public Exception { using Exception::Exception; };

class IConsultaReceitaWS {
public:
    virtual ~IConsultaReceitaWS() = default;
    // Only the digits of aCNPJ are sent. A 200 or 404 answer gives its body object (the service
    // describes a refusal in it): a copy of its own with aClonar, else the answer's object, kept
    // while this look-up lives. Any other status gives null. Transport failures raise; a body that
    // is not an object raises EHttpReply; an empty host setting raises EConsultaCNPJNaoConfigurada.
    virtual std::shared_ptr<const nlohmann::json> ConsultarCNPJ(const QString &aCNPJ, bool aClonar) = 0;
};
using IConsultaReceitaWSPtr = std::shared_ptr<IConsultaReceitaWS>;

class TConsultaReceitaWS : public IConsultaReceitaWS {
public:
    // Without a settings store the program's own is read.
    explicit TConsultaReceitaWS(std::shared_ptr<TConfiguracoesApp> aConfiguracoes = nullptr);
    static IConsultaReceitaWSPtr New(std::shared_ptr<TConfiguracoesApp> aConfiguracoes = nullptr);

    std::shared_ptr<const nlohmann::json> ConsultarCNPJ(const QString &aCNPJ, bool aClonar) override;

private:
    std::shared_ptr<TConfiguracoesApp> FConfiguracoes;
    IRequestPtr FRequest;
    IResponsePtr FResponse;
};
