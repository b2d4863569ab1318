// The component base's reference counting and the tracked allocator, each beside the plain
// operation it adds to.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "component.h"
#include "tracked_memory.h"

namespace {

// Only QueryInterface and ClassId are written here, so the timed AddRef and Release are those of
// zoComponentObject.
class BenchComponent final : public zo::zoComponentObject<IzoComponent> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IzoComponent) return zo::Answer(static_cast<IzoComponent*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    const CLSID& ClassId() const override { return CLSID_ZoCell; }
};

void AddRefRelease_Component(benchmark::State& state) {
    IzoComponent* component = nullptr;
    zo::CreateComponent<BenchComponent>(IID_IzoComponent, reinterpret_cast<void**>(&component));
    // The volatile pointer stops the compiler from seeing the object, so each AddRef and Release
    // is a real virtual call.
    IUnknown* volatile itf = component;
    for (auto _ : state) {
        itf->AddRef();
        itf->Release();
    }
    component->Release();
}
BENCHMARK(AddRefRelease_Component);

void AddRefRelease_Baseline_Atomic(benchmark::State& state) {
    std::atomic<int32_t> count{1};
    for (auto _ : state) {
        count.fetch_add(1, std::memory_order_relaxed);
        // A relaxed increment followed by an acquire-release decrement is the order of memory
        // operations a reference count usually needs.
        benchmark::DoNotOptimize(count.fetch_sub(1, std::memory_order_acq_rel));
    }
}
BENCHMARK(AddRefRelease_Baseline_Atomic);

void Alloc64_Tracked(benchmark::State& state) {
    for (auto _ : state) {
        void* block = zo::TrackedAlloc(64);
        benchmark::DoNotOptimize(block);
        zo::TrackedFree(block);
    }
}
BENCHMARK(Alloc64_Tracked);

// This is the same loop as Alloc64_Tracked, but with a zo::UncountedScope alive for its whole
// length.
void Alloc64_Tracked_Uncounted(benchmark::State& state) {
    zo::UncountedScope uncounted;
    for (auto _ : state) {
        void* block = zo::TrackedAlloc(64);
        benchmark::DoNotOptimize(block);
        zo::TrackedFree(block);
    }
}
BENCHMARK(Alloc64_Tracked_Uncounted);

// Plain malloc at 80 bytes sits beside the 64-byte baseline, so the effect of request size alone
// can be read off without any tracking.
void Alloc80_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(80);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(Alloc80_Malloc);

void Alloc64_Baseline_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(64);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(Alloc64_Baseline_Malloc);

}  // namespace

BENCHMARK_MAIN();
