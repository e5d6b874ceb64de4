// Captures log lines while a test runs, so that a test can show that bad input was reported.
#pragma once

#include "platform/heap/ZelLog.h"

#include <mutex>
#include <string>
#include <vector>

class ZelShaderTestLog {
public:
    ZelShaderTestLog() {
        {
            std::lock_guard<std::mutex> guard(mutex());
            lines().clear();
        }
        ZelLog_setSink(
            [](const char *message, void *) {
                std::lock_guard<std::mutex> g(mutex());
                lines().emplace_back(message);
            },
            nullptr);
    }
    ~ZelShaderTestLog() { ZelLog_setSink(nullptr, nullptr); }

    /// Lines that contain `text`.
    size_t count(const std::string &text) const {
        std::lock_guard<std::mutex> guard(mutex());
        size_t n = 0;
        for (const std::string &line : lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool contains(const std::string &text) const { return count(text) > 0; }

private:
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &lines() {
        static std::vector<std::string> l;
        return l;
    }
};
