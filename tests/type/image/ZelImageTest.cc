/*
 * Tests image records over textures: makers that refuse zero sizes, ordering, summaries, wrap
 * modes, and reading pixels back in other formats. Buffers are built from deterministic byte
 * patterns at three colour depths, six channel layouts and padded row strides. Helpers predict the
 * bytes a GL_RGBA read-back must give, so each upload can be checked pixel by pixel. Later tests
 * cover the cache of read-back buffers, the in-process, colour and interprocess JSON forms,
 * comparison and emptiness, concurrent readers, and lists holding images.
 */
#include "type/ZelImage.h"
#include "type/ZelImage_internal.h"
#include "type/ZelMesh.h"
#include "type/ZelShader.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/list/ZelList_ZelImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- Helpers -----------------------------------------------------------------------------------------------------

uint16_t toHalf(float value) {
    // Positive normal values and 0 only: what the tests upload.
    if (value == 0)
        return 0;
    // For 0.375, log2 is about -1.415, so the exponent is -2 and 0.375 / 0.25 = 1.5.
    int exponent = static_cast<int>(std::floor(std::log2(value)));
    // The fraction beyond the leading 1, in [0, 1); 0.5 in the example above.
    float mantissa = value / std::ldexp(1.f, exponent) - 1;
    // Bias 15 in bits 10–14 and ten fraction bits, with the sign bit 0. For example, 0.5 gives (14
    // << 10) | 0 = 0x3800, and 0.375 gives (13 << 10) | 512.
    return static_cast<uint16_t>(((exponent + 15) << 10) | static_cast<int>(std::lround(mantissa * 1024)));
}

// Channel count of an upload format. Formats not listed, here BGRA and RGBA, count as 4.
unsigned channelsOf(GLenum format) {
    switch (format) {
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
    case GL_BGR:
        return 3;
    default:
        return 4;
    }
}

// The 8-bit value of channel `c` of pixel `i` that a test uploads (as a byte, or as k/8 at 16 and 32 bits).
unsigned char sampleByte(size_t i, unsigned c, ZelImageColorDepth depth) {
    // Pixel 1, channel 2 gives 37 + 22 + 5 = 64; the & 0xff wraps larger sums.
    if (depth == ZelImageColorDepth_8)
        return static_cast<unsigned char>((i * 37 + c * 11 + 5) & 0xff);
    // k = (i·7 + c·3) mod 9 scaled by 1/8, so values are exact in half and single floats. For k =
    // 4 the value is 0.5, and 127.5 rounds to the byte 128.
    return static_cast<unsigned char>(std::lround((((i * 7 + c * 3) % 9) / 8.0) * 255));
}
// The same k / 8 as sampleByte's deeper branch, as the float written into 16- and 32-bit buffers.
float sampleFloat(size_t i, unsigned c) { return static_cast<float>(((i * 7 + c * 3) % 9) / 8.0); }

// A buffer of `wide` × `high` pixels in `format` at `depth`, rows `stride` bytes apart (0: tight), padding 0xee.
std::vector<unsigned char> makePixels(GLenum format, ZelImageColorDepth depth, unsigned long wide, unsigned long high,
                                      unsigned long stride) {
    unsigned channels = channelsOf(format);
    // Half floats take 2 bytes, floats 4, and 8-bit components 1.
    size_t componentBytes = depth == ZelImageColorDepth_16 ? 2 : depth == ZelImageColorDepth_32 ? 4 : 1;
    size_t row = wide * channels * componentBytes;
    if (!stride)
        stride = row;
    // Padding keeps the 0xee fill, so a read that takes padding for pixels shows wrong values.
    std::vector<unsigned char> pixels(stride * high, 0xee);
    for (unsigned long y = 0; y < high; ++y)
        for (unsigned long x = 0; x < wide; ++x)
            for (unsigned c = 0; c < channels; ++c) {
                // The pixel index ignores padding, so the pattern is the same for any stride.
                size_t i = y * wide + x;
                unsigned char *p = pixels.data() + y * stride + (x * channels + c) * componentBytes;
                if (depth == ZelImageColorDepth_8)
                    *p = sampleByte(i, c, depth);
                else if (depth == ZelImageColorDepth_16) {
                    uint16_t h = toHalf(sampleFloat(i, c));
                    memcpy(p, &h, 2);
                } else {
                    float f = sampleFloat(i, c);
                    memcpy(p, &f, 4);
                }
            }
    return pixels;
}

// What a GL_RGBA byte read-back of such an upload gives for pixel i (GL's rules for fewer channels: luminance goes
// to red, green and blue read as 0, a missing alpha as 1).
std::array<int, 4> expectedRgba(GLenum format, ZelImageColorDepth depth, size_t i) {
    auto s = [&](unsigned c) { return static_cast<int>(sampleByte(i, c, depth)); };
    switch (format) {
    case GL_BGRA:
        // In BGRA the red read back is channel 2 of the upload.
        return {s(2), s(1), s(0), s(3)};
    case GL_RGBA:
        return {s(0), s(1), s(2), s(3)};
    case GL_RGB:
        return {s(0), s(1), s(2), 255};
    case GL_BGR:
        return {s(2), s(1), s(0), 255};
    case GL_LUMINANCE:
        return {s(0), 0, 0, 255};
    default:
        // Luminance with alpha: luminance goes to red and the second channel to alpha.
        return {s(0), 0, 0, s(1)};
    }
}

// A malloc'd copy, because the image takes the buffer and frees it with the function it is given.
void *copyToHeap(const std::vector<unsigned char> &pixels) {
    void *buffer = malloc(pixels.size());
    memcpy(buffer, pixels.data(), pixels.size());
    return buffer;
}

// Counts calls to countingFree; tests that read it set it to 0 first.
int freedBuffers = 0;
void countingFree(void *buffer) {
    ++freedBuffers;
    free(buffer);
}

std::string constantName(GLenum constant) {
    char *text = ZelGl_stringForConstant(constant);
    std::string name = text;
    free(text);
    return name;
}

std::string takeText(char *text) {
    std::string result = text ? text : "(null)";
    free(text);
    return result;
}

// A 2D texture with the given pixels (RGBA bytes), from the pool and unreferenced, as other modules make them.
GLuint makeTexture(unsigned short wide, unsigned short high, const std::vector<unsigned char> &rgba) {
    GLuint texture = 0;
    // Pool allocation and upload must happen inside the GL context, and the texture is unbound
    // afterwards.
    ZelGlContext_perform([&](CGLContextObj context) {
        texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, wide, high, GL_RGBA,
                                       nullptr);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, wide, high, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    return texture;
}

// --- Record, makers, ordering --------------------------------------------------------------------------------------

TEST(ZelImage, MakeRefusesZeroNameOrSide) {
    // Each texel byte is 9.
    GLuint texture = makeTexture(2, 2, std::vector<unsigned char>(16, 9));
    // A refused make must leave nothing allocated, so the live count must come back to this value.
    unsigned long live = ZelHeap_getLiveCount();
    struct Case {
        GLuint name;
        unsigned long wide, high;
    } cases[] = {{0, 2, 2}, {texture, 0, 2}, {texture, 2, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ZelImage_make(c.name, GL_RGBA, c.wide, c.high), nullptr);
    EXPECT_EQ(ZelHeap_getLiveCount(), live);

    // A plain make defaults to a 2D target and scale 1.
    ZelImage image = ZelImage_make(texture, GL_RGBA, 2, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->glTextureName, texture);
    EXPECT_EQ(image->glInternalFormat, static_cast<GLuint>(GL_RGBA));
    EXPECT_EQ(image->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_2D));
    EXPECT_EQ(image->scaleFactor, 1.f);
    ZelImage_retain(image);
    ZelImage_release(image);
    // One retain and one release free the record.
    EXPECT_EQ(ZelHeap_getLiveCount(), live);
}

// A null image sorts after every image. Images compare by width first, then height: a (2×3) < b
// (2×4), and b (2×4) < c (3×1). Equal sizes are less in neither order.
TEST(ZelImage, OrderingAndPopulation) {
    GLuint texture = makeTexture(4, 4, std::vector<unsigned char>(64, 1));
    ZelImage a = ZelImage_make(texture, GL_RGBA, 2, 3);
    ZelImage b = ZelImage_make(texture, GL_RGBA, 2, 4);
    ZelImage c = ZelImage_make(texture, GL_RGBA, 3, 1);
    ZelImage a2 = ZelImage_make(texture, GL_RGBA, 2, 3);
    struct Case {
        ZelImage x, y;
        bool less;
    } cases[] = {{nullptr, a, false}, {a, nullptr, true}, {nullptr, nullptr, false},
                 {a, b, true},        {b, a, false},      {b, c, true},
                 {c, a, false},       {a, a2, false},     {a2, a, false}};
    for (const Case &k : cases)
        EXPECT_EQ(ZelImage_isLessThan(k.x, k.y), k.less);
    EXPECT_TRUE(ZelImage_isPopulated(a));
    EXPECT_FALSE(ZelImage_isPopulated(nullptr));
    // The rectangle is centred at 0 and spans the pixel size.
    ZelRectangle r = ZelImage_getRectangle(a);
    EXPECT_FLOAT_EQ(r.center.x, 0);
    EXPECT_FLOAT_EQ(r.size.x, 2);
    EXPECT_FLOAT_EQ(r.size.y, 3);
    for (ZelImage i : {a, b, c, a2}) {
        ZelImage_retain(i);
        ZelImage_release(i);
    }
}

TEST(ZelImage, SummaryAndColorDepth) {
    // A null image still has a summary.
    EXPECT_EQ(takeText(ZelImage_getSummary(nullptr)), "No image");
    GLuint texture = makeTexture(2, 3, std::vector<unsigned char>(24, 1));
    ZelImage image = ZelImage_make(texture, GL_RGBA, 2, 3);
    ZelImage_retain(image);
    EXPECT_EQ(takeText(ZelImage_getSummary(image)),
              "<div>2×3 pixels @ 1x</div>\n<div>RGBA, each channel 8-bit unsigned integer</div>\n<div>OpenGL: "
              "GL_TEXTURE_2D, GL_RGBA, ID " +
                  std::to_string(texture) + "</div>");

    struct Case {
        GLuint format;
        ZelImageColorDepth depth;
        const char *description;
    } cases[] = {
        {GL_LUMINANCE8, ZelImageColorDepth_8, "intensity, 8-bit unsigned integer"},
        {GL_RGBA8, ZelImageColorDepth_8, "(unknown)"},
        {GL_RGBA16F_ARB, ZelImageColorDepth_16, "RGBA, each channel 16-bit signed float"},
        {GL_DEPTH_COMPONENT, ZelImageColorDepth_16, "intensity, 16-bit signed float"},
        {GL_LUMINANCE_ALPHA32F_ARB, ZelImageColorDepth_32, "intensity+alpha, each channel 32-bit signed float"},
        {GL_RGB32F_ARB, ZelImageColorDepth_32, "RGB, each channel 32-bit signed float"},
    };
    for (const Case &c : cases) {
        image->glInternalFormat = c.format; // the record is plain data; only the texts are under test here
        EXPECT_EQ(ZelImage_getColorDepth(image), c.depth) << c.description;
        EXPECT_NE(takeText(ZelImage_getSummary(image)).find(c.description), std::string::npos) << c.description;
    }
    {
        ZelTestLog log;
        // An unknown internal format logs an error with its number and name and falls back to
        // depth 8.
        image->glInternalFormat = GL_R8;
        EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_8);
        EXPECT_TRUE(log.contains("Error: Unknown glInternalFormat 8229 (GL_R8)"));
    }
    EXPECT_EQ(ZelImage_getColorDepth(nullptr), ZelImageColorDepth_8);
    // Puts back the format the texture was made with before the record is released.
    image->glInternalFormat = GL_RGBA;
    ZelImage_release(image);
}

TEST(ZelImage, WrapModes) {
    GLuint texture = makeTexture(2, 2, std::vector<unsigned char>(16, 1));
    ZelImage image = ZelImage_make(texture, GL_RGBA, 2, 2);
    ZelImage_retain(image);
    for (ZelImageWrapMode mode :
         {ZelImageWrapMode_Repeat, ZelImageWrapMode_Mirror, ZelImageWrapMode_None, ZelImageWrapMode_Clamp}) {
        ZelImage_setWrapMode(image, mode);
        EXPECT_EQ(ZelImage_getWrapMode(image), mode);
    }
    ZelImage_release(image);
    // Null gives None from the getter and is accepted by the setter.
    EXPECT_EQ(ZelImage_getWrapMode(nullptr), ZelImageWrapMode_None);
    ZelImage_setWrapMode(nullptr, ZelImageWrapMode_Repeat);
}

TEST(ZelImage, RectangleTexturesOnlyClamp) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 2, 2, GL_RGBA,
                                       nullptr);
    });
    ASSERT_NE(texture, 0u);
    // Static because the callback lambda captures nothing, so that it can be passed where a plain
    // function pointer is expected.
    static int freed;
    freed = 0;
    ZelImage image = ZelImage_makeClientOwnedGlTextureRectangle(
        texture, GL_RGBA, 2, 2,
        [](ZelGlTextureRecord *record) {
            ++freed;
            EXPECT_EQ(record->pixelsWide, 2u);
        },
        nullptr);
    ZelImage_retain(image);
    EXPECT_EQ(image->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_RECTANGLE));
    ZelImage_setWrapMode(image, ZelImageWrapMode_None);
    EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_None);
    {
        ZelTestLog log;
        // Repeat and Mirror are refused with a warning before any GL call could raise an error,
        // and the mode stays None.
        ZelImage_setWrapMode(image, ZelImageWrapMode_Repeat);
        ZelImage_setWrapMode(image, ZelImageWrapMode_Mirror);
        EXPECT_TRUE(log.contains("Warning: Rectangle texture"));
        EXPECT_FALSE(log.contains("GL error"));
        EXPECT_FALSE(log.contains("GL_INVALID"));
    }
    EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_None);
    ZelImage_setWrapMode(image, ZelImageWrapMode_Clamp);
    EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_Clamp);
    ZelImage_release(image);
    // Releasing the client-owned image calls the callback once.
    EXPECT_EQ(freed, 1);
}

// --- Pixels ----------------------------------------------------------------------------------------------------------

void expectRgbaReadBack(ZelImage image, GLenum format, ZelImageColorDepth depth, const std::string &what) {
    const unsigned char *rgba = ZelImage_getBuffer(image, GL_RGBA);
    ASSERT_NE(rgba, nullptr) << what;
    size_t count = image->pixelsWide * image->pixelsHigh;
    // 8-bit uploads must match exactly. Deeper ones go through k / 8 and rounding, so 1 step of
    // difference is allowed.
    int tolerance = depth == ZelImageColorDepth_8 ? 0 : 1;
    for (size_t i = 0; i < count; ++i) {
        std::array<int, 4> expected = expectedRgba(format, depth, i);
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(rgba[i * 4 + c], expected[c], tolerance) << what << " pixel " << i << " channel " << c;
    }
}

// All 18 pairs of depth and format, 5 × 3 pixels with tight rows, must keep their depth, map to
// the expected internal format and read back as predicted.
TEST(ZelImagePixels, EveryColorDepthAndFormatRoundTrips) {
    const GLenum formats[] = {GL_BGRA, GL_RGBA, GL_RGB, GL_BGR, GL_LUMINANCE, GL_LUMINANCE_ALPHA};
    const ZelImageColorDepth depths[] = {ZelImageColorDepth_8, ZelImageColorDepth_16, ZelImageColorDepth_32};
    for (ZelImageColorDepth depth : depths)
        for (GLenum format : formats) {
            std::string what = constantName(format) + " at depth " + std::to_string(depth);
            std::vector<unsigned char> pixels = makePixels(format, depth, 5, 3, 0);
            void *buffer = copyToHeap(pixels);
            ZelImage image = ZelImage_makeFromBuffer(buffer, format, 5, 3, depth, free);
            ASSERT_NE(image, nullptr) << what;
            ZelImage_retain(image);
            EXPECT_EQ(ZelImage_getColorDepth(image), depth) << what;
            EXPECT_EQ(image->glInternalFormat,
                      static_cast<GLuint>(ZelImageColorDepth_getGlInternalFormat(format, depth)))
                << what;
            expectRgbaReadBack(image, format, depth, what);
            ZelImage_release(image);
        }
}

// The rows show the rule. The smallest alignment of 1, 2, 4 or 8 that rounds the tight row up to
// the stride is used. Failing that, a stride of whole pixels sets the row length. Otherwise the
// rows are repacked, and a stride below a row is invalid. 4 × 3 (row 12): stride 16 gives
// alignment 8, 20 gives row length 5, 14 repacks, 10 is invalid. 1 × 5 with stride 8 picks 4 over
// 8.
TEST(ZelImagePixels, RowLayouts) {
    struct Case {
        unsigned long bytesPerPixel, wide, stride;
        ZelImageRowLayout layout;
    } cases[] = {
        {4, 3, 0, {true, 1, 0, false}},  {4, 3, 12, {true, 1, 0, false}},  {4, 3, 16, {true, 8, 0, false}},
        {4, 3, 14, {true, 1, 0, true}},  {4, 3, 10, {false, 1, 0, false}}, {1, 5, 7, {true, 1, 7, false}},
        {1, 5, 8, {true, 4, 0, false}},  {1, 5, 6, {true, 2, 0, false}},   {3, 3, 10, {true, 2, 0, false}},
        {3, 3, 12, {true, 4, 0, false}}, {3, 3, 11, {true, 1, 0, true}},   {3, 3, 15, {true, 1, 5, false}},
        {8, 3, 32, {true, 1, 4, false}}, {8, 3, 26, {true, 1, 0, true}},   {3, 5, 16, {true, 2, 0, false}},
        {4, 3, 20, {true, 1, 5, false}}, {4, 3, 24, {true, 1, 6, false}},  {4, 1, 8, {true, 8, 0, false}},
    };
    for (const Case &c : cases) {
        ZelImageRowLayout layout = ZelImage_getRowLayout(c.bytesPerPixel, c.wide, c.stride);
        std::string what = std::to_string(c.bytesPerPixel) + " bytes × " + std::to_string(c.wide) + ", stride " +
                           std::to_string(c.stride);
        EXPECT_EQ(layout.valid, c.layout.valid) << what;
        if (!c.layout.valid)
            continue;
        EXPECT_EQ(layout.alignment, c.layout.alignment) << what;
        EXPECT_EQ(layout.rowLength, c.layout.rowLength) << what;
        EXPECT_EQ(layout.repack, c.layout.repack) << what;
    }
}

// The strides cover every layout: alignment, row length, repacking, and depths 16 and 32. A wrong
// row length would shift each row further, so a pixel-by-pixel read-back catches it.
TEST(ZelImagePixels, PaddedRowsNeverShearThePicture) {
    struct Case {
        GLenum format;
        ZelImageColorDepth depth;
        unsigned long wide, high, stride;
    } cases[] = {
        {GL_BGRA, ZelImageColorDepth_8, 3, 4, 12},     {GL_BGRA, ZelImageColorDepth_8, 3, 4, 16},
        {GL_BGRA, ZelImageColorDepth_8, 3, 4, 14},     {GL_BGRA, ZelImageColorDepth_8, 3, 4, 21},
        {GL_BGRA, ZelImageColorDepth_8, 3, 4, 20},     {GL_BGRA, ZelImageColorDepth_8, 3, 4, 24},
        {GL_LUMINANCE, ZelImageColorDepth_8, 5, 3, 7}, {GL_LUMINANCE, ZelImageColorDepth_8, 5, 3, 8},
        {GL_LUMINANCE, ZelImageColorDepth_8, 5, 3, 6}, {GL_RGB, ZelImageColorDepth_8, 3, 3, 10},
        {GL_RGB, ZelImageColorDepth_8, 3, 3, 11},      {GL_RGB, ZelImageColorDepth_8, 3, 3, 15},
        {GL_BGRA, ZelImageColorDepth_16, 3, 2, 26},    {GL_BGRA, ZelImageColorDepth_16, 3, 2, 32},
        {GL_RGBA, ZelImageColorDepth_32, 3, 2, 52},    {GL_LUMINANCE_ALPHA, ZelImageColorDepth_32, 2, 3, 20},
    };
    for (const Case &c : cases) {
        std::string what = constantName(c.format) + " depth " + std::to_string(c.depth) + " width " +
                           std::to_string(c.wide) + " stride " + std::to_string(c.stride);
        std::vector<unsigned char> pixels = makePixels(c.format, c.depth, c.wide, c.high, c.stride);
        void *buffer = copyToHeap(pixels);
        ZelImage image = ZelImage_makeFromBufferWithStride(buffer, c.format, c.wide, c.high, c.stride, c.depth, free);
        ASSERT_NE(image, nullptr) << what;
        ZelImage_retain(image);
        expectRgbaReadBack(image, c.format, c.depth, what);
        ZelImage_release(image);
    }
}

TEST(ZelImagePixels, PaddedBuffersAreNotHandedOutAsTightOnes) {
    // Three BGRA pixels fill 12 of each 16-byte row.
    std::vector<unsigned char> pixels = makePixels(GL_BGRA, ZelImageColorDepth_8, 3, 2, 16);
    void *buffer = copyToHeap(pixels);
    ZelImage image = ZelImage_makeFromBufferWithStride(buffer, GL_BGRA, 3, 2, 16, ZelImageColorDepth_8, free);
    ZelImage_retain(image);
    const unsigned char *tight = ZelImage_getBuffer(image, GL_BGRA);
    ASSERT_NE(tight, nullptr);
    // Asked for its own format, a padded upload gives a new tight buffer, not the caller's padded
    // one.
    EXPECT_NE(tight, buffer);
    for (size_t i = 0; i < 6; ++i)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_EQ(tight[i * 4 + c], sampleByte(i, c, ZelImageColorDepth_8));
    ZelImage_release(image);
}

TEST(ZelImagePixels, StrideShorterThanARowIsRefused) {
    ZelTestLog log;
    unsigned char pixels[64] = {};
    // Three BGRA pixels need 12 bytes, so a stride of 10 leaves 10 - 12 = -2 bytes.
    EXPECT_EQ(ZelImage_makeFromBufferWithStride(pixels, GL_BGRA, 3, 2, 10, ZelImageColorDepth_8, countingFree),
              nullptr);
    EXPECT_TRUE(log.contains("Not sure how to handle this stride:"));
    EXPECT_TRUE(log.contains("\tleftoverBytes = -2"));
    // A zero width is refused as well.
    EXPECT_EQ(ZelImage_makeFromBuffer(pixels, GL_BGRA, 0, 2, ZelImageColorDepth_8, countingFree), nullptr);
}

TEST(ZelImagePixels, ReadBackIsCachedAndBuffersAreFreedWithTheImage) {
    freedBuffers = 0;
    std::vector<unsigned char> pixels = makePixels(GL_BGRA, ZelImageColorDepth_8, 4, 4, 0);
    void *buffer = copyToHeap(pixels);
    ZelImage image = ZelImage_makeFromBuffer(buffer, GL_BGRA, 4, 4, ZelImageColorDepth_8, countingFree);
    ZelImage_retain(image);
    // The upload's own layout is the caller's buffer, without any GPU work.
    EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), buffer);
    const unsigned char *rgba = ZelImage_getBuffer(image, GL_RGBA);
    ASSERT_NE(rgba, nullptr);
    // The second request returns the cached buffer, so the count is 2: the caller's buffer and the
    // RGBA copy.
    EXPECT_EQ(ZelImage_getBuffer(image, GL_RGBA), rgba);
    EXPECT_EQ(ZelImage_getCpuBufferCount(image), 2u);
    ZelImage_release(image);
    // The caller's buffer goes through countingFree exactly once, when the image is freed.
    EXPECT_EQ(freedBuffers, 1);
}

TEST(ZelImagePixels, CacheIsKeyedByFormatAndType) {
    std::vector<unsigned char> pixels = makePixels(GL_BGRA, ZelImageColorDepth_32, 2, 2, 0);
    void *buffer = copyToHeap(pixels);
    ZelImage image = ZelImage_makeFromBuffer(buffer, GL_BGRA, 2, 2, ZelImageColorDepth_32, free);
    ZelImage_retain(image);
    // A float upload is cached under its float read-back format, so GL_RGBA32F_ARB gets the
    // caller's buffer back. A byte request is a separate entry.
    EXPECT_EQ(ZelImage_getBuffer(image, GL_RGBA32F_ARB), buffer);
    const unsigned char *bytes = ZelImage_getBuffer(image, GL_BGRA);
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(bytes, buffer);
    // Bytes read from floats k / 8 match sampleByte within 1.
    for (size_t i = 0; i < 4; ++i)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(bytes[i * 4 + c], sampleByte(i, c, ZelImageColorDepth_32), 1);
    ZelImage_release(image);
}

TEST(ZelImagePixels, OtherReadBackFormats) {
    std::vector<unsigned char> pixels = makePixels(GL_RGBA, ZelImageColorDepth_8, 3, 1, 0);
    ZelImage image = ZelImage_makeFromBuffer(copyToHeap(pixels), GL_RGBA, 3, 1, ZelImageColorDepth_8, free);
    ZelImage_retain(image);
    const unsigned char *bgr = ZelImage_getBuffer(image, GL_BGR);
    ASSERT_NE(bgr, nullptr);
    const auto *half = reinterpret_cast<const uint16_t *>(ZelImage_getBuffer(image, GL_RGBA16F_ARB));
    ASSERT_NE(half, nullptr);
    const auto *floats = reinterpret_cast<const float *>(ZelImage_getBuffer(image, GL_RGBA32F_ARB));
    ASSERT_NE(floats, nullptr);
    const auto *red16 = reinterpret_cast<const uint16_t *>(ZelImage_getBuffer(image, GL_R16));
    ASSERT_NE(red16, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        // BGR swaps red and blue.
        EXPECT_EQ(bgr[i * 3], pixels[i * 4 + 2]);
        EXPECT_EQ(bgr[i * 3 + 2], pixels[i * 4]);
        EXPECT_NEAR(floats[i * 4], pixels[i * 4 + 2] / 255.f, 1e-5); // BGRA order
        EXPECT_EQ(half[i * 4 + 3] == 0, pixels[i * 4 + 3] == 0);
        // A 16-bit red channel is the byte scaled by 257, so 255 becomes 65535.
        EXPECT_NEAR(red16[i], pixels[i * 4] * 257, 1);
    }
    ZelTestLog log;
    // A format with no read-back rule gives null and logs an error.
    EXPECT_EQ(ZelImage_getBuffer(image, GL_RED), nullptr);
    EXPECT_TRUE(log.contains("Error: Unknown format GL_RED."));
    EXPECT_EQ(ZelImage_getBuffer(nullptr, GL_BGRA), nullptr);
    ZelImage_release(image);
}

TEST(ZelImagePixels, OnePixelLuminanceHasNoCanary) {
    std::vector<unsigned char> pixels = {'Z', 'e', 'l', 1};
    ZelImage image = ZelImage_makeFromBuffer(copyToHeap(pixels), GL_RGBA, 1, 1, ZelImageColorDepth_8, free);
    ZelImage_retain(image);
    const unsigned char *luminance = ZelImage_getBuffer(image, GL_LUMINANCE);
    ASSERT_NE(luminance, nullptr);
    // A one-pixel luminance read gives a single byte, too short to hold the three-byte "Zel"
    // canary, so a red of 'Z' comes back as it is.
    EXPECT_EQ(luminance[0], 'Z');
    ZelImage_release(image);
}

TEST(ZelImagePixels, PixelsThatSpellTheCanaryCountAsAFailedRead) {
    // Read back as GL_RGBA, a BGRA upload of (l, e, Z) begins with "Zel".
    std::vector<unsigned char> pixels = {'l', 'e', 'Z', 255, 0, 0, 0, 0};
    ZelImage image = ZelImage_makeFromBuffer(copyToHeap(pixels), GL_BGRA, 2, 1, ZelImageColorDepth_8, free);
    ZelImage_retain(image);
    ZelTestLog log;
    EXPECT_EQ(ZelImage_getBuffer(image, GL_RGBA), nullptr);
    EXPECT_TRUE(log.contains("Warning: glGetTexImage() says it was successful, but it didn't actually copy any data."));
    // The failed read is not cached; only the caller's buffer is counted.
    EXPECT_EQ(ZelImage_getCpuBufferCount(image), 1u);
    ZelImage_release(image);
}

TEST(ZelImagePixels, DepthImagesAreFetchedAsDepth16Only) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_DEPTH_COMPONENT, 2, 2,
                                       GL_DEPTH_COMPONENT, nullptr);
        // 16-bit depth values, written row by row into the 2 × 2 texture.
        std::vector<uint16_t> depth = {0, 65535, 32768, 65535};
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    ZelImage image = ZelImage_make(texture, GL_DEPTH_COMPONENT, 2, 2);
    ZelImage_retain(image);
    {
        ZelTestLog log;
        // A depth texture read as colour is refused with an error rather than converted.
        EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), nullptr);
        EXPECT_TRUE(
            log.contains("Error: Image has format GL_DEPTH_COMPONENT, which must be fetched as GL_DEPTH_COMPONENT16."));
    }
    const auto *depth = reinterpret_cast<const uint16_t *>(ZelImage_getBuffer(image, GL_DEPTH_COMPONENT16));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth[1], 65535);
    // Mid-range depth may round by one step.
    EXPECT_NEAR(depth[2], 32768, 1);
    ZelImage_release(image);
}

// --- JSON --------------------------------------------------------------------------------------------------------

ZelImage makeCheckerImage(unsigned long wide, unsigned long high) {
    // Red is 10·i, green 200 - i, blue alternates 0 and 255, and alpha is 255; pixel 1 is (10,
    // 199, 255, 255).
    std::vector<unsigned char> pixels(wide * high * 4);
    for (size_t i = 0; i < wide * high; ++i) {
        pixels[i * 4] = static_cast<unsigned char>(i * 10);
        pixels[i * 4 + 1] = static_cast<unsigned char>(200 - i);
        pixels[i * 4 + 2] = static_cast<unsigned char>(i & 1 ? 255 : 0);
        pixels[i * 4 + 3] = 255;
    }
    return ZelImage_makeFromBuffer(copyToHeap(pixels), GL_RGBA, wide, high, ZelImageColorDepth_8, free);
}

TEST(ZelImageJson, InProcessRoundTrips) {
    ZelImage image = makeCheckerImage(3, 2);
    ZelImage_retain(image);
    json_object *json = ZelImage_getJson(image);
    // The in-process form refers to the live image, so reading it gives the same object back.
    EXPECT_EQ(ZelImage_makeFromJson(json), image);
    json_object_put(json);
    char *text = ZelImage_getString(image);
    EXPECT_EQ(std::string(text), "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(image)) + "}");
    EXPECT_EQ(ZelImage_makeFromString(text), image);
    free(text);
    EXPECT_EQ(ZelImage_getJson(nullptr), nullptr);
    // A null image writes JSON null, and reading null or bad text gives null.
    EXPECT_EQ(takeText(ZelImage_getString(nullptr)), "null");
    EXPECT_EQ(ZelImage_makeFromJson(nullptr), nullptr);
    EXPECT_EQ(ZelImage_makeFromString("not json"), nullptr);

    // Reading the JSON leaves the image's count as it was: one release frees it.
    unsigned long live = ZelHeap_getLiveCount();
    ZelImage_release(image);
    EXPECT_EQ(ZelHeap_getLiveCount(), live - 1);
}

// A pointer must name a live image. The cases are a stack variable, a freed image, a live mesh
// that is not an image, an arbitrary number and 0; each is refused.
TEST(ZelImageJson, RefusesPointersThatNameNoLiveImage) {
    ZelTestLog log;
    int local = 0;
    ZelImage gone = makeCheckerImage(1, 1);
    intptr_t goneAddress = reinterpret_cast<intptr_t>(gone);
    ZelImage_retain(gone);
    // Its first retain and release free the image, so its address no longer names one.
    ZelImage_release(gone);
    ZelMesh mesh =
        ZelMesh_makeFromCPUBuffers(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_IndividualTriangles);
    ZelMesh_retain(mesh);
    const std::string texts[] = {
        "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(&local)) + "}",
        "{\"pointer\":" + std::to_string(goneAddress) + "}",
        "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(mesh)) + "}",
        "{\"pointer\":12345}",
        "{\"pointer\":0}",
    };
    for (const std::string &text : texts)
        EXPECT_EQ(ZelImage_makeFromString(text.c_str()), nullptr) << text;
    EXPECT_TRUE(log.contains("doesn't name a live image of this process"));
    // A pointer given as a string is refused with a separate error.
    EXPECT_EQ(ZelImage_makeFromString("{\"pointer\":\"12345\"}"), nullptr);
    EXPECT_TRUE(log.contains("Error: An image's \"pointer\" must be an integer"));
    ZelMesh_release(mesh);
}

TEST(ZelImageJson, OtherSizesOverOneTexture) {
    ZelImage image = makeCheckerImage(4, 2);
    ZelImage_retain(image);
    json_object *json = ZelImage_getJson(image);
    // Asking for the source's own size gives the source itself, and a zero side is refused.
    EXPECT_EQ(ZelImage_makeFromJsonWithDimensions(json, 4, 2), image);
    EXPECT_EQ(ZelImage_makeFromJsonWithDimensions(json, 4, 0), nullptr);
    // Other sizes make new records over the same texture.
    ZelImage larger = ZelImage_makeFromJsonWithDimensions(json, 8, 8);
    ZelImage smaller = ZelImage_makeFromJsonWithDimensions(json, 2, 1);
    json_object_put(json);
    ASSERT_NE(larger, nullptr);
    ASSERT_NE(smaller, nullptr);
    ZelImage_retain(larger);
    ZelImage_retain(smaller);
    EXPECT_EQ(larger->glTextureName, image->glTextureName);
    EXPECT_EQ(larger->pixelsWide, 8u);
    EXPECT_EQ(larger->pixelsHigh, 8u);

    const unsigned char *original = ZelImage_getBuffer(image, GL_BGRA);
    ASSERT_NE(original, nullptr);
    // The source goes first: its buffers go, the texture's pixels stay for the images still over it.
    std::vector<unsigned char> kept(original, original + 4 * 2 * 4);
    ZelImage_release(image);

    const unsigned char *big = ZelImage_getBuffer(larger, GL_BGRA);
    ASSERT_NE(big, nullptr);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x)
            for (size_t c = 0; c < 4; ++c) {
                // The source's 4 × 2 pixels sit in the top-left of the 8 × 8 read; the rest reads
                // as 0.
                int expected = y < 2 && x < 4 ? kept[(y * 4 + x) * 4 + c] : 0;
                ASSERT_EQ(big[(y * 8 + x) * 4 + c], expected) << x << "," << y << " channel " << c;
            }
    const unsigned char *small = ZelImage_getBuffer(smaller, GL_BGRA);
    ASSERT_NE(small, nullptr);
    // The 2 × 1 image reads the first two pixels of the source's first row.
    for (size_t x = 0; x < 2; ++x)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(small[x * 4 + c], kept[x * 4 + c]);
    GLuint texture = larger->glTextureName;
    ZelImage_release(larger);
    ZelImage_release(smaller);

    // The texture went back to the pool under its own size: a request for that size gets it again.
    GLuint again = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        again =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, nullptr);
        ZelGlTexture_retain(again, nullptr, nullptr);
    });
    // Once the last image over it went, the texture returned to the pool as 4 × 2, and the next 4
    // × 2 request reuses it.
    EXPECT_EQ(again, texture);
    ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 2, again);
}

TEST(ZelImageJson, SizesAndColours) {
    // Refused: a zero side, a missing height, a missing colour, and JSON that is not an object.
    const char *refused[] = {"{\"pixelsWide\":0,\"pixelsHigh\":2,\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1}}",
                             "{\"pixelsWide\":2,\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1}}",
                             "{\"pixelsWide\":2,\"pixelsHigh\":2}", "[1,2]", "17"};
    for (const char *text : refused)
        EXPECT_EQ(ZelImage_makeFromString(text), nullptr) << text;

    ZelImage image = ZelImage_makeFromString(
        "{\"pixelsWide\":2,\"pixelsHigh\":2,\"scaleFactor\":2,\"color\":{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1}}");
    ASSERT_NE(image, nullptr);
    ZelImage_retain(image);
    EXPECT_EQ(image->pixelsWide, 2u);
    // A scale factor in the colour form is ignored: the image has scale 1.
    EXPECT_EQ(image->scaleFactor, 1.f);
    EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_8);
    const unsigned char *rgba = ZelImage_getBuffer(image, GL_RGBA);
    ASSERT_NE(rgba, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgba[i * 4], 255);
        // Green 0.5 of 255 is 127.5, which comes out as 127 or 128.
        EXPECT_NEAR(rgba[i * 4 + 1], 128, 1);
        EXPECT_EQ(rgba[i * 4 + 2], 0);
        EXPECT_EQ(rgba[i * 4 + 3], 255);
    }
    ZelImage_release(image);
}

TEST(ZelImage, ColourImagesHaveAlphaOnlyWhenTranslucent) {
    struct Case {
        ZelColor color;
        GLuint internalFormat;
        const char *description;
        // Colour times alpha: (1, 0, 0, 0.5) gives (128, 0, 0, 128).
        std::array<int, 4> rgba; // premultiplied
    } cases[] = {
        {{1, 0, 0, 1}, GL_RGB, "RGB, each channel 8-bit unsigned integer", {255, 0, 0, 255}},
        {{0, 0.5f, 1, 1}, GL_RGB, "RGB, each channel 8-bit unsigned integer", {0, 128, 255, 255}},
        {{1, 0, 0, 0.5f}, GL_RGBA, "RGBA, each channel 8-bit unsigned integer", {128, 0, 0, 128}},
        {{0, 0, 0, 0}, GL_RGBA, "RGBA, each channel 8-bit unsigned integer", {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description + (" alpha " + std::to_string(c.color.a)));
        ZelImage image = ZelImage_makeColorImage(3, 2, c.color);
        ASSERT_NE(image, nullptr);
        ZelImage_retain(image);
        // Opaque colours make GL_RGB textures, and translucent ones, transparent black included,
        // make GL_RGBA.
        EXPECT_EQ(image->glInternalFormat, c.internalFormat);
        EXPECT_EQ(image->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_2D));
        EXPECT_EQ(image->pixelsWide, 3u);
        EXPECT_EQ(image->pixelsHigh, 2u);
        EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_8);
        EXPECT_NE(takeText(ZelImage_getSummary(image)).find(std::string("<div>") + c.description + "</div>"),
                  std::string::npos);

        // A shader drawing the image is opaque exactly when the colour is.
        ZelShader shader = ZelShader_makeUnlitImageShader(image, 1);
        ZelShader_retain(shader);
        EXPECT_EQ(ZelShader_isOpaque(shader), c.color.a >= 1);
        ZelShader_release(shader);

        const unsigned char *rgba = ZelImage_getBuffer(image, GL_RGBA);
        ASSERT_NE(rgba, nullptr);
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(rgba[i * 4 + k], c.rgba[k], 1) << "pixel " << i << " channel " << k;
        ZelImage_release(image);
    }
    // A zero side is refused.
    EXPECT_EQ(ZelImage_makeColorImage(0, 2, ZelColor{1, 0, 0, 1}), nullptr);
    EXPECT_EQ(ZelImage_makeColorImage(2, 0, ZelColor{1, 0, 0, 1}), nullptr);
}

TEST(ZelImageJson, InterprocessFormRoundTrips) {
    EXPECT_EQ(ZelImage_getInterprocessJson(nullptr), nullptr);
    EXPECT_EQ(takeText(ZelImage_getInterprocessString(nullptr)), "null");
    ZelImage image = makeCheckerImage(5, 3);
    ZelImage_retain(image);
    // Set directly so that the interprocess form is seen to carry a scale other than 1.
    image->scaleFactor = 2;
    json_object *json = ZelImage_getInterprocessJson(image);
    ASSERT_NE(json, nullptr);
    std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    EXPECT_EQ(text.rfind("{\"ioSurface\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"pixelsWide\":5,\"pixelsHigh\":3,\"scaleFactor\":2"), std::string::npos) << text;
    ZelImage received = ZelImage_makeFromJson(json);
    json_object_put(json);
    ASSERT_NE(received, nullptr);
    ZelImage_retain(received);
    // The receiver gets its own texture, with the same pixels and scale.
    EXPECT_NE(received->glTextureName, image->glTextureName);
    EXPECT_EQ(received->scaleFactor, 2.f);
    EXPECT_TRUE(ZelImage_areEqual(image, received));
    ZelImage_release(received);
    ZelImage_release(image);

    ZelTestLog log;
    // A surface id that names no surface fails the lookup and gives null.
    EXPECT_EQ(ZelImage_makeFromString("{\"ioSurface\":987654,\"pixelsWide\":5,\"pixelsHigh\":3}"), nullptr);
    EXPECT_TRUE(log.contains("Error: IOSurfaceLookup(987654) failed."));
}

// --- Comparison ----------------------------------------------------------------------------------------------------

TEST(ZelImageCompare, EqualityAndEmptiness) {
    ZelImage a = makeCheckerImage(3, 2);
    ZelImage b = makeCheckerImage(3, 2);
    ZelImage other = makeCheckerImage(2, 3);
    // Grey level 40·i, from 0 to 200, as RGBA with R = G = B and alpha 255, and as luminance.
    std::vector<unsigned char> greyRgba(6 * 4), greyL(6);
    for (size_t i = 0; i < 6; ++i) {
        greyL[i] = static_cast<unsigned char>(40 * i);
        for (int c = 0; c < 3; ++c)
            greyRgba[i * 4 + c] = greyL[i];
        greyRgba[i * 4 + 3] = 255;
    }
    ZelImage grey4 = ZelImage_makeFromBuffer(copyToHeap(greyRgba), GL_RGBA, 3, 2, ZelImageColorDepth_8, free);
    ZelImage grey1 = ZelImage_makeFromBuffer(copyToHeap(greyL), GL_LUMINANCE, 3, 2, ZelImageColorDepth_8, free);
    // Pixel 5's green becomes 203, 3 more than the luminance 200.
    greyRgba[5 * 4 + 1] += 3;
    ZelImage nearlyGrey = ZelImage_makeFromBuffer(copyToHeap(greyRgba), GL_RGBA, 3, 2, ZelImageColorDepth_8, free);
    std::vector<unsigned char> clear(6 * 4, 0);
    ZelImage transparent = ZelImage_makeFromBuffer(copyToHeap(clear), GL_RGBA, 3, 2, ZelImageColorDepth_8, free);
    for (ZelImage i : {a, b, other, grey4, grey1, nearlyGrey, transparent})
        ZelImage_retain(i);

    EXPECT_TRUE(ZelImage_areEqual(nullptr, nullptr));
    EXPECT_FALSE(ZelImage_areEqual(a, nullptr));
    EXPECT_FALSE(ZelImage_areEqual(a, other));
    // The caller's buffer is the only one: images of different sizes are unequal before any
    // read-back.
    EXPECT_EQ(ZelImage_getCpuBufferCount(other), 1u); // sizes differ: nothing read back
    EXPECT_TRUE(ZelImage_areEqual(a, b));
    // Luminance L equals RGBA (L, L, L, 255), in either order of arguments.
    EXPECT_TRUE(ZelImage_areEqual(grey4, grey1));
    EXPECT_TRUE(ZelImage_areEqual(grey1, grey4));
    EXPECT_FALSE(ZelImage_areEqual(nearlyGrey, grey1));
    // A difference of 3 passes with a tolerance of 3.
    EXPECT_TRUE(ZelImage_areEqualWithinTolerance(nearlyGrey, grey1, 3));
    EXPECT_FALSE(ZelImage_areEqual(a, grey4));

    // A null image counts as empty but not as black or transparent.
    EXPECT_TRUE(ZelImage_isEmpty(nullptr));
    EXPECT_TRUE(ZelImage_isEmpty(transparent));
    EXPECT_FALSE(ZelImage_isEmpty(a));
    EXPECT_FALSE(ZelImage_isBlackOrTransparent(nullptr, 10));
    EXPECT_TRUE(ZelImage_isBlackOrTransparent(transparent, 0));
    // The brightest grey is 200, so a threshold of 199 fails and 200 passes.
    EXPECT_FALSE(ZelImage_isBlackOrTransparent(grey1, 199));
    EXPECT_TRUE(ZelImage_isBlackOrTransparent(grey1, 200));
    for (ZelImage i : {a, b, other, grey4, grey1, nearlyGrey, transparent})
        ZelImage_release(i);
}

TEST(ZelImageCompare, ImagesOverOneTextureAreEqualWithoutReadBack) {
    ZelImage a = makeCheckerImage(2, 2);
    ZelImage_retain(a);
    ZelImage b = ZelImage_make(a->glTextureName, GL_RGBA, 2, 2);
    ZelImage_retain(b);
    EXPECT_TRUE(ZelImage_areEqual(a, b));
    // The same texture name and size make the images equal without reading either back; b has no
    // CPU buffers.
    EXPECT_EQ(ZelImage_getCpuBufferCount(b), 0u);
    ZelImage_release(a);
    // The first image's CPU buffer went with it; the texture, still held by the second, keeps its pixels.
    const unsigned char *pixels = ZelImage_getBuffer(b, GL_RGBA);
    ASSERT_NE(pixels, nullptr);
    // Pixel 1 of the checker: red 10 and blue 255.
    EXPECT_EQ(pixels[4], 10);
    EXPECT_EQ(pixels[6], 255);
    ZelImage_release(b);
}

TEST(ZelImagePixels, ConcurrentReadBacksShareOneBuffer) {
    ZelImage image = makeCheckerImage(16, 16);
    ZelImage_retain(image);
    std::vector<const unsigned char *> results(8);
    std::vector<std::thread> threads;
    // Eight threads ask for the same uncached format at once.
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            // Half the readers are already inside a GL block when they ask.
            if (t % 2)
                ZelGlContext_perform([&](CGLContextObj) { results[t] = ZelImage_getBuffer(image, GL_BGRA); });
            else
                results[t] = ZelImage_getBuffer(image, GL_BGRA);
        });
    for (std::thread &thread : threads)
        thread.join();
    // The readers share one BGRA buffer, so the count is 2 with the caller's RGBA buffer.
    ASSERT_NE(results[0], nullptr);
    for (const unsigned char *result : results)
        EXPECT_EQ(result, results[0]);
    // Pixel 16's red is 10 × 16 = 160.
    EXPECT_EQ(results[0][16 * 4 + 2], 160); // pixel 16's red, in BGRA order
    EXPECT_EQ(ZelImage_getCpuBufferCount(image), 2u);
    ZelImage_release(image);
}

TEST(ZelImagePixels, ImagesLargerThanTheirTextureReadBackInsideTheirBuffer) {
    GLuint texture = makeTexture(2, 2, std::vector<unsigned char>(16, 7));
    // A 5 × 3 record over a 2 × 2 texture: texels outside the texture read as 0.
    ZelImage image = ZelImage_make(texture, GL_RGBA, 5, 3);
    ZelImage_retain(image);
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_RGBA);
    ASSERT_NE(pixels, nullptr);
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 5; ++x)
            EXPECT_EQ(pixels[(y * 5 + x) * 4], y < 2 && x < 2 ? 7 : 0) << x << "," << y;
    ZelImage_release(image);
}

TEST(ZelImageList, ListsRetainTheirImages) {
    ZelImage image = makeCheckerImage(2, 2);
    ZelList_ZelImage list = ZelListCreate_ZelImage();
    ZelRetain(list);
    // The image was never retained by the test, so the list's reference is its only one.
    ZelListAppendValue_ZelImage(list, image);
    json_object *json = ZelList_ZelImage_getJson(list);
    ZelList_ZelImage copy = ZelList_ZelImage_makeFromJson(json);
    json_object_put(json);
    ZelRetain(copy);
    // Index 1 names the list's one element: the JSON copy refers to the same image.
    EXPECT_EQ(ZelListGetValue_ZelImage(copy, 1), image);
    ZelRelease(copy);
    // The original list still holds the image after the copy goes.
    EXPECT_TRUE(ZelHeap_isLive(image));
    ZelRelease(list);
}

} // namespace
