#pragma once
// An FPDF-style document over libharu: positions in millimetres from the top-left corner, A4 pages
// portrait or landscape, cells laid out one after the other, the base-14 Courier and Helvetica fonts
// (not embedded, WinAnsi text: a character outside it prints as "?", a control character as a blank)
// and a header hook run at the start of every page. Errors of libharu and of the drawing calls are
// raised as EPdfError.
#include "Rtl.Exception.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class EPdfError : public Exception { using Exception::Exception; };

namespace Pdf {

enum class TOrientacao { Retrato, Paisagem };

struct TCor {
    int R = 0, G = 0, B = 0;
    bool operator==(const TCor &) const = default;
};

class TFPDFExt {
public:
    explicit TFPDFExt(TOrientacao aOrientacao = TOrientacao::Retrato);
    ~TFPDFExt();
    TFPDFExt(const TFPDFExt &) = delete;
    TFPDFExt &operator=(const TFPDFExt &) = delete;

    // Run at the start of every page; afterwards the font, line width and colours in force before
    // the page began are put back.
    void SetHeader(std::function<void()> aHeader) { FHeader = std::move(aHeader); }
    void AddPage(TOrientacao aOrientacao);
    void AddPage() { AddPage(FOrientacaoPadrao); }
    int PageNo() const { return static_cast<int>(FPaginas.size()); }
    TOrientacao CurOrientation() const { return FOrientacaoAtual; }

    // Family "Courier", "Arial" or "Helvetica" in any case; style "" or "B". Size in points; a
    // negative size keeps the current one.
    void SetFont(const QString &aFamily, const QString &aStyle = {}, double aSize = -1);
    void SetFontSize(double aSize);
    const QString &FontFamily() const { return FFamilia; }
    const QString &FontStyle() const { return FEstilo; }
    double FontSizePt() const { return FTamanhoPt; }
    // Width of a text in the current font, in millimetres.
    double GetStringWidth(const QString &aTexto) const;
    // Width of one WinAnsi character in the current font, in millimetres.
    double GetCharWidth(char aCaractere) const;

    // Grey when green is -1 (or all three are 0), as FPDF's colour setters.
    void SetDrawColor(int r, int g = -1, int b = -1);
    void SetFillColor(int r, int g = -1, int b = -1);
    void SetTextColor(int r, int g = -1, int b = -1);
    TCor FillColor() const { return FCorFundo; }
    TCor TextColor() const { return FCorTexto; }
    void SetLineWidth(double aLargura);

    // Border "0", "1" (frame) or any of "LTRB"; ln 0 right, 1 next line, 2 below; align "L", "C", "R"
    // (empty is left). The text is not clipped to the cell.
    void Cell(double w, double h, const QString &txt = {}, const QString &border = QStringLiteral("0"), int ln = 0,
              const QString &align = {}, bool fill = false);
    void Text(double x, double y, const QString &txt);
    void Line(double x1, double y1, double x2, double y2);
    // Style "D" outline, "F" fill, "DF"/"FD" both.
    void Rect(double x, double y, double w, double h, const QString &style = QStringLiteral("D"));
    // A negative height moves by the height of the last cell.
    void Ln(double h = -1);

    // A JPEG from memory; x or y equal to Imagem* means the current position (y then moves below the
    // picture, after a page break when it does not fit). A width or height not above 0 follows the other.
    static constexpr double PosicaoAtual = -9999;
    void Image(const QByteArray &aJpeg, double x, double y, double w, double h);

    // Bar codes drawn as filled rectangles in the text colour. Module width and bar height in mm.
    void EAN13(double x, double y, const QString &aCodigo, double aModulo, double aAltura);
    void I25(double x, double y, const QString &aCodigo, double aModulo, double aAltura);
    void Code39(double x, double y, const QString &aCodigo, double aModulo, double aAltura);
    void Code128(double x, double y, const QString &aCodigo, double aModulo, double aAltura);

    double GetX() const { return FX; }
    double GetY() const { return FY; }
    void SetX(double x);
    void SetY(double y);  // also returns X to the left margin
    void SetXY(double x, double y);
    double GetPageWidth() const { return FLarguraPagina; }
    double GetPageHeight() const { return FAlturaPagina; }
    double LeftMargin() const { return FMargemEsq; }
    double RightMargin() const { return FMargemDir; }
    double PageBreakTrigger() const { return FAlturaPagina - FMargemInferior; }
    double LastH() const { return FUltimaAltura; }
    double CellMargin() const { return FMargemCelula; }

    // Text written with this alias gets the page count when the document is output.
    void AliasNbPages(const QString &aAlias = QStringLiteral("{nb}")) { FAliasNb = aAlias; }

    // The finished document. Opens a first page when none was added.
    QByteArray Output();

private:
    struct TFonte;
    struct TTextoAdiado {
        int Pagina;
        double X, YPdf;  // the page's own height is gone by output time
        const TFonte *Fonte;
        double Tamanho;
        TCor Cor;
        QString Texto;
    };

    void Verificar() const;
    void IniciarPagina(TOrientacao aOrientacao);
    void AplicarFonte();
    void AplicarCorTraco();
    void AplicarCorPreenchimento(const TCor &aCor);
    void EscreverTexto(double x, double yBase, const QString &txt, const QByteArray &aBytes);
    double LarguraBytes(const QByteArray &aBytes) const;
    void DesenharTexto(void *aPagina, double x, double yPdf, const QByteArray &aBytes, const TFonte &aFonte,
                       double aTamanho, const TCor &aCor);
    void Barras(int aSimbologia, double x, double y, const QString &aCodigo, double aModulo, double aAltura);
    const TFonte &Fonte(const QString &aFamilia, const QString &aEstilo);
    double Pt(double mm) const;
    double YPdf(double mmTopo) const;

    struct TEstado;
    std::unique_ptr<TEstado> FDoc;
    std::vector<void *> FPaginas;
    void *FPagina = nullptr;
    std::vector<std::unique_ptr<TFonte>> FFontes;
    const TFonte *FFonteAtual = nullptr;
    QString FFamilia;
    QString FEstilo;
    double FTamanhoPt = 12;
    TCor FCorTraco, FCorFundo, FCorTexto;
    double FLarguraLinha = 0.2;
    TOrientacao FOrientacaoPadrao;
    TOrientacao FOrientacaoAtual;
    double FLarguraPagina = 0, FAlturaPagina = 0;
    double FMargemEsq = 10, FMargemTopo = 10, FMargemDir = 10, FMargemInferior = 20, FMargemCelula = 1;
    double FX = 0, FY = 0, FUltimaAltura = 0;
    bool FNoCabecalho = false;
    bool FCorPdfValida = false;  // FCorPdf is the fill colour the current page has
    TCor FCorPdf;
    std::function<void()> FHeader;
    QString FAliasNb;
    std::vector<TTextoAdiado> FAdiados;
};

}  // namespace Pdf
