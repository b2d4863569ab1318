/*
 * Tests how matrices write themselves to, and read themselves from, text and binary file streams.
 * The MatrixStream fixture makes a fresh folder per test, opens either stream kind on a path in
 * mode 2 (write) or mode 1 (read), and reads files back as raw bytes. Sample and RoundTrip write a
 * filled 2x3 matrix of each kind and compare it with what a fresh matrix reads back. The other
 * tests pin the exact bytes of each form, the shape text passed as extra information, reads of too
 * few or too many values, refused stream shapes, write failures and per-matrix number formats.
 */
#include <unistd.h>

#include <array>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <iterator>

#include "binary_stream.h"
#include "matrix_fixture.h"
#include "text_stream.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo::test {
namespace {

namespace fs = std::filesystem;

using StreamPtr = std::unique_ptr<IzoFileStream, ComRelease>;

class MatrixStream : public ::testing::Test {
public:
    void SetUp() override {
        // SetUp runs before each test, so every test starts with an empty folder named for this
        // process.
        folder_ = fs::temp_directory_path() / ("zo_matrix_stream_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }

    // mode 2 writes a new file, 1 reads it.
    StreamPtr Open(bool text, const std::string& path, int32_t mode) {
        IzoFileStream* stream = nullptr;
        // The text stream comes from its class's own factory function and the binary one from a
        // free function; both are handed back as file streams.
        const HRESULT hr = text ? zoTextStream::CreateInstance(IID_IzoFileStream, reinterpret_cast<void**>(&stream))
                                : CreateBinaryFileStream(IID_IzoFileStream, reinterpret_cast<void**>(&stream));
        EXPECT_EQ(hr, S_OK);
        // Stream paths are UTF-16, so the UTF-8 path is converted first.
        EXPECT_EQ(stream->Create(Utf8ToUtf16(path).c_str(), mode), S_OK);
        return StreamPtr(stream);
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete once this returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static zoStreamOptions Options(IzoStream* stream) {
        zoStreamOptions options{};
        // The stream's own options are what the matrix's read and write calls are given.
        stream->GetOptions(&options);
        return options;
    }
    // The matrix's values, read as doubles, in linear order over its own sizes.
    static std::vector<double> Values(IzoMatrix* m) {
        // columns starts at 1, so a one-dimension matrix yields its rows as single values;
        // dimensions past the second are not read.
        int32_t dim = 0, rows = 0, columns = 1;
        m->GetDim(&dim);
        m->GetSize(0, &rows);
        if (dim > 1) m->GetSize(1, &columns);
        std::vector<double> values;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) values.push_back(ReadDouble(m, {r, c}));
        return values;
    }

    fs::path folder_;
};

// A 2x3 matrix of the kind with the values 1..6, (0, 1) left empty in the double kind.
template <class Kind>
MatrixPtr Sample() {
    MatrixPtr m = MakeMatrix<Kind>({2, 3});
    for (int32_t p = 0; p < 6; ++p)
        if (p != 1 || Kind().ClassId() != CLSID_ZoDoubleMatrix) WriteDouble(m.get(), {p / 3, p % 3}, p + 1.5);
    return m;
}

template <class Kind>
void RoundTrip(MatrixStream& fixture, bool text, const std::string& path) {
    MatrixPtr written = Sample<Kind>();
    {
        // The writer is released at the end of this block, so the file is complete before it is
        // opened for reading.
        StreamPtr out = fixture.Open(text, path, 2);
        ASSERT_EQ(out->WriteComponent(written.get()), S_OK);
    }
    StreamPtr in = fixture.Open(text, path, 1);
    MatrixPtr matrix = MakeMatrix<Kind>();
    // ReadComponent is given this matrix to read into, and the checks below look at it directly.
    IzoComponent* into = matrix.get();
    ASSERT_TRUE(SUCCEEDED(in->ReadComponent(&into)));  // the text stream says S_FALSE for a clean frame
    int32_t type = 0, writtenType = 0;
    matrix->GetType(&type);
    written->GetType(&writtenType);
    EXPECT_EQ(type, writtenType);
    for (int32_t p = 0; p < 6; ++p) {
        const At at({p / 3, p % 3});
        // Empty elements must come back empty, and filled ones must come back with the same value
        // the written matrix reads.
        EXPECT_EQ(matrix->IsEmpty(at), written->IsEmpty(at)) << p;
        EXPECT_EQ(ReadDouble(matrix.get(), {p / 3, p % 3}), ReadDouble(written.get(), {p / 3, p % 3})) << p;
    }
}

TEST_F(MatrixStream, EveryKindRoundTripsInBothForms) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // Each path is written before it is read, so reusing the names for both forms carries
        // nothing from one pass to the next.
        RoundTrip<ZoDoubleMatrix>(*this, text, Path("d"));
        RoundTrip<ZoLongMatrix>(*this, text, Path("l"));
        RoundTrip<ZoByteMatrix>(*this, text, Path("b"));
    }
}

TEST_F(MatrixStream, ExactBytes) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({1, 2});
    WriteDouble(m.get(), {0, 0}, 0.5);
    {
        StreamPtr out = Open(false, Path("m.bin"), 2);
        ASSERT_EQ(out->WriteComponent(m.get()), S_OK);
    }
    // The class identifier, the dimension count, the sizes, then the elements as they lie.
    const std::string clsid("\x02\x11\xE7\x1F\x5B\xDF\xD6\x4B\x93\xAD\x51\xDF\x79\xB6\x4F\xED", 16);
    const std::string shape("\x02\0\0\0\x01\0\0\0\x02\0\0\0", 12);
    const std::string values("\0\0\0\0\0\0\xE0\x3F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16);
    // A byte-for-byte comparison, so any change to field order, field width or byte order fails
    // here.
    EXPECT_EQ(Bytes(Path("m.bin")), clsid + shape + values);

    MatrixPtr longs = MakeMatrix<ZoLongMatrix>({2, 2});
    WriteDouble(longs.get(), {0, 1}, -7);
    WriteDouble(longs.get(), {1, 0}, 12);
    {
        StreamPtr out = Open(true, Path("m.txt"), 2);
        ASSERT_EQ(out->WriteComponent(longs.get()), S_OK);
    }
    // The text form is a header line, a data line with the sizes, then one line per row with a tab
    // after every value, a blank line and an end line. Element (0, 0) was never written and
    // appears as 0.
    EXPECT_EQ(Bytes(Path("m.txt")), "\r\n##Begin zoLongMatrix\r\n##Data  2  2  \r\n0\t-7\t\r\n12\t0\t\r\n\r\n##End zoLongMatrix\r\n");
}

TEST_F(MatrixStream, ExtraTextGivesTheShape) {
    MatrixPtr m = Sample<ZoDoubleMatrix>();
    auto* streaming = dynamic_cast<IzoSupportsStreaming*>(m.get());
    char16_t* extra = nullptr;
    // The extra information is the shape as text. The caller owns it and frees it through the
    // tracked allocator.
    ASSERT_EQ(streaming->GetExtraInfo(&extra), S_OK);
    EXPECT_EQ(std::u16string(extra), u" 2  3 ");
    TrackedFree(extra);

    WriteFile(Path("v.txt"), "1\t2\t3\t4\t5\t6\r\n");
    // Sizes may be separated by spaces, a tab or other characters such as x. A single size gives
    // one dimension, whose second size reads as 1.
    const struct { const char16_t* extra; int32_t dims, rows, columns; } shapes[] = {
        {u" 2  3 ", 2, 2, 3}, {u"4\t5", 2, 4, 5}, {u"6", 1, 6, 1}, {u"2x 3", 2, 2, 3}};
    for (const auto& s : shapes) {
        MatrixPtr fresh = MakeMatrix<ZoDoubleMatrix>();
        StreamPtr in = Open(true, Path("v.txt"), 1);
        LogCapture log;
        EXPECT_EQ(dynamic_cast<IzoSupportsStreaming*>(fresh.get())->ReadFromStream(in.get(), Options(in.get()), s.extra),
                  S_OK);
        int32_t dims = 0, rows = 0, columns = 0;
        fresh->GetDim(&dims);
        fresh->GetSize(0, &rows);
        fresh->GetSize(1, &columns);
        EXPECT_EQ(std::tuple(dims, rows, columns), std::tuple(s.dims, s.rows, s.columns));
    }
}

TEST_F(MatrixStream, ShortTextLeavesTheRestAndTellsSo) {
    WriteFile(Path("five.txt"), "1\t2\t3\r\n4\t5\r\n");
    const struct { MatrixPtr m; HRESULT result; } kinds[] = {
        {MakeMatrix<ZoDoubleMatrix>(), S_OK}, {MakeMatrix<ZoLongMatrix>(), S_OK},
        {MakeMatrix<ZoByteMatrix>(), ZO_ERR_STREAMING}};
    for (const auto& kind : kinds) {
        StreamPtr in = Open(true, Path("five.txt"), 1);
        LogCapture log;
        auto* streaming = dynamic_cast<IzoSupportsStreaming*>(kind.m.get());
        // Five values for a 2x3 shape fill positions 0 to 4 in order, whatever the line breaks, so
        // position 4 is {1, 1} and holds 5. Double and long accept the short read, byte answers
        // ZO_ERR_STREAMING, and all three log the same message.
        EXPECT_EQ(streaming->ReadFromStream(in.get(), Options(in.get()), u" 2  3 "), kind.result);
        EXPECT_EQ(log.messages, std::vector<std::string>{"component: File contains less data for this matrix then needed."});
        EXPECT_EQ(ReadDouble(kind.m.get(), {1, 1}), 5);
    }
    // Position 5 got no value and stays empty.
    EXPECT_EQ(kinds[0].m->IsEmpty(At({1, 2})), S_FALSE);
}

// Values whose stream index lies outside the matrix are read and dropped: each kept value
// lands at its own index, and the stream ends up behind the matrix.
TEST_F(MatrixStream, ExistingShapeKeepsValuesAtTheirOwnIndex) {
    WriteFile(Path("3x3.txt"), "11\t12\t13\r\n21\t22\t23\r\n31\t32\t33\r\n99\r\n");
    MatrixPtr kinds[] = {MakeMatrix<ZoDoubleMatrix>({2, 2}), MakeMatrix<ZoLongMatrix>({2, 2}),
                         MakeMatrix<ZoByteMatrix>({2, 2})};
    for (MatrixPtr& m : kinds) {
        StreamPtr in = Open(true, Path("3x3.txt"), 1);
        auto* streaming = dynamic_cast<IzoSupportsStreaming*>(m.get());
        // Stream shape 3x3 into a 2x2 matrix: only 11, 12, 21 and 22 have indices inside it. The
        // other five values are read and dropped, so the next read meets 99.
        ASSERT_EQ(streaming->ReadFromStream(in.get(), Options(in.get()), u" 3  3 "), S_OK);
        EXPECT_EQ(Values(m.get()), (std::vector<double>{11, 12, 21, 22}));
        int32_t next = 0;
        EXPECT_EQ(in->ReadLong(&next), S_OK);
        EXPECT_EQ(next, 99);
    }

    // Binary: a 3x3 matrix and a marker behind it; a 2x2 matrix reads its part, a 1-dimension
    // stream shape of 3 lands in the first column, and the marker is next.
    MatrixPtr square = MakeMatrix<ZoDoubleMatrix>({3, 3}), column = MakeMatrix<ZoDoubleMatrix>({3});
    // Element {r, c} holds 10(r + 1) + c + 1; for example, {1, 2} holds 23.
    for (int32_t p = 0; p < 9; ++p) WriteDouble(square.get(), {p / 3, p % 3}, (p / 3 + 1) * 10 + p % 3 + 1);
    for (int32_t p = 0; p < 3; ++p) WriteDouble(column.get(), {p}, (p + 1) * 10 + 1);
    // The column's values 11, 21 and 31 have indices {0}, {1} and {2}. The first two land at {0,
    // 0} and {1, 0}, {2} is dropped, and column 1 keeps the empty value -1.
    const struct { IzoMatrix* source; std::vector<double> expected; } sources[] = {
        {square.get(), {11, 12, 21, 22}}, {column.get(), {11, -1, 21, -1}}};
    for (const auto& [source, expected] : sources) {
        {
            StreamPtr out = Open(false, Path("m.bin"), 2);
            ASSERT_EQ(dynamic_cast<IzoSupportsStreaming*>(source)->WriteToStream(out.get(), Options(out.get())), S_OK);
            // A marker behind the matrix shows that the reader consumed exactly the matrix's
            // bytes.
            out->WriteLong(99);
        }
        MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 2});
        m->SetEmptyDoubleValue(-1);
        StreamPtr in = Open(false, Path("m.bin"), 1);
        // No extra text is passed, since the binary form carries its own shape.
        ASSERT_EQ(dynamic_cast<IzoSupportsStreaming*>(m.get())->ReadFromStream(in.get(), Options(in.get()), nullptr), S_OK);
        EXPECT_EQ(Values(m.get()), expected);
        int32_t next = 0;
        EXPECT_EQ(in->ReadLong(&next), S_OK);
        EXPECT_EQ(next, 99);
    }
}

TEST_F(MatrixStream, InvalidStreamShapeChangesNothing) {
    auto longs = [](std::initializer_list<int32_t> values) {
        std::string bytes;
        // Native-order 32-bit integers, the form in which the binary stream reads counts and
        // sizes.
        for (int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
        return bytes;
    };
    // The last shape asks for 65536 × 65536 = 2^32 elements, beyond the element count's range.
    const struct { const char* what; std::string bytes; } shapes[] = {
        {"nine dimensions", longs({9, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
        {"negative count", longs({-1})},
        {"negative size", longs({2, 2, -2})},
        {"too many elements", longs({2, 65536, 65536})},
    };
    for (const auto& s : shapes) {
        WriteFile(Path("bad.bin"), s.bytes);
        // One matrix with a shape and one without. A refused stream shape leaves either dimension
        // count as it was.
        std::array<MatrixPtr, 2> matrices{MakeMatrix<ZoDoubleMatrix>({2}), MakeMatrix<ZoDoubleMatrix>()};
        for (MatrixPtr& m : matrices) {
            StreamPtr in = Open(false, Path("bad.bin"), 1);
            LogCapture log;
            int32_t dimBefore = 0, dimAfter = 0;
            m->GetDim(&dimBefore);
            EXPECT_EQ(dynamic_cast<IzoSupportsStreaming*>(m.get())->ReadFromStream(in.get(), Options(in.get()), nullptr),
                      ZO_ERR_STREAMING)
                << s.what;
            m->GetDim(&dimAfter);
            EXPECT_EQ(dimAfter, dimBefore) << s.what;
        }
    }
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>();
    StreamPtr in = Open(true, Path("bad.bin"), 1);
    LogCapture log;
    // Nine sizes given as extra text are refused as well.
    EXPECT_EQ(dynamic_cast<IzoSupportsStreaming*>(m.get())->ReadFromStream(in.get(), Options(in.get()), u"1 1 1 1 1 1 1 1 1"),
              ZO_ERR_STREAMING);
}

TEST_F(MatrixStream, WriteFailuresAreReturned) {
    MatrixPtr m = Sample<ZoLongMatrix>();
    for (bool text : {true, false}) {
        // Writes to /dev/full fail for lack of space, so opening succeeds but writing the matrix
        // must report failure.
        StreamPtr out = Open(text, "/dev/full", 2);
        LogCapture log;
        EXPECT_NE(dynamic_cast<IzoSupportsStreaming*>(m.get())->WriteToStream(out.get(), Options(out.get())), S_OK);
    }
}

TEST_F(MatrixStream, OwnConversionStringsTravelWithTheValues) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({1, 2});
    WriteDouble(m.get(), {0, 0}, 0.25);
    WriteDouble(m.get(), {0, 1}, 2);
    zoConvertStrings strings{};
    // Only the double write format is set; the other members stay zero.
    strings.doubleWriteFmt = u"%.1f";
    dynamic_cast<IzoSupportsStringConversion*>(m.get())->SetConversionStrings(&strings);
    {
        StreamPtr out = Open(true, Path("f.txt"), 2);
        ASSERT_EQ(dynamic_cast<IzoSupportsStreaming*>(m.get())->WriteToStream(out.get(), Options(out.get())), S_OK);
        out->WriteDouble(0.25);  // the stream's own format again
    }
    // The matrix's format writes 0.25 as 0.2 and 2 as 2.0. The value written by the stream
    // afterwards shows that the stream's own format is unchanged.
    EXPECT_EQ(Bytes(Path("f.txt")), "0.2\t2.0\t\r\n0.25");
}

}  // namespace
}  // namespace zo::test
