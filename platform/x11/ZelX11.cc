// libZelX11: opening the display, serving its connection on the main thread, routing events to handlers.
#include "platform/x11/ZelX11.h"

#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelLog.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

/// At most this many events are handled per pass, so that a flood of events cannot starve the main queue; the rest
/// are found pending on the next pass.
constexpr int eventsPerPass = 256;

struct Handler {
    ZelX11EventHandler function;
    void *context;
};

struct State {
    std::once_flag opened;
    Display *display = nullptr;
    /// Why there is no display, when there is none; without DISPLAY that is only a warning: a program may draw
    /// nothing on screen.
    std::string problem;
    bool problemIsWarning = false;
    int randrEventBase = -1;
    int xinputOpcode = -1;
    /// The event loop's source for the connection; 0 once it is removed.
    std::atomic<int> sourceId{0};
    /// The connection to the server was found broken.
    std::atomic<bool> lost{false};
    /// The XCB connection under the display, which Mesa's EGL sends on directly; NULL when it can't be reached.
    xcb_connection_t *xcbConnection = nullptr;
    /// When each call that hangs on a lost connection began (steady clock), for the calls running now.
    std::mutex hangingCallsMutex;
    std::multiset<std::chrono::steady_clock::time_point> hangingCalls;

    // Guards the registries and the record of the handler running now.
    std::mutex mutex;
    std::condition_variable handlerReturned;
    std::unordered_map<unsigned long, Handler> windowHandlers;
    std::map<int, Handler> randrHandlers;
    int nextRandrId = 1;
    bool randrSelected = false;
    // The handler being called, so that unregistering from another thread can wait for it.
    bool calling = false;
    unsigned long callingWindow = 0;
    int callingRandrId = 0;
    std::thread::id callingThread;
};

State &state() {
    // Never destroyed: handlers may be removed by exit handlers after static destructors ran.
    static State *s = new State;
    return *s;
}

bool hasPending(void *) {
    // Flushes what the main thread asked of the server before the loop sleeps, and reads without blocking.
    return XEventsQueued(state().display, QueuedAfterFlush) > 0;
}

/// The window that an event concerns, or 0.
unsigned long eventWindow(State &s, XEvent *event) {
    if (event->type != GenericEvent)
        return event->xany.window;
    if (event->xcookie.extension != s.xinputOpcode || !event->xcookie.data)
        return 0;
    switch (event->xcookie.evtype) {
    case XI_KeyPress:
    case XI_KeyRelease:
    case XI_ButtonPress:
    case XI_ButtonRelease:
    case XI_Motion:
    case XI_Enter:
    case XI_Leave:
    case XI_FocusIn:
    case XI_FocusOut:
    case XI_TouchBegin:
    case XI_TouchUpdate:
    case XI_TouchEnd:
        // Device, crossing and touch events share the layout up to their event window.
        return static_cast<XIDeviceEvent *>(event->xcookie.data)->event;
    default:
        return 0;
    }
}

/// Calls a handler with no lock held, recording it so that unregistering from another thread waits for it.
void call(State &s, const Handler &handler, unsigned long window, int randrId, XEvent *event) {
    {
        std::lock_guard lock(s.mutex);
        s.calling = true;
        s.callingWindow = window;
        s.callingRandrId = randrId;
        s.callingThread = std::this_thread::get_id();
    }
    handler.function(event, handler.context);
    {
        std::lock_guard lock(s.mutex);
        s.calling = false;
        s.callingWindow = 0;
        s.callingRandrId = 0;
    }
    s.handlerReturned.notify_all();
}

void dispatch(State &s, XEvent *event) {
    bool isRandr = s.randrEventBase >= 0 && (event->type == s.randrEventBase + RRScreenChangeNotify ||
                                             event->type == s.randrEventBase + RRNotify);
    if (isRandr) {
        XRRUpdateConfiguration(event);
        // Handlers are looked up one at a time, so one removed by an earlier handler is not called.
        int id = 0;
        for (;;) {
            Handler handler{};
            {
                std::lock_guard lock(s.mutex);
                auto next = s.randrHandlers.upper_bound(id);
                if (next == s.randrHandlers.end())
                    break;
                id = next->first;
                handler = next->second;
            }
            call(s, handler, 0, id, event);
        }
        return;
    }

    unsigned long window = eventWindow(s, event);
    if (!window)
        return;
    Handler handler{};
    {
        std::lock_guard lock(s.mutex);
        auto found = s.windowHandlers.find(window);
        if (found == s.windowHandlers.end())
            return;
        handler = found->second;
    }
    call(s, handler, window, 0, event);
}

void handleEvents(void *) {
    State &s = state();
    for (int handled = 0; handled < eventsPerPass && XPending(s.display) > 0; ++handled) {
        XEvent event;
        XNextEvent(s.display, &event);
        bool hasData = event.type == GenericEvent && XGetEventData(s.display, &event.xcookie);
        dispatch(s, &event);
        if (hasData)
            XFreeEventData(s.display, &event.xcookie);
    }
}

/// Protocol errors (a request about a window that went away ...) are the outside world's failures: Xlib's default
/// would end the process, so they are logged and the program goes on.
int logProtocolError(Display *display, XErrorEvent *error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    ZEL_LOG("Error: The X server refused request %d.%d for 0x%lx: %s", error->request_code, error->minor_code,
            error->resourceid, text);
    return 0;
}

/// After the loss: a call that hangs on a lost connection and still runs a second later will never return, and its
/// thread holds what the stop needs (the GL context's lock): the event loop is told that the failure is stuck.
void watchCallsThatHang(State &s) {
    using namespace std::chrono;
    const auto lostAt = steady_clock::now();
    try {
        std::thread([&s, lostAt] {
            // The stop normally ends the process well within this time; the watch is needed only when it can't.
            for (int i = 0; i < 200; ++i) {
                {
                    std::lock_guard lock(s.hangingCallsMutex);
                    if (!s.hangingCalls.empty() && steady_clock::now() - std::max(*s.hangingCalls.begin(), lostAt) >=
                                                       seconds(1)) {
                        ZelEventLoop_failureIsStuck();
                        return;
                    }
                }
                std::this_thread::sleep_for(milliseconds(100));
            }
        }).detach();
    } catch (const std::system_error &error) {
        ZEL_LOG("Warning: Couldn't watch the calls stuck on the lost X connection: %s", error.what());
    }
}

/// Xlib calls this on the thread that found the connection broken, for any connection of the process (they all go to
/// the server of DISPLAY). Xlib's default would end the process from that thread while the composition's threads
/// still draw; the program is stopped from the main thread instead, as a stop request stops it.
int stopOnConnectionLost(Display *) {
    State &s = state();
    if (s.lost.exchange(true))
        return 0;
    ZEL_LOG("Error: Lost the connection to the X server; the program ends.");
    // The dead connection's socket stays readable; nothing more is to be read from it.
    if (int sourceId = s.sourceId.exchange(0))
        ZelEventLoop_removeSource(sourceId);
    ZelEventLoop_stopAfterFailure();
    watchCallsThatHang(s);
    return 0;
}

/// The XCB connection under `display`. libX11-xcb, which has the accessor, comes with Mesa's EGL on X11 but has no
/// development files here, so it is looked up at run time; NULL when it isn't there.
xcb_connection_t *xcbConnectionOf(Display *display) {
    using GetConnection = xcb_connection_t *(*)(Display *);
    void *library = dlopen("libX11-xcb.so.1", RTLD_LAZY);
    auto get = library ? reinterpret_cast<GetConnection>(dlsym(library, "XGetXCBConnection")) : nullptr;
    if (!get) {
        if (ZelIsDebugEnabled())
            ZEL_LOG("libX11-xcb can't be reached; a lost X server shows only through Xlib.");
        return nullptr;
    }
    // The library stays loaded: its accessor is all that is needed, and Mesa holds it anyway.
    return get(display);
}

/// Instead of ending the process, Xlib marks the connection dead: later calls on it return without any I/O, so the
/// threads that still draw or close windows while the program stops find their calls failing, not the process gone.
/// Xlib (1.8) locks the display for the exit it expects (XLockDisplay) and never unlocks it when this returns: every
/// other thread's next call would wait for ever. The lock is given back here, on the thread that holds it.
void keepProcessOnConnectionLost(Display *display, void *) { XUnlockDisplay(display); }

void open(State &s) {
    const char *name = getenv("DISPLAY");
    if (!name || !*name) {
        s.problem = "DISPLAY is not set; there is no X display for windows or screens.";
        s.problemIsWarning = true;
        return;
    }
    // Must precede every other Xlib call: windows draw and change properties from their own threads.
    if (!XInitThreads()) {
        s.problem = "Couldn't initialise Xlib for threads.";
        return;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        s.problem = std::string("Couldn't open X display \"") + name + "\".";
        return;
    }

    int errorBase = 0;
    if (!XRRQueryExtension(display, &s.randrEventBase, &errorBase))
        s.randrEventBase = -1;
    int event = 0, error = 0;
    if (XQueryExtension(display, "XInputExtension", &s.xinputOpcode, &event, &error)) {
        int major = 2, minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success)
            s.xinputOpcode = -1;
    } else {
        s.xinputOpcode = -1;
    }

    XSetErrorHandler(logProtocolError);
    XSetIOErrorHandler(stopOnConnectionLost);
    XSetIOErrorExitHandler(display, keepProcessOnConnectionLost, nullptr);
    s.xcbConnection = xcbConnectionOf(display);
    s.display = display;
    int sourceId = ZelEventLoop_addSource(ConnectionNumber(display), handleEvents, hasPending, nullptr);
    if (!sourceId)
        ZEL_LOG("Error: Couldn't serve the X display's events on the main thread.");
    s.sourceId = sourceId;
}

/// Waits until no handler matching `isCalling` runs on another thread. Called with the lock held.
template <typename Predicate> void waitForHandler(State &s, std::unique_lock<std::mutex> &lock, Predicate isCalling) {
    s.handlerReturned.wait(lock,
                           [&] { return !s.calling || s.callingThread == std::this_thread::get_id() || !isCalling(); });
}

} // namespace

extern "C" {

void ZelX11_keepProcessOnConnectionLost(struct _XDisplay *display) {
    if (display)
        XSetIOErrorExitHandler(display, keepProcessOnConnectionLost, nullptr);
}

struct _XDisplay *ZelX11_getDisplay(void) {
    State &s = state();
    std::call_once(s.opened, [&] {
        open(s);
        if (!s.display)
            ZEL_LOG("%s%s", s.problemIsWarning ? "Warning: " : "Error: ", s.problem.c_str());
    });
    return s.display;
}

struct _XDisplay *ZelX11_openDisplay(const char **problem) {
    State &s = state();
    std::call_once(s.opened, [&] { open(s); });
    if (problem)
        *problem = s.display ? nullptr : s.problem.c_str();
    return s.display;
}

void ZelX11_beginCallThatHangsWhenLost(void) {
    State &s = state();
    std::lock_guard lock(s.hangingCallsMutex);
    s.hangingCalls.insert(std::chrono::steady_clock::now());
}

void ZelX11_endCallThatHangsWhenLost(void) {
    // Which call ended doesn't matter: taking the oldest start away only makes the watch wait longer.
    State &s = state();
    std::lock_guard lock(s.hangingCallsMutex);
    if (!s.hangingCalls.empty())
        s.hangingCalls.erase(s.hangingCalls.begin());
}

bool ZelX11_isConnectionLost(void) {
    State &s = state();
    if (s.lost.load())
        return true;
    // Mesa's EGL reads and writes the connection itself: the loss may be known there before Xlib has seen it.
    if (s.xcbConnection && xcb_connection_has_error(s.xcbConnection)) {
        stopOnConnectionLost(s.display);
        return true;
    }
    return false;
}

bool ZelX11_addWindowHandler(unsigned long window, ZelX11EventHandler handler, void *context) {
    if (!window || !handler) {
        ZEL_LOG("Error: An X event handler needs a window and a function (window 0x%lx).", window);
        return false;
    }
    if (!ZelX11_getDisplay()) {
        ZEL_LOG("Error: There is no X display to take events of window 0x%lx from.", window);
        return false;
    }
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.windowHandlers[window] = Handler{handler, context};
    return true;
}

void ZelX11_removeWindowHandler(unsigned long window) {
    State &s = state();
    std::unique_lock lock(s.mutex);
    s.windowHandlers.erase(window);
    waitForHandler(s, lock, [&] { return s.callingWindow == window; });
}

int ZelX11_addRandrHandler(ZelX11EventHandler handler, void *context) {
    if (!handler) {
        ZEL_LOG("Error: A RandR event handler needs a function.");
        return 0;
    }
    Display *display = ZelX11_getDisplay();
    State &s = state();
    if (!display || s.randrEventBase < 0) {
        ZEL_LOG("Error: There is no X display with RandR to take screen changes from.");
        return 0;
    }
    bool select = false;
    int id;
    {
        std::lock_guard lock(s.mutex);
        id = s.nextRandrId++;
        s.randrHandlers[id] = Handler{handler, context};
        select = !s.randrSelected;
        s.randrSelected = true;
    }
    if (select) {
        XRRSelectInput(display, DefaultRootWindow(display),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                           RROutputPropertyNotifyMask);
        XFlush(display);
    }
    return id;
}

void ZelX11_removeRandrHandler(int handlerId) {
    State &s = state();
    std::unique_lock lock(s.mutex);
    s.randrHandlers.erase(handlerId);
    waitForHandler(s, lock, [&] { return s.callingRandrId == handlerId; });
}

int ZelX11_getRandrEventBase(void) {
    ZelX11_getDisplay();
    return state().randrEventBase;
}

void ZelX11_flush(void) {
    Display *display = ZelX11_getDisplay();
    if (display && !ZelX11_isConnectionLost())
        XFlush(display);
}

} // extern "C"
