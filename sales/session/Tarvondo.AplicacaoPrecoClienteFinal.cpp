#include "Tarvondo.AplicacaoPrecoClienteFinal.h"

#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Sessao.h"

#include <iterator>
#include <utility>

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
    // Column and new value of each adjusted price.
    const std::pair<QString, QString> precos[] = {
        {QStringLiteral("PRO_PVN_AJUS"),
         QStringLiteral("iif(COALESCE(PRECO_LIQ_APRAZO, 0) > 0, PRECO_LIQ_APRAZO + (PRECO_LIQ_APRAZO * %1),  PRO_PVN + (PRO_PVN * %1))").arg(f)},
        {QStringLiteral("PRO_PACOTE_AJUS"),
         QStringLiteral("iif(COALESCE(PRECO_PCT_LIQ_APRAZO, 0) > 0, PRECO_PCT_LIQ_APRAZO + (PRECO_PCT_LIQ_APRAZO * %1),  PRO_PACOTE + (PRO_PACOTE * %1))").arg(f)},
        {QStringLiteral("PRECOPROMOCAO_AJUS"),
         QStringLiteral("iif(COALESCE(PRECOPROMOCAO, 0) > 0, PRECOPROMOCAO + (PRECOPROMOCAO * %1), 0)").arg(f)},
    };
    IQueryEnginePtr q = TQueryEngine::New(aBanco);
    q->Reset().Add(QStringLiteral("UPDATE PRO SET"));
    for (size_t i = 0; i < std::size(precos); ++i)
        q->Add(precos[i].first + QStringLiteral(" = ") + precos[i].second + (i + 1 < std::size(precos) ? QStringLiteral(",") : QString()));
    // Only the rows whose stored prices would change: after a download of a few products the
    // catalogue's other rows are not rewritten. The new value is compared as the column stores it
    // (NUMERIC(13,4), rounded), or every row with more decimals would count as changed.
    for (size_t i = 0; i < std::size(precos); ++i)
        q->Add((i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("OR "))
               + QStringLiteral("%1 IS DISTINCT FROM CAST(%2 AS NUMERIC(13,4))").arg(precos[i].first, precos[i].second));
    q->Exec(false);
}
