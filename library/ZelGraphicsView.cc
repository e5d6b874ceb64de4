/*
 * Hosts a graphics window's layer and viewport, sets the X cursor over the window, and turns
 * touches, pinches and swipes into calls of registered trigger functions. On first use, a
 * GestureReader opens a second X connection. When the server has XInput 2.4, a detached thread
 * reads pinch and swipe events from that connection and posts each one to the main queue. There
 * the view is looked up by X window and pinchGesture or swipeGesture runs, which turn gesture
 * phases into magnify and swipe. Blocks queued by fireTouches, magnify, swipe and the add and
 * remove calls copy the shared alive_ flag, which the destructor clears, so any that run later
 * call no trigger.
 */
#include "library/ZelGraphicsView.h"

#include "library/ZelGraphicsLayer.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/x11/ZelX11.h"
#include "type/list/ZelList_ZelPoint2d.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

// A JSON description naming this module and the modules it depends on.
const char *ZelGraphicsView__moduleDetails = "{ \"title\" : \"ZelGraphicsView\", \"dependencies\" : [ "
                                             "\"ZelGraphicsLayer\", ] }";

namespace {

/// Trackpad gestures of every view's window, read on a connection and thread of their own. The views map is
/// touched on the main thread only; the reader hands each gesture to the main thread, which looks the view up.
struct GestureReader {
    // The reader's own connection; stays null when opening it or the XInput 2.4 check fails.
    Display *display = nullptr;
    // Major opcode of XInputExtension, matched against each GenericEvent's extension field.
    int opcode = -1;
    // Set on the first watchGestures call, so the connection is attempted at most once, even after
    // a failure.
    bool tried = false;
    // X window id to its view: filled by watchGestures, cleared of a view by its destructor, read
    // by the blocks the reader posts.
    std::map<unsigned long, ZelGraphicsView *> views;
};

GestureReader &gestureReader() {
    // Its thread serves for the rest of the process's life.
    static auto *reader = new GestureReader;
    return *reader;
}

/// Whether the server has closed the connection: Xlib would end the process on reading from it, so the reader
/// looks first and stops quietly (a test's private server goes away with the test).
bool serverHungUp(const pollfd &fd) {
    if (fd.revents & (POLLHUP | POLLERR))
        return true;
    char byte = 0;
    // Readable, yet a one-byte peek returns 0, means end of stream; MSG_PEEK leaves any byte for
    // Xlib and MSG_DONTWAIT keeps the check from blocking.
    return (fd.revents & POLLIN) && recv(fd.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void readGestures(Display *display, int opcode) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        // Drains every event Xlib already holds before sleeping in poll, since buffered events no
        // longer make the socket readable.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Only XInput GenericEvents whose cookie data can be fetched go on; other events on
            // this connection are skipped.
            if (event.xcookie.type != GenericEvent || event.xcookie.extension != opcode ||
                !XGetEventData(display, &event.xcookie))
                continue;
            int type = event.xcookie.evtype;
            unsigned long window = 0;
            int phase = 0;
            double scale = 1, dx = 0, dy = 0;
            bool cancelled = false, pinch = false;
            // The Begin, Update and End types are consecutive, so phase comes out as 0, 1 or 2.
            if (type >= XI_GesturePinchBegin && type <= XI_GesturePinchEnd) {
                auto *e = static_cast<XIGesturePinchEvent *>(event.xcookie.data);
                window = e->event;
                phase = type - XI_GesturePinchBegin;
                scale = e->scale;
                pinch = true;
            } else if (type >= XI_GestureSwipeBegin && type <= XI_GestureSwipeEnd) {
                auto *e = static_cast<XIGestureSwipeEvent *>(event.xcookie.data);
                window = e->event;
                phase = type - XI_GestureSwipeBegin;
                dx = e->delta_x;
                dy = e->delta_y;
                cancelled = (e->flags & XIGestureSwipeEventCancelled) != 0;
            }
            // The needed fields are copied into locals first, because the cookie data is freed
            // here, before the block runs on another thread.
            XFreeEventData(display, &event.xcookie);
            // Gesture types other than pinch and swipe leave window at 0 and are dropped.
            if (!window)
                continue;
            // Captures by value; a window whose view has gone from the map by the time the block
            // runs is ignored.
            ZelDispatch_async(ZelDispatch_getMainQueue(), [=] {
                auto &views = gestureReader().views;
                auto found = views.find(window);
                if (found == views.end())
                    return;
                if (pinch)
                    found->second->pinchGesture(phase, scale);
                else
                    found->second->swipeGesture(phase, dx, dy, cancelled);
            });
        }
        // Cleared so serverHungUp sees only this poll's results.
        fd.revents = 0;
        // EINTR loops back to polling; any other poll failure ends the thread.
        if (poll(&fd, 1, -1) < 0 && errno != EINTR)
            return;
        if (serverHungUp(fd))
            return;
    }
}

/// Main thread: asks for the window's gesture events when the server has them.
void watchGestures(ZelGraphicsView *view, unsigned long xWindow) {
    GestureReader &reader = gestureReader();
    if (!reader.tried) {
        reader.tried = true;
        Display *display = XOpenDisplay(nullptr);
        ZelX11_endProcessOnConnectionLost(display);
        // major and minor go in as the version asked for and come back as the server's; 2.3 fails
        // the check after, 2.4 and 3.0 pass.
        int event = 0, error = 0, major = 2, minor = 4;
        if (display && XQueryExtension(display, "XInputExtension", &reader.opcode, &event, &error) &&
            XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 4))) {
            reader.display = display;
            // The thread gets only the display and opcode, never the views map.
            std::thread(readGestures, display, reader.opcode).detach();
        } else if (display) {
            // Without XInput 2.4 there are no trackpad gestures to read.
            XCloseDisplay(display);
        }
    }
    // A failed setup or a view without an X window selects nothing and is not entered in the map.
    if (!reader.display || !xWindow)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // Pinch begin through swipe end form one contiguous range of event types.
    for (int type = XI_GesturePinchBegin; type <= XI_GestureSwipeEnd; ++type)
        XISetMask(bits, type);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    // Selected on the reader's connection, so the gesture events arrive there rather than on the
    // shared one.
    XISelectEvents(reader.display, xWindow, &mask, 1);
    XFlush(reader.display);
    // A later view with the same window id replaces the earlier entry.
    reader.views[xWindow] = view;
}

} // namespace

// alive_ lives on the heap and is copied into each queued block, so it outlives the view.
ZelGraphicsView::ZelGraphicsView(ZelGraphicsWindow *window) : window_(window), alive_(std::make_shared<bool>(true)) {
    if (window_)
        watchGestures(this, window_->xWindow());
}

ZelGraphicsView::~ZelGraphicsView() {
    // Blocks still queued on the main queue find the view gone (they run on the main thread, as this does).
    *alive_ = false;
    // Every entry that points at this view is erased, whatever its key; advancing with erase's
    // return keeps the iterator valid.
    for (auto it = gestureReader().views.begin(); it != gestureReader().views.end();)
        it = it->second == this ? gestureReader().views.erase(it) : std::next(it);
    // Without the shared display the cached cursors are not freed.
    Display *display = ZelX11_getDisplay();
    if (!display)
        return;
    for (unsigned long &cursor : cursors_)
        if (cursor) {
            XFreeCursor(display, cursor);
            cursor = 0;
        }
}

ZelRect ZelGraphicsView::viewport() {
    std::lock_guard lock(viewportMutex_);
    return viewport_;
}

void ZelGraphicsView::setViewport(ZelRect viewport) {
    std::lock_guard lock(viewportMutex_);
    viewport_ = viewport;
}

ZelRect ZelGraphicsView::frame() {
    // Needs a window. A window frame of {100, 50, 800, 600} gives {0, 0, 800, 600}.
    ZelRect content = window_->frame();
    return {0, 0, content.width, content.height};
}

ZelRect ZelGraphicsView::convertRectToBacking(ZelRect rect) {
    // At scale 2, {10, 20, 300, 200} becomes {20, 40, 600, 400}; convertRectFromBacking divides it
    // back.
    double scale = window_->backingScaleFactor();
    return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
}

ZelRect ZelGraphicsView::convertRectFromBacking(ZelRect rect) {
    double scale = window_->backingScaleFactor();
    return {rect.x / scale, rect.y / scale, rect.width / scale, rect.height / scale};
}

void ZelGraphicsView::viewDidMoveToWindow() {
    // Without a window, the viewport keeps its previous value.
    if (window_)
        setViewport(frame());
}

void ZelGraphicsView::viewDidChangeBackingProperties() {
    if (layer_) {
        // The layer's backing work runs where its frames run.
        ZelGraphicsLayer *layer = layer_;
        ZelDispatch_sync(layer->drawQueue, [layer] { layer->viewDidChangeBackingProperties(); });
        layer->setNeedsDisplay();
    }
}

std::vector<uint32_t> ZelGraphicsView::makeCircleImage() {
    // A 48 × 48 oval inset by 1: filled white at 0.75 alpha, its outline black at 0.15 alpha, 1 pixel wide.
    const int size = 48;
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), 0);
    // Distances are measured from pixel centres (x + 0.5) to a centre at 24, with a radius of 23.
    const double centre = size / 2.0, radius = size / 2.0 - 1;
    auto premultiplied = [](double grey, double alpha) {
        // Premultiplied ARGB: white at 0.75 gives a = c = lround(191.25) = 191 in every channel.
        auto a = static_cast<uint32_t>(std::lround(alpha * 255));
        auto c = static_cast<uint32_t>(std::lround(grey * alpha * 255));
        return (a << 24) | (c << 16) | (c << 8) | c;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            uint32_t &p = pixels[static_cast<size_t>(y * size + x)];
            // Pixels at least half a pixel inside the radius are fill, those within half a pixel
            // of it form the outline, and the rest stay 0; corner pixel (0, 0) has d ≈ 33.2.
            if (d <= radius - 0.5)
                p = premultiplied(1, 0.75);
            else if (d <= radius + 0.5) {
                // The stroke over the fill's edge.
                double alpha = 0.15 + 0.75 * (1 - 0.15);
                // The colour is divided by alpha, 0.6375 / 0.7875 ≈ 0.81, so premultiplying it
                // again gives c = 163 and a = 201.
                double grey = (0.75 * (1 - 0.15)) / alpha;
                p = premultiplied(grey, alpha);
            }
        }
    return pixels;
}

void ZelGraphicsView::resetCursorRects() {
    Display *display = ZelX11_getDisplay();
    unsigned long xWindow = window_ ? window_->xWindow() : 0;
    if (!display || !xWindow)
        return;
    int32_t value = window_->cursor.load();
    // Only 0 through 6 index the seven slots of cursors_.
    if (value < 0 || value > 6) {
        // No cursor of ours: the parent's shows.
        XUndefineCursor(display, xWindow);
        XFlush(display);
        return;
    }
    // One cursor per value, made on first use and reused afterwards; the destructor frees them.
    unsigned long &cursor = cursors_[value];
    if (!cursor) {
        switch (value) {
        case 0: {
            // An empty 1 × 1 picture: the pointer disappears over the view.
            char bit = 0;
            // The same zero bitmap serves as both shape and mask, so no pixel is drawn.
            Pixmap blank = XCreateBitmapFromData(display, xWindow, &bit, 1, 1);
            XColor black{};
            cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
            XFreePixmap(display, blank);
            break;
        }
        case 1:
            cursor = XCreateFontCursor(display, XC_left_ptr);
            break;
        case 2:
            cursor = XCreateFontCursor(display, XC_crosshair);
            break;
        case 3:
            cursor = XCreateFontCursor(display, XC_hand2);
            break;
        case 4:
            cursor = XCreateFontCursor(display, XC_fleur);
            break;
        case 5:
            cursor = XCreateFontCursor(display, XC_xterm);
            break;
        case 6: {
            ZelRect rect = circleRect();
            // circleRect is 48 × 48, the same size makeCircleImage fills; the 2304-pixel copy
            // depends on the two agreeing.
            XcursorImage *image = XcursorImageCreate(static_cast<int>(rect.width), static_cast<int>(rect.height));
            if (image) {
                std::vector<uint32_t> pixels = makeCircleImage();
                std::copy(pixels.begin(), pixels.end(), image->pixels);
                // Hot spot at the circle's centre: 0 + 0.5 × 48 = 24 in each axis.
                image->xhot = static_cast<XcursorDim>(rect.x + 0.5 * rect.width);
                image->yhot = static_cast<XcursorDim>(rect.y + 0.5 * rect.height);
                cursor = XcursorImageLoadCursor(display, image);
                XcursorImageDestroy(image);
            }
            break;
        }
        }
    }
    // A cursor that could not be made leaves the window's current one in place, and the next call
    // tries again.
    if (cursor)
        XDefineCursor(display, xWindow, cursor);
    XFlush(display);
}

void ZelGraphicsView::fireTouches(const std::vector<Touch> &touches, double deviceWidth, double deviceHeight) {
    std::vector<Touch> sorted = touches;
    // Left to right by x, compared as float, the points' precision; the sort is stable, so touches
    // with equal x keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Touch &a, const Touch &b) {
        return static_cast<float>(a.normalizedX) < static_cast<float>(b.normalizedX);
    });
    ZelList_ZelPoint2d list = ZelListCreateWithCount_ZelPoint2d(sorted.size(), ZelPoint2d{0, 0});
    ZelPoint2d *points = ZelListGetData_ZelPoint2d(list);
    // A device width of 0 gives 0, which flattens every y to 0.
    double proportion = deviceWidth != 0 ? deviceHeight / deviceWidth : 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Maps 0…1 to −1…1 and scales y by height over width: on a 100 × 60 device, (0.75, 0.25)
        // becomes (0.5, −0.3).
        points[i].x = static_cast<float>(2 * sorted[i].normalizedX - 1);
        points[i].y = static_cast<float>((2 * sorted[i].normalizedY - 1) * proportion);
    }
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_, list] {
        // The triggers retain what they keep; a list that none kept goes with this reference.
        ZelRetain(list);
        if (*alive)
            for (TouchTrigger trigger : touchTriggers_)
                if (trigger)
                    trigger(list);
        ZelRelease(list);
    });
}

void ZelGraphicsView::magnify(double magnification) {
    // Zero magnification queues nothing.
    if (magnification == 0)
        return;
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_, magnification] {
        if (!*alive)
            return;
        for (ZoomedTrigger trigger : zoomedTriggers_)
            if (trigger)
                trigger(magnification);
    });
}

void ZelGraphicsView::swipe(double deltaX) {
    if (deltaX == 0)
        return;
    // Positive deltaX picks the left triggers and negative the right; the magnitude is dropped.
    bool left = deltaX > 0;
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_, left] {
        if (!*alive)
            return;
        for (SwipedTrigger trigger : left ? swipedLeftTriggers_ : swipedRightTriggers_)
            if (trigger)
                trigger();
    });
}

void ZelGraphicsView::pinchGesture(int phase, double scale) {
    if (phase == 0) {
        // Begin records the starting scale, using 1 when the event's scale is not positive.
        pinchScale_ = scale > 0 ? scale : 1;
        return;
    }
    if (phase == 1 && scale > 0 && pinchScale_ > 0) {
        // The change since the previous event: going from 1.2 to 1.5 magnifies by 0.25; the end
        // phase magnifies by nothing.
        double magnification = scale / pinchScale_ - 1;
        pinchScale_ = scale;
        magnify(magnification);
    }
}

void ZelGraphicsView::swipeGesture(int phase, double deltaX, double deltaY, bool cancelled) {
    // Begin resets the sums, and its own deltas are then added too.
    if (phase == 0)
        swipeX_ = swipeY_ = 0;
    swipeX_ += deltaX;
    swipeY_ += deltaY;
    // Sums of (−80, 10) call swipe(1), which runs the left triggers; (30, 50) calls nothing.
    if (phase == 2 && !cancelled && std::fabs(swipeX_) > std::fabs(swipeY_))
        swipe(swipeX_ < 0 ? 1 : -1);
}

void ZelGraphicsView::addTouchesMovedTrigger(TouchTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft,
                                             SwipedTrigger swipedRight) {
    // Queued, so the sets change on the main thread only. Since a set keeps one copy, adding a
    // function twice and removing it once drops it; a null entry is stored but skipped at call
    // time.
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_, touches, zoomed, swipedLeft, swipedRight] {
        if (!*alive)
            return;
        touchTriggers_.insert(touches);
        zoomedTriggers_.insert(zoomed);
        swipedLeftTriggers_.insert(swipedLeft);
        swipedRightTriggers_.insert(swipedRight);
    });
}

void ZelGraphicsView::removeTouchesMovedTrigger(TouchTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft,
                                                SwipedTrigger swipedRight) {
    // Erasing a function that is not in a set has no effect.
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_, touches, zoomed, swipedLeft, swipedRight] {
        if (!*alive)
            return;
        touchTriggers_.erase(touches);
        zoomedTriggers_.erase(zoomed);
        swipedLeftTriggers_.erase(swipedLeft);
        swipedRightTriggers_.erase(swipedRight);
    });
}
