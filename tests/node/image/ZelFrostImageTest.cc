// The frost node draws small counts of levels and iterations with programs written out without loops: their
// pictures must be the frosted-glass shader's own (its loop form) for the same values, to the byte for one
// iteration and within 1/255 for more.
#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.frost.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const unsigned long width = 96, height = 64;

// Smooth ramps in every channel with premultiplied alpha from 0 (left column) to 1, and a transparent band, so that
// displaced samples land on many different colours and alphas.
ZelImage picture() {
    auto *pixels = static_cast<unsigned char *>(malloc(width * height * 4));
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) {
            unsigned char *p = pixels + (y * width + x) * 4;
            float a = y >= 20 && y < 26 ? 0.f : static_cast<float>(x) / static_cast<float>(width - 1);
            float r = static_cast<float>(y) / static_cast<float>(height - 1);
            float g = 0.5f + 0.5f * std::sin(static_cast<float>(x + y) * 0.3f);
            float b = static_cast<float>((x * 7 + y * 3) % 32) / 31.f;
            p[0] = static_cast<unsigned char>(std::lround(255 * r * a));
            p[1] = static_cast<unsigned char>(std::lround(255 * g * a));
            p[2] = static_cast<unsigned char>(std::lround(255 * b * a));
            p[3] = static_cast<unsigned char>(std::lround(255 * a));
        }
    ZelImage image = ZelImage_makeFromBuffer(pixels, GL_RGBA, width, height, ZelImageColorDepth_8, free);
    ZelRetain(image);
    return image;
}

std::vector<unsigned char> bytesOf(ZelImage image) {
    const unsigned char *p = ZelImage_getBuffer(image, GL_RGBA);
    return p ? std::vector<unsigned char>(p, p + image->pixelsWide * image->pixelsHigh * 4)
             : std::vector<unsigned char>();
}

struct Values {
    ZelColor color;
    ZelReal brightness;
    ZelPoint2d noiseCenter;
    ZelReal noiseTime, noiseAmount, noiseScale, chromaticAberration;
    ZelInteger levels;
    ZelReal roughness, spacing;
    ZelInteger iterations;
};

// The frosted-glass shader as made by its maker, with its loops.
ZelImage loopForm(ZelImage image, const Values &v) {
    ZelShader shader = ZelShader_makeFrostedGlassShader();
    ZelRetain(shader);
    ZelShader_setFrostedGlassShaderValues(shader, v.color, v.brightness, v.noiseCenter, v.noiseTime, v.noiseAmount,
                                          v.noiseScale, v.chromaticAberration, v.levels, v.roughness, v.spacing,
                                          v.iterations, static_cast<ZelReal>(image->pixelsWide) / image->pixelsHigh);
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", image);
    ZelImage out = ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImageColorDepth_8);
    ZelRetain(out);
    ZelRelease(shader);
    return out;
}

ZelImage nodeOutput(void **instance, ZelImage image, const Values &v) {
    ZelImage out = nullptr;
    zel_image_frost__nodeInstanceEvent(instance, image, v.color, v.brightness, v.noiseCenter, v.noiseTime,
                                       v.noiseAmount, v.noiseScale, v.chromaticAberration, v.levels, v.roughness,
                                       v.spacing, v.iterations, &out);
    ZelRetain(out);
    return out;
}

TEST(FrostImage, EveryCountDrawsTheLoopFormsPicture) {
    ZelImage image = picture();
    const ZelColor white{1, 1, 1, 1}, tint{0.9f, 0.7f, 1.f, 0.8f};
    const Values cases[] = {
        // As the composition frosts: one level, one iteration.
        {white, 1, {0.1, -0.2}, 0.37, 0.5, 0.6, 0.8, 1, 0.5, 2, 1},
        {tint, 1.3, {0, 0}, 1.5, 0.8, 0.3, 2, 2, 0.5, 2, 1},
        {white, 1, {0.4, 0.1}, 2.25, 0.4, 1, 1, 1, 0.7, 1.5, 2},
        {tint, 0.8, {-0.5, 0.5}, 0.1, 1, 0.5, 0.5, 3, 0.6, 2.5, 3},
        {white, 1, {0, 0}, 3.75, 0.6, 0.25, 1.5, 4, 0.5, 2, 4},
        {white, 1, {0.2, 0.2}, 0.9, 0.6, 0.5, 0.3, 4, -1, 2, 2}, // roughness -1: the weights sum to 0 at 2 levels
        // Counts below 1 are 1; counts above the straight-line ones keep the loops.
        {white, 1, {0, 0}, 0.5, 0.5, 0.5, 1, 0, 0.5, 2, -2},
        {tint, 1, {0.3, -0.3}, 1.2, 0.7, 0.4, 1, 5, 0.5, 2, 2},
        {white, 1, {0, 0}, 2.5, 0.5, 0.5, 1, 2, 0.5, 2, 6},
    };
    void *instance = zel_image_frost__nodeInstanceInit();
    ASSERT_NE(instance, nullptr);
    ZelRetain(instance);
    const std::vector<unsigned char> input = bytesOf(image);
    for (const Values &v : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << v.levels << ", iterations " << v.iterations << ", roughness "
                                        << v.roughness);
        ZelImage expected = loopForm(image, v), got = nodeOutput(&instance, image, v);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(got, nullptr);
        const std::vector<unsigned char> e = bytesOf(expected), g = bytesOf(got);
        ASSERT_EQ(e.size(), width * height * 4);
        ASSERT_EQ(g.size(), e.size());
        // The noise displaces the picture: the comparison is not of two copies of the input.
        EXPECT_NE(e, input);
        int largest = 0;
        size_t first = 0;
        for (size_t i = 0; i < e.size(); ++i) {
            int difference = std::abs(int(e[i]) - int(g[i]));
            if (difference > largest) {
                largest = difference;
                first = i;
            }
        }
        // One iteration (the composition's) is bit-identical. Across several, the compiler may regroup the sum of
        // the written-out iterations, which the loop form adds one by one: the last bit may differ.
        EXPECT_LE(largest, v.iterations > 1 ? 1 : 0)
            << "at pixel " << first / 4 % width << ", " << first / 4 / width << " channel " << first % 4 << ": "
            << int(g[first]) << " instead of " << int(e[first]);
        ZelRelease(expected);
        ZelRelease(got);
    }
    zel_image_frost__nodeInstanceFini(&instance);
    ZelRelease(instance);
    ZelRelease(image);
}

} // namespace
