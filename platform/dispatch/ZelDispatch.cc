// Dispatch queues on POSIX threads. Every thread made here is named; the shared state (global pool, main queue, timer
// thread) is made once and never freed, so that threads still running at process exit never see it destroyed under
// them. Threads that end are joined, at the latest when the process exits: nothing of theirs is still being torn down
// while the exit runs (a leak checker stopping every thread, for one, crashes on a thread that is half gone).

#include "platform/dispatch/ZelDispatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Misuse is reported in the program's log line shape, straight to stderr: this layer sits below the heap library
// (which serves the main queue from its event loop) and so cannot call its logger.
__attribute__((format(printf, 3, 4))) void logLine(int line, const char *function, const char *format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "ZelDispatch.cc:%d :: %s() %s\n", line, function, message);
}
#define ZEL_DISPATCH_LOG(...) logLine(__LINE__, __func__, __VA_ARGS__)

using Clock = std::chrono::steady_clock;

// Threads with nothing to do for this long exit; the next work makes a new one.
constexpr auto idleThreadLifetime = std::chrono::seconds(5);
// The global pool grows one thread per item that finds no idle thread, up to this many.
constexpr int maxPoolThreads = 512;

Clock::duration toDuration(double seconds) {
    // Clamp so that absurd timeouts cannot overflow the clock's representation.
    seconds = std::min(seconds, 1.0e9);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

pid_t currentTid() {
    static thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

std::atomic<pid_t> mainThreadTid{0};

// The main thread is the first thread to call in, unless ZelDispatch_setMainThread names another.
void noteCaller() {
    if (mainThreadTid.load(std::memory_order_acquire) == 0) {
        pid_t expected = 0;
        mainThreadTid.compare_exchange_strong(expected, currentTid(), std::memory_order_acq_rel);
    }
}

// Counts down a reference; refuses (and reports) a release of an object whose count is already zero.
// Returns true when this was the last reference.
bool dropReference(std::atomic<long> &references, const char *function, int line) {
    long count = references.load(std::memory_order_relaxed);
    do {
        if (count <= 0) {
            logLine(line, function, "Error: release of an object that has no references left; ignored.");
            return false;
        }
    } while (!references.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    return count == 1;
}

// Threads on their way out, joined by the next thread start or at process exit. Once the process exits no thread
// ends any more: one that would is parked instead, since nobody would join it.
struct LeavingThreads {
    std::mutex mutex;
    std::vector<pthread_t> threads;
    bool processExiting = false;
};

LeavingThreads &leavingThreads() {
    static LeavingThreads *shared = new LeavingThreads;
    return *shared;
}

/// Joins the threads that have ended. `wait`: also those still winding down.
void joinLeavingThreads(bool wait) {
    LeavingThreads &leaving = leavingThreads();
    std::vector<pthread_t> threads;
    {
        std::lock_guard lock(leaving.mutex);
        threads.swap(leaving.threads);
    }
    std::vector<pthread_t> running;
    for (pthread_t thread : threads) {
        if (wait)
            pthread_join(thread, nullptr);
        else if (pthread_tryjoin_np(thread, nullptr) == EBUSY)
            running.push_back(thread);
    }
    if (!running.empty()) {
        std::lock_guard lock(leaving.mutex);
        leaving.threads.insert(leaving.threads.end(), running.begin(), running.end());
    }
}

void joinLeavingThreadsAtExit() {
    {
        std::lock_guard lock(leavingThreads().mutex);
        leavingThreads().processExiting = true;
    }
    joinLeavingThreads(true);
}

/// Whether a thread may end now (idle for long enough): not once the process exits.
bool mayLeave() {
    std::lock_guard lock(leavingThreads().mutex);
    return !leavingThreads().processExiting;
}

/// The last call of a thread made here: hands it to be joined, or parks it for good when the process is exiting.
void leave() {
    LeavingThreads &leaving = leavingThreads();
    std::unique_lock lock(leaving.mutex);
    if (leaving.processExiting) {
        std::condition_variable never;
        for (;;)
            never.wait(lock);
    }
    leaving.threads.push_back(pthread_self());
}

bool startThread(void *(*body)(void *), void *argument) {
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(joinLeavingThreadsAtExit); });
    joinLeavingThreads(false);
    pthread_t thread;
    int result = pthread_create(&thread, nullptr, body, argument);
    if (result != 0) {
        ZEL_DISPATCH_LOG("Error: Couldn't start a thread: %s", strerror(result));
        return false;
    }
    return true;
}

void nameThread(const std::string &name) {
    // The kernel keeps 15 bytes of a thread name.
    std::string cut = name.substr(0, 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}

struct WorkItem {
    ZelDispatchFunction function;
    void *context;
};

enum class QueueKind { Serial, Global, Main };

} // namespace

struct ZelDispatchQueueImpl {
    QueueKind kind;
    std::string label;
    ZelDispatchQueueAttribute attribute = ZelDispatchQueueAttribute_Default;
    // Serial queues: the caller's references plus one per pending item, so the queue outlives its pending work.
    std::atomic<long> references{1};

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<WorkItem> items;
    // Serial: a thread exists. Set and cleared under the mutex; the thread owns the queue's deletion when the last
    // reference goes while it still runs.
    bool threadRunning = false;
    bool released = false;

    // Global pool.
    int threadCount = 0;
    int idleCount = 0;

    // Main queue: readable while items is not empty (kept so under the mutex).
    int eventFd = -1;
};

namespace {

thread_local ZelDispatchQueueImpl *currentQueue = nullptr;

// Marks the calling thread as running work of a queue for the duration of a scope.
struct CurrentQueueScope {
    ZelDispatchQueueImpl *previous;
    explicit CurrentQueueScope(ZelDispatchQueueImpl *queue) : previous(currentQueue) { currentQueue = queue; }
    ~CurrentQueueScope() { currentQueue = previous; }
};

ZelDispatchQueueImpl *globalQueue() {
    static ZelDispatchQueueImpl *queue = [] {
        auto *q = new ZelDispatchQueueImpl;
        q->kind = QueueKind::Global;
        q->label = "org.zel.dispatch.global";
        return q;
    }();
    return queue;
}

ZelDispatchQueueImpl *mainQueue() {
    static ZelDispatchQueueImpl *queue = [] {
        auto *q = new ZelDispatchQueueImpl;
        q->kind = QueueKind::Main;
        q->label = "org.zel.dispatch.main";
        q->eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (q->eventFd < 0)
            ZEL_DISPATCH_LOG("Error: Couldn't make the main queue's event descriptor: %s", strerror(errno));
        return q;
    }();
    return queue;
}

void signalMainFd(ZelDispatchQueueImpl *q) {
    if (q->eventFd < 0)
        return;
    uint64_t one = 1;
    while (write(q->eventFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void clearMainFd(ZelDispatchQueueImpl *q) {
    if (q->eventFd < 0)
        return;
    uint64_t value;
    while (read(q->eventFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

void retainSerial(ZelDispatchQueueImpl *q) {
    if (q->kind == QueueKind::Serial)
        q->references.fetch_add(1, std::memory_order_relaxed);
}

void releaseSerial(ZelDispatchQueueImpl *q, const char *function, int line) {
    if (q->kind != QueueKind::Serial)
        return;
    if (!dropReference(q->references, function, line))
        return;
    // No reference is left, so no item is pending either (each holds one). A running thread deletes the queue on
    // its way out; it may be this very thread, releasing the reference of the item it just ran.
    bool deleteNow;
    {
        std::lock_guard lock(q->mutex);
        q->released = true;
        deleteNow = !q->threadRunning;
        if (!deleteNow)
            q->wake.notify_all();
    }
    if (deleteNow)
        delete q;
}

// --- Serial queue threads ---

void *serialThreadBody(void *argument) {
    auto *q = static_cast<ZelDispatchQueueImpl *>(argument);
    nameThread(q->label);
    if (q->attribute == ZelDispatchQueueAttribute_Interactive) {
        // Raising priority needs privileges most users lack; running at the normal priority is fine then.
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(currentTid()), -10);
    }
    CurrentQueueScope scope(q);
    std::unique_lock lock(q->mutex);
    for (;;) {
        if (q->items.empty()) {
            if (q->released)
                break;
            if (q->wake.wait_for(lock, idleThreadLifetime) == std::cv_status::timeout && q->items.empty() &&
                !q->released && mayLeave()) {
                // Idle: give the thread back; the queue (still referenced by its owner) makes a new one later.
                q->threadRunning = false;
                lock.unlock();
                leave();
                return nullptr;
            }
            continue;
        }
        WorkItem item = q->items.front();
        q->items.pop_front();
        lock.unlock();
        item.function(item.context);
        releaseSerial(q, __func__, __LINE__); // the item's reference
        lock.lock();
    }
    q->threadRunning = false;
    lock.unlock();
    delete q;
    leave();
    return nullptr;
}

// --- Global pool ---

void *poolThreadBody(void *argument) {
    auto *q = static_cast<ZelDispatchQueueImpl *>(argument);
    nameThread("zel.dispatch.pool");
    CurrentQueueScope scope(q);
    std::unique_lock lock(q->mutex);
    for (;;) {
        while (q->items.empty()) {
            ++q->idleCount;
            auto status = q->wake.wait_for(lock, idleThreadLifetime);
            --q->idleCount;
            if (status == std::cv_status::timeout && q->items.empty() && mayLeave()) {
                --q->threadCount;
                lock.unlock();
                leave();
                return nullptr;
            }
        }
        WorkItem item = q->items.front();
        q->items.pop_front();
        lock.unlock();
        item.function(item.context);
        lock.lock();
    }
}

void enqueue(ZelDispatchQueueImpl *q, WorkItem item) {
    switch (q->kind) {
    case QueueKind::Serial: {
        retainSerial(q); // dropped by the queue's thread once the item has run
        bool start = false;
        {
            std::lock_guard lock(q->mutex);
            q->items.push_back(item);
            if (!q->threadRunning) {
                q->threadRunning = true;
                start = true;
            } else {
                q->wake.notify_one();
            }
        }
        if (start && !startThread(serialThreadBody, q)) {
            // The item stays queued; the next submission tries again.
            std::lock_guard lock(q->mutex);
            q->threadRunning = false;
        }
        break;
    }
    case QueueKind::Global: {
        bool start = false;
        {
            std::lock_guard lock(q->mutex);
            q->items.push_back(item);
            // Idle threads already woken but not yet running count as idle, so compare against the backlog: a new
            // thread whenever there are more items waiting than idle threads to take them.
            if (static_cast<long>(q->items.size()) > q->idleCount && q->threadCount < maxPoolThreads) {
                ++q->threadCount;
                start = true;
            } else {
                q->wake.notify_one();
            }
        }
        if (start && !startThread(poolThreadBody, q)) {
            std::lock_guard lock(q->mutex);
            --q->threadCount;
            q->wake.notify_one();
        }
        break;
    }
    case QueueKind::Main: {
        std::lock_guard lock(q->mutex);
        if (q->items.empty())
            signalMainFd(q);
        q->items.push_back(item);
        break;
    }
    }
}

// --- Timer thread: one thread for delayed work and timers ---

struct TimerEntry {
    ZelDispatchTimerImpl *timer = nullptr; // a timer fire, holding one of the timer's internal references
    uint64_t generation = 0;
    ZelDispatchQueueImpl *queue = nullptr; // or a delayed item, holding a reference to its queue
    WorkItem item{};
};

struct TimerThread {
    std::mutex mutex;
    std::condition_variable wake;
    // Ordered by deadline; entries with equal deadlines keep their insertion order.
    std::multimap<Clock::time_point, TimerEntry> entries;
    bool started = false;
};

TimerThread *timerThread() {
    static TimerThread *shared = new TimerThread;
    return shared;
}

void fireTimer(ZelDispatchTimerImpl *timer, uint64_t generation, Clock::time_point deadline);

void *timerThreadBody(void *argument) {
    auto *tt = static_cast<TimerThread *>(argument);
    nameThread("zel.dispatch.timer");
    std::unique_lock lock(tt->mutex);
    for (;;) {
        if (tt->entries.empty()) {
            tt->wake.wait(lock);
            continue;
        }
        auto first = tt->entries.begin();
        auto now = Clock::now();
        if (first->first > now) {
            // A copy: the wait reads the deadline again after waking, and the entry may be erased meanwhile (a timer
            // re-armed or cancelled while this thread waits).
            const Clock::time_point nextDeadline = first->first;
            tt->wake.wait_until(lock, nextDeadline);
            continue;
        }
        Clock::time_point deadline = first->first;
        TimerEntry entry = first->second;
        tt->entries.erase(first);
        lock.unlock();
        if (entry.timer) {
            fireTimer(entry.timer, entry.generation, deadline);
        } else {
            enqueue(entry.queue, entry.item);
            releaseSerial(entry.queue, __func__, __LINE__);
        }
        lock.lock();
    }
    return nullptr;
}

// Caller holds tt->mutex.
void scheduleLocked(TimerThread *tt, Clock::time_point deadline, const TimerEntry &entry) {
    if (!tt->started) {
        if (!startThread(timerThreadBody, tt))
            ZEL_DISPATCH_LOG("Error: Couldn't start the timer thread; delayed work will not run.");
        else
            tt->started = true;
    }
    bool earliest = tt->entries.empty() || deadline < tt->entries.begin()->first;
    tt->entries.emplace(deadline, entry);
    if (earliest)
        tt->wake.notify_one();
}

} // namespace

// --- Semaphores, groups, timers ---

struct ZelDispatchSemaphoreImpl {
    std::atomic<long> references{1};
    std::mutex mutex;
    std::condition_variable wake;
    long value = 0;
};

struct ZelDispatchGroupImpl {
    std::atomic<long> references{1};
    std::mutex mutex;
    std::condition_variable wake;
    long count = 0;
    struct Notification {
        ZelDispatchQueueImpl *queue;
        WorkItem item;
    };
    std::vector<Notification> notifications;
};

struct ZelDispatchTimerImpl {
    // The caller's references. When they run out the timer is cancelled and its internal reference dropped.
    std::atomic<long> references{1};
    // One for all callers, plus one per scheduled fire and per item on the queue; the last one frees the timer.
    std::atomic<long> internalReferences{1};

    ZelDispatchQueueImpl *queue;
    void *context;
    ZelDispatchFunction handler;

    std::mutex mutex;
    long suspendCount = 1; // timers start suspended
    double intervalSeconds = 0;
    uint64_t generation = 0; // bumped by every re-arm and by cancel, so stale fires are dropped
    bool firedWhileSuspended = false;
    bool handlerBusy = false;    // a handler item is queued or running
    bool firedWhileBusy = false; // ...and a fire arrived meanwhile: one more run follows
    long itemsInFlight = 0;      // handler items queued or running
    bool cancelled = false;
    ZelDispatchFunction cancelHandler = nullptr;
    void *cancelContext = nullptr;
    bool cancelHandlerQueued = false;
};

namespace {

void releaseTimerInternal(ZelDispatchTimerImpl *timer) {
    if (timer->internalReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        releaseSerial(timer->queue, __func__, __LINE__);
        delete timer;
    }
}

void runCancelHandler(void *context) {
    auto *timer = static_cast<ZelDispatchTimerImpl *>(context);
    timer->cancelHandler(timer->cancelContext);
    releaseTimerInternal(timer);
}

// Caller holds timer->mutex.
void queueCancelHandlerIfDueLocked(ZelDispatchTimerImpl *timer) {
    if (timer->cancelled && timer->itemsInFlight == 0 && timer->cancelHandler && !timer->cancelHandlerQueued) {
        timer->cancelHandlerQueued = true;
        timer->internalReferences.fetch_add(1, std::memory_order_relaxed);
        enqueue(timer->queue, {runCancelHandler, timer});
    }
}

void queueHandlerLocked(ZelDispatchTimerImpl *timer);

void runTimerHandler(void *context) {
    auto *timer = static_cast<ZelDispatchTimerImpl *>(context);
    bool run;
    {
        std::lock_guard lock(timer->mutex);
        run = !timer->cancelled;
    }
    if (run)
        timer->handler(timer->context);
    {
        std::lock_guard lock(timer->mutex);
        --timer->itemsInFlight;
        timer->handlerBusy = false;
        if (timer->firedWhileBusy && !timer->cancelled) {
            timer->firedWhileBusy = false;
            if (timer->suspendCount > 0)
                timer->firedWhileSuspended = true;
            else
                queueHandlerLocked(timer);
        }
        queueCancelHandlerIfDueLocked(timer);
    }
    releaseTimerInternal(timer);
}

// Caller holds timer->mutex. A timer's handler never overlaps itself, even on the global queue: a fire while it is
// queued or running is merged into one more run after it.
void queueHandlerLocked(ZelDispatchTimerImpl *timer) {
    if (timer->handlerBusy) {
        timer->firedWhileBusy = true;
        return;
    }
    timer->handlerBusy = true;
    ++timer->itemsInFlight;
    timer->internalReferences.fetch_add(1, std::memory_order_relaxed);
    enqueue(timer->queue, {runTimerHandler, timer});
}

// Caller holds timer->mutex (lock order: a timer's mutex, then the timer thread's).
void scheduleFireLocked(ZelDispatchTimerImpl *timer, Clock::time_point deadline) {
    timer->internalReferences.fetch_add(1, std::memory_order_relaxed);
    TimerThread *tt = timerThread();
    std::lock_guard lock(tt->mutex);
    TimerEntry entry;
    entry.timer = timer;
    entry.generation = timer->generation;
    scheduleLocked(tt, deadline, entry);
}

// Takes the timer's scheduled fires off the timer thread. Caller holds timer->mutex and at least one reference
// besides those of the fires. Returns how many fire references the caller must drop.
long unscheduleLocked(ZelDispatchTimerImpl *timer) {
    TimerThread *tt = timerThread();
    std::lock_guard lock(tt->mutex);
    long removed = 0;
    for (auto it = tt->entries.begin(); it != tt->entries.end();) {
        if (it->second.timer == timer) {
            it = tt->entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void fireTimer(ZelDispatchTimerImpl *timer, uint64_t generation, Clock::time_point deadline) {
    {
        std::lock_guard lock(timer->mutex);
        if (!timer->cancelled && timer->generation == generation) {
            if (timer->suspendCount > 0) {
                // Delivered on resume; a repeating timer is rescheduled from there.
                timer->firedWhileSuspended = true;
            } else {
                queueHandlerLocked(timer);
                if (timer->intervalSeconds > 0) {
                    auto interval = toDuration(timer->intervalSeconds);
                    auto next = deadline + interval;
                    auto now = Clock::now();
                    if (next <= now) // fell behind: skip the missed fires instead of bursting
                        next = now + interval;
                    scheduleFireLocked(timer, next);
                }
            }
        }
    }
    releaseTimerInternal(timer); // the fire's reference
}

void cancelTimer(ZelDispatchTimerImpl *timer, void *context, ZelDispatchFunction cancelHandler) {
    long removed;
    {
        std::lock_guard lock(timer->mutex);
        if (timer->cancelled)
            return;
        timer->cancelled = true;
        ++timer->generation;
        timer->cancelHandler = cancelHandler;
        timer->cancelContext = context;
        removed = unscheduleLocked(timer);
        timer->internalReferences.fetch_sub(removed, std::memory_order_acq_rel);
        queueCancelHandlerIfDueLocked(timer);
    }
}

// Runs a synchronous item and wakes the waiting caller.
struct SyncWaiter {
    ZelDispatchFunction function;
    void *context;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;

    static void run(void *argument) {
        auto *waiter = static_cast<SyncWaiter *>(argument);
        waiter->function(waiter->context);
        std::lock_guard lock(waiter->mutex);
        waiter->done = true;
        // Notified under the lock: the waiter's stack frame may go as soon as the lock is released.
        waiter->wake.notify_one();
    }
};

struct GroupItem {
    ZelDispatchGroupImpl *group;
    WorkItem item;
    static void run(void *argument) {
        auto *groupItem = static_cast<GroupItem *>(argument);
        groupItem->item.function(groupItem->item.context);
        ZelDispatchGroup_leave(groupItem->group);
        ZelDispatchGroup_release(groupItem->group);
        delete groupItem;
    }
};

} // namespace

extern "C" {

// --- Queues ---

ZelDispatchQueue ZelDispatchQueue_createSerial(const char *label, ZelDispatchQueueAttribute attribute) {
    noteCaller();
    auto *q = new ZelDispatchQueueImpl;
    q->kind = QueueKind::Serial;
    q->label = label ? label : "";
    q->attribute = attribute;
    return q;
}

ZelDispatchQueue ZelDispatch_getGlobalQueue(void) {
    noteCaller();
    return globalQueue();
}

ZelDispatchQueue ZelDispatch_getMainQueue(void) {
    noteCaller();
    return mainQueue();
}

void ZelDispatchQueue_retain(ZelDispatchQueue queue) {
    noteCaller();
    if (!queue) {
        ZEL_DISPATCH_LOG("Error: queue is NULL.");
        return;
    }
    retainSerial(queue);
}

void ZelDispatchQueue_release(ZelDispatchQueue queue) {
    noteCaller();
    if (!queue) {
        ZEL_DISPATCH_LOG("Error: queue is NULL.");
        return;
    }
    releaseSerial(queue, __func__, __LINE__);
}

const char *ZelDispatchQueue_getLabel(ZelDispatchQueue queue) {
    noteCaller();
    if (!queue) {
        ZEL_DISPATCH_LOG("Error: queue is NULL.");
        return "";
    }
    return queue->label.c_str();
}

void ZelDispatch_async_f(ZelDispatchQueue queue, void *context, ZelDispatchFunction fn) {
    noteCaller();
    if (!queue || !fn) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; the work is ignored.", queue ? "function" : "queue");
        return;
    }
    enqueue(queue, {fn, context});
}

void ZelDispatch_sync_f(ZelDispatchQueue queue, void *context, ZelDispatchFunction fn) {
    noteCaller();
    if (!queue || !fn) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; the work is ignored.", queue ? "function" : "queue");
        return;
    }
    if (ZelDispatch_isCurrentQueue(queue)) {
        fn(context);
        return;
    }
    if (queue->kind == QueueKind::Global) {
        // Concurrent: nothing orders it behind other work, so it runs on the caller's thread, which waits anyway.
        CurrentQueueScope scope(queue);
        fn(context);
        return;
    }
    SyncWaiter waiter{fn, context, {}, {}, false};
    enqueue(queue, {SyncWaiter::run, &waiter});
    std::unique_lock lock(waiter.mutex);
    waiter.wake.wait(lock, [&] { return waiter.done; });
}

void ZelDispatch_after_f(double seconds, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn) {
    noteCaller();
    if (!queue || !fn) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; the work is ignored.", queue ? "function" : "queue");
        return;
    }
    if (!(seconds > 0)) { // also NaN
        enqueue(queue, {fn, context});
        return;
    }
    retainSerial(queue); // until the item is on the queue
    TimerEntry entry;
    entry.queue = queue;
    entry.item = {fn, context};
    TimerThread *tt = timerThread();
    std::lock_guard lock(tt->mutex);
    scheduleLocked(tt, Clock::now() + toDuration(seconds), entry);
}

bool ZelDispatch_isCurrentQueue(ZelDispatchQueue queue) {
    noteCaller();
    if (!queue)
        return false;
    if (queue->kind == QueueKind::Main)
        return ZelDispatch_isMainThread();
    return currentQueue == queue;
}

void ZelDispatch_setMainThread(void) { mainThreadTid.store(currentTid(), std::memory_order_release); }

bool ZelDispatch_isMainThread(void) {
    noteCaller();
    return mainThreadTid.load(std::memory_order_acquire) == currentTid();
}

bool ZelDispatch_drainMainQueue(void) {
    noteCaller();
    if (!ZelDispatch_isMainThread()) {
        ZEL_DISPATCH_LOG("Error: the main queue can only be drained on the main thread.");
        return false;
    }
    ZelDispatchQueueImpl *q = mainQueue();
    // Only what is pending now runs; taken one at a time so that a nested drain inside an item keeps the order.
    size_t pending;
    {
        std::lock_guard lock(q->mutex);
        pending = q->items.size();
    }
    bool ranSomething = false;
    for (size_t i = 0; i < pending; ++i) {
        WorkItem item;
        {
            std::lock_guard lock(q->mutex);
            if (q->items.empty())
                break;
            item = q->items.front();
            q->items.pop_front();
            if (q->items.empty())
                clearMainFd(q);
        }
        item.function(item.context);
        ranSomething = true;
    }
    return ranSomething;
}

int ZelDispatch_getMainQueueFd(void) {
    noteCaller();
    return mainQueue()->eventFd;
}

// --- Semaphores ---

ZelDispatchSemaphore ZelDispatchSemaphore_create(long value) {
    noteCaller();
    if (value < 0) {
        ZEL_DISPATCH_LOG("Error: a semaphore can't start below zero (%ld).", value);
        return nullptr;
    }
    auto *semaphore = new ZelDispatchSemaphoreImpl;
    semaphore->value = value;
    return semaphore;
}

void ZelDispatchSemaphore_retain(ZelDispatchSemaphore semaphore) {
    if (!semaphore) {
        ZEL_DISPATCH_LOG("Error: semaphore is NULL.");
        return;
    }
    semaphore->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelDispatchSemaphore_release(ZelDispatchSemaphore semaphore) {
    if (!semaphore) {
        ZEL_DISPATCH_LOG("Error: semaphore is NULL.");
        return;
    }
    if (dropReference(semaphore->references, __func__, __LINE__))
        delete semaphore;
}

bool ZelDispatchSemaphore_wait(ZelDispatchSemaphore semaphore, double timeoutSeconds) {
    if (!semaphore) {
        ZEL_DISPATCH_LOG("Error: semaphore is NULL.");
        return false;
    }
    std::unique_lock lock(semaphore->mutex);
    auto available = [&] { return semaphore->value > 0; };
    if (timeoutSeconds < 0) {
        semaphore->wake.wait(lock, available);
    } else if (timeoutSeconds == 0 || timeoutSeconds != timeoutSeconds) {
        if (!available())
            return false;
    } else if (!semaphore->wake.wait_until(lock, Clock::now() + toDuration(timeoutSeconds), available)) {
        return false;
    }
    --semaphore->value;
    return true;
}

void ZelDispatchSemaphore_signal(ZelDispatchSemaphore semaphore) {
    if (!semaphore) {
        ZEL_DISPATCH_LOG("Error: semaphore is NULL.");
        return;
    }
    std::lock_guard lock(semaphore->mutex);
    ++semaphore->value;
    semaphore->wake.notify_one();
}

// --- Groups ---

ZelDispatchGroup ZelDispatchGroup_create(void) {
    noteCaller();
    return new ZelDispatchGroupImpl;
}

void ZelDispatchGroup_retain(ZelDispatchGroup group) {
    if (!group) {
        ZEL_DISPATCH_LOG("Error: group is NULL.");
        return;
    }
    group->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelDispatchGroup_release(ZelDispatchGroup group) {
    if (!group) {
        ZEL_DISPATCH_LOG("Error: group is NULL.");
        return;
    }
    if (!dropReference(group->references, __func__, __LINE__))
        return;
    // Notifications still waiting for a group nobody can leave any more never run; drop their queue references.
    for (auto &notification : group->notifications)
        releaseSerial(notification.queue, __func__, __LINE__);
    delete group;
}

void ZelDispatchGroup_enter(ZelDispatchGroup group) {
    if (!group) {
        ZEL_DISPATCH_LOG("Error: group is NULL.");
        return;
    }
    std::lock_guard lock(group->mutex);
    ++group->count;
}

void ZelDispatchGroup_leave(ZelDispatchGroup group) {
    if (!group) {
        ZEL_DISPATCH_LOG("Error: group is NULL.");
        return;
    }
    std::vector<ZelDispatchGroupImpl::Notification> due;
    {
        std::lock_guard lock(group->mutex);
        if (group->count <= 0) {
            ZEL_DISPATCH_LOG("Error: leave without a matching enter; ignored.");
            return;
        }
        if (--group->count > 0)
            return;
        due.swap(group->notifications);
        group->wake.notify_all();
    }
    for (auto &notification : due) {
        enqueue(notification.queue, notification.item);
        releaseSerial(notification.queue, __func__, __LINE__);
    }
}

bool ZelDispatchGroup_wait(ZelDispatchGroup group, double timeoutSeconds) {
    if (!group) {
        ZEL_DISPATCH_LOG("Error: group is NULL.");
        return false;
    }
    std::unique_lock lock(group->mutex);
    auto empty = [&] { return group->count == 0; };
    if (timeoutSeconds < 0) {
        group->wake.wait(lock, empty);
        return true;
    }
    if (timeoutSeconds == 0 || timeoutSeconds != timeoutSeconds)
        return empty();
    return group->wake.wait_until(lock, Clock::now() + toDuration(timeoutSeconds), empty);
}

void ZelDispatchGroup_notify_f(ZelDispatchGroup group, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn) {
    noteCaller();
    if (!group || !queue || !fn) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; the notification is ignored.",
                         !group ? "group" : (!queue ? "queue" : "function"));
        return;
    }
    {
        std::lock_guard lock(group->mutex);
        if (group->count > 0) {
            retainSerial(queue);
            group->notifications.push_back({queue, {fn, context}});
            return;
        }
    }
    enqueue(queue, {fn, context});
}

void ZelDispatchGroup_async_f(ZelDispatchGroup group, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn) {
    noteCaller();
    if (!group || !queue || !fn) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; the work is ignored.", !group ? "group" : (!queue ? "queue" : "function"));
        return;
    }
    ZelDispatchGroup_enter(group);
    ZelDispatchGroup_retain(group);
    enqueue(queue, {GroupItem::run, new GroupItem{group, {fn, context}}});
}

// --- Timers ---

ZelDispatchTimer ZelDispatchTimer_create(ZelDispatchQueue queue, void *context, ZelDispatchFunction handler) {
    noteCaller();
    if (!queue || !handler) {
        ZEL_DISPATCH_LOG("Error: %s is NULL; no timer made.", queue ? "handler" : "queue");
        return nullptr;
    }
    auto *timer = new ZelDispatchTimerImpl;
    retainSerial(queue);
    timer->queue = queue;
    timer->context = context;
    timer->handler = handler;
    return timer;
}

void ZelDispatchTimer_retain(ZelDispatchTimer timer) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    timer->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelDispatchTimer_release(ZelDispatchTimer timer) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    if (!dropReference(timer->references, __func__, __LINE__))
        return;
    // Nobody can cancel it any more, so a timer released while armed stops here instead of firing forever.
    cancelTimer(timer, nullptr, nullptr);
    releaseTimerInternal(timer);
}

void ZelDispatchTimer_setTimer(ZelDispatchTimer timer, double startSeconds, double intervalSeconds) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    std::lock_guard lock(timer->mutex);
    if (timer->cancelled)
        return;
    ++timer->generation;
    long removed = unscheduleLocked(timer);
    timer->internalReferences.fetch_sub(removed, std::memory_order_acq_rel);
    timer->firedWhileSuspended = false;
    timer->intervalSeconds = intervalSeconds > 0 ? intervalSeconds : 0;
    scheduleFireLocked(timer, Clock::now() + toDuration(startSeconds > 0 ? startSeconds : 0));
}

void ZelDispatchTimer_resume(ZelDispatchTimer timer) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    std::lock_guard lock(timer->mutex);
    if (timer->suspendCount <= 0) {
        ZEL_DISPATCH_LOG("Error: resume of a timer that isn't suspended; ignored.");
        return;
    }
    if (--timer->suspendCount > 0 || timer->cancelled)
        return;
    if (timer->firedWhileSuspended) {
        timer->firedWhileSuspended = false;
        queueHandlerLocked(timer);
        if (timer->intervalSeconds > 0)
            scheduleFireLocked(timer, Clock::now() + toDuration(timer->intervalSeconds));
    }
}

void ZelDispatchTimer_suspend(ZelDispatchTimer timer) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    std::lock_guard lock(timer->mutex);
    ++timer->suspendCount;
}

void ZelDispatchTimer_cancel(ZelDispatchTimer timer, void *context, ZelDispatchFunction cancelHandler) {
    if (!timer) {
        ZEL_DISPATCH_LOG("Error: timer is NULL.");
        return;
    }
    cancelTimer(timer, context, cancelHandler);
}

} // extern "C"
