// How the server's own code reaches the kernel's log. Every call is skipped while no log
// sink is installed (the kernel installs itself when it is built and removes itself when
// it goes).
#pragma once

#include <atomic>

#include "UlvorinZO.h"

namespace zo {

class zoComponent;

// The receiver of the server's errors, messages and traces: the kernel.
class LogSink {
public:
    // Writes the error line (when a log is open), keeps it as the last error, returns code.
    virtual HRESULT WriteError(zoComponent* sender, HRESULT code, const char16_t* text) = 0;
    virtual void WriteMessage(zoComponent* sender, const char16_t* text) = 0;
    virtual void WriteText(const char16_t* text) = 0;
    // The last-error resource id (102, 103) that component reads of cells set instead of an error.
    virtual void SetLastErrorResource(int id) = 0;

protected:
    ~LogSink() = default;
};

inline std::atomic<LogSink*> g_logSink{nullptr};
inline std::atomic<int> g_debugLevel{0};

inline LogSink* CurrentLog() { return g_logSink.load(std::memory_order_acquire); }
inline void InstallLog(LogSink* sink) { g_logSink.store(sink, std::memory_order_release); }  // null removes it

inline int DebugLevel() { return g_debugLevel.load(std::memory_order_relaxed); }
inline void SetDebugLevel(int level) { g_debugLevel.store(level, std::memory_order_relaxed); }

// The error convention: format the text, hand it to the log with the sender, return the
// code whether or not a log exists.
HRESULT LogError(zoComponent* sender, HRESULT code, const char16_t* format, ...);
void LogMessage(zoComponent* sender, const char16_t* text);
void LogText(const char16_t* text);
void SetLastErrorResource(int id);

}  // namespace zo
