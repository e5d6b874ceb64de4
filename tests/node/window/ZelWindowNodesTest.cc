/*
 * Drives three window nodes through their C entry points: the size node, which appends a Size
 * property to a copy of a window description list; the get-dimensions node, which turns a window's
 * content rectangle into Zel units, pixels or points and puts out only what changed; and the
 * render-to-window node, which reports its window through a callback and draws an image into it.
 * Cell keeps a node instance value retained while the node functions receive its address, and run
 * feeds the get-dimensions node one event and gathers all five outputs. The render test makes each
 * node call through onWorker and reads pixels back over a display connection of its own, waiting
 * with pumpUntil.
 */
#include "library/ZelGraphicsWindow.h"
#include "node/zel.image/zel.image.render.window2.h"
#include "node/zel.window/zel.window.get.dimensions3.h"
#include "node/zel.window/zel.window.size2.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelWindowProperty.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its declarations.
#include "tests/support/ZelTestWindow.h"

#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>

namespace {

// Holds one node instance value for a test: the instance functions take &value, and the retain at
// construction is given back by the destructor, which releases whatever value is there at that
// point.
struct Cell {
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

TEST(ChangeWindowSizeNode, AppendsASizeProperty) {
    ZelWindowDescription out = nullptr;
    // With no description to start from, the node makes a new list holding just the one Size
    // property.
    zel_window_size2__nodeEvent(nullptr, 1024, 768, ZelCoordinateUnit_Points, &out);
    ASSERT_NE(out, nullptr);
    // The test keeps its own hold on the output and gives it back at the end.
    ZelRetain(out);
    ASSERT_EQ(ZelListGetCount_ZelWindowProperty(out), 1u);
    // The list is read from index 1: with a count of 1, index 1 is its only item.
    ZelWindowProperty p = ZelListGetValue_ZelWindowProperty(out, 1);
    EXPECT_EQ(p.type, ZelWindowPropertyType_Size);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 768);
    EXPECT_EQ(p.unit, ZelCoordinateUnit_Points);

    // A new copy each time: the description given is left as it was.
    ZelWindowDescription again = nullptr;
    // Feeding out back in gives a second list with the 640 × 480 property after the 1024 × 768
    // one, so its count is 2 while out still counts 1.
    zel_window_size2__nodeEvent(out, 640, 480, ZelCoordinateUnit_Pixels, &again);
    ZelRetain(again);
    EXPECT_NE(again, out);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(out), 1u);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(again), 2u);
    ZelRelease(again);
    ZelRelease(out);
}

// The get-dimensions node's five outputs; events[i] tells whether output i was put out by the
// call, in the order top-left, bottom-right, width, height, aspect.
struct Outputs {
    ZelPoint2d topLeft{}, bottomRight{};
    ZelReal width = 0, height = 0, aspect = 0;
    bool events[5] = {};
    // True when the call put out anything, which is how the test checks that an unchanged window
    // puts out nothing.
    bool any() const {
        for (bool e : events)
            if (e)
                return true;
        return false;
    }
};

// One event of the node with the given window and unit; the two flags are the same on every call,
// and cell.value carries the node's remembered values from one call to the next.
Outputs run(Cell &cell, ZelRenderedLayers window, ZelCoordinateUnit unit) {
    Outputs o;
    zel_window_get_dimensions3__nodeInstanceEvent(&cell.value, window, true, unit, false, &o.topLeft, &o.events[0],
                                                  &o.bottomRight, &o.events[1], &o.width, &o.events[2], &o.height,
                                                  &o.events[3], &o.aspect, &o.events[4]);
    return o;
}

TEST(GetWindowDimensionsNode, UnitsAndChanges) {
    // A window reporting 500 × 250 points at (10, 20) with a backing scale of 2: 1000 × 500 pixels.
    void *fakeWindow = malloc(16);
    // Registered with free, so that the heap counts its retains and releases; the retain below is
    // given back by the last release at the end.
    ZelRegisterF(fakeWindow, free, __FILE__, __LINE__, __func__, "fakeWindow");
    ZelRetain(fakeWindow);
    ZelWindowReference reference = ZelWindowReference_make(fakeWindow);
    ZelWindowReferenceState state{10, 20, 500, 250, 2, true, false};
    ZelWindowReference_setState(reference, &state);
    // The layers describe 1000 × 500 pixels at scale 2, which is where the pixel outputs below
    // come from.
    ZelRenderedLayers layers = ZelRenderedLayers_makeWithWindow(nullptr, 1000, 500, 2, nullptr, reference);
    ZelRetain(layers);

    Cell cell(zel_window_get_dimensions3__nodeInstanceInit());
    // Zel units give the window a width of 2 centred on 0: the height is 2 × 250 / 500 = 1, so the
    // corners are (-1, 0.5) and (1, -0.5), and the aspect is 500 / 250 = 2.
    Outputs zel = run(cell, layers, ZelCoordinateUnit_Zel);
    // The first call has no earlier values to compare with, so the first and last outputs fire.
    ASSERT_TRUE(zel.events[0] && zel.events[4]);
    EXPECT_EQ(zel.width, 2);
    EXPECT_EQ(zel.height, 1);
    EXPECT_EQ(zel.topLeft.x, -1);
    EXPECT_EQ(zel.topLeft.y, 0.5f);
    EXPECT_EQ(zel.bottomRight.x, 1);
    EXPECT_EQ(zel.bottomRight.y, -0.5f);
    EXPECT_EQ(zel.aspect, 2);

    // Same window, same unit: the instance remembers the last values, so this call puts out
    // nothing.
    EXPECT_FALSE(run(cell, layers, ZelCoordinateUnit_Zel).any()) << "nothing changed: no output";

    // Pixels scale the points by 2: the corner (10, 20) becomes (20, 40), and adding 1000 × 500
    // gives (1020, 540).
    Outputs pixels = run(cell, layers, ZelCoordinateUnit_Pixels);
    ASSERT_TRUE(pixels.any());
    EXPECT_EQ(pixels.width, 1000);
    EXPECT_EQ(pixels.height, 500);
    EXPECT_EQ(pixels.topLeft.x, 20);
    EXPECT_EQ(pixels.topLeft.y, 40);
    EXPECT_EQ(pixels.bottomRight.x, 1020);
    EXPECT_EQ(pixels.bottomRight.y, 540);

    // Points are the window's own figures: the bottom edge is 20 + 250 = 270.
    Outputs points = run(cell, layers, ZelCoordinateUnit_Points);
    EXPECT_EQ(points.width, 500);
    EXPECT_EQ(points.height, 250);
    EXPECT_EQ(points.topLeft.x, 10);
    EXPECT_EQ(points.bottomRight.y, 270);

    // The window moved: an output even though the size and unit did not change.
    state.contentX = 30;
    // The reference must be given the new state before the node can see the move from x 10 to 30.
    ZelWindowReference_setState(reference, &state);
    Outputs moved = run(cell, layers, ZelCoordinateUnit_Points);
    EXPECT_TRUE(moved.any());
    EXPECT_EQ(moved.topLeft.x, 30);

    // Without a window there is nothing to put out.
    Cell empty(zel_window_get_dimensions3__nodeInstanceInit());
    // Layers with no window reference.
    ZelRenderedLayers noWindow = ZelRenderedLayers_make(nullptr, 100, 100, 1, nullptr);
    ZelRetain(noWindow);
    EXPECT_FALSE(run(empty, noWindow, ZelCoordinateUnit_Pixels).any());
    ZelRelease(noWindow);
    // Each instance is finished before its Cell's destructor gives back the retain.
    zel_window_get_dimensions3__nodeInstanceFini(&empty.value);

    zel_window_get_dimensions3__nodeInstanceFini(&cell.value);
    ZelRelease(layers);
    // The reference is forgotten before the last release of the block it was made from.
    ZelWindowReference_forget(reference);
    ZelRelease(fakeWindow);
}

// Written by the node's callback on the worker and read on the test thread, hence atomic.
std::atomic<int> windowReports{0};
std::atomic<ZelWindowReference> reportedWindow{nullptr};

// The report callback for the render node: it takes the window out of the layers it is given and
// counts the call.
void countWindowReports(ZelRenderedLayers layers) {
    ZelWindowReference window = nullptr;
    ZelRenderedLayers_getWindow(layers, &window);
    reportedWindow = window;
    ++windowReports;
}

class RenderImageToWindowNode : public ZelTestWindow::XServerTest {};

TEST_F(RenderImageToWindowNode, NoImageDrawsNothingAndLeavesTheWindowAndTheFirstEventReportsTheWindowAgain) {
    Cell *cell = nullptr;
    // The Cell lives on the heap so that it can be deleted on the test thread after the worker has
    // finished the instance.
    onWorker([&] { cell = new Cell(zel_image_render_window2__nodeInstanceInit()); });
    ASSERT_NE(cell->value, nullptr);
    windowReports = 0;
    onWorker([&] { zel_image_render_window2__nodeInstanceTriggerStart(&cell->value, countWindowReports); });
    EXPECT_EQ(windowReports.load(), 1) << "reported at once when the triggers start";
    // The window reference is the node's ZelGraphicsWindow itself, reached through void *.
    auto *window = static_cast<ZelGraphicsWindow *>(static_cast<void *>(reportedWindow.load()));
    ASSERT_NE(window, nullptr);

    // The report at trigger start may have been discarded (a paused composition): the first event that runs the
    // node tells the window once more, and only the first.
    auto event = [&](ZelImage image) {
        onWorker([&] {
            zel_image_render_window2__nodeInstanceEvent(&cell->value, image, nullptr, false, countWindowReports);
        });
    };
    // The first event reports the window a second time; the next one adds no report.
    event(nullptr);
    EXPECT_EQ(windowReports.load(), 2);
    event(nullptr);
    EXPECT_EQ(windowReports.load(), 2);

    // No image: the window keeps its size and has no aspect ratio, and shows nothing (its black background).
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // The 24-bit colour at the centre of the window, or -1 while the window isn't viewable or
    // can't be read, a value no pixel can give.
    auto centre = [&]() -> long {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, window->xWindow(), &attributes) || attributes.map_state != IsViewable)
            return -1;
        XImage *image =
            XGetImage(x, window->xWindow(), attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        long rgb = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
        XDestroyImage(image);
        return rgb;
    };
    // Waits up to 10 for the centre to read black.
    EXPECT_TRUE(pumpUntil([&] { return centre() == 0; }, 10)) << std::hex << centre();
    // An empty ZelSize means no aspect ratio is set.
    EXPECT_EQ(window->contentAspectRatio(), ZelSize{});
    EXPECT_EQ(window->frame().width, 1024);
    EXPECT_EQ(window->frame().height, 768);

    // An image sets the aspect ratio (and, the user not having resized the window, its size in points) and shows.
    ZelImage image = ZelImage_makeColorImage(64, 48, ZelColor{1, 0, 0, 1});
    ZelRetain(image);
    event(image);
    EXPECT_TRUE(pumpUntil([&] { return window->contentAspectRatio() == ZelSize{64, 48}; }, 10));
    EXPECT_TRUE(pumpUntil(
        [&] {
            // The event is sent again on each try so that the image is drawn once more until the
            // centre reads red.
            event(image);
            return centre() == 0xff0000;
        },
        10))
        << std::hex << centre();
    // Three reports: at trigger start, at the first event and for the new aspect ratio.
    EXPECT_EQ(windowReports.load(), 3) << "the aspect ratio's change is reported";

    XCloseDisplay(x);
    // Stopped and finished on the worker, the same thread the instance was made and started on.
    onWorker([&] {
        zel_image_render_window2__nodeInstanceTriggerStop(&cell->value);
        zel_image_render_window2__nodeInstanceFini(&cell->value);
    });
    pumpUntil([] { return false; }, 0.5); // the window's close completes on the main thread
    delete cell;
    ZelRelease(image);
}

} // namespace
