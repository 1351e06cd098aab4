#pragma once
// The drawing vocabulary of the prints: cells whose width is counted in characters of the default
// font, a fixed cell height, numbered border, alignment and line-break codes, named colours and a
// page header drawn by the writer itself. Every operation returning IRelatorio& can be chained.
//
// Border codes: 0 none, 1 L, 2 R, 3 T, 4 LRB, 5 B, 6 LRT, 7 frame, 8 TB, 9 LR, 10 LT, 11 TR.
// Alignment codes: 0 right, 1 left, 2 centre, 3 refused. Line breaks: 0 right, 1 next line, 2 below.
// Colour codes 0 to 16: black, silver, gray, white, maroon, red, purple, fuchsia, green, lime, olive,
// yellow, navy, blue, teal, aqua, light grey.
#include "Erp.Relatorio.Configuracao.Model.h"
#include "Erp.Relatorio.PDFController.h"

#include <QString>
#include <memory>

class QImage;
class QObject;

class IRelatorio {
public:
    // Stands for a position that is not given.
    static constexpr double ValorNaoInformado = -32768;

    virtual ~IRelatorio() = default;
    // One generation: the first page, then the origin's drawing method of that name, then the output.
    virtual void Gerar(QObject *aOrigem, TConfiguracaoRelatorio *aConfiguracao, const QString &aNomeDoMetodo,
                       int aReservado1, int aReservado2, const QString &aTitulo, const QString &aImpressora) = 0;
    virtual IRelatorio &Celula(int aLargura, const QString &aTexto, double aReservadoY, int aQuebra,
                               int aAlinhamento, int aBorda, bool aPreencher, double aReservadoX) = 0;
    // A grey level above 0 fills the cell with that grey; the fill colour is black afterwards.
    virtual IRelatorio &CelulaComFundo(int aLargura, const QString &aTexto, double aReservadoY, int aQuebra,
                                       int aAlinhamento, int aBorda, int aNivelCinza, double aReservadoX) = 0;
    virtual IRelatorio &SetCorFundo(int aCor) = 0;
    // Green -1 makes red a grey level.
    virtual IRelatorio &SetCorFundoRGB(int aR, int aG, int aB) = 0;
    virtual IRelatorio &SetCorFonte(int aCor) = 0;
    virtual IRelatorio &TextoCentralizado(const QString &aTexto, bool aPreencher, const QString &aLink) = 0;
    virtual IRelatorio &Reservado1() = 0;
    virtual IRelatorio &Reservado2() = 0;
    virtual IRelatorio &Texto(const QString &aTexto) = 0;
    virtual IRelatorio &LinhaHorizontal() = 0;
    virtual IRelatorio &TextoComFonte(const QString &aTexto, const QString &aFonte, double aX, double aTamanho) = 0;
    virtual IRelatorio &SetFonte(const QString &aFonte) = 0;
    virtual QString FontePadrao() = 0;
    virtual IRelatorio &SetTamanhoFonte(double aTamanho) = 0;
    virtual double TamanhoFontePadrao() = 0;
    virtual IRelatorio &CorFonteConfigurada() = 0;
    virtual IRelatorio &Negrito() = 0;
    virtual IRelatorio &Normal() = 0;
    // n + 1 line breaks; none for a negative n.
    virtual IRelatorio &PularLinhas(int aLinhas) = 0;
    virtual void Reservado3() = 0;
    virtual IRelatorio &NovaPagina() = 0;
    virtual bool IniciouNovaPagina() = 0;
    virtual IRelatorio &Escrever(const QString &aTexto) = 0;
    virtual IRelatorio &TextoNumero(int aLargura, int aDecimais, double aValor) = 0;
    virtual IRelatorio &Imagem(const QImage &aImagem, double aX, double aY, double aLargura, double aAltura) = 0;
    virtual IRelatorio &Retangulo(double aX, double aY, double aLargura, double aAltura) = 0;
    // Types 1 EAN-13, 2 Interleaved 2 of 5, 4 Code 39, 5 Code 128; 3 and 6 are refused.
    virtual IRelatorio &CodigoDeBarras(const QString &aCodigo, int aTipo, double aY, double aX) = 0;
    virtual IRelatorio &SetEnviarEmail(bool aEnviar) = 0;
    virtual IRelatorio &SetNomeArquivoEmail(const QString &aArquivo) = 0;
    virtual IRelatorio &SetNumeroControleBarras(int aNumero) = 0;
    virtual IRelatorio &SetImpressaoAuto(bool aAuto) = 0;
    virtual bool ImpressaoAuto() = 0;
    // The writer does not keep the viewer alive.
    virtual IRelatorio &SetPDFController(const IPDFControllerPtr &aPDFController) = 0;
    virtual IRelatorio &Reservado4(int aReservado) = 0;
};
using IRelatorioPtr = std::shared_ptr<IRelatorio>;
