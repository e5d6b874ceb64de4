// Whether a window manager runs on an X display, for tests that need one (or start openbox when there is none).
// Xlib only; include it after GoogleTest, whose headers Xlib's macros (None, Bool ...) would rewrite.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zeltest {

/// The window that the WINDOW property `name` of `window` names, or 0.
inline Window windowProperty(Display *display, Window window, const char *name) {
    Window result = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && items == 1)
            result = *reinterpret_cast<Window *>(data);
        XFree(data);
    }
    return result;
}

/// Whether a window manager runs on the display: the root names its check window, and the check window (still
/// there, not left behind by a manager that was killed) names itself.
inline bool hasWindowManager(Display *display) {
    Window check = windowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    return check && windowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

} // namespace zeltest
