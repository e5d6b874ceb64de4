// Image resize: one full-frame draw of a shader that samples the image through a scale and an offset.
#include "library/ZelImageResize.h"
#include "library/ZelImageResize_internal.h"

#include "library/ZelImageRenderer.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelShader.h"

#include <cmath>
#include <cstdlib>

const char *ZelImageResize__moduleDetails = "{ \"title\" : \"ZelImageResize\", \"dependencies\" : [ \"ZelImage\", "
                                            "\"ZelImageRenderer\", \"ZelShader\", \"ZelSizingMode\" ] }";

namespace {

struct ResizeRecord {
    ZelShader shader;     // for GL_TEXTURE_2D images
    ZelShader rectShader; // for GL_TEXTURE_RECTANGLE images
};

// uv = (coordinate − offset) × scale; outside the image the output is transparent, so fit's bars keep no colour.
const char *const resizeFragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"

uniform sampler2D texture;
uniform vec2 scale;
uniform vec2 offset;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 uv = (fragmentTextureCoordinate - offset) * scale;
	if (uv.x < 0. || uv.x > 1. || uv.y < 0. || uv.y > 1.)
		gl_FragColor = vec4(0.);
	else
		gl_FragColor = ZelGlsl_sample(texture, uv);
}
)";

// Rectangle textures are addressed in texels.
const char *const resizeRectFragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"

uniform sampler2DRect texture;
uniform vec2 scale;
uniform vec2 offset;
uniform vec2 textureSize;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 uv = (fragmentTextureCoordinate - offset) * scale;
	if (uv.x < 0. || uv.x > 1. || uv.y < 0. || uv.y > 1.)
		gl_FragColor = vec4(0.);
	else
		gl_FragColor = ZelGlsl_sampleRect(texture, uv * textureSize);
}
)";

ZelShader makeShader(const char *name, const char *fragmentSource) {
    ZelShader shader = ZelShader_make(name);
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, "", "", fragmentSource);
    ZelRetain(shader);
    return shader;
}

} // namespace

extern "C" ZelImageResize ZelImageResize_make(void) {
    auto *record = new ResizeRecord;
    record->shader = makeShader("Resize Image Shader", resizeFragmentSource);
    record->rectShader = makeShader("Resize Image Shader (Rect)", resizeRectFragmentSource);
    ZelRegister(record, ZelImageResize_free);
    return record;
}

extern "C" void ZelImageResize_free(void *resize) {
    auto *record = static_cast<ResizeRecord *>(resize);
    ZelRelease(record->shader);
    ZelRelease(record->rectShader);
    delete record;
}

extern "C" ZelImageResizeGeometry ZelImageResize_getGeometry(unsigned long imageWide, unsigned long imageHigh,
                                                             ZelSizingMode sizingMode, unsigned long pixelsWide,
                                                             unsigned long pixelsHigh) {
    ZelImageResizeGeometry geometry{pixelsWide, pixelsHigh, 1, 1, 0, 0};
    const float w0 = static_cast<float>(imageWide), h0 = static_cast<float>(imageHigh);
    const float W = static_cast<float>(pixelsWide), H = static_cast<float>(pixelsHigh);
    const float sx = W / w0, sy = H / h0;
    // Bars (fit) or overflow (fill) above and below: the image spans sx·h0 of the output's height.
    auto fitHeight = [&] {
        geometry.scaleY = H / (sx * h0);
        geometry.offsetY = (H - sx * h0) * 0.5f / H;
    };
    // ... or left and right: the image spans sy·w0 of the output's width.
    auto fitWidth = [&] {
        geometry.scaleX = W / (sy * w0);
        geometry.offsetX = (W - sy * w0) * 0.5f / W;
    };
    switch (sizingMode) {
    case ZelSizingMode_Fit:
        if (sy > sx && H > sx * h0)
            fitHeight();
        else
            fitWidth();
        break;
    case ZelSizingMode_Fill:
        if (sx > sy)
            fitHeight();
        else
            fitWidth();
        break;
    case ZelSizingMode_Proportional: {
        // Shrink to fit inside, keeping the aspect ratio; never enlarge.
        double wide = static_cast<double>(imageWide), high = static_cast<double>(imageHigh);
        if (pixelsWide < imageWide) {
            high = std::floor(static_cast<double>(pixelsWide) / imageWide * imageHigh);
            wide = static_cast<double>(pixelsWide);
        }
        if (high > static_cast<double>(pixelsHigh)) {
            wide = std::floor(static_cast<double>(pixelsHigh) / high * wide);
            high = static_cast<double>(pixelsHigh);
        }
        geometry.pixelsWide = wide < 1 ? 1 : static_cast<unsigned long>(wide);
        geometry.pixelsHigh = high < 1 ? 1 : static_cast<unsigned long>(high);
        break;
    }
    default: // stretch, and any value not listed
        break;
    }
    return geometry;
}

extern "C" ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resize, ZelSizingMode sizingMode,
                                          unsigned long pixelsWide, unsigned long pixelsHigh) {
    if (!image)
        return nullptr;
    if (!resize) {
        ZEL_LOG("Error: Can't resize without a resize object.");
        return nullptr;
    }
    auto *record = static_cast<ResizeRecord *>(resize);
    ZelImageResizeGeometry geometry =
        ZelImageResize_getGeometry(image->pixelsWide, image->pixelsHigh, sizingMode, pixelsWide, pixelsHigh);
    if (!geometry.pixelsWide || !geometry.pixelsHigh)
        return nullptr;

    ZelShader shader;
    // Drawn also at the image's own size: the caller gets an image of its own, whose wrap mode or pixels it may
    // change without touching the input.
    if (image->glTextureTarget == GL_TEXTURE_2D) {
        shader = record->shader;
    } else if (image->glTextureTarget == GL_TEXTURE_RECTANGLE) {
        shader = record->rectShader;
        ZelShader_setUniform_ZelPoint2d(
            shader, "textureSize",
            ZelPoint2d_make(static_cast<ZelReal>(image->pixelsWide), static_cast<ZelReal>(image->pixelsHigh)));
    } else {
        char *name = ZelGl_stringForConstant(image->glTextureTarget);
        ZEL_LOG("Error: Unknown texture target %s.", name);
        free(name);
        return nullptr;
    }

    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelPoint2d(shader, "scale", ZelPoint2d_make(geometry.scaleX, geometry.scaleY));
    ZelShader_setUniform_ZelPoint2d(shader, "offset", ZelPoint2d_make(geometry.offsetX, geometry.offsetY));
    // Fit's bars must stay transparent, so its output keeps an alpha channel.
    ZelShader_setTransparent(shader, sizingMode == ZelSizingMode_Fit);
    return ZelImageRenderer_render(shader, geometry.pixelsWide, geometry.pixelsHigh, ZelImage_getColorDepth(image));
}
