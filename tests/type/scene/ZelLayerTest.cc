// Layers: makers, groups, anchoring and bounding rectangles, and their JSON. Headless on Mesa's surfaceless platform.
#include "type/ZelLayer.h"

#include "library/ZelSceneText.h"
#include "platform/heap/ZelHeap.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Copies a heap string that the caller owns into a std::string and frees it; a null pointer
// becomes "(null)", so comparisons still have a value to check.
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

// Retains the layer when built and releases it at the end of the scope, so each layer stays alive
// until its test returns; the conversion lets a Held be passed wherever a ZelLayer is taken.
struct Held {
    ZelLayer layer;
    explicit Held(ZelLayer l) : layer(l) { ZelLayer_retain(l); }
    ~Held() { ZelLayer_release(layer); }
    operator ZelLayer() const { return layer; }
};

const ZelColor red{1, 0, 0, 1};

// Every bounds check uses a 640 by 480 viewport with 1 as the last argument, so the expected sizes
// below are in the layer's own units for that viewport.
ZelRectangle bounds(ZelLayer layer) { return ZelLayer_getBoundingRectangle(layer, 640, 480, 1); }

void expectRectangle(ZelRectangle r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.center.x, x, 1e-5);
    EXPECT_NEAR(r.center.y, y, 1e-5);
    EXPECT_NEAR(r.size.x, w, 1e-5);
    EXPECT_NEAR(r.size.y, h, 1e-5);
}

} // namespace

TEST(ZelLayerMake, ImageQuadFollowsTheImage) {
    // Makers that need an image give no layer when the image is null.
    EXPECT_EQ(ZelLayer_make(ZelText_make("none"), nullptr, false, ZelPoint2d_make(0, 0), 0, 1, 1), nullptr);
    EXPECT_EQ(ZelLayer_makeWithTransform(nullptr, nullptr, 1, ZelTransform2d_makeIdentity()), nullptr);

    ZelImage image = ZelImage_makeColorImage(200, 100, red);
    // The 200 by 100 image has aspect ratio 2; with false the quad keeps width 1 and its height
    // becomes 1 / 2 = 0.5. The 30 degrees are stored as π/6 radians, and a new layer's identifier
    // is 0.
    Held wide(ZelLayer_make(ZelText_make("wide"), image, false, ZelPoint2d_make(0.5f, 0.25f), 30, 1, 1));
    ZelTransform t = ZelSceneObject_getTransform(wide);
    EXPECT_FLOAT_EQ(t.scale.x, 1);
    EXPECT_FLOAT_EQ(t.scale.y, 0.5f);
    EXPECT_FLOAT_EQ(t.translation.x, 0.5f);
    EXPECT_NEAR(t.eulerRotation.z, M_PI / 6, 1e-6);
    EXPECT_STREQ(ZelSceneObject_getName(wide), "wide");
    EXPECT_EQ(ZelLayer_getId(wide), 0u);

    // With true the same image keeps height 1 and the width grows to the aspect ratio, giving
    // scale (2, 1).
    Held high(ZelLayer_make(nullptr, image, true, ZelPoint2d_make(0, 0), 0, 1, 1));
    EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(high).scale.x, 2);
    EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(high).scale.y, 1);

    // With a full transform the scale (3, 4) is used as given, not reshaped to the image's 2:1
    // aspect, and the angle is already in radians.
    Held placed(ZelLayer_makeWithTransform(nullptr, image, 1,
                                           ZelTransform2d_make(ZelPoint2d_make(1, 2), M_PI / 2, ZelPoint2d_make(3, 4))));
    t = ZelSceneObject_getTransform(placed);
    EXPECT_FLOAT_EQ(t.scale.x, 3);
    EXPECT_FLOAT_EQ(t.scale.y, 4);
    EXPECT_NEAR(t.eulerRotation.z, M_PI / 2, 1e-5);

    // The last argument true turns on both the real-size flag and the preserve-physical-size flag.
    Held real(ZelLayer_makeRealSize(nullptr, image, ZelPoint2d_make(0, 0), 1, true));
    EXPECT_TRUE(ZelSceneObject_isRealSize(real));
    EXPECT_TRUE(ZelSceneObject_shouldPreservePhysicalSize(real));
}

TEST(ZelLayerMake, ShapesUseTheirShadersAndQuads) {
    // The quad's scale (1, 0.5) is twice the asked 0.5 by 0.25, while the bounding rectangle
    // reports the asked size, because the oval shader's boundsScale of 0.5 halves the quad.
    Held oval(ZelLayer_makeOval(ZelText_make("oval"), red, ZelPoint2d_make(0, 0), 0, 0.5, 0.25, 1));
    EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(oval).scale.x, 1);
    EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(oval).scale.y, 0.5f);
    expectRectangle(bounds(oval), 0, 0, 0.5f, 0.25f);

    // A 1 by 0.5 rounded rectangle likewise gets quad scale 2 and bounds 1 by 0.5.
    Held rounded(ZelLayer_makeRoundedRectangle(nullptr, red, ZelPoint2d_make(0, 0), 0, 1, 0.5, 1, 0.5));
    EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(rounded).scale.x, 2);
    expectRectangle(bounds(rounded), 0, 0, 1, 0.5f);

    // A 2 wide by 1 high colour layer turned 90 degrees reports bounds 1 wide and 2 high, centred
    // on its position (0.1, 0.2).
    Held color(ZelLayer_makeColor(nullptr, red, ZelPoint2d_make(0.1f, 0.2f), 90, 2, 1));
    expectRectangle(bounds(color), 0.1f, 0.2f, 1, 2);

    // Two colours, red then blue, shared by both gradient layers below.
    ZelList_ZelColor colors = ZelListCreate_ZelColor();
    ZelListAppendValue_ZelColor(colors, red);
    ZelListAppendValue_ZelColor(colors, ZelColor{0, 0, 1, 1});
    // Gradient layers report a bounding rectangle of their given width 2 and height 1, centred at
    // the origin.
    Held linear(ZelLayer_makeLinearGradient(nullptr, colors, ZelPoint2d_make(-1, 0), ZelPoint2d_make(1, 0),
                                            ZelPoint2d_make(0, 0), 0, 2, 1, 0));
    expectRectangle(bounds(linear), 0, 0, 2, 1);
    Held radial(ZelLayer_makeRadialGradient(nullptr, colors, ZelPoint2d_make(0, 0), 1, ZelPoint2d_make(0, 0), 0, 2, 1,
                                            0));
    EXPECT_NE(ZelSceneObject_getShader(radial), nullptr);
    Held check(ZelLayer_makeCheckmark(nullptr, red, red, 0.1, ZelPoint2d_make(0, 0), 0, 1, 1));
    EXPECT_NE(ZelSceneObject_getShader(check), nullptr);
}

// The oval that this composition draws: centred, turned half a turn, 2.575 by 1.2194 with sharpness 0.88.
TEST(ZelLayerMake, TheCompositionsOval) {
    // 180 degrees becomes π radians, and the quad is twice the oval: 2.575 × 2 = 5.15 and 1.2194 ×
    // 2 = 2.4388.
    Held oval(ZelLayer_makeOval(ZelText_make("Oval"), ZelColor{0.2f, 0.4f, 0.8f, 1}, ZelPoint2d_make(0, 0), 180,
                                2.575, 1.2194, 0.88));
    ZelTransform t = ZelSceneObject_getTransform(oval);
    EXPECT_FLOAT_EQ(t.scale.x, 5.15f);
    EXPECT_FLOAT_EQ(t.scale.y, 2.4388f);
    EXPECT_NEAR(t.eulerRotation.z, M_PI, 1e-6);
    EXPECT_FLOAT_EQ(ZelSceneObject_getShader(oval)->boundsScale, 0.5f);
    expectRectangle(bounds(oval), 0, 0, 2.575f, 1.2194f);
    // The scene object's box agrees with the layer's rectangle: both report the oval's own size,
    // not the doubled quad.
    ZelBox box = ZelSceneObject_bounds(oval);
    EXPECT_NEAR(box.size.x, 2.575f, 1e-5);
    EXPECT_NEAR(box.size.y, 1.2194f, 1e-5);
}

// Two 1 by 1 layers at (-1, 0) and (1, 0.5) span x from -1.5 to 1.5 (width 3) and y from -0.5 to 1
// (height 1.5, centre 0.25).
TEST(ZelLayerGroup, ChildrenOrderAndBounds) {
    ZelLayer a = ZelLayer_makeColor(ZelText_make("a"), red, ZelPoint2d_make(-1, 0), 0, 1, 1);
    ZelLayer b = ZelLayer_makeColor(ZelText_make("b"), red, ZelPoint2d_make(1, 0.5f), 0, 1, 1);
    ZelLayer c = ZelLayer_makeEmpty();
    Held two(ZelLayer_makeGroup2(a, b, ZelTransform2d_makeIdentity()));
    expectRectangle(bounds(two), 0, 0.25f, 3, 1.5f);
    EXPECT_EQ(ZelSceneObject_getName(two), nullptr);

    // The group transform moves by (1, 0) and scales by 2: width 3 × 2 = 6, height 1.5 × 2 = 3,
    // centre (0 × 2 + 1, 0.25 × 2) = (1, 0.5); the empty layer c adds nothing to the bounds.
    Held three(ZelLayer_makeGroup3(b, a, c,
                                   ZelTransform2d_make(ZelPoint2d_make(1, 0), 0, ZelPoint2d_make(2, 2))));
    // The child list keeps the order passed in and is indexed from 1; it is retained while it is
    // read and released after.
    ZelList_ZelLayer children = ZelLayer_getChildLayers(three);
    ZelList_ZelLayer_retain(children);
    ASSERT_EQ(ZelListGetCount_ZelLayer(children), 3u);
    EXPECT_EQ(ZelListGetValue_ZelLayer(children, 1), b);
    EXPECT_EQ(ZelListGetValue_ZelLayer(children, 2), a);
    EXPECT_EQ(ZelListGetValue_ZelLayer(children, 3), c);
    ZelList_ZelLayer_release(children);
    expectRectangle(bounds(three), 1, 0.5f, 6, 3);

    // A group with no children has a NaN centre and zero size and gives no child list; a layer
    // that is not a group and a null layer give no children and a NaN centre too.
    Held empty(ZelLayer_makeGroup(nullptr, ZelTransform2d_makeIdentity()));
    ZelRectangle none = bounds(empty);
    EXPECT_TRUE(std::isnan(none.center.x));
    EXPECT_EQ(none.size.x, 0);
    EXPECT_EQ(none.size.y, 0);
    EXPECT_EQ(ZelLayer_getChildLayers(empty), nullptr);
    EXPECT_EQ(ZelLayer_getChildLayers(a), nullptr);
    EXPECT_TRUE(std::isnan(bounds(nullptr).center.x));
}

TEST(ZelLayerAnchor, CentredAnchorKeepsTheLayer) {
    Held layer(ZelLayer_makeColor(ZelText_make("c"), red, ZelPoint2d_make(0.2f, 0.3f), 0, 1, 1));
    // The centred anchor returns the very layer it was given, and a null layer gives null.
    EXPECT_EQ(ZelLayer_setAnchor(layer, ZelAnchor_makeCentered(), 640, 480, 1), layer.layer);
    EXPECT_EQ(ZelLayer_setAnchor(nullptr, ZelAnchor_make(0, 0), 640, 480, 1), nullptr);
}

// For each anchor, a 2 × 1 colour layer at (0.2, 0.3): the anchor's point of the layer ends up at (0.2, 0.3).
TEST(ZelLayerAnchor, EveryAnchorPutsItsPointAtThePosition) {
    // All nine anchors. h 0 moves the layer right by half its width and h 2 left; v 0 moves it
    // down by half its height and v 2 up. For h 0, v 0 the 2 by 1 layer is centred at (0.2 + 1,
    // 0.3 - 0.5) = (1.2, -0.2).
    for (ZelHorizontalAlignment h = 0; h < 3; ++h)
        for (ZelVerticalAlignment v = 0; v < 3; ++v) {
            SCOPED_TRACE("anchor " + std::to_string(h) + "," + std::to_string(v));
            ZelLayer layer = ZelLayer_makeColor(ZelText_make("L"), red, ZelPoint2d_make(0.2f, 0.3f), 0, 2, 1);
            // The extra retain keeps the inner layer readable after setAnchor wraps it, and is
            // undone at the end of each pass.
            ZelLayer_retain(layer);
            Held anchored(ZelLayer_setAnchor(layer, ZelAnchor_make(h, v), 640, 480, 1));
            float dx = h == 0 ? 0.5f : h == 2 ? -0.5f : 0; // in the layer's own units
            float dy = v == 0 ? -0.5f : v == 2 ? 0.5f : 0;
            expectRectangle(bounds(anchored), 0.2f + 2 * dx, 0.3f + dy, 2, 1);
            if (h == 1 && v == 1) {
                EXPECT_EQ(anchored.layer, layer);
            } else {
                // Any anchor but the centre wraps the layer in a group that takes the position and
                // the x scale 2, while the child keeps scale 1 and an offset (dx, dy) in the
                // layer's own units, its name suffixed " (Child)".
                ASSERT_EQ(ZelSceneObject_getType(anchored), ZelSceneObjectSubType_Group);
                ZelPoint3d groupAt = ZelSceneObject_getTranslation(anchored);
                EXPECT_NEAR(groupAt.x, 0.2f, 1e-6);
                EXPECT_NEAR(groupAt.y, 0.3f, 1e-6);
                EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(anchored).scale.x, 2);
                ZelPoint3d childAt = ZelSceneObject_getTranslation(layer);
                EXPECT_NEAR(childAt.x, dx, 1e-6);
                EXPECT_NEAR(childAt.y, dy, 1e-6);
                EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(layer).scale.x, 1);
                EXPECT_STREQ(ZelSceneObject_getName(anchored), "L");
                EXPECT_STREQ(ZelSceneObject_getName(layer), "L (Child)");
                EXPECT_EQ(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(anchored), 1), layer);
            }
            ZelLayer_release(layer);
        }
}

TEST(ZelLayerAnchor, LayersWithoutNameOrExtent) {
    ZelLayer unnamed = ZelLayer_makeColor(nullptr, red, ZelPoint2d_make(0, 0), 0, 1, 1);
    // With no name neither the group nor its child gets one, so no " (Child)" suffix appears.
    Held group(ZelLayer_setAnchor(unnamed, ZelAnchor_make(0, 0), 640, 480, 1));
    EXPECT_EQ(ZelSceneObject_getName(group), nullptr);
    EXPECT_EQ(ZelSceneObject_getName(unnamed), nullptr);

    // A layer with no extent still anchors to finite values: the group takes the layer's position
    // (0.5, 0.5) and the child's offset is 0.
    ZelLayer empty = ZelLayer_makeEmpty();
    ZelSceneObject_setTranslation(empty, ZelPoint3d_make(0.5f, 0.5f, 0));
    Held anchoredEmpty(ZelLayer_setAnchor(empty, ZelAnchor_make(2, 2), 640, 480, 1));
    ZelPoint3d at = ZelSceneObject_getTranslation(anchoredEmpty);
    EXPECT_FLOAT_EQ(at.x, 0.5f) << "no NaN leaks into the transforms";
    EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(empty).x, 0);
}

TEST(ZelLayerBounds, RealSizeImageIsItsPixelSize) {
    // The expected sizes equal twice the pixel counts over the viewport width: 2 × 64 / 640 = 0.2
    // and 2 × 32 / 640 = 0.1; at 320 wide both double to 0.4 and 0.2.
    ZelImage image = ZelImage_makeColorImage(64, 32, red);
    Held real(ZelLayer_makeRealSize(nullptr, image, ZelPoint2d_make(0, 0), 1, false));
    expectRectangle(bounds(real), 0, 0, 0.2f, 0.1f);
    expectRectangle(ZelLayer_getBoundingRectangle(real, 320, 240, 1), 0, 0, 0.4f, 0.2f);
}

TEST(ZelLayerBounds, TextFollowsItsAnchor) {
    ZelFont font = ZelFont_makeDefault();
    for (ZelHorizontalAlignment h = 0; h < 3; ++h) {
        // Text with vertical anchor 1 and no wrapping: horizontal anchor 0 puts the centre half a
        // width to the right, 2 half a width to the left, 1 on the origin, while the vertical
        // centre stays at 0.
        Held text(ZelSceneText_make(ZelText_make("Wide text"), font, false, ZelAnchor_make(h, 1), INFINITY));
        ZelRectangle r = bounds(text);
        ASSERT_GT(r.size.x, 0) << h;
        EXPECT_GT(r.size.y, 0) << h;
        float expected = h == 0 ? r.size.x / 2 : h == 2 ? -r.size.x / 2 : 0;
        EXPECT_NEAR(r.center.x, expected, 1e-5) << h;
        EXPECT_NEAR(r.center.y, 0, 1e-5) << h;
    }
}

TEST(ZelLayerShadow, DistanceZeroPutsTheShadowUnderTheImage) {
    ZelImage image = ZelImage_makeColorImage(16, 16, red);
    // With the last argument 0 the result has two children, the shadow first and then the image;
    // the name goes to the image only, and the shadow sits at the image's own translation (0.25 on
    // x).
    Held shadowed(ZelLayer_makeWithShadow(ZelText_make("s"), image, ZelPoint2d_make(0.25f, -0.5f), 30, 0.5, 1,
                                          ZelColor{0, 0, 0, 0.5f}, 2, 45, 0));
    ASSERT_NE(shadowed.layer, nullptr);
    ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(shadowed);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(children), 2u);
    ZelLayer shadow = ZelListGetValue_ZelSceneObject(children, 1), imageLayer = ZelListGetValue_ZelSceneObject(children, 2);
    EXPECT_STREQ(ZelSceneObject_getName(imageLayer), "s");
    EXPECT_EQ(ZelSceneObject_getName(shadow), nullptr);
    ZelPoint3d s = ZelSceneObject_getTranslation(shadow), i = ZelSceneObject_getTranslation(imageLayer);
    EXPECT_NEAR(s.x, i.x, 1e-6);
    EXPECT_NEAR(s.y, i.y, 1e-6);
    EXPECT_NEAR(i.x, 0.25f, 1e-6);
    EXPECT_GE(ZelSceneObject_getTransform(shadow).scale.x, ZelSceneObject_getTransform(imageLayer).scale.x)
        << "the blurred shadow grows by its border";

    // With 0 before it, the last argument 0.5 moves the shadow 0.5 along x from the image at the
    // origin.
    Held moved(ZelLayer_makeWithShadow(nullptr, image, ZelPoint2d_make(0, 0), 0, 1, 1, ZelColor{0, 0, 0, 1}, 0, 0,
                                       0.5));
    ZelLayer movedShadow = ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(moved), 1);
    EXPECT_NEAR(ZelSceneObject_getTranslation(movedShadow).x, 0.5f, 1e-6);
    // A null image gives no shadowed layer.
    EXPECT_EQ(ZelLayer_makeWithShadow(nullptr, nullptr, ZelPoint2d_make(0, 0), 0, 1, 1, red, 1, 0, 0), nullptr);
}

TEST(ZelLayerJson, RoundTripKeepsIds) {
    ZelLayer oval = ZelLayer_makeOval(ZelText_make("oval"), red, ZelPoint2d_make(0, 0), 0, 1, 1, 1);
    // The oval takes a fresh identifier from the shared counter, and the group takes 5000000000,
    // above 32 bits, so the round trip must carry full 64-bit identifiers.
    ZelLayer_setId(oval, ZelSceneObject_getNextId());
    Held group(ZelLayer_makeGroup2(oval, ZelLayer_makeColor(nullptr, red, ZelPoint2d_make(1, 0), 0, 1, 1),
                                   ZelTransform2d_makeIdentity()));
    ZelLayer_setId(group, 5000000000ull);
    std::string text = take(ZelLayer_getString(group));
    // Reading the text back builds a new tree in which the oval can still be found by its
    // identifier.
    Held read(ZelLayer_makeFromString(text.c_str()));
    ASSERT_NE(read.layer, nullptr);
    EXPECT_EQ(ZelLayer_getId(read), 5000000000ull);
    ZelSceneObject found = nullptr;
    ASSERT_TRUE(ZelSceneObject_findById(read, ZelLayer_getId(oval), nullptr, &found));
    EXPECT_STREQ(ZelSceneObject_getName(found), "oval");
    EXPECT_EQ(ZelSceneObject_getShader(found), ZelSceneObject_getShader(oval)) << "shaders travel by address";
    // Writing the read tree gives exactly the same text as the first write.
    EXPECT_EQ(take(ZelLayer_getString(read)), text);
    EXPECT_TRUE(ZelLayer_isPopulated(read));
    // A layer read from a type of "empty" counts as not populated.
    EXPECT_FALSE(ZelLayer_isPopulated(ZelLayer_makeFromString("{\"type\":\"empty\"}")));
    EXPECT_EQ(take(ZelLayer_getSummary(nullptr)), "No object");

    // Lists of layers retain their elements through the heap and carry them as JSON.
    ZelList_ZelLayer list = ZelList_ZelLayer_makeFromString(("[" + text + "]").c_str());
    ZelList_ZelLayer_retain(list);
    ASSERT_EQ(ZelListGetCount_ZelLayer(list), 1u);
    EXPECT_EQ(ZelLayer_getId(ZelListGetValue_ZelLayer(list, 1)), 5000000000ull);
    ZelList_ZelLayer_release(list);
}
