// A stream for tests of text forms: what a component writes is kept as one line of calls, and
// what it reads comes from a list of tokens, as a text stream would give them.
#pragma once

#include <deque>
#include <string>

#include "component.h"
#include "text_scan.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo::test {

class RecordingStream final : public zoComponentObject<IzoStream> {
public:
    // Answers only for IUnknown, IzoComponent and IzoStream, each through the IzoStream base.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IzoComponent || iid == IID_IzoStream)
            return Answer(static_cast<IzoStream*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    const CLSID& ClassId() const override { return CLSID_ZoTextFileStream; }

    // Stream control calls do nothing and succeed, so a component using this stream gets no errors
    // from them.
    HRESULT Open() override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT Flush() override { return S_OK; }
    HRESULT GetOptions(zoStreamOptions*) override { return S_OK; }
    HRESULT PushOptions(zoStreamOptions*) override { return S_OK; }
    HRESULT PopOptions() override { return S_OK; }
    HRESULT PushConversionStrings(zoConvertStrings*) override { return S_OK; }
    HRESULT NewLine() override { return Put("NL"); }
    HRESULT NewField() override { return Put("NF"); }
    // Empty text, as IsEmptyStr judges it, is recorded as S<empty>, other text as S[...] in UTF-8,
    // so tests compare plain strings.
    HRESULT WriteStr(const char16_t* text) override {
        if (IsEmptyStr(text)) return Put("S<empty>");
        std::string call = "S[";
        call += Utf16ToUtf8(View16(text));
        call += ']';
        return Put(call);
    }
    HRESULT WriteLong(int32_t value) override { return Put('L', std::to_string(value)); }
    HRESULT WriteDouble(double value) override { return Put('D', std::to_string(value)); }
    // Blocks are neither kept nor supplied; ReadBlock leaves the buffer untouched.
    HRESULT WriteBlock(int32_t, const uint8_t*) override { return S_OK; }
    HRESULT ReadBlock(int32_t, uint8_t*) override { return S_OK; }
    HRESULT WriteComponent(IzoComponent* component) override {
        return Put(component ? "C" : "C<null>");
    }
    // Reading a component always fails, which stops any read that reaches a nested component.
    HRESULT ReadComponent(IzoComponent**) override { return ZO_ERR_STREAMING; }

    // Reads give the next token; none left is the end of the stream.
    HRESULT ReadStr(char16_t** text) override {
        *text = nullptr;
        // An empty queue fails with *text already null; on success the caller owns the tracked
        // copy.
        if (tokens.empty()) return ZO_ERR_STREAMING;
        *text = TrackedStrDup(tokens.front().c_str());
        tokens.pop_front();
        return S_OK;
    }
    HRESULT ReadLong(int32_t* value) override {
        // A token that does not scan as a number fails and stays at the front of the queue.
        if (tokens.empty() || Scan(tokens.front().c_str(), u" %d", value) != 1) return ZO_ERR_STREAMING;
        tokens.pop_front();
        return S_OK;
    }
    HRESULT ReadDouble(double* value) override {
        if (tokens.empty() || Scan(tokens.front().c_str(), u" %lf", value) != 1) return ZO_ERR_STREAMING;
        tokens.pop_front();
        return S_OK;
    }

    // Every call is appended here as one space-separated line for tests to compare.
    std::string written;
    std::deque<std::u16string> tokens;

private:
    HRESULT Put(char kind, const std::string& value) {
        std::string call(1, kind);
        call += value;
        return Put(call);
    }
    HRESULT Put(const std::string& call) {
        // A space goes before every call but the first.
        if (!written.empty()) written += ' ';
        written += call;
        return S_OK;
    }
};

}  // namespace zo::test
