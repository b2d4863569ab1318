// Shared matrices beside what they stand for: connecting to a large area against a small
// one (no copy: the same time), a consumer reading every element against a local matrix,
// and the block heap against malloc and free.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "double_matrix.h"
#include "shared_area.h"
#include "utf16.h"

namespace {


// Deleter that hands the matrix back through Release instead of delete. It skips a null pointer
// because NewDoubleMatrix does not check whether creation succeeded, so the pointer it returns may
// be null.
struct ReleaseMatrix {
    void operator()(IzoMatrix* m) const {
        if (m) m->Release();
    }
};
using Matrix = std::unique_ptr<IzoMatrix, ReleaseMatrix>;

Matrix NewDoubleMatrix() {
    IzoMatrix* m = nullptr;
    // m starts null and the creation result is ignored, so a failed creation shows up as an empty
    // Matrix.
    zo::CreateDoubleMatrix(IID_IzoMatrix, reinterpret_cast<void**>(&m));
    return Matrix(m);
}

// A two-dimensional index with both entries n. It serves as an n x n shape, and Square(0) serves
// as the cursor at (0, 0) that the loops move along.
zoIndex Square(int32_t n) {
    zoIndex index{};
    index.count = 2;
    index.values[0] = index.values[1] = n;
    return index;
}

std::u16string BenchName(int32_t n) {
    // The process id keeps the shared object names of separate benchmark processes apart. n keeps
    // the sizes apart, and -1 names the heap benchmark's area.
    return zo::Utf8ToUtf16("zobench." + std::to_string(getpid()) + "." + std::to_string(n));
}

// The producers' matrices, kept from one run of a benchmark to the next; released (and
// their names removed) before the program ends.
std::map<int32_t, Matrix>& Producers() {
    // A function-local static, so the map is built on first use and outlives every benchmark run
    // until main clears it.
    static std::map<int32_t, Matrix> producers;
    return producers;
}

// A producer's n x n matrix, filled.
IzoMatrix* Producer(int32_t n) {
    std::map<int32_t, Matrix>& producers = Producers();
    // count is checked first because operator[] on a missing key would insert an empty Matrix.
    if (producers.count(n)) return producers[n].get();
    Matrix m = NewDoubleMatrix();
    const zoIndex shape = Square(n);
    const std::u16string name = BenchName(n);
    // The area holds 8 bytes per double plus 1 << 17 bytes more. For n = 1000 that is 8,000,000 +
    // 131,072 = 8,131,072 bytes. On failure nothing is stored, so the next call tries again.
    if (m->CreateShared(&shape, name.c_str(), n * n * 8 + (1 << 17)) != S_OK) return nullptr;
    zoIndex at = Square(0);
    // Each element gets its row plus its column, so (2, 3) holds 5.
    for (at.values[0] = 0; at.values[0] < n; ++at.values[0])
        for (at.values[1] = 0; at.values[1] < n; ++at.values[1]) m->SetAsDouble(&at, at.values[0] + at.values[1]);
    // The map takes ownership, and the raw pointer returned stays valid until Producers() is
    // cleared.
    return (producers[n] = std::move(m)).get();
}

void Connect_SharedMatrix(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    // The producer is made before the timed loop, so only the consumer's connection is measured,
    // never the producer's creation or filling.
    if (!Producer(n)) return state.SkipWithError("the producer cannot share its matrix");
    const zoIndex shape = Square(n);
    const std::u16string name = BenchName(n);
    for (auto _ : state) {
        // The consumer is made and released inside the loop, so each iteration times both
        // connecting and letting go.
        Matrix consumer = NewDoubleMatrix();
        // Size 0 with the producer's shape and name. Success here is what the benchmark counts as
        // a connection to the existing area.
        if (consumer->CreateShared(&shape, name.c_str(), 0) != S_OK) return state.SkipWithError("no connection");
        benchmark::DoNotOptimize(consumer.get());
    }
}
// 10 and 1000 compare an area of 800 element bytes with one of 8,000,000.
BENCHMARK(Connect_SharedMatrix)->Arg(10)->Arg(1000);

// What connecting costs at the least: opening and mapping the same object.
void Connect_Baseline_ShmOpenMmap(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    std::string object;
    // The same name as the producer, turned into the system object name. The object exists once
    // Connect_SharedMatrix has made that producer, which runs earlier in registration order.
    zo::SharedObjectName(BenchName(n).c_str(), object);
    for (auto _ : state) {
        const int fd = shm_open(object.c_str(), O_RDONLY, 0);
        // Seeking to the end gives the object's size, so the whole area is mapped.
        const off_t size = lseek(fd, 0, SEEK_END);
        void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
        benchmark::DoNotOptimize(view);
        munmap(view, static_cast<size_t>(size));
        close(fd);
    }
}
BENCHMARK(Connect_Baseline_ShmOpenMmap)->Arg(10)->Arg(1000);

// Reads the top-left n x n elements one call at a time and returns their sum, so the compiler
// cannot drop the reads.
double ReadAll(IzoMatrix* m, int32_t n) {
    double sum = 0;
    zoIndex at = Square(0);
    for (at.values[0] = 0; at.values[0] < n; ++at.values[0])
        for (at.values[1] = 0; at.values[1] < n; ++at.values[1]) {
            double v = 0;
            m->GetAsDouble(&at, &v);
            sum += v;
        }
    return sum;
}

void ReadAll_SharedConsumer(benchmark::State& state) {
    constexpr int32_t n = 1000;
    Matrix consumer = NewDoubleMatrix();
    // Uses the 1001 x 1001 producer, a separate object from the 1000 one of the connect benchmark.
    // Only its top-left 1000 x 1000 elements are read.
    const zoIndex shape = Square(n + 1);
    const std::u16string name = BenchName(n + 1);
    if (!Producer(n + 1) || consumer->CreateShared(&shape, name.c_str(), 0) != S_OK)
        return state.SkipWithError("no connection");
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(consumer.get(), n));
    // Each iteration reads 1000 * 1000 = 1,000,000 elements.
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(ReadAll_SharedConsumer)->Unit(benchmark::kMillisecond);

void ReadAll_Baseline_LocalMatrix(benchmark::State& state) {
    constexpr int32_t n = 1000;
    Matrix local = NewDoubleMatrix();
    const zoIndex shape = Square(n + 1);
    // Same 1001 shape as the consumer, so both benchmarks read the same index range.
    local->Create(&shape);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(local.get(), n));
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(ReadAll_Baseline_LocalMatrix)->Unit(benchmark::kMillisecond);

// 1,000,000 allocations and frees of mixed small sizes, with 1024 blocks live at a time.
constexpr int kOperations = 1'000'000;
constexpr int kLive = 1024;

const std::vector<size_t>& Sizes() {
    // Built once by an immediately called lambda. Seed 7 gives every run and both heap benchmarks
    // the same sequence.
    static const std::vector<size_t> sizes = [] {
        std::mt19937 random(7);
        std::vector<size_t> s(kOperations);
        // random() % 249 lies in 0..248, so each size lies in 8..256 bytes.
        for (size_t& n : s) n = 8 + random() % 249;
        return s;
    }();
    return sizes;
}

template <class Alloc, class Free>
void Churn(Alloc alloc, Free release) {
    // Every slot starts null, so the first release of each slot is handed nullptr.
    std::vector<void*> live(kLive, nullptr);
    const std::vector<size_t>& sizes = Sizes();
    for (int i = 0; i < kOperations; ++i) {
        // 7919 and 1024 share no factor, so i * 7919 % 1024 visits all 1024 slots in a scattered
        // order. For example, i = 1 gives slot 751.
        void*& slot = live[static_cast<size_t>(i) * 7919 % kLive];
        // The slot's old block is freed before the new one is stored, which keeps at most kLive
        // blocks live.
        release(slot);
        slot = alloc(sizes[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(slot);
    }
    // Frees the survivors, so each run ends with no block live.
    for (void* p : live) release(p);
}

void Heap_BlockHeap(benchmark::State& state) {
    zo::zoSharedArea area;
    const std::u16string name = BenchName(-1);
    // A 64 MiB area (64 << 20 bytes).
    area.Create(name.c_str(), 64 << 20, 65536);
    if (area.TakeError() != S_OK) return state.SkipWithError("no shared area");
    zo::CzoBlockHeap& heap = *area.Heap();
    zo::UncountedScope uncounted;  // like malloc, no statistics
    for (auto _ : state) Churn([&](size_t n) { return heap.Alloc(n); }, [&](void* p) { heap.Free(p); });
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(Heap_BlockHeap)->Unit(benchmark::kMillisecond);

void Heap_Baseline_Malloc(benchmark::State& state) {
    // The same size sequence and slot order as the block heap, so only the allocator differs.
    for (auto _ : state) Churn([](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(Heap_Baseline_Malloc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases every producer matrix explicitly once the benchmarks are done, rather than leaving
    // it to static destruction.
    Producers().clear();
    return 0;
}
