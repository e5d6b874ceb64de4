// ZelWindow: the plain-function interface through which node classes open, drive and close graphics windows.
//
// A ZelWindowOpenGl is the graphics window object itself (library/ZelGraphicsWindow), registered with the heap by
// ZelWindowOpenGl_make and returned unretained: the caller takes the first reference. The last release destroys the
// window on the main thread. The same pointer is the window's ZelWindowReference.
//
// Threads: make, setProperties and close put their work on the main queue and wait for it, so they are called from
// worker threads (node code); called on the main thread they would wait on themselves, so there they log an error
// and do nothing (make returns NULL). setAspectRatio and unlockAspectRatio queue their work on the main queue and
// return at once (two calls from one thread apply in the order called). enableTriggers, disableTriggers and redraw
// run on the caller's thread. The main thread must keep serving its event loop (ZelEventLoop_processEvent).
// Callbacks: the init callback runs on the main thread while the window is made; the backing, resize and draw
// callbacks run on the window's draw thread, one frame at a time, and never after ZelWindowOpenGl_close's
// completion has started. Triggers run on the main thread (on the caller's thread from the enable calls), never
// after ZelWindowOpenGl_disableTriggers has returned.
#pragma once

#include "platform/glpool/ZelGlPool.h"
#include "type/ZelReal.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelListTypes.h"
// The console text window's functions (ZelWindowText_make ...) belong to the same interface.
#if __has_include("library/ZelWindowTextInternal.h")
#include "library/ZelWindowTextInternal.h"
#endif

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelWindow__moduleDetails;

/// A graphics window: the ZelGraphicsWindow object.
typedef void *ZelWindowOpenGl;

/// Called once, on the main thread, while the window's layer is made.
typedef void (*ZelWindowOpenGlInitCallback)(void *userData, float backingScaleFactor);
/// Called on the draw thread when the backing scale factor changes.
typedef void (*ZelWindowOpenGlUpdateBackingCallback)(void *userData, float backingScaleFactor);
/// Called on the draw thread with the size in pixels that the next frames must have.
typedef void (*ZelWindowOpenGlResizeCallback)(void *userData, unsigned int pixelsWide, unsigned int pixelsHigh);
/// Called on the draw thread; returns the frame to show (a pooled surface that the window gives back to the pool
/// when the next frame replaces it, after marking its hand-over) or NULL to show nothing new.
typedef ZelIoSurface (*ZelWindowOpenGlDrawCallback)(void *userData);

typedef void (*ZelWindowOpenGlUpdatedWindowTrigger)(ZelRenderedLayers renderedLayers);
typedef void (*ZelWindowOpenGlShowedWindowTrigger)(ZelWindowReference window);
typedef void (*ZelWindowOpenGlRequestedFrameTrigger)(ZelReal frameTime);

/// Runs on the main thread once a close has finished; `context` is the caller's.
typedef void (*ZelWindowOpenGlCompletion)(void *context);

/// Makes, shows and fades in a graphics window; the callbacks and `userData` go to its layer unchanged (userData is
/// never owned). Returns the registered handle (unretained), or NULL (logged) on the main thread or when no window
/// can be made.
ZelWindowOpenGl ZelWindowOpenGl_make(ZelWindowOpenGlInitCallback initCallback,
                                     ZelWindowOpenGlUpdateBackingCallback updateBackingCallback,
                                     ZelWindowOpenGlResizeCallback resizeCallback,
                                     ZelWindowOpenGlDrawCallback drawCallback, void *userData);
/// Stores the trigger, fires it once at once on the caller's thread, starts the layer's display refresh.
void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, ZelWindowOpenGlUpdatedWindowTrigger updatedWindow);
void ZelWindowOpenGl_enableTriggers_deprecated(ZelWindowOpenGl window, ZelWindowOpenGlShowedWindowTrigger showedWindow,
                                               ZelWindowOpenGlRequestedFrameTrigger requestedFrame);
/// Stops the display refresh and forgets all three triggers; none of them is called after this returns.
void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window);
/// Asks for a new frame and returns at once (requests are throttled while one is pending).
void ZelWindowOpenGl_redraw(ZelWindowOpenGl window);
/// Applies the properties in list order; the list is neither retained nor released. NULL list does nothing.
void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties);
/// Locks the content aspect ratio to width ÷ height (each at least 5).
void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height);
void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window);
/// Fades the window out and closes it; returns once the fade has started. When the window has closed (no frame will
/// run again), `completion(completionContext)` runs on the main thread (NULL completion: nothing runs). The handle
/// stays valid until its owner's last release.
void ZelWindowOpenGl_close(ZelWindowOpenGl window, void *completionContext, ZelWindowOpenGlCompletion completion);

/// The heap's destructor of a window registration; nobody calls it directly.
void ZelWindowOpenGl_destroy(void *window);

#ifdef __cplusplus
}

#include "platform/dispatch/ZelDispatch.h"

#include <utility>

/// C++: close with a callable as the completion block (moved to the heap, run once on the main thread).
template <typename F> inline void ZelWindowOpenGl_close(ZelWindowOpenGl window, F &&completion) {
    using Fn = std::decay_t<F>;
    // A close that is refused (no window, or a call on the main thread) runs no completion: none is made for it,
    // since nothing would free it.
    if (!window || ZelDispatch_isMainThread()) {
        ZelWindowOpenGl_close(window, nullptr, nullptr);
        return;
    }
    ZelWindowOpenGl_close(window, new Fn(std::forward<F>(completion)), [](void *context) {
        auto *f = static_cast<Fn *>(context);
        (*f)();
        delete f;
    });
}
#endif
