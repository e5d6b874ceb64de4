// The frost node draws small counts of levels and iterations with programs written out without loops: their
// pictures must be the frosted-glass shader's own (its loop form) for the same values, to the byte for one
// iteration and within 1/255 for more.
#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.frost.h"
#include "platform/heap/ZelHeap.h"
#include "tests/node/image/ZelImagePictures.h"
#include "type/ZelShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace ZelImagePictures;

const unsigned long width = 96, height = 64;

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
    ZelImage image = picture(width, height);
    const ZelColor white{1, 1, 1, 1}, tint{0.9f, 0.7f, 1.f, 0.8f};
    const Values cases[] = {
        // As the composition frosts (a noise scale of 0 is the finest grain), and others with one level, one
        // iteration.
        {{0.985f, 0.612f, 0.975f, 1}, 1, {149.91, 0}, 0, 0.07, 0, 1, 1, 0.93, 1, 1},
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
        ZelImage expected = loopForm(image, v);
        // The noise displaces the picture: the comparison is not of two copies of the input.
        EXPECT_NE(bytesOf(expected), input);
        // The second event with the same values reads the noise of one iteration from the noise field: the
        // picture of the first, to the byte.
        ZelImage first = nodeOutput(&instance, image, v), second = nodeOutput(&instance, image, v);
        expectSamePicture(first, second, 0);
        // One iteration is bit-identical. Across several, the compiler may regroup the sum of the written-out
        // iterations, which the loop form adds one by one: the last bit may differ. So it may where the noise scale
        // is 0 (the composition's): the noise's coordinate is then a million times the texture coordinate, and the
        // noise hangs on the last bits of its single-precision sums.
        expectSamePicture(expected, first, v.iterations > 1 || v.noiseScale == 0 ? 1 : 0);
        ZelRelease(first);
        ZelRelease(second);
        ZelRelease(expected);
    }
    zel_image_frost__nodeInstanceFini(&instance);
    ZelRelease(instance);
    ZelRelease(image);
}

} // namespace
