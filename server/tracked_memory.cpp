/*
 * Wraps malloc and free so that every block carries a 16-byte header holding its requested size
 * just in front of the pointer callers get, and keeps the global counters of the memory report.
 * TrackedAlloc writes the header and raises the counters. TrackedFree and TrackedSize find the
 * header again by stepping back 16 bytes. The copy, concatenate and resize helpers are built on
 * those three, so every block they return must go back through TrackedFree. Counters change only
 * while CountingObjects() holds, tracing happens only at debug level 3 or above, and the counters
 * end up in a text report.
 */
#include "tracked_memory.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "component.h"
#include "log.h"
#include "module.h"
#include "text_format.h"
#include "utf16.h"

namespace zo {

MemoryStats g_memoryStats;

// Sets every counter of the report to zero with relaxed stores, with no ordering against
// allocations running at the same time.
void MemoryStats::Reset() {
    for (auto* c : {&allocationsTotal, &allocationsCurrent, &bytesInUse, &peakBytes, &cellsCurrent,
                    &cellsTotal, &arraysCurrent, &arraysTotal, &matricesCurrent, &matricesTotal,
                    &sharedAreasCurrent, &sharedAreasTotal, &sharedBytesReserved,
                    &peakSharedBytesReserved})
        c->store(0, std::memory_order_relaxed);
}

namespace {

// The header keeps blocks 16-byte aligned; the size sits in its first word.
constexpr size_t kHeader = 16;

struct BlockHeader {
    uint64_t size;
    uint64_t unused;
};
static_assert(sizeof(BlockHeader) == kHeader);

// Only valid for pointers TrackedAlloc returned. The const is cast away so that TrackedFree can
// take a const pointer.
BlockHeader* HeaderOf(const void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(block)) - kHeader);
}

// Out of the allocation path, so that it keeps no stack frame of its own.
[[gnu::noinline, gnu::cold]] void Trace(const char16_t* format, const void* header, size_t size) {
    // Writing the trace may itself allocate; that allocation is not traced again.
    static thread_local bool tracing = false;
    // Returns silently below debug level 3, while a trace is already being written on this thread,
    // or when there is no log to write to.
    if (DebugLevel() < 3 || tracing || !CurrentLog()) return;
    tracing = true;
    char16_t text[64];
    Format(text, 64, format, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(header)),
           static_cast<int>(size));
    LogMessage(nullptr, text);
    tracing = false;
}

// Returns null so that TrackedAlloc can hand the result straight back to its caller after logging.
[[gnu::noinline, gnu::cold]] void* AllocationFailed(size_t size) {
    LogError(nullptr, ZO_ERR_NOMEMORY, u"Error allocating %lld bytes of memory", static_cast<long long>(size));
    return nullptr;
}

}  // namespace

void* TrackedAlloc(size_t size) {
    BlockHeader* header = nullptr;
    // Sizes above INT32_MAX are refused before malloc. This keeps size + kHeader from overflowing
    // and lets the int32 counters take the size; the header stays null and the failure path runs.
    if (size <= INT32_MAX) header = static_cast<BlockHeader*>(std::malloc(size + kHeader));
    if (!header) [[unlikely]]
        return AllocationFailed(size);
    header->size = size;
    if (CountingObjects()) {
        if (DebugLevel() >= 3) [[unlikely]]
            Trace(u"@0x%8.8llx Allocated %d bytes", header, size);
        // Peak tracking: with 1000 bytes in use and a peak of 1200, a 300-byte block makes 1300,
        // which becomes the new peak. A later free lowers only bytesInUse.
        const int32_t inUse =
            g_memoryStats.bytesInUse.load(std::memory_order_relaxed) + static_cast<int32_t>(size);
        g_memoryStats.bytesInUse.store(inUse, std::memory_order_relaxed);
        if (inUse > g_memoryStats.peakBytes.load(std::memory_order_relaxed))
            g_memoryStats.peakBytes.store(inUse, std::memory_order_relaxed);
        Bump(g_memoryStats.allocationsCurrent, 1);
        Bump(g_memoryStats.allocationsTotal, 1);
    }
    return reinterpret_cast<char*>(header) + kHeader;
}

void TrackedFree(const void* block) {
    // Null and ZO_EMPTY_STR are left alone; neither is passed to HeaderOf or free.
    if (!block || block == ZO_EMPTY_STR) return;
    BlockHeader* header = HeaderOf(block);
    if (CountingObjects()) {
        if (DebugLevel() >= 3) [[unlikely]]
            Trace(u"@0x%8.8llx Freed %d bytes", header, header->size);
        // The size read back from the header is subtracted, so the counters fall by exactly what
        // the matching allocation added, as long as counting was on for both.
        Bump(g_memoryStats.bytesInUse, -static_cast<int32_t>(header->size));
        Bump(g_memoryStats.allocationsCurrent, -1);
    }
    std::free(header);
}

size_t TrackedSize(const void* block) {
    // Gives 0 for null and ZO_EMPTY_STR, which lets TrackedRealloc treat them as empty blocks.
    if (!block || block == ZO_EMPTY_STR) return 0;
    return HeaderOf(block)->size;
}

void* TrackedRealloc(void* block, size_t n) {
    // The new block is made first, so a failure returns null before the old block is touched.
    void* fresh = TrackedAlloc(n);
    if (!fresh) return nullptr;
    const size_t old = TrackedSize(block);
    // Example: growing a 10-byte block to 16 copies 10 bytes and zeroes the last 6. Shrinking it
    // to 4 copies 4 and zeroes none. A null block copies nothing and zeroes all n.
    const size_t kept = old < n ? old : n;
    if (kept) std::memcpy(fresh, block, kept);
    std::memset(static_cast<char*>(fresh) + kept, 0, n - kept);
    TrackedFree(block);
    return fresh;
}

char16_t* TrackedStrDup(const char16_t* text) {
    // Null, ZO_EMPTY_STR and a text whose first unit is 0 all give null rather than an allocated
    // empty string.
    if (!text || IsEmptyStr(text) || !*text) return nullptr;
    // The length plus one terminator, in bytes: a 5-unit text takes 12 bytes.
    return static_cast<char16_t*>(TrackedMemDup(text, (StrLen16(text) + 1) * sizeof(char16_t)));
}

void* TrackedMemDup(const void* block, size_t n) {
    if (!block) return nullptr;
    void* copy = TrackedAlloc(n);
    // A zero-length copy still allocates a block and returns it, with nothing copied.
    if (copy && n) std::memcpy(copy, block, n);
    return copy;
}

char16_t* TrackedStrCat(const char16_t* first, const char16_t* second) {
    const size_t a = StrLen16(first), b = StrLen16(second);
    // One extra unit is kept for the terminator written at out[a + b]; the copies are skipped for
    // empty parts.
    auto* out = static_cast<char16_t*>(TrackedAlloc((a + b + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    if (a) std::memcpy(out, first, a * sizeof(char16_t));
    if (b) std::memcpy(out + a, second, b * sizeof(char16_t));
    out[a + b] = 0;
    return out;
}

// Day 5 of the month is printed by %3d as two spaces and a 5, and each clock field is zero-padded
// to two digits. A newline ends the text, as in ctime.
void CurrentTimeText(char16_t* buffer, size_t capacity) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The layout of ctime, fixed in English whatever the host's locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The modulo keeps each table index in range.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, 1900 + local.tm_year);
    // Copies the narrow text into the UTF-16 buffer through Format.
    Format(buffer, capacity, u"%hs", text);
}

// Peak memory and reserved shared memory are shown in K by integer division, so 5000 bytes show as
// 4K, while memory allocated is printed in bytes. Each later pair is the current count followed by
// the total ever made.
void FormatMemoryReport(char16_t* buffer, size_t capacity, const char16_t* timeText) {
    const auto& s = g_memoryStats;
    // Reads each counter once, relaxed, as an int for the variadic Format.
    auto v = [](const std::atomic<int32_t>& c) { return static_cast<int>(c.load(std::memory_order_relaxed)); };
    Format(buffer, capacity,
           u"\nULVORIN KESTRUM: memory report generated %s \n"
           u"\tMemory allocated:      %8d  (%8dK max usage)\n"
           u"\tMemory reserved:       %8dK (%8dK max usage)\n"
           u"\tAllocations:           %4d after %4d\n"
           u"\tComponents:            %4d after %4d ,including\n"
           u"\t        Cells:         %4d after %4d\n"
           u"\t        Matrixes:      %4d after %4d\n"
           u"\tDynArrays:             %4d after %4d\n"
           u"\tShared memory blocks:  %4d after %4d\n",
           timeText, v(s.bytesInUse), v(s.peakBytes) / 1024, v(s.sharedBytesReserved) / 1024,
           v(s.peakSharedBytesReserved) / 1024, v(s.allocationsCurrent), v(s.allocationsTotal),
           LiveComponentCount(), CreatedComponentCount(), v(s.cellsCurrent), v(s.cellsTotal),
           v(s.matricesCurrent), v(s.matricesTotal), v(s.arraysCurrent), v(s.arraysTotal),
           v(s.sharedAreasCurrent), v(s.sharedAreasTotal));
}

}  // namespace zo
