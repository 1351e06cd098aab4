#pragma once
// A device that can only be read forwards and hands out at most a few bytes per read, as a
// network reply does. Header-only: the fuzz program uses it without the test support library.
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstring>

class TTrickleDevice : public QIODevice {
public:
    explicit TTrickleDevice(const QByteArray &data) : FData(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return FData.size() - FPos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>({maxSize, FData.size() - FPos, 7});
        if (n <= 0)
            return FPos >= FData.size() ? -1 : 0;
        std::memcpy(data, FData.constData() + FPos, static_cast<size_t>(n));
        FPos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FPos = 0;
};
