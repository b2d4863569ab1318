// The tracked allocator of the server: every block it hands out is counted in the memory
// statistics and traced at debug level 3. Blocks are 16-byte aligned behind a 16-byte header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "UlvorinZO.h"

namespace zo {

// Counters of the memory report. Updated with plain loads and stores (no read-modify-write
// lock), as the statistics are a report, not an accounting: concurrent allocations from
// several threads may lose an update, never corrupt memory.
struct MemoryStats {
    std::atomic<int32_t> allocationsTotal{0};
    std::atomic<int32_t> allocationsCurrent{0};
    std::atomic<int32_t> bytesInUse{0};
    std::atomic<int32_t> peakBytes{0};
    std::atomic<int32_t> cellsCurrent{0}, cellsTotal{0};
    std::atomic<int32_t> arraysCurrent{0}, arraysTotal{0};
    std::atomic<int32_t> matricesCurrent{0}, matricesTotal{0};
    std::atomic<int32_t> sharedAreasCurrent{0}, sharedAreasTotal{0};
    std::atomic<int32_t> sharedBytesReserved{0}, peakSharedBytesReserved{0};

    void Reset();
};
extern MemoryStats g_memoryStats;

// Plain increment for a statistics counter (see MemoryStats).
inline void Bump(std::atomic<int32_t>& counter, int32_t delta) {
    counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Null on failure (logged as ZO_ERR_NOMEMORY). A size that cannot be tracked (above
// INT32_MAX) fails the same way.
void* TrackedAlloc(size_t size);
// Null and ZO_EMPTY_STR are ignored.
void TrackedFree(const void* block);
size_t TrackedSize(const void* block);
// A new block of n bytes with the old contents in front and zeros behind; the old block is
// freed. Shrinking keeps the first n bytes. Null on failure, the old block left intact.
void* TrackedRealloc(void* block, size_t n);
char16_t* TrackedStrDup(const char16_t* text);  // null for a null or empty text
void* TrackedMemDup(const void* block, size_t n);
// first + second; a null first gives a copy of second, a null second a copy of first.
char16_t* TrackedStrCat(const char16_t* first, const char16_t* second);

// Owns one tracked block.
struct TrackedDeleter {
    void operator()(const void* block) const { TrackedFree(block); }
};

// The memory report, with the time text given (as ctime writes it, newline included), into
// a buffer of at least `capacity` characters.
void FormatMemoryReport(char16_t* buffer, size_t capacity, const char16_t* timeText);
// The current local time as ctime writes it.
void CurrentTimeText(char16_t* buffer, size_t capacity);

}  // namespace zo
