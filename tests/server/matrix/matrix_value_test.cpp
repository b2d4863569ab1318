/*
 * Checks how the double, long and byte matrix kinds store values written as doubles, longs, text
 * and cells, and how each kind treats empty elements, indices outside its elements and null
 * outputs. Values go in through the fixture's write helpers or the matrix methods, and come back
 * through ReadLong and ReadDouble. Throughout, IsEmpty answers S_FALSE for an empty element or an
 * outside index, and S_OK for an element that holds a value.
 */
#include <cmath>
#include <cstring>
#include <utility>

#include "matrix_fixture.h"

namespace zo::test {
namespace {

// What each kind stores for a value written as a double or a long, read back as a long.
TEST(MatrixValues, StoredValuesByKind) {
    // Longs truncate toward zero and clamp to the int32 range, so 3e9 gives INT32_MAX and
    // 4294967301.0 does not wrap, while NaN gives 0. Bytes clamp the truncated value to 0..255, so
    // -2.9 gives 0 and 300.7 gives 255.
    const struct { double value; int32_t asLong, asByte; } cases[] = {
        {2.9, 2, 2}, {-2.9, -2, 0}, {-5, -5, 0}, {300.7, 300, 255}, {254.9, 254, 254}, {1000, 1000, 255},
        {3e9, INT32_MAX, 255}, {-3e9, INT32_MIN, 0}, {NAN, 0, 0}, {4294967301.0, INT32_MAX, 255},
    };
    MatrixPtr longs = MakeMatrix<ZoLongMatrix>({1}), bytes = MakeMatrix<ZoByteMatrix>({1});
    MatrixPtr doubles = MakeMatrix<ZoDoubleMatrix>({1});
    for (const auto& c : cases) {
        WriteDouble(longs.get(), {0}, c.value);
        WriteDouble(bytes.get(), {0}, c.value);
        WriteDouble(doubles.get(), {0}, c.value);
        EXPECT_EQ(ReadLong(longs.get(), {0}), c.asLong) << c.value;
        EXPECT_EQ(ReadLong(bytes.get(), {0}), c.asByte) << c.value;
        // A double element read as a long converts the same way the long kind stores the value.
        EXPECT_EQ(ReadLong(doubles.get(), {0}), c.asLong) << c.value;
    }
    // SetAsLong on the byte kind clamps as well: INT32_MIN becomes 0 and 1000 becomes 255.
    for (auto [value, stored] : {std::pair{-5, 0}, {1000, 255}, {254, 254}, {INT32_MIN, 0}}) {
        bytes->SetAsLong(At({0}), value);
        EXPECT_EQ(ReadLong(bytes.get(), {0}), stored) << value;
    }
}

TEST(MatrixValues, EmptyElementsAndEmptyValues) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({2, 2});
    EXPECT_EQ(m->IsEmpty(At({1, 1})), S_FALSE);
    EXPECT_EQ(ReadDouble(m.get(), {1, 1}), 0.0);
    // An empty double element reads as the empty double value, which is 0 until it is set; the
    // long read gives -1 as well.
    m->SetEmptyDoubleValue(-1);
    EXPECT_EQ(ReadDouble(m.get(), {1, 1}), -1.0);
    EXPECT_EQ(ReadLong(m.get(), {1, 1}), -1);

    // The empty pattern written as a value reads back as empty.
    double pattern;
    std::memset(&pattern, 0xFF, sizeof pattern);
    // Writing 3 first shows that the all-0xFF pattern empties an element that held a real value.
    WriteDouble(m.get(), {0, 0}, 3);
    WriteDouble(m.get(), {0, 0}, pattern);
    EXPECT_EQ(m->IsEmpty(At({0, 0})), S_FALSE);
    WriteDouble(m.get(), {0, 0}, 3);
    EXPECT_EQ(m->SetEmpty(At({0, 0})), S_OK);
    EXPECT_EQ(m->IsEmpty(At({0, 0})), S_FALSE);

    // Long and byte kinds have no empty elements; an index outside is "empty".
    MatrixPtr longs = MakeMatrix<ZoLongMatrix>({2}), bytes = MakeMatrix<ZoByteMatrix>({2});
    for (IzoMatrix* kind : {longs.get(), bytes.get()}) {
        EXPECT_EQ(kind->IsEmpty(At({1})), S_OK);
        EXPECT_EQ(kind->IsEmpty(At({2})), S_FALSE);
        // The long and byte kinds have no empty state, so SetEmpty is refused rather than storing
        // anything.
        EXPECT_EQ(kind->SetEmpty(At({1})), ZO_ERR_NOTIMPLEMENTED);
    }
}

TEST(MatrixValues, ReadsOutsideTheElementsByKind) {
    MatrixPtr doubles = MakeMatrix<ZoDoubleMatrix>({2}), longs = MakeMatrix<ZoLongMatrix>({2});
    MatrixPtr bytes = MakeMatrix<ZoByteMatrix>({2});
    for (IzoMatrix* m : {doubles.get(), longs.get(), bytes.get()}) {
        m->SetEmptyLongValue(-9);
        m->SetEmptyStringValue(u"none");
    }
    // The long kind answers with its empty values; the others leave the output alone.
    EXPECT_EQ(ReadLong(longs.get(), {2}), -9);
    EXPECT_EQ(ReadDouble(longs.get(), {2}), -9.0);
    // -12345 is the helpers' output left as it was: the double and byte kinds write nothing for an
    // outside index, negative ones included.
    EXPECT_EQ(ReadLong(doubles.get(), {2}), -12345);
    EXPECT_EQ(ReadDouble(doubles.get(), {2}), -12345);
    EXPECT_EQ(ReadLong(bytes.get(), {-1}), -12345);
    const char16_t* text = u"untouched";
    // The long kind hands back the empty string value that was set above.
    longs->GetAsString(At({5}), &text);
    EXPECT_EQ(std::u16string(text), u"none");
    text = u"untouched";
    doubles->GetAsString(At({5}), &text);
    bytes->GetAsString(At({5}), &text);
    EXPECT_EQ(std::u16string(text), u"untouched");
    // Writes outside do nothing and succeed.
    EXPECT_EQ(doubles->SetAsDouble(At({2}), 1), S_OK);
    EXPECT_EQ(longs->SetAsString(At({2}), u"1"), S_OK);
}

TEST(MatrixValues, NullOutputsAreRefused) {
    MatrixPtr doubles = MakeMatrix<ZoDoubleMatrix>({2}), longs = MakeMatrix<ZoLongMatrix>({2});
    MatrixPtr bytes = MakeMatrix<ZoByteMatrix>({2});
    for (IzoMatrix* m : {doubles.get(), longs.get(), bytes.get()}) {
        // Every getter refuses a null output with ZO_ERR_BAD_PARAM, on all three kinds.
        EXPECT_EQ(m->GetDim(nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetSize(0, nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetType(nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetAsDouble(At({0}), nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetAsLong(At({0}), nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetAsString(At({0}), nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetCell(At({0}), nullptr), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->GetEmptyStringValue(nullptr), ZO_ERR_BAD_PARAM);
        // A null index addresses nothing.
        double value = 7;
        // Both calls succeed, as they do for an outside index. The 0 that the long kind writes is
        // its empty long value, since none was set.
        EXPECT_EQ(m->GetAsDouble(nullptr, &value), S_OK);
        EXPECT_EQ(m->SetAsDouble(nullptr, 1), S_OK);
        EXPECT_EQ(value, m == longs.get() ? 0.0 : 7.0);  // the long kind answers with its empty value
    }
}

TEST(MatrixValues, Text) {
    MatrixPtr doubles = MakeMatrix<ZoDoubleMatrix>({2}), longs = MakeMatrix<ZoLongMatrix>({2});
    MatrixPtr bytes = MakeMatrix<ZoByteMatrix>({2});
    // Doubles accept a leading space and a comma as the decimal separator, and print 1e10 as
    // 1e+10. The byte kind clamps parsed text the same way it clamps numbers.
    const struct { IzoMatrix* m; const char16_t* in; const char16_t* out; } cases[] = {
        {doubles.get(), u"0.5", u"0.5"}, {doubles.get(), u" 1,25", u"1.25"}, {doubles.get(), u"1e10", u"1e+10"},
        {longs.get(), u"-7", u"-7"},     {bytes.get(), u"300", u"255"},      {bytes.get(), u"-4", u"0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m->SetAsString(At({0}), c.in), S_OK);
        const char16_t* text = nullptr;
        EXPECT_EQ(c.m->GetAsString(At({0}), &text), S_OK);
        EXPECT_EQ(std::u16string(text), c.out);
    }

    // Text that does not read as a number leaves the element as it was.
    LogCapture log;
    for (IzoMatrix* m : {doubles.get(), longs.get(), bytes.get()}) {
        WriteDouble(m, {1}, 6);
        EXPECT_EQ(m->SetAsString(At({1}), u"abc"), ZO_ERR_BAD_PARAM);
        EXPECT_EQ(m->SetAsString(At({1}), u""), ZO_ERR_BAD_PARAM);
        // A null string gives ZO_ERR_NOMEMORY instead, and none of the three refused writes
        // changes the 6 stored before.
        EXPECT_EQ(m->SetAsString(At({1}), nullptr), ZO_ERR_NOMEMORY);
        EXPECT_EQ(ReadLong(m, {1}), 6);
    }
    EXPECT_EQ(log.errors.size(), 6u);
    // The empty-value mark stores the empty value.
    EXPECT_EQ(doubles->SetAsString(At({1}), ZO_EMPTY_STR), S_OK);
    // ZO_EMPTY_STR empties a double element. The long kind, which cannot be empty, stores its
    // empty long value instead, here 42.
    EXPECT_EQ(doubles->IsEmpty(At({1})), S_FALSE);
    longs->SetEmptyLongValue(42);
    EXPECT_EQ(longs->SetAsString(At({1}), ZO_EMPTY_STR), S_OK);
    EXPECT_EQ(ReadLong(longs.get(), {1}), 42);
}

TEST(MatrixValues, OwnConversionStrings) {
    MatrixPtr m = MakeMatrix<ZoDoubleMatrix>({1});
    auto* conversion = dynamic_cast<IzoSupportsStringConversion*>(m.get());
    zoConvertStrings strings{};
    // A printf-style format for double text, so 2/3 prints as 0.67; the other fields stay
    // value-initialized.
    strings.doubleWriteFmt = u"%.2f";
    EXPECT_EQ(conversion->SetConversionStrings(&strings), S_OK);
    WriteDouble(m.get(), {0}, 2.0 / 3);
    const char16_t* text = nullptr;
    m->GetAsString(At({0}), &text);
    EXPECT_EQ(std::u16string(text), u"0.67");
    LogCapture log;
    strings.doubleWriteFmt = u"%s%n";
    EXPECT_EQ(conversion->SetConversionStrings(&strings), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(conversion->SetConversionStrings(nullptr), ZO_ERR_BAD_PARAM);
    // Clearing returns to the default text, which gives six significant digits for 2/3.
    conversion->ClearConversionStrings();
    m->GetAsString(At({0}), &text);
    EXPECT_EQ(std::u16string(text), u"0.666667");
}

TEST(MatrixValues, Cells) {
    MatrixPtr doubles = MakeMatrix<ZoDoubleMatrix>({2}), longs = MakeMatrix<ZoLongMatrix>({2});
    WriteDouble(doubles.get(), {0}, 2.5);
    IzoCell* cell = nullptr;
    ASSERT_EQ(doubles->GetCell(At({0}), &cell), S_OK);
    double value = 0;
    cell->GetAsDouble(&value);
    EXPECT_EQ(value, 2.5);
    // The cell is the caller's: writing it into the long matrix stores its long value.
    EXPECT_EQ(longs->SetCell(At({1}), cell), S_OK);
    // The 2.5 carried by the cell truncates to 2, as a direct double write would.
    EXPECT_EQ(ReadLong(longs.get(), {1}), 2);
    cell->Release();

    // An empty element gives an empty cell; an empty cell empties a double element.
    ASSERT_EQ(doubles->GetCell(At({1}), &cell), S_OK);
    EXPECT_EQ(cell->IsEmpty(), S_FALSE);
    EXPECT_EQ(doubles->SetCell(At({0}), cell), S_OK);
    EXPECT_EQ(doubles->IsEmpty(At({0})), S_FALSE);
    longs->SetEmptyLongValue(-3);
    // On the long kind, which cannot be empty, the empty cell stores the empty long value -3.
    longs->SetCell(At({1}), cell);
    EXPECT_EQ(ReadLong(longs.get(), {1}), -3);
    cell->Release();
    // A null cell is refused with ZO_ERR_NOMEMORY.
    EXPECT_EQ(doubles->SetCell(At({0}), nullptr), ZO_ERR_NOMEMORY);
}

}  // namespace
}  // namespace zo::test
