/*
 * Tests for the conversion nodes, each called through its stateless __nodeEvent function with
 * inputs and an out-pointer, checking what it writes. Most tests run a table of input and expected
 * pairs, so an edge case is one more row. Outputs are preset to a value no case expects, so a node
 * that skips writing fails. Lists returned by nodes are retained while read and released at the
 * end.
 */
#include "node/zel.list/zel.list.make.1.h"
#include "node/zel.math/zel.math.round.h"
#include "node/zel.noise/zel.noise.gradient.h"
#include "node/zel.point/zel.point.length.ZelPoint2d.h"
#include "node/zel.transform/zel.transform.make.2d.h"
#include "node/zel.type/zel.type.point2d.real.y.h"
#include "node/zel.type/zel.type.real.enum.ZelAnchor.h"
#include "node/zel.type/zel.type.real.point2d.x.h"
#include "platform/heap/ZelHeap.h"
#include "type/list/ZelList_ZelAnchor.h"
#include "type/list/ZelList_ZelReal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Halves go away from zero (2.5 gives 3, -2.5 gives -3), NaN gives 0, and magnitudes beyond the
// 64-bit range, including infinity, clamp to INT64_MAX or INT64_MIN.
TEST(RoundNode, HalvesAwayFromZeroAndDefinedEdges) {
    const struct {
        ZelReal in;
        ZelInteger out;
    } cases[] = {{2.5, 3},
                 {-2.5, -3},
                 {2.4, 2},
                 {NAN, 0},
                 {1e300, INT64_MAX},
                 {-1e300, INT64_MIN},
                 {std::numeric_limits<double>::infinity(), INT64_MAX}};
    for (const auto &c : cases) {
        // Seven is not an expected result, so an unwritten output fails.
        ZelInteger out = 7;
        zel_math_round__nodeEvent(c.in, &out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// The input picks one of nine anchors by ninths of [0, 1], using 1-based list positions: 0 gives
// 1, 1/9 gives 2, 0.5 gives 5, and 1 or more gives 9. Negative inputs and NaN give the first
// anchor.
TEST(RealToAnchorNode, PicksByNinths) {
    ZelList_ZelAnchor allowed = ZelAnchor_getAllowedValues();
    // Retained so the allowed list stays alive through the loop; released after it.
    ZelRetain(allowed);
    const struct {
        ZelReal in;
        uint64_t position;
    } cases[] = {{0, 1}, {1.0 / 9, 2}, {0.5, 5}, {1, 9}, {7, 9}, {-3, 1}, {NAN, 1}};
    for (const auto &c : cases) {
        ZelAnchor out = -1;
        zel_type_real_enum_ZelAnchor__nodeEvent(c.in, &out);
        EXPECT_EQ(out, ZelListGetValue_ZelAnchor(allowed, c.position)) << c.in;
    }
    ZelRelease(allowed);
}

TEST(ConversionNodes, PointsLengthsAndTransforms) {
    ZelPoint2d p{};
    // The point holds floats, so 0.1 comes back as 0.1f and y stays zero.
    zel_type_real_point2d_x__nodeEvent(0.1, &p);
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_EQ(p.y, 0);
    ZelReal y = 0;
    zel_type_point2d_real_y__nodeEvent(ZelPoint2d{1, 0.1f}, &y);
    // The float 0.1f widens to double, so the exact comparison is against the widened value, not
    // 0.1.
    EXPECT_EQ(y, static_cast<double>(0.1f));
    ZelReal length = 0;
    zel_point_length_ZelPoint2d__nodeEvent(ZelPoint2d{3, 4}, &length);
    EXPECT_EQ(length, 5);
    ZelTransform2d t{};
    // Rotation is given in degrees and stored in radians: 180 gives pi and 90 gives pi/2.
    zel_transform_make_2d__nodeEvent(ZelPoint2d{1, 2}, 180, ZelPoint2d{1, 1}, &t);
    EXPECT_EQ(t.rotation, 3.141592653589793);
    zel_transform_make_2d__nodeEvent(ZelPoint2d{1, 2}, 90, ZelPoint2d{1, 1}, &t);
    EXPECT_EQ(t.rotation, 3.141592653589793 / 2);
}

// Noise is mapped from the lower to the upper bound. At an integer input it is 0, so bounds -1 and
// 7 give their midpoint 3. Swapping the bounds mirrors the value, so the two results for [0, 1]
// sum to 1.
TEST(NoiseNode, MapsOntoTheRange) {
    for (ZelGradientNoise kind : {ZelGradientNoise_Perlin, ZelGradientNoise_Simplex}) {
        ZelReal v = 0;
        zel_noise_gradient_ZelReal_ZelReal__nodeEvent(3, kind, -1, 7, &v);
        EXPECT_NEAR(v, 3, 1e-9) << "noise at an integer is 0: the middle of the range";
        zel_noise_gradient_ZelReal_ZelReal__nodeEvent(3.3, kind, 2, 2, &v);
        EXPECT_EQ(v, 2) << "equal bounds give a constant";
        ZelReal forward = 0, inverted = 0;
        zel_noise_gradient_ZelReal_ZelReal__nodeEvent(3.3, kind, 0, 1, &forward);
        zel_noise_gradient_ZelReal_ZelReal__nodeEvent(3.3, kind, 1, 0, &inverted);
        EXPECT_NEAR(forward + inverted, 1, 1e-9) << "swapped bounds invert the noise";
        ZelPoint2d p{};
        // The point variant maps each axis separately. At integer input 5, x lies midway between
        // -1 and -40 (-20.5), and y lies midway between -1 and 40 (19.5).
        zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(5, kind, ZelPoint2d{-1, -1}, ZelPoint2d{-40, 40}, &p);
        EXPECT_NEAR(p.x, -20.5, 1e-4);
        EXPECT_NEAR(p.y, 19.5, 1e-4);
    }
}

// Each call must return a distinct one-element list, and the event output stays false. Each list
// is retained right after its call and read at 1-based position 1.
TEST(ListMakerNode, EachExecutionMakesANewList) {
    ZelList_ZelReal first = nullptr, second = nullptr;
    bool event = false;
    zel_list_make_1_ZelReal__nodeEvent(1.5, true, &first, &event);
    ZelRetain(first);
    zel_list_make_1_ZelReal__nodeEvent(2.5, true, &second, &event);
    ZelRetain(second);
    EXPECT_FALSE(event);
    ASSERT_NE(first, second);
    EXPECT_EQ(ZelListGetCount_ZelReal(first), 1u);
    EXPECT_EQ(ZelListGetValue_ZelReal(first, 1), 1.5);
    EXPECT_EQ(ZelListGetValue_ZelReal(second, 1), 2.5);
    ZelRelease(first);
    ZelRelease(second);
}

} // namespace
