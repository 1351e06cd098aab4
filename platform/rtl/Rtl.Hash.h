#pragma once
// Digests as the programs write them.
#include <QByteArray>
#include <QString>

namespace Rtl {
// MD5 of the bytes as 32 upper-case hexadecimal digits.
QString Md5Hex(const QByteArray &bytes);
}  // namespace Rtl
