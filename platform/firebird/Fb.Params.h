#pragma once
// Named parameter values for statements. A parameter holds one value, or one value per row when
// the collection has an array size (array execution). Names match case-insensitively; every
// occurrence of a name in the text takes the value of the first parameter of that name.
#include "Fb.Value.h"
#include <QString>
#include <memory>
#include <vector>

namespace Fb {

class TFbParam {
public:
    explicit TFbParam(QString name) : FName(std::move(name)), FValues(1) {}
    const QString &Name() const { return FName; }

    // The declared kind: set by the typed setters, kept by Clear (a NULL of a known type).
    TFbValueKind DataType() const { return FDataType; }
    void SetDataType(TFbValueKind kind) { FDataType = kind; }

    const TFbValue &Value(int row = 0) const;
    void SetValue(const TFbValue &v, int row = 0);  // also sets DataType unless v is NULL
    void SetValue(TFbValue &&v, int row = 0);       // the same, taking v's text or bytes over
    bool IsNull(int row = 0) const { return Value(row).IsNull(); }
    void Clear(int row = 0) { SetValue(TFbValue(), row); }

    // Single-value conveniences (row 0).
    void SetAsInteger(int64_t v) { SetValue(TFbValue::FromInt(v)); }
    void SetAsFloat(double v) { SetValue(TFbValue::FromDouble(v)); }
    void SetAsCurrency(Currency v) { SetValue(TFbValue::FromCurrency(v)); }
    void SetAsString(const QString &v) { SetValue(TFbValue::FromString(v)); }
    void SetAsBlob(const QByteArray &v) { SetValue(TFbValue::FromBytes(v)); }
    void SetAsDate(TDateTime v) { SetValue(TFbValue::FromDate(v)); }
    void SetAsTime(TDateTime v) { SetValue(TFbValue::FromTime(v)); }
    void SetAsDateTime(TDateTime v) { SetValue(TFbValue::FromTimestamp(v)); }
    void SetAsBoolean(bool v) { SetValue(TFbValue::FromBool(v)); }

    // Per-row setters for array execution.
    void SetAsIntegers(int row, int64_t v) { SetValue(TFbValue::FromInt(v), row); }
    void SetAsFloats(int row, double v) { SetValue(TFbValue::FromDouble(v), row); }
    void SetAsCurrencies(int row, Currency v) { SetValue(TFbValue::FromCurrency(v), row); }
    void SetAsStrings(int row, const QString &v) { SetValue(TFbValue::FromString(v), row); }
    void SetAsDates(int row, TDateTime v) { SetValue(TFbValue::FromDate(v), row); }
    void SetAsDateTimes(int row, TDateTime v) { SetValue(TFbValue::FromTimestamp(v), row); }
    void SetAsBooleans(int row, bool v) { SetValue(TFbValue::FromBool(v), row); }

    // Readers of row 0 (see TFbValue for the conversions).
    int64_t AsInteger() const { return Value().AsInt64(); }
    double AsFloat() const { return Value().AsDouble(); }
    QString AsString() const { return Value().AsString(); }

    int ArraySize() const { return static_cast<int>(FValues.size()); }
    void SetArraySize(int n);  // keeps the values of the rows that remain; n < 1 keeps one row

private:
    QString FName;
    TFbValueKind FDataType = TFbValueKind::Null;
    std::vector<TFbValue> FValues;
};

class TFbParams {
public:
    TFbParams() = default;
    TFbParams(const TFbParams &o);
    TFbParams &operator=(const TFbParams &o);
    TFbParams(TFbParams &&) = default;
    TFbParams &operator=(TFbParams &&) = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TFbParam &operator[](int i) { return *FItems.at(i); }
    const TFbParam &operator[](int i) const { return *FItems.at(i); }

    TFbParam &Add(const QString &name);        // appends, also when the name exists
    TFbParam *FindParam(const QString &name);  // the first of that name, nullptr when none
    const TFbParam *FindParam(const QString &name) const;
    TFbParam &ParamByName(const QString &name);  // Exception "Parameter [NAME] not found" when none
    void Clear() { FItems.clear(); FArraySize = 0; }

    // 0 = single values; n >= 1 sizes every parameter to n rows.
    int ArraySize() const { return FArraySize; }
    void SetArraySize(int n);

private:
    std::vector<std::unique_ptr<TFbParam>> FItems;
    int FArraySize = 0;
};

}  // namespace Fb
