// ZelGraphicsView: the content view of a graphics window. It hosts the window's layer, keeps the viewport (where in
// the window's pixels the picture is drawn), shows the cursor that the window's cursor property asks for, and turns
// touches, magnify gestures and swipes into calls of the trigger functions that the mouse library registers.
// Trackpad pinch and swipe gestures come from XInput 2.4 gesture events where the X server has them, read on a
// connection of the views' own (the shared one speaks an older XInput2); magnify, swipe and fireTouches are the
// platform-neutral entries.
//
// Threads: the viewport is read and written from any thread (the draw thread sets it, the mouse library reads it).
// resetCursorRects and the event entries (fireTouches, magnify, swipe) run on the main thread; every trigger call is
// made from a block on the main queue, after the entry has returned. The add and remove calls may come from any
// thread: they only queue their work on the main queue, so the sets are touched on the main thread alone.
// Ownership: the window owns the view; the view owns its X cursors.
#pragma once

#include "library/ZelGraphicsWindow.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/list/ZelListTypes.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

extern "C" {
extern const char *ZelGraphicsView__moduleDetails;
}

class ZelGraphicsView {
public:
    using TouchTrigger = void (*)(ZelList_ZelPoint2d);
    using ZoomedTrigger = void (*)(ZelReal);
    using SwipedTrigger = void (*)(void);

    /// One touch of an event: its position on the device, normalized to 0…1 in x and y.
    struct Touch {
        double normalizedX, normalizedY;
    };

    /// Main thread. `window` is not retained.
    explicit ZelGraphicsView(ZelGraphicsWindow *window);
    ~ZelGraphicsView();
    ZelGraphicsView(const ZelGraphicsView &) = delete;
    ZelGraphicsView &operator=(const ZelGraphicsView &) = delete;

    ZelGraphicsWindow *window() const { return window_; }
    ZelGraphicsLayer *layer() const { return layer_; }
    void setLayer(ZelGraphicsLayer *layer) { layer_ = layer; }

    /// In pixels of the window; atomic.
    ZelRect viewport();
    void setViewport(ZelRect viewport);
    ZelRect circleRect() const { return {0, 0, 48, 48}; }
    /// The view's frame, in points (the window's content rectangle, at the view's own origin).
    ZelRect frame();
    /// Rectangle in points → pixels of the window's backing store.
    ZelRect convertRectToBacking(ZelRect rect);
    /// Pixels → points.
    ZelRect convertRectFromBacking(ZelRect rect);

    /// Main thread: the view was put into its window; the viewport starts as the view's frame.
    void viewDidMoveToWindow();
    /// Main thread: the backing scale changed.
    void viewDidChangeBackingProperties();
    /// Main thread: shows the cursor that the window's `cursor` field names over the whole view.
    void resetCursorRects();

    /// Main thread: the touches of one event on a device of `deviceWidth` × `deviceHeight`.
    void fireTouches(const std::vector<Touch> &touches, double deviceWidth, double deviceHeight);
    /// Main thread: one magnify gesture event.
    void magnify(double magnification);
    /// Main thread: one swipe event.
    void swipe(double deltaX);
    /// Main thread: one trackpad pinch gesture event (phase 0 begin, 1 update, 2 end) with the scale since the
    /// gesture began; each update magnifies by the change of scale since the previous event.
    void pinchGesture(int phase, double scale);
    /// Main thread: one trackpad swipe gesture event with its movement (x right, y down); at its end a swipe that
    /// was not cancelled and went mostly sideways is one swipe: to the left (deltaX 1) for movement to the left.
    void swipeGesture(int phase, double deltaX, double deltaY, bool cancelled);

    void addTouchesMovedTrigger(TouchTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft,
                                SwipedTrigger swipedRight);
    void removeTouchesMovedTrigger(TouchTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft,
                                   SwipedTrigger swipedRight);

    /// The cursor pixels of the circle (48 × 48 premultiplied ARGB, row 0 at the top); for tests.
    static std::vector<uint32_t> makeCircleImage();

private:
    ZelGraphicsWindow *window_;
    std::shared_ptr<bool> alive_;
    ZelGraphicsLayer *layer_ = nullptr;
    std::mutex viewportMutex_;
    ZelRect viewport_;
    unsigned long cursors_[7] = {};
    // Main thread only.
    std::set<TouchTrigger> touchTriggers_;
    std::set<ZoomedTrigger> zoomedTriggers_;
    std::set<SwipedTrigger> swipedLeftTriggers_;
    std::set<SwipedTrigger> swipedRightTriggers_;
    double pinchScale_ = 1;
    double swipeX_ = 0, swipeY_ = 0;
};
