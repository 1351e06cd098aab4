/*
 * Models one returned product line that owns its authorisation details. Levels are linked by plain
 * integer keys: a detail carries its line's number and a line carries its return's. The setters
 * neither check nor synchronise these keys, so changing a line's Controle leaves Csdi_Controle of
 * its details as it was.
 */
#pragma once
// A line of a return, with the authorisation details the backend answered for it.
#include "Erp.RMA.PermissaoDevolucao.h"
#include "Rtl.DateTime.h"

#include <QString>
#include <memory>
#include <vector>

// An authorisation detail as the return tables keep it (CSDI_AUT).
class TItemDevolucaoAut : public TRmaDetalheItemAutorizacao {
public:
    // Number of the CSDI line this detail belongs to; 0 until set.
    int Csdi_Controle() const { return FCsdi_Controle; }
    void SetCsdi_Controle(int value) { FCsdi_Controle = value; }
    // Below 1 while the detail is not stored.
    int Controle() const { return FControle; }
    void SetControle(int value) { FControle = value; }
    // Not rounded.
    double ValorTotal() const { return QuantidadeAutorizada() * ValorUnitario(); }

private:
    int FCsdi_Controle = 0;
    int FControle = 0;
};

// Details in the order they were added; erasing one frees it.
using TListaDetalhesItemDevolucao = std::vector<std::unique_ptr<TItemDevolucaoAut>>;

// Destroying the line destroys its details, so a raw pointer to a detail must not outlive the
// line.
class TItemDevolucao {
public:
    TItemDevolucao() = default;
    // Deleting the copy also suppresses the implicit move, so lines are passed around by pointer,
    // as TListaItensDevolucao does.
    TItemDevolucao(const TItemDevolucao &) = delete;
    TItemDevolucao &operator=(const TItemDevolucao &) = delete;
    virtual ~TItemDevolucao() = default;

    int Controle() const { return FControle; }
    void SetControle(int value) { FControle = value; }
    TDateTime DataInclusao() const { return FDataInclusao; }
    void SetDataInclusao(TDateTime value) { FDataInclusao = value; }
    int CsdControle() const { return FCsdControle; }
    void SetCsdControle(int value) { FCsdControle = value; }
    const QString &Unidade() const { return FUnidade; }
    void SetUnidade(const QString &value) { FUnidade = value; }
    int ProCodigo() const { return FProCodigo; }
    void SetProCodigo(int value) { FProCodigo = value; }
    const QString &ProCodigoFab() const { return FProCodigoFab; }
    void SetProCodigoFab(const QString &value) { FProCodigoFab = value; }
    const QString &Descricao() const { return FDescricao; }
    void SetDescricao(const QString &value) { FDescricao = value; }
    // Whole units only, unlike the quantity of an order line, which is a double.
    int Qtde() const { return FQtde; }
    void SetQtde(int value) { FQtde = value; }
    const QString &MotivoDevolucao() const { return FMotivoDevolucao; }
    void SetMotivoDevolucao(const QString &value) { FMotivoDevolucao = value; }

    // Both names return the same list, so a change made through one is seen through the other.
    TListaDetalhesItemDevolucao &GetDetalhes() { return FDetalhes; }
    const TListaDetalhesItemDevolucao &GetDetalhes() const { return FDetalhes; }
    TListaDetalhesItemDevolucao &Detalhes() { return FDetalhes; }
    const TListaDetalhesItemDevolucao &Detalhes() const { return FDetalhes; }

private:
    int FControle = 0;
    // Stays 0 until set; the class never fills in the current time itself.
    TDateTime FDataInclusao = 0;
    int FCsdControle = 0;
    QString FUnidade;
    int FProCodigo = 0;
    QString FProCodigoFab;
    QString FDescricao;
    int FQtde = 0;
    QString FMotivoDevolucao;
    TListaDetalhesItemDevolucao FDetalhes;
};
