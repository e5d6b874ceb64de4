// The passes that read each texel at its centre (mirror, colour adjustment, feedback laid texel for pixel) sample
// their images nearest, and the colour adjustment leaves out the power of gamma 1: their pictures must stay the ones
// drawn before, sampling linearly and raising to the power of every gamma, within 1/255 (the mirror's: each pixel
// its mirrored texel, to the byte).
#include "library/ZelImageRenderer.h"
#include "library/ZelSceneRenderer.h"
#include "node/zel.image/zel.image.color.adjust.h"
#include "node/zel.image/zel.image.feedback.h"
#include "node/zel.image/zel.image.mirror.h"
#include "platform/heap/ZelHeap.h"
#include "tests/node/image/ZelImagePictures.h"
#include "type/ZelLayer.h"
#include "type/ZelShader.h"
#include "type/list/ZelList_ZelLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ZelImagePictures;

// The colour adjustment's program as it was, drawn with the image's own (linear) filter.
const char *adjustSource = R"(#version 120
#include "ZelGlslAlpha.glsl"
#include "ZelGlslHsl.glsl"
uniform sampler2D image;
uniform float saturation, vibrance, hueShift, temperature, tint, brightness, contrast, gamma, exposure;
varying vec2 fragmentTextureCoordinate;
const mat3 RGBtoYIQ = mat3(0.299, 0.596, 0.212, 0.587, -0.274, -0.523, 0.114, -0.322, 0.311);
const mat3 YIQtoRGB = mat3(1., 0.956, 0.621, 1., -0.272, -0.647, 1., -1.105, 1.702);
const vec3 warmFilter = vec3(0.93, 0.54, 0.);
void main()
{
	vec4 sampled = ZelGlsl_sample(image, fragmentTextureCoordinate);
	vec3 rgb = sampled.a > 0. ? sampled.rgb / sampled.a : vec3(0.);
	if (exposure > 0.)
		rgb += vec3(0.001);
	rgb = clamp(rgb * pow(2., exposure), 0., 1.);
	vec3 hsl = ZelGlsl_rgbToHsl(rgb);
	hsl.x = mod(hsl.x + hueShift, 1.);
	hsl.y *= saturation;
	rgb = ZelGlsl_hslToRgb(hsl);
	float average = (rgb.r + rgb.g + rgb.b) / 3.;
	float maximum = max(rgb.r, max(rgb.g, rgb.b));
	float amount = (maximum - average) * (-vibrance * 3.);
	rgb = mix(rgb, vec3(maximum), amount);
	vec3 yiq = rgb * RGBtoYIQ;
	yiq.b = clamp(yiq.b + tint * 0.5226 * 0.1, -0.5226, 0.5226);
	vec3 rgbPrime = YIQtoRGB * yiq;
	vec3 processed = vec3(
		rgbPrime.r < 0.5 ? 2. * rgbPrime.r * warmFilter.r : 1. - 2. * (1. - rgbPrime.r) * (1. - warmFilter.r),
		rgbPrime.g < 0.5 ? 2. * rgbPrime.g * warmFilter.g : 1. - 2. * (1. - rgbPrime.g) * (1. - warmFilter.g),
		rgbPrime.b < 0.5 ? 2. * rgbPrime.b * warmFilter.b : 1. - 2. * (1. - rgbPrime.b) * (1. - warmFilter.b));
	rgb = mix(rgbPrime, processed, temperature);
	rgb = (rgb - 0.5) * max(contrast, 0.) + 0.5;
	rgb += vec3(brightness);
	rgb = clamp(rgb, 0., 1.);
	rgb = pow(rgb, vec3(gamma));
	gl_FragColor = vec4(rgb * sampled.a, sampled.a);
}
)";

ZelShader shaderOf(const char *source) {
    ZelShader shader = ZelShader_make("earlier program");
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, source);
    ZelRetain(shader);
    return shader;
}

ZelImage drawn(ZelShader shader, ZelImage image) {
    ZelImage out = ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImageColorDepth_8);
    ZelRetain(out);
    return out;
}

// Even and odd sides: the middle row and column of an odd side is its own mirror image.
const struct { unsigned long width, height; } sizes[] = {{96, 64}, {97, 63}};

// The mirror's picture worked out texel by texel: pixel (x, y) shows the texel the reflections map it to (rows count
// from the bottom; the middle column or row of an odd side is its own mirror image).
std::vector<unsigned char> mirrored(ZelImage image, ZelHorizontalReflection h, ZelVerticalReflection v) {
    const long width = static_cast<long>(image->pixelsWide), height = static_cast<long>(image->pixelsHigh);
    const std::vector<unsigned char> in = bytesOf(image);
    std::vector<unsigned char> out(in.size());
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            long sx = x, sy = y;
            if ((h == ZelHorizontalReflection_Left && 2 * x + 1 > width) ||
                (h == ZelHorizontalReflection_Right && 2 * x + 1 < width))
                sx = width - 1 - x;
            if ((v == ZelVerticalReflection_Top && 2 * y + 1 < height) ||
                (v == ZelVerticalReflection_Bottom && 2 * y + 1 > height))
                sy = height - 1 - y;
            for (int c = 0; c < 4; ++c)
                out[static_cast<size_t>((y * width + x) * 4 + c)] = in[static_cast<size_t>((sy * width + sx) * 4 + c)];
        }
    return out;
}

TEST(TexelCentrePasses, MirrorDrawsEachPixelsMirroredTexel) {
    void *instance = zel_image_mirror__nodeInstanceInit();
    ZelRetain(instance);
    for (const auto &size : sizes)
        for (int h = ZelHorizontalReflection_None; h <= ZelHorizontalReflection_Right; ++h)
            for (int v = ZelVerticalReflection_None; v <= ZelVerticalReflection_Bottom; ++v) {
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << ", reflection " << h << ", " << v);
                ZelImage image = picture(size.width, size.height);
                auto horizontal = static_cast<ZelHorizontalReflection>(h);
                auto vertical = static_cast<ZelVerticalReflection>(v);
                ZelImage got = nullptr;
                zel_image_mirror__nodeInstanceEvent(&instance, image, horizontal, vertical, &got);
                ZelRetain(got);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(bytesOf(got), mirrored(image, horizontal, vertical));
                // The input is sampled linearly again by whatever draws from it next.
                GLint filters[2] = {};
                ZelGlContext_perform([&](CGLContextObj) {
                    glBindTexture(GL_TEXTURE_2D, image->glTextureName);
                    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
                    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
                    glBindTexture(GL_TEXTURE_2D, 0);
                });
                EXPECT_EQ(filters[0], GL_LINEAR);
                EXPECT_EQ(filters[1], GL_LINEAR);
                ZelRelease(got);
                ZelRelease(image);
            }
    zel_image_mirror__nodeInstanceFini(&instance);
    ZelRelease(instance);
}

TEST(TexelCentrePasses, AdjustColorsDrawsTheEarlierProgramsPicture) {
    const struct {
        ZelReal saturation, vibrance, hueShift, temperature, tint, contrast, brightness, exposure, gamma;
    } cases[] = {
        // The composition's values.
        {2, 1, 86.4, 1, 0, 0.16, -0.22, 0.3, 1},
        // Neutral, then each adjustment on its own, then gammas other than 1 with the rest.
        {0, 0, 0, 0, 0, 0, 0, 0, 1},
        {-0.5, 0, 0, 0, 0, 0, 0, 0, 1},
        {0, -0.8, 200, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0.4, 0.7, 0, 0, 0, 1},
        {0, 0, 0, 0, -1, -0.3, 0.1, -0.2, 1},
        {2, 1, 86.4, 1, 0, 0.16, -0.22, 0.3, 2.2},
        {0.5, 0.3, 30, 0.5, 0.2, 0.1, 0.05, 0.1, 0.45},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    void *instance = zel_image_color_adjust__nodeInstanceInit();
    ZelRetain(instance);
    ZelShader earlier = shaderOf(adjustSource);
    for (const auto &size : sizes)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", saturation " << c.saturation
                                            << ", hue " << c.hueShift << ", tint " << c.tint << ", gamma " << c.gamma);
            ZelImage image = picture(size.width, size.height);
            ZelReal factor = 1 + c.saturation;
            ZelShader_setUniform_ZelImage(earlier, "image", image);
            ZelShader_setUniform_ZelReal(earlier, "saturation", factor < 0 ? 0 : factor);
            ZelShader_setUniform_ZelReal(earlier, "vibrance", c.vibrance / 2);
            ZelShader_setUniform_ZelReal(earlier, "hueShift", c.hueShift / 360);
            ZelShader_setUniform_ZelReal(earlier, "temperature", c.temperature);
            ZelShader_setUniform_ZelReal(earlier, "tint", c.tint);
            ZelShader_setUniform_ZelReal(earlier, "brightness", c.brightness);
            ZelShader_setUniform_ZelReal(earlier, "contrast", 1 + c.contrast);
            ZelShader_setUniform_ZelReal(earlier, "gamma", c.gamma);
            ZelShader_setUniform_ZelReal(earlier, "exposure", 10 * c.exposure);
            ZelImage expected = drawn(earlier, image), got = nullptr;
            zel_image_color_adjust__nodeInstanceEvent(&instance, image, c.saturation, c.vibrance, c.hueShift,
                                                      c.temperature, c.tint, c.contrast, c.brightness, c.exposure,
                                                      c.gamma, &got);
            ZelRetain(got);
            expectSamePicture(expected, got, 1);
            ZelRelease(expected);
            ZelRelease(got);
            ZelRelease(image);
        }
    ZelRelease(earlier);
    zel_image_color_adjust__nodeInstanceFini(&instance);
    ZelRelease(instance);
}

// The feedback node's scene, drawn by a scene renderer of its own: `image` in front of `previous` (opacity as the
// node derives it from `feedbackOpacity`), each under its transform.
ZelImage feedbackScene(ZelImage image, ZelImage previous, ZelTransform2d imageTransform, ZelTransform2d feedback,
                       ZelReal feedbackOpacity) {
    const double W = static_cast<double>(image->pixelsWide);
    auto group = [W](const char *name, ZelImage layerImage, double opacity, ZelTransform2d transform) {
        ZelLayer layer = ZelLayer_make(ZelText_make(name), layerImage, false, ZelPoint2d{0, 0}, 0,
                                       2.0 * static_cast<double>(layerImage->pixelsWide) / W, opacity);
        ZelList_ZelLayer list = ZelListCreate_ZelLayer();
        ZelListAppendValue_ZelLayer(list, layer);
        return ZelLayer_makeGroup(list, transform);
    };
    ZelList_ZelLayer both = ZelListCreate_ZelLayer();
    ZelRetain(both);
    ZelListAppendValue_ZelLayer(both,
                                group("Feedback Image", previous, 1 - std::pow(1 - feedbackOpacity, 3), feedback));
    ZelListAppendValue_ZelLayer(both, group("New Image", image, 1, imageTransform));
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, ZelLayer_makeGroup(both, ZelTransform2d_makeIdentity()));
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, static_cast<unsigned int>(image->pixelsWide),
                                                static_cast<unsigned int>(image->pixelsHigh));
    ZelImage out = nullptr;
    ZelSceneRenderer_renderToImage(renderer, &out, ZelImageColorDepth_8, ZelMultisample_Off, nullptr, false);
    ZelRetain(out);
    ZelRelease(renderer);
    ZelRelease(both);
    return out;
}

TEST(TexelCentrePasses, FeedbackDrawsTheLinearlySampledScene) {
    const ZelTransform2d identity = ZelTransform2d_makeIdentity();
    const struct {
        ZelTransform2d imageTransform, feedbackTransform;
        bool pixelAligned;
    } cases[] = {
        // As the composition sets it: the feedback moved up by a little over 11 pixels and squeezed, snapped to
        // whole pixels and no scale.
        {identity, ZelTransform2d_make({0, 0.011}, 0, {0.94, 0.18}), true},
        // Whole pixels without snapping, both layers.
        {ZelTransform2d_make({-4 * 2.0 / 96, 3 * 2.0 / 96}, 0, {1, 1}),
         ZelTransform2d_make({5 * 2.0 / 96, -2 * 2.0 / 96}, 0, {1, 1}), false},
        // Not laid texel for pixel: half a pixel, a quarter turn snapped, a scale.
        {identity, ZelTransform2d_make({1.0 / 96, 0}, 0, {1, 1}), false},
        {identity, ZelTransform2d_make({0.1, -0.05}, 1.4, {1, 1}), true},
        {ZelTransform2d_make({0, 0}, 0, {1.1, 1}), identity, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "feedback moved " << c.feedbackTransform.translation.x << ", "
                                        << c.feedbackTransform.translation.y << ", pixel-aligned " << c.pixelAligned);
        void *instance = zel_image_feedback__nodeInstanceInit();
        ZelRetain(instance);
        ZelImage first = picture(96, 64), second = picture(96, 64), previous = nullptr, got = nullptr;
        // A first frame to feed back, then the frame compared.
        zel_image_feedback__nodeInstanceEvent(&instance, first, c.imageTransform, c.feedbackTransform, 0.64,
                                              ZelBlendMode_Normal, c.pixelAligned, true, 0, 0, ZelImageColorDepth_8,
                                              &previous);
        ZelRetain(previous);
        zel_image_feedback__nodeInstanceEvent(&instance, second, c.imageTransform, c.feedbackTransform, 0.64,
                                              ZelBlendMode_Normal, c.pixelAligned, true, 0, 0, ZelImageColorDepth_8,
                                              &got);
        ZelRetain(got);
        ZelTransform2d feedback = c.feedbackTransform;
        if (c.pixelAligned) {
            float grid = static_cast<float>(2.0 / 96);
            feedback =
                ZelTransform2d_make(ZelPoint2d_snap(feedback.translation, ZelPoint2d{0, 0}, ZelPoint2d{grid, grid}),
                                    ZelReal_snap(feedback.rotation, 0, 1.5707963267948966), ZelPoint2d{1, 1});
        }
        ZelImage expected = feedbackScene(second, previous, c.imageTransform, feedback, 0.64);
        // The feedback shows: the picture is not the new image alone.
        EXPECT_NE(bytesOf(expected), bytesOf(second));
        expectSamePicture(expected, got, 1);
        ZelRelease(expected);
        ZelRelease(got);
        ZelRelease(previous);
        ZelRelease(first);
        ZelRelease(second);
        zel_image_feedback__nodeInstanceFini(&instance);
        ZelRelease(instance);
    }
}

} // namespace
