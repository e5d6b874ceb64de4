// Colour mapping: read-back of small mapped images against the same gradient lookup done on the CPU.
#include "library/ZelImageMapColors.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "tests/support/ZelTestLog.h"
#include "type/list/ZelList_ZelColor.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>

using namespace zeltest;

namespace {

// Checks ZelImage_mapColors, which replaces each pixel's colour with a point on a gradient chosen
// by the pixel's luminance. Small mapped images are read back and compared with mapOnCpu, a CPU
// model of the same lookup. Inputs come from makeImage and makePattern, and each colour list comes
// from makeList. Each retain of a list or a result is paired with one ZelRelease, so the live heap
// count can be checked at the end. Further tests cover the amount blend, null and empty inputs, a
// refused rectangle texture, kept size, depth and scale, and the module's JSON metadata.
ZelList_ZelColor makeList(std::initializer_list<ZelColor> colors) {
    ZelList_ZelColor list = ZelListCreate_ZelColor();
    for (ZelColor c : colors)
        ZelListAppendValue_ZelColor(list, c);
    ZelRetain(list);
    return list;
}

// Shorthand for every gradient stop below. Components are fractions in 0..1, so rgba(1, 0, 0, 1)
// is the opaque red of the first test.
ZelColor rgba(double r, double g, double b, double a) { return ZelColor_makeWithRGBA(r, g, b, a); }

// What the mapping shader computes, on the CPU: the strip holds truncated premultiplied bytes, and is read with
// linear filtering between the centres of its texels.
Picture mapOnCpu(const Picture &in, const std::vector<ZelColor> &colors, double amount) {
    // k is the number of stops, and the strip is k texels wide, one per colour.
    size_t k = colors.size();
    Picture strip(k, 1);
    for (size_t j = 0; j < k; ++j) {
        const ZelColor &c = colors[j];
        // Components are premultiplied by alpha, scaled to 0..255 and truncated. They are listed
        // blue, green, red, alpha, the order in which the first test writes its expected red as
        // {0, 0, 255, 255}. For example, rgba(0, 1, 0, 0.5) becomes {0, 127, 0, 127}.
        strip.at(j, 0) = {std::trunc(c.a * c.b * 255), std::trunc(c.a * c.g * 255), std::trunc(c.a * c.r * 255),
                          std::trunc(c.a * 255)};
    }
    Picture out(in.wide, in.high);
    for (size_t i = 0; i < in.pixels.size(); ++i) {
        const Pixel &p = in.pixels[i];
        // Luminance is the weighted channel sum divided by this fraction. A fully transparent
        // pixel gets luminance 0 instead of a division by zero.
        double a = p.a / 255;
        double luminance = a > 0 ? (0.299 * p.r + 0.587 * p.g + 0.114 * p.b) / 255 / a : 0;
        // With no colours the mapped value stays all zeros, so amount 1 yields a fully transparent
        // pixel, as AnEmptyListStillDrawsAndMapsToTransparency expects.
        Pixel mapped{};
        if (k) {
            // g is half a texel in strip coordinates, and luminance is squeezed into [g, 1 - g] so
            // that 0 and 1 land on the centres of the first and last texels. With k = 2, g = 0.25:
            // black samples at 0.25 (first colour only) and white at 0.75 (last colour only). With
            // k = 1, the clamp pins every pixel to 0.5, the single colour.
            double g = 1 / (2. * k);
            mapped = strip.sample(std::clamp(luminance * (1 - 2 * g) + g, g, 1 - g), 0.5);
        }
        // The input and the mapped colour are blended by amount, then scaled by alpha. Amount 0
        // leaves alpha times the input, which AmountZeroGivesTheInputTimesItsAlpha checks.
        out.pixels[i] = a * ((1 - amount) * p + amount * mapped);
    }
    return out;
}

// Black has luminance 0 and white has luminance 1, so with a two-stop gradient each takes one end
// exactly, with nothing blended in from the other stop.
TEST(ZelImageMapColors, BlackAndWhiteTakeTheEndsOfTheGradient) {
    Picture input(2, 1);
    input.at(0, 0) = {0, 0, 0, 255};
    input.at(1, 0) = {255, 255, 255, 255};
    ZelImage image = makeImage(input);
    ZelList_ZelColor colors = makeList({rgba(1, 0, 0, 1), rgba(0, 0, 1, 1)});
    ZelImage mapped = ZelImage_mapColors(image, colors, 1);
    ASSERT_NE(mapped, nullptr);
    ZelRetain(mapped);
    Picture expected(2, 1);
    expected.at(0, 0) = {0, 0, 255, 255}; // red
    expected.at(1, 0) = {255, 0, 0, 255}; // blue
    EXPECT_TRUE(picturesMatch(readBack(mapped), expected, 1));
    ZelRelease(mapped);
    ZelRelease(colors);
    ZelRelease(image);
}

// One gradient run: the stops, the blend amount, and whether the opaque or the translucent pattern
// is used.
struct MapCase {
    std::vector<ZelColor> colors;
    double amount;
    bool opaque;
};

TEST(ZelImageMapColors, GradientsMatchTheCpu) {
    const MapCase cases[] = {
        {{rgba(1, 0, 0, 1), rgba(0, 0, 1, 1)}, 1, true},
        {{rgba(1, 0, 0, 1), rgba(0, 1, 0, 0.5), rgba(0, 0, 1, 1), rgba(1, 1, 1, 1)}, 1, false},
        {{rgba(0.2, 0.4, 0.6, 1), rgba(1, 0.5, 0, 0.8), rgba(0, 0, 0, 1)}, 0.5, true},
        {{rgba(0.9, 0.1, 0.3, 0.7)}, 1, false}, // one colour for every pixel
        {{rgba(1, 0, 0, 1), rgba(0, 0, 1, 1)}, 0.25, false},
    };
    // Both inputs are made once and shared by every case, then released after the loop.
    Picture opaque = makePattern(6, 5, true), translucent = makePattern(7, 4, false);
    ZelImage opaqueImage = makeImage(opaque), translucentImage = makeImage(translucent);
    int index = 0;
    for (const MapCase &c : cases) {
        // Tags any failure with the case index, so a mismatch names its gradient.
        SCOPED_TRACE(testing::Message() << "case " << index++);
        ZelList_ZelColor colors = ZelListCreate_ZelColor();
        for (ZelColor color : c.colors)
            ZelListAppendValue_ZelColor(colors, color);
        ZelRetain(colors);
        ZelImage mapped = ZelImage_mapColors(c.opaque ? opaqueImage : translucentImage, colors, c.amount);
        ASSERT_NE(mapped, nullptr);
        ZelRetain(mapped);
        EXPECT_TRUE(picturesMatch(readBack(mapped), mapOnCpu(c.opaque ? opaque : translucent, c.colors, c.amount), 2));
        ZelRelease(mapped);
        ZelRelease(colors);
    }
    ZelRelease(opaqueImage);
    ZelRelease(translucentImage);
}

TEST(ZelImageMapColors, AmountZeroGivesTheInputTimesItsAlpha) {
    ZelList_ZelColor colors = makeList({rgba(1, 0, 0, 1), rgba(0, 0, 1, 1)});
    Picture opaque = makePattern(5, 4, true);
    ZelImage opaqueImage = makeImage(opaque);
    ZelImage same = ZelImage_mapColors(opaqueImage, colors, 0);
    ASSERT_NE(same, nullptr);
    ZelRetain(same);
    // For an opaque input the alpha fraction is 1, so the output equals the input.
    EXPECT_TRUE(picturesMatch(readBack(same), opaque, 1)) << "an opaque input is unchanged";

    Picture translucent = makePattern(5, 4, false);
    Picture times = translucent;
    // The expected result is each pixel scaled by its alpha fraction, the same as the last step of
    // mapOnCpu with amount 0.
    for (Pixel &p : times.pixels)
        p = (p.a / 255) * p;
    ZelImage translucentImage = makeImage(translucent);
    ZelImage darker = ZelImage_mapColors(translucentImage, colors, 0);
    ASSERT_NE(darker, nullptr);
    ZelRetain(darker);
    EXPECT_TRUE(picturesMatch(readBack(darker), times, 1));
    ZelRelease(darker);
    ZelRelease(translucentImage);
    ZelRelease(same);
    ZelRelease(opaqueImage);
    ZelRelease(colors);
}

TEST(ZelImageMapColors, NothingToMapReturnsTheInput) {
    ZelImage image = makeImage(makePattern(3, 3, true));
    // A null list returns the very same image pointer, not a new image. A null image gives null.
    EXPECT_EQ(ZelImage_mapColors(image, nullptr, 1), image);
    ZelList_ZelColor colors = makeList({rgba(1, 0, 0, 1)});
    EXPECT_EQ(ZelImage_mapColors(nullptr, colors, 1), nullptr);
    ZelRelease(colors);
    ZelRelease(image);
}

TEST(ZelImageMapColors, ARectangleTextureIsRefused) {
    ZelImage rectangle = makeRectangleImage(makePattern(4, 4, true));
    ASSERT_NE(rectangle, nullptr);
    ZelList_ZelColor colors = makeList({rgba(1, 0, 0, 1)});
    ZelTestLog log;
    // The call returns null and logs an error, which ZelTestLog captures for contains().
    EXPECT_EQ(ZelImage_mapColors(rectangle, colors, 1), nullptr);
    EXPECT_TRUE(log.contains("Error: Can't map the colours of an image whose texture target is GL_TEXTURE_RECTANGLE"));
    ZelRelease(colors);
    ZelRelease(rectangle);
}

TEST(ZelImageMapColors, AnEmptyListStillDrawsAndMapsToTransparency) {
    Picture input = makePattern(4, 3, false);
    ZelImage image = makeImage(input);
    ZelList_ZelColor empty = makeList({});
    // An empty list is not handled like a null list: a new image of the same size is drawn.
    ZelImage mapped = ZelImage_mapColors(image, empty, 1);
    ASSERT_NE(mapped, nullptr);
    EXPECT_NE(mapped, image);
    ZelRetain(mapped);
    EXPECT_EQ(mapped->pixelsWide, 4u);
    EXPECT_EQ(mapped->pixelsHigh, 3u);
    EXPECT_TRUE(picturesMatch(readBack(mapped), mapOnCpu(input, {}, 1), 1));
    // Every pixel comes out transparent, and ZelImage_isEmpty must hold for the result.
    EXPECT_TRUE(ZelImage_isEmpty(mapped));
    ZelRelease(mapped);
    ZelRelease(empty);
    ZelRelease(image);
}

TEST(ZelImageMapColors, SizeDepthAndScaleAreKept) {
    const size_t count = 3 * 2 * 4;
    // A 3 by 2 buffer with four floats per pixel: every fourth value (alpha) is 1 and the rest are
    // 0.3. The buffer is handed to ZelImage_makeFromBuffer together with freeBuffer and is not
    // freed here.
    auto *floats = static_cast<float *>(malloc(count * sizeof(float)));
    for (size_t i = 0; i < count; ++i)
        floats[i] = (i % 4 == 3) ? 1.f : 0.3f;
    ZelImage image = ZelImage_makeFromBuffer(floats, GL_BGRA, 3, 2, ZelImageColorDepth_16, freeBuffer);
    ASSERT_NE(image, nullptr);
    ZelRetain(image);
    // Set after creation, so the check below shows that the mapped image carries over the scale.
    image->scaleFactor = 2;
    ZelList_ZelColor colors = makeList({rgba(0, 0, 0, 1), rgba(1, 1, 1, 1)});
    ZelImage mapped = ZelImage_mapColors(image, colors, 1);
    ASSERT_NE(mapped, nullptr);
    ZelRetain(mapped);
    EXPECT_EQ(mapped->pixelsWide, 3u);
    EXPECT_EQ(mapped->pixelsHigh, 2u);
    EXPECT_EQ(ZelImage_getColorDepth(mapped), ZelImageColorDepth_16);
    EXPECT_FLOAT_EQ(mapped->scaleFactor, 2);
    ZelRelease(mapped);
    ZelRelease(colors);
    ZelRelease(image);
}

// Each call's shader and strip go when the call ends.
TEST(ZelImageMapColors, NothingIsLeftBehind) {
    // Counted before anything is made. Every object made here must be released for the count to
    // match at the end.
    unsigned long before = ZelHeap_getLiveCount();
    ZelImage image = makeImage(makePattern(4, 4, false));
    ZelList_ZelColor colors = makeList({rgba(1, 0, 0, 1), rgba(0, 1, 0, 1)});
    ZelImage mapped = ZelImage_mapColors(image, colors, 0.7);
    ASSERT_NE(mapped, nullptr);
    ZelRetain(mapped);
    ZelRelease(mapped);
    ZelRelease(colors);
    ZelRelease(image);
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

TEST(ZelImageMapColorsModule, MetadataNamesTheLibrary) {
    // json_tokener_parse gives null for malformed text, and json_object_put frees the parsed tree.
    json_object *details = json_tokener_parse(ZelImageMapColors__moduleDetails);
    ASSERT_NE(details, nullptr);
    json_object *title = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
    EXPECT_STREQ(json_object_get_string(title), "ZelImageMapColors");
    json_object_put(details);
}

} // namespace
