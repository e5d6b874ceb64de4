// Captures log lines while a test runs, so that a test can show that bad input was reported.
#pragma once

#include "platform/heap/ZelLog.h"

#include <mutex>
#include <string>
#include <vector>

class ZelGlTestLog {
public:
    ZelGlTestLog() {
        {
            std::lock_guard<std::mutex> guard(mutex());
            lines().clear();
        }
        // Installed outside our lock: the log calls the sink under its own lock, which the sink then takes ours in.
        ZelLog_setSink(
            [](const char *message, void *) {
                std::lock_guard<std::mutex> g(mutex());
                lines().emplace_back(message);
            },
            nullptr);
    }
    ~ZelGlTestLog() { ZelLog_setSink(nullptr, nullptr); }

    bool contains(const std::string &text) const {
        std::lock_guard<std::mutex> guard(mutex());
        for (const std::string &line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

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
