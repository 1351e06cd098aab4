/*
 * Declares the writer that reports draw on. The drawing calls return the writer itself so they can
 * be chained, and they act on one shared document whose position, font and colours carry over from
 * call to call. Gerar is the entry: it calls back into the report object, which draws through
 * these same methods, and then delivers the result. E-mail, automatic printing and the control
 * barcode are requested before Gerar and used up by it.
 */
#pragma once
// The report writer over an FPDF-style document: cell widths in hyphens of the current font, a
// cell height of 3 mm, the page header drawn on every page, and the output of one generation (file
// for e-mail, printer, viewer or the desktop's PDF program).
#include "Erp.Relatorio.Contract.h"
#include "Pdf.FPDF.h"
#include "Tarvondo.Relatorio.Saida.h"

#include <QByteArray>
#include <QPointer>
#include <QObject>

class TRelatorioFPDF : public IRelatorio {
public:
    explicit TRelatorioFPDF(const IPDFControllerPtr &aPDFController);
    static IRelatorioPtr New(const IPDFControllerPtr &aPDFController);

    // aNomeDoMetodo is the bare name of a method without arguments on aOrigem, without brackets;
    // Qt's meta-object system has to know it.
    void Gerar(QObject *aOrigem, TConfiguracaoRelatorio *aConfiguracao, const QString &aNomeDoMetodo, int aReservado1,
               int aReservado2, const QString &aTitulo, const QString &aImpressora) override;
    IRelatorio &Celula(int aLargura, const QString &aTexto, double aReservadoY, int aQuebra, int aAlinhamento,
                       int aBorda, bool aPreencher, double aReservadoX) override;
    // aNivelCinza doubles as a switch: above 0 the cell is filled with that grey, otherwise it has
    // no fill.
    IRelatorio &CelulaComFundo(int aLargura, const QString &aTexto, double aReservadoY, int aQuebra, int aAlinhamento,
                               int aBorda, int aNivelCinza, double aReservadoX) override;
    IRelatorio &SetCorFundo(int aCor) override;
    IRelatorio &SetCorFundoRGB(int aR, int aG, int aB) override;
    IRelatorio &SetCorFonte(int aCor) override;
    IRelatorio &TextoCentralizado(const QString &aTexto, bool aPreencher, const QString &aLink) override;
    IRelatorio &Reservado1() override { return *this; }
    IRelatorio &Reservado2() override { return *this; }
    IRelatorio &Texto(const QString &aTexto) override;
    IRelatorio &LinhaHorizontal() override;
    IRelatorio &TextoComFonte(const QString &aTexto, const QString &aFonte, double aX, double aTamanho) override;
    IRelatorio &SetFonte(const QString &aFonte) override;
    QString FontePadrao() override;
    IRelatorio &SetTamanhoFonte(double aTamanho) override;
    double TamanhoFontePadrao() override;
    IRelatorio &CorFonteConfigurada() override;
    IRelatorio &Negrito() override;
    IRelatorio &Normal() override;
    // Makes aLinhas + 1 line breaks, so 0 already moves to the next line.
    IRelatorio &PularLinhas(int aLinhas) override;
    void Reservado3() override {}
    IRelatorio &NovaPagina() override;
    bool IniciouNovaPagina() override { return FIniciouNovaPagina; }
    IRelatorio &Escrever(const QString &aTexto) override { return Texto(aTexto); }
    IRelatorio &TextoNumero(int aLargura, int aDecimais, double aValor) override;
    IRelatorio &Imagem(const QImage &aImagem, double aX, double aY, double aLargura, double aAltura) override;
    IRelatorio &Retangulo(double aX, double aY, double aLargura, double aAltura) override;
    // aY stands before aX here, the reverse of Imagem and Retangulo.
    IRelatorio &CodigoDeBarras(const QString &aCodigo, int aTipo, double aY, double aX) override;
    IRelatorio &SetEnviarEmail(bool aEnviar) override;
    IRelatorio &SetNomeArquivoEmail(const QString &aArquivo) override;
    IRelatorio &SetNumeroControleBarras(int aNumero) override;
    IRelatorio &SetImpressaoAuto(bool aAuto) override;
    bool ImpressaoAuto() override { return FImpressaoAuto; }
    IRelatorio &SetPDFController(const IPDFControllerPtr &aPDFController) override;
    IRelatorio &Reservado4(int) override { return *this; }

    // Report name after its first "-" (at most 60 characters, trimmed) + "_" + yyyymmdd_hhnn + ".PDF".
    QString NomeArquivoPadrao() const;
    // The printers, desktop opener and temporary files this writer hands its document to.
    void SetSaida(const TSaidaRelatorio &aSaida) { FSaida = aSaida; }
    // The finished document of the last generation.
    const QByteArray &PDF() const { return FPDFStream; }
    int NumeroControleBarras() const { return FNumeroControleBarras; }
    // Direct access for measuring text. Font changes made through it bypass FCurrentStyle, so the
    // caller should put the font back, as TImpressaoDevolucao::LinhasObservacao does.
    Pdf::TFPDFExt &Documento() { return *FFPDF; }

private:
    static constexpr double AlturaCelula = 3;
    void Cabecalho();
    void GerarPDF(QObject *aOrigem, const QString &aNomeDoMetodo);
    void Exibir();
    double LarguraCelula(int aCaracteres) const;
    void CelulaCentralizada(const QString &aTexto, bool aPreencher);
    const TConfiguracaoRelatorio &Configuracao() const;

    std::unique_ptr<Pdf::TFPDFExt> FFPDF;
    QString FImpressora;
    bool FEnviarEmail = false;
    bool FImpressaoAuto = false;
    // True until Cabecalho has printed the company's address lines, which needs the company header
    // switched on.
    bool FPrimeiraPagina = true;
    // Not owned; Configuracao() supplies an empty set while it is null.
    TConfiguracaoRelatorio *FConfiguracao = nullptr;
    QString FNomeRelatorio;
    QString FTituloRelatorio;
    QPointer<QObject> FOrigemRelatorio;
    QString FNomeDoMetodo;
    QString FNomeArquivoEmail;
    // "B" or empty: the style that SetFonte and FontePadrao apply when they change the family.
    QString FCurrentStyle;
    double FCurrentFontSize = 0;
    // Printed in the page header when above 0; Gerar sets it back to 0 whether or not it succeeds.
    int FNumeroControleBarras = 0;
    bool FIniciouNovaPagina = false;
    // A weak reference, so the writer does not keep the viewer alive and locks it at each use.
    std::weak_ptr<IPDFController> FPDFController;
    QByteArray FPDFStream;
    TSaidaRelatorio FSaida;
};
