/*
 * Checks that scene text objects place their four-vertex quad by the anchor given at creation, and
 * that they report that anchor back. It also checks the anchor offset: rotated text moves its
 * opposite corners symmetrically, and unrotated or centred text does not move. Each object is
 * retained after it is made and released at the end of its case. firstVertex reads the mesh's CPU
 * position buffer and falls back to a sentinel when none comes back.
 */
#include "library/ZelSceneText.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FirstVertex {
    float x, y;
};

// Asks only for the position buffer, passing null for the other outputs, and expects a quad of
// four vertices. A missing buffer yields 99,99, which fails the coordinate checks instead of
// dereferencing null.
FirstVertex firstVertex(ZelSceneObject object) {
    unsigned int count = 0;
    float *positions = nullptr;
    ZelMesh_getCPUBuffers(ZelSceneObject_getMesh(object), &count, &positions, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
    EXPECT_EQ(count, 4u);
    return positions ? FirstVertex{positions[0], positions[1]} : FirstVertex{99, 99};
}

TEST(ZelSceneText, AnchoredQuads) {
    // For "Hi" at size 1, the table expects each axis at 0, -0.5 or -1. Left puts x at 0 and right
    // at -1; top puts y at -1 and bottom at 0; centre gives -0.5 on either axis.
    const struct {
        ZelHorizontalAlignment h;
        ZelVerticalAlignment v;
        float x, y;
    } cases[] = {
        {ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center, -0.5f, -0.5f},
        {ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top, 0, -1},
        {ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom, -1, 0},
        {ZelHorizontalAlignment_Right, ZelVerticalAlignment_Center, -1, -0.5f},
    };
    for (const auto &c : cases) {
        ZelAnchor anchor = ZelAnchor_make(c.h, c.v);
        ZelSceneObject text = ZelSceneText_make(ZelText_make("Hi"), ZelFont_makeDefault(), true, anchor, 1);
        // Retained here and released at the end of the same iteration, so each case balances its
        // own reference.
        ZelRetain(text);
        FirstVertex first = firstVertex(text);
        EXPECT_EQ(first.x, c.x);
        EXPECT_EQ(first.y, c.y);
        EXPECT_EQ(ZelSceneText_getAnchor(text), anchor);
        ZelRelease(text);
    }
}

TEST(ZelSceneText, OffsetsKeepTheAnchor) {
    ZelSceneObject centred =
        ZelSceneText_make(ZelText_make("Hi"), ZelFont_makeDefault(), true, ZelAnchor_makeCentered(), 1);
    ZelRetain(centred);
    ZelPoint2d none = ZelSceneText_getAnchorOffset(centred, 1024, 1, 1, 0, 1);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    ZelRelease(centred);

    ZelSceneObject left = ZelSceneText_make(ZelText_make("Hello"), ZelFont_makeDefault(), true,
                                            ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top), 1);
    ZelSceneObject right =
        ZelSceneText_make(ZelText_make("Hello"), ZelFont_makeDefault(), true,
                          ZelAnchor_make(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom), 1);
    ZelRetain(left);
    ZelRetain(right);
    // Unrotated text: the quad alone keeps the anchor, nothing to move.
    for (ZelSceneObject o : {left, right}) {
        ZelPoint2d p = ZelSceneText_getAnchorOffset(o, 1024, 1, 1, 0, 1);
        EXPECT_NEAR(p.x, 0, 1e-6);
        EXPECT_NEAR(p.y, 0, 1e-6);
    }
    // Rotated text overhangs its quad: left-top moves by the first corner, right-bottom the other way.
    ZelPoint2d l = ZelSceneText_getAnchorOffset(left, 1024, 1, 1, 0.3f, 1);
    ZelPoint2d r = ZelSceneText_getAnchorOffset(right, 1024, 1, 1, 0.3f, 1);
    // Both offsets must really be non-zero first; otherwise the symmetry checks below would pass
    // trivially at zero.
    EXPECT_GT(std::abs(l.x) + std::abs(l.y), 1e-4);
    EXPECT_GT(std::abs(r.x) + std::abs(r.y), 1e-4);
    EXPECT_NEAR(l.x, -r.x, 1e-5) << "the two opposite corners move symmetrically";
    EXPECT_NEAR(l.y, -r.y, 1e-5);
    // The wrap width is not consulted.
    ZelPoint2d wrapped = ZelSceneText_getAnchorOffset(right, 1024, 1, 1, 0.3f, 0.01f);
    // Exact equality: changing only the wrap width from 1 to 0.01 must give identical offsets.
    EXPECT_EQ(wrapped.x, r.x);
    EXPECT_EQ(wrapped.y, r.y);
    ZelRelease(left);
    ZelRelease(right);
}

TEST(ZelSceneText, ObjectWithoutMeshIsCentred) {
    // Made by the plain object constructor rather than ZelSceneText_make, so asking for its anchor
    // must still give the centred default.
    ZelSceneObject plain = ZelSceneObject_makeText(ZelText_make("x"), ZelFont_makeDefault(), true, 1);
    ZelRetain(plain);
    EXPECT_EQ(ZelSceneText_getAnchor(plain), ZelAnchor_makeCentered());
    ZelRelease(plain);
}

} // namespace
