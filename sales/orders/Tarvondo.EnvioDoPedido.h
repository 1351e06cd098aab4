#pragma once
// Sends a finished order to the backend as the order text file and writes the answer into the
// order (ERP control number, status, processed totals, messages, quantities served). Keeps the
// send counter and the first-send time of PAR. It does not store the order.
#include "Ecommerce.ArquivoPedidoWeb.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relogio.h"

#include <QString>
#include <nlohmann/json.hpp>

class TDadosSessao;

class TEnvioDoPedido {
public:
    explicit TEnvioDoPedido(TDadosSessao &aSessao, TRelogio aRelogio = RelogioDoSistema());

    // True when the backend accepted the order: synchronously with a control number, or queued
    // with a protocol number. A non-200 answer gives false and its status text in MensagemStatus.
    // Refusals before the request are raised as they are; anything from the request on is raised
    // with "Não foi possível enviar o pedido. " before it.
    bool Enviar(TPedidoDeVenda &aPedido);

    // Reads every key of the processing answer with its type before the order changes; a missing
    // key or one of another type raises and leaves the order as it was.
    static void ParseRespostaProcessamento(const nlohmann::json &aResposta, TPedidoDeVenda &aPedido,
                                           TDateTime aDataEnvio);

    // True while PAR holds no first-send time.
    bool PrimeiroEnvio();

    // "r" + the seller code padded to 3 (a longer one cut to its first 3) + the send number with at
    // least seven digits + ".PED".
    static QString NomeArquivoEnvio(int aCodigoVendedor, int aNumeroEnvio);

    // The next send number of PAR.ULT_ENV in one statement; the order files and the credit-sheet
    // requests share it, so no two files get one number.
    static int ProximoNumeroEnvio(TDadosSessao &aSessao);

    // Fills the order file with the order: header, then one item per line, as the backend reads them.
    static void PreencherArquivo(IArquivoPedidoWeb &aArquivo, const TPedidoDeVenda &aPedido, const QString &aWorkspace,
                                 int aCodigoVendedor, int aCodigoTipoPagamento);

private:
    void VerificarPrecosAtualizados(const TPedidoDeVenda &aPedido);
    // The request and its answer; aPodeTerChegado is set once the backend may hold the order.
    bool Postar(TPedidoDeVenda &aPedido, TArquivoPedidoWeb &aArquivo, const QString &aNomeArquivo, bool &aPodeTerChegado);
    void MarcarPrimeiroEnvio();

    TDadosSessao &FSessao;
    TRelogio FRelogio;
};
