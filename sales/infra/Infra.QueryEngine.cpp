/*
 * Picks the Firebird engine in one place, so callers need no knowledge of the concrete class.
 */
#include "Infra.QueryEngine.h"

#include "Infra.QueryEngine.FireDAC.h"

IQueryEnginePtr TQueryEngine::New(TDbEngineAbstract *AConnection) { return Create(AConnection); }

std::shared_ptr<TQueryEngineAbstract> TQueryEngine::Create(TDbEngineAbstract *AConnection)
{
    return std::make_shared<TQueryEngineFireDAC>(AConnection);
}
