// The text forms of the two lists: what they write, and how they read tokens back.
#include <gtest/gtest.h>

#include "list.h"
#include "list2.h"
#include "log_capture.h"
#include "recording_stream.h"
#include "stream_options.h"

namespace zo {
namespace {

// Starts from zeroed options and lets DefaultStreamOptions fill them; the tests use this as the
// text form and clear textStream for the binary form.
zoStreamOptions TextOptions() {
    zoStreamOptions options{};
    DefaultStreamOptions(&options);
    return options;
}

// The caller owns the buffer GetExtraInfo returns and frees it with TrackedFree after converting
// it to UTF-8.
std::string Extra(IzoSupportsStreaming* component) {
    char16_t* extra = nullptr;
    component->GetExtraInfo(&extra);
    const std::string text = Utf16ToUtf8(View16(extra));
    TrackedFree(extra);
    return text;
}

struct Fixture {
    // The stream gets one AddRef so the destructor's Release balances it.
    Fixture() : list(NewList()), stream(new test::RecordingStream) { stream->AddRef(); }
    ~Fixture() {
        stream->Release();
        list->Release();
    }
    zoList* list;
    test::RecordingStream* stream;
};

TEST(ListText, WritesAHeaderAndTheValueOfEveryRecord) {
    Fixture f;
    IzoCell* cell = nullptr;
    f.list->AddCell(u"count", &cell);
    cell->SetAsLong(3);
    cell->Release();
    f.list->CreateCells(2);
    f.list->CellAt(1)->SetAsDouble(0.5);
    f.list->CellAt(2)->SetAsString(u"");
    ASSERT_EQ(f.list->WriteToStream(f.stream, TextOptions()), S_OK);
    // The output starts with a new line, and each record gives its header, its value and a new
    // line; unnamed records show their number, and the empty string is written as S<empty>.
    EXPECT_EQ(f.stream->written,
              "NL S[count     \t ZO_LONG   \t  ] L3 NL "
              "S[1         \t ZO_DOUBLE \t  ] D0.500000 NL "
              "S[2         \t ZO_STRING \t  ] S<empty> NL");
    // The extra text is the number of records written, here 3.
    EXPECT_EQ(Extra(f.list), " 3");
}

// The text form of an algorithm's parameter list leaves out "result"; the extra text counts
// only what is written (fault mended), and the binary form keeps every record.
TEST(ListText, ParameterListLeavesOutItsResultAndCountsWhatItWrites) {
    Fixture f;
    IzoCell* cell = nullptr;
    f.list->AddCell(u"Result", &cell);
    cell->Release();
    f.list->AddCell(u"x", &cell);
    cell->Release();
    f.list->SetSkipResultCell(true);
    f.list->WriteToStream(f.stream, TextOptions());
    EXPECT_EQ(f.stream->written, "NL S[x         \t ZO_EMPTY  \t  ] NL");
    EXPECT_EQ(Extra(f.list), " 1");

    f.stream->written.clear();
    zoStreamOptions binary = TextOptions();
    // With textStream cleared the binary form writes the count, then each name and cell, "Result"
    // included.
    binary.textStream = 0;
    f.list->WriteToStream(f.stream, binary);
    EXPECT_EQ(f.stream->written, "L2 S[Result] C S[x] C");
}

TEST(ListText, TokenThatIsItsOwnNumberLeavesTheRecordUnnamed) {
    Fixture f;
    // Tokens come as name, type and value, but ZO_EMPTY has no value token, so "3" is followed
    // directly by the next name.
    f.stream->tokens = {u"0", u"ZO_LONG", u"7", u"3", u"ZO_EMPTY", u"2", u"ZO_STRING", u"два",
                        u"Имя", u"ZO_DOUBLE", u"1,5"};
    // The extra text " 4" gives the record count to read.
    ASSERT_EQ(f.list->ReadFromStream(f.stream, TextOptions(), u" 4"), S_OK);
    const char16_t* names[4] = {};
    for (int32_t i = 0; i < 4; ++i) f.list->GetCellName(i, &names[i]);
    // "0" at record 0 and "2" at record 2 equal their own numbers and leave those records unnamed,
    // while "3" at record 1 does not, so it becomes a name.
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(std::u16string(names[1]), u"3");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(std::u16string(names[3]), u"Имя");
    int32_t value = 0;
    double d = 0;
    f.list->CellAt(0)->GetAsLong(&value);
    f.list->CellAt(3)->GetAsDouble(&d);
    EXPECT_EQ(value, 7);
    // Under the default options the token "1,5" reads as 1.5.
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f.list->CellAt(0)->GetName(), nullptr);
}

// Fault mended: a count is checked before anything changes, and a record that fails stops
// the read with its error and the list as it was.
TEST(ListText, FailedReadsLeaveTheListAsItWas) {
    struct Case {
        const char16_t* extra;
        std::deque<std::u16string> tokens;
    };
    // Missing, empty, negative and non-numeric counts; a count larger than the tokens supplied; a
    // combined type name; a value that is not a number; and a ZO_LIST record whose component read
    // fails.
    const Case cases[] = {
        {nullptr, {}},
        {u"", {}},
        {u" -1", {}},
        {u" x", {}},
        {u" 2147483647", {u"a", u"ZO_LONG", u"1"}},
        {u" 1", {u"a", u"ZO_BOOLEAN|ZO_LONG", u"1"}},
        {u" 1", {u"a", u"ZO_LONG", u"word"}},
        {u" 2", {u"a", u"ZO_LIST"}},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        Fixture f;
        int32_t cellno = -1;
        f.list->AddCellno(u"kept", &cellno);
        f.stream->tokens = c.tokens;
        EXPECT_TRUE(FAILED(f.list->ReadFromStream(f.stream, TextOptions(), c.extra)));
        int32_t size = 0;
        f.list->GetSize(&size);
        EXPECT_EQ(size, 1);
        f.list->FindCellno(u"kept", &cellno);
        EXPECT_EQ(cellno, 0);
    }
}

TEST(List2Text, WritesEveryRecordAndReadsItBack) {
    zoList2* list = nullptr;
    ASSERT_EQ(CreateList2(IID_IzoList2, reinterpret_cast<void**>(&list)), S_OK);
    auto* stream = new test::RecordingStream;
    stream->AddRef();
    int32_t cellno = -1;
    list->AddCellno(u"a", &cellno);
    list->SetAsBoolean(cellno, 1);
    list->CreateCells(1);
    list->SetAsString(1, u"");
    list->WriteToStream(stream, TextOptions());
    EXPECT_EQ(stream->written, "NL S[a         \t ZO_BOOLEAN\t  ] L1 NL S[1         \t ZO_STRING \t  ] S<empty> NL");
    EXPECT_EQ(Extra(list), " 2");

    stream->tokens = {u"1", u"ZO_LONG", u"5", u"x", u"ZO_STRING", u"текст"};
    // Without extra text there is no count, so the read fails.
    EXPECT_EQ(list->ReadFromStream(stream, TextOptions(), nullptr), ZO_ERR_STREAMING);
    EXPECT_EQ(list->ReadFromStream(stream, TextOptions(), u" 3"), ZO_ERR_STREAMING);  // a record is missing
    int32_t size = 0;
    list->GetSize(&size);
    // Both failed reads left the two records written earlier.
    EXPECT_EQ(size, 2);
    stream->tokens = {u"0", u"ZO_LONG", u"5", u"x", u"ZO_STRING", u"текст"};
    ASSERT_EQ(list->ReadFromStream(stream, TextOptions(), u" 2"), S_OK);
    const char16_t *name = u"?", *text = nullptr;
    list->GetCellName(0, &name);
    EXPECT_EQ(name, nullptr);
    list->GetAsString(1, &text);
    EXPECT_EQ(std::u16string(text), u"текст");
    stream->Release();
    list->Release();
}

}  // namespace
}  // namespace zo
