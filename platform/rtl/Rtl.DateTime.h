#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day. 0 means "not set".
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

using TDateTime = double;

namespace Rtl {

TDateTime EncodeDate(int year, int month, int day);          // EConvertError on an invalid date
TDateTime EncodeTime(int hour, int min, int sec, int msec);  // EConvertError on an invalid time
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
TDateTime DateOf(TDateTime dt);  // the day, truncated towards zero (-1.25 gives -1)
TDateTime TimeOf(TDateTime dt);
TDateTime Now();
TDateTime Date();

QDate ToQDate(TDateTime dt);           // invalid QDate for 0
QDateTime ToQDateTime(TDateTime dt);   // local time spec, invalid for 0
TDateTime FromQDate(const QDate &d);   // 0 for an invalid date
TDateTime FromQDateTime(const QDateTime &dt);
TDateTime FromQTime(const QTime &t);

// Firebird: ISC_DATE counts days since 1858-11-17 (TDateTime 0 is ISC_DATE 15018), ISC_TIME counts
// 1/10000 s since midnight. A TDateTime carries milliseconds: going in, the tenths of a millisecond are
// rounded, but never past 23:59:59.999 into the next day. Before 1899-12-30 the date is the truncated
// day and the time the fraction's magnitude, as DecodeDate/DecodeTime read it (-1.25 is 1899-12-29 06:00).
int32_t ToIscDate(TDateTime dt);
uint32_t ToIscTime(TDateTime dt);
TDateTime FromIscDate(int32_t d);
TDateTime FromIscTime(uint32_t t);
TDateTime FromIscTimestamp(int32_t d, uint32_t t);

}  // namespace Rtl
