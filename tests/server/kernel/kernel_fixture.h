// A kernel of the test's own with its log in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel.h"
#include "utf16.h"

namespace zo::test {

// Each test gets a fresh kernel and a temporary folder named by process id and test name, so tests
// and parallel runs never share a log file.
class KernelTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zo-kernel-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same process id and test name.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        kernel_ = ZoKernel::Make();
        ASSERT_NE(kernel_, nullptr);
    }
    void TearDown() override {
        // Tests that shut the kernel down themselves set kernel_ to null first, so it is not
        // released twice here.
        if (kernel_) kernel_->Release();
        std::filesystem::remove_all(folder_);
    }

    std::string LogPath() const { return (folder_ / "Kestrum.log").string(); }
    HRESULT OpenLog() { return kernel_->OpenLogFile(Utf8ToUtf16(LogPath()).c_str()); }
    // The log as it stands in its file.
    std::string LogBytes() {
        // Flushes first, since lines the kernel still buffers would be missing from the file; when
        // a test has already shut the kernel down, the file is read as it stands.
        if (kernel_) kernel_->FlushLog();
        std::ifstream in(LogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string LastError() {
        const char16_t* text = nullptr;
        // The tests show that reading takes the text away, so a second call in a row gives an
        // empty string.
        EXPECT_EQ(kernel_->GetLastErrorString(&text), S_OK);
        return Utf16ToUtf8(View16(text));
    }

    std::filesystem::path folder_;
    ZoKernel* kernel_ = nullptr;
};

}  // namespace zo::test
