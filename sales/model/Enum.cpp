/*
 * Converts between enum ordinals and texts, using fixed identifiers from the type tables and
 * labels from one process-wide registry. The registry keeps an entry per type and context for
 * output, and a flat alias list per type for parsing, which ignores the context. Registration and
 * removal update both structures under an exclusive lock, while conversions take a shared one. The
 * registry's own methods do not lock; the free functions around them do.
 */
#include "Enum.h"

#include "Tarvondo.Enums.Registro.h"

#include <QHash>
#include <QList>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace {

// Folds only a to z, independent of locale. Accented letters stay as they are, so "Excluído"
// matches "EXCLUíDO" but not "EXCLUÍDO".
QChar FoldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

struct TLabelledEnumAliasEntry {
    QString Context;
    // Not owned: the table must outlive its registration.
    const TEnumTypeInfo *InternalTypeInfo = nullptr;  // none: a free slot
    QStringList AliasArray;
};

using TAliasList = QList<std::pair<QString, int>>;

// Written at start-up (and by the rare explicit registration), read by every conversion; readers may run on
// the download thread, so every access goes through the lock.
class TTypeLabelRegistry {
public:
    // Needs no lock, since the registry is still under construction inside its static initializer.
    TTypeLabelRegistry()
    {
        for (const TEnumTypeInfo *type : EnumeracoesComRotulosDeInicializacao())
            Register(*type, type->StartupLabels, EnumContextDefault);
    }

    void Register(const TEnumTypeInfo &type, const QStringList &labels, const QString &context)
    {
        qsizetype freeSlot = -1;
        for (qsizetype i = 0; i < FEntries.size(); ++i) {
            const TLabelledEnumAliasEntry &e = FEntries[i];
            if (!e.InternalTypeInfo) {
                if (freeSlot < 0)
                    freeSlot = i;
                continue;
            }
            if (SameTextAscii(e.InternalTypeInfo->Name, type.Name) && SameTextAscii(e.Context, context))
                return;  // the first registration of a type and context stays in force
        }

        // Check the aliases before anything is stored, so that a refused array leaves no trace.
        if (labels.size() > type.Identifiers.size())
            throw EArgumentException(QStringLiteral("Rótulos demais para o tipo %1: %2 rótulos, %3 valores.")
                                         .arg(type.Name).arg(labels.size()).arg(type.Identifiers.size()));
        // A copy that starts with the aliases of all contexts of this type. A label already used
        // in another context is thus refused as a duplicate, and a throw leaves the stored list
        // untouched.
        TAliasList added = FAliases.value(&type);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (labels[i].isEmpty())
                continue;  // an empty label never matches a text
            if (FindAlias(added, labels[i]) >= 0)
                throw EArgumentException(
                    QStringLiteral("Rótulo duplicado para o tipo %1: \"%2\".").arg(type.Name, labels[i]));
            // The position is stored, not the count of aliases: labels "A", "", "C" give A the
            // ordinal 0 and C the ordinal 2.
            added.append({labels[i], static_cast<int>(i)});
        }

        TLabelledEnumAliasEntry entry{context, &type, labels};
        if (freeSlot >= 0)
            FEntries[freeSlot] = std::move(entry);
        else
            FEntries.append(std::move(entry));
        FAliases.insert(&type, std::move(added));
    }

    void Unregister(const TEnumTypeInfo &type, const QString &context)
    {
        if (FAliases.value(&type).isEmpty())
            throw EArgumentException(QStringLiteral("O tipo %1 não tem rótulos registrados.").arg(type.Name));
        for (TLabelledEnumAliasEntry &e : FEntries) {
            if (e.InternalTypeInfo && SameTextAscii(e.InternalTypeInfo->Name, type.Name)
                && SameTextAscii(e.Context, context)) {
                // The slot is emptied, not removed, and a later Register fills it again.
                e = TLabelledEnumAliasEntry{};
                break;
            }
        }
        // The flat list does not record contexts, so it is rebuilt from the entries that remain;
        // labels from other contexts keep parsing.
        TAliasList rebuilt;
        for (const TLabelledEnumAliasEntry &e : FEntries) {
            if (e.InternalTypeInfo != &type)
                continue;
            for (qsizetype i = 0; i < e.AliasArray.size(); ++i)
                if (!e.AliasArray[i].isEmpty())
                    rebuilt.append({e.AliasArray[i], static_cast<int>(i)});
        }
        if (rebuilt.isEmpty())
            FAliases.remove(&type);
        else
            FAliases.insert(&type, std::move(rebuilt));
    }

    // A negative count means up to the last value. With four values, first 2 and count 5, last is
    // 6, is cut to 3, and the labels of 2 and 3 are returned. Values without a label give null
    // texts so that positions hold; an unregistered type or context gives an empty list.
    QStringList Copy(const TEnumTypeInfo &type, int first, int count, const QString &context) const
    {
        QStringList result;
        for (const TLabelledEnumAliasEntry &e : FEntries) {
            if (!e.InternalTypeInfo || !SameTextAscii(e.InternalTypeInfo->Name, type.Name)
                || !SameTextAscii(e.Context, context))
                continue;
            int last = count < 0 ? type.MaxValue() : first + count - 1;
            if (last > type.MaxValue())
                last = type.MaxValue();
            for (int i = qMax(first, 0); i <= last; ++i)
                result.append(i < e.AliasArray.size() ? e.AliasArray[i] : QString());
            break;
        }
        return result;
    }

    // The label, or a null text when no entry of the type has exactly this context.
    QString Label(const TEnumTypeInfo &type, const QString &context, int ordinal) const
    {
        for (const TLabelledEnumAliasEntry &e : FEntries) {
            if (e.InternalTypeInfo == &type && e.Context == context)
                return ordinal < e.AliasArray.size() ? e.AliasArray[ordinal] : QString();
        }
        return QString();
    }

    int ParseAlias(const TEnumTypeInfo &type, const QString &text) const
    {
        const auto it = FAliases.constFind(&type);
        if (it == FAliases.constEnd())
            return -1;
        const qsizetype i = FindAlias(*it, text);
        return i < 0 ? -1 : (*it)[i].second;
    }

    // Held by the callers, not by the methods; it is not recursive, so code running under it must
    // not call the public label functions.
    std::shared_mutex Lock;

private:
    static qsizetype FindAlias(const TAliasList &aliases, const QString &text)
    {
        for (qsizetype i = 0; i < aliases.size(); ++i)
            if (SameTextAscii(aliases[i].first, text))
                return i;
        return -1;
    }

    QList<TLabelledEnumAliasEntry> FEntries;
    QHash<const TEnumTypeInfo *, TAliasList> FAliases;
};

// Built on first use, with thread-safe initialization. If a startup label is refused, the
// exception leaves this call and the next call tries again.
TTypeLabelRegistry &TypeLabelRegistry()
{
    static TTypeLabelRegistry registry;
    return registry;
}

}  // namespace

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

void RegisterTypeLabels(const TEnumTypeInfo &type, const QStringList &labels, const QString &context)
{
    TTypeLabelRegistry &r = TypeLabelRegistry();
    std::unique_lock lock(r.Lock);
    r.Register(type, labels, context);
}

void UnregisterTypeLabels(const TEnumTypeInfo &type, const QString &context)
{
    TTypeLabelRegistry &r = TypeLabelRegistry();
    std::unique_lock lock(r.Lock);
    r.Unregister(type, context);
}

QStringList CopyTypeLabels(const TEnumTypeInfo &type, int first, int count, const QString &context)
{
    TTypeLabelRegistry &r = TypeLabelRegistry();
    std::shared_lock lock(r.Lock);
    return r.Copy(type, first, count, context);
}

// Forces the registry to be built now, so bad startup labels show up here instead of at the first
// conversion.
void RegistrarRotulosEnumeracoes()
{
    TypeLabelRegistry();
}

namespace EnumDetail {

// An ordinal out of range gives a null text here, whereas LabelOf throws.
QString IdentifierOf(const TEnumTypeInfo &type, int ordinal)
{
    return ordinal >= 0 && ordinal <= type.MaxValue() ? type.Identifiers[ordinal] : QString();
}

QString LabelOf(const TEnumTypeInfo &type, const QString &context, int ordinal)
{
    if (ordinal < 0 || ordinal > type.MaxValue())
        throw ERangeError(QStringLiteral("Range check error"));
    TTypeLabelRegistry &r = TypeLabelRegistry();
    QString label;
    {
        // Held just long enough to copy the label; the fallback reads the type's own table, which
        // the lock does not guard.
        std::shared_lock lock(r.Lock);
        label = r.Label(type, context, ordinal);
    }
    // A missing context, a short label list and an empty label all end here and yield the
    // identifier.
    return label.isEmpty() ? type.Identifiers[ordinal] : label;
}

int Parse(const TEnumTypeInfo &type, const QString &text)
{
    // Texts of 256 characters or more never matched (the short-string limit of the stored names).
    if (text.isEmpty() || text.size() >= 256)
        return EnumSemCorrespondencia;
    // Identifiers are tried before labels, so a label equal to another value's identifier can
    // never win. They need no lock, as they are not in the registry.
    for (int i = 0; i < type.Identifiers.size(); ++i)
        if (SameTextAscii(type.Identifiers[i], text))
            return i;
    TTypeLabelRegistry &r = TypeLabelRegistry();
    std::shared_lock lock(r.Lock);
    const int value = r.ParseAlias(type, text);
    return value < 0 ? EnumSemCorrespondencia : value;
}

}  // namespace EnumDetail
