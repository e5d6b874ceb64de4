/*
 * Drives per-frame callbacks from a display link on the main display. ZelDisplayRefresh_make
 * allocates the state and registers it with freeDisplayRefresh, which disables a still-running
 * link before freeing. enableTriggers stores one or two callbacks, then creates and starts the
 * link. On each frame displayLinkCallback runs on the link's thread and passes the callbacks the
 * seconds since the first frame it saw. disableTriggers sets the stop flag and releases the link,
 * so no callback starts after it returns.
 */
#include "library/ZelDisplayRefresh.h"

#include "platform/displaylink/ZelDisplayLink.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

const char *ZelDisplayRefresh__moduleDetails =
    "{ \"title\" : \"ZelDisplayRefresh\", \"dependencies\" : [ \"ApplicationServices.framework\", "
    "\"CoreVideo.framework\" ] }";

struct ZelDisplayRefreshInternal {
    void (*trigger)(ZelReal);
    void (*contextTrigger)(void *, ZelReal);
    void *context;
    // Set only by make and never reset, so after a disable and a re-enable the seconds keep
    // counting from the first frame after make.
    bool firstFramePending;
    int64_t firstVideoTime;
    ZelDisplayLink displayLink;
    // Written on the caller's thread and read on the link's thread, hence atomic.
    std::atomic<bool> stopRequested;
};

namespace {

void freeDisplayRefresh(void *p) {
    auto *refresh = static_cast<ZelDisplayRefreshInternal *>(p);
    // A holder that forgot to disable must not leave a thread calling into freed memory.
    if (refresh->displayLink)
        ZelDisplayRefresh_disableTriggers(refresh);
    // The object was built by placement new in malloc'd memory, so it is destroyed by hand and
    // then handed back to free.
    refresh->~ZelDisplayRefreshInternal();
    free(refresh);
}

void displayLinkCallback(ZelDisplayLink link, const ZelDisplayLinkTime *, const ZelDisplayLinkTime *outputTime,
                         void *context) {
    auto *refresh = static_cast<ZelDisplayRefreshInternal *>(context);
    // The first frame sets the base time, so its triggers get 0 seconds.
    if (refresh->firstFramePending) {
        refresh->firstVideoTime = outputTime->videoTime;
        refresh->firstFramePending = false;
    }
    if (refresh->stopRequested.load()) {
        ZelDisplayLink_stop(link);
        return;
    }
    // With a base of 1000, a videoTime of 1600 and a scale of 600, the triggers get 1.0 seconds.
    double seconds = static_cast<double>(outputTime->videoTime - refresh->firstVideoTime) /
                     static_cast<double>(outputTime->videoTimeScale);
    if (refresh->trigger)
        refresh->trigger(seconds);
    if (refresh->contextTrigger)
        refresh->contextTrigger(refresh->context, seconds);
}

} // namespace

extern "C" ZelDisplayRefresh ZelDisplayRefresh_make(void *context) {
    void *memory = malloc(sizeof(ZelDisplayRefreshInternal));
    if (!memory)
        return nullptr;
    auto *displayRefresh = new (memory) ZelDisplayRefreshInternal{nullptr, nullptr, context, true, 0, nullptr, {false}};
    ZelRegisterF(displayRefresh, freeDisplayRefresh, __FILE__, __LINE__, __func__, "displayRefresh");
    return displayRefresh;
}

extern "C" void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, void (*trigger)(ZelReal),
                                                 void (*contextTrigger)(void *context, ZelReal)) {
    if (!refresh)
        return;
    if (refresh->displayLink) {
        ZEL_LOG("Warning: The display refresh is already enabled; disabling it first.");
        ZelDisplayRefresh_disableTriggers(refresh);
    }
    // Stored before the link starts, so the first frame already sees them; either may be null and
    // is then skipped.
    refresh->trigger = trigger;
    refresh->contextTrigger = contextTrigger;
    ZelDisplayLink link = ZelDisplayLink_createForMainDisplay();
    if (!link) {
        ZEL_LOG("Failed to create CVDisplayLink.");
        return;
    }
    // Cleared before the link runs, so that a flag left by an earlier disable does not stop the
    // new link at its first frame.
    refresh->stopRequested = false;
    refresh->displayLink = link;
    ZelDisplayLink_setOutputCallback(link, displayLinkCallback, refresh);
    if (!ZelDisplayLink_start(link)) {
        ZEL_LOG("Failed to create CVDisplayLink.");
        ZelDisplayLink_release(link);
        refresh->displayLink = nullptr;
        return;
    }
    if (ZelIsDebugEnabled()) {
        ZelDisplayLinkTime p = ZelDisplayLink_getNominalOutputVideoRefreshPeriod(link);
        ZEL_LOG("Refresh: %g Hz (%d/%lld)", (double)p.videoTimeScale / (double)p.videoTime, p.videoTimeScale,
                (long long)p.videoTime);
        ZelDisplayLinkTime l = ZelDisplayLink_getOutputVideoLatency(link);
        if (l.videoTimeScale != 0) {
            // Latency in frames is latency seconds over period seconds: 1/30 s against a 1/60 s
            // period gives 2 frames, and "frame" loses its "s" only within 0.00001 of 1.
            double frames = ((double)l.videoTime / l.videoTimeScale) / ((double)p.videoTime / p.videoTimeScale);
            ZEL_LOG("Latency: %g frame%s (%d/%lld)", frames, fabs(frames - 1) < 0.00001 ? "" : "s", l.videoTimeScale,
                    (long long)l.videoTime);
        } else {
            ZEL_LOG("Latency: unknown");
        }
    }
}

extern "C" void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh) {
    if (!refresh || !refresh->displayLink)
        return;
    ZelDisplayLink link = refresh->displayLink;
    refresh->stopRequested = true;
    // Releasing the link stops it and joins its thread, so a frame in progress finishes and no trigger call starts
    // afterwards. This never waits for a next frame: disabling twice, from a trigger on the link's own thread (the
    // thread then ends when that trigger returns), or while no frame comes, all return.
    ZelDisplayLink_release(link);
    refresh->displayLink = nullptr;
}
