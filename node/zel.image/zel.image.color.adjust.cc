/*
 * Colour-corrects a premultiplied image with a fragment program and renders the result at the
 * input's size and colour depth. Each instance keeps the general program made in init. Once an
 * event with gamma exactly 1 asks for it, the instance also keeps a second program compiled with
 * ZEL_GAMMA_IS_ONE, and shaderFor picks between the two on every event. The event maps the node's
 * inputs onto the uniforms' ranges, then renders. Fini releases the gamma-1 program before the
 * shared filter teardown.
 */
#include "node/zel.image/zel.image.color.adjust.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"
#include "node/zel.image/zel.image.texelCentres_internal.h"

#include <string>

const char *zel_image_color_adjust__moduleDetails =
    "{ \"title\" : \"Adjust Image Colors\", \"keywords\" : [ \"saturation\", \"desaturate\", \"grayscale\", "
    "\"greyscale\", \"tone\", \"chroma\", \"white balance\", \"filter\" ], \"version\" : \"1.3.0\", \"node\" : { "
    "\"exampleCompositions\" : [ \"AdjustColors.zel\" ] } }";

namespace {

// Images are premultiplied: the adjustments work on the straight colour and premultiply it again at the end.
// A program whose source defines ZEL_GAMMA_IS_ONE leaves out the power of gamma 1 (three logarithms and exponentials
// a pixel in the software rasterizer that give back the channel itself); it ignores the "gamma" uniform.
const char *fragmentSourceBody = R"(
#include "ZelGlslAlpha.glsl"
#include "ZelGlslHsl.glsl"

uniform sampler2D image;
uniform float saturation;
uniform float vibrance;
uniform float hueShift;
uniform float temperature;
uniform float tint;
uniform float brightness;
uniform float contrast;
uniform float gamma;
uniform float exposure;

varying vec2 fragmentTextureCoordinate;

const mat3 RGBtoYIQ = mat3(0.299, 0.596, 0.212,
                           0.587, -0.274, -0.523,
                           0.114, -0.322, 0.311);
const mat3 YIQtoRGB = mat3(1., 0.956, 0.621,
                           1., -0.272, -0.647,
                           1., -1.105, 1.702);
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

	// Forward as a row vector, back as a column vector: the two constants are each other's inverse that way.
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
#ifndef ZEL_GAMMA_IS_ONE
	rgb = pow(rgb, vec3(gamma));
#endif

	gl_FragColor = vec4(rgb * sampled.a, sampled.a);
}
)";

const char *name = "Adjust Image Colors";

// The version line comes first and the define comes ahead of the body, so the body's #ifndef sees
// it. For the general program the define is left out.
ZelShader makeShader(bool gammaIsOne) {
    std::string source =
        std::string("#version 120\n") + (gammaIsOne ? "#define ZEL_GAMMA_IS_ONE\n" : "") + fragmentSourceBody;
    return ZelImageShaderFilter_makeShader(name, source.c_str());
}

/// The shader for any gamma (`shader`), and the one for gamma 1, made when first asked for.
struct AdjustInstance : ZelImageShaderFilter {
    // Stays NULL until an event first asks for gamma 1. It is retained in shaderFor and released
    // in fini.
    ZelShader gammaIsOne;
};

// Only a gamma exactly equal to 1 uses the specialised program, so 1.0001 still gets the general
// one. When making it fails, the general program is returned and the next gamma-1 event tries
// again, because the field stays NULL.
ZelShader shaderFor(AdjustInstance *instance, ZelReal gamma) {
    if (gamma != 1)
        return instance->shader;
    if (!instance->gammaIsOne) {
        instance->gammaIsOne = makeShader(true);
        if (!instance->gammaIsOne)
            return instance->shader;
        // Retained here, balancing the release in fini.
        ZelShader_retain(instance->gammaIsOne);
    }
    return instance->gammaIsOne;
}

} // namespace

extern "C" void *zel_image_color_adjust__nodeInstanceInit(void) {
    return ZelImageShaderFilter_make<AdjustInstance>(makeShader(false));
}

extern "C" void zel_image_color_adjust__nodeInstanceEvent(void **instance, ZelImage image, ZelReal saturation,
                                                          ZelReal vibrance, ZelReal hueShift, ZelReal temperature,
                                                          ZelReal tint, ZelReal contrast, ZelReal brightness,
                                                          ZelReal exposure, ZelReal gamma, ZelImage *adjustedImage) {
    auto *adjust = static_cast<AdjustInstance *>(*instance);
    // A NULL image, or an instance whose init failed, yields a NULL output instead of a render.
    if (!image || !adjust) {
        *adjustedImage = nullptr;
        return;
    }
    ZelShader shader = shaderFor(adjust, gamma);
    // The other program lets go of the input it was last given, which this one now holds.
    if (ZelShader other = shader == adjust->shader ? adjust->gammaIsOne : adjust->shader)
        ZelShader_setUniform_ZelImage(other, "image", nullptr);
    ZelShader_setUniform_ZelImage(shader, "image", image);
    // Saturation arrives as an offset around 0. An input of -1 gives factor 0 (grey), 0 leaves the
    // colour alone and 1 doubles the HSL saturation. Anything below -1 is clamped to 0.
    ZelReal factor = 1 + saturation;
    ZelShader_setUniform_ZelReal(shader, "saturation", factor < 0 ? 0 : factor);
    // Halved before the shader multiplies it by -3. For example, a vibrance of 1 mixes each pixel
    // with its maximum channel by -1.5 times the gap between its maximum and average.
    ZelShader_setUniform_ZelReal(shader, "vibrance", vibrance / 2);
    // The shader's hue is a fraction of a turn, so degrees are divided by 360: 90 becomes 0.25,
    // and the shader wraps the sum with mod 1.
    ZelShader_setUniform_ZelReal(shader, "hueShift", hueShift / 360);
    ZelShader_setUniform_ZelReal(shader, "temperature", temperature);
    ZelShader_setUniform_ZelReal(shader, "tint", tint);
    ZelShader_setUniform_ZelReal(shader, "brightness", brightness);
    // Contrast arrives as an offset, so 0 gives factor 1 and leaves the image unchanged. The
    // shader clamps the factor at 0, so an input of -1 or less flattens every channel to 0.5
    // before brightness is added.
    ZelShader_setUniform_ZelReal(shader, "contrast", 1 + contrast);
    ZelShader_setUniform_ZelReal(shader, "gamma", gamma);
    // Scaled by 10 before the shader's pow(2, exposure). An input of 0.1 doubles the straight
    // colour and -0.1 halves it.
    ZelShader_setUniform_ZelReal(shader, "exposure", 10 * exposure);
    // Each pixel reads its own texel's centre.
    ZelImage_drawSampledAtTexelCentres({image}, [&] {
        *adjustedImage =
            ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
    });
}

// The instance may be NULL when init failed. Only the gamma-1 program is released here; the record
// and its general program are left to ZelImageShaderFilter_fini.
extern "C" void zel_image_color_adjust__nodeInstanceFini(void **instance) {
    auto *adjust = static_cast<AdjustInstance *>(*instance);
    if (adjust && adjust->gammaIsOne) {
        ZelShader_release(adjust->gammaIsOne);
        adjust->gammaIsOne = nullptr;
    }
    ZelImageShaderFilter_fini(instance);
}
