/*
 * Tests three layer nodes: copying a layer along lists of translations, rotations and scales,
 * making an oval, and rendering layers into an image. Helpers build retained lists, hold node
 * instance state in a retaining cell, and read a group's children. Each test creates a node
 * instance with its init function, passes the state's address to every event, and calls fini
 * before releasing its inputs. The copy and oval tests check that scene-object identifiers stay
 * the same across repeated events on one instance.
 */
#include "library/ZelImageSize.h"
#include "node/zel.layer/zel.layer.copy.trs.h"
#include "node/zel.layer/zel.layer.make.oval2.h"
#include "node/zel.layer/zel.layer.render.image2.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelSceneObject.h"
#include "type/ZelTransform.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelReal.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Keeps a node instance's state retained for the test's lifetime; event and fini calls receive the
// address of value, not value itself.
struct Cell {
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

// The list is retained once before returning, so each caller releases it when the test ends.
template <typename List, typename T> List makeList(std::initializer_list<T> items, List (*create)(void),
                                                  void (*append)(List, T)) {
    List list = create();
    for (T item : items)
        append(list, item);
    ZelRetain(list);
    return list;
}

ZelList_ZelPoint2d points(std::initializer_list<ZelPoint2d> items) {
    return makeList(items, ZelListCreate_ZelPoint2d, ZelListAppendValue_ZelPoint2d);
}
ZelList_ZelReal reals(std::initializer_list<ZelReal> items) {
    return makeList(items, ZelListCreate_ZelReal, ZelListAppendValue_ZelReal);
}

// List indices run from 1 to the count, so the loop is 1-based; a null child list gives an empty
// vector.
std::vector<ZelSceneObject> children(ZelSceneObject group) {
    std::vector<ZelSceneObject> out;
    ZelList_ZelSceneObject list = ZelSceneObject_getChildObjects(group);
    uint64_t n = list ? ZelListGetCount_ZelSceneObject(list) : 0;
    for (uint64_t i = 1; i <= n; ++i)
        out.push_back(ZelListGetValue_ZelSceneObject(list, i));
    return out;
}

// The init identifier is a local that is discarded, and the returned layer is not retained here,
// so callers retain it.
ZelLayer oval() {
    uint64_t id = zel_layer_make_oval2__nodeInstanceInit();
    ZelLayer layer = nullptr;
    zel_layer_make_oval2__nodeInstanceEvent(&id, ZelColor{1, 0, 0, 1}, ZelAnchor_makeCentered(), ZelPoint2d{0, 0}, 0,
                                            0.5, 0.5, 1, 1, &layer);
    return layer;
}

// With two translations, four rotations and one scale, the longest list sets the count at four.
// The short translation list carries on its step of 1, so copy 3 sits at x = 3 with a rotation of
// 30 degrees.
TEST(CopyLayerNode, ContinuesShortListsLinearly) {
    ZelLayer layer = oval();
    ZelRetain(layer);
    Cell cell(zel_layer_copy_trs__nodeInstanceInit());
    ZelList_ZelPoint2d t = points({{0, 0}, {1, 0}}), s = points({{1, 1}});
    ZelList_ZelReal r = reals({0, 10, 20, 30});
    ZelLayer copies = nullptr;
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, layer, t, r, s, &copies);
    ASSERT_NE(copies, nullptr);
    ZelRetain(copies);
    std::vector<ZelSceneObject> items = children(copies);
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i) {
        ZelTransform transform = ZelSceneObject_getTransform(items[i]);
        EXPECT_NEAR(transform.translation.x, static_cast<float>(i), 1e-5) << i;
        // The factor converts degrees to radians, so 30 degrees is about 0.5236.
        EXPECT_NEAR(ZelTransform_getEuler(transform).z, i * 10 * 0.0174532925, 1e-5) << i;
    }
    // Identifiers: one per object visited, stable across executions; the group keeps its own.
    std::vector<uint64_t> ids;
    for (ZelSceneObject o : items)
        ids.push_back(ZelSceneObject_getId(o));
    uint64_t groupId = ZelSceneObject_getId(copies);
    ZelRelease(copies);
    // Same cell state and inputs again, so the group and every child must keep the identifiers
    // from the first run.
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, layer, t, r, s, &copies);
    ZelRetain(copies);
    items = children(copies);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(ZelSceneObject_getId(copies), groupId);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(ZelSceneObject_getId(items[i]), ids[i]);
    ZelRelease(copies);

    // Any empty list gives no layer.
    ZelList_ZelReal none = reals({});
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, layer, t, none, s, &copies);
    EXPECT_EQ(copies, nullptr);
    // A null translation list gives no layer, just as an empty rotation list does.
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, layer, nullptr, r, s, &copies);
    EXPECT_EQ(copies, nullptr);
    // Fini runs before the input lists and the layer are released.
    zel_layer_copy_trs__nodeInstanceFini(&cell.value);
    for (void *list : {(void *)t, (void *)s, (void *)r, (void *)none})
        ZelRelease(list);
    ZelRelease(layer);
}

TEST(CopyLayerNode, GroupsUseOneIdentifierPerObject) {
    ZelLayer a = oval(), b = oval();
    ZelList_ZelLayer pair = ZelListCreate_ZelLayer();
    ZelRetain(pair);
    ZelListAppendValue_ZelLayer(pair, a);
    ZelListAppendValue_ZelLayer(pair, b);
    // The group holds two ovals, so walking one copy visits three objects: the copy and both
    // ovals.
    ZelLayer group = ZelLayer_makeGroup(pair, ZelTransform2d_makeIdentity());
    ZelRetain(group);
    Cell cell(zel_layer_copy_trs__nodeInstanceInit());
    ZelList_ZelPoint2d t = points({{0, 0}}), s = points({{1, 1}});
    ZelList_ZelReal r = reals({0});
    ZelLayer copies = nullptr;
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, group, t, r, s, &copies);
    ZelRetain(copies);
    std::vector<uint64_t> first;
    // Only neighbouring identifiers are compared here; the second run's list must match this one
    // in full.
    ZelSceneObject_apply(children(copies)[0], [&](ZelSceneObject o, float *) { first.push_back(ZelSceneObject_getId(o)); });
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    ZelRelease(copies);
    zel_layer_copy_trs__nodeInstanceEvent(&cell.value, group, t, r, s, &copies);
    ZelRetain(copies);
    std::vector<uint64_t> again;
    ZelSceneObject_apply(children(copies)[0], [&](ZelSceneObject o, float *) { again.push_back(ZelSceneObject_getId(o)); });
    EXPECT_EQ(again, first);
    ZelRelease(copies);
    zel_layer_copy_trs__nodeInstanceFini(&cell.value);
    for (void *p : {(void *)t, (void *)s, (void *)r, (void *)pair, (void *)group})
        ZelRelease(p);
}

TEST(MakeOvalNode, KeepsItsIdentifier) {
    uint64_t id = zel_layer_make_oval2__nodeInstanceInit();
    // Init must give a nonzero identifier, and every layer this instance makes carries it.
    EXPECT_NE(id, 0u);
    for (int i = 0; i < 2; ++i) {
        ZelLayer layer = nullptr;
        zel_layer_make_oval2__nodeInstanceEvent(&id, ZelColor{1, 1, 1, 0.8f}, ZelAnchor_makeCentered(),
                                                ZelPoint2d{0.5f, 0}, 45, 1, 1, 0.5, 0.5, &layer);
        ASSERT_NE(layer, nullptr);
        ZelRetain(layer);
        EXPECT_EQ(ZelSceneObject_getId(layer), id);
        ZelRelease(layer);
    }
}

TEST(RenderLayersToImageNode, GivesNoImageForASideBelowOnePixel) {
    ZelLayer layer = oval();
    ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
    ZelRetain(layers);
    ZelListAppendValue_ZelLayer(layers, layer);
    Cell cell(zel_layer_render_image2__nodeInstanceInit());
    // Used by the last case, where a width 100 above the maximum should come back clamped to
    // exactly the maximum.
    unsigned long largest = ZelImageSize_getMaximum();
    const struct {
        ZelInteger width, height;
        unsigned long expectedWidth, expectedHeight; // 0: no image
    } cases[] = {
        {0, 0, 0, 0},
        {0, 16, 0, 0},
        {16, 0, 0, 0},
        {-4, 16, 0, 0},
        {16, -1, 0, 0},
        {16, 8, 16, 8},
        {static_cast<ZelInteger>(largest) + 100, 2, largest, 2}, // the upper side is cut to what the GL holds
    };
    for (const auto &c : cases) {
        // Set to a non-null value first so that the empty-size cases prove the event writes
        // nullptr instead of leaving the output untouched.
        ZelImage image = reinterpret_cast<ZelImage>(1);
        zel_layer_render_image2__nodeInstanceEvent(&cell.value, layers, c.width, c.height, ZelImageColorDepth_8,
                                                   ZelMultisample_Off, &image);
        // An expected width of 0 marks a case that gives no image; any side that is zero or
        // negative falls here.
        if (!c.expectedWidth) {
            EXPECT_EQ(image, nullptr) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
        ZelRetain(image);
        EXPECT_EQ(image->pixelsWide, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image->pixelsHigh, c.expectedHeight) << c.width << "x" << c.height;
        ZelRelease(image);
    }
    zel_layer_render_image2__nodeInstanceFini(&cell.value);
    ZelRelease(layers);
}

} // namespace
