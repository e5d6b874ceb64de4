#include "library/ZelGraphicsWindow.h"

#include "library/ZelGraphicsLayer.h"
#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindowDelegate.h"
#include "library/ZelGraphicsWindowSavePanel.h"
#include "library/ZelImageSize.h"
#include "library/ZelScreenCommon.h"
#include "library/ZelWindowRecorder.h"
#include "platform/app/ZelApp.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/heap/ZelFailureEnd.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/x11/ZelX11.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelList_ZelScreen.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <EGL/egl.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

const char *ZelGraphicsWindow__moduleDetails =
    "{ \"title\" : \"ZelGraphicsWindow\", \"dependencies\" : [ \"ZelGraphicsLayer\", \"ZelGraphicsView\", "
    "\"ZelGraphicsWindowDelegate\", \"ZelRenderedLayers\", \"ZelScreenCommon\", \"ZelWindowProperty\", "
    "\"ZelWindowRecorder\", \"ZelWindowReference\", \"ZelList_ZelWindowProperty\" ] }";

const int64_t ZelGraphicsWindowMinSize = 5;
const int64_t ZelViewMenuItemTag = 1000;
const int64_t ZelFullScreenMenuItemTag = 1001;
ZelDispatchSemaphore ZelGraphicsWindow_fullScreenTransitionSemaphore = nullptr;

extern "C" __attribute__((constructor)) void ZelGraphicsWindow_init(void) {
    if (!ZelGraphicsWindow_fullScreenTransitionSemaphore)
        ZelGraphicsWindow_fullScreenTransitionSemaphore = ZelDispatchSemaphore_create(1);
}

namespace {

/// Sizes and positions travel to the X server as 16-bit values.
constexpr double largestSide = 32767;

Atom atom(Display *display, const char *name) { return XInternAtom(display, name, False); }

Display *xDisplay(void *display) { return static_cast<Display *>(display); }

/// The display that holds the window's centre (the primary when none does), as a new screen; an unrealized screen
/// of the active kind without displays.
ZelScreen screenOfWindow(void *window) {
    ZelRect content = static_cast<ZelGraphicsWindow *>(window)->frame();
    double centreX = content.x + content.width / 2, centreY = content.y + content.height / 2;
    ZelList_ZelScreen screens = ZelScreen_getList();
    ZelRetain(screens);
    int64_t id = -1;
    uint64_t count = ZelListGetCount_ZelScreen(screens);
    for (uint64_t i = 1; i <= count; ++i) {
        ZelScreen screen = ZelListGetValue_ZelScreen(screens, i);
        if (i == 1)
            id = screen.id;
        if (centreX >= screen.topLeft.x && centreX < screen.topLeft.x + static_cast<double>(screen.width) &&
            centreY >= screen.topLeft.y && centreY < screen.topLeft.y + static_cast<double>(screen.height)) {
            id = screen.id;
            break;
        }
    }
    ZelRelease(screens);
    return id >= 0 ? ZelScreen_makeFromCGDirectDisplay(id) : ZelScreen_makeFromJson(nullptr);
}

/// Whether a notification of a frame that this window asked for may still come.
constexpr double expectedFrameLifetime = 2;

} // namespace

ZelGraphicsWindow::ZelGraphicsWindow() {}

bool ZelGraphicsWindow::initWithCallbacks(ZelWindowOpenGlInitCallback initCallback,
                                          ZelWindowOpenGlUpdateBackingCallback updateBackingCallback,
                                          ZelWindowOpenGlResizeCallback resizeCallback,
                                          ZelWindowOpenGlDrawCallback drawCallback, void *userData) {
    Display *display = ZelX11_getDisplay();
    if (!display) {
        ZEL_LOG("Error: Couldn't make a graphics window: there is no X display.");
        return false;
    }
    void *eglDisplay = ZelGlContext_getEglDisplay();
    auto config = static_cast<EGLConfig>(ZelGlContext_makePlatformPixelFormat(false, false, -1));
    EGLint visualId = 0;
    if (!eglDisplay || !config ||
        !eglGetConfigAttrib(static_cast<EGLDisplay>(eglDisplay), config, EGL_NATIVE_VISUAL_ID, &visualId)) {
        ZEL_LOG("Error: Couldn't make a graphics window: the OpenGL context offers no window config.");
        return false;
    }
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(visualId);
    int count = 0;
    XVisualInfo *visual = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (!visual || count < 1) {
        ZEL_LOG("Error: Couldn't make a graphics window: the X server has no visual 0x%x.", visualId);
        if (visual)
            XFree(visual);
        return false;
    }

    // The main screen's origin, the default width and 768 points high; titled, miniaturizable, resizable.
    ZelRect content{0, 0, static_cast<double>(std::max(ZelGraphicsWindowDefaultWidth, 1)), 768};
    {
        std::lock_guard lock(geometryMutex);
        contentRectWhenWindowed_ = content;
        frame_ = content;
        styleMask_ = ZelWindowStyleTitled | ZelWindowStyleMiniaturizable | ZelWindowStyleResizable;
    }
    styleMaskWhenWindowed.store(styleMask_);

    Window root = RootWindow(display, visual->screen);
    colormap_ = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap_;
    attributes.background_pixel = BlackPixel(display, visual->screen);
    attributes.border_pixel = 0;
    // Pointer motion, crossings and buttons are also for the mouse library's observers.
    attributes.event_mask = StructureNotifyMask | ExposureMask | FocusChangeMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                            PropertyChangeMask; // keys: menu equivalents and Escape; the WM's state
    xWindow_ =
        XCreateWindow(display, root, static_cast<int>(content.x), static_cast<int>(content.y),
                      static_cast<unsigned>(content.width), static_cast<unsigned>(content.height), 0, visual->depth,
                      InputOutput, visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    if (!xWindow_) {
        ZEL_LOG("Error: Couldn't make a graphics window's X window.");
        XFreeColormap(display, colormap_);
        colormap_ = 0;
        return false;
    }
    display_ = display;

    privateDelegate = new ZelGraphicsWindowDelegate(this);
    // The window has no close button, and a close request of the window manager is refused: the composition
    // closes its windows.
    Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, xWindow_, &deleteWindow, 1);
    cursor.store(ZelCursor_Pointer);
    applySizeHints();
    applyMotifHints();
    userResizedWindow = false;
    programmaticallyResizingWindow.store(false);
    constrainToScreen = true;

    char *name = ZelApp_getName();
    XClassHint classHint{name, name};
    XSetClassHint(display, xWindow_, &classHint);
    setTitle(name);
    free(name);

    // The window manager tells the size of its decorations before the window is shown, when asked: the window is
    // kept on screen with them (see keepFrameInArea).
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xWindow_;
    request.xclient.message_type = atom(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);

    // The EGL display speaks to the server on its own connection: the window must exist there first.
    XSync(display, False);
    if (!ZelX11_addWindowHandler(xWindow_, handleEvent, this))
        ZEL_LOG("Error: The graphics window's X events can't be served.");

    backingScaleFactorCached.store(backingScaleFactor());
    layer_ = new ZelGraphicsLayer(this, initCallback, updateBackingCallback, backingScaleFactorCached.load(),
                                  resizeCallback, drawCallback, userData);
    view_ = new ZelGraphicsView(this);
    view_->setLayer(layer_);
    view_->viewDidMoveToWindow();
    view_->resetCursorRects();
    setContentRectCached(frame());
    ZelWindowReferenceCallbacks callbacks{};
    callbacks.getScreen = screenOfWindow;
    initDrag();
    callbacks.addDragCallbacks = addDragCallbacksOf;
    callbacks.removeDragCallbacks = removeDragCallbacksOf;
    ZelWindowReference_setCallbacks(this, &callbacks);
    // The window manager may have told its decorations before the window's events were served.
    if (readFrameExtents())
        placeWithFrameExtents();
    publishState();
    return true;
}

ZelGraphicsWindow::~ZelGraphicsWindow() {
    Display *display = xDisplay(display_);
    if (xWindow_)
        ZelX11_removeWindowHandler(xWindow_);
    // The layer goes first: its window surface must not outlive the X window.
    delete layer_;
    layer_ = nullptr;
    delete view_;
    view_ = nullptr;
    if (display && xWindow_) {
        XDestroyWindow(display, xWindow_);
        if (colormap_)
            XFreeColormap(display, colormap_);
        XFlush(display);
    }
    xWindow_ = 0;
    // No menu item may act on a window that is gone; a recording ends (its movie stays in the temporary folder), and
    // a full-screen change under way gives back the semaphore that its notification can no longer give.
    resignMainWindow();
    if (recordMenuItem)
        ZelRelease(recordMenuItem);
    recordMenuItem = nullptr;
    if (ZelWindowRecorder *stopped = std::exchange(recorder, nullptr)) {
        forgetRecordingAtFailure();
        stopped->finish();
        ZelRelease(stopped);
        ZEL_LOG("Warning: The window went away while recording; the movie stays at %s.", temporaryMovieURL.c_str());
    }
    if (programmaticallyTransitioningFullScreen.exchange(false))
        ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
    delete privateDelegate;
    privateDelegate = nullptr;
    if (oldMenu)
        ZelRelease(oldMenu);
    ZelWindowReference_forget(this);
}

// ---- Geometry --------------------------------------------------------------------------------------------------

ZelRect ZelGraphicsWindow::contentRectCached() {
    std::lock_guard lock(geometryMutex);
    return contentRectCached_;
}

void ZelGraphicsWindow::setContentRectCached(ZelRect rect) {
    std::lock_guard lock(geometryMutex);
    contentRectCached_ = rect;
}

ZelRect ZelGraphicsWindow::contentRectWhenWindowed() {
    std::lock_guard lock(geometryMutex);
    return contentRectWhenWindowed_;
}

void ZelGraphicsWindow::setContentRectWhenWindowed(ZelRect rect) {
    std::lock_guard lock(geometryMutex);
    contentRectWhenWindowed_ = rect;
}

ZelRect ZelGraphicsWindow::frame() {
    std::lock_guard lock(geometryMutex);
    return frame_;
}

ZelRect ZelGraphicsWindow::liveFrame() {
    // The X server reports the window's geometry as it is, also in the middle of a resize.
    return frame();
}

ZelSize ZelGraphicsWindow::contentAspectRatio() {
    std::lock_guard lock(geometryMutex);
    return contentAspectRatio_;
}

uint64_t ZelGraphicsWindow::styleMask() {
    std::lock_guard lock(geometryMutex);
    return styleMask_;
}

void ZelGraphicsWindow::setStyleMask(uint64_t mask) {
    {
        std::lock_guard lock(geometryMutex);
        styleMask_ = mask;
    }
    applySizeHints();
    applyMotifHints();
}

bool ZelGraphicsWindow::isFullScreen() {
    // Kept under the geometry lock, so the draw thread can ask without waiting for the main thread.
    return isInMacFullScreenMode.load() || styleMask() == 0;
}

void ZelGraphicsWindow::applySizeHints() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    ZelRect content = frame();
    // Leaving full screen through the window manager, the windowed style comes back while the window still has the
    // full-screen size: a fixed size taken from that would hold the window there when the manager brings it back.
    if (programmaticallyTransitioningFullScreen.load() && !isInMacFullScreenMode.load())
        content = contentRectWhenWindowed();
    bool resizable = (styleMask() & ZelWindowStyleResizable) != 0;
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    // Static gravity: positions given to the server are those of the content area's top-left corner.
    hints->flags = PMinSize | PWinGravity | PPosition | USPosition;
    hints->win_gravity = StaticGravity;
    hints->x = static_cast<int>(content.x);
    hints->y = static_cast<int>(content.y);
    hints->min_width = static_cast<int>(ZelGraphicsWindowMinSize);
    hints->min_height = static_cast<int>(ZelGraphicsWindowMinSize);
    if (!resizable) {
        hints->flags |= PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(content.width);
        hints->min_height = hints->max_height = static_cast<int>(content.height);
    }
    // No aspect-ratio hint: a window manager would hold the window's own sizes to it too (a size property, full
    // screen), where the ratio may only constrain what the user drags. The window keeps the user's resizes to the
    // ratio itself (keepToAspectRatio).
    hints->flags |= PResizeInc;
    hints->width_inc = hints->height_inc = 1;
    XSetWMNormalHints(display, xWindow_, hints);
    XFree(hints);
    XFlush(display);
}

void ZelGraphicsWindow::applyMotifHints() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    // _MOTIF_WM_HINTS: flags (functions, decorations), functions, decorations, input mode, status. The functions
    // are named one by one, with close never among them (the window has no close button): some window managers
    // (openbox) ignore the "all but these" form and then offer every function.
    enum { functionsFlag = 1, decorationsFlag = 2, resize = 2, move = 4, minimize = 8, maximize = 16 };
    uint64_t mask = styleMask();
    long functions = move | minimize;
    if (mask & ZelWindowStyleResizable)
        functions |= resize | maximize;
    long hints[5] = {functionsFlag, functions, 1, 0, 0};
    if (mask == 0) { // borderless
        hints[0] |= decorationsFlag;
        hints[2] = 0;
    }
    Atom motif = atom(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, xWindow_, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char *>(hints), 5);
    XFlush(display);
}

ZelRect ZelGraphicsWindow::visibleFrameOfScreen() {
    Display *display = ZelX11_getDisplay();
    if (!display)
        return {};
    int screen = DefaultScreen(display);
    ZelRect visible{0, 0, static_cast<double>(DisplayWidth(display, screen)),
                    static_cast<double>(DisplayHeight(display, screen))};
    // The window manager's work area leaves out panels and docks.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, screen), atom(display, "_NET_WORKAREA"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items >= 4) {
            auto *values = reinterpret_cast<long *>(data);
            if (values[2] > 0 && values[3] > 0)
                visible = {static_cast<double>(values[0]), static_cast<double>(values[1]),
                           static_cast<double>(values[2]), static_cast<double>(values[3])};
        }
        XFree(data);
    }
    return visible;
}

bool ZelGraphicsWindow::readFrameExtents() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return false;
    ZelFrameExtents extents;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, xWindow_, atom(display, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items == 4) {
            // Left, right, top, bottom; a window manager's nonsense (negative or huge values) counts as none.
            auto *values = reinterpret_cast<long *>(data);
            auto side = [](long value) { return value >= 0 && value <= 4096 ? static_cast<double>(value) : 0.0; };
            extents = {side(values[0]), side(values[1]), side(values[2]), side(values[3])};
        }
        XFree(data);
    }
    if (extents == frameExtents_)
        return false;
    frameExtents_ = extents;
    return true;
}

void ZelGraphicsWindow::placeWithFrameExtents() {
    // Once: later changes of the decorations come with changes that the window manager makes itself (full screen
    // and back), where the frame that the window knows may be one that the server no longer has.
    ZelFrameExtents none;
    if (placedWithFrameExtents_ || frameExtents_ == none || isFullScreen() ||
        programmaticallyTransitioningFullScreen.load())
        return;
    placedWithFrameExtents_ = true;
    if (constrainToScreen)
        setFrame(frame());
}

void ZelGraphicsWindow::setFrame(ZelRect rect) {
    Display *display = ZelX11_getDisplay();
    rect.x = std::clamp(std::round(rect.x), -largestSide, largestSide);
    rect.y = std::clamp(std::round(rect.y), -largestSide, largestSide);
    rect.width = std::clamp(std::round(rect.width), 1.0, largestSide);
    rect.height = std::clamp(std::round(rect.height), 1.0, largestSide);
    // Full screen covers its screen without decorations; windowed, the frame that the window manager puts around
    // the content stays on screen, title bar included.
    if (constrainToScreen && !isFullScreen())
        rect = keepFrameInArea(rect, frameExtents_, visibleFrameOfScreen());
    ZelRect old;
    {
        std::lock_guard lock(geometryMutex);
        old = frame_;
        frame_ = rect;
    }
    if (rect == old)
        return;
    if (display && xWindow_) {
        expectedFrames_.push_back({rect, ZelLogGetTime()});
        if (!(styleMask() & ZelWindowStyleResizable))
            applySizeHints(); // its fixed size follows
        // The request's own serial: no other thread's request may come between reading it and sending this one.
        XLockDisplay(display);
        lastConfigureSerial_ = NextRequest(display);
        XMoveResizeWindow(display, xWindow_, static_cast<int>(rect.x), static_cast<int>(rect.y),
                          static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
        XUnlockDisplay(display);
        XFlush(display);
    }
    // Told at once, as a window system that changes frames synchronously would tell its delegate.
    bool resized = rect.width != old.width || rect.height != old.height;
    if (resized) {
        privateDelegate->windowDidResize("frame change");
        if (layer_)
            layer_->setNeedsDisplay();
    }
    if (rect.x != old.x || rect.y != old.y)
        privateDelegate->windowDidMove();
    publishState();
}

void ZelGraphicsWindow::setContentSize(ZelSize size) {
    ZelRect content = frame();
    setFrame({content.x, content.y, size.width, size.height});
}

ZelSize ZelGraphicsWindow::fitToAspectRatio(ZelSize requested, ZelSize aspect, ZelSize largest) {
    double minimum = static_cast<double>(ZelGraphicsWindowMinSize);
    double width = std::floor(std::min(requested.width, largest.width));
    double height = std::floor(std::min(requested.height, largest.height));
    if (!(aspect.width > 0 && aspect.height > 0) || !(width >= minimum && height >= minimum))
        return {std::max(width, minimum), std::max(height, minimum)};
    double ratio = aspect.width / aspect.height;
    // The side that limits the ratio keeps its length; the other is cut to the ratio (rounded, yet never past its
    // own limit).
    if (width / height > ratio)
        width = std::min(width, std::round(height * ratio));
    else
        height = std::min(height, std::round(width / ratio));
    return {std::max(width, minimum), std::max(height, minimum)};
}

ZelRect ZelGraphicsWindow::keepFrameInArea(ZelRect content, ZelFrameExtents extents, ZelRect area) {
    if (!(area.width > 0 && area.height > 0))
        return content;
    // Along each axis the frame moves in from the far edge first, then from the near one, so that a frame larger
    // than the area keeps its left edge and its title bar inside.
    double frameWidth = extents.left + content.width + extents.right;
    double frameHeight = extents.top + content.height + extents.bottom;
    double left = content.x - extents.left, top = content.y - extents.top;
    left = std::max(std::min(left, area.x + area.width - frameWidth), area.x);
    top = std::max(std::min(top, area.y + area.height - frameHeight), area.y);
    return {left + extents.left, top + extents.top, content.width, content.height};
}

ZelSize ZelGraphicsWindow::largestContentSize() {
    ZelRect work = visibleFrameOfScreen();
    ZelFrameExtents extents = frameExtents_;
    double texture = static_cast<double>(ZelImageSize_getMaximum()) / backingScaleFactor();
    double width = work.width > 0 ? work.width - extents.left - extents.right : largestSide;
    double height = work.height > 0 ? work.height - extents.top - extents.bottom : largestSide;
    return {std::min(width, texture), std::min(height, texture)};
}

bool ZelGraphicsWindow::keepToAspectRatio(ZelRect actual) {
    if (isFullScreen() || programmaticallyResizingWindow.load() || programmaticallyTransitioningFullScreen.load() ||
        !(styleMask() & ZelWindowStyleResizable))
        return false;
    ZelSize aspect = contentAspectRatio();
    ZelSize fitted;
    if (aspect.width > 0 && aspect.height > 0) {
        fitted = fitToAspectRatio({actual.width, actual.height}, aspect, largestContentSize());
        // Within a pixel of the ratio is as close as whole pixels get.
        if (std::fabs(fitted.width - actual.width) <= 1 && std::fabs(fitted.height - actual.height) <= 1 &&
            fitted.width <= actual.width && fitted.height <= actual.height)
            return false;
    } else {
        // Without a ratio the user may make the window any size that its frames can be drawn at.
        double texture = static_cast<double>(ZelImageSize_getMaximum()) / backingScaleFactor();
        fitted = {std::min(actual.width, texture), std::min(actual.height, texture)};
        if (fitted == ZelSize{actual.width, actual.height})
            return false;
    }
    correctionPending_ = true;
    pendingCorrection_ = fitted;
    pendingCorrectionTime_ = ZelLogGetTime();
    setFrame({actual.x, actual.y, fitted.width, fitted.height});
    return true;
}

void ZelGraphicsWindow::scheduleResize(ZelSize size) {
    bool debug = ZelIsDebugEnabled();
    if (debug)
        ZEL_LOG("Requested to resize to %gx%g points.", size.width, size.height);
    if (leftMouseDown.load()) {
        if (debug)
            ZEL_LOG("    The window is being dragged; deferring the resize.");
        pendingResize = size;
    } else {
        if (debug)
            ZEL_LOG("    The window is not being dragged; resizing now.");
        setContentSize(size);
    }
}

void ZelGraphicsWindow::publishState() {
    ZelRect content = frame();
    ZelWindowReferenceState state{
        content.x, content.y, content.width, content.height, backingScaleFactorCached.load(), focused_, isFullScreen()};
    ZelWindowReference_setState(this, &state);
}

// ---- X events ----------------------------------------------------------------------------------------------------

namespace {
struct EventObserverEntry {
    ZelGraphicsWindow::EventObserver observer;
    void *context;
    bool operator==(const EventObserverEntry &) const = default;
};
std::mutex eventObserversMutex;
std::vector<EventObserverEntry> eventObservers;
} // namespace

void ZelGraphicsWindow::addEventObserver(EventObserver observer, void *context) {
    if (!observer)
        return;
    std::lock_guard lock(eventObserversMutex);
    if (std::find(eventObservers.begin(), eventObservers.end(), EventObserverEntry{observer, context}) ==
        eventObservers.end())
        eventObservers.push_back({observer, context});
}

void ZelGraphicsWindow::removeEventObserver(EventObserver observer, void *context) {
    {
        std::lock_guard lock(eventObserversMutex);
        std::erase(eventObservers, EventObserverEntry{observer, context});
    }
    // Observers are called on the main thread only: once it has run this, no call of the pair is under way.
    ZelApp_executeOnMainThread([] {});
}

void ZelGraphicsWindow::handleEvent(const union _XEvent *event, void *context) {
    auto *window = static_cast<ZelGraphicsWindow *>(context);
    window->handle(event);
    std::vector<EventObserverEntry> observers;
    {
        std::lock_guard lock(eventObserversMutex);
        observers = eventObservers;
    }
    for (const EventObserverEntry &entry : observers) {
        {
            // An observer may remove others (or itself) from inside its call.
            std::lock_guard lock(eventObserversMutex);
            if (std::find(eventObservers.begin(), eventObservers.end(), entry) == eventObservers.end())
                continue;
        }
        entry.observer(window, event, entry.context);
    }
}

void ZelGraphicsWindow::handle(const union _XEvent *event) {
    Display *display = ZelX11_getDisplay();
    switch (event->type) {
    case ConfigureNotify: {
        Window child = 0;
        int x = 0, y = 0;
        if (event->xconfigure.send_event) {
            // A window manager that reparents the window tells of moves with a synthetic event in root coordinates
            // (the real events only tell of the window's place inside the manager's frame).
            x = event->xconfigure.x;
            y = event->xconfigure.y;
        } else {
            XTranslateCoordinates(display, xWindow_, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        }
        ZelRect actual{static_cast<double>(x), static_cast<double>(y), static_cast<double>(event->xconfigure.width),
                       static_cast<double>(event->xconfigure.height)};
        ZelSize size{actual.width, actual.height};
        double now = ZelLogGetTime();
        while (!expectedFrames_.empty() && now - expectedFrames_.front().time > expectedFrameLifetime)
            expectedFrames_.pop_front();
        if (correctionPending_ && now - pendingCorrectionTime_ > expectedFrameLifetime)
            correctionPending_ = false;
        // A frame that this window asked for (the window manager may have placed it elsewhere).
        bool asked = false;
        for (auto it = expectedFrames_.begin(); it != expectedFrames_.end(); ++it)
            if (it->rect.width == actual.width && it->rect.height == actual.height) {
                expectedFrames_.erase(expectedFrames_.begin(), it + 1);
                asked = true;
                break;
            }
        // Told before the server had this window's latest move or resize: the notification of that one follows.
        // (Serials grow by one a request; the difference taken as signed stays right across a wrap.)
        if (static_cast<long>(event->xconfigure.serial - lastConfigureSerial_) < 0)
            break;
        bool answersCorrection = correctionPending_;
        if (asked && correctionPending_ && size == pendingCorrection_)
            answersCorrection = false;
        correctionPending_ = false;
        ZelRect old;
        {
            std::lock_guard lock(geometryMutex);
            old = frame_;
            if (old == actual)
                break;
            frame_ = actual;
        }
        if (actual.width != old.width || actual.height != old.height) {
            if (!(styleMask() & ZelWindowStyleResizable))
                applySizeHints();
            // The user or the window manager changed the size. A window manager that answers the window's own
            // correction with another size has the last word: correcting that again could go on for ever.
            if (!asked && !answersCorrection && keepToAspectRatio(actual)) {
                // Told to the delegate once, at the size that the resize ends at (setFrame told it).
                if (actual.x != old.x || actual.y != old.y)
                    privateDelegate->windowDidMove();
                break;
            }
            privateDelegate->windowDidResize("ConfigureNotify");
            layer_->setNeedsDisplay();
        }
        if (actual.x != old.x || actual.y != old.y)
            privateDelegate->windowDidMove();
        publishState();
        break;
    }
    case Expose:
        if (event->xexpose.count == 0)
            layer_->setNeedsDisplay();
        break;
    case MapNotify:
        mapped_ = true;
        // Some window managers tell their decorations only once the window is shown.
        if (readFrameExtents())
            placeWithFrameExtents();
        layer_->setNeedsDisplay();
        break;
    case UnmapNotify:
        mapped_ = false;
        break;
    case FocusIn:
    case FocusOut:
        focused_ = event->type == FocusIn;
        publishState();
        // The window with the input focus is the application's main window: its menus are the ones installed.
        if (event->xfocus.detail != NotifyPointer && event->xfocus.detail != NotifyInferior) {
            if (focused_)
                becomeMainWindow();
            else
                resignMainWindow();
        }
        break;
    case KeyPress:
        keyDown(event);
        break;
    case PropertyNotify:
        if (event->xproperty.atom == atom(display, "_NET_WM_STATE")) {
            wmStateChanged();
        } else if (event->xproperty.atom == atom(display, "_NET_FRAME_EXTENTS") && readFrameExtents()) {
            placeWithFrameExtents();
        }
        break;
    case ButtonPress:
        if (event->xbutton.button == Button1)
            leftMouseDown.store(true);
        break;
    case ButtonRelease:
        if (event->xbutton.button == Button1) {
            leftMouseDown.store(false);
            if (!(pendingResize == ZelSize{})) {
                if (ZelIsDebugEnabled())
                    ZEL_LOG("The window drag has concluded; performing the deferred resize.");
                setContentSize(pendingResize);
                pendingResize = {};
            }
        }
        break;
    default:
        break;
    }
}

// ---- Triggers ----------------------------------------------------------------------------------------------------

void ZelGraphicsWindow::fireUpdatedWindow() {
    ZelWindowOpenGlUpdatedWindowTrigger trigger;
    {
        std::lock_guard lock(triggerMutex_);
        trigger = updatedWindow_;
        if (!trigger)
            return;
        triggerCallers_.insert(std::this_thread::get_id());
    }
    ZelRenderedLayers renderedLayers = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_setWindow(renderedLayers, ZelWindowReference_make(this));
    // Held for the call only: the trigger retains what it keeps.
    ZelRetain(renderedLayers);
    trigger(renderedLayers);
    ZelRelease(renderedLayers);
    {
        std::lock_guard lock(triggerMutex_);
        triggerCallers_.erase(triggerCallers_.find(std::this_thread::get_id()));
    }
    triggerReturned_.notify_all();
}

void ZelGraphicsWindow::fireShowedWindow() {
    ZelWindowOpenGlShowedWindowTrigger trigger;
    {
        std::lock_guard lock(triggerMutex_);
        trigger = showedWindow_;
        if (!trigger)
            return;
        triggerCallers_.insert(std::this_thread::get_id());
    }
    trigger(ZelWindowReference_make(this));
    {
        std::lock_guard lock(triggerMutex_);
        triggerCallers_.erase(triggerCallers_.find(std::this_thread::get_id()));
    }
    triggerReturned_.notify_all();
}

ZelWindowOpenGlRequestedFrameTrigger ZelGraphicsWindow::requestedFrame() {
    std::lock_guard lock(triggerMutex_);
    return requestedFrame_;
}

void ZelGraphicsWindow::enableUpdatedWindowTrigger(ZelWindowOpenGlUpdatedWindowTrigger trigger) {
    {
        std::lock_guard lock(triggerMutex_);
        updatedWindow_ = trigger;
    }
    fireUpdatedWindow();
    layer_->enableTriggers();
}

void ZelGraphicsWindow::enableShowedWindowTrigger(ZelWindowOpenGlShowedWindowTrigger showed,
                                                  ZelWindowOpenGlRequestedFrameTrigger requested) {
    {
        std::lock_guard lock(triggerMutex_);
        showedWindow_ = showed;
    }
    fireShowedWindow();
    {
        std::lock_guard lock(triggerMutex_);
        requestedFrame_ = requested;
    }
    layer_->enableTriggers();
}

void ZelGraphicsWindow::disableTriggers() {
    // The display refresh stops first: it returns only after its last frame-time call has returned.
    layer_->disableTriggers();
    std::unique_lock lock(triggerMutex_);
    updatedWindow_ = nullptr;
    showedWindow_ = nullptr;
    requestedFrame_ = nullptr;
    // A trigger call under way on another thread finishes before this returns; one on this thread (a trigger that
    // disables its own window) cannot be waited for.
    std::thread::id self = std::this_thread::get_id();
    triggerReturned_.wait(lock, [&] { return triggerCallers_.size() == triggerCallers_.count(self); });
}

void ZelGraphicsWindow::draw() { layer_->draw(); }

// ---- Properties --------------------------------------------------------------------------------------------------

void ZelGraphicsWindow::setTitle(const char *title) {
    titleBackup = title ? title : "";
    Display *display = ZelX11_getDisplay();
    if (display && xWindow_) {
        XStoreName(display, xWindow_, titleBackup.c_str());
        XChangeProperty(display, xWindow_, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(titleBackup.c_str()),
                        static_cast<int>(titleBackup.size()));
        XFlush(display);
    }
    ZelWindowReference_setTitle(this, titleBackup.c_str());
}

void ZelGraphicsWindow::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    // A compositing manager blends the window by this value; without one the window shows opaque.
    unsigned long opacity = static_cast<unsigned long>(std::lround(alpha_ * 0xffffffffUL));
    XChangeProperty(display, xWindow_, atom(display, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&opacity), 1);
    XFlush(display);
}

void ZelGraphicsWindow::orderFrontAndMakeKey() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    XMapRaised(display, xWindow_);
    // The window manager gives the focus (a direct XSetInputFocus would fail on a window not yet viewable).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow_;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void ZelGraphicsWindow::setLevel(int32_t level) {
    if (level < 0 || level > 2)
        return;
    level_ = level;
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    Atom state = atom(display, "_NET_WM_STATE");
    Atom above = atom(display, "_NET_WM_STATE_ABOVE");
    Atom below = atom(display, "_NET_WM_STATE_BELOW");
    // Both in the property (read when the window is mapped) and as requests to the window manager (when mapped).
    std::vector<Atom> states;
    if (level == 0)
        states.push_back(below);
    if (level == 2)
        states.push_back(above);
    XChangeProperty(display, xWindow_, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(states.data()), static_cast<int>(states.size()));
    if (mapped_) {
        const struct {
            Atom which;
            bool set;
        } changes[] = {{above, level == 2}, {below, level == 0}};
        for (const auto &change : changes) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = xWindow_;
            event.xclient.message_type = state;
            event.xclient.format = 32;
            event.xclient.data.l[0] = change.set ? 1 : 0; // add or remove
            event.xclient.data.l[1] = static_cast<long>(change.which);
            event.xclient.data.l[3] = 1;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        }
    }
    XFlush(display);
}

void ZelGraphicsWindow::setResizable(bool resizable) {
    if (isFullScreen()) {
        uint64_t mask = styleMaskWhenWindowed.load();
        styleMaskWhenWindowed.store(resizable ? (mask | ZelWindowStyleResizable) : (mask & ~ZelWindowStyleResizable));
        return;
    }
    uint64_t mask = styleMask();
    setStyleMask(resizable ? (mask | ZelWindowStyleResizable) : (mask & ~ZelWindowStyleResizable));
}

void ZelGraphicsWindow::setProperties(ZelList_ZelWindowProperty properties) {
    if (!properties)
        return;
    uint64_t count = ZelListGetCount_ZelWindowProperty(properties);
    for (uint64_t i = 1; i <= count; ++i) {
        ZelWindowProperty property = ZelListGetValue_ZelWindowProperty(properties, i);
        if (ZelIsDebugEnabled()) {
            char *summary = ZelWindowProperty_getSummary(property);
            ZEL_LOG("%s", summary ? summary : "");
            free(summary);
        }
        applyProperty(property);
    }
}

void ZelGraphicsWindow::applyProperty(const ZelWindowProperty &property) {
    double scale = backingScaleFactor();
    switch (property.type) {
    case ZelWindowPropertyType_Title:
        setTitle(property.title ? property.title : "");
        fireUpdatedWindow();
        break;
    case ZelWindowPropertyType_FullScreen:
        applyFullScreenProperty(property);
        break;
    case ZelWindowPropertyType_Position: {
        double left = static_cast<double>(property.left), top = static_cast<double>(property.top);
        if (property.unit == ZelCoordinateUnit_Pixels) {
            left /= scale;
            top /= scale;
        }
        if (std::fabs(left) > largestSide || std::fabs(top) > largestSide) {
            ZEL_LOG("Warning: Window position (%lld, %lld) is outside the screen's coordinates; it is kept inside.",
                    static_cast<long long>(property.left), static_cast<long long>(property.top));
            left = std::clamp(left, -largestSide, largestSide);
            top = std::clamp(top, -largestSide, largestSide);
        }
        if (isFullScreen()) {
            ZelRect windowed = contentRectWhenWindowed();
            setContentRectWhenWindowed({left, top, windowed.width, windowed.height});
        } else {
            ZelRect content = frame();
            setFrame({left, top, content.width, content.height});
        }
        break;
    }
    case ZelWindowPropertyType_Size: {
        double width = static_cast<double>(property.width), height = static_cast<double>(property.height);
        bool pixels = property.unit == ZelCoordinateUnit_Pixels;
        if (pixels) {
            width /= scale;
            height /= scale;
        }
        maintainsPixelSizeWhenBackingChanges.store(pixels);
        if (!(width >= 1 && height >= 1 && width <= largestSide && height <= largestSide)) {
            ZEL_LOG("Error: Couldn't change window size to %lldx%lld: %s", static_cast<long long>(property.width),
                    static_cast<long long>(property.height), "each side must be from 1 to 32767 points");
            constrainToScreen = true;
            break;
        }
        // Frames are drawn at the window's size: no side may be larger than the largest texture.
        double texture = static_cast<double>(ZelImageSize_getMaximum()) / scale;
        if (width > texture || height > texture) {
            ZEL_LOG("Warning: Window size %lldx%lld is larger than the largest texture (%g points a side); the window "
                    "is made %gx%g.",
                    static_cast<long long>(property.width), static_cast<long long>(property.height), texture,
                    std::min(width, texture), std::min(height, texture));
            width = std::min(width, texture);
            height = std::min(height, texture);
        }
        if (isFullScreen()) {
            ZelRect windowed = contentRectWhenWindowed();
            setContentRectWhenWindowed({windowed.x, windowed.y, width, height});
        } else {
            ZelRect content = frame();
            constrainToScreen = false;
            setFrame({content.x, content.y, width, height});
            constrainToScreen = true;
        }
        break;
    }
    case ZelWindowPropertyType_AspectRatio: {
        double ratio = property.aspectRatio;
        if (!(ratio >= 0.0001 && ratio <= 10000)) {
            ZEL_LOG("Error: Couldn't change window aspect ratio to %g since it's unrealistically narrow.", ratio);
            break;
        }
        double w = frame().width;
        setAspectRatio(static_cast<uint32_t>(w), static_cast<uint32_t>(w / ratio));
        break;
    }
    case ZelWindowPropertyType_AspectRatioReset:
        unlockAspectRatio();
        break;
    case ZelWindowPropertyType_Resizable:
        setResizable(property.resizable);
        break;
    case ZelWindowPropertyType_Cursor:
        cursor.store(property.cursor);
        view_->resetCursorRects();
        break;
    case ZelWindowPropertyType_Level:
        setLevel(property.level);
        break;
    default: // interaction, none
        break;
    }
}

void ZelGraphicsWindow::setAspectRatio(uint32_t width, uint32_t height) {
    double w = std::max<double>(width, static_cast<double>(ZelGraphicsWindowMinSize));
    double h = std::max<double>(height, static_cast<double>(ZelGraphicsWindowMinSize));
    {
        std::lock_guard lock(geometryMutex);
        if (contentAspectRatio_ == ZelSize{w, h})
            return;
        contentAspectRatio_ = {w, h};
    }
    applySizeHints();
    if (isFullScreen()) {
        fireUpdatedWindow();
        fireShowedWindow();
        return;
    }
    ZelRect live = liveFrame();
    double r = w / h;
    if (userResizedWindow) {
        w = live.width;
        h = w / r;
    }
    ZelRect visible = visibleFrameOfScreen();
    if (visible.width < w || visible.height < h) {
        if (r < visible.width / visible.height) {
            h = visible.height;
            w = r * h;
        } else {
            w = visible.width;
            h = w / r;
        }
    }
    // The top-left corner stays where it is.
    programmaticallyResizingWindow.store(true);
    setFrame({live.x, live.y, w, h});
    programmaticallyResizingWindow.store(false);
    fireUpdatedWindow();
    fireShowedWindow();
}

void ZelGraphicsWindow::unlockAspectRatio() {
    {
        std::lock_guard lock(geometryMutex);
        contentAspectRatio_ = {};
    }
    // Resize increments of 1 × 1 replace the aspect-ratio constraint.
    applySizeHints();
}

void ZelGraphicsWindow::close() {
    // No frame is drawn once the layer has closed.
    layer_->close();
    // A recording still in progress ends as a stopped one does: its movie is completed and saved.
    if (finishRecording())
        promptToSaveMovie();
    privateDelegate->windowWillClose();
    Display *display = ZelX11_getDisplay();
    if (display && xWindow_) {
        XUnmapWindow(display, xWindow_);
        XFlush(display);
    }
    focused_ = false;
    publishState();
}

// ---- Full screen -------------------------------------------------------------------------------------------------

double ZelGraphicsWindow::fullScreenTransitionTimeout = 5;

namespace {

/// The atoms of a window property of type ATOM (empty when it is missing).
std::vector<Atom> atomList(Display *display, Window window, const char *name) {
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, atom(display, name), 0, 1024, False, XA_ATOM, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32)
            atoms.assign(reinterpret_cast<Atom *>(data), reinterpret_cast<Atom *>(data) + items);
        XFree(data);
    }
    return atoms;
}

/// The window that a WINDOW property names, or 0.
Window windowProperty(Display *display, Window window, const char *name) {
    Window result = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, atom(display, name), 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && items == 1)
            result = *reinterpret_cast<Window *>(data);
        XFree(data);
    }
    return result;
}

/// Sends an EWMH client message about `window` to the window manager.
void sendWmMessage(Display *display, Window window, const char *type, long a, long b, long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

bool ZelGraphicsWindow::screensHaveSeparateSpaces() {
    Display *display = ZelX11_getDisplay();
    if (!display)
        return false;
    Window root = DefaultRootWindow(display);
    // A running EWMH window manager names its check window on the root, and the check window names itself.
    Window check = windowProperty(display, root, "_NET_SUPPORTING_WM_CHECK");
    if (!check || windowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") != check)
        return false;
    std::vector<Atom> supported = atomList(display, root, "_NET_SUPPORTED");
    return std::find(supported.begin(), supported.end(), atom(display, "_NET_WM_STATE_FULLSCREEN")) != supported.end();
}

const ZelPlatformScreen *ZelGraphicsWindow::currentScreen() {
    ZelScreen screen = screenOfWindow(this);
    ZelScreen_retain(screen);
    const ZelPlatformScreen *platformScreen = ZelScreen_getNSScreen(screen);
    ZelScreen_release(screen);
    return platformScreen;
}

ZelRect ZelGraphicsWindow::screenFrame(const ZelPlatformScreen *screen) {
    if (screen)
        return {static_cast<double>(screen->x), static_cast<double>(screen->y), static_cast<double>(screen->width),
                static_cast<double>(screen->height)};
    // Without RandR outputs the root window is the one screen.
    Display *display = ZelX11_getDisplay();
    if (!display)
        return {};
    int number = DefaultScreen(display);
    return {0, 0, static_cast<double>(DisplayWidth(display, number)),
            static_cast<double>(DisplayHeight(display, number))};
}

void ZelGraphicsWindow::setFullScreenPresentation(bool hidden) {
    if (ZelIsDebugEnabled())
        ZEL_LOG("Full-screen presentation %s: the desktop's panels belong to the window manager.",
                hidden ? "on" : "off");
}

void ZelGraphicsWindow::setFullScreen(bool fullScreen, const ZelPlatformScreen *screen) {
    if (isFullScreen() == fullScreen)
        return;
    programmaticallyResizingWindow.store(true);
    if (fullScreen) {
        ZelRect content = frame();
        setContentRectWhenWindowed(content);
        styleMaskWhenWindowed.store(styleMask());
        const ZelPlatformScreen *current = currentScreen();
        if (screen && (!current || current->deviceId != screen->deviceId)) {
            // The window's centre goes to the centre of the screen.
            ZelRect target = screenFrame(screen);
            setFrame({target.x + target.width / 2 - content.width / 2,
                      target.y + target.height / 2 - content.height / 2, content.width, content.height});
        }
        if (screensHaveSeparateSpaces()) {
            isInMacFullScreenMode.store(true);
            setStyleMask(styleMask() | ZelWindowStyleResizable);
            beginWmTransition();
            return;
        }
        setFullScreenPresentation(true);
        // The aspect ratio stays with the window (it is the window's own field, not the style's).
        setStyleMask(0);
        Display *display = ZelX11_getDisplay();
        if (display && xWindow_) {
            XRaiseWindow(display, xWindow_);
            XFlush(display);
        }
        setFrame(screenFrame(screen ? screen : currentScreen()));
        finishFullScreenTransition();
        updateFullScreenMenu();
        return;
    }
    if (isInMacFullScreenMode.load()) {
        isInMacFullScreenMode.store(false);
        beginWmTransition();
        return;
    }
    setFullScreenPresentation(false);
    setStyleMask(styleMaskWhenWindowed.load());
    std::string title = titleBackup;
    setTitle(title.c_str());
    setFrame(contentRectWhenWindowed());
    finishFullScreenTransition();
    updateFullScreenMenu();
}

void ZelGraphicsWindow::beginWmTransition() {
    // One change through the window manager at a time, across all windows: the wait happens off the main thread and
    // the change itself back on it.
    std::weak_ptr<bool> alive = alive_;
    ZelDispatch_async(ZelDispatch_getGlobalQueue(), [this, alive] {
        ZelDispatchSemaphore_wait(ZelGraphicsWindow_fullScreenTransitionSemaphore, ZEL_DISPATCH_FOREVER);
        ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive] {
            if (alive.expired()) {
                ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
                return;
            }
            bool entering = isInMacFullScreenMode.load();
            programmaticallyTransitioningFullScreen.store(true);
            uint64_t generation = ++transitionGeneration_;
            requestWmFullScreen(entering);
            if (!entering)
                setStyleMask(styleMaskWhenWindowed.load());
            updateFullScreenMenu();
            // A window manager that refuses or drops the change never says so: after a while the window ends the
            // change itself, so that no later change of any window waits for good.
            ZelDispatch_after(fullScreenTransitionTimeout, ZelDispatch_getMainQueue(), [this, alive, generation] {
                if (alive.expired() || generation != transitionGeneration_ ||
                    !programmaticallyTransitioningFullScreen.exchange(false))
                    return;
                ZEL_LOG("Warning: The window manager didn't finish a full-screen change within %g s; going on "
                        "without it.",
                        fullScreenTransitionTimeout);
                ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
                finishFullScreenTransition();
            });
        });
    });
}

void ZelGraphicsWindow::requestWmFullScreen(bool fullScreen) {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    Atom fullScreenAtom = atom(display, "_NET_WM_STATE_FULLSCREEN");
    if (!mapped_) {
        // An unmapped window tells the window manager through its property, read when it is mapped.
        std::vector<Atom> states = atomList(display, xWindow_, "_NET_WM_STATE");
        std::erase(states, fullScreenAtom);
        if (fullScreen)
            states.push_back(fullScreenAtom);
        XChangeProperty(display, xWindow_, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(states.data()), static_cast<int>(states.size()));
        XFlush(display);
        return;
    }
    sendWmMessage(display, xWindow_, "_NET_WM_STATE", fullScreen ? 1 : 0, static_cast<long>(fullScreenAtom), 0);
}

void ZelGraphicsWindow::wmStateChanged() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    std::vector<Atom> states = atomList(display, xWindow_, "_NET_WM_STATE");
    bool nowFullScreen =
        std::find(states.begin(), states.end(), atom(display, "_NET_WM_STATE_FULLSCREEN")) != states.end();
    if (nowFullScreen == wmFullScreen_)
        return;
    wmFullScreen_ = nowFullScreen;
    // The window manager's state is the platform's full-screen mode: its will and did notifications in one.
    if (nowFullScreen) {
        privateDelegate->windowWillEnterFullScreen();
        privateDelegate->windowDidEnterFullScreen();
    } else {
        privateDelegate->windowWillExitFullScreen();
        privateDelegate->windowDidExitFullScreen();
    }
    publishState();
    updateFullScreenMenu();
}

void ZelGraphicsWindow::finishFullScreenTransition() {
    programmaticallyResizingWindow.store(false);
    privateDelegate->windowDidResize("unused");
    publishState();
    // Keys reach the window itself: it has no other receiver of keys to hand them to.
    if (const ZelPlatformScreen *screen = shouldGoFullscreen) {
        std::weak_ptr<bool> alive = alive_;
        ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive, screen] {
            if (alive.expired())
                return;
            shouldGoFullscreen = nullptr;
            setFullScreen(true, screen);
        });
    }
}

void ZelGraphicsWindow::toggleFullScreen() { setFullScreen(!isFullScreen(), nullptr); }

void ZelGraphicsWindow::cancelOperation() { setFullScreen(false, nullptr); }

void ZelGraphicsWindow::keyDown(const union _XEvent *event) {
    XKeyEvent key = event->xkey;
    char buffer[16];
    KeySym keysym = NoSymbol;
    XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    // Ctrl stands where Command would: key equivalents go to the menus.
    if (key.state & ControlMask) {
        if (keysym >= 0x20 && keysym < 0x7f) {
            char c = static_cast<char>(keysym);
            char equivalent[2] = {static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), 0};
            unsigned modifiers = ZelMenuModifier_Control;
            if (key.state & ShiftMask)
                modifiers |= ZelMenuModifier_Shift;
            if (key.state & Mod1Mask)
                modifiers |= ZelMenuModifier_Alt;
            ZelApp_performKeyEquivalent(equivalent, modifiers);
        }
        return;
    }
    // Escape leaves full screen; every other key, and Escape in a window, is dropped.
    if (keysym == XK_Escape && isFullScreen())
        cancelOperation();
}

void ZelGraphicsWindow::applyFullScreenProperty(const ZelWindowProperty &property) {
    const ZelPlatformScreen *screen = ZelScreen_getNSScreen(property.screen);
    bool wanted = property.fullScreen;
    if (wanted && !screen)
        return;
    bool fullScreen = isFullScreen();
    if (fullScreen && wanted) {
        const ZelPlatformScreen *current = currentScreen();
        if (current && current->deviceId == screen->deviceId)
            return;
        setFullScreen(false, nullptr);
        if (screensHaveSeparateSpaces())
            shouldGoFullscreen = screen; // once the exit has finished
        else
            setFullScreen(true, screen);
        return;
    }
    if (fullScreen == wanted) {
        if (!fullScreen && screen) {
            // Centred in the screen's visible area (the part that the window manager's work area leaves).
            ZelRect whole = screenFrame(screen), work = visibleFrameOfScreen();
            double left = std::max(whole.x, work.x), top = std::max(whole.y, work.y);
            double right = std::min(whole.x + whole.width, work.x + work.width);
            double bottom = std::min(whole.y + whole.height, work.y + work.height);
            ZelRect visible = right > left && bottom > top ? ZelRect{left, top, right - left, bottom - top} : whole;
            ZelRect content = frame();
            setFrame({visible.x + visible.width / 2 - content.width / 2,
                      visible.y + visible.height / 2 - content.height / 2, content.width, content.height});
        }
        return;
    }
    setFullScreen(wanted, screen);
}

// ---- Menus and recording -----------------------------------------------------------------------------------------

namespace {

template <void (ZelGraphicsWindow::*method)()> void menuAction(void *window) {
    (static_cast<ZelGraphicsWindow *>(window)->*method)();
}

/// A new globally unique text: a random UUID and the process id.
std::string uniqueString() {
    unsigned char bytes[16] = {};
    FILE *random = fopen("/dev/urandom", "rb");
    size_t got = random ? fread(bytes, 1, sizeof bytes, random) : 0;
    if (random)
        fclose(random);
    if (got != sizeof bytes) {
        // Still unique within this process and across processes at this moment.
        static std::atomic<uint64_t> counter{0};
        uint64_t mix = static_cast<uint64_t>(ZelLogGetTime() * 1e9) ^ (counter.fetch_add(1) << 48);
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> ((i % 8) * 8));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[64];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X-%X", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15], static_cast<unsigned>(getpid()));
    return text;
}

std::string temporaryFolder() {
    const char *folder = getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

ZelWindowRecorder *ZelGraphicsWindow::retainRecorder() {
    std::lock_guard lock(recorderMutex);
    if (recorder)
        ZelRetain(recorder);
    return recorder;
}

void ZelGraphicsWindow::becomeMainWindow() {
    if (isMain_)
        return;
    isMain_ = true;
    if (!isInMacFullScreenMode.load())
        setFullScreenPresentation(isFullScreen());

    ZelMenu fileMenu = ZelMenu_make("File");
    ZelMenuItem record = ZelMenuItem_make("", "e", ZelMenuModifier_Control | ZelMenuModifier_Alt,
                                          menuAction<&ZelGraphicsWindow::toggleRecording>, this);
    ZelMenu_addItem(fileMenu, record);
    // Retain before release: the new item may sit where the old one was.
    ZelRetain(record);
    if (recordMenuItem)
        ZelRelease(recordMenuItem);
    recordMenuItem = record;

    ZelMenu viewMenu = ZelMenu_make("View");
    ZelMenuItem fullScreenItem =
        ZelMenuItem_make("", "f", ZelMenuModifier_Control, menuAction<&ZelGraphicsWindow::toggleFullScreen>, this);
    ZelMenuItem_setTag(fullScreenItem, static_cast<long>(ZelFullScreenMenuItemTag));
    ZelMenu_addItem(viewMenu, fullScreenItem);

    ZelMenu windowMenu = ZelMenu_make("Window");
    ZelMenu_addItem(windowMenu, ZelMenuItem_make("Minimize", "m", ZelMenuModifier_Control,
                                                 menuAction<&ZelGraphicsWindow::performMiniaturize>, this));
    ZelMenu_addItem(windowMenu,
                    ZelMenuItem_make("Zoom", nullptr, 0, menuAction<&ZelGraphicsWindow::performZoom>, this));
    ZelMenu_addItem(windowMenu, ZelMenuItem_make("Cycle Through Windows", "`", ZelMenuModifier_Control,
                                                 menuAction<&ZelGraphicsWindow::cycleWindows>, this));

    ZelMenuItem tops[3] = {ZelMenuItem_make("File", nullptr, 0, nullptr, nullptr),
                           ZelMenuItem_make("View", nullptr, 0, nullptr, nullptr),
                           ZelMenuItem_make("Window", nullptr, 0, nullptr, nullptr)};
    ZelMenuItem_setSubmenu(tops[0], fileMenu);
    ZelMenuItem_setSubmenu(tops[1], viewMenu);
    ZelMenuItem_setTag(tops[1], static_cast<long>(ZelViewMenuItemTag));
    ZelMenuItem_setSubmenu(tops[2], windowMenu);
    for (ZelMenuItem top : tops)
        ZelRetain(top);
    ZelMenu replaced = ZelApp_setMenuItems(tops, 3);
    for (ZelMenuItem top : tops)
        ZelRelease(top);
    if (oldMenu)
        ZelRelease(oldMenu);
    oldMenu = replaced;
    updateFullScreenMenu();
    updateUI();
}

void ZelGraphicsWindow::resignMainWindow() {
    if (!isMain_)
        return;
    isMain_ = false;
    ZelApp_setMenu(oldMenu);
    if (oldMenu)
        ZelRelease(oldMenu);
    oldMenu = nullptr;
}

void ZelGraphicsWindow::updateFullScreenMenu() {
    if (!isMain_)
        return;
    ZelMenuItem view = ZelMenu_getItemWithTag(ZelApp_getMainMenu(), static_cast<long>(ZelViewMenuItemTag));
    ZelMenuItem item =
        ZelMenu_getItemWithTag(ZelMenuItem_getSubmenu(view), static_cast<long>(ZelFullScreenMenuItemTag));
    if (item)
        ZelMenuItem_setTitle(item, isFullScreen() ? "Exit Full Screen" : "Enter Full Screen");
}

void ZelGraphicsWindow::updateUI() {
    bool recording;
    {
        std::lock_guard lock(recorderMutex);
        recording = recorder != nullptr;
    }
    if (recordMenuItem)
        ZelMenuItem_setTitle(recordMenuItem, recording ? "Stop Recording…" : "Start Recording");
}

/// What the end after a failure needs to keep the recording: the X server is gone, so the window can't be asked, and
/// the recorder's read-back may be held in GL for good.
struct ZelRecordingAtFailure {
    ZelWindowRecorder *recorder; ///< one reference held
    std::string moviePath;
    std::string proposedName;
};

namespace {

std::string proposedMovieName() {
    char *name = ZelApp_getName();
    std::string proposed = std::string(name ? name : "") + ".mov";
    free(name);
    return proposed;
}

void keepRecordingAtFailure(void *context) {
    auto *recording = static_cast<ZelRecordingAtFailure *>(context);
    recording->recorder->completeAfterFailure();
    ZelSavePanel_saveMovieWithoutAsking(recording->moviePath, recording->proposedName);
}

} // namespace

void ZelGraphicsWindow::forgetRecordingAtFailure() {
    if (!recordingAtFailure)
        return;
    // Once the end has begun, its cleanup may be using the record: it is left to the end of the process.
    if (ZelFailureEnd_removeCleanup(recordingFailureCleanupId)) {
        ZelRelease(recordingAtFailure->recorder);
        delete recordingAtFailure;
    }
    recordingAtFailure = nullptr;
    recordingFailureCleanupId = 0;
}

void ZelGraphicsWindow::toggleRecording() {
    bool recording;
    {
        std::lock_guard lock(recorderMutex);
        recording = recorder != nullptr;
    }
    if (recording) {
        stopRecording();
        return;
    }
    temporaryMovieURL = temporaryFolder() + "/" + uniqueString();
    if (ZelWindowRecorder *made = ZelWindowRecorder::initWithWindow(this, temporaryMovieURL.c_str())) {
        ZelRetain(made);
        {
            std::lock_guard lock(recorderMutex);
            recorder = made;
        }
        ZelRetain(made);
        recordingAtFailure = new ZelRecordingAtFailure{made, temporaryMovieURL, proposedMovieName()};
        recordingFailureCleanupId = ZelFailureEnd_addCleanup(keepRecordingAtFailure, recordingAtFailure);
        if (!recordingFailureCleanupId) {
            ZelRelease(made);
            delete recordingAtFailure;
            recordingAtFailure = nullptr;
        }
    }
    updateUI();
}

bool ZelGraphicsWindow::finishRecording() {
    ZelWindowRecorder *stopped;
    {
        // From here on the draw thread hands no frame to it; one it is handing over holds its own reference.
        std::lock_guard lock(recorderMutex);
        stopped = std::exchange(recorder, nullptr);
    }
    if (!stopped)
        return false;
    forgetRecordingAtFailure();
    stopped->finish();
    ZelRelease(stopped);
    updateUI();
    return true;
}

void ZelGraphicsWindow::stopRecording() {
    if (!finishRecording())
        return;
    setFullScreen(false, nullptr);
    promptToSaveMovie();
}

void ZelGraphicsWindow::promptToSaveMovie() {
    ZelSavePanel_saveMovie(temporaryMovieURL, proposedMovieName());
    temporaryMovieURL.clear();
}

void ZelGraphicsWindow::performMiniaturize() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_ || isFullScreen())
        return;
    XIconifyWindow(display, xWindow_, DefaultScreen(display));
    XFlush(display);
}

void ZelGraphicsWindow::performZoom() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_ || isFullScreen() || !(styleMask() & ZelWindowStyleResizable))
        return;
    sendWmMessage(display, xWindow_, "_NET_WM_STATE", 2,
                  static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")),
                  static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")));
}

void ZelGraphicsWindow::cycleWindows() {
    Display *display = ZelX11_getDisplay();
    if (!display || !xWindow_)
        return;
    // The application's windows share its class name; the window manager's client list (or the root's children
    // without one) gives them in a stable order.
    Window root = DefaultRootWindow(display);
    std::vector<Window> candidates;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, root, atom(display, "_NET_CLIENT_LIST"), 0, 4096, False, XA_WINDOW, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32)
            candidates.assign(reinterpret_cast<Window *>(data), reinterpret_cast<Window *>(data) + items);
        XFree(data);
    }
    if (candidates.empty()) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
            candidates.assign(children, children + count);
            XFree(children);
        }
    }
    XClassHint own{};
    if (!XGetClassHint(display, xWindow_, &own))
        return;
    std::string className = own.res_class ? own.res_class : "";
    XFree(own.res_name);
    XFree(own.res_class);
    std::vector<Window> windows;
    for (Window candidate : candidates) {
        XClassHint hint{};
        if (!XGetClassHint(display, candidate, &hint))
            continue;
        bool same = hint.res_class && className == hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (same && (candidate == xWindow_ ||
                     (XGetWindowAttributes(display, candidate, &attributes) && attributes.map_state == IsViewable)))
            windows.push_back(candidate);
    }
    auto self = std::find(windows.begin(), windows.end(), static_cast<Window>(xWindow_));
    if (windows.size() < 2 || self == windows.end())
        return;
    Window next = ++self == windows.end() ? windows.front() : *self;
    XRaiseWindow(display, next);
    sendWmMessage(display, next, "_NET_ACTIVE_WINDOW", 1, CurrentTime, 0);
    if (!screensHaveSeparateSpaces())
        XSetInputFocus(display, next, RevertToParent, CurrentTime);
    XFlush(display);
}
