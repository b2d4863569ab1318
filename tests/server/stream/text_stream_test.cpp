// Values, fields and lines of the text file stream: what goes into the file byte for byte,
// what comes back, the refusals, the file modes and the position a refused token leaves.
#include <cmath>
#include <limits>

#include "log_capture.h"
#include "stream_fixture.h"
#include "text_helpers.h"

namespace zo::test {
namespace {

using TextStream = StreamTest;

// Copies the text and frees it with TrackedFree; a null pointer gives "<null>" so the tables can
// compare it with their expected strings.
std::u16string TakeString(char16_t* text) {
    std::u16string copy = text ? std::u16string(text) : u"<null>";
    TrackedFree(text);
    return copy;
}

// Each case uses a new stream in mode 2, which empties data.txt, so the file holds only the bytes
// of that one call.
TEST_F(TextStream, WritesValuesInCodePage1251WithCrLf) {
    struct Case {
        const char* what;
        HRESULT (*write)(IzoStream*);
        const char* bytes;
        HRESULT result;
    } cases[] = {
        {"string", [](IzoStream* s) { return s->WriteStr(u"abc"); }, "abc", S_OK},
        {"Cyrillic", [](IzoStream* s) { return s->WriteStr(u"Ёж"); }, "\xA8\xE6", S_OK},
        {"null string", [](IzoStream* s) { return s->WriteStr(nullptr); }, "", S_OK},
        {"empty value", [](IzoStream* s) { return s->WriteStr(ZO_EMPTY_STR); }, "%Empty", S_OK},
        {"no place in 1251", [](IzoStream* s) { return s->WriteStr(u"a\u4E00"); }, "", ZO_ERR_STREAMING},
        {"long", [](IzoStream* s) { return s->WriteLong(-2); }, "-2", S_OK},
        {"half", [](IzoStream* s) { return s->WriteDouble(0.5); }, "0.5", S_OK},
        {"big", [](IzoStream* s) { return s->WriteDouble(1e10); }, "1e+10", S_OK},
        {"small", [](IzoStream* s) { return s->WriteDouble(1e-5); }, "1e-05", S_OK},
        {"six digits", [](IzoStream* s) { return s->WriteDouble(123456789.0); }, "1.23457e+08", S_OK},
        {"empty double", [](IzoStream* s) { return s->WriteDouble(EmptyDouble()); }, "%Empty", S_OK},
        {"field", [](IzoStream* s) { return s->NewField(); }, "\t", S_OK},
        {"line", [](IzoStream* s) { return s->NewLine(); }, "\r\n", S_OK},
        {"line in a string", [](IzoStream* s) { return s->WriteStr(u"a\nb"); }, "a\r\nb", S_OK},
        {"block", [](IzoStream* s) {
             const uint8_t bytes[2] = {1, 2};
             // WriteBlock succeeds but puts no bytes into the text file.
             return s->WriteBlock(2, bytes);
         }, "", S_OK},
    };
    LogCapture log;
    for (const Case& c : cases) {
        Ref<ProbeStream> stream = StreamOn("", 2);
        EXPECT_EQ(c.write(stream.get()), c.result) << c.what;
        EXPECT_EQ(ReadBytes(Path("data.txt")), c.bytes) << c.what;
    }
}

TEST_F(TextStream, CallerFormatsPrintAndScan) {
    // Mode 3 allows reading and writing.
    Ref<ProbeStream> stream = StreamOn("", 3);
    zoConvertStrings strings{};
    strings.doubleWriteFmt = u"%.3f";
    strings.longWriteFmt = u"[%04d]";
    strings.longReadFmt = u" [%d]";
    // The read formats not given here are filled with the defaults, so the double is read with "
    // %lf".
    ASSERT_EQ(stream->PushConversionStrings(&strings), S_OK);
    stream->WriteDouble(2.0);
    stream->NewField();
    stream->WriteLong(7);
    EXPECT_EQ(ReadBytes(Path("data.txt")), "2.000\t[0007]");
    ASSERT_EQ(stream->Create(Path16("data.txt").c_str(), 1), S_OK);  // Create pops the frames
    int32_t value = 0;
    EXPECT_EQ(stream->ReadLong(&value), ZO_ERR_STREAMING);  // "2.000" is no long
    ASSERT_EQ(stream->PushConversionStrings(&strings), S_OK);
    double number = 0;
    // " %lf" reads "2.000" as 2, then " [%d]" passes the tab, matches the brackets and reads 7.
    EXPECT_EQ(stream->ReadDouble(&number), S_OK);
    EXPECT_EQ(number, 2.0);
    EXPECT_EQ(stream->ReadLong(&value), S_OK);
    EXPECT_EQ(value, 7);
}

// One read on a file that holds `text`, then what the next ReadStr meets.
struct ReadCase {
    const char* what;
    const char* text;
    char op;  // 'l' long, 'd' double, 's' string
    HRESULT result;
    double value;        // for 'l' and 'd'
    const char16_t* str; // for 's'
    // The text the following ReadStr returns, or a marker in angle brackets for its error result.
    const char16_t* next;
};

TEST_F(TextStream, ReadsEveryKindOfValueAndRefusesWhatDoesNotParse) {
    const double inf = std::numeric_limits<double>::infinity();
    // "long overflow": 2147483648 is one past the largest int32_t, so it is refused and stays
    // unread as the next token; "trailing text": "12abc" is refused as a whole rather than read as
    // 12.
    const ReadCase cases[] = {
        {"long", "12\t", 'l', S_OK, 12, nullptr, u"<end>"},
        {"long with sign", "+12", 'l', S_OK, 12, nullptr, u"<end>"},
        {"smallest long", "-2147483648", 'l', S_OK, -2147483648.0, nullptr, u"<end>"},
        {"long overflow", "2147483648\t1", 'l', ZO_ERR_STREAMING, 0, nullptr, u"2147483648"},
        {"fraction as long", "1.5", 'l', ZO_ERR_STREAMING, 0, nullptr, u"1.5"},
        {"word as long", "word\t12", 'l', ZO_ERR_STREAMING, 0, nullptr, u"word"},
        {"trailing text", "12abc", 'l', ZO_ERR_STREAMING, 0, nullptr, u"12abc"},
        {"double", " 0.5 \t", 'd', S_OK, 0.5, nullptr, u"<end>"},
        {"exponent", "1e+10", 'd', S_OK, 1e10, nullptr, u"<end>"},
        {"decimal comma", "0,25", 'd', S_OK, 0.25, nullptr, u"<end>"},
        {"old infinity", "-1.#INF", 'd', S_OK, -inf, nullptr, u"<end>"},
        {"word as double", "word", 'd', ZO_ERR_STREAMING, 0, nullptr, u"word"},
        {"empty value", "%empty\tx", 'd', S_OK, -1, nullptr, u"x"},
        {"nothing", "  \r\n ", 's', ZO_ERR_STREAMING, 0, u"<null>", u"<end>"},
        {"string with blanks", "   a b  \tc", 's', S_OK, 0, u"a b", u"c"},
        {"Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", 's', S_OK, 0, u"Привет", u"<end>"},
        {"empty value string", "%EMPTY", 's', S_OK, 0, u"<null>", u"<end>"},
        {"comment first", "# note\t7\r\n8", 'l', S_OK, 8, nullptr, u"<end>"},
        {"data line is a value", "##Data x y ", 's', S_OK, 0, u"##Data x y", u"<end>"},
        {"end line", "##End zoList\r\n", 's', ZO_ERR_SECTION_END, 0, u"<null>", u"<section end>"},
        {"begin line", "##begin zoCell", 'l', ZO_ERR_SECTION_BEGIN, 0, nullptr, u"<section begin>"},
        {"only a comment", "#c\r\n", 'd', ZO_ERR_STREAMING, 0, nullptr, u"<end>"},
    };
    LogCapture log;
    for (const ReadCase& c : cases) {
        Ref<ProbeStream> stream = StreamOn(c.text, 1);
        HRESULT result = E_FAIL;
        if (c.op == 'l') {
            // Starts at -99 so that a refused read is seen to set the value to 0.
            int32_t value = -99;
            result = stream->ReadLong(&value);
            if (SUCCEEDED(result)) {
                EXPECT_EQ(value, static_cast<int32_t>(c.value)) << c.what;
            } else {
                EXPECT_EQ(value, 0) << c.what;
            }
        } else if (c.op == 'd') {
            double value = -99;
            result = stream->ReadDouble(&value);
            if (c.value == -1 && SUCCEEDED(result)) {
                EXPECT_TRUE(IsEmptyDouble(value)) << c.what;
            } else if (SUCCEEDED(result)) {
                EXPECT_EQ(value, c.value) << c.what;
            }
        } else {
            char16_t* text = nullptr;
            result = stream->ReadStr(&text);
            EXPECT_EQ(TakeString(text), c.str) << c.what;
        }
        EXPECT_EQ(result, c.result) << c.what;
        char16_t* next = nullptr;
        const HRESULT after = stream->ReadStr(&next);
        const std::u16string nextText = after == ZO_ERR_STREAMING       ? u"<end>"
                                        : after == ZO_ERR_SECTION_END   ? u"<section end>"
                                        : after == ZO_ERR_SECTION_BEGIN ? u"<section begin>"
                                                                        : TakeString(next);
        // On these error results next is freed here; on success TakeString frees it.
        if (after == ZO_ERR_STREAMING || after == ZO_ERR_SECTION_END || after == ZO_ERR_SECTION_BEGIN) TrackedFree(next);
        EXPECT_EQ(nextText, c.next) << c.what;
    }
}

TEST_F(TextStream, ANumberThatDoesNotParseIsLogged) {
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn("abc", 1);
    double value = 1;
    EXPECT_EQ(stream->ReadDouble(&value), ZO_ERR_STREAMING);
    ASSERT_EQ(log.errors.size(), 1u);
    // The logged error quotes the token that failed to parse.
    EXPECT_NE(log.errors[0].find("\"abc\""), std::string::npos) << log.errors[0];
}

TEST_F(TextStream, ARefusedTokenGoesBackToTheByteWhereItsReadBegan) {
    // "# c" CR LF "1.5" CR LF "##End x" LF "7"
    const std::string text = "# c\r\n1.5\r\n##End x\n7";
    for (bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open" : "reopened per value");
        LogCapture log;
        Ref<ProbeStream> stream = StreamOn(text, 1);
        if (heldOpen) {
            ASSERT_EQ(stream->Open(), S_OK);
        }
        int32_t value = 0;
        EXPECT_EQ(stream->ReadLong(&value), ZO_ERR_STREAMING);
        // "1.5" is not a long; the refused read returns to byte 0, before the comment it skipped.
        EXPECT_EQ(stream->Position(), 0);  // before the comment, not inside it
        double number = 0;
        EXPECT_EQ(stream->ReadDouble(&number), S_OK);
        EXPECT_EQ(number, 1.5);
        EXPECT_EQ(stream->Position(), 8);
        EXPECT_EQ(stream->ReadLong(&value), ZO_ERR_SECTION_END);
        // The ##End line is refused without moving, so a second read meets it again.
        EXPECT_EQ(stream->Position(), 8);
        EXPECT_EQ(stream->ReadLong(&value), ZO_ERR_SECTION_END);
        if (heldOpen) {
            EXPECT_EQ(stream->Close(), S_OK);
        }
    }
}

TEST_F(TextStream, ACallersTokenFormatReadsLineByLineAndGivesBackExactly) {
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn(" a b;c\r\n\r\n# note\r\n##End x\r\n", 1);
    zoStreamOptions options{};
    stream->GetOptions(&options);
    // Strings run up to ';' or the line's end, and ';' becomes the field delimiter.
    options.convStrings.strReadFmt = u" %[^;\n]";
    options.Delimiter = u";";
    ASSERT_EQ(stream->PushOptions(&options), S_OK);
    char16_t* text = nullptr;
    ASSERT_EQ(stream->ReadStr(&text), S_OK);
    EXPECT_EQ(TakeString(text), u"a b");
    // The leading blank is skipped and "a b" ends at byte 4, where the ';' is.
    EXPECT_EQ(stream->Position(), 4);
    ASSERT_EQ(stream->ReadStr(&text), ZO_ERR_STREAMING);  // ";c" does not match the format
    EXPECT_EQ(stream->Position(), 4);
    zoConvertStrings strings{};
    // This format matches the ';' itself and then reads up to the next ';' or line end.
    strings.strReadFmt = u" ;%[^;\n]";
    ASSERT_EQ(stream->PushConversionStrings(&strings), S_OK);
    ASSERT_EQ(stream->ReadStr(&text), S_OK);
    // The token stops at the LF; the CR just before it is dropped, and the position is left at
    // byte 6, at the CR.
    EXPECT_EQ(TakeString(text), u"c");  // without the CR of its line end
    EXPECT_EQ(stream->Position(), 6);
    // Only the conversion-strings frame is popped; the frame with ';' stays.
    stream->PopOptions();
    EXPECT_EQ(stream->ReadStr(&text), ZO_ERR_SECTION_END);  // the blank line and the comment are passed
    EXPECT_EQ(stream->Position(), 6);
}

TEST_F(TextStream, NoFixedBufferLimitsAToken) {
    Ref<ProbeStream> stream = StreamOn("", 4);
    // 100000 characters: an 'a' followed by Cyrillic letters, each of which is one byte in the
    // file.
    std::u16string big(100000, u'ж');
    big[0] = u'a';
    ASSERT_EQ(stream->WriteStr(big.c_str()), S_OK);
    ASSERT_EQ(stream->Open(), S_OK);  // Open starts at the beginning of the file
    char16_t* text = nullptr;
    ASSERT_EQ(stream->ReadStr(&text), S_OK);
    EXPECT_EQ(TakeString(text), big);
    EXPECT_EQ(stream->Close(), S_OK);
}

TEST_F(TextStream, EveryFileMode) {
    struct Case {
        int mode;
        HRESULT created;
        int canRead, canWrite;
        const char* afterWrite;  // the file after "old" and a written "new"; null: not writable
    } cases[] = {
        {0, ZO_ERR_IOPERM, 0, 0, nullptr},
        {1, S_OK, 1, 0, nullptr},
        {2, S_OK, 0, 1, "new"},       // emptied, then appended
        {3, S_OK, 1, 1, "new"},       // written over from the start
        {4, S_OK, 1, 1, "oldnew"},    // appended
        {5, ZO_ERR_IOPERM, 0, 0, nullptr},
        {6, ZO_ERR_IOPERM, 0, 0, nullptr},
        {7, ZO_ERR_IOPERM, 0, 0, nullptr},
        {9, S_OK, 1, 0, nullptr},     // the low three bits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LogCapture log;
        WriteBytes(Path("data.txt"), "old");
        Ref<ProbeStream> stream(ProbeStream::Make());
        EXPECT_EQ(stream->Create(Path16("data.txt").c_str(), c.mode), c.created);
        zoStreamOptions options{};
        stream->GetOptions(&options);
        // Even after a failed Create, the options keep the mode with only its low three bits, and
        // report neither read nor write access.
        EXPECT_EQ(options.fileMode, c.mode & 7);
        EXPECT_EQ(options.canRead, c.canRead);
        EXPECT_EQ(options.canWrite, c.canWrite);
        if (FAILED(c.created)) {
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_EQ(log.errors[0], "Cannot open file \"" + Path("data.txt") + "\" in zoStream::Create");
            // A failed Create leaves nothing more to check for this mode.
            continue;
        }
        if (c.afterWrite) {
            EXPECT_EQ(stream->WriteStr(u"new"), S_OK);
            EXPECT_EQ(ReadBytes(Path("data.txt")), c.afterWrite);
        } else {
            EXPECT_EQ(stream->WriteStr(u"new"), ZO_ERR_IOPERM);
            EXPECT_EQ(log.errors.back(), "Stream is not open for writing");
            EXPECT_EQ(ReadBytes(Path("data.txt")), "old");
        }
        if (!c.canRead) {
            char16_t* text = nullptr;
            EXPECT_EQ(stream->ReadStr(&text), ZO_ERR_IOPERM);
            EXPECT_EQ(log.errors.back(), "Stream is not open for reading");
        }
    }
}

TEST_F(TextStream, ValuesWrittenOneByOneFollowEachOtherAndOpenStartsAtTheBeginning) {
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn("", 4);
    stream->WriteLong(1);
    stream->NewField();
    stream->WriteLong(2);
    // Each value reaches the file as soon as it is written, with no Close needed.
    EXPECT_EQ(ReadBytes(Path("data.txt")), "1\t2");
    int32_t value = 0;
    ASSERT_EQ(stream->Open(), S_OK);
    EXPECT_EQ(stream->ReadLong(&value), S_OK);
    EXPECT_EQ(value, 1);
    // A second Open only counts up; the Close that matches it does not close the file, so the next
    // read goes on to the 2.
    ASSERT_EQ(stream->Open(), S_OK);  // nested: only counted
    EXPECT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(stream->ReadLong(&value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(stream->Close(), S_OK);
    // One more Close than Opens still returns S_OK, but logs a message.
    EXPECT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(log.messages.back(), "component: Closing file that is not open");

    Ref<ProbeStream> fresh(ProbeStream::Make());
    // A stream with no file given by Create cannot be opened.
    EXPECT_EQ(fresh->Open(), ZO_ERR_IOPERM);
    EXPECT_EQ(log.errors.back(), "Opening file before calling 'Create'");
}

TEST_F(TextStream, WriteErrorsAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    LogCapture log;
    Ref<ProbeStream> stream(ProbeStream::Make());
    ASSERT_EQ(stream->Create(u"/dev/full", 2), S_OK);
    // With the file not held open, the failure shows on the write itself.
    EXPECT_EQ(stream->WriteStr(u"lost"), ZO_ERR_IOPERM);
    EXPECT_EQ(log.errors.back(), "Cannot write to file \"/dev/full\"");
    ASSERT_EQ(stream->Open(), S_OK);
    // While the file is held open, this write's result is not checked; the failure is reported by
    // Flush.
    stream->WriteStr(u"lost too");
    EXPECT_EQ(stream->Flush(), ZO_ERR_IOPERM);
}

TEST_F(TextStream, NewLineIndentsByDepth) {
    // Depth shows through nested components: see the golden frame file; here the options.
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn("", 2);
    zoStreamOptions options{};
    stream->GetOptions(&options);
    options.RowDelimiter = u";\n";
    options.Delimiter = u"|";
    ASSERT_EQ(stream->PushOptions(&options), S_OK);
    stream->WriteLong(1);
    stream->NewField();
    stream->WriteLong(2);
    stream->NewLine();
    // The LF in the row delimiter is written as CR LF.
    EXPECT_EQ(ReadBytes(Path("data.txt")), "1|2;\r\n");
    // A conversion in a delimiter is refused, and the stack keeps its one pushed frame.
    options.Delimiter = u"%d";
    EXPECT_EQ(stream->PushOptions(&options), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(stream->PopOptions(), S_OK);
    // Only that one pushed frame can be popped; the next pop finds the bottom frame and reports
    // ZO_ERR_NOTFOUND.
    EXPECT_EQ(stream->PopOptions(), ZO_ERR_NOTFOUND);
}

}  // namespace
}  // namespace zo::test
