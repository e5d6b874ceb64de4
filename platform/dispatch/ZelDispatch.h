// Dispatch queues: serial queues (each with its own thread, made when the first work arrives), one global
// concurrent pool that grows when its threads block, the main queue (served by the event loop on the main thread),
// semaphores, groups and timers.
//
// Threads: every function may be called from any thread.
// Ownership: objects made by a *_create function start with one reference, owned by the caller; *_retain and
// *_release count references, and the object is freed at the last release (a queue only once its pending work has
// run). The global and main queues are never freed; retaining or releasing them does nothing.
// Work items are plain function + context pairs at this boundary; C++ callers use the lambda helpers at the end.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelDispatchQueueImpl *ZelDispatchQueue;
typedef struct ZelDispatchSemaphoreImpl *ZelDispatchSemaphore;
typedef struct ZelDispatchGroupImpl *ZelDispatchGroup;
typedef struct ZelDispatchTimerImpl *ZelDispatchTimer;
typedef void (*ZelDispatchFunction)(void *context);

/// Waits without limit when given as a timeout.
#define ZEL_DISPATCH_FOREVER (-1.0)

typedef enum {
    ZelDispatchQueueAttribute_Default = 0,
    /// Work that a user waits on (window drawing): its thread runs at a raised priority where the system allows.
    ZelDispatchQueueAttribute_Interactive = 1,
} ZelDispatchQueueAttribute;

// --- Queues -------------------------------------------------------------------------------------------------------

/// A new serial queue: work runs one item at a time, in submission order, on the queue's own thread. The label is
/// copied (NULL gives ""); it names the thread too (cut to the system's limit).
ZelDispatchQueue ZelDispatchQueue_createSerial(const char *label, ZelDispatchQueueAttribute attribute);
/// The global concurrent queue: work starts in submission order on a pool of threads that grows when all of its
/// threads are busy, so a blocked item never starves the others.
ZelDispatchQueue ZelDispatch_getGlobalQueue(void);
/// The main queue: work runs on the main thread, inside ZelDispatch_drainMainQueue (called by the event loop).
ZelDispatchQueue ZelDispatch_getMainQueue(void);

void ZelDispatchQueue_retain(ZelDispatchQueue queue);
void ZelDispatchQueue_release(ZelDispatchQueue queue);
/// Borrowed: valid while the queue lives.
const char *ZelDispatchQueue_getLabel(ZelDispatchQueue queue);

/// Runs fn(context) on the queue later; returns at once. A NULL queue or function is logged and ignored.
void ZelDispatch_async_f(ZelDispatchQueue queue, void *context, ZelDispatchFunction fn);
/// Runs fn(context) on the queue and returns after it has run. Called from work already running on that same
/// serial queue (or on the main thread for the main queue), it runs fn at once, inline, instead of deadlocking.
/// On the global queue fn runs on the calling thread (nothing orders it behind other work there).
void ZelDispatch_sync_f(ZelDispatchQueue queue, void *context, ZelDispatchFunction fn);
/// Runs fn(context) on the queue after `seconds` (<= 0: as soon as possible).
void ZelDispatch_after_f(double seconds, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn);
/// True when the calling code runs as work of `queue` (for the main queue: on the main thread).
bool ZelDispatch_isCurrentQueue(ZelDispatchQueue queue);

/// The main thread is the thread that first called any dispatch function unless this sets it; the runtime entry
/// sets it at load time.
void ZelDispatch_setMainThread(void);
bool ZelDispatch_isMainThread(void);
/// Runs the main queue's pending work (work submitted while it runs waits for the next call). Main thread only;
/// elsewhere it logs and returns false. Returns true when it ran something.
bool ZelDispatch_drainMainQueue(void);
/// A file descriptor that polls readable while the main queue has pending work; the event loop waits on it.
int ZelDispatch_getMainQueueFd(void);

// --- Semaphores ---------------------------------------------------------------------------------------------------

/// A value below zero is logged and gives NULL.
ZelDispatchSemaphore ZelDispatchSemaphore_create(long value);
void ZelDispatchSemaphore_retain(ZelDispatchSemaphore semaphore);
void ZelDispatchSemaphore_release(ZelDispatchSemaphore semaphore);
/// Takes one unit, waiting up to `timeoutSeconds` (0: try without waiting; ZEL_DISPATCH_FOREVER: no limit).
/// Returns true when a unit was taken, false on timeout.
bool ZelDispatchSemaphore_wait(ZelDispatchSemaphore semaphore, double timeoutSeconds);
void ZelDispatchSemaphore_signal(ZelDispatchSemaphore semaphore);

// --- Groups -------------------------------------------------------------------------------------------------------

ZelDispatchGroup ZelDispatchGroup_create(void);
void ZelDispatchGroup_retain(ZelDispatchGroup group);
void ZelDispatchGroup_release(ZelDispatchGroup group);
void ZelDispatchGroup_enter(ZelDispatchGroup group);
/// A leave without a matching enter is logged and ignored.
void ZelDispatchGroup_leave(ZelDispatchGroup group);
/// Waits until every enter has been left. Returns true when that happened, false on timeout.
bool ZelDispatchGroup_wait(ZelDispatchGroup group, double timeoutSeconds);
/// Runs fn(context) on `queue` once the group is empty (at once if it is empty now).
void ZelDispatchGroup_notify_f(ZelDispatchGroup group, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn);
/// Enters the group, runs fn(context) on the queue, leaves the group.
void ZelDispatchGroup_async_f(ZelDispatchGroup group, ZelDispatchQueue queue, void *context, ZelDispatchFunction fn);

// --- Timers -------------------------------------------------------------------------------------------------------

/// A timer whose handler runs on `queue`, never two runs at once (fires that come while it runs merge into one more
/// run). It starts suspended and unscheduled. NULL queue or handler: logged, NULL.
ZelDispatchTimer ZelDispatchTimer_create(ZelDispatchQueue queue, void *context, ZelDispatchFunction handler);
void ZelDispatchTimer_retain(ZelDispatchTimer timer);
/// The last release cancels the timer (without a cancel handler) if it wasn't cancelled yet.
void ZelDispatchTimer_release(ZelDispatchTimer timer);
/// First fire after `startSeconds`, then every `intervalSeconds` (<= 0: once). Re-arming replaces the schedule.
void ZelDispatchTimer_setTimer(ZelDispatchTimer timer, double startSeconds, double intervalSeconds);
/// Suspends and resumes count: each suspend needs one resume. A fire while suspended runs the handler on resume.
void ZelDispatchTimer_resume(ZelDispatchTimer timer);
void ZelDispatchTimer_suspend(ZelDispatchTimer timer);
/// Stops the timer for good; the handler never starts again. When `cancelHandler` is not NULL it runs on the
/// timer's queue after the last handler run has finished.
void ZelDispatchTimer_cancel(ZelDispatchTimer timer, void *context, ZelDispatchFunction cancelHandler);

#ifdef __cplusplus
}

#include <functional>
#include <utility>

// C++ helpers: the lambda is moved to the heap and freed after it has run.
namespace ZelDispatchDetail {
template <typename F> void run(void *context) {
    auto *f = static_cast<F *>(context);
    (*f)();
    delete f;
}
} // namespace ZelDispatchDetail

template <typename F> inline void ZelDispatch_async(ZelDispatchQueue queue, F &&f) {
    using Fn = std::decay_t<F>;
    ZelDispatch_async_f(queue, new Fn(std::forward<F>(f)), ZelDispatchDetail::run<Fn>);
}
template <typename F> inline void ZelDispatch_sync(ZelDispatchQueue queue, F &&f) {
    // Synchronous: the lambda lives on the caller's stack.
    ZelDispatch_sync_f(queue, &f, [](void *c) { (*static_cast<std::remove_reference_t<F> *>(c))(); });
}
template <typename F> inline void ZelDispatch_after(double seconds, ZelDispatchQueue queue, F &&f) {
    using Fn = std::decay_t<F>;
    ZelDispatch_after_f(seconds, queue, new Fn(std::forward<F>(f)), ZelDispatchDetail::run<Fn>);
}
template <typename F> inline void ZelDispatchGroup_async(ZelDispatchGroup group, ZelDispatchQueue queue, F &&f) {
    using Fn = std::decay_t<F>;
    ZelDispatchGroup_async_f(group, queue, new Fn(std::forward<F>(f)), ZelDispatchDetail::run<Fn>);
}
#endif
