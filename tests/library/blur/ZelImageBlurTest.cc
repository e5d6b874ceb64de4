// Image blur: the kernels' weights, and read-back of small blurred images against the same sums done on the CPU.
#include "library/ZelImageBlur.h"
#include "library/ZelImageBlur_internal.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <functional>

using namespace zeltest;

namespace {

// --- Weights ---

struct WeightsCase {
    ZelImageBlur_Shape shape;
    double radius;
    // The number of weights in the kernel. Index 0 is the centre tap and is shared by both sides,
    // since blurPass reads w[|k|].
    size_t count;
    std::vector<double> leading; ///< the first weights
};

// Gaussian weights sum to 1 over both sides: 0.59534 + 2·(0.19612 + 0.00619 + 0.00002) = 1.0. Box,
// disc and linear weights start at 1. Box radius 2.5 adds a fourth tap weighted by the fraction
// 0.5, while box radius 2 stops at three taps. Linear falls by 1/3.8 per tap.
TEST(ZelImageBlurWeights, EachShape) {
    const WeightsCase cases[] = {
        {ZelImageBlur_Shape_Gaussian, 1, 4, {0.59534, 0.19612, 0.00619, 0.00002}},
        {ZelImageBlur_Shape_Gaussian, 2, 6, {0.32308, 0.23281, 0.08704}},
        {ZelImageBlur_Shape_Box, 2.5, 4, {1, 1, 1, 0.5}},
        {ZelImageBlur_Shape_Box, 2, 3, {1, 1, 1}},
        {ZelImageBlur_Shape_Disc, 0.25, 2, {1, 0.25}},
        {ZelImageBlur_Shape_Linear, 2, 4, {1, 1 - 1 / 3.8, 1 - 2 / 3.8, 1 - 3 / 3.8}},
    };
    for (const WeightsCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " radius " << c.radius);
        std::vector<float> weights = ZelImageBlur_calculateWeightValues(c.shape, c.radius);
        ASSERT_EQ(weights.size(), c.count);
        // Only the listed leading weights are checked. The 0.000006 tolerance covers float weights
        // measured against five-decimal expectations.
        for (size_t i = 0; i < c.leading.size(); ++i)
            EXPECT_NEAR(weights[i], c.leading[i], 0.000006) << "weight " << i;
    }
}

TEST(ZelImageBlurWeights, TheKernelNeverExceedsItsLimit) {
    // A radius of 100000 would need far more taps, so the kernel is capped at 16384 weights.
    EXPECT_EQ(ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Box, 100000).size(), 16384u);
    EXPECT_EQ(ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Linear, 100000).size(), 16384u);
    // Nothing sensible to weigh.
    EXPECT_TRUE(ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Linear, -5).empty());
    // NaN only has to give at most one weight, so either an empty kernel or a lone centre tap
    // passes.
    EXPECT_TRUE(ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Gaussian, NAN).size() <= 1);
}

// The Gaussian weights for radius 2 also come as a 6×1 single-channel float image, one weight per
// texel, with the centre first.
TEST(ZelImageBlurWeights, AsAOneRowFloatImage) {
    ZelImage weights = ZelImageBlur_calculateWeights(ZelImageBlur_Shape_Gaussian, 2);
    ASSERT_NE(weights, nullptr);
    ZelRetain(weights);
    EXPECT_EQ(weights->pixelsWide, 6u);
    EXPECT_EQ(weights->pixelsHigh, 1u);
    EXPECT_EQ(weights->glInternalFormat, static_cast<GLuint>(GL_LUMINANCE32F_ARB));
    // Read back as BGRA floats, a luminance texel's value shows in red.
    const auto *read = reinterpret_cast<const float *>(ZelImage_getBuffer(weights, GL_RGBA32F_ARB));
    ASSERT_NE(read, nullptr);
    // Each texel reads back as four floats, so texel i's red is read[4·i + 2]. Texel 0 holds the
    // centre weight and texel 2 the third weight.
    EXPECT_NEAR(read[2], 0.32308, 0.000006);
    EXPECT_NEAR(read[4 * 2 + 2], 0.08704, 0.000006);
    ZelRelease(weights);
}

// --- Blurs on the CPU ---

using Lookup = std::function<Pixel(const Picture &, long, long)>;
// Edge handling for the CPU blurs: clampToEdge repeats the edge pixels, and repeat wraps
// coordinates around to the other side.
const Lookup clampToEdge = [](const Picture &p, long x, long y) { return p.clamped(x, y); };
const Lookup repeat = [](const Picture &p, long x, long y) {
    long w = static_cast<long>(p.wide), h = static_cast<long>(p.high);
    // Adding w before the second % keeps negative coordinates in range: for x = −1 and w = 5, ((−1
    // % 5) + 5) % 5 = 4.
    return p.at(static_cast<unsigned long>(((x % w) + w) % w), static_cast<unsigned long>(((y % h) + h) % h));
};

// One pass along (dx, dy): taps at −(n−1) … n−1 (or, `backwardsOnly`, at 0 … −(n−1)).
Picture blurPass(const Picture &in, const std::vector<float> &w, long dx, long dy, const Lookup &lookup,
                 bool backwardsOnly = false) {
    Picture out(in.wide, in.high);
    long n = static_cast<long>(w.size());
    for (unsigned long y = 0; y < in.high; ++y)
        for (unsigned long x = 0; x < in.wide; ++x) {
            // Each output pixel is the weighted sum of its taps divided by the total weight, so
            // box and linear kernels, whose weights start at 1, still average. For example, box
            // weights {1,1,1} give five taps and a divisor of 5.
            Pixel sum{};
            double total = 0;
            for (long k = backwardsOnly ? -(n - 1) : -(n - 1); k <= (backwardsOnly ? 0 : n - 1); ++k) {
                // Tap k uses weight |k|, which mirrors the kernel. With backwardsOnly only k ≤ 0
                // is summed, and the divisor is that half's total.
                double weight = w[static_cast<size_t>(std::labs(k))];
                sum = sum + weight * lookup(in, static_cast<long>(x) + k * dx, static_cast<long>(y) + k * dy);
                total += weight;
            }
            out.at(x, y) = (1 / total) * sum;
        }
    return out;
}

// The two passes, the first stored in an 8-bit texture.
Picture separableBlur(const Picture &in, const std::vector<float> &w, const Lookup &lookup) {
    // Rounding between the passes models the first pass being stored in an 8-bit texture. The GPU
    // result is then compared with this at a tolerance of 2.
    return blurPass(blurPass(in, w, 1, 0, lookup).rounded(), w, 0, 1, lookup);
}

// The two passes over an output grown by n − 1 on every side; beyond the input the first pass reads transparency.
Picture expandedBlur(const Picture &in, const std::vector<float> &w) {
    // With n weights the kernel reaches n−1 pixels each way, so the picture grows by that much on
    // every side. A 5×4 input with four Gaussian weights at radius 1 becomes 11×10.
    long inset = static_cast<long>(w.size()) - 1;
    Picture grown(in.wide + 2 * inset, in.high + 2 * inset);
    for (unsigned long y = 0; y < grown.high; ++y)
        for (unsigned long x = 0; x < grown.wide; ++x) {
            long ix = static_cast<long>(x) - inset, iy = static_cast<long>(y) - inset;
            if (ix >= 0 && iy >= 0 && ix < static_cast<long>(in.wide) && iy < static_cast<long>(in.high))
                grown.at(x, y) = in.at(static_cast<unsigned long>(ix), static_cast<unsigned long>(iy));
        }
    const Lookup transparentOutside = [](const Picture &p, long x, long y) {
        if (x < 0 || y < 0 || x >= static_cast<long>(p.wide) || y >= static_cast<long>(p.high))
            return Pixel{};
        return p.at(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    };
    // The first pass reads transparency beyond the grown picture, while the second clamps to its
    // edges.
    return blurPass(blurPass(grown, w, 1, 0, transparentOutside).rounded(), w, 0, 1, clampToEdge);
}

// Every texel within the disc, its rim fading over one pixel.
Picture discBlur(const Picture &in, double r) {
    Picture out(in.wide, in.high);
    // p = ceil(r) bounds a square of taps. For r = 1.5 that is −2 … 2 each way, giving 25 taps.
    long p = static_cast<long>(std::ceil(r));
    auto smoothstep = [](double e0, double e1, double x) {
        double t = std::clamp((x - e0) / (e1 - e0), 0., 1.);
        return t * t * (3 - 2 * t);
    };
    for (unsigned long y = 0; y < in.high; ++y)
        for (unsigned long x = 0; x < in.wide; ++x) {
            Pixel sum{};
            double total = 0;
            for (long j = -p; j <= p; ++j)
                for (long i = -p; i <= p; ++i) {
                    // The weight is 1 within r − 0.5, 0 beyond r + 0.5, and smooth in between. For
                    // r = 1, a tap at distance 1 has t = 0.5, smoothstep 0.5, and weight 0.5.
                    double f = 1 - smoothstep(r - 0.5, r + 0.5, std::hypot(i, j));
                    sum = sum + f * in.clamped(static_cast<long>(x) + i, static_cast<long>(y) + j);
                    total += f;
                }
            // Dividing by the total normalises the disc just as blurPass normalises its passes.
            out.at(x, y) = (1 / total) * sum;
        }
    return out;
}

class ZelImageBlurReadBack : public testing::Test {
protected:
    // Each test gets its own retained blur object, which TearDown releases.
    void SetUp() override {
        blur = ZelImageBlur_make();
        ASSERT_NE(blur, nullptr);
        ZelRetain(blur);
    }
    void TearDown() override { ZelRelease(blur); }
    ZelImageBlur blur = nullptr;
};

struct SeparableCase {
    ZelImageBlur_Shape shape;
    double radius;
    bool opaque;
};

// Each shape and radius is checked against the two-pass CPU blur, using the same weights the
// library reports. Opaque and translucent patterns alternate, with a tolerance of 2 per channel.
TEST_F(ZelImageBlurReadBack, EachSeparableShapeMatchesTheCpu) {
    const SeparableCase cases[] = {
        {ZelImageBlur_Shape_Gaussian, 1, true}, {ZelImageBlur_Shape_Gaussian, 2, false},
        {ZelImageBlur_Shape_Linear, 1, true},   {ZelImageBlur_Shape_Linear, 1.5, false},
        {ZelImageBlur_Shape_Box, 1, true},      {ZelImageBlur_Shape_Box, 1.5, false},
    };
    Picture opaque = makePattern(7, 5, true), translucent = makePattern(6, 7, false);
    ZelImage opaqueImage = makeImage(opaque), translucentImage = makeImage(translucent);
    for (const SeparableCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " radius " << c.radius);
        ZelImage blurred =
            ZelImageBlur_blur(blur, c.opaque ? opaqueImage : translucentImage, nullptr, c.shape, c.radius, false, 1);
        ASSERT_NE(blurred, nullptr);
        ZelRetain(blurred);
        // The reference uses the library's own weights, so this test checks the passes rather than
        // the kernel values, which EachShape covers.
        std::vector<float> w = ZelImageBlur_calculateWeightValues(c.shape, c.radius);
        EXPECT_TRUE(
            picturesMatch(readBack(blurred), separableBlur(c.opaque ? opaque : translucent, w, clampToEdge), 2));
        ZelRelease(blurred);
    }
    ZelRelease(opaqueImage);
    ZelRelease(translucentImage);
}

// The disc is compared with discBlur's direct 2-D sum, since the disc kernel is not split into
// passes.
TEST_F(ZelImageBlurReadBack, TheDiscMatchesTheCpu) {
    const double radii[] = {1, 1.5, 2.2};
    Picture input = makePattern(6, 5, false);
    ZelImage image = makeImage(input);
    for (double r : radii) {
        SCOPED_TRACE(testing::Message() << "radius " << r);
        ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Disc, r, false, 1);
        ASSERT_NE(blurred, nullptr);
        ZelRetain(blurred);
        EXPECT_TRUE(picturesMatch(readBack(blurred), discBlur(input, r), 2));
        ZelRelease(blurred);
    }
    ZelRelease(image);
}

TEST_F(ZelImageBlurReadBack, ExpandedBoundsGrowAndFadeOut) {
    Picture input = makePattern(5, 4, true);
    ZelImage image = makeImage(input);
    ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, 1, true, 1);
    ASSERT_NE(blurred, nullptr);
    ZelRetain(blurred);
    // Radius 1 gives four Gaussian weights, so three pixels are added on each side: 5 + 6 = 11 and
    // 4 + 6 = 10.
    EXPECT_EQ(blurred->pixelsWide, 11u);
    EXPECT_EQ(blurred->pixelsHigh, 10u);
    Picture expected = expandedBlur(input, ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Gaussian, 1));
    EXPECT_TRUE(picturesMatch(readBack(blurred), expected, 2));
    EXPECT_EQ(readBack(blurred).at(0, 0).a, 0) << "the corner lies beyond the kernel's reach";
    ZelRelease(blurred);
    ZelRelease(image);
}

TEST_F(ZelImageBlurReadBack, TheRadiusIsInPoints) {
    ZelImage image = makeImage(makePattern(100, 50, true));
    image->scaleFactor = 2;
    // 1 point at 2x is 2 pixels: 6 gaussian weights, so 5 more pixels on every side.
    ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, 1, true, 1);
    ASSERT_NE(blurred, nullptr);
    ZelRetain(blurred);
    EXPECT_EQ(blurred->pixelsWide, 110u);
    EXPECT_EQ(blurred->pixelsHigh, 60u);
    // The result keeps the input's scale factor, so the grown size in pixels is the same 5-pixel
    // margin at 2x.
    EXPECT_FLOAT_EQ(blurred->scaleFactor, 2);
    ZelRelease(blurred);
    ZelRelease(image);
}

// With the Repeat wrap mode, the result must carry Repeat too, and the CPU reference wraps both
// passes.
TEST_F(ZelImageBlurReadBack, TheWrapModeIsKeptAndUsed) {
    Picture input = makePattern(5, 4, true);
    ZelImage image = makeImage(input);
    ZelImage_setWrapMode(image, ZelImageWrapMode_Repeat);
    ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Box, 1, false, 1);
    ASSERT_NE(blurred, nullptr);
    ZelRetain(blurred);
    EXPECT_EQ(ZelImage_getWrapMode(blurred), ZelImageWrapMode_Repeat);
    // Both passes read across the edges into the opposite side.
    EXPECT_TRUE(
        picturesMatch(readBack(blurred),
                      separableBlur(input, ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Box, 1), repeat), 2));
    ZelRelease(blurred);
    ZelRelease(image);
}

TEST_F(ZelImageBlurReadBack, DirectionalBlurs) {
    Picture input = makePattern(6, 5, false);
    ZelImage image = makeImage(input);
    // Box radius 2 gives weights {1,1,1}, so the two-way blur averages five taps from −2 to 2.
    std::vector<float> w = ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Box, 2);

    // Along 0°, both ways: the first pass of the separable blur, alone.
    ZelImage horizontal =
        ZelImageBlur_blurDirectionally(blur, image, nullptr, ZelImageBlur_Shape_Box, 2, 1, 0, true, false);
    ASSERT_NE(horizontal, nullptr);
    ZelRetain(horizontal);
    EXPECT_TRUE(picturesMatch(readBack(horizontal), blurPass(input, w, 1, 0, clampToEdge), 2));
    ZelRelease(horizontal);

    // Along 90°, one way: only the rows below (the taps go against the direction).
    ZelImage vertical =
        ZelImageBlur_blurDirectionally(blur, image, nullptr, ZelImageBlur_Shape_Box, 2, 1, 90, false, false);
    ASSERT_NE(vertical, nullptr);
    ZelRetain(vertical);
    // The one-way taps land on y−2, y−1 and y, each weighted 1 and divided by 3.
    EXPECT_TRUE(picturesMatch(readBack(vertical), blurPass(input, w, 0, 1, clampToEdge, true), 2));
    ZelRelease(vertical);
    ZelRelease(image);
}

// Uniform masks are enough to check the two extremes: black must leave the input within 1, and
// white must match the full-radius blur.
TEST_F(ZelImageBlurReadBack, AMaskScalesTheBlur) {
    Picture input = makePattern(6, 5, true);
    ZelImage image = makeImage(input);
    Picture black(6, 5), white(6, 5);
    for (Pixel &p : black.pixels)
        p = {0, 0, 0, 255};
    for (Pixel &p : white.pixels)
        p = {255, 255, 255, 255};
    ZelImage blackMask = makeImage(black), whiteMask = makeImage(white);

    ZelImage none = ZelImageBlur_blur(blur, image, blackMask, ZelImageBlur_Shape_Gaussian, 2, false, 1);
    ASSERT_NE(none, nullptr);
    ZelRetain(none);
    EXPECT_TRUE(picturesMatch(readBack(none), input, 1)) << "a black mask leaves every pixel as it was";
    ZelImage full = ZelImageBlur_blur(blur, image, whiteMask, ZelImageBlur_Shape_Gaussian, 2, false, 1);
    ASSERT_NE(full, nullptr);
    ZelRetain(full);
    EXPECT_TRUE(picturesMatch(
        readBack(full),
        separableBlur(input, ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Gaussian, 2), clampToEdge), 2))
        << "a white mask blurs by the full radius";
    // The disc shape honours the black mask as well.
    ZelImage disc = ZelImageBlur_blur(blur, image, blackMask, ZelImageBlur_Shape_Disc, 2, false, 1);
    ASSERT_NE(disc, nullptr);
    ZelRetain(disc);
    EXPECT_TRUE(picturesMatch(readBack(disc), input, 1));
    ZelRelease(disc);
    ZelRelease(full);
    ZelRelease(none);
    ZelRelease(blackMask);
    ZelRelease(whiteMask);
    ZelRelease(image);
}

// Any blur of a uniform picture is that picture: the weights are normalised whatever the taps.
TEST_F(ZelImageBlurReadBack, AUniformPictureStaysUniform) {
    // Any normalised average of identical pixels is that pixel. The radial, rotational and
    // reduced-quality cases therefore need no CPU model of their taps.
    Picture flat(8, 6);
    for (Pixel &p : flat.pixels)
        p = {40, 90, 160, 255};
    ZelImage image = makeImage(flat);
    // An arbitrary centre, which doesn't change the expected result for a uniform picture.
    ZelPoint2d center = ZelPoint2d_make(0.2, -0.1);
    struct Case {
        const char *name;
        std::function<ZelImage()> run;
    } cases[] = {
        {"zoom both ways",
         [&] {
             return ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, center, 3, 1,
                                              ZelImageBlur_Dispersion_Linear, ZelImageBlur_Direction_Bidirectional,
                                              false);
         }},
        {"zoom forwards",
         [&] {
             return ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Box, center, 2, 1,
                                              ZelImageBlur_Dispersion_Linear, ZelImageBlur_Direction_Forward, false);
         }},
        {"rotation",
         [&] {
             return ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Linear, center, 2, 1,
                                              ZelImageBlur_Dispersion_Radial, ZelImageBlur_Direction_Backward, false);
         }},
        {"low quality",
         [&] { return ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, 3, false, 0.3); }},
        {"low quality disc",
         [&] { return ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Disc, 3, false, 0.2); }},
        {"zero quality", [&] { return ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Box, 3, false, 0); }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZelImage blurred = c.run();
        ASSERT_NE(blurred, nullptr);
        ZelRetain(blurred);
        EXPECT_TRUE(picturesMatch(readBack(blurred), flat, 1));
        ZelRelease(blurred);
    }
    ZelRelease(image);
}

TEST_F(ZelImageBlurReadBack, AZoomBlursAwayFromTheCentre) {
    Picture input = makePattern(9, 9, true);
    ZelImage image = makeImage(input);
    ZelImage zoomed =
        ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Box, ZelPoint2d_make(0, 0), 4, 1,
                                  ZelImageBlur_Dispersion_Linear, ZelImageBlur_Direction_Bidirectional, false);
    ASSERT_NE(zoomed, nullptr);
    ZelRetain(zoomed);
    Picture out = readBack(zoomed);
    // A radial blur keeps the input's size.
    ASSERT_EQ(out.wide, 9u);
    // The centre pixel doesn't move; the others are spread along lines through it.
    EXPECT_NEAR(out.at(4, 4).r, input.at(4, 4).r, 1);
    // With radius 4 on a varied pattern, at least one pixel must move by more than 2.
    EXPECT_FALSE(picturesMatch(out, input, 2));
    ZelRelease(zoomed);
    ZelRelease(image);
}

TEST_F(ZelImageBlurReadBack, TheColourDepthIsKept) {
    // 4 × 3 pixels, each with four float channels.
    const size_t count = 4 * 3 * 4;
    auto *floats = static_cast<float *>(malloc(count * sizeof(float)));
    for (size_t i = 0; i < count; ++i)
        floats[i] = (i % 4 == 3) ? 1.f : 0.25f * (i % 3);
    ZelImage image = ZelImage_makeFromBuffer(floats, GL_BGRA, 4, 3, ZelImageColorDepth_16 + 1, freeBuffer);
    ASSERT_NE(image, nullptr);
    ZelRetain(image);
    ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, 1, false, 1);
    ASSERT_NE(blurred, nullptr);
    ZelRetain(blurred);
    EXPECT_EQ(ZelImage_getColorDepth(blurred), ZelImageColorDepth_32);
    ZelRelease(blurred);
    ZelRelease(image);
}

// A radius too small to matter, zero, NaN or negative gives back the very same image pointer, not
// a copy. A null image gives null. A null blur object gives null and logs an error.
TEST_F(ZelImageBlurReadBack, NothingToDoReturnsTheInput) {
    ZelImage image = makeImage(makePattern(4, 4, true));
    // Even with expanded bounds, a radius of 0.00005 counts as nothing to do, so no grown image is
    // made.
    EXPECT_EQ(ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, 0.00005, true, 1), image);
    EXPECT_EQ(ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Disc, 0, false, 1), image);
    EXPECT_EQ(ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Box, NAN, false, 1), image);
    EXPECT_EQ(ZelImageBlur_blurDirectionally(blur, image, nullptr, ZelImageBlur_Shape_Box, -3, 1, 0, true, false),
              image);
    EXPECT_EQ(ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Box, ZelPoint2d_make(0, 0), 0.00001, 1,
                                        ZelImageBlur_Dispersion_Radial, ZelImageBlur_Direction_Forward, false),
              image);
    EXPECT_EQ(ZelImage_blur(image, 0), image);
    EXPECT_EQ(ZelImageBlur_blur(blur, nullptr, nullptr, ZelImageBlur_Shape_Gaussian, 2, false, 1), nullptr);
    EXPECT_EQ(ZelImage_blur(nullptr, 2), nullptr);
    {
        ZelTestLog log;
        EXPECT_EQ(ZelImageBlur_blur(nullptr, image, nullptr, ZelImageBlur_Shape_Gaussian, 2, false, 1), nullptr);
        EXPECT_TRUE(log.contains("Error:"));
    }
    ZelRelease(image);
}

// An image on a rectangle texture is refused by both the plain and the directional blur: each
// returns null and logs the message below.
TEST_F(ZelImageBlurReadBack, ARectangleTextureIsRefused) {
    ZelImage rectangle = makeRectangleImage(makePattern(4, 4, true));
    ASSERT_NE(rectangle, nullptr);
    ZelTestLog log;
    EXPECT_EQ(ZelImageBlur_blur(blur, rectangle, nullptr, ZelImageBlur_Shape_Box, 2, false, 1), nullptr);
    EXPECT_EQ(ZelImageBlur_blurDirectionally(blur, rectangle, nullptr, ZelImageBlur_Shape_Box, 2, 1, 0, true, false),
              nullptr);
    EXPECT_TRUE(log.contains("Error: Can't blur an image whose texture target is GL_TEXTURE_RECTANGLE"));
    ZelRelease(rectangle);
}

// ZelImage_blur(image, r) must match the plain Gaussian separable blur of radius r with clamped
// edges.
TEST_F(ZelImageBlurReadBack, TheShorthandIsAPlainGaussianBlur) {
    Picture input = makePattern(5, 5, false);
    ZelImage image = makeImage(input);
    ZelImage blurred = ZelImage_blur(image, 1.5);
    ASSERT_NE(blurred, nullptr);
    ZelRetain(blurred);
    EXPECT_TRUE(picturesMatch(
        readBack(blurred),
        separableBlur(input, ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape_Gaussian, 1.5), clampToEdge), 2));
    ZelRelease(blurred);
    ZelRelease(image);
}

// The blur object's shaders, the kernels and the first passes all go when the object and the results go.
TEST(ZelImageBlurLifecycle, NothingIsLeftBehind) {
    ZelImage warmUp = makeImage(makePattern(3, 3, true));
    ZelRelease(ZelImage_blur(warmUp, 1)); // process-wide set-up happens once
    ZelRelease(warmUp);
    // Counted only after the warm-up, so one-time set-up isn't mistaken for something left behind.
    unsigned long before = ZelHeap_getLiveCount();
    ZelImage image = makeImage(makePattern(5, 4, false));
    ZelImage mask = makeImage(makePattern(5, 4, true));
    ZelImageBlur blur = ZelImageBlur_make();
    ZelRetain(blur);
    // Four different paths: expanded bounds with a mask, a half-quality disc, a one-way
    // directional blur at 30° with a mask, and a radial blur.
    ZelImage results[] = {
        ZelImageBlur_blur(blur, image, mask, ZelImageBlur_Shape_Gaussian, 2, true, 1),
        ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Disc, 2, false, 0.5),
        ZelImageBlur_blurDirectionally(blur, image, mask, ZelImageBlur_Shape_Linear, 2, 1, 30, false, true),
        ZelImageBlur_blurRadially(blur, image, nullptr, ZelImageBlur_Shape_Box, ZelPoint2d_make(0, 0), 2, 1,
                                  ZelImageBlur_Dispersion_Radial, ZelImageBlur_Direction_Bidirectional, false),
    };
    for (ZelImage result : results) {
        ASSERT_NE(result, nullptr);
        ZelRetain(result);
    }
    // The blur object is released before its results, so the results have to outlive it.
    ZelRelease(blur);
    for (ZelImage result : results)
        ZelRelease(result);
    ZelRelease(mask);
    ZelRelease(image);
    // The count must match the one taken before, once the images, mask, blur object and results
    // are all released.
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

TEST(ZelImageBlurModule, MetadataNamesTheLibrary) {
    json_object *details = json_tokener_parse(ZelImageBlur__moduleDetails);
    ASSERT_NE(details, nullptr);
    json_object *title = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
    EXPECT_STREQ(json_object_get_string(title), "ZelImageBlur");
    json_object_put(details);
}

} // namespace
