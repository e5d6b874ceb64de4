/*
 * Mirrors one half of an image onto the other with a fragment shader that is built once and
 * reused. Init compiles the shader into a shared filter record, and each event sets the shader's
 * texture and four boolean uniforms from the two reflection choices. It then renders a new image
 * at the input's size and colour depth, with texture filtering switched to nearest for that draw
 * only. Fini releases the shader, so events must run between init and fini.
 */
#include "node/zel.image/zel.image.mirror.h"

#include "library/ZelImageRenderer.h"
#include "node/zel.image/zel.image.shaderFilter_internal.h"
#include "node/zel.image/zel.image.texelCentres_internal.h"

const char *zel_image_mirror__moduleDetails =
    "{ \"title\" : \"Mirror Image\", \"keywords\" : [ \"reflect\", \"flip\", \"rotate\", \"reverse\", \"invert\", "
    "\"horizontal\", \"vertical\", \"filter\" ], \"version\" : \"1.0.1\", \"node\" : { \"exampleCompositions\" : [ "
    "\"MirrorImage.zel\" ] } }";

namespace {

// A pixel in the half that isn't shown reads its mirror position instead. With showLeftHalf, x =
// 0.75 reads x = 0.25, and x = 0.25 keeps its own value.
const char *fragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"

uniform sampler2D texture;
uniform bool reflectHorizontally;
uniform bool showLeftHalf;
uniform bool reflectVertically;
uniform bool showTopHalf;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 p = fragmentTextureCoordinate;
	if (reflectHorizontally && ((showLeftHalf && p.x > 0.5) || (!showLeftHalf && p.x < 0.5)))
		p.x = 1. - p.x;
	// y is up: the top half is y > 0.5.
	if (reflectVertically && ((showTopHalf && p.y < 0.5) || (!showTopHalf && p.y > 0.5)))
		p.y = 1. - p.y;
	gl_FragColor = ZelGlsl_sample(texture, p);
}
)";

} // namespace

extern "C" void *zel_image_mirror__nodeInstanceInit(void) {
    return ZelImageShaderFilter_make(ZelImageShaderFilter_makeShader("Mirror Image Shader", fragmentSource));
}

extern "C" void zel_image_mirror__nodeInstanceEvent(void **instance, ZelImage image,
                                                    ZelHorizontalReflection horizontalReflection,
                                                    ZelVerticalReflection verticalReflection,
                                                    ZelImage *reflectedImage) {
    auto *filter = static_cast<ZelImageShaderFilter *>(*instance);
    // The filter is null when the shader couldn't be made or the record couldn't be allocated;
    // both cases give no image.
    if (!image || !filter) {
        *reflectedImage = nullptr;
        return;
    }
    // The uniforms are set on the one shader the record holds, so each event overwrites the
    // previous event's values before rendering.
    ZelShader shader = filter->shader;
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    // Left sets reflectHorizontally and showLeftHalf. Any other value except None sets
    // reflectHorizontally only, so the shader copies the right half over the left.
    ZelShader_setUniform_ZelBoolean(shader, "reflectHorizontally", horizontalReflection != ZelHorizontalReflection_None);
    ZelShader_setUniform_ZelBoolean(shader, "showLeftHalf", horizontalReflection == ZelHorizontalReflection_Left);
    ZelShader_setUniform_ZelBoolean(shader, "reflectVertically", verticalReflection != ZelVerticalReflection_None);
    ZelShader_setUniform_ZelBoolean(shader, "showTopHalf", verticalReflection == ZelVerticalReflection_Top);
    // Each pixel reads one texel's centre: its own, or the one mirrored across the middle.
    ZelImage_drawSampledAtTexelCentres({image}, [&] {
        *reflectedImage =
            ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
    });
}

extern "C" void zel_image_mirror__nodeInstanceFini(void **instance) { ZelImageShaderFilter_fini(instance); }
