/*
 * Builds the JSON body of a return, posts it and applies a 200 answer to the same object in
 * memory. A return that already has a sending date is refused before anything is built. The flag
 * podeTerChegado runs from the post to the error wrapper, so the text of a failure can tell
 * whether the backend may already hold the return. The dates are set last, after the answer has
 * been read.
 */
#include "Tarvondo.EnvioDaDevolucao.h"

#include "Http.Json.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Pedido.Falhas.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.RespostaPlataforma.h"
#include "Tarvondo.Sessao.h"

namespace {

const QString Recurso = QStringLiteral("/rma/autorizacao");

}  // namespace

bool TEnvioDaDevolucao::Enviar(TDevolucao &aDevolucao)
{
    if (aDevolucao.DataEnvio() > 0) throw Exception(QStringLiteral("Devolução já enviada anteriormente."));

    // Member order is part of the request.
    nlohmann::ordered_json corpo;
    // A return without a client goes out with code 0 instead of failing here.
    corpo["clienteCodigo"] = aDevolucao.Cliente() ? aDevolucao.Cliente()->IdCliente().Codigo : 0;
    corpo["crtCliente"] = aDevolucao.RegimeCliente().toInt();
    corpo["vendedorCodigo"] = FSessao.Usuario().CodigoVendedor();
    corpo["tipoDevolucao"] = aDevolucao.TipoDevolucao().toStdString();
    corpo["numeroSolicitacao"] = aDevolucao.Controle();
    // Only the day is sent, year first: 5 March 2024 goes out as "2024-03-05".
    corpo["dataSolicitacao"] = Rtl::ToQDate(aDevolucao.DataInclusao()).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    nlohmann::ordered_json itens = nlohmann::ordered_json::array();
    for (const auto &linha : aDevolucao.Itens()) {
        nlohmann::ordered_json i;
        i["proCodigo"] = linha->ProCodigo();
        i["quantidade"] = linha->Qtde();
        itens.push_back(std::move(i));
    }
    corpo["itens"] = std::move(itens);

    // Set once the backend may hold the request although no answer said so.
    bool podeTerChegado = false;
    // The flag is captured by reference, so the text depends on its value when the failure is
    // caught, not when the lambda is made.
    const auto falha = [&podeTerChegado](const QString &aMotivo) {
        QString texto = QStringLiteral("Não foi possível enviar a devolução. ") + aMotivo;
        if (podeTerChegado)
            texto = ComPonto(texto) + QStringLiteral(" A devolução pode ter sido recebida pela plataforma: confira com a "
                                                     "distribuidora antes de enviá-la de novo.");
        return Exception(texto);
    };
    try {
        // One instant, taken before the post, serves the parser and both dates, so they agree
        // however long the answer takes.
        const TDateTime momento = Rtl::Now();
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        IRequest &request = requisicao->Request();
        request.Timeout(60000);
        request.Resource(Recurso);
        request.ContentType(QStringLiteral("application/json"));
        request.AddBody(QString::fromStdString(corpo.dump()));
        IResponsePtr resposta = PostarRegistrandoEnvio(*requisicao, podeTerChegado);
        if (resposta->StatusCode() != 200) {
            // The platform's own reason of a refusal when it gives one, else the status text.
            aDevolucao.SetMensagemStatus(MotivoRecusa(*resposta));
            return false;
        }
        // From here a failure to read or apply the answer carries the warning that the return may
        // have been received.
        podeTerChegado = true;
        ParseRespostaProcessamento(resposta->JSONObject(), aDevolucao, momento);
        aDevolucao.SetDataEnvio(momento);
        aDevolucao.SetDataProcessamento(momento);
        return true;
    } catch (const Exception &e) {
        throw falha(e.Message());
    } catch (const std::exception &e) {
        throw falha(QString::fromUtf8(e.what()));
    }
}
