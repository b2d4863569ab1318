// The text file stream and the kernel's log against plain C++: a million doubles written and
// read through a held-open stream against std::to_chars / std::from_chars over buffered file
// I/O producing the same text, and log lines through LogMessage against fwrite of the same lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel.h"
#include "text_stream.h"
#include "utf16.h"

namespace {

constexpr int kValues = 1000000;

// The process id keeps concurrent runs from sharing files, and name separates the stream files
// from the plain ones.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("zo-bench-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// A deterministic value, so the written and read texts match run after run. For example, i = 1500
// gives 500 * 0.37 + 1.5 = 186.5.
double ValueAt(int i) { return (i % 1000) * 0.37 + i * 1e-3; }

void BM_StreamWriteDouble(benchmark::State& state) {
    const std::string path = TempPath("stream.txt");
    for (auto _ : state) {
        zo::zoTextStream* stream = zo::zoTextStream::Make();
        stream->Create(zo::Utf8ToUtf16(path).c_str(), 2);
        stream->Open();
        for (int i = 0; i < kValues; ++i) {
            // Each value is followed by a field break, just as the plain version appends a tab.
            stream->WriteDouble(ValueAt(i));
            stream->NewField();
        }
        stream->Close();
        stream->Release();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
// A fixed three iterations, each writing the whole million-value file.
BENCHMARK(BM_StreamWriteDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainWriteDouble(benchmark::State& state) {
    const std::string path = TempPath("plain.txt");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        char text[32];
        for (int i = 0; i < kValues; ++i) {
            // Six significant digits in general format, the same as %g. The 32-char buffer holds
            // the longest such text plus the tab.
            char* end = std::to_chars(text, text + sizeof text, ValueAt(i), std::chars_format::general, 6).ptr;
            *end++ = '\t';
            std::fwrite(text, 1, static_cast<size_t>(end - text), file);
        }
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainWriteDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads the file that BM_StreamWriteDouble wrote under this process id, so that benchmark must
// have run earlier in the same process.
void BM_StreamReadDouble(benchmark::State& state) {
    const std::string path = TempPath("stream.txt");
    double sum = 0;
    for (auto _ : state) {
        zo::zoTextStream* stream = zo::zoTextStream::Make();
        stream->Create(zo::Utf8ToUtf16(path).c_str(), 1);
        stream->Open();
        double value = 0;
        for (int i = 0; i < kValues; ++i) {
            stream->ReadDouble(&value);
            sum += value;
        }
        stream->Close();
        stream->Release();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StreamReadDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainReadDouble(benchmark::State& state) {
    const std::string path = TempPath("plain.txt");
    double sum = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::string token;
        for (int i = 0; i < kValues; ++i) {
            token.clear();
            // Skips separators first, then collects characters up to a tab, newline or end of
            // file.
            int c = std::getc(file);
            while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = std::getc(file);
            while (c != EOF && c != '\t' && c != '\n') {
                token.push_back(static_cast<char>(c));
                c = std::getc(file);
            }
            double value = 0;
            // An empty or unparsable token leaves value at 0.
            std::from_chars(token.data(), token.data() + token.size(), value);
            sum += value;
        }
        std::fclose(file);
    }
    // The sum is used only after the loop, so no read inside it can be optimised away.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainReadDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

const char16_t* const kMessage = u"Calc: step 17 of 250 done, residual below the limit";

void BM_KernelLogMessage(benchmark::State& state) {
    const std::string path = TempPath("kernel.log");
    zo::ZoKernel* kernel = zo::ZoKernel::Make();
    kernel->OpenLogFile(zo::Utf8ToUtf16(path).c_str());
    // Only the LogMessage call is timed. The flush happens once after the loop.
    for (auto _ : state) kernel->LogMessage(nullptr, kMessage);
    kernel->FlushLog();
    kernel->Release();
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelLogMessage);

void BM_PlainLogFwrite(benchmark::State& state) {
    const std::string path = TempPath("plain.log");
    std::FILE* file = std::fopen(path.c_str(), "ab");
    // The line is built once outside the loop, a "Message:" prefix plus UTF-8 text and CRLF, so
    // only fwrite is timed.
    const std::string line = "Message:" + zo::Utf16ToUtf8(kMessage) + "\r\n";
    for (auto _ : state) std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLogFwrite);

}  // namespace

BENCHMARK_MAIN();
