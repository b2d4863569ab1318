// Matrix element access, streaming and iterators against plain C++ baselines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "double_matrix.h"
#include "text_stream.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {
namespace {

// Square matrices are 1000 by 1000, which gives 1,000,000 elements per pass.
constexpr int32_t kSide = 1000;

// This deleter makes unique_ptr call Release instead of delete on interface pointers.
struct ComRelease {
    void operator()(IUnknown* itf) const { itf->Release(); }
};
using MatrixPtr = std::unique_ptr<IzoMatrix, ComRelease>;

MatrixPtr MakeSquare(bool halfEmpty) {
    IzoMatrix* raw = nullptr;
    CreateComponent<ZoDoubleMatrix>(IID_IzoMatrix, reinterpret_cast<void**>(&raw));
    MatrixPtr m(raw);
    const zoIndex sizes{2, {kSide, kSide}};
    m->Create(&sizes);
    zoIndex at{2, {}};
    // Element (r, c) holds r * 0.001 + c, so (3, 7) holds 7.003. With halfEmpty set, only cells
    // where r + c is even are written, which leaves a checkerboard with (0, 1) unset.
    for (at.values[0] = 0; at.values[0] < kSide; ++at.values[0])
        for (at.values[1] = 0; at.values[1] < kSide; ++at.values[1])
            if (!halfEmpty || (at.values[0] + at.values[1]) % 2 == 0)
                m->SetAsDouble(&at, at.values[0] * 0.001 + at.values[1]);
    return m;
}

// The baseline's one virtual call per element.
struct VectorAccess {
    virtual ~VectorAccess() = default;
    virtual double Get(int32_t row, int32_t column) const = 0;
    virtual void Set(int32_t row, int32_t column, double value) = 0;
};
struct VectorMatrix final : VectorAccess {
    std::vector<double> values = std::vector<double>(size_t{kSide} * kSide, 1.5);
    // Kept out of line, as a call across an interface is.
    [[gnu::noinline]] double Get(int32_t row, int32_t column) const override {
        return values[size_t(row) * kSide + column];
    }
    [[gnu::noinline]] void Set(int32_t row, int32_t column, double value) override {
        values[size_t(row) * kSide + column] = value;
    }
};

void BM_MatrixGetSet(benchmark::State& state) {
    MatrixPtr m = MakeSquare(false);
    IzoMatrix* matrix = m.get();
    // DoNotOptimize hides the pointer's origin, so the calls cannot be resolved to ZoDoubleMatrix
    // at compile time.
    benchmark::DoNotOptimize(matrix);
    for (auto _ : state) {
        zoIndex at{2, {}};
        for (at.values[0] = 0; at.values[0] < kSide; ++at.values[0])
            for (at.values[1] = 0; at.values[1] < kSide; ++at.values[1]) {
                double value;
                matrix->GetAsDouble(&at, &value);
                matrix->SetAsDouble(&at, value + 1);
            }
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_VectorGetSet(benchmark::State& state) {
    auto owned = std::make_unique<VectorMatrix>();
    VectorAccess* access = owned.get();
    benchmark::DoNotOptimize(access);
    for (auto _ : state) {
        for (int32_t r = 0; r < kSide; ++r)
            for (int32_t c = 0; c < kSide; ++c) access->Set(r, c, access->Get(r, c) + 1);
        // ClobberMemory forces the stores to count as visible, so the +1 writes cannot be
        // discarded as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// The process id and suffix keep each format's file, and each concurrent run, separate.
std::string TempPath(const char* name) { return "/tmp/zo_bench_matrix_" + std::to_string(getpid()) + name; }

using StreamPtr = std::unique_ptr<IzoFileStream, ComRelease>;
// The text flag chooses between the text and binary stream, and both are opened through the same
// IzoFileStream calls.
StreamPtr OpenStream(bool text, const std::string& path, int32_t mode) {
    IzoFileStream* stream = nullptr;
    if (text) zoTextStream::CreateInstance(IID_IzoFileStream, reinterpret_cast<void**>(&stream));
    else CreateBinaryFileStream(IID_IzoFileStream, reinterpret_cast<void**>(&stream));
    stream->Create(Utf8ToUtf16(path).c_str(), mode);
    return StreamPtr(stream);
}

void SaveAndLoad(benchmark::State& state, bool text) {
    MatrixPtr m = MakeSquare(false);
    const std::string path = TempPath(text ? ".txt" : ".bin");
    for (auto _ : state) {
        {
            StreamPtr out = OpenStream(text, path, 2);
            if (FAILED(out->WriteComponent(m.get()))) state.SkipWithError("write failed");
        }
        StreamPtr in = OpenStream(text, path, 1);
        // The matrix m itself is passed as the component to read into.
        IzoComponent* into = m.get();
        if (FAILED(in->ReadComponent(&into))) state.SkipWithError("read failed");
    }
    std::remove(path.c_str());
}

void BM_MatrixBinarySaveLoad(benchmark::State& state) { SaveAndLoad(state, false); }
void BM_MatrixTextSaveLoad(benchmark::State& state) { SaveAndLoad(state, true); }

void BM_FwriteFread(benchmark::State& state) {
    std::vector<double> values(size_t{kSide} * kSide, 1.5);
    const std::string path = TempPath(".raw");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(values.data(), sizeof(double), values.size(), out);
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        if (std::fread(values.data(), sizeof(double), values.size(), in) != values.size()) state.SkipWithError("short");
        std::fclose(in);
    }
    std::remove(path.c_str());
}

// Text with to_chars and from_chars through buffered stdio, a row per line.
void BM_CharconvText(benchmark::State& state) {
    std::vector<double> values(size_t{kSide} * kSide);
    // The values match MakeSquare's: i = 1003 gives row 1 and column 3, so the value is 3.001.
    for (size_t i = 0; i < values.size(); ++i) values[i] = (i / kSide) * 0.001 + i % kSide;
    const std::string path = TempPath(".chars");
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        char buffer[64];
        for (size_t i = 0; i < values.size(); ++i) {
            char* end = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 6).ptr;
            *end++ = (i + 1) % kSide ? '\t' : '\n';
            std::fwrite(buffer, 1, size_t(end - buffer), out);
        }
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        std::string text;
        char chunk[65536];
        // The whole file is read in 64 KiB chunks before any parsing starts.
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
        std::fclose(in);
        const char* p = text.data();
        const char* end = p + text.size();
        for (double& value : values) {
            p = std::from_chars(p, end, value).ptr;
            // Each parse is followed by skipping the one tab or newline that follows the number.
            if (p < end) ++p;
        }
        benchmark::DoNotOptimize(values.data());
    }
    std::remove(path.c_str());
}

void BM_MatrixIteratorWalk(benchmark::State& state) {
    MatrixPtr m = MakeSquare(true);
    int32_t iterator = 0;
    // The iterator is a handle owned by the matrix and must be freed with DeleteIter. FirstIter
    // and NextIter get the address of the index pointer and continue only while they return S_OK.
    m->CreateIter(&iterator);
    zoIndex buffer{};
    zoIndex* index = &buffer;
    int64_t found = 0;
    for (auto _ : state) {
        for (HRESULT hr = m->FirstIter(iterator, &index); hr == S_OK; hr = m->NextIter(iterator, &index)) ++found;
    }
    m->DeleteIter(iterator);
    benchmark::DoNotOptimize(found);
    // All 1,000,000 positions are counted as items, even though only half are set, so the rate
    // compares directly with the full scan below.
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_ScanSkippingEmpty(benchmark::State& state) {
    std::vector<double> values(size_t{kSide} * kSide);
    // Cells where row + column is odd get every byte set to 0xFF, and the rest hold 1.0, giving
    // the same checkerboard as MakeSquare(true).
    for (size_t i = 0; i < values.size(); ++i)
        if ((i / kSide + i % kSide) % 2) std::memset(&values[i], 0xFF, sizeof(double));
        else values[i] = 1.0;
    int32_t index[2];
    int64_t found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (IsEmptyElement(values[i])) continue;
            index[0] = int32_t(i / kSide);
            index[1] = int32_t(i % kSide);
            benchmark::DoNotOptimize(index);
            ++found;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// What a dense double matrix of N elements costs beyond its 8N bytes of elements.
void BM_MatrixMemory(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    int64_t overhead = 0;
    for (auto _ : state) {
        // The overhead is read from the tracked allocator's running total around one creation.
        // Only the last iteration's figure is reported.
        const int32_t before = g_memoryStats.bytesInUse.load();
        IzoMatrix* raw = nullptr;
        CreateComponent<ZoDoubleMatrix>(IID_IzoMatrix, reinterpret_cast<void**>(&raw));
        const zoIndex sizes{1, {n}};
        raw->Create(&sizes);
        // Subtracting 8 bytes per element leaves what the matrix costs beyond its elements. For n
        // = 1000, that removes 8000 bytes.
        overhead = g_memoryStats.bytesInUse.load() - before - int64_t{8} * n;
        raw->Release();
    }
    state.counters["overhead_bytes"] = static_cast<double>(overhead);
}

BENCHMARK(BM_MatrixGetSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorGetSet)->Unit(benchmark::kMillisecond);
// The file benchmarks report wall time, so waiting on the file system counts too.
BENCHMARK(BM_MatrixBinarySaveLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FwriteFread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixTextSaveLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CharconvText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixIteratorWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSkippingEmpty)->Unit(benchmark::kMillisecond);
// The three sizes, from 10 to 1,000,000, show whether the overhead is fixed or grows with the
// element count.
BENCHMARK(BM_MatrixMemory)->Arg(10)->Arg(1000)->Arg(1000000);

}  // namespace
}  // namespace zo

BENCHMARK_MAIN();
