/*
 * Tests Perlin and simplex gradient noise over one to four dimensions against exact golden values.
 * It also checks that Perlin noise is zero on integer lattice points, that values meet across cell
 * boundaries, stay roughly within -1..1 and repeat every 256 cells, and that non-finite or huge
 * inputs stay defined. Other checks show how point-valued outputs are built from scalar noises at
 * shifted inputs, and how the enum choosing between the two algorithms reads and writes JSON and
 * lists its allowed values. The noise helper routes each kind and dimension count to the matching
 * scalar function, so one position table serves every case.
 */
#include "type/ZelGradientNoise.h"
#include "type/ZelGradientNoiseCommon.h"
#include "type/list/ZelList_ZelGradientNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// A test-local selector, separate from the library's own enum values.
enum class Kind { perlin, simplex };

/// The scalar noise of a kind at a position given with as many components as `dimensions` uses.
double noise(Kind kind, int dimensions, const double *c) {
    // Any count other than 1, 2 or 3 falls to the four-dimensional case. Only the one-dimensional
    // call takes a double; points narrow each coordinate to float, which is why the 2D to 4D
    // goldens are written as float-representable values such as 0.30000001192092896.
    bool perlin = kind == Kind::perlin;
    switch (dimensions) {
    case 1:
        return perlin ? ZelGradientNoise_perlin_ZelReal_ZelReal(c[0]) : ZelGradientNoise_simplex_ZelReal_ZelReal(c[0]);
    case 2: {
        ZelPoint2d p{float(c[0]), float(c[1])};
        return perlin ? ZelGradientNoise_perlin_ZelPoint2d_ZelReal(p) : ZelGradientNoise_simplex_ZelPoint2d_ZelReal(p);
    }
    case 3: {
        ZelPoint3d p{float(c[0]), float(c[1]), float(c[2])};
        return perlin ? ZelGradientNoise_perlin_ZelPoint3d_ZelReal(p) : ZelGradientNoise_simplex_ZelPoint3d_ZelReal(p);
    }
    default: {
        ZelPoint4d p{float(c[0]), float(c[1]), float(c[2]), float(c[3])};
        return perlin ? ZelGradientNoise_perlin_ZelPoint4d_ZelReal(p) : ZelGradientNoise_simplex_ZelPoint4d_ZelReal(p);
    }
    }
}

// One expected value; unused position components are 0.
struct Golden {
    Kind kind;
    int dimensions;
    double position[4];
    double value;
};

// Values of an independent transcription of the algorithms (single-precision steps emulated exactly); the
// results must match bit for bit, since the noise is part of every composition's look.
const Golden goldens[] = {
    {Kind::perlin, 1, {0.3, 0, 0, 0}, -0.102774},
    {Kind::simplex, 1, {0.3, 0, 0, 0}, 0.6313849088643311},
    {Kind::perlin, 1, {1.7, 0, 0, 0}, -0.022763999999999784},
    {Kind::simplex, 1, {1.7, 0, 0, 0}, 0.1812284484593638},
    {Kind::perlin, 1, {-2.25, 0, 0, 0}, 0.4288330078125},
    {Kind::simplex, 1, {-2.25, 0, 0, 0}, 0.3162890138704597},
    {Kind::perlin, 1, {10.5, 0, 0, 0}, -0.25},
    {Kind::simplex, 1, {10.5, 0, 0, 0}, -0.31245118036167696},
    {Kind::perlin, 1, {123.456, 0, 0, 0}, 0.4264208359615377},
    {Kind::simplex, 1, {123.456, 0, 0, 0}, 0.8130584759442613},
    {Kind::perlin, 1, {-0.001, 0, 0, 0}, -0.0004999900199856855},
    {Kind::simplex, 1, {-0.001, 0, 0, 0}, -0.0031599872464789566},
    {Kind::perlin, 2, {0.30000001192092896, 0.699999988079071, 0, 0}, -0.11415600909590728},
    {Kind::simplex, 2, {0.30000001192092896, 0.699999988079071, 0, 0}, -0.16271148664149493},
    {Kind::perlin, 2, {1.5, -2.25, 0, 0}, -0.586181640625},
    {Kind::simplex, 2, {1.5, -2.25, 0, 0}, 0.48744573521360546},
    {Kind::perlin, 2, {-7.125, 3.5, 0, 0}, -0.24498367309570312},
    {Kind::simplex, 2, {-7.125, 3.5, 0, 0}, 0.7971176116638353},
    {Kind::perlin, 2, {100.25, 0.125, 0, 0}, -0.12386105954647064},
    {Kind::simplex, 2, {100.25, 0.125, 0, 0}, 0.6019100091637812},
    {Kind::perlin, 3, {0.30000001192092896, 0.699999988079071, 1.100000023841858, 0}, -0.3435288380431211},
    {Kind::simplex, 3, {0.30000001192092896, 0.699999988079071, 1.100000023841858, 0}, 0.001689513053836669},
    {Kind::perlin, 3, {1.5, -2.25, 0.5, 0}, -0.2069091796875},
    {Kind::simplex, 3, {1.5, -2.25, 0.5, 0}, 0.2892149848080562},
    {Kind::perlin, 3, {3.25, 42.5, 7.125, 0}, 0.23418846726417542},
    {Kind::perlin, 3, {-7.125, 3.5, 9.75, 0}, -0.1778649315237999},
    {Kind::simplex, 3, {-7.125, 3.5, 9.75, 0}, -0.17953120234374698},
    {Kind::perlin, 4, {0.30000001192092896, 0.699999988079071, 1.100000023841858, 1.899999976158142},
     -0.03163507729824655},
    {Kind::simplex, 4, {0.30000001192092896, 0.699999988079071, 1.100000023841858, 1.899999976158142},
     -0.013532613404095173},
    {Kind::perlin, 4, {1.5, -2.25, 0.5, -0.75}, -0.0783851146697998},
    {Kind::simplex, 4, {1.5, -2.25, 0.5, -0.75}, -0.22701165080070496},
    {Kind::perlin, 4, {-7.125, 3.5, 9.75, 2.5}, -0.25407253578305244},
    {Kind::simplex, 4, {-7.125, 3.5, 9.75, 2.5}, 0.25469279289245605},
};

// An exact comparison: any change in rounding or step order breaks these cases.
TEST(ZelGradientNoise, GoldenValuesMatchExactly) {
    for (const Golden &g : goldens) {
        // The trace names the kind, the dimension count and the first coordinate only.
        SCOPED_TRACE(std::string(g.kind == Kind::perlin ? "perlin " : "simplex ") + std::to_string(g.dimensions) +
                     "D at " + std::to_string(g.position[0]));
        EXPECT_EQ(noise(g.kind, g.dimensions, g.position), g.value);
    }
}

// For every sample, two-dimensional Perlin noise must equal the three-dimensional noise at z = 0
// exactly.
TEST(ZelGradientNoise, TwoDimensionalPerlinIsThreeDimensionalAtZeroZ) {
    for (double x : {0.3, 1.75, -4.5, 77.125})
        for (double y : {0.6, -2.25, 13.5}) {
            ZelPoint2d p2{float(x), float(y)};
            ZelPoint3d p3{float(x), float(y), 0.f};
            EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint2d_ZelReal(p2), ZelGradientNoise_perlin_ZelPoint3d_ZelReal(p3));
        }
}

// Perlin noise must be exactly 0 on integer lattice points in every dimension, here including
// negatives and points beyond 256. Simplex noise is checked at integers only in one dimension.
TEST(ZelGradientNoise, ZeroAtIntegers) {
    for (int i = -300; i <= 300; i += 7) {
        double c[4] = {double(i), double(i + 3), double(-i), double(i * 2 + 1)};
        for (int d = 1; d <= 4; ++d)
            EXPECT_EQ(noise(Kind::perlin, d, c), 0.0) << d << "D at " << i;
        EXPECT_EQ(ZelGradientNoise_simplex_ZelReal_ZelReal(i), 0.0) << i;
    }
}

TEST(ZelGradientNoise, ContinuousAcrossCellBoundaries) {
    // Approach each cell boundary from both sides in every dimension (including the y boundary of the 4D noise)
    // and on both kinds; the values on either side must meet.
    const double epsilon = 1e-6;
    // Each axis gets its own offset (0.37, 1.61, 2.29, 3.83), so coordinates off the tested axis
    // sit at different cell fractions. The boundaries include 255 and 256, around the repeat.
    const double base[4] = {0.37, 0.61, 0.29, 0.83};
    for (Kind kind : {Kind::perlin, Kind::simplex})
        for (int d = 1; d <= 4; ++d)
            for (int axis = 0; axis < d; ++axis)
                for (int boundary : {-3, 0, 1, 5, 255, 256}) {
                    double below[4], above[4];
                    for (int i = 0; i < 4; ++i)
                        below[i] = above[i] = base[i] + i;
                    // Single-precision inputs cannot come as close to the boundary as doubles; stay on values they
                    // hold.
                    double step = d == 1 ? epsilon : 1.0 / 65536;
                    below[axis] = boundary - step;
                    above[axis] = boundary + step;
                    double a = noise(kind, d, below), b = noise(kind, d, above);
                    // The float paths step farther from the boundary, so they allow a wider gap
                    // between the two sides.
                    EXPECT_NEAR(a, b, d == 1 ? 1e-4 : 5e-3)
                        << (kind == Kind::perlin ? "perlin " : "simplex ") << d << "D axis " << axis << " at "
                        << boundary;
                }
}

// The sample walks 2000 points along a line with a different slope on each axis and bounds every
// result by 1.05.
TEST(ZelGradientNoise, RangeStaysAboutWithinOne) {
    // The scaling constants keep the noise about within -1..1; simplex noise may overshoot by a few hundredths.
    for (int i = 0; i < 2000; ++i) {
        double c[4] = {i * 0.0137 - 9, i * 0.0291 + 3, i * -0.017, i * 0.0073 + 0.5};
        for (Kind kind : {Kind::perlin, Kind::simplex})
            for (int d = 1; d <= 4; ++d) {
                double v = noise(kind, d, c);
                EXPECT_LE(std::fabs(v), 1.05) << d << " " << i;
            }
    }
}

// Point outputs reuse the scalar noise at shifted inputs: from a real, the 2D output samples x and
// x + 1, the 3D output x - 1, x and x + 1, and the 4D w component x + 2. From a 3D point, the 2D
// second component samples the negated point. From 4D, the x and z components sample the point
// shifted by -1 and +1 on every axis. From 2D, the 4D w component samples q + (2, 2). Components
// are floats, so each scalar is narrowed before comparing.
TEST(ZelGradientNoise, PointOutputsAreMadeOfScalarNoises) {
    double x = 2.7;
    ZelPoint2d r2 = ZelGradientNoise_perlin_ZelReal_ZelPoint2d(x);
    EXPECT_EQ(r2.x, float(ZelGradientNoise_perlin_ZelReal_ZelReal(x)));
    EXPECT_EQ(r2.y, float(ZelGradientNoise_perlin_ZelReal_ZelReal(x + 1)));
    ZelPoint3d r3 = ZelGradientNoise_simplex_ZelReal_ZelPoint3d(x);
    EXPECT_EQ(r3.x, float(ZelGradientNoise_simplex_ZelReal_ZelReal(x - 1)));
    EXPECT_EQ(r3.y, float(ZelGradientNoise_simplex_ZelReal_ZelReal(x)));
    EXPECT_EQ(r3.z, float(ZelGradientNoise_simplex_ZelReal_ZelReal(x + 1)));
    ZelPoint4d r4 = ZelGradientNoise_perlin_ZelReal_ZelPoint4d(x);
    EXPECT_EQ(r4.w, float(ZelGradientNoise_perlin_ZelReal_ZelReal(x + 2)));

    ZelPoint3d p{0.4f, 1.3f, -2.2f};
    ZelPoint2d s2 = ZelGradientNoise_simplex_ZelPoint3d_ZelPoint2d(p);
    EXPECT_EQ(s2.x, float(ZelGradientNoise_simplex_ZelPoint3d_ZelReal(p)));
    EXPECT_EQ(s2.y, float(ZelGradientNoise_simplex_ZelPoint3d_ZelReal(ZelPoint3d{-0.4f, -1.3f, 2.2f})));
    ZelPoint4d p4{0.4f, 1.3f, -2.2f, 5.5f};
    ZelPoint3d s3 = ZelGradientNoise_perlin_ZelPoint4d_ZelPoint3d(p4);
    EXPECT_EQ(s3.x, float(ZelGradientNoise_perlin_ZelPoint4d_ZelReal(
                        ZelPoint4d{0.4f - 1, 1.3f - 1, -2.2f - 1, 5.5f - 1})));
    EXPECT_EQ(s3.z, float(ZelGradientNoise_perlin_ZelPoint4d_ZelReal(
                        ZelPoint4d{0.4f + 1, 1.3f + 1, -2.2f + 1, 5.5f + 1})));
    ZelPoint2d q{0.25f, -0.75f};
    ZelPoint4d s4 = ZelGradientNoise_simplex_ZelPoint2d_ZelPoint4d(q);
    EXPECT_EQ(s4.w, float(ZelGradientNoise_simplex_ZelPoint2d_ZelReal(ZelPoint2d{2.25f, 1.25f})));
}

// In three dimensions, shifting x by +256 and z by -256 must give the identical value. In one
// dimension, only near-equality to 1e-12 is required.
TEST(ZelGradientNoise, CellsRepeatEvery256) {
    for (double x : {0.3, 1.9, 17.45})
        EXPECT_NEAR(ZelGradientNoise_perlin_ZelReal_ZelReal(x), ZelGradientNoise_perlin_ZelReal_ZelReal(x + 256), 1e-12);
    ZelPoint3d a{0.5f, 0.25f, 0.75f}, b{256.5f, 0.25f, -255.25f};
    EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint3d_ZelReal(a), ZelGradientNoise_perlin_ZelPoint3d_ZelReal(b));
}

// Each non-finite or huge value fills x, y and w, with z held at 0.5.
TEST(ZelGradientNoise, NonFiniteAndHugeInputsAreDefined) {
    // Cell indices of NaN and of coordinates beyond the 32-bit range come from a defined conversion (this test runs
    // under the undefined-behaviour sanitizer too). The values carry no meaning; they must not crash.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : {nan, inf, -inf, 1e10, -1e10, 3e38, -3e38, 9.3e18}) {
        double c[4] = {v, v, 0.5, v};
        for (Kind kind : {Kind::perlin, Kind::simplex})
            for (int d = 1; d <= 4; ++d)
                (void)noise(kind, d, c);
    }
    // Finite values beyond the 32-bit range still give finite noise.
    double far[4] = {1e10 + 0.5, -3e9 - 0.25, 5e9, 0.5};
    for (Kind kind : {Kind::perlin, Kind::simplex})
        for (int d = 1; d <= 3; ++d)
            EXPECT_TRUE(std::isfinite(noise(kind, d, far))) << d;
}

// One read case: JSON text and the enum value it should give.
struct EnumCase {
    const char *json;
    ZelGradientNoise value;
};

// Both names of each algorithm are accepted, and matching is case-sensitive, so "Simplex" gives 0.
// Numbers, null, objects and malformed text also give 0. Writing always uses the rectangular and
// triangular names. Values outside 0 and 1 give an empty quoted string and an empty summary, and
// the returned text is freed.
TEST(ZelGradientNoiseType, Json) {
    const EnumCase reads[] = {{"\"rectangular\"", 0}, {"\"perlin\"", 0}, {"\"triangular\"", 1}, {"\"simplex\"", 1},
                              {"\"Simplex\"", 0},     {"1", 0},          {"null", 0},         {"{}", 0},
                              {"not json", 0}};
    for (const EnumCase &c : reads)
        EXPECT_EQ(ZelGradientNoise_makeFromString(c.json), c.value) << c.json;

    const struct {
        ZelGradientNoise value;
        const char *json;
        const char *summary;
    } writes[] = {{0, "\"rectangular\"", "Rectangular (Perlin)"},
                  {1, "\"triangular\"", "Triangular (Simplex)"},
                  {2, "\"\"", ""},
                  {-1, "\"\"", ""}};
    for (const auto &w : writes) {
        char *json = ZelGradientNoise_getString(w.value);
        char *summary = ZelGradientNoise_getSummary(w.value);
        EXPECT_STREQ(json, w.json);
        EXPECT_STREQ(summary, w.summary);
        free(json);
        free(summary);
    }
}

// The allowed-values list has two entries, read at positions 1 and 2 because list positions start
// at 1.
TEST(ZelGradientNoiseType, AllowedValues) {
    ZelList_ZelGradientNoise list = ZelGradientNoise_getAllowedValues();
    ZelList_ZelGradientNoise_retain(list);
    ASSERT_EQ(ZelListGetCount_ZelGradientNoise(list), 2u);
    EXPECT_EQ(ZelListGetValue_ZelGradientNoise(list, 1), 0);
    EXPECT_EQ(ZelListGetValue_ZelGradientNoise(list, 2), 1);
    ZelList_ZelGradientNoise_release(list);
}

} // namespace
