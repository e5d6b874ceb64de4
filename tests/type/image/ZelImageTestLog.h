// Captures log lines while a test runs, so that a test can show that bad input was reported.
#pragma once

#include "platform/heap/ZelLog.h"

#include <mutex>
#include <string>
#include <vector>

class ZelImageTestLog {
public:
    // Clears lines left by an earlier instance, then sends every log message into the shared
    // vector. The sink lambda captures nothing and reaches the vector through the static
    // accessors, so a null context is enough.
    ZelImageTestLog() {
        std::lock_guard<std::mutex> guard(mutex());
        lines().clear();
        ZelLog_setSink(
            [](const char *message, void *) {
                std::lock_guard<std::mutex> g(mutex());
                lines().emplace_back(message);
            },
            nullptr);
    }
    // Only the sink is reset here; captured lines stay until the next instance's constructor
    // clears them.
    ~ZelImageTestLog() { ZelLog_setSink(nullptr, nullptr); }

    // Matches any substring of any captured line, so a test can check a message prefix without
    // knowing the details that follow it.
    bool contains(const std::string &text) const {
        std::lock_guard<std::mutex> guard(mutex());
        for (const std::string &line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t count() const {
        std::lock_guard<std::mutex> guard(mutex());
        return lines().size();
    }

private:
    // Function-local statics, shared by every instance and by the sink; the mutex keeps the sink's
    // appends and the readers' scans from running at the same time.
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &lines() {
        static std::vector<std::string> l;
        return l;
    }
};
