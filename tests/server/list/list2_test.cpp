/*
 * Tests the typed list from the server's IzoList2 interface: each value kind read through every
 * getter, record numbers outside the list, name lookups, access flags, copies to and from cells,
 * component references and names, and the texts the list builds. Each test gets its own list
 * through List2Ref, which makes it with CreateList2 and releases it at scope end. Tests that check
 * logged errors or resource ids hold a LogCapture for their whole body, so every error the list
 * reports lands there. RefCountOf reads a reference count without changing it, and the tracked
 * memory statistics show how many blocks the list keeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "cell.h"
#include "list2.h"
#include "log_capture.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {
namespace {

// Maps null to "<null>", so null and empty texts compare as different.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// operator-> passes calls to the list; the raw pointer is for functions that take an IzoList2*.
struct List2Ref {
    List2Ref() {
        EXPECT_EQ(CreateList2(IID_IzoList2, reinterpret_cast<void**>(&list)), S_OK);
    }
    ~List2Ref() { list->Release(); }
    IzoList2* operator->() const { return list; }
    IzoList2* list = nullptr;
};

// Release returns the count left after it, which equals the count before the AddRef, so the count
// ends where it was.
int32_t RefCountOf(IzoComponent* object) {
    object->AddRef();
    return static_cast<int32_t>(object->Release());
}

// One kind of value: how to store it at a record, the type it gives, and what each of the four
// getters should return.
struct KindRow {
    const char* label;
    void (*store)(IzoList2*, int32_t);
    int32_t type;
    uint8_t asBoolean;
    int32_t asLong;
    double asDouble;
    const char16_t* asString;
};

// Conversions traced: long 0x1234 reads as boolean 0x34, its low byte; double -2.7 reads as long
// -2 and boolean 1; a string reads as long 0 and double 0; a null string stored over a long leaves
// the record empty, with a null string.
const KindRow kKinds[] = {
    {"empty", [](IzoList2*, int32_t) {}, ZO_EMPTY, 0, 0, 0.0, nullptr},
    {"boolean", [](IzoList2* l, int32_t i) { l->SetAsBoolean(i, 1); }, ZO_BOOLEAN, 1, 1, 1.0, u"1"},
    {"long", [](IzoList2* l, int32_t i) { l->SetAsLong(i, 0x1234); }, ZO_LONG, 0x34, 0x1234, 4660.0, u"4660"},
    {"double -2.7", [](IzoList2* l, int32_t i) { l->SetAsDouble(i, -2.7); }, ZO_DOUBLE, 1, -2, -2.7, u"-2.7"},
    {"double 0", [](IzoList2* l, int32_t i) { l->SetAsDouble(i, 0.0); }, ZO_DOUBLE, 0, 0, 0.0, u"0"},
    {"string", [](IzoList2* l, int32_t i) { l->SetAsString(i, u"Текст"); }, ZO_STRING, 1, 0, 0.0, u"Текст"},
    {"null string", [](IzoList2* l, int32_t i) { l->SetAsLong(i, 4); l->SetAsString(i, nullptr); }, ZO_EMPTY, 0, 0, 0.0, nullptr},
};

TEST(List2, EveryKindReadsThroughEveryGetter) {
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.label);
        // A fresh list for each row, so no value is left from the row before.
        List2Ref list;
        int32_t cellno = -1;
        ASSERT_EQ(list->AddCellno(u"v", &cellno), S_OK);
        row.store(list.list, cellno);
        int32_t type = -1;
        list->GetType(cellno, &type);
        EXPECT_EQ(type, row.type);
        // Fault mended: answers in the cell's sense, 1 when empty.
        EXPECT_EQ(list->IsEmpty(cellno), row.type == ZO_EMPTY ? S_FALSE : S_OK);
        // Every output starts at a value no getter should give, so an output left unwritten shows.
        uint8_t b = 0xAA;
        int32_t l = -99;
        double d = -99;
        const char16_t* s = u"untouched";
        EXPECT_EQ(list->GetAsBoolean(cellno, &b), S_OK);
        EXPECT_EQ(list->GetAsLong(cellno, &l), S_OK);
        EXPECT_EQ(list->GetAsDouble(cellno, &d), S_OK);
        EXPECT_EQ(list->GetAsString(cellno, &s), S_OK);
        EXPECT_EQ(b, row.asBoolean);
        EXPECT_EQ(l, row.asLong);
        EXPECT_DOUBLE_EQ(d, row.asDouble);
        EXPECT_EQ(Text(s), Text(row.asString));
    }
}

// CreateCells(0) gives a size of 1, so CreateCells(n) makes records 0 to n. Outside that range
// reads give empty values with S_OK, writes return S_OK but add nothing, IsEmpty says S_FALSE, and
// a name reads as null.
TEST(List2, NumbersOutsideReadEmptyAndWriteNothing) {
    List2Ref list;
    list->CreateCells(0);
    int32_t l = 9;
    EXPECT_EQ(list->GetAsLong(1, &l), S_OK);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(list->SetAsLong(1, 5), S_OK);
    EXPECT_EQ(list->SetAsString(-1, u"x"), S_OK);
    EXPECT_EQ(list->IsEmpty(1), S_FALSE);
    EXPECT_EQ(list->IsEmpty(0), S_FALSE);
    int32_t size = 0;
    list->GetSize(&size);
    EXPECT_EQ(size, 1);
    const char16_t* name = u"x";
    EXPECT_EQ(list->GetCellName(7, &name), S_OK);
    EXPECT_EQ(name, nullptr);
}

// Names match without regard to case, Cyrillic included; a missing name sets -1 and logs, and a
// duplicate in any case gives ZO_ERR_REPNAME. FindCreateCellno returns the record already there,
// and CreateCells(4) grows the list from 3 records to 5.
TEST(List2, LookupsAndStructureChanges) {
    test::LogCapture log;
    List2Ref list;
    int32_t cellno = -1;
    list->CreateCells(0);  // record 0 unnamed
    ASSERT_EQ(list->AddCellno(u"a", &cellno), S_OK);
    ASSERT_EQ(list->AddCellno(u"Ёж", &cellno), S_OK);
    EXPECT_EQ(list->FindCellno(u"A", &cellno), S_OK);
    EXPECT_EQ(cellno, 1);
    EXPECT_EQ(list->FindCellno(u"ёЖ", &cellno), S_OK);
    EXPECT_EQ(cellno, 2);
    // "0" is looked up as a name, not as a record number.
    EXPECT_EQ(list->FindCellno(u"0", &cellno), ZO_ERR_NOTFOUND);
    EXPECT_EQ(cellno, -1);
    // The logged error text begins with a space.
    EXPECT_EQ(log.errors.back(), " cell \"0\" in zoList2::FindCell");
    EXPECT_EQ(list->AddCellno(u"A", &cellno), ZO_ERR_REPNAME);
    EXPECT_EQ(log.errors.back(), " cell \"A\" in zoList2::AddCellno");
    EXPECT_EQ(list->FindCreateCellno(u"A", &cellno), S_OK);
    EXPECT_EQ(cellno, 1);
    int32_t size = 0;
    list->GetSize(&size);
    EXPECT_EQ(size, 3);
    list->CreateCells(4);
    list->GetSize(&size);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(list->AddCellno(nullptr, &cellno), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->FindCellno(nullptr, &cellno), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->AddCellno(u"x", nullptr), ZO_ERR_BAD_PARAM);
}

// With only the read flag, writes and changes to the list's records are refused with
// ZO_ERR_ACCESS, each logged with its own text; with only the write flag, reads are refused.
TEST(List2, AccessFlagsGuardValuesAndStructure) {
    test::LogCapture log;
    List2Ref list;
    int32_t cellno = -1;
    list->AddCellno(u"a", &cellno);
    list->SetAsLong(0, 3);
    IzoAccessControl* access = nullptr;
    list->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access));
    access->SetFlags(ZO_ACCESS_READ);
    EXPECT_EQ(access->GetFlags(), ZO_ACCESS_READ);
    EXPECT_EQ(list->SetAsLong(0, 4), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors.back(), "Writing data");
    EXPECT_EQ(list->AddCellno(u"b", &cellno), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors.back(), "Changing list");
    EXPECT_EQ(list->CreateCells(3), ZO_ERR_ACCESS);
    EXPECT_EQ(list->Clear(), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors.back(), "Clearing list");
    // Copying from a cell is not guarded.
    ZoCell* cell = NewCell();
    cell->SetAsDouble(2.5);
    EXPECT_EQ(list->ValueFromCell(0, cell), S_OK);
    access->SetFlags(ZO_ACCESS_WRITE);
    double d = 0;
    EXPECT_EQ(list->GetAsDouble(0, &d), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors.back(), "Reading data");
    // Copying into a cell still works with only the write flag, so it is not guarded either.
    EXPECT_EQ(list->ValueToCell(0, cell), S_OK);
    // Read and write together again, so the 2.5 copied in while the list was read-only can be
    // read.
    access->SetFlags(3);
    list->GetAsDouble(0, &d);
    EXPECT_EQ(d, 2.5);
    access->Release();
    cell->Release();
}

// Fault mended: a string taken from a cell is the list's own copy.
TEST(List2, ValuesCopyToAndFromCells) {
    List2Ref list;
    // Makes records 0 to 5, so the named record added next is 6.
    list->CreateCells(5);
    ZoCell* cell = NewCell();
    ZoCell* component = NewCell();
    int32_t cellno = -1;
    list->AddCellno(u"named", &cellno);  // 6

    cell->SetAsString(u"строка");
    ASSERT_EQ(list->ValueFromCell(0, cell), S_OK);
    // Changing and then clearing the source cell leaves the list's text as it was.
    cell->SetAsString(u"changed");
    cell->Clear();
    const char16_t* text = nullptr;
    list->GetAsString(0, &text);
    EXPECT_EQ(Text(text), u"строка");

    cell->SetAsBoolean(1);
    list->ValueFromCell(1, cell);
    cell->SetAsLong(-5);
    list->ValueFromCell(2, cell);
    cell->SetAsDouble(0.25);
    list->ValueFromCell(3, cell);
    cell->SetAsComponent(ZO_MATRIX, component);
    // Record 6 is named "named", and the list gives that name to the component it takes.
    list->ValueFromCell(6, cell);
    EXPECT_EQ(Text(component->GetName()), u"named");  // the record's name goes to the component
    cell->Clear();
    // With the cell cleared, the component is held by the test and by the list.
    EXPECT_EQ(RefCountOf(component), 2);

    // Records 4 and 5 were never written, so they stay empty.
    const int32_t types[] = {ZO_STRING, ZO_BOOLEAN, ZO_LONG, ZO_DOUBLE, ZO_EMPTY, ZO_EMPTY, ZO_MATRIX};
    for (int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        int32_t type = -1;
        list->GetType(i, &type);
        EXPECT_EQ(type, types[i]);
        ZoCell* back = NewCell();
        // The target is preset to a long, so ValueToCell has to set the type as well as the value.
        back->SetAsLong(77);
        ASSERT_EQ(list->ValueToCell(i, back), S_OK);
        int32_t backType = -1;
        back->GetType(&backType);
        EXPECT_EQ(backType, types[i]);
        const char16_t *fromCell = nullptr, *fromList = nullptr;
        back->GetAsString(&fromCell);
        list->GetAsString(i, &fromList);
        EXPECT_EQ(Text(fromCell), Text(fromList));
        if (types[i] == ZO_STRING) {
            // The cell gets its own copy of the string, at another address than the list's.
            EXPECT_NE(fromCell, fromList);
        }
        back->Release();
    }
    // The cells that received the component were released, so the list still holds exactly one
    // reference.
    EXPECT_EQ(RefCountOf(component), 2);
    EXPECT_EQ(list->ValueToCell(0, nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(list->ValueFromCell(0, nullptr), ZO_ERR_BAD_PARAM);
    cell->Release();
    component->Release();
}

// The list takes one reference for a component, and storing the same component again does not take
// another.
TEST(List2, ComponentsHoldOneReferenceAndTakeTheListsName) {
    test::LogCapture log;
    ZoCell* component = NewCell();
    {
        List2Ref list;
        list->SetName(u"Список");
        list->CreateCells(1);
        ASSERT_EQ(list->SetAsComponent(0, ZO_LIST, component), S_OK);
        EXPECT_EQ(RefCountOf(component), 2);
        EXPECT_EQ(Text(component->GetName()), u"Список");
        ASSERT_EQ(list->SetAsComponent(0, ZO_LIST, component), S_OK);
        EXPECT_EQ(RefCountOf(component), 2);

        IzoComponent* out = reinterpret_cast<IzoComponent*>(1);
        // A type that does not match the stored one gives null with S_OK and sets resource 103.
        EXPECT_EQ(list->GetAsComponent(0, ZO_MATRIX, &out), S_OK);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(log.resource, 103);
        // CreateCells(1) made record 1, but it holds no component, which gives null and resource
        // 102.
        EXPECT_EQ(list->GetAsAnyComponent(1, &out), S_OK);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(log.resource, 102);
        // A component stored as ZO_LIST is handed out when asked for as ZO_READLIST, with a
        // reference the test releases.
        EXPECT_EQ(list->GetAsComponent(0, ZO_READLIST, &out), S_OK);
        EXPECT_EQ(out, static_cast<IzoComponent*>(component));
        out->Release();

        const char16_t* text = nullptr;
        list->GetAsString(0, &text);
        EXPECT_EQ(Text(text), u"(Component named Список)");

        // Fault mended: a component goes only under a type that says so.
        EXPECT_EQ(list->SetAsComponent(1, ZO_LONG, component), ZO_ERR_BAD_PARAM);
        // The refused store took no reference.
        EXPECT_EQ(RefCountOf(component), 2);
        list->SetAsAnyComponent(1, component);
        int32_t type = 0;
        list->GetType(1, &type);
        EXPECT_EQ(type, ZO_ANY_COMPONENT);
        // The same component now sits in two records, each holding a reference.
        EXPECT_EQ(RefCountOf(component), 3);
        list->SetAsLong(1, 4);
        // Overwriting record 1 with a long releases that record's reference.
        EXPECT_EQ(RefCountOf(component), 2);
        EXPECT_EQ(component->GetName(), nullptr);  // a dropped component loses its name
        list->SetAsComponent(1, ZO_COMPONENT, component);

        IzoAccessControl* access = nullptr;
        list->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access));
        // With the pass-on flag the list sets its held components' flags too, without the pass-on
        // bit: read and write give 3, read alone gives ZO_ACCESS_READ.
        access->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_WRITE | ZO_ACCESS_PASS_ON);
        EXPECT_EQ(component->GetFlags(), 3);
        access->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_PASS_ON);
        EXPECT_EQ(component->GetFlags(), ZO_ACCESS_READ);
        access->Release();
        // The component's flags are put back before the list goes away.
        component->SetFlags(3);
    }
    // The list's end released its references, leaving only the test's.
    EXPECT_EQ(RefCountOf(component), 1);
    component->Release();
}

TEST(List2, MadeTextsBelongToTheListAndAreBounded) {
    List2Ref list;
    list->CreateCells(1);
    ZoCell* named = NewCell();
    // The name is set again after storing, because the list gives its own name to a component it
    // takes.
    named->SetName(std::u16string(100, u'n').c_str());
    list->SetAsAnyComponent(0, named);
    named->SetName(std::u16string(100, u'n').c_str());
    const int32_t allocations = g_memoryStats.allocationsCurrent.load();
    const char16_t* text = nullptr;
    list->GetAsString(0, &text);
    // A text built from a component with a 100-character name is cut to 31 characters.
    EXPECT_EQ(std::u16string(text).size(), 31u);
    // Record 1 exists, since CreateCells(1) made records 0 and 1.
    list->SetAsDouble(1, 1e-300);
    list->GetAsString(1, &text);
    EXPECT_EQ(Text(text), u"1e-300");
    // Both built texts together add at most one block, which the list keeps and reuses.
    EXPECT_LE(g_memoryStats.allocationsCurrent.load(), allocations + 1);  // one buffer, kept by the list
    named->Release();
}

}  // namespace
}  // namespace zo
