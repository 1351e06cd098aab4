/*
 * Pins down the arithmetic of TDateTime, a double whose whole part counts days from 1899-12-30 and
 * whose fraction is the time of day. Tables of known values go through decoding, encoding and
 * splitting, then through the conversions to Qt's date types and to Firebird's day numbers and
 * ticks. Most cases sit where the sign or rounding matters: days before day zero, the last
 * millisecond of a day, the ends of the year range. The tests share no state and can run in any
 * order.
 */
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"

#include <gtest/gtest.h>

namespace {

// One value with the seven fields it must decode to. For -1.25 the whole part gives day -1,
// 1899-12-29, and the magnitude .25 gives 06:00; -0.75 has whole part zero, so it stays on
// 1899-12-30 at 18:00.
struct TDateCase {
    double Value;
    int Y, M, D, H, N, S, Z;
};

// Values before 1899-12-30 keep the time of day in the fraction's magnitude.
const TDateCase kDates[] = {
    {0.0, 1899, 12, 30, 0, 0, 0, 0},
    {1.0, 1899, 12, 31, 0, 0, 0, 0},
    {2.5, 1900, 1, 1, 12, 0, 0, 0},
    {-1.0, 1899, 12, 29, 0, 0, 0, 0},
    {-1.25, 1899, 12, 29, 6, 0, 0, 0},
    {-0.75, 1899, 12, 30, 18, 0, 0, 0},
    {-693593.0, 1, 1, 1, 0, 0, 0, 0},
    {2958465.0, 9999, 12, 31, 0, 0, 0, 0},
    {45000.0, 2023, 3, 15, 0, 0, 0, 0},
    {36526.5, 2000, 1, 1, 12, 0, 0, 0},  // 2000 is a leap year
    {36585.0, 2000, 2, 29, 0, 0, 0, 0},
    {45000.999999999, 2023, 3, 16, 0, 0, 0, 0},  // rounds to the millisecond first, like Delphi
};

TEST(DateTime, DecodeTable)
{
    for (const auto &c : kDates) {
        int y, m, d, h, n, s, z;
        Rtl::DecodeDate(c.Value, y, m, d);
        Rtl::DecodeTime(c.Value, h, n, s, z);
        // Comparing arrays checks the seven fields together, so one failure shows the complete
        // decoded date and time beside the value that produced it.
        EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{c.Y, c.M, c.D, c.H, c.N, c.S, c.Z})) << c.Value;
    }
}

TEST(DateTime, EncodeTable)
{
    // Whole day numbers are exact in a double, so dates are compared with EXPECT_EQ; the fractions
    // from EncodeTime get EXPECT_DOUBLE_EQ, which allows for rounding in the last bits.
    EXPECT_EQ(Rtl::EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(Rtl::EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(Rtl::EncodeDate(2023, 3, 15), 45000.0);
    EXPECT_EQ(Rtl::EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(Rtl::EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_DOUBLE_EQ(Rtl::EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(Rtl::EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);

    // Each row breaks one rule: 2023 has no February 29, months run from 1 to 12, years from 1 to
    // 9999, and April has 30 days.
    const int bad[][3] = {{2023, 2, 29}, {2023, 13, 1}, {2023, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2023, 4, 31}};
    for (const auto &b : bad) {
        try {
            Rtl::EncodeDate(b[0], b[1], b[2]);
            // Reached only when no exception came; it records the failure and lets the loop go on
            // to the next date.
            ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
        }
    }
    // Four rows put one field just past its limit (24 h, 60 min, 60 s, 1000 ms); the last has a
    // negative hour.
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto &b : badTimes)
        EXPECT_THROW(Rtl::EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
}

TEST(DateTime, DateOfTimeOfKeepTheDayOnNegativeValues)
{
    // The time comes back as a magnitude, so adding the two parts does not restore a negative
    // value: -1.25 splits into -1 and 0.25, whose sum is -0.75.
    const struct {
        double Value, Date, Time;
    } cases[] = {
        {45000.75, 45000.0, 0.75},
        {-1.25, -1.0, 0.25},
        {-0.5, 0.0, 0.5},
        {-2.0, -2.0, 0.0},
        {0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Rtl::DateOf(c.Value), c.Date) << c.Value;
        EXPECT_DOUBLE_EQ(Rtl::TimeOf(c.Value), c.Time) << c.Value;
    }
}

TEST(DateTime, QtConversions)
{
    // Zero and an invalid Qt value stand for each other, so midnight of 1899-12-30 reaches Qt as
    // no date at all.
    EXPECT_FALSE(Rtl::ToQDate(0).isValid());
    EXPECT_FALSE(Rtl::ToQDateTime(0).isValid());
    EXPECT_EQ(Rtl::FromQDate(QDate()), 0.0);
    EXPECT_EQ(Rtl::FromQDateTime(QDateTime()), 0.0);
    EXPECT_EQ(Rtl::FromQTime(QTime()), 0.0);

    // The time is cut off, not rounded: 45000.9 is still March 15.
    EXPECT_EQ(Rtl::ToQDate(45000.9), QDate(2023, 3, 15));
    EXPECT_EQ(Rtl::ToQDate(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(Rtl::ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime));
    EXPECT_EQ(Rtl::FromQDate(QDate(2023, 3, 15)), 45000.0);

    // Round trips through Qt keep milliseconds, on both sides of day zero.
    const QDateTime samples[] = {
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::LocalTime),
        QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime),
        QDateTime(QDate(1850, 7, 1), QTime(13, 14, 15, 16), Qt::LocalTime),
        QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 1), Qt::LocalTime),
    };
    for (const auto &dt : samples)
        EXPECT_EQ(Rtl::ToQDateTime(Rtl::FromQDateTime(dt)), dt) << dt.toString(Qt::ISODateWithMs).toStdString();
    // Relies on the order of the samples: the second is 1899-12-29 06:00.
    EXPECT_DOUBLE_EQ(Rtl::FromQDateTime(samples[1]), -1.25);
    EXPECT_DOUBLE_EQ(Rtl::FromQTime(QTime(18, 0)), 0.75);
}

TEST(DateTime, FirebirdDayZeroAndTicks)
{
    // Firebird counts days from 1858-11-17, which is 15018 days before day zero here. So 45000
    // becomes 60018, and -1.25 becomes -1 + 15018 = 15017.
    EXPECT_EQ(Rtl::ToIscDate(0), 15018);
    EXPECT_EQ(Rtl::FromIscDate(0), Rtl::EncodeDate(1858, 11, 17));
    EXPECT_EQ(Rtl::FromIscDate(15018), 0.0);
    EXPECT_EQ(Rtl::ToIscDate(Rtl::EncodeDate(2023, 3, 15)), 60018);
    EXPECT_EQ(Rtl::ToIscDate(-1.25), 15017);
    // Ticks are ten-thousandths of a second: 06:00 is 21600 s, hence 216000000.
    EXPECT_EQ(Rtl::ToIscTime(-1.25), 216000000u);

    const struct {
        uint32_t Ticks;
        int H, N, S, Z;
    } times[] = {
        {0, 0, 0, 0, 0},
        {12345, 0, 0, 1, 235},           // 1.2345 s rounds up to 1.235
        {12344, 0, 0, 1, 234},
        {863999990, 23, 59, 59, 999},
        {863999999, 23, 59, 59, 999},    // the last tick stays inside the day
        {432000000, 12, 0, 0, 0},
    };
    // Day 60018 must come back for every tick count, including 863999999, where rounding
    // 23:59:59.9999 to the millisecond would otherwise move to the next day.
    for (const auto &c : times) {
        const TDateTime dt = Rtl::FromIscTimestamp(60018, c.Ticks);
        int y, m, d, h, n, s, z;
        Rtl::DecodeDate(dt, y, m, d);
        Rtl::DecodeTime(dt, h, n, s, z);
        EXPECT_EQ(QDate(y, m, d), QDate(2023, 3, 15)) << c.Ticks;
        EXPECT_EQ((std::array{h, n, s, z}), (std::array{c.H, c.N, c.S, c.Z})) << c.Ticks;
        EXPECT_DOUBLE_EQ(Rtl::FromIscTime(c.Ticks), Rtl::TimeOf(dt));
        EXPECT_EQ(Rtl::ToIscDate(dt), 60018);
    }

    // Every millisecond of a day survives TDateTime -> ISC -> TDateTime, also before 1858.
    for (int32_t day : {60018, 0, -100, 15017}) {
        // Both ends of the day, the two sides of half a second, and noon. One millisecond is ten
        // ticks.
        for (int ms : {0, 1, 499, 500, 43200000, 86399998, 86399999}) {
            const TDateTime dt = Rtl::FromIscTimestamp(day, static_cast<uint32_t>(ms) * 10);
            EXPECT_EQ(Rtl::ToIscDate(dt), day) << day << " " << ms;
            EXPECT_EQ(Rtl::ToIscTime(dt), static_cast<uint32_t>(ms) * 10) << day << " " << ms;
        }
    }
}

TEST(DateTime, NowAndDate)
{
    const TDateTime today = Rtl::Date();
    EXPECT_EQ(today, Rtl::DateOf(today));
    EXPECT_EQ(Rtl::ToQDate(today), QDate::currentDate());
    const TDateTime now = Rtl::Now();
    EXPECT_GE(now, today);
    // The limit is two days, not one, because midnight may pass between the calls to Date and Now.
    EXPECT_LT(now, today + 2);
}

}  // namespace
