/*
 * Converts a day-count double to and from calendar and clock parts, Qt's date types and Firebird's
 * integer dates and times. Whatever takes such a double apart goes through Split, so all readers
 * agree on rounding and on the sign of the time; Compose is its mirror for values with a day and a
 * time. Qt dates are tied to the day count by a fixed Julian day offset, Firebird dates by a
 * second one.
 */
#include "Rtl.DateTime.h"

#include "Rtl.Exception.h"

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kDayZeroJulian = 2415019;  // QDate(1899, 12, 30).toJulianDay()
constexpr int32_t kIscDateOfDayZero = 15018;  // 1899-12-30 counted from 1858-11-17
constexpr uint32_t kIscTicksPerDay = 864000000;

// A TDateTime split into day and time of day: milliseconds rounded first, the day truncated
// towards zero, and the time of day taken from the absolute value, so -1.25 is day -1 at 06:00.
struct TStamp {
    int64_t Day = 0;   // days since 1899-12-30
    int64_t MSec = 0;  // 0 .. 86399999
};

TStamp Split(TDateTime dt)
{
    // The limit keeps the product below, at most 8.64e16, inside the 64-bit range of llround.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e9)
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    // Rounding before the split lets a value a hair below midnight carry into the next day:
    // 1.9999999999 becomes 172800000 ms, which is day 2 at 00:00.
    const int64_t ms = std::llround(dt * static_cast<double>(kMSecsPerDay));
    TStamp s;
    s.Day = ms / kMSecsPerDay;
    // For -1.25 ms is -108000000: the day is -1 and the remainder of the magnitude is 21600000, or
    // 06:00.
    s.MSec = (ms < 0 ? -ms : ms) % kMSecsPerDay;
    return s;
}

// Day and time of day back into a TDateTime; before 1899-12-30 the time is subtracted.
TDateTime Compose(int64_t day, int64_t msec)
{
    const double t = static_cast<double>(msec) / static_cast<double>(kMSecsPerDay);
    // Day 0 counts as positive, so a time alone comes out as 0 or above.
    return day < 0 ? static_cast<double>(day) - t : static_cast<double>(day) + t;
}

}  // namespace

namespace Rtl {

TDateTime EncodeDate(int year, int month, int day)
{
    // QDate accepts years outside 1 to 9999, so the year is tested apart.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return static_cast<double>(QDate(year, month, day).toJulianDay() - kDayZeroJulian);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(kMSecsPerDay);
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    const QDate d = QDate::fromJulianDay(Split(dt).Day + kDayZeroJulian);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    const int64_t ms = Split(dt).MSec;
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime DateOf(TDateTime dt) { return static_cast<double>(Split(dt).Day); }

TDateTime TimeOf(TDateTime dt) { return Compose(0, Split(dt).MSec); }

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime Date() { return FromQDate(QDate::currentDate()); }

QDate ToQDate(TDateTime dt)
{
    // Exactly 0 means "not set"; 0.5 still gives 1899-12-30.
    if (dt == 0) return {};
    return QDate::fromJulianDay(Split(dt).Day + kDayZeroJulian);
}

QDateTime ToQDateTime(TDateTime dt)
{
    if (dt == 0) return {};
    const TStamp s = Split(dt);
    return QDateTime(QDate::fromJulianDay(s.Day + kDayZeroJulian),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(s.MSec)), Qt::LocalTime);
}

TDateTime FromQDate(const QDate &d)
{
    if (!d.isValid()) return 0;
    return static_cast<double>(d.toJulianDay() - kDayZeroJulian);
}

TDateTime FromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid()) return 0;
    // A TDateTime carries no time zone, so a value in another time spec is turned into local time
    // before it is taken apart.
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return Compose(local.date().toJulianDay() - kDayZeroJulian, local.time().msecsSinceStartOfDay());
}

TDateTime FromQTime(const QTime &t)
{
    if (!t.isValid()) return 0;
    return Compose(0, t.msecsSinceStartOfDay());
}

int32_t ToIscDate(TDateTime dt) { return static_cast<int32_t>(Split(dt).Day + kIscDateOfDayZero); }

// The largest result is 863999990, which fits in 32 bits.
uint32_t ToIscTime(TDateTime dt) { return static_cast<uint32_t>(Split(dt).MSec * 10); }

// Widened before the subtraction, so a very small d cannot overflow.
TDateTime FromIscDate(int32_t d) { return static_cast<double>(static_cast<int64_t>(d) - kIscDateOfDayZero); }

// Ticks beyond one day wrap by the modulo. The clamp matters at the top: 863999996 would round to
// 86400000 ms, a full day, and is held at 86399999.
TDateTime FromIscTime(uint32_t t)
{
    // TDateTime carries milliseconds: round the tenths of a millisecond, but never into the next day.
    const int64_t ms = std::min<int64_t>((static_cast<int64_t>(t % kIscTicksPerDay) + 5) / 10, kMSecsPerDay - 1);
    return Compose(0, ms);
}

TDateTime FromIscTimestamp(int32_t d, uint32_t t)
{
    const int64_t ms = std::min<int64_t>((static_cast<int64_t>(t % kIscTicksPerDay) + 5) / 10, kMSecsPerDay - 1);
    // Date 15017 with 216000000 ticks is day -1 at 06:00 and gives -1.25, the value Split reads
    // back the same way.
    return Compose(static_cast<int64_t>(d) - kIscDateOfDayZero, ms);
}

}  // namespace Rtl
