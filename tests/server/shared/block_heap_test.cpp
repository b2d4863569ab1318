/*
 * Drives CzoBlockHeap, which hands out 8-byte-aligned blocks behind 16-byte headers, over
 * TestReserve, whose private vector spans the maximum size while commits only raise a counter. The
 * fixture reads the heap's memory directly, starting from the control data kControl bytes in:
 * FreeList follows the free links, Header finds a used block's header, and Intact checks the whole
 * layout. The tests cover layout, splitting, joining, growth by whole units, refused pointers,
 * failures, statistics, read-only use and a seeded random run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "block_heap.h"
#include "log_capture.h"
#include "tracked_memory.h"

namespace zo {
namespace {

constexpr uint64_t kUnit = 4096;
constexpr uint64_t kControl = 64;  // where the control data lies, as behind an area's header

// A reserve over private memory, committed in units as the heap asks.
class TestReserve final : public zoHeapReserve {
public:
    // Using uint64_t words keeps the view 8-byte aligned, and maximum / 8 + 1 words cover the
    // whole maximum size.
    TestReserve(uint64_t committed, uint64_t maximum) : memory_(maximum / 8 + 1), committed_(committed), maximum_(maximum) {}
    char* View() const override { return reinterpret_cast<char*>(const_cast<uint64_t*>(memory_.data())); }
    uint64_t CommitUnit() const override { return kUnit; }
    uint64_t Committed() const override { return committed_; }
    uint64_t MaximumSize() const override { return maximum_; }
    uint64_t ViewSize() const override { return maximum_; }
    // The vector already spans the maximum, so committing only counts; failCommit lets a test make
    // the commit fail.
    bool CommitMore(uint64_t bytes) override {
        if (failCommit) return false;
        committed_ += bytes;
        return true;
    }
    bool Writable() const override { return writable; }

    bool failCommit = false;
    bool writable = true;

private:
    std::vector<uint64_t> memory_;
    uint64_t committed_, maximum_;
};

class BlockHeapTest : public ::testing::Test {
protected:
    // The heap covers the committed memory from kControl on, 4032 bytes by default. This heap lays
    // out fresh control data, while the heap attached with false and 0 in AReadOnlyHeapNeverWrites
    // leaves memory as it is.
    explicit BlockHeapTest(uint64_t committed = kUnit, uint64_t maximum = 4 * kUnit)
        : reserve(committed, maximum), heap(&reserve, kControl, true, committed - kControl) {}

    const BlockHeapControl& Control() const { return *reinterpret_cast<BlockHeapControl*>(reserve.View() + kControl); }
    const UsedBlockHeader& Header(const void* p) const {
        return *reinterpret_cast<const UsedBlockHeader*>(static_cast<const char*>(p) - kBlockHeader);
    }
    uint64_t Offset(const void* p) const { return static_cast<uint64_t>(static_cast<const char*>(p) - reserve.View()); }
    // The free list as (offset, size) pairs.
    std::vector<std::pair<uint64_t, uint64_t>> FreeList() const {
        std::vector<std::pair<uint64_t, uint64_t>> list;
        // Follows the next offsets from firstFree until a zero offset. The million-entry cap ends
        // the walk if a damaged list forms a cycle.
        for (uint64_t o = Control().firstFree; o && list.size() < 1'000'000;
             o = reinterpret_cast<const FreeBlockHeader*>(reserve.View() + o)->next)
            list.emplace_back(o, reinterpret_cast<const FreeBlockHeader*>(reserve.View() + o)->size);
        return list;
    }
    std::string Snapshot() const { return std::string(reserve.View(), reserve.Committed()); }

    // Blocks tile the heap exactly, the free list ascends, no two free blocks touch, and
    // every block that is not free carries its mark.
    ::testing::AssertionResult Intact() const {
        const auto list = FreeList();
        std::set<uint64_t> free;
        for (size_t i = 0; i < list.size(); ++i) {
            free.insert(list[i].first);
            if (i && list[i].first <= list[i - 1].first) return ::testing::AssertionFailure() << "list not ascending at " << i;
            if (i && list[i - 1].first + list[i - 1].second == list[i].first)
                return ::testing::AssertionFailure() << "free blocks touch at " << list[i].first;
        }
        const uint64_t end = kControl + Control().total;
        uint64_t offset = kControl + sizeof(BlockHeapControl);
        size_t freeSeen = 0;
        while (offset < end) {
            const auto* block = reinterpret_cast<const UsedBlockHeader*>(reserve.View() + offset);
            // A size below kMinSplit, not a multiple of 8, or running past the end would send the
            // walk astray.
            if (block->size < kMinSplit || block->size % 8 || block->size > end - offset)
                return ::testing::AssertionFailure() << "bad size " << block->size << " at " << offset;
            if (free.count(offset)) ++freeSeen;
            else if (block->mark != UsedMark(offset)) return ::testing::AssertionFailure() << "no mark at " << offset;
            offset += block->size;
        }
        if (offset != end) return ::testing::AssertionFailure() << "blocks overrun the heap end";
        // A shorter count means some list entry does not start a block on the tiling.
        if (freeSeen != list.size()) return ::testing::AssertionFailure() << "a free block is not on the tiling";
        return ::testing::AssertionSuccess();
    }

    TestReserve reserve;
    CzoBlockHeap heap;
};

TEST_F(BlockHeapTest, FreshHeapLayoutAndFirstAllocation) {
    // 4096 committed minus 64 gives 4032. The one free block takes all of it except the 16-byte
    // control data, so it holds 4016, which is also the largest block and the free total.
    const uint64_t total = kUnit - kControl;
    const uint64_t first = kControl + sizeof(BlockHeapControl);
    EXPECT_EQ(Control().total, total);
    EXPECT_EQ(Control().firstFree, first);
    ASSERT_EQ(FreeList().size(), 1u);
    EXPECT_EQ(FreeList()[0].second, total - 16);
    EXPECT_EQ(heap.LargestBlock(), total - 16);
    EXPECT_EQ(heap.TotalBytes(), total - 16);

    // One byte takes the smallest block: header and 8 bytes, right behind the control data.
    void* p = heap.Alloc(1);
    ASSERT_NE(p, nullptr);
    // One byte is rounded up to 8, so the block is 24 bytes, a 16-byte header plus 8, and the
    // payload starts one header past the block.
    EXPECT_EQ(Offset(p), first + kBlockHeader);
    EXPECT_EQ(Header(p).size, 24u);
    EXPECT_EQ(Header(p).mark, UsedMark(first));
    EXPECT_EQ(heap.BlockSize(p), 8u);
    EXPECT_EQ(heap.BlockSize(nullptr), 0u);
    ASSERT_EQ(FreeList().size(), 1u);
    // The free remainder moves up by 24: it starts at first + 24 and holds 4016 - 24 = 3992.
    EXPECT_EQ(FreeList()[0], std::make_pair(first + 24, total - 16 - 24));
    EXPECT_EQ(Offset(p) % 8, 0u);
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_TRUE(Intact());
}

TEST_F(BlockHeapTest, SplitsOnlyWhenTheRestHoldsMoreThanAHeader) {
    const uint64_t freeSize = FreeList()[0].second;
    struct Case {
        uint64_t rest;  // what the request leaves of the one free block
        bool split;
    };
    // A rest of 24 or more forms a block of its own and is split off. A rest of 16 or less would
    // hold no more than a header, so it stays in the allocation; for rest 16, n = 4016 - 16 - 16 =
    // 3984 and BlockSize is 4000.
    for (const Case c : {Case{0, false}, Case{8, false}, Case{16, false}, Case{24, true}, Case{32, true}}) {
        SCOPED_TRACE(c.rest);
        heap.Reset();
        const uint64_t n = freeSize - c.rest - kBlockHeader;
        void* p = heap.Alloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.BlockSize(p), c.split ? n : n + c.rest);
        EXPECT_EQ(FreeList().size(), c.split ? 1u : 0u);
        EXPECT_TRUE(Intact());
        if (!c.split) {
            EXPECT_EQ(heap.LargestBlock(), 0u);
            EXPECT_EQ(heap.TotalBytes(), 0u);
        }
    }
}

TEST_F(BlockHeapTest, FreedNeighboursJoinInEitherOrder) {
    for (bool forward : {true, false}) {
        heap.Reset();
        // Each 40-byte request takes a 56-byte block, and the blocks lie a to e in address order
        // ahead of the free tail.
        void* a = heap.Alloc(40);
        void* b = heap.Alloc(40);
        void* c = heap.Alloc(40);
        void* d = heap.Alloc(40);
        void* e = heap.Alloc(40);
        const uint64_t blockB = Offset(b) - kBlockHeader;
        // b and c alone: one free block covering both, whichever goes first.
        heap.Free(forward ? b : c);
        heap.Free(forward ? c : b);
        auto list = FreeList();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], std::make_pair(blockB, uint64_t{2 * 56}));
        // d joins the pair on its left; a on the pair's right; the tail stays apart from
        // them while e is in use.
        heap.Free(d);
        heap.Free(a);
        list = FreeList();
        ASSERT_EQ(list.size(), 2u);
        // 4 × 56 = 224 bytes from a's block shows that d was joined after the pair and a before
        // it.
        EXPECT_EQ(list[0], std::make_pair(Offset(a) - kBlockHeader, uint64_t{4 * 56}));
        EXPECT_TRUE(Intact());
        heap.Free(e);
        ASSERT_EQ(FreeList().size(), 1u);
        // Freeing e joins on both sides, which gives back the single free block of a fresh heap.
        EXPECT_EQ(FreeList()[0].second, Control().total - 16);
        EXPECT_TRUE(Intact());
    }
}

TEST_F(BlockHeapTest, RefusesPointersThatAreNotBlocksInUse) {
    test::LogCapture log;
    void* a = heap.Alloc(64);
    void* b = heap.Alloc(64);
    void* c = heap.Alloc(64);
    heap.Free(b);
    long long outside = 0;
    std::vector<uint64_t> foreign(8, 0);
    // Addresses inside the heap's memory that are not a used payload, plus addresses in unrelated
    // memory; the last one lies 16 bytes into a vector.
    const std::vector<void*> bad = {
        b,                                      // already free
        static_cast<char*>(a) + 8,              // inside a block
        static_cast<char*>(c) + 3,              // misaligned
        reserve.View() + kControl,              // the control data
        reserve.View(),                         // in front of the heap
        reserve.View() + Control().total + kControl + 64,  // behind it
        &outside,                               // another memory altogether
        foreign.data() + 2,
    };
    for (void* p : bad) {
        const std::string before = Snapshot();
        heap.Free(p);
        // A refused Free changes no committed byte and logs one message, which is checked below.
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(log.texts.size(), bad.size());
    for (const std::string& t : log.texts) EXPECT_EQ(t, "Invalid pointer passed to CzoBlockHeap::free");
    EXPECT_TRUE(Intact());
    // The refusals left a and c intact: freeing them joins everything with b and the tail.
    heap.Free(a);
    heap.Free(c);
    EXPECT_EQ(FreeList().size(), 1u);
}

TEST_F(BlockHeapTest, GrowsByWholeUnitsJoiningTheTail) {
    // A request a little over one unit, with the free tail ending at the committed end:
    // the heap commits only what is missing, in whole units, and joins it to the tail.
    const uint64_t tail = FreeList()[0].second;
    // 4096 bytes need a 4112-byte block, 96 more than the 4016-byte tail at the committed end. So
    // one unit is committed and the tail grows to 8112, which leaves 8112 - 4112 = 4000 free.
    void* p = heap.Alloc(kUnit);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reserve.Committed(), 2 * kUnit);
    EXPECT_EQ(Control().total, 2 * kUnit - kControl);
    EXPECT_EQ(Offset(p), kControl + 16 + kBlockHeader);
    EXPECT_EQ(heap.TotalBytes(), tail + kUnit - kUnit - kBlockHeader);
    EXPECT_TRUE(Intact());

    // Exactly at a unit multiple, with nothing free at the end: the header still fits.
    heap.Alloc(heap.LargestBlock() - kBlockHeader);
    EXPECT_EQ(heap.TotalBytes(), 0u);
    // 4080 + 16 = 4096 bytes, exactly one unit, so it is committed with nothing left over.
    void* q = heap.Alloc(kUnit - kBlockHeader);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reserve.Committed(), 3 * kUnit);
    EXPECT_TRUE(Intact());
}

TEST_F(BlockHeapTest, ExhaustionAndHugeRequestsFailCleanly) {
    test::LogCapture log;
    // 16385 is the request and 0x4000 is the reserve's maximum, 4 × 4096, so no commit could make
    // room.
    const std::string message =
        "Error allocating 16385 bytes o shared memory. 0x4000 bytes reserved is too less for matrix data";
    EXPECT_EQ(heap.Alloc(4 * kUnit + 1), nullptr);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], message);
    EXPECT_EQ(reserve.Committed(), kUnit);  // nothing committed for a request that cannot fit

    // Sizes at the 32-bit and size_t limits, where adding a header or rounding up to 8 could wrap.
    // Each one fails and logs one more error.
    for (size_t n : {size_t{0x7FFFFFFF}, size_t{0xFFFFFFFF}, size_t{0xFFFFFFF9}, SIZE_MAX, SIZE_MAX - 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(heap.Alloc(n), nullptr);
    }
    EXPECT_EQ(log.errors.size(), 6u);
    EXPECT_EQ(reserve.Committed(), kUnit);

    // A failing commit is the same failure.
    reserve.failCommit = true;
    // An 8208-byte block needs two more units. Once commits work again, they fit within the 16384
    // maximum.
    EXPECT_EQ(heap.Alloc(2 * kUnit), nullptr);
    reserve.failCommit = false;
    EXPECT_NE(heap.Alloc(2 * kUnit), nullptr);
    EXPECT_TRUE(Intact());
}

TEST_F(BlockHeapTest, CountsBlocksAndTracesAtLevelThree) {
    test::LogCapture log;
    SetDebugLevel(3);
    // The counters are process-wide, so the test compares against their values from before the
    // calls.
    const int32_t allocations = g_memoryStats.allocationsCurrent.load();
    const int32_t bytes = g_memoryStats.bytesInUse.load();
    void* p = heap.Alloc(100);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), allocations + 1);
    // 100 rounded up to 8 is counted as 104, both in the statistics and in the allocation trace.
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), bytes + 104);
    heap.Free(p);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), allocations);
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), bytes);
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_NE(log.messages[0].find(" Allocated 104 shared bytes"), std::string::npos);
    EXPECT_EQ(log.messages[0].rfind("@0x", 0), 0u);
    // The free trace counts the whole block, 104 plus the 16-byte header.
    EXPECT_NE(log.messages[1].find(" Freed 120 shared bytes"), std::string::npos);
}

TEST_F(BlockHeapTest, AReadOnlyHeapNeverWrites) {
    void* p = heap.Alloc(32);
    reserve.writable = false;
    const std::string before = Snapshot();
    EXPECT_EQ(heap.Alloc(8), nullptr);
    heap.Free(p);
    heap.Reset();
    EXPECT_EQ(Snapshot(), before);
    // Attached over the same control data, this heap reads the state left behind. p's block still
    // holds 32 bytes, so the Free above did nothing.
    CzoBlockHeap attached(&reserve, kControl, false, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(attached.BlockSize(p), 32u);
    EXPECT_EQ(attached.LargestBlock(), heap.LargestBlock());
}

class BlockHeapRandomTest : public BlockHeapTest {
protected:
    BlockHeapRandomTest() : BlockHeapTest(kUnit, 256 * kUnit) {}
};

TEST_F(BlockHeapRandomTest, HundredThousandSeededOperationsKeepTheHeapSound) {
    // A fixed seed repeats the same sequence, so a failing step number reproduces.
    std::mt19937 random(20261212);
    struct Live {
        size_t size;
        unsigned char fill;
    };
    std::map<char*, Live> live;
    auto check = [&](char* p, const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (static_cast<unsigned char>(p[i]) != l.fill) return false;
        return true;
    };
    for (int step = 0; step < 100'000; ++step) {
        // Allocation is favoured below 500 live blocks and freeing above that, which keeps the
        // count near 500. With nothing live, the step must allocate.
        const bool allocate = live.empty() || random() % 100 < (live.size() < 500 ? 60 : 40);
        if (allocate) {
            // One request in eight is 1 to 3000 bytes and the rest are 1 to 64, which mixes sizes
            // and fragments the heap.
            const size_t n = random() % 8 == 0 ? 1 + random() % 3000 : 1 + random() % 64;
            char* p = static_cast<char*>(heap.Alloc(n));
            ASSERT_NE(p, nullptr) << "step " << step;
            ASSERT_GE(heap.BlockSize(p), n);
            const auto fill = static_cast<unsigned char>(random());
            // Each block holds its own fill byte, so an overlap or any damage shows up when the
            // block is checked before freeing.
            std::memset(p, fill, n);
            // A failed insert means the heap handed out a pointer that is still live.
            ASSERT_TRUE(live.emplace(p, Live{n, fill}).second) << "handed out twice";
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            ASSERT_TRUE(check(it->first, it->second)) << "contents damaged, step " << step;
            heap.Free(it->first);
            live.erase(it);
        }
        if (step % 5000 == 0) {
            ASSERT_TRUE(Intact()) << "step " << step;
        }
    }
    ASSERT_TRUE(Intact());
    for (const auto& [p, l] : live) {
        ASSERT_TRUE(check(p, l));
        heap.Free(p);
    }
    ASSERT_EQ(FreeList().size(), 1u);
    ASSERT_TRUE(Intact());
}

}  // namespace
}  // namespace zo
