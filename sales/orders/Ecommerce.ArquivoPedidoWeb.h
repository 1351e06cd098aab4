#pragma once
// The order text file the backend imports: one keyed line per header value, thirteen per item and a
// last "*". Every line is the key padded to 11, the order number padded with zeros to 6 (cut to 6),
// " : " and the value, and ends in CR LF. Numbers and dates use the Brazilian separators whatever
// the machine says; on disk and in the stream the text is Windows-1252. A value's control
// characters go out as spaces, so that no value can start a line of its own.
#include "Ecommerce.Enums.h"
#include "Erp.PedidoDeVenda.Enums.h"
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"

#include <QBuffer>
#include <QString>
#include <QStringList>
#include <memory>
#include <type_traits>
#include <vector>

// One item of the file; the sender fills the last one added in place.
class TItemPedidoWeb {
public:
    QString KitCodigo;
    bool EhItemDoKit = false;
    QString ProCodigo;
    QString ProCodigoFab;
    double QuantidadeEstoque = 0;
    double QuantidadeReserva = 0;
    double QuantidadeVendidaEcommerce = 0;
    double PrecoTabela = 0;
    double PrecoUnitario = 0;
    QString AceitaSimilar;
    QString NumeroPedido;
    int PfePedidoId = 0;
    TLabelledEnum<TOrigemEstoque> OrigemEstoque;
};
using TListaItensPedidoWeb = std::vector<std::unique_ptr<TItemPedidoWeb>>;

class IArquivoPedidoWeb {
public:
    virtual ~IArquivoPedidoWeb() = default;

    virtual IArquivoPedidoWeb &Workspace(const QString &value) = 0;
    virtual QString Workspace() const = 0;
    virtual IArquivoPedidoWeb &MvsControle(int value) = 0;
    virtual int MvsControle() const = 0;
    virtual IArquivoPedidoWeb &PedidoAcrescimoControle(int value) = 0;
    virtual int PedidoAcrescimoControle() const = 0;
    virtual IArquivoPedidoWeb &IdPedido(const QString &value) = 0;
    virtual QString IdPedido() const = 0;
    virtual IArquivoPedidoWeb &NumeroPedido(const QString &value) = 0;
    virtual QString NumeroPedido() const = 0;
    virtual IArquivoPedidoWeb &PackID(const QString &value) = 0;
    virtual QString PackID() const = 0;
    virtual IArquivoPedidoWeb &DataPedido(TDateTime value) = 0;
    virtual TDateTime DataPedido() const = 0;
    virtual IArquivoPedidoWeb &HoraPedido(TDateTime value) = 0;
    virtual TDateTime HoraPedido() const = 0;
    virtual IArquivoPedidoWeb &TipoPedido(const TLabelledEnum<TTipoPedido> &value) = 0;
    virtual TLabelledEnum<TTipoPedido> TipoPedido() const = 0;
    virtual IArquivoPedidoWeb &OrigemEstoque(const TLabelledEnum<TOrigemEstoque> &value) = 0;
    virtual TLabelledEnum<TOrigemEstoque> OrigemEstoque() const = 0;
    virtual IArquivoPedidoWeb &Cancelar() = 0;
    virtual bool Cancelado() const = 0;
    virtual IArquivoPedidoWeb &CodigoVendedor(const QString &value) = 0;
    virtual QString CodigoVendedor() const = 0;
    virtual IArquivoPedidoWeb &CodigoCliente(const QString &value) = 0;
    virtual QString CodigoCliente() const = 0;
    virtual IArquivoPedidoWeb &NomeCliente(const QString &value) = 0;
    virtual QString NomeCliente() const = 0;
    virtual IArquivoPedidoWeb &PercDesconto(double value) = 0;
    virtual double PercDesconto() const = 0;
    virtual IArquivoPedidoWeb &Prioridade(const TLabelledEnum<TPrioridadeDespachoPedido> &value) = 0;
    virtual TLabelledEnum<TPrioridadeDespachoPedido> Prioridade() const = 0;
    virtual IArquivoPedidoWeb &CodigoTipoPagamento(const QString &value) = 0;
    virtual QString CodigoTipoPagamento() const = 0;
    virtual IArquivoPedidoWeb &CondicaoPagamento(const QString &value) = 0;
    virtual QString CondicaoPagamento() const = 0;
    virtual IArquivoPedidoWeb &CodigoTransportadora(const QString &value) = 0;
    virtual QString CodigoTransportadora() const = 0;
    virtual IArquivoPedidoWeb &ModalidadeFrete(const QString &value) = 0;
    virtual QString ModalidadeFrete() const = 0;
    virtual IArquivoPedidoWeb &ValorFreteCIF(Currency value) = 0;
    virtual Currency ValorFreteCIF() const = 0;
    virtual IArquivoPedidoWeb &ValorFreteFOB(Currency value) = 0;
    virtual Currency ValorFreteFOB() const = 0;
    virtual IArquivoPedidoWeb &PrazoMaximoDespacho(TDateTime value) = 0;
    virtual TDateTime PrazoMaximoDespacho() const = 0;
    virtual IArquivoPedidoWeb &ObsLinha1(const QString &value) = 0;
    virtual QString ObsLinha1() const = 0;
    virtual IArquivoPedidoWeb &ObsLinha2(const QString &value) = 0;
    virtual QString ObsLinha2() const = 0;
    virtual IArquivoPedidoWeb &ObsLinha3(const QString &value) = 0;
    virtual QString ObsLinha3() const = 0;
    virtual IArquivoPedidoWeb &IdPlataforma(int value) = 0;
    virtual int IdPlataforma() const = 0;

    // Appends an empty item; fill it through Itens().back().
    virtual IArquivoPedidoWeb &AdicionarItem() = 0;
    virtual TListaItensPedidoWeb &Itens() = 0;
    // Renders and writes the file named by NomeArquivo; Exception naming the file when it cannot be written.
    virtual IArquivoPedidoWeb &SalvarArquivo() = 0;
    // Folder (trimmed, with a separator) + prefix + order number + ".PED".
    virtual QString NomeArquivo() const = 0;
    // Renders into the builder's own stream and returns it at position 0; the builder keeps it.
    virtual QIODevice &StreamArquivo() = 0;
    // Renders and returns the lines, the last "*" included; the builder keeps them.
    virtual const QStringList &TextoArquivo() = 0;
};
using IArquivoPedidoWebPtr = std::shared_ptr<IArquivoPedidoWeb>;

class TArquivoPedidoWeb : public IArquivoPedidoWeb {
public:
    TArquivoPedidoWeb(const QString &aFilePath, const QString &aFilePrefix);
    static IArquivoPedidoWebPtr New(const QString &aFilePath, const QString &aFilePrefix);

#define TV_CAMPO(Tipo, Nome)                                                          \
    IArquivoPedidoWeb &Nome(Tipo value) override { F##Nome = value; return *this; }  \
    std::remove_cvref_t<Tipo> Nome() const override { return F##Nome; }
    TV_CAMPO(const QString &, Workspace)
    TV_CAMPO(int, MvsControle)
    TV_CAMPO(int, PedidoAcrescimoControle)
    TV_CAMPO(const QString &, IdPedido)
    TV_CAMPO(const QString &, NumeroPedido)
    TV_CAMPO(const QString &, PackID)
    TV_CAMPO(TDateTime, DataPedido)
    TV_CAMPO(TDateTime, HoraPedido)
    TV_CAMPO(const TLabelledEnum<TTipoPedido> &, TipoPedido)
    TV_CAMPO(const TLabelledEnum<TOrigemEstoque> &, OrigemEstoque)
    TV_CAMPO(const QString &, CodigoVendedor)
    TV_CAMPO(const QString &, CodigoCliente)
    TV_CAMPO(const QString &, NomeCliente)
    TV_CAMPO(double, PercDesconto)
    TV_CAMPO(const TLabelledEnum<TPrioridadeDespachoPedido> &, Prioridade)
    TV_CAMPO(const QString &, CodigoTipoPagamento)
    TV_CAMPO(const QString &, CondicaoPagamento)
    TV_CAMPO(const QString &, CodigoTransportadora)
    TV_CAMPO(const QString &, ModalidadeFrete)
    TV_CAMPO(Currency, ValorFreteCIF)
    TV_CAMPO(Currency, ValorFreteFOB)
    TV_CAMPO(TDateTime, PrazoMaximoDespacho)
    TV_CAMPO(const QString &, ObsLinha1)
    TV_CAMPO(const QString &, ObsLinha2)
    TV_CAMPO(const QString &, ObsLinha3)
    TV_CAMPO(int, IdPlataforma)
#undef TV_CAMPO
    IArquivoPedidoWeb &Cancelar() override { FCancelado = true; return *this; }
    bool Cancelado() const override { return FCancelado; }

    IArquivoPedidoWeb &AdicionarItem() override;
    TListaItensPedidoWeb &Itens() override { return FItems; }
    IArquivoPedidoWeb &SalvarArquivo() override;
    QString NomeArquivo() const override;
    QIODevice &StreamArquivo() override;
    const QStringList &TextoArquivo() override;

    // The rendered lines joined, each with CR LF, in Windows-1252.
    QByteArray Bytes();

private:
    void Renderizar();

    QString FWorkspace;
    int FMvsControle = 0;
    int FPedidoAcrescimoControle = 0;
    QString FIdPedido;
    QString FNumeroPedido;
    QString FPackID;
    TDateTime FDataPedido = 0;
    TDateTime FHoraPedido = 0;
    TLabelledEnum<TTipoPedido> FTipoPedido;
    TLabelledEnum<TOrigemEstoque> FOrigemEstoque;
    bool FCancelado = false;
    QString FCodigoVendedor;
    QString FCodigoCliente;
    QString FNomeCliente;
    double FPercDesconto = 0;
    TLabelledEnum<TPrioridadeDespachoPedido> FPrioridade;
    QString FCodigoTipoPagamento;
    QString FCondicaoPagamento;
    QString FCodigoTransportadora;
    QString FModalidadeFrete;
    Currency FValorFreteCIF;
    Currency FValorFreteFOB;
    TDateTime FPrazoMaximoDespacho = 0;
    QString FObsLinha1;
    QString FObsLinha2;
    QString FObsLinha3;
    int FIdPlataforma = 0;

    TListaItensPedidoWeb FItems;
    QStringList FFile;
    QString FFilePath;
    QString FFilePrefix;
    std::unique_ptr<QBuffer> FFileStream;
};
