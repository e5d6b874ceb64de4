#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelEventLoop_internal.h"
#include "platform/heap/ZelLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The wait bound of one pass: short enough that `main` sees a stopped composition promptly, long enough that an
// idle process sleeps.
constexpr int waitBoundMilliseconds = 50;

// Self-pipe: a signal handler or ZelEventLoop_wake writes one byte.
// The write end is an atomic int so the signal handler can read it without a lock.
std::once_flag pipeOnce;
int pipeReadFd = -1;
std::atomic<int> pipeWriteFd{-1};

std::atomic<int> receivedSignal{0};
// The signal not yet handled. The pipe's bytes are only wake-ups: a byte dropped because the pipe was full of
// wake-ups still leaves the signal here, and the full pipe still wakes the loop.
std::atomic<int> pendingSignal{0};

struct Source {
    int id;
    int fd;
    ZelEventLoopSourceHandler handle;
    ZelEventLoopSourcePending hasPending;
    void *context;
    bool hungUp; ///< its fd reported hang-up or error and its handler kept it: it is no longer polled
};

std::mutex sourcesMutex;
std::vector<Source> sources;
int nextSourceId = 1;

std::mutex stopMutex;
ZelEventLoopStopHandler stopHandler = nullptr;
void *stopContext = nullptr;

std::once_flag signalsOnce;

void makePipe() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ZEL_LOG("Error: Couldn't create the event loop's wake-up pipe: %s", strerror(errno));
        return;
    }
    pipeReadFd = fds[0];
    pipeWriteFd.store(fds[1], std::memory_order_release);
}

void ensurePipe() { std::call_once(pipeOnce, makePipe); }

void writeWakeByte(unsigned char byte) {
    int fd = pipeWriteFd.load(std::memory_order_acquire); // pairs with the release in makePipe
    if (fd < 0)
        return;
    // A full pipe already guarantees a wake-up, so a failed write loses nothing.
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
}

void onSignal(int signalNumber) {
    int savedErrno = errno;
    receivedSignal.store(signalNumber, std::memory_order_relaxed);
    pendingSignal.store(signalNumber, std::memory_order_relaxed);
    writeWakeByte(1);
    errno = savedErrno;
}

void handleSignal(int signalNumber) {
    ZelEventLoopStopHandler handler;
    void *context;
    {
        std::lock_guard lock(stopMutex);
        handler = stopHandler;
        context = stopContext;
    }
    if (ZelIsDebugEnabled())
        ZEL_LOG("Received signal %d (%s).", signalNumber, strsignal(signalNumber));
    if (handler) {
        handler(signalNumber, context);
        return;
    }
    // Nothing to stop cleanly: end the process as the signal would have.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void readPipe() {
    unsigned char buffer[64];
    for (;;) {
        ssize_t count = read(pipeReadFd, buffer, sizeof buffer);
        if (count <= 0)
            break;
    }
    int signalNumber = pendingSignal.exchange(0);
    if (signalNumber != 0)
        handleSignal(signalNumber);
}

bool isRegistered(int id) {
    std::lock_guard lock(sourcesMutex);
    for (const Source &s : sources)
        if (s.id == id)
            return true;
    return false;
}

void removeSourceLocked(int id) {
    for (auto it = sources.begin(); it != sources.end(); ++it)
        if (it->id == id) {
            sources.erase(it);
            return;
        }
}

void sleepBound() {
    timespec ts{0, waitBoundMilliseconds * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace

extern "C" void ZelEventLoop_installSignalHandlers(void) {
    std::call_once(signalsOnce, [] {
        ensurePipe();
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signalNumber : {SIGINT, SIGTERM})
            if (sigaction(signalNumber, &action, nullptr) != 0)
                ZEL_LOG("Error: Couldn't install the handler of signal %d: %s", signalNumber, strerror(errno));
    });
}

extern "C" void ZelEventLoop_installSleepHandlers(void) {
    if (ZelIsDebugEnabled())
        ZEL_LOG("Sleep handlers: nothing to install on this platform.");
}

extern "C" void ZelEventLoop_disableAppNap(void) {
    if (ZelIsDebugEnabled())
        ZEL_LOG("App Nap: nothing to disable on this platform.");
}

extern "C" void ZelEventLoop_processEvent(int mode) {
    (void)mode;
    if (!ZelDispatch_isMainThread()) {
        ZEL_LOG("Error: The event loop can only be served on the main thread.");
        return;
    }
    ensurePipe();

    std::vector<Source> snapshot;
    {
        std::lock_guard lock(sourcesMutex);
        snapshot = sources;
    }

    int timeout = waitBoundMilliseconds;
    std::vector<bool> pendingBefore(snapshot.size(), false);
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (snapshot[i].hasPending && !snapshot[i].hungUp && isRegistered(snapshot[i].id) &&
            snapshot[i].hasPending(snapshot[i].context)) {
            pendingBefore[i] = true;
            timeout = 0;
        }

    int mainQueueFd = ZelDispatch_getMainQueueFd();
    std::vector<pollfd> fds;
    fds.push_back({pipeReadFd, POLLIN, 0});
    fds.push_back({mainQueueFd, POLLIN, 0}); // a negative fd is skipped by poll
    std::vector<size_t> sourceOfFd;          // index into snapshot for fds[2...]
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (!snapshot[i].hungUp) {
            fds.push_back({snapshot[i].fd, POLLIN, 0});
            sourceOfFd.push_back(i);
        }

    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
        if (errno != EINTR) {
            ZEL_LOG("Error: The event loop couldn't wait for events: %s", strerror(errno));
            sleepBound(); // never spin, even when poll keeps failing
        }
        return;
    }

    if (fds[0].revents & POLLIN)
        readPipe();
    if (mainQueueFd < 0 || (fds[1].revents & POLLIN))
        ZelDispatch_drainMainQueue();

    std::vector<bool> readyNow(snapshot.size(), false);
    for (size_t k = 0; k < sourceOfFd.size(); ++k) {
        const pollfd &p = fds[k + 2];
        size_t i = sourceOfFd[k];
        if (p.revents & POLLNVAL) {
            ZEL_LOG("Error: The event source on file descriptor %d is not open; it is removed.", p.fd);
            std::lock_guard lock(sourcesMutex);
            removeSourceLocked(snapshot[i].id);
            continue;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR))
            readyNow[i] = true;
    }

    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (!(readyNow[i] || pendingBefore[i]) || !isRegistered(snapshot[i].id))
            continue;
        snapshot[i].handle(snapshot[i].context);
    }

    // A source whose fd hung up and whose handler kept it would make every poll return at once.
    for (size_t k = 0; k < sourceOfFd.size(); ++k) {
        const pollfd &p = fds[k + 2];
        if (!(p.revents & (POLLHUP | POLLERR)) || (p.revents & POLLIN))
            continue;
        std::lock_guard lock(sourcesMutex);
        for (Source &s : sources)
            if (s.id == snapshot[sourceOfFd[k]].id && !s.hungUp) {
                s.hungUp = true;
                ZEL_LOG("Warning: The event source on file descriptor %d hung up; it is no longer polled.", s.fd);
            }
    }
}

extern "C" ZelDispatchQueueAttribute ZelEventLoop_getDispatchInteractiveAttribute(void) {
    return ZelDispatchQueueAttribute_Interactive;
}

extern "C" int ZelEventLoop_addSource(int fd, ZelEventLoopSourceHandler handle, ZelEventLoopSourcePending hasPending,
                                      void *context) {
    if (fd < 0 || !handle) {
        ZEL_LOG("Error: An event source needs a file descriptor and a handler (fd %d, handler %p).", fd,
                reinterpret_cast<void *>(handle));
        return 0;
    }
    int id;
    {
        std::lock_guard lock(sourcesMutex);
        id = nextSourceId++;
        sources.push_back({id, fd, handle, hasPending, context, false});
    }
    ensurePipe();
    ZelEventLoop_wake();
    return id;
}

extern "C" void ZelEventLoop_removeSource(int sourceId) {
    std::lock_guard lock(sourcesMutex);
    removeSourceLocked(sourceId);
}

extern "C" void ZelEventLoop_wake(void) { writeWakeByte(0); }

extern "C" void ZelEventLoop_setStopHandler(ZelEventLoopStopHandler handler, void *context) {
    std::lock_guard lock(stopMutex);
    stopHandler = handler;
    stopContext = handler ? context : nullptr;
}

extern "C" void ZelEventLoop_clearStopHandler(void *context) {
    std::lock_guard lock(stopMutex);
    if (stopContext == context) {
        stopHandler = nullptr;
        stopContext = nullptr;
    }
}

extern "C" int ZelEventLoop_getReceivedSignal(void) { return receivedSignal.load(); }
