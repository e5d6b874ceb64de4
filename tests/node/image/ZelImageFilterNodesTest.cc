/*
 * Runs the image filter and sizing nodes on a small test image and checks their outputs: null
 * input, corner colours after mirroring, colour adjustment and radial colour offset, the frost
 * node keeping size and depth, and resize and feedback giving no image for sizes below one pixel.
 * Each instance sits in a Cell and goes through init, events, then fini on the Cell's pointer
 * before the Cell releases it. Pixels are read back as 8-bit RGBA with rows counted from the
 * bottom.
 */
#include "node/zel.image/zel.image.color.adjust.h"
#include "node/zel.image/zel.image.color.offset.radial.rgb.h"
#include "node/zel.image/zel.image.feedback.h"
#include "node/zel.image/zel.image.frost.h"
#include "node/zel.image/zel.image.mirror.h"
#include "node/zel.image/zel.image.resize.h"
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Keeps one retain on a node instance until the end of its scope; the event and fini functions
// receive the address of value.
struct Cell {
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

using Rgba = std::array<unsigned char, 4>;

// An 8 × 4 opaque image: red on the left half, blue on the right; the top row (row 3, rows count from the bottom)
// green.
ZelImage testImage() {
    const int w = 8, h = 4;
    // Ownership of the buffer passes to the image with free as its releaser, so it is not freed
    // here; the image is returned retained, for the caller to release.
    auto *pixels = static_cast<unsigned char *>(malloc(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = pixels + (y * w + x) * 4;
            // Rows 0 to 2 split at x = 4, columns 0 to 3 red and 4 to 7 blue; row 3 is all green.
            Rgba c = y == h - 1 ? Rgba{0, 255, 0, 255} : x < w / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            memcpy(p, c.data(), 4);
        }
    ZelImage image = ZelImage_makeFromBuffer(pixels, GL_RGBA, w, h, ZelImageColorDepth_8, free);
    ZelRetain(image);
    return image;
}

Rgba pixel(ZelImage image, unsigned long x, unsigned long y) {
    // Reads the image back as tightly packed RGBA, row y counted from the bottom as in testImage.
    const unsigned char *p = ZelImage_getBuffer(image, GL_RGBA);
    // With no buffer the pixel is 1, 2, 3, 4, which no expected colour here matches within
    // tolerance, so the check fails instead of reading through null.
    if (!p)
        return Rgba{1, 2, 3, 4};
    const unsigned char *q = p + (y * image->pixelsWide + x) * 4;
    return Rgba{q[0], q[1], q[2], q[3]};
}

// Compares each of the four channels within tolerance, labelling failures with what and the
// channel index.
void expectNear(Rgba got, Rgba want, int tolerance, const char *what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

TEST(ImageFilterNodes, NullImageGivesNull) {
    Cell mirror(zel_image_mirror__nodeInstanceInit()), adjust(zel_image_color_adjust__nodeInstanceInit()),
        offset(zel_image_color_offset_radial_rgb__nodeInstanceInit()), frost(zel_image_frost__nodeInstanceInit());
    // out starts as a non-null pointer so the check proves the node writes null rather than
    // leaving out untouched.
    ZelImage out = reinterpret_cast<ZelImage>(1);
    zel_image_mirror__nodeInstanceEvent(&mirror.value, nullptr, ZelHorizontalReflection_Left,
                                        ZelVerticalReflection_None, &out);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<ZelImage>(1);
    zel_image_color_adjust__nodeInstanceEvent(&adjust.value, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, &out);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<ZelImage>(1);
    zel_image_color_offset_radial_rgb__nodeInstanceEvent(&offset.value, nullptr, 0, 0, 0, &out);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<ZelImage>(1);
    zel_image_frost__nodeInstanceEvent(&frost.value, nullptr, ZelColor{1, 1, 1, 1}, 0, ZelPoint2d{0, 0}, 0, 0, 1, 0,
                                       1, 0, 0, 1, &out);
    EXPECT_EQ(out, nullptr);
    zel_image_mirror__nodeInstanceFini(&mirror.value);
    zel_image_color_adjust__nodeInstanceFini(&adjust.value);
    zel_image_color_offset_radial_rgb__nodeInstanceFini(&offset.value);
    zel_image_frost__nodeInstanceFini(&frost.value);
}

TEST(ImageFilterNodes, Mirror) {
    ZelImage image = testImage();
    Cell cell(zel_image_mirror__nodeInstanceInit());
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    // Each case gives the expected colours at pixels (0, 0), (7, 0) and (7, 3): Left copies the
    // left half over the right, so bottom right turns red; Right does the reverse; Bottom copies
    // row 0 over row 3, turning top right blue; Top copies the green row 3 onto row 0.
    const struct {
        ZelHorizontalReflection h;
        ZelVerticalReflection v;
        Rgba bottomLeft, bottomRight, topRight;
    } cases[] = {
        {ZelHorizontalReflection_None, ZelVerticalReflection_None, red, blue, green},
        {ZelHorizontalReflection_Left, ZelVerticalReflection_None, red, red, green},
        {ZelHorizontalReflection_Right, ZelVerticalReflection_None, blue, blue, green},
        {ZelHorizontalReflection_None, ZelVerticalReflection_Bottom, red, blue, blue},
        {ZelHorizontalReflection_None, ZelVerticalReflection_Top, green, green, green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        ZelImage out = nullptr;
        zel_image_mirror__nodeInstanceEvent(&cell.value, image, c.h, c.v, &out);
        ASSERT_NE(out, nullptr);
        ZelRetain(out);
        EXPECT_EQ(out->pixelsWide, 8u);
        EXPECT_EQ(out->pixelsHigh, 4u);
        expectNear(pixel(out, 0, 0), c.bottomLeft, 2, "bottom left");
        expectNear(pixel(out, 7, 0), c.bottomRight, 2, "bottom right");
        expectNear(pixel(out, 7, 3), c.topRight, 2, "top right");
        ZelRelease(out);
    }
    zel_image_mirror__nodeInstanceFini(&cell.value);
    ZelRelease(image);
}

TEST(ImageFilterNodes, AdjustColors) {
    ZelImage image = testImage();
    Cell cell(zel_image_color_adjust__nodeInstanceInit());
    ZelImage out = nullptr;
    // Neutral settings reproduce the image.
    zel_image_color_adjust__nodeInstanceEvent(&cell.value, image, 0, 0, 0, 0, 0, 0, 0, 0, 1, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    expectNear(pixel(out, 0, 0), Rgba{255, 0, 0, 255}, 3, "neutral red");
    expectNear(pixel(out, 7, 0), Rgba{0, 0, 255, 255}, 3, "neutral blue");
    ZelRelease(out);
    // A saturation of -2 is a factor of 0: grey.
    zel_image_color_adjust__nodeInstanceEvent(&cell.value, image, -2, 0, 0, 0, 0, 0, 0, 0, 1, &out);
    // out is overwritten by each event, so each result gets its own retain and is released before
    // the next event.
    ZelRetain(out);
    Rgba grey = pixel(out, 0, 0);
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    // Grey made from pure red must keep some brightness rather than go black.
    EXPECT_GT(grey[0], 50);
    ZelRelease(out);
    // Brightness 1 makes everything white.
    zel_image_color_adjust__nodeInstanceEvent(&cell.value, image, 0, 0, 0, 0, 0, 0, 1, 0, 1, &out);
    ZelRetain(out);
    expectNear(pixel(out, 7, 0), Rgba{255, 255, 255, 255}, 2, "bright");
    ZelRelease(out);
    zel_image_color_adjust__nodeInstanceFini(&cell.value);
    ZelRelease(image);
}

TEST(ImageFilterNodes, RadialOffset) {
    ZelImage image = testImage();
    Cell cell(zel_image_color_offset_radial_rgb__nodeInstanceInit());
    ZelImage out = nullptr;
    zel_image_color_offset_radial_rgb__nodeInstanceEvent(&cell.value, image, 0, 0, 0, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    expectNear(pixel(out, 0, 0), Rgba{255, 0, 0, 255}, 2, "unchanged");
    expectNear(pixel(out, 7, 3), Rgba{0, 255, 0, 255}, 2, "unchanged");
    ZelRelease(out);
    // A huge red offset shrinks red towards the centre: the left edge takes its red from the middle, where the
    // left half's red meets the right half's blue.
    zel_image_color_offset_radial_rgb__nodeInstanceEvent(&cell.value, image, 3, 0, 0, &out);
    ZelRetain(out);
    Rgba edge = pixel(out, 0, 0);
    // Only red is offset, so the left edge keeps its own blue, which in the red half is 0.
    EXPECT_EQ(edge[2], 0) << "blue stays where it was";
    EXPECT_GT(edge[0], 0);
    ZelRelease(out);
    // An offset of -1 (an infinite factor) still draws a sound image.
    zel_image_color_offset_radial_rgb__nodeInstanceEvent(&cell.value, image, -1, 0, 0, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    Rgba p = pixel(out, 0, 0);
    // Alpha stays opaque and blue stays 0 at the left edge even with the infinite factor.
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[2], 0);
    ZelRelease(out);
    zel_image_color_offset_radial_rgb__nodeInstanceFini(&cell.value);
    ZelRelease(image);
}

TEST(ImageFilterNodes, FrostKeepsSizeAndDepth) {
    ZelImage image = testImage();
    Cell cell(zel_image_frost__nodeInstanceInit());
    ZelImage out = nullptr;
    // One level and one iteration with a noise amount of 0.1; only size, depth and a nonzero alpha
    // at the corner are checked, not colours.
    zel_image_frost__nodeInstanceEvent(&cell.value, image, ZelColor{1, 1, 1, 1}, 0, ZelPoint2d{0, 0}, 0, 0.1, 1, 0, 1,
                                       0.5, 1, 1, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    EXPECT_EQ(out->pixelsWide, image->pixelsWide);
    EXPECT_EQ(out->pixelsHigh, image->pixelsHigh);
    EXPECT_EQ(ZelImage_getColorDepth(out), ZelImage_getColorDepth(image));
    EXPECT_GT(pixel(out, 0, 0)[3], 0);
    ZelRelease(out);
    zel_image_frost__nodeInstanceFini(&cell.value);
    ZelRelease(image);
}

TEST(ImageSizeNodes, ResizeGivesNoImageForASideBelowOnePixel) {
    ZelImage image = testImage();
    Cell cell(zel_image_resize__nodeInstanceInit());
    // A window that hasn't told its size yet reads 0 × 0: no stand-in image, in any sizing mode.
    const ZelSizingMode modes[] = {ZelSizingMode_Stretch, ZelSizingMode_Fit, ZelSizingMode_Fill,
                                   ZelSizingMode_Proportional};
    // Every pair has a side of 0 or below, and each is tried in all four sizing modes.
    const ZelInteger sizes[][2] = {{0, 0}, {0, 4}, {8, 0}, {-3, 4}, {8, -1}};
    for (ZelSizingMode mode : modes)
        for (const auto &size : sizes) {
            // Preset to a non-null pointer so a null result shows the node wrote it.
            ZelImage out = reinterpret_cast<ZelImage>(1);
            zel_image_resize__nodeInstanceEvent(&cell.value, image, mode, size[0], size[1], &out);
            EXPECT_EQ(out, nullptr) << "mode " << mode << ", " << size[0] << "x" << size[1];
        }
    // Its own size hands on the very same image; another size makes a new one of that size.
    ZelImage out = nullptr;
    zel_image_resize__nodeInstanceEvent(&cell.value, image, ZelSizingMode_Fit, 8, 4, &out);
    // Pointer equality: the input itself, not a copy; it gets no retain here, so no release
    // either.
    EXPECT_EQ(out, image);
    // Stretching to 16 × 2 changes both sides, so a new image of exactly that size is expected.
    zel_image_resize__nodeInstanceEvent(&cell.value, image, ZelSizingMode_Stretch, 16, 2, &out);
    ASSERT_NE(out, nullptr);
    ZelRetain(out);
    EXPECT_EQ(out->pixelsWide, 16u);
    EXPECT_EQ(out->pixelsHigh, 2u);
    ZelRelease(out);
    zel_image_resize__nodeInstanceFini(&cell.value);
    ZelRelease(image);
}

TEST(ImageSizeNodes, FeedbackGivesNoImageForANegativeSizeAndKeepsNothing) {
    ZelImage image = testImage();
    const ZelInteger sizes[][2] = {{-1, 0}, {0, -4}, {-8, -4}};
    for (const auto &size : sizes) {
        // A new instance for each size, so nothing kept by one size's events reaches the next.
        Cell cell(zel_image_feedback__nodeInstanceInit());
        // Runs one feedback event with identity transforms, opacity 0.64, normal blending and
        // 8-bit depth; out starts non-null so a null result is the node's own.
        auto run = [&](ZelImage in, ZelInteger width, ZelInteger height) {
            ZelImage out = reinterpret_cast<ZelImage>(1);
            zel_image_feedback__nodeInstanceEvent(&cell.value, in, ZelTransform2d_makeIdentity(),
                                                  ZelTransform2d_makeIdentity(), 0.64, ZelBlendMode_Normal, true, true,
                                                  width, height, ZelImageColorDepth_8, &out);
            return out;
        };
        // 0 is automatic: the input's size.
        ZelImage first = run(image, 0, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->pixelsWide, 8u);
        EXPECT_EQ(first->pixelsHigh, 4u);
        // A negative side gives no image even though the instance has just drawn a frame.
        EXPECT_EQ(run(image, size[0], size[1]), nullptr) << size[0] << "x" << size[1];
        // Nothing was kept: without an input there is nothing to blend.
        EXPECT_EQ(run(nullptr, 0, 0), nullptr) << size[0] << "x" << size[1];
        // Fini runs on the Cell's pointer before the Cell releases it at the end of the loop body.
        zel_image_feedback__nodeInstanceFini(&cell.value);
    }
    ZelRelease(image);
}

} // namespace
