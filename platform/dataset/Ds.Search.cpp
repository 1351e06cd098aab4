// Indexes and searches: index definitions, search keys in the fields' own kinds, FindKey,
// FindNearest and Locate.
#include "Ds.Collation.h"
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Ds.Record.h"
#include "Rtl.SysUtils.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

using Ds::ParseTime;
using Ds::RoundEven;

void TDataSet::SetIndexFieldNames(const QString &names)
{
    FIndexFieldNames = names;
    FIndexName.clear();
    ApplyIndex();
}

void TDataSet::SetIndexName(const QString &name)
{
    FIndexName = name;
    FIndexFieldNames.clear();
    ApplyIndex();
}

void TDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options, const QString &descFields)
{
    for (const auto &d : FIndexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Duplicate index name '%1'").arg(name));
    TIndexDef d;
    d.Name = name;
    d.Fields = fields;
    d.Options = options;
    d.DescFields = descFields;
    FIndexDefs.push_back(d);
}

namespace {
int64_t KeyInt(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return RoundEven(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const qlonglong n = Rtl::Trim(v.toString()).toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    }
}

double KeyDouble(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return Rtl::StrToFloat(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

TDateTime KeyDate(const QVariant &v, TFieldType t)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return Rtl::FromQDate(v.toDate());
    case QMetaType::QDateTime: return Rtl::FromQDateTime(v.toDateTime());
    case QMetaType::QTime: return Rtl::FromQTime(v.toTime());
    case QMetaType::QString:
        if (t == TFieldType::ftTime)
            return ParseTime(v.toString());
        return Rtl::StrToDateTime(v.toString());
    default: return KeyDouble(v);
    }
}

// Stores a search value in field i of a key record, in the field's own kind.
void StoreKey(TRecordData &r, int i, TFieldType t, const QVariant &v, const TRecordLayout &l)
{
    if (!v.isValid() || v.isNull())
        return r.SetNull(i, l);
    switch (t) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return r.SetInt(i, KeyInt(v), l);
    case TFieldType::ftBoolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = Rtl::Trim(v.toString());
            if (!s.isEmpty() && QStringLiteral("True").startsWith(s, Qt::CaseInsensitive))
                return r.SetInt(i, 1, l);
            if (!s.isEmpty() && QStringLiteral("False").startsWith(s, Qt::CaseInsensitive))
                return r.SetInt(i, 0, l);
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
        }
        return r.SetInt(i, KeyInt(v) != 0, l);
    case TFieldType::ftCurrency:
        if (v.typeId() == QMetaType::QString)
            return r.SetInt(i, Rtl::StrToCurr(v.toString()).Raw(), l);
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return r.SetInt(i, Currency::FromDouble(v.toDouble()).Raw(), l);
        return r.SetInt(i, Currency::FromScaled(KeyInt(v), 0).Raw(), l);
    case TFieldType::ftFloat: return r.SetDouble(i, KeyDouble(v), l);
    case TFieldType::ftDate: return r.SetDouble(i, Rtl::DateOf(KeyDate(v, t)), l);
    case TFieldType::ftTime: return r.SetDouble(i, Rtl::TimeOf(KeyDate(v, t)), l);
    case TFieldType::ftDateTime: return r.SetDouble(i, KeyDate(v, t), l);
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (v.typeId() == QMetaType::Double)
            return r.SetString(i, Rtl::FloatToStr(v.toDouble()), l);
        return r.SetString(i, v.toString(), l);
    case TFieldType::ftBlob: return r.SetBytes(i, v.toByteArray(), l);
    case TFieldType::ftUnknown: break;
    }
}
}  // namespace

TRecordData TDataSet::BuildKey(const std::vector<TSortField> &fields, const QVariantList &values) const
{
    TRecordData key = FStore->Empty;
    const auto &l = FStore->Layout;
    for (qsizetype k = 0; k < values.size() && k < static_cast<qsizetype>(fields.size()); ++k)
        StoreKey(key, fields[k].Field, FStore->Defs[fields[k].Field].DataType, values[k], l);
    return key;
}

int TDataSet::CompareSorted(const TRecordData &row, const TRecordData &key, int n) const
{
    const auto &l = FStore->Layout;
    for (int k = 0; k < n; ++k) {
        const auto &s = FSort[k];
        const int c = Ds::CompareValues(FStore->Defs[s.Field].DataType, row, key, s.Field, l, s.CaseIns);
        if (c)
            return s.Desc ? -c : c;
    }
    return 0;
}

bool TDataSet::FindKey(const QVariantList &keyValues)
{
    CheckBrowse();
    if (FSort.empty())
        throw EDatabaseError(QStringLiteral("No index currently active"));
    if (keyValues.isEmpty() || keyValues.size() > static_cast<qsizetype>(FSort.size()))
        throw EDatabaseError(QStringLiteral("Too many key values"));
    EnsureView();
    TRecordData key = BuildKey(FSort, keyValues);
    const int n = static_cast<int>(keyValues.size());
    auto cmp = [&](const TDataRow *r) { return CompareSorted(r->Data, key, n); };
    const auto it = std::partition_point(FView.begin(), FView.end(), [&](const TDataRow *r) { return cmp(r) < 0; });
    if (it == FView.end() || cmp(*it) != 0)
        return false;
    FCur = static_cast<int>(it - FView.begin());
    FBof = FEof = false;
    DoAfterScroll();
    return true;
}

void TDataSet::FindNearest(const QVariantList &keyValues)
{
    CheckBrowse();
    if (FSort.empty())
        throw EDatabaseError(QStringLiteral("No index currently active"));
    if (keyValues.isEmpty() || keyValues.size() > static_cast<qsizetype>(FSort.size()))
        throw EDatabaseError(QStringLiteral("Too many key values"));
    EnsureView();
    if (FView.empty())
        return;
    TRecordData key = BuildKey(FSort, keyValues);
    const int n = static_cast<int>(keyValues.size());
    const auto it = std::partition_point(FView.begin(), FView.end(), [&](const TDataRow *r) { return CompareSorted(r->Data, key, n) < 0; });
    FCur = it == FView.end() ? static_cast<int>(FView.size()) - 1 : static_cast<int>(it - FView.begin());
    FBof = FEof = false;
    DoAfterScroll();
}

bool TDataSet::Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options)
{
    CheckBrowse();
    std::vector<TSortField> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back({FieldByName(name.trimmed()).Index(), false, options.testFlag(TLocateOption::loCaseInsensitive)});
    if (fields.empty() || static_cast<qsizetype>(fields.size()) != keyValues.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per key field"));
    EnsureView();
    TRecordData key;
    try {
        key = BuildKey(fields, keyValues);
    } catch (const EConvertError &) {
        return false;  // a key that cannot be a value of the field matches no row
    } catch (const ERangeError &) {
        return false;
    }
    const auto &l = FStore->Layout;
    const bool partial = options.testFlag(TLocateOption::loPartialKey);
    for (size_t r = 0; r < FView.size(); ++r) {
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const int fi = fields[k].Field;
            const TFieldType t = FStore->Defs[fi].DataType;
            const bool isText = t == TFieldType::ftString || t == TFieldType::ftMemo;
            match = Ds::CompareValues(t, FView[r]->Data, key, fi, l, fields[k].CaseIns, partial && isText) == 0;
        }
        if (match) {
            FCur = static_cast<int>(r);
            FBof = FEof = false;
            DoAfterScroll();
            return true;
        }
    }
    return false;
}

void TDataSet::ApplyIndex()
{
    if (!FActive)
        return;
    CheckBrowse();
    FSort = ResolveIndex();
    EnsureView();
    const TDataRow *keep = FCur >= 0 ? FView[FCur] : nullptr;
    RebuildView(keep);
    Notify(TDataEvent::deDataSetChange, -1);
}
