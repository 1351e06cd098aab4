/*
 * Splits the release of a reservation into a backend call that throws when refused and a local
 * update that knows nothing of that answer, so a caller must run them in that order to keep the
 * REP row unchanged on a refusal.
 */
#include "Tarvondo.ReservaProduto.Baixa.h"

#include "Infra.QueryEngine.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"

#include <nlohmann/json.hpp>

void BaixarReservaNaPlataforma(TDadosSessao &aSessao, int aControle, int aVenCodigo, const QString &aPrefixoFalha)
{
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(aSessao);
    nlohmann::json corpo = nlohmann::json::object();
    corpo["controle"] = aControle;
    corpo["venCodigo"] = aVenCodigo;
    requisicao->Request().Resource(Caminhos::ReservaProdutoBaixar).AddBody(corpo);
    IResponsePtr resposta = requisicao->Post();
    if (resposta->StatusCode() != 200) throw Exception(aPrefixoFalha + MotivoDaPlataforma(*resposta));
}

void MarcarReservaBaixada(TDadosSessao &aSessao, int aControle)
{
    IQueryEnginePtr q = TQueryEngine::New(aSessao.RepositorioLocal());
    // CONTROLE alone picks the row, whatever its present status, so a second run for the same
    // number just writes the same value again.
    q->Reset()
        .Add(QStringLiteral("UPDATE REP SET "))
        .Add(QStringLiteral("STATUS = :status"))
        .Add(QStringLiteral("WHERE CONTROLE = :controle"));
    q->Params().ParamByName(QStringLiteral("status")).SetAsString(QStringLiteral("BAIXADO"));
    q->Params().ParamByName(QStringLiteral("controle")).SetAsInteger(aControle);
    q->Exec(false);
}
