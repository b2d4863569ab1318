/*
 * Checks that zoLocalHeap passes blocks through tracked memory: a block keeps its requested size
 * and counts in bytesInUse until freed, and neither Reset nor AddRegion changes it. Its offsets
 * are the addresses themselves, with a null base, so offset 0 stands for a null block.
 */
#include <gtest/gtest.h>

#include "heap.h"
#include "tracked_memory.h"

namespace zo {
namespace {

TEST(LocalHeap, BlocksAreTrackedAndKeepTheirSize) {
    zoLocalHeap heap;
    const int32_t before = g_memoryStats.bytesInUse.load();
    void* block = heap.Alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.BlockSize(block), 100u);
    EXPECT_EQ(heap.BlockSize(nullptr), 0u);
    // bytesInUse grows by exactly the 100 bytes asked for.
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), before + 100);

    // Neither touches a block handed out before.
    heap.Reset();
    heap.AddRegion(block, 100);
    EXPECT_EQ(heap.BlockSize(block), 100u);

    heap.Free(block);
    heap.Free(nullptr);
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), before);
}

TEST(LocalHeap, OffsetsAreAddressesAndZeroIsNone) {
    zoLocalHeap heap;
    void* block = heap.Alloc(8);
    EXPECT_EQ(heap.Base(), nullptr);
    EXPECT_EQ(heap.ToOffset(block), reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(heap.FromOffset(heap.ToOffset(block)), block);
    EXPECT_EQ(heap.ToOffset(nullptr), 0u);
    EXPECT_EQ(heap.FromOffset(0), nullptr);
    heap.Free(block);
}

}  // namespace
}  // namespace zo
