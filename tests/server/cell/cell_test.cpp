/*
 * Tests the cell component, a value holder whose type follows the last setter and whose getters
 * convert among boolean, long, double, string and a held component. CellRef owns the single
 * reference of each cell a test makes, and RefCountOf reads a count through an AddRef/Release
 * pair. The tests cover conversions per stored kind, access flags that refuse reads or writes and
 * log a message, and string ownership checked through g_memoryStats. They also cover reference
 * counting of held components, validation of conversion formats and the interfaces a cell answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cell.h"
#include "log_capture.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {
namespace {

// Shows null as a label so that a null result can be compared with EXPECT_EQ.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// A cell owned by the test.
struct CellRef {
    // NewCell returns a cell with one reference, which CellRef owns and gives back in its
    // destructor.
    CellRef() : cell(NewCell()) {}
    ~CellRef() {
        if (cell) cell->Release();
    }
    ZoCell* operator->() const { return cell; }
    ZoCell* cell;
};

// Release returns the count left after the pair, which is the count before it. A cell owned only
// by one CellRef gives 1.
int32_t RefCountOf(IzoComponent* object) {
    object->AddRef();
    return static_cast<int32_t>(object->Release());
}

// A new cell is empty: IsEmpty returns S_FALSE, the getters succeed with 0 or null, and the flags
// start at 3, which allows both reading and writing.
TEST(Cell, NewCellIsEmptyReadableAndWritable) {
    CellRef cell;
    EXPECT_EQ(cell->IsEmpty(), S_FALSE);
    int32_t value = -1;
    EXPECT_EQ(cell->GetAsLong(&value), S_OK);
    EXPECT_EQ(value, 0);
    const char16_t* text = u"x";
    EXPECT_EQ(cell->GetAsString(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(cell->GetFlags(), 3);
    int32_t type = -1;
    EXPECT_EQ(cell->GetType(&type), S_OK);
    EXPECT_EQ(type, ZO_EMPTY);
}

// Every stored kind read through every simple getter.
struct KindRow {
    const char* label;
    void (*store)(IzoCell*);
    int32_t type;
    uint8_t asBoolean;
    int32_t asLong;
    double asDouble;
    const char16_t* asString;
};

// A long converts to boolean as its low byte, so 0x1234 gives 0x34 and -2 gives 0xFE. Doubles
// convert to long by truncation toward zero, so 2.9 gives 2 and -2.9 gives -2. The double 1e10
// gives 1410065408, which is 10000000000 minus 2 times 2^32. A non-empty string reads as boolean 1
// and as numeric 0. An empty string reads back as null, and setting a null string empties a cell
// that held a long.
const KindRow kKinds[] = {
    {"empty", [](IzoCell* c) { c->Clear(); }, ZO_EMPTY, 0, 0, 0.0, nullptr},
    {"boolean", [](IzoCell* c) { c->SetAsBoolean(1); }, ZO_BOOLEAN, 1, 1, 1.0, u"1"},
    {"boolean after long", [](IzoCell* c) { c->SetAsLong(0x12345678); c->SetAsBoolean(1); }, ZO_BOOLEAN, 1, 1, 1.0, u"1"},
    {"long 7", [](IzoCell* c) { c->SetAsLong(7); }, ZO_LONG, 7, 7, 7.0, u"7"},
    {"long 0x1234", [](IzoCell* c) { c->SetAsLong(0x1234); }, ZO_LONG, 0x34, 0x1234, 4660.0, u"4660"},
    {"long -2", [](IzoCell* c) { c->SetAsLong(-2); }, ZO_LONG, 0xFE, -2, -2.0, u"-2"},
    {"double 2.9", [](IzoCell* c) { c->SetAsDouble(2.9); }, ZO_DOUBLE, 1, 2, 2.9, u"2.9"},
    {"double -2.9", [](IzoCell* c) { c->SetAsDouble(-2.9); }, ZO_DOUBLE, 1, -2, -2.9, u"-2.9"},
    {"double 0.5", [](IzoCell* c) { c->SetAsDouble(0.5); }, ZO_DOUBLE, 1, 0, 0.5, u"0.5"},
    {"double 0", [](IzoCell* c) { c->SetAsDouble(0.0); }, ZO_DOUBLE, 0, 0, 0.0, u"0"},
    {"double 1e10", [](IzoCell* c) { c->SetAsDouble(1e10); }, ZO_DOUBLE, 1, 1410065408, 1e10, u"1e+10"},
    {"string", [](IzoCell* c) { c->SetAsString(u"Строка"); }, ZO_STRING, 1, 0, 0.0, u"Строка"},
    {"empty string", [](IzoCell* c) { c->SetAsString(u""); }, ZO_STRING, 0, 0, 0.0, nullptr},
    {"null string", [](IzoCell* c) { c->SetAsLong(3); c->SetAsString(nullptr); }, ZO_EMPTY, 0, 0, 0.0, nullptr},
};

TEST(Cell, EveryKindReadsThroughEveryGetter) {
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.label);
        CellRef cell;
        row.store(cell.cell);
        int32_t type = -1;
        cell->GetType(&type);
        EXPECT_EQ(type, row.type);
        // IsEmpty returns S_OK for any cell holding a value and S_FALSE only for the empty type.
        EXPECT_EQ(cell->IsEmpty(), row.type == ZO_EMPTY ? S_FALSE : S_OK);
        // Each output starts at a sentinel, so a getter that reports success without writing its
        // output would fail the comparisons.
        uint8_t b = 0xAA;
        int32_t l = -99;
        double d = -99;
        const char16_t* s = u"untouched";
        EXPECT_EQ(cell->GetAsBoolean(&b), S_OK);
        EXPECT_EQ(cell->GetAsLong(&l), S_OK);
        EXPECT_EQ(cell->GetAsDouble(&d), S_OK);
        EXPECT_EQ(cell->GetAsString(&s), S_OK);
        EXPECT_EQ(b, row.asBoolean);
        EXPECT_EQ(l, row.asLong);
        EXPECT_DOUBLE_EQ(d, row.asDouble);
        EXPECT_EQ(Text(s), Text(row.asString));
    }
}

// EmptyDouble is a marker value. The boolean and long getters turn it into 0, while GetAsDouble
// returns the marker unchanged.
TEST(Cell, EmptyDoubleReadsAsZeroAndFalse) {
    CellRef cell;
    cell->SetAsDouble(EmptyDouble());
    uint8_t b = 9;
    int32_t l = 9;
    double d = 0;
    cell->GetAsBoolean(&b);
    cell->GetAsLong(&l);
    cell->GetAsDouble(&d);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(IsEmptyDouble(d));
}

// With read access only, the six setters, Clear and Copy each return ZO_ERR_ACCESS and log one
// error, eight in all, and the value stays 5. With write access only, every getter, including both
// component getters, refuses, leaves its output untouched and logs "Reading data".
TEST(Cell, AccessFlagsRefuseReadsAndWritesWithTheirMessages) {
    test::LogCapture log;
    CellRef cell;
    cell->SetAsLong(5);
    cell->SetFlags(ZO_ACCESS_READ);
    EXPECT_EQ(cell->GetFlags(), ZO_ACCESS_READ);
    const HRESULT writes[] = {cell->SetAsBoolean(1), cell->SetAsLong(1), cell->SetAsDouble(1),
                              cell->SetAsString(u"a"), cell->SetAsComponent(ZO_LIST, nullptr),
                              cell->SetAsAnyComponent(nullptr)};
    for (HRESULT hr : writes) EXPECT_EQ(hr, ZO_ERR_ACCESS);
    EXPECT_EQ(cell->Clear(), ZO_ERR_ACCESS);
    CellRef source;
    EXPECT_EQ(cell->Copy(source.cell), ZO_ERR_ACCESS);
    EXPECT_EQ(log.errors.size(), 8u);
    EXPECT_EQ(log.errors[0], "Writing data");
    EXPECT_EQ(log.errors[6], "Clearing cell");
    EXPECT_EQ(log.errors[7], "Copying data from cell");
    int32_t value = 0;
    cell->GetAsLong(&value);
    EXPECT_EQ(value, 5);

    log.errors.clear();
    cell->SetFlags(ZO_ACCESS_WRITE);
    uint8_t b = 7;
    int32_t l = 7;
    double d = 7;
    const char16_t* s = u"kept";
    IzoComponent* c = reinterpret_cast<IzoComponent*>(&b);
    EXPECT_EQ(cell->GetAsBoolean(&b), ZO_ERR_ACCESS);
    EXPECT_EQ(cell->GetAsLong(&l), ZO_ERR_ACCESS);
    EXPECT_EQ(cell->GetAsDouble(&d), ZO_ERR_ACCESS);
    EXPECT_EQ(cell->GetAsString(&s), ZO_ERR_ACCESS);
    EXPECT_EQ(cell->GetAsComponent(ZO_COMPONENT, &c), ZO_ERR_ACCESS);
    EXPECT_EQ(cell->GetAsAnyComponent(&c), ZO_ERR_ACCESS);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(Text(s), u"kept");
    EXPECT_EQ(log.errors, std::vector<std::string>(6, "Reading data"));
    // A cell that cannot be read cannot be copied from either.
    CellRef target;
    // Copy reads its source, so a write-only source is refused and the target stays empty.
    EXPECT_EQ(target->Copy(cell.cell), ZO_ERR_ACCESS);
    EXPECT_EQ(target->IsEmpty(), S_FALSE);
    // Type and emptiness stay visible.
    int32_t type = 0;
    // GetType and IsEmpty are not gated by the read flag.
    EXPECT_EQ(cell->GetType(&type), S_OK);
    EXPECT_EQ(cell->IsEmpty(), S_OK);
    cell->SetFlags(0);
    EXPECT_EQ(cell->GetFlags(), 0);
}

// Every getter refuses a null output pointer, but Copy from null returns S_OK.
TEST(Cell, NullOutPointersAreRefused) {
    CellRef cell;
    EXPECT_EQ(cell->GetType(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsBoolean(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsLong(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsDouble(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsString(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsComponent(ZO_COMPONENT, nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetAsAnyComponent(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->GetExtraInfo(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(cell->Copy(nullptr), S_OK);
}

// Fault mended: a cell keeps its own copy of a string, and a copy of a cell gets its own.
TEST(Cell, StringsAreOwnCopiesNeverShared) {
    // The caller's buffer is changed after SetAsString, and the cell still reads "abc". The copy's
    // string has its own address and survives the source being changed and cleared. A cell copied
    // onto itself keeps its value, so Copy cannot free its string before it has read the source.
    char16_t text[] = u"abc";
    CellRef cell, copy;
    cell->SetAsString(text);
    text[0] = u'X';
    const char16_t* held = nullptr;
    cell->GetAsString(&held);
    EXPECT_EQ(Text(held), u"abc");
    ASSERT_EQ(copy->Copy(cell.cell), S_OK);
    const char16_t* copied = nullptr;
    copy->GetAsString(&copied);
    EXPECT_EQ(Text(copied), u"abc");
    EXPECT_NE(copied, held);
    cell->SetAsString(u"changed");
    cell->Clear();
    copy->GetAsString(&copied);
    EXPECT_EQ(Text(copied), u"abc");
    // Copying a cell onto itself keeps its value.
    ASSERT_EQ(copy->Copy(copy.cell), S_OK);
    copy->GetAsString(&copied);
    EXPECT_EQ(Text(copied), u"abc");
}

TEST(Cell, StringMemoryIsGivenBackWhenTheValueGoes) {
    // Each replaced string, and the text GetAsString makes from the double, must be freed once the
    // cell is released, so the live allocation count returns to its starting value.
    const int32_t before = g_memoryStats.allocationsCurrent.load();
    {
        CellRef cell;
        cell->SetAsString(u"one");
        cell->SetAsString(u"two");
        cell->SetAsLong(1);
        cell->SetAsString(u"three");
        const char16_t* text = nullptr;
        cell->SetAsDouble(1.5);
        cell->GetAsString(&text);
    }
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), before);
}

TEST(Cell, CountsInTheMemoryStatistics) {
    // cellsCurrent falls when a cell is destroyed, while cellsTotal only grows.
    const int32_t current = g_memoryStats.cellsCurrent.load(), total = g_memoryStats.cellsTotal.load();
    {
        CellRef a, b;
        EXPECT_EQ(g_memoryStats.cellsCurrent.load(), current + 2);
        EXPECT_EQ(g_memoryStats.cellsTotal.load(), total + 2);
    }
    EXPECT_EQ(g_memoryStats.cellsCurrent.load(), current);
    EXPECT_EQ(g_memoryStats.cellsTotal.load(), total + 2);
}

// Setting the same component twice keeps a single reference. A cell holding ZO_MATRIX answers a
// request for ZO_LIST with S_OK and null, and logs resource 103. ZO_COMPONENT accepts any held
// component and adds a reference. A copy adds another reference, and setting the copy to a long
// gives it back.
TEST(Cell, ComponentValuesHoldOneReference) {
    test::LogCapture log;
    CellRef held;
    held->SetName(u"Matrix");
    IzoComponent* component = held.cell;
    {
        CellRef cell;
        ASSERT_EQ(cell->SetAsComponent(ZO_MATRIX, component), S_OK);
        EXPECT_EQ(RefCountOf(component), 2);
        ASSERT_EQ(cell->SetAsComponent(ZO_MATRIX, component), S_OK);  // again: no second reference
        EXPECT_EQ(RefCountOf(component), 2);
        EXPECT_EQ(Text(component->GetName()), u"Matrix");

        IzoComponent* out = reinterpret_cast<IzoComponent*>(1);
        EXPECT_EQ(cell->GetAsComponent(ZO_LIST, &out), S_OK);
        EXPECT_EQ(out, nullptr);
        // The logged resource is checked here; a cell holding no component logs 102 instead, as
        // the end of this test shows.
        EXPECT_EQ(log.resource, 103);
        EXPECT_EQ(cell->GetAsComponent(ZO_COMPONENT, &out), S_OK);
        EXPECT_EQ(out, component);
        EXPECT_EQ(RefCountOf(component), 3);
        out->Release();

        const char16_t* text = nullptr;
        cell->GetAsString(&text);
        EXPECT_EQ(Text(text), u"(Component named Matrix)");

        CellRef copy;
        ASSERT_EQ(copy->Copy(cell.cell), S_OK);
        IzoComponent* copied = nullptr;
        copy->GetAsAnyComponent(&copied);
        EXPECT_EQ(copied, component);  // the whole 64-bit pointer
        copied->Release();
        int32_t type = 0;
        copy->GetType(&type);
        EXPECT_EQ(type, ZO_MATRIX);
        EXPECT_EQ(RefCountOf(component), 3);
        copy->SetAsLong(1);
        EXPECT_EQ(RefCountOf(component), 2);

        // Replacing the component takes its name away and gives its reference back.
        CellRef other;
        // Replacing the component with SetAsAnyComponent releases the old one and clears its name.
        // Setting it back under ZO_LIST then releases the other cell.
        ASSERT_EQ(cell->SetAsAnyComponent(other.cell), S_OK);
        cell->GetType(&type);
        EXPECT_EQ(type, ZO_ANY_COMPONENT);
        EXPECT_EQ(RefCountOf(component), 1);
        EXPECT_EQ(component->GetName(), nullptr);
        cell->SetAsComponent(ZO_LIST, component);
        EXPECT_EQ(RefCountOf(other.cell), 1);
        EXPECT_EQ(RefCountOf(component), 2);
    }
    EXPECT_EQ(RefCountOf(component), 1);

    CellRef simple;
    simple->SetAsLong(4);
    IzoComponent* out = reinterpret_cast<IzoComponent*>(1);
    EXPECT_EQ(simple->GetAsAnyComponent(&out), S_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log.resource, 102);
}

// Fault mended: a component is taken only under a type that says "component".
TEST(Cell, ComponentUnderASimpleTypeIsRefused) {
    // A component under ZO_LONG is refused, takes no reference and leaves the cell empty. A null
    // component under a component type succeeds, empties the cell and releases the cell's
    // reference to the component it held.
    test::LogCapture log;
    CellRef cell, component;
    EXPECT_EQ(cell->SetAsComponent(ZO_LONG, component.cell), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(RefCountOf(component.cell), 1);
    EXPECT_EQ(cell->IsEmpty(), S_FALSE);
    ASSERT_EQ(cell->SetAsComponent(ZO_LIST, component.cell), S_OK);
    EXPECT_EQ(cell->SetAsComponent(ZO_LIST, nullptr), S_OK);
    EXPECT_EQ(cell->IsEmpty(), S_FALSE);
    EXPECT_EQ(RefCountOf(component.cell), 1);
}

// SetFlags reaches the held component only when ZO_ACCESS_PASS_ON is included, and that bit is not
// kept: the cell reports ZO_ACCESS_READ alone.
TEST(Cell, FlagsPassOnToTheHeldComponentWithBit4) {
    CellRef cell, inner;
    cell->SetAsAnyComponent(inner.cell);
    cell->SetFlags(ZO_ACCESS_READ);
    EXPECT_EQ(inner->GetFlags(), 3);
    cell->SetFlags(ZO_ACCESS_READ | ZO_ACCESS_PASS_ON);
    EXPECT_EQ(inner->GetFlags(), ZO_ACCESS_READ);
    EXPECT_EQ(cell->GetFlags(), ZO_ACCESS_READ);
}

// Fault mended: the text a cell makes is its own and bounded.
TEST(Cell, MadeTextsAreOwnedByTheCellAndBounded) {
    // The 500-unit name is cut so that the whole text is 70 units long while keeping its fixed
    // prefix. GetAsString returns text the cell owns, so ten further calls add no live
    // allocations.
    CellRef cell, named;
    named->SetName(std::u16string(500, u'n').c_str());
    cell->SetAsAnyComponent(named.cell);
    const char16_t* text = nullptr;
    cell->GetAsString(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text).size(), 70u);
    EXPECT_EQ(std::u16string(text).substr(0, 17), u"(Component named ");
    cell->SetAsDouble(-1.25e-300);
    cell->GetAsString(&text);
    EXPECT_EQ(Text(text), u"-1.25e-300");
    const int32_t allocations = g_memoryStats.allocationsCurrent.load();
    for (int i = 0; i < 10; ++i) cell->GetAsString(&text);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), allocations);  // nothing for the caller to free
}

// SetConversionStrings copies the format, so later changes to the caller's buffer have no effect.
// Fields left at zero keep their defaults: longWriteFmt reads "%d" and defaultDouble reads as the
// empty double. A double format with %s, with %n, with two conversions, with %d, or that is empty
// is refused, and the earlier set stays in force until ClearConversionStrings restores the default
// output "0.5".
TEST(Cell, ConversionStringsAreCheckedAndCopied) {
    test::LogCapture log;
    CellRef cell;
    cell->SetAsDouble(0.5);
    char16_t format[] = u"[%.3f]";
    zoConvertStrings strings{};
    strings.doubleWriteFmt = format;
    strings.defaultLong = 7;
    ASSERT_EQ(cell->SetConversionStrings(&strings), S_OK);
    format[0] = u'X';
    const char16_t* text = nullptr;
    cell->GetAsString(&text);
    EXPECT_EQ(Text(text), u"[0.500]");
    zoConvertStrings current{};
    ASSERT_EQ(cell->GetConversionStrings(&current), S_OK);
    EXPECT_EQ(Text(current.longWriteFmt), u"%d");
    EXPECT_EQ(current.defaultLong, 7);
    EXPECT_TRUE(IsEmptyDouble(current.defaultDouble));

    const char16_t* bad[] = {u"%s", u"%n%g", u"%g %g", u"%d", u""};
    for (const char16_t* f : bad) {
        zoConvertStrings wrong{};
        wrong.doubleWriteFmt = f;
        EXPECT_EQ(cell->SetConversionStrings(&wrong), ZO_ERR_BAD_PARAM) << Text(f).size();
    }
    EXPECT_EQ(cell->SetConversionStrings(nullptr), ZO_ERR_BAD_PARAM);
    cell->GetAsString(&text);
    EXPECT_EQ(Text(text), u"[0.500]");
    cell->ClearConversionStrings();
    cell->GetAsString(&text);
    EXPECT_EQ(Text(text), u"0.5");
}

// GetExtraInfo returns a tracked allocation holding a space and the type number, which is 4 for a
// double, the same value the stream writes as a double cell's type. The caller frees it with
// TrackedFree.
TEST(Cell, ExtraInfoCarriesTheType) {
    CellRef cell;
    cell->SetAsDouble(1);
    char16_t* extra = nullptr;
    ASSERT_EQ(cell->GetExtraInfo(&extra), S_OK);
    EXPECT_EQ(Text(extra), u" 4");
    TrackedFree(extra);
}

// Each listed interface is answered, and its reference is released at once. An unsupported
// interface returns E_NOINTERFACE and sets the output to null. The final Release returning 0 shows
// that the queries left no references behind.
TEST(Cell, AnswersItsInterfaces) {
    IzoCell* cell = nullptr;
    ASSERT_EQ(CreateCell(IID_IzoCell, reinterpret_cast<void**>(&cell)), S_OK);
    for (const IID* iid : {&IID_IzoAccessControl, &IID_IzoSupportsStreaming, &IID_IzoSupportsStringConversion,
                           &IID_IzoComponent, &IID_IPersist, &IID_IUnknown}) {
        void* out = nullptr;
        EXPECT_EQ(cell->QueryInterface(*iid, &out), S_OK);
        static_cast<IUnknown*>(out)->Release();
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(cell->QueryInterface(IID_IzoStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    CLSID clsid{};
    cell->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_ZoCell);
    EXPECT_EQ(cell->Release(), 0u);
}

}  // namespace
}  // namespace zo
