#include "Tarvondo.EnvioDaDevolucao.h"

#include "Http.Json.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"

namespace {

const QString Recurso = QStringLiteral("/rma/autorizacao");

}  // namespace

bool TEnvioDaDevolucao::Enviar(TDevolucao &aDevolucao)
{
    if (aDevolucao.DataEnvio() > 0) throw Exception(QStringLiteral("Devolução já enviada anteriormente."));

    // Member order is part of the request.
    nlohmann::ordered_json corpo;
    corpo["clienteCodigo"] = aDevolucao.Cliente() ? aDevolucao.Cliente()->IdCliente().Codigo : 0;
    corpo["crtCliente"] = aDevolucao.RegimeCliente().toInt();
    corpo["vendedorCodigo"] = FSessao.Usuario().CodigoVendedor();
    corpo["tipoDevolucao"] = aDevolucao.TipoDevolucao().toStdString();
    corpo["numeroSolicitacao"] = aDevolucao.Controle();
    corpo["dataSolicitacao"] = Rtl::ToQDate(aDevolucao.DataInclusao()).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    nlohmann::ordered_json itens = nlohmann::ordered_json::array();
    for (const auto &linha : aDevolucao.Itens()) {
        nlohmann::ordered_json i;
        i["proCodigo"] = linha->ProCodigo();
        i["quantidade"] = linha->Qtde();
        itens.push_back(std::move(i));
    }
    corpo["itens"] = std::move(itens);

    try {
        const TDateTime momento = Rtl::Now();
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        IRequest &request = requisicao->Request();
        request.Timeout(60000);
        request.Resource(Recurso);
        request.ContentType(QStringLiteral("application/json"));
        request.AddBody(QString::fromStdString(corpo.dump()));
        IResponsePtr resposta = requisicao->Post();
        if (resposta->StatusCode() != 200) {
            aDevolucao.SetMensagemStatus(resposta->StatusText());
            return false;
        }
        ParseRespostaProcessamento(resposta->JSONObject(), aDevolucao, momento);
        aDevolucao.SetDataEnvio(momento);
        aDevolucao.SetDataProcessamento(momento);
        return true;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Não foi possível enviar a devolução. ") + e.Message());
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Não foi possível enviar a devolução. ") + QString::fromUtf8(e.what()));
    }
}
