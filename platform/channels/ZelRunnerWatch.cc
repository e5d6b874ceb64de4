/*
 * Watches a runner process, by a pidfd on its pid, by the end of a pipe it holds, or both, and
 * stops the composition when the runner goes, unless told to let it continue. ZelRunnerWatch_start
 * opens what it can and starts a thread that polls a wake eventfd, the pidfd and the pipe.
 * ZelRunnerWatch_stop wakes that thread, joins it, closes the eventfd and pidfd and frees the
 * record; the pipe is never closed here. The end the watch has seen is kept for
 * ZelRunnerWatch_hasSeenRunnerEnd.
 */
#include "platform/channels/ZelRunnerWatch.h"

#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelRuntimeState.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

struct ZelRunnerWatch {
    ZelRuntimeState *runtimeState = nullptr;
    bool continueIfRunnerDies = false;
    pid_t runnerPid = 0;
    int pidFd = -1;
    int pipeFd = -1;
    int wakeFd = -1;
    // Atomic because the watch thread sets it while ZelRunnerWatch_hasSeenRunnerEnd may read it
    // from another thread.
    std::atomic<bool> seenRunnerEnd{false};
    std::thread thread;
};

namespace {

// Where the headers lack the system call this fails with ENOSYS, which start logs as a warning and
// then falls back to the pipe alone.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Runs on the watch thread, or on the caller of ZelRunnerWatch_start when the process was already
// gone.
void runnerEnded(ZelRunnerWatch *watch, const char *how) {
    watch->seenRunnerEnd = true;
    if (watch->continueIfRunnerDies) {
        if (ZelIsDebugEnabled())
            ZEL_LOG("The runner %s; the composition continues without it.", how);
        return;
    }
    // Said always: a runner already gone at the start would otherwise end the program without a word.
    ZEL_LOG("The runner %s; stopping the composition.", how);
    watch->runtimeState->stopCompositionAsOrderedByComposition();
}

void run(ZelRunnerWatch *watch) {
    for (;;) {
        // The wake fd comes first, so a stop that arrives with a runner end in the same poll
        // returns without reporting that end.
        struct pollfd fds[3] = {
            {watch->wakeFd, POLLIN, 0},
            {watch->pidFd, POLLIN, 0}, // a negative fd is skipped by poll
            {watch->pipeFd, POLLIN, 0},
        };
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            ZEL_LOG("Error: The watch over the runner failed: %s", strerror(errno));
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents) {
            runnerEnded(watch, "process has ended");
            return;
        }
        // POLLNVAL means the descriptor was closed elsewhere in this process: the pipe is dropped,
        // and the thread ends unless a pidfd is still watched.
        if (fds[2].revents & POLLNVAL) {
            ZEL_LOG("Warning: The runner's pipe (%d) was closed in this process; it is no longer watched.",
                    watch->pipeFd);
            watch->pipeFd = -1;
            if (watch->pidFd < 0)
                return;
            continue;
        }
        if (fds[2].revents & POLLIN) {
            // What the runner writes carries no meaning here; only the end of the pipe does.
            char buffer[256];
            ssize_t count = read(watch->pipeFd, buffer, sizeof buffer);
            // Data or a transient error keeps watching; a read of 0 (end of file) or any other
            // error counts as the runner's end.
            if (count > 0 || (count < 0 && (errno == EINTR || errno == EAGAIN)))
                continue;
            runnerEnded(watch, "pipe has ended");
            return;
        }
        // A hangup with no data left to read arrives here rather than in the POLLIN branch.
        if (fds[2].revents & (POLLHUP | POLLERR)) {
            runnerEnded(watch, "pipe has ended");
            return;
        }
    }
}

} // namespace

ZelRunnerWatch *ZelRunnerWatch_start(ZelRuntimeState *runtimeState, pid_t runnerPid, int runnerPipe,
                                     bool continueIfRunnerDies) {
    // With nothing to watch, NULL is returned; stop ignores NULL and hasSeenRunnerEnd gives false
    // for it.
    if (runnerPid <= 0 && runnerPipe < 0)
        return nullptr;

    auto *watch = new ZelRunnerWatch;
    watch->runtimeState = runtimeState;
    watch->continueIfRunnerDies = continueIfRunnerDies;
    watch->runnerPid = runnerPid;
    bool endedAlready = false;

    if (runnerPid > 0) {
        // Taken now, so that a pid reused after the runner's death can't be mistaken for the runner.
        watch->pidFd = openPidFd(runnerPid);
        if (watch->pidFd < 0) {
            // ESRCH: no such process, so the runner is taken to have ended before the watch began.
            if (errno == ESRCH)
                endedAlready = true;
            else
                ZEL_LOG("Warning: The runner's process %d can't be watched: %s", (int)runnerPid, strerror(errno));
        }
    }
    if (runnerPipe >= 0) {
        // F_GETFD fails when the number isn't an open descriptor in this process.
        if (fcntl(runnerPipe, F_GETFD) < 0)
            ZEL_LOG("Warning: The runner's pipe %d can't be watched: %s", runnerPipe, strerror(errno));
        else
            watch->pipeFd = runnerPipe;
    }

    // A runner already gone is reported at once, which may stop the composition, and nothing more
    // is watched, not even a still-open pipe.
    if (endedAlready) {
        if (watch->pidFd >= 0)
            close(watch->pidFd);
        runnerEnded(watch, "process has ended");
        watch->pidFd = watch->pipeFd = -1;
    }
    if (watch->pidFd < 0 && watch->pipeFd < 0) {
        // Returned without a thread so hasSeenRunnerEnd answers true; stop then only frees it, as
        // every fd is -1.
        if (endedAlready)
            return watch; // keeps the record of what was seen; no thread
        delete watch;
        return nullptr;
    }

    watch->wakeFd = eventfd(0, EFD_CLOEXEC);
    if (watch->wakeFd < 0) {
        ZEL_LOG("Error: The runner can't be watched: no eventfd: %s", strerror(errno));
        if (watch->pidFd >= 0)
            close(watch->pidFd);
        delete watch;
        return nullptr;
    }
    try {
        watch->thread = std::thread(run, watch);
    } catch (const std::system_error &error) {
        ZEL_LOG("Error: The runner can't be watched: no thread: %s", error.what());
        close(watch->wakeFd);
        if (watch->pidFd >= 0)
            close(watch->pidFd);
        delete watch;
        return nullptr;
    }
    return watch;
}

void ZelRunnerWatch_stop(ZelRunnerWatch *watch) {
    if (!watch)
        return;
    if (watch->thread.joinable()) {
        uint64_t one = 1;
        // Adding 1 to the eventfd counter makes it readable, which ends the thread's poll.
        if (write(watch->wakeFd, &one, sizeof one) != sizeof one)
            ZEL_LOG("Error: Couldn't wake the watch over the runner: %s", strerror(errno));
        watch->thread.join();
    }
    if (watch->wakeFd >= 0)
        close(watch->wakeFd);
    if (watch->pidFd >= 0)
        close(watch->pidFd);
    delete watch;
}

bool ZelRunnerWatch_hasSeenRunnerEnd(ZelRunnerWatch *watch) { return watch && watch->seenRunnerEnd.load(); }
