/*
 * Scrambles and restores text with one keyed XOR loop, which both public functions share.
 */
#include "Erp.Crypto.h"

namespace {

QString Embaralhar(const QString &aTexto, const QString &aChave)
{
    if (aChave.isEmpty()) return aTexto;
    QString r = aTexto;
    const qsizetype n = aChave.size();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = aTexto[i].unicode();
        const char16_t k = aChave[i % n].unicode();
        // Text "AB" with key "B": A (0x41) becomes 0x03, while B equals its key unit and stays.
        if (c != k) r[i] = QChar(static_cast<char16_t>(c ^ k));
    }
    return r;
}

}  // namespace

namespace Erp {
QString Criptografar(const QString &aTexto, const QString &aChave) { return Embaralhar(aTexto, aChave); }
QString Descriptografar(const QString &aTexto, const QString &aChave) { return Embaralhar(aTexto, aChave); }
}  // namespace Erp
