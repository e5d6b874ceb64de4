// ZelGraphicsWindow: the X11 window that shows a composition's OpenGL output.
//
// Its content view (ZelGraphicsView) hosts a ZelGraphicsLayer, which owns the window's draw thread, EGL window
// surface and context, calls the node's callbacks and paces frames. The window applies lists of window properties,
// keeps an aspect ratio (it fits the user's resizes to it itself: the window manager gets no aspect hint), keeps its
// frame on screen, defers resizes while the left button is down, and fires the window triggers when it is made,
// resized or moved. Node classes reach it only through library/ZelWindow and the window reference.
//
// Geometry: rectangles are in points with y counted down from the top of the root window (X root coordinates); a
// "frame" here is the content area, since the decorations belong to the window manager (a frame rectangle and its
// content rectangle are the same rectangle). Where the decorations matter (keeping the window on screen, the largest
// size a resize may reach) the window manager's frame extents are added around it. The backing scale factor is 1: X
// reports no per-window scale.
// Threads: the X work (initialiser, setProperties, the aspect-ratio methods, scheduleResize, close, destructor and
// the event handler) runs on the main thread. draw, the enable and disable methods and isFullScreen may be called
// from any thread. The geometry that the draw thread reads is kept under `geometryMutex`, which is never held
// while calling out. Triggers are called through a gate: disableTriggers returns only after every trigger call that
// had started has returned (unless it is called from inside one of them).
// Ownership: the window owns its delegate, view and layer; library/ZelWindow owns the window (heap registration).
#pragma once

#include "library/ZelScreenCommon.h"
#include "library/ZelWindow.h"
#include "platform/app/ZelMenu.h"
#include "platform/dispatch/ZelDispatch.h"
#include "library/ZelTriggerSet.h"
#include "type/ZelCursor.h"
#include "type/ZelDragEvent.h"
#include "type/ZelWindowProperty.h"
#include "type/ZelWindowReference.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ZelGraphicsLayer;
class ZelGraphicsView;
class ZelGraphicsWindowDelegate;
class ZelWindowRecorder;
union _XEvent;
struct ZelRecordingAtFailure;
struct ZelXdndSession;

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
/// What the window manager's decorations add on each side of the content area, in points (_NET_FRAME_EXTENTS).
struct ZelFrameExtents {
    double left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const ZelFrameExtents &) const = default;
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
    /// The movie recorder while recording, else NULL; one reference held. Written on the main thread under
    /// `recorderMutex`; the draw thread takes its own reference through retainRecorder.
    ZelWindowRecorder *recorder = nullptr;
    std::mutex recorderMutex;
    /// Where the movie being recorded is written (main thread).
    std::string temporaryMovieURL;
    /// While recording: the recording is completed and its movie saved should the process end after a failure (the
    /// X server lost). Main thread.
    int recordingFailureCleanupId = 0;
    ZelRecordingAtFailure *recordingAtFailure = nullptr;
    /// The recording ended normally (main thread): its cleanup at a failure is no longer needed.
    void forgetRecordingAtFailure();
    /// The File menu's recording item while the window is main (one reference held; main thread).
    ZelMenuItem recordMenuItem = nullptr;
    /// The screen to go full screen on once a full-screen exit has finished, else NULL (main thread).
    const ZelPlatformScreen *shouldGoFullscreen = nullptr;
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
    /// The recorder with a reference for the caller (who releases it), or NULL when the window is not recording.
    ZelWindowRecorder *retainRecorder();

    // ---- Full screen (main thread) --------------------------------------------------------------------------------
    /// Goes to or leaves full screen, on `screen` when it is given (NULL: the window's screen).
    void setFullScreen(bool fullScreen, const ZelPlatformScreen *screen);
    void toggleFullScreen();
    /// The desktop's panels are the window manager's: there is nothing to hide here (a debug line says so).
    void setFullScreenPresentation(bool hidden);
    /// The common end of every full-screen change: the composition learns the new size, the window takes keys.
    void finishFullScreenTransition();
    /// Escape in full screen leaves it.
    void cancelOperation();
    /// The window manager runs and offers full screen (_NET_WM_STATE_FULLSCREEN): changes go through it.
    static bool screensHaveSeparateSpaces();
    /// Seconds after which a window-manager change whose notification never came is ended by the window itself.
    static double fullScreenTransitionTimeout;

    // ---- Menus and recording (main thread) ------------------------------------------------------------------------
    /// The window got the input focus: installs its File, View and Window menus, keeping the menu they replace.
    void becomeMainWindow();
    /// Gives back the menu that becomeMainWindow replaced.
    void resignMainWindow();
    void updateFullScreenMenu();
    void updateUI();
    void toggleRecording();
    void stopRecording();
    /// Ends a recording in progress and completes its movie (not yet saved); false when the window wasn't recording.
    bool finishRecording();
    /// Asks where the movie goes (without blocking the main thread) and moves it there.
    void promptToSaveMovie();
    /// The Window menu's actions: iconify, maximize or restore through the window manager, raise the application's
    /// next window.
    void performMiniaturize();
    void performZoom();
    void cycleWindows();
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

    /// The largest size of the ratio `aspect` (width to height) that fits inside both `requested` and `largest`, in
    /// whole points and at least ZelGraphicsWindowMinSize a side: where a resize of a window whose ratio is locked
    /// ends. It never outgrows what was asked for.
    static ZelSize fitToAspectRatio(ZelSize requested, ZelSize aspect, ZelSize largest);
    /// The content rectangle moved, never resized, so that its frame (the content with `extents` around it) lies in
    /// `area`; a frame larger than the area keeps its top-left corner, and with it the title bar, inside.
    static ZelRect keepFrameInArea(ZelRect content, ZelFrameExtents extents, ZelRect area);
    /// Main thread: the decorations around the content, as the window manager last told them (zero without one).
    ZelFrameExtents frameExtents() const { return frameExtents_; }

    // ---- Event observers ------------------------------------------------------------------------------------------
    /// Sees every X event of every graphics window, on the main thread, after the window's own handling.
    using EventObserver = void (*)(ZelGraphicsWindow *window, const union _XEvent *event, void *context);
    /// Any thread. A pair of observer and context is held at most once.
    static void addEventObserver(EventObserver observer, void *context);
    /// Any thread. Returns only after the pair is no longer being called (the removal passes through the main
    /// thread, so a caller off it must not hold up the main thread).
    static void removeEventObserver(EventObserver observer, void *context);

    // ---- File drag and drop (library/ZelGraphicsWindowDrag.cc) ---------------------------------------------------
    /// One stage of a drag over the window, as the XDND source describes it.
    struct DraggingInfo {
        bool offersFileNames = false; ///< the source offers text/uri-list
        std::vector<std::string> fileNames; ///< paths (or URLs) in the source's order
        double windowX = 0, windowY = 0;    ///< window coordinates: points, origin bottom left, y up
    };
    /// The drag trigger sets, made by initDrag and kept for the window's life.
    std::unique_ptr<ZelTriggerSet<ZelDragEvent>> dragEntered, dragMovedTo, dragCompleted, dragExited;
    /// Main thread: makes the trigger sets and announces the window as a drop target.
    void initDrag();
    void addDragCallbacks(ZelWindowReferenceDragCallback entered, ZelWindowReferenceDragCallback movedTo,
                          ZelWindowReferenceDragCallback completed, ZelWindowReferenceDragCallback exited);
    void removeDragCallbacks(ZelWindowReferenceDragCallback entered, ZelWindowReferenceDragCallback movedTo,
                             ZelWindowReferenceDragCallback completed, ZelWindowReferenceDragCallback exited);
    /// The window reference's forwarders to the two above.
    static void addDragCallbacksOf(void *window, ZelWindowReferenceDragCallback entered,
                                   ZelWindowReferenceDragCallback movedTo, ZelWindowReferenceDragCallback completed,
                                   ZelWindowReferenceDragCallback exited);
    static void removeDragCallbacksOf(void *window, ZelWindowReferenceDragCallback entered,
                                      ZelWindowReferenceDragCallback movedTo, ZelWindowReferenceDragCallback completed,
                                      ZelWindowReferenceDragCallback exited);
    bool makeDragEvent(ZelDragEvent *event, const DraggingInfo &sender);
    /// Main thread: the drag operation (4 generic, 0 none).
    uint64_t draggingEntered(const DraggingInfo &sender);
    uint64_t draggingUpdated(const DraggingInfo &sender);
    bool performDragOperation(const DraggingInfo &sender);
    void draggingExited(const DraggingInfo &sender);
    /// The XDND conversation under way (main thread only).
    std::shared_ptr<struct ZelXdndSession> xdndSession;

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
    /// The serial number of the last request that moved or resized the window: a configure notification with a lower
    /// one tells of a state that the server had before that request, and a later notification will follow it.
    unsigned long lastConfigureSerial_ = 0;
    /// The size that the window asked for in answer to a resize by the user or the window manager, while no
    /// notification has answered it (main thread). A window manager's answer other than this size stands.
    bool correctionPending_ = false;
    ZelSize pendingCorrection_;
    double pendingCorrectionTime_ = 0;
    /// Main thread: holds a resize by the user or the window manager to the aspect ratio. Asks for the fitted size
    /// (marking the correction pending) and returns true, or returns false when the resize stands as it is.
    bool keepToAspectRatio(ZelRect actual);
    /// The largest content size that a resize may reach: the screen's work area less the decorations, and no side
    /// above the largest texture.
    ZelSize largestContentSize();
    /// Reads _NET_FRAME_EXTENTS; true when they changed.
    bool readFrameExtents();
    /// Puts the new window on screen with its decorations once the window manager has told them.
    void placeWithFrameExtents();
    ZelFrameExtents frameExtents_;
    bool placedWithFrameExtents_ = false;

    // Full screen and menus (main thread).
    void keyDown(const union _XEvent *event);
    void requestWmFullScreen(bool fullScreen);
    void beginWmTransition();
    void wmStateChanged();
    void applyFullScreenProperty(const ZelWindowProperty &property);
    ZelRect screenFrame(const ZelPlatformScreen *screen);
    const ZelPlatformScreen *currentScreen();
    bool wmFullScreen_ = false;
    uint64_t transitionGeneration_ = 0;
    bool isMain_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::mutex triggerMutex_;
    std::condition_variable triggerReturned_;
    std::multiset<std::thread::id> triggerCallers_;
    ZelWindowOpenGlUpdatedWindowTrigger updatedWindow_ = nullptr;
    ZelWindowOpenGlShowedWindowTrigger showedWindow_ = nullptr;
    ZelWindowOpenGlRequestedFrameTrigger requestedFrame_ = nullptr;
};
