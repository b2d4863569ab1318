/*
 * Routes the server's logging to the installed LogSink; with none installed, each call does
 * nothing and LogError still returns its code.
 */
#include "log.h"

#include <cstdarg>

#include "text_helpers.h"

namespace zo {

HRESULT LogError(zoComponent* sender, HRESULT code, const char16_t* format, ...) {
    LogSink* log = CurrentLog();
    if (!log) return code;
    va_list args;
    va_start(args, format);
    // The text is formatted only once a sink exists, so an unlogged error costs no formatting.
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
