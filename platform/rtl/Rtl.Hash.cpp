/*
 * Hashes a byte array with MD5 into upper-case hexadecimal text.
 */
#include "Rtl.Hash.h"

#include <QCryptographicHash>

namespace Rtl {

QString Md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

}  // namespace Rtl
