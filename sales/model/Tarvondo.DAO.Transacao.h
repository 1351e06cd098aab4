#pragma once
// The transaction rule of every repository operation: join the caller's transaction, or open one,
// commit it, and on any failure roll back only the one opened here and raise the failure unchanged.
#include "Infra.DBEngine.Abstract.h"

#include <type_traits>
#include <utility>

namespace Tarvondo::DAO {

template <typename F>
auto NaTransacao(TDbEngineAbstract *aEngine, F &&aOperacao) -> std::invoke_result_t<F &>
{
    bool propria = false;
    try {
        if (!aEngine->InTransaction()) {
            aEngine->StartTx();
            propria = true;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            aOperacao();
            if (propria) aEngine->CommitTX();
        } else {
            auto resultado = aOperacao();
            if (propria) aEngine->CommitTX();
            return resultado;
        }
    } catch (...) {
        if (propria) {
            // The failure that got us here is the one to report; a failed rollback must not hide it.
            try {
                if (aEngine->InTransaction()) aEngine->RollbackTx();
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace Tarvondo::DAO
