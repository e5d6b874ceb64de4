#include "node/zel.image/zel.image.frost.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"
#include "node/zel.image/zel.image.texelCentres_internal.h"

#include <string>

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
/// when the counts are defined before it; `defines` go first. Built as a string, it has room for any text.
std::string straightLineSource(const char *defines, ZelInteger levels, ZelInteger iterations) {
    std::string source = "#version 120\n";
    source += defines;
    source += "#define ZEL_FROST_LEVELS " + std::to_string(levels) + "\n";
    source += "#define ZEL_FROST_ITERATIONS " + std::to_string(iterations) + "\n";
    source += "#include \"ZelGlslFrost.glsl\"\n"
              "uniform vec4 color;\n"
              "varying vec2 fragmentTextureCoordinate;\n"
              "varying vec4 fragmentVertexColor;\n"
              "void main()\n"
              "{\n"
              "\tgl_FragColor = ZelGlsl_frost(fragmentTextureCoordinate, color * fragmentVertexColor);\n"
              "}\n";
    return source;
}

/// The noise of one iteration at each pixel, for a float image of the frost's size: the noise depends on the
/// noise's values and the texture coordinate only, not on the picture.
const char *noiseFieldSource =
    "#version 120\n"
    "#include \"ZelGlslFrost.glsl\"\n"
    "varying vec2 fragmentTextureCoordinate;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = vec4(ZelGlsl_frostDisplacement(fragmentTextureCoordinate, 0), 0., 1.);\n"
    "}\n";

/// Everything the noise field depends on.
struct NoiseValues {
    unsigned long pixelsWide, pixelsHigh;
    ZelPoint2d noiseCenter;
    ZelReal noiseTime, noiseScale, roughness, spacing;
    ZelInteger levels;

    bool operator==(const NoiseValues &o) const {
        return pixelsWide == o.pixelsWide && pixelsHigh == o.pixelsHigh && noiseCenter.x == o.noiseCenter.x &&
               noiseCenter.y == o.noiseCenter.y && noiseTime == o.noiseTime && noiseScale == o.noiseScale &&
               roughness == o.roughness && spacing == o.spacing && levels == o.levels;
    }
};

/// The frosted-glass shader (`shader`), the straight-line ones made as their counts are first asked for, and the
/// noise field of the last noise values that held for two events in a row, with its two shaders (the field takes
/// 16 bytes a pixel while it lasts: 48 MB at 2048 × 1536).
struct FrostInstance : ZelImageShaderFilter {
    ZelShader straightLine[straightLineLimit][straightLineLimit];
    ZelShader noiseFieldShader, fromNoiseFieldShader;
    ZelImage noiseField; // retained, or NULL
    NoiseValues noiseFieldValues, lastValues;
    bool hasLastValues;
};

void releaseVariants(FrostInstance *instance) {
    for (auto &row : instance->straightLine)
        for (ZelShader &shader : row) {
            ZelShader_release(shader);
            shader = nullptr;
        }
    for (ZelShader *shader : {&instance->noiseFieldShader, &instance->fromNoiseFieldShader}) {
        ZelShader_release(*shader);
        *shader = nullptr;
    }
    ZelRelease(instance->noiseField);
    instance->noiseField = nullptr;
}

/// A frosted-glass shader whose triangle program has `fragmentSource`; retained. NULL when it can't be made.
ZelShader makeFrostShader(const char *fragmentSource) {
    ZelShader shader = ZelShader_makeFrostedGlassShader();
    if (!shader)
        return nullptr;
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragmentSource);
    ZelShader_retain(shader);
    return shader;
}

/// The shader that draws the frost with these counts (clamped to at least 1, as the value setter does).
ZelShader shaderFor(FrostInstance *instance, ZelInteger levels, ZelInteger iterations) {
    levels = levels < 1 ? 1 : levels;
    iterations = iterations < 1 ? 1 : iterations;
    if (levels > straightLineLimit || iterations > straightLineLimit)
        return instance->shader;
    ZelShader &shader = instance->straightLine[levels - 1][iterations - 1];
    if (!shader)
        shader = makeFrostShader(straightLineSource("", levels, iterations).c_str());
    return shader ? shader : instance->shader;
}

/// The noise field for `values` (drawn now when the instance has none for them), or NULL when the noise is better
/// worked out per fragment: for several iterations, and for values that changed since the last event (animated
/// noise would draw a new field every frame). `setValues` gives a shader the frost's values.
template <typename SetValues>
ZelImage noiseFieldFor(FrostInstance *instance, const NoiseValues &values, ZelInteger iterations,
                       SetValues &&setValues) {
    bool steady = instance->hasLastValues && instance->lastValues == values;
    instance->lastValues = values;
    instance->hasLastValues = true;
    if (instance->noiseField && !(instance->noiseFieldValues == values)) {
        ZelRelease(instance->noiseField);
        instance->noiseField = nullptr;
    }
    if (iterations > 1 || !steady)
        return nullptr;
    if (!instance->noiseField) {
        if (!instance->noiseFieldShader)
            instance->noiseFieldShader = makeFrostShader(noiseFieldSource);
        if (!instance->noiseFieldShader)
            return nullptr;
        setValues(instance->noiseFieldShader);
        // Single-precision floats hold the noise exactly as the frost would have worked it out.
        instance->noiseField = ZelImageRenderer_render(instance->noiseFieldShader, values.pixelsWide, values.pixelsHigh,
                                                       ZelImageColorDepth_32);
        ZelRetain(instance->noiseField);
        instance->noiseFieldValues = values;
    }
    if (!instance->fromNoiseFieldShader) {
        // The frost of one iteration with its noise read from the field (the levels are the field's).
        instance->fromNoiseFieldShader =
            makeFrostShader(straightLineSource("#define ZEL_FROST_NOISE_FIELD\n", 1, 1).c_str());
    }
    return instance->fromNoiseFieldShader ? instance->noiseField : nullptr;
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
    float aspectRatio = static_cast<float>(image->pixelsWide) / static_cast<float>(image->pixelsHigh);
    auto setValues = [&](ZelShader shader) {
        ZelShader_setFrostedGlassShaderValues(shader, color, brightness, noiseCenter, noiseTime, noiseAmount,
                                              noiseScale, chromaticAberration, levels, roughness, spacing, iterations,
                                              aspectRatio);
    };
    const NoiseValues values{image->pixelsWide, image->pixelsHigh, noiseCenter, noiseTime,
                             noiseScale,        roughness,         spacing,     levels < 1 ? 1 : levels};
    ZelImage noiseField = noiseFieldFor(frost, values, iterations < 1 ? 1 : iterations, setValues);
    ZelShader shader = noiseField ? frost->fromNoiseFieldShader : shaderFor(frost, levels, iterations);
    setValues(shader);
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", image);
    if (noiseField) {
        ZelShader_setUniform_ZelImage(shader, "noiseField", noiseField);
        ZelImage_drawSampledAtTexelCentres({noiseField}, [&] {
            *frostedImage =
                ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
        });
    } else
        *frostedImage =
            ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
    // The shader would otherwise hold the input until the next event with the same counts.
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", nullptr);
}

extern "C" void zel_image_frost__nodeInstanceFini(void **instance) {
    if (auto *frost = static_cast<FrostInstance *>(*instance))
        releaseVariants(frost);
    ZelImageShaderFilter_fini(instance);
}
