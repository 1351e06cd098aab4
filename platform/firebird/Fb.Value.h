#pragma once
// One typed value as it travels between Qt code and Firebird: a result cell or a parameter value.
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

namespace Fb {

enum class TFbValueKind : uint8_t {
    Null,
    Integer,    // 64-bit integer with a decimal scale (value * 10^-scale)
    Double,
    Currency,   // NUMERIC/DECIMAL with scale <= 4
    String,
    Bytes,      // binary blob or OCTETS text
    Date,       // TDateTime, whole days
    Time,       // TDateTime, fraction only
    Timestamp,  // TDateTime
    Boolean,
};

class TFbValue {
public:
    TFbValue() = default;  // NULL
    static TFbValue FromInt(int64_t v, int scale = 0);
    static TFbValue FromDouble(double v);
    static TFbValue FromCurrency(Currency v);
    static TFbValue FromString(QString v);
    static TFbValue FromBytes(QByteArray v);
    static TFbValue FromDate(TDateTime v);
    static TFbValue FromTime(TDateTime v);
    static TFbValue FromTimestamp(TDateTime v);
    static TFbValue FromBool(bool v);

    TFbValueKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TFbValueKind::Null; }
    int Scale() const { return FScale; }  // of an Integer; 0 otherwise
    // An Integer's stored digits, exact (the value times 10^Scale()); other kinds as AsInt64.
    int64_t Unscaled() const { return FKind == TFbValueKind::Integer ? std::get<int64_t>(FData) : AsInt64(); }

    // Getters convert between numeric kinds and read text as a C-locale number; a value that cannot
    // be converted raises EConvertError. NULL gives 0, empty text or false.
    int64_t AsInt64() const;  // rounds half away from zero
    double AsDouble() const;
    Currency AsCurrency() const;
    QString AsString() const;  // numbers in C-locale form, dates as ISO text
    QByteArray AsBytes() const;  // a String in CP1252
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    bool operator==(const TFbValue &o) const { return FKind == o.FKind && FScale == o.FScale && FData == o.FData; }

private:
    TFbValueKind FKind = TFbValueKind::Null;
    int FScale = 0;
    std::variant<std::monostate, int64_t, double, Currency, QString, QByteArray, bool> FData;
};

}  // namespace Fb
