/*
 * Only sets grid properties; the zebra colour is the header's constant, while the other colours
 * come from the caller.
 */
#include "U_FUNCOES.Grade.h"

#include "DBGridVyr.h"

void DesenhaLinhaGrid(TDBGridVyr &grid, bool zebra, TColor corLinhaAtual, TColor corFoco, bool negrito)
{
    grid.SetCorZebra(CorZebraGrid);
    grid.SetZebrar(zebra);
    grid.SetCorLinhaSelecionada(corLinhaAtual);
    grid.SetCorCelulaSelecionada(corFoco);
    grid.SetLinhaNegrito(negrito);
}
