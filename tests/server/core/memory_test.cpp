/*
 * Tests the tracked allocator and the memory report. The allocator tests check block alignment,
 * sizes and the shared g_memoryStats counters, uncounted allocation, refusal of impossible sizes,
 * and the string duplicate, join and realloc helpers. The report test resets the counters, sets
 * known values and compares the text in full, then resets again. The time-text test checks only
 * the shape of the ctime-style stamp.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "component.h"
#include "log_capture.h"
#include "module.h"
#include "text_format.h"
#include "tracked_memory.h"

namespace zo {
namespace {

TEST(TrackedMemory, BlocksAreAlignedSizedAndCounted) {
    const int32_t current = g_memoryStats.allocationsCurrent.load();
    const int32_t bytes = g_memoryStats.bytesInUse.load();
    // Zero-byte requests still give distinct, 16-byte-aligned blocks. Each counts as an allocation
    // but adds no bytes.
    void* a = TrackedAlloc(0);
    void* b = TrackedAlloc(0);
    void* c = TrackedAlloc(100);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    for (void* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(TrackedSize(a), 0u);
    EXPECT_EQ(TrackedSize(c), 100u);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), current + 3);
    // bytesInUse counts requested sizes, so the sizes 0, 0 and 100 add 100 in total.
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), bytes + 100);
    EXPECT_GE(g_memoryStats.peakBytes.load(), bytes + 100);
    for (void* p : {a, b, c}) TrackedFree(p);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), current);
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), bytes);
    // Freeing null or ZO_EMPTY_STR is accepted.
    TrackedFree(nullptr);
    TrackedFree(ZO_EMPTY_STR);
}

TEST(TrackedMemory, UncountedAllocationsLeaveTheStatisticsAlone) {
    test::LogCapture log;
    // At level 3 each allocation and each free writes a trace. Inside the uncounted scope neither
    // the totals nor the log change.
    SetDebugLevel(3);
    const int32_t total = g_memoryStats.allocationsTotal.load();
    {
        UncountedScope uncounted;
        TrackedFree(TrackedAlloc(32));
    }
    EXPECT_EQ(g_memoryStats.allocationsTotal.load(), total);
    EXPECT_TRUE(log.messages.empty());
    TrackedFree(TrackedAlloc(32));
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_NE(log.messages[0].find(" Allocated 32 bytes"), std::string::npos);
    // rfind at position 0 checks that the message begins with the block's "@0x" address.
    EXPECT_EQ(log.messages[0].rfind("@0x", 0), 0u);
    EXPECT_NE(log.messages[1].find(" Freed 32 bytes"), std::string::npos);
}

TEST(TrackedMemory, ImpossibleSizeFailsWithAnError) {
    test::LogCapture log;
    // Both sizes exceed the int32 range, so each returns null and logs one error.
    EXPECT_EQ(TrackedAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(TrackedAlloc(size_t{INT32_MAX} + 1), nullptr);
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_NE(log.errors[0].find("Error allocating"), std::string::npos);
}

TEST(TrackedMemory, DuplicatesAndRealloc) {
    // An empty source and a null source both give null, not an empty copy.
    EXPECT_EQ(TrackedStrDup(u""), nullptr);
    EXPECT_EQ(TrackedStrDup(nullptr), nullptr);
    char16_t* copy = TrackedStrDup(u"abc");
    EXPECT_EQ(std::u16string(copy), u"abc");

    // A null side counts as empty. The result is always a new block, so copy stays valid and is
    // reused below.
    char16_t* joined = TrackedStrCat(nullptr, u"xy");
    EXPECT_EQ(std::u16string(joined), u"xy");
    TrackedFree(joined);
    joined = TrackedStrCat(copy, nullptr);
    EXPECT_EQ(std::u16string(joined), u"abc");
    TrackedFree(joined);
    joined = TrackedStrCat(copy, u"de");
    EXPECT_EQ(std::u16string(joined), u"abcde");
    TrackedFree(joined);

    // "abc" plus its terminator is 8 bytes of char16_t. Growing to 16 keeps them and zero-fills
    // bytes 8 to 15.
    auto* grown = static_cast<char*>(TrackedRealloc(copy, 16));
    EXPECT_EQ(std::memcmp(grown, u"abc", 8), 0);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(grown[i], 0);
    // Shrinking to 4 bytes keeps "ab" without a terminator, and TrackedSize reports the new size.
    auto* shrunk = static_cast<char*>(TrackedRealloc(grown, 4));
    EXPECT_EQ(TrackedSize(shrunk), 4u);
    EXPECT_EQ(std::memcmp(shrunk, u"ab", 4), 0);
    TrackedFree(shrunk);
    // A null source gives null even when a length is given.
    EXPECT_EQ(TrackedMemDup(nullptr, 4), nullptr);
}

TEST(MemoryReport, ExactText) {
    Module();  // built before the counters start, as the kernel does
    g_memoryStats.Reset();
    // Bump adds to one counter. Together these calls give the report known values.
    Bump(g_memoryStats.bytesInUse, 2048);
    Bump(g_memoryStats.peakBytes, 5000);
    Bump(g_memoryStats.sharedBytesReserved, 65536);
    Bump(g_memoryStats.peakSharedBytesReserved, 131072);
    Bump(g_memoryStats.allocationsCurrent, 3);
    Bump(g_memoryStats.allocationsTotal, 12);
    Bump(g_memoryStats.cellsCurrent, 1);
    Bump(g_memoryStats.cellsTotal, 2);
    char16_t report[1024];
    // The time text is passed in, so the report is deterministic.
    FormatMemoryReport(report, 1024, u"Sat Dec 12 13:00:00 2026\n");
    char16_t expected[1024];
    // The peak of 5000 shows as 4K, which is 5000 / 1024 rounded down, and the reserved 65536
    // shows as 64K. The component counts are read from the live functions because Reset does not
    // set them.
    Format(expected, 1024,
           u"\nULVORIN KESTRUM: memory report generated Sat Dec 12 13:00:00 2026\n \n"
           u"\tMemory allocated:          2048  (       4K max usage)\n"
           u"\tMemory reserved:             64K (     128K max usage)\n"
           u"\tAllocations:              3 after   12\n"
           u"\tComponents:            %4d after %4d ,including\n"
           u"\t        Cells:            1 after    2\n"
           u"\t        Matrixes:         0 after    0\n"
           u"\tDynArrays:                0 after    0\n"
           u"\tShared memory blocks:     0 after    0\n",
           LiveComponentCount(), CreatedComponentCount());
    EXPECT_EQ(std::u16string(report), std::u16string(expected));
    g_memoryStats.Reset();
}

TEST(MemoryReport, TimeTextHasTheCtimeShape) {
    char16_t text[64];
    CurrentTimeText(text, 64);
    const std::u16string t(text);
    ASSERT_EQ(t.size(), 25u);  // "Sat Dec 12 13:00:00 2026\n"
    EXPECT_EQ(t.back(), u'\n');
    // Index 3 is the space after the weekday and index 13 is the colon after the hour.
    EXPECT_EQ(t[3], u' ');
    EXPECT_EQ(t[13], u':');
}

}  // namespace
}  // namespace zo
