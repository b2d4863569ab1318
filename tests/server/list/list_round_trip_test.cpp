// Lists saved and loaded through the server's text and binary file streams, every object made
// by the loaded server from its class identifier.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "UlvorinZO.h"
#include "loaded_server.h"

namespace {

// Makes an object through COM by class id from the loaded server and checks S_OK; on failure it
// returns null.
template <class T>
T* Create(REFCLSID clsid, REFIID iid) {
    T* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
    return object;
}

// Takes a null object, and gives null when the interface is not supported; any result carries a
// reference the caller must release.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
    T* result = nullptr;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(&result));
    return result;
}

// Encodes each UTF-16 unit as one to three UTF-8 bytes: U+0401 gives 0xC0|0x10 = 0xD0, then
// 0x80|0x01 = 0x81. Null gives "<null>".
std::string Utf8(const char16_t* text) {
    if (!text) return "<null>";
    std::string out;
    for (; *text; ++text) {
        const char16_t c = *text;
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        else out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// Declared ahead because Describe and DescribeCell call each other for nested components.
std::string Describe(IzoComponent* component, int depth = 0);

// Writes the type number and a colon, then a nested description when the component bit is set, and
// the string form of the value otherwise.
std::string DescribeCell(IzoCell* cell, int depth) {
    int32_t type = -1;
    cell->GetType(&type);
    std::string text = std::to_string(type) + ":";
    if (type & ZO_COMPONENT) {
        IzoComponent* inner = nullptr;
        cell->GetAsAnyComponent(&inner);
        text += Describe(inner, depth + 1);
        // GetAsAnyComponent handed out a reference, which is given back here.
        if (inner) inner->Release();
    } else {
        const char16_t* value = nullptr;
        cell->GetAsString(&value);
        text += Utf8(value);
    }
    return text;
}

// A text of everything a component holds, nested components included.
std::string Describe(IzoComponent* component, int depth) {
    if (!component) return "<none>";
    // Two spaces for each level of nesting, so nested records line up under their owner.
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string text;
    // IzoList is tried first, then IzoList2, then IzoCell; a component that answers none of them
    // gives empty text.
    if (IzoList* list = Query<IzoList>(component, IID_IzoList)) {
        int32_t size = 0;
        list->GetSize(&size);
        text += "list[" + std::to_string(size) + "]\n";
        for (int32_t i = 0; i < size; ++i) {
            const char16_t* name = nullptr;
            list->GetCellName(i, &name);
            IzoCell* cell = nullptr;
            list->GetCell(i, &cell);
            // One line for each record: name, " = ", type number and value.
            text += indent + "  " + Utf8(name) + " = " + DescribeCell(cell, depth) + "\n";
            cell->Release();
        }
        list->Release();
    } else if (IzoList2* list2 = Query<IzoList2>(component, IID_IzoList2)) {
        int32_t size = 0;
        list2->GetSize(&size);
        text += "list2[" + std::to_string(size) + "]\n";
        for (int32_t i = 0; i < size; ++i) {
            const char16_t *name = nullptr, *value = nullptr;
            int32_t type = -1;
            list2->GetCellName(i, &name);
            list2->GetType(i, &type);
            text += indent + "  " + Utf8(name) + " = " + std::to_string(type) + ":";
            if (type & ZO_COMPONENT) {
                IzoComponent* inner = nullptr;
                list2->GetAsAnyComponent(i, &inner);
                text += Describe(inner, depth + 1);
                if (inner) inner->Release();
            } else {
                list2->GetAsString(i, &value);
                text += Utf8(value);
            }
            text += "\n";
        }
        list2->Release();
    } else if (IzoCell* cell = Query<IzoCell>(component, IID_IzoCell)) {
        text += "cell " + DescribeCell(cell, depth);
        cell->Release();
    }
    return text;
}

// The parameter picks the stream: true for the text file stream, false for the binary one. The
// server is loaded and registered once for the whole suite.
class ListRoundTrip : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(zo::test::LoadAndRegisterServer());
    }
    void SetUp() override {
        path_ = std::filesystem::path(testing::TempDir()) /
                ("zo-round-" + std::to_string(getpid()) + "-" + (GetParam() ? "text" : "binary"));
        const std::string path = path_.string();
        // Widens each byte of the path to a UTF-16 unit, which is exact for ASCII characters.
        name_ = std::u16string(path.begin(), path.end());
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // RoundTrip opens its writer with mode 2 and its reader with mode 1 on the same path.
    IzoFileStream* Stream(int32_t mode) {
        auto* stream = Create<IzoFileStream>(GetParam() ? CLSID_ZoTextFileStream : CLSID_ZoBinaryFileStream,
                                             IID_IzoFileStream);
        if (stream) {
            EXPECT_EQ(stream->Create(name_.c_str(), mode), S_OK);
        }
        return stream;
    }
    // Writes the component and reads it back into a new object made from the file.
    IzoComponent* RoundTrip(IzoComponent* component) {
        IzoFileStream* writer = Stream(2);
        EXPECT_EQ(writer->WriteComponent(component), S_OK);
        // The writer is released before the reader opens the same file.
        writer->Release();
        IzoFileStream* reader = Stream(1);
        IzoComponent* read = nullptr;
        // SUCCEEDED, not S_OK, so any success code from reading passes.
        EXPECT_TRUE(SUCCEEDED(reader->ReadComponent(&read)));
        reader->Release();
        return read;
    }

    std::filesystem::path path_;
    std::u16string name_;
};

// A list of every kind of value, unnamed records, a nested list and components that are no
// matrices: a cell and a typed list.
IzoList* RichList() {
    // add makes a named record and returns its cell, also leaving it in cell so the caller can
    // release it after storing a value.
    auto* list = Create<IzoList>(CLSID_ZoList, IID_IzoList);
    IzoCell* cell = nullptr;
    auto add = [&](const char16_t* name) {
        list->AddCell(name, &cell);
        return cell;
    };
    // The first record is left empty.
    add(u"empty")->Release();
    add(u"Флаг")->SetAsBoolean(1);
    cell->Release();
    add(u"long")->SetAsLong(-7);
    cell->Release();
    add(u"double")->SetAsDouble(2.5e-10);
    cell->Release();
    add(u"no value")->SetAsDouble(-1.0 / 3.0);
    cell->Release();
    add(u"string")->SetAsString(u"Текст с пробелами");
    cell->Release();
    add(u"empty string")->SetAsString(u"");
    cell->Release();
    // Records 0 to 6 are named, so growing to record 8 adds two unnamed records, 7 and 8; 8 gets
    // the long 8.
    list->CreateCells(8);  // two unnamed records
    list->GetCell(8, &cell);
    cell->SetAsLong(8);
    cell->Release();

    auto* nested = Create<IzoList>(CLSID_ZoList, IID_IzoList);
    nested->AddCell(u"inner", &cell);
    cell->SetAsDouble(0.5);
    cell->Release();
    // "inner" is record 0, so this adds an unnamed empty record 1.
    nested->CreateCells(1);
    add(u"nested")->SetAsComponent(ZO_LIST, nested);
    cell->Release();
    // The record holds its own reference, so the test's can go.
    nested->Release();

    auto* inner = Create<IzoCell>(CLSID_ZoCell, IID_IzoCell);
    inner->SetAsString(u"внутри");
    add(u"cell")->SetAsComponent(ZO_COMPONENT, inner);
    cell->Release();
    inner->Release();

    auto* typed = Create<IzoList2>(CLSID_ZoList2, IID_IzoList2);
    int32_t cellno = -1;
    typed->AddCellno(u"x", &cellno);
    typed->SetAsDouble(cellno, 1.5);
    // x is record 0, so this adds records 1 and 2, and record 2 gets a string.
    typed->CreateCells(2);
    typed->SetAsString(2, u"два");
    add(u"typed")->SetAsComponent(ZO_COMPONENT, typed);
    cell->Release();
    typed->Release();
    return list;
}

TEST_P(ListRoundTrip, ListOfEveryKindComesBackTheSame) {
    IzoList* list = RichList();
    // The description covers names, types, values and nesting, so equal texts mean the same
    // content came back.
    const std::string before = Describe(list);
    IzoComponent* read = RoundTrip(list);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Describe(read), before);
    read->Release();
    list->Release();
}

TEST_P(ListRoundTrip, TypedListOfEveryKindComesBackTheSame) {
    auto* typed = Create<IzoList2>(CLSID_ZoList2, IID_IzoList2);
    // Records 0 to 6; 5 and 6 stay empty, and the named record added below is 7.
    typed->CreateCells(6);
    typed->SetAsBoolean(0, 1);
    typed->SetAsLong(1, 123456);
    typed->SetAsDouble(2, -0.125);
    typed->SetAsString(3, u"Строка");
    typed->SetAsString(4, u"");
    int32_t cellno = -1;
    typed->AddCellno(u"Список", &cellno);
    IzoList* nested = RichList();
    typed->SetAsComponent(cellno, ZO_LIST, nested);
    nested->Release();
    const std::string before = Describe(typed);
    IzoComponent* read = RoundTrip(typed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Describe(read), before);
    read->Release();
    typed->Release();
}

TEST_P(ListRoundTrip, CellOfEveryKindComesBackTheSame) {
    auto* cell = Create<IzoCell>(CLSID_ZoCell, IID_IzoCell);
    // The stores run in turn on the same cell, each replacing the value before it; the last puts a
    // whole RichList inside.
    void (*const stores[])(IzoCell*) = {
        [](IzoCell*) {},
        [](IzoCell* c) { c->SetAsBoolean(1); },
        [](IzoCell* c) { c->SetAsLong(-1); },
        [](IzoCell* c) { c->SetAsDouble(1e300); },
        [](IzoCell* c) { c->SetAsString(u"Ёё"); },
        [](IzoCell* c) { c->SetAsString(u""); },
        [](IzoCell* c) {
            IzoList* list = RichList();
            c->SetAsAnyComponent(list);
            list->Release();
        },
    };
    for (auto store : stores) {
        store(cell);
        const std::string before = Describe(cell);
        // The trace shows which kind's description failed.
        SCOPED_TRACE(before);
        IzoComponent* read = RoundTrip(cell);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Describe(read), before);
        read->Release();
    }
    cell->Release();
}

// Fault mended: the text form counts the records it writes, so that a list that leaves its
// list cells out (flag 0x10) reads back whole, followed by what comes after it.
TEST_P(ListRoundTrip, ListCellsLeftOutOfTheTextFormReadBack) {
    // RichList has 12 records, one of them the nested list. With the flag that leaves list cells
    // out, the text form writes 11, the binary form all 12. The cell written after the list proves
    // the reader stops where the list ends.
    IzoList* list = RichList();
    IzoAccessControl* access = Query<IzoAccessControl>(list, IID_IzoAccessControl);
    access->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_WRITE | ZO_ACCESS_SKIP_LIST_CELLS);
    access->Release();
    IzoFileStream* writer = Stream(2);
    EXPECT_EQ(writer->WriteComponent(list), S_OK);
    auto* after = Create<IzoCell>(CLSID_ZoCell, IID_IzoCell);
    after->SetAsLong(42);
    EXPECT_EQ(writer->WriteComponent(after), S_OK);
    writer->Release();

    IzoFileStream* reader = Stream(1);
    IzoComponent* read = nullptr;
    EXPECT_TRUE(SUCCEEDED(reader->ReadComponent(&read)));
    IzoComponent* next = nullptr;
    EXPECT_TRUE(SUCCEEDED(reader->ReadComponent(&next)));
    reader->Release();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(next, nullptr);
    int32_t size = 0, found = -1;
    auto* readList = Query<IzoList>(read, IID_IzoList);
    readList->GetSize(&size);
    EXPECT_EQ(size, GetParam() ? 11 : 12);  // binary keeps every record
    // The record after the left-out list is still found by name.
    EXPECT_EQ(readList->FindCellno(u"typed", &found), S_OK);
    EXPECT_EQ(Describe(next), Describe(after));
    readList->Release();
    read->Release();
    next->Release();
    after->Release();
    list->Release();
}

// The instances are named Binary and Text after the stream they use.
INSTANTIATE_TEST_SUITE_P(Streams, ListRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Text" : "Binary"; });

}  // namespace
