#pragma once
// The transaction rule of every repository operation: join the caller's transaction, or open one,
// commit it, and on any failure roll back only the one opened here and raise the failure unchanged.
#include "Infra.DBEngine.Abstract.h"
#include "Infra.DBEngine.Transaction.h"

#include <type_traits>
#include <utility>

namespace Tarvondo::DAO {

template <typename F>
auto NaTransacao(TDbEngineAbstract *aEngine, F &&aOperacao) -> std::invoke_result_t<F &>
{
    TTransactionGuard transacao(aEngine);
    if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
        aOperacao();
        transacao.Commit();
    } else {
        auto resultado = aOperacao();
        transacao.Commit();
        return resultado;
    }
}

}  // namespace Tarvondo::DAO
