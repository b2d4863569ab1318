// The kernel's log: its first line, the error and message lines, the last error, the debug
// level, the reports, and a log that cannot be written.
#include <cstdio>

#include "kernel_fixture.h"
#include "string_table.h"
#include "text_helpers.h"
#include "text_stream.h"
#include "module.h"
#include "tracked_memory.h"

namespace zo::test {
namespace {

// Formats an address the way the log prints a sender: "0x" and at least eight upper-case hex
// digits, zero-filled, so 0x1A2B gives "0x00001A2B" and wider addresses keep all their digits.
std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%8.8llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// The line as the file holds it: code page 1251, CR LF.
std::string InFile(std::string line) {
    // Only puts a CR before each LF, so "a\n" becomes "a\r\n"; other bytes pass unchanged, which
    // is why the lines given to it are ASCII.
    std::string bytes;
    for (char c : line) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

TEST_F(KernelTest, TheLogBeginsWithItsStartLine) {
    ASSERT_EQ(OpenLog(), S_OK);
    const std::string log = LogBytes();
    // Guards the two substr calls below, which would throw on a shorter log.
    ASSERT_GE(log.size(), 20u);
    EXPECT_EQ(log.substr(0, 20), "\r\n**** Log started  ");
    // The date text ends with its own line end, then the blank and the line end of the format.
    EXPECT_EQ(log.substr(log.size() - 5), "\r\n \r\n");
}

// Known codes are named by their constant, any other code (0x800100FF, E_FAIL) prints "Unknown
// error", and with a sender the line names the stream, its class and its address. LogError hands
// back the code it was given.
TEST_F(KernelTest, ErrorLinesNameTheCodeAndTheSender) {
    ASSERT_EQ(OpenLog(), S_OK);
    IzoStream* sender = zoTextStream::Make();
    // Made by zoTextStream::Make, the sender still prints its class as zoTextFileStream.
    sender->SetName(u"s1");
    const std::string at = Hex(sender);
    struct Case {
        bool withSender;
        HRESULT code;
        const char* line;
    } cases[] = {
        {false, ZO_ERR_VERIFY, "Error:\tZO_ERR_VERIFY: the text\n"},
        {false, ZO_ERR_NOTFOUND, "Error:\tZO_ERR_NOTFOUND: the text\n"},
        {false, ZO_ERR_NOINTERFACE, "Error:\tZO_ERR_NOINTERFACE: the text\n"},
        {false, static_cast<HRESULT>(0x800100FFu), "Error:\tUnknown error: the text\n"},
        {false, E_FAIL, "Error:\tUnknown error: the text\n"},
        {true, ZO_ERR_BAD_PARAM, nullptr},
        {true, static_cast<HRESULT>(0x80010012u), nullptr},
    };
    // The expected log starts with what the file holds after opening and grows by each case's line
    // in CR LF form.
    std::string expectedLog = LogBytes();
    for (const Case& c : cases) {
        const std::string line = c.line ? c.line
                                 : "Error in \"s1\" (zoTextFileStream @ " + at + "):\t" +
                                       (c.code == ZO_ERR_BAD_PARAM ? "ZO_ERR_BAD_PARAM" : "Unknown error") +
                                       ": the text\n";
        EXPECT_EQ(kernel_->LogError(c.withSender ? sender : nullptr, c.code, u"the text"), c.code);
        // The last error keeps the line with a bare LF, not the CR LF the file gets.
        EXPECT_EQ(LastError(), line);
        EXPECT_EQ(LastError(), "");  // read once
        expectedLog += InFile(line);
    }
    EXPECT_EQ(LogBytes(), expectedLog);

    // The server's own errors take the same way, with the component's primary interface.
    EXPECT_EQ(zo::LogError(static_cast<zoTextStream*>(static_cast<IzoFileStream*>(sender)), ZO_ERR_IOPERM, u"n=%d", 5),
              ZO_ERR_IOPERM);
    // The format "n=%d" with 5 gives "n=5", and the sender part matches the kernel's own error
    // lines.
    EXPECT_EQ(LastError(), "Error in \"s1\" (zoTextFileStream @ " + at + "):\tZO_ERR_IOPERM: n=5\n");
    sender->Release();
}

// A message with no sender is "Message:" and the text; with an unnamed sender the name prints as
// "(null)". Log writes the text bare, with neither prefix nor line end, so the log ends in "raw".
TEST_F(KernelTest, MessagesAndPlainText) {
    ASSERT_EQ(OpenLog(), S_OK);
    const std::string start = LogBytes();
    IzoStream* sender = zoTextStream::Make();
    EXPECT_EQ(kernel_->LogMessage(nullptr, u"hello"), S_OK);
    EXPECT_EQ(kernel_->LogMessage(sender, u"Привет \u4E00"), S_OK);  // no place in 1251: '?'
    EXPECT_EQ(kernel_->Log(u"raw"), S_OK);
    EXPECT_EQ(LogBytes(), start + "Message:hello\r\nMessage from \"(null)\" (zoTextFileStream @ " + Hex(sender) +
                              "): \xCF\xF0\xE8\xE2\xE5\xF2 ?\r\nraw");
    sender->Release();
    EXPECT_EQ(LastError(), "");  // messages are not errors
}

// With no log opened, LogError still returns its code but keeps no last error, and GetDebugStream
// answers S_OK with null; a null out pointer gives ZO_ERR_BAD_PARAM.
TEST_F(KernelTest, WithoutALogNothingIsWrittenOrKept) {
    EXPECT_EQ(kernel_->LogError(nullptr, ZO_ERR_VERIFY, u"x"), ZO_ERR_VERIFY);
    EXPECT_EQ(kernel_->LogMessage(nullptr, u"x"), S_OK);
    EXPECT_EQ(LastError(), "");
    IzoStream* stream = nullptr;
    EXPECT_EQ(kernel_->GetDebugStream(&stream), S_OK);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(kernel_->GetDebugStream(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(kernel_->GetLastErrorString(nullptr), ZO_ERR_BAD_PARAM);
}

// Ids 100 to 103 have texts and 104 gives null; the texts are compared as they stand.
TEST_F(KernelTest, ResourceTextsAndAStaleResourceId) {
    EXPECT_EQ(std::u16string(ServerString(100)), u"Kestrum");
    EXPECT_EQ(std::u16string(ServerString(101)), u"Unknown error");
    EXPECT_EQ(std::u16string(ServerString(102)),
              u"IzoCell::get_AsAnyComponent(): Attempt to read component from cell contains vaule of non-component "
              u"(simple)  type");
    EXPECT_EQ(std::u16string(ServerString(103)),
              u"IzoCell::get_AsComponent(): Attempt to read component of type incomparatible with type of value "
              u"stored in the cell.");
    EXPECT_EQ(ServerString(104), nullptr);

    ASSERT_EQ(OpenLog(), S_OK);
    zo::SetLastErrorResource(103);
    EXPECT_EQ(LastError(), Utf16ToUtf8(ServerString(103)));
    EXPECT_EQ(LastError(), "");
    // An id left unread must not hide an error that came after it.
    zo::SetLastErrorResource(102);
    // The later logged error replaces the resource id still waiting to be read.
    kernel_->LogError(nullptr, ZO_ERR_ACCESS, u"later");
    EXPECT_EQ(LastError(), "Error:\tZO_ERR_ACCESS: later\n");
}

// The folder "missing" is never made, so opening fails with ZO_ERR_IOPERM, no debug stream is set,
// and errors are not kept either.
TEST_F(KernelTest, AnUnwritableLogPathGivesIoPermAndNoLog) {
    const std::u16string path = Utf8ToUtf16((folder_ / "missing" / "Kestrum.log").string());
    EXPECT_EQ(kernel_->OpenLogFile(path.c_str()), ZO_ERR_IOPERM);
    IzoStream* stream = nullptr;
    kernel_->GetDebugStream(&stream);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(kernel_->LogError(nullptr, ZO_ERR_VERIFY, u"x"), ZO_ERR_VERIFY);
    EXPECT_EQ(LastError(), "");
}

// /dev/full opens but every write fails, which gives a log whose writes all fail; where it does
// not exist the test is skipped.
TEST_F(KernelTest, ALogThatFailsToWriteDoesNotComeBackIntoItself) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    zoTextStream* full = zoTextStream::Make();
    // Mode 2 is the mode the round-trip tests open their writers with.
    ASSERT_EQ(full->Create(u"/dev/full", 2), S_OK);
    ASSERT_EQ(kernel_->SetDebugStream(full), S_OK);
    // Every write fails and reports itself through LogError, which must not write again.
    EXPECT_EQ(kernel_->LogError(nullptr, ZO_ERR_VERIFY, u"x"), ZO_ERR_VERIFY);
    EXPECT_EQ(kernel_->LogMessage(nullptr, u"y"), S_OK);
    // Neither the failed writes nor the message replaced the last error, which is still the first
    // line.
    EXPECT_EQ(LastError(), "Error:\tZO_ERR_VERIFY: x\n");
    // The kernel still holds its own reference, so full stays alive and is compared below.
    full->Release();

    // A stream that cannot be written is refused; the log stays.
    zoTextStream* readOnly = zoTextStream::Make();
    // readOnly was never opened with Create, and the kernel refuses it.
    EXPECT_EQ(kernel_->SetDebugStream(readOnly), ZO_ERR_IOPERM);
    IzoStream* current = nullptr;
    kernel_->GetDebugStream(&current);
    EXPECT_EQ(current, static_cast<IzoStream*>(full));
    // GetDebugStream added a reference, which is given back here.
    current->Release();
    readOnly->Release();
}

// other is made before the baseline is taken, so only the log's own cost is measured. Opening the
// log, opening it again (the first log goes), and setting another stream (the second goes) leave
// the live components and the tracked blocks and bytes unchanged.
TEST_F(KernelTest, TheLogIsNeitherALiveComponentNorInTheMemoryStatistics) {
    zoTextStream* other = zoTextStream::Make();
    ASSERT_EQ(other->Create(Utf8ToUtf16((folder_ / "other.log").string()).c_str(), 2), S_OK);
    const int32_t live = LiveComponentCount();
    const int32_t blocks = g_memoryStats.allocationsCurrent.load();
    const int32_t bytes = g_memoryStats.bytesInUse.load();
    ASSERT_EQ(OpenLog(), S_OK);
    EXPECT_EQ(LiveComponentCount(), live);
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), blocks);
    ASSERT_EQ(OpenLog(), S_OK);                       // the first log goes
    ASSERT_EQ(kernel_->SetDebugStream(other), S_OK);  // the second goes
    EXPECT_EQ(g_memoryStats.allocationsCurrent.load(), blocks);
    EXPECT_EQ(g_memoryStats.bytesInUse.load(), bytes);
    EXPECT_EQ(LiveComponentCount(), live);
    // Drops the kernel's reference, so the release below is the last one.
    EXPECT_EQ(kernel_->SetDebugStream(nullptr), S_OK);
    other->Release();
}

// SetDebugLevel reaches the server-wide DebugLevel(); the level is put back to 0 for the tests
// that run after this one in the same process.
TEST_F(KernelTest, DebugLevelReachesTheServer) {
    EXPECT_EQ(kernel_->SetDebugLevel(2), S_OK);
    EXPECT_EQ(DebugLevel(), 2);
    int32_t level = 0;
    EXPECT_EQ(kernel_->GetDebugLevel(&level), S_OK);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(kernel_->GetDebugLevel(nullptr), ZO_ERR_BAD_PARAM);
    kernel_->SetDebugLevel(0);
}

// At level 0 LogROT writes nothing; at level 1 it writes a header, one "Message from" line with
// empty text for each live component, and a footer.
TEST_F(KernelTest, MemoryReportAndLiveObjects) {
    ASSERT_EQ(OpenLog(), S_OK);
    std::string before = LogBytes();
    EXPECT_EQ(kernel_->LogROT(), S_OK);  // level 0: nothing
    EXPECT_EQ(LogBytes(), before);
    EXPECT_EQ(kernel_->LogMemoryReport(), S_OK);
    std::string log = LogBytes();
    EXPECT_NE(log.find("\r\nULVORIN KESTRUM: memory report generated "), std::string::npos);
    // The memory report ends with a line end.
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

    kernel_->SetDebugLevel(1);
    IzoStream* live = zoTextStream::Make();
    live->SetName(u"alive");
    before = LogBytes();
    EXPECT_EQ(kernel_->LogROT(), S_OK);
    log = LogBytes().substr(before.size());
    EXPECT_EQ(log.substr(0, 30), "\r\n\r\n***Running objects table: ");
    // The stream made just above is live, so it must be listed with its name and address.
    EXPECT_NE(log.find("Message from \"alive\" (zoTextFileStream @ " + Hex(live) + "): \r\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 39), "\r\n***End of Running objects table. \r\n\r\n");
    live->Release();
    kernel_->SetDebugLevel(0);
}

// Releasing the kernel writes the memory report and clears both the current kernel and the current
// log; a later zo::LogError still returns its code but writes nothing.
TEST_F(KernelTest, ShutdownWritesTheReportAndStopsTheLog) {
    ASSERT_EQ(OpenLog(), S_OK);
    EXPECT_EQ(CurrentKernel(), kernel_);
    kernel_->Release();
    kernel_ = nullptr;
    EXPECT_EQ(CurrentKernel(), nullptr);
    EXPECT_EQ(CurrentLog(), nullptr);
    EXPECT_EQ(zo::LogError(nullptr, ZO_ERR_VERIFY, u"after"), ZO_ERR_VERIFY);
    // kernel_ is null here, so LogBytes reads the file without a flush.
    const std::string log = LogBytes();
    EXPECT_NE(log.find("ULVORIN KESTRUM: memory report generated"), std::string::npos);
    EXPECT_EQ(log.find("ZO_ERR_VERIFY: after"), std::string::npos);
}

}  // namespace
}  // namespace zo::test
