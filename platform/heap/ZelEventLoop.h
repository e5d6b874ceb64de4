// The main thread's event loop: it serves the dispatch main queue, the event sources that platform layers register
// (the X11 connection), and the termination signals.
//
// Threads: ZelEventLoop_processEvent runs on the main thread only; the other functions may be called from any thread.
// Signals: SIGINT and SIGTERM only write a byte into a self-pipe; the loop reads it on the main thread and asks the
// runtime state to stop the composition cleanly (when there is none, the process ends as the signal would end it).
// A failure that the program can't run on after (the X server gone) ends the process without a stop
// (platform/heap/ZelFailureEnd.h).
#pragma once

#include "platform/dispatch/ZelDispatch.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Installs the SIGINT and SIGTERM handlers. Calling it again does nothing more.
void ZelEventLoop_installSignalHandlers(void);
/// There are no sleep notifications to follow on this platform; writes a debug line that says so.
void ZelEventLoop_installSleepHandlers(void);
/// There is no App Nap on this platform; writes a debug line that says so.
void ZelEventLoop_disableAppNap(void);

/// Serves the main thread once: waits until the main queue, a registered source or a signal has something, at most
/// 50 ms (so the caller can test whether the composition stopped between calls), then runs what is pending and
/// returns. `mode` 0 is the only mode; other values are treated as 0. Never spins: with nothing to do it sleeps in
/// poll. Called off the main thread it logs an error and returns.
void ZelEventLoop_processEvent(int mode);

/// The attribute with which the graphics layer makes its serial draw queue.
ZelDispatchQueueAttribute ZelEventLoop_getDispatchInteractiveAttribute(void);

/// An event source served by ZelEventLoop_processEvent on the main thread (the X11 layer registers its connection).
/// `handle` runs on the main thread when `fd` is readable, or when `hasPending` (may be NULL) returns true before
/// the loop would wait (events already read into a client-side buffer make no fd readable). The loop holds no lock
/// while it calls either, so they may add or remove sources. Returns an id (> 0) for ZelEventLoop_removeSource, or 0
/// (logged) when `fd` is negative or `handle` is NULL.
typedef void (*ZelEventLoopSourceHandler)(void *context);
typedef bool (*ZelEventLoopSourcePending)(void *context);
int ZelEventLoop_addSource(int fd, ZelEventLoopSourceHandler handle, ZelEventLoopSourcePending hasPending,
                           void *context);
/// After it returns the source's functions are not called again by a later pass (a pass already running on the main
/// thread may still be inside one when called from another thread). An unknown id is ignored.
void ZelEventLoop_removeSource(int sourceId);

/// Makes a waiting ZelEventLoop_processEvent return soon. Any thread; async-signal-safe.
void ZelEventLoop_wake(void);

#ifdef __cplusplus
}
#endif
