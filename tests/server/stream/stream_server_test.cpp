// The text file stream and the kernel as a client reaches them: through the activation
// layer, with the server registered in the test's own registry. Components in frames are
// created from the class name that the frame gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "UlvorinZO.h"
#include "loaded_server.h"

namespace {

// Copies each char into a char16_t one by one; bytes beyond ASCII are not decoded as UTF-8.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class StreamThroughServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder name carries the process id so that concurrent test runs use separate
        // folders.
        folder_ = std::filesystem::temp_directory_path() / ("zo-stream-server-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // ZO_REGISTRY is set before the server is loaded and registered, so that call already sees
        // it.
        setenv("ZO_REGISTRY", (folder_ / "registry").c_str(), 1);
        ASSERT_TRUE(zo::test::LoadAndRegisterServer());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    static std::string Path(const char* name) { return (folder_ / name).string(); }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Resolves the ProgID, checks that it names the text file stream class, creates the stream and
    // calls Create on it with the file path and mode; EXPECT is used because ASSERT cannot return
    // a value, and a null stream is returned with Create skipped.
    static IzoFileStream* NewStream(const char* name, int mode) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"UlvorinZO.zoTextFileStream.1", &clsid), S_OK);
        EXPECT_TRUE(clsid == CLSID_ZoTextFileStream);
        void* out = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoFileStream, &out), S_OK);
        auto* stream = static_cast<IzoFileStream*>(out);
        if (stream) {
            EXPECT_EQ(stream->Create(Widen(Path(name)).c_str(), mode), S_OK);
        }
        return stream;
    }

    static inline std::filesystem::path folder_;
};

TEST_F(StreamThroughServer, AComponentIsCreatedFromTheClassNameInItsFrame) {
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ZoCell, nullptr, CLSCTX_INPROC_SERVER, IID_IzoComponent, &out), S_OK);
    auto* cell = static_cast<IzoComponent*>(out);
    IzoFileStream* writer = NewStream("cell.txt", 2);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->WriteComponent(cell), S_OK);
    writer->Release();
    cell->Release();
    // 18 bytes: CR LF, then "##Begin zoCell" (14 bytes), then CR LF; the frame opens with a blank
    // line.
    EXPECT_EQ(ReadBytes(Path("cell.txt")).substr(0, 18), "\r\n##Begin zoCell\r\n");

    // The short name as written, the ProgID, and the CLSID in braces all name the class.
    for (const char* name : {"zoCell", "UlvorinZO.zoCell.1", "{1FE71100-DF5B-4BD6-93AD-51DF79B64FED}"}) {
        SCOPED_TRACE(name);
        std::string text = ReadBytes(Path("cell.txt"));
        // The search starts again at at plus the length of the inserted name, so a name that
        // itself contains "zoCell", such as the ProgID, is not replaced a second time.
        for (size_t at = text.find("zoCell"); at != std::string::npos; at = text.find("zoCell", at + std::strlen(name)))
            text.replace(at, 6, name);
        std::ofstream(Path("named.txt"), std::ios::binary) << text;
        IzoFileStream* reader = NewStream("named.txt", 1);
        IzoComponent* created = nullptr;
        // created starts null, so the stream must create the object itself from the class name in
        // the frame; S_FALSE is the result for a frame read in full.
        EXPECT_EQ(reader->ReadComponent(&created), S_FALSE);
        ASSERT_NE(created, nullptr);
        CLSID clsid{};
        created->GetClassID(&clsid);
        EXPECT_TRUE(clsid == CLSID_ZoCell);
        created->Release();
        reader->Release();
    }
}

TEST_F(StreamThroughServer, TheKernelWritesItsLog) {
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ZoKernel, nullptr, CLSCTX_INPROC_SERVER, IID_IzoKernel, &out), S_OK);
    auto* kernel = static_cast<IzoKernel*>(out);
    const std::string log = Path("Kestrum.log");
    ASSERT_EQ(kernel->OpenLogFile(Widen(log).c_str()), S_OK);

    // A stream of the server that fails reports through the kernel.
    IzoFileStream* stream = NewStream("readonly.txt", 2);
    char16_t* text = nullptr;
    EXPECT_EQ(stream->ReadStr(&text), ZO_ERR_IOPERM);
    const char16_t* last = nullptr;
    ASSERT_EQ(kernel->GetLastErrorString(&last), S_OK);
    const std::u16string line(last);
    // The error line is compared by its first 31 characters and by its tail, each a literal text.
    EXPECT_EQ(line.substr(0, 31), u"Error in \"(null)\" (zoTextFileSt");
    EXPECT_NE(line.find(u"):\tZO_ERR_IOPERM: Stream is not open for reading\n"), std::u16string::npos);
    stream->Release();

    IzoStream* debug = nullptr;
    ASSERT_EQ(kernel->GetDebugStream(&debug), S_OK);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(std::u16string(debug->GetName()), u"sDebug");
    // The log file is read back only after this flush; in the file the line ends with CR LF,
    // unlike the LF of the error string in memory.
    debug->Flush();
    debug->Release();
    EXPECT_NE(ReadBytes(log).find("ZO_ERR_IOPERM: Stream is not open for reading\r\n"), std::string::npos);
    EXPECT_EQ(kernel->Release(), 0u);  // the singleton goes with its last client
    // The memory report appears in the log once the last reference to the kernel has been
    // released.
    EXPECT_NE(ReadBytes(log).find("ULVORIN KESTRUM: memory report generated"), std::string::npos);
}

}  // namespace
