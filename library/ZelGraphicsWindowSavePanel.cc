#include "library/ZelGraphicsWindowSavePanel.h"

#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char *testPathVariable = "ZEL_SAVE_MOVIE_PATH";

/// Runs the program with `arguments` (argv[0] first) and waits for it; its standard output in `output` when given.
/// The exit status, or -1 when it could not be run or did not exit normally.
int run(const std::vector<std::string> &arguments, std::string *output) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (output)
            close(pipeFds[0]);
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
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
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

bool copyFile(const std::string &from, const std::string &to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        int saved = errno;
        close(in);
        errno = saved;
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t wrote = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (wrote < 0 && errno != EINTR)
                ok = false;
            else if (wrote > 0)
                done += wrote;
        }
        if (!ok)
            break;
    }
    int saved = errno;
    if (fsync(out) != 0)
        ok = false;
    if (close(out) != 0)
        ok = false;
    close(in);
    errno = saved;
    return ok;
}

void saveMovie(const std::string &moviePath, const std::string &proposedName, int attempt) {
    std::string chosen;
    switch (ZelSavePanel_ask(proposedName, attempt, &chosen)) {
    case ZelSavePanelAnswer::Cancelled:
        // Nobody wants the movie: it does not stay behind in the temporary folder.
        if (remove(moviePath.c_str()) != 0 && errno != ENOENT)
            ZEL_LOG("Warning: Couldn't remove the unsaved movie %s: %s", moviePath.c_str(), strerror(errno));
        else if (ZelIsDebugEnabled())
            ZEL_LOG("The movie was not saved; removed %s.", moviePath.c_str());
        return;
    case ZelSavePanelAnswer::Unavailable:
        ZEL_LOG("Warning: Couldn't ask where to save the movie; it stays at %s.", moviePath.c_str());
        return;
    case ZelSavePanelAnswer::Chosen:
        break;
    }
    // The one allowed file type.
    if (chosen.size() < 4 || chosen.compare(chosen.size() - 4, 4, ".mov") != 0)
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
    std::string output;
    int status = run({"zenity", "--file-selection", "--save", "--title=Save Movie", "--filename=" + proposedName,
                      "--file-filter=QuickTime movie (mov) | *.mov"},
                     &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    if (status == 0 && !output.empty()) {
        *path = output;
        return ZelSavePanelAnswer::Chosen;
    }
    if (status == 1 || status == 0)
        return ZelSavePanelAnswer::Cancelled;
    ZEL_LOG("Warning: The save panel (zenity) couldn't be shown (status %d).", status);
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

void ZelSavePanel_saveMovie(const std::string &moviePath, const std::string &proposedName) {
    if (moviePath.empty())
        return;
    ZelDispatch_async(ZelDispatch_getGlobalQueue(),
                      [moviePath, proposedName] { saveMovie(moviePath, proposedName, 0); });
}
