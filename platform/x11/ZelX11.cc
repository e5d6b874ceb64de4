// libZelX11: opening the display, serving its connection on the main thread, routing events to handlers.
#include "platform/x11/ZelX11.h"

#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelFailureEnd.h"
#include "platform/heap/ZelLog.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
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
    /// The connection to the server was found broken.
    std::atomic<bool> lost{false};
    /// The XCB connection under the display, which Mesa's EGL sends on directly; NULL when it can't be reached.
    xcb_connection_t *xcbConnection = nullptr;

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

/// The connection is lost: marked so, and the process's end begun (once; the message is logged by the end).
void beginEndOnLoss(State &s) {
    s.lost.store(true);
    ZelFailureEnd_begin("Error: Lost the connection to the X server; the program ends.");
}

/// From the loss on, nothing may enter the connection again: Xlib's buffer is emptied and never drained any more (a
/// request that doesn't fit comes back NULL and its caller writes through it), and Mesa's EGL and GL take replies
/// that never come for ones that did. The process ends from the loss (ZelFailureEnd), and the thread that found it
/// is held here for good. Xlib calls this holding the display's user lock (as XLockDisplay does): every other
/// thread's next Xlib call on that display waits behind it, so the loss closes the display to all threads at once.
/// Any connection of the process comes here (they all go to the server of DISPLAY).
int endOnConnectionLost(Display *) {
    beginEndOnLoss(state());
    ZelFailureEnd_holdThread();
}

/// The faults that a call already inside the connection may meet when the server goes under it (Mesa takes a reply
/// that never came): once the connection is known lost, the faulting thread is held and the end goes on. Any other
/// fault is the previous handler's, or ends the process as it would have.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previousFaultActions[std::size(faultSignals)];

void onFault(int signalNumber, siginfo_t *info, void *context) {
    State &s = state();
    if (s.lost.load() || (s.xcbConnection && xcb_connection_has_error(s.xcbConnection))) {
        beginEndOnLoss(s);
        ZelFailureEnd_holdThread();
    }
    for (size_t i = 0; i < std::size(faultSignals); ++i) {
        if (faultSignals[i] != signalNumber)
            continue;
        const struct sigaction &previous = previousFaultActions[i];
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signalNumber);
            return;
        }
    }
    // Delivered with the default action once this handler returns (the signal is blocked while it runs).
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void holdFaultsOnLostConnection() {
    struct sigaction action {};
    action.sa_sigaction = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (size_t i = 0; i < std::size(faultSignals); ++i)
        if (sigaction(faultSignals[i], &action, &previousFaultActions[i]) != 0)
            ZEL_LOG("Warning: Couldn't watch signal %d for faults on a lost X connection: %s", faultSignals[i],
                    strerror(errno));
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
    // The end needs no thread made, lock taken or memory allocated once the loss comes (it may come in a fault).
    ZelFailureEnd_prepare();
    XSetIOErrorHandler(endOnConnectionLost);
    s.xcbConnection = xcbConnectionOf(display);
    holdFaultsOnLostConnection();
    s.display = display;
    if (!ZelEventLoop_addSource(ConnectionNumber(display), handleEvents, hasPending, nullptr))
        ZEL_LOG("Error: Couldn't serve the X display's events on the main thread.");
}

/// Waits until no handler matching `isCalling` runs on another thread. Called with the lock held.
template <typename Predicate> void waitForHandler(State &s, std::unique_lock<std::mutex> &lock, Predicate isCalling) {
    s.handlerReturned.wait(lock,
                           [&] { return !s.calling || s.callingThread == std::this_thread::get_id() || !isCalling(); });
}

} // namespace

extern "C" {

void ZelX11_endProcessOnConnectionLost(struct _XDisplay *display) {
    if (!display)
        return;
    ZelFailureEnd_prepare();
    XSetIOErrorHandler(endOnConnectionLost);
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

void ZelX11_holdIfConnectionLost(void) {
    State &s = state();
    bool lost = s.lost.load();
    // Mesa's EGL reads and writes the connection itself: the loss may be known there before Xlib has seen it.
    if (!lost && s.xcbConnection && xcb_connection_has_error(s.xcbConnection)) {
        beginEndOnLoss(s);
        lost = true;
    }
    if (!lost)
        return;
    // Taking the display's user lock closes it to the other threads, as Xlib's own finding of the loss does; should a
    // thread hold it already (held there), this one waits for ever behind it, which is as good.
    if (s.display)
        XLockDisplay(s.display);
    ZelFailureEnd_holdThread();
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
    if (!display)
        return;
    ZelX11_holdIfConnectionLost();
    XFlush(display);
}

} // extern "C"
