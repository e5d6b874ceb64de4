// The image renderer: pixels read back from every built-in and shape shader drawn at a small size, headless on
// Mesa's surfaceless EGL.
#include "library/ZelImageRenderer.h"

#include "tests/support/ZelTestLog.h"
#include "tests/type/shader/ZelShaderTestGl.h"
#include "type/list/ZelList_ZelColor.h"

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelShaderTest;

namespace {

// Side in pixels of most renderings here, and the divisor in checkerboardAt. The flipped cases
// read row size - 3 to meet row 2 mirrored: rows run 0 to 63, and 63 - 2 = 61 = 64 - 3.
constexpr unsigned long size = 64;

// One pixel as read back, in floats; the pixel tables compare each component on its own against a
// per-case tolerance.
struct Rgba {
    float r, g, b, a;
};

/// Every pixel of the image as RGBA floats, row 0 at the bottom.
std::vector<float> readPixels(ZelImage image) {
    // width × height × 4 floats, e.g. 64 × 64 × 4 = 16384. Any component that the read-back leaves
    // unwritten stays at -1, below every expected value, so it fails the comparison.
    std::vector<float> pixels(image->pixelsWide * image->pixelsHigh * 4, -1.f);
    // Reads level 0 under the image's own target, so 2D and rectangle images are read alike.
    ZelGlContext_perform([&](CGLContextObj) {
        glBindTexture(image->glTextureTarget, image->glTextureName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(image->glTextureTarget, 0, GL_RGBA, GL_FLOAT, pixels.data());
        // The pack alignment goes back to 4, the GL default, so later reads in the same context
        // see the usual state.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(image->glTextureTarget, 0);
    });
    return pixels;
}

// Component offset is (y × width + x) × 4; e.g. (2, 3) in a 64-wide image starts at (3 × 64 + 2) ×
// 4 = 776. Nothing checks bounds: x and y must lie inside the image.
Rgba pixelAt(const std::vector<float> &pixels, unsigned long width, unsigned long x, unsigned long y) {
    const float *p = &pixels[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

/// The default shader's checkerboard at the centre of pixel (x, y) of a size × size rendering.
Rgba checkerboardAt(unsigned long x, unsigned long y) {
    // Clamps to 0..1, then applies the cubic 3t² - 2t³, as GLSL's smoothstep does.
    auto smoothstep = [](double e0, double e1, double v) {
        double t = std::min(std::max((v - e0) / (e1 - e0), 0.), 1.);
        return t * t * (3 - 2 * t);
    };
    // Pixel centres in 0..1 texture coordinates: pixel 2 of 64 gives 2.5 / 64 ≈ 0.039.
    double tc[2] = {(x + .5) / size, (y + .5) / size}, p[2];
    // Soft-edge width in cell units: 8 / 64 = 0.125, one pixel once the coordinate is scaled by 8.
    double w = 8. / size;
    for (int i = 0; i < 2; ++i) {
        // Position within one of 8 cells per axis: tc 0.039 gives c = 0.3125.
        double c = tc[i] * 8 - floor(tc[i] * 8);
        // p is 0 in the first half of a cell and 1 from 0.5 + w on, with smooth ramps at both
        // edges. For c = 0.3125: the first term is 0 (c < 0.5), the second is 1 - 1 = 0, so p = 0.
        p[i] = smoothstep(.5, w + .5, c) + (1 - smoothstep(0, w, c));
    }
    // t is 1 where both axes agree and 0 where they differ, giving the alternating squares. Pixel
    // (2, 2) has p = 0 on both axes, so t = 1.
    double t = p[0] * p[1] + (1 - p[0]) * (1 - p[1]);
    // At (2, 2), t = 1 picks c1: (0.75 - 0.039, 0.039 - 0.25, 0.75), clamped below to (0.711, 0,
    // 0.75).
    double c0[3] = {1 - tc[0], tc[1], 1}, c1[3] = {.75 - tc[0], tc[1] - .25, .75}, out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = std::min(std::max(c0[i] * (1 - t) + c1[i] * t, 0.), 1.);
    // Alpha is 1: the default shader's output is compared as opaque.
    return {float(out[0]), float(out[1]), float(out[2]), 1};
}

ZelColor rgba(double r, double g, double b, double a) { return ZelColor_makeWithRGBA(r, g, b, a); }

/// A shader that keeps the scene's ambient light at full white, so that lit shaders show their colour.
ZelShader withWhiteAmbient(ZelShader shader) {
    // The "lit colour without lights" case shows a lit shader renders black without these
    // uniforms.
    ZelShader_setUniform_ZelColor(shader, "ambientColor", rgba(1, 1, 1, 1));
    ZelShader_setUniform_ZelReal(shader, "ambientBrightness", 1);
    return shader;
}

// An empty initializer gives an empty list, which the "without colours" gradient case relies on.
ZelList_ZelColor colorList(std::initializer_list<ZelColor> colors) {
    ZelList_ZelColor list = ZelListCreate_ZelColor();
    for (ZelColor color : colors)
        ZelListAppendValue_ZelColor(list, color);
    return list;
}

/// Images that the table's shaders read, made once by the renderer itself.
struct Inputs {
    // Each stays null until the constructor renders it.
    ZelImage red = nullptr, checkerboard = nullptr, greenRectangle = nullptr, checkerboardRectangle = nullptr;

    // Renders the shader into a width × width texture through the internal draw call, then wraps
    // that texture name with the format the call reported. The shader is held only across the
    // draw.
    static ZelImage rectangle(ZelShader shader, unsigned long width) {
        ZelShader_retain(shader);
        GLuint format = 0;
        GLuint texture =
            ZelImageRenderer_draw_internal(shader, width, width, ZelImageColorDepth_8, false, true, 0, &format);
        ZelShader_release(shader);
        ZelImage image = ZelImage_make(texture, format, width, width);
        if (image)
            image->glTextureTarget = GL_TEXTURE_RECTANGLE; // the pool recycles it under this target
        return image;
    }

    // The red and checkerboard inputs go through the public render call; the two rectangle inputs
    // go through rectangle(). The checkerboard is size × size, so pass-through pixels can be
    // checked against checkerboardAt.
    Inputs() {
        ZelShader redShader = ZelShader_makeUnlitColorShader(rgba(1, 0, 0, 1));
        ZelShader_retain(redShader);
        red = ZelImageRenderer_render(redShader, 8, 8, ZelImageColorDepth_8);
        ZelShader_release(redShader);
        checkerboard = ZelImageRenderer_render(ZelShader_makeDefaultShader(), size, size, ZelImageColorDepth_8);
        greenRectangle = rectangle(ZelShader_makeUnlitColorShader(rgba(0, 1, 0, 1)), 8);
        checkerboardRectangle = rectangle(ZelShader_makeDefaultShader(), size);
        // Each image is retained once and never released, so it outlives every case that captures
        // it.
        for (ZelImage image : {red, checkerboard, greenRectangle, checkerboardRectangle})
            ZelImage_retain(image);
    }
};

// Built on first call, so the first test to need the inputs pays for the renders. The object is
// never deleted, and no destructor runs at exit.
Inputs &inputs() {
    static Inputs *made = new Inputs;
    return *made;
}

// pixels and expected are parallel: expected[i] is the colour wanted at pixels[i]. tolerance
// bounds each of the four components.
struct PixelCase {
    const char *description;
    std::function<ZelShader()> make;
    std::vector<std::pair<unsigned long, unsigned long>> pixels;
    std::vector<Rgba> expected;
    float tolerance;
};

// Each case wraps its shader in make so the shader is only created inside the test loop. Cases
// that read inputs capture those images through in.
std::vector<PixelCase> pixelCases() {
    Inputs &in = inputs();
    ZelColor white = rgba(1, 1, 1, 1), red = rgba(1, 0, 0, 1), green = rgba(0, 1, 0, 1), blue = rgba(0, 0, 1, 1);
    Rgba redPixel{1, 0, 0, 1}, greenPixel{0, 1, 0, 1}, bluePixel{0, 0, 1, 1}, blackPixel{0, 0, 0, 1},
        clearPixel{0, 0, 0, 0};
    return {
        {"default checkerboard",
         [] { return ZelShader_makeDefaultShader(); },
         {{2, 2}, {6, 2}, {6, 6}},
         {checkerboardAt(2, 2), checkerboardAt(6, 2), checkerboardAt(6, 6)},
         0.02f},
        {"unlit colour", [=] { return ZelShader_makeUnlitColorShader(red); }, {{10, 50}}, {redPixel}, 0.01f},
        {"unlit translucent colour",
         [] { return ZelShader_makeUnlitColorShader(rgba(1, 0, 0, 0.5)); },
         {{10, 50}},
         {{0.5f, 0, 0, 0.5f}},
         0.01f},
        {"lit colour without lights", [=] { return ZelShader_make_ZelColor(red); }, {{32, 32}}, {blackPixel}, 0.01f},
        {"lit colour in white ambient light",
         [=] { return withWhiteAmbient(ZelShader_make_ZelColor(red)); },
         {{32, 32}},
         {redPixel},
         0.01f},
        {"lit image", [=] { return withWhiteAmbient(ZelShader_make_ZelImage(in.red)); }, {{32, 32}}, {redPixel}, 0.01f},
        {"lit image details",
         [=] { return withWhiteAmbient(ZelShader_makeLitImageDetailsShader(in.red, 1, in.red, in.red)); },
         {{32, 32}},
         {redPixel},
         0.01f},
        {"unlit image at half opacity",
         [=] { return ZelShader_makeUnlitImageShader(in.red, 0.5); },
         {{5, 5}},
         {{0.5f, 0, 0, 0.5f}},
         0.01f},
        {"pass-through",
         [=] { return ZelShader_makeUnlitAlphaPassthruImageShader(in.checkerboard, false); },
         {{6, 2}, {2, 2}},
         {checkerboardAt(6, 2), checkerboardAt(2, 2)},
         0.02f},
        {"pass-through flipped",
         [=] { return ZelShader_makeUnlitAlphaPassthruImageShader(in.checkerboard, true); },
         {{6, size - 3}, {2, size - 3}},
         {checkerboardAt(6, 2), checkerboardAt(2, 2)},
         0.02f},
        {"rectangle image",
         [=] { return ZelShader_makeGlTextureRectangleShader(in.greenRectangle, 1); },
         {{32, 32}},
         {greenPixel},
         0.01f},
        {"rectangle pass-through",
         [=] { return ZelShader_makeGlTextureRectangleAlphaPassthruShader(in.checkerboardRectangle, false); },
         {{6, 2}},
         {checkerboardAt(6, 2)},
         0.02f},
        {"rectangle pass-through flipped",
         [=] { return ZelShader_makeGlTextureRectangleAlphaPassthruShader(in.checkerboardRectangle, true); },
         {{6, size - 3}},
         {checkerboardAt(6, 2)},
         0.02f},
        {"circle",
         [=] { return ZelShader_makeUnlitCircleShader(blue, 1); },
         {{32, 32}, {44, 32}, {54, 32}, {2, 2}},
         {bluePixel, bluePixel, blackPixel, blackPixel},
         0.01f},
        {"checkmark",
         [=] { return ZelShader_makeUnlitCheckmarkShader(red, white, 0.02f); },
         {{23, 19}, {57, 12}, {43, 26}},
         {redPixel, blackPixel, {1, 1, 1, 1}},
         0.02f},
        {"rounded rectangle",
         [=] { return ZelShader_makeUnlitRoundedRectangleShader(green, 1, 0.5, 1); },
         {{32, 32}, {44, 44}, {47, 47}, {2, 32}},
         {greenPixel, greenPixel, blackPixel, blackPixel},
         0.01f},
        {"track",
         [=] {
             // With true, the expected pixels put green at x 19 and grey at x 44. The vertical
             // case below, with false, shows the same split along y.
             return ZelShader_makeUnlitRoundedRectangleTrackShader(rgba(0.5, 0.5, 0.5, 1), green, 1, 0, 1, true, 0.5);
         },
         {{19, 32}, {44, 32}, {60, 32}},
         {greenPixel, {0.5f, 0.5f, 0.5f, 1}, blackPixel},
         0.01f},
        {"vertical track",
         [=] {
             return ZelShader_makeUnlitRoundedRectangleTrackShader(rgba(0.5, 0.5, 0.5, 1), green, 1, 0, 1, false, 0.5);
         },
         {{32, 19}, {32, 44}},
         {greenPixel, {0.5f, 0.5f, 0.5f, 1}},
         0.01f},
        {"linear gradient",
         [=] {
             // Red at -1 to blue at +1 along x. Pixel 32 lies just past the middle of 64, so the
             // expected colour leans slightly blue (0.51 against 0.49). The wider 0.04 tolerance
             // covers this.
             ZelShader shader = ZelShader_makeLinearGradientShader();
             ZelShader_setLinearGradientShaderValues(shader, colorList({red, blue}), ZelPoint2d_make(-1, 0),
                                                     ZelPoint2d_make(1, 0), 1, 0);
             return shader;
         },
         {{0, 32}, {63, 32}, {32, 32}},
         {redPixel, bluePixel, {0.49f, 0, 0.51f, 1}},
         0.04f},
        {"linear gradient of one colour",
         [=] {
             ZelShader shader = ZelShader_makeLinearGradientShader();
             ZelShader_setLinearGradientShaderValues(shader, colorList({green}), ZelPoint2d_make(-1, 0),
                                                     ZelPoint2d_make(1, 0), 1, 0);
             return shader;
         },
         {{0, 0}, {32, 32}, {63, 63}},
         {greenPixel, greenPixel, greenPixel},
         0.01f},
        {"linear gradient without colours",
         [=] {
             // With no colours at all, every expected pixel is fully transparent.
             ZelShader shader = ZelShader_makeLinearGradientShader();
             ZelShader_setLinearGradientShaderValues(shader, colorList({}), ZelPoint2d_make(-1, 0),
                                                     ZelPoint2d_make(1, 0), 1, 0);
             return shader;
         },
         {{0, 0}, {32, 32}},
         {clearPixel, clearPixel},
         0.01f},
        {"radial gradient",
         [=] {
             // White at the centre to black: pixel (32, 32) is expected white and corner (0, 0)
             // black.
             ZelShader shader = ZelShader_makeRadialGradientShader();
             ZelShader_setRadialGradientShaderValues(shader, colorList({white, rgba(0, 0, 0, 1)}),
                                                     ZelPoint2d_make(0, 0), 1, 1, 1, 0);
             return shader;
         },
         {{32, 32}, {0, 0}},
         {{1, 1, 1, 1}, blackPixel},
         0.02f},
        {"radial gradient of one colour",
         [=] {
             ZelShader shader = ZelShader_makeRadialGradientShader();
             // A single colour is expected to fill both the centre and the corner.
             ZelShader_setRadialGradientShaderValues(shader, colorList({blue}), ZelPoint2d_make(0, 0), 0, 1, 1, 0);
             return shader;
         },
         {{32, 32}, {0, 0}},
         {bluePixel, bluePixel},
         0.01f},
        {"frosted glass over a given picture",
         [=] {
             ZelShader shader = ZelShader_makeFrostedGlassShader();
             ZelShader_setFrostedGlassShaderValues(shader, white, 0.5, ZelPoint2d_make(0, 0), 0, 0, 1, 0, 1, 0.5, 2, 2,
                                                   1);
             // The picture is bound by name here; the transparent-picture test further down
             // renders this shader with none given.
             ZelShader_setUniform_ZelImage(shader, "colorBuffer", in.red);
             return shader;
         },
         {{32, 32}},
         {{0.5f, 0, 0, 1}},
         0.01f},
    };
}

// Each case renders at size × size in 8 bits. It checks the width, checks the format (GL_RGB for
// an opaque shader, GL_RGBA otherwise), then checks the listed pixels. An ASSERT failing inside
// the loop ends the whole test, skipping the remaining cases.
TEST(ZelImageRenderer, PixelsOfEveryBuiltInShader) {
    for (const PixelCase &c : pixelCases()) {
        SCOPED_TRACE(c.description);
        ZelShader shader = c.make();
        ASSERT_NE(shader, nullptr);
        ZelShader_retain(shader);
        ZelImage image = ZelImageRenderer_render(shader, size, size, ZelImageColorDepth_8);
        ASSERT_NE(image, nullptr);
        ZelImage_retain(image);
        EXPECT_EQ(image->pixelsWide, size);
        EXPECT_EQ(image->glInternalFormat, static_cast<GLuint>(ZelShader_isOpaque(shader) ? GL_RGB : GL_RGBA));
        std::vector<float> pixels = readPixels(image);
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            auto [x, y] = c.pixels[i];
            Rgba got = pixelAt(pixels, size, x, y), want = c.expected[i];
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            EXPECT_NEAR(got.r, want.r, c.tolerance);
            EXPECT_NEAR(got.g, want.g, c.tolerance);
            EXPECT_NEAR(got.b, want.b, c.tolerance);
            EXPECT_NEAR(got.a, want.a, c.tolerance);
        }
        ZelImage_release(image);
        ZelShader_release(shader);
    }
}

// A fresh renderer draws a 4 × 2 image, so height is checked apart from width. An opaque colour in
// 8 bits gives GL_RGB; translucent gives GL_RGBA, or the 16- and 32-bit float formats at those
// depths.
TEST(ZelImageRenderer, OutputFormatFollowsOpacityAndDepth) {
    struct Case {
        ZelColor color;
        ZelImageColorDepth depth;
        GLuint internalFormat;
    } cases[] = {
        {rgba(1, 0, 0, 1), ZelImageColorDepth_8, GL_RGB},
        {rgba(1, 0, 0, 0.5), ZelImageColorDepth_8, GL_RGBA},
        {rgba(1, 0, 0, 0.5), ZelImageColorDepth_16, GL_RGBA16F_ARB},
        {rgba(1, 0, 0, 0.5), ZelImageColorDepth_32, GL_RGBA32F_ARB},
    };
    for (const Case &c : cases) {
        ZelShader shader = ZelShader_makeUnlitColorShader(c.color);
        ZelShader_retain(shader);
        ZelImage image = ZelImageRenderer_draw(ZelImageRenderer_make(), shader, 4, 2, c.depth);
        ASSERT_NE(image, nullptr);
        ZelImage_retain(image);
        EXPECT_EQ(image->glInternalFormat, c.internalFormat);
        EXPECT_EQ(image->pixelsHigh, 2u);
        // With no input image, the scale is 1; the test after next shows where it comes from
        // otherwise.
        EXPECT_EQ(image->scaleFactor, 1.f);
        ZelImage_release(image);
        ZelShader_release(shader);
    }
}

// A zero width or height, a shader with no programs, and a null shader each give null rather than
// an image.
TEST(ZelImageRenderer, NothingToDrawGivesNull) {
    ZelShader shader = ZelShader_makeUnlitColorShader(rgba(1, 1, 1, 1));
    ZelShader_retain(shader);
    EXPECT_EQ(ZelImageRenderer_render(shader, 0, 100, ZelImageColorDepth_8), nullptr);
    EXPECT_EQ(ZelImageRenderer_render(shader, 100, 0, ZelImageColorDepth_8), nullptr);
    ZelShader_release(shader);

    // A shader made by name alone, with no source added, has no programs to draw with.
    ZelShader empty = ZelShader_make("Without programs");
    ZelShader_retain(empty);
    EXPECT_EQ(ZelImageRenderer_render(empty, 4, 4, ZelImageColorDepth_8), nullptr);
    ZelShader_release(empty);
    EXPECT_EQ(ZelImageRenderer_render(nullptr, 4, 4, ZelImageColorDepth_8), nullptr);
}

// The input's scale is changed after its own render. The output takes 2 from that image rather
// than the default 1.
TEST(ZelImageRenderer, TheImageTakesTheScaleOfTheShadersFirstImage) {
    ZelShader colour = ZelShader_makeUnlitColorShader(rgba(0, 0, 1, 1));
    ZelShader_retain(colour);
    ZelImage input = ZelImageRenderer_render(colour, 4, 4, ZelImageColorDepth_8);
    ZelShader_release(colour);
    ZelImage_retain(input);
    input->scaleFactor = 2;
    ZelShader shader = ZelShader_makeUnlitImageShader(input, 1);
    ZelShader_retain(shader);
    ZelImage output = ZelImageRenderer_render(shader, 4, 4, ZelImageColorDepth_8);
    ASSERT_NE(output, nullptr);
    ZelImage_retain(output);
    EXPECT_EQ(output->scaleFactor, 2.f);
    ZelImage_release(output);
    ZelShader_release(shader);
    ZelImage_release(input);
}

// Checks every one of the 16 × 16 × 4 = 1024 float components for being finite and zero. The
// ASSERTs stop at the first bad one.
TEST(ZelImageRenderer, FrostedGlassOverATransparentPictureStaysFinite) {
    ZelShader shader = ZelShader_makeFrostedGlassShader();
    ZelShader_retain(shader);
    ZelShader_setFrostedGlassShaderValues(shader, rgba(1, 1, 1, 1), 1, ZelPoint2d_make(0, 0), 0, 1, 1, 1, 2, 0.5, 2, 2,
                                          1);
    // No picture is given: the shader samples a copy of the cleared target, transparent everywhere.
    ZelImage image = ZelImageRenderer_render(shader, 16, 16, ZelImageColorDepth_32);
    ASSERT_NE(image, nullptr);
    ZelImage_retain(image);
    EXPECT_EQ(image->glInternalFormat, static_cast<GLuint>(GL_RGBA32F_ARB));
    for (float component : readPixels(image)) {
        ASSERT_TRUE(std::isfinite(component));
        ASSERT_EQ(component, 0.f);
    }
    ZelImage_release(image);
    ZelShader_release(shader);
}

// The source names its image only in a comment line and reads it through IMG_THIS_PIXEL. The first
// render binds a rectangle texture, the second a 2D one, and the shader must recompile for the new
// target.
TEST(ZelImageRenderer, ImageMacrosRecompileForAnotherTextureTarget) {
    ZelShader shader = ZelShader_make("Macro image");
    ZelShader_retain(shader);
    ZelShader_addSource(
        shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
        "#version 120\n#extension GL_ARB_texture_rectangle : enable\n"
        "#define isf_FragNormCoord fragmentTextureCoordinate\n//uniform ZelImage img;\n"
        "varying vec2 fragmentTextureCoordinate;\nvoid main() { gl_FragColor = IMG_THIS_PIXEL(img); }\n");
    ZelShader_setUniform_ZelImage(shader, "img", inputs().greenRectangle);
    ZelImage first = ZelImageRenderer_render(shader, 4, 4, ZelImageColorDepth_8);
    ASSERT_NE(first, nullptr);
    ZelImage_retain(first);
    // Saved so that a new program name after the second render shows a recompile.
    GLuint rectangleProgram = shader->triangleProgram.program.programName;
    EXPECT_EQ(shader->uniforms[0].compiledTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    // The rendering is 4 wide, so pixel (1, 1) is read with width 4.
    Rgba got = pixelAt(readPixels(first), 4, 1, 1);
    EXPECT_NEAR(got.g, 1, 0.01);

    ZelShader_setUniform_ZelImage(shader, "img", inputs().red);
    ZelImage second = ZelImageRenderer_render(shader, 4, 4, ZelImageColorDepth_8);
    ASSERT_NE(second, nullptr);
    ZelImage_retain(second);
    EXPECT_NE(shader->triangleProgram.program.programName, rectangleProgram);
    EXPECT_EQ(shader->uniforms[0].compiledTarget, static_cast<GLenum>(GL_TEXTURE_2D));
    got = pixelAt(readPixels(second), 4, 1, 1);
    EXPECT_NEAR(got.r, 1, 0.01);
    EXPECT_NEAR(got.g, 0, 0.01);
    ZelImage_release(first);
    ZelImage_release(second);
    ZelShader_release(shader);
}

// A pass draws over its cleared target without blending: the picture must be the shader's own, whatever the
// recycled target held before, and the context must still blend afterwards for the renderers that rely on it.
TEST(ZelImageRenderer, ATranslucentPassIsTheShadersOwnOverAnyRecycledTarget) {
    // The checkerboard picture at opacity 0.5.
    ZelShader halfAlpha = ZelShader_makeUnlitImageShader(inputs().checkerboard, 0.5);
    ZelShader_retain(halfAlpha);
    // Discards every fragment: only the clear gives its pixels.
    ZelShader invisible = ZelShader_makeUnlitImageShader(ZelImage_makeColorImage(4, 4, rgba(0, 0, 0, 0)), 1);
    ZelShader_retain(invisible);
    struct Case {
        const char *description;
        ZelShader shader;
        ZelImageColorDepth depth;
    } cases[] = {
        {"translucent colour, 8 bits", ZelShader_makeUnlitColorShader(rgba(0.3, 0.6, 0.9, 0.5)), ZelImageColorDepth_8},
        {"translucent colour, 32 bits", ZelShader_makeUnlitColorShader(rgba(0.3, 0.6, 0.9, 0.5)),
         ZelImageColorDepth_32},
        {"picture at half opacity, 16 bits", halfAlpha, ZelImageColorDepth_16},
        {"picture at half opacity, 8 bits", halfAlpha, ZelImageColorDepth_8},
        {"transparent picture, 8 bits", invisible, ZelImageColorDepth_8},
    };
    // Alpha just below 1 keeps the white render translucent, so it gets an RGBA format like the
    // cases (a fully opaque colour would give GL_RGB, per the format test) and can be recycled for
    // them.
    ZelShader opaqueWhite = ZelShader_makeUnlitColorShader(rgba(1, 1, 1, 0.999));
    ZelShader_retain(opaqueWhite);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        // halfAlpha appears in two cases, so it gets two retains here matched by two releases at
        // the loop's end, on top of the outer pair.
        ZelShader_retain(c.shader);
        ZelImage fresh = ZelImageRenderer_render(c.shader, size, size, c.depth);
        ASSERT_NE(fresh, nullptr);
        ZelImage_retain(fresh);
        // The reference picture, rendered before any white texture has gone through the pool.
        const std::vector<float> expected = readPixels(fresh);
        // A near-opaque white picture of the same size and format goes back to the pool, and the next pass of the
        // shader takes its texture.
        ZelImage white = ZelImageRenderer_render(opaqueWhite, size, size, c.depth);
        ASSERT_NE(white, nullptr);
        ZelImage_retain(white);
        // The name is taken before the release that hands the texture back to the pool.
        GLuint recycled = white->glTextureName;
        ZelImage_release(white);
        ZelImage again = ZelImageRenderer_render(c.shader, size, size, c.depth);
        ASSERT_NE(again, nullptr);
        ZelImage_retain(again);
        // Equal names show the pass really drew into the white texture, so identical pixels mean
        // none of the white shows through.
        EXPECT_EQ(again->glTextureName, recycled);
        // The float vectors must match exactly, not within a tolerance.
        EXPECT_EQ(readPixels(again), expected);
        GLboolean blending = GL_FALSE;
        // Blending is checked after the pass, since the pass itself draws without it.
        ZelGlContext_perform([&](CGLContextObj) { blending = glIsEnabled(GL_BLEND); });
        EXPECT_TRUE(blending);
        ZelImage_release(again);
        ZelImage_release(fresh);
        ZelShader_release(c.shader);
    }
    // The colour shader's pixel, premultiplied, to the float.
    ZelShader colour = ZelShader_makeUnlitColorShader(rgba(0.3, 0.6, 0.9, 0.5));
    // 32-bit floats make the comparison exact: 0.3 × 0.5 = 0.15, 0.6 × 0.5 = 0.3, 0.9 × 0.5 =
    // 0.45, alpha 0.5.
    ZelShader_retain(colour);
    ZelImage image = ZelImageRenderer_render(colour, 4, 4, ZelImageColorDepth_32);
    ASSERT_NE(image, nullptr);
    ZelImage_retain(image);
    Rgba got = pixelAt(readPixels(image), 4, 1, 1);
    EXPECT_FLOAT_EQ(got.r, 0.3f * 0.5f);
    EXPECT_FLOAT_EQ(got.g, 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(got.b, 0.9f * 0.5f);
    EXPECT_FLOAT_EQ(got.a, 0.5f);
    ZelImage_release(image);
    ZelShader_release(colour);
    ZelShader_release(opaqueWhite);
    ZelShader_release(halfAlpha);
    ZelShader_release(invisible);
}

// The call without a given texture returns a new texture name and reports GL_RGB for the opaque
// green. The call with one returns that same name.
TEST(ZelImageRenderer, DrawsIntoAGivenTextureOrASurface) {
    ZelShader shader = ZelShader_makeUnlitColorShader(rgba(0, 1, 0, 1));
    ZelShader_retain(shader);
    GLuint format = 0;
    GLuint id = ZelImageRenderer_draw_internal(shader, 8, 8, ZelImageColorDepth_8, true, false, 0, &format);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(format, static_cast<GLuint>(GL_RGB));

    GLuint given = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glGenTextures(1, &given);
        glBindTexture(GL_TEXTURE_2D, given);
        // Allocates 8 × 8 RGB storage with no data, so the renderer has a level to draw into.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    EXPECT_EQ(ZelImageRenderer_draw_internal(shader, 8, 8, ZelImageColorDepth_8, false, false, given, nullptr), given);
    // Wraps the given texture with deleteTextureLater as its release callback, so it can be read
    // back like any other image.
    ZelImage image = ZelImage_makeClientOwned(given, GL_RGB, 8, 8, deleteTextureLater, nullptr);
    ZelImage_retain(image);
    Rgba got = pixelAt(readPixels(image), 8, 3, 3);
    EXPECT_NEAR(got.g, 1, 0.01);
    EXPECT_NEAR(got.r, 0, 0.01);
    ZelImage_release(image);
    ZelShader_release(shader);
}

} // namespace
