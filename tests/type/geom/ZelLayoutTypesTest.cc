/*
 * Checks the 2D transform, rectangle, box and anchor value types through their C functions:
 * construction, JSON writing and reading, readable summaries, equality within a tolerance,
 * ordering, and the geometry each type computes. Every text these functions return is
 * heap-allocated and passes through take, which frees it and turns it into a std::string for
 * comparison. Rectangles are built from a centre and a size, so expectRectangle checks those four
 * fields with a 1e-6 margin. Anchors are small integers whose low two bits hold the horizontal
 * alignment and whose next two bits hold the vertical one, as the expected values 5, 6, 9 and 10
 * show.
 */
#include "type/ZelAnchor.h"
#include "type/ZelBox.h"
#include "type/ZelRectangle.h"
#include "type/ZelTransform.h"
#include "type/ZelTransform2d.h"
#include "type/list/ZelList_ZelAnchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

const double pi = 3.141592653589793;

// A null pointer becomes "(null)", so a failing expectation prints a value instead of building a
// string from null; free on null does nothing.
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

void expectRectangle(ZelRectangle r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.center.x, x, 1e-6);
    EXPECT_NEAR(r.center.y, y, 1e-6);
    EXPECT_NEAR(r.size.x, w, 1e-6);
    EXPECT_NEAR(r.size.y, h, 1e-6);
}

TEST(ZelTransform2d, IdentityJsonAndSummary) {
    EXPECT_EQ(sizeof(ZelTransform2d), 24u);
    ZelTransform2d id = ZelTransform2d_makeIdentity();
    EXPECT_EQ(take(ZelTransform2d_getString(id)), "\"identity\"");
    EXPECT_EQ(take(ZelTransform2d_getSummary(id)), "identity transform (no change)");
    // A rotation of 0.000001 still writes as "identity" while 0.00002 does not, so the identity
    // tolerance lies between those two values.
    ZelTransform2d almost = ZelTransform2d_make(ZelPoint2d{0, 0}, 0.000001, ZelPoint2d{1, 1});
    EXPECT_EQ(take(ZelTransform2d_getString(almost)), "\"identity\"");
    ZelTransform2d turned = ZelTransform2d_make(ZelPoint2d{0, 0}, 0.00002, ZelPoint2d{1, 1});
    EXPECT_NE(take(ZelTransform2d_getString(turned)), "\"identity\"");

    ZelTransform2d t = ZelTransform2d_make(ZelPoint2d{1, -2}, pi, ZelPoint2d{2, 0.5f});
    EXPECT_EQ(take(ZelTransform2d_getString(t)),
              "{\"translation\":[1.0,-2.0],\"rotation\":3.1415926535897931,\"scale\":[2.0,0.5]}");
    // The summary is HTML with one div per part and gives the rotation in degrees, so pi radians
    // prints as 180°.
    EXPECT_EQ(take(ZelTransform2d_getSummary(t)),
              "<div>translation (1, -2)</div>\n<div>rotation 180°</div>\n<div>scale (2, 0.5)</div>");
}

TEST(ZelTransform2d, JsonRoundTripAndReading) {
    ZelTransform2d t = ZelTransform2d_make(ZelPoint2d{0.25f, 7}, -1.25, ZelPoint2d{3, -1});
    ZelTransform2d back = ZelTransform2d_makeFromString(take(ZelTransform2d_getString(t)).c_str());
    EXPECT_EQ(back.translation.x, t.translation.x);
    EXPECT_EQ(back.translation.y, t.translation.y);
    EXPECT_EQ(back.rotation, t.rotation);
    EXPECT_EQ(back.scale.y, t.scale.y);

    // Array elements missing from a key read as 0, so scale [2] gives (2, 0). Keys that are left
    // out keep their defaults, such as scale 1 when only a translation is given.
    ZelTransform2d partial = ZelTransform2d_makeFromString("{\"scale\":[2]}");
    EXPECT_EQ(partial.scale.x, 2);
    EXPECT_EQ(partial.scale.y, 0);
    EXPECT_EQ(partial.translation.x, 0);
    // Shapes that cannot be read give rotation 0. These include the string "identity", a bare
    // array and keys of the wrong type.
    for (const char *text : {"\"identity\"", "null", "[1,2]", "{\"translation\":1,\"scale\":\"x\"}", "bad"}) {
        ZelTransform2d r = ZelTransform2d_makeFromString(text);
        EXPECT_EQ(r.rotation, 0) << text;
    }
    EXPECT_EQ(ZelTransform2d_makeFromString("{\"translation\":1}").scale.x, 1);
}

TEST(ZelTransform2d, TransformsPoints) {
    // Worked case: (1, 0) scaled by 2 and turned a quarter turn becomes (0, 2), and the
    // translation (1, 1) then moves it to (1, 3). The 3D form leaves z at 5.
    ZelTransform2d t = ZelTransform2d_make(ZelPoint2d{1, 1}, pi / 2, ZelPoint2d{2, 2});
    ZelPoint2d p = ZelTransform2d_transform_ZelPoint2d(t, ZelPoint2d{1, 0});
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 3, 1e-6);
    ZelPoint3d q = ZelTransform2d_transform_ZelPoint3d(t, ZelPoint3d{1, 0, 5});
    EXPECT_NEAR(q.y, 3, 1e-6);
    EXPECT_NEAR(q.z, 5, 1e-6);

    // Widening gives an Euler transform with z scale 1. Narrowing it back recovers the rotation
    // about z, the translation and the scale.
    ZelTransform t3 = ZelTransform_makeFrom2d(t);
    EXPECT_EQ(t3.type, ZelTransformTypeEuler);
    EXPECT_EQ(t3.scale.z, 1);
    ZelTransform2d back = ZelTransform_get2d(t3);
    EXPECT_NEAR(back.rotation, pi / 2, 1e-6);
    EXPECT_EQ(back.translation.y, 1);
    EXPECT_EQ(back.scale.x, 2);
}

TEST(ZelRectangle, IntersectionAndUnion) {
    ZelRectangle a = ZelRectangle_make(0, 0, 1, 1);
    // a spans -0.5..0.5 on each axis. A rectangle centred at x = 1 starts exactly at 0.5, so the
    // overlap is empty and comes back as all zeros.
    expectRectangle(ZelRectangle_intersection(a, ZelRectangle_make(1, 0, 1, 1)), 0, 0, 0, 0); // touching
    expectRectangle(ZelRectangle_intersection(a, ZelRectangle_make(0.5, 0, 1, 1)), 0.25f, 0, 0.5f, 1);
    expectRectangle(ZelRectangle_intersection(a, ZelRectangle_make(0.999995, 0, 1, 1)), 0, 0, 0, 0); // < tolerance
    expectRectangle(ZelRectangle_intersection(a, ZelRectangle_make(0, 5, 1, 1)), 0, 0, 0, 0);
    expectRectangle(ZelRectangle_union(a, ZelRectangle_make(1, 0, 1, 1)), 0.5f, 0, 2, 1);
    // A zero-size rectangle at (3, 3) still extends the union: x and y run from -0.5 to 3, which
    // gives centre 1.25 and size 3.5.
    expectRectangle(ZelRectangle_union(a, ZelRectangle_make(3, 3, 0, 0)), 1.25f, 1.25f, 3.5f, 3.5f);
}

TEST(ZelRectangle, PointsInside) {
    // r covers 0..2 in x and 0..4 in y. The corners count as inside, points just past an edge do
    // not, and a NaN coordinate is never inside.
    ZelRectangle r = ZelRectangle_make(1, 2, 2, 4);
    const struct {
        ZelPoint2d p;
        bool inside;
    } cases[] = {{{1, 2}, true}, {{0, 0}, true}, {{2, 4}, true}, {{2.0001f, 4}, false}, {{1, -0.1f}, false},
                 {{NAN, 2}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(ZelRectangle_isPointInside(r, c.p), c.inside) << c.p.x << ", " << c.p.y;
}

TEST(ZelRectangle, JsonSummaryAndOrder) {
    ZelRectangle r = ZelRectangle_make(1, 2, 3, 4);
    EXPECT_EQ(take(ZelRectangle_getSummary(r)), "3\u00d74 @ 1,2");
    std::string json = take(ZelRectangle_getString(r));
    EXPECT_EQ(json, "{\"center\":{\"x\":1.0,\"y\":2.0},\"size\":{\"x\":3.0,\"y\":4.0}}");
    EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_makeFromString(json.c_str()), r));
    // The size may be given in a point's string form, while a bare array gives an all-zero
    // rectangle.
    expectRectangle(ZelRectangle_makeFromString("{\"size\":\"5, 6\"}"), 0, 0, 5, 6);
    expectRectangle(ZelRectangle_makeFromString("null"), 0, 0, 0, 0);
    expectRectangle(ZelRectangle_makeFromString("[1,2,3,4]"), 0, 0, 0, 0);

    EXPECT_TRUE(ZelRectangle_areEqual(r, ZelRectangle_make(1.000009, 2, 3, 4)));
    EXPECT_FALSE(ZelRectangle_areEqual(r, ZelRectangle_make(1, 2, 3, 4.00002)));
    // The first left side has a smaller centre x but larger other fields, so centre x decides
    // before the rest. The second ties on everything but height, where 3 is below 4.
    EXPECT_TRUE(ZelRectangle_isLessThan(ZelRectangle_make(0, 9, 9, 9), r));
    EXPECT_TRUE(ZelRectangle_isLessThan(ZelRectangle_make(1, 2, 3, 3), r));
    EXPECT_FALSE(ZelRectangle_isLessThan(r, r));
}

TEST(ZelBox, MakeAndEncapsulate) {
    // The arguments are lower and upper bounds per axis. x from -1 to 3 gives centre 1 and size 4,
    // and z from 5 to 5 gives a flat box at 5.
    ZelBox b = ZelBox_makeWithPoints(-1, 3, 0, 2, 5, 5);
    EXPECT_EQ(b.center.x, 1);
    EXPECT_EQ(b.size.x, 4);
    EXPECT_EQ(b.center.z, 5);
    EXPECT_EQ(b.size.z, 0);
    ZelBox other = ZelBox_make(ZelPoint3d{10, 1, 5}, ZelPoint3d{2, 2, 2});
    ZelBox both = ZelBox_encapsulate(b, other);
    EXPECT_EQ(both.center.x, 5);  // -1 .. 11
    EXPECT_EQ(both.size.x, 12);
    EXPECT_EQ(both.size.y, 2);   // 0 .. 2
    EXPECT_EQ(both.size.z, 2);   // 4 .. 6
    // The NaN extent on x is ignored, so the result's x range is the other box's 9..11 alone.
    ZelBox withNan = ZelBox_encapsulate(ZelBox_make(ZelPoint3d{NAN, 0, 0}, ZelPoint3d{1, 1, 1}), other);
    EXPECT_EQ(withNan.center.x, 10);
    EXPECT_EQ(withNan.size.x, 2);
}

TEST(ZelAnchor, PackingAndOffsets) {
    EXPECT_EQ(ZelAnchor_makeCentered(), 5);
    ZelAnchor a = ZelAnchor_make(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(ZelAnchor_getHorizontal(a), ZelHorizontalAlignment_Right);
    EXPECT_EQ(ZelAnchor_getVertical(a), ZelVerticalAlignment_Bottom);
    const struct {
        ZelAnchor anchor;
        float x, y;
    } offsets[] = {{0, 0.5f, -0.5f}, {5, 0, 0}, {10, -0.5f, 0.5f}, {6, -0.5f, 0}, {9, 0, 0.5f}};
    for (const auto &o : offsets) {
        ZelPoint2d p = ZelAnchor_getOffset(o.anchor);
        EXPECT_EQ(p.x, o.x) << o.anchor;
        EXPECT_EQ(p.y, o.y) << o.anchor;
    }
}

TEST(ZelAnchor, Json) {
    // Names are case-sensitive, are read horizontal first, and give 0 when a string cannot be
    // read. An object fills a missing alignment with center, and a value that is neither a string
    // nor an object gives 5.
    const struct {
        const char *json;
        ZelAnchor anchor;
    } reads[] = {{"\"right-bottom\"", 10},
                 {"\"Right-Bottom\"", 0},
                 {"\"center-top\"", 1},
                 {"\"left\"", 0},
                 {"\"toolongname-center\"", 0},
                 {"{}", 5},
                 {"{\"horizontalAlignment\":\"right\"}", 6},
                 {"{\"verticalAlignment\":\"top\"}", 1},
                 {"null", 5},
                 {"12", 5}};
    for (const auto &r : reads)
        EXPECT_EQ(ZelAnchor_makeFromString(r.json), r.anchor) << r.json;
    // Values whose horizontal bits are 3 are not valid anchors and are skipped. Every other value
    // below 11 must survive writing and reading.
    for (ZelAnchor a = 0; a < 11; ++a) {
        if ((a & 3) == 3)
            continue;
        std::string json = take(ZelAnchor_getString(a));
        EXPECT_EQ(ZelAnchor_makeFromString(json.c_str()), a) << json;
    }
    EXPECT_EQ(take(ZelAnchor_getString(0)), "\"left-top\"");
    EXPECT_EQ(take(ZelAnchor_getString(5)), "\"center-center\"");
}

TEST(ZelAnchor, SummariesComparisonAndAllowedValues) {
    EXPECT_EQ(take(ZelAnchor_getSummary(5)), "Center");
    EXPECT_EQ(take(ZelAnchor_getSummary(0)), "Top Left");
    EXPECT_EQ(take(ZelAnchor_getSummary(6)), "Center Right");
    EXPECT_EQ(take(ZelAnchor_getSummary(9)), "Bottom Center");

    EXPECT_TRUE(ZelAnchor_areEqual(5, 5 + 16)); // bits above bit 3 are ignored
    EXPECT_FALSE(ZelAnchor_areEqual(5, 6));
    // 4 and 5 compare as neither less than the other, so the ordering is not plain integer order.
    EXPECT_TRUE(ZelAnchor_isLessThan(0, 5));
    EXPECT_FALSE(ZelAnchor_isLessThan(4, 5));
    EXPECT_FALSE(ZelAnchor_isLessThan(5, 4));

    // The allowed values are the nine valid packings in ascending order. List positions start at
    // 1, and the retain is balanced by the release at the end.
    ZelList_ZelAnchor list = ZelAnchor_getAllowedValues();
    ZelList_ZelAnchor_retain(list);
    const ZelAnchor expected[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    ASSERT_EQ(ZelListGetCount_ZelAnchor(list), 9u);
    for (uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(ZelListGetValue_ZelAnchor(list, i + 1), expected[i]);
    ZelList_ZelAnchor_release(list);
}

} // namespace
