// Log and clocks.
//
// Threads: every function may be called from any thread.
// Messages go to standard error, one line each, tagged with the caller's file, line and function. Diagnostic lines
// are written by callers only when ZelIsDebugEnabled() is true (environment variable ZEL_DEBUG set to a value other
// than "" or "0").
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Writes one message, formatted as printf formats. A trailing newline in the message is not doubled.
void ZelLog(const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

bool ZelIsDebugEnabled(void);

/// Seconds on the monotonic clock; only differences between two readings mean anything.
double ZelLogGetTime(void);

/// Seconds on the wall clock (CLOCK_REALTIME) since the Unix epoch.
double ZelLogGetElapsedTime(void);

/// Test hook: while a sink is set, every message is also handed to it (already formatted, without the location
/// prefix). NULL removes the sink. The sink runs on the logging thread and must not call ZelLog.
typedef void (*ZelLogSink)(const char *message, void *context);
void ZelLog_setSink(ZelLogSink sink, void *context);

#ifdef __cplusplus
}
#endif

#define ZEL_LOG(...) ZelLog(__FILE__, __LINE__, __func__, __VA_ARGS__)
