/*
 * Reduces a number to its digits, then tests it by kind, length, leading digits and a ban on one
 * digit repeated throughout. ValidarNumero peels off the area code before testing what remains,
 * and writes into one result object that lives as long as the validator. The number and the true
 * flag are set together once all tests pass; kind and area code are written earlier, so a refused
 * number can still fill them.
 */
#include "uValidaTelefone.h"
#include <QStringList>

namespace {

// One digit repeated over the whole number.
bool DigitoRepetido(const QString &n)
{
    // An empty text never enters the loop, so front() is not called on it.
    for (QChar c : n)
        if (c != n.front())
            return false;
    return !n.isEmpty();
}

// An area code of three digits is read as a number: "011" gives "11".
QString AreaSemZeros(const QString &digitos) { return QString::number(digitos.toInt()); }

}  // namespace

QString SomenteNumeros(const QString &texto)
{
    QString r;
    // Compares characters directly, so digits of other scripts are dropped too: "(11) 3456-7890"
    // gives "1134567890".
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

std::shared_ptr<ITelefoneValido> TValidaTelefone::TTelefoneValido::New() { return std::make_shared<TTelefoneValido>(); }

ITelefoneValido &TValidaTelefone::TTelefoneValido::Valido(bool aValue)
{
    FValido = aValue;
    return *this;
}

ITelefoneValido &TValidaTelefone::TTelefoneValido::Tipo(TTipoTelefone aValue)
{
    FTipo = aValue;
    return *this;
}

ITelefoneValido &TValidaTelefone::TTelefoneValido::CodigoArea(const QString &aValue)
{
    FCodigoArea = aValue;
    return *this;
}

ITelefoneValido &TValidaTelefone::TTelefoneValido::NumeroTelefone(const QString &aValue)
{
    FNumeroTelefone = aValue;
    return *this;
}

std::shared_ptr<IValidaTelefone> TValidaTelefone::New() { return std::make_shared<TValidaTelefone>(); }

TValidaTelefone::TValidaTelefone() : FTelefoneValido(TTelefoneValido::New()) { FTelefoneValido->Valido(false); }

IValidaTelefone &TValidaTelefone::ValidarNumero(const QString &aNumber, TTipoTelefone aTipo)
{
    QString n = SomenteNumeros(aNumber);
    const auto l = n.size();
    ITelefoneValido &t = *FTelefoneValido;
    if (l <= 7) {
        t.Valido(false);
        return *this;
    }
    if (aTipo == ttFixo && (l == 8 || l == 10 || l == 11)) {
        t.Tipo(ttFixo);
        if (l == 10) {
            t.CodigoArea(n.left(2));
            n = n.mid(2);
        } else if (l == 11) {
            // "01134567890" splits into area code "11" and number "34567890", whose first digit is
            // then tested.
            t.CodigoArea(AreaSemZeros(n.left(3)));
            n = n.mid(3);
        }
        if (!DigitoRepetido(n) && QStringLiteral("2345").contains(n.front()))
            t.NumeroTelefone(n).Valido(true);
    } else if (aTipo == ttNaoGeografico && l == 11) {
        // No area code is split off here: the prefix is part of the number, so "08001234567" is
        // kept whole.
        t.Tipo(ttNaoGeografico).CodigoArea(QString());
        static const QStringList prefixos = QStringLiteral("0300, 0500, 0800, 0900").split(QStringLiteral(", "));
        if (!DigitoRepetido(n) && prefixos.contains(n.left(4)))
            t.NumeroTelefone(n).Valido(true);
    } else if (aTipo == ttCelular && (l == 9 || l == 11 || l == 12)) {
        t.Tipo(ttCelular);
        if (l == 11) {
            t.CodigoArea(n.left(2));
            n = n.mid(2);
        } else if (l == 12) {
            t.CodigoArea(AreaSemZeros(n.left(3)));
            n = n.mid(3);
        }
        if (!DigitoRepetido(n) && QStringLiteral("6789").contains(n.front()))
            t.NumeroTelefone(n).Valido(true);
    }
    return *this;
}
