// Feeds arbitrary bytes to the data-set stream decoder. Any input must end in rows or in
// EDataSetStreamError: never a crash, a hang or an exception of another kind. A stream that
// decodes must encode and decode again to the same rows, and must read row by row (Next) from a
// sequential device, in small pieces, to the same rows as well.
//
// The decoder runs with a memory budget of 64 MiB and a row limit well below the default, so that
// a short input cannot make it hold more than that; run with -rss_limit_mb=1024 so that anything
// beyond (a budget that does not hold) stops the run.
#include "Ds.Stream.h"
#include "TrickleDevice.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

TCborDecodeLimits Limits()
{
    TCborDecodeLimits l;
    l.MaxRows = 1000000;
    l.MaxBytes = 64 * 1024 * 1024;
    return l;
}

bool Same(const QVariant &a, const QVariant &b, TFieldType t)
{
    if (t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime)
        // Date-times travel with millisecond precision.
        return a.isValid() == b.isValid() && std::fabs(a.toDouble() - b.toDouble()) <= 2e-8;
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TDataSet first;
    bool whole = true;
    try {
        auto dec = TCborDataSetDecoder::New(bytes, Limits());
        dec->ReadAll(first);
    } catch (const EDataSetStreamError &) {
        whole = false;
    }

    // Row by row from a sequential device: the same rows, or the same refusal. (The budget counts
    // one row at a time here, so a stream refused whole for its memory may read row by row.)
    TTrickleDevice device(bytes);
    auto rows = TCborDataSetDecoder::New(device, Limits());
    qint64 n = 0;
    bool byRows = true;
    try {
        if (whole)
            first.First();
        while (rows->Next()) {
            ++n;
            TDataSet &row = rows->Row();
            if (whole) {
                if (first.Eof() || row.FieldCount() != first.FieldCount())
                    std::abort();
                for (int i = 0; i < row.FieldCount(); ++i)
                    if (!Same(row.Fields(i).AsVariant(), first.Fields(i).AsVariant(), row.Fields(i).DataType()))
                        std::abort();
                first.Next();
            } else {
                for (int i = 0; i < row.FieldCount(); ++i)
                    (void)row.Fields(i).DisplayText();
            }
        }
    } catch (const EDataSetStreamError &) {
        byRows = false;
    }
    if (whole && (!byRows || n != first.RecordCount()))
        std::abort();
    if (!whole)
        return 0;

    TDataSet second;
    const QByteArray again = TCborDataSetEncoder::Encode(first);
    auto dec = TCborDataSetDecoder::New(again, Limits());
    dec->ReadAll(second);
    if (second.RecordCount() != first.RecordCount() || second.FieldCount() != first.FieldCount())
        std::abort();
    first.First();
    for (second.First(); !second.Eof(); second.Next(), first.Next())
        for (int i = 0; i < first.FieldCount(); ++i)
            if (!Same(first.Fields(i).AsVariant(), second.Fields(i).AsVariant(), first.Fields(i).DataType()))
                std::abort();
    return 0;
}
