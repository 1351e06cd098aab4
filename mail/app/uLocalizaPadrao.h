#pragma once
// TFormLocalizaPadrao: the generic look-up window. The caller names the table, its searchable
// fields and the query that receives the rows; the user picks a field and a comparison, types a
// value and gets the matching rows; the query's current row when the window closes is the answer.
// Fixed, inactive, company and optional conditions narrow every search. Main thread only.
#include "uTelaPadrao.h"
#include "Ds.DataSet.h"
#include <QStringList>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TCheckColumn;
class TDBGridVyr;
class TZQuery;

// One searchable field: the column searched, its title, its type and the column ordering the rows.
struct TCampoLocaliza {
    QString Nome;
    QString Caption;
    TTipoCampo Tipo = tcTexto;
    QString Coluna;
};

// The comparisons of the search, in the order of the list.
QStringList ComparacoesLocaliza();
// The condition of a search on `campo` by comparison `indice` with the edit's value (its patterns
// and literal); empty for an index outside the list.
QString LinhaComparacao(const QString &campo, int indice, TEditVyr &valor);
// ", " put in front of further select items that do not start with a comma.
QString NormalizaCamposJuncao(const QString &campos);

struct TConsultaLocaliza {
    QString CamposTabela;  // empty: NomeTabela.*
    QString CamposJUncao;
    QString NomeTabela;
    QStringList Juncao;
    QStringList Clausula;
    QStringList FiltroFixo;
    bool OcultaInativos = false;
    bool MultiEmpresa = false;
    QString Empresa;       // the company code as a number literal
    QStringList Filtros;   // the ticked optional filters, in order
    bool SoColunas = false;  // the empty opening that shows the columns
    TTipoSGBD Sgbd = tBDFirebird;
};
// The search statement. Each added condition stands in parentheses, so a filter holding OR cannot
// let other companies' or inactive rows in.
QStringList SQLLocaliza(const TConsultaLocaliza &c);

class TFormLocalizaPadrao : public TFormTelaPadrao {
    Q_OBJECT
public:
    explicit TFormLocalizaPadrao(QWidget *parent = nullptr);
    ~TFormLocalizaPadrao() override;

    // Set by the caller before showing.
    TZQuery *ZQueryLoc = nullptr;
    QString NomeTabela;
    QString CamposTabela;
    QString CamposJUncao;
    QStringList Juncao;
    QStringList FiltroFixo;
    QStringList Clausula;
    // Optional filters: a data set with OK (Boolean), DESCRICAO and FILTRO; none by default.
    TDataSet *DSFiltros = nullptr;
    // Found on showing.
    bool TabelaMultiEmp = false;
    bool PermiteInativo = false;

    // Searchable fields: NOME, COLUNA, CAPTION, TIPOCAMPO, indexed on CAPTION without case ("I01").
    TDataSet CdsCampos;

    QLabel *LabelCaption;
    QLabel *lbl1;
    QComboBox *cbbCampos;
    QLabel *Label1;
    QComboBox *cbbTipoFiltro;
    TEditVyr *EditPesquisa;
    QCheckBox *checkMostrarInativos;
    TDBGridVyr *DBGrid1;
    QWidget *painelFiltros;
    QLabel *painelFiltrosOpc;
    TDBGridVyr *dbGridFiltrosOpc;
    QWidget *painelAcoes;
    QLabel *labelAcoes;
    QWidget *flowPanelAcoes;

    // The fields offered: one grid column, one list entry and one CdsCampos row each.
    void DefineCampos(const std::vector<TCampoLocaliza> &campos);
    void SelecionaCampo(const QString &caption);
    void Pesquisa(bool bFocoGrid);
    QPushButton *AdicionaBotaodeAcao(QAction *aAction);
    TTipoCampo TipoCampoPesquisa() const { return FTipoCampoPesquisa; }
    // The ".col" layout file of the grid.
    QString ArquivoLayout() const { return objectName() + QStringLiteral(".col"); }

    void done(int r) override;

protected:
    bool FormKeyDown(QWidget *controle, QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void FormClose();
    void PreparaEdit();
    void cbbCamposChange();
    void FiltroClick(TCheckColumn *coluna);
    bool LocalizaCaption(const QString &caption);
    QStringList FiltrosMarcados() const;
    // The statement's parts the caller and the form set.
    TConsultaLocaliza Consulta(TTipoSGBD sgbd) const;
    QString FCampoPesquisa;
    TTipoCampo FTipoCampoPesquisa = tcTexto;
    bool FMostrado = false;
    bool FFechado = false;
};
