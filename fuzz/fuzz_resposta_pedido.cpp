// Feeds arbitrary bytes, read as JSON, to the reader of the backend's answer to an order. Any input
// must end in the answer written into the order, or in Exception with the order left exactly as it
// was: never a crash, a hang or an exception of another kind.
#include "Rtl.DateTime.h"
#include "Tarvondo.EnvioDoPedido.h"
#include "Tarvondo.Pedido.Factory.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const nlohmann::json resposta = nlohmann::json::parse(data, data + size, nullptr, false);
    if (resposta.is_discarded()) return 0;

    std::unique_ptr<TPedidoDeVenda> pedido = TPedidoDeVendaFactory::Create();
    for (int codigo : {10, 20, 10}) {
        auto item = std::make_unique<TItemPedido>();
        item->SetIdProduto(TIdProduto{codigo, QString()});
        pedido->Itens().push_back(std::move(item));
    }
    const TDateTime envio = Rtl::EncodeDate(2026, 12, 12) + 0.5;
    try {
        TEnvioDoPedido::ParseRespostaProcessamento(resposta, *pedido, envio);
    } catch (const Exception &) {
        bool intacto = pedido->Status().isEmpty() && pedido->MensagemStatus().isEmpty() && pedido->MvsControle() == 0
                       && pedido->DataEnvio() == 0 && !pedido->TotaisInformados();
        for (const auto &item : pedido->Itens()) intacto = intacto && item->QuantidadeAtendida() == 0;
        if (!intacto) std::abort();
        return 0;
    }
    // Written: a control number comes with the send time and the totals.
    if (pedido->MvsControle() > 0 && (pedido->DataEnvio() != envio || !pedido->TotaisInformados())) std::abort();
    return 0;
}
