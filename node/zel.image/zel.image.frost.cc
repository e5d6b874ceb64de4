#include "node/zel.image/zel.image.frost.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"

#include <cstdio>

const char *zel_image_frost__moduleDetails =
    "{ \"title\" : \"Frost Image\", \"keywords\" : [ \"filter\", \"texture\", \"perlin\", \"simplex\", "
    "\"gradient\", \"blur\", \"bend\", \"tint\", \"refraction\", \"diffraction\", ], \"version\" : \"1.1.0\", "
    "\"dependencies\" : [ \"ZelImageRenderer\" ], \"node\" : { \"exampleCompositions\" : [ \"FrostImage.zel\", "
    "\"FrostAnimatedImage.zel\" ] } }";

namespace {

/// Levels and iterations up to this count are drawn by a program written out for them, without loops: Mesa's
/// software rasterizer runs the frost's loops (a uniform count, and the noise's 32 steps with a break) at well
/// over twice the cost of the same maths in straight lines. Larger counts use the frosted-glass shader's loops.
constexpr ZelInteger straightLineLimit = 4;

/// The frosted-glass shader's triangle program for fixed counts: the frost include gives the straight-line maths
/// when the counts are defined before it.
const char *straightLineSourceFormat = "#version 120\n"
                                       "#define ZEL_FROST_LEVELS %d\n"
                                       "#define ZEL_FROST_ITERATIONS %d\n"
                                       "#include \"ZelGlslFrost.glsl\"\n"
                                       "uniform vec4 color;\n"
                                       "varying vec2 fragmentTextureCoordinate;\n"
                                       "varying vec4 fragmentVertexColor;\n"
                                       "void main()\n"
                                       "{\n"
                                       "\tgl_FragColor = ZelGlsl_frost(fragmentTextureCoordinate, color * "
                                       "fragmentVertexColor);\n"
                                       "}\n";

/// The frosted-glass shader (`shader`), and the straight-line ones made as their counts are first asked for.
struct FrostInstance : ZelImageShaderFilter {
    ZelShader straightLine[straightLineLimit][straightLineLimit];
};

void releaseStraightLineShaders(FrostInstance *instance) {
    for (auto &row : instance->straightLine)
        for (ZelShader &shader : row) {
            ZelShader_release(shader);
            shader = nullptr;
        }
}

/// The shader that draws the frost with these counts (clamped to at least 1, as the value setter does).
ZelShader shaderFor(FrostInstance *instance, ZelInteger levels, ZelInteger iterations) {
    levels = levels < 1 ? 1 : levels;
    iterations = iterations < 1 ? 1 : iterations;
    if (levels > straightLineLimit || iterations > straightLineLimit)
        return instance->shader;
    ZelShader &shader = instance->straightLine[levels - 1][iterations - 1];
    if (!shader) {
        char source[512];
        snprintf(source, sizeof source, straightLineSourceFormat, static_cast<int>(levels),
                 static_cast<int>(iterations));
        shader = ZelShader_makeFrostedGlassShader();
        if (!shader)
            return instance->shader;
        ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, source);
        ZelShader_retain(shader);
    }
    return shader;
}

} // namespace

extern "C" void *zel_image_frost__nodeInstanceInit(void) {
    return ZelImageShaderFilter_make<FrostInstance>(ZelShader_makeFrostedGlassShader());
}

extern "C" void zel_image_frost__nodeInstanceEvent(void **instance, ZelImage image, ZelColor color, ZelReal brightness,
                                                   ZelPoint2d noiseCenter, ZelReal noiseTime, ZelReal noiseAmount,
                                                   ZelReal noiseScale, ZelReal chromaticAberration, ZelInteger levels,
                                                   ZelReal roughness, ZelReal spacing, ZelInteger iterations,
                                                   ZelImage *frostedImage) {
    auto *frost = static_cast<FrostInstance *>(*instance);
    if (!image || !frost || !frost->shader) {
        *frostedImage = nullptr;
        return;
    }
    ZelShader shader = shaderFor(frost, levels, iterations);
    float aspectRatio = static_cast<float>(image->pixelsWide) / static_cast<float>(image->pixelsHigh);
    ZelShader_setFrostedGlassShaderValues(shader, color, brightness, noiseCenter, noiseTime, noiseAmount, noiseScale,
                                          chromaticAberration, levels, roughness, spacing, iterations, aspectRatio);
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", image);
    *frostedImage =
        ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
    // The shader would otherwise hold the input until the next event with the same counts.
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", nullptr);
}

extern "C" void zel_image_frost__nodeInstanceFini(void **instance) {
    if (auto *frost = static_cast<FrostInstance *>(*instance))
        releaseStraightLineShaders(frost);
    ZelImageShaderFilter_fini(instance);
}
