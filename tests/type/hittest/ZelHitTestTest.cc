// Layer geometry and hit testing over rendered-layers records: a table of layers and points, quads, boxes, real-size
// images, degenerate meshes, interactions and points carried into and out of a layer. Headless (surfaceless EGL).
#include "type/ZelRenderedLayers.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelInteraction.h"
#include "type/ZelLayer.h"
#include "type/ZelMesh.h"
#include "type/ZelShader.h"
#include "type/ZelTransform2d.h"
#include "type/list/ZelList_ZelInteraction.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Opaque red as r, g, b, a; the one colour every layer and image in these hit tests is made with.
const ZelColor red{1, 0, 0, 1};

// Takes a reference when built and gives it back when destroyed, so the object lives as long as
// the holder's scope. Copying is deleted so that one holder cannot release twice.
struct Held {
    void *value;
    explicit Held(void *v) : value(v) { ZelRetain(v); }
    ~Held() { ZelRelease(value); }
    Held(const Held &) = delete;
};

// Sets the identifier and hands back the same layer, so a layer can be named inline while it is
// appended. The identifier lookups below use these numbers, for example 5 for the child and 99 for
// no layer.
ZelLayer named(ZelLayer layer, uint64_t id) {
    ZelLayer_setId(layer, id);
    return layer;
}

/// The scene of the table: a square, an oval, a turned bar, a group with one child, a wide backdrop.
ZelLayer makeScene() {
    // These layers become the children of the root group built at the end.
    ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
    // Centred at (-0.5, 0) and 0.5 across, so it covers x from -0.75 to -0.25 and y from -0.25 to
    // 0.25. That is why (-0.3, 0.2) hits in the table and (-0.2, 0) misses.
    ZelListAppendValue_ZelLayer(
        layers, named(ZelLayer_makeColor(ZelText_make("square"), red, ZelPoint2d{-0.5f, 0}, 0, 0.5f, 0.5f), 1));
    // An oval 0.5 across at the origin, radius 0.25: (0.2, 0) and (0, -0.24) fall inside, (0.3, 0)
    // outside.
    ZelListAppendValue_ZelLayer(
        layers, named(ZelLayer_makeOval(ZelText_make("oval"), red, ZelPoint2d{0, 0}, 0, 0.5f, 0.5f, 1), 2));
    // A bar 1 long and 0.1 thick at (0.5, 0), turned 45 degrees. The offsets (0.2, 0.2) and (-0.2,
    // -0.2) run along its length and hit. The offset (0.2, -0.2) runs across it and misses.
    ZelListAppendValue_ZelLayer(
        layers, named(ZelLayer_makeColor(ZelText_make("bar"), red, ZelPoint2d{0.5f, 0}, 45, 1, 0.1f), 3));
    // The child is 0.2 across at (0.5, 0) in its group's space. The group moves it up by 0.5, so
    // in the rendering it spans 0.4 to 0.6 on both axes.
    ZelLayer child = named(ZelLayer_makeColor(ZelText_make("child"), red, ZelPoint2d{0.5f, 0}, 0, 0.2f, 0.2f), 5);
    ZelList_ZelLayer children = ZelListCreate_ZelLayer();
    ZelListAppendValue_ZelLayer(children, child);
    // Translation (0, 0.5), no rotation and unit scale: only the move up.
    ZelLayer inner = ZelLayer_makeGroup(children, ZelTransform2d_make(ZelPoint2d{0, 0.5f}, 0, ZelPoint2d{1, 1}));
    ZelSceneObject_setName(inner, ZelText_make("group"));
    // The inner group, id 4, is hit where its child is: (0.55, 0.45) hits and (0, 0.5) misses.
    ZelListAppendValue_ZelLayer(layers, named(inner, 4));
    // The root's identity transform keeps its children where they are. The root counts as hit
    // wherever any descendant is, and misses in empty space such as (-0.9, 0.7).
    ZelLayer group = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
    ZelSceneObject_setName(group, ZelText_make("root"));
    return group;
}

// One row of the table: a layer found by name, a point in rendering coordinates, and whether that
// layer should count as hit there.
struct Case {
    const char *layer;
    float x, y;
    bool hit;
};

} // namespace

// Corners go bottom-left, bottom-right, top-left, top-right, so the line x = -y joins the second
// and third corners. (0.2, -0.2) and (-0.3, 0.3) lie exactly on it and must count as inside, as
// must edge points and corners. (0.6, 0) and (0, -0.51) lie just outside.
TEST(ZelHitTest, PointInQuadCountsEdgesAndTheSharedDiagonal) {
    ZelPoint2d quad[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    const struct {
        float x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},         {0.2f, -0.2f, true}, {-0.3f, 0.3f, true}, {0.5f, 0, true}, {0.5f, 0.5f, true},
        {-0.5f, -0.5f, true}, {0.6f, 0, false},    {0, -0.51f, false},  {2, 2, false},
    };
    // The point is streamed on failure so that the failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(ZelRenderedLayers_isPointInQuad(quad, ZelPoint2d{c.x, c.y}), c.inside) << c.x << "," << c.y;
    // A turned quad (a diamond).
    ZelPoint2d diamond[4] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
    // The diamond uses the same corner order (bottom, right, left, top), and its edges are |x| +
    // |y| = 1. (0.4, 0.4) sums to 0.8 and lies inside; (0.6, 0.6) sums to 1.2 and lies outside.
    EXPECT_TRUE(ZelRenderedLayers_isPointInQuad(diamond, ZelPoint2d{0.4f, 0.4f}));
    EXPECT_FALSE(ZelRenderedLayers_isPointInQuad(diamond, ZelPoint2d{0.6f, 0.6f}));
}

TEST(ZelHitTest, TableOfLayersAndPoints) {
    Held scene(makeScene());
    // A 640 × 480 rendering at backing scale 1 with no interactions. The visible range is x in
    // [-1, 1] and y in [-0.75, 0.75], since 480 / 640 = 0.75.
    Held record(ZelRenderedLayers_make(static_cast<ZelLayer>(scene.value), 640, 480, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    const Case cases[] = {
        {"square", -0.5f, 0, true},  {"square", -0.3f, 0.2f, true}, {"square", -0.2f, 0, false},
        {"oval", 0.2f, 0, true},     {"oval", 0.3f, 0, false},      {"oval", 0, -0.24f, true},
        {"bar", 0.7f, 0.2f, true},   {"bar", 0.3f, -0.2f, true},    {"bar", 0.7f, -0.2f, false},
        {"child", 0.5f, 0.5f, true}, {"child", 0.5f, 0, false},     {"group", 0.55f, 0.45f, true},
        {"group", 0, 0.5f, false},   {"root", -0.5f, 0, true},      {"root", -0.9f, 0.7f, false},
        {"missing", 0, 0, false},    {"oval", 0, 0.8f, false}, // beyond the 640 × 480 rendering's top
    };
    // A name that matches no layer, such as "missing", gives false rather than failing.
    for (const Case &c : cases)
        EXPECT_EQ(ZelRenderedLayers_isPointInLayer(rl, ZelText_make(c.layer), ZelPoint2d{c.x, c.y}), c.hit)
            << c.layer << " at " << c.x << "," << c.y;
    // The identifier variant agrees.
    EXPECT_TRUE(ZelRenderedLayers_isPointInLayerId(rl, 5, ZelPoint2d{0.5f, 0.5f}));
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayerId(rl, 5, ZelPoint2d{0.5f, 0}));
    // An identifier that names no layer gives false.
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayerId(rl, 99, ZelPoint2d{0, 0}));
}

// The 4 × 4 backdrop covers the whole frame, so any miss here comes from the rendering's range
// alone.
TEST(ZelHitTest, RangeOfTheRenderingIsTestedFirst) {
    ZelLayer backdrop = ZelLayer_makeColor(ZelText_make("backdrop"), red, ZelPoint2d{0, 0}, 0, 4, 4);
    Held record(ZelRenderedLayers_make(backdrop, 640, 480, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    // y = 0.8 exceeds the half-height 0.75 of a 640 × 480 frame, so the point misses although the
    // backdrop reaches y = 2.
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("backdrop"), ZelPoint2d{0, 0.8f}));
    // The frame's own corner counts as inside: the range is inclusive.
    EXPECT_TRUE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("backdrop"), ZelPoint2d{1, 0.75f}));
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("backdrop"), ZelPoint2d{1.01f, 0}));
}

// The 100 × 50 image keeps its pixel size whatever rotation and scale its layer carries. Over a
// 200-wide rendering, 100 pixels span half of the 2-unit width: width 1, half-width 0.5; height
// 0.5, half-height 0.25. With the flag set at backing scale 2 both sizes double.
TEST(ZelHitTest, RealSizeImagesIgnoreRotationAndScale) {
    ZelImage image = ZelImage_makeColorImage(100, 50, red);
    Held heldImage(image);
    const struct {
        bool preserve;
        float backingScale;
        float halfWidth, halfHeight;
    } cases[] = {{false, 1, 0.5f, 0.25f}, {true, 2, 1, 0.5f}};
    for (const auto &c : cases) {
        ZelLayer layer = ZelLayer_makeRealSize(ZelText_make("real"), image, ZelPoint2d{0, 0}, 1, c.preserve);
        // Rotation 1 and scale (3, 0.2) would stretch an ordinary layer badly; the expected box
        // shows they leave this one unchanged.
        ZelSceneObject_setTransform(
            layer, ZelTransform_makeFrom2d(ZelTransform2d_make(ZelPoint2d{0, 0}, 1.0f, ZelPoint2d{3, 0.2f})));
        Held record(ZelRenderedLayers_make(layer, 200, 400, c.backingScale, nullptr));
        auto rl = static_cast<ZelRenderedLayers>(record.value);
        // A 4 × 4 identity matrix as the starting transform, so the corners come out in rendering
        // coordinates.
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ZelPoint2d corners[4], centre;
        ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer2(rl, identity, layer, &centre, corners));
        ZelRectangle box = ZelRenderedLayers_getBoundingBox(corners);
        EXPECT_NEAR(box.size.x, 2 * c.halfWidth, 1e-5);
        EXPECT_NEAR(box.size.y, 2 * c.halfHeight, 1e-5);
        // A point 2% inside the top-right corner hits, and a point 2% beyond the right edge
        // misses.
        EXPECT_TRUE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("real"),
                                                     ZelPoint2d{c.halfWidth * 0.98f, c.halfHeight * 0.98f}));
        EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("real"), ZelPoint2d{c.halfWidth * 1.02f, 0}));
    }
}

// Width and height 0 give no pixel size against which to measure the image. Finding corners fails,
// and so does the hit test instead of using a size of zero.
TEST(ZelHitTest, RealSizeImageWithoutARenderingWidthIsNeverHit) {
    ZelImage image = ZelImage_makeColorImage(100, 50, red);
    Held heldImage(image);
    ZelLayer layer = ZelLayer_makeRealSize(ZelText_make("real"), image, ZelPoint2d{0, 0}, 1, false);
    // A record without rendering dimensions: no pixel size to measure the image against.
    Held record(ZelRenderedLayers_make(layer, 0, 0, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ZelPoint2d corners[4], centre;
    EXPECT_FALSE(ZelRenderedLayers_getTransformedLayer2(rl, identity, layer, &centre, corners));
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("real"), ZelPoint2d{0, 0}));
}

TEST(ZelHitTest, LayerWithoutFourVerticesHasNoCorners) {
    float *positions = nullptr;
    // Room for 3 vertices of x, y, z, so 9 floats.
    ZelMesh_allocateCPUBuffers(3, &positions, nullptr, nullptr, nullptr, 0, nullptr);
    const float triangle[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    std::copy(triangle, triangle + 9, positions);
    ZelMesh mesh =
        ZelMesh_makeFromCPUBuffers(3, positions, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_IndividualTriangles);
    ZelSceneObject object = ZelSceneObject_makeMesh(mesh, ZelShader_make_ZelColor(red), ZelTransform_makeIdentity());
    ZelSceneObject_setName(object, ZelText_make("triangle"));
    Held record(ZelRenderedLayers_make(object, 640, 480, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    ZelPoint3d corners3[4];
    // Without four vertices the corners are refused, and so the hit test fails too.
    EXPECT_FALSE(ZelRenderedLayers_getLayerCorners(object, corners3));
    EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("triangle"), ZelPoint2d{0, 0}));

    // Without a mesh at all: no transformed layer, and the corners say so.
    Held empty(ZelSceneObject_makeEmpty());
    ZelPoint2d corners[4], centre{};
    // A null ancestor list is accepted here. The call fails for an object with no mesh, but it
    // still writes every corner as NaN.
    EXPECT_FALSE(ZelRenderedLayers_getTransformedLayer(rl, nullptr, static_cast<ZelSceneObject>(empty.value), &centre,
                                                       corners, false));
    for (const ZelPoint2d &corner : corners)
        EXPECT_TRUE(std::isnan(corner.x) && std::isnan(corner.y));
}

TEST(ZelHitTest, BoundingBoxAndRectangleOfAGroup) {
    // Corners spanning x from 0 to 2 and y from 0 to 1 give centre (1, 0.5) and size (2, 1).
    ZelPoint2d corners[4] = {{0, 0}, {2, 0}, {0, 1}, {2, 1}};
    ZelRectangle box = ZelRenderedLayers_getBoundingBox(corners);
    EXPECT_FLOAT_EQ(box.center.x, 1);
    EXPECT_FLOAT_EQ(box.center.y, 0.5f);
    EXPECT_FLOAT_EQ(box.size.x, 2);
    EXPECT_FLOAT_EQ(box.size.y, 1);
    // One NaN coordinate spoils the whole box: even centre.x comes out NaN, though no x is NaN.
    corners[2].y = NAN;
    box = ZelRenderedLayers_getBoundingBox(corners);
    EXPECT_TRUE(std::isnan(box.center.x) && std::isnan(box.size.y));

    Held scene(makeScene());
    Held record(ZelRenderedLayers_make(static_cast<ZelLayer>(scene.value), 640, 480, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    Held heldAncestors(ancestors);
    ZelSceneObject group = nullptr;
    // The search also fills the ancestor list from the root down to the found object, for the
    // transform calls below.
    ASSERT_TRUE(ZelRenderedLayers_findLayer(rl, ZelText_make("group"), ancestors, &group));
    ZelRectangle rect{};
    // A group's rectangle is the area of its content, which here is its one child.
    ASSERT_TRUE(ZelRenderedLayers_getRect(rl, group, &rect));
    // The child's square, 0.2 across at (0.5, 0), moved up by the group's 0.5.
    EXPECT_NEAR(rect.center.x, 0.5f, 1e-5);
    EXPECT_NEAR(rect.center.y, 0.5f, 1e-5);
    EXPECT_NEAR(rect.size.x, 0.2f, 1e-5);
    EXPECT_NEAR(rect.size.y, 0.2f, 1e-5);
    ZelPoint2d centre{};
    ZelPoint2d groupCorners[4];
    // groupCorners[3] is the top-right corner, in the same order as the quads above: 0.5 + 0.1 on
    // both axes.
    ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, group, &centre, groupCorners, true));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5);
    EXPECT_NEAR(groupCorners[3].x, 0.6f, 1e-5);
    EXPECT_NEAR(groupCorners[3].y, 0.6f, 1e-5);
}

TEST(ZelHitTest, InverseTransformedPointUndoesTheTransformedPoint) {
    // The bar is 0.8 × 0.4 at (0.2, 0.1), turned 30 degrees, inside a group moved by (-0.3, 0.25).
    ZelLayer bar = ZelLayer_makeColor(ZelText_make("bar"), red, ZelPoint2d{0.2f, 0.1f}, 30, 0.8f, 0.4f);
    ZelLayer_setId(bar, 7);
    ZelList_ZelLayer children = ZelListCreate_ZelLayer();
    ZelListAppendValue_ZelLayer(children, bar);
    ZelLayer group = ZelLayer_makeGroup(children, ZelTransform2d_make(ZelPoint2d{-0.3f, 0.25f}, 0, ZelPoint2d{1, 1}));
    Held record(ZelRenderedLayers_make(group, 640, 480, 1, nullptr));
    auto rl = static_cast<ZelRenderedLayers>(record.value);
    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    Held heldAncestors(ancestors);
    ZelSceneObject found = nullptr;
    ASSERT_TRUE(ZelRenderedLayers_findLayerId(rl, 7, ancestors, &found));
    const ZelPoint2d points[] = {{0, 0}, {0.5f, 0.5f}, {-0.25f, 0.4f}};
    for (ZelPoint2d p : points) {
        ZelPoint2d out{}, back{};
        // Carrying each point out of the bar's space and back in must give the start point within
        // 1e-5, rotation included.
        ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, found, p, &out));
        ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, found, out, &back));
        EXPECT_NEAR(back.x, p.x, 1e-5);
        EXPECT_NEAR(back.y, p.y, 1e-5);
    }
    // The centre of the bar's quad lands at the bar's position inside the moved group.
    ZelPoint2d centre{};
    // The quad's centre (0, 0) lands at the bar's position plus the group's move: (0.2 - 0.3, 0.1
    // + 0.25) = (-0.1, 0.35).
    ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, found, ZelPoint2d{0, 0}, &centre));
    EXPECT_NEAR(centre.x, -0.1f, 1e-5);
    EXPECT_NEAR(centre.y, 0.35f, 1e-5);
    // Into the bar's parent space: only the group's move is undone.
    ZelPoint2d parent{};
    // The rendering's origin carried into the bar's parent space undoes only the group's move
    // (-0.3, 0.25), giving (0.3, -0.25); the bar's own turn and position play no part.
    ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPointLayer(rl, 7, ZelPoint2d{0, 0}, &parent));
    EXPECT_NEAR(parent.x, 0.3f, 1e-5);
    EXPECT_NEAR(parent.y, -0.25f, 1e-5);
    // No layer has id 8, so the call fails.
    EXPECT_FALSE(ZelRenderedLayers_getInverseTransformedPointLayer(rl, 8, ZelPoint2d{0, 0}, &parent));
}

// Layer id 1 is the square at (-0.5, 0). A release, press or click inside it sets "in" and the
// matching flag. A click at (0.9, 0) falls outside, so it sets nothing.
TEST(ZelHitTest, EventsInLayerFromTheInteractions) {
    const struct {
        float x, y;
        bool isPressed;
        ZelInteractionType type;
        bool in, pressed, released, clicked;
    } cases[] = {
        {-0.5f, 0, false, ZelInteractionType_Release, true, false, true, false},
        {-0.5f, 0, true, ZelInteractionType_Press, true, true, false, false},
        {-0.45f, 0.1f, false, ZelInteractionType_Click, true, false, false, true},
        {0.9f, 0, false, ZelInteractionType_Click, false, false, false, false},
    };
    Held scene(makeScene());
    for (const auto &c : cases) {
        // Each case gets its own record carrying one interaction, so that flags from earlier cases
        // cannot leak in.
        ZelList_ZelInteraction interactions = ZelListCreate_ZelInteraction();
        ZelInteraction interaction = ZelInteraction_make();
        interaction.position = ZelPoint2d{c.x, c.y};
        interaction.isPressed = c.isPressed;
        interaction.type = c.type;
        ZelListAppendValue_ZelInteraction(interactions, interaction);
        Held record(ZelRenderedLayers_make(static_cast<ZelLayer>(scene.value), 640, 480, 1, interactions));
        // Every flag starts true, so each false seen afterwards was written by the call.
        bool in = true, pressed = true, released = true, clicked = true;
        ZelRenderedLayers_getEventsInLayer(static_cast<ZelRenderedLayers>(record.value), 1, &in, &pressed, &released,
                                           &clicked);
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(released, c.released);
        EXPECT_EQ(clicked, c.clicked);
    }
    // No interactions: all false.
    Held record(ZelRenderedLayers_make(static_cast<ZelLayer>(scene.value), 640, 480, 1, nullptr));
    bool in = true, pressed = true, released = true, clicked = true;
    ZelRenderedLayers_getEventsInLayer(static_cast<ZelRenderedLayers>(record.value), 1, &in, &pressed, &released,
                                       &clicked);
    EXPECT_FALSE(in || pressed || released || clicked);
}
