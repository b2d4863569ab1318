// The option records, their defaults and the option stack of a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stream_options.h"
#include "text_helpers.h"
#include "utf16.h"

namespace zo {
namespace {

// Builds a std::u16string from a null-terminated UTF-16 pointer through View16, so EXPECT_EQ
// compares the texts and not the pointers.
std::u16string Text(const char16_t* s) { return std::u16string(View16(s)); }

// FillConvertStringDefaults keeps the 7 set in defaultLong but replaces the 1.5 in defaultDouble
// with the empty double, so the empty double is what any filled record carries.
TEST(ConvertStrings, FillGivesTheDefaultRecordAndAlwaysTheEmptyDouble) {
    zoConvertStrings strings{};
    strings.defaultDouble = 1.5;
    strings.defaultLong = 7;
    FillConvertStringDefaults(&strings);
    EXPECT_EQ(Text(strings.strReadFmt), u" %[^\t\n]");
    EXPECT_EQ(Text(strings.strWriteFmt), u"%s");
    EXPECT_EQ(Text(strings.longReadFmt), u" %d");
    EXPECT_EQ(Text(strings.longWriteFmt), u"%d");
    EXPECT_EQ(Text(strings.doubleReadFmt), u" %lf");
    EXPECT_EQ(Text(strings.doubleWriteFmt), u"%lg");
    // defaultString is filled with a real pointer to an empty text, not left null, so it is
    // checked for null before its content is compared.
    ASSERT_NE(strings.defaultString, nullptr);
    EXPECT_EQ(Text(strings.defaultString), u"");
    EXPECT_EQ(strings.defaultLong, 7);
    EXPECT_TRUE(IsEmptyDouble(strings.defaultDouble));

    // A set field stays; Copy keeps defaultLong but not defaultDouble.
    zoConvertStrings source{};
    // Only longWriteFmt and the two numeric defaults are set here; every other pointer is null.
    source.longWriteFmt = u"%5d";
    source.defaultLong = 7;
    source.defaultDouble = 2.0;
    zoConvertStrings copy{};
    CopyConvertStrings(&source, &copy);
    // Compares pointers, not texts: the copy holds the source's own pointer for a field that was
    // set.
    EXPECT_EQ(copy.longWriteFmt, source.longWriteFmt);
    // A field left null in the source comes out filled with its default text.
    EXPECT_EQ(Text(copy.doubleWriteFmt), u"%lg");
    EXPECT_EQ(copy.defaultLong, 7);
    // The 2.0 in the source is replaced with the empty double, just as FillConvertStringDefaults
    // does.
    EXPECT_TRUE(IsEmptyDouble(copy.defaultDouble));

    // Clear sets the pointers back to null and defaultLong back to 0.
    ClearConvertStrings(&copy);
    EXPECT_EQ(copy.strReadFmt, nullptr);
    EXPECT_EQ(copy.defaultLong, 0);
}

TEST(StreamOptions, DefaultsAreThoseOfANewStream) {
    zoStreamOptions options;
    // Filling every byte with 0x5A first means any field that DefaultStreamOptions left unwritten
    // would show up as that pattern, so each check below proves the field was written.
    std::memset(&options, 0x5A, sizeof options);
    DefaultStreamOptions(&options);
    EXPECT_EQ(options.fileMode, 0);
    EXPECT_EQ(options.textStream, 1);
    EXPECT_EQ(options.canRead, 0);
    EXPECT_EQ(options.canWrite, 0);
    // A new stream has no file name until a file is given to it.
    EXPECT_EQ(options.fileName, nullptr);
    EXPECT_EQ(Text(options.emptyValue), u"%Empty");
    EXPECT_EQ(options.printGUIDs, 1);
    EXPECT_EQ(Text(options.DelimiterSkipFmt), u"%*[ \t\n]");
    EXPECT_EQ(Text(options.Delimiter), u"\t");
    EXPECT_EQ(Text(options.RowDelimiter), u"\n");
    EXPECT_EQ(options.levelIndent, 2);
    EXPECT_EQ(Text(options.convStrings.doubleWriteFmt), u"%lg");
}

// The global record is filled here by the test itself, then compared with a record filled locally,
// so both come from the same defaults.
TEST(StreamOptions, GlobalDefaultsAreFilledWithTheSameTexts) {
    zoConvertStrings expected{};
    FillConvertStringDefaults(&expected);
    FillConvertStringDefaults(&g_defaultConvertStrings);  // what the module does when it is built
    EXPECT_EQ(Text(g_defaultConvertStrings.strReadFmt), Text(expected.strReadFmt));
    EXPECT_EQ(Text(g_defaultConvertStrings.doubleWriteFmt), u"%lg");
}

TEST(OptionStack, PushKeepsWhatTheStreamIsAndPopStopsAtTheBottom) {
    zoOptionStack stack(true);
    stack.ResetBottom(1, true, false, u"file.txt");

    zoStreamOptions pushed{};
    // The pushed record asks for write access and mode 2.
    DefaultStreamOptions(&pushed);
    pushed.canWrite = 1;
    pushed.fileMode = 2;
    pushed.Delimiter = u";";
    pushed.RowDelimiter = u"|\n";
    ASSERT_EQ(stack.PushOptions(pushed), S_OK);
    zoStreamOptions top{};
    stack.GetOptions(&top);
    // The frame keeps the access, mode and file name of the stream below it, so a pushed record
    // cannot make a read-only stream writable; only the layout fields such as the delimiters are
    // taken.
    EXPECT_EQ(top.canWrite, 0);
    EXPECT_EQ(top.canRead, 1);
    EXPECT_EQ(top.fileMode, 1);
    EXPECT_EQ(Text(top.fileName), u"file.txt");
    EXPECT_EQ(Text(top.Delimiter), u";");
    EXPECT_EQ(Text(top.RowDelimiter), u"|\n");

    // Only one format is given; pushing these strings adds a frame whose missing formats are
    // filled in.
    zoConvertStrings strings{};
    strings.doubleWriteFmt = u"%.2f";
    ASSERT_EQ(stack.PushConversionStrings(strings), S_OK);
    EXPECT_EQ(Text(stack.Top().convStrings.doubleWriteFmt), u"%.2f");
    EXPECT_EQ(Text(stack.Top().Delimiter), u";");  // the rest comes from the frame below
    // Defaults() reports false for the format the caller gave and true for a format that was left
    // unset and filled.
    EXPECT_FALSE(stack.TopFrame().Defaults().doubleWrite);
    EXPECT_TRUE(stack.TopFrame().Defaults().longWrite);

    // Two frames were pushed, so two pops succeed; the third finds only the bottom frame, which is
    // never removed, and reports ZO_ERR_NOTFOUND.
    EXPECT_EQ(stack.PopOptions(), S_OK);
    EXPECT_EQ(stack.PopOptions(), S_OK);
    EXPECT_EQ(stack.PopOptions(), ZO_ERR_NOTFOUND);
    EXPECT_EQ(stack.FrameCount(), 1u);
    // With only the bottom frame left, the default tab delimiter is back.
    EXPECT_EQ(Text(stack.Top().Delimiter), u"\t");
}

// Overwriting the caller's buffers with longer text after the push must not change what the frame
// returns.
TEST(OptionStack, AFrameKeepsItsOwnCopiesOfTheCallersStrings) {
    zoOptionStack stack(true);
    std::u16string delimiter = u";";
    std::u16string format = u"%8.3lf";
    zoStreamOptions options{};
    DefaultStreamOptions(&options);
    options.Delimiter = delimiter.c_str();
    options.convStrings.doubleWriteFmt = format.c_str();
    ASSERT_EQ(stack.PushOptions(options), S_OK);
    delimiter.assign(u"XXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    format.assign(u"YYYYYYYYYYYYYYYYYYYYYYYYYYYYYY");
    EXPECT_EQ(Text(stack.Top().Delimiter), u";");
    EXPECT_EQ(Text(stack.Top().convStrings.doubleWriteFmt), u"%8.3lf");
    // The frame derives a second string read format by adding "%n" to the default " %[^\t\n]",
    // giving " %[^\t\n]%n".
    EXPECT_EQ(Text(stack.TopFrame().StrReadFmtN()), u" %[^\t\n]%n");
}

// Each case spoils one field of otherwise default options.
TEST(OptionStack, BadFormatsAreRefusedAndNothingIsPushed) {
    struct Case {
        const char* what;
        void (*spoil)(zoStreamOptions&);
    } cases[] = {
        {"%n in a read format", [](zoStreamOptions& o) { o.convStrings.longReadFmt = u"%d%n"; }},
        {"double format for a long", [](zoStreamOptions& o) { o.convStrings.longWriteFmt = u"%g"; }},
        {"two conversions", [](zoStreamOptions& o) { o.convStrings.doubleWriteFmt = u"%g %g"; }},
        {"string read without a conversion", [](zoStreamOptions& o) { o.convStrings.strReadFmt = u"abc"; }},
        {"a conversion in a delimiter", [](zoStreamOptions& o) { o.Delimiter = u"%s"; }},
        {"a float target for a double", [](zoStreamOptions& o) { o.convStrings.doubleReadFmt = u"%f"; }},
    };
    for (const Case& c : cases) {
        zoOptionStack stack(true);
        zoStreamOptions options{};
        DefaultStreamOptions(&options);
        c.spoil(options);
        // PushOptions checks the delimiters and all the formats, so every case is refused.
        EXPECT_EQ(stack.PushOptions(options), ZO_ERR_BAD_PARAM) << c.what;
        // PushConversionStrings sees only convStrings; in the delimiter case those are still the
        // defaults and are accepted, while every other case spoiled a format and is refused.
        EXPECT_EQ(stack.PushConversionStrings(options.convStrings),
                  options.Delimiter == std::u16string_view(u"%s") ? S_OK : ZO_ERR_BAD_PARAM)
            << c.what;
    }
    zoOptionStack stack(true);
    zoStreamOptions options{};
    DefaultStreamOptions(&options);
    options.convStrings.longReadFmt = u"%d%n";
    EXPECT_EQ(stack.PushOptions(options), ZO_ERR_BAD_PARAM);
    // A refused push leaves the stack as it was: only its bottom frame.
    EXPECT_EQ(stack.FrameCount(), 1u);
}

}  // namespace
}  // namespace zo
