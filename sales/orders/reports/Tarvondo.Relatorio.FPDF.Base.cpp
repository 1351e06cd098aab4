/*
 * Draws reports on an FPDF-style document and delivers the finished PDF. Gerar stores the
 * settings, title and printer, opens the first page and has GerarPDF call a method of the report
 * object by name; that method draws through the chainable calls here. Cabecalho runs from inside
 * AddPage, so what it reads must be set before a page is opened. After drawing, the bytes go to
 * one destination: a file for e-mail, the printer, or the display through Exibir.
 */
#include "Tarvondo.Relatorio.FPDF.Base.h"

#include "Os.Arquivos.h"
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMetaMethod>
#include <QUrl>

namespace {
const QString Courier = QStringLiteral("Courier");
const QString Arial = QStringLiteral("ARIAL");
constexpr double TamanhoCabecalho = 10;

struct TRGB {
    int R, G, B;
};
// A colour code is the index into this table, 0 to 16, so the order of the entries is part of the
// contract with the reports: code 13, for example, is {0, 0, 255}.
constexpr TRGB Cores[] = {{0, 0, 0},     {192, 192, 192}, {128, 128, 128}, {255, 255, 255}, {128, 0, 0},
                          {255, 0, 0},   {128, 0, 128},   {255, 0, 255},   {0, 128, 0},     {0, 255, 0},
                          {128, 128, 0}, {255, 255, 0},   {0, 0, 128},     {0, 0, 255},     {0, 128, 128},
                          {0, 255, 255}, {220, 220, 220}};
constexpr int CorPreto = 0, CorVermelho = 5, CorAzul = 13;

// Turns a border code into the letters FPDF expects: 5 gives "B", a line below, and 7 gives "1",
// the full frame. A code outside 0 to 11 gives empty text.
QString TextoBorda(int aBorda)
{
    static const char *const bordas[] = {"0", "L", "R", "T", "LRB", "B", "LRT", "1", "TB", "LR", "LT", "TR"};
    return aBorda >= 0 && aBorda < 12 ? QString::fromLatin1(bordas[aBorda]) : QString();
}

// Code 0 is right, 1 left and 2 centred. Code 3 is refused with an exception, and other values
// give empty text, which leaves the choice to the document.
QString TextoAlinhamento(int aAlinhamento)
{
    switch (aAlinhamento) {
    case 0: return QStringLiteral("R");
    case 1: return QStringLiteral("L");
    case 2: return QStringLiteral("C");
    case 3: throw Exception(QStringLiteral("Alinhamento não permitido: aBloco"));
    default: return {};
    }
}

Pdf::TOrientacao Orientacao(TOrientacaoPapel o)
{
    return o == TOrientacaoPapel::Paisagem ? Pdf::TOrientacao::Paisagem : Pdf::TOrientacao::Retrato;
}
}  // namespace

TRelatorioFPDF::TRelatorioFPDF(const IPDFControllerPtr &aPDFController)
    : FFPDF(std::make_unique<Pdf::TFPDFExt>(Pdf::TOrientacao::Retrato)),
      FPDFController(aPDFController),
      FSaida(TSaidaRelatorio::Padrao())
{
    // FPDF replaces this marker with the total page count when the document is closed, since the
    // count is not known while pages are drawn.
    FFPDF->AliasNbPages(QStringLiteral("{nb}"));
    FFPDF->SetFont(Courier);
    // The callback holds this object's address; the document belongs to the object, so the
    // callback goes away with it.
    FFPDF->SetHeader([this] { Cabecalho(); });
    FCurrentStyle.clear();
}

IRelatorioPtr TRelatorioFPDF::New(const IPDFControllerPtr &aPDFController)
{
    return std::make_shared<TRelatorioFPDF>(aPDFController);
}

// Before the first Gerar there are no settings, and an empty set stands in so that the drawing
// methods need no null check.
const TConfiguracaoRelatorio &TRelatorioFPDF::Configuracao() const
{
    static const TConfiguracaoRelatorio vazia;
    return FConfiguracao ? *FConfiguracao : vazia;
}

// One hyphen is added to the requested count: a width of 10 takes 11 hyphens of the current font.
// The result follows the font set at the time of the call, so columns line up only if their rows
// use the same font and size. A negative count gives 0, which FPDF takes as reaching to the right
// margin.
double TRelatorioFPDF::LarguraCelula(int aCaracteres) const
{
    return aCaracteres < 0 ? 0 : (aCaracteres + 1) * FFPDF->GetCharWidth('-');
}

IRelatorio &TRelatorioFPDF::Celula(int aLargura, const QString &aTexto, double, int aQuebra, int aAlinhamento,
                                   int aBorda, bool aPreencher, double)
{
    const double largura = LarguraCelula(aLargura);
    const QString borda = TextoBorda(aBorda);
    const QString alinhamento = TextoAlinhamento(aAlinhamento);
    FFPDF->Cell(largura, AlturaCelula, aTexto, borda, aQuebra, alinhamento, aPreencher);
    return *this;
}

// A grey level above 0 turns the fill on for this one cell, and the fill colour is black again
// afterwards, whatever it was before. With 0 or less the cell is drawn unfilled and the fill
// colour is not touched.
IRelatorio &TRelatorioFPDF::CelulaComFundo(int aLargura, const QString &aTexto, double aReservadoY, int aQuebra,
                                           int aAlinhamento, int aBorda, int aNivelCinza, double aReservadoX)
{
    // Only 1 (start of the next line) and 2 (below) pass as line breaks; other values keep the
    // position to the right of the cell.
    const int quebra = aQuebra == 1 || aQuebra == 2 ? aQuebra : 0;
    const bool preencher = aNivelCinza > 0;
    if (preencher) SetCorFundoRGB(aNivelCinza, -1, -1);
    Celula(aLargura, aTexto, aReservadoY, quebra, aAlinhamento, aBorda, preencher, aReservadoX);
    if (preencher) SetCorFundoRGB(0, -1, -1);
    return *this;
}

IRelatorio &TRelatorioFPDF::SetCorFundo(int aCor)
{
    // Codes above the table have no colour of their own: the fill stays as it is.
    if (aCor >= 0 && aCor <= 16) FFPDF->SetFillColor(Cores[aCor].R, Cores[aCor].G, Cores[aCor].B);
    return *this;
}

// With -1 for green and blue, FPDF reads the first value as a grey level.
IRelatorio &TRelatorioFPDF::SetCorFundoRGB(int aR, int aG, int aB)
{
    FFPDF->SetFillColor(aR, aG, aB);
    return *this;
}

// Unlike SetCorFundo, a code outside the table is not ignored: the text turns black.
IRelatorio &TRelatorioFPDF::SetCorFonte(int aCor)
{
    const TRGB c = aCor >= 1 && aCor <= 16 ? Cores[aCor] : Cores[CorPreto];
    FFPDF->SetTextColor(c.R, c.G, c.B);
    return *this;
}

// The cell is exactly as wide as the text in the current font and is placed by the full page
// width, not by the margins. The 1 ends the line, so calls in a row stack downwards.
void TRelatorioFPDF::CelulaCentralizada(const QString &aTexto, bool aPreencher)
{
    const double w = FFPDF->GetStringWidth(aTexto);
    FFPDF->SetX((FFPDF->GetPageWidth() - w) / 2);
    FFPDF->Cell(w, AlturaCelula, aTexto, QStringLiteral("0"), 1, QStringLiteral("C"), aPreencher);
}

IRelatorio &TRelatorioFPDF::TextoCentralizado(const QString &aTexto, bool aPreencher, const QString &)
{
    CelulaCentralizada(aTexto, aPreencher);
    return *this;
}

// FPDF's Text writes at the given point and does not move the position, so text that follows lands
// on the same spot unless the caller moves on.
IRelatorio &TRelatorioFPDF::Texto(const QString &aTexto)
{
    FFPDF->Text(FFPDF->GetX(), FFPDF->GetY(), aTexto);
    return *this;
}

// The rule starts at the current X, not at the left edge, and ends one configured margin short of
// the page's right edge.
IRelatorio &TRelatorioFPDF::LinhaHorizontal()
{
    FFPDF->Line(FFPDF->GetX(), FFPDF->GetY(), FFPDF->GetPageWidth() - Configuracao().Margem(), FFPDF->GetY());
    return *this;
}

// Writes one text in a font of its own, at aX or, with ValorNaoInformado, at the current X.
// Afterwards the document is in regular Courier at the configured size, not in the font it had
// before the call.
IRelatorio &TRelatorioFPDF::TextoComFonte(const QString &aTexto, const QString &aFonte, double aX, double aTamanho)
{
    const double x = aX == ValorNaoInformado ? FFPDF->GetX() : aX;
    FFPDF->SetFont(aFonte, QString(), aTamanho);
    FFPDF->Text(x, FFPDF->GetY(), aTexto);
    FCurrentFontSize = Configuracao().TamanhoFonte();
    FFPDF->SetFont(Courier, QString(), FCurrentFontSize);
    return *this;
}

IRelatorio &TRelatorioFPDF::SetFonte(const QString &aFonte)
{
    // Family changes keep style and size: after Negrito the new family is bold as well, because
    // FCurrentStyle still holds "B".
    FFPDF->SetFont(aFonte, FCurrentStyle, FFPDF->FontSizePt());
    return *this;
}

QString TRelatorioFPDF::FontePadrao()
{
    FFPDF->SetFont(Courier, FCurrentStyle, FFPDF->FontSizePt());
    return Courier;
}

IRelatorio &TRelatorioFPDF::SetTamanhoFonte(double aTamanho)
{
    FFPDF->SetFontSize(aTamanho);
    FCurrentFontSize = aTamanho;
    return *this;
}

double TRelatorioFPDF::TamanhoFontePadrao()
{
    FCurrentFontSize = Configuracao().TamanhoFonte();
    FFPDF->SetFontSize(FCurrentFontSize);
    return FCurrentFontSize;
}

// Maps the three colour names known to the settings; with another name the text colour stays as it
// was.
IRelatorio &TRelatorioFPDF::CorFonteConfigurada()
{
    const QString cor = Configuracao().CorFonte();
    if (cor == QLatin1String("VERMELHO"))
        SetCorFonte(CorVermelho);
    else if (cor == QLatin1String("PRETO"))
        SetCorFonte(CorPreto);
    else if (cor == QLatin1String("AZUL"))
        SetCorFonte(CorAzul);
    return *this;
}

// The style is also kept in FCurrentStyle, because SetFonte and FontePadrao apply it again when
// they change the family.
IRelatorio &TRelatorioFPDF::Negrito()
{
    FFPDF->SetFont(FFPDF->FontFamily(), QStringLiteral("B"), FFPDF->FontSizePt());
    FCurrentStyle = QStringLiteral("B");
    return *this;
}

IRelatorio &TRelatorioFPDF::Normal()
{
    FFPDF->SetFont(FFPDF->FontFamily(), QString(), FFPDF->FontSizePt());
    FCurrentStyle.clear();
    return *this;
}

// The loop includes aLinhas itself, so PularLinhas(0) makes one line break and PularLinhas(2)
// makes three. Ln without a height moves down by the height of the last cell.
IRelatorio &TRelatorioFPDF::PularLinhas(int aLinhas)
{
    for (int i = 0; i <= aLinhas; ++i) FFPDF->Ln();
    return *this;
}

IRelatorio &TRelatorioFPDF::NovaPagina()
{
    // The orientation is passed on so that a landscape report stays landscape; AddPage also draws
    // the header again.
    FFPDF->AddPage(FFPDF->CurOrientation());
    return *this;
}

IRelatorio &TRelatorioFPDF::TextoNumero(int aLargura, int aDecimais, double aValor)
{
    // Two decimals give "#,##0.00" and none give "#,##0". With a field of 10, the value 1234.5 at
    // two decimals makes 8 characters and gets two blanks in front.
    const QString formato =
        aDecimais > 0 ? QStringLiteral("#,##0.") + QString(aDecimais, QLatin1Char('0')) : QStringLiteral("#,##0");
    QString texto = Rtl::FormatFloat(formato, aValor);
    // A number wider than its field is written whole: a cut number reads as another value.
    if (aLargura > texto.size()) texto = texto.rightJustified(aLargura, QLatin1Char(' '));
    FFPDF->Text(FFPDF->GetX(), FFPDF->GetY(), texto);
    return *this;
}

// The picture is encoded as JPEG in memory before it goes into the document. RGB32 has no alpha
// channel, so transparency is lost. A null image or a failed encoding raises an exception and
// nothing is drawn.
IRelatorio &TRelatorioFPDF::Imagem(const QImage &aImagem, double aX, double aY, double aLargura, double aAltura)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "JPEG");
    escritor.setQuality(100);
    if (aImagem.isNull() || !escritor.write(aImagem.convertToFormat(QImage::Format_RGB32)))
        throw Exception(QStringLiteral("Imagem inválida: ") + escritor.errorString());
    FFPDF->Image(jpeg, aX, aY, aLargura, aAltura);
    return *this;
}

IRelatorio &TRelatorioFPDF::Retangulo(double aX, double aY, double aLargura, double aAltura)
{
    FFPDF->Rect(aX, aY, aLargura, aAltura, QStringLiteral("D"));
    return *this;
}

// Type 1 is EAN13, 2 is I25, 4 is Code39 and 5 is Code128. Types 3 and 6 raise an exception, and
// an unknown type draws nothing. Note the order of the arguments: Y comes before X.
IRelatorio &TRelatorioFPDF::CodigoDeBarras(const QString &aCodigo, int aTipo, double aY, double aX)
{
    switch (aTipo) {
    case 1: FFPDF->EAN13(aX, aY, aCodigo, 0.06, 0.7); break;
    case 2: FFPDF->I25(aX, aY, aCodigo, 0.5, 8); break;
    case 3: throw Exception(QStringLiteral("Não implementado código de barras no formato UPC."));
    case 4: FFPDF->Code39(aX, aY, aCodigo, 0.06, 0.7); break;
    case 5: FFPDF->Code128(aX, aY, aCodigo, 0.06, 0.7); break;
    case 6: throw Exception(QStringLiteral("Não implementado código de barras no formato Post Net."));
    default: break;
    }
    return *this;
}

IRelatorio &TRelatorioFPDF::SetEnviarEmail(bool aEnviar)
{
    FEnviarEmail = aEnviar;
    return *this;
}

IRelatorio &TRelatorioFPDF::SetNomeArquivoEmail(const QString &aArquivo)
{
    FNomeArquivoEmail = aArquivo;
    return *this;
}

IRelatorio &TRelatorioFPDF::SetNumeroControleBarras(int aNumero)
{
    FNumeroControleBarras = aNumero;
    return *this;
}

IRelatorio &TRelatorioFPDF::SetImpressaoAuto(bool aAuto)
{
    FImpressaoAuto = aAuto;
    return *this;
}

IRelatorio &TRelatorioFPDF::SetPDFController(const IPDFControllerPtr &aPDFController)
{
    FPDFController = aPDFController;
    return *this;
}

// Draws the top of each page: company block, control barcode, then title. It changes font, size
// and colour on the way and ends in regular Courier at the configured size.
void TRelatorioFPDF::Cabecalho()
{
    const TConfiguracaoRelatorio &cfg = Configuracao();
    CorFonteConfigurada();
    if (cfg.ExibirCabecalhoEmpresa()) {
        const TConfiguracaoRelatorio::TDadosEmpresa &e = cfg.Empresa();
        double h = 0;
        // The logo's name is kept as written; the file may carry its letters in another case.
        const QString arquivoLogo = cfg.ExibirLogotipo() && !e.Logotipo().isEmpty() ? Os::ArquivoExistente(e.Logotipo()) : QString();
        if (!arquivoLogo.isEmpty()) {
            QImage logo;
            if (!logo.load(arquivoLogo))
                throw Exception(QStringLiteral("Não foi possível ler a imagem ") + arquivoLogo);
            Imagem(logo, Pdf::TFPDFExt::PosicaoAtual, Pdf::TFPDFExt::PosicaoAtual, 0, 10);
            h = 10;
        }
        FFPDF->SetFont(Arial, QStringLiteral("B"), TamanhoCabecalho);
        const double y0 = FFPDF->GetY(), x0 = FFPDF->GetX();
        // Moves up by 7 when a logo of height 10 was placed, so the company name stands beside it;
        // without a logo h is 0 and Y stays. X was saved first because FPDF's SetY goes back to
        // the left margin.
        FFPDF->SetY(y0 - 0.7 * h);
        CelulaCentralizada(e.RazaoSocial(), false);
        FFPDF->SetFont(FFPDF->FontFamily(), QString(), FFPDF->FontSizePt());
        // With a logo, Y returns to where it was before the name, so the rule does not cross the
        // picture. Without one, the rule simply follows the name's line.
        if (h > 0) FFPDF->SetY(y0);
        const double fim = FFPDF->GetPageWidth() - cfg.Margem();
        FFPDF->Line(x0, FFPDF->GetY(), fim, FFPDF->GetY());
        // Tax number, address and contact lines appear on the first page only; Gerar sets the flag
        // again for each document.
        if (FPrimeiraPagina) {
            QString fone = QStringLiteral("Fone: ") + Rtl::Trim(e.DDD1()) + QLatin1Char('-') + Rtl::Trim(e.Telefone1());
            // The second phone is added only when both its area code and its number are filled.
            if (!Rtl::Trim(e.DDD2()).isEmpty() && !Rtl::Trim(e.Telefone2()).isEmpty())
                fone += QStringLiteral(" / ") + Rtl::Trim(e.DDD2()) + QLatin1Char('-') + Rtl::Trim(e.Telefone2());
            FFPDF->SetFontSize(8);
            CelulaCentralizada(QStringLiteral("CNPJ: ") + e.Cnpj() + QStringLiteral("   IE: ") + e.InscricaoEstadual(),
                               false);
            CelulaCentralizada(Rtl::Trim(e.Logradouro()) + QStringLiteral(", ") + Rtl::Trim(e.Numero()) +
                                   QStringLiteral(" - ") + Rtl::Trim(e.Bairro()) + QStringLiteral(" - CEP:") + e.Cep() +
                                   QStringLiteral(" - ") + e.Cidade() + QStringLiteral(" / ") + e.UF(),
                               false);
            CelulaCentralizada(fone + QStringLiteral(" e-mail: ") + Rtl::Trim(e.Email()), false);
            FFPDF->Line(FFPDF->GetX(), FFPDF->GetY(), fim, FFPDF->GetY());
            FPrimeiraPagina = false;
        }
        FFPDF->Ln();
    }
    // The number is set before Gerar and cleared at its end, so each page of that one document
    // carries the barcode.
    if (FNumeroControleBarras > 0) {
        FFPDF->I25(FFPDF->GetX(), FFPDF->GetY(), QString::number(FNumeroControleBarras), 0.5, 8);
        FFPDF->Ln();
    }
    FFPDF->SetFont(Arial, QStringLiteral("B"), TamanhoCabecalho);
    QString titulo = FTituloRelatorio;
    // Without a title, the report name after its first "-" serves, cut to 100 characters: "VENDAS
    // - PEDIDO" prints as "PEDIDO". A name without "-" is used whole.
    if (Rtl::Trim(titulo).isEmpty()) {
        const qsizetype traco = FNomeRelatorio.indexOf(QLatin1Char('-'));
        titulo = Rtl::Trim(traco < 0 ? FNomeRelatorio : FNomeRelatorio.mid(traco + 1).left(100));
    }
    CelulaCentralizada(titulo, false);
    FFPDF->Ln();
    FFPDF->SetFont(FFPDF->FontFamily(), QString(), FFPDF->FontSizePt());
    // Cleared before FontePadrao, which applies FCurrentStyle and would otherwise bring back bold
    // left over from the previous page.
    FCurrentStyle.clear();
    TamanhoFontePadrao();
    FontePadrao();
}

// Runs one generation from settings to delivery. aConfiguracao is kept as a plain pointer and must
// stay alive while the writer uses it. The two unnamed numbers are ignored. An exception from
// drawing or delivery goes on to the caller.
void TRelatorioFPDF::Gerar(QObject *aOrigem, TConfiguracaoRelatorio *aConfiguracao, const QString &aNomeDoMetodo, int,
                           int, const QString &aTitulo, const QString &aImpressora)
{
    try {
        FPrimeiraPagina = true;
        FConfiguracao = aConfiguracao;
        FNomeRelatorio = Configuracao().Descricao().toUpper();
        if (!Rtl::Trim(aTitulo).isEmpty()) FTituloRelatorio = aTitulo.toUpper();
        FImpressora = Configuracao().Impressora();
        // A printer named by the caller wins over the one in the settings.
        if (!Rtl::Trim(aImpressora).isEmpty()) FImpressora = Rtl::Trim(aImpressora);
        FOrigemRelatorio = aOrigem;
        FNomeDoMetodo = aNomeDoMetodo;
        // AddPage draws the first header at once, so settings, names and the first-page flag have
        // to be in place by now.
        FFPDF->AddPage(Orientacao(Configuracao().Orientacao()));
        GerarPDF(aOrigem, aNomeDoMetodo);
    } catch (...) {
        // The control number belongs to one document, so it is cleared on failure too and cannot
        // show up in the next report.
        FNumeroControleBarras = 0;
        throw;
    }
    FNumeroControleBarras = 0;
}

// The method is looked up as name + "()", so it must take no arguments and be a slot or
// Q_INVOKABLE. A null object or an unknown name returns silently, with no PDF, file, print or
// preview.
void TRelatorioFPDF::GerarPDF(QObject *aOrigem, const QString &aNomeDoMetodo)
{
    if (!aOrigem) return;
    const QMetaObject *meta = aOrigem->metaObject();
    const int indice = meta->indexOfMethod(QMetaObject::normalizedSignature((aNomeDoMetodo + QStringLiteral("()")).toLatin1().constData()).constData());
    if (indice < 0) return;
    // A direct connection runs the method here and now, so all drawing is done before Output
    // closes the document.
    meta->method(indice).invoke(aOrigem, Qt::DirectConnection);
    FPDFStream = FFPDF->Output();

    const TConfiguracaoRelatorio &cfg = Configuracao();
    // The viewer is held weakly; if its owner has released it, the permissions have nowhere to go
    // and are skipped.
    if (IPDFControllerPtr visor = FPDFController.lock()) {
        visor->SetAllowPrintFromPreview(cfg.PermiteImprimirPreview());
        visor->SetAllowSaveFromPreview(cfg.PermiteSalvarPreview());
        visor->SetAllowSendFromPreview(cfg.PermiteEnviarEmailPreview());
        visor->SetAllowShareFromPreview(cfg.PermiteEnviarWhatsAppPreview());
    }

    // E-mail comes first and ends the delivery: the file is written and nothing is printed or
    // shown. The request and the file name are cleared only after a complete write, so they serve
    // a single document.
    if (FEnviarEmail) {
        if (Rtl::Trim(FNomeArquivoEmail).isEmpty()) FNomeArquivoEmail = NomeArquivoPadrao();
        QFile arquivo(FNomeArquivoEmail);
        // A short write counts as a failure, just like a file that does not open.
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(FPDFStream) != FPDFStream.size())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + FNomeArquivoEmail +
                            QStringLiteral(": ") + arquivo.errorString());
        FEnviarEmail = false;
        FNomeArquivoEmail.clear();
        return;
    }
    // Direct printing needs a printer name. With a blank one the document goes to Exibir, even if
    // the preview is to be hidden or automatic printing is on.
    if (!Rtl::Trim(FImpressora).isEmpty()) {
        QString escolhida;
        for (const QString &nome : FSaida.Impressora->Instaladas())
            if (nome.compare(FImpressora, Qt::CaseInsensitive) == 0) {
                escolhida = nome;
                break;
            }
        // A configured printer that is not installed here falls back to the default one. The
        // selection is made before the preview as well.
        FSaida.Impressora->Selecionar(escolhida.isEmpty() ? FSaida.Impressora->Padrao() : escolhida);
        if (cfg.OcultarPrevia() || FImpressaoAuto) {
            FSaida.Impressora->Imprimir(FPDFStream, NomeArquivoPadrao());
            // Automatic printing holds for one document and has to be asked for again.
            FImpressaoAuto = false;
            return;
        }
    }
    Exibir();
}

void TRelatorioFPDF::Exibir()
{
    if (IPDFControllerPtr visor = FPDFController.lock()) {
        visor->CarregarPDF(FPDFStream, QString());
        visor->Exibir();
        return;
    }
    // Without a viewer the desktop's PDF program shows it, whatever the settings asked of the preview.
    const QString caminho = FSaida.Temporarios->Gravar(FPDFStream);
    // A file address built by the URL rules: "#", "%" or blanks in the folder's name stay part of it.
    FSaida.Abridor->Abrir(QUrl::fromLocalFile(QDir::fromNativeSeparators(caminho)));
}

// Cuts to 60 characters first and trims afterwards, so the name has no blank before the "_". In
// the time pattern nn stands for minutes, as mm is the month.
QString TRelatorioFPDF::NomeArquivoPadrao() const
{
    const qsizetype traco = FNomeRelatorio.indexOf(QLatin1Char('-'));
    const QString nome = Rtl::Trim((traco < 0 ? FNomeRelatorio : FNomeRelatorio.mid(traco + 1)).left(60));
    return nome + QLatin1Char('_') + Rtl::FormatDateTime(QStringLiteral("yyyymmdd_hhnn"), Rtl::Now()) +
           QStringLiteral(".PDF");
}
