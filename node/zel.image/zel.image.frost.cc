#include "node/zel.image/zel.image.frost.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"

const char *zel_image_frost__moduleDetails =
    "{ \"title\" : \"Frost Image\", \"keywords\" : [ \"filter\", \"texture\", \"perlin\", \"simplex\", "
    "\"gradient\", \"blur\", \"bend\", \"tint\", \"refraction\", \"diffraction\", ], \"version\" : \"1.1.0\", "
    "\"dependencies\" : [ \"ZelImageRenderer\" ], \"node\" : { \"exampleCompositions\" : [ \"FrostImage.zel\", "
    "\"FrostAnimatedImage.zel\" ] } }";

extern "C" void *zel_image_frost__nodeInstanceInit(void) {
    return ZelImageShaderFilter_make(ZelShader_makeFrostedGlassShader());
}

extern "C" void zel_image_frost__nodeInstanceEvent(void **instance, ZelImage image, ZelColor color, ZelReal brightness,
                                                   ZelPoint2d noiseCenter, ZelReal noiseTime, ZelReal noiseAmount,
                                                   ZelReal noiseScale, ZelReal chromaticAberration, ZelInteger levels,
                                                   ZelReal roughness, ZelReal spacing, ZelInteger iterations,
                                                   ZelImage *frostedImage) {
    auto *filter = static_cast<ZelImageShaderFilter *>(*instance);
    if (!image || !filter) {
        *frostedImage = nullptr;
        return;
    }
    ZelShader shader = filter->shader;
    float aspectRatio = static_cast<float>(image->pixelsWide) / static_cast<float>(image->pixelsHigh);
    ZelShader_setFrostedGlassShaderValues(shader, color, brightness, noiseCenter, noiseTime, noiseAmount, noiseScale,
                                          chromaticAberration, levels, roughness, spacing, iterations, aspectRatio);
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", image);
    *frostedImage = ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
}

extern "C" void zel_image_frost__nodeInstanceFini(void **instance) { ZelImageShaderFilter_fini(instance); }
