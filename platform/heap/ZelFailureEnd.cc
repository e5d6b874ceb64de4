#include "platform/heap/ZelFailureEnd.h"

#include "platform/heap/ZelLog.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// How long the cleanups may take before the process ends without them.
constexpr int cleanupSeconds = 10;
constexpr int maxFiles = 8;

/// A file to remove. The ending thread reads it with no lock: `used` is set after the rest is written, and a slot
/// is never reused once the end has begun.
struct FileSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
    dev_t device = 0;
    ino_t inode = 0;
};

struct Cleanup {
    int id;
    ZelFailureEndCleanup function;
    void *context;
};

// Static storage: the end must not allocate before the files are gone (the heap may be damaged by what failed).
FileSlot files[maxFiles];
std::mutex registryMutex; ///< guards filling slots and the cleanups; never taken by the ending thread's first steps
std::vector<Cleanup> cleanups;
int nextCleanupId = 1;

std::atomic<bool> begun{false};
std::atomic<const char *> message{nullptr};
sem_t wake;    ///< posted once by ZelFailureEnd_begin
sem_t cleaned; ///< posted when every cleanup has returned
std::mutex prepareMutex;
std::atomic<bool> prepared{false};

void removeFiles() {
    for (FileSlot &slot : files) {
        if (!slot.used.load(std::memory_order_acquire))
            continue;
        struct stat info;
        // Another process may have bound the path since; its file is not ours to remove.
        if (lstat(slot.path, &info) == 0 && info.st_dev == slot.device && info.st_ino == slot.inode)
            unlink(slot.path);
    }
}

void *runCleanups(void *) {
    std::vector<Cleanup> toRun;
    {
        std::lock_guard lock(registryMutex);
        toRun = cleanups;
    }
    for (const Cleanup &cleanup : toRun)
        cleanup.function(cleanup.context);
    sem_post(&cleaned);
    return nullptr;
}

void *endProcess(void *) {
    while (sem_wait(&wake) != 0) {
    }
    // The socket files go first: nothing below may keep them from going, even a heap damaged by the failure.
    removeFiles();
    if (const char *text = message.load())
        ZEL_LOG("%s", text);
    pthread_t cleaner;
    bool cleaning = pthread_create(&cleaner, nullptr, runCleanups, nullptr) == 0;
    if (!cleaning) {
        ZEL_LOG("Error: Couldn't complete what is under way (a recording) before the program ends.");
    } else {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += cleanupSeconds;
        int waited;
        while ((waited = sem_clockwait(&cleaned, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
        if (waited != 0)
            ZEL_LOG("Error: What was under way (a recording) wasn't completed within %d seconds of the failure; the "
                    "program ends without it.",
                    cleanupSeconds);
    }
    _exit(1);
}

} // namespace

extern "C" {

bool ZelFailureEnd_prepare(void) {
    std::lock_guard lock(prepareMutex);
    if (prepared.load())
        return true;
    if (sem_init(&wake, 0, 0) != 0 || sem_init(&cleaned, 0, 0) != 0) {
        ZEL_LOG("Error: Couldn't prepare the end after a failure: %s", strerror(errno));
        return false;
    }
    pthread_t ender;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int failure = pthread_create(&ender, &attributes, endProcess, nullptr);
    pthread_attr_destroy(&attributes);
    if (failure != 0) {
        ZEL_LOG("Error: Couldn't prepare the end after a failure: %s", strerror(failure));
        return false;
    }
    prepared.store(true);
    return true;
}

void ZelFailureEnd_begin(const char *text) {
    if (begun.exchange(true))
        return;
    message.store(text);
    // Unprepared, it is made now (a caller that is no signal handler); without it the process ends here.
    if (!prepared.load() && !ZelFailureEnd_prepare()) {
        removeFiles();
        if (text)
            ZEL_LOG("%s", text);
        _exit(1);
    }
    sem_post(&wake);
}

bool ZelFailureEnd_hasBegun(void) { return begun.load(); }

void ZelFailureEnd_holdThread(void) {
    for (;;)
        pause();
}

int ZelFailureEnd_addFile(const char *path) {
    if (!path || !*path || strlen(path) >= PATH_MAX) {
        ZEL_LOG("Error: A file to remove at the end needs a path that fits (%.200s).", path ? path : "NULL");
        return 0;
    }
    struct stat info;
    if (lstat(path, &info) != 0) {
        ZEL_LOG("Error: Couldn't find the file to remove at the end, %.200s: %s", path, strerror(errno));
        return 0;
    }
    std::lock_guard lock(registryMutex);
    if (begun.load())
        return 0;
    for (int i = 0; i < maxFiles; ++i) {
        FileSlot &slot = files[i];
        if (slot.used.load())
            continue;
        strcpy(slot.path, path);
        slot.device = info.st_dev;
        slot.inode = info.st_ino;
        slot.used.store(true, std::memory_order_release);
        return i + 1;
    }
    ZEL_LOG("Error: Too many files to remove at the end; %.200s would stay.", path);
    return 0;
}

void ZelFailureEnd_removeFile(int fileId) {
    if (fileId < 1 || fileId > maxFiles)
        return;
    std::lock_guard lock(registryMutex);
    // Once the end has begun the slot may be being read; it is never reused then.
    files[fileId - 1].used.store(false, std::memory_order_release);
}

int ZelFailureEnd_addCleanup(ZelFailureEndCleanup cleanup, void *context) {
    if (!cleanup) {
        ZEL_LOG("Error: A cleanup at the end needs a function.");
        return 0;
    }
    std::lock_guard lock(registryMutex);
    if (begun.load())
        return 0;
    int id = nextCleanupId++;
    cleanups.push_back({id, cleanup, context});
    return id;
}

bool ZelFailureEnd_removeCleanup(int cleanupId) {
    std::lock_guard lock(registryMutex);
    if (begun.load())
        return false;
    for (auto it = cleanups.begin(); it != cleanups.end(); ++it)
        if (it->id == cleanupId) {
            cleanups.erase(it);
            return true;
        }
    return false;
}

} // extern "C"
