#pragma once
// Data grids whose columns are as wide as their titles and widest values, one column also taking
// the room the grid has left.
#include <QString>

class TDBGridVyr;
class TCheckColumn;

// The width the column's title and widest value need, as the grid draws them (a sorted column's
// title and the current row in bold); 0 for a column not shown.
int LarguraNecessaria(const TDBGridVyr &aGrade, const TCheckColumn *aColuna);
// Fits every shown column of the grid now; the elastic column (see below), if any, takes the rest.
void AjustarColunas(TDBGridVyr &aGrade);
// Keeps the grid so as its rows come and its size changes, the column of `aCampoElastico` taking
// the room left.
void ManterColunasAjustadas(TDBGridVyr &aGrade, const QString &aCampoElastico);
