/*
 * Drives a frame callback from its own thread at the main display's refresh rate, which is read
 * once through XRandR when the link is made and falls back to 60 Hz. The thread sleeps on a
 * condition variable until each deadline, copies the callback and context under the mutex, and
 * calls back without holding it, so setOutputCallback can swap them between frames. Stop and
 * release set flags under that mutex and wake the thread. From inside the link's own callback they
 * cannot join, so release leaves the thread to detach and free the link once its loop ends.
 */
#include "platform/displaylink/ZelDisplayLink.h"

#include "platform/heap/ZelLog.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace {

constexpr int32_t nanosecondsPerSecond = 1000000000;

int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened to 64 bits before scaling, so the product does not overflow.
    return static_cast<int64_t>(ts.tv_sec) * nanosecondsPerSecond + ts.tv_nsec;
}

/// Should the server go while the rate is read, the calls fail and the rate is unknown: Xlib then marks the connection
/// dead instead of ending the process from this thread under the others.
void keepProcessOnConnectionLost(Display *, void *) {}

// The rate of the primary output's mode (else the first connected output's), or 0 when the server reports none.
double queryRandrRate() {
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        return 0;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 0;
    XSetIOErrorExitHandler(dpy, keepProcessOnConnectionLost, nullptr);
    double rate = 0;
    int eventBase, errorBase;
    if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
        Window root = DefaultRootWindow(dpy);
        if (XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root)) {
            RROutput primary = XRRGetOutputPrimary(dpy, root);
            // Pass 0 looks only at the primary output and pass 1 at every output; both loops stop
            // at the first nonzero rate. With no primary set, pass 0 matches nothing.
            for (int pass = 0; pass < 2 && rate == 0; ++pass)
                for (int i = 0; i < res->noutput && rate == 0; ++i) {
                    if (pass == 0 && res->outputs[i] != primary)
                        continue;
                    XRROutputInfo *output = XRRGetOutputInfo(dpy, res, res->outputs[i]);
                    if (!output)
                        continue;
                    if (output->crtc && output->connection == RR_Connected)
                        if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy, res, output->crtc)) {
                            for (int m = 0; m < res->nmode; ++m) {
                                const XRRModeInfo &mode = res->modes[m];
                                // Refresh rate is dot clock over pixels per frame, for example
                                // 148500000 / (2200 * 1125) = 60. A zero total is skipped to avoid
                                // dividing by zero.
                                if (mode.id == crtc->mode && mode.hTotal && mode.vTotal)
                                    rate = static_cast<double>(mode.dotClock) /
                                           (static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal));
                            }
                            XRRFreeCrtcInfo(crtc);
                        }
                    XRRFreeOutputInfo(output);
                }
            XRRFreeScreenResources(res);
        }
    }
    XCloseDisplay(dpy);
    return rate;
}

} // namespace

struct ZelDisplayLinkImpl {
    std::mutex mutex;
    std::condition_variable wake;
    ZelDisplayLinkOutputCallback callback = nullptr;
    void *context = nullptr;
    int64_t periodNanoseconds = nanosecondsPerSecond / 60;
    double rate = 60;
    std::thread thread;
    // Holds the running thread's id; stop and release compare it with the caller to tell a call
    // from inside the callback.
    std::thread::id threadId;
    bool running = false;
    bool stopRequested = false;
    // Read by run when its loop ends.
    bool releaseRequested = false; // released from its own callback: the thread frees the link

    void run() {
        // The first deadline is now, so the first callback comes at once.
        int64_t next = monotonicNanoseconds();
        for (;;) {
            ZelDisplayLinkOutputCallback cb;
            void *ctx;
            {
                std::unique_lock lock(mutex);
                // Waits on the condition variable (not a plain sleep) so that stop ends the wait at once.
                wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)),
                                [&] { return stopRequested; });
                if (stopRequested)
                    break;
                cb = callback;
                ctx = context;
            }
            int64_t nowNs = monotonicNanoseconds();
            ZelDisplayLinkTime now{nowNs, nanosecondsPerSecond};
            // The output time is the refresh this frame aims at, one period after the current
            // deadline.
            ZelDisplayLinkTime output{next + periodNanoseconds, nanosecondsPerSecond};
            if (cb)
                cb(this, &now, &output, ctx);
            next += periodNanoseconds;
            // After a stall (a slow callback, a suspended process) the link skips the missed refreshes rather
            // than calling back in a burst.
            int64_t after = monotonicNanoseconds();
            // Example with period 16,666,667 ns: next 100,000,000 and after 150,000,000 give
            // 50,000,000 / period = 2, so next moves by 3 periods to 150,000,001, just past now.
            if (next < after)
                next += (after - next) / periodNanoseconds * periodNanoseconds + periodNanoseconds;
        }
        bool freeSelf;
        {
            std::lock_guard lock(mutex);
            running = false;
            freeSelf = releaseRequested;
        }
        // A thread cannot join itself, and destroying a joinable std::thread ends the process, so
        // it detaches before deleting its own link.
        if (freeSelf) {
            thread.detach();
            delete this;
        }
    }
};

extern "C" double ZelDisplayLink_getMainDisplayRefreshRate(void) {
    double rate = queryRandrRate();
    // Rates below 1, NaN or infinite fall back to 60.
    return rate >= 1 && std::isfinite(rate) ? rate : 60;
}

extern "C" ZelDisplayLink ZelDisplayLink_createForMainDisplay(void) {
    auto *link = new (std::nothrow) ZelDisplayLinkImpl;
    if (!link) {
        ZEL_LOG("Error: Couldn't allocate a display link.");
        return nullptr;
    }
    link->rate = ZelDisplayLink_getMainDisplayRefreshRate();
    // Example: 144 Hz gives llround(1e9 / 144) = 6,944,444 ns.
    link->periodNanoseconds = static_cast<int64_t>(llround(nanosecondsPerSecond / link->rate));
    return link;
}

extern "C" void ZelDisplayLink_setOutputCallback(ZelDisplayLink link, ZelDisplayLinkOutputCallback callback,
                                                 void *context) {
    if (!link)
        return;
    std::lock_guard lock(link->mutex);
    link->callback = callback;
    link->context = context;
}

extern "C" bool ZelDisplayLink_start(ZelDisplayLink link) {
    if (!link)
        return false;
    std::unique_lock lock(link->mutex);
    if (link->running)
        return true;
    // A link stopped from its own callback may still be winding down: its thread must end before a new one starts.
    if (link->thread.joinable()) {
        lock.unlock();
        // Called from the link's own callback after a stop, the old thread is the caller itself:
        // joining would deadlock, so it is detached and finishes its loop alone.
        if (link->thread.get_id() != std::this_thread::get_id())
            link->thread.join();
        else
            link->thread.detach();
        lock.lock();
    }
    link->stopRequested = false;
    // Set before the thread launches, so isRunning reports true at once.
    link->running = true;
    try {
        link->thread = std::thread([link] {
            pthread_setname_np(pthread_self(), "ZelDisplayLink");
            link->run();
        });
        link->threadId = link->thread.get_id();
    } catch (const std::system_error &e) {
        link->running = false;
        ZEL_LOG("Error: Couldn't start the display link's thread: %s", e.what());
        return false;
    }
    return true;
}

extern "C" void ZelDisplayLink_stop(ZelDisplayLink link) {
    if (!link)
        return;
    {
        std::lock_guard lock(link->mutex);
        link->stopRequested = true;
    }
    link->wake.notify_all();
    // Called from the callback, joining would wait on itself; the flag alone ends the loop.
    if (std::this_thread::get_id() == link->threadId)
        return; // the thread ends once the running callback returns
    if (link->thread.joinable())
        link->thread.join();
}

extern "C" bool ZelDisplayLink_isRunning(ZelDisplayLink link) {
    if (!link)
        return false;
    std::lock_guard lock(link->mutex);
    // running stays true until the loop exits, so a pending stop already reads as not running.
    return link->running && !link->stopRequested;
}

extern "C" void ZelDisplayLink_release(ZelDisplayLink link) {
    if (!link)
        return;
    // Called from the callback, the link cannot be deleted under the running frame; run frees it
    // after the callback returns, and the caller must not touch it again.
    if (std::this_thread::get_id() == link->threadId && link->thread.joinable()) {
        std::lock_guard lock(link->mutex);
        link->stopRequested = true;
        link->releaseRequested = true;
        return;
    }
    ZelDisplayLink_stop(link);
    delete link;
}

extern "C" ZelDisplayLinkTime ZelDisplayLink_getNominalOutputVideoRefreshPeriod(ZelDisplayLink link) {
    if (!link)
        return ZelDisplayLinkTime{0, 0};
    // A whole rate gives an exact fraction, for example 60 gives 1/60. Otherwise the rounded
    // period is used, for example 59.94 gives 16,683,350/1,000,000,000.
    double whole = std::round(link->rate);
    if (std::fabs(link->rate - whole) < 1e-6)
        return ZelDisplayLinkTime{1, static_cast<int32_t>(whole)};
    return ZelDisplayLinkTime{link->periodNanoseconds, nanosecondsPerSecond};
}

extern "C" ZelDisplayLinkTime ZelDisplayLink_getOutputVideoLatency(ZelDisplayLink link) {
    if (!link)
        return ZelDisplayLinkTime{0, 0};
    // Latency is reported as one refresh period.
    return ZelDisplayLinkTime{link->periodNanoseconds, nanosecondsPerSecond};
}
