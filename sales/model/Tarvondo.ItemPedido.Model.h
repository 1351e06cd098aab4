#pragma once
// One line of a sales order, with its totals computed on every read.
#include "Rtl.DateTime.h"
#include "Tarvondo.Produto.Model.h"

#include <QString>
#include <memory>

class TItemPedido {
public:
    TItemPedido() = default;
    TItemPedido(const TItemPedido &) = delete;
    TItemPedido &operator=(const TItemPedido &) = delete;
    virtual ~TItemPedido() = default;

    const TIdProduto &IdProduto() const { return FIdProduto; }
    void SetIdProduto(const TIdProduto &value) { FIdProduto = value; }
    double Quantidade() const { return FQuantidade; }
    void SetQuantidade(double value) { FQuantidade = value; }
    double PrecoTabela() const { return FPrecoTabela; }
    void SetPrecoTabela(double value) { FPrecoTabela = value; }
    double PrecoUnitario() const { return FPrecoUnitario; }
    void SetPrecoUnitario(double value) { FPrecoUnitario = value; }
    bool AceitaSimilar() const { return FAceitaSimilar; }
    void SetAceitaSimilar(bool value) { FAceitaSimilar = value; }
    const QString &NumeroPedidoExterno() const { return FNumeroPedidoExterno; }
    void SetNumeroPedidoExterno(const QString &value) { FNumeroPedidoExterno = value; }
    double QuantidadeAtendida() const { return FQuantidadeAtendida; }
    void SetQuantidadeAtendida(double value) { FQuantidadeAtendida = value; }
    bool PrecoPromocional() const { return FPrecoPromocional; }
    void SetPrecoPromocional(bool value) { FPrecoPromocional = value; }
    bool PrecoCustomizado() const { return FPrecoCustomizado; }
    void SetPrecoCustomizado(bool value) { FPrecoCustomizado = value; }
    TDateTime DataPedido() const { return FDataPedido; }
    void SetDataPedido(TDateTime value) { FDataPedido = value; }

    // The product belongs to the line. Handing over the product already held keeps it.
    TProduto *Produto() const { return FProduto.get(); }
    void SetProduto(std::unique_ptr<TProduto> &&value);

    // Line totals, recalculated on every read. The gross total prices the line at its list price, or at
    // its unit price when that is a promotion price; both gross and net are rounded by the ABNT rule.
    double TotalPromocional() const { return CalcularTotais().TotalPromocional; }
    double TotalLiquido() const { return CalcularTotais().TotalLiquido; }
    double TotalBruto() const { return CalcularTotais().TotalBruto; }
    double PercentualDesconto() const { return CalcularTotais().PercentualDesconto; }
    double TotalBrutoSemPromocao() const { return CalcularTotais().TotalBrutoSemPromocao; }
    double TotalLiquidoSemPromocao() const { return CalcularTotais().TotalLiquidoSemPromocao; }

    double QuantidadeReservaInterna() const { return FQuantidadeReservaInterna; }
    void SetQuantidadeReservaInterna(double value) { FQuantidadeReservaInterna = value; }
    // "Online" or "Offline": how the line was added.
    const QString &StatusAdicionado() const { return FSTATUS_ADICIONADO; }
    void SetStatusAdicionado(const QString &value) { FSTATUS_ADICIONADO = value; }
    double QuantidadeReservaExterna() const { return FQuantidadeReservaExterna; }
    void SetQuantidadeReservaExterna(double value) { FQuantidadeReservaExterna = value; }
    int Controle() const { return FControle; }
    void SetControle(int value) { FControle = value; }
    double QuantidadeReservaTotal() const { return FQuantidadeReservaInterna + FQuantidadeReservaExterna; }

    // All six totals of one calculation, for readers that need several of them.
    struct TTotais {
        double TotalPromocional = 0;
        double TotalLiquido = 0;
        double TotalBruto = 0;
        double PercentualDesconto = 0;
        double TotalBrutoSemPromocao = 0;
        double TotalLiquidoSemPromocao = 0;
    };
    TTotais CalcularTotais() const;

private:

    TIdProduto FIdProduto;
    double FQuantidade = 0;
    double FPrecoTabela = 0;
    double FPrecoUnitario = 0;
    bool FAceitaSimilar = false;
    QString FNumeroPedidoExterno;
    double FQuantidadeAtendida = 0;
    bool FPrecoPromocional = false;
    bool FPrecoCustomizado = false;
    TDateTime FDataPedido = 0;
    std::unique_ptr<TProduto> FProduto;
    double FQuantidadeReservaInterna = 0;
    QString FSTATUS_ADICIONADO;
    double FQuantidadeReservaExterna = 0;
    int FControle = 0;
};
