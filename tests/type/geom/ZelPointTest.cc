/*
 * Checks the 2D, 3D and 4D point types through their C functions. The tests cover storage size,
 * JSON reading in string, array and object forms, writing of non-finite values, summaries, and
 * equality within an absolute tolerance of about 0.00001. They also cover ordering, list
 * aggregates, seeded random points, vector arithmetic and grid snapping. Texts the functions
 * return are heap-allocated and go through take, and lists are created, retained for the test and
 * released at its end.
 */
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelPoint4d.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelPoint3d.h"
#include "type/list/ZelList_ZelPoint4d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

/// Takes a malloc'd text and returns it as a string.
std::string take(char *text) {
    // A null result becomes "(null)", so an assertion fails with a readable value instead of
    // building a string from null.
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

TEST(ZelPoint, StorageSizes) {
    EXPECT_EQ(sizeof(ZelPoint2d), 8u);
    // The 3D point takes 16 bytes, the same as the 4D point, rather than the 12 bytes of three
    // floats.
    EXPECT_EQ(sizeof(ZelPoint3d), 16u);
    EXPECT_EQ(sizeof(ZelPoint4d), 16u);
}

struct ReadCase {
    const char *json;
    float x, y, z, w;
};

// In objects, a lowercase key wins over its uppercase twin, uppercase keys are read when they
// appear alone, and component values may be numeric strings. Bare numbers, booleans and unparsable
// text give zeros.
TEST(ZelPoint, ReadingJson) {
    // Expectations as a 4D point reads the text; a 2D point takes the first two components.
    const ReadCase cases[] = {
        {"\"1.5, 2\"", 1.5f, 2, 0, 0},
        {"\"1.5\"", 1.5f, 0, 0, 0},
        {"\"1.5 2\"", 1.5f, 0, 0, 0}, // the comma is required
        {"\"1,2\"", 1, 2, 0, 0},
        {"\"  3, 4, 5, 6\"", 3, 4, 5, 6},
        {"\"x\"", 0, 0, 0, 0},
        {"[1]", 1, 0, 0, 0},
        {"[1, 2, 3, 4, 5]", 1, 2, 3, 4},
        {"[]", 0, 0, 0, 0},
        {"{\"x\": 1, \"X\": 9, \"y\": 2}", 1, 2, 0, 0},
        {"{\"X\": 9, \"Y\": 8, \"Z\": 7, \"W\": 6}", 9, 8, 7, 6},
        {"{\"z\": 3, \"w\": \"4\"}", 0, 0, 3, 4},
        {"null", 0, 0, 0, 0},
        {"17", 0, 0, 0, 0},
        {"true", 0, 0, 0, 0},
        {"not json", 0, 0, 0, 0},
    };
    // SCOPED_TRACE tags every failure with its text, since one case checks six fields.
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.json);
        ZelPoint2d p2 = ZelPoint2d_makeFromString(c.json);
        EXPECT_EQ(p2.x, c.x);
        EXPECT_EQ(p2.y, c.y);
        ZelPoint4d p4 = ZelPoint4d_makeFromString(c.json);
        EXPECT_EQ(p4.x, c.x);
        EXPECT_EQ(p4.y, c.y);
        EXPECT_EQ(p4.z, c.z);
        EXPECT_EQ(p4.w, c.w);
    }
    // A string with three components fills a 3D point, while a two-element array leaves z at 0.
    ZelPoint3d p3 = ZelPoint3d_makeFromString("\"1, 2, 3\"");
    EXPECT_EQ(p3.x, 1);
    EXPECT_EQ(p3.y, 2);
    EXPECT_EQ(p3.z, 3);
    p3 = ZelPoint3d_makeFromString("[1, 2]");
    EXPECT_EQ(p3.y, 2);
    EXPECT_EQ(p3.z, 0);
    // Both the JSON entry point and the string entry point accept null and give zeros.
    EXPECT_EQ(ZelPoint3d_makeFromJson(nullptr).x, 0);
    EXPECT_EQ(ZelPoint2d_makeFromString(nullptr).x, 0);
}

TEST(ZelPoint, NonFiniteComponentsInJson) {
    // 2D and 4D points write non-finite components as real texts; 3D points write plain doubles.
    EXPECT_EQ(take(ZelPoint2d_getString(ZelPoint2d{nan, 1})), "{\"x\":\"nan\",\"y\":1.0}");
    EXPECT_EQ(take(ZelPoint4d_getString(ZelPoint4d{inf, -inf, 0, 2})),
              "{\"x\":\"inf\",\"y\":\"-inf\",\"z\":0.0,\"w\":2.0}");
    std::string p3 = take(ZelPoint3d_getString(ZelPoint3d{nan, 1, 2}));
    // For the 3D point, the test only requires that x is not written as a quoted text and that y
    // is written as 1.0.
    EXPECT_EQ(p3.find("\"x\":\""), std::string::npos) << p3;
    EXPECT_NE(p3.find("\"y\":1.0"), std::string::npos) << p3;

    // The texts read back.
    ZelPoint2d back = ZelPoint2d_makeFromString("{\"x\":\"nan\",\"y\":\"-inf\"}");
    EXPECT_TRUE(std::isnan(back.x));
    EXPECT_EQ(back.y, -inf);
}

TEST(ZelPoint, JsonRoundTrips) {
    // These values include tiny and huge numbers and decimals that floats cannot hold exactly,
    // such as 0.1f. Each must read back bit for bit.
    const ZelPoint2d p2s[] = {{0, 0}, {1.5f, -2.25f}, {1e30f, -1e-30f}, {0.1f, 0.2f}};
    for (ZelPoint2d p : p2s) {
        ZelPoint2d q = ZelPoint2d_makeFromString(take(ZelPoint2d_getString(p)).c_str());
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
    }
    const ZelPoint3d p3{0.1f, -7.75f, 3e10f};
    ZelPoint3d q3 = ZelPoint3d_makeFromString(take(ZelPoint3d_getString(p3)).c_str());
    EXPECT_EQ(q3.x, p3.x);
    EXPECT_EQ(q3.y, p3.y);
    EXPECT_EQ(q3.z, p3.z);
    const ZelPoint4d p4{0.1f, -7.75f, 3e10f, -0.0f};
    ZelPoint4d q4 = ZelPoint4d_makeFromString(take(ZelPoint4d_getString(p4)).c_str());
    EXPECT_EQ(q4.z, p4.z);
    EXPECT_EQ(q4.w, p4.w);
}

TEST(ZelPoint, Summaries) {
    // Summaries drop trailing zeros and write whole values without a fraction.
    EXPECT_EQ(take(ZelPoint2d_getSummary(ZelPoint2d{1.5f, -2})), "1.5, -2");
    EXPECT_EQ(take(ZelPoint3d_getSummary(ZelPoint3d{1, 2, 3})), "1, 2, 3");
    EXPECT_EQ(take(ZelPoint4d_getSummary(ZelPoint4d{1, 2, 3, 0.25f})), "1, 2, 3, 0.25");
}

struct EqualCase {
    float a, b;
    bool equal2d;
    bool equal3d;
};

TEST(ZelPoint, EqualityAtTheTolerance) {
    // Each pair is placed in the x and y slots of a 2D point and in the last slot of 3D and 4D
    // points. Worked case: -0.0000049 and 0.0000049 differ by 0.0000098, which is just inside the
    // tolerance.
    const EqualCase cases[] = {
        {1, 1, true, true},
        {1, 1.000009f, true, true},
        {1, 1.00002f, false, false},       // twice the tolerance: unequal for all three types
        {0, 0.0000101f, false, false},     // just past the tolerance
        {0, 0.0000099f, true, true},       // just inside it
        {-0.0000049f, 0.0000049f, true, true},
        {inf, inf, false, true},           // an infinity equals the same infinity only for 3D and 4D
        {inf, -inf, false, false},
        {nan, nan, false, false},
    };
    for (const EqualCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        EXPECT_EQ(ZelPoint2d_areEqual(ZelPoint2d{c.a, 0}, ZelPoint2d{c.b, 0}), c.equal2d);
        EXPECT_EQ(ZelPoint2d_areEqual(ZelPoint2d{0, c.a}, ZelPoint2d{0, c.b}), c.equal2d);
        EXPECT_EQ(ZelPoint3d_areEqual(ZelPoint3d{0, 0, c.a}, ZelPoint3d{0, 0, c.b}), c.equal3d);
        EXPECT_EQ(ZelPoint4d_areEqual(ZelPoint4d{0, 0, 0, c.a}, ZelPoint4d{0, 0, 0, c.b}), c.equal3d);
    }
}

TEST(ZelPoint, Ordering) {
    // Ordering compares x first, then y, then z and w. Equal points are not less than each other.
    EXPECT_TRUE(ZelPoint2d_isLessThan(ZelPoint2d{1, 5}, ZelPoint2d{2, 0}));
    EXPECT_FALSE(ZelPoint2d_isLessThan(ZelPoint2d{1, 5}, ZelPoint2d{1, 5}));
    EXPECT_TRUE(ZelPoint2d_isLessThan(ZelPoint2d{1, 4}, ZelPoint2d{1, 5}));
    EXPECT_TRUE(ZelPoint3d_isLessThan(ZelPoint3d{1, 5, 0}, ZelPoint3d{1, 5, 1}));
    EXPECT_FALSE(ZelPoint4d_isLessThan(ZelPoint4d{1, 5, 0, 2}, ZelPoint4d{1, 5, 0, 1}));

    // A NaN component loses to the other point's component in both min and max, so both results
    // take x = 1.
    ZelPoint2d m = ZelPoint2d_min(ZelPoint2d{nan, 3}, ZelPoint2d{1, 2});
    EXPECT_EQ(m.x, 1);
    EXPECT_EQ(m.y, 2);
    ZelPoint3d M = ZelPoint3d_max(ZelPoint3d{nan, 3, -1}, ZelPoint3d{1, 2, 0});
    EXPECT_EQ(M.x, 1);
    EXPECT_EQ(M.y, 3);
    EXPECT_EQ(M.z, 0);

    // The range bounds are inclusive, and a NaN component falls outside.
    EXPECT_TRUE(ZelPoint2d_isWithinRange(ZelPoint2d{0, 1}, ZelPoint2d{0, 0}, ZelPoint2d{1, 1}));
    EXPECT_FALSE(ZelPoint2d_isWithinRange(ZelPoint2d{0, nan}, ZelPoint2d{0, 0}, ZelPoint2d{1, 1}));
    EXPECT_FALSE(ZelPoint3d_isWithinRange(ZelPoint3d{0, 0, 2}, ZelPoint3d{0, 0, 0}, ZelPoint3d{1, 1, 1}));
}

TEST(ZelPoint, ListAggregates) {
    ZelList_ZelPoint2d list = ZelListCreate_ZelPoint2d();
    ZelList_ZelPoint2d_retain(list);
    // position starts at 99 to show that an empty list resets it to 0.
    uint64_t position = 99;
    ZelPoint2d empty = ZelPoint2d_minList(list, &position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(ZelPoint2d_average(list).x, 0);
    EXPECT_TRUE(ZelPoint2d_areEqualListWithinTolerance(list, ZelPoint2d{0, 0}));

    for (ZelPoint2d p : {ZelPoint2d{2, 1}, ZelPoint2d{1, 9}, ZelPoint2d{1, 3}})
        ZelListAppendValue_ZelPoint2d(list, p);
    // Positions start at 1, and min compares x and then y. So (1, 3) at position 3 beats (1, 9),
    // and (2, 1) at position 1 is the maximum.
    ZelPoint2d lo = ZelPoint2d_minList(list, &position);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(lo.x, 1);
    EXPECT_EQ(lo.y, 3);
    ZelPoint2d hi = ZelPoint2d_maxList(list, &position);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(hi.x, 2);
    ZelPoint2d mean = ZelPoint2d_average(list);
    EXPECT_FLOAT_EQ(mean.x, 4.f / 3);
    EXPECT_FLOAT_EQ(mean.y, 13.f / 3);
    // The tolerance bounds the spread of each component. The y values 1, 9 and 3 span 8, so a y
    // tolerance of 8 passes and 7.9 fails, while x spans only 1.
    EXPECT_TRUE(ZelPoint2d_areEqualListWithinTolerance(list, ZelPoint2d{1, 8}));
    EXPECT_FALSE(ZelPoint2d_areEqualListWithinTolerance(list, ZelPoint2d{1, 7.9f}));
    ZelList_ZelPoint2d_release(list);

    // A null list gives a zero average, and minList accepts null for both the list and the
    // position.
    EXPECT_EQ(ZelPoint3d_average(nullptr).z, 0);
    ZelPoint4d_minList(nullptr, nullptr);

    ZelList_ZelPoint3d list3 = ZelListCreate_ZelPoint3d();
    ZelList_ZelPoint3d_retain(list3);
    ZelListAppendValue_ZelPoint3d(list3, ZelPoint3d{1, 2, 3});
    ZelListAppendValue_ZelPoint3d(list3, ZelPoint3d{3, 2, 1});
    ZelPoint3d mean3 = ZelPoint3d_average(list3);
    EXPECT_EQ(mean3.x, 2);
    EXPECT_EQ(mean3.z, 2);
    // x and z each span 2 and y spans 0, all within (2, 0, 2).
    EXPECT_TRUE(ZelPoint3d_areEqualListWithinTolerance(list3, ZelPoint3d{2, 0, 2}));
    ZelList_ZelPoint3d_release(list3);
}

TEST(ZelPoint, RandomWithStateRepeats) {
    // Two copies of the same three-word state give the same sequence, because each call advances
    // only its own state. A zero-width range on z gives exactly 5.
    unsigned short a[3] = {1, 2, 3}, b[3] = {1, 2, 3};
    for (int i = 0; i < 20; ++i) {
        ZelPoint3d p = ZelPoint3d_randomWithState(a, ZelPoint3d{0, -1, 5}, ZelPoint3d{1, 1, 5});
        ZelPoint3d q = ZelPoint3d_randomWithState(b, ZelPoint3d{0, -1, 5}, ZelPoint3d{1, 1, 5});
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 1);
        EXPECT_EQ(p.z, 5);
    }
    ZelPoint2d r = ZelPoint2d_random(ZelPoint2d{2, 2}, ZelPoint2d{3, 3});
    EXPECT_TRUE(ZelPoint2d_isWithinRange(r, ZelPoint2d{2, 2}, ZelPoint2d{3, 3}));
}

TEST(ZelPoint, VectorFunctions) {
    // Normalising the zero vector yields non-finite components rather than a fallback direction.
    ZelPoint3d n = ZelPoint3d_normalize(ZelPoint3d{0, 0, 0});
    EXPECT_FALSE(std::isfinite(n.x));
    n = ZelPoint3d_normalize(ZelPoint3d{3, 0, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    ZelPoint3d c = ZelPoint3d_crossProduct(ZelPoint3d{1, 0, 0}, ZelPoint3d{0, 1, 0});
    EXPECT_EQ(c.z, 1);
    // Worked numbers: 1·4 + 2·5 + 3·6 = 32, and the step from (1, 1, 1) to (1, 4, 5) is (0, 3, 4),
    // of length 5.
    EXPECT_EQ(ZelPoint3d_dotProduct(ZelPoint3d{1, 2, 3}, ZelPoint3d{4, 5, 6}), 32);
    EXPECT_EQ(ZelPoint3d_distance(ZelPoint3d{1, 1, 1}, ZelPoint3d{1, 4, 5}), 5);
    EXPECT_EQ(ZelPoint2d_magnitude(ZelPoint2d{3, 4}), 5);
    EXPECT_EQ(ZelPoint2d_distance(ZelPoint2d{1, 1}, ZelPoint2d{4, 5}), 5);
    // (1, 2) + ((3, 3) - (1, 1)) = (3, 4), which halved is (1.5, 2).
    ZelPoint2d s = ZelPoint2d_multiply(ZelPoint2d_add(ZelPoint2d{1, 2}, ZelPoint2d_subtract(ZelPoint2d{3, 3},
                                                                                            ZelPoint2d{1, 1})),
                                       0.5f);
    EXPECT_EQ(s.x, 1.5f);
    EXPECT_EQ(s.y, 2);
    ZelPoint4d q = ZelPoint4d_normalize(ZelPoint4d{0, 0, 0, -2});
    EXPECT_EQ(q.w, -1);
    float array[3] = {0, 0, 0};
    ZelPoint3d_setArray(array, ZelPoint3d{7, 8, 9});
    ZelPoint3d back = ZelPoint3d_makeFromArray(array);
    EXPECT_EQ(back.y, 8);
    // The 2D setter writes only the first two floats, so array[2] keeps the 9 from the 3D write.
    ZelPoint2d_setArray(array, ZelPoint2d{5, 6});
    EXPECT_EQ(array[1], 6);
    EXPECT_EQ(array[2], 9);

    // A zero component, even negative zero, becomes 0.000001 with the zero's sign. Nonzero
    // components stay as they are.
    ZelPoint2d nz = ZelPoint2d_makeNonzero(ZelPoint2d{-0.0f, 0.5f});
    EXPECT_EQ(nz.x, -0.000001f);
    EXPECT_EQ(nz.y, 0.5f);
}

TEST(ZelPoint, Snapping) {
    struct {
        ZelPoint2d p, centre, spacing, expected;
    } cases[] = {
        {{0.26f, -0.26f}, {0, 0}, {0.5f, 0.5f}, {0.5f, -0.5f}},
        {{1.1f, 7.4f}, {1, 1}, {0.25f, 2}, {1.0f, 7}},
        {{3, 3}, {0, 0}, {0, 0}, {3, 3}}, // spacing 0 snaps to steps of 0.000001
    };
    // Snapping rounds to the nearest step from the centre. For y, (7.4 - 1) / 2 = 3.2 rounds to 3,
    // giving 1 + 3·2 = 7. For x, (1.1 - 1) / 0.25 = 0.4 rounds to 0, giving 1.
    for (const auto &c : cases) {
        ZelPoint2d s = ZelPoint2d_snap(c.p, c.centre, c.spacing);
        EXPECT_NEAR(s.x, c.expected.x, 1e-5);
        EXPECT_NEAR(s.y, c.expected.y, 1e-5);
    }
    // Quotients beyond the 32-bit range saturate instead of being undefined; NaN counts as no step.
    ZelPoint2d huge = ZelPoint2d_snap(ZelPoint2d{3e38f, -3e38f}, ZelPoint2d{0, 0}, ZelPoint2d{1, 1});
    EXPECT_EQ(huge.x, 2147483647.f);
    EXPECT_EQ(huge.y, -2147483648.f);
    // NaN as x gives no step and leaves the centre 2. Infinity saturates like a huge value, to
    // 2147483647 steps.
    ZelPoint2d odd = ZelPoint2d_snap(ZelPoint2d{nan, inf}, ZelPoint2d{2, 0}, ZelPoint2d{1, 1});
    EXPECT_EQ(odd.x, 2);
    EXPECT_EQ(odd.y, 2147483647.f);
}

} // namespace
