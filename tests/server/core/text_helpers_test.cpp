/*
 * Tests the text helpers: a tokenizer with shared state across calls, brace grouping, a keep-empty
 * variant and save/restore, plus conversions between type masks and text, trimming, bounded
 * formatting, indentation, the empty-double marker and class-name lookups. Tokens drives the
 * tokenizer like strtok, passing the text on the first call and null after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {
namespace {

// text is a copy taken by value, because the tokenizer gets a writable pointer into it.
std::vector<std::u16string> Tokens(std::u16string text, const char16_t* delimiters, bool keepEmpty) {
    std::vector<std::u16string> out;
    auto next = keepEmpty ? NextTokenKeepEmpty : NextToken;
    for (char16_t* t = next(text.data(), delimiters); t; t = next(nullptr, delimiters)) out.push_back(t);
    return out;
}

TEST(Tokenizer, Table) {
    using V = std::vector<std::u16string>;
    // Braces group their contents, so the comma inside {b,c} does not split.
    EXPECT_EQ(Tokens(u"a,{b,c},d", u",", false), (V{u"a", u"{b,c}", u"d"}));
    EXPECT_EQ(Tokens(u",,a", u",", false), (V{u"a"}));
    // With keep-empty, the two leading commas give one empty token before "a", not two.
    EXPECT_EQ(Tokens(u",,a", u",", true), (V{u"", u"a"}));
    // Input made only of delimiters gives one empty token, while an empty input gives none.
    EXPECT_EQ(Tokens(u",,,", u",", false), (V{u""}));
    EXPECT_EQ(Tokens(u"a b\t c", u" \t", false), (V{u"a", u"b", u"c"}));
    EXPECT_EQ(Tokens(u"", u",", false), V{});
    // An unclosed brace keeps the rest of the text as one token.
    EXPECT_EQ(Tokens(u"{a,b", u",", false), (V{u"{a,b"}));
}

TEST(Tokenizer, NoDelimitersGivesTheRest) {
    std::u16string text = u"a,b";
    EXPECT_EQ(std::u16string(NextToken(text.data(), nullptr)), u"a,b");
    // A null or empty delimiter set returns the whole remainder.
    EXPECT_EQ(std::u16string(NextToken(nullptr, u"")), u"a,b");
}

TEST(Tokenizer, SaveAndRestoreAroundNestedUse) {
    std::u16string outer = u"x y z";
    EXPECT_EQ(std::u16string(NextToken(outer.data(), u" ")), u"x");
    // TextToTypeMask uses the same tokenizer state, so the position is saved and then restored to
    // resume at "y".
    char16_t* saved = SaveTokenizer();
    EXPECT_EQ(TextToTypeMask(u"ZO_LONG"), ZO_LONG);  // tokenizes inside
    RestoreTokenizer(saved);
    EXPECT_EQ(std::u16string(NextToken(nullptr, u" ")), u"y");
}

TEST(TypeFlags, TextOfMasks) {
    // Both 0 and 0x100 give ZO_EMPTY, and combined masks are written as names joined by "|".
    const std::pair<int32_t, std::u16string> cases[] = {
        {0x70, u"ZO_LIST"},
        {0x10004, u"ZO_SPARSE|ZO_DOUBLE"},
        {0x80008, u"ZO_EVAL|ZO_STRING"},
        {0, u"ZO_EMPTY"},
        {0x100, u"ZO_EMPTY"},
        {0x1410, u"ZO_COMPOSITE"},
        {0x20000 | 0x2, u"ZO_BYTE|ZO_LONG"},
    };
    for (const auto& [mask, text] : cases) EXPECT_EQ(std::u16string(TypeMaskToText(mask)), text) << mask;
}

TEST(TypeFlags, MasksOfText) {
    // Matching ignores case and the spaces around "|". The result 0x71 is ZO_LIST's 0x70 plus 0x1.
    EXPECT_EQ(TextToTypeMask(u"zo_list | ZO_BOOLEAN"), 0x71);
    EXPECT_EQ(TextToTypeMask(u"ZO_EMPTY"), 0);
    // Unknown names are skipped, and the known ones are still combined.
    EXPECT_EQ(TextToTypeMask(u"nonsense|ZO_DOUBLE"), ZO_DOUBLE);
    EXPECT_EQ(TextToTypeMask(nullptr), 0);
}

TEST(TextHelpers, Trim) {
    char16_t storage[16];
    char16_t* buffer = storage;
    // The buffer pointer is passed by address so that TrimString can set it to null when nothing
    // is left.
    TrimString(&buffer, 16, u" \t abc \t");
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // The length 3 includes the terminator, so only "ab" fits.
    TrimString(&buffer, 3, u"  abcdef ");  // cut to the caller's buffer
    EXPECT_EQ(std::u16string(buffer), u"ab");
    TrimString(&buffer, 16, u" \t ");
    EXPECT_EQ(buffer, nullptr);

    char16_t* field = TrackedStrDup(u"old");
    // SetTrimmedString replaces the owned field, and text that is all whitespace leaves it null.
    SetTrimmedString(&field, u"  new ");
    EXPECT_EQ(std::u16string(field), u"new");
    SetTrimmedString(&field, u"\t");
    EXPECT_EQ(field, nullptr);
}

TEST(TextHelpers, FormatTextIsBounded) {
    EXPECT_EQ(std::u16string(FormatText(u"%d-%s", 5, u"x")), u"5-x");
    EXPECT_EQ(std::u16string(FormatText(nullptr)), u"");
    EXPECT_EQ(std::u16string(FormatText(u"")), u"");
    std::u16string longText(5000, u'a');
    // Output is capped at kMessageBufferLength - 1 characters.
    EXPECT_EQ(std::u16string(FormatText(u"%s", longText.c_str())).size(), kMessageBufferLength - 1);
}

TEST(TextHelpers, IndentAndEmptyDouble) {
    // IndentString gives at most 100 tabs, and a negative depth gives an empty string.
    EXPECT_EQ(std::string(IndentString(250)), std::string(100, '\t'));
    EXPECT_EQ(std::string(IndentString(-1)), "");
    EXPECT_EQ(std::string(IndentString(2)), "\t\t");
    double d = 0;
    // Zero is not the empty marker.
    EXPECT_FALSE(IsEmptyDouble(d));
    SetEmptyDouble(&d);
    EXPECT_TRUE(IsEmptyDouble(d));
    EXPECT_TRUE(IsEmptyDouble(EmptyDouble()));
}

TEST(TextHelpers, ClassNamesOfOwnClasses) {
    char16_t* name = nullptr;
    // The returned name is a tracked block, so the caller frees it with TrackedFree.
    ASSERT_EQ(ClassNameFromClsid(CLSID_ZoCell, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"zoCell");
    TrackedFree(name);
    ASSERT_EQ(ClassNameFromClsid(CLSID_ZoDoubleSparseMatrix, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"zoDoubleSparseMatrix");
    TrackedFree(name);
    CLSID clsid{};
    // A braced GUID string is accepted as a class name.
    EXPECT_EQ(ClsidFromClassName(u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FED}", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZoCell);
}

}  // namespace
}  // namespace zo
