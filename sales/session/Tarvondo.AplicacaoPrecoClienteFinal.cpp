#include "Tarvondo.AplicacaoPrecoClienteFinal.h"

#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Sessao.h"

QString TAplicacaoPrecoClienteFinal::TextoFator(double aPercentual)
{
    // Only digits, a sign and the separator can come out of the mask, so the text is safe in SQL.
    QString fator = Rtl::FormatFloat(QStringLiteral("0.00"), aPercentual / 100);
    const qsizetype virgula = fator.indexOf(QLatin1Char(','));
    if (virgula >= 0) fator[virgula] = QLatin1Char('.');
    return fator;
}

void TAplicacaoPrecoClienteFinal::AplicarAcrescimo(double aPercentual)
{
    AplicarAcrescimo(aPercentual, FSessao.RepositorioLocal());
}

void TAplicacaoPrecoClienteFinal::AplicarAcrescimo(double aPercentual, TDbEngineAbstract *aBanco)
{
    const QString f = TextoFator(aPercentual);
    IQueryEnginePtr q = TQueryEngine::New(aBanco);
    q->Reset()
        .Add(QStringLiteral("UPDATE PRO SET"))
        .Add(QStringLiteral("PRO_PVN_AJUS = iif(COALESCE(PRECO_LIQ_APRAZO, 0) > 0, PRECO_LIQ_APRAZO + (PRECO_LIQ_APRAZO * %1),  PRO_PVN + (PRO_PVN * %1)),").arg(f))
        .Add(QStringLiteral("PRO_PACOTE_AJUS = iif(COALESCE(PRECO_PCT_LIQ_APRAZO, 0) > 0, PRECO_PCT_LIQ_APRAZO + (PRECO_PCT_LIQ_APRAZO * %1),  PRO_PACOTE + (PRO_PACOTE * %1)),").arg(f))
        .Add(QStringLiteral("PRECOPROMOCAO_AJUS = iif(COALESCE(PRECOPROMOCAO, 0) > 0, PRECOPROMOCAO + (PRECOPROMOCAO * %1), 0)").arg(f));
    q->Exec(false);
}
