/*
 * Exercises the zoList record list through its interface: lookup by name without regard to case,
 * refusal of repeated names, unnamed records created in bulk, Clear with its trace output, and how
 * flags reach cells and nested lists. It also covers the text helpers and the binary round trip
 * through a file stream. Each test builds its own list through ListRef, which releases it at scope
 * end. Several tests install a LogCapture first so the logged error text can be checked. The
 * ListBinary fixture gives each test its own temporary file, named after the process id and the
 * test, and removes it in TearDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "list.h"
#include "log_capture.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {
namespace {

// Turns a possibly null name into a comparable string, so a null pointer shows as "<null>" in a
// failed expectation instead of reaching the std::u16string constructor.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// Holds the reference NewList returns and gives it back on destruction; operator-> lets tests call
// list members directly, while .list is passed where a raw pointer is needed.
struct ListRef {
    ListRef() : list(NewList()) {}
    ~ListRef() { list->Release(); }
    zoList* operator->() const { return list; }
    zoList* list;
};

// Returns the number FindCellno writes for a name; the tests expect -1 for a name that is not
// found, so -2 remains only if the call writes nothing.
int32_t Number(zoList* list, const char16_t* name) {
    int32_t cellno = -2;
    list->FindCellno(name, &cellno);
    return cellno;
}

// Names found without regard to case (Cyrillic and Ё included); unnamed records never match.
TEST(List, FindsNamesWithoutRegardToCase) {
    test::LogCapture log;
    ListRef list;
    list->CreateCells(1);  // two unnamed records, their cells named "0" and "1"
    int32_t cellno = -1;
    // Named records are appended after the two unnamed ones, so they take numbers 2 to 5, which
    // the lookups below expect.
    for (const char16_t* name : {u"result", u"Параметр", u"ёлка", u"Mixed_Case"}) list->AddCellno(name, &cellno);
    struct Lookup {
        const char16_t* name;
        int32_t expected;
    };
    // Cell names "0" and "1" are not record names, so they are not found; "resul" shows a prefix
    // does not match, and "елка" shows е and ё stay distinct letters while Ё and ё match.
    const Lookup lookups[] = {
        {u"RESULT", 2}, {u"result", 2}, {u"ПАРАМЕТР", 3}, {u"параметр", 3}, {u"ЁЛКА", 4},
        {u"mixed_case", 5}, {u"0", -1}, {u"1", -1}, {u"", -1}, {u"resul", -1}, {u"елка", -1},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(lookup.name)));
        int32_t found = -2;
        EXPECT_EQ(list->FindCellno(lookup.name, &found), lookup.expected < 0 ? ZO_ERR_NOTFOUND : S_OK);
        EXPECT_EQ(found, lookup.expected);
        // The cell pointer starts at a non-null sentinel, so the check below proves FindCell
        // writes nullptr when the name is not found.
        IzoCell* cell = reinterpret_cast<IzoCell*>(1);
        list->FindCell(lookup.name, &cell);
        // A found cell is the same object CellAt returns for that number; FindCell hands out a
        // reference, released on the next line.
        EXPECT_EQ(cell, lookup.expected < 0 ? nullptr : static_cast<IzoCell*>(list->CellAt(lookup.expected)));
        if (cell) cell->Release();
    }
    // FindCell runs after FindCellno in each pass, so the last error logged comes from FindCell
    // for the table's final name.
    EXPECT_EQ(log.errors.back(), " cell \"елка\" in zoList::FindCell");
    // A null name or a null out pointer is rejected with ZO_ERR_BAD_PARAM rather than a not-found
    // result.
    EXPECT_EQ(list->FindCellno(nullptr, &cellno), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->FindCellno(u"x", nullptr), ZO_ERR_BAD_PARAM);
}

TEST(List, FindsEveryNameOfALongList) {
    ListRef list;
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < 3000; ++i) {
        const std::string name = "Имя_" + std::to_string(i);
        names.push_back(Utf8ToUtf16(name));
        // CreateCells(n) grows the list until record n exists, so with i records already present
        // it adds record i alone, unnamed, and record numbers stay equal to i.
        if (i % 3 == 0) list->CreateCells(static_cast<int32_t>(names.size()) - 1);  // unnamed
        else list->AddCellno(names.back().c_str(), nullptr);
    }
    int32_t size = 0;
    list->GetSize(&size);
    bool all = true;
    // Unnamed records give a null name and are skipped; each named one is looked up with its
    // second letter upper-cased (Им becomes ИМ), so every hit also proves matching without regard
    // to case.
    for (int32_t i = 0; i < size; ++i) {
        const char16_t* name = nullptr;
        list->GetCellName(i, &name);
        if (!name) continue;
        std::u16string upper(name);
        upper[0] = u'И';
        upper[1] = u'М';
        // Folding into one flag gives a single expectation instead of up to 2000, one per named
        // record.
        all = all && Number(list.list, upper.c_str()) == i;
    }
    EXPECT_TRUE(all);
    test::LogCapture log;
    EXPECT_EQ(Number(list.list, u"Имя_3000"), -1);
    // After Clear the name is gone and numbering restarts, so the name added again gets number 0.
    list->Clear();
    EXPECT_EQ(Number(list.list, u"имя_1"), -1);
    int32_t cellno = -1;
    EXPECT_EQ(list->AddCellno(u"имя_1", &cellno), S_OK);
    EXPECT_EQ(cellno, 0);
}

TEST(List, RepeatedNameIsRefusedAndTheListStaysAsItWas) {
    test::LogCapture log;
    ListRef list;
    int32_t cellno = -1;
    ASSERT_EQ(list->AddCellno(u"X", &cellno), S_OK);
    EXPECT_EQ(cellno, 0);
    // The repeated name differs only in case; a refused add writes -1 into the out number and logs
    // the method.
    EXPECT_EQ(list->AddCellno(u"x", &cellno), ZO_ERR_REPNAME);
    EXPECT_EQ(cellno, -1);
    EXPECT_EQ(log.errors.back(), "zoList::AddCellno");
    IzoCell* cell = reinterpret_cast<IzoCell*>(1);
    // AddCell gives the caller a reference that must be released; on a refused name it writes
    // nullptr instead.
    EXPECT_EQ(list->AddCell(u"Я", &cell), S_OK);
    cell->Release();
    EXPECT_EQ(list->AddCell(u"я", &cell), ZO_ERR_REPNAME);
    EXPECT_EQ(cell, nullptr);
    int32_t size = 0;
    list->GetSize(&size);
    // Only "X" and "Я" were added; both refusals left the size at 2.
    EXPECT_EQ(size, 2);
    // FindCreateCellno returns the existing record for a name already present, case ignored, and
    // otherwise appends a new one, here at number 2.
    EXPECT_EQ(list->FindCreateCellno(u"x", &cellno), S_OK);
    EXPECT_EQ(cellno, 0);
    EXPECT_EQ(list->FindCreateCellno(u"new", &cellno), S_OK);
    EXPECT_EQ(cellno, 2);
    EXPECT_EQ(list->AddCellno(nullptr, &cellno), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->FindCreateCellno(nullptr, &cellno), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(log.errors.back(), "zoList::FindCreateCellno");
}

TEST(List, RecordAndCellNamesAreSeparateCopies) {
    ListRef list;
    char16_t name[] = u"alpha";
    IzoCell* cell = nullptr;
    ASSERT_EQ(list->AddCell(name, &cell), S_OK);
    // Changing the caller's buffer after the add must not change the stored name, proving AddCell
    // copied it.
    name[0] = u'X';
    const char16_t* recordName = nullptr;
    ASSERT_EQ(list->GetCellName(0, &recordName), S_OK);
    EXPECT_EQ(Text(recordName), u"alpha");
    EXPECT_EQ(Text(cell->GetName()), u"alpha");
    // Different pointers show the record and its cell each hold their own copy of the name.
    EXPECT_NE(recordName, cell->GetName());
    cell->SetName(u"renamed");
    // Renaming the cell does not rename the record: lookup by the old name still finds number 0.
    EXPECT_EQ(Number(list.list, u"alpha"), 0);
    cell->Release();
}

TEST(List, CreateCellsAddsUnnamedRecordsNamedByNumber) {
    test::LogCapture log;
    ListRef list;
    ASSERT_EQ(list->CreateCells(5), S_OK);
    // CreateCells(5) made records 0 to 5, so CreateCells(2) finds record 2 already present and
    // adds nothing, leaving size 6.
    ASSERT_EQ(list->CreateCells(2), S_OK);
    int32_t size = 0;
    list->GetSize(&size);
    ASSERT_EQ(size, 6);
    for (int32_t i = 0; i < 6; ++i) {
        // name starts non-null so the check proves GetCellName writes nullptr for an unnamed
        // record.
        const char16_t* name = u"x";
        EXPECT_EQ(list->GetCellName(i, &name), S_OK);
        EXPECT_EQ(name, nullptr);
        // The cell of an unnamed record is named by its record number as text, "0" to "5".
        EXPECT_EQ(Text(list->CellAt(i)->GetName()), std::u16string(1, char16_t(u'0' + i)));
    }
    IzoCell* cell = reinterpret_cast<IzoCell*>(1);
    // Number 6 is one past the end: it fails with ZO_ERR_NOTFOUND, nulls the out pointer and logs
    // the number.
    EXPECT_EQ(list->GetCell(6, &cell), ZO_ERR_NOTFOUND);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(log.errors.back(), " cell #6 in zoList::GetCell");
    const char16_t* name = u"x";
    // A negative number also fails and nulls the name.
    EXPECT_EQ(list->GetCellName(-1, &name), ZO_ERR_NOTFOUND);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(list->GetCell(0, nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->GetSize(nullptr), ZO_ERR_BAD_PARAM);
}

TEST(List, ClearReleasesEveryCellAndTracesAtLevelTwo) {
    test::LogCapture log;
    ListRef list;
    IzoCell* kept = nullptr;
    // kept holds its own reference, so the cell outlives Clear and its Release count shows what
    // the list gave back.
    list->AddCell(u"a", &kept);
    list->CreateCells(3);
    // Level 2 enables the traces checked below; clearing messages first drops any output from
    // building the list.
    SetDebugLevel(2);
    log.messages.clear();
    ASSERT_EQ(list->Clear(), S_OK);
    SetDebugLevel(0);
    const std::vector<std::string> traces = {"component: Clearing list: size=4", "component: List clear"};
    std::vector<std::string> listTraces;
    for (const std::string& m : log.messages)
        if (m.find("ist") != std::string::npos) listTraces.push_back(m);
    EXPECT_EQ(listTraces, traces);
    int32_t size = -1;
    list->GetSize(&size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(kept->Release(), 0u);  // the list gave its reference back
}

TEST(List, FlagsPassToEveryCellAndOnToTheirComponents) {
    ListRef list, inner;
    IzoCell* cell = nullptr;
    list->AddCell(u"nested", &cell);
    // The first cell holds a second list, to check whether flags reach a nested component.
    cell->SetAsComponent(ZO_LIST, inner.list);
    cell->Release();
    list->CreateCells(2);
    // Without ZO_ACCESS_PASS_TO_CELLS only the list's own flags change; its cells keep their
    // previous flags, 3.
    list->SetFlags(ZO_ACCESS_READ);
    EXPECT_EQ(list->GetFlags(), ZO_ACCESS_READ);
    EXPECT_EQ(list->CellAt(0)->GetFlags(), 3);
    // With PASS_TO_CELLS each of the three cells gets the flags without the pass bit, but the
    // nested list keeps 3.
    list->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_PASS_TO_CELLS);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list->CellAt(i)->GetFlags(), ZO_ACCESS_READ);
    EXPECT_EQ(inner->GetFlags(), 3);
    // ZO_ACCESS_PASS_ON carries the flags on into the nested list; there and on the list itself
    // only READ and SKIP_LIST_CELLS remain, the pass bits removed.
    list->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_PASS_TO_CELLS | ZO_ACCESS_PASS_ON | ZO_ACCESS_SKIP_LIST_CELLS);
    EXPECT_EQ(inner->GetFlags(), ZO_ACCESS_READ | ZO_ACCESS_SKIP_LIST_CELLS);
    EXPECT_EQ(list->GetFlags(), ZO_ACCESS_READ | ZO_ACCESS_SKIP_LIST_CELLS);
}

// Text helpers that the two lists share.
TEST(List, RecordHeadersAndNumbers) {
    // The name is padded to ten columns and the type, after a space, to ten more before a tab; an
    // unnamed record shows its number, and a longer combined type is not cut.
    EXPECT_EQ(RecordHeader(u"x", 0, ZO_LONG), u"x         \t ZO_LONG   \t  ");
    EXPECT_EQ(RecordHeader(nullptr, 12, ZO_SPARSE | ZO_DOUBLE), u"12        \t ZO_SPARSE|ZO_DOUBLE\t  ");
    // True only when the whole text is the decimal form of the given number; trailing characters,
    // empty text and null all fail.
    EXPECT_TRUE(IsRecordNumber(u"3", 3));
    EXPECT_FALSE(IsRecordNumber(u"3", 2));
    EXPECT_FALSE(IsRecordNumber(u"3a", 3));
    EXPECT_FALSE(IsRecordNumber(u"", 0));
    EXPECT_FALSE(IsRecordNumber(nullptr, 0));
}

class ListBinary : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep the file apart from other tests and from other runs
        // sharing the temp directory.
        path_ = std::filesystem::path(testing::TempDir()) /
                ("zo-list-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::string path = path_.string();
        name_ = std::u16string(path.begin(), path.end());
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Opens a binary file stream on the test's file; the tests below pass 2 to write and 1 to
    // read.
    IzoFileStream* Stream(int32_t mode) {
        IzoFileStream* stream = nullptr;
        EXPECT_EQ(CreateBinaryFileStream(IID_IzoFileStream, reinterpret_cast<void**>(&stream)), S_OK);
        EXPECT_EQ(stream->Create(name_.c_str(), mode), S_OK);
        return stream;
    }
    std::vector<uint8_t> FileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        // Reads the whole file exactly as it is on disk, so the written bytes can be compared.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path path_;
    std::u16string name_;
};

// A list of a named and an unnamed record, as the binary form lays it out.
std::vector<uint8_t> TwoRecordList(const std::vector<uint8_t>& secondName) {
    const std::vector<uint8_t> listId = {0x01, 0x11, 0xE7, 0x1F, 0x5B, 0xDF, 0xD6, 0x4B,
                                         0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED};
    const std::vector<uint8_t> cellId = {0x00, 0x11, 0xE7, 0x1F, 0x5B, 0xDF, 0xD6, 0x4B,
                                         0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED};
    std::vector<uint8_t> bytes = listId;
    for (uint8_t b : {2, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 0, 0}) bytes.push_back(b);
    bytes.insert(bytes.end(), cellId.begin(), cellId.end());
    for (uint8_t b : {2, 0, 0, 0, 1, 0, 0, 0}) bytes.push_back(b);  // long 1
    // The caller's bytes take the place of the second record's name, so tests can build an unnamed
    // second record or one whose name repeats the first.
    bytes.insert(bytes.end(), secondName.begin(), secondName.end());
    bytes.insert(bytes.end(), cellId.begin(), cellId.end());
    for (uint8_t b : {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) bytes.push_back(b);  // double 1
    return bytes;
}

TEST_F(ListBinary, WritesCountThenNameAndCellOfEveryRecord) {
    ListRef list;
    IzoCell* cell = nullptr;
    list->AddCell(u"a", &cell);
    cell->SetAsLong(1);
    cell->Release();
    list->CreateCells(1);
    list->CellAt(1)->SetAsDouble(1.0);
    // The written file must equal the layout above with four 0xFF bytes as the unnamed second
    // record's name.
    IzoFileStream* stream = Stream(2);
    ASSERT_EQ(stream->WriteComponent(list.list), S_OK);
    stream->Release();
    EXPECT_EQ(FileBytes(), TwoRecordList({0xFF, 0xFF, 0xFF, 0xFF}));

    // The target already holds a record "old"; after reading it has exactly the two records from
    // the file, with "a" at number 0.
    ListRef back;
    int32_t old = -1;
    back->AddCellno(u"old", &old);
    IzoComponent* into = back.list;
    stream = Stream(1);
    ASSERT_EQ(stream->ReadComponent(&into), S_OK);
    stream->Release();
    int32_t size = 0, value = 0;
    back->GetSize(&size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(Number(back.list, u"A"), 0);
    back->CellAt(0)->GetAsLong(&value);
    EXPECT_EQ(value, 1);
    const char16_t* name = u"x";
    back->GetCellName(1, &name);
    EXPECT_EQ(name, nullptr);
}

// Reading does not refuse a repeated name; lookup then finds the first record holding it, number
// 0, in either case.
TEST_F(ListBinary, FirstOfTwoEqualNamesIsFound) {
    WriteFile(TwoRecordList({2, 0, 0, 0, 0x41, 0, 0, 0}));
    ListRef list;
    IzoComponent* into = list.list;
    IzoFileStream* stream = Stream(1);
    ASSERT_EQ(stream->ReadComponent(&into), S_OK);
    stream->Release();
    EXPECT_EQ(Number(list.list, u"a"), 0);
    EXPECT_EQ(Number(list.list, u"A"), 0);
}

// Fault mended: counts are checked before anything is cleared or allocated, reading stops at
// the first record that fails, and the list keeps what it held.
TEST_F(ListBinary, DamagedCountsAndRecordsLeaveTheListAsItWas) {
    const std::vector<uint8_t> whole = TwoRecordList({0xFF, 0xFF, 0xFF, 0xFF});
    std::vector<std::vector<uint8_t>> cases;
    // Every proper prefix of a valid file, from empty to one byte short, is a truncated case that
    // must fail.
    for (size_t length = 0; length < whole.size(); ++length)
        cases.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    std::vector<uint8_t> huge = whole;
    // Bytes 16 to 19 are the little-endian record count that follows the 16-byte list identifier.
    huge[16] = 0xFF;
    huge[17] = 0xFF;
    huge[18] = 0xFF;
    huge[19] = 0x7F;  // 2^31 - 1 records
    cases.push_back(huge);
    huge[19] = 0xFF;  // -1 records
    cases.push_back(huge);
    test::LogCapture log;
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        WriteFile(bytes);
        ListRef list;
        int32_t cellno = 0;
        list->AddCellno(u"kept", &cellno);
        IzoComponent* into = list.list;
        // The count of live tracked allocations must be the same after the failed read, so nothing
        // allocated during it is left behind.
        const int32_t allocations = g_memoryStats.allocationsCurrent.load();
        IzoFileStream* stream = Stream(1);
        EXPECT_TRUE(FAILED(stream->ReadComponent(&into)));
        stream->Release();
        EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), allocations);
        int32_t size = 0;
        list->GetSize(&size);
        EXPECT_EQ(size, 1);
        EXPECT_EQ(Number(list.list, u"kept"), 0);
    }
}

}  // namespace
}  // namespace zo
