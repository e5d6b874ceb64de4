#include "library/ZelGraphicsWindowSavePanel.h"

#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelFile.h"
#include "platform/heap/ZelLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char *testPathVariable = "ZEL_SAVE_MOVIE_PATH";

/// Runs the program with `arguments` (argv[0] first) and waits for it; its standard output in `output` and its
/// standard error in `errors` when given. The exit status, or -1 when it could not be run or did not exit normally.
int run(const std::vector<std::string> &arguments, std::string *output, std::string *errors = nullptr) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // Standard error goes to a memory file, read once the program has ended: no second pipe to drain meanwhile.
    int errorFd = errors ? memfd_create("zel-panel-errors", MFD_CLOEXEC) : -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (output)
            close(pipeFds[0]);
        if (errorFd >= 0)
            close(errorFd);
        return -1;
    }
    if (output) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                output->append(buffer, static_cast<size_t>(got));
        close(pipeFds[0]);
    }
    int status = 0;
    int waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (errorFd >= 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = pread(errorFd, buffer, sizeof buffer, static_cast<off_t>(errors->size()))) > 0 ||
               (got < 0 && errno == EINTR))
            if (got > 0)
                errors->append(buffer, static_cast<size_t>(got));
        close(errorFd);
    }
    if (waited < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Shows the error in an alert (when the real panel is in use) and logs it.
void alert(const std::string &message) {
    ZEL_LOG("Error: %s", message.c_str());
    if (getenv(testPathVariable))
        return;
    run({"zenity", "--error", "--title=Save Movie", "--no-markup", "--text=" + message}, nullptr);
}

/// Copies the file, synced to its disk; false with errno set by the first step that failed.
bool copyFile(const std::string &from, const std::string &to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        int failure = errno;
        close(in);
        errno = failure;
        return false;
    }
    std::vector<char> buffer(1 << 20);
    int failure = 0;
    while (!failure) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failure = errno;
        if (got <= 0)
            break;
        for (ssize_t done = 0; !failure && done < got;) {
            ssize_t wrote = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (wrote > 0)
                done += wrote;
            else if (wrote == 0)
                failure = EIO; // no progress, and no reason given
            else if (errno != EINTR)
                failure = errno;
        }
    }
    // A disk that fills up may say so only when the data is flushed: fsync and close report too.
    if (fsync(out) != 0 && !failure)
        failure = errno;
    if (close(out) != 0 && !failure)
        failure = errno;
    close(in);
    errno = failure;
    return !failure;
}

/// Whether the name ends in the movie's one extension.
bool hasMovieExtension(const std::string &name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".mov") == 0;
}

/// The user's home folder: $HOME, else the password database's; "" when neither names one.
std::string homeFolder() {
    if (const char *home = getenv("HOME"); home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "";
}

bool isFolder(const std::string &path) {
    struct stat s {};
    return !path.empty() && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

/// The Videos folder that ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs names ("" when it names none that exists).
std::string videosFolder(const std::string &home) {
    const char *configHome = getenv("XDG_CONFIG_HOME");
    std::string config = configHome && *configHome ? configHome : home.empty() ? "" : home + "/.config";
    if (config.empty())
        return "";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_VIDEOS_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The only forms the file has: "$HOME/..." and an absolute path.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/') && !home.empty())
            value = home + value.substr(5);
        return !value.empty() && value.front() == '/' && isFolder(value) ? value : "";
    }
    return "";
}

} // namespace

std::string ZelSavePanel_saveInVideosFolder(const std::string &moviePath, const std::string &proposedName,
                                            std::string *error) {
    std::string home = homeFolder();
    std::string folder = videosFolder(home);
    if (folder.empty())
        folder = isFolder(home) ? home : "";
    if (folder.empty()) {
        *error = "There is no Videos or home folder.";
        return "";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string base = proposedName;
    if (hasMovieExtension(base))
        base.resize(base.size() - 4);
    std::replace(base.begin(), base.end(), '/', '-');
    if (base.empty() || base[0] == '.')
        base = "Movie" + base;

    // On another file system the movie is copied once, beside its final names, and that copy is then moved.
    std::string source = moviePath, part;
    struct stat movie {};
    struct stat target {};
    if (stat(moviePath.c_str(), &movie) != 0) {
        *error = "Couldn't read the movie " + moviePath + ": " + strerror(errno) + ".";
        return "";
    }
    if (stat(folder.c_str(), &target) == 0 && target.st_dev != movie.st_dev) {
        std::string pattern = folder + "/." + base + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        bool copied = false;
        if (fd >= 0) {
            close(fd);
            copied = copyFile(moviePath, name.data());
        }
        if (!copied) {
            int failure = errno;
            if (fd >= 0)
                unlink(name.data());
            *error = "Couldn't write into " + folder + ": " + strerror(failure) + ".";
            return "";
        }
        source = part = name.data();
    }
    std::string saved;
    int failure = EEXIST;
    for (int number = 1; number < 10000 && failure == EEXIST; ++number) {
        std::string candidate = folder + "/" + base + (number > 1 ? " " + std::to_string(number) : "") + ".mov";
        failure = ZelFile_moveWithoutReplacing(source.c_str(), candidate.c_str());
        if (!failure)
            saved = candidate;
    }
    if (saved.empty()) {
        if (!part.empty())
            unlink(part.c_str());
        *error = "Couldn't save the movie in " + folder + ": " + strerror(failure) + ".";
        return "";
    }
    if (!part.empty() && unlink(moviePath.c_str()) != 0)
        ZEL_LOG("Warning: Couldn't remove the temporary movie %s: %s", moviePath.c_str(), strerror(errno));
    return saved;
}

namespace {

void saveMovie(const std::string &moviePath, const std::string &proposedName, int attempt) {
    std::string chosen;
    switch (ZelSavePanel_ask(proposedName, attempt, &chosen)) {
    case ZelSavePanelAnswer::Cancelled:
        // A cancel only declines to choose a place: the movie is kept in the temporary folder, never thrown away.
        if (ZelIsDebugEnabled())
            ZEL_LOG("The movie was not saved; it stays at %s.", moviePath.c_str());
        return;
    case ZelSavePanelAnswer::Unavailable:
        ZelSavePanel_saveMovieWithoutAsking(moviePath, proposedName);
        return;
    case ZelSavePanelAnswer::Chosen:
        break;
    }
    // The one allowed file type.
    if (!hasMovieExtension(chosen))
        chosen += ".mov";
    std::string error;
    switch (ZelSavePanel_moveMovie(moviePath, chosen, &error)) {
    case ZelMovieMoveResult::Moved:
        if (ZelIsDebugEnabled())
            ZEL_LOG("Saved the movie to %s.", chosen.c_str());
        return;
    case ZelMovieMoveResult::FailedReplacing:
        alert(error + " The movie is still at " + moviePath + ".");
        saveMovie(moviePath, proposedName, attempt + 1);
        return;
    case ZelMovieMoveResult::Failed:
        alert(error + " The movie is still at " + moviePath + ".");
        return;
    }
}

} // namespace

ZelSavePanelAnswer ZelSavePanel_ask(const std::string &proposedName, int attempt, std::string *path) {
    path->clear();
    if (const char *given = getenv(testPathVariable)) {
        // The variable answers the first panel of a save only, so that a failing path cannot ask forever.
        if (attempt > 0)
            return ZelSavePanelAnswer::Unavailable;
        if (!*given)
            return ZelSavePanelAnswer::Cancelled;
        *path = given;
        return ZelSavePanelAnswer::Chosen;
    }
    std::string output, errors;
    int status = run({"zenity", "--file-selection", "--save", "--title=Save Movie", "--filename=" + proposedName,
                      "--file-filter=QuickTime movie (mov) | *.mov"},
                     &output, &errors);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    if (!errors.empty() && ZelIsDebugEnabled())
        ZEL_LOG("The save panel (zenity) said: %s", errors.c_str());
    if (status == 0 && !output.empty()) {
        *path = output;
        return ZelSavePanelAnswer::Chosen;
    }
    // zenity ends with status 1 both when cancelled and when it can't reach a display: only the first is an answer.
    bool noDisplay = errors.find("cannot open display") != std::string::npos;
    if ((status == 1 && !noDisplay) || status == 0)
        return ZelSavePanelAnswer::Cancelled;
    if (status == -1)
        ZEL_LOG("Warning: The save panel (zenity) couldn't be run.");
    else
        ZEL_LOG("Warning: The save panel (zenity) couldn't be shown (status %d%s).", status,
                noDisplay ? ", no display" : "");
    return ZelSavePanelAnswer::Unavailable;
}

ZelMovieMoveResult ZelSavePanel_moveMovie(const std::string &from, const std::string &to, std::string *error) {
    struct stat existing {};
    bool existed = lstat(to.c_str(), &existing) == 0;
    if (rename(from.c_str(), to.c_str()) == 0)
        return ZelMovieMoveResult::Moved;
    int failure = errno;
    if (failure == EXDEV) {
        // Another file system: a copy beside the target, renamed over it once complete, so that a failed copy
        // never leaves half a movie where a good file was.
        std::string part = to + ".part";
        if (copyFile(from, part) && rename(part.c_str(), to.c_str()) == 0) {
            if (unlink(from.c_str()) != 0)
                ZEL_LOG("Warning: Couldn't remove the temporary movie %s: %s", from.c_str(), strerror(errno));
            return ZelMovieMoveResult::Moved;
        }
        failure = errno;
        unlink(part.c_str());
    }
    *error = "Couldn't save the movie to " + to + ": " + strerror(failure) + ".";
    return existed ? ZelMovieMoveResult::FailedReplacing : ZelMovieMoveResult::Failed;
}

void ZelSavePanel_saveMovieWithoutAsking(const std::string &moviePath, const std::string &proposedName) {
    // Without a panel the movie still goes where the user keeps movies, under a name that replaces nothing.
    std::string error;
    std::string saved = ZelSavePanel_saveInVideosFolder(moviePath, proposedName, &error);
    if (saved.empty())
        ZEL_LOG("Warning: Couldn't ask where to save the movie. %s It stays at %s.", error.c_str(), moviePath.c_str());
    else
        ZEL_LOG("Warning: Couldn't ask where to save the movie; saved it as %s.", saved.c_str());
}

void ZelSavePanel_saveMovie(const std::string &moviePath, const std::string &proposedName) {
    if (moviePath.empty())
        return;
    // The process does not end before the movie has been saved (or its save refused): a program that stops while
    // recording still saves its movie.
    ZelApp_holdExit();
    ZelDispatch_async(ZelDispatch_getGlobalQueue(), [moviePath, proposedName] {
        saveMovie(moviePath, proposedName, 0);
        ZelApp_releaseExit();
    });
}
