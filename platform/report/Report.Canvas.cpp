/*
 * Records a report as one list of drawing items per page and replays the lists later through a
 * painter. Print calls combine the cursor, the tabs and the current font into items in
 * centimetres, and Acrescenta appends each one to the last page, opening a page first if none is
 * open. Text is measured against a single PDF writer, so the layout does not depend on the output
 * device. Page changes run the header and footer callbacks under FEmEvento, which stops them from
 * nesting. Termina belongs before the replay, because it adds the last footer or drops a page left
 * without a body.
 */
#include "Report.Canvas.h"

#include "Ui.Fonts.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <cmath>

namespace Report {

struct TItem {
    enum TTipo { Texto, Linha, Retangulo, Imagem } Tipo = Texto;
    QRectF Area;  // cm; a text's x and baseline in the top-left corner, a line's ends as corners
    QString Conteudo;
    // Index into the canvas's FEstilos; it stays -1 for lines, fills and images.
    int Estilo = -1;  // texts
    // Texts holding the page total: what part of the width change the total brings moves the text
    // left (0 left-aligned, 0.5 centred, 1 right-aligned).
    double Ancora = 0;
    QColor Cor;       // lines and fills
    double Espessura = 0;      // cm, lines
    // Set by Imagem; the replay of an image item dereferences it without a test.
    std::shared_ptr<const QImage> Figura;
};

namespace {
constexpr double kPolegada = 2.54;
// Widths are measured where they are replayed: a PDF writer at its own resolution.
QPaintDevice &Medida()
{
    // The buffer is declared before the writer that points to it, so it is destroyed after the
    // writer.
    static QBuffer buffer;
    static QPdfWriter writer(&buffer);
    return writer;
}

// Both the measuring and the drawing build their fonts here; a setting changed in just one of them
// would make the computed positions miss the drawn text.
QFont FonteDe(const QString &aFamilia, double aPontos, bool aNegrito)
{
    QFont f(Ui::FontFamilyFor(aFamilia));
    f.setPointSizeF(aPontos);
    f.setBold(aNegrito);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a character's advance does not depend on its neighbour, which is what lets
    // CabeCerto bound a text by its length.
    f.setKerning(false);
    return f;
}

// Turns units of the measuring device into centimetres: at 1200 dots per inch, one unit is 2.54 /
// 1200, about 0.002 cm.
double CmPorUnidade() { return kPolegada / Medida().logicalDpiX(); }
}  // namespace

TAlinhamento AlinhamentoDoCodigo(int aCodigo)
{
    switch (aCodigo) {
    case 0: return TAlinhamento::Direita;
    case 2: return TAlinhamento::Centro;
    case 3: return TAlinhamento::Bloco;
    default: return TAlinhamento::Esquerda;
    }
}

TPapel PapelA4() { return {21.0, 29.7}; }
TPapel PapelCarta() { return {21.59, 27.94}; }
TPapel PapelOficio() { return {21.59, 35.56}; }

QString TotalPaginas() { return QStringLiteral("\x01TOTAL\x01"); }

TCanvas::TCanvas(TPapel aPapel, TOrientacao aOrientacao, TMargens aMargens) : FPapel(aPapel), FMargens(aMargens)
{
    // Landscape exists from here on only as swapped sides: A4 becomes 29.7 by 21. Reproduz
    // recovers the orientation by comparing them.
    if (aOrientacao == TOrientacao::Paisagem) std::swap(FPapel.LarguraCm, FPapel.AlturaCm);
}

TCanvas::~TCanvas() = default;

double TCanvas::LarguraPaginaCm() const { return FPapel.LarguraCm; }
double TCanvas::AlturaPaginaCm() const { return FPapel.AlturaCm; }

void TCanvas::DefineFonte(const QString &aNome)
{
    // An unchanged value keeps the caches. A changed one must drop the style index, the metrics
    // and the widest advance together, since all three depend on the font; the size and weight
    // setters do the same.
    if (aNome == FFonte) return;
    FFonte = aNome;
    FEstilo = -1;
    FMetricas.reset();
    FAvancoMaximo.reset();
}

void TCanvas::DefineTamanho(double aPontos)
{
    if (aPontos == FTamanho) return;
    FTamanho = aPontos;
    FEstilo = -1;
    FMetricas.reset();
    FAvancoMaximo.reset();
}

void TCanvas::DefineNegrito(bool aLigado)
{
    if (aLigado == FNegrito) return;
    FNegrito = aLigado;
    FEstilo = -1;
    FMetricas.reset();
    FAvancoMaximo.reset();
}

void TCanvas::DefineCor(const QColor &aCor)
{
    if (aCor == FCor) return;
    FCor = aCor;
    // Colour is part of a style but not of a width, so the metrics stay valid.
    FEstilo = -1;
}

const QFontMetricsF &TCanvas::Metricas() const
{
    // Built on first use after a font change. The returned reference holds until the next setter
    // that resets FMetricas.
    if (!FMetricas) FMetricas.emplace(FonteDe(FFonte, FTamanho, FNegrito), &Medida());
    return *FMetricas;
}

// Finds the style equal to the current font and colour, or appends it. Entries are not removed or
// reordered, so the indices already stored in items stay good.
int TCanvas::EstiloAtual()
{
    if (FEstilo >= 0) return FEstilo;
    for (size_t i = 0; i < FEstilos.size(); ++i) {
        const TEstilo &e = FEstilos[i];
        if (e.Familia == FFonte && e.Pontos == FTamanho && e.Negrito == FNegrito && e.Cor == FCor)
            return FEstilo = int(i);
    }
    FEstilos.push_back({FFonte, FTamanho, FNegrito, FCor});
    return FEstilo = int(FEstilos.size() - 1);
}

double TCanvas::LarguraTextoCm(const QString &aTexto) const
{
    return Metricas().horizontalAdvance(aTexto) * CmPorUnidade();
}

// The widest advance of a Latin-1 character of the current font, measured as texts are, once per
// font: no text of n such characters is wider than n of it (kerning is off).
double TCanvas::AvancoMaximoCm() const
{
    // Two caches: FAvancoMaximo for the current font, and FAvancos for fonts met before, so that
    // switching back and forth between two fonts does not repeat the 190 measurements below.
    if (FAvancoMaximo) return *FAvancoMaximo;
    for (const TAvancoFonte &a : FAvancos)
        if (a.Familia == FFonte && a.Pontos == FTamanho && a.Negrito == FNegrito) return *(FAvancoMaximo = a.Cm);
    double maximo = 0;
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if (CaractereMedidoPorMaximo(c)) maximo = std::max(maximo, LarguraTextoCm(QString(QChar(c))));
    FAvancos.push_back({FFonte, FTamanho, FNegrito, maximo});
    return *(FAvancoMaximo = maximo);
}

bool TCanvas::CaractereMedidoPorMaximo(char16_t c)
{
    // Controls, the soft hyphen and anything beyond Latin-1 (other scripts, fallback fonts,
    // combining marks) are left to the measure.
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF && c != 0xAD);
}

// True proves the fit, while false only means that the text has to be measured. With a widest
// advance of 0.2 cm, 10 characters count as 10 * 0.2 * 1.01 = 2.02 cm and are refused for a 2 cm
// space. The length test comes first because it is cheaper than scanning the characters.
bool TCanvas::CabeCerto(const QString &aTexto, double aUtilCm) const
{
    // A margin of one per cent keeps a text that only just fits on the measured path.
    if (double(aTexto.size()) * AvancoMaximoCm() * 1.01 > aUtilCm) return false;
    for (const QChar c : aTexto)
        if (!CaractereMedidoPorMaximo(c.unicode())) return false;
    return true;
}

double TCanvas::AlturaLinhaCm() const { return Metricas().lineSpacing() * CmPorUnidade(); }

void TCanvas::Home()
{
    FX = FMargens.Esquerda;
    FY = FMargens.Topo;
}

int TCanvas::LinhasRestantes() const
{
    // The 1e-9 keeps an exact fit from being rounded down: after IrParaRodape the quotient is 1
    // give or take rounding, and must count as one line. The result is negative once the cursor is
    // more than a line's fraction past the bottom margin.
    return static_cast<int>(std::floor((FPapel.AlturaCm - FMargens.Base - FY) / AlturaLinhaCm() + 1e-9));
}

void TCanvas::IrParaRodape()
{
    FX = FMargens.Esquerda;
    // Uses the line height of the current font, so the footer's font has to be set before this
    // call.
    FY = FPapel.AlturaCm - FMargens.Base - AlturaLinhaCm();
}

void TCanvas::Acrescenta(TItem aItem)
{
    // Opening the page runs its events first, so the header's items come before this one in the
    // list.
    if (!FPaginaAberta) Inicia();
    FPaginas.back().push_back(std::move(aItem));
}

void TCanvas::Texto(double aX, double aY, const QString &aTexto, double aAncora)
{
    TItem i;
    i.Tipo = TItem::Texto;
    // aY is the top of the line, but drawText expects the baseline, so the ascent is added here
    // once for all texts.
    i.Area = QRectF(aX, aY + Metricas().ascent() * CmPorUnidade(), 0, 0);
    i.Conteudo = aTexto;
    i.Ancora = aAncora;
    i.Estilo = EstiloAtual();
    Acrescenta(std::move(i));
}

void TCanvas::Inicia()
{
    if (FPaginaAberta) return;
    ComecaPagina();
}

void TCanvas::Termina()
{
    if (!FPaginaAberta) return;
    // A line feed that filled the last page opened one more; when nothing followed, it would come
    // out with its header and footer only.
    if (FQuebraSemCorpo && FPaginas.size() > 1 && FPaginas.back().size() == FItensDoCabecalho) {
        // This page has not had its footer yet, and the one before got its own in TerminaPagina,
        // so removing the list is enough.
        FPaginas.pop_back();
        FPaginaAberta = false;
        return;
    }
    TerminaPagina();
}

void TCanvas::QuebraAutomatica()
{
    NovaPagina();
    // Set after NovaPagina because ComecaPagina ends by clearing it. A page requested directly
    // through NovaPagina therefore keeps the flag false and is not dropped by Termina, even when
    // empty.
    FQuebraSemCorpo = true;
}

// Events run with their own cursor, font and margins: what they change stays theirs.
namespace {
template <class F>
void Isolado(TCanvas &c, TMargens &m, F f)
{
    const TMargens margens = m;
    const double x = c.X(), y = c.Y();
    const QString fonte = c.Fonte();
    const double tamanho = c.Tamanho();
    const bool negrito = c.Negrito();
    // The event works on the live canvas. The setters called afterwards return early for unchanged
    // values, so an event that leaves the font alone costs no new metrics.
    f();
    m = margens;
    c.IrPara(x, y);
    c.DefineFonte(fonte);
    c.DefineTamanho(tamanho);
    c.DefineNegrito(negrito);
}
}  // namespace

void TCanvas::ComecaPagina()
{
    FPaginas.emplace_back();
    // Set before the events run: what they print goes through Acrescenta, which would otherwise
    // try to open yet another page.
    FPaginaAberta = true;
    FProximoTab = 0;
    Home();
    // A page opened from inside an event gets no events of its own, or a header too tall for its
    // page would recurse without end.
    if (FEmEvento) return;
    FEmEvento = true;
    if (AoNovaPagina) Isolado(*this, FMargens, AoNovaPagina);
    // Not wrapped in Isolado, unlike the other two events: the cursor the header leaves behind is
    // where the body starts, and its font and margins carry on too.
    if (AoCabecalho) AoCabecalho();
    FEmEvento = false;
    // Taken after both events, so Termina can tell whether anything was added below the header.
    FItensDoCabecalho = FPaginas.back().size();
    FQuebraSemCorpo = false;
}

void TCanvas::TerminaPagina()
{
    // The page is still marked open here, so the footer's items land on it and not on a new one.
    if (AoRodape && !FEmEvento) {
        FEmEvento = true;
        Isolado(*this, FMargens, AoRodape);
        FEmEvento = false;
    }
    FPaginaAberta = false;
}

void TCanvas::NovaPagina()
{
    if (FPaginaAberta) TerminaPagina();
    ComecaPagina();
}

double TCanvas::LarguraTabCm(int aLargura) const
{
    return LarguraTextoCm(QString(aLargura + 1, QLatin1Char('-')));
}

// The width is fixed in centimetres with the font current at this moment; a later font change does
// not resize the tab. A tab placed after one at 1 cm that is 3 cm wide starts at 4 cm, and the
// first such tab starts at the left margin.
void TCanvas::DefineTab(double aPosicao, int aLargura, TAlinhamento aAlinhamento, int aLinhas, int aSombra,
                        double aMargemCm)
{
    double x = aPosicao;
    if (aPosicao == kAposAnterior)
        x = FTabs.empty() ? FMargens.Esquerda : FTabs.back().X + FTabs.back().Largura;
    FTabs.push_back({x, LarguraTabCm(aLargura), aAlinhamento, aLinhas, aSombra, aMargemCm});
}

void TCanvas::LimpaTabs()
{
    FTabs.clear();
    FProximoTab = 0;
}

void TCanvas::ImprimeTab(const QString &aTexto)
{
    // Opened here and not left to Acrescenta, because Home sets the FY that the cell below is
    // built from.
    if (!FPaginaAberta) Inicia();
    if (FProximoTab >= FTabs.size()) return;  // more texts than tabs: the extra ones have no place
    const TTab &t = FTabs[FProximoTab++];
    const double altura = AlturaLinhaCm();
    const QRectF celula(t.X, FY, t.Largura, altura);
    if (t.Sombra > 0) {
        // Sombra is a percentage of black: 20 gives 0.8, a light grey, and anything from 100 up
        // gives black. The fill is appended before the text because items are painted in list
        // order.
        const double v = 1.0 - std::min(t.Sombra, 100) / 100.0;
        TItem s;
        s.Tipo = TItem::Retangulo;
        s.Area = celula;
        s.Cor = QColor::fromRgbF(v, v, v);
        Acrescenta(std::move(s));
    }
    // The margin is taken off both sides: a 3 cm tab with a margin of 0.1 leaves 2.8 cm for text.
    const double esquerda = t.X + t.Margem, util = t.Largura - 2 * t.Margem;
    // A text wider than its tab is cut to it less one character, so that it never runs over the
    // neighbouring columns nor touches them (a tab whose margins leave no room keeps it whole).
    // Measuring is most of a cell's cost: each text is measured once, and a left or block-aligned
    // text whose every character is narrow enough not at all.
    QString texto = aTexto;
    const bool posicionaPelaLargura = t.Alinhamento == TAlinhamento::Direita || t.Alinhamento == TAlinhamento::Centro;
    double largura = -1;  // not measured yet
    if (util > 0 && (posicionaPelaLargura || !CabeCerto(texto, util))) {
        largura = LarguraTextoCm(texto);
        if (largura > util + 1e-9) {
            const double limite = util - LarguraTextoCm(QStringLiteral("-"));
            // Each pass removes one character, so the loop ends even if the limit is below zero;
            // the text is then empty.
            while (!texto.isEmpty() && largura > limite + 1e-9) {
                texto.chop(1);
                largura = LarguraTextoCm(texto);
            }
        }
    }
    // Reached when util is zero or less: the block above was skipped, but right and centre still
    // need a width.
    if (largura < 0 && posicionaPelaLargura) largura = LarguraTextoCm(texto);
    switch (t.Alinhamento) {
    case TAlinhamento::Direita: Texto(esquerda + util - largura, FY, texto); break;
    case TAlinhamento::Centro: Texto(esquerda + (util - largura) / 2, FY, texto); break;
    case TAlinhamento::Bloco: {
        const QStringList palavras = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Fewer than two words leave no gap to stretch, and the division below would be by zero.
        if (palavras.size() < 2) {
            Texto(esquerda, FY, texto);
            break;
        }
        double soma = 0;
        for (const QString &p : palavras) soma += LarguraTextoCm(p);
        // Shares the free space among the gaps: 6 cm with three words adding up to 5 cm gives (6 -
        // 5) / 2 = 0.5 cm each.
        const double folga = (util - soma) / (palavras.size() - 1);
        double x = esquerda;
        for (const QString &p : palavras) {
            Texto(x, FY, p);
            x += LarguraTextoCm(p) + folga;
        }
        break;
    }
    case TAlinhamento::Esquerda: Texto(esquerda, FY, texto); break;
    }
    // The sides are separate bits, so 5 draws left and top. They follow the whole cell, ignoring
    // the text margin, and come after the shading so that it does not cover them.
    const struct {
        int Bit;
        QLineF L;
    } lados[] = {{kLinhaEsquerda, {celula.topLeft(), celula.bottomLeft()}},
                 {kLinhaDireita, {celula.topRight(), celula.bottomRight()}},
                 {kLinhaTopo, {celula.topLeft(), celula.topRight()}},
                 {kLinhaBase, {celula.bottomLeft(), celula.bottomRight()}}};
    for (const auto &l : lados) {
        if (!(t.Linhas & l.Bit)) continue;
        TItem i;
        i.Tipo = TItem::Linha;
        i.Area = QRectF(l.L.p1(), l.L.p2());
        i.Cor = Qt::black;
        i.Espessura = 0.02;
        Acrescenta(std::move(i));
    }
}

// Only the tab index is reset; the tabs themselves stay, so the next row uses the same columns.
// The room is checked after moving down, which means a row that fills the page opens the next one
// at once, and Termina undoes that if nothing follows.
void TCanvas::NovaLinha()
{
    if (!FPaginaAberta) Inicia();
    FY += AlturaLinhaCm();
    FX = FMargens.Esquerda;
    FProximoTab = 0;
    if (LinhasRestantes() < 1) QuebraAutomatica();
}

void TCanvas::ImprimeCentro(const QString &aTexto)
{
    const double esquerda = FMargens.Esquerda, direita = FPapel.LarguraCm - FMargens.Direita;
    // The width is that of the text as given, page-total mark included; the 0.5 lets the replay
    // recentre it once the number is known.
    Texto(esquerda + (direita - esquerda - LarguraTextoCm(aTexto)) / 2, FY, aTexto, 0.5);
}

void TCanvas::ImprimeEsquerda(const QString &aTexto) { Texto(FMargens.Esquerda, FY, aTexto); }

void TCanvas::ImprimeDireita(const QString &aTexto)
{
    // Ends at the right margin, and the anchor of 1 keeps that end fixed when the page total
    // replaces its mark.
    Texto(FPapel.LarguraCm - FMargens.Direita - LarguraTextoCm(aTexto), FY, aTexto, 1);
}

void TCanvas::ImprimeEm(double aX, const QString &aTexto) { Texto(aX, FY, aTexto); }

void TCanvas::Regua(double aX1, double aX2, double aY, const QColor &aCor)
{
    TItem i;
    i.Tipo = TItem::Linha;
    i.Area = QRectF(QPointF(aX1, aY), QPointF(aX2, aY));
    i.Cor = aCor;
    i.Espessura = 2 * kPolegada / 96;  // two screen pixels
    Acrescenta(std::move(i));
}

void TCanvas::Imagem(const QRectF &aRetanguloCm, const QImage &aImagem)
{
    TItem i;
    i.Tipo = TItem::Imagem;
    i.Area = aRetanguloCm;
    // QImage shares its pixels between copies, so keeping the image here does not duplicate them
    // unless one side is modified.
    i.Figura = std::make_shared<const QImage>(aImagem);
    Acrescenta(std::move(i));
}

// Splits the text at its line breaks, drops blank paragraphs at the end, then fills and justifies
// line by line. The pattern tries the CR LF pair first, so that it counts as one break and not as
// two. Tabs are removed, not turned into spaces: words separated by a tab alone are joined.
void TCanvas::ImprimeParagrafo(const QString &aTexto, double aX)
{
    if (!FPaginaAberta) Inicia();
    QString texto = aTexto;
    texto.remove(QLatin1Char('\t'));
    // The text's own line breaks start new lines; blank lines between paragraphs stay.
    QStringList paragrafos = texto.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    while (!paragrafos.isEmpty() && paragrafos.constLast().trimmed().isEmpty()) paragrafos.removeLast();
    const double largura = FPapel.LarguraCm - FMargens.Direita - aX;
    const double espaco = LarguraTextoCm(QStringLiteral(" "));
    for (const QString &paragrafo : std::as_const(paragrafos)) {
        // A word longer than the line (an address, a code) goes on over the next lines instead of
        // running off the paper.
        QStringList palavras;
        for (QString p : paragrafo.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            while (p.size() > 1 && LarguraTextoCm(p) > largura + 1e-9) {
                // At least one character is taken per piece, so the loop advances even where the
                // line is narrower than a character. Ten characters of 0.2 cm on a 0.9 cm line
                // become pieces of 4, 4 and 2.
                qsizetype cabe = 1;
                while (cabe + 1 < p.size() && LarguraTextoCm(p.left(cabe + 1)) <= largura + 1e-9) ++cabe;
                palavras << p.left(cabe);
                p.remove(0, cabe);
            }
            palavras << p;
        }
        if (palavras.isEmpty()) {
            // A blank paragraph takes up one line without adding an item. As for text lines, the
            // room is checked before the line is used.
            if (LinhasRestantes() < 1) QuebraAutomatica();
            FY += AlturaLinhaCm();
            continue;
        }
        qsizetype i = 0;
        while (i < palavras.size()) {
            // Greedy fill: at least one word per line.
            qsizetype fim = i + 1;
            // Counts the words with normal spaces between them; this sum only decides how many
            // fit, and the justified gap is worked out separately below.
            double soma = LarguraTextoCm(palavras[i]);
            while (fim < palavras.size() && soma + espaco + LarguraTextoCm(palavras[fim]) <= largura + 1e-9)
                soma += espaco + LarguraTextoCm(palavras[fim++]);
            if (LinhasRestantes() < 1) QuebraAutomatica();
            const bool ultima = fim == palavras.size();
            double somaPalavras = 0;
            for (qsizetype k = i; k < fim; ++k) somaPalavras += LarguraTextoCm(palavras[k]);
            // A paragraph's last line and a line with a single word keep the normal space; the
            // latter would also divide by zero. Otherwise the words reach the right margin: on a
            // 10 cm line, four words totalling 8.5 cm get gaps of 1.5 / 3 = 0.5 cm.
            const double folga = (ultima || fim - i < 2) ? espaco : (largura - somaPalavras) / double(fim - i - 1);
            double x = aX;
            for (qsizetype k = i; k < fim; ++k) {
                Texto(x, FY, palavras[k]);
                x += LarguraTextoCm(palavras[k]) + folga;
            }
            FY += AlturaLinhaCm();
            i = fim;
        }
    }
    FX = FMargens.Esquerda;
    // As in NovaLinha, the cursor is left on a line that can be used, so the caller can print
    // straight away.
    if (LinhasRestantes() < 1) QuebraAutomatica();
}

size_t TCanvas::MemoriaBytes() const
{
    // Uses capacities, not sizes, to count memory reserved but still unfilled. Styles, tabs and
    // metrics are left out, and an image counts in full for each item that draws it.
    size_t total = FPaginas.capacity() * sizeof(std::vector<TItem>);
    for (const auto &p : FPaginas) {
        total += p.capacity() * sizeof(TItem);
        for (const TItem &i : p)
            total += size_t(i.Conteudo.capacity()) * sizeof(QChar) +
                     (i.Figura ? size_t(i.Figura->sizeInBytes()) : 0);
    }
    return total;
}

void TCanvas::Reproduz(QPagedPaintDevice &aDispositivo) const
{
    // Puts the origin at the paper's corner, where the canvas measures from, and not at the corner
    // of the printable area.
    if (auto *impressora = dynamic_cast<QPrinter *>(&aDispositivo)) impressora->setFullPage(true);
    const bool paisagem = FPapel.LarguraCm > FPapel.AlturaCm;
    // The page size is given upright and the orientation turns it: a landscape canvas of 29.7 by
    // 21 cm is passed as 210 by 297 mm plus Landscape. All of this precedes the painter, so that
    // it applies to the first page.
    const QSizeF retrato = paisagem ? QSizeF(FPapel.AlturaCm, FPapel.LarguraCm) : QSizeF(FPapel.LarguraCm, FPapel.AlturaCm);
    aDispositivo.setPageSize(QPageSize(retrato * 10, QPageSize::Millimeter));
    aDispositivo.setPageOrientation(paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    aDispositivo.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&aDispositivo);
    const double escala = aDispositivo.logicalDpiX() / kPolegada;
    for (int i = 0; i < TotalDePaginas(); ++i) {
        // The device already starts on its first page, so a new one is needed only between pages.
        if (i > 0) aDispositivo.newPage();
        ReproduzPagina(p, i + 1, escala);
    }
    p.end();
}

// aPagina counts from 1, and a page outside the range makes at() throw. aPontosPorCm scales
// positions and line widths, while fonts keep their point size and follow the device's own
// resolution.
void TCanvas::ReproduzPagina(QPainter &aPintor, int aPagina, double aPontosPorCm) const
{
    const QString total = QString::number(TotalDePaginas());
    const auto pt = [aPontosPorCm](QPointF c) { return c * aPontosPorCm; };
    // The style last given to the painter, so that runs of texts in one style set the font and pen
    // once.
    int estilo = -1;
    for (const TItem &i : FPaginas.at(size_t(aPagina - 1))) {
        switch (i.Tipo) {
        case TItem::Texto: {
            if (i.Estilo != estilo) {
                const TEstilo &e = FEstilos[size_t(i.Estilo)];
                aPintor.setFont(FonteDe(e.Familia, e.Pontos, e.Negrito));
                aPintor.setPen(e.Cor);
                estilo = i.Estilo;
            }
            if (i.Conteudo.contains(QLatin1Char('\x01'))) {
                // Placed by the width of the stand-in; the real total is narrower or wider.
                QString t = i.Conteudo;
                t.replace(TotalPaginas(), total);
                const TEstilo &e = FEstilos[size_t(i.Estilo)];
                const QFontMetricsF m(FonteDe(e.Familia, e.Pontos, e.Negrito), &Medida());
                // Both widths come from the measuring device, as in the layout. If the mark takes
                // 2 cm and the number 0.4 cm, a centred text moves right by 0.5 * 1.6 = 0.8 cm and
                // a right-aligned one by 1.6 cm.
                const double dx = i.Ancora * (m.horizontalAdvance(i.Conteudo) - m.horizontalAdvance(t)) * CmPorUnidade();
                aPintor.drawText(pt(i.Area.topLeft() + QPointF(dx, 0)), t);
            } else {
                aPintor.drawText(pt(i.Area.topLeft()), i.Conteudo);
            }
            break;
        }
        case TItem::Linha:
            estilo = -1;  // the pen changes
            // Flat caps end the line exactly at its endpoints, so a cell's border does not stick
            // out by half its thickness.
            aPintor.setPen(QPen(i.Cor, i.Espessura * aPontosPorCm, Qt::SolidLine, Qt::FlatCap));
            aPintor.drawLine(pt(i.Area.topLeft()), pt(i.Area.bottomRight()));
            break;
        case TItem::Retangulo:
            estilo = -1;
            aPintor.fillRect(QRectF(pt(i.Area.topLeft()), pt(i.Area.bottomRight())), i.Cor);
            break;
        case TItem::Imagem:
            // The image is stretched to fill the rectangle; its proportions are up to whoever
            // called Imagem.
            aPintor.drawImage(QRectF(pt(i.Area.topLeft()), pt(i.Area.bottomRight())), *i.Figura);
            break;
        }
    }
}

}  // namespace Report
