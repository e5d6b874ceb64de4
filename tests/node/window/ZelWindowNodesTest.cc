#include "node/zel.window/zel.window.get.dimensions3.h"
#include "node/zel.window/zel.window.size2.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelWindowProperty.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Cell {
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

TEST(ChangeWindowSizeNode, AppendsASizeProperty) {
    ZelWindowDescription out = nullptr;
    zel_window_size2__nodeEvent(nullptr, 1024, 768, ZelCoordinateUnit_Points, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    ASSERT_EQ(ZelListGetCount_ZelWindowProperty(out), 1u);
    ZelWindowProperty p = ZelListGetValue_ZelWindowProperty(out, 1);
    EXPECT_EQ(p.type, ZelWindowPropertyType_Size);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 768);
    EXPECT_EQ(p.unit, ZelCoordinateUnit_Points);

    // A new copy each time: the description given is left as it was.
    ZelWindowDescription again = nullptr;
    zel_window_size2__nodeEvent(out, 640, 480, ZelCoordinateUnit_Pixels, &again);
    ZelRetain(again);
    EXPECT_NE(again, out);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(out), 1u);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(again), 2u);
    ZelRelease(again);
    ZelRelease(out);
}

struct Outputs {
    ZelPoint2d topLeft{}, bottomRight{};
    ZelReal width = 0, height = 0, aspect = 0;
    bool events[5] = {};
    bool any() const {
        for (bool e : events)
            if (e)
                return true;
        return false;
    }
};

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
    ZelRegisterF(fakeWindow, free, __FILE__, __LINE__, __func__, "fakeWindow");
    ZelRetain(fakeWindow);
    ZelWindowReference reference = ZelWindowReference_make(fakeWindow);
    ZelWindowReferenceState state{10, 20, 500, 250, 2, true, false};
    ZelWindowReference_setState(reference, &state);
    ZelRenderedLayers layers = ZelRenderedLayers_makeWithWindow(nullptr, 1000, 500, 2, nullptr, reference);
    ZelRetain(layers);

    Cell cell(zel_window_get_dimensions3__nodeInstanceInit());
    Outputs zel = run(cell, layers, ZelCoordinateUnit_Zel);
    ASSERT_TRUE(zel.events[0] && zel.events[4]);
    EXPECT_EQ(zel.width, 2);
    EXPECT_EQ(zel.height, 1);
    EXPECT_EQ(zel.topLeft.x, -1);
    EXPECT_EQ(zel.topLeft.y, 0.5f);
    EXPECT_EQ(zel.bottomRight.x, 1);
    EXPECT_EQ(zel.bottomRight.y, -0.5f);
    EXPECT_EQ(zel.aspect, 2);

    EXPECT_FALSE(run(cell, layers, ZelCoordinateUnit_Zel).any()) << "nothing changed: no output";

    Outputs pixels = run(cell, layers, ZelCoordinateUnit_Pixels);
    ASSERT_TRUE(pixels.any());
    EXPECT_EQ(pixels.width, 1000);
    EXPECT_EQ(pixels.height, 500);
    EXPECT_EQ(pixels.topLeft.x, 20);
    EXPECT_EQ(pixels.topLeft.y, 40);
    EXPECT_EQ(pixels.bottomRight.x, 1020);
    EXPECT_EQ(pixels.bottomRight.y, 540);

    Outputs points = run(cell, layers, ZelCoordinateUnit_Points);
    EXPECT_EQ(points.width, 500);
    EXPECT_EQ(points.height, 250);
    EXPECT_EQ(points.topLeft.x, 10);
    EXPECT_EQ(points.bottomRight.y, 270);

    // The window moved: an output even though the size and unit did not change.
    state.contentX = 30;
    ZelWindowReference_setState(reference, &state);
    Outputs moved = run(cell, layers, ZelCoordinateUnit_Points);
    EXPECT_TRUE(moved.any());
    EXPECT_EQ(moved.topLeft.x, 30);

    // Without a window there is nothing to put out.
    Cell empty(zel_window_get_dimensions3__nodeInstanceInit());
    ZelRenderedLayers noWindow = ZelRenderedLayers_make(nullptr, 100, 100, 1, nullptr);
    ZelRetain(noWindow);
    EXPECT_FALSE(run(empty, noWindow, ZelCoordinateUnit_Pixels).any());
    ZelRelease(noWindow);
    zel_window_get_dimensions3__nodeInstanceFini(&empty.value);

    zel_window_get_dimensions3__nodeInstanceFini(&cell.value);
    ZelRelease(layers);
    ZelWindowReference_forget(reference);
    ZelRelease(fakeWindow);
}

} // namespace
