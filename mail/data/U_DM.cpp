/*
 * Turns typed numbers and dates into SQL literals and builds the module that holds one query set
 * per ERP table. Text goes through NumeroSQL or DataSQL, which return a literal, NULL or, for bad
 * numbers, raise EConvertError. TF_DM gathers table names from the executor keys, its own list and
 * the registered tables. Its constructor publishes the instance through F_DM(), which gives
 * nullptr before that and after destruction.
 */
#include "U_DM.h"

#include "Rtl.SysUtils.h"
#include "U_ARQUIVOS.Executores.h"
#include <QRegularExpression>
#include <cmath>

namespace {

TF_DM *GF_DM = nullptr;

// Brazilian punctuation to SQL: a comma becomes the decimal point, points (thousands) and blanks go.
QString NumeroSQL(const QString &texto, const QString &original)
{
    // "1.234,56" loses its point and turns the comma into one, giving "1234.56". "1,2,3" becomes
    // "1.2.3", which the pattern below rejects.
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == QLatin1Char(','))
            r += QLatin1Char('.');
        else if (c == QLatin1Char('.') || c.unicode() <= ' ')
            continue;
        else
            r += c;
    }
    // Only a number may reach the statement: anything else would become part of its SQL.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!numero.match(r).hasMatch())
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(original));
    return r;
}

QString DataSQL(const QString &texto, const QString &formato)
{
    TDateTime dt = 0;
    // Unreadable text and the zero date share the NULL result, so the caller gets no error for a
    // mistyped date.
    if (!Rtl::TryStrToDateTime(Rtl::Trim(texto), dt) || dt == 0)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + Rtl::FormatDateTime(formato, dt) + QLatin1Char('\'');
}

}  // namespace

QString FormataNumeroSQL(const QString &texto)
{
    const QString t = Rtl::Trim(texto);
    if (t.isEmpty())
        return QStringLiteral("NULL");
    return NumeroSQL(t, texto);
}

QString FormataFloatSQL(double valor)
{
    if (!std::isfinite(valor))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(Rtl::FloatToStr(valor)));
    const QString s = Rtl::FloatToStr(valor);
    if (valor == 0 || s == QLatin1String("0"))
        return QStringLiteral("NULL");
    return NumeroSQL(s, s);
}

QString FormataDataSQL(const QString &texto) { return DataSQL(texto, QStringLiteral("mm/dd/yyyy")); }

QString FormataDataHoraSQL(const QString &texto) { return DataSQL(texto, QStringLiteral("mm/dd/yyyy hh:nn:ss")); }

// --- TF_DM ------------------------------------------------------------------------------------

const QStringList &TF_DM::TabelasAvulsas()
{
    // Adjacent literals are joined as one string, so each line but the last ends in a blank;
    // without it CAGL and VENMETA would become a single name.
    static const QStringList t = QStringLiteral(
        "FTMAT TRL TRLI LOT CONFMSG TPPOPCC PROANAPDC CRR PCCP PCCR PWP CEST VSAT DENF DENFI CDM PROCA CAGL "
        "VENMETA VENMETAPRE GRPSV EFD1600 INVB MVEATC NFEIRASTRO TRANSPRES TRANSPREG TRANSPVALOR TRANSPCID "
        "MVSCADREC CLBFILHO CLBATESTADO ATESTADOCID CLBFERIAS CNAE MVSFRETEC TRANSPVALORCID PROGTIN CADGRP "
        "CADGRPI TRANSPIMPOSTOSUF PROALQ CADREG CADMETA PRGFID PCCANT CADMETABONIF CADMETALCC CMKT CADCMKT "
        "CADSCORE MVSTOTVENDA CADCMKTATEND CADTARVONDO DEPART TOCOMSGPRE OCOMSGPRE TOCODEPART VENMETADIARIA "
        "LUCIMP ALQSN PROPFEKITS PROPFEKITSI").split(QLatin1Char(' '));
    return t;
}

TF_DM::TF_DM() : TdmBase(QStringLiteral("F_DM"))
{
    // TMP comes with the base module.
    for (const QString &chave : ChavesAbreSQLTabela())
        if (chave != QLatin1String("TMP"))
            AdicionaConjunto(chave);
    // These sets are added without a FindQuery check, so a name belongs either here or in the
    // executor keys, not in both.
    for (const QString &tabela : TabelasAvulsas())
        AdicionaConjunto(tabela);
    for (const QString &tabela : TabelasRegistradasExecutor())
        AdicionaTabela(tabela);
    TSQLQuery &sqlDataSet = AdicionaQuery(QStringLiteral("SQLDataSet"));
    sqlDataSet.SetParamCheck(false);
    GF_DM = this;
}

void TF_DM::AdicionaTabela(const QString &tabela)
{
    // A registered table may already be a key or a listed table; the set it has is then kept.
    if (!FindQuery(tabela))
        AdicionaConjunto(tabela);
}

TF_DM::~TF_DM()
{
    if (GF_DM == this)
        GF_DM = nullptr;
}

TF_DM *F_DM() { return GF_DM; }
