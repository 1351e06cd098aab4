/*
 * Keeps PRECOPROMOCAO in table PRO in step with the current date through two bulk updates on the
 * session's local database: one zeroes prices outside their promotion period, the other copies in
 * PRECOPROMOCAOFUTURO.
 */
#include "Tarvondo.InvalidacaoPrecoPromocao.h"

#include "Infra.QueryEngine.h"

void TInvalidacaoPrecoPromocao::Invalidar()
{
    // The AND binds to the second comparison only; a price of 0 is what both branches leave.
    TQueryEngine::New(FSessao.RepositorioLocal())
        ->Reset()
        .Add(QStringLiteral("UPDATE PRO SET"))
        .Add(QStringLiteral("PRECOPROMOCAO = 0"))
        .Add(QStringLiteral("WHERE (CURRENT_DATE < INICIOPROMOCAO ) OR (CURRENT_DATE > FINALPROMOCAO)"))
        .Add(QStringLiteral("AND PRECOPROMOCAO > 0"))
        .Exec(false);
}

void TInvalidacaoPrecoPromocao::AtivarPrecoPromocao()
{
    // Both end dates count, so a promotion that starts and ends today is active today.
    TQueryEngine::New(FSessao.RepositorioLocal())
        ->Reset()
        .Add(QStringLiteral("UPDATE PRO SET"))
        .Add(QStringLiteral("PRECOPROMOCAO = PRECOPROMOCAOFUTURO"))
        .Add(QStringLiteral("WHERE ((CURRENT_DATE >= INICIOPROMOCAO ) AND (CURRENT_DATE <= FINALPROMOCAO))"))
        .Exec(false);
}
