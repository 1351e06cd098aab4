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
#include <limits>

using Ds::ParseTime;
using Ds::RoundEven;

// The two setters exclude each other: setting field names clears the index name and the other way
// round, so the last one set decides the order. On a closed data set ApplyIndex returns at once
// and the value is just kept.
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
    // Names are compared without regard to case, so "ByName" and "BYNAME" clash. Only the
    // definition is recorded here; the view keeps its order until an index is applied.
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
// Integer form of a search value, also used for booleans and for whole-number currency keys. A
// text must be a whole number once trimmed: " 42 " gives 42, while "4.2" throws EConvertError
// instead of being rounded.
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
    // Text goes through the Rtl parser, not through QVariant's own conversion, which would ignore
    // the application's number format.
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
        // Only a time field reads its text as a time alone; for the other date kinds the text is
        // parsed as a date with an optional time. StoreKey then cuts the result to the part its
        // field holds.
        if (t == TFieldType::ftTime)
            return ParseTime(v.toString());
        return Rtl::StrToDateTime(v.toString());
    // A plain number is taken as a TDateTime already, that is, as days with the time in the
    // fraction.
    default: return KeyDouble(v);
    }
}

// Stores a search value in field i of a key record, in the field's own kind. An exact decimal
// that the field's scale cannot hold is stored rounded, and `rounded` says which way (as Rescale).
void StoreKey(TRecordData &r, int i, const TFieldDef &d, const QVariant &v, const TRecordLayout &l, int &rounded)
{
    // Cleared before any return, because BuildKey passes an uninitialised variable and tests it
    // after each call.
    rounded = 0;
    const TFieldType t = d.DataType;
    // Nulls are settled before any conversion, so the Key functions get real values only.
    if (!v.isValid() || v.isNull())
        return r.SetNull(i, l);
    switch (t) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return r.SetInt(i, KeyInt(v), l);
    case TFieldType::ftBoolean:
        if (v.typeId() == QMetaType::QString) {
            // Any leading part of the word counts, in any case: "t", "TR" and "true" all store 1.
            // The test for empty text matters because every string starts with the empty one, and
            // a blank would otherwise mean True.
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
        // The raw form counts ten-thousandths, so a whole number enters with scale 0: 5 is stored
        // as 50000.
        return r.SetInt(i, Currency::FromScaled(KeyInt(v), 0).Raw(), l);
    // The one kind that reports rounding; for the others `rounded` stays 0 and the stored value is
    // searched as it is.
    case TFieldType::ftFMTBcd: return r.SetInt(i, Ds::VariantToScaled(v, d.Size, d.Name, &rounded), l);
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

TRecordData TDataSet::BuildKey(const std::vector<TSortField> &fields, const QVariantList &values, TInexactKey *inexact) const
{
    // The key is a full record in the rows' own layout, so rows and key can be compared field by
    // field with the same indexes. Fields outside the search keep what the empty record holds, and
    // the comparisons must not look at them.
    TRecordData key = FStore->Empty;
    const auto &l = FStore->Layout;
    for (qsizetype k = 0; k < values.size() && k < static_cast<qsizetype>(fields.size()); ++k) {
        int rounded;
        StoreKey(key, fields[k].Field, FStore->Defs[fields[k].Field], values[k], l, rounded);
        // Only the first inexact value is kept, by its position in the key list and not by its
        // field index. FindNearest needs just that one, since the fields after it no longer
        // influence the position.
        if (rounded && inexact && inexact->At < 0)
            *inexact = {static_cast<int>(k), rounded};
    }
    return key;
}

// Compares by the first n index fields only. With an index on City;Name and n = 1, all rows of one
// city compare as 0. The sign is turned for a descending field, so a negative result means
// "earlier in the view" whatever the direction.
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

void TDataSet::PrepareKeySearch(const QVariantList &keyValues)
{
    CheckBrowse();
    if (FSort.empty())
        throw EDatabaseError(QStringLiteral("No index currently active"));
    // Between one value and one per index field is allowed; an empty list is refused with the same
    // error.
    if (keyValues.isEmpty() || keyValues.size() > static_cast<qsizetype>(FSort.size()))
        throw EDatabaseError(QStringLiteral("Too many key values"));
    // Comes last so that the view is in index order before the callers run a binary search on it.
    EnsureView();
}

bool TDataSet::FindKey(const QVariantList &keyValues)
{
    PrepareKeySearch(keyValues);
    TInexactKey inexact;
    TRecordData key = BuildKey(FSort, keyValues, &inexact);
    if (inexact.At >= 0)
        return false;  // a value the field cannot hold is in no row
    const int n = static_cast<int>(keyValues.size());
    auto cmp = [&](const TDataRow *r) { return CompareSorted(r->Data, key, n); };
    // Finds the first row that is not before the key; it relies on FView being sorted by the same
    // FSort that CompareSorted uses. With keys 10, 20, 20, 30 and a search for 20 it stops at
    // index 1, the first duplicate. On a miss the cursor stays where it was.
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
    PrepareKeySearch(keyValues);
    if (FView.empty())
        return;
    TInexactKey inexact;
    TRecordData key = BuildKey(FSort, keyValues, &inexact);
    int n = static_cast<int>(keyValues.size());
    if (inexact.At >= 0) {
        // Between the field's neighbouring values: the rows before it are those before the one
        // above it (below it for a descending field), whatever the fields after it.
        n = inexact.At + 1;
        const int fi = FSort[inexact.At].Field;
        const int64_t v = key.GetInt(fi, FStore->Layout);
        // Example with two decimals: 1.234 is stored as 123 with Dir below 0, so an ascending
        // search moves on to 124 and lands on the first row from 1.24 up. 1.236 is stored as 124
        // already and needs no step. The limit tests keep the step from overflowing.
        if (!FSort[inexact.At].Desc && inexact.Dir < 0 && v < std::numeric_limits<int64_t>::max())
            key.SetInt(fi, v + 1, FStore->Layout);
        else if (FSort[inexact.At].Desc && inexact.Dir > 0 && v > std::numeric_limits<int64_t>::min())
            key.SetInt(fi, v - 1, FStore->Layout);
    }
    const auto it = std::partition_point(FView.begin(), FView.end(), [&](const TDataRow *r) { return CompareSorted(r->Data, key, n) < 0; });
    // When all rows lie before the key the cursor goes to the last one, so a view that has rows
    // gives a valid position.
    FCur = it == FView.end() ? static_cast<int>(FView.size()) - 1 : static_cast<int>(it - FView.begin());
    FBof = FEof = false;
    DoAfterScroll();
}

bool TDataSet::Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options)
{
    CheckBrowse();
    std::vector<TSortField> fields;
    // Empty parts are skipped and names trimmed, so "A; B;" names two fields. The descending flag
    // is false because these fields describe equality, not an order.
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back({FieldByName(name.trimmed()).Index(), false, options.testFlag(TLocateOption::loCaseInsensitive)});
    if (fields.empty() || static_cast<qsizetype>(fields.size()) != keyValues.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per key field"));
    EnsureView();
    TRecordData key;
    // Unlike FindKey, which lets conversion errors through, Locate answers false: searching an
    // integer field for "abc" simply finds nothing.
    try {
        TInexactKey inexact;
        key = BuildKey(fields, keyValues, &inexact);
        if (inexact.At >= 0)
            return false;  // a key that cannot be a value of the field matches no row
    } catch (const EConvertError &) {
        return false;
    } catch (const ERangeError &) {
        return false;
    }
    const auto &l = FStore->Layout;
    const bool partial = options.testFlag(TLocateOption::loPartialKey);
    auto isText = [&](int fi) {
        const TFieldType t = FStore->Defs[fi].DataType;
        return t == TFieldType::ftString || t == TFieldType::ftMemo;
    };
    // The deciding test for a row. The index only reduces the candidates, so the result is the
    // same with or without a fitting index, apart from which match comes first in the view.
    auto matches = [&](const TDataRow *row) {
        for (const auto &f : fields)
            if (Ds::CompareValues(FStore->Defs[f.Field].DataType, row->Data, key, f.Field, l, f.CaseIns, partial && isText(f.Field)) != 0)
                return false;
        return true;
    };
    // When the active index starts with the searched fields, its order narrows the rows to a range
    // that holds every match: by the fields whose equality is the index's own, and by the letters
    // alone (the index's first ordering step) for a text field searched otherwise, which ends the
    // narrowing.
    int lo = 0, hi = static_cast<int>(FView.size());
    int narrow = 0;
    bool coarseLast = false;
    while (narrow < static_cast<int>(fields.size()) && narrow < static_cast<int>(FSort.size()) && FSort[narrow].Field == fields[narrow].Field) {
        const int fi = fields[narrow].Field;
        ++narrow;
        // Rows that are equal by letters alone may differ in the index's finer steps, so the next
        // index field is not in order across them. That is why the loop stops here.
        if (isText(fi) && (partial || fields[narrow - 1].CaseIns != FSort[narrow - 1].CaseIns)) {
            coarseLast = true;
            break;
        }
    }
    if (narrow > 0) {
        auto cmp = [&](const TDataRow *row) {
            for (int k = 0; k < narrow; ++k) {
                const int fi = FSort[k].Field;
                int c;
                if (coarseLast && k == narrow - 1) {
                    // Nulls sort before all other values and equal each other, which must agree
                    // with the order of the view.
                    const bool an = row->Data.IsNull(fi), bn = key.IsNull(fi);
                    if (an || bn) {
                        c = an == bn ? 0 : (an ? -1 : 1);
                    } else {
                        auto [pa, na] = row->Data.VarBytes(fi, l);
                        auto [pb, nb] = key.VarBytes(fi, l);
                        QStringView x(reinterpret_cast<const QChar *>(pa), na / 2), y(reinterpret_cast<const QChar *>(pb), nb / 2);
                        // Cutting the row's text to the key's length makes "Martin" equal to the
                        // key "Mar", so all rows with that beginning fall into one range.
                        if (partial && x.size() > y.size())
                            x = x.left(y.size());
                        c = Ds::CompareTextLetters(x, y);
                    }
                } else {
                    c = Ds::CompareValues(FStore->Defs[fi].DataType, row->Data, key, fi, l, FSort[k].CaseIns);
                }
                if (c)
                    return FSort[k].Desc ? -c : c;
            }
            return 0;
        };
        // The two searches give the half-open range [lo, hi): the first row not before the key
        // and, starting from there, the first row after it.
        lo = static_cast<int>(std::partition_point(FView.begin(), FView.end(), [&](const TDataRow *r) { return cmp(r) < 0; }) - FView.begin());
        hi = static_cast<int>(std::partition_point(FView.begin() + lo, FView.end(), [&](const TDataRow *r) { return cmp(r) <= 0; }) - FView.begin());
    }
    for (int r = lo; r < hi; ++r)
        if (matches(FView[r])) {
            FCur = r;
            FBof = FEof = false;
            DoAfterScroll();
            return true;
        }
    return false;
}

void TDataSet::ApplyIndex()
{
    if (!FActive)
        return;
    CheckBrowse();
    // The new order is resolved before anything changes, so an exception here leaves the old order
    // in force.
    std::vector<TSortField> sort = ResolveIndex();
    EnsureView();
    // FCur is a position in the view and means another row after sorting. The row's id is taken
    // while the old view stands and given to RebuildView to find the row again.
    const uint64_t keep = CurrentId();
    FSort = std::move(sort);
    FOrderVersion = 0;  // another order
    FViewWhole = false;
    RebuildView(keep);
    Notify(TDataEvent::deDataSetChange, -1);
}
