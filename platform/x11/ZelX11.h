// libZelX11: the process's one X display connection and the dispatch of its events.
//
// The display is opened once, on first use, after XInitThreads, and stays open until the process ends. Its
// connection is served by the main thread's event loop (ZelEventLoop_processEvent): each X event read there goes to
// the handler registered for the window it concerns (XInput2 device events by their event window), RandR events to
// the RandR handlers. Windows and the screen library register their handlers here; the GL platform makes its EGL
// display on the same connection.
//
// Threads: every function may be called from any thread. Handlers run on the main thread, with no lock of this
// module held, so they may register and unregister handlers (their own included). Xlib requests from other
// threads are safe (XInitThreads); reading events is the main thread's alone.
// Errors: X protocol errors (a request about a window that has gone ...) are logged as "Error:" lines and the
// program goes on; Xlib's default would end the process. A lost connection (the server killed, the socket gone) ends
// the process from the loss itself (platform/heap/ZelFailureEnd.h): "Error: Lost the connection to the X server; the
// program ends." is logged once, the channels' socket files are removed, a recording in progress is completed, and the
// exit status is 1. Nothing enters the dead connection after the loss: Xlib, EGL and GL are not safe to call on it. The
// thread that finds the loss is held for good, holding the display's lock, so every other thread's next Xlib call
// waits behind it; code that reaches EGL or GL on the display (windows' surfaces) calls ZelX11_holdIfConnectionLost
// first, and a fault in a call that was already inside the connection holds its thread too. A module that opens a
// connection of its own hands it to ZelX11_endProcessOnConnectionLost.
// Ownership: the display belongs to this module; nobody closes it.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _XDisplay;
union _XEvent;

/// Handles one X event on the main thread. For an XInput2 event the cookie's data has been fetched and is valid
/// for the duration of the call.
typedef void (*ZelX11EventHandler)(const union _XEvent *event, void *context);

/// The shared X display (an Xlib `Display *`), opened on the first call; NULL when DISPLAY is not set or the server
/// cannot be reached (logged once).
struct _XDisplay *ZelX11_getDisplay(void);
/// As ZelX11_getDisplay, for a program that can't run without a display and says so itself: a failure is not logged;
/// `problem` (may be NULL) is set to NULL when there is a display, otherwise to a sentence saying why there is none,
/// valid until the process ends.
struct _XDisplay *ZelX11_openDisplay(const char **problem);
/// Gives a connection that a module opened for itself the shared one's handling of a lost server: the process ends
/// from the loss and the module's thread is held, instead of Xlib ending the process from that thread at once. Call
/// it right after XOpenDisplay. NULL is ignored.
void ZelX11_endProcessOnConnectionLost(struct _XDisplay *display);
/// The gate before a call into EGL or GL that reaches the X server (a window surface's creation, making it current,
/// its swap, its destruction): returns at once while the connection is good; once it is lost (found by Xlib, or by
/// Mesa's EGL on the same XCB connection, when the loss is then handled as Xlib's would be), the calling thread is
/// held here until the process has ended, with the display's lock taken. Any thread; no I/O while the connection is
/// good.
void ZelX11_holdIfConnectionLost(void);

/// Routes the events of X window `window` to handler(event, context) on the main thread; a second registration for
/// the same window replaces the first. False (logged) without a display, for window 0 or a NULL handler.
bool ZelX11_addWindowHandler(unsigned long window, ZelX11EventHandler handler, void *context);
/// Stops routing the window's events. Off the main thread it returns only after a call of that window's handler
/// that is running on the main thread has returned, so the context may be freed right after. From the main thread
/// (inside the handler too) it only unregisters. An unknown window is ignored.
void ZelX11_removeWindowHandler(unsigned long window);

/// Routes RandR events (screen, CRTC, output and provider changes) to handler(event, context) on the main thread,
/// after XRRUpdateConfiguration; the first registration selects those events on the root window. Returns an id
/// (> 0) for ZelX11_removeRandrHandler, or 0 (logged) without a display, without RandR or for a NULL handler.
int ZelX11_addRandrHandler(ZelX11EventHandler handler, void *context);
/// As ZelX11_removeWindowHandler, for a RandR handler. An unknown id is ignored.
void ZelX11_removeRandrHandler(int handlerId);
/// The RandR event base (first RandR event type), or -1 without RandR.
int ZelX11_getRandrEventBase(void);

/// Sends the requests buffered on the display to the server. Any thread; nothing without a display.
void ZelX11_flush(void);

#ifdef __cplusplus
}
#endif
