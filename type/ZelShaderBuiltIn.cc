// The built-in shaders: the default checkerboard, colours, images, the shapes of layers, gradients and frosted
// glass. Their GLSL sources live in type/ZelShaderShaders.
#include "type/ZelShader.h"
#include "type/ZelShader_internal.h"

#include "platform/heap/ZelLog.h"
#include "type/list/ZelList_ZelColor.h"

#include <math.h>
#include <stdlib.h>

namespace {

// Looks up a built-in GLSL source by its file name. When the source is missing, it logs an error
// and hands null on to ZelShader_addSource instead of stopping the caller.
const char *source(const char *name) {
    const char *text = ZelShaderShaders_get(name);
    if (!text)
        ZEL_LOG("Error: The built-in shader source \"%s\" is missing.", name);
    return text;
}

/// Points and lines: the given vertex and fragment stages around the geometry stages that turn each point into a
/// square and each line into a band, two triangles each.
void addPointAndLinePrograms(ZelShader shader, const char *vertex, const char *fragment) {
    // Both primitive kinds share the caller's vertex and fragment stages, so one fragment source
    // serves both the squares and the bands; only the geometry stage differs between them.
    ZelShader_addSource(shader, ZelMesh_Points, source(vertex), source("trianglePoint.gs"), source(fragment));
    ZelShader_addSource(shader, ZelMesh_IndividualLines, source(vertex), source("triangleLine.gs"), source(fragment));
    // Declares two output primitives for each input point or line, matching the two triangles that
    // each geometry stage emits.
    ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_Points, 2);
    ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_IndividualLines, 2);
}

// Registers the program for individual triangles. A null geometry name leaves that stage out
// instead of looking up a source for it.
void addTriangleProgram(ZelShader shader, const char *vertex, const char *geometry, const char *fragment) {
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, source(vertex), geometry ? source(geometry) : nullptr,
                        source(fragment));
}

// Opaque white, the highlight colour that the one-argument colour and image constructors pass on.
ZelColor white() { return ZelColor_makeWithRGBA(1, 1, 1, 1); }

// Maps shininess to a specular exponent. Shininess 0.9 gives 1/0.1001 ≈ 9.99, 0 gives about 1, and
// 1 gives 10000; the extra 0.0001 keeps shininess 1 from dividing by zero.
ZelReal specularPowerOf(ZelReal shininess) { return 1. / (1.0001 - shininess); }

// Clamps to [0, 1]; sharpness and roundness go through this before they reach the shape shaders.
ZelReal clamp01(ZelReal value) { return ZelReal_clamp(value, 0, 1); }

// Moves a point from the -1..1 range into the 0..1 texture range: (-1, 0) becomes (0, 0.5) and (1,
// 1) stays (1, 1).
ZelPoint2d textureCoordinateOf(ZelPoint2d point) { return ZelPoint2d_make((point.x + 1.) / 2., (point.y + 1.) / 2.); }

// Scales noise down tenfold and floors it at zero: 5 becomes 0.5 and -3 becomes 0.
ZelReal noiseAmountOf(ZelReal noiseAmount) {
    ZelReal amount = noiseAmount / 10.;
    return amount < 0 ? 0 : amount;
}

} // namespace

// --- Built-in shaders ---------------------------------------------------------------------------------------------

extern "C" ZelShader ZelShader_makeDefaultShaderInternal(void) {
    // Every constructor in this file makes the shader first and returns nullptr if that fails,
    // before it adds any program or uniform.
    ZelShader shader = ZelShader_make("Default Shader (Checkerboard)");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryCamera.vs", "checkerboard.fs");
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "checkerboardTriangles.fs");
    // The uniform "blah" is set to 0 here, and likewise in the image details and unlit image
    // shaders.
    ZelShader_setUniform_ZelReal(shader, "blah", 0);
    return shader;
}

// Builds a lit colour shader from a diffuse colour, a highlight colour bound as specularColor, and
// a specular exponent derived from shininess.
extern "C" ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, ZelReal shininess) {
    ZelShader shader = ZelShader_make("Color Shader (Lit)");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryCamera.vs", "litColor.fs");
    addTriangleProgram(shader, "litColor.vs", nullptr, "litColor.fs");
    ZelShader_setUniform_ZelColor(shader, "diffuseColor", diffuseColor);
    ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
    ZelShader_setUniform_ZelReal(shader, "specularPower", specularPowerOf(shininess));
    return shader;
}

extern "C" ZelShader ZelShader_make_ZelColor(ZelColor color) {
    // Uses a white highlight and shininess 0.9, which gives a specular power of about 9.99.
    return ZelShader_makeLitColorShader(color, white(), 0.9);
}

extern "C" ZelShader ZelShader_makeLitImageShader(ZelImage image, ZelReal alpha, ZelColor highlightColor,
                                                  ZelReal shininess) {
    // A null image returns nullptr before any shader is made, unlike the unlit image shader, which
    // accepts its image later.
    if (!image)
        return nullptr;
    ZelShader shader = ZelShader_make("Image Shader (Lit)");
    if (!shader)
        return nullptr;
    // Points and lines use geometryView.vs here, while the triangle program has its own
    // litImage.vs vertex stage.
    addPointAndLinePrograms(shader, "geometryView.vs", "litImage.fs");
    addTriangleProgram(shader, "litImage.vs", nullptr, "litImage.fs");
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
    ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
    ZelShader_setUniform_ZelReal(shader, "specularPower", specularPowerOf(shininess));
    return shader;
}

extern "C" ZelShader ZelShader_make_ZelImage(ZelImage image) {
    // Fully opaque (alpha 1), with a white highlight and shininess 0.9.
    return ZelShader_makeLitImageShader(image, 1, white(), 0.9);
}

extern "C" ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelReal alpha, ZelImage specularImage,
                                                         ZelImage normalImage) {
    // All three images are required; if any one of them is null, the function returns nullptr
    // without making a shader.
    if (!image || !specularImage || !normalImage)
        return nullptr;
    ZelShader shader = ZelShader_make("Image Details Shader (Lit)");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryView.vs", "imageDetailsPoints.fs");
    // This is the only constructor in this file that gives its triangle program a geometry stage
    // (tangent.gs) between the vertex and fragment stages.
    addTriangleProgram(shader, "geometryView.vs", "tangent.gs", "imageDetails.fs");
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
    ZelShader_setUniform_ZelImage(shader, "specularImage", specularImage);
    ZelShader_setUniform_ZelImage(shader, "normalImage", normalImage);
    ZelShader_setUniform_ZelReal(shader, "blah", 0);
    return shader;
}

extern "C" ZelShader ZelShader_makeUnlitImageShader(ZelImage image, ZelReal alpha) {
    ZelShader shader = ZelShader_make("Image Shader (Unlit)");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryCamera.vs", "unlitImage.fs");
    addTriangleProgram(shader, "defaultVertexColor.vs", nullptr, "unlitImage.fs");
    // The image may come later (text images are set after the shader is made).
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
    ZelShader_setUniform_ZelReal(shader, "blah", 0);
    return shader;
}

extern "C" ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped) {
    ZelShader shader = ZelShader_make("Image Shader (Unlit, AlphaPassthru)");
    if (!shader)
        return nullptr;
    // Only triangles get a program here, with no alpha uniform. The flipped flag chooses between
    // the two fragment sources.
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, flipped ? "passthruFlipped.fs" : "passthru.fs");
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    return shader;
}

extern "C" ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, ZelReal alpha) {
    // The image is required here because its pixel size is read below to fill textureSize.
    if (!image)
        return nullptr;
    ZelShader shader = ZelShader_make("Image Shader (GL_TEXTURE_RECTANGLE)");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "rectImage.fs");
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
    // A GL_TEXTURE_RECTANGLE texture is sampled in pixel coordinates, so the shader is given the
    // image's size: a 640×480 image gives (640, 480).
    ZelShader_setUniform_ZelPoint2d(
        shader, "textureSize",
        ZelPoint2d_make(static_cast<double>(image->pixelsWide), static_cast<double>(image->pixelsHigh)));
    return shader;
}

extern "C" ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped) {
    // This is the rectangle-texture counterpart of the alpha-passthru shader above. It needs the
    // image for textureSize, so a null image returns nullptr.
    if (!image)
        return nullptr;
    ZelShader shader = ZelShader_make("Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, flipped ? "rectPassthruFlipped.fs" : "rectPassthru.fs");
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelPoint2d(
        shader, "textureSize",
        ZelPoint2d_make(static_cast<double>(image->pixelsWide), static_cast<double>(image->pixelsHigh)));
    return shader;
}

extern "C" ZelShader ZelShader_makeUnlitColorShader(ZelColor color) {
    ZelShader shader = ZelShader_make("Color Shader (Unlit)");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryCamera.vs", "color.fs");
    // Triangles use color.vs, while points and lines share geometryCamera.vs; both paths end in
    // color.fs with the same color uniform.
    addTriangleProgram(shader, "color.vs", nullptr, "color.fs");
    ZelShader_setUniform_ZelColor(shader, "color", color);
    return shader;
}

// --- Shapes, gradients and frosted glass --------------------------------------------------------------------------

extern "C" ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, ZelReal sharpness) {
    ZelShader shader = ZelShader_make("Circle Shader");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryCamera.vs", "circle.fs");
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "circle.fs");
    ZelShader_setUniform_ZelColor(shader, "color", color);
    ZelShader_setUniform_ZelReal(shader, "sharpness", clamp01(sharpness));
    // boundsScale is 0.5 for the circle and both rounded-rectangle shaders, and 1 for the
    // checkmark.
    shader->boundsScale = 0.5;
    return shader;
}

// thickness arrives as a float and is passed on unclamped, unlike the sharpness and roundness of
// the neighbouring shape shaders.
extern "C" ZelShader ZelShader_makeUnlitCheckmarkShader(ZelColor color, ZelColor lineColor, float thickness) {
    ZelShader shader = ZelShader_make("Checkmark Shader");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "checkmark.fs");
    ZelShader_setUniform_ZelColor(shader, "color", color);
    ZelShader_setUniform_ZelColor(shader, "lineColor", lineColor);
    ZelShader_setUniform_ZelReal(shader, "thickness", thickness);
    shader->boundsScale = 1;
    return shader;
}

extern "C" ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, ZelReal sharpness, ZelReal roundness,
                                                               ZelReal aspect) {
    ZelShader shader = ZelShader_make("Rounded Rectangle Shader");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "roundedRectangle.fs");
    ZelShader_setUniform_ZelColor(shader, "color", color);
    ZelShader_setUniform_ZelReal(shader, "sharpness", clamp01(sharpness));
    ZelShader_setUniform_ZelReal(shader, "roundness", clamp01(roundness));
    // aspect is passed through unchanged, whereas the linear gradient passes its reciprocal.
    ZelShader_setUniform_ZelReal(shader, "aspect", aspect);
    shader->boundsScale = 0.5;
    return shader;
}

extern "C" ZelShader ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor backgroundColor, ZelColor activeColor,
                                                                    ZelReal sharpness, ZelReal roundness,
                                                                    ZelReal aspect, ZelBoolean isHorizontal,
                                                                    ZelReal progress) {
    ZelShader shader = ZelShader_make("Rounded Rectangle Track Shader");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "track.fs");
    ZelShader_setUniform_ZelColor(shader, "backgroundColor", backgroundColor);
    ZelShader_setUniform_ZelColor(shader, "activeColor", activeColor);
    ZelShader_setUniform_ZelReal(shader, "sharpness", clamp01(sharpness));
    ZelShader_setUniform_ZelReal(shader, "roundness", clamp01(roundness));
    ZelShader_setUniform_ZelReal(shader, "aspect", aspect);
    ZelShader_setUniform_ZelBoolean(shader, "isHorizontal", isHorizontal);
    // progress is passed on without clamping; only sharpness and roundness are limited to [0, 1].
    ZelShader_setUniform_ZelReal(shader, "progress", progress);
    shader->boundsScale = 0.5;
    return shader;
}

// Both gradient shaders start with only a triangle program. Their strip and geometry uniforms come
// later from the matching set…ShaderValues function.
extern "C" ZelShader ZelShader_makeLinearGradientShader(void) {
    ZelShader shader = ZelShader_make("Linear Gradient Shader");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "linearGradient.fs");
    return shader;
}

extern "C" ZelShader ZelShader_makeRadialGradientShader(void) {
    ZelShader shader = ZelShader_make("Radial Gradient Shader");
    if (!shader)
        return nullptr;
    addTriangleProgram(shader, "defaultPlain.vs", nullptr, "radialGradient.fs");
    return shader;
}

// The frosted-glass values, such as colour and noise, are all supplied afterwards by
// ZelShader_setFrostedGlassShaderValues.
extern "C" ZelShader ZelShader_makeFrostedGlassShader(void) {
    ZelShader shader = ZelShader_make("Frosted Glass Shader");
    if (!shader)
        return nullptr;
    addPointAndLinePrograms(shader, "geometryView.vs", "frost.fs");
    addTriangleProgram(shader, "defaultVertexColor.vs", nullptr, "frostVertexColor.fs");
    // This is the only shader in this file that is marked transparent.
    ZelShader_setTransparent(shader, true);
    return shader;
}

// Bakes the colour list into an image one texel high for the gradient fragment shaders, and also
// sets the counts those shaders need to index it. A null shader returns before anything is
// allocated.
extern "C" void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors) {
    if (!shader)
        return;
    const uint64_t count = ZelListGetCount_ZelColor(colors);
    // 16 texels for each pair of neighbours plus the last colour. Without colours the strip is one transparent
    // texel, so that the gradient draws nothing rather than reading outside a strip of negative width.
    const unsigned long width = count ? static_cast<unsigned long>(16 * count - 15) : 1;
    // When every colour is opaque, the alpha channel is dropped, saving one byte per texel.
    const bool opaque = ZelColor_areAllOpaque(colors);
    const unsigned long bytesPerTexel = opaque ? 3 : 4;
    auto *buffer = static_cast<unsigned char *>(malloc(width * bytesPerTexel));
    if (!buffer) {
        ZEL_LOG("Error: Couldn't allocate a gradient strip of %lu texels.", width);
        return;
    }
    // Converts a 0..1 value to a byte by flooring and then clamping: 0.5 gives 127, 1.2 gives 255
    // and -0.1 gives 0.
    auto byteOf = [](float value) {
        float scaled = floorf(value * 255.f);
        return static_cast<unsigned char>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
    };
    // e is the list position of the first colour in the current pair, and d is the step within
    // that pair. With 3 colours, texels 0–15 blend items 1 and 2, texels 16–31 blend items 2 and
    // 3, and texel 32 has e 3 and d 0.
    uint64_t e = 1;
    unsigned int d = 0;
    for (unsigned long i = 0; i < width; ++i) {
        // With an empty list, the single texel is transparent black.
        ZelColor color = count ? ZelColor_lerp(ZelListGetValue_ZelColor(colors, e),
                                               ZelListGetValue_ZelColor(colors, e + 1), static_cast<float>(d) / 16.f)
                               : ZelColor_makeWithRGBA(0, 0, 0, 0);
        unsigned char *texel = buffer + i * bytesPerTexel;
        // Channels are premultiplied by alpha and written in blue, green, red order, matching the
        // GL_BGR or GL_BGRA format passed below.
        texel[0] = byteOf(color.a * color.b);
        texel[1] = byteOf(color.a * color.g);
        texel[2] = byteOf(color.a * color.r);
        if (!opaque)
            texel[3] = byteOf(color.a);
        if (++d == 16) {
            d = 0;
            ++e;
        }
    }
    // The buffer is handed to the image together with free as its release function.
    ZelImage strip = ZelImage_makeFromBuffer(buffer, opaque ? GL_BGR : GL_BGRA, width, 1, ZelImageColorDepth_8, free);
    // If no image could be made, the buffer is released here because nothing else took it.
    if (!strip) {
        free(buffer);
        ZEL_LOG("Error: Couldn't make the gradient strip image.");
    }
    ZelShader_setUniform_ZelImage(shader, "gradientStrip", strip);
    // For 3 colours, inputColorCount is 3 and stripColorCount is 33.
    ZelShader_setUniform_ZelReal(shader, "inputColorCount", static_cast<double>(count));
    ZelShader_setUniform_ZelReal(shader, "stripColorCount", static_cast<double>(width));
}

extern "C" void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start,
                                                        ZelPoint2d end, ZelReal aspect, ZelReal noiseAmount) {
    if (!shader)
        return;
    // The strip is rebuilt on every call, so the colours can change after the shader is made.
    ZelShader_setGradientStrip(shader, colors);
    ZelShader_setUniform_ZelPoint2d(shader, "start", textureCoordinateOf(start));
    ZelShader_setUniform_ZelPoint2d(shader, "end", textureCoordinateOf(end));
    // The reciprocal is passed: an aspect of 2 becomes 0.5.
    ZelShader_setUniform_ZelReal(shader, "aspect", 1. / aspect);
    ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountOf(noiseAmount));
}

extern "C" void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center,
                                                        ZelReal radius, ZelReal width, ZelReal height,
                                                        ZelReal noiseAmount) {
    if (!shader)
        return;
    // A zero width has no shape to keep round.
    ZelShader_setUniform_ZelPoint2d(shader, "scale", ZelPoint2d_make(1, width != 0 ? height / width : 1));
    ZelShader_setGradientStrip(shader, colors);
    ZelShader_setUniform_ZelPoint2d(shader, "center", textureCoordinateOf(center));
    // Halves the radius to match the 0..1 space that the centre is mapped into, so a radius of 1
    // becomes 0.5; zero or a negative radius becomes 0.
    ZelShader_setUniform_ZelReal(shader, "radius", radius > 0 ? radius / 2. : 0);
    ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountOf(noiseAmount));
}

extern "C" void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, ZelReal brightness,
                                                      ZelPoint2d noiseCenter, ZelReal noiseTime, ZelReal noiseAmount,
                                                      ZelReal noiseScale, ZelReal chromaticAberration,
                                                      ZelInteger levels, ZelReal roughness, ZelReal spacing,
                                                      ZelInteger iterations, ZelReal aspectRatio) {
    if (!shader)
        return;
    // Not premultiplied: the shader tints the unpremultiplied picture and premultiplies the result itself.
    ZelShader_setUniform_ZelPoint4d(
        shader, "color", ZelPoint4d_make(color.r * brightness, color.g * brightness, color.b * brightness, color.a));
    // Maps x the way textureCoordinateOf does, but also scales y by aspectRatio: a centre of (0,
    // 0) with aspectRatio 2 gives (0.5, 1).
    ZelShader_setUniform_ZelPoint2d(
        shader, "noisePosition", ZelPoint2d_make((noiseCenter.x + 1.) / 2., aspectRatio * (noiseCenter.y + 1.) / 2.));
    ZelShader_setUniform_ZelReal(shader, "noiseTime", noiseTime);
    ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountOf(noiseAmount));
    // noiseScale is inverted after passing through ZelReal_makeNonzero, so a scale of 4 becomes
    // 0.25.
    ZelShader_setUniform_ZelReal(shader, "noiseScale", 1. / ZelReal_makeNonzero(noiseScale));
    // Chromatic aberration is limited to [0, 2].
    ZelShader_setUniform_ZelReal(shader, "chromaticAberration", ZelReal_clamp(chromaticAberration, 0, 2));
    // iterations and levels are raised to at least 1, while roughness and spacing pass through
    // unchanged.
    ZelShader_setUniform_ZelInteger(shader, "iterations", iterations < 1 ? 1 : iterations);
    ZelShader_setUniform_ZelInteger(shader, "levels", levels < 1 ? 1 : levels);
    ZelShader_setUniform_ZelReal(shader, "roughness", roughness);
    ZelShader_setUniform_ZelReal(shader, "spacing", spacing);
}
