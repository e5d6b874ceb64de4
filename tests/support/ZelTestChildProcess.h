// Starting a program as a child process for tests, its standard output and error going to files, and reading those
// files back.
//
// Threads: any thread; the functions keep no state.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace ZelTestChildProcess {

/// The whole contents of the file at `path`; "" when it can't be read.
inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Starts `program` with `arguments` (argv[0] is the program's path), standard input from /dev/null and standard
/// output and error into the files at `outPath` and `errPath`. The ZEL_ variables of this process's environment are
/// left out, so that the child sees only the ones the test gives, and `environment` ("NAME=value") is added.
/// Returns posix_spawn's result: 0 when started (`pid` then names the child), else the error number.
inline int spawn(const std::string &program, const std::vector<std::string> &arguments,
                 const std::vector<std::string> &environment, const std::string &outPath, const std::string &errPath,
                 pid_t *pid) {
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
    int spawned = posix_spawn(pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

} // namespace ZelTestChildProcess
