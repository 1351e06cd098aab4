#pragma once
// Screen state of the mail program's forms between runs, and the common look of their grids:
// window placement in one file for the program, single settings per form, column layouts of grids,
// title-click sorting with the sort column in light yellow, zebra rows and the current row. The
// files lie in the user's configuration folder. Main thread only.
#include "Rtl.Graphics.h"
#include <QString>

class QTableView;
class QWidget;

// The folder of the settings files: $XDG_CONFIG_HOME/Ostravelkin (created when missing). A test
// or the main block may point it elsewhere; an empty text goes back to the default.
QString PastaConfiguracao();
void DefinePastaConfiguracao(const QString &pasta);
// "FORMS" + the program's file name with its extension replaced by ".DEF".
QString ArquivoPosicaoForms();

void SalvaPosicaoForm(QWidget &form, const QString &secao);
void CarregaPosicaoForm(QWidget &form, const QString &secao);

// Kinds: 0 text, 1 integer, 2 float, 3 date, 4 time, 5 date and time, 6 Boolean.
bool GravaConfigForm(const QWidget &form, const QString &chave, const QString &valor, int tipo);
QString LeConfigForm(const QWidget &form, const QString &chave, int tipo);

// Column layouts of a grid (a table view over a TDataSetModel). The file name is relative to the
// settings folder unless absolute. A layout with another number of columns is ignored.
void SalvaColunasGrid(const QTableView &grid, const QString &arquivo);
void CarregaColunasGrid(QWidget &form, QTableView &grid, const QString &arquivo);  // needs more than one column
void CarregaLayoutGrid(QTableView &grid, const QString &arquivo);

// Colours the column of a field; unless manterOutras, every other column gets the window colour.
void PintaColunaGrid(QTableView &grid, const QString &campo, TColor cor, bool manterOutras);
// Index of the (last) column showing the field, without regard to case; 0 when none.
int IndiceColunaGrid(const QTableView &grid, const QString &campo);
// The title click of the search grids: ascending by the column, descending on the second click,
// and the sorted column in light yellow.
void OrdenaGridTitulo(QTableView &grid, int coluna);
// The cell painting of the search grids: zebra rows, the current row (bold when asked) and the
// focused cell in their colours.
void DesenhaLinhaGrid(QTableView &grid, bool zebra, TColor corLinhaAtual, TColor corFoco, bool negrito);

// The look of the look-up grids: title clicks sort through OrdenaGridTitulo (in place of the
// grid's own sorting) and cells paint through DesenhaLinhaGrid with zebra rows, the current row bold
// in clSkyBlue and the focused cell in clTeal.
void PreparaGridPesquisa(QTableView &grid);

constexpr TColor CorColunaOrdenada = 0xBBFFFF;
constexpr TColor CorZebra = 0xE1DDE0;
