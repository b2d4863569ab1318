// Algorithm libraries and the progress channel of the kernel: the references it holds and
// gives back, the messages it logs, and which reports reach the client.
#include <atomic>
#include <vector>

#include "kernel_fixture.h"
#include "log_capture.h"

namespace zo::test {
namespace {

// Counts its references; never frees itself, so that the test can look at the count.
class TestLibrary final : public IzoLibrary {
public:
    // Sets the out pointer to null first, and hands out itself with an added reference only for
    // IUnknown and IzoLibrary.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IzoLibrary) {
            *out = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    // Answers S_OK with no definition, so the library offers nothing to build.
    HRESULT CreateMethodDef(const char16_t*, int32_t, IzoMethodDef** definition) override {
        *definition = nullptr;
        return S_OK;
    }
    // Starts at 1 for the reference the test itself holds through the stack object.
    std::atomic<int> count{1};
};

// Records every report it gets; cancelNext makes it ask the kernel to stop, and count tracks the
// references the kernel takes.
class TestHandler final : public IzoProgressHandler {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    HRESULT OnProgress(double percent, const char16_t* message, uint8_t* cancel) override {
        // A null message is stored as "<null>", so the test can tell null from empty text.
        reports.push_back({percent, message ? std::u16string(message) : u"<null>"});
        *cancel = cancelNext ? 1 : 0;
        return S_OK;
    }
    struct Report {
        double percent;
        std::u16string message;
    };
    std::vector<Report> reports;
    bool cancelNext = false;
    int count = 1;
};

// Two registrations take two references (1 to 3), one unload gives both back (3 to 1), a second
// unload gives nothing, and shutting the kernel down releases a library still registered.
TEST_F(KernelTest, LibrariesGiveBackExactlyTheReferencesTheKernelTook) {
    TestLibrary library;
    EXPECT_EQ(kernel_->RegisterLibrary(&library), S_OK);
    EXPECT_EQ(kernel_->RegisterLibrary(&library), S_OK);
    EXPECT_EQ(library.count, 3);
    EXPECT_EQ(kernel_->UnloadLibraries(), S_OK);
    EXPECT_EQ(library.count, 1);  // the test's own reference survives
    EXPECT_EQ(kernel_->UnloadLibraries(), S_OK);
    EXPECT_EQ(library.count, 1);

    EXPECT_EQ(kernel_->RegisterLibrary(&library), S_OK);
    // Releasing the kernel shuts it down; kernel_ is cleared so TearDown does not release it
    // again.
    kernel_->Release();  // shutdown
    kernel_ = nullptr;
    EXPECT_EQ(library.count, 1);
}

TEST_F(KernelTest, LibraryMessagesAndFailures) {
    ASSERT_EQ(OpenLog(), S_OK);
    // Only the bytes written after this point are compared, which leaves out the start line.
    const std::string start = LogBytes();
    EXPECT_EQ(kernel_->RegisterLibrary(nullptr), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(kernel_->LoadLibraryByName(u"No.Such.Library"), ZO_ERR_NOTFOUND);
    EXPECT_EQ(kernel_->LoadLibraryByClsid(u"{00000000-0000-0000-0000-00000000ABCD}"), ZO_ERR_NOTFOUND);
    EXPECT_EQ(kernel_->UnloadLibraries(), S_OK);
    // A non-null value that is never dereferenced, preset so the test shows that a failing
    // CreateAlgorithm writes null back.
    IzoAlgorithm* algorithm = reinterpret_cast<IzoAlgorithm*>(this);
    EXPECT_EQ(kernel_->CreateAlgorithm(u"Sum", &algorithm), ZO_ERR_NOTIMPLEMENTED);
    EXPECT_EQ(algorithm, nullptr);
    EXPECT_EQ(kernel_->CreateAlgorithm(u"Sum", nullptr), ZO_ERR_BAD_PARAM);
    // Five lines: a null library is logged, but CreateAlgorithm with a null out pointer returns
    // ZO_ERR_BAD_PARAM without a log line. Errors have a tab after "Error:", messages none after
    // "Message:".
    EXPECT_EQ(LogBytes().substr(start.size()),
              "Error:\tZO_ERR_BAD_PARAM: RegisterLibrary\r\n"
              "Error:\tZO_ERR_NOTFOUND: Loading library No.Such.Library\r\n"
              "Error:\tZO_ERR_NOTFOUND: Loading library {00000000-0000-0000-0000-00000000ABCD}\r\n"
              "Message:Unloaded all libraries\r\n"
              "Error:\tZO_ERR_NOTIMPLEMENTED: CreateAlgorithm\r\n");
}

// With a minimum step of 1, trace: 10 arrives, 10.5 with the same text is dropped, 10.5 "other"
// and 10.7 null arrive for new text, 10.8 "" is dropped as equal to null, 12 clears the step, and
// 50 arrives and is cancelled, giving five reports.
TEST_F(KernelTest, ProgressReachesTheHandlerByStepOrNewText) {
    TestHandler handler;
    // With no handler set, a report is simply accepted.
    EXPECT_EQ(kernel_->Progress(5, u"no handler yet"), S_OK);
    ASSERT_EQ(kernel_->SetProgressHandler(&handler), S_OK);
    // The kernel took its own reference to the handler (1 to 2).
    EXPECT_EQ(handler.count, 2);
    ASSERT_EQ(kernel_->SetMinProgressStep(1), S_OK);
    EXPECT_EQ(kernel_->Progress(10, u"text"), S_OK);     // first report always arrives
    EXPECT_EQ(kernel_->Progress(10.5, u"text"), S_OK);   // step too small, same text
    EXPECT_EQ(kernel_->Progress(10.5, u"other"), S_OK);  // new text
    EXPECT_EQ(kernel_->Progress(10.7, nullptr), S_OK);   // null differs from "other"
    EXPECT_EQ(kernel_->Progress(10.8, u""), S_OK);       // empty is the same as null
    EXPECT_EQ(kernel_->Progress(12, u""), S_OK);         // step enough
    handler.cancelNext = true;
    // The handler sets cancel on this report; it is still recorded as the fifth report, and the
    // kernel answers ZO_ERR_INTERRUPT.
    EXPECT_EQ(kernel_->Progress(50, u""), ZO_ERR_INTERRUPT);
    ASSERT_EQ(handler.reports.size(), 5u);
    EXPECT_EQ(handler.reports[1].message, u"other");
    EXPECT_EQ(handler.reports[2].message, u"<null>");
    EXPECT_EQ(handler.reports[3].percent, 12);
    // Setting null releases the kernel's reference, leaving the test's own.
    kernel_->SetProgressHandler(nullptr);
    EXPECT_EQ(handler.count, 1);
}

}  // namespace
}  // namespace zo::test
