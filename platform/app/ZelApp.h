// The application: bringing it up, running work on the main thread, its name, where its frameworks are, the
// composition's working directory and the callbacks that run when the composition is finalised. The menu model is in
// platform/app/ZelMenu.h.
//
// Threads: every function may be called from any thread.
// The main thread is the one that serves the event loop (ZelEventLoop_processEvent); work sent to it runs only
// there, in order.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Brings up the application before its first window, mouse or screen work; later calls do nothing more. `isGui`
/// is true for window and mouse work (and for a start as an application), false for screen queries; once any call
/// passed true the application counts as one with windows.
void ZelApp_init(bool isGui);

/// Runs function(context) on the main thread and returns after it has run. On the main thread it runs at once,
/// without waiting for the event loop. A NULL function is logged and ignored.
void ZelApp_executeOnMainThread_f(void *context, void (*function)(void *context));

/// The application's name, UTF-8: the bundle's name when the executable is in <name>.app/Contents/MacOS, else the
/// executable's file name. Allocated with malloc; the caller frees it.
char *ZelApp_getName(void);

/// The folder that holds Zel.framework, or "" when there is none. Never NULL; not freed.
const char *ZelGetFrameworkPath(void);
/// The folder that holds ZelRunner.framework (the bundle's Frameworks folder), or "" when there is none. Never
/// NULL; not freed.
const char *ZelGetRunnerFrameworkPath(void);

/// The working directory of the calling thread's composition (or of the process's composition), an absolute path.
/// Borrowed: the caller reads it and does not free it.
char *ZelGetWorkingDirectory(void);

/// `callback` runs once when the composition is finalised (with the GL context still usable). Any thread; NULL is
/// ignored. Without a composition runtime in the process the callback can never run, which is logged.
void ZelAddCompositionFiniCallback(void (*callback)(void));

/// Work that must be finished on the main thread before the process may end (a window that is closing, a movie
/// that is being saved) holds the end back from ZelApp_holdExit until its ZelApp_releaseExit. Any thread.
void ZelApp_holdExit(void);
void ZelApp_releaseExit(void);
/// Called by `main` on the main thread once the composition has stopped: serves the event loop until every hold has
/// been released, so that no window draws and no movie is written any more when `main` returns.
void ZelApp_finishBeforeExit(void);
/// True once the composition has been asked to stop (its windows then close without fading out). Any thread.
bool ZelApp_isStopping(void);
/// The application menu's Quit: asks the composition to stop, as a stop request on the control channel does, and
/// returns at once (the process ends when the stop has run, with status 0). Without a composition in the process it
/// logs a warning. Any thread.
void ZelApp_terminate(void);

/// The window that new windows are ordered just behind; there is no splash window here, so always NULL.
extern void *ZelApp_splashWindow;
/// Duration in seconds of a window's fade-in and fade-out.
extern double ZelApp_windowFadeSeconds;
/// Width in points of a new graphics window; also the reference width of text sized in scene units.
extern int ZelGraphicsWindowDefaultWidth;

#ifdef __cplusplus
}

#include <type_traits>

/// Runs the callable on the main thread and returns after it has run (at once when called on the main thread).
/// The callable lives on the caller's stack for the call, so it may capture by reference.
template <typename F> inline void ZelApp_executeOnMainThread(F &&block) {
    using Fn = std::remove_reference_t<F>;
    ZelApp_executeOnMainThread_f(const_cast<void *>(static_cast<const void *>(&block)),
                                 [](void *context) { (*static_cast<Fn *>(context))(); });
}
#endif
