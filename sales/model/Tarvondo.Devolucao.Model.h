#pragma once
// A customer's request to give products back, a normal return or a used-part warranty claim.
#include "Rtl.DateTime.h"
#include "Tarvondo.Cliente.Model.h"
#include "Tarvondo.ItemDevolucao.Model.h"

#include <QString>
#include <memory>
#include <vector>

// Lines in insertion order; erasing a line frees it.
using TListaItensDevolucao = std::vector<std::unique_ptr<TItemDevolucao>>;

class TDevolucao {
public:
    TDevolucao() = default;
    TDevolucao(const TDevolucao &) = delete;
    TDevolucao &operator=(const TDevolucao &) = delete;
    virtual ~TDevolucao() = default;

    int Controle() const { return FControle; }
    void SetControle(int value) { FControle = value; }
    // A label of TRmaTipoDevolucao: "NORMAL" or "GARANTIA".
    const QString &TipoDevolucao() const { return FTipoDevolucao; }
    void SetTipoDevolucao(const QString &value) { FTipoDevolucao = value; }
    // A label of TRmaRegimeCliente: "0" to "4".
    const QString &RegimeCliente() const { return FRegimeCliente; }
    void SetRegimeCliente(const QString &value) { FRegimeCliente = value; }
    TDateTime DataInclusao() const { return FDataInclusao; }
    void SetDataInclusao(TDateTime value) { FDataInclusao = value; }
    TDateTime DataProcessamento() const { return FDataProcessamento; }
    void SetDataProcessamento(TDateTime value) { FDataProcessamento = value; }
    TDateTime DataEnvio() const { return FDataEnvio; }
    void SetDataEnvio(TDateTime value) { FDataEnvio = value; }
    TListaItensDevolucao &GetItens() { return FItens; }
    const TListaItensDevolucao &GetItens() const { return FItens; }
    TListaItensDevolucao &Itens() { return FItens; }
    const TListaItensDevolucao &Itens() const { return FItens; }
    // When the status was last updated, as text.
    const QString &Data_Atualizacao_Status() const { return FData_Atualizacao_Status; }
    void SetData_Atualizacao_Status(const QString &value) { FData_Atualizacao_Status = value; }
    const QString &Status() const { return FStatus; }
    void SetStatus(const QString &value) { FStatus = value; }
    const QString &MensagemStatus() const { return FMensagemStatus; }
    void SetMensagemStatus(const QString &value) { FMensagemStatus = value; }

    // The customer is shared with whoever made it: the return never frees it on its own. Exception
    // "TCliente não pode ser nulo." for none, "Cliente da devolução não pode ser alterado." for a customer of
    // another code; an object of the same code takes the place of the one held.
    const std::shared_ptr<TCliente> &Cliente() const { return FCliente; }
    void SetCliente(const std::shared_ptr<TCliente> &value);

    TItemDevolucao *ProcurarItemPorCodigoProduto(int aCodigo) const;
    bool ProdutoJaAdicionadoNaDevolucao(int aCodigo) const { return ProcurarItemPorCodigoProduto(aCodigo) != nullptr; }

private:
    int FControle = 0;
    QString FTipoDevolucao;
    QString FRegimeCliente;
    TDateTime FDataInclusao = 0;
    TDateTime FDataProcessamento = 0;
    TDateTime FDataEnvio = 0;
    TListaItensDevolucao FItens;
    QString FData_Atualizacao_Status;
    QString FStatus;
    QString FMensagemStatus;
    std::shared_ptr<TCliente> FCliente;
};
