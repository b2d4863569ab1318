/*
 * Forks processes that change the registry file while this process reads it. It then checks that
 * every write survived, that no read ever saw a partly written file, and that no temporary file
 * was left behind. A second test checks that a change made by a child shows in the parent.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using RegistryFileTest = TempRegistryTest;

constexpr int kWriters = 3;
constexpr int kKeysPerWriter = 40;

// Each writer process adds its own keys, one atomic change at a time.
[[noreturn]] void WriteKeys(int writer) {
    int failures = 0;
    for (int k = 0; k < kKeysPerWriter; ++k) {
        const std::string key = "Writer" + std::to_string(writer) + "\\Key" + std::to_string(k);
        failures += FAILED(ZoRegSetValue(key.c_str(), "Owner", std::to_string(writer).c_str()));
    }
    // _exit ends the child at once without running the gtest teardown or atexit handlers it
    // inherited from the parent; the exit code is 1 if any write failed.
    _exit(failures == 0 ? 0 : 1);
}

TEST_F(RegistryFileTest, ProcessesWritingAtOnceKeepEveryKey) {
    ASSERT_EQ(ZoRegSetValue("Constant", nullptr, "here"), S_OK);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) WriteKeys(w);
        writers.push_back(pid);
    }
    // Meanwhile this process reads: it must never meet a part of a file.
    int readsWhileWriting = 0;
    // Keeps reading until no writer is still running; waitpid with WNOHANG answers 0 for a child
    // that has not exited yet.
    for (bool running = true; running; ++readsWhileWriting) {
        ASSERT_EQ(Query("Constant"), "here");
        running = false;
        for (pid_t pid : writers) running |= waitpid(pid, nullptr, WNOHANG) == 0;
    }
    for (pid_t pid : writers) {
        int status = 0;
        // A child already reaped by the loop above makes this waitpid fail, so only children still
        // unreaped have their status checked here.
        if (waitpid(pid, &status, 0) == pid) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    // 3 writers with 40 keys each: all 120 keys must hold their writer's number.
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeysPerWriter; ++k) {
            const std::string key = "Writer" + std::to_string(w) + "\\Key" + std::to_string(k);
            EXPECT_EQ(Query(key.c_str(), "Owner"), std::to_string(w)) << key;
        }
    // More than one read must have happened while the writers ran.
    EXPECT_GT(readsWhileWriting, 1);
    // Only the registry and its lock file remain: no temporary file was left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

TEST_F(RegistryFileTest, SeesChangesOfOtherProcesses) {
    ASSERT_EQ(ZoRegSetValue("Shared", nullptr, "mine"), S_OK);
    EXPECT_EQ(Query("Shared"), "mine");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ZoRegSetValue("Shared", nullptr, "theirs") == S_OK ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Query("Shared"), "theirs");
}

}  // namespace
