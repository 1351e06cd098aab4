/*
 * Checks a number against the fixed-width rule texts kept for a code, and accepts it as soon as
 * one of them fits. FunChecaIE strips the text to its digits; ConfereRegra compares their count
 * and places with the rule's template; ConfereDigito then works out one or two check digits from
 * weighted sums. Both tables are built on first use and only read after that. A rule field that
 * should be a number and is not, or an unknown weight row, throws, and FunChecaIE turns that into
 * a refusal without trying further rules.
 */
#include "ChecaIE.h"
#include "Rtl.SysUtils.h"
#include <QHash>
#include <array>
#include <stdexcept>

namespace {

// Layout of a rule, places counted from 1: 3-4 the number of digits, 6 a digit used in special
// cases, 8 the method, 10-11 the modulus, 13-14 the weight row; 16, 18-19 and 21-22 the same three
// for a second check digit, blank if there is none; 24-37 the template; 39-40 and 42-43 where the
// check digits stand in the template. One character too many or too few shifts the reading of
// everything after it.
const QHash<QString, QStringList> &Regras()
{
    static const QHash<QString, QStringList> regras = {
        {QStringLiteral("AC"), {QStringLiteral("1.09.0.E.11.01. .  .  .     01NNNNNNX.14.00"), QStringLiteral("2.13.0.E.11.02.E.11.01. 01NNNNNNNNNXY.13.14")}},
        {QStringLiteral("AL"), {QStringLiteral("1.09.0.0.11.01. .  .  .     24BNNNNNX.14.00")}},
        {QStringLiteral("AP"), {QStringLiteral("1.09.0.1.11.01. .  .  .     03NNNNNNX.14.00"), QStringLiteral("2.09.1.1.11.01. .  .  .     03NNNNNNX.14.00"), QStringLiteral("3.09.0.E.11.01. .  .  .     03NNNNNNX.14.00")}},
        {QStringLiteral("AM"), {QStringLiteral("1.09.0.E.11.01. .  .  .     0CNNNNNNX.14.00")}},
        {QStringLiteral("BA"), {QStringLiteral("1.08.0.E.10.02.E.10.03.      NNNNNNYX.14.13"), QStringLiteral("2.08.0.E.11.02.E.11.03.      NNNNNNYX.14.13")}},
        {QStringLiteral("CE"), {QStringLiteral("1.09.0.E.11.01. .  .  .     0NNNNNNNX.14.13")}},
        {QStringLiteral("DF"), {QStringLiteral("1.13.0.E.11.02.E.11.01. 07DNNNNNNNNXY.13.14")}},
        {QStringLiteral("ES"), {QStringLiteral("1.09.0.E.11.01. .  .  .     0ENNNNNNX.14.00")}},
        {QStringLiteral("GO"), {QStringLiteral("1.09.1.E.11.01. .  .  .     1FNNNNNNX.14.00"), QStringLiteral("2.09.0.E.11.01. .  .  .     1FNNNNNNX.14.00")}},
        {QStringLiteral("MA"), {QStringLiteral("1.09.0.E.11.01. .  .  .     12NNNNNNX.14.00")}},
        {QStringLiteral("MT"), {QStringLiteral("1.11.0.E.11.01. .  .  .   NNNNNNNNNNX.14.00")}},
        {QStringLiteral("MS"), {QStringLiteral("1.09.0.E.11.01. .  .  .     28NNNNNNX.14.00")}},
        {QStringLiteral("MG"), {QStringLiteral("1.13.0.2.10.10.E.11.11. NNNNNNNNNNNXY.13.14")}},
        {QStringLiteral("PA"), {QStringLiteral("1.09.0.E.11.01. .  .  .     15NNNNNNX.14.00")}},
        {QStringLiteral("PB"), {QStringLiteral("1.09.0.E.11.01. .  .  .     16NNNNNNX.14.00")}},
        {QStringLiteral("PR"), {QStringLiteral("1.10.0.E.11.09.E.11.08.    NNNNNNNNXY.13.14")}},
        {QStringLiteral("PE"), {QStringLiteral("1.14.1.E.11.07. .  .  .18ANNNNNNNNNNX.14.00"), QStringLiteral("2.09.0.E.11.07.E.11.02.     NNNNNNNYX.14.13")}},
        {QStringLiteral("PI"), {QStringLiteral("1.09.0.E.11.01. .  .  .     19NNNNNNX.14.00")}},
        {QStringLiteral("RJ"), {QStringLiteral("1.08.0.E.11.08. .  .  .      GNNNNNNX.14.00")}},
        {QStringLiteral("RN"), {QStringLiteral("1.09.0.0.11.01. .  .  .     20HNNNNNX.14.00")}},
        {QStringLiteral("RS"), {QStringLiteral("1.10.0.E.11.01. .  .  .    INNNNNNNNX.14.00")}},
        {QStringLiteral("RO"), {QStringLiteral("1.09.1.E.11.04. .  .  .     ANNNNNNNX.14.00"), QStringLiteral("2.14.0.E.11.01. .  .  .NNNNNNNNNNNNNX.14.00")}},
        {QStringLiteral("RR"), {QStringLiteral("1.09.0.D.09.05. .  .  .     24NNNNNNX.14.00")}},
        {QStringLiteral("SC"), {QStringLiteral("1.09.0.E.11.01. .  .  .     NNNNNNNNX.14.00")}},
        {QStringLiteral("SP"), {QStringLiteral("1.12.0.D.11.12.D.11.13.  NNNNNNNNXNNY.11.14"), QStringLiteral("2.12.0.D.11.12. .  .  .  NNNNNNNNXNNN.11.00")}},
        {QStringLiteral("SE"), {QStringLiteral("1.09.0.E.11.01. .  .  .     NNNNNNNNX.14.00")}},
        {QStringLiteral("TO"), {QStringLiteral("1.11.0.E.11.06. .  .  .   29JKNNNNNNX.14.00")}},
        {QStringLiteral("CNPJ"), {QStringLiteral("1.14.0.E.11.21.E.11.22.NNNNNNNNNNNNXY.13.14")}},
        {QStringLiteral("CPF"), {QStringLiteral("1.11.0.E.11.31.E.11.32.   NNNNNNNNNXY.13.14")}},
    };
    return regras;
}

// Fourteen weights a row, each two characters and a dot, so weight i starts at 3 * i - 2. They
// belong to the places of a number aligned right in 14. The place of the digit that a rule checks
// with a row weighs 00 there, so a digit does not enter its own sum.
const QHash<QString, QString> &Pesos()
{
    static const QHash<QString, QString> pesos = {
        {QStringLiteral("01"), QStringLiteral("06.05.04.03.02.09.08.07.06.05.04.03.02.00")},
        {QStringLiteral("02"), QStringLiteral("05.04.03.02.09.08.07.06.05.04.03.02.00.00")},
        {QStringLiteral("03"), QStringLiteral("06.05.04.03.02.09.08.07.06.05.04.03.00.02")},
        {QStringLiteral("04"), QStringLiteral("00.00.00.00.00.00.00.00.06.05.04.03.02.00")},
        {QStringLiteral("05"), QStringLiteral("00.00.00.00.00.01.02.03.04.05.06.07.08.00")},
        {QStringLiteral("06"), QStringLiteral("00.00.00.09.08.00.00.07.06.05.04.03.02.00")},
        {QStringLiteral("07"), QStringLiteral("05.04.03.02.01.09.08.07.06.05.04.03.02.00")},
        {QStringLiteral("08"), QStringLiteral("08.07.06.05.04.03.02.07.06.05.04.03.02.00")},
        {QStringLiteral("09"), QStringLiteral("07.06.05.04.03.02.07.06.05.04.03.02.00.00")},
        {QStringLiteral("10"), QStringLiteral("00.01.02.01.01.02.01.02.01.02.01.02.00.00")},
        {QStringLiteral("11"), QStringLiteral("00.03.02.11.10.09.08.07.06.05.04.03.02.00")},
        {QStringLiteral("12"), QStringLiteral("00.00.01.03.04.05.06.07.08.10.00.00.00.00")},
        {QStringLiteral("13"), QStringLiteral("00.00.03.02.10.09.08.07.06.05.04.03.02.00")},
        {QStringLiteral("21"), QStringLiteral("05.04.03.02.09.08.07.06.05.04.03.02.00.00")},
        {QStringLiteral("22"), QStringLiteral("06.05.04.03.02.09.08.07.06.05.04.03.02.00")},
        {QStringLiteral("31"), QStringLiteral("00.00.00.10.09.08.07.06.05.04.03.02.00.00")},
        {QStringLiteral("32"), QStringLiteral("00.00.00.11.10.09.08.07.06.05.04.03.02.00")},
    };
    return pesos;
}

// Digits each template letter allows.
QString DigitosDaLetra(QChar t)
{
    // A letter not listed gives an empty text, which makes ConfereRegra refuse the number at that
    // place.
    switch (t.unicode()) {
    case 'N': return QStringLiteral("0123456789");
    case 'A': return QStringLiteral("123456789");
    case 'B': return QStringLiteral("03578");
    case 'C': return QStringLiteral("47");
    case 'D': return QStringLiteral("34");
    case 'E': return QStringLiteral("08");
    case 'F': return QStringLiteral("015");
    case 'G': return QStringLiteral("1789");
    case 'H': return QStringLiteral("0123");
    case 'I': return QStringLiteral("01234");
    case 'J': return QStringLiteral("09");
    case 'K': return QStringLiteral("1239");
    default: return {};
    }
}

// Positions are counted from 1, as the rule texts are laid out.
QString Trecho(const QString &s, int pos, int len) { return s.mid(pos - 1, len); }
QChar Em(const QString &s, int pos) { return pos >= 1 && pos <= s.size() ? s.at(pos - 1) : QChar(); }

int Numero(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok)
        throw std::runtime_error("not a number");
    return v;
}

// Checks digit k, 1 or 2. Traced for SC with 123456789: row 01 lays the weights 9 down to 2 on the
// first eight digits, the sum is 156, 156 % 11 is 2, and method E gives 11 - 2 = 9, which is the
// last digit.
bool ConfereDigito(const QString &regra, int k, const QString &p, const QString &z)
{
    const int base = k == 1 ? 8 : 16;  // method, then modulus at +2, weight row at +5
    const QString linha = Trecho(regra, base + 5, 2);
    // A blank second row means the rule has one check digit only, so there is nothing more to
    // refuse.
    if (k == 2 && linha == QStringLiteral("  "))
        return true;
    const QChar m = Em(regra, base);
    const int n = Numero(Trecho(regra, base + 2, 2));
    const QString pesos = Pesos().value(linha);
    if (pesos.isEmpty())
        throw std::runtime_error("unknown weight row");
    const QChar especial = Em(regra, 6);
    long s = 0, sReduzida = 0;
    for (int i = 1; i <= 14; ++i) {
        const int produto = Em(z, i).digitValue() * Numero(Trecho(pesos, 3 * i - 2, 2));
        s += produto;
        // Adds up the digits of a two-digit product: 2 * 7 = 14 counts as 5. Only methods A and 2
        // use this sum.
        sReduzida += produto > 9 ? produto - 9 : produto;
    }
    // Each test asks whether the method is one of the listed characters, and the steps build on
    // each other in this order. Method 0 multiplies by 10, then takes the remainder; method 1 adds
    // 5 or 9, for a 0 or 1 at place 6, then takes the remainder from the modulus.
    auto eh = [m](const char *metodos) { return QString::fromLatin1(metodos).contains(m); };
    long v = 0;
    if (eh("A2"))
        s = sReduzida;
    if (eh("B0"))
        s *= 10;
    if (eh("C1"))
        s += 4 * especial.digitValue() + 5;
    if (eh("D0"))
        v = s % n;
    if (eh("E12"))
        v = n - s % n;
    // Results 0 to 9 stand for themselves, 10 becomes 0, and 11 becomes the digit at place 6. The
    // two GO rules differ in that digit (1 and 0) and are otherwise alike but for their leading
    // number, so when 11 divides the sum either digit passes.
    QChar esperado;
    if (v < 10)
        esperado = QChar(u'0' + static_cast<char16_t>(v));
    else if (v == 10)
        esperado = QLatin1Char('0');
    else if (v == 11)
        esperado = especial;
    else
        return false;
    const int posicao = Numero(Trecho(regra, k == 1 ? 39 : 42, 2));
    return Em(p, posicao) == esperado;
}

bool ConfereRegra(const QString &regra, const QString &d)
{
    // The length test keeps the fixed places read below inside the text.
    if (regra.size() < 43 || regra.front() == QLatin1Char(' '))
        return false;
    if (Numero(Trecho(regra, 3, 2)) != d.size())
        return false;
    // Two alignments to 14 places: the blanks in p let the template tell a missing digit from a
    // zero, and the zeros in z let the weighted sum run over all the places.
    const QString p = QString(14, QLatin1Char(' ')).append(d).right(14);
    const QString z = QString(14, QLatin1Char('0')).append(d).right(14);
    for (int i = 1; i <= 14; ++i) {
        const QChar t = Em(regra, 23 + i);
        const QChar c = Em(p, i);
        if (t == QLatin1Char(' ')) {
            if (c != QLatin1Char(' '))
                return false;
        } else if (t == QLatin1Char('X') || t == QLatin1Char('Y')) {
            // Check digits are left to ConfereDigito, which runs only once the rest of the
            // template fits.
            continue;
        } else if (t.isDigit()) {
            if (c != t)
                return false;
        } else {
            const QString permitidos = DigitosDaLetra(t);
            if (c == QLatin1Char(' ') || !permitidos.contains(c))
                return false;
        }
    }
    return ConfereDigito(regra, 1, p, z) && ConfereDigito(regra, 2, p, z);
}

}  // namespace

QStringList RegrasIE(const QString &sUF) { return Regras().value(sUF); }

bool FunChecaIE(const QString &IE, const QString &sUF)
{
    if (IE == QStringLiteral("ISENTO") || Rtl::Trim(IE).isEmpty() || IE.startsWith(QStringLiteral("PR")))
        return true;
    try {
        // Punctuation is dropped, so 123.456.789 and 123456789 are the same number; characters
        // past the 30th are not looked at.
        QString d;
        for (QChar c : IE.left(30))
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                d += c;
        for (const QString &regra : RegrasIE(sUF))
            if (ConfereRegra(regra, d))
                return true;
    } catch (const std::exception &) {
        return false;
    }
    // Accepts ISENTO with blanks around it, which the exact test at the top does not match; having
    // no digits, it fits no rule.
    return Rtl::Trim(IE) == QStringLiteral("ISENTO");
}
