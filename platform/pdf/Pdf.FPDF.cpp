/*
 * Keeps a cursor, a font and colours, and turns drawing calls into libharu page operators. AddPage
 * opens a page through IniciarPagina and runs the header; Cell and Image call it themselves when
 * what they place would pass the bottom limit. Text goes through EscreverTexto, which draws it at
 * once or, when it holds the page-count alias, queues it until Output knows the total. libharu
 * reports failures to TratarErro, which stores them in TEstado until Verificar raises them. A page
 * has to be open before anything is drawn on it, and a font selected before text is measured or
 * written.
 */
#include "Pdf.FPDF.h"

#include "Rtl.Cp1252.h"

#include <hpdf.h>
#include <zint.h>

#include <cmath>
#include <cstddef>

namespace Pdf {

namespace {
// An inch is 25.4 mm and 72 points, so an A4 width of 210 mm comes to about 595.28 points.
constexpr double K = 72.0 / 25.4;  // points per millimetre

// Pages are held as void * so that the class's header needs no libharu types; this is the one
// place that casts them back.
HPDF_Page P(void *p) { return static_cast<HPDF_Page>(p); }

// The bytes a text is drawn and measured with. Control characters (line breaks, tabs) have no
// glyph and no width in the standard fonts: left in, the words on either side run together.
QByteArray BytesDoTexto(const QString &aTexto)
{
    QByteArray bytes = Rtl::ToCp1252(aTexto);
    // The cast matters where char is signed: an accented letter such as 0xE9 would be negative
    // there, pass the test and turn into a blank. The replacement is byte for byte, so a CR LF
    // pair becomes two blanks.
    for (char &c : bytes)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return bytes;
}

// Raises a flag for the length of a scope. The destructor lowers it when an exception leaves the
// scope too, so a header that throws does not leave page breaks switched off.
struct TScopedFlag {
    bool &Flag;
    explicit TScopedFlag(bool &f) : Flag(f) { Flag = true; }
    ~TScopedFlag() { Flag = false; }
};
}  // namespace

// TratarErro receives the address of Erro and writes to it as an array of two, so Detalhe must
// come right after Erro. A field put between them would be overwritten; the static_assert in the
// constructor guards against that.
struct TFPDFExt::TEstado {
    HPDF_Doc Doc = nullptr;
    HPDF_STATUS Erro = 0;
    HPDF_STATUS Detalhe = 0;
};

// Cached in FFontes and held there by unique_ptr, so its address survives growth of the vector:
// FFonteAtual and the queued texts keep plain pointers to it.
struct TFPDFExt::TFonte {
    QString Chave;  // "courier" + style
    HPDF_Font Fonte = nullptr;
    std::array<double, 256> Larguras{};  // per WinAnsi byte, in 1/1000 of the size
};

static void HPDF_STDCALL TratarErro(HPDF_STATUS aErro, HPDF_STATUS aDetalhe, void *aDados)
{
    // Called from inside libharu: only record (error, detail); the caller raises once the library
    // has returned, so no exception crosses C frames.
    auto *e = static_cast<HPDF_STATUS *>(aDados);
    // The first error is kept until Verificar clears it; later ones are often only its
    // consequences.
    if (e[0] == 0) {
        e[0] = aErro;
        e[1] = aDetalhe;
    }
}

// Sets the page size as well, so that the size getters answer before any page exists. libharu
// keeps the address of Erro, which stays put because TEstado lives on the heap.
TFPDFExt::TFPDFExt(TOrientacao aOrientacao)
    : FDoc(std::make_unique<TEstado>()), FOrientacaoPadrao(aOrientacao), FOrientacaoAtual(aOrientacao)
{
    static_assert(offsetof(TEstado, Detalhe) == offsetof(TEstado, Erro) + sizeof(HPDF_STATUS));
    FDoc->Doc = HPDF_New(TratarErro, &FDoc->Erro);
    if (!FDoc->Doc) throw EPdfError(QStringLiteral("Não foi possível criar o documento PDF."));
    HPDF_SetCompressionMode(FDoc->Doc, HPDF_COMP_ALL);
    Verificar();
    FLarguraPagina = aOrientacao == TOrientacao::Retrato ? 210 : 297;
    FAlturaPagina = aOrientacao == TOrientacao::Retrato ? 297 : 210;
}

TFPDFExt::~TFPDFExt()
{
    if (FDoc->Doc) HPDF_Free(FDoc->Doc);
}

// The record and libharu's own error state are both cleared before the throw, so a caller that
// catches the exception can go on and the next check does not raise the same error again.
void TFPDFExt::Verificar() const
{
    if (FDoc->Erro == 0) return;
    const HPDF_STATUS erro = FDoc->Erro, detalhe = FDoc->Detalhe;
    FDoc->Erro = 0;
    FDoc->Detalhe = 0;
    HPDF_ResetError(FDoc->Doc);
    throw EPdfError(QStringLiteral("Erro da biblioteca PDF: 0x%1 (detalhe %2)")
                        .arg(static_cast<qulonglong>(erro), 4, 16, QLatin1Char('0'))
                        .arg(static_cast<qulonglong>(detalhe)));
}

double TFPDFExt::Pt(double mm) const { return mm * K; }
// PDF measures upwards from the bottom edge, hence the flip: on a portrait page 10 mm from the top
// is 297 - 10 = 287 mm from the bottom, about 813.5 points. The result depends on the current
// page's height, so it holds for that page only.
double TFPDFExt::YPdf(double mmTopo) const { return (FAlturaPagina - mmTopo) * K; }

// Finds a font or loads it on first use. The key is the PDF font name, so "arial" and "helvetica"
// share one entry; in the style only a B counts.
const TFPDFExt::TFonte &TFPDFExt::Fonte(const QString &aFamilia, const QString &aEstilo)
{
    const QString familia = aFamilia.toLower();
    const bool negrito = aEstilo.contains(QLatin1Char('B'), Qt::CaseInsensitive);
    const char *nome = nullptr;
    if (familia == QLatin1String("courier"))
        nome = negrito ? "Courier-Bold" : "Courier";
    else if (familia == QLatin1String("arial") || familia == QLatin1String("helvetica"))
        nome = negrito ? "Helvetica-Bold" : "Helvetica";
    else
        throw EPdfError(QStringLiteral("Undefined font: ") + aFamilia + QLatin1Char(' ') + aEstilo);
    const QString chave = QString::fromLatin1(nome);
    for (const auto &f : FFontes)
        if (f->Chave == chave) return *f;
    auto f = std::make_unique<TFonte>();
    f->Chave = chave;
    f->Fonte = HPDF_GetFont(FDoc->Doc, nome, "WinAnsiEncoding");
    Verificar();
    // Byte 0 keeps width 0; it does not reach the sums from BytesDoTexto, which turns it into a
    // blank.
    for (int b = 1; b < 256; ++b) {
        const HPDF_BYTE c = static_cast<HPDF_BYTE>(b);
        f->Larguras[b] = HPDF_Font_TextWidth(f->Fonte, &c, 1).width;
    }
    Verificar();
    FFontes.push_back(std::move(f));
    return *FFontes.back();
}

void TFPDFExt::SetFont(const QString &aFamily, const QString &aStyle, double aSize)
{
    // Done first because it throws on an unknown family, leaving the font, style and size as they
    // were.
    const TFonte &f = Fonte(aFamily, aStyle);
    FFonteAtual = &f;
    FFamilia = aFamily.toLower() == QLatin1String("helvetica") ? QStringLiteral("arial") : aFamily.toLower();
    FEstilo = aStyle.contains(QLatin1Char('B'), Qt::CaseInsensitive) ? QStringLiteral("B") : QString();
    if (aSize >= 0) FTamanhoPt = aSize;
}

void TFPDFExt::SetFontSize(double aSize) { FTamanhoPt = aSize; }

double TFPDFExt::GetStringWidth(const QString &aTexto) const { return LarguraBytes(BytesDoTexto(aTexto)); }

// Adds up thousandths of the font size, then converts points to millimetres. Ten Courier
// characters at 12 points: 10 * 600 * 12 / 1000 = 72 points, or 25.4 mm.
double TFPDFExt::LarguraBytes(const QByteArray &aBytes) const
{
    if (!FFonteAtual) throw EPdfError(QStringLiteral("No font has been selected"));
    double soma = 0;
    for (char c : aBytes) soma += FFonteAtual->Larguras[static_cast<unsigned char>(c)];
    return soma * FTamanhoPt / 1000.0 / K;
}

double TFPDFExt::GetCharWidth(char aCaractere) const
{
    if (!FFonteAtual) throw EPdfError(QStringLiteral("No font has been selected"));
    return FFonteAtual->Larguras[static_cast<unsigned char>(aCaractere)] * FTamanhoPt / 1000.0 / K;
}

// A lone component gives a grey: (200, -1, -1) becomes (200, 200, 200). Stored colours are already
// expanded, so AddPage can pass them through here again unchanged.
static TCor CorDe(int r, int g, int b)
{
    if ((r == 0 && g == 0 && b == 0) || g == -1) return {r, r, r};
    return {r, g, b};
}

// The stroke colour goes to the page at once; without a page it is only stored, and AddPage
// applies it later.
void TFPDFExt::SetDrawColor(int r, int g, int b)
{
    FCorTraco = CorDe(r, g, b);
    if (FPagina) AplicarCorTraco();
}
// Only stored: PDF has a single fill colour for shapes and for text, so each drawing call sets the
// one it needs through AplicarCorPreenchimento.
void TFPDFExt::SetFillColor(int r, int g, int b) { FCorFundo = CorDe(r, g, b); }
void TFPDFExt::SetTextColor(int r, int g, int b) { FCorTexto = CorDe(r, g, b); }

void TFPDFExt::SetLineWidth(double aLargura)
{
    FLarguraLinha = aLargura;
    if (FPagina) {
        HPDF_Page_SetLineWidth(P(FPagina), static_cast<HPDF_REAL>(Pt(aLargura)));
        Verificar();
    }
}

void TFPDFExt::AplicarCorTraco()
{
    HPDF_Page_SetRGBStroke(P(FPagina), FCorTraco.R / 255.f, FCorTraco.G / 255.f, FCorTraco.B / 255.f);
}

// Skips the operator when the page already has this colour. FCorPdf describes FPagina alone, so
// this must not be used for another page, and any other change of the current page's fill colour
// has to go through here.
void TFPDFExt::AplicarCorPreenchimento(const TCor &aCor)
{
    if (FCorPdfValida && FCorPdf == aCor) return;
    HPDF_Page_SetRGBFill(P(FPagina), aCor.R / 255.f, aCor.G / 255.f, aCor.B / 255.f);
    FCorPdf = aCor;
    FCorPdfValida = true;
}

// FPagina changes only after the new page is set up without error. A new page starts with
// libharu's default graphics state, so the remembered fill colour is dropped here, and AddPage
// sets line width and stroke colour again.
void TFPDFExt::IniciarPagina(TOrientacao aOrientacao)
{
    FOrientacaoAtual = aOrientacao;
    FLarguraPagina = aOrientacao == TOrientacao::Retrato ? 210 : 297;
    FAlturaPagina = aOrientacao == TOrientacao::Retrato ? 297 : 210;
    HPDF_Page pagina = HPDF_AddPage(FDoc->Doc);
    Verificar();
    HPDF_Page_SetWidth(pagina, static_cast<HPDF_REAL>(Pt(FLarguraPagina)));
    HPDF_Page_SetHeight(pagina, static_cast<HPDF_REAL>(Pt(FAlturaPagina)));
    HPDF_Page_SetLineCap(pagina, HPDF_PROJECTING_SCUARE_END);
    Verificar();
    FPagina = pagina;
    FPaginas.push_back(pagina);
    FCorPdfValida = false;
    FX = FMargemEsq;
    FY = FMargemTopo;
}

void TFPDFExt::AddPage(TOrientacao aOrientacao)
{
    // Copies, because the header may change all of these. The cursor is not saved: the body starts
    // where the header left it.
    const QString familia = FFamilia, estilo = FEstilo;
    const double tamanho = FTamanhoPt, largura = FLarguraLinha;
    const TCor traco = FCorTraco, fundo = FCorFundo, texto = FCorTexto;
    IniciarPagina(aOrientacao);
    SetLineWidth(largura);
    SetDrawColor(traco.R, traco.G, traco.B);
    if (FHeader) {
        // While the flag is up Cell and Image do not break the page; a break inside the header
        // would call AddPage, and with it the header, again.
        TScopedFlag noCabecalho(FNoCabecalho);
        FHeader();
    }
    SetLineWidth(largura);
    if (!familia.isEmpty()) SetFont(familia, estilo, tamanho);
    FTamanhoPt = tamanho;
    FCorTraco = traco;
    AplicarCorTraco();
    FCorFundo = fundo;
    FCorTexto = texto;
    Verificar();
}

// Takes x in millimetres but yPdf already in points from the bottom, since the page may be an
// earlier one of another height.
void TFPDFExt::DesenharTexto(void *aPagina, double x, double yPdf, const QByteArray &aBytes, const TFonte &aFonte,
                             double aTamanho, const TCor &aCor)
{
    HPDF_Page p = P(aPagina);
    // Output also draws on earlier pages, whose fill colour is not tracked; there it is set
    // directly, leaving the record for the current page intact.
    if (aPagina == FPagina)
        AplicarCorPreenchimento(aCor);
    else
        HPDF_Page_SetRGBFill(p, aCor.R / 255.f, aCor.G / 255.f, aCor.B / 255.f);
    HPDF_Page_BeginText(p);
    HPDF_Page_SetFontAndSize(p, aFonte.Fonte, static_cast<HPDF_REAL>(aTamanho));
    HPDF_Page_TextOut(p, static_cast<HPDF_REAL>(Pt(x)), static_cast<HPDF_REAL>(yPdf), aBytes.constData());
    HPDF_Page_EndText(p);
    Verificar();
}

void TFPDFExt::EscreverTexto(double x, double yBase, const QString &txt, const QByteArray &aBytes)
{
    if (!FFonteAtual) throw EPdfError(QStringLiteral("No font has been selected"));
    if (!FAliasNb.isEmpty() && txt.contains(FAliasNb)) {
        // The font, size, colour and converted height are captured now, as they may all differ by
        // the time Output draws. The x was worked out with the alias still in the text, and stays
        // so.
        FAdiados.push_back({PageNo() - 1, x, YPdf(yBase), FFonteAtual, FTamanhoPt, FCorTexto, txt});
        return;
    }
    DesenharTexto(FPagina, x, YPdf(yBase), aBytes, *FFonteAtual, FTamanhoPt, FCorTexto);
}

void TFPDFExt::Cell(double w, double h, const QString &txt, const QString &border, int ln, const QString &align,
                    bool fill)
{
    if (!FPagina) throw EPdfError(QStringLiteral("No page has been added yet"));
    // On a portrait page the limit is 297 - 20 = 277 mm: a 10 mm cell at 267 just fits, one at 268
    // moves to a new page. The column is kept across the break, while the height is where the
    // header ended.
    if (FY + h > PageBreakTrigger() && !FNoCabecalho) {
        const double x = FX;
        AddPage(FOrientacaoAtual);
        FX = x;
    }
    // Width 0 reaches to the right margin: from X = 10 on a portrait page, 210 - 10 - 10 = 190 mm.
    // It is worked out after the break, as is the page handle below, because AddPage replaces the
    // page.
    if (w == 0) w = FLarguraPagina - FMargemDir - FX;
    HPDF_Page p = P(FPagina);
    const bool moldura = border == QLatin1String("1");
    if (fill || moldura) {
        // Colours may not change while a path is open.
        if (fill) AplicarCorPreenchimento(FCorFundo);
        // A PDF rectangle starts at its lower left corner, hence the height of the cell's bottom
        // edge.
        HPDF_Page_Rectangle(p, static_cast<HPDF_REAL>(Pt(FX)), static_cast<HPDF_REAL>(YPdf(FY + h)),
                            static_cast<HPDF_REAL>(Pt(w)), static_cast<HPDF_REAL>(Pt(h)));
        if (fill && moldura)
            HPDF_Page_FillStroke(p);
        else if (fill)
            HPDF_Page_Fill(p);
        else
            HPDF_Page_Stroke(p);
    }
    if (!moldura && !border.isEmpty() && border != QLatin1String("0")) {
        const double x = FX, y = FY;
        if (border.contains(QLatin1Char('L'))) Line(x, y, x, y + h);
        if (border.contains(QLatin1Char('T'))) Line(x, y, x + w, y);
        if (border.contains(QLatin1Char('R'))) Line(x + w, y, x + w, y + h);
        if (border.contains(QLatin1Char('B'))) Line(x, y + h, x + w, y + h);
    }
    if (!txt.isEmpty()) {
        const QByteArray bytes = BytesDoTexto(txt);
        double dx;
        if (align == QLatin1String("R"))
            dx = w - FMargemCelula - LarguraBytes(bytes);
        else if (align == QLatin1String("C"))
            dx = (w - LarguraBytes(bytes)) / 2;
        else
            dx = FMargemCelula;
        // The baseline lies below the middle of the cell by 0.3 of the font size, which centres
        // the letters by eye: with h = 5 and 12 points, 2.5 + 1.27 = 3.77 mm from the top.
        EscreverTexto(FX + dx, FY + .5 * h + .3 * FTamanhoPt / K, txt, bytes);
    }
    Verificar();
    FUltimaAltura = h;
    // With ln 2 the X stays, so the next cell lands right under the start of this one.
    if (ln > 0) {
        FY += h;
        if (ln == 1) FX = FMargemEsq;
    } else {
        FX += w;
    }
}

void TFPDFExt::Text(double x, double y, const QString &txt)
{
    if (!FPagina) throw EPdfError(QStringLiteral("No page has been added yet"));
    EscreverTexto(x, y, txt, BytesDoTexto(txt));
}

void TFPDFExt::Line(double x1, double y1, double x2, double y2)
{
    HPDF_Page p = P(FPagina);
    HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(Pt(x1)), static_cast<HPDF_REAL>(YPdf(y1)));
    HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(Pt(x2)), static_cast<HPDF_REAL>(YPdf(y2)));
    HPDF_Page_Stroke(p);
    Verificar();
}

void TFPDFExt::Rect(double x, double y, double w, double h, const QString &style)
{
    HPDF_Page p = P(FPagina);
    const QString s = style.toUpper();
    // Any style other than these three, the empty one included, draws the outline alone.
    const bool preencher = s == QLatin1String("F") || s == QLatin1String("FD") || s == QLatin1String("DF");
    if (preencher) AplicarCorPreenchimento(FCorFundo);
    HPDF_Page_Rectangle(p, static_cast<HPDF_REAL>(Pt(x)), static_cast<HPDF_REAL>(YPdf(y + h)),
                        static_cast<HPDF_REAL>(Pt(w)), static_cast<HPDF_REAL>(Pt(h)));
    if (s == QLatin1String("F")) {
        HPDF_Page_Fill(p);
    } else if (preencher) {
        HPDF_Page_FillStroke(p);
    } else {
        HPDF_Page_Stroke(p);
    }
    Verificar();
}

void TFPDFExt::Ln(double h)
{
    FX = FMargemEsq;
    // A height of 0 only returns to the left margin.
    FY += h < 0 ? FUltimaAltura : h;
}

// Negative values count from the far edge: SetX(-10) on a portrait page gives 200.
void TFPDFExt::SetX(double x) { FX = x >= 0 ? x : FLarguraPagina + x; }
void TFPDFExt::SetY(double y)
{
    // SetXY relies on this order: SetY resets X, so SetX has to come after it.
    FX = FMargemEsq;
    FY = y >= 0 ? y : FAlturaPagina + y;
}
void TFPDFExt::SetXY(double x, double y)
{
    SetY(y);
    SetX(x);
}

void TFPDFExt::Image(const QByteArray &aJpeg, double x, double y, double w, double h)
{
    if (!FPagina) throw EPdfError(QStringLiteral("No page has been added yet"));
    HPDF_Image img = HPDF_LoadJpegImageFromMem(FDoc->Doc, reinterpret_cast<const HPDF_BYTE *>(aJpeg.constData()),
                                               static_cast<HPDF_UINT>(aJpeg.size()));
    Verificar();
    if (!img) throw EPdfError(QStringLiteral("Imagem JPEG inválida."));
    const double pw = HPDF_Image_GetWidth(img), ph = HPDF_Image_GetHeight(img);
    if (w <= 0 && h <= 0) {
        // With neither size given, the picture is taken as 96 pixels to the inch: 384 pixels make
        // 101.6 mm. With one given, the other keeps the proportions: 400 by 200 pixels at h = 20
        // gives w = 40.
        w = pw * 25.4 / 96;
        h = ph * 25.4 / 96;
    } else if (w <= 0) {
        w = h * pw / ph;
    } else if (h <= 0) {
        h = w * ph / pw;
    }
    // Only a picture placed at the current height can break the page and move Y on; with an
    // explicit y the cursor stays. X is not advanced in either case.
    if (y == PosicaoAtual) {
        if (FY + h > PageBreakTrigger() && !FNoCabecalho) {
            const double x2 = FX;
            AddPage(FOrientacaoAtual);
            FX = x2;
        }
        y = FY;
        FY += h;
    }
    if (x == PosicaoAtual) x = FX;
    HPDF_Page_DrawImage(P(FPagina), img, static_cast<HPDF_REAL>(Pt(x)), static_cast<HPDF_REAL>(YPdf(y + h)),
                        static_cast<HPDF_REAL>(Pt(w)), static_cast<HPDF_REAL>(Pt(h)));
    Verificar();
}

// Encodes with zint and draws the bars only, without readable digits below. The cursor does not
// move and no page break is made.
void TFPDFExt::Barras(int aSimbologia, double x, double y, const QString &aCodigo, double aModulo, double aAltura)
{
    if (!FPagina) throw EPdfError(QStringLiteral("No page has been added yet"));
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> simbolo(ZBarcode_Create(), ZBarcode_Delete);
    if (!simbolo) throw EPdfError(QStringLiteral("Sem memória para o código de barras."));
    simbolo->symbology = aSimbologia;
    simbolo->input_mode = DATA_MODE;
    const QByteArray dados = Rtl::ToCp1252(aCodigo);
    const int r = ZBarcode_Encode(simbolo.get(), reinterpret_cast<const unsigned char *>(dados.constData()),
                                  static_cast<int>(dados.size()));
    // Results below ZINT_ERROR are warnings: the symbol was still encoded and is drawn.
    if (r >= ZINT_ERROR) throw EPdfError(QString::fromLatin1(simbolo->errtxt));
    HPDF_Page p = P(FPagina);
    AplicarCorPreenchimento(FCorTexto);
    const int largura = simbolo->width;
    // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
    auto ligado = [&](int col) { return (simbolo->encoded_data[0][col >> 3] >> (col & 7)) & 1; };
    for (int col = 0; col < largura;) {
        if (!ligado(col)) {
            ++col;
            continue;
        }
        // Neighbouring dark modules become one rectangle, so no seam can show inside a bar.
        // Modules 1101 at x = 10 and 0.3 mm each give a bar at 10 that is 0.6 wide and one at 10.9
        // that is 0.3 wide.
        int fim = col;
        while (fim < largura && ligado(fim)) ++fim;
        HPDF_Page_Rectangle(p, static_cast<HPDF_REAL>(Pt(x + col * aModulo)), static_cast<HPDF_REAL>(YPdf(y + aAltura)),
                            static_cast<HPDF_REAL>(Pt((fim - col) * aModulo)), static_cast<HPDF_REAL>(Pt(aAltura)));
        col = fim;
    }
    // One fill paints the whole path, which is why the colour was set before the first rectangle.
    HPDF_Page_Fill(p);
    Verificar();
}

void TFPDFExt::EAN13(double x, double y, const QString &aCodigo, double aModulo, double aAltura)
{
    Barras(BARCODE_EANX, x, y, aCodigo, aModulo, aAltura);
}

void TFPDFExt::I25(double x, double y, const QString &aCodigo, double aModulo, double aAltura)
{
    for (QChar c : aCodigo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EPdfError(QStringLiteral("CodeI25, Invalid character: ") + c);
    Barras(BARCODE_C25INTER, x, y, aCodigo, aModulo, aAltura);
}

void TFPDFExt::Code39(double x, double y, const QString &aCodigo, double aModulo, double aAltura)
{
    Barras(BARCODE_CODE39, x, y, aCodigo, aModulo, aAltura);
}

void TFPDFExt::Code128(double x, double y, const QString &aCodigo, double aModulo, double aAltura)
{
    Barras(BARCODE_CODE128, x, y, aCodigo, aModulo, aAltura);
}

QByteArray TFPDFExt::Output()
{
    // Must come before the count is taken; the header runs for this page too and may queue texts
    // of its own.
    if (!FPagina) AddPage(FOrientacaoPadrao);
    const QString total = QString::number(PageNo());
    for (const TTextoAdiado &t : FAdiados) {
        QString texto = t.Texto;
        texto.replace(FAliasNb, total);
        DesenharTexto(FPaginas[t.Pagina], t.X, t.YPdf, BytesDoTexto(texto), *t.Fonte, t.Tamanho, t.Cor);
    }
    // Emptied so that another call does not draw the same texts twice.
    FAdiados.clear();
    HPDF_SaveToStream(FDoc->Doc);
    Verificar();
    HPDF_UINT32 tamanho = HPDF_GetStreamSize(FDoc->Doc);
    QByteArray bytes(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    // The size goes in as the room in the buffer and comes back as the number of bytes read, which
    // the truncation below relies on.
    HPDF_ReadFromStream(FDoc->Doc, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &tamanho);
    HPDF_ResetStream(FDoc->Doc);
    // Reading to the end reports HPDF_STREAM_EOF; only a real failure counts.
    if (FDoc->Erro == HPDF_STREAM_EOF) {
        FDoc->Erro = 0;
        HPDF_ResetError(FDoc->Doc);
    }
    Verificar();
    bytes.truncate(static_cast<qsizetype>(tamanho));
    return bytes;
}

}  // namespace Pdf
