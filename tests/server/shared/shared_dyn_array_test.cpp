/*
 * Tests the shared dynamic array kept in a shared area's heap. The first test grows an array by
 * chunks on the creator's side, checks that stored elements stay where they are, and checks that
 * destroying the array gives its heap bytes back. The second test attaches a reader to the same
 * array through the area's data root offset. It checks that the reader follows the creator's
 * growth, refuses to write, and returns null for table or chunk offsets that lead outside the
 * heap.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared_area.h"
#include "shared_dyn_array.h"
#include "shared_names.h"
#include "tracked_memory.h"

namespace zo {
namespace {

// A creator's area with a published (empty) header, and a reader connected to it.
class SharedDynArrayTest : public ::testing::Test {
protected:
    // The header type is set and published before the reader connects, so Connect finds a
    // published header. Each step asserts, so a test never runs on a half-made area.
    void SetUp() override {
        creator.Create(name.get(), 1 << 20, 65536);
        ASSERT_EQ(creator.TakeError(), S_OK);
        creator.StagedHeader()->type = ZO_MT_LONG;
        creator.Publish();
        reader.Connect(name.get());
        ASSERT_EQ(reader.TakeError(), S_OK);
    }
    // Copies every committed byte, so two calls can be compared to show that nothing wrote to the
    // area in between.
    std::string Area() const { return std::string(creator.View(), creator.Committed()); }

    test::SharedName name{"a"};
    zoSharedArea creator;
    zoSharedArea reader;
};

TEST_F(SharedDynArrayTest, GrowsByChunksWithoutMovingElementsAndClearsToNothing) {
    CzoBlockHeap& heap = *creator.Heap();
    // Compared again after the array's scope ends, to show that destroying it returned the same
    // number of bytes to the heap.
    const size_t freeAtStart = heap.TotalBytes();
    const int32_t arrays = g_memoryStats.arraysCurrent.load();
    {
        // Chunks hold four elements each. A new array has no table yet, so At(0) is null.
        zoSharedDynArray<int32_t> array(&heap, 4);
        EXPECT_EQ(g_memoryStats.arraysCurrent.load(), arrays + 1);
        EXPECT_EQ(array.Status(), 0);
        EXPECT_EQ(array.GetSize(), 0);
        EXPECT_FALSE(array.HasTable());
        EXPECT_EQ(array.At(0), nullptr);

        struct Step {
            int32_t add, first, capacity;
        };
        // Capacity doubles until it holds count / chunk length + 1 chunks.
        for (const Step s : {Step{1, 0, 1}, Step{3, 1, 2}, Step{5, 4, 4}, Step{20, 9, 8}}) {
            // Add returns the index of the first new element. After 1+3+5 elements, Add(20) starts
            // at 9 and leaves 29 elements, which need 29/4+1 = 8 chunks, so Capacity (counted in
            // chunks) reaches 8.
            EXPECT_EQ(array.Add(s.add), s.first);
            EXPECT_EQ(array.Capacity(), s.capacity);
        }
        ASSERT_EQ(array.GetSize(), 29);
        for (int32_t i = 0; i < 29; ++i) *array.At(i) = 100 + i;
        // Taken before the next Add grows the array, to show that growing does not move elements
        // already stored.
        int32_t* fifth = array.At(5);
        array.Add(100);
        EXPECT_EQ(array.At(5), fifth);
        for (int32_t i = 0; i < 29; ++i) EXPECT_EQ(*array.ConstAt(i), 100 + i);
        EXPECT_EQ(array.At(-1), nullptr);
        // After Add(100) the size is 129, so 128 is the last index and 129 is one past the end.
        EXPECT_EQ(array.At(129), nullptr);
        // A negative count is refused with -1 and adds nothing.
        EXPECT_EQ(array.Add(-1), -1);
        // The chunk table keeps offsets, never addresses.
        const auto* control = reinterpret_cast<const SharedArrayControl*>(creator.View() + array.ControlOffset());
        EXPECT_LT(control->tableOffset, creator.Committed());

        // Clear drops every element but keeps one chunk of capacity.
        array.Clear();
        EXPECT_EQ(array.GetSize(), 0);
        EXPECT_EQ(array.Capacity(), 1);
        EXPECT_EQ(array.At(0), nullptr);
    }
    EXPECT_EQ(heap.TotalBytes(), freeAtStart);
    EXPECT_EQ(g_memoryStats.arraysCurrent.load(), arrays);

    // With no heap the array is unusable from the start: Status is -1 and these calls are refused.
    zoSharedDynArray<int32_t> none(static_cast<zoHeap*>(nullptr));
    EXPECT_EQ(none.Status(), -1);
    EXPECT_EQ(none.Add(1), -1);
    EXPECT_EQ(none.At(0), nullptr);
}

TEST_F(SharedDynArrayTest, AReaderFollowsTheCreatorChecksEveryOffsetAndWritesNothing) {
    struct Node {
        int64_t key;
        double value;
    };
    // A Node is 16 bytes, so a chunk of 8 Nodes spans 128 bytes.
    zoSharedDynArray<Node> array(creator.Heap(), 8);
    array.Add(10);
    for (int32_t i = 0; i < 10; ++i) *array.At(i) = Node{i, i * 0.5};
    // The control block's offset becomes the area's data root, which is how the reader finds the
    // array.
    creator.SetDataRoot(array.ControlOffset());
    std::string beforeReaderGoes;
    {
        ASSERT_EQ(reader.DataRoot(), array.ControlOffset());
        // Attaching by offset gives an array that reads the creator's control block instead of
        // making its own.
        zoSharedDynArray<Node> attached(reader.Heap(), SharedArrayAt{reader.DataRoot()});
        ASSERT_EQ(attached.Status(), 0);
        EXPECT_TRUE(attached.IsAttached());
        ASSERT_EQ(attached.GetSize(), 10);
        EXPECT_EQ(attached.ConstAt(9)->value, 4.5);
        // The creator goes on; the reader sees it.
        array.Add(30);
        *array.At(39) = Node{39, 19.5};
        EXPECT_EQ(attached.GetSize(), 40);
        EXPECT_EQ(attached.ConstAt(39)->key, 39);
        // An attached array refuses to grow, and its Clear leaves the creator's elements alone.
        EXPECT_EQ(attached.Add(1), -1);
        attached.Clear();
        EXPECT_EQ(attached.GetSize(), 40);

        // Offsets that lead outside the heap are not followed.
        auto* control = reinterpret_cast<SharedArrayControl*>(creator.View() + array.ControlOffset());
        const uint64_t table = control->tableOffset;
        // Each value sends the table outside the heap, and At returns null rather than following
        // it.
        for (uint64_t bad : {uint64_t{8}, uint64_t{1} << 40, creator.Committed() - 8}) {
            control->tableOffset = bad;
            EXPECT_EQ(attached.At(39), nullptr);
        }
        control->tableOffset = table;
        auto* chunks = reinterpret_cast<uint64_t*>(creator.View() + table);
        // Element 39, at 8 per chunk, lies in chunk 39/8 = 4. Pointing that chunk 16 bytes before
        // the committed end leaves no room for its 128 bytes.
        const uint64_t chunk = chunks[4];
        chunks[4] = creator.Committed() - 16;
        EXPECT_EQ(attached.At(39), nullptr);
        chunks[4] = chunk;
        EXPECT_NE(attached.At(39), nullptr);

        // An offset of 1 << 40 lies far past the 1 MiB area, so the array fails at construction.
        zoSharedDynArray<Node> outside(reader.Heap(), SharedArrayAt{uint64_t{1} << 40});
        EXPECT_EQ(outside.Status(), -1);
        EXPECT_EQ(outside.At(0), nullptr);
        // Taken while the reader's arrays still exist, so the comparison after the scope also
        // covers their destructors.
        beforeReaderGoes = Area();
    }
    EXPECT_EQ(Area(), beforeReaderGoes);
    // Neither the reader's arrays nor their destruction wrote to the area.
    EXPECT_EQ(array.GetSize(), 40);
    EXPECT_EQ(array.At(39)->key, 39);
}

}  // namespace
}  // namespace zo
