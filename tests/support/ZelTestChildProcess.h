// Starting a program as a child process for tests, its standard output and error going to files, and reading those
// files back; starting helper servers that end with the test program.
//
// Threads: any thread; the functions keep no state.
#pragma once

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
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
/// left out, so that the child sees only the ones the test gives, and `environment` ("NAME=value") is added, in place
/// of an inherited variable of the same name.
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

    // A variable that the test gives replaces the inherited one: the first of two with one name is the one read.
    auto isGiven = [&](const char *variable) {
        for (const std::string &given : environment) {
            size_t equals = given.find('=');
            if (equals != std::string::npos && strncmp(variable, given.c_str(), equals + 1) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e)
        if (strncmp(*e, "ZEL_", 4) != 0 && !isGiven(*e))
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

/// Starts a helper server (an X server, a window manager) found on PATH as `arguments[0]`, that ends with the test
/// program, also when the program crashes or is killed, and writes nowhere, so that it holds no pipe of the test
/// runner open. `keepFd` stays open in it. Returns its process id (-1 when it couldn't be forked).
inline pid_t spawnServer(const std::vector<std::string> &arguments, int keepFd = -1) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
}

/// Ends the child `*pid` at once (SIGKILL), as a crash would, reaps it and sets `*pid` to -1; nothing when it is not
/// positive.
inline void killNow(pid_t *pid) {
    if (*pid <= 0)
        return;
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
}

/// Starts an Xvfb of the test's own (as spawnServer) with one screen of `screen` ("WxHxD") and waits until it
/// accepts connections. Returns its process id and sets `display` to ":<number>"; -1 (and "") when it didn't start.
inline pid_t spawnXvfb(const std::string &screen, std::string *display) {
    display->clear();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = spawnServer({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                            fds[1]);
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        killNow(&pid);
        return -1;
    }
    *display = ":" + number;
    return pid;
}

} // namespace ZelTestChildProcess
