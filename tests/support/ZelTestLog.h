// Captures log lines while a test runs, so that a test can show that bad input was reported.
//
// Threads: lines may arrive from any thread; every member may be called from any thread.
// While an instance lives it is the log's only sink; its destructor (or stop()) removes the sink, and once that has
// returned no line arrives any more, so the lines read afterwards are final.
#pragma once

#include "platform/heap/ZelLog.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class ZelTestLog {
public:
    ZelTestLog() { ZelLog_setSink(&ZelTestLog::receive, this); }
    ~ZelTestLog() { stop(); }
    ZelTestLog(const ZelTestLog &) = delete;
    ZelTestLog &operator=(const ZelTestLog &) = delete;

    /// Stops capturing; the lines captured so far stay.
    void stop() { ZelLog_setSink(nullptr, nullptr); }

    /// Forgets the lines captured so far; capturing goes on.
    void clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.clear();
    }

    /// A copy of the lines captured so far, in the order they were logged.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

    /// How many lines contain `text`.
    size_t count(const std::string &text) const {
        std::lock_guard<std::mutex> guard(mutex_);
        size_t n = 0;
        for (const std::string &line : lines_)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    /// Whether any line contains `text`.
    bool contains(const std::string &text) const { return count(text) > 0; }

private:
    // Runs under the log's own lock and takes ours inside it; nothing here calls the log while holding ours.
    static void receive(const char *message, void *context) {
        auto *self = static_cast<ZelTestLog *>(context);
        std::lock_guard<std::mutex> guard(self->mutex_);
        self->lines_.emplace_back(message);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
