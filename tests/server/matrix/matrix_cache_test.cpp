/*
 * Tests CacheMatrix, by which a matrix copies the shape and values of a source matrix and holds a
 * reference to it until StopCacheing or a null source. The mode decides when writes in the cache
 * reach the source: mode 1 reads the source again on Commit, and the table in
 * WritesReachTheSourceByMode covers the others. The tests also check conversions in long and byte
 * caches, refusal of a caching cycle, and the write permission a cache needs. Matrices come from
 * the fixture's MakeMatrix and are held in MatrixPtr.
 */
#include <array>

#include "matrix_fixture.h"

namespace zo::test {
namespace {

// A 3x4 double source with the values 0..11, element (1, 1) left empty.
MatrixPtr MakeSource() {
    MatrixPtr source = MakeMatrix<ZoDoubleMatrix>({3, 4});
    for (int32_t p = 0; p < 12; ++p)
        if (p != 5) WriteDouble(source.get(), {p / 4, p % 4}, p);
    return source;
}

TEST(MatrixCache, ModeOneCopiesShapeAndValuesAndHoldsTheSource) {
    MatrixPtr source = MakeSource();
    source->SetEmptyDoubleValue(-1);
    MatrixPtr cache = MakeMatrix<ZoDoubleMatrix>({1});
    const int32_t before = RefCount(source.get());
    ASSERT_EQ(cache->CacheMatrix(1, source.get()), S_OK);
    // The cache takes one reference to the source and gives it back in StopCacheing.
    EXPECT_EQ(RefCount(source.get()), before + 1);
    int32_t size = 0;
    cache->GetSize(1, &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(ReadDouble(cache.get(), {2, 3}), 11);
    EXPECT_EQ(ReadDouble(cache.get(), {1, 1}), -1);  // the source's own answer for its empty element

    WriteDouble(source.get(), {0, 0}, 50);
    EXPECT_EQ(cache->Commit(), S_OK);  // mode 1 reads again
    EXPECT_EQ(ReadDouble(cache.get(), {0, 0}), 50);
    EXPECT_EQ(cache->StopCacheing(), S_OK);
    EXPECT_EQ(RefCount(source.get()), before);
    EXPECT_EQ(ReadDouble(cache.get(), {2, 3}), 11);

    // The long and byte kinds copy with their own conversions.
    MatrixPtr longs = MakeMatrix<ZoLongMatrix>({1}), bytes = MakeMatrix<ZoByteMatrix>({1});
    WriteDouble(source.get(), {0, 1}, 300.5);
    ASSERT_EQ(longs->CacheMatrix(1, source.get()), S_OK);
    ASSERT_EQ(bytes->CacheMatrix(1, source.get()), S_OK);
    // 300.5 becomes 300 in a long cache and 255 in a byte cache.
    EXPECT_EQ(ReadLong(longs.get(), {0, 1}), 300);
    EXPECT_EQ(ReadLong(bytes.get(), {0, 1}), 255);
}

TEST(MatrixCache, WritesReachTheSourceByMode) {
    // Mode 2 writes through at once, modes 0 and 3 pass the write on at Commit, and mode 9 does
    // not pass it on; after Commit only mode 0 reads (2, 3) as the empty value -1.
    const struct { uint8_t mode; double onWrite, onCommit, emptyAfterCommit; } modes[] = {
        // the source's (0, 0) after the cache writes 7 there, after Commit, and its (2, 3)
        // (filled in the source, empty in the cache) after Commit
        {0, 0, 7, -1}, {2, 7, 7, 11}, {3, 0, 7, 11}, {9, 0, 0, 11},
    };
    for (const auto& m : modes) {
        MatrixPtr source = MakeSource();
        source->SetEmptyDoubleValue(-1);
        MatrixPtr cache = MakeMatrix<ZoDoubleMatrix>({1});
        ASSERT_EQ(cache->CacheMatrix(m.mode, source.get()), S_OK);
        EXPECT_EQ(cache->IsEmpty(At({2, 3})), S_FALSE) << int(m.mode);
        WriteDouble(cache.get(), {0, 0}, 7);
        EXPECT_EQ(ReadDouble(source.get(), {0, 0}), m.onWrite) << int(m.mode);
        cache->Commit();
        EXPECT_EQ(ReadDouble(source.get(), {0, 0}), m.onCommit) << int(m.mode);
        EXPECT_EQ(ReadDouble(source.get(), {2, 3}), m.emptyAfterCommit) << int(m.mode);
    }
}

TEST(MatrixCache, ByteWriteThroughPassesTheValueAsGiven) {
    MatrixPtr source = MakeMatrix<ZoLongMatrix>({2});
    MatrixPtr cache = MakeMatrix<ZoByteMatrix>({1});
    ASSERT_EQ(cache->CacheMatrix(2, source.get()), S_OK);
    cache->SetAsLong(At({1}), 1000);
    // The byte cache keeps 255 for itself while the long source receives 1000 unchanged.
    EXPECT_EQ(ReadLong(cache.get(), {1}), 255);
    EXPECT_EQ(ReadLong(source.get(), {1}), 1000);
}

TEST(MatrixCache, NeverCachesItself) {
    LogCapture log;
    MatrixPtr a = MakeMatrix<ZoDoubleMatrix>({2}), b = MakeMatrix<ZoDoubleMatrix>({2});
    MatrixPtr c = MakeMatrix<ZoLongMatrix>({2});
    EXPECT_EQ(a->CacheMatrix(2, a.get()), ZO_ERR_BAD_PARAM);
    ASSERT_EQ(a->CacheMatrix(2, b.get()), S_OK);
    ASSERT_EQ(b->CacheMatrix(2, c.get()), S_OK);
    // a already caches b, which caches c, so c caching a would close a loop and is refused.
    EXPECT_EQ(c->CacheMatrix(2, a.get()), ZO_ERR_BAD_PARAM);  // c -> a -> b -> c
    // One error is logged for each of the two refusals.
    EXPECT_EQ(log.errors.size(), 2u);
    // The refusals changed nothing: a write still runs down the chain once.
    WriteDouble(a.get(), {1}, 4);
    EXPECT_EQ(ReadLong(c.get(), {1}), 4);
    // Releasing the chain's head frees every link (no cycle of references).
    b->StopCacheing();
    a->StopCacheing();
}

TEST(MatrixCache, NeedsWritePermissionInEveryKind) {
    MatrixPtr source = MakeSource();
    std::array<MatrixPtr, 3> caches{MakeMatrix<ZoDoubleMatrix>(), MakeMatrix<ZoLongMatrix>(), MakeMatrix<ZoByteMatrix>()};
    for (MatrixPtr& cache : caches) {
        LogCapture log;
        // Each of the three kinds refuses with ZO_ERR_ACCESS and logs exactly one error,
        // "Caching".
        EXPECT_EQ(cache->CacheMatrix(1, source.get()), ZO_ERR_ACCESS);
        EXPECT_EQ(log.errors, std::vector<std::string>{"Caching"});
    }
}

TEST(MatrixCache, NullSourceStopsCaching) {
    MatrixPtr source = MakeSource();
    const int32_t before = RefCount(source.get());
    for (MatrixPtr& cache : std::array<MatrixPtr, 2>{MakeMatrix<ZoDoubleMatrix>({1}), MakeMatrix<ZoByteMatrix>({1})}) {
        ASSERT_EQ(cache->CacheMatrix(2, source.get()), S_OK);
        // A null source ends caching: the source's reference count is back where it was, and later
        // writes stay in the cache, so its (0, 0) keeps 0.
        EXPECT_EQ(cache->CacheMatrix(2, nullptr), S_OK);
        EXPECT_EQ(RefCount(source.get()), before);
        WriteDouble(cache.get(), {0, 0}, 99);
        EXPECT_EQ(ReadDouble(source.get(), {0, 0}), 0);
    }
}

}  // namespace
}  // namespace zo::test
