// Feeds arbitrary bytes, read as JSON, to the reader of the return-authorisation answer. Any input must
// end in details applied or in Exception: never a crash or an exception of another kind. Every detail
// read hangs under its line's key and carries no local key of its own.
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.EnvioDaDevolucao.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const nlohmann::json resposta = nlohmann::json::parse(data, data + size, nullptr, false);
    if (resposta.is_discarded()) return 0;
    TDevolucao d;
    for (int produto : {1, 2, 1}) {
        auto l = std::make_unique<TItemDevolucao>();
        l->SetProCodigo(produto);
        l->SetControle(static_cast<int>(d.Itens().size()) + 10);
        d.Itens().push_back(std::move(l));
    }
    try {
        TEnvioDaDevolucao::ParseRespostaProcessamento(resposta, d, 46000.5);
    } catch (const Exception &) {
        return 0;
    }
    if (d.DataEnvio() != 46000.5) abort();
    if (!d.Itens()[2]->Detalhes().empty()) abort();  // a product's details go to its first line
    for (const auto &l : d.Itens())
        for (const auto &a : l->Detalhes())
            if (a->Csdi_Controle() != l->Controle() || a->Controle() != 0 || a->EmpCodigo() != 0) abort();
    return 0;
}
