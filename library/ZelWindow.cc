#include "library/ZelWindow.h"

#include "library/ZelGraphicsWindow.h"
#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelCompositionState.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

const char *ZelWindow__moduleDetails = "{ \"title\" : \"ZelWindow\", \"dependencies\" : [ \"AppKit.framework\", "
                                       "\"ZelGraphicsWindow\", \"ZelWindowTextInternal\" ] }";

namespace {

/// Windows that exist, each with the number of its latest fade, so that a fade step queued before its window went
/// (or before a newer fade began) finds that out. Main thread only.
std::map<ZelGraphicsWindow *, uint64_t> &liveWindows() {
    static auto *windows = new std::map<ZelGraphicsWindow *, uint64_t>;
    return *windows;
}

constexpr double fadeStepSeconds = 1.0 / 60;

struct Fade {
    ZelGraphicsWindow *window;
    uint64_t generation;
    double from, to, start, duration;
    std::function<void()> completion;
};

void fadeStep(Fade *fade) {
    auto found = liveWindows().find(fade->window);
    if (found == liveWindows().end()) {
        delete fade;
        return;
    }
    if (found->second != fade->generation) {
        // A newer fade took over the alpha; what waited for this one happens now.
        if (fade->completion)
            fade->completion();
        delete fade;
        return;
    }
    // A fade under way when the program begins to stop ends at once.
    bool whole = fade->duration <= 0 || ZelApp_isStopping();
    double progress = whole ? 1 : (ZelLogGetTime() - fade->start) / fade->duration;
    progress = std::clamp(progress, 0.0, 1.0);
    fade->window->setAlpha(fade->from + (fade->to - fade->from) * progress);
    if (progress < 1) {
        ZelDispatch_after(fadeStepSeconds, ZelDispatch_getMainQueue(), [fade] { fadeStep(fade); });
        return;
    }
    if (fade->completion)
        fade->completion();
    delete fade;
}

/// Main thread: animates the window's alpha to `to` over the fade time, then runs the completion there.
void animateAlpha(ZelGraphicsWindow *window, double to, std::function<void()> completion) {
    uint64_t generation = ++liveWindows()[window];
    auto *fade = new Fade{
        window, generation, window->alpha(), to, ZelLogGetTime(), ZelApp_windowFadeSeconds, std::move(completion)};
    fadeStep(fade);
}

/// The calls that wait for the main thread cannot run there: the main queue would wait on itself.
bool refuseOnMainThread(const char *function) {
    if (!ZelDispatch_isMainThread())
        return false;
    ZEL_LOG("Error: %s waits for the main thread, so it can't be called on the main thread; nothing was done.",
            function);
    return true;
}

ZelGraphicsWindow *windowOf(ZelWindowOpenGl window, const char *function) {
    if (!window)
        ZEL_LOG("Error: %s was given no window.", function);
    return static_cast<ZelGraphicsWindow *>(window);
}

} // namespace

extern "C" {

ZelWindowOpenGl ZelWindowOpenGl_make(ZelWindowOpenGlInitCallback initCallback,
                                     ZelWindowOpenGlUpdateBackingCallback updateBackingCallback,
                                     ZelWindowOpenGlResizeCallback resizeCallback,
                                     ZelWindowOpenGlDrawCallback drawCallback, void *userData) {
    if (refuseOnMainThread(__func__))
        return nullptr;
    ZelCompositionState *state = zelCopyCompositionStateFromThreadLocalStorage();
    ZelGraphicsWindow *made = nullptr;
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
        if (state)
            zelAddCompositionStateToThreadLocalStorage(state);
        ZelApp_init(true);
        auto *window = new ZelGraphicsWindow;
        if (window->initWithCallbacks(initCallback, updateBackingCallback, resizeCallback, drawCallback, userData)) {
            liveWindows()[window] = 0;
            window->compositionUid = zelGetCompositionUniqueIdentifier(state);
            window->setAlpha(0);
            // There is no splash window to order behind on this platform (ZelApp_splashWindow is always NULL).
            window->orderFrontAndMakeKey();
            animateAlpha(window, 1, [] {});
            made = window;
        } else {
            delete window;
        }
        if (state)
            zelRemoveCompositionStateFromThreadLocalStorage();
    });
    if (state)
        zelFreeCompositionState(state);
    if (!made)
        return nullptr;
    ZelRegisterF(made, ZelWindowOpenGl_destroy, "library/ZelWindow", __LINE__, "ZelWindowOpenGl_make", "window");
    return made;
}

void ZelWindowOpenGl_destroy(void *window) {
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    ZelApp_executeOnMainThread([w] {
        liveWindows().erase(w);
        delete w;
    });
}

void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, ZelWindowOpenGlUpdatedWindowTrigger updatedWindow) {
    if (ZelGraphicsWindow *w = windowOf(window, __func__))
        w->enableUpdatedWindowTrigger(updatedWindow);
}

void ZelWindowOpenGl_enableTriggers_deprecated(ZelWindowOpenGl window, ZelWindowOpenGlShowedWindowTrigger showedWindow,
                                               ZelWindowOpenGlRequestedFrameTrigger requestedFrame) {
    if (ZelGraphicsWindow *w = windowOf(window, __func__))
        w->enableShowedWindowTrigger(showedWindow, requestedFrame);
}

void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window) {
    if (ZelGraphicsWindow *w = windowOf(window, __func__))
        w->disableTriggers();
}

void ZelWindowOpenGl_redraw(ZelWindowOpenGl window) {
    if (ZelGraphicsWindow *w = windowOf(window, __func__))
        w->draw();
}

void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties) {
    ZelGraphicsWindow *w = windowOf(window, __func__);
    if (!w || refuseOnMainThread(__func__))
        return;
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] { w->setProperties(properties); });
}

void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height) {
    ZelGraphicsWindow *w = windowOf(window, __func__);
    if (!w)
        return;
    // Held until the queued change has run.
    ZelRetain(w);
    ZelDispatch_async(ZelDispatch_getMainQueue(), [w, width, height] {
        w->setAspectRatio(width, height);
        ZelRelease(w);
    });
}

void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window) {
    ZelGraphicsWindow *w = windowOf(window, __func__);
    if (!w)
        return;
    ZelRetain(w);
    ZelDispatch_async(ZelDispatch_getMainQueue(), [w] {
        w->unlockAspectRatio();
        ZelRelease(w);
    });
}

void ZelWindowOpenGl_close(ZelWindowOpenGl window, void *completionContext, ZelWindowOpenGlCompletion completion) {
    ZelGraphicsWindow *w = windowOf(window, __func__);
    if (!w || refuseOnMainThread(__func__))
        return;
    // Given back once the window has closed.
    ZelRetain(w);
    // The process does not end before the window has closed: until then its draw thread may be in a frame.
    ZelApp_holdExit();
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
        auto finish = [w, completionContext, completion] {
            w->close();
            ZelRelease(w);
            if (completion)
                completion(completionContext);
            ZelApp_releaseExit();
        };
        // A stopping program closes its windows at once.
        if (w->isFullScreen() || ZelApp_isStopping())
            finish();
        else
            animateAlpha(w, 0, finish);
    });
}

} // extern "C"
