// The real type: JSON and text forms, summaries, tolerant equality, ranges, wrapping, clamping, snapping and
// random draws.
#include "type/ZelReal.h"
#include "type/ZelInteger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Takes ownership of heap text from the library and frees it; null becomes "(NULL)", so a failed
// conversion shows up in the assertion message instead of crashing.
std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

// Unlike a plain comparison, this also tells -0 from +0 through the sign bit, and treats any two
// NaNs as equal.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Numbers are read as doubles, so 9007199254740993 rounds to 2^53. Quoted "nan", "inf", "-inf" and
// quoted numeric text are accepted. Other quoted text, booleans, objects, arrays, null, malformed
// and empty input all read as 0.
TEST(ZelReal, ReadsJsonText) {
    struct {
        const char *text;
        double expected;
    } cases[] = {
        {"1.5", 1.5},
        {"-2", -2},
        {"9007199254740993", 9007199254740992.0},
        {"\"nan\"", NAN},
        {"\"inf\"", INFINITY},
        {"\"-inf\"", -INFINITY},
        {"\"2.25\"", 2.25},
        {"\"x\"", 0},
        {"true", 0},
        {"{}", 0},
        {"[3]", 0},
        {"null", 0},
        {"not json", 0},
        {"", 0},
    };
    for (auto &c : cases)
        EXPECT_TRUE(same(ZelReal_makeFromString(c.text), c.expected)) << c.text;
    // Null JSON reads as 0.
    EXPECT_EQ(ZelReal_makeFromJson(nullptr), 0);
}

// Integral values gain ".0", and non-finite values are written as quoted strings, so the reader
// can restore them.
TEST(ZelReal, WritesJsonText) {
    struct {
        double value;
        const char *expected;
    } cases[] = {
        {1, "1.0"}, {2.5, "2.5"}, {-0.25, "-0.25"}, {NAN, "\"nan\""}, {INFINITY, "\"inf\""}, {-INFINITY, "\"-inf\""},
    };
    for (auto &c : cases)
        EXPECT_EQ(takeText(ZelReal_getString(c.value)), c.expected) << c.value;
    // Each value, including the smallest subnormal 5e-324 and both infinities, must survive
    // writing and reading back bit for bit.
    for (double x : {0.1, 1.0 / 3, -1e300, 5e-324, double(NAN), double(INFINITY), -double(INFINITY)})
        EXPECT_TRUE(same(ZelReal_makeFromString(takeText(ZelReal_getString(x)).c_str()), x)) << x;
}

// Summaries drop the ".0" and keep at most eleven significant digits, as 1/3 shows.
TEST(ZelReal, Summaries) {
    struct {
        double value;
        const char *expected;
    } cases[] = {{0.1, "0.1"}, {1.0 / 3, "0.33333333333"}, {1, "1"}, {2.5, "2.5"}, {-1e20, "-1e+20"},
                 {NAN, "nan"}, {INFINITY, "inf"},          {0, "0"}};
    for (auto &c : cases)
        EXPECT_EQ(takeText(ZelReal_getSummary(c.value)), c.expected);
}

// The tolerance sits between 1e-5 and 2e-5 for values near 1. Infinities equal only the
// same-signed infinity, and NaN equals nothing. Each pair is checked in both orders to confirm
// symmetry.
TEST(ZelReal, TolerantEquality) {
    struct {
        double a, b;
        bool equal;
    } cases[] = {
        {1, 1.000009, true},
        {1, 1.00002, false},
        {1, 1.0000099999, true},
        {INFINITY, INFINITY, true},
        {INFINITY, -INFINITY, false},
        {INFINITY, 1e308, false},
        {NAN, NAN, false},
        {NAN, 1, false},
        {-0.0, 0.0, true},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ZelReal_areEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(ZelReal_areEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
    EXPECT_TRUE(ZelReal_isLessThan(1, 2));
    EXPECT_FALSE(ZelReal_isLessThan(2, 1));
    EXPECT_FALSE(ZelReal_isLessThan(NAN, 1));
}

// Both range ends are inclusive, and NaN as the value or as a bound gives false.
TEST(ZelReal, RangesWrapClamp) {
    EXPECT_TRUE(ZelReal_isWithinRange(1, 1, 2));
    EXPECT_TRUE(ZelReal_isWithinRange(2, 1, 2));
    EXPECT_FALSE(ZelReal_isWithinRange(2.5, 1, 2));
    EXPECT_FALSE(ZelReal_isWithinRange(NAN, 1, 2));
    EXPECT_FALSE(ZelReal_isWithinRange(1.5, NAN, 2));

    // Wrapping is half-open: the maximum maps to the minimum (5 in 0..5 gives 0). -1 gives 4, and
    // 7 in 1..3 gives 1, because (7 - 1) mod 2 is 0.
    struct {
        double value, minimum, maximum, expected;
    } wraps[] = {{5, 0, 5, 0}, {-1, 0, 5, 4}, {2, 0, 5, 2}, {12, 0, 5, 2}, {-5, 0, 5, 0}, {0, -1, 1, 0}, {7, 1, 3, 1}};
    for (auto &c : wraps) {
        double r = ZelReal_wrap(c.value, c.minimum, c.maximum);
        EXPECT_TRUE(same(r, c.expected)) << c.value << " in " << c.minimum << ".." << c.maximum << " gave " << r;
    }
    // A negative input landing on the minimum must give +0, not -0.
    EXPECT_FALSE(std::signbit(ZelReal_wrap(-5, 0, 5)));
    EXPECT_FALSE(std::signbit(ZelReal_wrap(-5, -0.0, 5))); // -0 + -0 would be -0

    // Bounds may come in either order, as (0.5, 1, 0) shows. NaN clamps to the smaller bound, here
    // -3, and infinity clamps to the upper bound.
    struct {
        double value, a, b, expected;
    } clamps[] = {{5, 0, 1, 1}, {-5, 0, 1, 0}, {0.5, 1, 0, 0.5}, {NAN, 2, -3, -3}, {INFINITY, 0, 1, 1}};
    for (auto &c : clamps)
        EXPECT_EQ(ZelReal_clamp(c.value, c.a, c.b), c.expected);
}

TEST(ZelReal, NonzeroSnapBezier) {
    // Magnitudes below 0.000001 become 0.000001 with the input's sign kept, so -0 gives a negative
    // result.
    EXPECT_EQ(ZelReal_makeNonzero(0.5), 0.5);
    EXPECT_EQ(ZelReal_makeNonzero(0), 0.000001);
    EXPECT_EQ(ZelReal_makeNonzero(-0.0), -0.000001);
    EXPECT_EQ(ZelReal_makeNonzero(-0.0000001), -0.000001);
    EXPECT_EQ(ZelReal_makeNonzero(0.000001), 0.000001);

    // Snapping uses a grid through the centre with the given step: (4 - 1) / 2 is 1.5, which
    // rounds to 2 and gives 1 + 2 × 2 = 5.
    EXPECT_DOUBLE_EQ(ZelReal_snap(1.26, 0, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(ZelReal_snap(1.24, 0, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(ZelReal_snap(4, 1, 2), 5);
    // Quotients beyond 32 bits saturate; NaN snaps to the centre; nothing is undefined.
    EXPECT_DOUBLE_EQ(ZelReal_snap(1e300, 0, 1), 2147483647.0);
    EXPECT_DOUBLE_EQ(ZelReal_snap(-1e300, 0, 1), -2147483648.0);
    EXPECT_DOUBLE_EQ(ZelReal_snap(NAN, 3, 1), 3);
    // A zero step returns the value unchanged.
    EXPECT_DOUBLE_EQ(ZelReal_snap(5, 0, 0), 5);

    // Control points 0, 1, 2, 3 lie on a line, so the curve is linear and t = 0.5 gives 1.5.
    EXPECT_DOUBLE_EQ(ZelReal_bezier3(0, 1, 2, 3, 0), 0);
    EXPECT_DOUBLE_EQ(ZelReal_bezier3(0, 1, 2, 3, 1), 3);
    EXPECT_DOUBLE_EQ(ZelReal_bezier3(0, 1, 2, 3, 0.5), 1.5);
}

// Bounds are inclusive and may be reversed. Two states seeded alike must give identical draws.
TEST(ZelReal, RandomStaysWithinBounds) {
    for (int i = 0; i < 1000; ++i) {
        double r = ZelReal_random(-2, 3);
        ASSERT_GE(r, -2);
        ASSERT_LE(r, 3);
        double s = ZelReal_random(3, -2);
        ASSERT_GE(s, -2);
        ASSERT_LE(s, 3);
    }
    unsigned short a[3], b[3];
    ZelInteger_setRandomState(a, 42);
    ZelInteger_setRandomState(b, 42);
    for (int i = 0; i < 100; ++i) {
        double r = ZelReal_randomWithState(a, 10, 20);
        ASSERT_EQ(r, ZelReal_randomWithState(b, 10, 20));
        ASSERT_GE(r, 10);
        ASSERT_LE(r, 20);
    }
}

// The module's metadata string must match exactly, down to spacing and key order.
TEST(ZelReal, ModuleDetails) {
    EXPECT_STREQ(ZelReal__moduleDetails,
                 "{ \"title\" : \"Real\", \"description\" : \"A floating-point number.\", \"keywords\" : [ \"double\", "
                 "\"float\", \"number\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelReal\", "
                 "\"ZelInteger\", \"ZelText\" ] }");
}

} // namespace
