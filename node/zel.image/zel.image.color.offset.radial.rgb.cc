/*
 * Renders an image whose red, green and blue channels are each read from the input scaled about
 * its centre. The scale factor for each channel is 1/(1 + offset), so an offset of 0 leaves a
 * channel in place, and the output's alpha is the average of the three samples. Init wraps the one
 * shader in the shared shader-filter record. Each event sets the input and the three factors as
 * uniforms and renders at the input's size and colour depth.
 */
#include "node/zel.image/zel.image.color.offset.radial.rgb.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"

#include <cmath>

const char *zel_image_color_offset_radial_rgb__moduleDetails =
    "{ \"title\" : \"Radially Offset Image RGB Channels\", \"keywords\" : [ \"red\", \"green\", \"blue\", "
    "\"colors\", \"separate\", \"move\", \"prism\", \"chromatic\", \"aberration\", \"shift\", \"filter\" ], "
    "\"version\" : \"1.0.1\", \"dependencies\" : [ \"ZelImageRenderer\" ], \"node\" : { \"exampleCompositions\" : [ "
    "\"SeparateChannels.zel\" ] } }";

namespace {

const char *fragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"

uniform sampler2D texture;
uniform float redOffset;
uniform float greenOffset;
uniform float blueOffset;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 p = fragmentTextureCoordinate - vec2(0.5);
	vec4 red = ZelGlsl_sample(texture, p * redOffset + vec2(0.5));
	vec4 green = ZelGlsl_sample(texture, p * greenOffset + vec2(0.5));
	vec4 blue = ZelGlsl_sample(texture, p * blueOffset + vec2(0.5));
	gl_FragColor = vec4(red.r, green.g, blue.b, (red.a + green.a + blue.a) / 3.);
}
)";

// 1 / (1 + offset). An offset of -1 would make the factor infinite and every sample undefined; the factor is kept
// finite, so the channel collapses onto the centre's colour.
double factorFor(ZelReal offset) {
    // For example, an offset of 1 gives 0.5. A pixel at the edge then reads the texel halfway to
    // the centre, so the channel looks twice as large.
    double factor = 1 / (1 + offset);
    // A NaN offset gives a NaN factor and fails the equality test, so that channel is drawn
    // unscaled with factor 1.
    if (!std::isfinite(factor))
        return offset + 1 == 0 ? 1e6 : 1;
    return factor;
}

} // namespace

extern "C" void *zel_image_color_offset_radial_rgb__nodeInstanceInit(void) {
    return ZelImageShaderFilter_make(ZelImageShaderFilter_makeShader("Offset Image RGB Colors Shader", fragmentSource));
}

extern "C" void zel_image_color_offset_radial_rgb__nodeInstanceEvent(void **instance, ZelImage image,
                                                                     ZelReal redOffset, ZelReal greenOffset,
                                                                     ZelReal blueOffset, ZelImage *offsetImage) {
    auto *filter = static_cast<ZelImageShaderFilter *>(*instance);
    // A NULL image, or an instance whose init failed, yields a NULL output.
    if (!image || !filter) {
        *offsetImage = nullptr;
        return;
    }
    ZelShader shader = filter->shader;
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    // Each factor is worked out on the CPU, so the shader only multiplies the centred coordinate
    // by it.
    ZelShader_setUniform_ZelReal(shader, "redOffset", factorFor(redOffset));
    ZelShader_setUniform_ZelReal(shader, "greenOffset", factorFor(greenOffset));
    ZelShader_setUniform_ZelReal(shader, "blueOffset", factorFor(blueOffset));
    *offsetImage = ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
}

extern "C" void zel_image_color_offset_radial_rgb__nodeInstanceFini(void **instance) {
    // The record, including its shader, goes to the shared teardown.
    ZelImageShaderFilter_fini(instance);
}
