// ZelWindowReference: how everything but the node that made a graphics window refers to it. It is the window
// object's own pointer (the same pointer as the window's ZelWindowOpenGl handle), kept alive by the heap
// registration that the window's maker made; NULL means no window.
//
// The size, position, title, focus and full-screen queries are answered from a snapshot that the window keeps here
// from the main thread (ZelWindowReference_setState, ZelWindowReference_setTitle) whenever those change, so they
// may be called from any thread without asking the X server or waiting for the main thread (which may itself be
// waiting for the caller). A window that never reported its state reads as 0 × 0 pixels at scale 1, at (0, 0),
// untitled, unfocused and windowed.
//
// Threads: every function may be called from any thread. The snapshot is guarded by one internal lock, never held
// while calling the window's callbacks.
// Ownership: JSON values returned are released by the caller with json_object_put; texts returned are malloc'd and
// freed by the caller.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/ZelDragEvent.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelWindowProperty.h"

typedef void *ZelWindowReference;

/// A drag callback: entered, moved to, completed or exited.
typedef void (*ZelWindowReferenceDragCallback)(ZelDragEvent event);

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelWindowReference__moduleDetails;

/// The window object's pointer itself.
ZelWindowReference ZelWindowReference_make(void *window);
/// The pointer under "pointer"; NULL for missing JSON, a missing key, or a pointer that names no live heap object
/// (logged as a warning).
ZelWindowReference ZelWindowReference_makeFromJson(json_object *json);
/// {"pointer": the pointer as a 64-bit integer}; JSON null for no window.
json_object *ZelWindowReference_getJson(const ZelWindowReference value);
json_object *ZelWindowReference_getInterprocessJson(const ZelWindowReference value);
ZelWindowReference ZelWindowReference_makeFromString(const char *text);
char *ZelWindowReference_getString(const ZelWindowReference value);
char *ZelWindowReference_getInterprocessString(const ZelWindowReference value);
/// "No window", or "Title: “<title>”".
char *ZelWindowReference_getSummary(const ZelWindowReference value);
/// ZelRetain / ZelRelease of the pointer; NULL is allowed.
void ZelWindowReference_retain(const ZelWindowReference value);
void ZelWindowReference_release(const ZelWindowReference value);

/// The content area in backing pixels (whole pixels, fractions cut off) and the backing scale factor. Any output
/// may be NULL.
void ZelWindowReference_getContentSize(ZelWindowReference window, int64_t *pixelsWide, int64_t *pixelsHigh,
                                       float *backingScaleFactor);
/// Content width ÷ content height, in pixels; 0 when the height is 0.
ZelReal ZelWindowReference_getAspectRatio(ZelWindowReference window);
/// The content area's top-left corner in points, y counted down from the top of the first screen.
ZelPoint2d ZelWindowReference_getPosition(ZelWindowReference window);
/// True when the window is the application's main (focused) window.
bool ZelWindowReference_isFocused(ZelWindowReference window);
bool ZelWindowReference_isFullscreen(ZelWindowReference window);
/// The screen that the window is on, as its window reports it; an unrealized screen of the active kind (id -1)
/// when it reports none. The caller owns the screen's name like any maker's result (unretained).
ZelScreen ZelWindowReference_getScreen(ZelWindowReference window);
/// Adds the four callbacks to the window's drag trigger sets; no window (or a window that takes no drags) does
/// nothing.
void ZelWindowReference_addDragCallbacks(ZelWindowReference window, ZelWindowReferenceDragCallback dragEntered,
                                         ZelWindowReferenceDragCallback dragMovedTo,
                                         ZelWindowReferenceDragCallback dragCompleted,
                                         ZelWindowReferenceDragCallback dragExited);
void ZelWindowReference_removeDragCallbacks(ZelWindowReference window, ZelWindowReferenceDragCallback dragEntered,
                                            ZelWindowReferenceDragCallback dragMovedTo,
                                            ZelWindowReferenceDragCallback dragCompleted,
                                            ZelWindowReferenceDragCallback dragExited);

// ---- For the window that a reference names ------------------------------------------------------------------------

/// What the window reports about itself, in points (y down from the top of the first screen).
typedef struct {
    double contentX;
    double contentY;
    double contentWidth;
    double contentHeight;
    float backingScaleFactor;
    bool isFocused;
    bool isFullscreen;
} ZelWindowReferenceState;

/// What a reference forwards to its window. Any member may be NULL. Called without the snapshot lock held.
typedef struct {
    void (*addDragCallbacks)(void *window, ZelWindowReferenceDragCallback entered,
                             ZelWindowReferenceDragCallback movedTo, ZelWindowReferenceDragCallback completed,
                             ZelWindowReferenceDragCallback exited);
    void (*removeDragCallbacks)(void *window, ZelWindowReferenceDragCallback entered,
                                ZelWindowReferenceDragCallback movedTo, ZelWindowReferenceDragCallback completed,
                                ZelWindowReferenceDragCallback exited);
    /// Returns a screen whose name the caller then owns (unretained).
    ZelScreen (*getScreen)(void *window);
} ZelWindowReferenceCallbacks;

/// Stores the window's snapshot (the window calls it on the main thread whenever its frame, backing scale, focus
/// or full-screen state change). NULL window or state is ignored.
void ZelWindowReference_setState(ZelWindowReference window, const ZelWindowReferenceState *state);
/// Stores a copy of the window's title (NULL stores the empty title).
void ZelWindowReference_setTitle(ZelWindowReference window, const char *title);
/// Stores the window's callbacks (copied); NULL clears them.
void ZelWindowReference_setCallbacks(ZelWindowReference window, const ZelWindowReferenceCallbacks *callbacks);
/// Forgets everything stored for the window; its destructor calls this before the object goes. Calls that reached
/// a callback before it returned may still be running it, so the window keeps its trigger sets until it is freed.
void ZelWindowReference_forget(ZelWindowReference window);

#ifdef __cplusplus
}
#endif
