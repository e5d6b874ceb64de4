// ZelMouse: the pointer input of the application for node classes: positions while the pointer moves, scroll
// amounts, movement deltas, drags, presses, releases, clicks counted over the double-click interval, pressure and
// touch gestures; the conversions of window, view, screen and delta values into a graphics window's composition
// coordinates; and one shared, polled pointer status.
//
// Each listener (a ZelMouse) is bound to an optional graphics window, a mouse button and a modifier key. Events
// come from the graphics windows' X events (every window's observers see them after the window has handled them,
// the equivalent of local event monitors) and, for moves when asked for, from XInput2 raw motion on the root
// window read on a connection of the listener's own (the global monitor, which sees the pointer anywhere).
//
// Coordinates: composition coordinates of a window run from x = -1 at the left column of its view's viewport to +1
// at the right, and y from -h/w at the bottom row to +h/w at the top, y up. "Window coordinates" are points with
// the origin at the bottom left of the content area, y up; "screen coordinates" are points with the origin at the
// bottom left of the primary screen, y up. Window-less positions handed out by the listeners are (root x, root y):
// y counted down from the top of the screen.
//
// Threads: the start functions and ZelMouse_stopListening may be called from any thread but the main thread
// (stopping waits for pending clicks and for the main thread). Trigger functions and callbacks are called on the
// main thread, click functions on the mouse's queue "zel.mouse.click". The conversions and the status reading ask
// the main thread through ZelApp_executeOnMainThread, which runs at once when called there.
// Ownership: ZelMouse_make returns a heap-registered listener, not retained. Windows are borrowed.
#pragma once

#include "platform/dispatch/ZelDispatch.h"
#include "type/ZelBoolean.h"
#include "type/ZelModifierKey.h"
#include "type/ZelMouseButton.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelListTypes.h"

#include <stdbool.h>
#include <stdint.h>

#include <functional>

class ZelGraphicsView;
struct ZelMouseGlobalMonitor;

/// A listener. Fields in this order; made zero-filled.
struct ZelMouseRecord {
    void *monitor;       ///< the primary monitor (an observer record), NULL when none
    void *secondMonitor; ///< control-left as the right button
    void *globalMonitor; ///< moves outside the application's windows
    ZelDispatchQueue clickQueue;
    ZelDispatchGroup clickGroup;
    int32_t lastClickCount;
    int32_t previousPressureStage;
    ZelWindowReference touchWindow;
    void (*touchesMovedTrigger)(ZelList_ZelPoint2d touches);
    void (*zoomedTrigger)(ZelReal magnification);
    void (*swipedLeftTrigger)(void);
    void (*swipedRightTrigger)(void);
};
typedef struct ZelMouseRecord *ZelMouse;

typedef std::function<void(ZelPoint2d)> ZelMousePointBlock;

extern "C" {

extern const char *ZelMouse__moduleDetails;

// ---- Listeners ------------------------------------------------------------------------------------------------------

/// Brings up the application for window work and returns a new zero-filled listener (registered, not retained).
ZelMouse ZelMouse_make(void);
/// Scroll amounts (-deltaX, deltaY); with a window only over that window.
void ZelMouse_startListeningForScrolls(ZelMouse mouse, void (*scrolled)(ZelPoint2d), ZelWindowReference window,
                                       ZelModifierKey modifierKey);
void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMousePointBlock scrolled,
                                                   ZelWindowReference window, ZelModifierKey modifierKey);
/// Positions, then the current position once at once. `fireWhenNotFocused` also listens to the pointer outside
/// the application's windows.
void ZelMouse_startListeningForMoves(ZelMouse mouse, void (*movedTo)(ZelPoint2d), ZelWindowReference window,
                                     ZelModifierKey modifierKey, bool fireWhenNotFocused);
void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMousePointBlock movedTo, ZelWindowReference window,
                                                 ZelModifierKey modifierKey);
/// Movement since the previous motion event (raw without a window; scaled by 2 ÷ content width, y negated, with one).
void ZelMouse_startListeningForDeltas(ZelMouse mouse, void (*movedBy)(ZelPoint2d), ZelWindowReference window,
                                      ZelModifierKey modifierKey);
void ZelMouse_startListeningForDrags(ZelMouse mouse, void (*dragMovedTo)(ZelPoint2d), ZelMouseButton button,
                                     ZelWindowReference window, ZelModifierKey modifierKey,
                                     bool fireRegardlessOfPosition);
void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMousePointBlock dragMovedTo, ZelMouseButton button,
                                                 ZelWindowReference window, ZelModifierKey modifierKey,
                                                 bool fireRegardlessOfPosition);
/// `forcePressed` may be NULL.
void ZelMouse_startListeningForPresses(ZelMouse mouse, void (*pressed)(ZelPoint2d), void (*forcePressed)(ZelPoint2d),
                                       ZelMouseButton button, ZelWindowReference window, ZelModifierKey modifierKey);
/// An empty `forcePressed` block means no force-click callback.
void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMousePointBlock pressed,
                                                   ZelMousePointBlock forcePressed, ZelMouseButton button,
                                                   ZelWindowReference window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForPressureChanges(ZelMouse mouse, void (*pressureChanged)(ZelReal), ZelMouseButton button,
                                               ZelModifierKey modifierKey);
void ZelMouse_startListeningForReleases(ZelMouse mouse, void (*released)(ZelPoint2d), ZelMouseButton button,
                                        ZelWindowReference window, ZelModifierKey modifierKey,
                                        bool fireRegardlessOfPosition);
void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMousePointBlock released, ZelMouseButton button,
                                                    ZelWindowReference window, ZelModifierKey modifierKey,
                                                    bool fireRegardlessOfPosition);
/// Each function may be NULL. Clicks are reported on the click queue once the double-click interval has passed.
void ZelMouse_startListeningForClicks(ZelMouse mouse, void (*singleClicked)(ZelPoint2d),
                                      void (*doubleClicked)(ZelPoint2d), void (*tripleClicked)(ZelPoint2d),
                                      ZelMouseButton button, ZelWindowReference window, ZelModifierKey modifierKey);
/// Hands the four triggers to the window's view, which fires them (main queue).
void ZelMouse_startListeningForTouches(ZelMouse mouse, void (*touchesMoved)(ZelList_ZelPoint2d),
                                       void (*zoomed)(ZelReal), void (*swipedLeft)(void), void (*swipedRight)(void),
                                       ZelWindowReference window);
/// Removes the monitors and touch triggers and waits for pending clicks. Not on the main thread.
void ZelMouse_stopListening(ZelMouse mouse);

// ---- Conversions ----------------------------------------------------------------------------------------------------

ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelPoint2d point, ZelWindowReference window, bool *isInside);
ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelPoint2d point, ZelGraphicsView *view);
/// `point` in screen coordinates.
ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelPoint2d point, ZelWindowReference window, bool *isInside);
ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(double deltaX, double deltaY, ZelWindowReference window);
/// Whether the system shows a window-resize cursor; X shows none of its own over our windows, so false.
bool ZelMouse_isResizing(void);
/// The main screen's size in pixels. Not on the main thread.
void ZelMouse_GetScreenDimensions(int64_t *width, int64_t *height);

// ---- Shared status --------------------------------------------------------------------------------------------------

extern volatile int32_t ZelMouseStatus_useCount;
extern void *ZelMouseStatus_monitor;
extern double ZelMouseStatus_position[2];
extern bool ZelMouseStatus_leftButton;
extern bool ZelMouseStatus_rightButton;
extern bool ZelMouseStatus_middleButton;

void ZelMouseStatus_use(void);
void ZelMouseStatus_disuse(void);
/// False only when `onlyUpdateWhenActive` is set and no window of the application has the focus.
bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *isPressed, ZelMouseButton button, ZelWindowReference window,
                        ZelModifierKey modifierKey, bool onlyUpdateWhenActive);

// ---- Internal steps shared by the listeners (for tests) ------------------------------------------------------------

/// One pointer event as the listeners see it.
typedef struct {
    int32_t type;           ///< 1 left down, 2 left up, 3 right down, 4 right up, 5 moved, 6 left dragged, 7 right
                            ///< dragged, 22 scroll, 25 other down, 26 other up, 27 other dragged, 34 pressure
    uint64_t modifierFlags; ///< shift 0x20000, control 0x40000, option 0x80000, command 0x100000
    void *window;           ///< the graphics window the event belongs to, or NULL
    double locationX;       ///< window coordinates with a window, else screen coordinates
    double locationY;
    double deltaX, deltaY; ///< scroll amounts or movement
    int32_t clickCount;
    float pressure;
    int32_t stage;
} ZelMouseEvent;

bool ZelMouse_fireMousePositionIfNeeded(const ZelMouseEvent *event, ZelPoint2d screenLocation,
                                        ZelWindowReference window, ZelModifierKey modifierKey, bool fireRegardless,
                                        bool isGlobal, const ZelMousePointBlock &callback);
bool ZelMouse_fireScrollDeltaIfNeeded(const ZelMouseEvent *event, ZelWindowReference window, ZelModifierKey modifierKey,
                                      const ZelMousePointBlock &callback);
void ZelMouse_fireMouseClickIfNeeded(ZelMouse mouse, const ZelMouseEvent *event, ZelWindowReference window,
                                     ZelModifierKey modifierKey, void (*singleClicked)(ZelPoint2d),
                                     void (*doubleClicked)(ZelPoint2d), void (*tripleClicked)(ZelPoint2d));
void ZelMouse_fireInitialEvent(ZelWindowReference window, ZelModifierKey modifierKey,
                               const ZelMousePointBlock &callback);
}
