#include "Infra.DBEngine.Transaction.h"

TTransactionGuard::TTransactionGuard(IDbEngine *AEngine) : FEngine(AEngine)
{
    if (!FEngine->InTransaction()) {
        FEngine->StartTx();
        FOwn = true;
    }
}

TTransactionGuard::~TTransactionGuard()
{
    if (!FOwn || FDone) return;
    // The failure that brought us here is the one to report: a failing rollback must not hide it.
    try {
        if (FEngine->InTransaction()) FEngine->RollbackTx();
    } catch (...) {
    }
}

void TTransactionGuard::Commit()
{
    if (!FOwn || FDone) return;
    FEngine->CommitTX();
    FDone = true;
}

void TTransactionGuard::Rollback()
{
    if (!FOwn || FDone) return;
    FDone = true;
    FEngine->RollbackTx();
}
