// Runs a program as a child process for tests, with its standard output and error captured.
#pragma once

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

extern char **environ;

namespace ZelTestProcess {

struct Result {
    int exitStatus = -1; ///< -1 when the process did not exit normally
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs `program` with `arguments` (argv[0] is the program's path) and extra environment variables. When `signal`
/// is not 0 it is sent once standard output holds a line "started".
inline Result run(const std::string &program, const std::vector<std::string> &arguments,
                  const std::vector<std::string> &environment = {}, int signalNumber = 0) {
    static int counter = 0;
    std::string base =
        ::testing::TempDir() + "ZelRuntimeTest." + std::to_string(getpid()) + "." + std::to_string(counter++);
    std::string outPath = base + ".out", errPath = base + ".err";

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e)
        if (strncmp(*e, "ZEL_", 4) != 0)
            envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (auto &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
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
