/*
 * Asks the backend for the status of one order, then writes it to the PED row and to the order
 * object, in that sequence. The reply is read and checked in full before the first write. A
 * cancelled order gets a second update with a message for the user.
 */
#include "Tarvondo.AtualizacaoPedido.h"

#include "Http.Json.h"
#include "Infra.QueryEngine.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Pedido.Falhas.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"

using Tarvondo::DAO::P;

void TAtualizacaoStatusPedido::Atualizar(TPedidoDeVenda &aPedido)
{
    if (aPedido.MvsControle() == 0) return;
    // The whole exchange runs inside this callback, so that a failure in the request, the reply or
    // the SQL gets the order's number in its text. The returns inside leave the callback, and
    // nothing follows it.
    ComPrefixo(QStringLiteral("Não foi possível atualizar o pedido %1 - Motivo: ").arg(aPedido.IdPedido().NumeroPedido), [&] {
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        requisicao->Request()
            .Resource(Caminhos::PedidoStatus)
            .ResourceSuffix(Caminhos::SufixoStatus)
            .AddUrlSegment(QStringLiteral("pedidoId"), QString::number(aPedido.MvsControle()));
        IResponsePtr resposta = requisicao->Get();
        if (resposta->StatusCode() != 200) return;

        const nlohmann::json &json = resposta->JSONObject();
        // The fields are all read before anything is stored, so a reply that fails here leaves row
        // and object as they were.
        const int64_t mvscontrole = HttpJson::Integer(json, "mvscontrole", resposta->Url());
        const QString status = HttpJson::Text(json, "status", resposta->Url());
        const QString dataAtualizacao = HttpJson::Text(json, "dataAtualizacaoStatus", resposta->Url());
        HttpJson::Integer(json, "notaFiscal", resposta->Url());
        // An answer about another order says nothing about this one: writing its status here would
        // show the user another order's state.
        if (mvscontrole <= 0 || mvscontrole != aPedido.MvsControle()) return;

        IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
        q->Reset()
            .Add(QStringLiteral("UPDATE PED SET"))
            .Add(QStringLiteral("PED_STATUS = :status,"))
            .Add(QStringLiteral("DATA_ATUALIZACAO_STATUS = :dataAtualizacao"))
            .Add(QStringLiteral("WHERE PED.CONTROLE = :controle"));
        P(*q, "status").SetAsString(status);
        P(*q, "dataAtualizacao").SetAsString(dataAtualizacao);
        // Two keys are in play: MvsControle identifies the order to the backend,
        // IdPedido().Controle the local row.
        P(*q, "controle").SetAsInteger(aPedido.IdPedido().Controle);
        q->Exec(false);
        // The object follows the row: if the update raises, it still shows the old status.
        aPedido.SetStatus(status);
        aPedido.SetDataAtualizacaoStatus(dataAtualizacao);

        // The comparison is exact, case included. With another status the MSG_STATUS column and
        // the object's message keep what they had.
        if (status == QStringLiteral("Cancelado")) {
            aPedido.SetMensagemStatus(QStringLiteral("Pedido cancelado"));
            q->Reset()
                .Add(QStringLiteral("UPDATE PED SET"))
                .Add(QStringLiteral("MSG_STATUS = :msg_status"))
                .Add(QStringLiteral("WHERE PED.CONTROLE = :controle"));
            P(*q, "msg_status").SetAsString(aPedido.MensagemStatus());
            P(*q, "controle").SetAsInteger(aPedido.IdPedido().Controle);
            q->Exec(false);
        }
    });
}
