/*
 * Builds the look-up address from the host setting and the digits of the CNPJ, sends one GET and
 * hands back the JSON object, either as a copy or tied to the response. Request and response are
 * held in fields, so the last answer outlives the call until the next look-up replaces it.
 */
#include "Erp.ConsultaWebserviceReceita.h"

#include "Tarvondo.Servicos.h"
#include "U_FUNCOES.Gerais.h"

TConsultaReceitaWS::TConsultaReceitaWS(std::shared_ptr<TConfiguracoesApp> aConfiguracoes)
    : FConfiguracoes(aConfiguracoes ? std::move(aConfiguracoes) : TConfiguracoesApp::Padrao())
{
}

IConsultaReceitaWSPtr TConsultaReceitaWS::New(std::shared_ptr<TConfiguracoesApp> aConfiguracoes)
{
    return std::make_shared<TConsultaReceitaWS>(std::move(aConfiguracoes));
}

std::shared_ptr<const nlohmann::json> TConsultaReceitaWS::ConsultarCNPJ(const QString &aCNPJ, bool aClonar)
{
    // The host is read at each look-up, not in the constructor. Trimming makes a value of blanks
    // alone count as not configured.
    const QString host = FConfiguracoes->Ler(Configuracoes::HostConsultaCNPJ).trimmed();
    if (host.isEmpty())
        throw EConsultaCNPJNaoConfigurada(QStringLiteral("A consulta pública de CNPJ não está configurada: chave %1 da seção [%2] em %3.")
                            .arg(QString::fromUtf8(Configuracoes::HostConsultaCNPJ.Chave),
                                 QString::fromUtf8(Configuracoes::HostConsultaCNPJ.Secao), FConfiguracoes->Arquivo()));

    FRequest = TRequest::New();
    FRequest->BaseURL(TServicos::ComEsquema(host, QStringLiteral("https")) + QStringLiteral("/v1/cnpj/") + ExtraiNumeros(aCNPJ))
        .Timeout(TRequest::DefaultTimeout);
    FResponse = FRequest->Get();
    const int status = FResponse->StatusCode();
    if (status != 200 && status != 404) return nullptr;

    // This is a reference into FResponse, not a copy; whatever is returned must therefore copy the
    // object or hold the response.
    const nlohmann::json &objeto = FResponse->JSONObject();
    if (aClonar) return std::make_shared<const nlohmann::json>(objeto);
    // Shares the answer's life, which this look-up also keeps.
    return std::shared_ptr<const nlohmann::json>(FResponse, &objeto);
}
