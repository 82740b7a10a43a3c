// TSharedString and FormatString against the standard library doing the same work.
#include "core/base/formatstring.h"
#include "core/base/sharedstring.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace TS50;

namespace
{
// 990 + 10 = 1000 characters, with the needle at index 990, so a search from the front has to pass
// all the filler first.
const std::string kLong = std::string(990, 'a') + "needle-end";

// The copy is made and destroyed inside the loop, so both costs are counted; DoNotOptimize stops
// the compiler from removing an unused copy.
void BM_CopySharedString(benchmark::State& state)
{
    const TSharedString source(kLong.c_str());
    for (auto _ : state)
    {
        TSharedString copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySharedString);

// At 1000 characters the text is far beyond any small-string buffer, so each copy allocates and
// moves the bytes.
void BM_CopyStdString(benchmark::State& state)
{
    const std::string source(kLong);
    for (auto _ : state)
    {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStdString);

// 100 appends of a 10-byte piece.
void BM_AppendSharedString(benchmark::State& state)
{
    const TSharedString piece("0123456789");
    for (auto _ : state)
    {
        // Starts empty in each iteration, so the cost of growing the buffer is part of the result.
        TSharedString text;
        for (int k = 0; k < 100; ++k)
            text.Append(piece);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AppendSharedString);

void BM_AppendSharedStringReserved(benchmark::State& state)
{
    const TSharedString piece("0123456789");
    for (auto _ : state)
    {
        TSharedString text;
        // 100 appends of 10 bytes come to 1000, so the requested capacity covers the whole text
        // before the first append.
        text.EnsureCapacity(1001);
        for (int k = 0; k < 100; ++k)
            text.Append(piece);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AppendSharedStringReserved);

// Reserves nothing, which makes it the counterpart of the unreserved TSharedString run.
void BM_AppendStdString(benchmark::State& state)
{
    const std::string piece("0123456789");
    for (auto _ : state)
    {
        std::string text;
        for (int k = 0; k < 100; ++k)
            text += piece;
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_AppendStdString);

void BM_FindSharedString(benchmark::State& state)
{
    const TSharedString text(kLong.c_str());
    // Built outside the loop, so the search alone is timed.
    const TSharedString needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Find(needle));
}
BENCHMARK(BM_FindSharedString);

void BM_FindStdString(benchmark::State& state)
{
    const std::string text(kLong);
    const std::string needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find(needle));
}
BENCHMARK(BM_FindStdString);

// Reading every character in order: the cached position makes each step one character of work.
void BM_IndexedAccessSharedString(benchmark::State& state)
{
    const TSharedString text(kLong.c_str());
    // Read once before timing, so the loop measures CharAt and not Length.
    const int length = text.Length();
    for (auto _ : state)
    {
        unsigned sum = 0;
        for (int i = 0; i < length; ++i)
            sum += text.CharAt(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IndexedAccessSharedString);

void BM_IndexedAccessStdString(benchmark::State& state)
{
    const std::string text(kLong);
    const int length = static_cast<int>(text.size());
    for (auto _ : state)
    {
        unsigned sum = 0;
        // The cast keeps bytes above 127 from being added as negative numbers where char is
        // signed.
        for (int i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IndexedAccessStdString);

void BM_FormatString(benchmark::State& state)
{
    for (auto _ : state)
    {
        TSharedString line = FormatString("animal_%d_collar_%d %s=%f", 3, 12, "scale", 1.5f);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FormatString);

void BM_Snprintf(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The result, "animal_3_collar_12 scale=1.500000", has 33 characters, so 128 bytes hold it
        // without truncation.
        char line[128];
        std::snprintf(line, sizeof line, "animal_%d_collar_%d %s=%f", 3, 12, "scale", 1.5);
        // Copied into a std::string so that this side, too, ends with a string object and not a
        // bare stack buffer.
        std::string text(line);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Snprintf);
} // namespace
