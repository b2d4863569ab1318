// What the stream tests share: a folder of their own, files read and written as bytes, and
// a small streamable component with an optional child, whose class has no ProgID.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "component.h"
#include "stream_options.h"
#include "text_stream.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo::test {

// {5E1A0001-0000-4000-8000-00000000A001}
inline constexpr CLSID CLSID_TestPoint{0x5E1A0001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x01}};
inline constexpr CLSID CLSID_TestOther{0x5E1A0002, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x02}};

// A name, a double and, when it has one, a child of its own class that it writes after a
// line end. The extra text tells the reader whether a child follows.
class TestPoint : public zoComponentObject<IzoComponent, IzoSupportsStreaming> {
public:
    explicit TestPoint(const CLSID& clsid = CLSID_TestPoint) : clsid_(clsid) {}
    const CLSID& ClassId() const override { return clsid_; }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IzoComponent)
            return Answer(static_cast<IzoComponent*>(this), out);
        if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
        return E_NOINTERFACE;
    }
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions) override {
        HRESULT hr = stream->WriteStr(label.c_str());
        if (SUCCEEDED(hr)) hr = stream->NewField();
        if (SUCCEEDED(hr)) hr = stream->WriteDouble(value);
        if (SUCCEEDED(hr) && child) {
            hr = stream->NewLine();
            if (SUCCEEDED(hr)) hr = stream->WriteComponent(child);
        }
        return hr;
    }
    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions, const char16_t* extra) override {
        readExtra = extra ? std::u16string(extra) : u"<null>";
        char16_t* text = nullptr;
        HRESULT hr = stream->ReadStr(&text);
        label = text ? text : u"";
        TrackedFree(text);
        if (SUCCEEDED(hr)) hr = stream->ReadDouble(&value);
        if (SUCCEEDED(hr) && extra && std::u16string_view(extra).find(u"child") != std::u16string_view::npos) {
            if (!child) child = Make();
            IzoComponent* into = child;
            hr = stream->ReadComponent(&into);
        }
        return FAILED(hr) ? hr : S_OK;
    }
    HRESULT GetExtraInfo(char16_t** extra) override {
        *extra = child ? TrackedStrDup(u"child") : nullptr;
        return S_OK;
    }

    static TestPoint* Make(const CLSID& clsid = CLSID_TestPoint) {
        void* out = nullptr;
        CreateComponent<TestPoint>(IID_IzoComponent, &out, clsid);
        return static_cast<TestPoint*>(static_cast<IzoComponent*>(out));
    }

    std::u16string label;
    double value = 0;
    TestPoint* child = nullptr;  // not owned: the test keeps it alive
    std::u16string readExtra;

private:
    CLSID clsid_;
};

// A text stream whose position the tests can see.
class ProbeStream : public zoTextStream {
public:
    using zoStream::Position;
    static ProbeStream* Make() {
        void* out = nullptr;
        CreateComponent<ProbeStream>(IID_IzoFileStream, &out);
        return static_cast<ProbeStream*>(static_cast<IzoFileStream*>(out));
    }
};

// Releases what it holds.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* object) : p(object) {}
    ~Ref() {
        if (p) p->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
};

class StreamTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zo-stream-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::u16string Path16(const std::string& name) const { return Utf8ToUtf16(Path(name)); }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // A stream created on a file that holds `bytes`, in `mode`.
    Ref<ProbeStream> StreamOn(const std::string& bytes, int mode = 1, const std::string& name = "data.txt") {
        WriteBytes(Path(name), bytes);
        ProbeStream* stream = ProbeStream::Make();
        EXPECT_EQ(stream->Create(Path16(name).c_str(), mode), S_OK);
        return Ref<ProbeStream>(stream);
    }

    std::filesystem::path folder_;
};

inline std::string GuidText(const GUID& guid) {
    char16_t text[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(guid, text, ZO_GUID_TEXT_LENGTH);
    return Utf16ToUtf8(text);
}

}  // namespace zo::test
