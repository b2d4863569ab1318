// The text core against the C library: formatting into char16_t against snprintf into char,
// and code page 1251 encoding against iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "codepage1251.h"
#include "text_format.h"

namespace {

void BM_FormatLong(benchmark::State& state) {
    char16_t buffer[64];
    int value = 0;
    for (auto _ : state) {
        // Only the returned value is kept live. ClobberMemory below makes the writes into buffer
        // count as observable.
        benchmark::DoNotOptimize(zo::Format(buffer, 64, u"%d", value));
        value += 7919;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatLong);

void BM_SnprintfLong(benchmark::State& state) {
    char buffer[64];
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, 64, "%d", value));
        value += 7919;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfLong);

// Values like those of a matrix: short decimals, large and small magnitudes.
const double kDoubles[] = {0.5, 1e10, 1e-5, 123456789.0, 100.0, 3.14159265358979, -2.75, 42.0,
                           6.02214076e23, 0.1, 1234.5678, -0.001};

void BM_FormatDouble(benchmark::State& state) {
    char16_t buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zo::Format(buffer, 64, u"%lg", kDoubles[i]));
        // Cycles through the twelve sample values in turn.
        i = (i + 1) % std::size(kDoubles);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatDouble);

void BM_SnprintfDouble(benchmark::State& state) {
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, 64, "%lg", kDoubles[i]));
        i = (i + 1) % std::size(kDoubles);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SnprintfDouble);

// 1 MB of UTF-16: Russian words, Latin words, digits and punctuation, as in the server's files.
std::u16string MixedText() {
    const std::u16string pieces[] = {u"Матрица ", u"zoList ", u"значение\t", u"12.5e+03 ", u"Ёлка ",
                                     u"sparse ", u"№7, ", u"«строка» ", u"row\n", u"щука "};
    std::u16string text;
    size_t i = 0;
    while (text.size() < 512 * 1024) text += pieces[i++ % std::size(pieces)];
    text.resize(512 * 1024);  // 1 MB of UTF-16
    return text;
}

void BM_EncodeCp1251(benchmark::State& state) {
    const std::u16string text = MixedText();
    std::string out;
    for (auto _ : state) {
        // out is reused across iterations.
        benchmark::DoNotOptimize(zo::EncodeCp1251(text, out));
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts input bytes, two per UTF-16 unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_EncodeCp1251);

void BM_IconvCp1251(benchmark::State& state) {
    const std::u16string text = MixedText();
    // One output byte per input unit, since CP1251 writes each character it encodes as a single
    // byte.
    std::string out(text.size(), '\0');
    iconv_t cd = iconv_open("CP1251", "UTF-16LE");
    // iconv_open signals failure with (iconv_t)-1.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        size_t inLeft = text.size() * 2;
        char* o = out.data();
        size_t outLeft = out.size();
        // A call with all null arguments resets the conversion state, so each iteration starts
        // fresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances in, inLeft, o and outLeft, which is why they are set again at the top of
        // every iteration.
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_IconvCp1251);

}  // namespace

BENCHMARK_MAIN();
