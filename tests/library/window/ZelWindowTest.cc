// Graphics windows under an X server: made, changed and closed from worker threads while the test's main thread
// serves the event loop, as the program's main thread does.
#include "library/ZelWindow.h"
#include "library/ZelGraphicsLayer.h"
#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindow.h"
#include "library/ZelGraphicsWindowDelegate.h"
#include "library/ZelImageSize.h"
#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"
#include "tests/support/ZelTestWindow.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelWindowDescription.h"
#include "type/ZelWindowProperty.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would otherwise rename its identifiers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// ---- Harness -----------------------------------------------------------------------------------------------------

/// What the window's callbacks see and do: each frame is one colour, at the size the resize callback gave.
struct Scene {
    float red = 0, green = 0, blue = 0;
    std::atomic<unsigned> width{0}, height{0};
    std::atomic<int> inits{0}, resizes{0}, draws{0};
    std::atomic<float> initScale{0};
    std::atomic<bool> released{false};
    std::atomic<int> callbacksAfterRelease{0};
};

void sceneInit(void *userData, float scale) {
    auto *scene = static_cast<Scene *>(userData);
    ++scene->inits;
    scene->initScale = scale;
}

void sceneBacking(void *, float) {}

void sceneResize(void *userData, unsigned int width, unsigned int height) {
    auto *scene = static_cast<Scene *>(userData);
    if (scene->released)
        ++scene->callbacksAfterRelease;
    scene->width = width;
    scene->height = height;
    ++scene->resizes;
}

ZelIoSurface sceneDraw(void *userData) {
    auto *scene = static_cast<Scene *>(userData);
    if (scene->released)
        ++scene->callbacksAfterRelease;
    ++scene->draws;
    unsigned width = scene->width, height = scene->height;
    if (!width || !height)
        return nullptr;
    return ZelTestWindow::filledSurface(width, height, scene->red, scene->green, scene->blue);
}

/// The test's own connection, as a screenshot tool would use.
class WindowTest : public ZelTestWindow::XServerTest {
protected:
    void SetUp() override {
        ZelTestWindow::XServerTest::SetUp();
        if (IsSkipped())
            return;
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
    }

    void TearDown() override {
        if (x)
            XCloseDisplay(x);
    }

    ZelWindowOpenGl makeWindow(Scene &scene) {
        ZelWindowOpenGl window = nullptr;
        onWorker([&] { window = ZelWindowOpenGl_make(sceneInit, sceneBacking, sceneResize, sceneDraw, &scene); });
        if (window)
            ZelRetain(window);
        return window;
    }

    /// Closes from a worker and waits for the completion, then gives up the test's reference.
    void closeWindow(ZelWindowOpenGl window, Scene &scene) {
        std::atomic<int> completions{0};
        onWorker([&] {
            ZelWindowOpenGl_close(window, [&] {
                scene.released = true; // what the callbacks use may go now
                ++completions;
            });
        });
        EXPECT_TRUE(pumpUntil([&] { return completions.load() == 1; }));
        ZelRelease(window);
    }

    static unsigned long xWindowOf(ZelWindowOpenGl window) {
        return static_cast<ZelGraphicsWindow *>(window)->xWindow();
    }

    bool isViewable(unsigned long window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
    }

    /// The window's pixel at (px, py) as 0xRRGGBB, or -1 when it can't be read.
    long pixel(unsigned long window, int px, int py) {
        if (!isViewable(window))
            return -1;
        XImage *image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<long>(value & 0xffffff);
    }

    /// Geometry of the X window: position on the root window and size.
    ZelRect geometry(unsigned long window) {
        XSync(x, False);
        Window root = 0, child = 0;
        int gx = 0, gy = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(x, window, &root, &gx, &gy, &width, &height, &border, &depth);
        XTranslateCoordinates(x, window, root, 0, 0, &gx, &gy, &child);
        return {static_cast<double>(gx), static_cast<double>(gy), static_cast<double>(width),
                static_cast<double>(height)};
    }

    /// The geometry once it equals `expected` (the window's requests travel on another connection), or as it is
    /// after a few seconds.
    ZelRect settledGeometry(unsigned long window, ZelRect expected) {
        ZelRect now;
        pumpUntil([&] { return (now = geometry(window)) == expected; }, 5);
        return now;
    }

    std::string textProperty(unsigned long window, const char *name) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        std::string text;
        if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char *>(data), items);
            XFree(data);
        }
        return text;
    }

    Display *x = nullptr;
};

bool closeTo(long rgb, int r, int g, int b) {
    if (rgb < 0)
        return false;
    return std::abs(static_cast<int>((rgb >> 16) & 0xff) - r) <= 2 &&
           std::abs(static_cast<int>((rgb >> 8) & 0xff) - g) <= 2 && std::abs(static_cast<int>(rgb & 0xff) - b) <= 2;
}

ZelList_ZelWindowProperty propertiesFromJson(const char *json) {
    ZelList_ZelWindowProperty list = ZelWindowDescription_makeFromString(json);
    ZelRetain(list);
    return list;
}

// ---- Tests -------------------------------------------------------------------------------------------------------

TEST_F(WindowTest, DrawsTheSurfaceThatTheDrawCallbackReturns) {
    Scene scene;
    scene.red = 1;
    scene.green = 0.5f;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(scene.inits.load(), 1);
    EXPECT_EQ(scene.initScale.load(), 1.0f);

    unsigned long xWindow = xWindowOf(window);
    onWorker([&] { ZelWindowOpenGl_redraw(window); });
    long centre = -1, corner = -1;
    EXPECT_TRUE(pumpUntil([&] {
        centre = pixel(xWindow, 512, 384);
        corner = pixel(xWindow, 1023, 767);
        return closeTo(centre, 255, 128, 0) && closeTo(corner, 255, 128, 0);
    })) << std::hex
        << centre << " " << corner;
    // The first frame was sized to the whole default content area.
    EXPECT_EQ(scene.width.load(), 1024u);
    EXPECT_EQ(scene.height.load(), 768u);
    ZelRect viewport = static_cast<ZelGraphicsWindow *>(window)->contentView()->viewport();
    EXPECT_EQ(viewport, (ZelRect{0, 0, 1024, 768}));

    // A new colour reaches the window with the next requested frame.
    scene.red = 0;
    scene.blue = 1;
    EXPECT_TRUE(pumpUntil([&] {
        ZelWindowOpenGl_redraw(window);
        return closeTo(pixel(xWindow, 100, 100), 0, 128, 255);
    }));

    // After a resize the frames fill the new content area, to its last pixel.
    ZelList_ZelWindowProperty size = propertiesFromJson(R"([{"width": 400, "height": 300}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, size); });
    ZelRelease(size);
    EXPECT_TRUE(pumpUntil([&] {
        ZelWindowOpenGl_redraw(window);
        return scene.width.load() == 400 && closeTo(pixel(xWindow, 399, 299), 0, 128, 255) &&
               closeTo(pixel(xWindow, 0, 0), 0, 128, 255);
    }));
    closeWindow(window, scene);
}

TEST_F(WindowTest, FullScreenPicturesAreLetterboxed) {
    Scene scene;
    scene.green = 1;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    unsigned long xWindow = w->xWindow();
    EXPECT_TRUE(pumpUntil([&] { return isViewable(xWindow); }));
    // The window's content stays 1024 × 768 pixels; in full screen the picture keeps the window's aspect ratio, or
    // its windowed size when the window was not resizable, with black bars around it.
    w->isInMacFullScreenMode = true;
    const struct {
        uint32_t aspectWidth, aspectHeight;
        bool fixedSize;
        ZelRect viewport;
        int insideX, insideY, barX, barY;
    } cases[] = {
        // 16:9 narrowed to a 32-bit float is a hair above 16:9: 1024 ÷ it truncates to 575.
        {1600, 900, false, {0, 97, 1024, 575}, 512, 384, 512, 40},  // wider: full width, centred vertically
        {700, 300, false, {0, 165, 1024, 438}, 512, 384, 512, 120}, // 21:9
        {500, 500, false, {128, 0, 768, 768}, 512, 384, 60, 384},   // narrower: full height, centred horizontally
        {500, 500, true, {312, 234, 400, 300}, 512, 384, 250, 384}, // not resizable: its windowed 400 × 300
    };
    for (const auto &c : cases) {
        w->setAspectRatio(c.aspectWidth, c.aspectHeight);
        if (c.fixedSize) {
            w->styleMaskWhenWindowed = ZelWindowStyleTitled | ZelWindowStyleMiniaturizable;
            w->setContentRectWhenWindowed({0, 0, 400, 300});
        }
        EXPECT_TRUE(pumpUntil([&] {
            ZelWindowOpenGl_redraw(window);
            return w->contentView()->viewport() == c.viewport &&
                   closeTo(pixel(xWindow, c.insideX, c.insideY), 0, 255, 0) &&
                   closeTo(pixel(xWindow, c.barX, c.barY), 0, 0, 0);
        })) << c.aspectWidth
            << ":" << c.aspectHeight;
        EXPECT_EQ(scene.width.load(), static_cast<unsigned>(c.viewport.width));
        EXPECT_EQ(scene.height.load(), static_cast<unsigned>(c.viewport.height));
    }
    w->isInMacFullScreenMode = false;
    closeWindow(window, scene);
}

std::atomic<int> frameRequests{0};
void countFrameRequest(ZelReal) { ++frameRequests; }

TEST_F(WindowTest, FrameTimesArriveUntilTheTriggersAreDisabled) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    onWorker([&] { ZelWindowOpenGl_enableTriggers_deprecated(window, nullptr, countFrameRequest); });
    EXPECT_TRUE(pumpUntil([] { return frameRequests.load() >= 3; }, 10));
    onWorker([&] { ZelWindowOpenGl_disableTriggers(window); });
    int count = frameRequests.load();
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(frameRequests.load(), count);
    closeWindow(window, scene);
}

TEST_F(WindowTest, AResizeDuringALeftButtonDragWaitsForTheButton) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    EXPECT_TRUE(pumpUntil([&] { return isViewable(w->xWindow()); }));
    auto sendButton = [&](int type) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = w->xWindow();
        event.xbutton.button = Button1;
        XSendEvent(x, w->xWindow(), False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(x);
    };
    sendButton(ButtonPress);
    EXPECT_TRUE(pumpUntil([&] { return w->leftMouseDown.load(); }, 5));
    // The main thread asks, as the layer does when it keeps the pixel size.
    w->scheduleResize({300, 200});
    w->scheduleResize({320, 240});
    pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(w->frame(), (ZelRect{0, 0, 1024, 768}));
    EXPECT_EQ(geometry(w->xWindow()), (ZelRect{0, 0, 1024, 768}));
    sendButton(ButtonRelease);
    EXPECT_TRUE(pumpUntil([&] { return !w->leftMouseDown.load(); }, 5));
    EXPECT_EQ(settledGeometry(w->xWindow(), (ZelRect{0, 0, 320, 240})), (ZelRect{0, 0, 320, 240}));
    EXPECT_EQ(w->pendingResize, ZelSize{});
    // Without the button the resize happens at once.
    w->scheduleResize({200, 100});
    EXPECT_EQ(settledGeometry(w->xWindow(), (ZelRect{0, 0, 200, 100})), (ZelRect{0, 0, 200, 100}));
    closeWindow(window, scene);
}

TEST_F(WindowTest, AWindowReleasedWithoutClosingGoesCleanly) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    unsigned long xWindow = xWindowOf(window);
    EXPECT_TRUE(pumpUntil([&] { return scene.draws.load() >= 1; }));
    onWorker([&] { ZelRelease(window); });
    EXPECT_FALSE(ZelHeap_isLive(window));
    scene.released = true;
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(scene.callbacksAfterRelease.load(), 0);
    XWindowAttributes attributes{};
    XSync(x, False);
    EXPECT_FALSE(XGetWindowAttributes(x, xWindow, &attributes)); // destroyed
}

TEST_F(WindowTest, NewWindowHasTheDefaultContentAreaTitleAndCursor) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    EXPECT_TRUE(pumpUntil([&] { return isViewable(w->xWindow()); }));
    EXPECT_EQ(settledGeometry(w->xWindow(), (ZelRect{0, 0, 1024, 768})), (ZelRect{0, 0, 1024, 768}));
    char *name = ZelApp_getName();
    EXPECT_EQ(textProperty(w->xWindow(), "_NET_WM_NAME"), name);
    free(name);
    EXPECT_EQ(w->cursor.load(), ZelCursor_Pointer);
    EXPECT_EQ(w->styleMask(), 13u);

    int64_t width = 0, height = 0;
    float scale = 0;
    ZelWindowReference_getContentSize(window, &width, &height, &scale);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(scale, 1.0f);
    // On the one screen of the server.
    ZelScreen screen = ZelWindowReference_getScreen(window);
    ZelScreen_retain(screen);
    EXPECT_TRUE(screen.isRealized);
    EXPECT_EQ(screen.width, 1280);
    ZelScreen_release(screen);

    // Faded in: fully opaque once the fade time has passed.
    EXPECT_TRUE(pumpUntil([&] { return w->alpha() == 1.0; }, 5));
    closeWindow(window, scene);
}

TEST_F(WindowTest, PropertiesReachTheXWindow) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    unsigned long xWindow = w->xWindow();
    EXPECT_TRUE(pumpUntil([&] { return isViewable(xWindow); }));

    const struct {
        const char *properties;
        ZelRect expected;
    } cases[] = {
        {R"([{"width": 400, "height": 300}])", {0, 0, 400, 300}},
        {R"([{"left": 30, "top": 40}])", {30, 40, 400, 300}},
        {R"([{"width": 320, "height": 200, "unit": "pixels"}])", {30, 40, 320, 200}},
        // Each property sees the result of the one before it.
        {R"([{"width": 500, "height": 500}, {"aspectRatio": 2}])", {30, 40, 500, 250}},
        // 1000 high from 40 down would leave the screen (1024 high): the window moves up to stay on it.
        {R"([{"aspectRatio": 0.5}])", {30, 24, 500, 1000}},
        {R"([{"left": 0, "top": 0}, {"aspectRatioReset": true}, {"width": 640, "height": 480}])", {0, 0, 640, 480}},
    };
    for (const auto &c : cases) {
        ZelList_ZelWindowProperty properties = propertiesFromJson(c.properties);
        onWorker([&] { ZelWindowOpenGl_setProperties(window, properties); });
        ZelRelease(properties);
        EXPECT_EQ(settledGeometry(xWindow, c.expected), c.expected) << c.properties;
        EXPECT_EQ(w->frame(), c.expected) << c.properties;
        ZelPoint2d position = ZelWindowReference_getPosition(window);
        EXPECT_EQ(position.x, c.expected.x) << c.properties;
        EXPECT_EQ(position.y, c.expected.y) << c.properties;
        // The next frame is sized to the new content area.
        EXPECT_TRUE(pumpUntil([&] {
            ZelWindowOpenGl_redraw(window);
            return scene.width.load() == c.expected.width && scene.height.load() == c.expected.height;
        })) << c.properties;
    }

    // The aspect ratio is no hint to the window manager, which would hold the window's own sizes to it too: the
    // window keeps to it what the user (here another client) resizes, and takes the sizes it is given exactly.
    ZelList_ZelWindowProperty ratio = propertiesFromJson(R"([{"aspectRatio": 1.6}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, ratio); });
    ZelRelease(ratio);
    XSizeHints hints{};
    long supplied = 0;
    XSync(x, False);
    ASSERT_TRUE(XGetWMNormalHints(x, xWindow, &hints, &supplied));
    EXPECT_FALSE(hints.flags & PAspect);
    EXPECT_TRUE(hints.flags & PResizeInc);
    EXPECT_EQ(hints.width_inc, 1);
    EXPECT_EQ(hints.min_width, 5);
    EXPECT_EQ(settledGeometry(xWindow, (ZelRect{0, 0, 640, 400})), (ZelRect{0, 0, 640, 400}));
    const struct {
        unsigned width, height;
        ZelRect kept;
    } drags[] = {
        {800, 400, {0, 0, 640, 400}}, // too wide for the ratio: the height limits, the width follows
        {810, 300, {0, 0, 480, 300}},
        {400, 900, {0, 0, 400, 250}}, // too high: the width limits
        {481, 300, {0, 0, 481, 300}}, // within a pixel of the ratio: as it is
    };
    for (const auto &d : drags) {
        XResizeWindow(x, xWindow, d.width, d.height);
        XFlush(x);
        EXPECT_EQ(settledGeometry(xWindow, d.kept), d.kept) << d.width << "x" << d.height;
        EXPECT_TRUE(pumpUntil([&] { return w->frame() == d.kept; }, 5)) << d.width << "x" << d.height;
    }
    ZelList_ZelWindowProperty sizes = propertiesFromJson(R"([{"width": 700, "height": 300}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, sizes); });
    ZelRelease(sizes);
    EXPECT_EQ(settledGeometry(xWindow, (ZelRect{0, 0, 700, 300})), (ZelRect{0, 0, 700, 300}));
    sizes = propertiesFromJson(R"([{"width": 640, "height": 400}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, sizes); });
    ZelRelease(sizes);
    EXPECT_EQ(settledGeometry(xWindow, (ZelRect{0, 0, 640, 400})), (ZelRect{0, 0, 640, 400}));

    // Title, resizable, cursor and level.
    ZelList_ZelWindowProperty more =
        propertiesFromJson(R"([{"title": "Fluid ✓"}, {"resizable": false}, {"cursor": "crosshair"}, {"level": 2}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, more); });
    ZelRelease(more);
    EXPECT_EQ(textProperty(xWindow, "_NET_WM_NAME"), "Fluid ✓");
    EXPECT_EQ(w->cursor.load(), 2);
    XSync(x, False);
    ASSERT_TRUE(XGetWMNormalHints(x, xWindow, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, 640);
    EXPECT_EQ(hints.max_height, 400);
    EXPECT_EQ(w->styleMask() & ZelWindowStyleResizable, 0u);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x, xWindow, XInternAtom(x, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type,
                                 &format, &items, &after, &data),
              Success);
    ASSERT_EQ(items, 1u);
    EXPECT_EQ(reinterpret_cast<Atom *>(data)[0], XInternAtom(x, "_NET_WM_STATE_ABOVE", False));
    XFree(data);
    closeWindow(window, scene);
}

TEST_F(WindowTest, RefusedPropertiesChangeNothing) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    unsigned long xWindow = xWindowOf(window);
    EXPECT_TRUE(pumpUntil([&] { return isViewable(xWindow); }));
    const struct {
        const char *properties;
        const char *message;
    } cases[] = {
        {R"([{"aspectRatio": 0}])",
         "Error: Couldn't change window aspect ratio to 0 since it's unrealistically narrow."},
        {R"([{"aspectRatio": 20000}])",
         "Error: Couldn't change window aspect ratio to 20000 since it's unrealistically narrow."},
        {R"([{"width": 0, "height": 300}])", "Error: Couldn't change window size to 0x300: "},
        {R"([{"width": 100000, "height": 300}])", "Error: Couldn't change window size to 100000x300: "},
    };
    for (const auto &c : cases) {
        ZelTestLog log;
        ZelList_ZelWindowProperty properties = propertiesFromJson(c.properties);
        onWorker([&] { ZelWindowOpenGl_setProperties(window, properties); });
        ZelRelease(properties);
        EXPECT_TRUE(log.contains(c.message)) << c.properties;
        EXPECT_EQ(static_cast<ZelGraphicsWindow *>(window)->frame(), (ZelRect{0, 0, 1024, 768})) << c.properties;
        EXPECT_EQ(geometry(xWindow), (ZelRect{0, 0, 1024, 768})) << c.properties;
    }
    closeWindow(window, scene);
}

std::atomic<int> updatedWindowCount{0};
std::atomic<int> showedWindowCount{0};
std::atomic<ZelWindowReference> lastWindowSeen{nullptr};

void countUpdatedWindow(ZelRenderedLayers renderedLayers) {
    ZelWindowReference window = nullptr;
    ZelRenderedLayers_getWindow(renderedLayers, &window);
    lastWindowSeen = window;
    ++updatedWindowCount;
}

void countShowedWindow(ZelWindowReference) { ++showedWindowCount; }

TEST_F(WindowTest, AspectRatioChangesFireTheTriggersOnceAndFitTheScreen) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    updatedWindowCount = 0;
    showedWindowCount = 0;
    onWorker([&] {
        ZelWindowOpenGl_enableTriggers(window, countUpdatedWindow);
        ZelWindowOpenGl_enableTriggers_deprecated(window, countShowedWindow, nullptr);
    });
    // Fired at once, on the enabling thread, with the window.
    EXPECT_EQ(updatedWindowCount.load(), 1);
    EXPECT_EQ(showedWindowCount.load(), 1);
    EXPECT_EQ(lastWindowSeen.load(), window);

    const struct {
        uint32_t width, height;
        ZelSize ratio;
        ZelRect frame;
        int fires;
    } cases[] = {
        // Without a user resize the content takes the numbers as its size, fitted into the screen (1280 × 1024).
        {400, 300, {400, 300}, {0, 0, 400, 300}, 1},
        {400, 300, {400, 300}, {0, 0, 400, 300}, 0}, // the same ratio again: nothing
        {1600, 900, {1600, 900}, {0, 0, 1280, 720}, 1},
        {500, 2000, {500, 2000}, {0, 0, 256, 1024}, 1},
        {3, 10, {5, 10}, {0, 0, 5, 10}, 1}, // a side below 5 counts as 5
    };
    for (const auto &c : cases) {
        int before = updatedWindowCount.load(), showedBefore = showedWindowCount.load();
        onWorker([&] { ZelWindowOpenGl_setAspectRatio(window, c.width, c.height); });
        EXPECT_TRUE(pumpUntil([&] { return w->contentAspectRatio() == c.ratio; }, 5));
        pumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(w->frame(), c.frame) << c.width << "x" << c.height;
        EXPECT_EQ(settledGeometry(w->xWindow(), c.frame), c.frame) << c.width << "x" << c.height;
        EXPECT_EQ(updatedWindowCount.load() - before, c.fires) << c.width << "x" << c.height;
        EXPECT_EQ(showedWindowCount.load() - showedBefore, c.fires) << c.width << "x" << c.height;
        EXPECT_FALSE(w->userResizedWindow);
    }
    onWorker([&] { ZelWindowOpenGl_unlockAspectRatio(window); });
    EXPECT_TRUE(pumpUntil([&] { return w->contentAspectRatio() == ZelSize{}; }, 5));

    // A resize by the user (here another client) fires the triggers and counts as the user's.
    int before = updatedWindowCount.load();
    XResizeWindow(x, w->xWindow(), 300, 200);
    XFlush(x);
    EXPECT_TRUE(pumpUntil([&] { return w->frame().width == 300; }, 5));
    EXPECT_EQ(updatedWindowCount.load() - before, 1);
    EXPECT_TRUE(w->userResizedWindow);
    // After a user resize a new ratio keeps the width.
    onWorker([&] { ZelWindowOpenGl_setAspectRatio(window, 100, 100); });
    EXPECT_TRUE(pumpUntil([&] { return w->frame().height == 300; }, 5));
    EXPECT_EQ(w->frame().width, 300);

    onWorker([&] { ZelWindowOpenGl_disableTriggers(window); });
    closeWindow(window, scene);
}

std::atomic<bool> insideSlowTrigger{false};

void slowTrigger(ZelRenderedLayers) {
    ++updatedWindowCount;
    insideSlowTrigger = true;
    std::this_thread::sleep_for(300ms);
    insideSlowTrigger = false;
}

TEST_F(WindowTest, TriggersDoNotFireAfterDisableReturns) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    updatedWindowCount = 0;
    onWorker([&] { ZelWindowOpenGl_enableTriggers(window, slowTrigger); });
    EXPECT_EQ(updatedWindowCount.load(), 1);

    // The main thread runs the trigger (a title change fires it) while another worker disables the triggers.
    ZelList_ZelWindowProperty title = propertiesFromJson(R"([{"title": "slow"}])");
    std::atomic<bool> insideWhenDisableReturned{true};
    onWorker([&] {
        std::thread setter([&] { ZelWindowOpenGl_setProperties(window, title); });
        while (!insideSlowTrigger)
            std::this_thread::sleep_for(1ms);
        ZelWindowOpenGl_disableTriggers(window);
        insideWhenDisableReturned = insideSlowTrigger.load();
        setter.join();
    });
    ZelRelease(title);
    EXPECT_FALSE(insideWhenDisableReturned.load());
    int count = updatedWindowCount.load();
    EXPECT_EQ(count, 2);

    // Nothing fires any more: not for changes, not for the user's resizes.
    ZelList_ZelWindowProperty size = propertiesFromJson(R"([{"title": "again"}, {"width": 200, "height": 100}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, size); });
    ZelRelease(size);
    XResizeWindow(x, xWindowOf(window), 300, 200);
    XFlush(x);
    pumpUntil([&] { return static_cast<ZelGraphicsWindow *>(window)->frame().width == 300; }, 5);
    EXPECT_EQ(updatedWindowCount.load(), count);
    closeWindow(window, scene);
}

void ignoreUpdatedWindow(ZelRenderedLayers) {}

TEST_F(WindowTest, CloseWhileFramesAreRequestedFinishesCleanly) {
    unsigned long liveAfterFirstRound = 0;
    for (int round = 0; round < 3; ++round) {
        Scene scene;
        scene.green = 1;
        ZelWindowOpenGl window = makeWindow(scene);
        ASSERT_NE(window, nullptr);
        onWorker([&] { ZelWindowOpenGl_enableTriggers(window, ignoreUpdatedWindow); });
        std::atomic<bool> stop{false};
        std::thread requester([&] {
            while (!stop) {
                ZelWindowOpenGl_redraw(window);
                std::this_thread::sleep_for(1ms);
            }
        });
        EXPECT_TRUE(pumpUntil([&] { return scene.draws.load() >= 3; }));
        std::atomic<int> completions{0};
        onWorker([&] {
            ZelWindowOpenGl_close(window, [&] {
                scene.released = true;
                ++completions;
            });
        });
        EXPECT_TRUE(pumpUntil([&] { return completions.load() == 1; }));
        // Requests keep coming after the close; no callback may run any more.
        pumpUntil([] { return false; }, 0.3);
        stop = true;
        requester.join();
        pumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(scene.callbacksAfterRelease.load(), 0);
        EXPECT_EQ(completions.load(), 1);
        EXPECT_FALSE(isViewable(xWindowOf(window)));
        ZelRelease(window);
        EXPECT_FALSE(ZelHeap_isLive(window));
        // Nothing of a window stays on the heap (the first round may leave the process's lazily made values).
        if (round == 0)
            liveAfterFirstRound = ZelHeap_getLiveCount();
        else
            EXPECT_EQ(ZelHeap_getLiveCount(), liveAfterFirstRound);
    }
}

TEST_F(WindowTest, RedrawRequestsAreThrottledWhileOneIsPending) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    ZelGraphicsLayer *layer = static_cast<ZelGraphicsWindow *>(window)->layer();
    EXPECT_TRUE(pumpUntil([&] { return layer->framesDrawn() >= 1; }));
    pumpUntil([] { return false; }, 0.2);

    // The main thread is not serving its queue here, so the first request stays pending.
    uint64_t requests = layer->displayRequests();
    ZelWindowOpenGl_redraw(window);
    std::this_thread::sleep_for(100ms);
    ZelWindowOpenGl_redraw(window);
    EXPECT_EQ(layer->displayRequests() - requests, 1u);
    // Once that frame has been drawn the next request goes out at once.
    uint64_t frames = layer->framesDrawn();
    EXPECT_TRUE(pumpUntil([&] { return layer->framesDrawn() > frames; }));
    ZelWindowOpenGl_redraw(window);
    EXPECT_EQ(layer->displayRequests() - requests, 2u);
    closeWindow(window, scene);
}

TEST_F(WindowTest, WaitingCallsRefuseToRunOnTheMainThread) {
    ZelTestLog log;
    EXPECT_EQ(ZelWindowOpenGl_make(sceneInit, sceneBacking, sceneResize, sceneDraw, nullptr), nullptr);
    EXPECT_TRUE(log.contains("Error: ZelWindowOpenGl_make waits for the main thread"));

    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    ZelList_ZelWindowProperty size = propertiesFromJson(R"([{"width": 200, "height": 100}])");
    ZelWindowOpenGl_setProperties(window, size);
    EXPECT_TRUE(log.contains("Error: ZelWindowOpenGl_setProperties waits for the main thread"));
    EXPECT_EQ(static_cast<ZelGraphicsWindow *>(window)->frame().width, 1024);
    ZelRelease(size);
    int completions = 0;
    ZelWindowOpenGl_close(window, [&] { ++completions; });
    EXPECT_TRUE(log.contains("Error: ZelWindowOpenGl_close waits for the main thread"));
    EXPECT_EQ(completions, 0);
    // No window is a logged no-op.
    ZelWindowOpenGl_redraw(nullptr);
    EXPECT_TRUE(log.contains("Error: ZelWindowOpenGl_redraw was given no window."));
    closeWindow(window, scene);
}

// ---- View and delegate -------------------------------------------------------------------------------------------

std::mutex touchMutex;
std::vector<ZelPoint2d> lastTouches;
std::atomic<int> zooms{0}, swipesLeft{0}, swipesRight{0};

void recordTouches(ZelList_ZelPoint2d list) {
    std::lock_guard lock(touchMutex);
    lastTouches.assign(ZelListGetData_ZelPoint2d(list),
                       ZelListGetData_ZelPoint2d(list) + ZelListGetCount_ZelPoint2d(list));
}
void recordZoom(ZelReal) { ++zooms; }
void recordSwipeLeft() { ++swipesLeft; }
void recordSwipeRight() { ++swipesRight; }

TEST_F(WindowTest, ViewTurnsTouchesAndGesturesIntoTriggerCalls) {
    Scene scene;
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    ZelGraphicsView *view = static_cast<ZelGraphicsWindow *>(window)->contentView();
    view->addTouchesMovedTrigger(recordTouches, recordZoom, recordSwipeLeft, nullptr);
    view->addTouchesMovedTrigger(nullptr, nullptr, nullptr, recordSwipeRight);
    pumpUntil([] { return false; }, 0.05);

    const struct {
        std::vector<ZelGraphicsView::Touch> touches;
        double deviceWidth, deviceHeight;
        std::vector<ZelPoint2d> expected;
    } cases[] = {
        {{{0.8, 0.5}, {0.1, 0.5}, {0.5, 0.5}}, 1, 1, {{-0.8f, 0}, {0, 0}, {0.6f, 0}}},
        {{{0.5, 1.0}}, 2, 1, {{0, 0.5f}}},
        {{}, 1, 1, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        view->fireTouches(c.touches, c.deviceWidth, c.deviceHeight);
        pumpUntil([] { return false; }, 0.05);
        std::lock_guard lock(touchMutex);
        const std::vector<ZelPoint2d> &expected = c.expected;
        ASSERT_EQ(lastTouches.size(), expected.size()) << i;
        for (size_t j = 0; j < expected.size(); ++j) {
            EXPECT_NEAR(lastTouches[j].x, expected[j].x, 1e-6) << i;
            EXPECT_NEAR(lastTouches[j].y, expected[j].y, 1e-6) << i;
        }
    }

    view->magnify(0);
    view->magnify(0.25);
    view->swipe(1);
    view->swipe(-1);
    view->swipe(0);
    pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(zooms.load(), 1);
    EXPECT_EQ(swipesLeft.load(), 1);
    EXPECT_EQ(swipesRight.load(), 1);

    view->removeTouchesMovedTrigger(recordTouches, recordZoom, recordSwipeLeft, recordSwipeRight);
    view->magnify(1);
    view->swipe(1);
    pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(zooms.load(), 1);
    EXPECT_EQ(swipesLeft.load(), 1);

    // The circle cursor: opaque-ish white inside, clear outside its oval.
    std::vector<uint32_t> circle = ZelGraphicsView::makeCircleImage();
    ASSERT_EQ(circle.size(), 48u * 48u);
    EXPECT_EQ(circle[24 * 48 + 24] >> 24, 191u);
    EXPECT_EQ(circle[0], 0u);
    closeWindow(window, scene);
}

TEST_F(WindowTest, NoResizeMakesTheWindowLargerThanItsFramesCanBeDrawn) {
    Scene scene; // draws nothing: no frame is made at the sizes tried here
    ZelWindowOpenGl window = makeWindow(scene);
    ASSERT_NE(window, nullptr);
    auto *w = static_cast<ZelGraphicsWindow *>(window);
    unsigned long xWindow = w->xWindow();
    EXPECT_TRUE(pumpUntil([&] { return isViewable(xWindow); }));
    double largest = static_cast<double>(ZelImageSize_getMaximum());
    ASSERT_LT(largest, 30000);

    // Another client (as a user's resize or a window manager would) asks for more: the window takes the largest
    // size its frames can have, and its frames are never asked for at more.
    XResizeWindow(x, xWindow, 30000, 30000);
    XFlush(x);
    ZelRect largestFrame{0, 0, largest, largest};
    EXPECT_EQ(settledGeometry(xWindow, largestFrame), largestFrame);
    EXPECT_TRUE(pumpUntil([&] { return w->frame() == largestFrame; }, 5));
    EXPECT_LE(scene.width.load(), largest);
    EXPECT_LE(scene.height.load(), largest);

    // A size property as large is made as large as that too, and said so.
    ZelTestLog log;
    ZelList_ZelWindowProperty size = propertiesFromJson(R"([{"width": 20000, "height": 300}])");
    onWorker([&] { ZelWindowOpenGl_setProperties(window, size); });
    ZelRelease(size);
    EXPECT_TRUE(log.contains("Warning: Window size 20000x300 is larger than the largest texture"));
    ZelRect clamped{0, 0, largest, 300};
    EXPECT_EQ(settledGeometry(xWindow, clamped), clamped);
    EXPECT_EQ(w->frame(), clamped);
    closeWindow(window, scene);
}

TEST(GraphicsWindowGeometry, AResizeKeptToTheRatioFitsInsideWhatWasAsked) {
    const struct {
        ZelSize requested, aspect, largest, fitted;
    } cases[] = {
        {{1111, 333}, {4, 3}, {1278, 999}, {444, 333}},           // too wide: the height limits
        {{800, 600}, {4, 3}, {1278, 999}, {800, 600}},            // at the ratio already
        {{8000, 8000}, {4, 3}, {1278, 999}, {1278, 959}},         // more than the screen holds: the screen limits
        {{8000, 8000}, {2, 1}, {1278, 999}, {1278, 639}},         //
        {{8000, 8000}, {1, 4}, {1278, 999}, {250, 999}},          // tall: the screen's height limits
        {{30000, 20000}, {3, 2}, {16384, 16384}, {16384, 10923}}, // the largest texture limits
        {{1000, 600}, {2, 1}, {32767, 32767}, {1000, 500}},       // rounded, never past the asked side
        {{1001, 500}, {2, 1}, {32767, 32767}, {1000, 500}},
        {{3, 3}, {2, 1}, {1000, 1000}, {5, 5}},             // at least the smallest size
        {{1000, 4}, {10000, 1}, {32767, 32767}, {1000, 5}}, // an extreme ratio: the smallest side holds
        {{640, 480}, {0, 0}, {500, 500}, {500, 480}},       // no ratio: only the limits
    };
    for (const auto &c : cases) {
        ZelSize fitted = ZelGraphicsWindow::fitToAspectRatio(c.requested, c.aspect, c.largest);
        EXPECT_EQ(fitted, c.fitted) << c.requested.width << "x" << c.requested.height << " at " << c.aspect.width << ":"
                                    << c.aspect.height << " -> " << fitted.width << "x" << fitted.height;
    }
}

TEST(GraphicsWindowGeometry, TheFrameIsKeptInTheArea) {
    const ZelFrameExtents openbox{1, 1, 20, 5};
    const ZelRect screen{0, 0, 1280, 1024};
    const struct {
        ZelRect content;
        ZelFrameExtents extents;
        ZelRect area, kept;
    } cases[] = {
        {{0, 0, 1024, 768}, openbox, screen, {1, 20, 1024, 768}},      // the title bar comes on screen
        {{100, 50, 1024, 768}, openbox, screen, {100, 50, 1024, 768}}, // on screen already: it stays
        {{5000, 5000, 1024, 768}, openbox, screen, {255, 251, 1024, 768}},
        {{-400, -300, 200, 100}, openbox, screen, {1, 20, 200, 100}},
        {{500, 500, 2000, 2000}, openbox, screen, {1, 20, 2000, 2000}},     // larger than the screen: top-left inside
        {{0, 0, 1024, 768}, {}, screen, {0, 0, 1024, 768}},                 // no decorations
        {{0, 0, 640, 480}, openbox, {0, 30, 1280, 994}, {1, 50, 640, 480}}, // a panel above the work area
        {{10, 10, 640, 480}, openbox, {}, {10, 10, 640, 480}},              // no area known: unchanged
    };
    for (const auto &c : cases) {
        ZelRect kept = ZelGraphicsWindow::keepFrameInArea(c.content, c.extents, c.area);
        EXPECT_EQ(kept, c.kept) << c.content.x << "," << c.content.y << " " << c.content.width << "x"
                                << c.content.height << " -> " << kept.x << "," << kept.y;
    }
}

TEST(WindowDelegate, KeepsTheMinimumContentSize) {
    ZelGraphicsWindowDelegate delegate(nullptr);
    const struct {
        ZelSize proposed, allowed;
    } cases[] = {
        {{2, 3}, {5, 5}},
        {{4, 100}, {5, 100}},
        {{640, 480}, {640, 480}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delegate.windowWillResize(c.proposed), c.allowed);
}

TEST(GraphicsWindowModule, ExportsItsConstants) {
    EXPECT_EQ(ZelGraphicsWindowMinSize, 5);
    EXPECT_EQ(ZelViewMenuItemTag, 1000);
    EXPECT_EQ(ZelFullScreenMenuItemTag, 1001);
    ASSERT_NE(ZelGraphicsWindow_fullScreenTransitionSemaphore, nullptr);
    EXPECT_TRUE(ZelDispatchSemaphore_wait(ZelGraphicsWindow_fullScreenTransitionSemaphore, 0));
    EXPECT_FALSE(ZelDispatchSemaphore_wait(ZelGraphicsWindow_fullScreenTransitionSemaphore, 0));
    ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
}

} // namespace
