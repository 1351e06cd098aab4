/*
 * Ranks two texts, or one field of two records, as -1, 0 or 1. Texts are compared in passes over
 * the whole string: folded letters first, then uppercase code units with their accents, then case
 * and raw code; a later pass runs only when the earlier ones tie. CompareValues settles nulls
 * first, picks the comparison by field type and hands texts to CompareText. The only state kept
 * between calls is the folding table, built on first use.
 */
#include "Ds.Collation.h"
#include <QChar>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Letters without accents and case, for the first step of the text order.
struct TFoldTable {
    char16_t Base[0x250];
    TFoldTable()
    {
        for (int c = 0; c < 0x250; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            const QString d = ch.decomposition();
            // Only a canonical decomposition is followed: U+00C1 (A with acute) splits into 'A'
            // and a combining accent, so its base is 'A'. A compatibility form keeps its own code
            // and is merely uppercased.
            const QChar base = d.isEmpty() || ch.decompositionTag() != QChar::Canonical ? ch : d.at(0);
            Base[c] = base.toUpper().unicode();
        }
    }
};

char16_t FoldBase(char16_t c)
{
    static const TFoldTable table;
    return c < 0x250 ? table.Base[c] : QChar(c).toUpper().unicode();
}

}  // namespace

int Ds::CompareTextLetters(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t fx = FoldBase(x), fy = FoldBase(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int Ds::CompareText(QStringView a, QStringView b, bool caseIns)
{
    if (const int c = CompareTextLetters(a, b))
        return c;
    // A zero from CompareTextLetters implies equal lengths, so a's size bounds b as well in both
    // loops below.
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ux = a[i].toUpper().unicode(), uy = b[i].toUpper().unicode();
        if (ux != uy)
            return ux < uy ? -1 : 1;
    }
    if (caseIns)
        return 0;
    // Case, small first; two letters of the same case (long s and s) by their code, so that the
    // order stays total.
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) {
            const bool lx = a[i].isLower(), ly = b[i].isLower();
            if (lx != ly)
                return lx ? -1 : 1;
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
        }
    return 0;
}

int Ds::CompareValues(TFieldType t, const TRecordData &a, const TRecordData &b, int i, const TRecordLayout &l, bool caseIns,
                      bool partial)
{
    const bool an = a.IsNull(i), bn = b.IsNull(i);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (t) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftCurrency:
    case TFieldType::ftFMTBcd:  // one scale per field: the scaled integers order as the values
    case TFieldType::ftBoolean: {
        const int64_t x = a.GetInt(i, l), y = b.GetInt(i, l);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        const double x = a.GetDouble(i, l), y = b.GetDouble(i, l);
        // NaN answers false to both < and >, so without this branch it would tie with every number
        // and break the order a sort relies on.
        const bool xn = std::isnan(x), yn = std::isnan(y);
        if (xn || yn)
            return xn == yn ? 0 : (xn ? 1 : -1);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
        auto [pa, na] = a.VarBytes(i, l);
        auto [pb, nb] = b.VarBytes(i, l);
        // VarBytes gives lengths in bytes, and a QChar takes two.
        QStringView x(reinterpret_cast<const QChar *>(pa), na / 2), y(reinterpret_cast<const QChar *>(pb), nb / 2);
        // With the key "Mar" in b, the row text "Maria" is cut to "Mar" and compares equal; a row
        // text shorter than the key stays whole and sorts before it.
        if (partial && x.size() > y.size())
            x = x.left(y.size());
        return CompareText(x, y, caseIns);
    }
    case TFieldType::ftBlob: {
        auto [pa, na] = a.VarBytes(i, l);
        auto [pb, nb] = b.VarBytes(i, l);
        const int c = std::memcmp(pa, pb, std::min(na, nb));
        if (c)
            return c < 0 ? -1 : 1;
        return na < nb ? -1 : (na > nb ? 1 : 0);
    }
    case TFieldType::ftUnknown: break;
    }
    return 0;
}

