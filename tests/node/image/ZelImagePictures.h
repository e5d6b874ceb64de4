// Test pictures for the image filters, and the comparison of two renderings of one picture, byte by byte.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "type/ZelImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ZelImagePictures {

// Smooth ramps in every channel with premultiplied alpha from 0 (left column) to 1, a transparent band, and a
// sawtooth in blue that changes from each texel to the next, so that a sample taken anywhere but at a texel's centre,
// or at another texel, shows. Retained; the caller releases it.
inline ZelImage picture(unsigned long width, unsigned long height) {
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

inline std::vector<unsigned char> bytesOf(ZelImage image) {
    const unsigned char *p = ZelImage_getBuffer(image, GL_RGBA);
    return p ? std::vector<unsigned char>(p, p + image->pixelsWide * image->pixelsHigh * 4)
             : std::vector<unsigned char>();
}

/// Expects `got` to be `expected`'s picture, no channel of any pixel more than `tolerance` (in 1/255) apart.
inline void expectSamePicture(ZelImage expected, ZelImage got, int tolerance) {
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(got, nullptr);
    const zeltest::Picture e = zeltest::readBack(expected);
    ASSERT_EQ(e.pixels.size(), expected->pixelsWide * expected->pixelsHigh) << "couldn't read the expected picture";
    EXPECT_TRUE(zeltest::picturesMatch(zeltest::readBack(got), e, tolerance));
}

} // namespace ZelImagePictures
