// The mouse library under an X server: pointer moves, scrolls, drags, presses, releases and clicks injected with
// xdotool reach the listeners in the composition's coordinates of a graphics window (or in screen coordinates
// without one); the coordinate conversions, the shared status and the touch, magnify and swipe triggers.
#include "node/zel.mouse/ZelMouse.h"

#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindow.h"
#include "library/ZelWindow.h"
#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"
#include "tests/support/ZelTestWindow.h"
#include "type/list/ZelList_ZelPoint2d.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would otherwise rename its identifiers.
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where the window sits: clear of the default-placed windows (0, 0, 1024 × 768) of tests running beside this one.
constexpr int windowX = 1030, windowY = 780, windowW = 240, windowH = 230;

/// What the listeners' functions received (plain functions: the values go through these globals).
struct Received {
    std::mutex mutex;
    std::vector<ZelPoint2d> points[8];
    std::vector<double> reals;
    int swipedLeft = 0, swipedRight = 0;
    std::vector<std::vector<ZelPoint2d>> touches;
    void clear() {
        std::lock_guard lock(mutex);
        for (auto &p : points)
            p.clear();
        reals.clear();
        touches.clear();
        swipedLeft = swipedRight = 0;
    }
    size_t count(int slot) {
        std::lock_guard lock(mutex);
        return points[slot].size();
    }
    ZelPoint2d last(int slot) {
        std::lock_guard lock(mutex);
        return points[slot].empty() ? ZelPoint2d{NAN, NAN} : points[slot].back();
    }
} received;

template <int slot> void record(ZelPoint2d p) {
    std::lock_guard lock(received.mutex);
    received.points[slot].push_back(p);
}
void recordReal(ZelReal r) {
    std::lock_guard lock(received.mutex);
    received.reals.push_back(r);
}
void recordTouches(ZelList_ZelPoint2d list) {
    std::lock_guard lock(received.mutex);
    std::vector<ZelPoint2d> points;
    for (uint64_t i = 1; i <= ZelListGetCount_ZelPoint2d(list); ++i)
        points.push_back(ZelListGetValue_ZelPoint2d(list, i));
    received.touches.push_back(points);
}
void recordLeft() {
    std::lock_guard lock(received.mutex);
    ++received.swipedLeft;
}
void recordRight() {
    std::lock_guard lock(received.mutex);
    ++received.swipedRight;
}

/// Composition coordinates of the window pixel (px, py), y counted down from the top of the content, for a viewport
/// that is the whole content area.
ZelPoint2d expected(double px, double py) { return ZelTestWindow::compositionPoint(px, py, windowW, windowH); }

void expectPoint(ZelPoint2d actual, ZelPoint2d wanted, const char *what) {
    EXPECT_NEAR(actual.x, wanted.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, wanted.y, 1e-4) << what;
}

class MouseTest : public ZelTestWindow::XServerTest {
protected:
    void SetUp() override {
        ZelTestWindow::XServerTest::SetUp();
        if (IsSkipped())
            return;
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool";
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        received.clear();
        window = ZelTestWindow::makeBlank();
        ASSERT_NE(window, nullptr);
        ZelRetain(window);
        graphics = static_cast<ZelGraphicsWindow *>(window);
        graphics->setFrame({windowX, windowY, windowW, windowH});
        XRaiseWindow(x, graphics->xWindow());
        XSync(x, False);
        // The view's viewport follows the frame once a frame has been drawn.
        ASSERT_TRUE(pumpUntil([&] {
            graphics->draw();
            return graphics->contentView()->viewport() == (ZelRect{0, 0, windowW, windowH}) && isViewable();
        }));
        mouse = ZelMouse_make();
        ZelRetain(mouse);
        // Nothing of this test has the focus, and the pointer starts off the window.
        XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(x, False);
        xdotool("mousemove 1275 5");
        settle();
    }

    void TearDown() override {
        if (mouse) {
            onWorker([&] { ZelMouse_stopListening(mouse); });
            ZelRelease(mouse);
        }
        if (window) {
            ZelTestWindow::close(window);
            ZelRelease(window);
        }
        if (x)
            XCloseDisplay(x);
    }

    bool isViewable() {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x, graphics->xWindow(), &attributes) && attributes.map_state == IsViewable;
    }

    static void xdotool(const std::string &arguments) {
        std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    /// Serves the loop for a moment so that what xdotool sent has been handled.
    void settle(double seconds = 0.2) {
        XRaiseWindow(x, graphics->xWindow());
        XSync(x, False);
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        pumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    /// Moves the pointer to the window pixel (px, py).
    void moveTo(int px, int py) {
        xdotool("mousemove " + std::to_string(windowX + px) + " " + std::to_string(windowY + py));
    }

    Display *x = nullptr;
    ZelWindowOpenGl window = nullptr;
    ZelGraphicsWindow *graphics = nullptr;
    ZelMouse mouse = nullptr;
};

} // namespace

TEST_F(MouseTest, MovesArriveInTheWindowsCoordinates) {
    onWorker([&] { ZelMouse_startListeningForMoves(mouse, record<0>, window, ZelModifierKey_Any, false); });
    // The initial position came at once.
    EXPECT_EQ(received.count(0), 1u);
    const struct { int px, py; } cases[] = {{0, 0}, {windowW - 1, windowH - 1}, {120, 40}, {17, 200}};
    for (const auto &c : cases) {
        moveTo(c.px, c.py);
        ZelPoint2d wanted = expected(c.px, c.py);
        EXPECT_TRUE(pumpUntil(
            [&] {
                ZelPoint2d p = received.last(0);
                return std::fabs(p.x - wanted.x) < 1e-4 && std::fabs(p.y - wanted.y) < 1e-4;
            },
            5))
            << c.px << "," << c.py << " gave " << received.last(0).x << "," << received.last(0).y;
    }
    // The corners span -1 to 1 across and -h/w to h/w up.
    expectPoint(expected(0, 0), ZelPoint2d{-1, static_cast<float>(windowH) / windowW}, "top left");
    expectPoint(expected(windowW - 1, windowH - 1), ZelPoint2d{1, -static_cast<float>(windowH) / windowW},
                "bottom right");
}

TEST_F(MouseTest, MovesWithoutAWindowAreScreenPositionsDownFromTheTop) {
    onWorker([&] { ZelMouse_startListeningForMoves(mouse, record<0>, nullptr, ZelModifierKey_Any, true); });
    // Over the window (its events) and beside it (the global monitor's).
    moveTo(30, 40);
    EXPECT_TRUE(pumpUntil(
        [&] {
            ZelPoint2d p = received.last(0);
            return p.x == windowX + 30 && p.y == windowY + 40;
        },
        5));
    xdotool("mousemove 1000 300");
    EXPECT_TRUE(pumpUntil(
        [&] {
            ZelPoint2d p = received.last(0);
            return p.x == 1000 && p.y == 300;
        },
        5))
        << received.last(0).x << "," << received.last(0).y;
}

TEST_F(MouseTest, PressesDragsAndReleasesOfTheLeftButton) {
    ZelMouse drags = ZelMouse_make(), releases = ZelMouse_make();
    ZelRetain(drags);
    ZelRetain(releases);
    onWorker([&] {
        ZelMouse_startListeningForPresses(mouse, record<1>, nullptr, ZelMouseButton_Left, window, ZelModifierKey_None);
        ZelMouse_startListeningForDrags(drags, record<2>, ZelMouseButton_Left, window, ZelModifierKey_None, false);
        ZelMouse_startListeningForReleases(releases, record<3>, ZelMouseButton_Left, window, ZelModifierKey_None,
                                           false);
    });
    moveTo(20, 30);
    settle();
    xdotool("mousedown 1");
    settle();
    moveTo(100, 110);
    settle();
    moveTo(150, 60);
    settle();
    xdotool("mouseup 1");
    EXPECT_TRUE(pumpUntil([&] { return received.count(3) == 1; }, 5));
    settle();
    ASSERT_EQ(received.count(1), 1u);
    expectPoint(received.last(1), expected(20, 30), "press");
    ASSERT_GE(received.count(2), 2u);
    expectPoint(received.points[2][0], expected(100, 110), "first drag");
    expectPoint(received.last(2), expected(150, 60), "last drag");
    expectPoint(received.last(3), expected(150, 60), "release");

    // A right-button press listener hears nothing of the left button.
    onWorker([&] {
        ZelMouse_stopListening(mouse);
        ZelMouse_startListeningForPresses(mouse, record<4>, nullptr, ZelMouseButton_Right, window, ZelModifierKey_None);
    });
    xdotool("click 1");
    settle();
    EXPECT_EQ(received.count(4), 0u);
    // Control with the left button counts as the right button, whatever modifier key the listener asked for.
    xdotool("keydown ctrl mousedown 1 mouseup 1 keyup ctrl");
    EXPECT_TRUE(pumpUntil([&] { return received.count(4) == 1; }, 5));
    expectPoint(received.last(4), expected(150, 60), "control-left press");
    // The right button itself.
    xdotool("click 3");
    EXPECT_TRUE(pumpUntil([&] { return received.count(4) == 2; }, 5));

    onWorker([&] {
        ZelMouse_stopListening(drags);
        ZelMouse_stopListening(releases);
    });
    ZelRelease(drags);
    ZelRelease(releases);
}

TEST_F(MouseTest, ModifierKeysFilterEvents) {
    onWorker([&] {
        ZelMouse_startListeningForPresses(mouse, record<1>, nullptr, ZelMouseButton_Any, window, ZelModifierKey_Shift);
    });
    moveTo(60, 60);
    settle();
    xdotool("click 1");
    settle();
    EXPECT_EQ(received.count(1), 0u);
    xdotool("keydown shift click 1 keyup shift");
    EXPECT_TRUE(pumpUntil([&] { return received.count(1) == 1; }, 5));
    expectPoint(received.last(1), expected(60, 60), "shift press");
}

TEST_F(MouseTest, PressesOutsideTheWindowAreNotReported) {
    onWorker([&] {
        ZelMouse_startListeningForPresses(mouse, record<1>, nullptr, ZelMouseButton_Left, nullptr, ZelModifierKey_Any);
    });
    moveTo(10, 12);
    settle();
    xdotool("click 1");
    EXPECT_TRUE(pumpUntil([&] { return received.count(1) == 1; }, 5));
    // Without a window: the screen position, y down from the top.
    EXPECT_FLOAT_EQ(received.last(1).x, windowX + 10);
    EXPECT_FLOAT_EQ(received.last(1).y, windowY + 12);
    // Off every window of the application nothing comes.
    xdotool("mousemove 1275 5 click 1");
    settle();
    EXPECT_EQ(received.count(1), 1u);
}

TEST_F(MouseTest, ScrollsFireNegatedHorizontalAndPlainVerticalAmounts) {
    onWorker([&] { ZelMouse_startListeningForScrolls(mouse, record<1>, window, ZelModifierKey_Any); });
    moveTo(50, 50);
    settle();
    const struct {
        int button;
        float x, y;
    } cases[] = {{4, 0, 1}, {5, 0, -1}, {6, -1, 0}, {7, 1, 0}};
    size_t n = 0;
    for (const auto &c : cases) {
        xdotool("click " + std::to_string(c.button));
        ++n;
        ASSERT_TRUE(pumpUntil([&] { return received.count(1) == n; }, 5)) << "button " << c.button;
        EXPECT_FLOAT_EQ(received.last(1).x, c.x) << "button " << c.button;
        EXPECT_FLOAT_EQ(received.last(1).y, c.y) << "button " << c.button;
    }
    // Scrolls over another place are not this window's.
    xdotool("mousemove 1275 5 click 4");
    settle();
    EXPECT_EQ(received.count(1), n);
}

TEST_F(MouseTest, DeltasAreRawWithoutAWindowAndScaledWithOne) {
    ZelMouse raw = ZelMouse_make();
    ZelRetain(raw);
    moveTo(40, 40);
    settle();
    onWorker([&] {
        ZelMouse_startListeningForDeltas(mouse, record<1>, window, ZelModifierKey_Any);
        ZelMouse_startListeningForDeltas(raw, record<2>, nullptr, ZelModifierKey_Any);
    });
    moveTo(41, 41); // a first motion: the listeners learn where the pointer is
    settle();
    received.clear();
    moveTo(51, 46);
    ASSERT_TRUE(pumpUntil([&] { return received.count(1) >= 1 && received.count(2) >= 1; }, 5));
    settle();
    float dx = 0, dy = 0, sx = 0, sy = 0;
    {
        std::lock_guard lock(received.mutex);
        for (ZelPoint2d p : received.points[2]) {
            dx += p.x;
            dy += p.y;
        }
        for (ZelPoint2d p : received.points[1]) {
            sx += p.x;
            sy += p.y;
        }
    }
    EXPECT_FLOAT_EQ(dx, 10);
    EXPECT_FLOAT_EQ(dy, 5);
    EXPECT_NEAR(sx, 2.0 * 10 / windowW, 1e-5);
    EXPECT_NEAR(sy, -2.0 * 5 / windowW, 1e-5);
    onWorker([&] { ZelMouse_stopListening(raw); });
    ZelRelease(raw);
}

TEST_F(MouseTest, ClicksAreCountedOverTheDoubleClickInterval) {
    onWorker([&] {
        ZelMouse_startListeningForClicks(mouse, record<1>, record<2>, record<3>, ZelMouseButton_Left, window,
                                         ZelModifierKey_None);
    });
    moveTo(70, 80);
    settle();
    const struct {
        int clicks;
        size_t single, twice, thrice;
    } cases[] = {{1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {4, 0, 0, 1}};
    for (const auto &c : cases) {
        received.clear();
        xdotool("click --repeat " + std::to_string(c.clicks) + " --delay 60 1");
        // Reported only once the interval has passed after the last click.
        pumpUntil([&] { return received.count(1) + received.count(2) + received.count(3) > 0; }, 5);
        settle(ZelMouseUtility_getDoubleClickInterval() + 0.3);
        EXPECT_EQ(received.count(1), c.single) << c.clicks << " clicks";
        EXPECT_EQ(received.count(2), c.twice) << c.clicks << " clicks";
        EXPECT_EQ(received.count(3), c.thrice) << c.clicks << " clicks";
        for (int slot = 1; slot <= 3; ++slot)
            if (received.count(slot))
                expectPoint(received.last(slot), expected(70, 80), "click");
        // The next run starts fresh.
        settle(ZelMouseUtility_getDoubleClickInterval() + 0.1);
    }
}

TEST_F(MouseTest, ConversionsOfWindowViewDeltaAndScreenValues) {
    bool inside = true;
    // A window point's y is lowered by 1 and both are rounded first.
    ZelPoint2d topLeft = ZelMouse_convertWindowToZelCoordinates(ZelPoint2d{0.2f, windowH + 0.3f}, window, &inside);
    EXPECT_TRUE(inside);
    expectPoint(topLeft, ZelPoint2d{-1, static_cast<float>(windowH) / windowW}, "top left");
    ZelPoint2d bottomRight = ZelMouse_convertWindowToZelCoordinates(ZelPoint2d{windowW - 1, 1}, window, &inside);
    EXPECT_TRUE(inside);
    expectPoint(bottomRight, ZelPoint2d{1, -static_cast<float>(windowH) / windowW}, "bottom right");
    // Outside the content: converted all the same, and said to be outside.
    ZelPoint2d beyond = ZelMouse_convertWindowToZelCoordinates(ZelPoint2d{windowW + 50, 100}, window, &inside);
    EXPECT_FALSE(inside);
    EXPECT_GT(beyond.x, 1);

    // A viewport twice as wide as high gives y from -0.5 to 0.5.
    ZelGraphicsView *view = graphics->contentView();
    ZelRect saved = view->viewport();
    view->setViewport({10, 20, 200, 100});
    expectPoint(ZelMouse_convertViewToZelCoordinates(ZelPoint2d{10, 119}, view), ZelPoint2d{-1, 0.5f}, "view top");
    expectPoint(ZelMouse_convertViewToZelCoordinates(ZelPoint2d{209, 20}, view), ZelPoint2d{1, -0.5f}, "view bottom");
    view->setViewport(saved);

    // Deltas: 2 ÷ the content width, y negated.
    ZelPoint2d delta = ZelMouse_convertDeltaToZelCoordinates(12, 6, window);
    EXPECT_NEAR(delta.x, 2.0 * 12 / windowW, 1e-6);
    EXPECT_NEAR(delta.y, -2.0 * 6 / windowW, 1e-6);
    ZelPoint2d none = ZelMouse_convertDeltaToZelCoordinates(12, 6, nullptr);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);

    int64_t width = 0, height = 0;
    onWorker([&] { ZelMouse_GetScreenDimensions(&width, &height); });
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
}

TEST_F(MouseTest, StatusFollowsThePointerAndButtons) {
    ZelMouseStatus_use();
    moveTo(100, 100);
    settle();
    ZelPoint2d position{};
    ZelBoolean pressed = false;
    // Without a window: the position down from the top of the screen.
    EXPECT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, nullptr, ZelModifierKey_Any, false));
    EXPECT_FLOAT_EQ(position.x, windowX + 100);
    EXPECT_FLOAT_EQ(position.y, windowY + 100);
    xdotool("mousedown 1");
    settle();
    EXPECT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, nullptr, ZelModifierKey_Any, false));
    EXPECT_TRUE(pressed);
    pressed = false;
    EXPECT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Right, nullptr, ZelModifierKey_Any, false));
    EXPECT_FALSE(pressed);
    // With a window that is not the focused one: not inside, and an unpressed button stays unpressed.
    pressed = false;
    EXPECT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, window, ZelModifierKey_Any, false));
    EXPECT_FALSE(pressed);
    expectPoint(position, expected(100, 100), "status position");
    xdotool("mouseup 1");
    settle();
    pressed = true;
    EXPECT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, nullptr, ZelModifierKey_Any, false));
    EXPECT_FALSE(pressed);
    // Nothing of the application has the focus.
    EXPECT_FALSE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, nullptr, ZelModifierKey_Any, true));
    ZelMouseStatus_disuse();
    EXPECT_EQ(ZelMouseStatus_useCount, 0);
    EXPECT_EQ(ZelMouseStatus_monitor, nullptr);
    // Given back once more than taken: reported, and the count stays at zero.
    ZelTestLog log;
    ZelMouseStatus_disuse();
    EXPECT_EQ(log.count("Error: The mouse status was given back more often than it was taken."), 1u);
    EXPECT_EQ(ZelMouseStatus_useCount, 0);
}

TEST_F(MouseTest, TouchesMagnifyAndSwipesReachTheTriggers) {
    onWorker(
        [&] { ZelMouse_startListeningForTouches(mouse, recordTouches, recordReal, recordLeft, recordRight, window); });
    settle(0.05); // the view adds the triggers on the main queue
    ZelGraphicsView *view = graphics->contentView();
    view->fireTouches({{0.8, 0.5}, {0.1, 0.5}, {0.5, 1.0}}, 2, 1);
    view->magnify(0);
    view->magnify(0.25);
    view->swipe(1);
    view->swipe(-1);
    view->swipe(0);
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::lock_guard lock(received.mutex);
            return received.touches.size() == 1 && received.reals.size() == 1 && received.swipedRight == 1;
        },
        5));
    settle(0.05);
    {
        std::lock_guard lock(received.mutex);
        ASSERT_EQ(received.touches[0].size(), 3u);
        EXPECT_NEAR(received.touches[0][0].x, -0.8f, 1e-6);
        EXPECT_NEAR(received.touches[0][1].x, 0.0f, 1e-6);
        EXPECT_NEAR(received.touches[0][2].x, 0.6f, 1e-6);
        EXPECT_NEAR(received.touches[0][1].y, 0.5f, 1e-6); // (0.5, 1.0) on a device twice as wide as high
        EXPECT_NEAR(received.touches[0][0].y, 0.0f, 1e-6);
        EXPECT_DOUBLE_EQ(received.reals[0], 0.25);
        EXPECT_EQ(received.swipedLeft, 1);
        EXPECT_EQ(received.swipedRight, 1);
    }
    // Trackpad gestures: a pinch magnifies by each change of scale; a finished sideways swipe is one swipe.
    received.clear();
    view->pinchGesture(0, 1);
    view->pinchGesture(1, 1.25);
    view->pinchGesture(1, 1.5);
    view->pinchGesture(2, 1.5);
    view->swipeGesture(0, -10, 1, false); // to the left: a left swipe
    view->swipeGesture(1, -20, 2, false);
    view->swipeGesture(2, 0, 0, false);
    view->swipeGesture(0, 30, 0, false); // cancelled: nothing
    view->swipeGesture(2, 0, 0, true);
    view->swipeGesture(0, 3, 40, false); // mostly downwards: nothing
    view->swipeGesture(2, 0, 0, false);
    view->swipeGesture(0, 25, -3, false); // to the right
    view->swipeGesture(2, 0, 0, false);
    settle(0.1);
    {
        std::lock_guard lock(received.mutex);
        ASSERT_EQ(received.reals.size(), 2u);
        EXPECT_NEAR(received.reals[0], 0.25, 1e-9);
        EXPECT_NEAR(received.reals[1], 0.2, 1e-9);
        EXPECT_EQ(received.swipedLeft, 1);
        EXPECT_EQ(received.swipedRight, 1);
    }
    received.clear();
    // Stopped: nothing more reaches them.
    onWorker([&] { ZelMouse_stopListening(mouse); });
    settle(0.05);
    view->swipe(1);
    settle(0.05);
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.swipedLeft, 0);
}
