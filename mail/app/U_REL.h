#pragma once
// The list reports of the program. A form calls GeraRelatorio with itself, a report name and the
// name of one of its slots; the engine loads the report's CFGREL row (inserting the default row the
// first time), prints header and footer on a Report::TCanvas and calls the slot, which prints the
// body through the routines at the end of this file. The pages go to a preview, a printer or a PDF
// file, or the routines fill a spreadsheet instead. The same form is the dialog that edits a
// report's CFGREL row. Main thread only; one report at a time.
#include "Report.Canvas.h"
#include "Rtl.DateTime.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TSQLConnection;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The column position that places a column right after the previous one, and the box-line codes.
constexpr double kColunaAposAnterior = Report::kAposAnterior;
constexpr int kSemLinhasRel = Report::kSemLinhas;    // data rows
constexpr int kTodasLinhasRel = Report::kTodasLinhas;  // column titles
QString FonteCabecalho();  // "ARIAL"
constexpr int kTamanhoFonteCabecalho = 10;
QString FonteCorpo();      // "Courier New"

// The printers as the engine sees them. The program uses the system's; tests put in one that
// writes PDF files.
class IImpressoras {
public:
    virtual ~IImpressoras() = default;
    virtual QString Atual() const = 0;  // the printer in use
    // Puts the named printer in use; a name no printer has puts the default printer in use (false).
    virtual bool Seleciona(const QString &aNome) = 0;
    // The platform's print dialog on the printer in use; false when cancelled. The choice stays in use.
    virtual bool Escolhe(QWidget *aPai) = 0;
    // Prints the pages on the printer in use; raises when there is no printer at all.
    virtual void Imprime(const Report::TCanvas &aCanvas, int aCopias, const QString &aTitulo) = 0;
};
std::shared_ptr<IImpressoras> ImpressorasDoSistema();

// Where a report goes when nothing in its settings decides: preview, a printer or a PDF file.
class TOpcoesImpressao : public QDialog {
    Q_OBJECT
public:
    explicit TOpcoesImpressao(const QString &aArquivoPadrao, QWidget *aPai = nullptr);
    enum TDestino { Previa, Impressora, Arquivo };
    TDestino Destino() const;
    QString ArquivoPdf() const;

    QRadioButton *rbPrevia, *rbImpressora, *rbArquivo;
    QLineEdit *editArquivo;
    QPushButton *btnOK, *btnCancelar;
};

// The part of a report name after its first "-" (the whole name without one), at most `maximo`
// characters, trimmed.
QString ParteDoNome(const QString &aNome, int aMaximo);
// The PDF file of a report sent by e-mail: that part (60 characters) + "_" + YYYYMMDD_HHMM + ".PDF".
QString NomeArquivoPdf(const QString &aNomeRel, TDateTime aAgora);

class TF_REL : public QDialog {
    Q_OBJECT
public:
    explicit TF_REL(QWidget *parent = nullptr);
    ~TF_REL() override;

    // The settings dialog.
    QLineEdit *editDescricao;
    QComboBox *cbTamanhoFonte, *cbTamanhoPapel, *cbOrientacao, *cbCorFonte;
    QLineEdit *editMargem, *editLocalImp;
    QSpinBox *editQtdeCopias;
    QCheckBox *chkExibeDataHora, *chkExibeLogo, *chkExibeCabecEmp, *chkExibeUsuario, *chkOcultaPrevia,
        *chkExibeNrPag, *chkExibeNomeRel, *chkNaoImpPrev, *chkNaoSalvarPrev;
    QPushButton *btnGravar, *btnExcluir, *btnLocalizar, *btnCancelar;

    // The report in progress.
    QString WNOMEREL, WTituloRel;
    QString WTAMANHOPAPEL, WCORFONTE, WEXIBELOGO, WEXIBEDATAHORA, WEXIBEUSUARIO, WEXIBECABECEMP, WOCULTAPREVIA,
        WEXIBENRPAG, WEXIBENOMEREL, WLOCALIMP;
    double WTAMANHOFONTE = 0;
    bool WConfigurado = false;
    bool WPrimeiraPag = true;
    bool WNovaPagina = false;
    QStringList WColunasTabela;
    QString WIMPRIMECABECEMP = QStringLiteral("SIM");
    QString WENVIAREMAIL = QStringLiteral("NAO"), WNOMEARQEMAIL, WEMAIL = QStringLiteral("@");
    bool ImpressaoAuto = false;
    bool WGERAREXCEL = false;
    QString EXCEL;  // the spreadsheet file of the last report in spreadsheet mode
    bool FormataValorExcel = false;

    std::shared_ptr<IImpressoras> Impressoras;

    // Origem: the form whose slot `Metodo` prints the body. TamanhoFonte and Orientacao (0
    // "PAISAGEM", 1 "RETRATO") only go into a new settings row; Impressora replaces LOCALIMP.
    void GeraRelatorio(QObject *Origem, const QString &NomeRel, const QString &Metodo, int TamanhoFonte,
                       int Orientacao, const QString &Titulo, const QString &Impressora);

    // The canvas of the report being printed; null outside one and in spreadsheet mode.
    Report::TCanvas *Canvas() const { return FCanvas.get(); }
    // Spreadsheet mode: the sheet being filled (null outside one), its current row and cells.
    lxw_worksheet *Planilha() const { return FPlanilha; }
    void AvancaLinhaExcel() { ++WLINHAEXCEL; }
    // Column 1 is the first; the text goes as text, or as a number when FormataValorExcel is set.
    void EscreveCelula(int aColuna, const QString &aTexto);

    void LIMPA();
    void Rodape();
    void btnGravarClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Carrega(TSQLConnection *aConexao, const QString &aNome, int aTamanhoFonte, int aOrientacao);
    void Cabecalho();
    void ChamaMetodo();
    void Emite();
    void ImprimeDireto();
    void MostraPrevia(bool aPodeImprimir, bool aPodeSalvar);
    void SalvaPdfDaPrevia();
    void GeraPlanilha();
    QString PastaPlanilhas() const;

    double FMargemEsquerda = 1;
    int FCopias = 1;
    bool FOrientacaoPaisagem = false;
    QString FNaoImpPrev, FNaoSalvarPrev;
    int WLINHAEXCEL = 0;
    QPointer<QObject> OrigemRelatorio;
    QString NomeDoMetodo;
    std::unique_ptr<Report::TCanvas> FCanvas;
    lxw_workbook *FPasta = nullptr;
    lxw_worksheet *FPlanilha = nullptr;
    lxw_format *FFormatoTexto = nullptr;
    bool FPlanilhasLimpas = false;
    int FSequenciaPlanilha = 0;
};

// The one engine of the program, made by the start-up.
extern QPointer<TF_REL> F_REL;

// Print routines for the origin's print method; they act on F_REL's report in progress.
// Margem is in hundredths of an inch on either side of the text.
void ImprimeColuna(int Largura, const QString &Texto, int FimLinha, double Posicao, int Alinhamento, int Linhas,
                   int Sombra, int Margem);
void ImprimeMemo(const QString &Texto, const QString &Fonte, double Inicio, double Tamanho);
void NovaLinha(int Quantidade);
void DefineFonte(const QString &Nome);
void DefineTamanhoFonte(double Tamanho);
double TamanhoFontePadrao();
QString FontePadrao();
void NegritoLigado();
void NegritoDesligado();
