/*
 * Turns X11 pointer events seen by the application's graphics windows into mouse listeners'
 * callbacks in Zel coordinates, and keeps a shared pointer status. Each listener installs
 * monitors, event observers that translate an X event into a ZelMouseEvent carrying the platform's
 * event-type numbers, keep only the types in their bit mask, and pass the event to the fire
 * functions, which check modifier keys and window and convert the position through the convert
 * functions. Movement outside the application's windows comes from a global monitor: a thread on
 * its own X connection that queries the pointer and hands moves to the main queue.
 * ZelMouseStatus_use and ZelMouseStatus_disuse count the users of one shared monitor that keeps
 * the position and button flags which ZelMouse_getStatus reads. A ZelMouse record holds a primary,
 * a second and a global monitor plus click-queue and touch state, all undone by
 * ZelMouse_stopListening.
 */
#include "node/zel.mouse/ZelMouse.h"

#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindow.h"
#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/x11/ZelX11.h"
#include "type/ZelInteraction.h"
#include "type/ZelScreen.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

const char *ZelMouse__moduleDetails =
    "{ \"title\" : \"ZelMouse\", \"dependencies\" : [ \"ZelBoolean\", \"ZelGraphicsView\", \"ZelGraphicsWindow\", "
    "\"ZelModifierKey\", \"ZelMouseButton\", \"ZelPoint2d\", \"ZelWindow\", \"ZelWindowReference\", "
    "\"AppKit.framework\" ] }";

// Shared status: the number of ZelMouseStatus_use calls not yet given back, their monitor, the
// last pointer position in screen coordinates (origin bottom left, y up) and the button flags the
// status monitor sets.
volatile int32_t ZelMouseStatus_useCount = 0;
void *ZelMouseStatus_monitor = nullptr;
double ZelMouseStatus_position[2] = {0, 0};
bool ZelMouseStatus_leftButton = false;
bool ZelMouseStatus_rightButton = false;
bool ZelMouseStatus_middleButton = false;

namespace {

// Event-type numbers carried in ZelMouseEvent::type; a monitor's mask holds bit(type) for each
// type it accepts.
enum : int32_t {
    leftDown = 1,
    leftUp = 2,
    rightDown = 3,
    rightUp = 4,
    moved = 5,
    leftDragged = 6,
    rightDragged = 7,
    scrollWheel = 22,
    otherDown = 25,
    otherUp = 26,
    otherDragged = 27,
    pressure = 34,
};

// type must be 0 to 63; for example bit(scrollWheel) is 1 << 22.
constexpr uint64_t bit(int32_t type) { return uint64_t{1} << type; }

/// Pixels the pointer may move between the presses of one run of clicks.
constexpr int clickSlop = 4;

// A window reference is the graphics window pointer itself.
ZelGraphicsWindow *graphicsWindow(ZelWindowReference window) { return static_cast<ZelGraphicsWindow *>(window); }

/// The primary screen's height in points (X root coordinates count y down from its top).
double primaryScreenHeight() {
    // Without a display this is 0, and flipped y values become -rootY. Example: on a screen 1080
    // high a root y of 100 becomes 980.
    Display *display = ZelX11_getDisplay();
    return display ? DisplayHeight(display, DefaultScreen(display)) : 0;
}

uint64_t modifierFlagsOfState(unsigned int state) {
    uint64_t flags = 0;
    // X modifier masks become the flags ZelModifierKey_doMacEventFlagsMatch compares; Mod1 stands
    // for Option and Mod4 for Command.
    if (state & ShiftMask)
        flags |= ZelModifierKey_ShiftFlag;
    if (state & ControlMask)
        flags |= ZelModifierKey_ControlFlag;
    if (state & Mod1Mask)
        flags |= ZelModifierKey_OptionFlag;
    if (state & Mod4Mask)
        flags |= ZelModifierKey_CommandFlag;
    return flags;
}

/// The pointer now: screen coordinates (origin bottom left, y up), the modifier flags and the X button state.
bool queryPointer(double *screenX, double *screenY, uint64_t *flags, unsigned int *buttons) {
    Display *display = ZelX11_getDisplay();
    if (!display)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // XQueryPointer fails when the pointer is on another screen of the display; then nothing is
    // written.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    if (screenX)
        *screenX = rootX;
    // Flipped with the primary screen's height, so y counts up from the bottom.
    if (screenY)
        *screenY = primaryScreenHeight() - rootY;
    if (flags)
        *flags = modifierFlagsOfState(mask);
    if (buttons)
        *buttons = mask;
    return true;
}

/// A window's content rectangle in screen coordinates (origin bottom left, y up).
ZelRect screenFrameOfWindow(ZelGraphicsWindow *window) {
    ZelRect frame = window->frame();
    // frame.y counts down from the top, so the bottom edge is flipped. Example: a screen 1080 high
    // and a frame at y 100 with height 500 give 480.
    return {frame.x, primaryScreenHeight() - (frame.y + frame.height), frame.width, frame.height};
}

/// The screen that holds the window, in screen coordinates; all zero when there is none.
ZelRect screenFrameOfScreenOf(ZelGraphicsWindow *window) {
    ZelScreen screen = ZelWindowReference_getScreen(window);
    ZelRect rect{};
    // A negative id or an empty size leaves the rectangle all zero; the screen is released either
    // way, balancing the get.
    if (screen.id >= 0 && screen.width > 0 && screen.height > 0)
        rect = {screen.topLeft.x, primaryScreenHeight() - (screen.topLeft.y + static_cast<double>(screen.height)),
                static_cast<double>(screen.width), static_cast<double>(screen.height)};
    ZelScreen_release(screen);
    return rect;
}

bool pointInRect(double x, double y, ZelRect rect) {
    // Half-open: a point on the right or top edge is outside, so two adjoining rectangles cannot
    // both hold it.
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// ---- Monitors: the observers that stand for the platform's event monitors -----------------------------------------

/// Per-monitor memory of the pointer, for deltas and click counts.
struct PointerHistory {
    // Without a previous motion there is no delta, so the first motion reports 0, 0.
    bool haveLast = false;
    int lastRootX = 0, lastRootY = 0;
    unsigned int lastPressButton = 0;
    // X server time in milliseconds, compared with the double-click interval.
    unsigned long lastPressTime = 0;
    int lastPressRootX = 0, lastPressRootY = 0;
    // Length of the current run of presses of lastPressButton; 0 until the first press.
    int32_t clickCount = 0;
};

struct Monitor {
    // Only events whose bit(type) is set here reach the handler.
    uint64_t mask = 0;
    std::function<void(const ZelMouseEvent &, ZelPoint2d screenLocation)> handler;
    // Each monitor keeps its own history, so click runs and deltas of different listeners do not
    // mix.
    PointerHistory history;
};

/// Turns a graphics window's X event into a pointer event; false for events that are none.
bool translate(ZelGraphicsWindow *window, const XEvent *event, PointerHistory &history, ZelMouseEvent *out,
               ZelPoint2d *screenLocation) {
    *out = ZelMouseEvent{};
    // The fire functions compare this with the listener's window.
    out->window = window;
    // The window height turns X's y-down window coordinates into the y-up ones set below.
    double height = window->frame().height;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int state = 0;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent &b = event->xbutton;
        x = b.x, y = b.y, rootX = b.x_root, rootY = b.y_root, state = b.state;
        bool press = event->type == ButtonPress;
        // X numbers the buttons 1 left, 2 middle, 3 right; the middle button is reported with the
        // other-button types.
        switch (b.button) {
        case Button1:
            out->type = press ? leftDown : leftUp;
            break;
        case Button2:
            out->type = press ? otherDown : otherUp;
            break;
        case Button3:
            out->type = press ? rightDown : rightUp;
            break;
        case 4: // wheel up, down, left, right: one line each
        case 5:
        case 6:
        case 7:
            // X sends a press and a release for each wheel step; only the press counts, so one
            // step gives one scroll event.
            if (!press)
                return false;
            out->type = scrollWheel;
            // Button 4 gives deltaY 1 and button 6 deltaX 1; buttons 5 and 7 give -1.
            out->deltaY = b.button == 4 ? 1 : b.button == 5 ? -1 : 0;
            out->deltaX = b.button == 6 ? 1 : b.button == 7 ? -1 : 0;
            break;
        default:
            return false;
        }
        if (out->type != scrollWheel) {
            if (press) {
                // The interval is in seconds and X times in milliseconds: 0.5 s becomes 500.
                double interval = ZelMouseUtility_getDoubleClickInterval() * 1000;
                // A press continues the run only for the same button, within the interval of the
                // previous press and within clickSlop pixels of it. Example: two left presses 300
                // ms and 2 pixels apart with a 500 ms interval give counts 1 and 2; a right press
                // next starts again at 1.
                bool sameRun = history.clickCount > 0 && history.lastPressButton == b.button &&
                               static_cast<double>(b.time - history.lastPressTime) <= interval &&
                               std::abs(rootX - history.lastPressRootX) <= clickSlop &&
                               std::abs(rootY - history.lastPressRootY) <= clickSlop;
                history.clickCount = sameRun ? history.clickCount + 1 : 1;
                history.lastPressButton = b.button;
                history.lastPressTime = b.time;
                history.lastPressRootX = rootX;
                history.lastPressRootY = rootY;
            }
            // A release takes the run's count when the last press was of its button, otherwise 1.
            out->clickCount = history.lastPressButton == b.button ? history.clickCount : 1;
        }
        break;
    }
    case MotionNotify: {
        const XMotionEvent &m = event->xmotion;
        x = m.x, y = m.y, rootX = m.x_root, rootY = m.y_root, state = m.state;
        // With several buttons held, left wins over right and right over middle.
        out->type = (state & Button1Mask)   ? leftDragged
                    : (state & Button3Mask) ? rightDragged
                    : (state & Button2Mask) ? otherDragged
                                            : moved;
        if (history.haveLast) {
            out->deltaX = rootX - history.lastRootX;
            out->deltaY = rootY - history.lastRootY; // as the platform reports deltas: y down
        }
        history.haveLast = true;
        history.lastRootX = rootX;
        history.lastRootY = rootY;
        break;
    }
    default:
        return false;
    }
    out->modifierFlags = modifierFlagsOfState(state);
    out->locationX = x;
    // Example: in a window 600 high, X y 0 (the top) gives 600 and y 599 gives 1; the window
    // conversion later subtracts 1. The screen location below is flipped the same way with the
    // primary screen's height.
    out->locationY = height - y;
    *screenLocation = ZelPoint2d{static_cast<float>(rootX), static_cast<float>(primaryScreenHeight() - rootY)};
    return true;
}

void observeMonitor(ZelGraphicsWindow *window, const XEvent *event, void *context) {
    auto *monitor = static_cast<Monitor *>(context);
    ZelMouseEvent pointerEvent;
    ZelPoint2d screenLocation{};
    // Translation runs before the mask test, so the history also follows events this monitor
    // ignores and its deltas stay continuous.
    if (!translate(window, event, monitor->history, &pointerEvent, &screenLocation))
        return;
    if (!(monitor->mask & bit(pointerEvent.type)))
        return;
    monitor->handler(pointerEvent, screenLocation);
}

Monitor *addMonitor(uint64_t mask, std::function<void(const ZelMouseEvent &, ZelPoint2d)> handler) {
    // An empty mask makes no monitor and returns null, which removeMonitor accepts.
    if (!mask)
        return nullptr;
    auto *monitor = new Monitor{mask, std::move(handler), {}};
    // The observer is keyed by function and context; removeMonitor passes the same pair.
    ZelGraphicsWindow::addEventObserver(observeMonitor, monitor);
    return monitor;
}

void removeMonitor(void *monitor) {
    if (!monitor)
        return;
    ZelGraphicsWindow::removeEventObserver(observeMonitor, monitor);
    // The observer is removed before the delete, as observeMonitor dereferences the monitor it is
    // given.
    delete static_cast<Monitor *>(monitor);
}

} // namespace

// ---- The global monitor: XInput2 raw motion on the root window, on a connection of its own -----------------------

struct ZelMouseGlobalMonitor {
    Display *display = nullptr;
    // The read end is polled by the thread alongside the X connection; a byte written to the other
    // end by removeGlobalMonitor stops it.
    int pipe[2] = {-1, -1};
    std::thread thread;
    // Called on the main queue, not on the monitor's thread.
    std::function<void(const ZelMouseEvent &, ZelPoint2d)> handler;
    std::atomic<bool> serverGone{false}; ///< the connection can't even be closed then
};

namespace {

ZelMouseGlobalMonitor *addGlobalMonitor(std::function<void(const ZelMouseEvent &, ZelPoint2d)> handler) {
    const char *name = getenv("DISPLAY");
    // Without a DISPLAY variable no global monitor is made and nothing is logged.
    if (!name || !*name)
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    ZelX11_endProcessOnConnectionLost(display);
    if (!display) {
        ZEL_LOG("Warning: Couldn't watch the pointer outside the application's windows: the X display can't be "
                "opened.");
        return nullptr;
    }
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2; // raw events reach non-grabbing clients from 2.1
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        ZEL_LOG("Warning: Couldn't watch the pointer outside the application's windows: the X server has no "
                "XInput2.");
        XCloseDisplay(display);
        return nullptr;
    }
    // Raw motion is selected on the root window for every master device, so pointer movement
    // anywhere wakes this connection.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Flushed so the selection reaches the server before the thread starts polling.
    XFlush(display);
    auto *monitor = new ZelMouseGlobalMonitor;
    monitor->display = display;
    monitor->handler = std::move(handler);
    // On a pipe failure the connection and the record are undone before returning null.
    if (::pipe(monitor->pipe) != 0) {
        ZEL_LOG("Error: Couldn't watch the pointer outside the application's windows: no pipe (%s).", strerror(errno));
        XCloseDisplay(display);
        delete monitor;
        return nullptr;
    }
    // The thread uses the record until removeGlobalMonitor joins it, and the record is freed only
    // after that.
    monitor->thread = std::thread([monitor, opcode] {
        Display *d = monitor->display;
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {monitor->pipe[0], POLLIN, 0}};
        bool haveLast = false;
        int lastX = 0, lastY = 0;
        for (;;) {
            // Raw motion wakes the thread at once; the query every frame's time also sees warps and servers that
            // report no raw motion.
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                // Raw events only wake the loop: their data is fetched and freed, and the position
                // comes from the query below.
                if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode && XGetEventData(d, &e.xcookie))
                    XFreeEventData(d, &e.xcookie);
            }
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int state = 0;
            // Besides the first position, only a changed one is sent.
            if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &state) &&
                (!haveLast || rootX != lastX || rootY != lastY)) {
                haveLast = true;
                lastX = rootX;
                lastY = rootY;
                ZelMouseEvent pointerEvent{};
                pointerEvent.type = moved;
                pointerEvent.modifierFlags = modifierFlagsOfState(state);
                // This connection's own screen height flips y, as a global event has no window.
                double height = DisplayHeight(d, DefaultScreen(d));
                pointerEvent.locationX = rootX;
                pointerEvent.locationY = height - rootY;
                ZelPoint2d screenLocation{static_cast<float>(rootX), static_cast<float>(height - rootY)};
                // Handlers run on the main thread, as the local monitors' do.
                ZelDispatch_async(ZelDispatch_getMainQueue(), [monitor, pointerEvent, screenLocation] {
                    monitor->handler(pointerEvent, screenLocation);
                });
            }
            fds[0].revents = fds[1].revents = 0;
            // The 16 ms timeout bounds the wait between queries when no events arrive; an
            // interrupted poll just loops again.
            if (poll(fds, 2, 16) < 0 && errno != EINTR)
                break;
            // Any byte on the pipe asks the thread to stop.
            if (fds[1].revents)
                break;
            // Xlib would end the process on reading from a connection the server has closed: stop quietly first.
            char byte = 0;
            // A peek that returns 0 means the server closed the connection in an orderly way.
            if ((fds[0].revents & (POLLHUP | POLLERR)) ||
                ((fds[0].revents & POLLIN) && recv(fds[0].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)) {
                monitor->serverGone = true;
                break;
            }
        }
    });
    return monitor;
}

void removeGlobalMonitor(void *pointer) {
    auto *monitor = static_cast<ZelMouseGlobalMonitor *>(pointer);
    if (!monitor)
        return;
    char stop = 1;
    // One byte wakes the poll; the join below then waits for the loop to end.
    if (write(monitor->pipe[1], &stop, 1) != 1)
        ZEL_LOG("Error: Couldn't stop watching the pointer outside the application's windows.");
    monitor->thread.join();
    // When the server is gone the connection is left unclosed.
    if (!monitor->serverGone)
        XCloseDisplay(monitor->display);
    close(monitor->pipe[0]);
    close(monitor->pipe[1]);
    // Blocks it queued on the main queue may still be waiting: they go through the main queue before it is freed.
    ZelDispatch_async(ZelDispatch_getMainQueue(), [monitor] { delete monitor; });
}

} // namespace

// ---- Firing --------------------------------------------------------------------------------------------------------

bool ZelMouse_fireMousePositionIfNeeded(const ZelMouseEvent *event, ZelPoint2d screenLocation,
                                        ZelWindowReference window, ZelModifierKey modifierKey, bool fireRegardless,
                                        bool isGlobal, const ZelMousePointBlock &callback) {
    // A modifier mismatch ends here, before any coordinate work.
    if (!event || !ZelModifierKey_doMacEventFlagsMatch(event->modifierFlags, modifierKey))
        return false;
    bool inside = false;
    ZelPoint2d position{};
    auto *eventWindow = static_cast<ZelGraphicsWindow *>(event->window);
    // Without a listener window the result is in screen coordinates with y flipped back to count
    // down from the top. Example: a screen 1080 high and sy 980 give 100.
    if (!window) {
        double sx = event->locationX, sy = event->locationY;
        if (eventWindow) {
            ZelRect frame = screenFrameOfWindow(eventWindow);
            sx += frame.x;
            sy += frame.y;
            // The event's own window is the topmost of ours at the point.
            inside = pointInRect(sx, sy, frame);
        }
        position = ZelPoint2d{static_cast<float>(sx), static_cast<float>(primaryScreenHeight() - sy)};
    } else {
        ZelGraphicsWindow *target = graphicsWindow(window);
        bool isKey = ZelWindowReference_isFocused(window);
        // Full-screen windows use the screen location, so events from any of the application's
        // windows or from the global monitor count.
        if (target->isFullScreen())
            position = ZelMouse_convertFullScreenToZelCoordinates(screenLocation, window, &inside);
        else if (eventWindow == target)
            position = ZelMouse_convertWindowToZelCoordinates(
                ZelPoint2d{static_cast<float>(event->locationX), static_cast<float>(event->locationY)}, window,
                &inside);
        else if (!eventWindow && (isKey || isGlobal)) {
            // Reached for an event with no window, as the global monitor sends, and only when the
            // target has focus or the listener is global; events of other windows were dropped
            // above.
            ZelRect frame = screenFrameOfWindow(target);
            // The event's location is in screen coordinates here, so the window's origin is
            // subtracted.
            ZelPoint2d local{static_cast<float>(event->locationX - frame.x),
                             static_cast<float>(event->locationY - frame.y)};
            position = ZelMouse_convertWindowToZelCoordinates(local, window, &inside);
        } else
            return false;
        if (!fireRegardless)
            inside = inside && !ZelMouse_isResizing();
    }
    // A position outside is passed on only when fireRegardless is set.
    if (!(inside || fireRegardless))
        return false;
    // A null callback still reports true, so a matching event counts without anything being
    // called.
    if (callback)
        callback(position);
    return true;
}

bool ZelMouse_fireScrollDeltaIfNeeded(const ZelMouseEvent *event, ZelWindowReference window, ZelModifierKey modifierKey,
                                      const ZelMousePointBlock &callback) {
    if (!event || !ZelModifierKey_doMacEventFlagsMatch(event->modifierFlags, modifierKey))
        return false;
    // x is negated and y kept. Example: wheel button 6 gives deltaX 1, so the value is (-1, 0).
    ZelPoint2d value{static_cast<float>(-event->deltaX), static_cast<float>(event->deltaY)};
    // Drops events with no movement in either direction.
    if (!(std::fabs(value.x) >= 0.00001f || std::fabs(value.y) >= 0.00001f))
        return false;
    // With a listener window only events of that very window pass.
    if (window && event->window != window)
        return false;
    if (callback)
        callback(value);
    return true;
}

void ZelMouse_fireMouseClickIfNeeded(ZelMouse mouse, const ZelMouseEvent *event, ZelWindowReference window,
                                     ZelModifierKey modifierKey, void (*singleClicked)(ZelPoint2d),
                                     void (*doubleClicked)(ZelPoint2d), void (*tripleClicked)(ZelPoint2d)) {
    if (!mouse || !event || !ZelModifierKey_doMacEventFlagsMatch(event->modifierFlags, modifierKey))
        return;
    // Each release stores its run count; a delayed block fires only if no later release changed it
    // in the meantime.
    int32_t n = event->clickCount;
    double interval = ZelMouseUtility_getDoubleClickInterval();
    // Written here on the main thread and read by the decisions on the click queue.
    __atomic_store_n(&mouse->lastClickCount, n, __ATOMIC_SEQ_CST);
    // A count of 1 picks single, 2 double, 3 or more triple; 0 or less picks nothing.
    void (*chosen)(ZelPoint2d) = n == 1 ? singleClicked : n == 2 ? doubleClicked : n >= 3 ? tripleClicked : nullptr;
    if (!chosen || !mouse->clickQueue || !mouse->clickGroup)
        return;
    // The decision needs the event's position as it was: the event itself is copied.
    ZelMouseEvent copy = *event;
    // Each enter is paired with the leave at the end of the block, so ZelMouse_stopListening can
    // wait for pending decisions.
    ZelDispatchGroup_enter(mouse->clickGroup);
    ZelDispatchGroup group = mouse->clickGroup;
    // Example, a double click: the first release stores 1 and schedules; the second stores 2
    // within the interval; the first block then sees 2 and does nothing, while the second sees 2,
    // calls doubleClicked and resets the count to 0.
    ZelDispatch_after(interval, mouse->clickQueue, [mouse, copy, window, modifierKey, n, chosen, group] {
        if (__atomic_load_n(&mouse->lastClickCount, __ATOMIC_SEQ_CST) == n) {
            // fireRegardless is false here, so a click released outside the window is dropped.
            ZelMouse_fireMousePositionIfNeeded(&copy, ZelPoint2d{}, window, modifierKey, false, false,
                                               [chosen](ZelPoint2d p) { chosen(p); });
            __atomic_store_n(&mouse->lastClickCount, 0, __ATOMIC_SEQ_CST);
        }
        ZelDispatchGroup_leave(group);
    });
}

void ZelMouse_fireInitialEvent(ZelWindowReference window, ZelModifierKey modifierKey,
                               const ZelMousePointBlock &callback) {
    // Only listeners without a specific modifier key get the initial event.
    if (!window || !(modifierKey == ZelModifierKey_None || modifierKey == ZelModifierKey_Any))
        return;
    // The use brackets the read so the status monitor exists while the position is taken; the
    // first use seeds the position by querying the pointer.
    ZelMouseStatus_use();
    ZelPoint2d position{};
    ZelBoolean pressed = false;
    if (ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, window, ZelModifierKey_Any, false) && callback)
        callback(position);
    ZelMouseStatus_disuse();
}

// ---- Listeners ----------------------------------------------------------------------------------------------------

extern "C" ZelMouse ZelMouse_make(void) {
    // The application is set up before any monitor is added to its windows.
    ZelApp_init(true);
    auto mouse = static_cast<ZelMouse>(calloc(1, sizeof(ZelMouseRecord)));
    ZelRegister(mouse, free);
    return mouse;
}

namespace {

// Fixed sets of event-type bits, in the form bit builds, for the press, release and drag
// listeners; an unknown button selects the default set.
uint64_t pressMask(ZelMouseButton button) {
    switch (button) {
    case ZelMouseButton_Left:
        return 0x400000002;
    case ZelMouseButton_Middle:
        return 0x402000000;
    case ZelMouseButton_Right:
        return 0x400000008;
    case ZelMouseButton_Any:
        return 0x40200000A;
    default:
        return 0x400000000;
    }
}

uint64_t releaseMask(ZelMouseButton button) {
    switch (button) {
    case ZelMouseButton_Left:
        return 0x4;
    case ZelMouseButton_Middle:
        return 0x4000000;
    case ZelMouseButton_Right:
        return 0x10;
    case ZelMouseButton_Any:
        return 0x4000014;
    default:
        return 0;
    }
}

uint64_t dragMask(ZelMouseButton button) {
    switch (button) {
    case ZelMouseButton_Left:
        return 0x40;
    case ZelMouseButton_Middle:
        return 0x8000000;
    case ZelMouseButton_Right:
        return 0x80;
    case ZelMouseButton_Any:
        return 0x80000C0;
    default:
        return 0;
    }
}

/// Starts one listening: the primary monitor, and for the right button the second (control-left) one, whose
/// events are matched against control instead of the listener's modifier key.
void startPositionListening(ZelMouse mouse, uint64_t mask, uint64_t secondMask, ZelWindowReference window,
                            ZelModifierKey modifierKey, bool fireRegardless, ZelMousePointBlock callback) {
    if (!mouse)
        return;
    // Handlers capture window, key and callback by value, since they outlive this call.
    mouse->monitor = addMonitor(mask, [=](const ZelMouseEvent &event, ZelPoint2d screenLocation) {
        ZelMouse_fireMousePositionIfNeeded(&event, screenLocation, window, modifierKey, fireRegardless, false,
                                           callback);
    });
    // The second mask catches control-left events as right-button ones.
    if (secondMask)
        mouse->secondMonitor = addMonitor(secondMask, [=](const ZelMouseEvent &event, ZelPoint2d screenLocation) {
            ZelMouse_fireMousePositionIfNeeded(&event, screenLocation, window, ZelModifierKey_Control, fireRegardless,
                                               false, callback);
        });
}

ZelMousePointBlock blockOf(void (*function)(ZelPoint2d)) {
    // A null function gives an empty block: the fire functions then still decide, but call
    // nothing.
    if (!function)
        return {};
    return [function](ZelPoint2d point) { function(point); };
}

} // namespace

extern "C" void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMousePointBlock scrolled,
                                                              ZelWindowReference window, ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    // Scroll listening has no second monitor and sends no initial event.
    mouse->monitor = addMonitor(bit(scrollWheel), [=](const ZelMouseEvent &event, ZelPoint2d) {
        ZelMouse_fireScrollDeltaIfNeeded(&event, window, modifierKey, scrolled);
    });
}

extern "C" void ZelMouse_startListeningForScrolls(ZelMouse mouse, void (*scrolled)(ZelPoint2d),
                                                  ZelWindowReference window, ZelModifierKey modifierKey) {
    ZelMouse_startListeningForScrollsWithCallback(mouse, blockOf(scrolled), window, modifierKey);
}

namespace {
// One set of event-type bits shared by move and delta listening.
constexpr uint64_t moveMask = 0x80000E0;
}

extern "C" void ZelMouse_startListeningForMoves(ZelMouse mouse, void (*movedTo)(ZelPoint2d), ZelWindowReference window,
                                                ZelModifierKey modifierKey, bool fireWhenNotFocused) {
    if (!mouse)
        return;
    ZelMousePointBlock callback = blockOf(movedTo);
    // fireRegardless is true, so moves outside the window are reported too.
    startPositionListening(mouse, moveMask, 0, window, modifierKey, true, callback);
    // Only this entry can watch the pointer outside the application's windows; the callback
    // variant below has no global monitor.
    if (fireWhenNotFocused)
        mouse->globalMonitor = addGlobalMonitor([=](const ZelMouseEvent &event, ZelPoint2d screenLocation) {
            ZelMouse_fireMousePositionIfNeeded(&event, screenLocation, window, modifierKey, true, true, callback);
        });
    // Sends the current position at once so the listener has a value before the first move.
    ZelMouse_fireInitialEvent(window, modifierKey, callback);
}

extern "C" void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMousePointBlock movedTo,
                                                            ZelWindowReference window, ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    startPositionListening(mouse, moveMask, 0, window, modifierKey, true, movedTo);
    ZelMouse_fireInitialEvent(window, modifierKey, movedTo);
}

extern "C" void ZelMouse_startListeningForDeltas(ZelMouse mouse, void (*movedBy)(ZelPoint2d), ZelWindowReference window,
                                                 ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    mouse->monitor = addMonitor(moveMask, [=](const ZelMouseEvent &event, ZelPoint2d) {
        if (!ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey) || !movedBy)
            return;
        double dx = event.deltaX, dy = event.deltaY;
        // Deltas under 0.0001 in both directions are dropped.
        if (!(std::fabs(dx) >= 0.0001 || std::fabs(dy) >= 0.0001))
            return;
        if (!window) {
            // Without a window the raw delta is passed on, with y down as X reports it.
            movedBy(ZelPoint2d{static_cast<float>(dx), static_cast<float>(dy)});
            return;
        }
        ZelGraphicsWindow *target = graphicsWindow(window);
        if (target->isFullScreen()) {
            double sx = 0, sy = 0;
            bool inside = false;
            // For a full-screen window the pointer's position now, in y-up screen coordinates,
            // decides whether the delta counts.
            if (queryPointer(&sx, &sy, nullptr, nullptr))
                ZelMouse_convertFullScreenToZelCoordinates(ZelPoint2d{static_cast<float>(sx), static_cast<float>(sy)},
                                                           window, &inside);
            if (inside)
                movedBy(ZelMouse_convertDeltaToZelCoordinates(dx, dy, window));
            return;
        }
        // The same window, or an event without a window while the target has focus.
        if (event.window == target || (!event.window && ZelWindowReference_isFocused(window)))
            movedBy(ZelMouse_convertDeltaToZelCoordinates(dx, dy, window));
    });
}

extern "C" void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMousePointBlock dragMovedTo,
                                                            ZelMouseButton button, ZelWindowReference window,
                                                            ZelModifierKey modifierKey, bool fireRegardlessOfPosition) {
    // For the right button the second set is the one dragMask gives for the left, so control-left
    // drags count as right drags.
    startPositionListening(mouse, dragMask(button), button == ZelMouseButton_Right ? 0x40 : 0, window, modifierKey,
                           fireRegardlessOfPosition, std::move(dragMovedTo));
}

extern "C" void ZelMouse_startListeningForDrags(ZelMouse mouse, void (*dragMovedTo)(ZelPoint2d), ZelMouseButton button,
                                                ZelWindowReference window, ZelModifierKey modifierKey,
                                                bool fireRegardlessOfPosition) {
    ZelMouse_startListeningForDragsWithCallback(mouse, blockOf(dragMovedTo), button, window, modifierKey,
                                                fireRegardlessOfPosition);
}

extern "C" void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMousePointBlock pressed,
                                                              ZelMousePointBlock forcePressed, ZelMouseButton button,
                                                              ZelWindowReference window, ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    // Builds one handler per modifier key, so the control-left monitor shares the code.
    auto handlerFor = [mouse, pressed, forcePressed, window](ZelModifierKey key) {
        return [=](const ZelMouseEvent &event, ZelPoint2d screenLocation) {
            if (event.type == pressure) {
                // A force press is the step from pressure stage 1 to 2; the stage is remembered
                // per mouse, across both monitors.
                if (mouse->previousPressureStage == 1 && event.stage == 2 && forcePressed)
                    ZelMouse_fireMousePositionIfNeeded(&event, screenLocation, window, key, false, false, forcePressed);
                mouse->previousPressureStage = event.stage;
                return;
            }
            ZelMouse_fireMousePositionIfNeeded(&event, screenLocation, window, key, false, false, pressed);
        };
    };
    mouse->monitor = addMonitor(pressMask(button), handlerFor(modifierKey));
    // Control-left presses count as right presses.
    if (button == ZelMouseButton_Right)
        mouse->secondMonitor = addMonitor(bit(leftDown), handlerFor(ZelModifierKey_Control));
}

extern "C" void ZelMouse_startListeningForPresses(ZelMouse mouse, void (*pressed)(ZelPoint2d),
                                                  void (*forcePressed)(ZelPoint2d), ZelMouseButton button,
                                                  ZelWindowReference window, ZelModifierKey modifierKey) {
    ZelMouse_startListeningForPressesWithCallback(mouse, blockOf(pressed), blockOf(forcePressed), button, window,
                                                  modifierKey);
}

extern "C" void ZelMouse_startListeningForPressureChanges(ZelMouse mouse, void (*pressureChanged)(ZelReal),
                                                          ZelMouseButton button, ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    mouse->monitor = addMonitor(bit(pressure), [=](const ZelMouseEvent &event, ZelPoint2d) {
        if (!ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey) || !pressureChanged)
            return;
        // Filters by the buttons X reports held now, as the pressure event names none.
        if (button != ZelMouseButton_Any) {
            unsigned int buttons = 0;
            queryPointer(nullptr, nullptr, nullptr, &buttons);
            unsigned int wanted = button == ZelMouseButton_Left    ? Button1Mask
                                  : button == ZelMouseButton_Right ? Button3Mask
                                                                   : Button2Mask;
            if (!(buttons & wanted))
                return;
        }
        // Example: stage 2 at pressure 0.3 gives 1.3; stages below 1 give the pressure alone.
        double value = event.stage >= 1 ? event.pressure + (event.stage - 1) : event.pressure;
        pressureChanged(value);
    });
}

extern "C" void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMousePointBlock released,
                                                               ZelMouseButton button, ZelWindowReference window,
                                                               ZelModifierKey modifierKey,
                                                               bool fireRegardlessOfPosition) {
    // For the right button the second set is releaseMask's left one, so control-left releases
    // count as right releases.
    startPositionListening(mouse, releaseMask(button), button == ZelMouseButton_Right ? 0x4 : 0, window, modifierKey,
                           fireRegardlessOfPosition, std::move(released));
}

extern "C" void ZelMouse_startListeningForReleases(ZelMouse mouse, void (*released)(ZelPoint2d), ZelMouseButton button,
                                                   ZelWindowReference window, ZelModifierKey modifierKey,
                                                   bool fireRegardlessOfPosition) {
    ZelMouse_startListeningForReleasesWithCallback(mouse, blockOf(released), button, window, modifierKey,
                                                   fireRegardlessOfPosition);
}

extern "C" void ZelMouse_startListeningForClicks(ZelMouse mouse, void (*singleClicked)(ZelPoint2d),
                                                 void (*doubleClicked)(ZelPoint2d), void (*tripleClicked)(ZelPoint2d),
                                                 ZelMouseButton button, ZelWindowReference window,
                                                 ZelModifierKey modifierKey) {
    if (!mouse)
        return;
    // A serial queue runs the delayed decisions in order, and the group counts those still
    // pending.
    mouse->clickQueue = ZelDispatchQueue_createSerial("zel.mouse.click", ZelDispatchQueueAttribute_Default);
    mouse->clickGroup = ZelDispatchGroup_create();
    // Clicks are decided on releases, whose clickCount comes from the preceding run of presses.
    mouse->monitor = addMonitor(releaseMask(button), [=](const ZelMouseEvent &event, ZelPoint2d) {
        ZelMouse_fireMouseClickIfNeeded(mouse, &event, window, modifierKey, singleClicked, doubleClicked,
                                        tripleClicked);
    });
    if (button == ZelMouseButton_Right)
        mouse->secondMonitor = addMonitor(bit(leftUp), [=](const ZelMouseEvent &event, ZelPoint2d) {
            ZelMouse_fireMouseClickIfNeeded(mouse, &event, window, ZelModifierKey_Control, singleClicked, doubleClicked,
                                            tripleClicked);
        });
}

extern "C" void ZelMouse_startListeningForTouches(ZelMouse mouse, void (*touchesMoved)(ZelList_ZelPoint2d),
                                                  void (*zoomed)(ZelReal), void (*swipedLeft)(void),
                                                  void (*swipedRight)(void), ZelWindowReference window) {
    if (!mouse || !window)
        return;
    // Kept so ZelMouse_stopListening removes the same triggers from the same view.
    mouse->touchWindow = window;
    mouse->touchesMovedTrigger = touchesMoved;
    mouse->zoomedTrigger = zoomed;
    mouse->swipedLeftTrigger = swipedLeft;
    mouse->swipedRightTrigger = swipedRight;
    if (ZelGraphicsView *view = graphicsWindow(window)->contentView())
        view->addTouchesMovedTrigger(touchesMoved, zoomed, swipedLeft, swipedRight);
}

extern "C" void ZelMouse_stopListening(ZelMouse mouse) {
    if (!mouse)
        return;
    // The second and global monitors are only created together with a primary one.
    if (mouse->monitor) {
        removeMonitor(mouse->monitor);
        mouse->monitor = nullptr;
        if (mouse->secondMonitor) {
            removeMonitor(mouse->secondMonitor);
            mouse->secondMonitor = nullptr;
        }
        if (mouse->globalMonitor) {
            removeGlobalMonitor(mouse->globalMonitor);
            mouse->globalMonitor = nullptr;
        }
    }
    if (mouse->clickGroup) {
        // Waits for pending click decisions before the queue and group are released, since those
        // blocks use both and the mouse record.
        ZelDispatchGroup_wait(mouse->clickGroup, ZEL_DISPATCH_FOREVER);
        ZelDispatchQueue_release(mouse->clickQueue);
        ZelDispatchGroup_release(mouse->clickGroup);
        mouse->clickQueue = nullptr;
        mouse->clickGroup = nullptr;
    }
    if (mouse->touchesMovedTrigger) {
        // Removal uses the stored window and triggers.
        if (ZelGraphicsView *view = graphicsWindow(mouse->touchWindow)->contentView())
            view->removeTouchesMovedTrigger(mouse->touchesMovedTrigger, mouse->zoomedTrigger, mouse->swipedLeftTrigger,
                                            mouse->swipedRightTrigger);
        mouse->touchWindow = nullptr;
        mouse->touchesMovedTrigger = nullptr;
        mouse->zoomedTrigger = nullptr;
        mouse->swipedLeftTrigger = nullptr;
        mouse->swipedRightTrigger = nullptr;
    }
}

// ---- Conversions ----------------------------------------------------------------------------------------------------

extern "C" ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelPoint2d point, ZelGraphicsView *view) {
    // Maps a point in view coordinates to Zel coordinates: x runs from -1 at the viewport's left
    // to 1 at its right, and y is scaled by the same factor so the aspect ratio is kept.
    if (!view)
        return ZelPoint2d{0, 0};
    ZelRect viewport{};
    // View and window are queried on the main thread.
    ZelApp_executeOnMainThread([&] {
        viewport = view->convertRectFromBacking(view->viewport());
        ZelGraphicsWindow *window = view->window();
        if (window && window->isFullScreen()) {
            ZelRect frame = screenFrameOfWindow(window);
            ZelRect screen = screenFrameOfScreenOf(window);
            // For a full-screen window the viewport is shifted by the window's offset within its
            // screen, as points then come relative to the screen.
            viewport.x += frame.x - screen.x;
            viewport.y += frame.y - screen.y;
        }
    });
    double w1 = viewport.width - 1, h1 = viewport.height - 1;
    if (w1 == 0 || viewport.height == 0 || h1 == 0) {
        // A viewport one point across (or none) has no extent to map onto.
        return ZelPoint2d{0, 0};
    }
    double px = point.x, py = point.y;
    double x = 2 * (px - viewport.x - w1 / 2) / w1;
    // Example: a viewport at 0, 0 of 801 by 601 gives w1 800 and h1 600; x 400 maps to 0 and x 800
    // to 1, and y 600 maps to 0.75 divided by about 0.9996, about 0.7503.
    double y = (2 * (py - viewport.y - h1 / 2) / w1) / ((viewport.width / w1) * (h1 / viewport.height));
    return ZelPoint2d{static_cast<float>(x), static_cast<float>(y)};
}

extern "C" ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelPoint2d point, ZelWindowReference window,
                                                             bool *isInside) {
    if (isInside)
        *isInside = false;
    if (!window)
        return ZelPoint2d{0, 0};
    // Rounded to whole pixels; the -1 turns the 1-to-height range of translated y into 0 to
    // height-1.
    double x = std::round(static_cast<double>(point.x)), y = std::round(static_cast<double>(point.y) - 1);
    ZelGraphicsView *view = nullptr;
    ZelRect frame{};
    ZelApp_executeOnMainThread([&] {
        view = graphicsWindow(window)->contentView();
        if (view)
            frame = view->frame();
    });
    // Inside needs a content view and a point within its frame.
    if (isInside)
        *isInside = view && pointInRect(x, y, frame);
    return ZelMouse_convertViewToZelCoordinates(ZelPoint2d{static_cast<float>(x), static_cast<float>(y)}, view);
}

extern "C" ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelPoint2d point, ZelWindowReference window,
                                                                 bool *isInside) {
    if (isInside)
        *isInside = false;
    if (!window)
        return ZelPoint2d{0, 0};
    ZelRect screen = screenFrameOfScreenOf(graphicsWindow(window));
    // Scales by width/(width+1). Example: width 1920 and x 1920 give round(1919.0005) = 1919, just
    // inside the half-open screen rectangle.
    double x = std::round(screen.width * point.x / (screen.width + 1));
    double y = std::round(screen.height * point.y / (screen.height + 1));
    if (isInside)
        *isInside = pointInRect(x, y, screen);
    // Made relative to the screen's origin before the view mapping.
    return ZelMouse_convertViewToZelCoordinates(
        ZelPoint2d{static_cast<float>(x - screen.x), static_cast<float>(y - screen.y)},
        graphicsWindow(window)->contentView());
}

extern "C" ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(double deltaX, double deltaY, ZelWindowReference window) {
    double w = 0;
    if (window)
        ZelApp_executeOnMainThread([&] {
            if (ZelGraphicsView *view = graphicsWindow(window)->contentView())
                w = view->frame().width;
        });
    if (w == 0)
        return ZelPoint2d{0, 0}; // a view without width: no scale to divide by
    // Units in which the view's width spans 2, as in the view mapping; y is negated since deltas
    // come y down. Example: width 800 and delta (4, 4) give (0.01, -0.01).
    return ZelPoint2d{static_cast<float>(2 * deltaX / w), static_cast<float>(-2 * deltaY / w)};
}

extern "C" bool ZelMouse_isResizing(void) { return false; }

extern "C" void ZelMouse_GetScreenDimensions(int64_t *width, int64_t *height) {
    int64_t w = 0, h = 0;
    // Reads the display on the main queue and waits for the result.
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
        Display *display = ZelX11_getDisplay();
        if (display) {
            w = DisplayWidth(display, DefaultScreen(display));
            h = DisplayHeight(display, DefaultScreen(display));
        }
    });
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// ---- Shared status ----------------------------------------------------------------------------------------------

namespace {
std::mutex statusMutex; // orders the first use's start with the last use's stop
}

extern "C" void ZelMouseStatus_use(void) {
    std::lock_guard lock(statusMutex);
    // Only the use that raises the count from 0 to 1 starts the status monitor; later ones return
    // at once.
    if (__atomic_add_fetch(&ZelMouseStatus_useCount, 1, __ATOMIC_SEQ_CST) != 1)
        return;
    ZelApp_init(true);
    // Seeds the position before any event arrives.
    ZelApp_executeOnMainThread([] {
        double x = 0, y = 0;
        if (queryPointer(&x, &y, nullptr, nullptr)) {
            ZelMouseStatus_position[0] = x;
            ZelMouseStatus_position[1] = y;
        }
    });
    ZelMouseStatus_leftButton = ZelMouseStatus_rightButton = ZelMouseStatus_middleButton = false;
    // The position follows every event the mask lets through; the button flags change only on
    // presses and releases.
    ZelMouseStatus_monitor = addMonitor(0xE0000FE, [](const ZelMouseEvent &event, ZelPoint2d screenLocation) {
        ZelMouseStatus_position[0] = screenLocation.x;
        ZelMouseStatus_position[1] = screenLocation.y;
        switch (event.type) {
        case leftDown:
        case rightDown:
        case otherDown:
            // A press during a window resize sets no button.
            if (ZelMouse_isResizing())
                break;
            (event.type == leftDown    ? ZelMouseStatus_leftButton
             : event.type == rightDown ? ZelMouseStatus_rightButton
                                       : ZelMouseStatus_middleButton) = true;
            break;
        case leftUp:
            ZelMouseStatus_leftButton = false;
            break;
        case rightUp:
            ZelMouseStatus_rightButton = false;
            break;
        case otherUp:
            ZelMouseStatus_middleButton = false;
            break;
        default:
            break;
        }
    });
}

extern "C" void ZelMouseStatus_disuse(void) {
    std::lock_guard lock(statusMutex);
    int32_t count = __atomic_sub_fetch(&ZelMouseStatus_useCount, 1, __ATOMIC_SEQ_CST);
    // More disuses than uses: logged, and the count is reset to 0.
    if (count < 0) {
        ZEL_LOG("Error: The mouse status was given back more often than it was taken.");
        __atomic_store_n(&ZelMouseStatus_useCount, 0, __ATOMIC_SEQ_CST);
        return;
    }
    // The last disuse removes the status monitor.
    if (count == 0 && ZelMouseStatus_monitor) {
        removeMonitor(ZelMouseStatus_monitor);
        ZelMouseStatus_monitor = nullptr;
    }
}

namespace {
/// Whether the X input focus is on a window of this process's connection.
bool applicationIsActive() {
    Display *display = ZelX11_getDisplay();
    if (!display)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // No focus, or focus that follows the pointer, counts as inactive.
    if (focus == None || focus == PointerRoot)
        return false;
    // The connection's resource id base and mask (the third and fourth private fields of the display): every
    // window this process made carries the base in the bits outside the mask.
    auto *priv = reinterpret_cast<_XPrivDisplay>(display);
    return (focus & ~priv->private4) == priv->private3;
}
} // namespace

extern "C" bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *isPressed, ZelMouseButton button,
                                   ZelWindowReference window, ZelModifierKey modifierKey, bool onlyUpdateWhenActive) {
    if (onlyUpdateWhenActive) {
        bool active = false;
        // The focus is read on the main thread.
        ZelApp_executeOnMainThread([&] { active = applicationIsActive(); });
        if (!active)
            return false;
    }
    // The stored position is in y-up screen coordinates.
    double sx = ZelMouseStatus_position[0], sy = ZelMouseStatus_position[1];
    bool inside = true;
    ZelPoint2d result{};
    if (!window) {
        // Without a window y is flipped back to count down from the top.
        result = ZelPoint2d{static_cast<float>(sx), static_cast<float>(primaryScreenHeight() - sy)};
    } else if (graphicsWindow(window)->isFullScreen()) {
        result = ZelMouse_convertFullScreenToZelCoordinates(ZelPoint2d{static_cast<float>(sx), static_cast<float>(sy)},
                                                            window, &inside);
    } else {
        ZelPoint2d local{};
        bool isKey = false;
        ZelApp_executeOnMainThread([&] {
            ZelRect frame = screenFrameOfWindow(graphicsWindow(window));
            local = ZelPoint2d{static_cast<float>(sx - frame.x), static_cast<float>(sy - frame.y)};
            isKey = ZelWindowReference_isFocused(window);
        });
        result = ZelMouse_convertWindowToZelCoordinates(local, window, &inside);
        // A window that is not full screen must also have focus for the pointer to count as
        // inside.
        inside = inside && isKey;
    }
    if (position)
        *position = result;
    // A press that began inside is followed until its release.
    if (!inside && !(isPressed && *isPressed))
        return true;
    uint64_t flags = 0;
    // The modifiers are read live from X, not from the stored status.
    queryPointer(nullptr, nullptr, &flags, nullptr);
    bool pressed = false;
    switch (button) {
    case ZelMouseButton_Left:
        pressed = ZelMouseStatus_leftButton;
        break;
    case ZelMouseButton_Middle:
        pressed = ZelMouseStatus_middleButton;
        break;
    case ZelMouseButton_Right:
        // Control with the left button held counts as a right press, whatever modifierKey asks
        // for.
        if (ZelMouseStatus_leftButton && ZelModifierKey_doMacEventFlagsMatch(flags, ZelModifierKey_Control)) {
            if (isPressed)
                *isPressed = true;
            return true;
        }
        pressed = ZelMouseStatus_rightButton;
        break;
    case ZelMouseButton_Any:
        pressed = ZelMouseStatus_leftButton || ZelMouseStatus_middleButton || ZelMouseStatus_rightButton;
        break;
    default:
        break;
    }
    // A press counts only while the listener's modifier key matches.
    if (isPressed)
        *isPressed = pressed && ZelModifierKey_doMacEventFlagsMatch(flags, modifierKey);
    return true;
}
