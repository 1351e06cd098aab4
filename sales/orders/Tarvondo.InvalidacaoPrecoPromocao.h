#pragma once
// Expires and activates the promotion prices of the local catalogue, once at start-up: Invalidar
// first, then AtivarPrecoPromocao. Database errors reach the caller unchanged.
#include "Tarvondo.Entidades.Sessao.h"

class TInvalidacaoPrecoPromocao {
public:
    explicit TInvalidacaoPrecoPromocao(ISessaoRepositorios &aSessao) : FSessao(aSessao) {}
    void Invalidar();
    void AtivarPrecoPromocao();

private:
    ISessaoRepositorios &FSessao;
};
