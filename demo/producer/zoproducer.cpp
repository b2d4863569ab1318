// zoproducer: creates a named shared matrix of doubles, longs or bytes and writes into it,
// pass after pass, until it is stopped, so that other processes can connect to the matrix
// by name and watch it change.
//
//   zoproducer [--kind double|long|byte] [--rows N] [--columns N] [--max BYTES]
//              [--count PASSES] [--seconds S] NAME
//
// Pass p writes p into every element (p modulo 256 for bytes). A reader connects with
// IzoMatrix::CreateShared(sizes, NAME, 0).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UlvorinZO.h"

namespace {

// Set only by the signal handler and read by the write loop, which checks it before every pass and
// every row.
volatile sig_atomic_t g_stop = 0;

// Only sets the flag; cleanup happens after the loop, in main.
void OnStop(int) { g_stop = 1; }

struct Options {
    const char* kind = "double";
    int32_t rows = 100;
    int32_t columns = 100;
    int32_t maxBytes = 0;  // 0: what the matrix needs, with room for a resize
    // passes counts up from 1, so it never equals -1 and the loop runs until it is stopped or time
    // runs out, while a count of 0 writes nothing.
    long long count = -1;  // passes; -1 until stopped
    // A negative value means no time limit, because expired checks for seconds >= 0 first.
    double seconds = -1;
    const char* name = nullptr;
};

// Accepts only text that strtoll reads to its end, within an inclusive range: "12x" fails at 'x',
// and an empty string fails too.
bool ParseNumber(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!text[0] || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

// Each option takes the next argument, which is consumed even when its number is rejected. A
// missing value, an unknown option or a second name makes the parse fail, and so does having no
// name.
bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        if (arg == "--kind" && hasValue) {
            options->kind = argv[++i];
        } else if (arg == "--rows" && hasValue && ParseNumber(argv[++i], 1, 1 << 20, &v)) {
            options->rows = static_cast<int32_t>(v);
        } else if (arg == "--columns" && hasValue && ParseNumber(argv[++i], 1, 1 << 20, &v)) {
            options->columns = static_cast<int32_t>(v);
        } else if (arg == "--max" && hasValue && ParseNumber(argv[++i], 1, INT32_MAX, &v)) {
            options->maxBytes = static_cast<int32_t>(v);
        } else if (arg == "--count" && hasValue && ParseNumber(argv[++i], 0, INT64_MAX, &v)) {
            options->count = v;
        } else if (arg == "--seconds" && hasValue && ParseNumber(argv[++i], 0, 1 << 30, &v)) {
            options->seconds = static_cast<double>(v);
        } else if (!arg.empty() && arg[0] != '-' && !options->name) {
            options->name = argv[i];
        } else {
            return false;
        }
    }
    return options->name != nullptr;
}

// Decodes UTF-8 into UTF-16, using the lead byte to count the continuation bytes. Code points
// above 0xFFFF become surrogate pairs: U+1F600 gives 0xF600 after the subtraction, hence 0xD83D
// then 0xDE00.
std::u16string Utf16(const char* text) {
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        char32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        for (; more && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

struct Kind {
    const char* name;
    const CLSID* clsid;
    int32_t elementBytes;
    int32_t wrap;  // values wrap at this (0: never)
};
// Byte matrices wrap their values at 256; the others take the pass number modulo INT32_MAX.
const Kind kKinds[] = {
    {"double", &CLSID_ZoDoubleMatrix, 8, 0},
    {"long", &CLSID_ZoLongMatrix, 4, 0},
    {"byte", &CLSID_ZoByteMatrix, 1, 256},
};

int Usage() {
    std::fprintf(stderr,
                 "usage: zoproducer [--kind double|long|byte] [--rows N] [--columns N] [--max BYTES]\n"
                 "                  [--count PASSES] [--seconds S] NAME\n");
    // Exit code 2 marks a usage error, set apart from the 1 returned for runtime failures.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) return Usage();
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (std::strcmp(k.name, options.kind) == 0) kind = &k;
    if (!kind) return Usage();

    // Computed in 64 bits, because up to 2^20 rows times 2^20 columns does not fit in 32.
    const long long elements = static_cast<long long>(options.rows) * options.columns;
    // The elements, the header and the heap's bookkeeping, and a commit unit to spare.
    const long long needed = elements * kind->elementBytes + 0x20000;
    // Used only when --max was not given, and capped at INT32_MAX: the default 100 x 100 doubles
    // need 80000 + 0x20000 = 211072 bytes.
    if (options.maxBytes == 0) options.maxBytes = needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed);

    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "zoproducer: the activation layer cannot start\n");
        return 1;
    }
    IzoMatrix* matrix = nullptr;
    HRESULT hr = CoCreateInstance(*kind->clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoMatrix,
                                  reinterpret_cast<void**>(&matrix));
    // Failure is reported both when hr says so and when no object came back; every exit from here
    // on undoes CoInitialize.
    if (FAILED(hr) || !matrix) {
        std::fprintf(stderr, "zoproducer: no %s matrix from the server (0x%08X); is it registered (zoregsvr libKestrum.so)?\n",
                     kind->name, static_cast<unsigned>(hr));
        CoUninitialize();
        return 1;
    }
    // CreateShared takes the name as UTF-16, and this string lives until main returns.
    const std::u16string name = Utf16(options.name);
    zoIndex sizes{};
    sizes.count = 2;
    sizes.values[0] = options.rows;
    sizes.values[1] = options.columns;
    // The sizes are rows then columns, matching at.values[0] and at.values[1] in the write loop.
    hr = matrix->CreateShared(&sizes, name.c_str(), options.maxBytes);
    if (FAILED(hr)) {
        std::fprintf(stderr, "zoproducer: cannot share \"%s\" (0x%08X)\n", options.name, static_cast<unsigned>(hr));
        matrix->Release();
        CoUninitialize();
        return 1;
    }

    // Installed only after sharing succeeds. From then on SIGINT and SIGTERM only set g_stop, so
    // the loop ends normally and the matrix is released.
    struct sigaction action{};
    action.sa_handler = OnStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("zoproducer: sharing \"%s\", %s %d x %d\n", options.name, kind->name, options.rows, options.columns);
    // Flushed, so a process reading piped output sees the sharing line before writing starts.
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto expired = [&] {
        return options.seconds >= 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= options.seconds;
    };
    long long passes = 0;
    zoIndex at{};
    at.count = 2;
    while (!g_stop && passes != options.count && !expired()) {
        ++passes;
        // The byte kind wraps, so pass 300 writes 44. The other kinds take the pass modulo
        // INT32_MAX so that it fits in int32_t, and every kind is written through SetAsLong.
        const int32_t value = static_cast<int32_t>(kind->wrap ? passes % kind->wrap : passes % INT32_MAX);
        // The stop flag is checked before each row, so a stop can leave the last pass partly
        // written; that pass is still counted.
        for (at.values[0] = 0; at.values[0] < options.rows && !g_stop; ++at.values[0])
            for (at.values[1] = 0; at.values[1] < options.columns; ++at.values[1]) matrix->SetAsLong(&at, value);
    }
    std::printf("zoproducer: %lld passes written to \"%s\"\n", passes, options.name);
    // Releasing the matrix removes the name.
    matrix->Release();
    CoUninitialize();
    return 0;
}
