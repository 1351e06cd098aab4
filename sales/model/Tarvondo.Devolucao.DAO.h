#pragma once
// Return requests (CSD), their lines (CSDI) and the lines' authorisation details (CSDI_AUT).
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.NovaDevolucao.DTO.h"

#include <memory>

class IDevolucaoDAO {
public:
    virtual ~IDevolucaoDAO() = default;
    // The new return refers to the DTO's very customer object.
    virtual std::unique_ptr<TDevolucao> Inserir(const TNovaDevolucaoDTO &aDTO) = 0;
    // nullptr when no row matches.
    virtual std::unique_ptr<TDevolucao> ObterPorControle(int aControle) = 0;
    // Rewrites customer and dates, stores each line and every detail not stored yet.
    virtual bool Atualizar(TDevolucao &aDevolucao) = 0;
    // Details, lines, then the return; true also when nothing existed.
    virtual bool Excluir(int aControle) = 0;
};
using IDevolucaoDAOPtr = std::shared_ptr<IDevolucaoDAO>;

class IItemDevolucaoDAO {
public:
    virtual ~IItemDevolucaoDAO() = default;
    // Sets the line's Controle to the new key and its CsdControle to aCsdControle.
    virtual bool Inserir(int aCsdControle, TItemDevolucao &aItem) = 0;
    // By the line's Controle; true also when no row matched.
    virtual bool Atualizar(int aCsdControle, TItemDevolucao &aItem) = 0;
    // The line's details, then the line; true when the line row was deleted.
    virtual bool Excluir(int aCsdControle, int aItemControle) = 0;
};
using IItemDevolucaoDAOPtr = std::shared_ptr<IItemDevolucaoDAO>;
