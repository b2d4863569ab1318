/*
 * Tests the matrix iterators, which are integer handles. CreateIter makes one, FirstIter starts
 * it, NextIter advances it, GetIter reads it and DeleteIter frees it. Each call writes the current
 * index into the zoIndex its pointer argument points at, and answers ZO_ERR_NOTFOUND past the end
 * or for an unknown handle. Walk collects a whole traversal. The other tests probe the handles,
 * shape changes during a walk, and how a clipping origin shifts both reads and the indices a walk
 * hands out.
 */
#include <utility>
#include <vector>

#include <array>

#include "matrix_fixture.h"

namespace zo::test {
namespace {

using Walked = std::vector<std::vector<int32_t>>;

// Every index an iterator hands out, from FirstIter to its ZO_ERR_NOTFOUND.
Walked Walk(IzoMatrix* m) {
    int32_t iterator = 0;
    EXPECT_EQ(m->CreateIter(&iterator), S_OK);
    // Handle 0 stands for no iterator, so a newly created one must be nonzero.
    EXPECT_NE(iterator, 0);
    zoIndex buffer{};
    // The calls take a pointer to a pointer and fill the record it points at, so every index
    // handed out lands in buffer.
    zoIndex* index = &buffer;
    Walked walked;
    for (HRESULT hr = m->FirstIter(iterator, &index); hr == S_OK; hr = m->NextIter(iterator, &index)) {
        walked.emplace_back(buffer.values, buffer.values + buffer.count);
        // Stops a walk that never reaches its end from growing without limit.
        if (walked.size() > 100) break;
    }
    EXPECT_EQ(m->NextIter(iterator, &index), ZO_ERR_NOTFOUND);  // stays at the end
    EXPECT_EQ(m->DeleteIter(iterator), S_OK);
    return walked;
}

TEST(MatrixIterator, WalksFilledElementsOnly) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 2});
    // With no element written, the double kind hands out no index at all.
    EXPECT_EQ(Walk(m.get()), Walked{});  // all empty
    WriteDouble(m.get(), {0, 1}, 1);
    WriteDouble(m.get(), {1, 0}, 2);
    EXPECT_EQ(Walk(m.get()), (Walked{{0, 1}, {1, 0}}));
    // The last element filled is handed out once, and nothing beyond it.
    WriteDouble(m.get(), {1, 1}, 3);
    EXPECT_EQ(Walk(m.get()), (Walked{{0, 1}, {1, 0}, {1, 1}}));
}

TEST(MatrixIterator, LongAndByteWalkEveryElementAndStopAtTheEnd) {
    // Unlike the double kind, these kinds also hand out elements that were never written, in
    // linear order.
    for (MatrixPtr& m : std::array<MatrixPtr, 2>{MakeMatrix<ZoLongMatrix>({2}), MakeMatrix<ZoByteMatrix>({2})})
        EXPECT_EQ(Walk(m.get()), (Walked{{0}, {1}}));
}

TEST(MatrixIterator, StartsAtTheFirstElementWithoutFirstIter) {
    MatrixPtr m = MakeMatrix<ZoLongMatrix>({3});
    int32_t iterator = 0;
    m->CreateIter(&iterator);
    zoIndex buffer{};
    zoIndex* index = &buffer;
    EXPECT_EQ(m->GetIter(iterator, &index), S_OK);
    EXPECT_EQ(buffer.values[0], 0);
    // After CreateIter the iterator already sits on element 0. The first NextIter hands out that
    // element and only then moves on, as the following GetIter shows by reporting 1.
    EXPECT_EQ(m->NextIter(iterator, &index), S_OK);
    EXPECT_EQ(buffer.values[0], 0);
    EXPECT_EQ(m->GetIter(iterator, &index), S_OK);
    EXPECT_EQ(buffer.values[0], 1);
    m->DeleteIter(iterator);
}

TEST(MatrixIterator, NumbersAreCheckedHandles) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2}), other = MakeMatrix<ZoDoubleMatrix>({2});
    int32_t iterator = 0;
    ASSERT_EQ(m->CreateIter(&iterator), S_OK);
    zoIndex buffer{};
    zoIndex* index = &buffer;
    LogCapture log;
    EXPECT_EQ(m->FirstIter(0, &index), S_OK);  // 0 is "no iterator"
    EXPECT_EQ(m->NextIter(iterator + 1, &index), ZO_ERR_NOTFOUND);
    EXPECT_EQ(m->GetIter(-7, &index), ZO_ERR_NOTFOUND);
    // A number built from a real address is refused as well.
    EXPECT_EQ(m->NextIter(static_cast<int32_t>(reinterpret_cast<intptr_t>(&buffer)), &index), ZO_ERR_NOTFOUND);
    EXPECT_EQ(m->DeleteIter(iterator), S_OK);
    // A deleted handle is unknown afterwards, to DeleteIter and FirstIter alike.
    EXPECT_EQ(m->DeleteIter(iterator), ZO_ERR_NOTFOUND);
    EXPECT_EQ(m->FirstIter(iterator, &index), ZO_ERR_NOTFOUND);
    // The five refused calls above leave exactly five error lines between them.
    EXPECT_EQ(log.errors.size(), 5u);
    // Another matrix does not know this matrix's numbers.
    int32_t mine = 0;
    m->CreateIter(&mine);
    EXPECT_EQ(other->FirstIter(mine, &index), ZO_ERR_NOTFOUND);
    m->DeleteIter(mine);
}

TEST(MatrixIterator, ShrunkMatrixEndsTheWalk) {
    MatrixPtr m = MakeMatrix<ZoByteMatrix>({4});
    int32_t iterator = 0;
    m->CreateIter(&iterator);
    const zoIndex smaller = Idx({1});
    // The matrix shrinks to one element after the iterator exists, so the walk hands out element 0
    // and then ends.
    m->Resize(&smaller);
    zoIndex buffer{};
    zoIndex* index = &buffer;
    EXPECT_EQ(m->FirstIter(iterator, &index), S_OK);
    EXPECT_EQ(m->NextIter(iterator, &index), ZO_ERR_NOTFOUND);
    m->DeleteIter(iterator);
}

TEST(MatrixIterator, NewShapeDuringTheWalkGivesIndicesOfTheNewShape) {
    MatrixPtr m = MakeMatrix<ZoLongMatrix>({2, 3});
    int32_t iterator = 0;
    m->CreateIter(&iterator);
    zoIndex buffer{};
    zoIndex* index = &buffer;
    ASSERT_EQ(m->FirstIter(iterator, &index), S_OK);
    const zoIndex turned = Idx({3, 2});
    // The iterator keeps its linear position, not its index. In the 3x2 shape, position 1 is {0,
    // 1} and position 2 is {2 / 2, 2 % 2} = {1, 0}.
    m->Resize(&turned);
    ASSERT_EQ(m->NextIter(iterator, &index), S_OK);  // position 1 of the new shape
    EXPECT_EQ(std::vector<int32_t>(buffer.values, buffer.values + buffer.count), (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(m->NextIter(iterator, &index), S_OK);
    EXPECT_EQ(std::vector<int32_t>(buffer.values, buffer.values + buffer.count), (std::vector<int32_t>{1, 0}));
    m->DeleteIter(iterator);
}

TEST(MatrixClip, OriginMovesIndicesAndSizeIsReported) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({4, 4}), bytes = MakeMatrix<ZoByteMatrix>({4, 4});
    for (int32_t p = 0; p < 16; ++p) {
        // Element {r, c} holds 4r + c, so a read shows which element an index reached.
        WriteDouble(m.get(), {p / 4, p % 4}, p);
        WriteDouble(bytes.get(), {p / 4, p % 4}, p);
    }
    const zoIndex origin = Idx({1, 1}), size = Idx({2, 2});
    for (IzoMatrix* matrix : {m.get(), bytes.get()}) {
        // Origin {1, 1} is added to each index. {0, 0} reads {1, 1} = 5, and {1, 2} reads {2, 3} =
        // 11, even though 2 lies outside the clip size of 2.
        EXPECT_EQ(matrix->SetClippingSize(&origin, &size), S_OK);
        EXPECT_EQ(ReadDouble(matrix, {0, 0}), 5);
        EXPECT_EQ(ReadDouble(matrix, {1, 2}), 11);  // strides stay the matrix's
    }
    int32_t rows = 0, byteRows = 0;
    m->GetSize(0, &rows);
    bytes->GetSize(0, &byteRows);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(byteRows, 4);  // the byte kind reports its own sizes

    // A walk over a clipped matrix hands out indices relative to the origin, which address
    // the same elements again.
    for (int32_t p = 0; p < 16; ++p)
        if (p != 0 && p != 15) m->SetEmpty(At({p / 4 - 1, p % 4 - 1}));
    // The walk still covers the whole matrix. It reports element 0 as {-1, -1} and element 15 as
    // {2, 2}, which read back through the origin to the same elements.
    EXPECT_EQ(Walk(m.get()), (Walked{{-1, -1}, {2, 2}}));
    EXPECT_EQ(ReadDouble(m.get(), {2, 2}), 15);

    // A short clip record: missing dimensions keep origin 0 and the matrix's size.
    const zoIndex rowOnly = Idx({2});
    // With {2} as both origin and size, dimension 0 gets origin 2 and size 2, while dimension 1
    // keeps origin 0 and size 4. So {-2, 0} reads element {0, 0}.
    m->SetClippingSize(&rowOnly, &rowOnly);
    m->GetSize(1, &rows);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(ReadDouble(m.get(), {-2, 0}), 0);
    // Null records drop the clip, so the row size is the matrix's 4 again.
    m->SetClippingSize(nullptr, nullptr);
    m->GetSize(0, &rows);
    EXPECT_EQ(rows, 4);
}

}  // namespace
}  // namespace zo::test
