/*
 * Factory for query engines: New returns the contract, Create the same object as its abstract
 * base.
 */
#pragma once
#include "Infra.QueryEngine.Contract.h"

class TQueryEngineAbstract;

class TQueryEngine {
public:
    static IQueryEnginePtr New(TDbEngineAbstract *AConnection);
    static std::shared_ptr<TQueryEngineAbstract> Create(TDbEngineAbstract *AConnection);
};
