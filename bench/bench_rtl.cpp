// Runtime conversions on the hot paths: grid cells (FormatFloat, FloatToStr, dates), database text
// (CP1252 both ways), configuration reads (a TIniFile read opens and parses the file each time).
#include "Rtl.Cp1252.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_FormatFloat(benchmark::State &state)
{
    const QString mask = QStringLiteral("#,###,##0.00 %;;#");
    // The value moves on by 0.01 at each pass (1234.567, 1234.577), so the same number is not
    // formatted over and over.
    double v = 1234.567;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rtl::FormatFloat(mask, v));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatFloat);

static void BM_FormatCurr(benchmark::State &state)
{
    const QString mask = QStringLiteral("R$ ###,##0.00");
    int64_t raw = 12345678;
    for (auto _ : state) benchmark::DoNotOptimize(Rtl::FormatCurr(mask, Currency::FromRaw(raw++)));
}
BENCHMARK(BM_FormatCurr);

static void BM_FloatToStr(benchmark::State &state)
{
    // A third has no finite decimal form, so there are many digits to produce; adding 1.5 keeps a
    // fraction at each pass (0.33, 1.83, 3.33).
    double v = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rtl::FloatToStr(v));
        v += 1.5;
    }
}
BENCHMARK(BM_FloatToStr);

static void BM_StrToFloat(benchmark::State &state)
{
    const QString s = QStringLiteral("123456,789");
    for (auto _ : state) benchmark::DoNotOptimize(Rtl::StrToFloat(s));
}
BENCHMARK(BM_StrToFloat);

static void BM_FormatDateTime(benchmark::State &state)
{
    const QString pattern = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    // Day 45000 at noon. A step of 0.001 day is 86.4 seconds, so the time part of the text changes
    // from one pass to the next.
    TDateTime dt = 45000.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rtl::FormatDateTime(pattern, dt));
        dt += 0.001;
    }
}
BENCHMARK(BM_FormatDateTime);

static void BM_Cp1252RoundTrip(benchmark::State &state)
{
    // The phrase has 41 characters and is repeated range / 40 times: 40 gives one copy, 4000 gives
    // 100 copies, or 4,100 characters. Its dash and curly quotes sit in the 0x80-0x9F range, where
    // CP1252 differs from Latin-1.
    const QString text = QString(QStringLiteral("Pastilha de freio dianteira – Ação “ABC” ")).repeated(state.range(0) / 40);
    for (auto _ : state) benchmark::DoNotOptimize(Rtl::FromCp1252(Rtl::ToCp1252(text)));
    // Characters equal CP1252 bytes here, as each one in the phrase takes a single byte.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Cp1252RoundTrip)->Arg(40)->Arg(4000);

static void BM_IniReadString(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CONFIG.INI"));
    QByteArray bytes;
    // Five sections of ten keys; the loop below asks for the last key of the last section, with
    // the other 49 entries ahead of it.
    for (int s = 0; s < 5; ++s) {
        bytes += "[Secao" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 10; ++k) bytes += "Chave" + QByteArray::number(k) + "=valor " + QByteArray::number(k) + "\r\n";
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closing flushes the buffered bytes, so the reads below find the whole file on disk.
    f.close();
    const TIniFile ini(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Secao4"), QStringLiteral("Chave9"), QString()));
}
BENCHMARK(BM_IniReadString);

static void BM_IniWriteString(benchmark::State &state)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("CONFIG.INI")));
    for (int k = 0; k < 20; ++k) ini.WriteInteger(QStringLiteral("Geral"), QStringLiteral("Chave%1").arg(k), k);
    int i = 0;
    // The counter makes every write change the stored value: 5 becomes 0, then 1, then 2.
    for (auto _ : state) ini.WriteInteger(QStringLiteral("Geral"), QStringLiteral("Chave5"), i++);
}
BENCHMARK(BM_IniWriteString);

BENCHMARK_MAIN();
