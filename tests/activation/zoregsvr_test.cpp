/*
 * Runs the built zoregsvr program against the fake server library and checks its one-line reports,
 * its exit codes and the registry entries it writes. The child process inherits ZO_REGISTRY from
 * the fixture, so the registry calls made here afterwards read the same file the program wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fake_server.h"
#include "test_support.h"

namespace {

using ZoregsvrTest = TempRegistryTest;

// Counts '\n' characters, the number of complete lines in the text.
int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(ZoregsvrTest, SaysInOneLineWhatHappened) {
    // Paths are made absolute and normalized because the program reports the library under its
    // absolute path.
    const std::string server = std::filesystem::absolute(FakeServerPath()).lexically_normal().string();
    const std::string activation = std::filesystem::absolute(BinDir() + "/libzoactivation.so").lexically_normal().string();
    const std::string missing = Folder() + "/libmissing.so";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string errStart;
    };
    const Case cases[] = {
        {{}, 1, "", "usage: zoregsvr [-u] LIBRARY"},
        {{"-u"}, 1, "", "usage: zoregsvr [-u] LIBRARY"},
        {{"-x", server}, 1, "", "usage: zoregsvr [-u] LIBRARY"},
        {{server, server}, 1, "", "usage: zoregsvr [-u] LIBRARY"},
        {{missing}, 1, "", "LoadLibrary(" + missing + ") failed: "},
        {{activation}, 1, "", "DllRegisterServer was not found in " + activation + "."},
        {{server}, 0, "DllRegisterServer in " + server + " succeeded.\n", ""},
        {{"-u", server}, 0, "DllUnregisterServer in " + server + " succeeded.\n", ""},
    };
    for (const Case& c : cases) {
        const ProgramResult result = RunZoregsvr(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
        // rfind at position 0 is a prefix test. An empty errStart matches any stderr, but the
        // single-line check below then means all the output is the one stdout line.
        EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
        EXPECT_EQ(LineCount(result.out + result.err), 1) << result.out << result.err;
    }
}

TEST_F(ZoregsvrTest, ReportsAFailingRegistration) {
    // The child inherits this variable, which makes the fake server's registration fail. It is
    // unset at once so later tests register normally.
    setenv(kFakeFailRegistration, "1", 1);
    const ProgramResult result = RunZoregsvr({FakeServerPath()});
    unsetenv(kFakeFailRegistration);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("DllRegisterServer in "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" failed: 0x80040201\n"), std::string::npos) << result.err;
}

TEST_F(ZoregsvrTest, MakesARelativePathAbsolute) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory is restored before any ASSERT can return early, so a failure does not
    // leave later tests running in BinDir.
    std::filesystem::current_path(BinDir());
    const ProgramResult result = RunZoregsvr({"./libzofakeserver.so"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string server = std::filesystem::absolute(FakeServerPath()).lexically_normal().string();
    EXPECT_EQ(result.out, "DllRegisterServer in " + server + " succeeded.\n");
    char16_t* progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_FakeWidget, &progId), S_OK);
    CoTaskMemFree(progId);
    char path[1024];
    // The server path stored under the fake CLSID's InprocServer32 must be the absolute form of
    // the relative argument.
    ASSERT_EQ(ZoRegQueryValue("CLSID\\{5A0F0002-7C2E-4B8D-9E61-3D2A4B5C6D7E}\\InprocServer32", nullptr,
                              path, sizeof path),
              S_OK);
    EXPECT_EQ(std::string(path), server);
}

}  // namespace
