/*
 * Keeps a query's text, its paging request and the DML generator of the engine's driver, and can
 * show the query with its parameter values written in. SQLCommand starts from the parameterized
 * text and replaces markers with what ParamText returns for each parameter.
 */
#include "Infra.QueryEngine.Abstract.h"

#include "Fb.SqlScanner.h"
#include "Infra.DBDriver.Register.h"
#include "Infra.DBEngine.Abstract.h"
#include "Rtl.SysUtils.h"

TQueryEngineAbstract::TQueryEngineAbstract(TDbEngineAbstract *AConnection) : FDbEngine(AConnection)
{
    if (!AConnection) throw Exception(QStringLiteral("A query engine needs a database engine"));
    FDMLGenerator = TDBDriverRegister::GetDMLGeneratorCommand(AConnection->DbDriver());
}

QString TQueryEngineAbstract::SQLCommandParameterized() { return FComandoSQL.join(QStringLiteral("\r\n")); }

IQueryEngine &TQueryEngineAbstract::Paginate(int APage, int ARowsPerPage)
{
    // Only notes the request; the SQL text is not changed here.
    FPaginate = true;
    FPage = APage;
    FRowsPerPage = ARowsPerPage;
    return *this;
}

QString TQueryEngineAbstract::ParamText(const Fb::TFbParam &AParam)
{
    using K = Fb::TFbValueKind;
    const Fb::TFbValue &v = AParam.Value();
    QString text;
    switch (v.Kind()) {
    case K::Null: break;
    case K::Boolean: text = v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"); break;
    // A scaled integer stands for a decimal number, so it is printed through its double value.
    case K::Integer: text = v.Scale() == 0 ? QString::number(v.AsInt64()) : Rtl::FloatToStr(v.AsDouble()); break;
    case K::Double: text = Rtl::FloatToStr(v.AsDouble()); break;
    case K::Currency: text = Rtl::CurrToStr(v.AsCurrency()); break;
    case K::Date:
    case K::Time:
    case K::Timestamp: text = Rtl::DateTimeToStr(v.AsDateTime()); break;
    case K::String:
    case K::Bytes: text = v.AsString(); break;
    }
    // The value's kind chose the text, but the parameter's declared type decides on quotes. A
    // string D'água becomes 'D''água', and a null gives '' for a string parameter and nothing for
    // a numeric one.
    const K type = AParam.DataType();
    if (type == K::String || type == K::Date || type == K::Time || type == K::Timestamp) {
        text.replace(QLatin1String("'"), QLatin1String("''"));
        text = QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return text;
}

QString TQueryEngineAbstract::SQLCommand()
{
    // Works on a joined copy, so FComandoSQL keeps its markers.
    QString sql = SQLCommandParameterized();
    Fb::TFbParams &params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        const QString marker = QLatin1Char(':') + params[i].Name();
        const qsizetype pos = sql.indexOf(marker);
        if (pos >= 0) sql.replace(pos, marker.size(), ParamText(params[i]));
    }
    return sql;
}
