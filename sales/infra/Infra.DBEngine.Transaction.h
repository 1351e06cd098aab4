#pragma once
// The transaction of one unit of work. The guard joins the engine's open transaction, or starts
// one of its own; Commit() commits only its own. One of its own that is still open when the guard
// goes (an exception on the way, or no Commit) is rolled back. The caller's transaction is never
// committed nor rolled back here.
//
//     TTransactionGuard tx(engine);
//     ... statements ...
//     tx.Commit();
#include "Infra.DBEngine.Contract.h"

class TTransactionGuard {
public:
    explicit TTransactionGuard(IDbEngine *AEngine);  // starts one when none is open
    ~TTransactionGuard();                            // rolls back its own when still open; never throws
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;

    void Commit();    // its own: committed (a failure leaves it for the destructor); a joined one: nothing
    void Rollback();  // its own: rolled back now; a joined one: nothing
    bool Own() const { return FOwn; }

private:
    IDbEngine *FEngine;
    bool FOwn = false;
    bool FDone = false;
};
