// The one log that every double appends to (see ZelCompositionDoubles.h for its lines).
#include "tests/composition/doubles/ZelCompositionDoubles.h"

#include <mutex>

namespace {
std::mutex gLogMutex;
std::vector<std::string> gLog;
} // namespace

namespace ZelDoubles {

void record(const std::string &line) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.push_back(line);
}

std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLog;
}

void clearLog() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.clear();
}

std::vector<std::string> logLines(const std::string &prefix) {
    std::vector<std::string> lines;
    for (const std::string &line : log())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace ZelDoubles
