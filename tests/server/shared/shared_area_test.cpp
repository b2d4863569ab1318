/*
 * Tests named shared memory areas and the matrices placed in them. After checking zoSharedArea's
 * layout and statistics, a creator of each kind calls CreateShared with a nonzero size, and
 * readers call it with 0 to connect under the same name. Readers see the creator's writes and
 * resizes, are refused every write, and free nothing in the creator's heap. The last test copies a
 * genuine area into a foreign object under the name, damages one field at a time, and expects the
 * connection to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "shared_area.h"
#include "shared_fixture.h"
#include "shared_names.h"
#include "shared_matrix_hook.h"
#include "tracked_memory.h"

namespace zo {
namespace {

using test::Get;
using test::Matrix;
using test::NewMatrix;
using test::Set;
using test::Shape;

TEST(SharedArea, LayoutReserveAndStatistics) {
    test::SharedName name;
    // The counters are process-wide, so the test compares against their values on entry.
    const int32_t areas = g_memoryStats.sharedAreasCurrent.load();
    const int32_t total = g_memoryStats.sharedAreasTotal.load();
    const int32_t reserved = g_memoryStats.sharedBytesReserved.load();
    {
        zoSharedArea area;
        area.Create(name.get(), 1000, 65536);  // raised to one commit unit
        ASSERT_EQ(area.TakeError(), S_OK);
        EXPECT_EQ(area.MaximumSize(), 65536u);
        EXPECT_EQ(area.Committed(), 65536u);
        // The first words of the view hold the offsets of the matrix header and of the heap
        // control data. dataRoot is 0 in a fresh area.
        const auto* words = reinterpret_cast<const SharedAreaWords*>(area.View());
        EXPECT_EQ(words->headerOffset, kSharedHeaderOffset);
        EXPECT_EQ(words->controlOffset, kSharedControlOffset);
        EXPECT_EQ(words->dataRoot, 0u);
        const auto* control = reinterpret_cast<const BlockHeapControl*>(area.View() + kSharedControlOffset);
        // The heap runs from the control offset to the end of the unit, and its first free block
        // follows right after the control data.
        EXPECT_EQ(control->total, 65536 - kSharedControlOffset);
        EXPECT_EQ(control->firstFree, kSharedControlOffset + sizeof(BlockHeapControl));
        EXPECT_EQ(area.Header()->type, 0);  // nothing published yet
        EXPECT_EQ(g_memoryStats.sharedAreasCurrent.load(), areas + 1);
        EXPECT_EQ(g_memoryStats.sharedAreasTotal.load(), total + 1);
        EXPECT_EQ(g_memoryStats.sharedBytesReserved.load(), reserved + 65536);
        // The peak is at least the new total, and it may be higher from earlier areas in the
        // process.
        EXPECT_GE(g_memoryStats.peakSharedBytesReserved.load(), reserved + 65536);

        // An area whose creator has not published its header is refused.
        zoSharedArea reader;
        reader.Connect(name.get());
        EXPECT_EQ(reader.TakeError(), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(reader.TakeError(), S_OK);  // reading clears it
    }
    // Leaving the scope destroys both areas, which returns the current count and the reserved
    // bytes to their values on entry.
    EXPECT_EQ(g_memoryStats.sharedAreasCurrent.load(), areas);
    EXPECT_EQ(g_memoryStats.sharedBytesReserved.load(), reserved);
}

class SharedMatrixTest : public ::testing::TestWithParam<test::Kind> {
protected:
    test::LogCapture log;
    test::SharedName name{"m"};
};

// Runs each shared matrix test for the double, long and byte kinds, and names each instance after
// its kind.
INSTANTIATE_TEST_SUITE_P(Kinds, SharedMatrixTest, ::testing::Values(test::kDouble, test::kLong, test::kByte),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SharedMatrixTest, ReaderSeesTheCreatorsElementsAndLaterWrites) {
    Matrix creator = NewMatrix(GetParam());
    const zoIndex shape = Shape({3, 4});
    // A nonzero size creates the area, here with a 1 MiB reserve.
    ASSERT_EQ(creator->CreateShared(&shape, name.get(), 1 << 20), S_OK);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_EQ(Set(creator.get(), {i, j}, 10 * i + j), S_OK);

    Matrix reader = NewMatrix(GetParam());
    // Size 0 connects to the area already under the name instead of creating one.
    ASSERT_EQ(reader->CreateShared(&shape, name.get(), 0), S_OK);
    int32_t dim = 0, rows = 0, columns = 0;
    reader->GetDim(&dim);
    reader->GetSize(0, &rows);
    reader->GetSize(1, &columns);
    EXPECT_EQ(dim, 2);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 4);
    // 23 = 10 × 2 + 3, written before the reader connected. The 99 written afterwards shows
    // through too, as both matrices read the same area.
    EXPECT_EQ(Get(reader.get(), {2, 3}), 23);
    ASSERT_EQ(Set(creator.get(), {2, 3}, 99), S_OK);
    EXPECT_EQ(Get(reader.get(), {2, 3}), 99);
    EXPECT_TRUE(log.errors.empty());
}

TEST_P(SharedMatrixTest, AReaderCanNeverWriteNorFreeTheCreatorsBlocks) {
    Matrix creator = NewMatrix(GetParam());
    const zoIndex shape = Shape({5});
    ASSERT_EQ(creator->CreateShared(&shape, name.get(), 1 << 20), S_OK);
    ASSERT_EQ(Set(creator.get(), {4}, 7), S_OK);
    // The creator's heap inside the area. Its free total at this point is the baseline checked
    // once the reader is gone.
    const CzoBlockHeap& heap = *static_cast<CzoBlockHeap*>(test::Inside(creator.get()).Heap());
    const size_t freeBefore = heap.TotalBytes();
    {
        Matrix reader = NewMatrix(GetParam());
        ASSERT_EQ(reader->CreateShared(&shape, name.get(), 0), S_OK);
        IzoAccessControl* access = nullptr;
        ASSERT_EQ(reader->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access)), S_OK);
        // Asking for write access succeeds, yet the reader keeps read access only.
        EXPECT_EQ(access->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_WRITE), S_OK);
        EXPECT_EQ(access->GetFlags(), ZO_ACCESS_READ);
        access->Release();

        Matrix other = NewMatrix(GetParam());
        const zoIndex one = Shape({1});
        // A plain matrix made only to pass to CacheMatrix.
        ASSERT_EQ(other->Create(&one), S_OK);
        const zoIndex at = Shape({4});
        EXPECT_EQ(reader->SetAsDouble(&at, 1), ZO_ERR_ACCESS);
        EXPECT_EQ(reader->SetAsLong(&at, 1), ZO_ERR_ACCESS);
        EXPECT_EQ(reader->Clear(), ZO_ERR_ACCESS);
        EXPECT_EQ(reader->Resize(&shape), ZO_ERR_ACCESS);
        EXPECT_EQ(reader->CacheMatrix(1, other.get()), ZO_ERR_ACCESS);
        // Even connecting again is refused, and the element still reads 7.
        EXPECT_EQ(reader->CreateShared(&shape, name.get(), 0), ZO_ERR_ACCESS);
        EXPECT_EQ(Get(reader.get(), {4}), 7);
    }
    // The reader went without touching the creator's heap.
    EXPECT_EQ(heap.TotalBytes(), freeBefore);
    EXPECT_EQ(Get(creator.get(), {4}), 7);
}

TEST_P(SharedMatrixTest, ErrorsOfCreationAndConnection) {
    const zoIndex shape = Shape({2, 2});
    Matrix reader = NewMatrix(GetParam());
    // No area exists under the name yet.
    EXPECT_EQ(reader->CreateShared(&shape, name.get(), 0), ZO_ERR_NOTFOUND);
    // A null shape or name is refused without a log entry: log.errors below holds only five
    // entries, and none of them comes from these calls.
    EXPECT_EQ(reader->CreateShared(nullptr, name.get(), 0), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(reader->CreateShared(&shape, nullptr, 5), ZO_ERR_BAD_PARAM);
    // An empty name with a nonzero size fails as a creation, giving ZO_ERR_NOMEMORY and a log
    // entry that quotes an empty name.
    EXPECT_EQ(reader->CreateShared(&shape, u"", 5), ZO_ERR_NOMEMORY);
    // A lone high surrogate cannot be converted as it is. The log shows it replaced by U+FFFD,
    // whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(reader->CreateShared(&shape, u"bad\xD800", 0), ZO_ERR_NOTFOUND);

    Matrix creator = NewMatrix(GetParam());
    ASSERT_EQ(creator->CreateShared(&shape, name.get(), 1), S_OK);
    ASSERT_EQ(Set(creator.get(), {1, 1}, 5), S_OK);

    // A second creator under the name is refused and keeps the elements it had.
    Matrix second = NewMatrix(GetParam());
    ASSERT_EQ(second->Create(&shape), S_OK);
    ASSERT_EQ(Set(second.get(), {0, 1}, 3), S_OK);
    EXPECT_EQ(second->CreateShared(&shape, name.get(), 1 << 20), ZO_ERR_REPNAME);
    EXPECT_EQ(Get(second.get(), {0, 1}), 3);
    EXPECT_EQ(Get(creator.get(), {1, 1}), 5);

    // A reader of another kind is refused, so that a client can try the kinds in turn.
    const test::Kind& otherKind = GetParam().create == test::kDouble.create ? test::kLong : test::kDouble;
    Matrix wrong = NewMatrix(otherKind);
    // Refused with ZO_ERR_BAD_CLSID, and its log entry is the last one expected below.
    EXPECT_EQ(wrong->CreateShared(&shape, name.get(), 0), ZO_ERR_BAD_CLSID);

    const std::string n = name.utf8();
    const std::vector<std::string> expected = {
        "zoMatrix::CreateShared.Cannot found shared memory area named \"" + n + "\"",
        "zoMatrix::CreateShared.Cannot create shared memory area \"\"",
        "zoMatrix::CreateShared.Cannot found shared memory area named \"bad\xEF\xBF\xBD\"",
        "zoMatrix::CreateShared.Shared memory mapping with name \"" + n + "\" already exists",
        "Connecting to shared matrix",
    };
    EXPECT_EQ(log.errors, expected);

    // A matrix that creates again under its own name gives the name up first.
    EXPECT_EQ(creator->CreateShared(&shape, name.get(), 1 << 16), S_OK);
}

TEST_P(SharedMatrixTest, AFailedCreationFreesTheName) {
    Matrix creator = NewMatrix(GetParam());
    const int32_t reserved = g_memoryStats.sharedBytesReserved.load();
    const zoIndex big = Shape({1000, 1000});
    // 1000 x 1000 elements cannot fit in a 65536-byte reserve, and the heap's allocation error
    // names 0x10000 bytes reserved.
    EXPECT_EQ(creator->CreateShared(&big, name.get(), 65536), ZO_ERR_NOMEMORY);
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(log.errors[0].rfind("Error allocating ", 0), 0u);
    EXPECT_NE(log.errors[0].find("bytes o shared memory. 0x10000 bytes reserved is too less for matrix data"),
              std::string::npos);
    // The failed area was released, not kept, so the reserved bytes are back where they were.
    EXPECT_EQ(g_memoryStats.sharedBytesReserved.load(), reserved);
    Matrix reader = NewMatrix(GetParam());
    // Nothing remains under the name to connect to.
    EXPECT_EQ(reader->CreateShared(&big, name.get(), 0), ZO_ERR_NOTFOUND);
    // The same name with room enough: a 1000 x 1000 matrix grows its area unit by unit.
    EXPECT_EQ(creator->CreateShared(&big, name.get(), 16 << 20), S_OK);
    EXPECT_EQ(Set(creator.get(), {999, 999}, 42), S_OK);
    ASSERT_EQ(reader->CreateShared(&big, name.get(), 0), S_OK);
    EXPECT_EQ(Get(reader.get(), {999, 999}), 42);
}

TEST_P(SharedMatrixTest, AfterTheCreatorResizesAReaderRefreshesBeforeItReads) {
    Matrix creator = NewMatrix(GetParam());
    const zoIndex small = Shape({2, 2});
    ASSERT_EQ(creator->CreateShared(&small, name.get(), 1 << 20), S_OK);
    ASSERT_EQ(Set(creator.get(), {1, 1}, 11), S_OK);
    Matrix reader = NewMatrix(GetParam());
    ASSERT_EQ(reader->CreateShared(&small, name.get(), 0), S_OK);
    zoSharedArea* area = test::Inside(reader.get()).SharedArea();
    ASSERT_NE(area, nullptr);
    // Freshly connected, the reader's area is not stale.
    EXPECT_FALSE(area->Stale());

    const zoIndex large = Shape({3, 5});
    ASSERT_EQ(creator->Resize(&large), S_OK);
    ASSERT_EQ(Set(creator.get(), {2, 4}, 24), S_OK);
    // The creator's resize marks the reader's area as stale.
    EXPECT_TRUE(area->Stale());
    // RefreshSharedMatrix brings the reader to the 3 x 5 shape and clears the stale mark.
    EXPECT_EQ(RefreshSharedMatrix(test::Inside(reader.get())), S_OK);
    EXPECT_FALSE(area->Stale());
    int32_t rows = 0, columns = 0;
    reader->GetSize(0, &rows);
    reader->GetSize(1, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(Get(reader.get(), {2, 4}), 24);
    EXPECT_TRUE(log.errors.empty());
}

TEST_P(SharedMatrixTest, AReaderFollowsAResizeOnItsNextRead) {
    Matrix creator = NewMatrix(GetParam());
    const zoIndex small = Shape({2, 2});
    ASSERT_EQ(creator->CreateShared(&small, name.get(), 1 << 20), S_OK);
    Matrix reader = NewMatrix(GetParam());
    ASSERT_EQ(reader->CreateShared(&small, name.get(), 0), S_OK);

    const zoIndex large = Shape({3, 5});
    ASSERT_EQ(creator->Resize(&large), S_OK);
    ASSERT_EQ(Set(creator.get(), {2, 4}, 24), S_OK);
    // No explicit refresh: the read itself catches up with the creator.
    EXPECT_EQ(Get(reader.get(), {2, 4}), 24);
    int32_t columns = 0;
    reader->GetSize(1, &columns);
    // The refresh also updated the size that the reader reports.
    EXPECT_EQ(columns, 5);
    EXPECT_TRUE(log.errors.empty());
}

// Another program's object, or a damaged one, under a matrix name: the reader refuses it
// with the area error and never follows a word of it.
TEST(SharedMatrixForeign, ForeignOrDamagedObjectsAreRefused) {
    // what names the case in the trace, size is the foreign object's size, damage edits its bytes,
    // and expected is the refusal code.
    struct Case {
        const char* what;
        uint64_t size;
        void (*damage)(char* view);
        HRESULT expected;
    };
    // Each case breaks one rule: an object too short for the layout, bytes that are no area, a
    // heap larger than the object, nine dimensions, a negative or oversized size, data outside the
    // area or before the heap, or an unpublished header.
    const Case cases[] = {
        {"zeros", 65536, [](char*) {}, ZO_ERR_BAD_PARAM},
        {"too short for the layout", 16, [](char* v) { std::memset(v, 0xAB, 16); }, ZO_ERR_BAD_PARAM},
        {"text", 65536, [](char* v) { std::strcpy(v, "some other program's data"); }, ZO_ERR_BAD_PARAM},
        {"heap larger than the object", 65536,
         [](char* v) { reinterpret_cast<BlockHeapControl*>(v + kSharedControlOffset)->total = 1 << 30; },
         ZO_ERR_BAD_PARAM},
        {"nine dimensions", 65536, [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->shape.count = 9; },
         ZO_ERR_BAD_PARAM},
        {"negative size", 65536, [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->shape.values[1] = -4; },
         ZO_ERR_BAD_PARAM},
        {"data outside the area", 65536,
         [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->dataAddress += 1 << 20; },
         ZO_ERR_BAD_PARAM},
        {"data before the heap", 65536,
         [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->dataAddress -= 200; },
         ZO_ERR_BAD_PARAM},
        {"sizes past the data", 65536,
         [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->shape.values[0] = 100000; },
         ZO_ERR_BAD_PARAM},
        {"unpublished", 65536, [](char* v) { reinterpret_cast<zoMatrixHeader*>(v + kSharedHeaderOffset)->type = 0; },
         ZO_ERR_BAD_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SharedName name{"f"};
        // A genuine 4 x 4 area first, copied into a foreign object of the same name.
        std::vector<char> genuine;
        {
            Matrix creator = NewMatrix(test::kDouble);
            const zoIndex shape = Shape({4, 4});
            ASSERT_EQ(creator->CreateShared(&shape, name.get(), 65536), S_OK);
            const zoSharedArea* area = test::Inside(creator.get()).SharedArea();
            genuine.assign(area->View(), area->View() + 65536);
        }
        SharedMemory foreign;
        ASSERT_EQ(foreign.Create(name.get(), c.size), S_OK);
        ASSERT_EQ(foreign.CommitTo(c.size), S_OK);
        // Only the 65536-byte objects get the genuine copy; the 16-byte one is filled entirely by
        // its damage.
        if (c.size == 65536) std::memcpy(foreign.View(), genuine.data(), genuine.size());
        // The zeros case wipes the copy again, so the object is all zero.
        if (std::string(c.what) == "zeros") std::memset(foreign.View(), 0, c.size);
        c.damage(foreign.View());

        test::LogCapture log;
        Matrix reader = NewMatrix(test::kDouble);
        const zoIndex shape = Shape({4, 4});
        EXPECT_EQ(reader->CreateShared(&shape, name.get(), 0), c.expected);
        int32_t dim = -1;
        reader->GetDim(&dim);
        // A refused reader keeps no shape, and each refusal logs exactly one error.
        EXPECT_EQ(dim, 0);
        ASSERT_EQ(log.errors.size(), 1u);
    }
}

}  // namespace
}  // namespace zo
