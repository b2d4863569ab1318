// Cells, lists and the binary file stream, each beside the plain operation it stands for:
// block transfers against fwrite and fread, a cell's value through its interface against a
// plain struct behind a virtual call, activation by class identifier against the factory.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "cell.h"
#include "list.h"

namespace {

// Each transfer moves 64 MiB (67,108,864 bytes), and the throughput figures are derived from this
// size.
constexpr size_t kBlockBytes = 64u << 20;

// The process id keeps simultaneous runs from sharing files, and `what` keeps each benchmark's
// file apart from the others.
std::filesystem::path TempFile(const char* what) {
    return std::filesystem::temp_directory_path() / ("zo-bench-" + std::to_string(getpid()) + "-" + what);
}

// Each byte is widened to one UTF-16 unit without decoding, so the name matches the path only
// while the temporary directory's path is plain ASCII.
std::u16string Name16(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// The block is built on the first call and then shared by every benchmark. The low byte of i * 131
// gives a varied pattern: for i = 2, 262 is stored as 6.
const std::vector<uint8_t>& Block() {
    static const std::vector<uint8_t> block = [] {
        std::vector<uint8_t> bytes(kBlockBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131);
        return bytes;
    }();
    return block;
}

// Each caller releases the returned stream once, after its timing loop.
IzoFileStream* NewStream() {
    IzoFileStream* stream = nullptr;
    zo::CreateBinaryFileStream(IID_IzoFileStream, reinterpret_cast<void**>(&stream));
    return stream;
}

void WriteBlock_BinaryStream(benchmark::State& state) {
    const auto path = TempFile("write");
    const std::u16string name = Name16(path);
    IzoFileStream* stream = NewStream();
    for (auto _ : state) {
        // Create runs on every timed pass, so each write pays for opening the file, like the fopen
        // in the baseline below.
        stream->Create(name.c_str(), 2);
        benchmark::DoNotOptimize(stream->WriteBlock(static_cast<int32_t>(kBlockBytes), Block().data()));
    }
    stream->Release();
    std::filesystem::remove(path);
    // The rate is iterations times the 64 MiB block.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(WriteBlock_BinaryStream)->Unit(benchmark::kMillisecond);

void WriteBlock_Baseline_Fwrite(benchmark::State& state) {
    const auto path = TempFile("fwrite");
    for (auto _ : state) {
        // The file is opened and closed inside the loop so the baseline pays the same per-pass
        // open cost as the stream.
        FILE* file = std::fopen(path.c_str(), "wb");
        benchmark::DoNotOptimize(std::fwrite(Block().data(), 1, kBlockBytes, file));
        std::fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(WriteBlock_Baseline_Fwrite)->Unit(benchmark::kMillisecond);

void ReadBlock_BinaryStream(benchmark::State& state) {
    const auto path = TempFile("read");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(Block().data(), 1, kBlockBytes, file);
        std::fclose(file);
    }
    const std::u16string name = Name16(path);
    IzoFileStream* stream = NewStream();
    std::vector<uint8_t> into(kBlockBytes);
    for (auto _ : state) {
        stream->Create(name.c_str(), 1);
        benchmark::DoNotOptimize(stream->ReadBlock(static_cast<int32_t>(kBlockBytes), into.data()));
    }
    stream->Release();
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(ReadBlock_BinaryStream)->Unit(benchmark::kMillisecond);

void ReadBlock_Baseline_Fread(benchmark::State& state) {
    const auto path = TempFile("fread");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(Block().data(), 1, kBlockBytes, file);
        std::fclose(file);
    }
    std::vector<uint8_t> into(kBlockBytes);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(into.data(), 1, kBlockBytes, file));
        std::fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(ReadBlock_Baseline_Fread)->Unit(benchmark::kMillisecond);

void SetGetDouble_Cell(benchmark::State& state) {
    zo::ZoCell* server = zo::NewCell();
    // Through a volatile pointer the compiler cannot tell which object is called, so every call
    // goes through the vtable.
    IzoCell* volatile cell = server;
    double value = 0.5, read = 0;
    for (auto _ : state) {
        cell->SetAsDouble(value);
        cell->GetAsDouble(&read);
        // Each pass depends on the value read in the previous one, so neither call can be dropped
        // or hoisted out of the loop.
        value = read + 1.0;
    }
    benchmark::DoNotOptimize(value);
    server->Release();
}
BENCHMARK(SetGetDouble_Cell);

struct PlainValue {
    virtual void Set(double value) = 0;
    virtual double Get() const = 0;
};
struct PlainDouble final : PlainValue {
    void Set(double value) override { value_ = value; }
    double Get() const override { return value_; }
    double value_ = 0;
};

void SetGetDouble_Baseline_VirtualStruct(benchmark::State& state) {
    PlainDouble plain;
    // This uses the same volatile pointer as the cell benchmark, so both pay one indirect call per
    // operation.
    PlainValue* volatile target = &plain;
    double value = 0.5;
    for (auto _ : state) {
        target->Set(value);
        value = target->Get() + 1.0;
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(SetGetDouble_Baseline_VirtualStruct);

// Names spread over the list; each lookup compares against half the list on average.
void FindCell_10000Records(benchmark::State& state) {
    zo::zoList* list = zo::NewList();
    constexpr int32_t kRecords = 10000;
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < kRecords; ++i) {
        const std::string name = "Parameter_" + std::to_string(i);
        names.emplace_back(name.begin(), name.end());
        int32_t cellno = -1;
        // The cell number is not used; only the 10,000 named records matter.
        list->AddCellno(names.back().c_str(), &cellno);
    }
    size_t next = 0;
    for (auto _ : state) {
        IzoCell* cell = nullptr;
        // Every lookup hands back a reference, which is released at once so the count stays
        // balanced.
        list->FindCell(names[next].c_str(), &cell);
        cell->Release();
        // 7919 shares no factor with 10,000, so the stride visits every name before repeating: 0,
        // 7919, 5838, 3757 and so on.
        next = (next + 7919) % kRecords;
    }
    list->Release();
}
BENCHMARK(FindCell_10000Records)->Unit(benchmark::kMicrosecond);

// Activation through the class registry, against the factory pointer it leads to.
IClassFactory* CellFactory() {
    // The lambda runs once per process, and both activation benchmarks share its result.
    static IClassFactory* factory = [] {
        static const std::filesystem::path registry = TempFile("registry");
        // ZO_REGISTRY is set before the server is registered or any class is looked up.
        setenv("ZO_REGISTRY", registry.c_str(), 1);
        // The registry file and its ".lock" companion are removed only after all benchmarks have
        // finished.
        std::atexit([] {
            std::filesystem::remove(registry);
            std::filesystem::remove(registry.string() + ".lock");
        });
        // The server library must sit beside the benchmark binary, which is found through
        // /proc/self/exe.
        const std::filesystem::path library = std::filesystem::canonical("/proc/self/exe").parent_path() / "libKestrum.so";
        void* server = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A null factory makes both activation benchmarks skip with an error.
        if (!server) return static_cast<IClassFactory*>(nullptr);
        reinterpret_cast<PFN_DllRegisterServer>(dlsym(server, "DllRegisterServer"))();
        IClassFactory* found = nullptr;
        // The factory reference obtained here is kept for the rest of the process.
        CoGetClassObject(CLSID_ZoCell, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&found));
        return found;
    }();
    return factory;
}

void CreateCell_CoCreateInstance(benchmark::State& state) {
    // This call is needed even though only its null check is used, because it registers the class
    // that CoCreateInstance looks up.
    if (!CellFactory()) {
        state.SkipWithError("the server could not be loaded");
        return;
    }
    for (auto _ : state) {
        IzoCell* cell = nullptr;
        // Each pass takes the whole activation path: it finds the class entry, gets a new factory,
        // calls CreateInstance and releases the factory.
        CoCreateInstance(CLSID_ZoCell, nullptr, CLSCTX_INPROC_SERVER, IID_IzoCell, reinterpret_cast<void**>(&cell));
        cell->Release();
    }
}
BENCHMARK(CreateCell_CoCreateInstance);

void CreateCell_Baseline_FactoryPointer(benchmark::State& state) {
    IClassFactory* factory = CellFactory();
    if (!factory) {
        state.SkipWithError("the server could not be loaded");
        return;
    }
    for (auto _ : state) {
        IzoCell* cell = nullptr;
        // The baseline reuses the one cached factory and skips the class lookup entirely.
        factory->CreateInstance(nullptr, IID_IzoCell, reinterpret_cast<void**>(&cell));
        cell->Release();
    }
}
BENCHMARK(CreateCell_Baseline_FactoryPointer);

}  // namespace

BENCHMARK_MAIN();
