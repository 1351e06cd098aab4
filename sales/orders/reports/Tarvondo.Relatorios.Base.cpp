/*
 * Gives prints a shared report to draw on, FRelatorio, and ready-made pieces for it: cells,
 * labels, a title and a two-row table head. Cel, Rotulo and Titulo return a report reference, so
 * calls can be chained. The settings read through the DAO stay here, and CaracteresPorLinha takes
 * the orientation from them, so load them first. TRelatorioUtils stands apart and only turns
 * numbers into text.
 */
#include "Tarvondo.Relatorios.Base.h"

#include "Rtl.SysUtils.h"
#include "Tarvondo.Relatorio.Configuracao.DAOFirebird.h"
#include "Tarvondo.Relatorio.FPDF.Base.h"
#include "Tarvondo.Sessao.h"

#include <algorithm>
#include <cmath>

// The session is held by reference and must outlive the print. FPDFController stays empty until
// SetPDFController is called.
TRelatorioBase::TRelatorioBase(TDadosSessao &aSessao) : FSessao(aSessao)
{
    FRelatorio = TRelatorioFPDF::New(nullptr);
    FRelatorio->SetPDFController(FSessao.GetPDFController());
    FConfiguracaoRelatorioDAO = TConfigurcaoRelatorioDAOFirebird::New(FSessao);
}

TRelatorioBase::~TRelatorioBase() = default;

void TRelatorioBase::SetPDFController(const IPDFControllerPtr &aPDFController)
{
    FPDFController = aPDFController;
    FRelatorio->SetPDFController(aPDFController);
}

TConfiguracaoRelatorio *TRelatorioBase::CarregarConfiguracaoRelatorio(const QString &aDescricao,
                                                                      const TConfigPadrao &aPadrao)
{
    // Dropped before the read, so no old settings remain if the DAO throws. The returned pointer
    // is owned here and dangles after the next call.
    FConfiguracao.reset();
    FConfiguracao = FConfiguracaoRelatorioDAO->ObterConfiguracao(aDescricao, aPadrao);
    return FConfiguracao.get();
}

IRelatorio &TRelatorioBase::Cel(int aLargura, const QString &aTexto, TQuebra aQuebra, TAlinhamento aAlinhamento,
                                int aBorda)
{
    return FRelatorio->Celula(aLargura, aTexto, IRelatorio::ValorNaoInformado, aQuebra, aAlinhamento, aBorda, false,
                              IRelatorio::ValorNaoInformado);
}

IRelatorio &TRelatorioBase::Rotulo(int aLargura, const QString &aTexto, TQuebra aQuebra)
{
    return FRelatorio->CelulaComFundo(aLargura, aTexto, IRelatorio::ValorNaoInformado, aQuebra, AlinhaEsquerda, 0, 240,
                                      IRelatorio::ValorNaoInformado);
}

int TRelatorioBase::CaracteresPorLinha(double aTamanho) const
{
    // A4 in the settings' orientation, 10 mm margins; a Courier character is 0.6 of the size wide.
    const bool paisagem = FConfiguracao && FConfiguracao->Orientacao() == TOrientacaoPapel::Paisagem;
    const double largura = (paisagem ? 297.0 : 210.0) - 2 * 10;
    // At 10 points a character is 2.117 mm wide, so portrait's 190 mm hold 89 and landscape's 277
    // mm hold 130. Without settings the page counts as portrait.
    return static_cast<int>(largura / (0.6 * aTamanho * 25.4 / 72));
}

IRelatorio &TRelatorioBase::Titulo(const QString &aTexto)
{
    R().SetFonte(QStringLiteral("ARIAL")).SetTamanhoFonte(10).Negrito();
    return R().TextoCentralizado(aTexto, false, {}).LinhaHorizontal().PularLinhas(0);
}

void TRelatorioBase::CabecalhoProdutos(const TColunaTabela *aColunas, int aQuantidade, double aTamanhoFonte)
{
    constexpr int branco = 3, bordaSuperior = 6, bordaInferior = 4;
    Titulo(QStringLiteral("PRODUTOS"));
    // Titulo leaves its own font set, so the head has to choose its font again.
    R().FontePadrao();
    R().SetTamanhoFonte(aTamanhoFonte).Negrito().SetCorFonte(branco).SetCorFundoRGB(237, 44, 58);
    for (int linha = 0; linha < 2; ++linha)
        for (int i = 0; i < aQuantidade; ++i)
            R().Celula(aColunas[i].Largura, QString::fromUtf8(linha == 0 ? aColunas[i].Linha1 : aColunas[i].Linha2),
                       IRelatorio::ValorNaoInformado, i == aQuantidade - 1 ? NovaLinha : Direita, AlinhaEsquerda,
                       linha == 0 ? bordaSuperior : bordaInferior, true, IRelatorio::ValorNaoInformado);
    R().CorFonteConfigurada().Normal();
    R().FontePadrao();
    R().SetCorFundoRGB(0, -1, -1);
}

QString TRelatorioUtils::ACV(double aValor, int aCasasDecimais, bool aLimpo)
{
    static const double potencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    // Keeps casas + 1 within potencias, whose last index is 11.
    const int casas = std::clamp(aCasasDecimais, 0, 10);
    // With 2 decimals 1.2349 is scaled by 1000 to 1234.9 and cut to 1.234 before formatting.
    const double s = potencias[casas + 1];
    // The product is first read at the 15 digits a double holds: 1.005 is stored as 1.00499999...,
    // and cut bare it would lose its last decimal and print 1,00 where every screen shows 1,01.
    const double v = std::trunc(QString::number(aValor * s, 'g', 15).toDouble()) / s;
    // Tests the cut value: with 2 decimals 0.0004 gives an empty text, while 0.004 is still
    // formatted.
    if (aLimpo && v == 0) return {};
    const QString formato =
        casas > 0 ? QStringLiteral("#,##0.") + QString(casas, QLatin1Char('0')) : QStringLiteral("#,##0");
    return Rtl::FormatFloat(formato, v);
}
