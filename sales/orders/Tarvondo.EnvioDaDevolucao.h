#pragma once
// Sends one return request for authorisation and applies the backend's answer to the return in memory:
// the sending dates and, per product, the sales the goods may come back against. Storing is the caller's.
#include "Rtl.DateTime.h"

#include <nlohmann/json.hpp>

class TDadosSessao;
class TDevolucao;

class TEnvioDaDevolucao {
public:
    explicit TEnvioDaDevolucao(TDadosSessao &aSessao) : FSessao(aSessao) {}

    // True when the backend answered 200; otherwise false with the status text in MensagemStatus.
    // "Devolução já enviada anteriormente." for a sent return, before anything is sent; any other failure
    // as "Não foi possível enviar a devolução. " + the reason.
    bool Enviar(TDevolucao &aDevolucao);
    // Details of products not on the return are skipped; the first line of a product takes all of its.
    static void ParseRespostaProcessamento(const nlohmann::json &aResposta, TDevolucao &aDevolucao, TDateTime aDataEnvio);

private:
    TDadosSessao &FSessao;
};
