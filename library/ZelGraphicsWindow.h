// ZelGraphicsWindow: the X11 window that shows a composition's OpenGL output.
//
// Its content view (ZelGraphicsView) hosts a ZelGraphicsLayer, which owns the window's draw thread, EGL window
// surface and context, calls the node's callbacks and paces frames. The window applies lists of window properties,
// keeps an aspect ratio through the window manager's size hints, defers resizes while the left button is down, and
// fires the window triggers when it is made, resized or moved. Node classes reach it only through library/ZelWindow
// and the window reference.
//
// Geometry: rectangles are in points with y counted down from the top of the root window (X root coordinates); a
// "frame" here is the content area, since the decorations belong to the window manager (a frame rectangle and its
// content rectangle are the same rectangle). The backing scale factor is 1: X reports no per-window scale.
// Threads: the X work (initialiser, setProperties, the aspect-ratio methods, scheduleResize, close, destructor and
// the event handler) runs on the main thread. draw, the enable and disable methods and isFullScreen may be called
// from any thread. The geometry that the draw thread reads is kept under `geometryMutex`, which is never held
// while calling out. Triggers are called through a gate: disableTriggers returns only after every trigger call that
// had started has returned (unless it is called from inside one of them).
// Ownership: the window owns its delegate, view and layer; library/ZelWindow owns the window (heap registration).
#pragma once

#include "library/ZelWindow.h"
#include "platform/app/ZelMenu.h"
#include "platform/dispatch/ZelDispatch.h"
#include "type/ZelCursor.h"
#include "type/ZelWindowProperty.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class ZelGraphicsLayer;
class ZelGraphicsView;
class ZelGraphicsWindowDelegate;
union _XEvent;

extern "C" {
extern const char *ZelGraphicsWindow__moduleDetails;
/// Smallest content width and height in points.
extern const int64_t ZelGraphicsWindowMinSize;
extern const int64_t ZelViewMenuItemTag;
extern const int64_t ZelFullScreenMenuItemTag;
/// Lets one full-screen change through the window manager run at a time (count 1, made before main).
extern ZelDispatchSemaphore ZelGraphicsWindow_fullScreenTransitionSemaphore;
/// Makes the semaphore above; runs as a module initialiser before main (again: nothing more).
void ZelGraphicsWindow_init(void);
}

struct ZelRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ZelRect &) const = default;
};
struct ZelSize {
    double width = 0, height = 0;
    bool operator==(const ZelSize &) const = default;
};

/// Style mask bits, as the window keeps them.
enum : uint64_t {
    ZelWindowStyleTitled = 1,
    ZelWindowStyleMiniaturizable = 4,
    ZelWindowStyleResizable = 8,
};

class ZelGraphicsWindow {
public:
    ZelGraphicsWindow();
    /// Main thread. Makes the X window, delegate, view and layer (the layer calls initCallback before this returns).
    /// False (logged) when the X window cannot be made; the object must then be deleted.
    bool initWithCallbacks(ZelWindowOpenGlInitCallback initCallback,
                           ZelWindowOpenGlUpdateBackingCallback updateBackingCallback,
                           ZelWindowOpenGlResizeCallback resizeCallback, ZelWindowOpenGlDrawCallback drawCallback,
                           void *userData);
    /// Main thread. Closes the layer if `close` did not, destroys the view, layer (draining the draw thread) and X
    /// window.
    ~ZelGraphicsWindow();
    ZelGraphicsWindow(const ZelGraphicsWindow &) = delete;
    ZelGraphicsWindow &operator=(const ZelGraphicsWindow &) = delete;

    // ---- Fields ---------------------------------------------------------------------------------------------------
    std::atomic<bool> isClosed{false};
    std::atomic<bool> programmaticallyResizingWindow{false};
    std::atomic<bool> programmaticallyTransitioningFullScreen{false};
    bool userResizedWindow = false;
    std::atomic<bool> isInMacFullScreenMode{false};
    std::atomic<bool> maintainsPixelSizeWhenBackingChanges{false};
    bool constrainToScreen = true;
    std::atomic<bool> leftMouseDown{false};
    std::atomic<float> backingScaleFactorCached{1};
    std::atomic<int32_t> cursor{ZelCursor_Pointer};
    void *recorder = nullptr; ///< the movie recorder while recording (made by the recording commands), else NULL
    std::string titleBackup;
    std::atomic<uint64_t> styleMaskWhenWindowed{0};
    uint64_t compositionUid = 0;
    ZelGraphicsWindowDelegate *privateDelegate = nullptr;
    /// The application menu to give back when the window stops being main or closes (one reference held).
    ZelMenu oldMenu = nullptr;
    ZelSize pendingResize; ///< main thread only

    /// Copies under the geometry lock.
    ZelRect contentRectCached();
    void setContentRectCached(ZelRect rect);
    ZelRect contentRectWhenWindowed();
    void setContentRectWhenWindowed(ZelRect rect);

    // ---- Triggers (any thread) ------------------------------------------------------------------------------------
    /// Stores the trigger, fires it once on the caller's thread, starts the layer's display refresh.
    void enableUpdatedWindowTrigger(ZelWindowOpenGlUpdatedWindowTrigger trigger);
    void enableShowedWindowTrigger(ZelWindowOpenGlShowedWindowTrigger showed,
                                   ZelWindowOpenGlRequestedFrameTrigger requested);
    /// Stops the display refresh and forgets the triggers; waits for trigger calls under way on other threads.
    void disableTriggers();
    ZelWindowOpenGlRequestedFrameTrigger requestedFrame();
    void fireUpdatedWindow();
    void fireShowedWindow();

    /// Asks the layer for a new frame (throttled); any thread.
    void draw();

    // ---- Main thread ----------------------------------------------------------------------------------------------
    void setProperties(ZelList_ZelWindowProperty properties);
    void setAspectRatio(uint32_t width, uint32_t height);
    void unlockAspectRatio();
    /// The content rectangle as shown now.
    ZelRect liveFrame();
    /// Resizes the content now, or when the left button goes up if it is down.
    void scheduleResize(ZelSize size);
    void setTitle(const char *title);
    /// Closes the layer (no frame runs after this returns), then hides the window.
    void close();
    /// 0 transparent to 1 opaque (the compositor's window opacity).
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    /// Shows the window in front of the others and asks for the input focus.
    void orderFrontAndMakeKey();
    /// Sets the window's stacking level: 0 background, 1 normal, 2 floating; others are ignored.
    void setLevel(int32_t level);

    // ---- Any thread -----------------------------------------------------------------------------------------------
    bool isFullScreen();
    ZelSize contentAspectRatio();
    uint64_t styleMask();
    float backingScaleFactor() const { return 1; }
    /// The content rectangle (points).
    ZelRect frame();

    ZelGraphicsLayer *layer() const { return layer_; }
    ZelGraphicsView *contentView() const { return view_; }
    /// The X window (an XID), or 0.
    unsigned long xWindow() const { return xWindow_; }

    /// Main thread: moves and resizes the content area, telling the delegate synchronously (as a window system
    /// that resizes at once would) and the X server.
    void setFrame(ZelRect rect);
    /// Main thread: the content size with the top-left corner kept.
    void setContentSize(ZelSize size);

private:
    static void handleEvent(const union _XEvent *event, void *context);
    void handle(const union _XEvent *event);
    void applySizeHints();
    void applyMotifHints();
    void publishState();
    void setStyleMask(uint64_t mask);
    void setResizable(bool resizable);
    ZelRect visibleFrameOfScreen();
    void applyProperty(const ZelWindowProperty &property);

    void *display_ = nullptr;
    unsigned long xWindow_ = 0;
    unsigned long colormap_ = 0;
    ZelGraphicsLayer *layer_ = nullptr;
    ZelGraphicsView *view_ = nullptr;
    double alpha_ = 1;
    bool mapped_ = false;
    bool focused_ = false;
    int32_t level_ = 1;

    std::mutex geometryMutex;
    ZelRect frame_;
    ZelRect contentRectCached_;
    ZelRect contentRectWhenWindowed_;
    ZelSize contentAspectRatio_;
    uint64_t styleMask_ = 0;

    /// Frames that this window asked the X server for and whose notifications are still to come (main thread).
    struct Expected {
        ZelRect rect;
        double time;
    };
    std::deque<Expected> expectedFrames_;

    std::mutex triggerMutex_;
    std::condition_variable triggerReturned_;
    std::multiset<std::thread::id> triggerCallers_;
    ZelWindowOpenGlUpdatedWindowTrigger updatedWindow_ = nullptr;
    ZelWindowOpenGlShowedWindowTrigger showedWindow_ = nullptr;
    ZelWindowOpenGlRequestedFrameTrigger requestedFrame_ = nullptr;
};
