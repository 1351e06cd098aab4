#include "Ds.DataSet.h"
#include "Ds.Collation.h"
#include "Ds.Filter.h"
#include "Ds.Record.h"
#include "Ds.UpdateSql.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

int TDataStore::IndexOf(const TDataRow *row) const
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

TDataRow *TDataStore::FindById(uint64_t id) const
{
    for (const auto &r : Rows)
        if (r->Id == id)
            return r.get();
    return nullptr;
}

void TDataStore::Free(TDataRow *row)
{
    for (TDataSet *c : Cursors)
        c->DropRow(row);
    const int at = IndexOf(row);
    if (at >= 0)
        Rows.erase(Rows.begin() + at);
}

void TDataStore::Touch(TDataSet *except)
{
    for (TDataSet *c : Cursors)
        if (c != except) {
            c->MarkViewDirty();
            c->Notify(TDataEvent::deRowsChanged, -1);
        }
}

void TDataStore::Purge(bool deletedToo)
{
    auto gone = [deletedToo](const TDataRow *r) { return r->Dead || (deletedToo && r->Status == TUpdateStatus::usDeleted); };
    // Views, stale ones included, lose the rows first, so that none keeps a pointer to a freed row.
    std::vector<std::pair<TDataSet *, uint64_t>> keep;
    for (TDataSet *c : Cursors) {
        const uint64_t id = c->FViewDirty ? c->FDirtyKeepId : c->CurrentId();
        keep.emplace_back(c, id);
        std::erase_if(c->FView, gone);
        c->FCur = std::min(c->FCur, static_cast<int>(c->FView.size()) - 1);
    }
    std::erase_if(Rows, [&](const std::unique_ptr<TDataRow> &r) { return gone(r.get()); });
    for (auto &[c, id] : keep) {
        try {
            c->RebuildView(id);
        } catch (...) {
            // The cursor keeps its (valid) old view and tries again on its next read.
            c->FViewDirty = true;
            c->FDirtyKeepId = id;
        }
        c->Notify(TDataEvent::deDataSetChange, -1);
    }
}

namespace {

QString FieldMsg(const char *fmt, const QString &name) { return QString::fromLatin1(fmt).arg(name); }

bool IsIntType(TFieldType t) { return t == TFieldType::ftInteger || t == TFieldType::ftLargeint; }
bool IsNumeric(TFieldType t)
{
    return IsIntType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
}

// Delphi's Round: half to even.
int64_t RoundEven(double v)
{
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v <= -9.2233720368547758e18)
        throw ERangeError(QStringLiteral("%1 is not a valid integer value").arg(v));
    return static_cast<int64_t>(std::nearbyint(v));
}

TDateTime ParseTime(const QString &s)
{
    const QString t = Rtl::Trim(s);
    for (const char *fmt : {"h:m:s.z", "h:m:s", "h:m"}) {
        const QTime q = QTime::fromString(t, QString::fromLatin1(fmt));
        if (q.isValid())
            return Rtl::FromQTime(q);
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
}

QString TimeText(TDateTime v) { return Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), v); }

}  // namespace

QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::ftInteger: return QStringLiteral("Integer");
    case TFieldType::ftLargeint: return QStringLiteral("Largeint");
    case TFieldType::ftFloat: return QStringLiteral("Float");
    case TFieldType::ftCurrency: return QStringLiteral("Currency");
    case TFieldType::ftString: return QStringLiteral("String");
    case TFieldType::ftDate: return QStringLiteral("Date");
    case TFieldType::ftTime: return QStringLiteral("Time");
    case TFieldType::ftDateTime: return QStringLiteral("DateTime");
    case TFieldType::ftBoolean: return QStringLiteral("Boolean");
    case TFieldType::ftMemo: return QStringLiteral("Memo");
    case TFieldType::ftBlob: return QStringLiteral("Blob");
    case TFieldType::ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------------------------------------
// TField

void TField::AccessError(const QString &typeName) const
{
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(FDef.Name, typeName));
}

void TField::CheckWritable() const
{
    const auto st = FDataSet->State();
    if (st != TDataSetState::dsEdit && st != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (FDef.ReadOnly)
        throw EDatabaseError(FieldMsg("Field '%1' cannot be modified", FDef.Name));
}

int TField::Alignment() const
{
    if (FAlignment)
        return FAlignment;
    return IsNumeric(FDef.DataType) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}

void TField::SetDisplayLabel(const QString &v)
{
    FDisplayLabel = v;
    FDataSet->Notify(TDataEvent::deDataSetChange, -1);
}

void TField::SetDisplayFormat(const QString &v)
{
    FDisplayFormat = v;
    FDataSet->Notify(TDataEvent::deDataSetChange, -1);
}

void TField::SetVisible(bool v)
{
    if (FVisible == v)
        return;
    FVisible = v;
    FDataSet->Notify(TDataEvent::deDataSetChange, -1);
}

void TField::SetCheckValues(const QString &checked, const QString &unchecked)
{
    FCheck = true;
    FValueChecked = checked;
    FValueUnChecked = unchecked;
}

bool TField::IsNull() const { return FDataSet->ReadData().IsNull(FIndex); }

void TField::Clear()
{
    CheckWritable();
    FDataSet->WriteData().SetNull(FIndex, FDataSet->FStore->Layout);
    FDataSet->SetFieldChanged(FIndex);
}

int64_t TField::AsLargeInt() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return 0;
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return d.GetInt(FIndex, l);
    case TFieldType::ftFloat: return RoundEven(d.GetDouble(FIndex, l));
    case TFieldType::ftCurrency: return RoundEven(Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble());
    case TFieldType::ftBoolean: return d.GetInt(FIndex, l) ? 1 : 0;
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
        const QString s = d.GetString(FIndex, l);
        bool ok = false;
        const qlonglong v = Rtl::Trim(s).toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return v;
    }
    default: AccessError(QStringLiteral("Integer"));
    }
}

int TField::AsInteger() const
{
    const int64_t v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(v).arg(FDef.Name));
    return static_cast<int>(v);
}

double TField::AsFloat() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return 0;
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return static_cast<double>(d.GetInt(FIndex, l));
    case TFieldType::ftCurrency: return Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble();
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return d.GetDouble(FIndex, l);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return Rtl::StrToFloat(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("Float"));
    }
}

Currency TField::AsCurrency() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return {};
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return Currency::FromScaled(d.GetInt(FIndex, l), 0);
    case TFieldType::ftCurrency: return Currency::FromRaw(d.GetInt(FIndex, l));
    case TFieldType::ftFloat: return Currency::FromDouble(d.GetDouble(FIndex, l));
    case TFieldType::ftString:
    case TFieldType::ftMemo: return Rtl::StrToCurr(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("Currency"));
    }
}

QString TField::AsString() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return {};
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return QString::number(d.GetInt(FIndex, l));
    case TFieldType::ftFloat: return Rtl::FloatToStr(d.GetDouble(FIndex, l));
    case TFieldType::ftCurrency: return Rtl::CurrToStr(Currency::FromRaw(d.GetInt(FIndex, l)));
    case TFieldType::ftDate: return Rtl::DateToStr(d.GetDouble(FIndex, l));
    case TFieldType::ftTime: return TimeText(d.GetDouble(FIndex, l));
    case TFieldType::ftDateTime: return Rtl::DateTimeToStr(d.GetDouble(FIndex, l));
    case TFieldType::ftBoolean: return d.GetInt(FIndex, l) ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftString:
    case TFieldType::ftMemo: return d.GetString(FIndex, l);
    case TFieldType::ftBlob: return Rtl::FromCp1252(d.GetBytes(FIndex, l));
    case TFieldType::ftUnknown: break;
    }
    AccessError(QStringLiteral("String"));
}

TDateTime TField::AsDateTime() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return 0;
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return d.GetDouble(FIndex, l);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return Rtl::StrToDateTime(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("DateTime"));
    }
}

bool TField::AsBoolean() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return false;
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftBoolean:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return d.GetInt(FIndex, l) != 0;
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
        const QString s = d.GetString(FIndex, l);
        return !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0));
    }
    default: AccessError(QStringLiteral("Boolean"));
    }
}

QByteArray TField::AsBytes() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return {};
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftBlob: return d.GetBytes(FIndex, l);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return Rtl::ToCp1252(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("Bytes"));
    }
}

QVariant TField::AsVariant() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return {};
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return QVariant(static_cast<qlonglong>(d.GetInt(FIndex, l)));
    case TFieldType::ftCurrency: return QVariant(Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble());
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return QVariant(d.GetDouble(FIndex, l));
    case TFieldType::ftBoolean: return QVariant(d.GetInt(FIndex, l) != 0);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return QVariant(d.GetString(FIndex, l));
    case TFieldType::ftBlob: return QVariant(d.GetBytes(FIndex, l));
    case TFieldType::ftUnknown: break;
    }
    return {};
}

QVariant TField::OldValue() const
{
    const TDataRow *row = FDataSet->FDisplayRow;
    FDataSet->EnsureView();
    if (!row && FDataSet->FCur >= 0 && FDataSet->FCur < static_cast<int>(FDataSet->FView.size()))
        row = FDataSet->FView[FDataSet->FCur];
    if (!row || (!FDataSet->FDisplayRow && FDataSet->State() == TDataSetState::dsInsert) || row->Status == TUpdateStatus::usInserted)
        return {};
    // Read through a temporary row so that conversions stay in one place.
    TDataRow tmp;
    tmp.Data = row->Old.IsValid() ? row->Old : row->Data;
    const TDataRow *saved = FDataSet->FDisplayRow;
    FDataSet->FDisplayRow = &tmp;
    QVariant v = AsVariant();
    FDataSet->FDisplayRow = saved;
    return v;
}

void TField::SetAsLargeInt(int64_t v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(v).arg(FDef.Name).arg(std::numeric_limits<int>::min()).arg(std::numeric_limits<int>::max()));
        [[fallthrough]];
    case TFieldType::ftLargeint: FDataSet->WriteData().SetInt(FIndex, v, l); break;
    case TFieldType::ftFloat: FDataSet->WriteData().SetDouble(FIndex, static_cast<double>(v), l); break;
    case TFieldType::ftCurrency: FDataSet->WriteData().SetInt(FIndex, Currency::FromScaled(v, 0).Raw(), l); break;
    case TFieldType::ftBoolean: FDataSet->WriteData().SetInt(FIndex, v != 0, l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(QString::number(v)); return;
    default: AccessError(QStringLiteral("Integer"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsFloat(double v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: SetAsLargeInt(RoundEven(v)); return;
    case TFieldType::ftFloat: FDataSet->WriteData().SetDouble(FIndex, v, l); break;
    case TFieldType::ftCurrency: FDataSet->WriteData().SetInt(FIndex, Currency::FromDouble(v).Raw(), l); break;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: SetAsDateTime(v); return;
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(Rtl::FloatToStr(v)); return;
    default: AccessError(QStringLiteral("Float"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsCurrency(Currency v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: SetAsLargeInt(RoundEven(v.ToDouble())); return;
    case TFieldType::ftFloat: FDataSet->WriteData().SetDouble(FIndex, v.ToDouble(), l); break;
    case TFieldType::ftCurrency: FDataSet->WriteData().SetInt(FIndex, v.Raw(), l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(Rtl::CurrToStr(v)); return;
    default: AccessError(QStringLiteral("Currency"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsString(const QString &v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    const bool blank = v.isEmpty();
    switch (FDef.DataType) {
    case TFieldType::ftString:
        FDataSet->WriteData().SetString(FIndex, FDef.Size > 0 && v.size() > FDef.Size ? v.left(FDef.Size) : v, l);
        break;
    case TFieldType::ftMemo: FDataSet->WriteData().SetString(FIndex, v, l); break;
    case TFieldType::ftBlob: FDataSet->WriteData().SetBytes(FIndex, Rtl::ToCp1252(v), l); break;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        if (blank)
            return Clear();
        bool ok = false;
        const qlonglong n = Rtl::Trim(v).toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        return SetAsLargeInt(n);
    }
    case TFieldType::ftFloat:
        if (blank)
            return Clear();
        return SetAsFloat(Rtl::StrToFloat(v));
    case TFieldType::ftCurrency:
        if (blank)
            return Clear();
        return SetAsCurrency(Rtl::StrToCurr(v));
    case TFieldType::ftDate:
        if (blank)
            return Clear();
        return SetAsDateTime(Rtl::StrToDate(v));
    case TFieldType::ftTime:
        if (blank)
            return Clear();
        return SetAsDateTime(ParseTime(v));
    case TFieldType::ftDateTime:
        if (blank)
            return Clear();
        return SetAsDateTime(Rtl::StrToDateTime(v));
    case TFieldType::ftBoolean: {
        if (blank)
            return Clear();
        const QString t = Rtl::Trim(v);
        if (QStringLiteral("False").startsWith(t, Qt::CaseInsensitive))
            return SetAsBoolean(false);
        if (QStringLiteral("True").startsWith(t, Qt::CaseInsensitive))
            return SetAsBoolean(true);
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v, FDef.Name));
    }
    case TFieldType::ftUnknown: AccessError(QStringLiteral("String"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsDateTime(TDateTime v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftDate: FDataSet->WriteData().SetDouble(FIndex, Rtl::DateOf(v), l); break;
    case TFieldType::ftTime: FDataSet->WriteData().SetDouble(FIndex, Rtl::TimeOf(v), l); break;
    case TFieldType::ftDateTime: FDataSet->WriteData().SetDouble(FIndex, v, l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(Rtl::DateTimeToStr(v)); return;
    default: AccessError(QStringLiteral("DateTime"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsBoolean(bool v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftBoolean: FDataSet->WriteData().SetInt(FIndex, v ? 1 : 0, l); break;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return SetAsLargeInt(v ? 1 : 0);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetAsString(v ? QStringLiteral("True") : QStringLiteral("False"));
    default: AccessError(QStringLiteral("Boolean"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsBytes(const QByteArray &v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftBlob: FDataSet->WriteData().SetBytes(FIndex, v, l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetAsString(Rtl::FromCp1252(v));
    default: AccessError(QStringLiteral("Bytes"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Clear();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return SetAsCurrency(v.value<Currency>());
    switch (v.typeId()) {
    case QMetaType::Bool: return SetAsBoolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return SetAsLargeInt(v.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()))
            throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(u).arg(FDef.Name));
        return SetAsLargeInt(static_cast<int64_t>(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return SetAsFloat(v.toDouble());
    case QMetaType::QByteArray: return SetAsBytes(v.toByteArray());
    case QMetaType::QDate: return SetAsDateTime(Rtl::FromQDate(v.toDate()));
    case QMetaType::QDateTime: return SetAsDateTime(Rtl::FromQDateTime(v.toDateTime()));
    case QMetaType::QTime: return SetAsDateTime(Rtl::FromQTime(v.toTime()));
    case QMetaType::QString:
    case QMetaType::QChar: return SetAsString(v.toString());
    default:
        // A kind the field cannot take must not turn into an empty text (which clears the field).
        throw EDatabaseError(QStringLiteral("Cannot assign a value of type %1 to field '%2'").arg(QString::fromLatin1(v.typeName()), FDef.Name));
    }
}

QString TField::DisplayText() const
{
    if (FOnGetText)
        return FOnGetText(const_cast<TField &>(*this), true);
    if (IsNull())
        return {};
    if (!FDisplayFormat.isEmpty()) {
        switch (FDef.DataType) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat: return Rtl::FormatFloat(FDisplayFormat, AsFloat());
        case TFieldType::ftCurrency: return Rtl::FormatCurr(FDisplayFormat, AsCurrency());
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return Rtl::FormatDateTime(FDisplayFormat, AsDateTime());
        default: break;
        }
    }
    return AsString();
}

QString TField::Text() const
{
    if (FOnGetText)
        return FOnGetText(const_cast<TField &>(*this), false);
    return AsString();
}

// ---------------------------------------------------------------------------------------------
// TRowWriter

TRowWriter::TRowWriter(TDataSet &ds) : FDataSet(ds)
{
    const int n = ds.FStore->Layout.Count;
    FSlots.assign(n, 0);
    FNull.assign(n, 1);
    FStrings.resize(n);
    FBytes.resize(n);
}

void TRowWriter::SetNull(int field)
{
    FNull.at(field) = 1;
    FSlots[field] = 0;
}

// The setters store in the field's own kind, so a reader that hands over a neighbouring kind
// (an integer for a float column) cannot leave a wrong bit pattern behind.
void TRowWriter::SetInt(int field, int64_t v)
{
    switch (FDataSet.FStore->Defs.at(field).DataType) {
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return SetDouble(field, static_cast<double>(v));
    case TFieldType::ftCurrency: return SetCurrency(field, Currency::FromScaled(v, 0));
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, QString::number(v));
    case TFieldType::ftBlob: throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Integer").arg(FDataSet.FStore->Defs[field].Name));
    case TFieldType::ftBoolean: v = v != 0; break;
    default: break;
    }
    FNull[field] = 0;
    FSlots[field] = static_cast<uint64_t>(v);
}

void TRowWriter::SetDouble(int field, double v)
{
    switch (FDataSet.FStore->Defs.at(field).DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean: return SetInt(field, RoundEven(v));
    case TFieldType::ftCurrency: return SetCurrency(field, Currency::FromDouble(v));
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, Rtl::FloatToStr(v));
    case TFieldType::ftBlob: throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Float").arg(FDataSet.FStore->Defs[field].Name));
    default: break;
    }
    FNull[field] = 0;
    std::memcpy(&FSlots[field], &v, 8);
}

void TRowWriter::SetCurrency(int field, Currency v)
{
    switch (FDataSet.FStore->Defs.at(field).DataType) {
    case TFieldType::ftCurrency:
        FNull[field] = 0;
        FSlots[field] = static_cast<uint64_t>(v.Raw());
        return;
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, Rtl::CurrToStr(v));
    default: return SetDouble(field, v.ToDouble());
    }
}

void TRowWriter::SetBool(int field, bool v)
{
    const TFieldType t = FDataSet.FStore->Defs.at(field).DataType;
    if (t == TFieldType::ftString || t == TFieldType::ftMemo)
        return SetString(field, v ? QStringLiteral("True") : QStringLiteral("False"));
    SetInt(field, v ? 1 : 0);
}

void TRowWriter::SetString(int field, const QString &v)
{
    const TFieldDef &d = FDataSet.FStore->Defs.at(field);
    switch (d.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: break;
    case TFieldType::ftBlob: return SetBytes(field, Rtl::ToCp1252(v));
    default: throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type String").arg(d.Name));
    }
    FNull[field] = 0;
    const bool cut = d.DataType == TFieldType::ftString && d.Size > 0 && v.size() > d.Size;
    FStrings[field] = cut ? v.left(d.Size) : v;
}

void TRowWriter::SetBytes(int field, const QByteArray &v)
{
    const TFieldDef &d = FDataSet.FStore->Defs.at(field);
    if (d.DataType == TFieldType::ftString || d.DataType == TFieldType::ftMemo)
        return SetString(field, Rtl::FromCp1252(v));
    if (d.DataType != TFieldType::ftBlob)
        throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Bytes").arg(d.Name));
    FNull[field] = 0;
    FBytes[field] = v;
}

void TRowWriter::Post()
{
    TDataStore &s = *FDataSet.FStore;
    auto row = std::make_unique<TDataRow>();
    row->Data = TRecordData::Build(s.Layout, FSlots, FNull, FStrings, FBytes, s.Defs);
    row->Id = s.NewId();
    s.Rows.push_back(std::move(row));
    std::fill(FNull.begin(), FNull.end(), 1);
    std::fill(FSlots.begin(), FSlots.end(), 0);
    for (int i = 0; i < s.Layout.Count; ++i)
        if (s.Layout.IsVar[i]) {
            FStrings[i].clear();
            FBytes[i].clear();
        }
}

// ---------------------------------------------------------------------------------------------
// TDataSet: structure and life cycle

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    FDisableCount = 0;
    const auto copy = FObservers;
    for (const auto &p : copy)
        p.second(TDataEvent::deDestroying, -1, -1);
    Detach();
}

std::vector<TFieldDef> &TDataSet::FieldDefs()
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("Cannot change the field definitions of an open dataset"));
    return FFieldDefs;
}

TDataSet &TDataSet::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    FFieldDefs.push_back(d);
    return *this;
}

void TDataSet::Attach(std::shared_ptr<TDataStore> store)
{
    Detach();
    FStore = std::move(store);
    FStore->Cursors.push_back(this);
}

void TDataSet::Detach()
{
    if (!FStore)
        return;
    std::erase(FStore->Cursors, this);
    FStore.reset();
    FView.clear();
    FCur = -1;
}

void TDataSet::BuildFields()
{
    // A field that survives a reopen (same name and kind) stays the same object, so references
    // that callers hold remain valid and its presentation settings and flags are kept.
    std::vector<std::unique_ptr<TField>> old = std::move(FFields);
    FFields.clear();
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        std::unique_ptr<TField> f;
        for (auto &o : old)
            if (o && o->FDef.Name.compare(FFieldDefs[i].Name, Qt::CaseInsensitive) == 0 && o->FDef.DataType == FFieldDefs[i].DataType) {
                f = std::move(o);
                const bool readOnly = f->FDef.ReadOnly, required = f->FDef.Required;
                f->FIndex = static_cast<int>(i);
                f->FDef = FFieldDefs[i];
                f->FDef.ReadOnly = f->FDef.ReadOnly || readOnly;
                f->FDef.Required = f->FDef.Required || required;
                break;
            }
        if (!f) {
            f = std::unique_ptr<TField>(new TField(this, static_cast<int>(i), FFieldDefs[i]));
            f->FProviderFlags = TProviderFlags::fromInt(FFieldDefs[i].ProviderFlags);
        }
        FFields.push_back(std::move(f));
    }
}

void TDataSet::CreateDataSet()
{
    LoadRows([](TRowWriter &) {});
}

void TDataSet::LoadRows(const std::function<void(TRowWriter &)> &fill)
{
    if (FActive)
        Close();
    if (FFieldDefs.empty())
        throw EDatabaseError(QStringLiteral("Field definitions are missing"));
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        for (size_t j = i + 1; j < FFieldDefs.size(); ++j)
            if (FFieldDefs[i].Name.compare(FFieldDefs[j].Name, Qt::CaseInsensitive) == 0)
                throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(FFieldDefs[j].Name));
    auto store = std::make_shared<TDataStore>();
    store->LogChanges = FLogChanges;
    store->Defs = FFieldDefs;
    store->Layout.Build(FFieldDefs);
    store->Empty.Init(store->Layout);
    Attach(store);
    BuildFields();
    FTextFilter = nullptr;  // compiled against the previous fields
    FSort = ResolveIndex();
    if (!FAutoIncField.isEmpty())
        FieldByName(FAutoIncField);
    try {
        TRowWriter w(*this);
        fill(w);
    } catch (...) {
        Detach();
        throw;
    }
    FActive = true;
    FState = TDataSetState::dsBrowse;
    try {
        RebuildView(nullptr);
    } catch (...) {
        Close();
        throw;
    }
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterOpen)
        FAfterOpen(*this);
    if (!FView.empty())
        DoAfterScroll();
}

void TDataSet::AppendRows(const std::function<void(TRowWriter &)> &fill)
{
    CheckBrowse();
    struct TTouch {
        TDataStore &S;
        ~TTouch() { S.Touch(nullptr); }
    } touch{*FStore};
    TRowWriter w(*this);
    fill(w);
}

void TDataSet::Close()
{
    if (!FActive)
        return;
    FEditBuffer.reset();
    FState = TDataSetState::dsInactive;
    FActive = false;
    Detach();
    FBof = FEof = true;
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterClose)
        FAfterClose(*this);
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    if (FState != TDataSetState::dsBrowse)
        Cancel();
    for (auto &r : FStore->Rows)
        r->Dead = true;
    FStore->Purge(true);
    FBof = FEof = true;
}

TField &TDataSet::Fields(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return *FFields[i];
}

TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &f : FFields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(FieldMsg("Field '%1' not found", name));
    return *f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList r;
    for (const auto &f : FFields)
        r << f->FieldName();
    return r;
}

void TDataSet::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckBrowse()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        bool modified = false;
        for (bool m : FModifiedFields)
            modified = modified || m;
        if (modified)
            Post();
        else
            Cancel();
    }
}

// ---------------------------------------------------------------------------------------------
// Views

void TDataSet::MarkViewDirty()
{
    if (!FActive)
        return;
    if (!FViewDirty) {
        FDirtyKeepId = CurrentId();
        FViewDirty = true;
    }
}

uint64_t TDataSet::CurrentId() const
{
    return FCur >= 0 && FCur < static_cast<int>(FView.size()) ? FView[FCur]->Id : 0;
}

void TDataSet::EnsureView() const
{
    // A rebuild that fails (a filter event that throws) leaves the old view and the mark.
    if (FViewDirty)
        const_cast<TDataSet *>(this)->RebuildView(FDirtyKeepId);
}

bool TDataSet::Accepts(const TDataRow *row) const
{
    if (row->Dead || row->Unlisted || row->Status == TUpdateStatus::usDeleted)
        return false;
    if (!FFiltered || (!FTextFilter && !FOnFilterRecord))
        return true;
    const TDataRow *saved = FDisplayRow;
    FDisplayRow = row;
    bool ok = true;
    try {
        if (FTextFilter)
            ok = FTextFilter(*this);
        if (ok && FOnFilterRecord)
            ok = FOnFilterRecord(const_cast<TDataSet &>(*this));
    } catch (...) {
        FDisplayRow = saved;
        throw;
    }
    FDisplayRow = saved;
    return ok;
}

bool TDataSet::RowLess(const TDataRow *a, const TDataRow *b) const
{
    const auto &l = FStore->Layout;
    for (const auto &s : FSort) {
        int c = Ds::CompareValues(FStore->Defs[s.Field].DataType, a->Data, b->Data, s.Field, l, s.CaseIns);
        if (c)
            return s.Desc ? c > 0 : c < 0;
    }
    return false;
}

std::vector<TDataSet::TSortField> TDataSet::ResolveIndex() const
{
    std::vector<TSortField> r;
    // Open: the fields the rows are laid out by.
    const std::vector<TFieldDef> &defs = FStore ? FStore->Defs : FFieldDefs;
    auto fieldIndex = [&](const QString &name) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        throw EDatabaseError(FieldMsg("Field '%1' not found", name));
    };
    auto split = [](const QString &s) {
        QStringList parts;
        for (const QString &p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                parts << p.trimmed();
        return parts;
    };
    if (!FIndexName.isEmpty()) {
        const TIndexDef *def = nullptr;
        for (const auto &d : FIndexDefs)
            if (d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
                def = &d;
        if (!def)
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(FIndexName));
        const QStringList desc = split(def->DescFields), ci = split(def->CaseInsFields);
        for (const QString &f : split(def->Fields)) {
            TSortField s{fieldIndex(f), def->Options.testFlag(TIndexOption::ixDescending), def->Options.testFlag(TIndexOption::ixCaseInsensitive)};
            s.Desc = s.Desc || desc.contains(f, Qt::CaseInsensitive);
            s.CaseIns = s.CaseIns || ci.contains(f, Qt::CaseInsensitive);
            r.push_back(s);
        }
        return r;
    }
    // "A;B:D;C:N": ':D' descending, ':A' ascending, ':N' case-insensitive.
    for (const QString &part : split(FIndexFieldNames)) {
        QString name = part;
        bool desc = false, ci = false;
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            name = part.left(colon).trimmed();
            const QString opts = part.mid(colon + 1).toUpper();
            desc = opts.contains(QLatin1Char('D'));
            ci = opts.contains(QLatin1Char('N'));
        }
        r.push_back({fieldIndex(name), desc, ci});
    }
    return r;
}

void TDataSet::RebuildView(const TDataRow *keep) { RebuildView(keep ? keep->Id : 0); }

void TDataSet::RebuildView(uint64_t keepId)
{
    if (!FActive || !FStore) {
        FViewDirty = false;
        FDirtyKeepId = 0;
        FView.clear();
        FCur = -1;
        return;
    }
    if (FFiltered && !FFilterText.isEmpty() && !FTextFilter)
        FTextFilter = TFilterParser::Parse(FFilterText, *this);
    // Built aside: a filter that throws leaves the current view and cursor as they were.
    std::vector<TDataRow *> view;
    view.reserve(FStore->Rows.size());
    for (auto &r : FStore->Rows)
        if (Accepts(r.get()))
            view.push_back(r.get());
    if (!FSort.empty())
        std::stable_sort(view.begin(), view.end(), [this](const TDataRow *a, const TDataRow *b) { return RowLess(a, b); });
    FViewDirty = false;
    FDirtyKeepId = 0;
    const int oldCur = FCur;
    FView = std::move(view);
    const int n = static_cast<int>(FView.size());
    int pos = keepId ? PositionOfId(keepId) : -1;
    if (pos < 0)
        pos = n == 0 ? -1 : std::clamp(oldCur, 0, n - 1);
    FCur = pos;
    if (n == 0) {
        FBof = FEof = true;
    } else {
        FBof = FBof && FCur == 0;
        FEof = FEof && FCur == n - 1;
    }
}

int TDataSet::PositionOf(const TDataRow *row) const
{
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == row)
            return static_cast<int>(i);
    return -1;
}

int TDataSet::PositionOfId(uint64_t id) const
{
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == id)
            return static_cast<int>(i);
    return -1;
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

const TRecordData &TDataSet::ReadData() const
{
    if (FDisplayRow)
        return FDisplayRow->Data;
    if (!FActive || !FStore)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (FEditBuffer)
        return *FEditBuffer;
    EnsureView();
    if (FCur >= 0 && FCur < static_cast<int>(FView.size()))
        return FView[FCur]->Data;
    return FStore->Empty;
}

TRecordData &TDataSet::WriteData()
{
    if (!FEditBuffer)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    return *FEditBuffer;
}

void TDataSet::SetFieldChanged(int field)
{
    if (field >= 0 && field < static_cast<int>(FModifiedFields.size()))
        FModifiedFields[field] = true;
    Notify(TDataEvent::deRecordChange, FCur);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TDataSet::DoAfterScroll()
{
    Notify(TDataEvent::deScroll, FCur);
    if (FAfterScroll)
        FAfterScroll(*this);
}

void TDataSet::First()
{
    CheckBrowse();
    EnsureView();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowse();
    EnsureView();
    FCur = static_cast<int>(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    CheckBrowse();
    EnsureView();
    const int n = static_cast<int>(FView.size());
    if (n == 0) {
        FBof = FEof = true;
        return 0;
    }
    int moved = 0;
    if (distance > 0) {
        FBof = false;
        const int target = std::min<int64_t>(static_cast<int64_t>(FCur) + distance, n - 1);
        moved = target - FCur;
        FCur = target;
        if (moved < distance)
            FEof = true;
    } else if (distance < 0) {
        FEof = false;
        const int target = std::max<int64_t>(static_cast<int64_t>(FCur) + distance, 0);
        moved = target - FCur;
        FCur = target;
        if (moved > distance)
            FBof = true;
    }
    if (moved)
        DoAfterScroll();
    return moved;
}

int TDataSet::RecNo() const
{
    if (!FActive || FState == TDataSetState::dsInsert)
        return 0;
    EnsureView();
    return FCur + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    EnsureView();
    const int n = static_cast<int>(FView.size());
    if (n == 0 || recNo < 1 || recNo > n || recNo - 1 == FCur)
        return;
    FCur = recNo - 1;
    FBof = FEof = false;
    DoAfterScroll();
}

int TDataSet::RecordCount() const
{
    if (!FActive)
        return 0;
    EnsureView();
    return static_cast<int>(FView.size());
}

TDataSet::TBookmark TDataSet::GetBookmark() const
{
    if (!FActive)
        return 0;
    EnsureView();
    return FCur >= 0 && FCur < static_cast<int>(FView.size()) ? FView[FCur]->Id : 0;
}

bool TDataSet::BookmarkValid(TBookmark b) const
{
    if (!FActive || !b)
        return false;
    EnsureView();
    return PositionOfId(b) >= 0;
}

void TDataSet::GotoBookmark(TBookmark b)
{
    CheckBrowse();
    EnsureView();
    const int pos = b ? PositionOfId(b) : -1;
    if (pos < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    FCur = pos;
    FBof = FEof = false;
    DoAfterScroll();
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (!FActive)
        return TUpdateStatus::usUnmodified;
    if (FState == TDataSetState::dsInsert)
        return TUpdateStatus::usInserted;
    EnsureView();
    return FCur >= 0 ? FView[FCur]->Status : TUpdateStatus::usUnmodified;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::Edit()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    EnsureView();
    if (FView.empty()) {
        Append();
        return;
    }
    FEditBuffer = std::make_unique<TRecordData>(FView[FCur]->Data);
    FEditRowId = FView[FCur]->Id;
    FModifiedFields.assign(FieldCount(), false);
    FState = TDataSetState::dsEdit;
    Notify(TDataEvent::deStateChange, FCur);
}

void TDataSet::Append()
{
    CheckBrowse();
    FEditBuffer = std::make_unique<TRecordData>(FStore->Empty);
    FModifiedFields.assign(FieldCount(), false);
    FInsertBeforeId = 0;
    FState = TDataSetState::dsInsert;
    Notify(TDataEvent::deStateChange, FCur);
}

void TDataSet::Insert()
{
    CheckBrowse();
    EnsureView();
    FEditBuffer = std::make_unique<TRecordData>(FStore->Empty);
    FModifiedFields.assign(FieldCount(), false);
    FInsertBeforeId = CurrentId();
    FState = TDataSetState::dsInsert;
    Notify(TDataEvent::deStateChange, FCur);
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    if (FBeforePost)
        FBeforePost(*this);
    for (const auto &f : FFields)
        if (f->Required() && FEditBuffer->IsNull(f->Index()) && f->FieldName().compare(FAutoIncField, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(FieldMsg("Field '%1' must have a value", f->FieldName()));
    EnsureView();
    TDataStore &s = *FStore;
    TDataRow *row;
    bool changed = true;
    if (FState == TDataSetState::dsInsert) {
        auto fresh = std::make_unique<TDataRow>();
        row = fresh.get();
        row->Data = *FEditBuffer;
        row->Id = s.NewId();
        if (s.LogChanges) {
            row->Status = TUpdateStatus::usInserted;
            row->ChangeSeq = ++s.Seq;
        }
        const TDataRow *before = FInsertBeforeId ? s.FindById(FInsertBeforeId) : nullptr;
        const int at = before ? s.IndexOf(before) : -1;
        if (at >= 0)
            s.Rows.insert(s.Rows.begin() + at, std::move(fresh));
        else
            s.Rows.push_back(std::move(fresh));
    } else {
        // The edit belongs to its row, not to a position: a clone may have moved or deleted it.
        row = FCur >= 0 && FCur < static_cast<int>(FView.size()) && FView[FCur]->Id == FEditRowId ? FView[FCur] : s.FindById(FEditRowId);
        if (!row || row->Dead || row->Unlisted || row->Status == TUpdateStatus::usDeleted)
            throw EDatabaseError(QStringLiteral("The record being edited was deleted; the changes cannot be posted"));
        bool modified = false;
        for (bool m : FModifiedFields)
            modified = modified || m;
        changed = modified && !(row->Data == *FEditBuffer);
        if (changed) {
            if (s.LogChanges && row->Status == TUpdateStatus::usUnmodified) {
                row->Old = row->Data;
                row->Status = TUpdateStatus::usModified;
                row->ChangeSeq = ++s.Seq;
            }
            row->Data = *FEditBuffer;
        }
    }
    FEditBuffer.reset();
    FInsertBeforeId = 0;
    FState = TDataSetState::dsBrowse;
    // Every cursor places the row where its order and filter want it, and tells its grids so.
    if (changed) {
        PlaceRow(row);
        for (TDataSet *c : std::vector<TDataSet *>(s.Cursors))
            if (c != this)
                c->PlaceRow(row);
    }
    const int at = PositionOf(row);
    if (at >= 0)
        FCur = at;
    FBof = FEof = false;
    if (FView.empty())
        FBof = FEof = true;
    Notify(TDataEvent::deStateChange, FCur);
    Notify(TDataEvent::deScroll, FCur);
    if (FAfterPost)
        FAfterPost(*this);
}

void TDataSet::PlaceRow(TDataRow *row)
{
    if (!FActive || FViewDirty)
        return;  // rebuilt on its next read
    const int old = PositionOf(row);
    bool accept;
    try {
        accept = Accepts(row);
    } catch (...) {
        // A filter that fails here fails again on the next read, where it is reported.
        MarkViewDirty();
        Notify(TDataEvent::deRowsChanged, -1);
        return;
    }
    if (!accept) {
        if (old >= 0)
            DropAt(old);
        return;
    }
    const int n = static_cast<int>(FView.size());
    auto less = [this](const TDataRow *a, const TDataRow *b) { return RowLess(a, b); };
    if (old >= 0) {
        const bool inOrder = FSort.empty() || ((old == 0 || !RowLess(row, FView[old - 1])) && (old == n - 1 || !RowLess(FView[old + 1], row)));
        if (!inOrder) {
            FView.erase(FView.begin() + old);
            const int pos = static_cast<int>(std::upper_bound(FView.begin(), FView.end(), row, less) - FView.begin());
            FView.insert(FView.begin() + pos, row);
            if (FCur == old)
                FCur = pos;
            else if (old < FCur && pos >= FCur)
                --FCur;
            else if (old > FCur && pos <= FCur)
                ++FCur;
            Notify(TDataEvent::deRowMoved, old, pos);
            Notify(TDataEvent::deRecordChange, pos);
        } else {
            Notify(TDataEvent::deRecordChange, old);
        }
        return;
    }
    int pos;
    if (!FSort.empty()) {
        pos = static_cast<int>(std::upper_bound(FView.begin(), FView.end(), row, less) - FView.begin());
    } else {
        // Unsorted views keep the store's order: count the view's rows that come before it there.
        pos = 0;
        for (const auto &r : FStore->Rows) {
            if (r.get() == row)
                break;
            if (pos < n && FView[pos] == r.get())
                ++pos;
        }
    }
    FView.insert(FView.begin() + pos, row);
    if (FCur >= pos)
        ++FCur;
    else if (FCur < 0)
        FCur = 0;
    FEof = FEof && FCur == n;
    FBof = FBof && FCur == 0;
    Notify(TDataEvent::deRowInserted, pos);
}

void TDataSet::DropAt(int pos)
{
    FView.erase(FView.begin() + pos);
    const int n = static_cast<int>(FView.size());
    if (FCur > pos || FCur >= n)
        --FCur;
    if (n == 0)
        FBof = FEof = true;
    if (!FViewDirty)
        Notify(TDataEvent::deRowRemoved, pos);
}

void TDataSet::DropRow(const TDataRow *row)
{
    const int pos = PositionOf(row);
    if (pos >= 0)
        DropAt(pos);
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    FEditBuffer.reset();
    FInsertBeforeId = 0;
    FState = TDataSetState::dsBrowse;
    Notify(TDataEvent::deStateChange, FCur);
    Notify(TDataEvent::deRecordChange, FCur);
    if (FAfterCancel)
        FAfterCancel(*this);
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FState == TDataSetState::dsEdit)
        Cancel();
    EnsureView();
    if (FView.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    TDataStore &s = *FStore;
    TDataRow *row = FView[FCur];
    // A row no log needs is freed at once; one with a logged change keeps it, out of sight.
    bool free = false;
    if (s.LogChanges && row->Status == TUpdateStatus::usInserted) {
        free = true;
    } else if (!s.LogChanges) {
        free = row->Status == TUpdateStatus::usUnmodified;
        row->Unlisted = !free;
    } else {
        if (row->Status == TUpdateStatus::usUnmodified)
            row->Old = row->Data;
        row->Status = TUpdateStatus::usDeleted;
        row->ChangeSeq = ++s.Seq;
    }
    const int pos = FCur;
    FView.erase(FView.begin() + FCur);
    const int n = static_cast<int>(FView.size());
    if (FCur >= n)
        FCur = n - 1;
    FBof = n == 0 || FCur == 0;
    FEof = n == 0;
    Notify(TDataEvent::deRowRemoved, pos);
    // Other cursors let the row go as well, each telling its grids.
    for (TDataSet *c : std::vector<TDataSet *>(s.Cursors))
        if (c != this)
            c->DropRow(row);
    if (free)
        s.Free(row);
    if (FAfterDelete)
        FAfterDelete(*this);
    DoAfterScroll();
}

void TDataSet::AppendCopyOf(const TDataSet &source)
{
    source.CheckActive();
    Append();
    for (int i = 0; i < FieldCount(); ++i)
        Fields(i).SetAsVariant(source.Fields(i).AsVariant());
    Post();
}

// ---------------------------------------------------------------------------------------------
// Change log

bool TDataSet::LogChanges() const { return FStore ? FStore->LogChanges : FLogChanges; }

void TDataSet::SetLogChanges(bool v)
{
    FLogChanges = v;
    if (FStore)
        FStore->LogChanges = v;
}

int TDataSet::ChangeCount() const
{
    if (!FActive)
        return 0;
    int n = 0;
    for (const auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            ++n;
    return n;
}

void TDataSet::CancelUpdates()
{
    if (!FActive)
        return;
    Cancel();
    for (auto &r : FStore->Rows) {
        switch (r->Status) {
        case TUpdateStatus::usInserted: r->Dead = true; break;
        case TUpdateStatus::usModified:
        case TUpdateStatus::usDeleted:
            if (r->Old.IsValid())
                r->Data = r->Old;
            break;
        case TUpdateStatus::usUnmodified: break;
        }
        if (r->Unlisted)
            r->Dead = true;  // its delete was never logged: only the logged change is undone
        if (!r->Dead) {
            r->Status = TUpdateStatus::usUnmodified;
            r->Old = TRecordData();
        }
    }
    FStore->Purge(false);
}

void TDataSet::MergeChangeLog()
{
    if (!FActive)
        return;
    for (auto &r : FStore->Rows) {
        if (r->Unlisted)
            r->Dead = true;
        if (r->Status != TUpdateStatus::usDeleted) {
            r->Status = TUpdateStatus::usUnmodified;
            r->Old = TRecordData();
        }
    }
    FStore->Purge(true);
}

void TDataSet::SetAutoIncField(const QString &f)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("SetAutoIncField - Operation not allowed with active dataset."));
    FAutoIncField = f;
}

void TDataSet::SetGeneratorName(const QString &g)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("SetAutoIncGeneratorName - Operation not allowed with active dataset."));
    FGeneratorName = g;
}

std::vector<TUpdateCommand> TDataSet::PendingUpdateCommands() const
{
    CheckActive();
    std::vector<TDataRow *> rows;
    for (auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            rows.push_back(r.get());
    std::stable_sort(rows.begin(), rows.end(), [](const TDataRow *a, const TDataRow *b) { return a->ChangeSeq < b->ChangeSeq; });
    std::vector<TUpdateCommand> r;
    TUpdateSqlBuilder b(*this);
    for (TDataRow *row : rows)
        if (auto c = b.Build(*row))
            r.push_back(std::move(*c));
    return r;
}

int TDataSet::ApplyUpdates(IUpdateExecutor &executor, int maxErrors)
{
    CheckBrowse();
    FUpdateErrors.clear();
    std::vector<TDataRow *> rows;
    for (auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            rows.push_back(r.get());
    if (rows.empty())
        return 0;
    std::stable_sort(rows.begin(), rows.end(), [](const TDataRow *a, const TDataRow *b) { return a->ChangeSeq < b->ChangeSeq; });
    if (FUpdateMode != TUpdateMode::upWhereAll) {
        bool anyKey = false;
        for (const auto &f : FFields)
            anyKey = anyKey || f->FProviderFlags.testFlag(TProviderFlag::pfInKey);
        if (!anyKey) {
            const TUpdateSqlBuilder builder(*this);
            const QStringList keys = executor.PrimaryKey(builder.Quote(builder.TableName()));
            for (const auto &f : FFields) {
                const QString column = f->Origin().isEmpty() ? f->FieldName() : f->Origin();
                if (keys.contains(column, Qt::CaseInsensitive))
                    f->FProviderFlags |= TProviderFlag::pfInKey;
            }
        }
    }
    TUpdateSqlBuilder b(*this);
    const bool own = !executor.InTransaction();
    if (own)
        executor.StartTransaction();
    int errors = 0;
    std::vector<TDataRow *> applied;
    for (TDataRow *row : rows) {
        try {
            if (row->Status == TUpdateStatus::usInserted)
                b.FillAutoInc(*row, executor);
            if (auto cmd = b.Build(*row)) {
                int64_t n;
                if (cmd->ReturningField.isEmpty()) {
                    n = executor.Execute(*cmd);
                } else {
                    QVariant returned;
                    n = executor.ExecuteReturning(*cmd, returned);
                    b.StoreReturned(*row, cmd->ReturningField, returned);
                }
                if (n == 0)
                    throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
                // A key that is not unique after all: the change would reach other rows too.
                if (n > 1 && cmd->Kind != TUpdateKind::ukInsert)
                    throw EDatabaseError(QStringLiteral("The change reached %1 records instead of one").arg(n));
            }
            applied.push_back(row);
        } catch (const std::exception &e) {
            ++errors;
            FUpdateErrors << QString::fromUtf8(e.what());
            if (maxErrors >= 0 && errors > maxErrors)
                break;
        }
    }
    const bool failed = maxErrors >= 0 && errors > maxErrors;
    if (own) {
        if (failed) {
            try {
                executor.Rollback();
            } catch (const std::exception &e) {
                FUpdateErrors << QString::fromUtf8(e.what());
            }
        } else {
            try {
                executor.Commit();
            } catch (const std::exception &e) {
                FUpdateErrors << QString::fromUtf8(e.what());
                try {
                    executor.Rollback();
                } catch (...) {
                }
                return errors + 1;
            }
        }
    }
    if (!failed) {
        for (TDataRow *row : applied) {
            if (row->Status == TUpdateStatus::usDeleted || row->Unlisted)
                row->Dead = true;
            row->Status = TUpdateStatus::usUnmodified;
            row->Old = TRecordData();
        }
        FStore->Purge(false);
    } else {
        // Values drawn from the sequence stay in their rows; other cursors see them.
        FStore->Touch(nullptr);
    }
    return errors;
}

// ---------------------------------------------------------------------------------------------
// Order and search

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

// ---------------------------------------------------------------------------------------------
// Filters, clones, observers

void TDataSet::SetFilter(const QString &text)
{
    // Parsed first: a refused text leaves the filter in force as it was.
    TFilterParser::TPredicate parsed;
    if (FActive && !text.trimmed().isEmpty())
        parsed = TFilterParser::Parse(text, *this);
    if (!FActive || !FFiltered) {
        FFilterText = text;
        FTextFilter = std::move(parsed);
        return;
    }
    CheckBrowse();
    EnsureView();
    QString oldText = std::exchange(FFilterText, text);
    auto oldFilter = std::exchange(FTextFilter, std::move(parsed));
    try {
        RebuildView(CurrentId());
    } catch (...) {
        FFilterText = std::move(oldText);
        FTextFilter = std::move(oldFilter);
        throw;
    }
    Notify(TDataEvent::deDataSetChange, -1);
}

void TDataSet::SetFiltered(bool v)
{
    if (FFiltered == v)
        return;
    if (!FActive) {
        FFiltered = v;
        return;
    }
    CheckBrowse();
    EnsureView();
    const uint64_t keep = CurrentId();
    FFiltered = v;
    try {
        RebuildView(keep);
    } catch (...) {
        FFiltered = !v;
        throw;
    }
    if (FView.empty() || PositionOfId(keep) < 0) {
        FCur = FView.empty() ? -1 : 0;
        FBof = true;
        FEof = FView.empty();
    }
    Notify(TDataEvent::deDataSetChange, -1);
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent e)
{
    if (!FActive || !FFiltered) {
        FOnFilterRecord = std::move(e);
        return;
    }
    EnsureView();
    auto old = std::exchange(FOnFilterRecord, std::move(e));
    try {
        RebuildView(CurrentId());
    } catch (...) {
        FOnFilterRecord = std::move(old);
        throw;
    }
    Notify(TDataEvent::deDataSetChange, -1);
}

void TDataSet::CloneCursor(TDataSet &source, bool reset)
{
    source.CheckActive();
    if (&source == this)
        return;
    Close();
    source.EnsureView();
    const TDataRow *current = source.FCur >= 0 ? source.FView[source.FCur] : nullptr;
    FFieldDefs = source.FStore->Defs;
    Attach(source.FStore);
    BuildFields();
    for (int i = 0; i < FieldCount(); ++i) {
        FFields[i]->FProviderFlags = source.FFields[i]->FProviderFlags;
        FFields[i]->FDef = source.FFields[i]->FDef;
    }
    if (reset) {
        FIndexFieldNames.clear();
        FIndexName.clear();
        FIndexDefs.clear();
        FFilterText.clear();
        FTextFilter = nullptr;
        FFiltered = false;
        FOnFilterRecord = nullptr;
    } else {
        FIndexFieldNames = source.FIndexFieldNames;
        FIndexName = source.FIndexName;
        FIndexDefs = source.FIndexDefs;
        FFilterText = source.FFilterText;
        FTextFilter = nullptr;
        FFiltered = source.FFiltered;
        FOnFilterRecord = source.FOnFilterRecord;
    }
    FUpdateTableName = source.FUpdateTableName;
    FUpdateMode = source.FUpdateMode;
    FQuoteIdentifiers = source.FQuoteIdentifiers;
    FAutoIncField = source.FAutoIncField;
    FGeneratorName = source.FGeneratorName;
    FSort = ResolveIndex();
    FActive = true;
    FState = TDataSetState::dsBrowse;
    RebuildView(current);
    if (FCur < 0 && !FView.empty())
        FCur = 0;
    FBof = FCur <= 0;
    FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterOpen)
        FAfterOpen(*this);
}

void TDataSet::EnableControls()
{
    if (FDisableCount > 0 && --FDisableCount == 0 && FPendingRefresh) {
        FPendingRefresh = false;
        Notify(TDataEvent::deDataSetChange, -1);
    }
}

int TDataSet::AddObserver(TObserver o)
{
    return AddRowObserver([o = std::move(o)](TDataEvent e, int arg, int) { o(e, arg); });
}

int TDataSet::AddRowObserver(TRowObserver o)
{
    const int id = FNextObserverId++;
    FObservers.emplace_back(id, std::move(o));
    return id;
}

void TDataSet::RemoveObserver(int id)
{
    std::erase_if(FObservers, [id](const auto &p) { return p.first == id; });
}

void TDataSet::Notify(TDataEvent e, int arg, int arg2)
{
    if (FDisableCount > 0) {
        FPendingRefresh = true;
        return;
    }
    const auto copy = FObservers;
    for (const auto &p : copy)
        p.second(e, arg, arg2);
}

TDataSet::TRowScope::TRowScope(const TDataSet &ds, int row) : FDataSet(ds), FSaved(ds.FDisplayRow)
{
    if (row >= 0) {
        ds.EnsureView();
        if (row < static_cast<int>(ds.FView.size()))
            ds.FDisplayRow = ds.FView[row];
    }
}

TDataSet::TRowScope::~TRowScope() { FDataSet.FDisplayRow = FSaved; }
