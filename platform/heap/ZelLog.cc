/*
 * Formats a log message into a string sized by a first measuring pass, writes it to standard error
 * as one line prefixed with the caller's file name, line and function, then hands the bare text to
 * the test sink if one is set. Two clock readers and a debug flag read once from the environment
 * sit alongside.
 */
#include "platform/heap/ZelLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// Guards the sink and its context as one pair; ZelLog holds it while the sink runs, so
// ZelLog_setSink waits until a running sink has returned.
std::mutex sinkMutex;
ZelLogSink sink = nullptr;
void *sinkContext = nullptr;

double readClock(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

const char *baseName(const char *path) {
    if (!path)
        return "";
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

extern "C" void ZelLog(const char *file, int line, const char *function, const char *format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measured on a copy because a va_list can't be reused once vsnprintf has consumed it; a
    // negative result (a bad format) leaves the message empty.
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (length > 0) {
        message.resize(static_cast<size_t>(length) + 1);
        vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<size_t>(length));
    }
    va_end(args);
    // A text ending in two newlines loses both, since the line format adds its own.
    while (!message.empty() && message.back() == '\n')
        message.pop_back();

    // One fprintf per message keeps lines from different threads whole.
    fprintf(stderr, "%s:%d :: %s() %s\n", baseName(file), line, function ? function : "", message.c_str());

    std::lock_guard lock(sinkMutex);
    if (sink)
        sink(message.c_str(), sinkContext);
}

extern "C" bool ZelIsDebugEnabled(void) {
    static const bool enabled = [] {
        const char *v = getenv("ZEL_DEBUG");
        return v && *v && strcmp(v, "0") != 0;
    }();
    return enabled;
}

extern "C" double ZelLogGetTime(void) { return readClock(CLOCK_MONOTONIC); }

extern "C" double ZelLogGetElapsedTime(void) { return readClock(CLOCK_REALTIME); }

extern "C" void ZelLog_setSink(ZelLogSink newSink, void *context) {
    std::lock_guard lock(sinkMutex);
    sink = newSink;
    sinkContext = context;
}
