/*
 * Tests matrix shape and housekeeping: dimension counts and sizes, how an index record maps to a
 * linear position, and refusal of invalid or unallocatable sizes. It also covers access flags, the
 * empty values, the interfaces a matrix answers and its memory cost. AddressSpaceLimit lowers the
 * process's address-space soft limit for one scope, so a large allocation fails without the
 * machine running short. It reads the current size from /proc/self/statm and restores the saved
 * limit in its destructor. Refused calls are paired with the exact error text captured by
 * LogCapture.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "matrix_fixture.h"
#include "tracked_memory.h"

namespace zo::test {
namespace {

// Lowers the process's address-space limit to what it uses now plus `headroom`, so that a
// large allocation fails; the old limit comes back at the end of the scope.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(long long headroom) {
        getrlimit(RLIMIT_AS, &old_);
        rlimit lowered = old_;
        // Only the soft limit moves; the hard limit is copied unchanged, so the destructor can
        // raise the soft limit back.
        lowered.rlim_cur = static_cast<rlim_t>(CurrentAddressSpace() + headroom);
        setrlimit(RLIMIT_AS, &lowered);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }

private:
    static long long CurrentAddressSpace() {
        long long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // The first field of statm is the total program size in pages. If it cannot be read,
            // the limit becomes the headroom alone.
            if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        return pages * sysconf(_SC_PAGESIZE);
    }
    rlimit old_{};
};

TEST(MatrixShape, DimensionsSizesAndPositions) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 3, 4});
    int32_t dim = -1, size = -1;
    EXPECT_EQ(m->GetDim(&dim), S_OK);
    EXPECT_EQ(dim, 3);
    // Dimensions past the third report size 1, and a negative dimension reports 0.
    const struct { int32_t dimno, size; } sizes[] = {{0, 2}, {1, 3}, {2, 4}, {3, 1}, {8, 1}, {-1, 0}};
    for (auto [dimno, expected] : sizes) {
        m->GetSize(dimno, &size);
        EXPECT_EQ(size, expected) << dimno;
    }
    // Every element gets its linear position; reading back through other records shows
    // which element each record addresses.
    for (int32_t p = 0; p < 24; ++p) WriteDouble(m.get(), {p / 12, p / 4 % 3, p % 4}, p);
    // Strides 12, 4 and 1 give each element its own linear position as its value, so {1, 2, 3} is
    // 12 + 8 + 3 = 23.
    EXPECT_EQ(ReadDouble(m.get(), {1, 2, 3}), 23);
    EXPECT_EQ(ReadDouble(m.get(), {0, 7}), 7);       // fewer indices: the position they form
    // Only the first three of {1, 0, 1, 9} count: 12 + 0 + 1 = 13.
    EXPECT_EQ(ReadDouble(m.get(), {1, 0, 1, 9}), 13);  // extra indices are ignored

    // None of the first five records addresses an element: no indices, a first index equal to its
    // size, negative indices, and position 24 in a 24-element matrix. {1, -1, 4} does address one,
    // because 12 - 4 + 4 = 12 lies inside.
    const struct { zoIndex index; bool addresses; } records[] = {
        {Idx({}), false}, {Idx({2, 0, 0}), false}, {Idx({-1, 0, 0}), false}, {Idx({0, 0, -1}), false},
        {Idx({0, 24}), false}, {Idx({1, -1, 4}), true}};  // only the result is checked
    for (const auto& record : records) {
        double value = -5;
        // Reading a record that addresses nothing still answers S_OK and leaves value untouched at
        // -5.
        EXPECT_EQ(m->GetAsDouble(&record.index, &value), S_OK);
        EXPECT_EQ(value != -5, record.addresses) << record.index.count;
        // Every element was written, so IsEmpty answers S_OK for the addressed records and S_FALSE
        // for those that reach none.
        EXPECT_EQ(m->IsEmpty(&record.index), record.addresses ? S_OK : S_FALSE);
    }
}

TEST(MatrixShape, NewMatrixHasNoShapeAndNoAccess) {
    LogCapture log;
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>();
    int32_t dim = -1, size = -1;
    m->GetDim(&dim);
    m->GetSize(0, &size);
    EXPECT_EQ(dim, 0);
    EXPECT_EQ(size, 0);
    const zoIndex at = Idx({0});
    double value = 0;
    // Without Create the matrix grants no access, so reads and resizes are refused with an error
    // line each.
    EXPECT_EQ(m->GetAsDouble(&at, &value), ZO_ERR_ACCESS);
    EXPECT_EQ(m->Resize(&at), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Reading from matrix", "Resizing matrix"}));
}

TEST(MatrixShape, ZeroSizeGivesShapeWithoutElements) {
    MatrixPtr m = MakeMatrix<ZoLongMatrix>({0, 5});
    int32_t dim = 0;
    m->GetDim(&dim);
    EXPECT_EQ(dim, 2);
    auto* access = dynamic_cast<IzoAccessControl*>(m.get());
    // A shape with a zero size still counts as created and gets read and write access, but no
    // element exists to address.
    EXPECT_EQ(access->GetFlags(), ZO_ACCESS_READ | ZO_ACCESS_WRITE);
    EXPECT_EQ(m->IsEmpty(At({0, 0})), S_FALSE);
}

TEST(MatrixShape, InvalidSizesAreRefusedAndKeepTheData) {
    const zoIndex nine{9, {1, 1, 1, 1, 1, 1, 1, 1}};
    // 65536 × 65536 = 2^32 does not fit the element count. 300000000 elements do fit, but at 8
    // bytes each they make 2.4e9 bytes, past INT32_MAX.
    const struct { const char* what; zoIndex sizes; } bad[] = {
        {"negative", Idx({-3})},
        {"negative beside zero", Idx({0, -3})},
        {"more than 8", nine},
        {"count overflows", Idx({65536, 65536})},
        {"bytes overflow", Idx({300000000})},  // 2.4 GB of doubles
    };
    for (const auto& [what, sizes] : bad) {
        LogCapture log;
        MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 2});
        WriteDouble(m.get(), {1, 1}, 4.5);
        // Create and Resize both refuse, each logging one error, and the element written before
        // survives.
        EXPECT_EQ(m->Create(&sizes), ZO_ERR_BAD_PARAM) << what;
        EXPECT_EQ(m->Resize(&sizes), ZO_ERR_BAD_PARAM) << what;
        EXPECT_EQ(ReadDouble(m.get(), {1, 1}), 4.5) << what;
        ASSERT_EQ(log.errors.size(), 2u);
        EXPECT_EQ(log.errors[0], "Matrix size invalid in zoMatrix::CreateData");
    }
    // A byte matrix keeps 4 bytes behind its elements: the limit counts them.
    MatrixPtr bytes = MakeMatrix<ZoByteMatrix>();
    // (INT32_MAX - 3) + 4 = INT32_MAX + 1 bytes, one past the limit.
    const zoIndex pastLimit = Idx({INT32_MAX - 3});
    LogCapture log;
    EXPECT_EQ(bytes->Create(&pastLimit), ZO_ERR_BAD_PARAM);
}

TEST(MatrixShape, ResizeClearsAndReportsFailedCreation) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 2});
    WriteDouble(m.get(), {0, 0}, 1);
    const zoIndex bigger = Idx({3, 3});
    // Resizing to a larger shape succeeds but drops the old contents.
    EXPECT_EQ(m->Resize(&bigger), S_OK);
    EXPECT_EQ(m->IsEmpty(At({0, 0})), S_FALSE);
    int32_t size = 0;
    m->GetSize(1, &size);
    EXPECT_EQ(size, 3);

    // A shape the heap cannot hold: the creation's failure is the result, and the matrix
    // keeps no count over missing elements.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs the whole address space";
#endif
    LogCapture log;
    // 250000000 × 8 = 2e9 bytes stays under INT32_MAX and passes the size check, so only the
    // allocation itself can fail.
    const zoIndex huge = Idx({250000000});  // 2 GB of doubles, more than the limit below
    MatrixPtr large = MakeMatrix<ZoDoubleMatrix>({1});
    HRESULT hr = S_OK;
    {
        // One GiB more than the process holds now. The limit is lifted again at the end of this
        // block, before the checks below.
        AddressSpaceLimit limit(1ll << 30);
        hr = large->Resize(&huge);
    }
    EXPECT_EQ(hr, ZO_ERR_NOMEMORY);
    // After the failed resize no element exists, so IsEmpty reports none, and a write at {5}
    // succeeds without storing anything.
    EXPECT_EQ(large->IsEmpty(At({0})), S_FALSE);
    EXPECT_EQ(large->SetAsDouble(At({5}), 1.0), S_OK);  // addresses nothing
}

TEST(MatrixShape, AccessFlags) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2});
    auto* access = dynamic_cast<IzoAccessControl*>(m.get());
    EXPECT_EQ(access->SetFlags(0), S_OK);
    // SetFlags(0) removes only the write permission.
    EXPECT_EQ(access->GetFlags(), ZO_ACCESS_READ);  // read permission stays
    LogCapture log;
    const zoIndex at = Idx({0});
    EXPECT_EQ(m->SetAsDouble(&at, 1), ZO_ERR_ACCESS);
    EXPECT_EQ(m->Clear(), ZO_ERR_ACCESS);
    EXPECT_EQ(m->SetEmpty(&at), ZO_ERR_ACCESS);
    // Re-creating the shape counts as a write.
    EXPECT_EQ(m->Create(&at), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Writing to matrix", "Clearing contents", "Writing empty value",
                                                    "Recreating matrix"}));
    // Passing the write flag alone is enough to allow writes again.
    access->SetFlags(ZO_ACCESS_WRITE);
    EXPECT_EQ(m->SetAsDouble(&at, 1), S_OK);
}

TEST(MatrixShape, EmptyValuesStayInStepAndTheStringIsCopied) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({1});
    int32_t emptyLong = 0;
    double emptyDouble = 0;
    m->SetEmptyDoubleValue(-2.7);
    m->GetEmptyLongValue(&emptyLong);
    // Setting the double empty value sets the long one too, so -2.7 becomes -2, cut toward zero.
    // The other direction turns 5 into 5.0.
    EXPECT_EQ(emptyLong, -2);
    m->SetEmptyLongValue(5);
    m->GetEmptyDoubleValue(&emptyDouble);
    EXPECT_EQ(emptyDouble, 5.0);

    std::u16string text = u"n/a";
    m->SetEmptyStringValue(text.c_str());
    // Overwriting the caller's string afterwards must not reach the matrix, which keeps its own
    // copy.
    text = u"changed by the caller";
    const char16_t* kept = nullptr;
    m->GetEmptyStringValue(&kept);
    EXPECT_EQ(std::u16string(kept), u"n/a");
    const char16_t* shown = nullptr;
    m->GetAsString(At({0}), &shown);
    // An element never written reads as the stored empty string itself, the same pointer rather
    // than a copy.
    EXPECT_EQ(shown, kept);
    m->SetEmptyStringValue(ZO_EMPTY_STR);
    m->GetEmptyStringValue(&kept);
    // ZO_EMPTY_STR is handed back as that same pointer.
    EXPECT_EQ(kept, ZO_EMPTY_STR);
}

TEST(MatrixShape, InterfacesAndMemory) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>();
    const IID answered[] = {IID_IzoMatrix, IID_IzoSupportsStreaming, IID_IzoAccessControl,
                            IID_IzoSupportsStringConversion, IID_IzoComponent, IID_IPersist, IID_IUnknown};
    for (const IID& iid : answered) {
        IUnknown* itf = nullptr;
        ASSERT_EQ(m->QueryInterface(iid, reinterpret_cast<void**>(&itf)), S_OK);
        itf->Release();
    }
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(m->QueryInterface(IID_IzoCell, &none), E_NOINTERFACE);
    // A refused query also writes null into the out pointer.
    EXPECT_EQ(none, nullptr);

    // A dense double matrix of N elements costs 8N bytes and a constant.
    auto bytesFor = [](int32_t n) {
        // Measures the tracked bytes while a matrix of n elements exists. The matrix is released
        // only when the lambda returns, after the second reading.
        const int32_t before = g_memoryStats.bytesInUse.load();
        MatrixPtr sized = MakeMatrix<ZoDoubleMatrix>({n});
        return g_memoryStats.bytesInUse.load() - before;
    };
    const int32_t small = bytesFor(10), large = bytesFor(100010);
    // Subtracting the 10-element cost cancels the constant, so 100000 more doubles cost 800000
    // bytes.
    EXPECT_EQ(large - small, 8 * 100000);
}

}  // namespace
}  // namespace zo::test
