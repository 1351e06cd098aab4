#pragma once
// List-report canvas: centimetres from the paper's top-left corner, each page kept as a display
// list, so the page total is known when the pages are replayed onto a PDF writer or a printer.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <QFontMetricsF>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace Report {

// A tab position that places the tab right after the previous one.
constexpr double kAposAnterior = -32768;
// Box-line codes (sum of sides).
enum TLinhas { kSemLinhas = 0, kLinhaEsquerda = 1, kLinhaDireita = 2, kLinhaTopo = 4, kLinhaBase = 8, kTodasLinhas = 15 };
// Tab alignment codes; any other code aligns left.
enum class TAlinhamento { Direita, Centro, Bloco, Esquerda };
TAlinhamento AlinhamentoDoCodigo(int aCodigo);  // 0 right, 2 centre, 3 block, other left

struct TPapel {
    double LarguraCm = 21.0, AlturaCm = 29.7;  // portrait
};
TPapel PapelA4();
TPapel PapelCarta();
TPapel PapelOficio();
enum class TOrientacao { Retrato, Paisagem };

// Stands for the page total inside a text; replaced when the pages are replayed.
QString TotalPaginas();

struct TMargens {
    double Esquerda = 1, Direita = 1, Topo = 1, Base = 0.5;
};

struct TItem;  // one drawing of a page

class TCanvas {
public:
    TCanvas(TPapel aPapel, TOrientacao aOrientacao, TMargens aMargens = {});
    ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    // Called at each page start, new page first, then header; and at each page end, the footer.
    std::function<void()> AoNovaPagina, AoCabecalho, AoRodape;

    void Inicia();   // page 1
    void Termina();  // ends the last page

    double LarguraPaginaCm() const;
    double AlturaPaginaCm() const;
    TMargens &Margens() { return FMargens; }

    // Font: Windows family names map to their installed twins.
    void DefineFonte(const QString &aNome);
    void DefineTamanho(double aPontos);
    void DefineNegrito(bool aLigado);
    void DefineCor(const QColor &aCor);
    QString Fonte() const { return FFonte; }
    double Tamanho() const { return FTamanho; }
    bool Negrito() const { return FNegrito; }
    double LarguraTextoCm(const QString &aTexto) const;
    double AlturaLinhaCm() const;

    // Cursor: the top of the current line.
    double X() const { return FX; }
    double Y() const { return FY; }
    void IrPara(double aX, double aY) { FX = aX; FY = aY; }
    void Home();                       // left margin, top margin
    void DefineMargemSuperior(double aCm) { FMargens.Topo = aCm; }
    void DefineMargemEsquerda(double aCm) { FMargens.Esquerda = aCm; }
    void DefineMargemInferior(double aCm) { FMargens.Base = aCm; }
    int LinhasRestantes() const;
    void IrParaRodape();               // the cursor on the last line above the bottom margin

    // Tabs of the current line: width of (aLargura + 1) dashes in the current font.
    void DefineTab(double aPosicao, int aLargura, TAlinhamento aAlinhamento, int aLinhas, int aSombra, double aMargemCm);
    double LarguraTabCm(int aLargura) const;
    size_t QuantidadeTabs() const { return FTabs.size(); }
    void LimpaTabs();
    void ImprimeTab(const QString &aTexto);  // into the next tab
    void NovaLinha();                        // line feed; a new page when no line is left
    void NovaPagina();

    void ImprimeCentro(const QString &aTexto);   // centred between the margins, on the current line
    void ImprimeEsquerda(const QString &aTexto);
    void ImprimeDireita(const QString &aTexto);
    void ImprimeEm(double aX, const QString &aTexto);
    void Regua(double aX1, double aX2, double aY, const QColor &aCor = Qt::black);  // 2 pixels wide
    void Imagem(const QRectF &aRetanguloCm, const QImage &aImagem);
    // A block-justified paragraph from aX to the right margin, continuing on new pages.
    void ImprimeParagrafo(const QString &aTexto, double aX);

    int PaginaAtual() const { return static_cast<int>(FPaginas.size()); }
    int TotalDePaginas() const { return static_cast<int>(FPaginas.size()); }
    // Bytes the display lists take.
    size_t MemoriaBytes() const;

    // Replays the pages: paper size, orientation and zero margins set on the device.
    void Reproduz(QPagedPaintDevice &aDispositivo) const;
    void ReproduzPagina(QPainter &aPintor, int aPagina, double aPontosPorCm) const;

private:
    struct TTab {
        double X, Largura;
        TAlinhamento Alinhamento;
        int Linhas, Sombra;
        double Margem;
    };
    struct TEstilo {
        QString Familia;
        double Pontos;
        bool Negrito;
        QColor Cor;
    };
    void Texto(double aX, double aY, const QString &aTexto, double aAncora = 0);
    const QFontMetricsF &Metricas() const;
    double AvancoMaximoCm() const;
    static bool CaractereMedidoPorMaximo(char16_t c);
    bool CabeCerto(const QString &aTexto, double aUtilCm) const;  // fits without being measured
    int EstiloAtual();
    void Acrescenta(TItem aItem);
    void ComecaPagina();
    void TerminaPagina();
    void QuebraAutomatica();  // a new page because the current one is full

    TPapel FPapel;
    TMargens FMargens;
    QString FFonte = QStringLiteral("Courier New");
    double FTamanho = 10;
    bool FNegrito = false;
    QColor FCor = Qt::black;
    double FX = 0, FY = 0;
    std::vector<TTab> FTabs;
    size_t FProximoTab = 0;
    bool FEmEvento = false, FPaginaAberta = false;
    bool FQuebraSemCorpo = false;   // the current page was opened by a full one
    size_t FItensDoCabecalho = 0;   // what its header and footer put on it
    std::vector<std::vector<TItem>> FPaginas;
    std::vector<TEstilo> FEstilos;  // texts point here: a report uses a handful
    int FEstilo = -1;               // the current font's entry, once used
    mutable std::optional<QFontMetricsF> FMetricas;
    struct TAvancoFonte {
        QString Familia;
        double Pontos;
        bool Negrito;
        double Cm;
    };
    mutable std::vector<TAvancoFonte> FAvancos;  // per font used by a tab: a report uses a handful
    mutable std::optional<double> FAvancoMaximo;  // the current font's entry
};

}  // namespace Report
