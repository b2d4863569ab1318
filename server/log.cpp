#include "log.h"

#include <cstdarg>

#include "text_helpers.h"

namespace zo {

namespace {
std::atomic<LogSink*> g_log{nullptr};
std::atomic<int> g_debugLevel{0};
}  // namespace

LogSink* CurrentLog() { return g_log.load(std::memory_order_acquire); }
void InstallLog(LogSink* sink) { g_log.store(sink, std::memory_order_release); }

int DebugLevel() { return g_debugLevel.load(std::memory_order_relaxed); }
void SetDebugLevel(int level) { g_debugLevel.store(level, std::memory_order_relaxed); }

HRESULT LogError(zoComponent* sender, HRESULT code, const char16_t* format, ...) {
    LogSink* log = CurrentLog();
    if (!log) return code;
    va_list args;
    va_start(args, format);
    const char16_t* text = FormatTextV(format, args);
    va_end(args);
    log->WriteError(sender, code, text);
    return code;
}

void LogMessage(zoComponent* sender, const char16_t* text) {
    if (LogSink* log = CurrentLog()) log->WriteMessage(sender, text);
}

void LogText(const char16_t* text) {
    if (LogSink* log = CurrentLog()) log->WriteText(text);
}

void SetLastErrorResource(int id) {
    if (LogSink* log = CurrentLog()) log->SetLastErrorResource(id);
}

}  // namespace zo
