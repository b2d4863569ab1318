// Components in text files: the frame lines, a golden file byte for byte, an older
// hand-written file, the refusals of ReadComponent, and the stream saving itself.
#include "log_capture.h"
#include "stream_fixture.h"
#include "text_helpers.h"

namespace zo::test {
namespace {

using TextFrames = StreamTest;

// One line of four tab-separated values, then the point's frame: a blank line before each ##Begin,
// the ##Data line with the frame's extra text, and the child's frame nested inside, whose lines
// are indented two spaces per level of depth.
std::string Golden() {
    const std::string g = GuidText(CLSID_TestPoint);
    return "\xCF\xF0\xE8\xE2\xE5\xF2\t0.5\t%Empty\t-7\r\n"  // Привет
           "\r\n##Begin " + g + "\r\n"
           "##Data child \r\n"
           "p\t2.5\r\n"
           "\r\n  ##Begin " + g + "\r\n  "
           "q\t1e+10"
           "\r\n  ##End " + g + "\r\n  "
           "\r\n##End " + g + "\r\n";
}

TEST_F(TextFrames, GoldenFileIsWrittenByteForByteAndReadBack) {
    LogCapture log;
    Ref<TestPoint> child(TestPoint::Make());
    child->label = u"q";
    child->value = 1e10;
    Ref<TestPoint> point(TestPoint::Make());
    point->label = u"p";
    point->value = 2.5;
    point->child = child.get();

    // Mode 2 empties golden.txt, so the file holds only what is written below.
    Ref<ProbeStream> stream = StreamOn("", 2, "golden.txt");
    stream->WriteStr(u"Привет");
    stream->NewField();
    stream->WriteDouble(0.5);
    stream->NewField();
    // ZO_EMPTY_STR is written as the empty marker, "%Empty" in the golden text.
    stream->WriteStr(ZO_EMPTY_STR);
    stream->NewField();
    stream->WriteLong(-7);
    stream->NewLine();
    // point's child is written as a nested frame inside point's own frame.
    EXPECT_EQ(stream->WriteComponent(point.get()), S_OK);
    EXPECT_EQ(ReadBytes(Path("golden.txt")), Golden());

    // The same file is read twice: once with the file opened again for each value, once held open
    // by Open and Close; both ways must give the same values.
    for (bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open" : "reopened per value");
        Ref<ProbeStream> reader = StreamOn(Golden(), 1, "golden.txt");
        if (heldOpen) reader->Open();
        char16_t* text = nullptr;
        ASSERT_EQ(reader->ReadStr(&text), S_OK);
        EXPECT_EQ(std::u16string(text), u"Привет");
        TrackedFree(text);
        double half = 0;
        EXPECT_EQ(reader->ReadDouble(&half), S_OK);
        EXPECT_EQ(half, 0.5);
        EXPECT_EQ(reader->ReadStr(&text), S_OK);
        EXPECT_EQ(text, nullptr);  // the empty value reads as the default string, ""
        int32_t number = 0;
        EXPECT_EQ(reader->ReadLong(&number), S_OK);
        EXPECT_EQ(number, -7);

        // The reader gives an existing child, and the nested frame fills that object in place.
        Ref<TestPoint> readChild(TestPoint::Make());
        Ref<TestPoint> read(TestPoint::Make());
        read->child = readChild.get();
        IzoComponent* into = read.get();
        EXPECT_EQ(reader->ReadComponent(&into), S_FALSE);  // a clean frame
        EXPECT_EQ(read->label, u"p");
        EXPECT_EQ(read->value, 2.5);
        // The text after "##Data" on the frame's data line reaches the component; the child's
        // frame has no such line and records "<null>".
        EXPECT_EQ(read->readExtra, u" child");
        EXPECT_EQ(readChild->label, u"q");
        EXPECT_EQ(readChild->value, 1e10);
        EXPECT_EQ(readChild->readExtra, u"<null>");
        // Nothing is left after the frame, so a further read fails.
        EXPECT_EQ(reader->ReadStr(&text), ZO_ERR_STREAMING);
        if (heldOpen) reader->Close();
    }
    // The streamed operand is evaluated only when the check fails, so errors[0] is read only when
    // it exists.
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
}

TEST_F(TextFrames, AnOlderHandWrittenFileIsRead) {
    const std::string g = GuidText(CLSID_TestPoint);
    // LF-only line ends, '#' comment lines, a decimal comma, "%EMPTY" in capitals, a stray "##End"
    // before the frame, the old "-1.#INF" spelling, and a last value with no line end.
    const std::string legacy = "# written by hand\n"
                               "3,25\t%EMPTY\n"
                               "##End zoList\n"
                               "# another\tcomment\r\n"
                               "\r\n"
                               "##Begin " + g + "\n"
                               "##Data child\n"
                               "p\t1,5\n"
                               "  ##Begin " + g + "\n"
                               "  # inside\n"
                               "  q\t-1.#INF\n"
                               "  ##End " + g + "\n"
                               "##End " + g + "\n"
                               "42";
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn(legacy, 1);
    double value = 0;
    EXPECT_EQ(stream->ReadDouble(&value), S_OK);
    EXPECT_EQ(value, 3.25);
    EXPECT_EQ(stream->ReadDouble(&value), S_OK);
    // The empty marker is matched without regard to case.
    EXPECT_TRUE(IsEmptyDouble(value));
    Ref<TestPoint> child(TestPoint::Make());
    Ref<TestPoint> point(TestPoint::Make());
    point->child = child.get();
    IzoComponent* into = point.get();
    EXPECT_EQ(stream->ReadComponent(&into), S_FALSE);  // the stray "##End zoList" is skipped
    EXPECT_EQ(point->value, 1.5);
    EXPECT_EQ(child->label, u"q");
    EXPECT_EQ(child->value, -std::numeric_limits<double>::infinity());
    int32_t last = 0;
    EXPECT_EQ(stream->ReadLong(&last), S_OK);
    EXPECT_EQ(last, 42);
}

// TestPoint has no ProgID, so its frame names the class by its CLSID text; the unset value is
// written as "0".
TEST_F(TextFrames, AComponentWithoutProgIdIsFramedWithItsClsid) {
    LogCapture log;
    Ref<TestPoint> point(TestPoint::Make());
    point->label = u"x";
    Ref<ProbeStream> stream = StreamOn("", 2);
    ASSERT_EQ(stream->WriteComponent(point.get()), S_OK);
    EXPECT_EQ(ReadBytes(Path("data.txt")),
              "\r\n##Begin " + GuidText(CLSID_TestPoint) + "\r\nx\t0\r\n##End " + GuidText(CLSID_TestPoint) + "\r\n");
}

TEST_F(TextFrames, ExtraDataBeforeTheEndIsSkippedWithAMessage) {
    const std::string g = GuidText(CLSID_TestPoint);
    LogCapture log;
    // The frame's line has a third field, "left over", that the component does not read.
    Ref<ProbeStream> stream = StreamOn("##Begin " + g + "\r\np\t1\tleft over\r\n##End " + g + "\r\n5", 1);
    Ref<TestPoint> point(TestPoint::Make());
    IzoComponent* into = point.get();
    // S_OK rather than the S_FALSE of a clean frame, because data had to be skipped.
    EXPECT_EQ(stream->ReadComponent(&into), S_OK);
    EXPECT_EQ(log.messages.back(), "component: Extra data before ##End");
    int32_t value = 0;
    // The skipping stops at the frame's end, so the 5 after it is the next value.
    EXPECT_EQ(stream->ReadLong(&value), S_OK);
    EXPECT_EQ(value, 5);
}

TEST_F(TextFrames, ReadComponentRefusals) {
    const std::string g = GuidText(CLSID_TestPoint);
    const std::string frame = "##Begin " + g + "\r\np\t1.5\r\n##End " + g + "\r\n";
    struct Case {
        const char* what;
        std::string text;
        // A null object in both flags means the stream has to create the object from the class
        // name.
        bool existing;      // read into an object of the file's class
        bool otherClass;    // read into an object of another class
        HRESULT result;
        const char* error;  // a part of the last error line, or null
    } cases[] = {
        {"no frame", "1\t2\r\n", true, false, ZO_ERR_STREAMING, nullptr},
        {"unknown class name", "##Begin zoNoSuchClass\r\n1\r\n##End zoNoSuchClass\r\n", false, false,
         ZO_ERR_BAD_CLSID, "Unknown class"},
        {"class not registered", frame, false, false, ZO_ERR_BAD_CLSID, "::ReadComponent. Unknown CLSID"},
        {"wrong class", frame, false, true, ZO_ERR_BAD_CLSID, "::ReadComponent. Unequal CLSIDs"},
        {"truncated", "##Begin " + g + "\r\np\t1.5\r\n", true, false, ZO_ERR_STREAMING, "Missing ##End line"},
        {"failing component", "##Begin " + g + "\r\np\tnot-a-number\r\n##End " + g + "\r\n7", true, false,
         ZO_ERR_STREAMING, "Error reading component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Ref<ProbeStream> stream = StreamOn(c.text, 1);
        // Neither flag set gives a null Ref, so into is null and ReadComponent must create the
        // object.
        Ref<TestPoint> object(c.existing ? TestPoint::Make() : c.otherClass ? TestPoint::Make(CLSID_TestOther) : nullptr);
        IzoComponent* into = object.get();
        EXPECT_EQ(stream->ReadComponent(&into), c.result);
        // In every refused case the caller's pointer is left as it was; nothing created is handed
        // back.
        EXPECT_EQ(into, object.get());
        if (c.error) {
            ASSERT_FALSE(log.errors.empty());
            EXPECT_NE(log.errors.back().find(c.error), std::string::npos) << log.errors.back();
        }
        if (std::string(c.what) == "no frame") {
            // Nothing was taken: the values are still there.
            int32_t value = 0;
            EXPECT_EQ(stream->Position(), 0);
            EXPECT_EQ(stream->ReadLong(&value), S_OK);
            EXPECT_EQ(value, 1);
        }
        if (c.otherClass) {
            // The position is kept: the right object reads the same frame.
            Ref<TestPoint> right(TestPoint::Make());
            IzoComponent* again = right.get();
            EXPECT_EQ(stream->ReadComponent(&again), S_FALSE);
            EXPECT_EQ(right->value, 1.5);
        }
        if (std::string(c.what) == "failing component") {
            // The failure was reported after the frame's end: the next value is the one after it.
            int32_t value = 0;
            EXPECT_EQ(stream->ReadLong(&value), S_OK);
            EXPECT_EQ(value, 7);
        }
    }
    LogCapture log;
    Ref<ProbeStream> stream = StreamOn(frame, 1);
    // A null pointer to the component pointer is refused, and so is a null component to write.
    EXPECT_EQ(stream->ReadComponent(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(stream->WriteComponent(nullptr), ZO_ERR_BAD_PARAM);
    Ref<TestPoint> point(TestPoint::Make());
    // The stream was created with mode 1, so writing a component is refused and logged.
    EXPECT_EQ(stream->WriteComponent(point.get()), ZO_ERR_IOPERM);
    EXPECT_NE(log.errors.back().find("is not open for writing"), std::string::npos);
}

TEST_F(TextFrames, AStreamSavedWhileWritingKeepsItsFileWhenReadBack) {
    LogCapture log;
    // The saved stream: mode 2, written, held open.
    Ref<ProbeStream> saved = StreamOn("", 2, "saved.txt");
    // "keep me" is 7 bytes, so the saved stream's position ends at 7.
    saved->WriteStr(u"keep me");
    ASSERT_EQ(saved->Open(), S_OK);
    Ref<ProbeStream> outer = StreamOn("", 2, "outer.txt");
    // The stream itself is written as a component, framed under its short class name, with its
    // state on the ##Data line.
    ASSERT_EQ(outer->WriteComponent(static_cast<IzoFileStream*>(saved.get())), S_OK);
    EXPECT_NE(ReadBytes(Path("outer.txt")).find("##Begin zoTextFileStream\r\n##Data  2 7 1  \r\n"), std::string::npos)
        << ReadBytes(Path("outer.txt"));
    saved->Close();

    Ref<ProbeStream> reader = StreamOn(ReadBytes(Path("outer.txt")), 1, "outer.txt");
    Ref<ProbeStream> restored(ProbeStream::Make());
    IzoComponent* into = static_cast<IzoFileStream*>(restored.get());
    // Reading the frame back gives the restored stream the saved file name and mode 2 again, yet
    // the file is not emptied as Create with mode 2 would empty it.
    EXPECT_EQ(reader->ReadComponent(&into), S_FALSE);
    EXPECT_EQ(ReadBytes(Path("saved.txt")), "keep me");
    zoStreamOptions options{};
    restored->GetOptions(&options);
    EXPECT_EQ(options.fileMode, 2);
    EXPECT_EQ(options.canWrite, 1);
    EXPECT_EQ(Utf16ToUtf8(View16(options.fileName)), Path("saved.txt"));
    EXPECT_EQ(restored->Close(), S_OK);  // it was open when saved
    EXPECT_EQ(restored->Position(), 7);
    // The write goes on at position 7, after the text that was kept.
    restored->WriteStr(u"!");
    EXPECT_EQ(ReadBytes(Path("saved.txt")), "keep me!");
}

}  // namespace
}  // namespace zo::test
