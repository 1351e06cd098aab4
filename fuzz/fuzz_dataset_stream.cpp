// Feeds arbitrary bytes to the data-set stream decoder. Any input must end in rows or in
// EDataSetStreamError: never a crash, a hang or an exception of another kind. A stream that
// decodes must encode and decode again to the same rows.
#include "Ds.Stream.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TDataSet first;
    try {
        auto dec = TCborDataSetDecoder::New(bytes);
        dec->ReadAll(first);
    } catch (const EDataSetStreamError &) {
        return 0;
    }
    TDataSet second;
    const QByteArray again = TCborDataSetEncoder::Encode(first);
    auto dec = TCborDataSetDecoder::New(again);
    dec->ReadAll(second);
    if (second.RecordCount() != first.RecordCount() || second.FieldCount() != first.FieldCount())
        std::abort();
    first.First();
    for (second.First(); !second.Eof(); second.Next(), first.Next())
        for (int i = 0; i < first.FieldCount(); ++i) {
            const QVariant a = first.Fields(i).AsVariant(), b = second.Fields(i).AsVariant();
            const TFieldType t = first.Fields(i).DataType();
            if (t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime) {
                // Date-times travel with millisecond precision.
                if (a.isValid() != b.isValid() || std::fabs(a.toDouble() - b.toDouble()) > 2e-8)
                    std::abort();
                continue;
            }
            const bool nan = a.typeId() == QMetaType::Double && a.toDouble() != a.toDouble();
            if (!nan && a != b)
                std::abort();
        }
    return 0;
}
