// A log sink that keeps what the server writes, for tests of traces and errors.
#pragma once

#include <string>
#include <vector>

#include "component.h"
#include "log.h"
#include "module.h"
#include "utf16.h"

namespace zo::test {

class LogCapture final : public LogSink {
public:
    // The module (with the kernel, which sets the debug level to 0) is built first, so that
    // it cannot replace the capture or its level later.
    LogCapture() : previous_((Module(), CurrentLog())) { InstallLog(this); }
    ~LogCapture() {
        InstallLog(previous_);
        SetDebugLevel(0);
    }

    HRESULT WriteError(zoComponent*, HRESULT code, const char16_t* text) override {
        errors.push_back(Utf16ToUtf8(View16(text)));
        return code;
    }
    void WriteMessage(zoComponent* sender, const char16_t* text) override {
        messages.push_back((sender ? "component: " : "") + Utf16ToUtf8(View16(text)));
    }
    void WriteText(const char16_t* text) override { texts.push_back(Utf16ToUtf8(View16(text))); }
    void SetLastErrorResource(int id) override { resource = id; }

    std::vector<std::string> errors, messages, texts;
    int resource = 0;

private:
    LogSink* previous_;
};

}  // namespace zo::test
