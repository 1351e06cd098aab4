/*
 * Hashes text to MD5 and runs a keyed, reversible scrambler in which each output byte feeds the
 * next one. The key and the random source are process-wide, and one mutex guards both. A
 * scrambling call works on its own copy of the key, so a key set meanwhile by another thread
 * counts from the next call.
 */
#include "Criptografia.h"
#include "Rtl.Exception.h"
#include "Rtl.Hash.h"
#include <QMutex>
#include <QRandomGenerator>

namespace {

QMutex &Guarda()
{
    static QMutex m;
    return m;
}

QString &ChaveAtual()
{
    static QString chave;
    return chave;
}

TFonteAleatoria &FonteAtual()
{
    static TFonteAleatoria fonte;
    return fonte;
}

QString ChavePadrao() { return QStringLiteral("#@!&^#)47kqWv@^(63+!"); }

int ByteAleatorio()
{
    // Copied under the lock but called after its release: a source that itself sets the key or the
    // source would otherwise deadlock on this non-recursive mutex.
    TFonteAleatoria fonte;
    {
        QMutexLocker lock(&Guarda());
        fonte = FonteAtual();
    }
    const int r = fonte ? fonte() : static_cast<int>(QRandomGenerator::system()->bounded(256u));
    return r & 0xFF;
}

QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

int LerHex(const QString &par)
{
    bool ok = false;
    const int v = par.isEmpty() ? 0 : par.toInt(&ok, 16);
    // toInt accepts signs and blanks; a pair must be hexadecimal digits alone.
    for (QChar c : par)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')));
    if (!ok)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(par));
    return v;
}

}  // namespace

QString GeraMD5(const QString &texto) { return Rtl::Md5Hex(texto.toUtf8()); }

QString ChaveCriptografiaPropria()
{
    QMutexLocker lock(&Guarda());
    return ChaveAtual().isEmpty() ? ChavePadrao() : ChaveAtual();
}

void DefinirChaveCriptografiaPropria(const QString &chave)
{
    // Each scrambled character is one byte: a key character above 255 would break the format.
    for (QChar c : chave)
        if (c.unicode() > 255)
            throw Exception(QStringLiteral("A chave de criptografia só aceita caracteres até o código 255."));
    QMutexLocker lock(&Guarda());
    ChaveAtual() = chave;
}

void DefinirFonteAleatoria(TFonteAleatoria fonte)
{
    QMutexLocker lock(&Guarda());
    FonteAtual() = std::move(fonte);
}

QString CriptografiaPropria(int modo, const QString &texto)
{
    if ((modo != 0 && modo != 1) || texto.isEmpty())
        return {};
    const QString chave = ChaveCriptografiaPropria();
    const int tamChave = static_cast<int>(chave.size());
    QString saida;
    if (modo == 0) {
        int anterior = ByteAleatorio();
        saida.reserve(2 + 2 * texto.size());
        saida += Hex2(anterior);
        int k = 0;
        for (QChar c : texto) {
            // With a previous byte of 10, character 65 and key character 35, the sum 75 ^ 35 gives
            // 104, written as 68. The remainder is at most 254 and the key character at most 255,
            // so v fits two digits.
            const int v = ((anterior + c.unicode()) % 255) ^ chave.at(k).unicode();
            saida += Hex2(v);
            anterior = v;
            k = (k + 1) % tamChave;
        }
        return saida;
    }
    int anterior = LerHex(texto.left(2));
    qsizetype pos = 3;  // 1-based, as the format is described
    int k = 0;
    do {
        const int e = LerHex(texto.mid(pos - 1, 2));
        const int d = e ^ chave.at(k).unicode();
        // Undoes the sum: byte 104 with key character 35 gives d = 75, and 75 - 10 is 65. A sum
        // that wrapped leaves d at or below the previous byte: after 200, character 65 was stored
        // as 10, and 10 - 200 + 255 is 65 again.
        int codigo = d > anterior ? d - anterior : d - anterior + 255;
        // (255 + 255) mod 255 is 0: after a byte of 255 the character 255 comes back as 0
        // unless read as 255, the only character the scrambled form can mean there.
        if (codigo == 0)
            codigo = 255;
        saida += QChar(static_cast<char16_t>(codigo));
        anterior = e;
        k = (k + 1) % tamChave;
        pos += 2;
    } while (texto.size() > pos);
    return saida;
}
