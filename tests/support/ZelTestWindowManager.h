// Whether a window manager runs on an X display, for tests that need one (or start openbox when there is none), and
// the window properties that it reads and writes.
// Xlib only; include it after GoogleTest, whose headers Xlib's macros (None, Bool ...) would rewrite.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace zeltest {

/// The 32-bit values of the property `name` of `window` (the first `most` of them) when it has type `type`, else
/// none.
inline std::vector<long> propertyValues(Display *display, Window window, const char *name, Atom type, long most = 64) {
    std::vector<long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, type, &actualType,
                           &format, &items, &after, &data) == Success &&
        data) {
        if (actualType == type && format == 32)
            values.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + items);
        XFree(data);
    }
    return values;
}

/// The window that the WINDOW property `name` of `window` names, or 0.
inline Window windowProperty(Display *display, Window window, const char *name) {
    std::vector<long> values = propertyValues(display, window, name, XA_WINDOW, 1);
    return values.size() == 1 ? static_cast<Window>(values[0]) : 0;
}

/// Whether a window manager runs on the display: the root names its check window, and the check window (still
/// there, not left behind by a manager that was killed) names itself.
inline bool hasWindowManager(Display *display) {
    Window check = windowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    return check && windowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

/// Whether a window manager runs on the display and manages the windows shown there, waiting up to `timeoutMs` for
/// one that is starting. A manager names itself (see hasWindowManager) before it serves its first request, and a
/// window asked to be shown in between may wait until some later request wakes the manager (openbox reads it during
/// its start-up and then sleeps on it): a small window is shown as a probe, a new one each few seconds (which is such
/// a request), until one is on the screen. The probes are gone when this returns.
inline bool windowManagerServes(Display *display, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    auto viewable = [&](Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    };
    while (steady_clock::now() < deadline) {
        if (!hasWindowManager(display)) {
            std::this_thread::sleep_for(milliseconds(50));
            continue;
        }
        Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XMapWindow(display, probe);
        XFlush(display);
        const auto probeDeadline = std::min(deadline, steady_clock::now() + seconds(3));
        bool shown = false;
        while (!(shown = viewable(probe)) && steady_clock::now() < probeDeadline)
            std::this_thread::sleep_for(milliseconds(20));
        XDestroyWindow(display, probe);
        XSync(display, False);
        if (shown)
            return true;
    }
    return false;
}

} // namespace zeltest
