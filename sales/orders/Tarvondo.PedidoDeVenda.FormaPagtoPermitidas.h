#pragma once
// Which payment forms (TPP) an order may use: a customer's fixed form when it has one; otherwise the
// active forms (only those with the cash discount for a cash order) whose instalment, for the order's
// value range, reaches that range's minimum. An add-on order is judged by the order it adds to.
#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class TDadosSessao;
class TPedidoDeVenda;

struct TFormaPagamentoPermitida {
    QString Descricao;
    int Codigo = 0;  // TPP.CODIGO
};
using TFormasPagamentoLista = std::vector<TFormaPagamentoPermitida>;

class TFormasPagamentoPermitidas {
public:
    // aCondicaoPagamento: the condition that decides the cash filter in place of the order's stored one
    // (a window asks for the condition selected before it is written into the order).
    TFormasPagamentoPermitidas(TDadosSessao &aSessao, const TPedidoDeVenda &aPedido,
                               std::optional<QString> aCondicaoPagamento = std::nullopt);

    // Replaces the content with the allowed forms, in the order TPP delivers them.
    void FormasPagamentoToStringList(TFormasPagamentoLista &aStrings);
    // The same into a combo box: each item's data is its TPP code; nothing stays selected.
    void FormasPagamentoToStringList(QComboBox &aStrings);

private:
    bool CondicaoAvista() const;

    TDadosSessao &FSessao;
    const TPedidoDeVenda &FPedidoDeVenda;
    std::optional<QString> FCondicaoPagamento;
};
