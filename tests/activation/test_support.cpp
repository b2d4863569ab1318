/*
 * Test helpers shared by the activation tests. TempRegistryTest gives each test a fresh temporary
 * folder and points ZO_REGISTRY at a file inside it, then restores the previous value and deletes
 * the folder in TearDown. Its file helpers read and write raw bytes, and Query maps
 * ZoRegQueryValue results to comparable strings. RunProgram forks a child that inherits the test's
 * environment, which includes ZO_REGISTRY. It captures the child's stdout and stderr in files and
 * returns them with the exit code.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void TempRegistryTest::SetUp() {
    std::string pattern = ::testing::TempDir() + "zoact-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so pattern then names the created folder. The registry
    // file itself is not created, so tests can check that nothing wrote it.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    registry_ = folder_ + "/registry";
    // Whether ZO_REGISTRY existed is kept apart from its value, so TearDown can unset it rather
    // than leave it set to an empty string.
    if (const char* previous = std::getenv("ZO_REGISTRY")) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    setenv("ZO_REGISTRY", registry_.c_str(), 1);
}

void TempRegistryTest::TearDown() {
    if (hadPrevious_)
        setenv("ZO_REGISTRY", previous_.c_str(), 1);
    else
        unsetenv("ZO_REGISTRY");
    std::error_code ignored;
    // Removal errors are ignored so that cleanup never fails a test that has already finished.
    std::filesystem::remove_all(folder_, ignored);
}

std::string TempRegistryTest::ReadRegistryFile() const {
    // Binary mode keeps CR and NUL bytes exactly as on disk. An absent file yields an empty
    // string.
    std::ifstream in(registry_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TempRegistryTest::WriteRegistryFile(const std::string& text) const {
    // The temporary stream truncates the file and is flushed and closed at the end of this
    // statement, before the next registry call reads the file.
    std::ofstream(registry_, std::ios::binary) << text;
}

std::string TempRegistryTest::Query(const char* key, const char* name) {
    char buffer[1024];
    const HRESULT hr = ZoRegQueryValue(key, name, buffer, sizeof buffer);
    // A missing key becomes "<missing>". Any other failure becomes "<error 0x...>" with eight hex
    // digits, so tests can compare the exact code as text.
    if (hr == REGDB_E_KEYMISSING) return "<missing>";
    if (FAILED(hr)) {
        char text[32];
        std::snprintf(text, sizeof text, "<error 0x%08X>", static_cast<unsigned>(hr));
        return text;
    }
    return buffer;
}

std::string BinDir() {
    const char* bin = std::getenv("ZO_BIN_DIR");
    // ZO_BIN_DIR overrides the compiled-in build folder when set.
    return bin ? bin : ZO_TEST_BIN_DIR;
}

std::string FakeServerPath() { return BinDir() + "/libzofakeserver.so"; }

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments) {
    char folder[] = "/tmp/zoact-run-XXXXXX";
    ProgramResult result;
    // If no temporary folder can be made, the result keeps exitCode -1 and empty output.
    if (!mkdtemp(folder)) return result;
    const std::string outPath = std::string(folder) + "/out", errPath = std::string(folder) + "/err";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child's stdout and stderr go to the two files. Reading files after the wait avoids a
        // pipe that could fill and block the child.
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search, so the first argument must be a path to the program. Exit
        // code 127 marks a failed exec.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // An exit code is recorded only for a normal exit. A child killed by a signal, or a failed
    // fork, leaves -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

ProgramResult RunZoregsvr(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{BinDir() + "/zoregsvr"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(all);
}
