#pragma once
// Compact storage of one row: a null bitmap, one 8-byte slot per field and, after them, the bytes
// of text and blob values. One allocation per row keeps 100,000-row results small; copies share
// the buffer until one of them writes.
#include "Ds.Types.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class TDataSet;

// Which fields keep their value in the variable part (text, memo, blob).
struct TRecordLayout {
    int Count = 0;
    int NullBytes = 0;
    std::vector<bool> IsVar;
    int FixedSize() const { return NullBytes + 8 * Count; }
    static bool VarType(TFieldType t)
    {
        return t == TFieldType::ftString || t == TFieldType::ftMemo || t == TFieldType::ftBlob;
    }
    void Build(const std::vector<TFieldDef> &defs)
    {
        Count = static_cast<int>(defs.size());
        NullBytes = ((Count + 63) / 64) * 8;
        IsVar.assign(Count, false);
        for (int i = 0; i < Count; ++i)
            IsVar[i] = VarType(defs[i].DataType);
    }
};

class TRecordData {
public:
    TRecordData() = default;
    void Init(const TRecordLayout &layout)
    {
        FBuf = QByteArray(layout.FixedSize(), '\0');
        std::memset(FBuf.data(), 0xff, layout.NullBytes);  // every field starts null
    }
    bool IsValid() const { return !FBuf.isEmpty(); }
    bool IsNull(int i) const { return (Byte(i / 8) >> (i % 8)) & 1; }
    uint64_t Slot(int i, const TRecordLayout &l) const
    {
        uint64_t v;
        std::memcpy(&v, FBuf.constData() + l.NullBytes + 8 * i, 8);
        return v;
    }
    int64_t GetInt(int i, const TRecordLayout &l) const { return static_cast<int64_t>(Slot(i, l)); }
    double GetDouble(int i, const TRecordLayout &l) const
    {
        const uint64_t s = Slot(i, l);
        double d;
        std::memcpy(&d, &s, 8);
        return d;
    }
    QString GetString(int i, const TRecordLayout &l) const
    {
        const uint64_t s = Slot(i, l);
        const auto off = static_cast<uint32_t>(s), len = static_cast<uint32_t>(s >> 32);
        return QString(reinterpret_cast<const QChar *>(FBuf.constData() + off), len / 2);
    }
    QByteArray GetBytes(int i, const TRecordLayout &l) const
    {
        const uint64_t s = Slot(i, l);
        const auto off = static_cast<uint32_t>(s), len = static_cast<uint32_t>(s >> 32);
        return QByteArray(FBuf.constData() + off, len);
    }
    // Raw bytes of a variable value, for comparisons without a copy.
    std::pair<const char *, uint32_t> VarBytes(int i, const TRecordLayout &l) const
    {
        const uint64_t s = Slot(i, l);
        return {FBuf.constData() + static_cast<uint32_t>(s), static_cast<uint32_t>(s >> 32)};
    }

    void SetNull(int i, const TRecordLayout &l)
    {
        if (l.IsVar[i])
            SetVar(i, nullptr, 0, l);
        SetSlot(i, 0, l);
        SetNullBit(i, true);
    }
    void SetInt(int i, int64_t v, const TRecordLayout &l)
    {
        SetSlot(i, static_cast<uint64_t>(v), l);
        SetNullBit(i, false);
    }
    void SetDouble(int i, double v, const TRecordLayout &l)
    {
        uint64_t s;
        std::memcpy(&s, &v, 8);
        SetSlot(i, s, l);
        SetNullBit(i, false);
    }
    void SetString(int i, const QString &v, const TRecordLayout &l)
    {
        SetVar(i, reinterpret_cast<const char *>(v.constData()), static_cast<uint32_t>(v.size() * 2), l);
        SetNullBit(i, false);
    }
    void SetBytes(int i, const QByteArray &v, const TRecordLayout &l)
    {
        SetVar(i, v.constData(), static_cast<uint32_t>(v.size()), l);
        SetNullBit(i, false);
    }
    bool operator==(const TRecordData &o) const { return FBuf == o.FBuf; }
    qsizetype ByteSize() const { return FBuf.size(); }

    // Builds a row in one allocation from fixed slots, null flags and variable values.
    static TRecordData Build(const TRecordLayout &l, const std::vector<uint64_t> &slotValues,
                             const std::vector<uint8_t> &nulls, const std::vector<QString> &strings,
                             const std::vector<QByteArray> &bytes, const std::vector<TFieldDef> &defs)
    {
        qsizetype total = l.FixedSize();
        for (int i = 0; i < l.Count; ++i)
            if (l.IsVar[i] && !nulls[i])
                total += defs[i].DataType == TFieldType::ftBlob ? bytes[i].size() : strings[i].size() * 2;
        TRecordData r;
        r.FBuf = QByteArray(total, Qt::Uninitialized);
        char *p = r.FBuf.data();
        std::memset(p, 0, l.NullBytes);
        for (int i = 0; i < l.Count; ++i)
            if (nulls[i])
                p[i / 8] = static_cast<char>(static_cast<uint8_t>(p[i / 8]) | (1u << (i % 8)));
        qsizetype off = l.FixedSize();
        for (int i = 0; i < l.Count; ++i) {
            uint64_t s = slotValues[i];
            if (l.IsVar[i]) {
                uint32_t len = 0;
                if (!nulls[i]) {
                    const char *src;
                    if (defs[i].DataType == TFieldType::ftBlob) {
                        src = bytes[i].constData();
                        len = static_cast<uint32_t>(bytes[i].size());
                    } else {
                        src = reinterpret_cast<const char *>(strings[i].constData());
                        len = static_cast<uint32_t>(strings[i].size() * 2);
                    }
                    if (len)
                        std::memcpy(p + off, src, len);
                }
                s = static_cast<uint64_t>(off) | (static_cast<uint64_t>(len) << 32);
                off += len;
            } else if (nulls[i]) {
                s = 0;
            }
            std::memcpy(p + l.NullBytes + 8 * i, &s, 8);
        }
        return r;
    }

private:
    uint8_t Byte(int i) const { return static_cast<uint8_t>(FBuf.constData()[i]); }
    void SetNullBit(int i, bool null)
    {
        char &b = FBuf.data()[i / 8];
        const auto mask = static_cast<uint8_t>(1u << (i % 8));
        b = static_cast<char>(null ? (static_cast<uint8_t>(b) | mask) : (static_cast<uint8_t>(b) & ~mask));
    }
    void SetSlot(int i, uint64_t v, const TRecordLayout &l) { std::memcpy(FBuf.data() + l.NullBytes + 8 * i, &v, 8); }
    // Rewrites the variable part with field i's new bytes; the other values move along.
    void SetVar(int field, const char *data, uint32_t len, const TRecordLayout &l)
    {
        const int fixed = l.FixedSize();
        qsizetype total = fixed + len;
        for (int i = 0; i < l.Count; ++i)
            if (l.IsVar[i] && i != field)
                total += static_cast<uint32_t>(Slot(i, l) >> 32);
        QByteArray nb(total, Qt::Uninitialized);
        std::memcpy(nb.data(), FBuf.constData(), fixed);
        qsizetype off = fixed;
        for (int i = 0; i < l.Count; ++i) {
            if (!l.IsVar[i])
                continue;
            const char *src;
            uint32_t n;
            if (i == field) {
                src = data;
                n = len;
            } else {
                const uint64_t s = Slot(i, l);
                src = FBuf.constData() + static_cast<uint32_t>(s);
                n = static_cast<uint32_t>(s >> 32);
            }
            if (n)
                std::memcpy(nb.data() + off, src, n);
            const uint64_t ns = static_cast<uint64_t>(off) | (static_cast<uint64_t>(n) << 32);
            std::memcpy(nb.data() + l.NullBytes + 8 * i, &ns, 8);
            off += n;
        }
        FBuf = std::move(nb);
    }

    QByteArray FBuf;
};

// A row of the store with its change-log state.
struct TDataRow {
    TRecordData Data;
    TRecordData Old;  // values before the first change; invalid when unchanged or inserted
    TUpdateStatus Status = TUpdateStatus::usUnmodified;
    bool Dead = false;  // inserted and deleted again before being applied: in no view, no log
    // Deleted while the log was off, but holding a logged change: in no view, still in the log.
    bool Unlisted = false;
    uint64_t ChangeSeq = 0;
    uint64_t Id = 0;  // never reused, so a bookmark cannot land on another row
};

// Rows shared by a data set and its clone cursors.
struct TDataStore {
    std::vector<TFieldDef> Defs;
    TRecordLayout Layout;
    TRecordData Empty;
    std::vector<std::unique_ptr<TDataRow>> Rows;
    std::vector<TDataSet *> Cursors;
    bool LogChanges = true;
    uint64_t Seq = 0;
    uint64_t LastId = 0;
    uint64_t Version = 1;  // grows whenever a row is added, changed or removed

    uint64_t NewId()
    {
        ++Version;
        return ++LastId;
    }
    int IndexOf(const TDataRow *row) const;
    TDataRow *FindById(uint64_t id) const;
    // Frees one row no view and no log needs any more, once every cursor's view let go of it.
    void Free(TDataRow *row);
    size_t DeadRows = 0;  // freed rows whose places are still in Rows
    // Every cursor but `except` re-reads its rows before its next use.
    void Touch(TDataSet *except);
    // Drops dead (and, when asked, deleted) rows; every cursor rebuilds at once so that no view
    // keeps a pointer to a freed row.
    void Purge(bool deletedToo);
};
