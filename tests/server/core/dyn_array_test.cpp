/*
 * Tests the chunked dynamic array, built from an initial count, a chunk length and a chunk-table
 * capacity. The tests cover Add growing the table by doubling, element addresses staying fixed,
 * clamping of bad constructor values, refused growth, element construction and destruction, and
 * the arrays statistic. Add returns the index of the first new element, or -1 on failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dyn_array.h"

namespace zo {
namespace {

TEST(DynArray, GrowsByChunksAndDoublesItsTable) {
    zoDynArray<int32_t> array(0, 4, 4);
    EXPECT_FALSE(array.HasTable());
    EXPECT_EQ(array.At(0), nullptr);
    // The first Add makes the chunk table, and the returned index is where the new elements begin.
    EXPECT_EQ(array.Add(1), 0);
    EXPECT_TRUE(array.HasTable());
    EXPECT_EQ(array.Capacity(), 4);
    EXPECT_EQ(array.Add(3), 1);
    // The two adds total 4 elements, which fill exactly one chunk.
    EXPECT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.Add(12), 4);  // 16 elements need 5 chunk slots: 4 doubles to 8
    EXPECT_EQ(array.Capacity(), 8);
    EXPECT_EQ(array.Add(100), 16);  // 116 / 4 + 1 = 30 slots: 8 -> 16 -> 32
    EXPECT_EQ(array.Capacity(), 32);
    // Indices out of range give null rather than an element.
    EXPECT_EQ(array.At(-1), nullptr);
    EXPECT_EQ(array.At(array.GetSize()), nullptr);
}

TEST(DynArray, ElementsNeverMove) {
    // A chunk of 3 and a table capacity of 1 make the table grow many times over 200 adds. The
    // addresses recorded earlier still match afterwards.
    zoDynArray<double> array(0, 3, 1);
    std::vector<double*> addresses;
    for (int i = 0; i < 200; ++i) {
        const int32_t at = array.Add(1);
        ASSERT_EQ(at, i);
        *array.At(at) = i * 0.5;
        addresses.push_back(array.At(at));
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(array.At(i), addresses[i]);
        EXPECT_EQ(*array.At(i), i * 0.5);
    }
}

TEST(DynArray, InitRulesAndClear) {
    zoDynArray<int32_t> table(16, 16, 16);  // the live-object table's shape
    EXPECT_EQ(table.GetSize(), 16);
    // Elements created by the constructor start at zero.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(*table.At(i), 0);
    // Clear drops every element and chunk but keeps the table capacity.
    table.Clear();
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.Capacity(), 16);
    EXPECT_FALSE(table.HasTable());

    zoDynArray<int32_t> defaults(5, 0, 0);  // chunk length = count, capacity raised to fit
    EXPECT_EQ(defaults.ChunkLength(), 5);
    EXPECT_EQ(defaults.Capacity(), 5);
    // Negative values are clamped to a count of 0 and a chunk length of 1.
    zoDynArray<int32_t> empty(-3, -1, -1);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.ChunkLength(), 1);
}

TEST(DynArray, FailedGrowthKeepsTheCount) {
    zoDynArray<int32_t> array(0, 4, 4);
    ASSERT_EQ(array.Add(2), 0);
    // A negative count and a count past the int32 range both return -1, and the size stays 2.
    EXPECT_EQ(array.Add(-1), -1);
    EXPECT_EQ(array.Add(INT32_MAX), -1);
    EXPECT_EQ(array.GetSize(), 2);
}

TEST(DynArray, ConstructsAndDestroysElements) {
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
        int value = 7;
    };
    {
        // Five elements with chunks of 4 need two chunks, and At(4) is the only element in the
        // second one. alive is only checked to be above zero, because whole chunks may be
        // constructed.
        zoDynArray<Counted> array(0, 4, 1);
        array.Add(5);
        EXPECT_EQ(array.At(4)->value, 7);
        EXPECT_GT(alive, 0);
    }
    EXPECT_EQ(alive, 0);
}

TEST(DynArray, CountedInTheStatistics) {
    // Each array counts in arraysCurrent for its whole life, even a default one with no table.
    const int32_t current = g_memoryStats.arraysCurrent.load();
    {
        zoDynArray<int32_t> array;
        EXPECT_EQ(g_memoryStats.arraysCurrent.load(), current + 1);
    }
    EXPECT_EQ(g_memoryStats.arraysCurrent.load(), current);
}

}  // namespace
}  // namespace zo
