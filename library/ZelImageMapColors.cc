// Colour mapping: the colours become a strip image, one texel each, that a shader samples by each pixel's luminance.
#include "library/ZelImageMapColors.h"

#include "library/ZelImageRenderer.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelShader.h"
#include "type/list/ZelList_ZelColor.h"

#include <cstdint>
#include <cstdlib>

const char *ZelImageMapColors__moduleDetails =
    "{ \"title\" : \"ZelImageMapColors\", \"dependencies\" : [ \"ZelImage\", \"ZelImageRenderer\", \"ZelShader\", "
    "\"ZelList_ZelColor\" ] }";

namespace {

// The strip's texels are spread so that black lands on the centre of the first colour and white on the centre of
// the last; between them the texture's linear filter blends neighbouring colours.
const char *const mapColorsFragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"

uniform sampler2D image;
uniform sampler2D gradientStrip;
uniform float gradientCount;
uniform float amount;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec4 orig = ZelGlsl_sample(image, fragmentTextureCoordinate);
	vec3 color = orig.a > 0. ? orig.rgb / orig.a : vec3(0.);
	float luminance = dot(color, vec3(.299, .587, .114));
	// With no colours there is nothing to map to: transparent black.
	vec4 mapped = vec4(0.);
	if (gradientCount >= 1.)
	{
		float g = 1. / (2. * gradientCount);
		float l = luminance * (1. - 2. * g) + g;
		mapped = texture2D(gradientStrip, vec2(clamp(l, g, 1. - g), .5));
	}
	gl_FragColor = mix(orig, mapped, amount) * orig.a;
}
)";

void freeStrip(void *buffer) { free(buffer); }

// The colours as premultiplied BGRA bytes, one texel each; NULL for no colours.
ZelImage makeStrip(ZelList_ZelColor colors, unsigned long count) {
    if (!count)
        return nullptr;
    auto *strip = static_cast<unsigned char *>(malloc(count * 4));
    if (!strip)
        return nullptr;
    for (unsigned long j = 0; j < count; ++j) {
        ZelColor c = ZelListGetValue_ZelColor(colors, j + 1);
        unsigned char *texel = strip + j * 4;
        texel[0] = static_cast<unsigned char>(c.a * c.b * 255);
        texel[1] = static_cast<unsigned char>(c.a * c.g * 255);
        texel[2] = static_cast<unsigned char>(c.a * c.r * 255);
        texel[3] = static_cast<unsigned char>(c.a * 255);
    }
    ZelImage image = ZelImage_makeFromBuffer(strip, GL_BGRA, count, 1, ZelImageColorDepth_8, freeStrip);
    if (!image)
        free(strip); // not taken: still ours
    return image;
}

} // namespace

extern "C" ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, ZelReal amount) {
    if (!image || !colors)
        return image;
    // The shader samples a 2D texture; a rectangle texture there would read as black.
    if (image->glTextureTarget != GL_TEXTURE_2D) {
        char *name = ZelGl_stringForConstant(image->glTextureTarget);
        ZEL_LOG("Error: Can't map the colours of an image whose texture target is %s.", name);
        free(name);
        return nullptr;
    }
    unsigned long count = ZelListGetCount_ZelColor(colors);
    ZelImage strip = makeStrip(colors, count);

    ZelShader shader = ZelShader_make("Map Image Colors Shader");
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, "", "", mapColorsFragmentSource);
    ZelRetain(shader);
    ZelShader_setUniform_ZelImage(shader, "image", image);
    ZelShader_setUniform_ZelImage(shader, "gradientStrip", strip);
    ZelShader_setUniform_ZelReal(shader, "gradientCount", static_cast<ZelReal>(count));
    ZelShader_setUniform_ZelReal(shader, "amount", amount);
    ZelImage result =
        ZelImageRenderer_render(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
    // The shader holds the only reference to the strip: releasing it lets the strip go too.
    ZelRelease(shader);
    return result;
}
