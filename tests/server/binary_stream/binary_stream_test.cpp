/*
 * Tests the binary file stream by writing values and whole cells to a temporary file and comparing
 * the file's raw bytes with fixed little-endian layouts. Writing goes through the fixture's
 * stream_ and reading goes through a separate stream opened in mode 1, so the two objects share
 * only the file on disk. Other cases write damaged or truncated files directly with WriteFile.
 * These check that reads fail with ZO_ERR_STREAMING, keep the position where the value began,
 * allocate nothing and leave the target cell as it was. The last test loads and registers the
 * server so that ReadComponent can create an object from the class identifier stored in the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "cell.h"
#include "loaded_server.h"
#include "log_capture.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns the two special string results into labels so that a failed comparison prints something
// readable. ZO_EMPTY_STR is matched by address, not by content, so it must be tested before the
// null check and before the copy into a u16string.
std::u16string Text(const char16_t* text) {
    if (text == ZO_EMPTY_STR) return u"<empty value>";
    return text ? std::u16string(text) : u"<null>";
}

class BinaryStream : public testing::Test {
protected:
    // The file name joins the process id and the current test's name, so separate processes and
    // separate tests never share a file. Each byte of the path becomes one UTF-16 unit in name_,
    // so name_ spells the same path only while the path is ASCII.
    void SetUp() override {
        path_ = std::filesystem::path(testing::TempDir()) /
                ("zo-binary-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::string path = path_.string();
        name_ = std::u16string(path.begin(), path.end());
        stream_ = NewStream();
    }
    // std::filesystem::remove returns false without throwing when a test never created the file.
    void TearDown() override {
        if (stream_) stream_->Release();
        std::filesystem::remove(path_);
    }

    // EXPECT_EQ is used rather than ASSERT_EQ because fatal assertions need a function that
    // returns void. The caller gets whatever pointer the factory left in stream, which stays
    // nullptr if nothing was written.
    static IzoFileStream* NewStream() {
        IzoFileStream* stream = nullptr;
        EXPECT_EQ(CreateBinaryFileStream(IID_IzoFileStream, reinterpret_cast<void**>(&stream)), S_OK);
        return stream;
    }
    // Reads the whole file as raw bytes. A missing file gives an empty vector, because the failed
    // ifstream makes the iterator start at its end.
    Bytes FileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The trunc flag makes a shorter case replace the previous file's contents instead of
    // overlaying them.
    void WriteFile(const Bytes& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A stream that reads the file from its start.
    IzoFileStream* Reader() {
        // A fresh stream has its own read position, independent of stream_. Mode 1 opens for
        // reading only and needs the file to exist already; ModesGiveTheirPermissions shows
        // ZO_ERR_IOPERM when it does not.
        IzoFileStream* reader = NewStream();
        EXPECT_EQ(reader->Create(name_.c_str(), 1), S_OK);
        return reader;
    }

    std::filesystem::path path_;
    std::u16string name_;
    IzoFileStream* stream_ = nullptr;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The class identifier that WriteComponent puts before a cell's body. Every cell file below starts
// with these 16 bytes, and ReadComponent compares the identifier it reads against them.
const Bytes kCellClsid = {0x00, 0x11, 0xE7, 0x1F, 0x5B, 0xDF, 0xD6, 0x4B,
                          0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED};

// One value case: a label for SCOPED_TRACE, the write to perform, and the exact file contents it
// must produce.
struct ValueRow {
    const char* label;
    HRESULT (*write)(IzoStream*);
    Bytes bytes;
};

// A string is written as a 32-bit count of UTF-16 units, terminator included, followed by the
// units: "ab" gives count 3 and six bytes. An empty string gives count 1 and only the terminator.
// A null string writes count 0, and ZO_EMPTY_STR writes -1, which is four 0xFF bytes. Longs and
// doubles are little-endian. A null block, NewLine and NewField write nothing in the binary form.
const ValueRow kValues[] = {
    {"string ab", [](IzoStream* s) { return s->WriteStr(u"ab"); }, {3, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0}},
    {"empty string", [](IzoStream* s) { return s->WriteStr(u""); }, {1, 0, 0, 0, 0, 0}},
    {"null string", [](IzoStream* s) { return s->WriteStr(nullptr); }, {0, 0, 0, 0}},
    {"empty value", [](IzoStream* s) { return s->WriteStr(ZO_EMPTY_STR); }, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"cyrillic", [](IzoStream* s) { return s->WriteStr(u"Я"); }, {2, 0, 0, 0, 0x2F, 0x04, 0, 0}},
    {"long -2", [](IzoStream* s) { return s->WriteLong(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"long", [](IzoStream* s) { return s->WriteLong(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
    {"double 1", [](IzoStream* s) { return s->WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    {"empty double", [](IzoStream* s) { return s->WriteDouble(EmptyDouble()); }, Bytes(8, 0xFF)},
    {"block", [](IzoStream* s) { const uint8_t b[] = {9, 8, 7}; return s->WriteBlock(3, b); }, {9, 8, 7}},
    {"null block", [](IzoStream* s) { return s->WriteBlock(5, nullptr); }, {}},
    {"line and field", [](IzoStream* s) { s->NewLine(); return s->NewField(); }, {}},
};

// Create with mode 2 empties the file on each pass, so each row's bytes are compared on their own.
TEST_F(BinaryStream, WritesEveryValueKindAsItsExactBytes) {
    for (const ValueRow& row : kValues) {
        SCOPED_TRACE(row.label);
        ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
        EXPECT_EQ(row.write(stream_), S_OK);
        EXPECT_EQ(FileBytes(), row.bytes);
    }
}

// Values are read back in the order they were written. Null and ZO_EMPTY_STR come back as distinct
// results, and each string read is an allocation handed to TrackedFree.
TEST_F(BinaryStream, ValuesReadBackAsWritten) {
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    stream_->WriteStr(u"ab");
    stream_->WriteStr(u"");
    stream_->WriteStr(nullptr);
    stream_->WriteStr(ZO_EMPTY_STR);
    stream_->WriteLong(-2);
    stream_->WriteDouble(2.5);
    stream_->WriteDouble(EmptyDouble());
    IzoFileStream* reader = Reader();
    const std::u16string expected[] = {u"ab", u"", u"<null>", u"<empty value>"};
    for (const std::u16string& text : expected) {
        char16_t* read = nullptr;
        EXPECT_EQ(reader->ReadStr(&read), S_OK);
        EXPECT_EQ(Text(read), text);
        TrackedFree(read);
    }
    int32_t l = 0;
    double d = 0, e = 0;
    EXPECT_EQ(reader->ReadLong(&l), S_OK);
    EXPECT_EQ(reader->ReadDouble(&d), S_OK);
    EXPECT_EQ(reader->ReadDouble(&e), S_OK);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(IsEmptyDouble(e));
    // All written values have been consumed, so both the double and the following long find no
    // bytes left and fail.
    EXPECT_EQ(reader->ReadDouble(&d), ZO_ERR_STREAMING);
    EXPECT_EQ(reader->ReadLong(&l), ZO_ERR_STREAMING);
    reader->Release();
}

// A cell of every kind: its type, then its value; a component after its class identifier.
TEST_F(BinaryStream, CellsOfEveryKindWriteExactBytesAndReadBack) {
    // Expected bytes after the class identifier: a 32-bit type followed by the value in the same
    // layout kValues uses. The type's low byte is row.bytes[0], which the loop tests for the
    // component bit.
    struct CellRow {
        const char* label;
        void (*store)(ZoCell*);
        Bytes bytes;
    };
    // A string cell writes type 8 followed by the string form, so "ab" adds count 3 and its units.
    // A cell set to an empty string writes count 0, the same as a null string. The component row
    // writes type 0x10, then the held cell's own identifier, type 2 and value 7, so a nested cell
    // is written recursively.
    const CellRow rows[] = {
        {"empty", [](ZoCell*) {}, {0, 0, 0, 0}},
        {"boolean", [](ZoCell* c) { c->SetAsBoolean(1); }, {1, 0, 0, 0, 1, 0, 0, 0}},
        {"long", [](ZoCell* c) { c->SetAsLong(-2); }, {2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"double", [](ZoCell* c) { c->SetAsDouble(1.0); }, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"string", [](ZoCell* c) { c->SetAsString(u"ab"); }, {8, 0, 0, 0, 3, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0}},
        {"null string", [](ZoCell* c) { c->SetAsString(u""); }, {8, 0, 0, 0, 0, 0, 0, 0}},
        {"component", [](ZoCell* c) {
             ZoCell* inner = NewCell();
             inner->SetAsLong(7);
             c->SetAsComponent(ZO_COMPONENT, inner);
             inner->Release();
         },
         Concat({{0x10, 0, 0, 0}, kCellClsid, {2, 0, 0, 0, 7, 0, 0, 0}})},
    };
    for (const CellRow& row : rows) {
        SCOPED_TRACE(row.label);
        ZoCell* cell = NewCell();
        row.store(cell);
        ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
        ASSERT_EQ(stream_->WriteComponent(cell), S_OK);
        EXPECT_EQ(FileBytes(), Concat({kCellClsid, row.bytes}));

        ZoCell* back = NewCell();
        if (row.bytes[0] & ZO_COMPONENT) {
            // The held component is read into; creating one from its class is tested below.
            ZoCell* inner = NewCell();
            back->SetAsAnyComponent(inner);
            inner->Release();
        }
        // When into is non-null, ReadComponent reads into that object and must leave into pointing
        // at it. The next check compares the pointer.
        IzoComponent* into = back;
        IzoFileStream* reader = Reader();
        EXPECT_EQ(reader->ReadComponent(&into), S_OK);
        EXPECT_EQ(into, static_cast<IzoComponent*>(back));
        int32_t type = -1, expectedType = -2;
        back->GetType(&type);
        cell->GetType(&expectedType);
        EXPECT_EQ(type, expectedType);
        const char16_t *text = nullptr, *expectedText = nullptr;
        // Simple kinds are compared through their string forms, which covers the empty cell and
        // every value kind with one getter. The component case instead checks the long stored in
        // the held cell.
        if (!(type & ZO_COMPONENT)) {
            back->GetAsString(&text);
            cell->GetAsString(&expectedText);
            EXPECT_EQ(Text(text), Text(expectedText));
        } else {
            IzoComponent* inner = nullptr;
            back->GetAsAnyComponent(&inner);
            ASSERT_NE(inner, nullptr);
            int32_t value = 0;
            // The cast is valid because the held object is the ZoCell placed in back above.
            // GetAsAnyComponent added a reference, and inner->Release gives it back.
            static_cast<IzoCell*>(inner)->GetAsLong(&value);
            EXPECT_EQ(value, 7);
            inner->Release();
        }
        reader->Release();
        back->Release();
        cell->Release();
    }
}

// Fault mended: every count is checked; damaged input gives ZO_ERR_STREAMING and the
// position where the string began, so the count can be read again.
TEST_F(BinaryStream, DamagedStringCountsAreRefusedWithThePositionKept) {
    // Each case is written as the whole file. Negative counts other than the -1 used for the empty
    // value are refused, as are counts larger than the bytes that follow, strings without a
    // terminator, and counts shorter than four bytes.
    const Bytes cases[] = {
        {0xFE, 0xFF, 0xFF, 0xFF, 0, 0},                   // -2
        {0x00, 0x00, 0x00, 0x80},                         // INT32_MIN
        {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0},                // INT32_MAX units, two bytes there
        {0x01, 0x10, 0x00, 0x00, 0x61, 0, 0x62, 0},       // 4097 units, beyond the file
        {3, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0},          // no terminator
        {3, 0, 0, 0, 0x61, 0},                            // cut short
        {3, 0},                                           // count cut short
    };
    test::LogCapture log;
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteFile(bytes);
        IzoFileStream* reader = Reader();
        // A snapshot of the live allocation count: a refused string must leave no allocation
        // behind. text starts as a non-null dummy so the test can see that ReadStr resets it to
        // null.
        const int32_t allocations = g_memoryStats.allocationsCurrent.load();
        char16_t* text = reinterpret_cast<char16_t*>(1);
        EXPECT_EQ(reader->ReadStr(&text), ZO_ERR_STREAMING);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), allocations);
        // Reading two bytes that match the file's first byte shows that the position went back to
        // where the count began, not past it.
        uint8_t again[2] = {};
        EXPECT_EQ(reader->ReadBlock(2, again), S_OK);
        EXPECT_EQ(again[0], bytes[0]);
        reader->Release();
    }
}

// Three bytes are too few for a long, a double or a four-byte block, and each refused read
// consumes nothing. After Open the long still fails, while a three-byte block reads the whole
// file, ending with 3.
TEST_F(BinaryStream, ShortReadsKeepThePosition) {
    WriteFile({1, 2, 3});
    IzoFileStream* reader = Reader();
    int32_t l = 0;
    double d = 0;
    uint8_t block[4] = {};
    EXPECT_EQ(reader->ReadLong(&l), ZO_ERR_STREAMING);
    EXPECT_EQ(reader->ReadDouble(&d), ZO_ERR_STREAMING);
    EXPECT_EQ(reader->ReadBlock(4, block), ZO_ERR_STREAMING);
    ASSERT_EQ(reader->Open(), S_OK);
    EXPECT_EQ(reader->ReadLong(&l), ZO_ERR_STREAMING);
    EXPECT_EQ(reader->ReadBlock(3, block), S_OK);
    EXPECT_EQ(block[2], 3);
    reader->Close();
    reader->Release();
}

// Modes 0, 5, 6 and 7 are refused and log the writing message. Mode 1 is refused while the file
// does not exist yet.
TEST_F(BinaryStream, ModesGiveTheirPermissions) {
    test::LogCapture log;
    for (int32_t mode : {0, 5, 6, 7}) {
        EXPECT_EQ(stream_->Create(name_.c_str(), mode), ZO_ERR_IOPERM);
        EXPECT_EQ(log.errors.back(), "Cannot open file for writing in zoStream::Create");
    }
    EXPECT_EQ(stream_->Create(name_.c_str(), 1), ZO_ERR_IOPERM);  // no file yet

    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    stream_->WriteLong(1);
    stream_->WriteLong(2);
    int32_t l = 0;
    // A mode-2 stream cannot read. The refused read leaves the two longs already written
    // untouched.
    EXPECT_EQ(stream_->ReadLong(&l), ZO_ERR_IOPERM);
    EXPECT_EQ(log.errors.back(), "Stream is not open for reading");
    EXPECT_EQ(FileBytes(), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));

    ASSERT_EQ(stream_->Create(name_.c_str(), 1), S_OK);
    EXPECT_EQ(stream_->WriteLong(3), ZO_ERR_IOPERM);
    EXPECT_EQ(log.errors.back(), "Stream is not open for writing");
    EXPECT_EQ(stream_->ReadLong(&l), S_OK);
    EXPECT_EQ(l, 1);

    // Read and update: the second long is overwritten in place.
    ASSERT_EQ(stream_->Create(name_.c_str(), 3), S_OK);
    // Mode 3 keeps one position for reading and writing: after the first long is read, the write
    // lands on bytes 4 to 7.
    stream_->ReadLong(&l);
    stream_->WriteLong(9);
    EXPECT_EQ(FileBytes(), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));

    // Append: reads from the start, writes at the end.
    ASSERT_EQ(stream_->Create(name_.c_str(), 4), S_OK);
    // Mode 4 starts reading at offset 0 but adds the written long after the existing eight bytes.
    EXPECT_EQ(stream_->ReadLong(&l), S_OK);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(stream_->WriteLong(5), S_OK);
    EXPECT_EQ(FileBytes(), (Bytes{1, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0}));

    // A mode of 9 keeps its low bits: reading only. Mode 2 empties the file.
    ASSERT_EQ(stream_->Create(name_.c_str(), 9), S_OK);
    EXPECT_EQ(stream_->WriteLong(3), ZO_ERR_IOPERM);
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    EXPECT_TRUE(FileBytes().empty());
    // GetOptions reports the binary form as textStream 0 and the mode last passed to Create.
    zoStreamOptions options{};
    stream_->GetOptions(&options);
    EXPECT_EQ(options.textStream, 0);
    EXPECT_EQ(options.fileMode, 2);
}

// The file holds a cell, but the read goes into a stream object, whose class differs. The read
// stops at the identifier check, leaves into unchanged, and rewinds so that ReadBlock returns the
// identifier itself. Null pointers are refused on both the read and the write side.
TEST_F(BinaryStream, ComponentOfAnotherClassIsRefusedAtItsIdentifier) {
    test::LogCapture log;
    ZoCell* cell = NewCell();
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    stream_->WriteComponent(cell);
    IzoFileStream* reader = Reader();
    IzoComponent* other = NewStream();
    IzoComponent* into = other;
    EXPECT_EQ(reader->ReadComponent(&into), ZO_ERR_BAD_CLSID);
    EXPECT_EQ(into, other);
    EXPECT_NE(log.errors.back().find("::ReadComponent. Unequal CLSIDs"), std::string::npos);
    uint8_t identifier[16] = {};
    EXPECT_EQ(reader->ReadBlock(16, identifier), S_OK);
    EXPECT_EQ(Bytes(identifier, identifier + 16), kCellClsid);
    EXPECT_EQ(reader->ReadComponent(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(stream_->WriteComponent(nullptr), ZO_ERR_BAD_PARAM);
    other->Release();
    reader->Release();
    cell->Release();
}

// With into null, ReadComponent must create an object from the identifier it reads. Sixteen 0x42
// bytes resolve to no class, so nothing is created and into stays null.
TEST_F(BinaryStream, UnknownClassIdentifierCreatesNothing) {
    test::LogCapture log;
    WriteFile(Concat({Bytes(16, 0x42), {0, 0, 0, 0}}));
    IzoFileStream* reader = Reader();
    IzoComponent* into = nullptr;
    EXPECT_EQ(reader->ReadComponent(&into), ZO_ERR_BAD_CLSID);
    EXPECT_EQ(into, nullptr);
    EXPECT_EQ(log.errors.back(), "zoBinaryStream::ReadComponent.Unknown CLSID ");
    reader->Release();
}

// Fault mended: a type read from a stream is checked, and a failed read leaves the cell as it was.
TEST_F(BinaryStream, CellKeepsItsValueWhenAReadFails) {
    // Each file has a valid cell identifier followed by a body that fails to read. The cell starts
    // out holding another cell. After the failure its type is still ZO_COMPONENT, and the held
    // cell still has two references, the test's and the cell's, so nothing was released or
    // replaced.
    const Bytes cases[] = {
        Concat({kCellClsid, {3, 0, 0, 0, 1, 0, 0, 0}}),     // no such type
        Concat({kCellClsid, {0x20, 0, 0, 0}}),               // not a component either
        Concat({kCellClsid, {8, 0, 0, 0, 9, 0, 0, 0, 0x61, 0}}),  // string cut short
        Concat({kCellClsid, {4, 0, 0, 0, 1, 2, 3}}),         // double cut short
        Concat({kCellClsid, {0x70, 0, 0, 0}, Bytes(16, 0x42)}),   // component of no known class
    };
    test::LogCapture log;
    for (const Bytes& bytes : cases) {
        WriteFile(bytes);
        ZoCell* cell = NewCell();
        ZoCell* held = NewCell();
        cell->SetAsComponent(ZO_COMPONENT, held);
        IzoComponent* into = cell;
        IzoFileStream* reader = Reader();
        EXPECT_TRUE(FAILED(reader->ReadComponent(&into)));
        int32_t type = 0;
        cell->GetType(&type);
        EXPECT_EQ(type, ZO_COMPONENT);
        EXPECT_EQ(held->RefCount(), 2);
        reader->Release();
        cell->Release();
        // A count of 0 after the final Release shows that the cell gave back its reference when it
        // was destroyed.
        EXPECT_EQ(held->Release(), 0u);
    }
}

// Every prefix of a valid file is damaged input: each read fails cleanly.
TEST_F(BinaryStream, TruncatedFileFailsAtEveryLength) {
    // The nested cell holds a non-ASCII string, so the file contains an identifier, a type, a
    // nested identifier and a string. Every strict prefix, from empty to one byte short, must fail
    // and leave back empty. IsEmpty returns S_FALSE for an empty cell, as in the cell tests.
    ZoCell* cell = NewCell();
    ZoCell* inner = NewCell();
    inner->SetAsString(u"вложенная строка");
    cell->SetAsAnyComponent(inner);
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    ASSERT_EQ(stream_->WriteComponent(cell), S_OK);
    const Bytes whole = FileBytes();
    test::LogCapture log;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteFile(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        ZoCell* back = NewCell();
        IzoComponent* into = back;
        IzoFileStream* reader = Reader();
        EXPECT_TRUE(FAILED(reader->ReadComponent(&into)));
        EXPECT_EQ(back->IsEmpty(), S_FALSE);
        reader->Release();
        back->Release();
    }
    inner->Release();
    cell->Release();
}

// One thousand longs are written between Open and Close and then read by a separate mode-1 stream.
// Because && short-circuits, the first mismatch or failed read stops any further reads.
TEST_F(BinaryStream, ModeTwoStreamReadsBackThroughModeOne) {
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    ASSERT_EQ(stream_->Open(), S_OK);
    for (int32_t i = 0; i < 1000; ++i) stream_->WriteLong(i);
    stream_->Close();
    IzoFileStream* reader = Reader();
    reader->Open();
    int32_t value = -1;
    bool same = true;
    for (int32_t i = 0; i < 1000; ++i) same = same && reader->ReadLong(&value) == S_OK && value == i;
    EXPECT_TRUE(same);
    reader->Close();
    reader->Release();
}

// Through the activation layer: the component is made from the identifier in the file.
TEST_F(BinaryStream, ReadComponentCreatesTheClassFromItsIdentifier) {
    // Registration makes CLSID_ZoCell resolvable, so ReadComponent with a null target creates a
    // cell. Once asCell is released, the created object holds the only reference left, so its
    // Release returns 0.
    ASSERT_TRUE(test::LoadAndRegisterServer());

    ZoCell* cell = NewCell();
    cell->SetAsString(u"создан");
    ASSERT_EQ(stream_->Create(name_.c_str(), 2), S_OK);
    ASSERT_EQ(stream_->WriteComponent(cell), S_OK);
    IzoFileStream* reader = Reader();
    IzoComponent* created = nullptr;
    ASSERT_EQ(reader->ReadComponent(&created), S_OK);
    ASSERT_NE(created, nullptr);
    IzoCell* asCell = nullptr;
    ASSERT_EQ(created->QueryInterface(IID_IzoCell, reinterpret_cast<void**>(&asCell)), S_OK);
    const char16_t* text = nullptr;
    asCell->GetAsString(&text);
    EXPECT_EQ(Text(text), u"создан");
    asCell->Release();
    EXPECT_EQ(created->Release(), 0u);
    reader->Release();
    cell->Release();
}

}  // namespace
}  // namespace zo
