#pragma once
// Enumerations whose stored and sent form is a text label.
//
// Every enumeration has a descriptor (name, identifiers in value order, the labels its unit registers at
// start-up). Label arrays live in one process-wide registry, per type and context; the labels of every
// context of a type also form that type's alias list, which parsing consults after the identifiers.
// The labels of the system's enumerations are registered under EnumContextDefault on first use of the
// registry (see RegistrarRotulosEnumeracoes).
#include "Rtl.Exception.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <type_traits>

inline const QString EnumContextDefault = QStringLiteral("EnumContextDefault");

// Ordinal of a text that matched neither an identifier nor a label.
inline constexpr int EnumSemCorrespondencia = 255;

struct TEnumTypeInfo {
    QString Name;                 // "TTipoUsuario"
    QStringList Identifiers;      // value order; ordinals run from 0 to Identifiers.size() - 1
    QStringList StartupLabels;    // the array the unit registers at start-up; empty for none
    int MaxValue() const { return static_cast<int>(Identifiers.size()) - 1; }
};

// Registers the label arrays of every enumeration of the program under EnumContextDefault, in start-up order.
// The registry does this itself on first use; calling it early only fixes the moment.
void RegistrarRotulosEnumeracoes();

// Specialised by every enumeration unit.
template <typename T>
const TEnumTypeInfo &EnumTypeInfo();

// Compares ignoring the case of ASCII letters only (an accented capital is not its small letter).
bool SameTextAscii(QStringView a, QStringView b);

// The registry. EArgumentException on more labels than values or a label already among the type's aliases;
// a failed registration changes nothing. A second registration of one type and context changes nothing.
void RegisterTypeLabels(const TEnumTypeInfo &type, const QStringList &labels, const QString &context);
// Frees the entry of the type and context and rebuilds the alias list from the type's other entries.
// EArgumentException when the type has no alias at all.
void UnregisterTypeLabels(const TEnumTypeInfo &type, const QString &context);
// Labels of values first .. first + count - 1 (count -1: up to the highest value); empty without an entry.
QStringList CopyTypeLabels(const TEnumTypeInfo &type, int first, int count, const QString &context);

namespace EnumDetail {
// Label of an ordinal under a context (exact comparison of the context); the identifier without an entry or
// for an empty label. ERangeError for an ordinal above the highest value.
QString LabelOf(const TEnumTypeInfo &type, const QString &context, int ordinal);
// Identifiers first, then the alias list in the order labels were added; EnumSemCorrespondencia otherwise.
int Parse(const TEnumTypeInfo &type, const QString &text);
QString IdentifierOf(const TEnumTypeInfo &type, int ordinal);  // empty above the highest value
}  // namespace EnumDetail

// One value of T with its label context. A default-made record holds ordinal 0 and binds to its type on
// first need; the value is kept in one byte, so an ordinal runs from 0 to 255.
template <typename T>
class TLabelledEnum {
    static_assert(std::is_enum_v<T>, "TLabelledEnum needs an enumeration");

public:
    TLabelledEnum() = default;
    // Unbound until first use.
    TLabelledEnum(T value) : FEnum(static_cast<uint8_t>(value)) {}
    // Keeps the low eight bits, without a range check.
    TLabelledEnum(int typeIndex)
    {
        CheckType();
        FEnum = static_cast<uint8_t>(typeIndex & 0xFF);
    }
    // Parses an identifier or a label; ordinal 255 when nothing matches.
    TLabelledEnum(const QString &label)
    {
        CheckType();
        FEnum = static_cast<uint8_t>(EnumDetail::Parse(EnumTypeInfo<T>(), label));
    }

    static TLabelledEnum Parse(const QString &label) { return TLabelledEnum(label); }
    static TLabelledEnum FromOrdinal(int typeIndex) { return TLabelledEnum(typeIndex); }

    void Clear()
    {
        FContext = EnumContextDefault;
        FTypeName.clear();
        CheckType();
    }

    void CheckType() const
    {
        if (!FTypeName.isEmpty())
            return;
        FInternalTypeInfo = &EnumTypeInfo<T>();
        FTypeName = FInternalTypeInfo->Name;
        if (FContext.isEmpty())
            FContext = EnumContextDefault;
    }

    // The identifier of the value ("Vendedor"), never a label; empty above the highest value.
    QString ValueName() const
    {
        CheckType();
        return EnumDetail::IdentifierOf(*FInternalTypeInfo, FEnum);
    }

    // The label; ERangeError above the highest value.
    QString Label() const
    {
        CheckType();
        return EnumDetail::LabelOf(*FInternalTypeInfo, FContext, FEnum);
    }
    operator QString() const { return Label(); }

    T Value() const { return static_cast<T>(FEnum); }
    operator T() const { return Value(); }

    int Ordinal() const
    {
        CheckType();
        return FEnum;
    }

    // True when the text equals the label ignoring the case of ASCII letters. A value outside T has no
    // label and equals no text.
    bool operator==(const QString &text) const
    {
        CheckType();
        if (FEnum > FInternalTypeInfo->MaxValue())
            return false;
        return SameTextAscii(text, Label());
    }
    bool operator==(int index) const { return index == Ordinal(); }
    bool operator==(T value) const { return FEnum == static_cast<uint8_t>(value); }
    bool operator==(const TLabelledEnum &other) const { return FEnum == other.FEnum; }

    const QString &Context() const { return FContext; }
    const QString &TypeName() const { return FTypeName; }
    bool Bound() const { return !FTypeName.isEmpty(); }

    static QString AsString(T value) { return TLabelledEnum(value).Label(); }
    static void SetTypeLabels(const QStringList &labels, const QString &context)
    {
        RegisterTypeLabels(EnumTypeInfo<T>(), labels, context);
    }
    static QStringList GetTypeLabels(const QString &context)
    {
        return CopyTypeLabels(EnumTypeInfo<T>(), 0, -1, context);
    }
    static void ClearTypeLabels(const QString &context) { UnregisterTypeLabels(EnumTypeInfo<T>(), context); }

private:
    mutable QString FContext;
    mutable QString FTypeName;
    mutable const TEnumTypeInfo *FInternalTypeInfo = nullptr;
    uint8_t FEnum = 0;
};
