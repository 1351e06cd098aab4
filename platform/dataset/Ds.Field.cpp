// Fields: reading and writing values with the conversions between kinds, their presentation, and
// the row writer that loads rows in the fields' own kinds.
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Ds.Record.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstring>
#include <limits>

using Ds::FieldMsg;
using Ds::ParseTime;
using Ds::RoundEven;

namespace {

bool IsIntType(TFieldType t) { return t == TFieldType::ftInteger || t == TFieldType::ftLargeint; }
// Decides the default alignment in TField::Alignment. Booleans and the date and time kinds do not
// count as numeric here, although they are stored as numbers.
bool IsNumeric(TFieldType t)
{
    return IsIntType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftFMTBcd;
}

}  // namespace

// Rounds to the nearest integer with nearbyint, which under the default rounding mode sends halves
// to the even neighbour: 2.5 gives 2, 3.5 gives 4. NaN, infinities and values outside the 64-bit
// range throw ERangeError.
int64_t Ds::RoundEven(double v)
{
    // The test must come before the cast, because casting an out-of-range double to int64_t is
    // undefined. The limit is 2^63, since the largest int64_t has no exact double and would round
    // up to it. The lower test also turns away -2^63 itself.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v <= -9.2233720368547758e18)
        throw ERangeError(QStringLiteral("%1 is not a valid integer value").arg(v));
    return static_cast<int64_t>(std::nearbyint(v));
}

// Tries the most detailed pattern first and takes the first that matches the whole trimmed text.
// "14:05" fails the two patterns with seconds and is read by "h:m".
TDateTime Ds::ParseTime(const QString &s)
{
    const QString t = Rtl::Trim(s);
    for (const char *fmt : {"h:m:s.z", "h:m:s", "h:m"}) {
        const QTime q = QTime::fromString(t, QString::fromLatin1(fmt));
        if (q.isValid())
            return Rtl::FromQTime(q);
    }
    // The message quotes the text as it was passed in, before trimming.
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
}

namespace {
// The mask has no part for milliseconds, so a time field read as text loses them even though
// ParseTime accepts them.
QString TimeText(TDateTime v) { return Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), v); }
}  // namespace


QString FieldTypeName(TFieldType t)
{
    // The switch has no default, so a compiler can warn when a new kind is added to the enum
    // without a name here.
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
    case TFieldType::ftFMTBcd: return QStringLiteral("FMTBcd");
    case TFieldType::ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------------------------------------
// TField

void TField::AccessError(const QString &typeName) const
{
    // Throws on every call. The getters and setters rely on that: they end their switch with this
    // call and have no value to return after it.
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(FDef.Name, typeName));
}

// Guards the setters: the dataset state is tested first, then the field's read-only flag. It
// changes nothing, so it does no harm that a setter which hands over to another one runs it twice.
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
    // Zero means that no alignment was set, and the kind of the field then decides: numbers to the
    // right, the rest to the left.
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

// Returns without a notification when the value stays the same, unlike the label and format
// setters, which notify on every call.
void TField::SetVisible(bool v)
{
    if (FVisible == v)
        return;
    FVisible = v;
    FDataSet->Notify(TDataEvent::deDataSetChange, -1);
}

// Stores the two texts and switches the feature on. It sends no change notification, unlike the
// other presentation setters.
void TField::SetCheckValues(const QString &checked, const QString &unchecked)
{
    FCheck = true;
    FValueChecked = checked;
    FValueUnChecked = unchecked;
}

bool TField::IsNull() const { return FDataSet->ReadData().IsNull(FIndex); }

// Sets the value to null and marks the field as changed. SetAsVariant ends here for an invalid or
// null variant, and SetAsString for an empty text in the number, date and boolean kinds.
void TField::Clear()
{
    CheckWritable();
    FDataSet->WriteData().SetNull(FIndex, FDataSet->FStore->Layout);
    FDataSet->SetFieldChanged(FIndex);
}

// Converts the stored value to a 64-bit integer. Null reads as 0, so a caller that must tell null
// from zero has to ask IsNull first.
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
    // The raw integer of a Currency has four decimals: 12.5 is stored as 125000, becomes 12.5
    // again and rounds half to even to 12.
    case TFieldType::ftCurrency: return RoundEven(Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble());
    case TFieldType::ftFMTBcd: {
        int64_t v = 0;
        Ds::Rescale(d.GetInt(FIndex, l), FDef.Size, 0, v);  // fewer decimals always fit
        return v;
    }
    case TFieldType::ftBoolean: return d.GetInt(FIndex, l) ? 1 : 0;
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
        // An empty text is not null, so it gets this far and throws, because toLongLong rejects
        // it. Blanks around the digits are accepted.
        const QString s = d.GetString(FIndex, l);
        bool ok = false;
        const qlonglong v = Rtl::Trim(s).toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return v;
    }
    // Dates, times, blobs and the unknown kind have no integer reading.
    default: AccessError(QStringLiteral("Integer"));
    }
}

// Narrows the result of AsLargeInt. A value such as 3000000000 from a Largeint field throws
// instead of wrapping to a negative number.
int TField::AsInteger() const
{
    const int64_t v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(v).arg(FDef.Name));
    return static_cast<int>(v);
}

// Null reads as 0. Booleans are refused here, although AsLargeInt accepts them.
double TField::AsFloat() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return 0;
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    // Integers beyond 2^53 may lose their last digits, since a double cannot hold each of them.
    case TFieldType::ftLargeint: return static_cast<double>(d.GetInt(FIndex, l));
    case TFieldType::ftCurrency: return Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble();
    case TFieldType::ftFMTBcd: return Ds::ScaledToDouble(d.GetInt(FIndex, l), FDef.Size);
    // The date and time kinds are stored as doubles, so they are returned without conversion.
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
    case TFieldType::ftFMTBcd: {
        int64_t raw = 0;
        // Brings the scaled integer to the four decimals of a Currency. With Size 2 the stored
        // 123456 means 1234.56 and becomes raw 12345600. A value that does not fit throws, and the
        // message shows it in its own scale.
        if (!Ds::Rescale(d.GetInt(FIndex, l), FDef.Size, 4, raw))
            throw ERangeError(QStringLiteral("%1 is not a valid value for a Currency (field '%2')")
                                  .arg(Ds::ScaledToStr(d.GetInt(FIndex, l), FDef.Size), FDef.Name));
        return Currency::FromRaw(raw);
    }
    case TFieldType::ftFloat: return Currency::FromDouble(d.GetDouble(FIndex, l));
    case TFieldType::ftString:
    case TFieldType::ftMemo: return Rtl::StrToCurr(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("Currency"));
    }
}

// Gives the plain text of the value, without the display format. Null becomes an empty string, so
// it looks the same as a stored empty text.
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
    case TFieldType::ftFMTBcd: return Ds::ScaledToStr(d.GetInt(FIndex, l), FDef.Size);
    case TFieldType::ftDate: return Rtl::DateToStr(d.GetDouble(FIndex, l));
    case TFieldType::ftTime: return TimeText(d.GetDouble(FIndex, l));
    case TFieldType::ftDateTime: return Rtl::DateTimeToStr(d.GetDouble(FIndex, l));
    case TFieldType::ftBoolean: return d.GetInt(FIndex, l) ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftString:
    case TFieldType::ftMemo: return d.GetString(FIndex, l);
    // Blob bytes are decoded as code page 1252, the same encoding SetAsString uses when it writes
    // text to a blob.
    case TFieldType::ftBlob: return Rtl::FromCp1252(d.GetBytes(FIndex, l));
    case TFieldType::ftUnknown: break;
    }
    // Reached just for ftUnknown, since the other kinds return inside the switch.
    AccessError(QStringLiteral("String"));
}

// Null reads as 0, which a caller cannot tell from a stored 0 without IsNull. Numeric fields are
// refused, although AsFloat does read date fields.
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
        // Looks at the first character alone and does not trim: "Yes" and "true" are true, while
        // "1", an empty text and " True" with a leading blank are false.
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
    // Text leaves as code page 1252 bytes, which SetAsBytes turns back into text.
    case TFieldType::ftMemo: return Rtl::ToCp1252(d.GetString(FIndex, l));
    default: AccessError(QStringLiteral("Bytes"));
    }
}

// Null becomes an invalid variant, which SetAsVariant turns into Clear, so a null survives being
// copied from field to field.
QVariant TField::AsVariant() const
{
    const TRecordData &d = FDataSet->ReadData();
    if (d.IsNull(FIndex))
        return {};
    const auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return QVariant(static_cast<qlonglong>(d.GetInt(FIndex, l)));
    // A Currency leaves as a double and the date kinds as their plain number. Receivers therefore
    // see an ordinary Double and cannot tell the kind from the variant.
    case TFieldType::ftCurrency: return QVariant(Currency::FromRaw(d.GetInt(FIndex, l)).ToDouble());
    case TFieldType::ftFMTBcd:
        Ds::RegisterBcd();
        // The scaled integer travels together with its number of decimals, so no digits are lost
        // on the way through a double.
        return QVariant::fromValue(TBcd{d.GetInt(FIndex, l), FDef.Size});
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

// Gives the value from before the edit, or an invalid variant for a row that has no earlier state.
// It reads the display row if one is set, otherwise the current row of the view.
QVariant TField::OldValue() const
{
    const TDataRow *row = FDataSet->FDisplayRow;
    // Must run before FCur and FView are used below, as the lookup depends on both being up to
    // date.
    FDataSet->EnsureView();
    if (!row && FDataSet->FCur >= 0 && FDataSet->FCur < static_cast<int>(FDataSet->FView.size()))
        row = FDataSet->FView[FDataSet->FCur];
    // The insert state matters just when no display row is set, because a display row need not be
    // the one being edited. A row with status usInserted has no old value in either case.
    if (!row || (!FDataSet->FDisplayRow && FDataSet->State() == TDataSetState::dsInsert) || row->Status == TUpdateStatus::usInserted)
        return {};
    // Read through a temporary row so that conversions stay in one place.
    TDataRow tmp;
    // Without a saved old record the row's current data serves as the old value.
    tmp.Data = row->Old.IsValid() ? row->Old : row->Data;
    const TDataRow *saved = FDataSet->FDisplayRow;
    FDataSet->FDisplayRow = &tmp;
    QVariant v = AsVariant();
    // The display row must be put back before the function ends, since tmp is a local and the
    // pointer would otherwise dangle.
    FDataSet->FDisplayRow = saved;
    return v;
}

// Writes an integer in the field's own kind. The other setters send their integer results here, so
// the range check below covers them too.
void TField::SetAsLargeInt(int64_t v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
        // Integer and Largeint fields are written with the same SetInt call, so nothing further
        // down would stop a value that is too wide for an Integer field.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(v).arg(FDef.Name).arg(std::numeric_limits<int>::min()).arg(std::numeric_limits<int>::max()));
        [[fallthrough]];
    case TFieldType::ftLargeint: FDataSet->WriteData().SetInt(FIndex, v, l); break;
    case TFieldType::ftFloat: FDataSet->WriteData().SetDouble(FIndex, static_cast<double>(v), l); break;
    // The whole number is scaled to the raw form of a Currency: 5 is stored as 50000.
    case TFieldType::ftCurrency: FDataSet->WriteData().SetInt(FIndex, Currency::FromScaled(v, 0).Raw(), l); break;
    case TFieldType::ftFMTBcd: return SetAsBcd(TBcd{v, 0});
    case TFieldType::ftBoolean: FDataSet->WriteData().SetInt(FIndex, v != 0, l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(QString::number(v)); return;
    default: AccessError(QStringLiteral("Integer"));
    }
    // Reached by the branches that wrote the value themselves. Those that hand over to another
    // setter return early, because that setter marks the field.
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsFloat(double v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    case TFieldType::ftInteger:
    // Rounds half to even first, then goes through the range check of SetAsLargeInt: 2.5 is stored
    // as 2.
    case TFieldType::ftLargeint: SetAsLargeInt(RoundEven(v)); return;
    case TFieldType::ftFloat: FDataSet->WriteData().SetDouble(FIndex, v, l); break;
    case TFieldType::ftCurrency: FDataSet->WriteData().SetInt(FIndex, Currency::FromDouble(v).Raw(), l); break;
    case TFieldType::ftFMTBcd: return SetAsBcd(TBcd{Ds::VariantToScaled(QVariant(v), FDef.Size, FDef.Name), FDef.Size});
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    // Goes through SetAsDateTime so that a date field drops the time part and a time field drops
    // the day.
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
    // The raw value is passed with scale 4, so the conversion stays in integers and does not go
    // through a double.
    case TFieldType::ftFMTBcd: return SetAsBcd(TBcd{v.Raw(), 4});
    case TFieldType::ftString:
    case TFieldType::ftMemo: SetAsString(Rtl::CurrToStr(v)); return;
    default: AccessError(QStringLiteral("Currency"));
    }
    FDataSet->SetFieldChanged(FIndex);
}

// Parses text into the field's kind. An empty text clears number, date and boolean fields, but
// string, memo and blob fields store it as an empty value, not as null.
void TField::SetAsString(const QString &v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    const bool blank = v.isEmpty();
    switch (FDef.DataType) {
    case TFieldType::ftString:
        // A Size of 0 or less means no limit. Longer text is cut without an error, so "abcdef" in
        // a field of Size 4 is stored as "abcd".
        FDataSet->WriteData().SetString(FIndex, FDef.Size > 0 && v.size() > FDef.Size ? v.left(FDef.Size) : v, l);
        break;
    case TFieldType::ftMemo: FDataSet->WriteData().SetString(FIndex, v, l); break;
    case TFieldType::ftBlob: FDataSet->WriteData().SetBytes(FIndex, Rtl::ToCp1252(v), l); break;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        if (blank)
            return Clear();
        bool ok = false;
        // The blank test above looks at the untrimmed text, so a text of nothing but spaces fails
        // here and throws instead of clearing the field.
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
    case TFieldType::ftFMTBcd:
        // Trims before testing, so for this kind spaces alone clear the field as well.
        if (Rtl::Trim(v).isEmpty())
            return Clear();
        return SetAsBcd(TBcd{Ds::StrToScaled(v, FDef.Size, FDef.Name), FDef.Size});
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
        // Accepts a beginning of the word in either case, so "f" and "FAL" mean False and "t"
        // means True. "Yes" and "1" match neither word and throw.
        if (QStringLiteral("False").startsWith(t, Qt::CaseInsensitive))
            return SetAsBoolean(false);
        if (QStringLiteral("True").startsWith(t, Qt::CaseInsensitive))
            return SetAsBoolean(true);
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v, FDef.Name));
    }
    case TFieldType::ftUnknown: AccessError(QStringLiteral("String"));
    }
    // Reached just by the string, memo and blob branches. The others return through a setter that
    // marks the field itself, or throw.
    FDataSet->SetFieldChanged(FIndex);
}

void TField::SetAsDateTime(TDateTime v)
{
    CheckWritable();
    auto &l = FDataSet->FStore->Layout;
    switch (FDef.DataType) {
    // A TDateTime counts days, with the time of day as the fraction: 45000.75 is stored as 45000
    // in a date field and as 0.75 in a time field.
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
    // Both words can be read back by AsBoolean, which looks at the first letter, and by
    // SetAsString on a boolean field.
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

// Picks the typed setter from the type inside the variant, and that setter then converts to the
// field's kind. There is no write check here because each of those setters, and Clear, makes its
// own.
void TField::SetAsVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Clear();
    // Currency and TBcd are compared before the switch because custom types get their ids at run
    // time and so cannot be case labels.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return SetAsCurrency(v.value<Currency>());
    if (v.metaType() == QMetaType::fromType<TBcd>())
        return SetAsBcd(v.value<TBcd>());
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
        // Unsigned values above the signed 64-bit maximum would turn negative in the cast below,
        // so they are refused first.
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

TBcd TField::AsBcd() const
{
    const TRecordData &d = FDataSet->ReadData();
    // Other kinds are converted through AsVariant to a fixed four decimals: an integer 7 comes
    // back as value 70000 with scale 4. Null is handled first, so the conversion does not see an
    // invalid variant.
    if (FDef.DataType != TFieldType::ftFMTBcd)
        return d.IsNull(FIndex) ? TBcd{} : TBcd{Ds::VariantToScaled(AsVariant(), 4, FDef.Name), 4};
    if (d.IsNull(FIndex))
        return TBcd{0, FDef.Size};
    return TBcd{d.GetInt(FIndex, FDataSet->FStore->Layout), FDef.Size};
}

// Writes a scaled integer. For other kinds it goes through SetAsVariant, which cannot lead back
// here in a loop, since the typed setters call SetAsBcd just for ftFMTBcd fields.
void TField::SetAsBcd(TBcd v)
{
    if (FDef.DataType != TFieldType::ftFMTBcd) {
        Ds::RegisterBcd();
        // Up to four decimals fit the scale of a Currency, so 125 with scale 2 is passed on as
        // 1.25 in integer form. More decimals than that go through a double.
        return SetAsVariant(v.Scale <= 4 ? QVariant::fromValue(Currency::FromScaled(v.Value, v.Scale))
                                         : QVariant(Ds::ScaledToDouble(v.Value, v.Scale)));
    }
    CheckWritable();
    int64_t x = 0;
    // Changes the value to the field's own number of decimals and throws before anything is
    // written if the result does not fit.
    if (!Ds::Rescale(v.Value, v.Scale, FDef.Size, x))
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(Ds::ScaledToStr(v.Value, v.Scale), FDef.Name));
    FDataSet->WriteData().SetInt(FIndex, x, FDataSet->FStore->Layout);
    FDataSet->SetFieldChanged(FIndex);
}

QString TField::DisplayText() const
{
    // A handler replaces the whole method, for null values too, as it runs before the null test.
    // The flag true asks for display text; Text passes false. The const_cast is needed because the
    // handler takes a non-const field.
    if (FOnGetText)
        return FOnGetText(const_cast<TField &>(*this), true);
    if (IsNull())
        return {};
    if (!FDisplayFormat.isEmpty()) {
        switch (FDef.DataType) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        // Integers are formatted through a double here, while scaled values without decimals keep
        // their 64 bits below.
        case TFieldType::ftFloat: return Rtl::FormatFloat(FDisplayFormat, AsFloat());
        case TFieldType::ftCurrency: return Rtl::FormatCurr(FDisplayFormat, AsCurrency());
        case TFieldType::ftFMTBcd: {
            // The masks work on Currency or a 64-bit integer; only values neither holds exactly go
            // through a double.
            const TBcd b = AsBcd();
            int64_t raw = 0;
            // Without decimals the stored integer is the value itself and can be formatted
            // directly. Otherwise 12345 with scale 2 becomes raw 1234500 and is formatted as the
            // Currency 123.45.
            if (b.Scale == 0)
                return Rtl::FormatLargeInt(FDisplayFormat, b.Value);
            if (Ds::Rescale(b.Value, b.Scale, 4, raw))
                return Rtl::FormatCurr(FDisplayFormat, Currency::FromRaw(raw));
            return Rtl::FormatFloat(FDisplayFormat, AsFloat());
        }
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return Rtl::FormatDateTime(FDisplayFormat, AsDateTime());
        // Text, memo, boolean and blob fields ignore the display format and fall through to
        // AsString.
        default: break;
        }
    }
    return AsString();
}

// Leaves the display format out, unlike DisplayText, and gives the plain text unless a handler is
// set.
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
    // The buffers are sized once from the layout, so the layout must keep its fields while the
    // writer is in use. Each field starts as null, and one that is not set before Post stays null
    // in the row.
    const int n = ds.FStore->Layout.Count;
    FSlots.assign(n, 0);
    FNull.assign(n, 1);
    FStrings.resize(n);
    FBytes.resize(n);
}

void TRowWriter::SetNull(int field)
{
    // The checked access throws on a bad index, which covers the unchecked access on the next
    // line.
    FNull.at(field) = 1;
    FSlots[field] = 0;
}

// The setters store in the field's own kind, so a reader that hands over a neighbouring kind
// (an integer for a float column) cannot leave a wrong bit pattern behind.
void TRowWriter::SetInt(int field, int64_t v)
{
    // Sends the value to the setter for the column's kind, and the checked access rejects a bad
    // index before a buffer is touched. SetInt and SetDouble call each other without looping,
    // because each forwards just the kinds that the other stores itself.
    switch (FDataSet.FStore->Defs.at(field).DataType) {
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return SetDouble(field, static_cast<double>(v));
    case TFieldType::ftCurrency: return SetCurrency(field, Currency::FromScaled(v, 0));
    case TFieldType::ftFMTBcd: return SetScaled(field, v, 0);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, QString::number(v));
    case TFieldType::ftBlob: throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Integer").arg(FDataSet.FStore->Defs[field].Name));
    // Reduces other non-zero values to 1, so a stored boolean is either 0 or 1.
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
    // Scales the double to the column's own number of decimals first, so SetScaled then has no
    // scale left to change.
    case TFieldType::ftFMTBcd: {
        const TFieldDef &d = FDataSet.FStore->Defs[field];
        return SetScaled(field, Ds::VariantToScaled(QVariant(v), d.Size, d.Name), d.Size);
    }
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, Rtl::FloatToStr(v));
    case TFieldType::ftBlob: throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Float").arg(FDataSet.FStore->Defs[field].Name));
    default: break;
    }
    FNull[field] = 0;
    // Copies the bits of the double and does not convert the number: 1.0 is stored as
    // 0x3FF0000000000000. A cast would store the integer 1, which reads back as a tiny fraction.
    std::memcpy(&FSlots[field], &v, 8);
}

void TRowWriter::SetCurrency(int field, Currency v)
{
    switch (FDataSet.FStore->Defs.at(field).DataType) {
    case TFieldType::ftCurrency:
        FNull[field] = 0;
        FSlots[field] = static_cast<uint64_t>(v.Raw());
        return;
    case TFieldType::ftFMTBcd: return SetScaled(field, v.Raw(), 4);
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, Rtl::CurrToStr(v));
    // The remaining kinds go through a double, where SetDouble rounds for integer columns and
    // throws for blobs.
    default: return SetDouble(field, v.ToDouble());
    }
}

// Stores v divided by ten to the power of scale in the column's kind. For a column of Size 4, the
// value 125 with scale 2 means 1.25 and is stored as 12500.
void TRowWriter::SetScaled(int field, int64_t v, int scale)
{
    const TFieldDef &d = FDataSet.FStore->Defs.at(field);
    switch (d.DataType) {
    case TFieldType::ftFMTBcd: {
        int64_t x = 0;
        if (!Ds::Rescale(v, scale, d.Size, x))
            throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(Ds::ScaledToStr(v, scale), d.Name));
        FNull[field] = 0;
        FSlots[field] = static_cast<uint64_t>(x);
        return;
    }
    case TFieldType::ftCurrency: return SetCurrency(field, Currency::FromScaled(v, scale));
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean: {
        int64_t x = 0;
        // Reduces the value to scale 0 in integer form, so large numbers keep digits that a double
        // would lose.
        Ds::Rescale(v, scale, 0, x);
        return SetInt(field, x);
    }
    case TFieldType::ftString:
    case TFieldType::ftMemo: return SetString(field, Ds::ScaledToStr(v, scale));
    default: return SetDouble(field, Ds::ScaledToDouble(v, scale));
    }
}

void TRowWriter::SetBool(int field, bool v)
{
    const TFieldType t = FDataSet.FStore->Defs.at(field).DataType;
    // Text columns need their own branch, since SetInt would write "1" or "0" in place of the
    // words that TField::SetAsBoolean uses.
    if (t == TFieldType::ftString || t == TFieldType::ftMemo)
        return SetString(field, v ? QStringLiteral("True") : QStringLiteral("False"));
    SetInt(field, v ? 1 : 0);
}

// Takes text for string, memo and blob columns and throws for the rest. Unlike TField::SetAsString
// it does not parse numbers or dates, so a reader has to convert those itself.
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
    // The limit holds for string columns with a positive Size. Memo text is stored at full length.
    const bool cut = d.DataType == TFieldType::ftString && d.Size > 0 && v.size() > d.Size;
    FStrings[field] = cut ? v.left(d.Size) : v;
}

void TRowWriter::SetBytes(int field, const QByteArray &v)
{
    const TFieldDef &d = FDataSet.FStore->Defs.at(field);
    // Text columns get the bytes decoded from code page 1252. SetString sends blobs here in the
    // same way, and as each method stores the kinds the other forwards, the two cannot loop.
    if (d.DataType == TFieldType::ftString || d.DataType == TFieldType::ftMemo)
        return SetString(field, Rtl::FromCp1252(v));
    if (d.DataType != TFieldType::ftBlob)
        throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type Bytes").arg(d.Name));
    FNull[field] = 0;
    FBytes[field] = v;
}

// Builds a row from the buffers, adds it to the store and empties the buffers for the next row. It
// writes to the store directly, without the edit state check or the change marks that the TField
// setters apply.
void TRowWriter::Post()
{
    TDataStore &s = *FDataSet.FStore;
    auto row = std::make_unique<TDataRow>();
    // Nothing has reached the store at this point, so if the build throws, the row is freed, no id
    // is used and the buffers keep their values.
    row->Data = TRecordData::Build(s.Layout, FSlots, FNull, FStrings, FBytes, s.Defs);
    row->Id = s.NewId();
    // Ownership passes to the store, and row is empty after the move.
    s.Rows.push_back(std::move(row));
    // Without this reset, a column that the next row does not set would repeat the value of the
    // row just posted.
    std::fill(FNull.begin(), FNull.end(), 1);
    std::fill(FSlots.begin(), FSlots.end(), 0);
    for (int i = 0; i < s.Layout.Count; ++i)
        if (s.Layout.IsVar[i]) {
            FStrings[i].clear();
            FBytes[i].clear();
        }
}
