#pragma once
// The common cell painting of the sales program's data grids.
#include "Rtl.Graphics.h"

class TDBGridVyr;

// Zebra rows ($E1DDE0 on odd records, white on even), the current row in `corLinhaAtual` (bold when
// asked) and the focused cell in `corFoco`, each over the previous; memo columns show their text
// and grow to it and to their title. Every grid of the program calls it with
// DesenhaLinhaGrid(grid, true, $F0CAA6, $808000, true).
void DesenhaLinhaGrid(TDBGridVyr &grid, bool zebra, TColor corLinhaAtual, TColor corFoco, bool negrito);

constexpr TColor CorZebraGrid = 0xE1DDE0;
constexpr TColor CorLinhaAtualGrid = 0xF0CAA6;
constexpr TColor CorFocoGrid = 0x808000;
