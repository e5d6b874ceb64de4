// Runs a program as a child process for tests, with its standard output and error captured.
#pragma once

#include "tests/support/ZelTestChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ZelTestProcess {

struct Result {
    int exitStatus = -1; ///< -1 when the process did not exit normally
    std::string out;
    std::string err;
};

using ZelTestChildProcess::readFile;

/// Runs `program` with `arguments` (argv[0] is the program's path) and extra environment variables. When `signal`
/// is not 0 it is sent once standard output holds a line "started".
inline Result run(const std::string &program, const std::vector<std::string> &arguments,
                  const std::vector<std::string> &environment = {}, int signalNumber = 0) {
    static int counter = 0;
    std::string base =
        ::testing::TempDir() + "ZelRuntimeTest." + std::to_string(getpid()) + "." + std::to_string(counter++);
    std::string outPath = base + ".out", errPath = base + ".err";

    pid_t pid;
    int spawned = ZelTestChildProcess::spawn(program, arguments, environment, outPath, errPath, &pid);
    Result result;
    if (spawned != 0) {
        ADD_FAILURE() << "Couldn't run " << program << ": " << strerror(spawned);
        return result;
    }

    if (signalNumber != 0) {
        bool started = false;
        for (int i = 0; i < 1000 && !started; ++i) {
            started = readFile(outPath).find("started\n") != std::string::npos;
            if (!started)
                usleep(10000);
        }
        EXPECT_TRUE(started) << "the composition never reported its start";
        kill(pid, signalNumber);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

/// What --zel-licenses prints for `folder`: its visible entries in directory-listing order; an entry that can't be
/// read as a file (a folder) gets its heading and blank lines only. `count` receives the number of entries listed.
inline std::string licenseListingOf(const std::string &folder, int *count = nullptr) {
    std::string listing = "This composition may include software licensed under the following terms:\n\n";
    int listed = 0;
    if (DIR *directory = opendir(folder.c_str())) {
        while (dirent *entry = readdir(directory)) {
            if (entry->d_name[0] == '.')
                continue;
            std::string path = folder + "/" + entry->d_name;
            listing +=
                "=== " + std::string(entry->d_name) + " =====================================================\n\n";
            if (entry->d_type != DT_DIR)
                listing += readFile(path);
            listing += "\n\n\n";
            ++listed;
        }
        closedir(directory);
    }
    if (listed == 0)
        listing += "(No license information found.)\n";
    if (count)
        *count = listed;
    return listing;
}

} // namespace ZelTestProcess
