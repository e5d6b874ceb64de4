// Image resize: the geometry of each sizing mode, and read-back of small resized images against the same
// resampling done on the CPU.
#include "library/ZelImageResize.h"
#include "library/ZelImageResize_internal.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>

using namespace zeltest;

namespace {

struct GeometryCase {
    unsigned long w0, h0;
    ZelSizingMode mode;
    unsigned long W, H;
    unsigned long outWide, outHigh;
    float scaleX, scaleY, offsetX, offsetY;
};

TEST(ZelImageResize, GeometryOfEachSizingMode) {
    // Each row reads: source w0×h0, mode, box W×H, expected output size, then the scale and offset
    // that map output coordinates back into the source. For example, Fit of 200×100 into 100×100
    // has scaleY 2 and offsetY 0.25. An output row at 0.25 of the height maps to v = (0.25 − 0.25)
    // × 2 = 0, and one at 0.75 maps to v = 1, so the picture fills the middle half. Proportional
    // 200×100 into 50×10 is limited by the height (10/100), giving 20×10.
    const GeometryCase cases[] = {
        // Fit of a wide image into a square: bars above and below.
        {200, 100, ZelSizingMode_Fit, 100, 100, 100, 100, 1, 2, 0, 0.25f},
        // Fill crops the overflow of the width equally on both sides.
        {200, 100, ZelSizingMode_Fill, 100, 100, 100, 100, 0.5f, 1, -0.5f, 0},
        // Fit of a tall image: bars left and right.
        {100, 200, ZelSizingMode_Fit, 100, 100, 100, 100, 2, 1, 0.25f, 0},
        // Fill of a tall image crops its height.
        {100, 200, ZelSizingMode_Fill, 100, 100, 100, 100, 1, 0.5f, 0, -0.5f},
        {200, 100, ZelSizingMode_Stretch, 30, 70, 30, 70, 1, 1, 0, 0},
        // Any other value stretches.
        {200, 100, 17, 30, 70, 30, 70, 1, 1, 0, 0},
        // Proportional never enlarges, and shrinks to fit inside.
        {200, 100, ZelSizingMode_Proportional, 400, 400, 200, 100, 1, 1, 0, 0},
        {200, 100, ZelSizingMode_Proportional, 100, 400, 100, 50, 1, 1, 0, 0},
        {200, 100, ZelSizingMode_Proportional, 50, 10, 20, 10, 1, 1, 0, 0},
        {100, 200, ZelSizingMode_Proportional, 400, 100, 50, 100, 1, 1, 0, 0},
        // ... and never below one pixel.
        {200, 100, ZelSizingMode_Proportional, 0, 0, 1, 1, 1, 1, 0, 0},
        {1000, 1, ZelSizingMode_Proportional, 10, 10, 10, 1, 1, 1, 0, 0},
    };
    // SCOPED_TRACE tags every failure in this iteration with the case's sizes and mode, so a
    // failing row can be told apart from the others.
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << "x" << c.h0 << " mode " << c.mode << " into " << c.W << "x" << c.H);
        // The geometry is a plain computation on the sizes and mode, with no GL involved, so each
        // row is checked exactly.
        ZelImageResizeGeometry g = ZelImageResize_getGeometry(c.w0, c.h0, c.mode, c.W, c.H);
        EXPECT_EQ(g.pixelsWide, c.outWide);
        EXPECT_EQ(g.pixelsHigh, c.outHigh);
        // EXPECT_FLOAT_EQ allows a few units in the last place, enough for values such as 0.25 and
        // −0.5 computed in float.
        EXPECT_FLOAT_EQ(g.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(g.scaleY, c.scaleY);
        EXPECT_FLOAT_EQ(g.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(g.offsetY, c.offsetY);
    }
}

// What the resize shader computes, on the CPU.
Picture resizeOnCpu(const Picture &input, const ZelImageResizeGeometry &g) {
    // The output has the geometry's pixel size. For Proportional that can be smaller than the box
    // asked for.
    Picture out(g.pixelsWide, g.pixelsHigh);
    for (unsigned long y = 0; y < out.high; ++y)
        for (unsigned long x = 0; x < out.wide; ++x) {
            // Takes the pixel centre in 0–1 output coordinates, undoes the offset, then applies
            // the scale. For Fit of 4×2 into 4×4 (scaleY 2, offsetY 0.25), row 0 gives (0.125 −
            // 0.25) × 2 = −0.25, row 1 gives 0.25 and row 3 gives 1.25.
            double u = ((x + 0.5) / out.wide - g.offsetX) * g.scaleX;
            double v = ((y + 0.5) / out.high - g.offsetY) * g.scaleY;
            // Any coordinate outside 0–1 gives the value-initialised Pixel, the bars and
            // cropped-away parts. Exactly 0 or 1 is still sampled.
            out.at(x, y) = (u < 0 || u > 1 || v < 0 || v > 1) ? Pixel{} : input.sample(u, v);
        }
    return out;
}

// The same layout as GeometryCase's inputs, plus the flag that makePattern takes for the source
// picture.
struct ReadBackCase {
    unsigned long w0, h0;
    bool opaque;
    ZelSizingMode mode;
    unsigned long W, H;
};

// Each test gets one resize object, made and retained in SetUp and released in TearDown.
class ZelImageResizeReadBack : public testing::Test {
protected:
    void SetUp() override {
        resize = ZelImageResize_make();
        // A null resize object makes ASSERT_NE abort SetUp, so the test body never runs with it.
        ASSERT_NE(resize, nullptr);
        // The retain keeps the resize object for the whole test. TearDown's release balances it.
        ZelRetain(resize);
    }
    void TearDown() override { ZelRelease(resize); }
    ZelImageResize resize = nullptr;
};

// Every case is resized on the GPU and compared with resizeOnCpu using the same geometry. This
// checks the size, the 8-bit depth and the pixels.
TEST_F(ZelImageResizeReadBack, EachSizingModeMatchesTheCpu) {
    const ReadBackCase cases[] = {
        {4, 4, true, ZelSizingMode_Stretch, 2, 2},  // halving: each output pixel averages four
        {3, 2, false, ZelSizingMode_Stretch, 7, 5}, // enlarging with alpha
        {5, 3, true, ZelSizingMode_Stretch, 5, 6},  // one side only
        {4, 2, true, ZelSizingMode_Fit, 4, 4},      // transparent rows above and below
        {2, 4, false, ZelSizingMode_Fit, 6, 4},     // transparent columns left and right
        {4, 2, true, ZelSizingMode_Fill, 2, 2},     // the middle half of the width
        {3, 6, false, ZelSizingMode_Fill, 4, 4},    // the middle of the height
        {8, 4, true, ZelSizingMode_Proportional, 4, 16}, {6, 3, false, ZelSizingMode_Proportional, 20, 2},
    };
    for (const ReadBackCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << "x" << c.h0 << " mode " << c.mode << " into " << c.W << "x" << c.H);
        Picture input = makePattern(c.w0, c.h0, c.opaque);
        ZelImage image = makeImage(input);
        ASSERT_NE(image, nullptr);
        // The source is not retained here, but it is released at the end of the iteration.
        ZelImage resized = ZelImageResize_resize(image, resize, c.mode, c.W, c.H);
        ASSERT_NE(resized, nullptr);
        // The result is retained while it is read back, and released at the end of the iteration.
        ZelRetain(resized);
        ZelImageResizeGeometry g = ZelImageResize_getGeometry(c.w0, c.h0, c.mode, c.W, c.H);
        EXPECT_EQ(resized->pixelsWide, g.pixelsWide);
        EXPECT_EQ(resized->pixelsHigh, g.pixelsHigh);
        EXPECT_EQ(ZelImage_getColorDepth(resized), ZelImageColorDepth_8);
        // The read-back may differ from the CPU resampling by up to 2, which covers rounding in
        // the shader's sampling.
        EXPECT_TRUE(picturesMatch(readBack(resized), resizeOnCpu(input, g), 2));
        ZelRelease(resized);
        ZelRelease(image);
    }
}

// A 4×2 opaque image fit into 4×4 puts the picture in rows 1–2 and leaves rows 0 and 3 empty. This
// is the trace shown in resizeOnCpu.
TEST_F(ZelImageResizeReadBack, FitKeepsItsBarsTransparentOverAnOpaqueImage) {
    Picture input = makePattern(4, 2, true);
    ZelImage image = makeImage(input);
    ZelImage resized = ZelImageResize_resize(image, resize, ZelSizingMode_Fit, 4, 4);
    ASSERT_NE(resized, nullptr);
    ZelRetain(resized);
    Picture out = readBack(resized);
    ASSERT_EQ(out.wide, 4u);
    for (unsigned long x = 0; x < 4; ++x) {
        // Row 0 is labelled the bottom bar because read-back rows count from the bottom.
        EXPECT_EQ(out.at(x, 0).a, 0) << "bottom bar";
        EXPECT_EQ(out.at(x, 3).a, 0) << "top bar";
        // Only row 1 is checked for full alpha; it maps to v = 0.25, well inside the source.
        EXPECT_EQ(out.at(x, 1).a, 255) << "picture";
    }
    ZelRelease(resized);
    ZelRelease(image);
}

// A resize to the image's own size, in every mode, must still give a separate image with a texture
// of its own and the same pixels.
TEST_F(ZelImageResizeReadBack, TheOwnSizeGivesANewImage) {
    Picture input = makePattern(5, 3, false);
    ZelImage image = makeImage(input);
    ASSERT_NE(image, nullptr);
    // The source's wrap mode is set first, so the test can later show that changing the result's
    // wrap mode leaves the source's alone.
    ZelImage_setWrapMode(image, ZelImageWrapMode_Repeat);
    struct Case {
        ZelSizingMode mode;
        unsigned long W, H;
    } cases[] = {{ZelSizingMode_Stretch, 5, 3},
                 {ZelSizingMode_Fit, 5, 3},
                 {ZelSizingMode_Fill, 5, 3},
                 {ZelSizingMode_Proportional, 5, 3},
                 // Proportional into a larger box keeps the size too.
                 {ZelSizingMode_Proportional, 50, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " into " << c.W << "x" << c.H);
        ZelImage resized = ZelImageResize_resize(image, resize, c.mode, c.W, c.H);
        ASSERT_NE(resized, nullptr);
        ZelRetain(resized);
        EXPECT_NE(resized, image);
        EXPECT_NE(resized->glTextureName, image->glTextureName);
        // Every case gives 5×3. That includes Proportional into 50×30, because Proportional never
        // enlarges.
        EXPECT_EQ(resized->pixelsWide, 5u);
        EXPECT_EQ(resized->pixelsHigh, 3u);
        // The tolerance here is 1, tighter than the other tests, since no resampling between
        // different sizes takes place.
        EXPECT_TRUE(picturesMatch(readBack(resized), input, 1));
        // The result's wrap mode is its own.
        ZelImage_setWrapMode(resized, ZelImageWrapMode_Mirror);
        EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_Repeat);
        ZelRelease(resized);
    }
    ZelRelease(image);
}

TEST_F(ZelImageResizeReadBack, TheColourDepthIsKept) {
    // 4×4 pixels of 4 float components each, all set to 0.5.
    const size_t count = 4 * 4 * 4;
    auto *floats = static_cast<float *>(malloc(count * sizeof(float)));
    for (size_t i = 0; i < count; ++i)
        floats[i] = 0.5f;
    // The malloc'd buffer is handed over together with freeBuffer, which the image uses to free
    // it.
    ZelImage image = ZelImage_makeFromBuffer(floats, GL_BGRA, 4, 4, ZelImageColorDepth_32, freeBuffer);
    ASSERT_NE(image, nullptr);
    ZelRetain(image);
    ZelImage resized = ZelImageResize_resize(image, resize, ZelSizingMode_Stretch, 2, 3);
    ASSERT_NE(resized, nullptr);
    ZelRetain(resized);
    // A 32-bit float source gives a 32-bit result, not the 8-bit result that the 8-bit sources
    // give.
    EXPECT_EQ(ZelImage_getColorDepth(resized), ZelImageColorDepth_32);
    ZelRelease(resized);
    ZelRelease(image);
}

// A rectangle texture is addressed in texels rather than 0–1. The result must still match the same
// 0–1 CPU resampling, which shows the shader converts the coordinates.
TEST_F(ZelImageResizeReadBack, ARectangleTextureIsSampledInTexels) {
    Picture input = makePattern(4, 3, false);
    ZelImage image = makeRectangleImage(input);
    ASSERT_NE(image, nullptr);
    // ASSERT_EQ confirms the helper really produced a rectangle texture; otherwise the test would
    // prove nothing about texel sampling.
    ASSERT_EQ(image->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_RECTANGLE));
    const ReadBackCase cases[] = {
        {4, 3, false, ZelSizingMode_Stretch, 8, 6},
        {4, 3, false, ZelSizingMode_Fit, 4, 6},
        // At its own size a rectangle image still becomes a 2D image.
        {4, 3, false, ZelSizingMode_Stretch, 4, 3},
    };
    for (const ReadBackCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " into " << c.W << "x" << c.H);
        ZelImage resized = ZelImageResize_resize(image, resize, c.mode, c.W, c.H);
        ASSERT_NE(resized, nullptr);
        EXPECT_NE(resized, image);
        ZelRetain(resized);
        // The output is a 2D texture whatever the source's target, including at its own size.
        EXPECT_EQ(resized->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_2D));
        ZelImageResizeGeometry g = ZelImageResize_getGeometry(4, 3, c.mode, c.W, c.H);
        EXPECT_TRUE(picturesMatch(readBack(resized), resizeOnCpu(input, g), 2));
        ZelRelease(resized);
    }
    ZelRelease(image);
}

TEST_F(ZelImageResizeReadBack, BadInputGivesNull) {
    // A null image gives null. No log check is made for this case.
    EXPECT_EQ(ZelImageResize_resize(nullptr, resize, ZelSizingMode_Stretch, 4, 4), nullptr);
    ZelImage image = makeImage(makePattern(4, 4, true));
    {
        // The ZelTestLog captures log output only while it is in scope, so the message is checked
        // inside this block.
        ZelTestLog log;
        EXPECT_EQ(ZelImageResize_resize(image, nullptr, ZelSizingMode_Stretch, 2, 2), nullptr);
        EXPECT_TRUE(log.contains("Error: Can't resize without a resize object."));
    }
    // The image renderer refuses zero sizes; proportional never asks for one.
    EXPECT_EQ(ZelImageResize_resize(image, resize, ZelSizingMode_Stretch, 0, 4), nullptr);
    EXPECT_EQ(ZelImageResize_resize(image, resize, ZelSizingMode_Fit, 4, 0), nullptr);
    EXPECT_EQ(ZelImageResize_resize(image, resize, ZelSizingMode_Fill, 0, 0), nullptr);
    // Proportional with a 0×0 box is clamped to 1×1, as in the geometry table, so it succeeds.
    ZelImage smallest = ZelImageResize_resize(image, resize, ZelSizingMode_Proportional, 0, 0);
    ASSERT_NE(smallest, nullptr);
    ZelRetain(smallest);
    EXPECT_EQ(smallest->pixelsWide, 1u);
    EXPECT_EQ(smallest->pixelsHigh, 1u);
    ZelRelease(smallest);

    // A texture target that no resize shader samples.
    {
        ZelTestLog log;
        // The target is changed only for the one call, then restored before anything else uses the
        // image.
        GLuint target = image->glTextureTarget;
        image->glTextureTarget = GL_TEXTURE_3D;
        EXPECT_EQ(ZelImageResize_resize(image, resize, ZelSizingMode_Stretch, 2, 2), nullptr);
        image->glTextureTarget = target;
        EXPECT_TRUE(log.contains("Error: Unknown texture target GL_TEXTURE_3D."));
    }
    ZelRelease(image);
}

// The heap's live count must return to its starting value once the image, the resize object and
// the result are all released.
TEST(ZelImageResizeLifecycle, NothingIsLeftBehind) {
    unsigned long before = ZelHeap_getLiveCount();
    ZelImage image = makeImage(makePattern(5, 4, false));
    ZelImageResize resize = ZelImageResize_make();
    ZelRetain(resize);
    ZelImage resized = ZelImageResize_resize(image, resize, ZelSizingMode_Fill, 3, 7);
    ASSERT_NE(resized, nullptr);
    ZelRetain(resized);
    // The resize object is released before the result, so the result must not depend on it staying
    // alive.
    ZelRelease(resize);
    ZelRelease(resized);
    ZelRelease(image);
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

TEST(ZelImageResizeModule, MetadataNamesTheLibrary) {
    // The module details string must parse as JSON. json_object_put at the end frees the parsed
    // tree.
    json_object *details = json_tokener_parse(ZelImageResize__moduleDetails);
    ASSERT_NE(details, nullptr);
    json_object *title = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
    EXPECT_STREQ(json_object_get_string(title), "ZelImageResize");
    json_object_put(details);
}

} // namespace
