#pragma once
// The product grids of the products page: the grid with the columns for the kind of user, the
// catalogue's row colours and a column layout the user may resize and keep between runs. The
// descendants only bring their grid's columns and the suffix of their layout name.
//
// Layouts live in the user's configuration folder: "<name>Padrao.columns" holds the designed
// layout (written at every start), "<name>.columns" the user's. Both are JSON documents of our own:
// {"colunas": [{"campo", "titulo", "largura", "visivel"}, ...]} in the columns' order.
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

struct TCelulaGrid;
class TDadosSessao;
class TDataSet;
class TDBGridVyr;

enum class TTipoGridProdutos { Produtos, Similares };

// One column of a saved layout.
struct TColunaLayout {
    QString Campo;
    QString Titulo;
    int Largura = 0;
    bool Visivel = true;
    bool operator==(const TColunaLayout &) const = default;
};
using TLayoutColunas = std::vector<TColunaLayout>;

class TFrameGridProdutos : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGridProdutos(QWidget *aOwner);

    // Binds the grid to the data set, names the layout by the kind, writes the design file and
    // applies the user's layout when there is a usable one.
    void InicializarGrid(TDadosSessao &ASessao, TTipoGridProdutos ATipo, TDataSet *ADataSource);

    void AtivarRedimensionamentoGrid();
    // Leaves resizing mode; a layout saved in this run is dropped for the design.
    void DesativarRedimensionamentoGrid();
    // The columns as they are now become the user's layout. Raises when the file cannot be written.
    void SalvarColunas();

    void SetFocus();
    TDBGridVyr *DBGrid() const { return ObterDBGrid(); }
    bool ColunasProdutoCustomizadas() const { return FColunasProdutoCustomizadas; }
    bool RedimensionandoColunas() const { return FCheckBoxRedimensionarColunas; }
    const QString &NomeGrid() const { return FNomeGrid; }
    QString ArquivoUsuario() const;
    QString ArquivoPadrao() const;

    // The grid's columns in their shown order.
    static TLayoutColunas LayoutAtual(const TDBGridVyr &AGrid);
    static void AplicarLayout(TDBGridVyr &AGrid, const TLayoutColunas &ALayout);
    // False for a missing file and for one that does not hold a layout.
    static bool LerLayout(const QString &AArquivo, TLayoutColunas &ALayout);
    static bool GravarLayout(const QString &AArquivo, const TLayoutColunas &ALayout);

protected:
    bool eventFilter(QObject *AObjeto, QEvent *AEvento) override;
    virtual TDBGridVyr *ObterDBGrid() const = 0;
    virtual QString SufixoNomeGrid() const = 0;

    // The descendants' grid "DBGrid", filling the frame: code, brand and description, the price
    // columns given (field, title), then packaging, stock, unit, tax columns, status and code.
    TDBGridVyr *CriarDBGrid(const std::vector<std::pair<QString, QString>> &AColunasPreco);

private:
    void DesenharCelula(TCelulaGrid &ACelula);
    int LarguraTitulo(const QString &ATitulo) const;
    void AjustarDescricao();
    void NovasLinhas();

    bool FColunasProdutoCustomizadas = false;
    bool FCheckBoxRedimensionarColunas = false;
    TDadosSessao *FSessao = nullptr;
    QString FNomeGrid;
    TLayoutColunas FLayoutPadrao;
    bool FLayoutUsuario = false;  // the user's layout is in force, not the design
    int FLarguraDescricao = 0;    // the designed description's width before the rows came
    int FLarguraTextosDescricao = -1;  // the width its title and rows need; -1: not measured since they came
};
