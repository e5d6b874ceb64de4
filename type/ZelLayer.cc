// Layer makers, anchoring and bounding rectangles over scene objects.
#include "type/ZelLayer.h"

#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelTransform.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelSceneObject.h"

// Text measurement, scene text anchors and the shadow's recolouring and blur live in the image libraries, which may
// be missing from a build; without them text has no extent, text anchors read as centred and shadows cannot be made.
#if __has_include("library/ZelImageText.h")
#include "library/ZelImageText.h"
// Defined only when the text-image header is found; it selects the measuring branch of
// textRectangle, so without it every text layer measures as a zero-size rectangle.
#define ZEL_LAYER_HAS_TEXT_IMAGES 1
#endif
#if __has_include("library/ZelSceneText.h")
#include "library/ZelSceneText.h"
// Defined only when the scene-text header is found; without it textAnchor reports a centred anchor
// for every text object.
#define ZEL_LAYER_HAS_SCENE_TEXT 1
#endif
#if __has_include("library/ZelImageBlur.h") && __has_include("library/ZelImageMapColors.h")
#include "library/ZelImageBlur.h"
#include "library/ZelImageMapColors.h"
// Both headers are needed, because a shadow is first recoloured and then blurred; without them the
// shadow makers log an error and return NULL.
#define ZEL_LAYER_HAS_SHADOWS 1
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
// One JSON object split over adjacent string literals that the compiler joins, so the inner quotes
// stay escaped and the object must still parse once the pieces are joined.
const char *ZelLayer__moduleDetails =
    "{ \"title\" : \"Layer\", \"description\" : \"A 2D image, shape or group of layers.\", \"keywords\" : [ ], "
    "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelSceneObject\", \"ZelImage\", \"ZelShader\", \"ZelText\", "
    "\"ZelTransform2d\", \"ZelList_ZelLayer\" ] }";
}

namespace {

// Multiplies an angle in degrees to give radians, e.g. 90 × degreesToRadians ≈ 1.5708.
const float degreesToRadians = static_cast<float>(M_PI / 180.);

// Lifts a layer-space point onto the z = 0 plane that the scene-object makers take.
ZelPoint3d point3(ZelPoint2d p) { return ZelPoint3d_make(p.x, p.y, 0); }

/// A quad layer drawn by `shader`: translation (centre, 0), rotation (0, 0, degrees), scale (width, height, 1).
ZelLayer makeQuad(ZelText name, ZelShader shader, ZelPoint2d center, ZelReal rotation, ZelReal width,
                  ZelReal height) {
    // Only the z component of the rotation is set, so the quad turns within the layer plane; width
    // and height become its x and y size.
    ZelLayer layer = ZelSceneObject_makeQuad(shader, point3(center), ZelPoint3d_make(0, 0, rotation), width, height);
    ZelSceneObject_setName(layer, name);
    return layer;
}

// A NaN centre marks a rectangle with no extent; callers test center.x with isnan before merging,
// because any arithmetic with NaN would spread it into the merged result.
ZelRectangle emptyRectangle() { return ZelRectangle{{NAN, NAN}, {0, 0}}; }

/// The text's rectangle in pixels (centre (0, 0)); the zero rectangle when text cannot be measured here.
ZelRectangle textRectangle(ZelSceneObject object, float backingScaleFactor, float wrapWidth) {
#ifdef ZEL_LAYER_HAS_TEXT_IMAGES
    // The result is in pixels at the given backing scale; the bounding code turns it into layer
    // units by dividing by half a width in pixels.
    return ZelImage_getTextRectangle(object->text, object->textFont, backingScaleFactor, 1, 0, wrapWidth);
#else
    (void)object;
    (void)backingScaleFactor;
    (void)wrapWidth;
    // A zero-size rectangle, not a NaN one, so unmeasurable text still counts as a point at its
    // position when rectangles are merged.
    return ZelRectangle{{0, 0}, {0, 0}};
#endif
}

// The anchor decides how the text's box is offset from the text object's origin when bounds are
// computed.
ZelAnchor textAnchor(ZelSceneObject object) {
#ifdef ZEL_LAYER_HAS_SCENE_TEXT
    return ZelSceneText_getAnchor(object);
#else
    (void)object;
    return ZelAnchor_makeCentered();
#endif
}

} // namespace

extern "C" {

// ==== Makers ========================================================================================================

ZelLayer ZelLayer_makeEmpty(void) { return ZelSceneObject_makeEmpty(); }

// A NULL image returns NULL before anything is made. Rotation is in degrees about z, and isHeight
// chooses which side `size` sets.
ZelLayer ZelLayer_make(ZelText name, ZelImage image, bool isHeight, ZelPoint2d center, ZelReal rotation,
                       ZelReal size, ZelReal opacity) {
    if (!image)
        return nullptr;
    ZelLayer layer =
        ZelSceneObject_makeImage(image, isHeight, point3(center), ZelPoint3d_make(0, 0, rotation), size, opacity);
    ZelSceneObject_setName(layer, name);
    return layer;
}

// transform.rotation is in radians, and × 57.29578 turns it into degrees, e.g. π/2 gives 90. The
// size of 2 passed here does not last, because the setScale call that follows sets the x and y
// scale to transform.scale; it must come after the maker, since the maker sets the layer's initial
// scale.
ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal opacity, ZelTransform2d transform) {
    if (!image)
        return nullptr;
    ZelLayer layer = ZelLayer_make(name, image, false, transform.translation, transform.rotation * 57.29578, 2,
                                   opacity);
    ZelSceneObject_setScale(layer, ZelPoint3d_make(transform.scale.x, transform.scale.y, 1));
    return layer;
}

// Rotation and size are passed as 0 because a real-size layer's extent comes from the image's
// pixels, through the billboard matrix used when its bounds are computed.
ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal opacity,
                               bool preservePhysicalSize) {
    ZelLayer layer = ZelLayer_make(name, image, false, center, 0, 0, opacity);
    ZelSceneObject_setRealSize(layer, true);
    ZelSceneObject_setPreservePhysicalSize(layer, preservePhysicalSize);
    return layer;
}

// Builds a frame matrix from the centre, the rotation and a uniform scale of `width`, places the
// image layer at the frame's origin, makes the shadow by recolouring and blurring the image, and
// places the shadow offset within that frame. Both layers then go into an identity group with the
// shadow first, so the shadow moves, turns and scales with the image's frame.
ZelLayer ZelLayer_makeWithShadowInternal(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation,
                                         ZelReal width, ZelReal opacity, bool isRealSize, bool preservePhysicalSize,
                                         ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle,
                                         ZelReal shadowDistance) {
    if (!image)
        return nullptr;
#ifdef ZEL_LAYER_HAS_SHADOWS
    // Held for the duration, so that a caller's unretained image survives the intermediate images' releases.
    ZelImage_retain(image);
    // Maps points from the image's local frame, rotated by `rotation` degrees and scaled by
    // `width`, into layer space.
    float matrix[16];
    ZelTransform_getMatrix(ZelTransform_makeFrom2d(ZelTransform2d_make(center, rotation * degreesToRadians,
                                                                       ZelPoint2d_make(width, width))),
                           matrix);
    // The origin maps back onto `center`, e.g. a centre of (0.2, 0.1) gives (0.2, 0.1, 0); the
    // shadow below is placed through the same matrix.
    ZelPoint3d imageCenter = ZelTransform_transformPoint(matrix, ZelPoint3d_make(0, 0, 0));
    ZelLayer imageLayer = ZelLayer_make(name, image, false, ZelPoint2d_make(imageCenter.x, imageCenter.y), rotation,
                                        width, opacity);
    ZelSceneObject_setRealSize(imageLayer, isRealSize);
    ZelSceneObject_setPreservePhysicalSize(imageLayer, preservePhysicalSize);

    // A one-entry palette holding shadowColor. It is retained only while mapColors reads it.
    ZelList_ZelColor colors = ZelListCreate_ZelColor();
    ZelList_ZelColor_retain(colors);
    ZelListAppendValue_ZelColor(colors, shadowColor);
    ZelImage recoloured = ZelImage_mapColors(image, colors, 1);
    ZelList_ZelColor_release(colors);
    // Kept alive until the blur below has read it, and released together with the blur afterwards.
    ZelImage_retain(recoloured);
    ZelImageBlur blur = ZelImageBlur_make();
    ZelRetain(blur);
    // The blurred image may have a different pixel width from the source, and the width ratio
    // below takes that into account.
    ZelImage blurred = ZelImageBlur_blur(blur, recoloured, nullptr, ZelImageBlur_Shape_Gaussian, shadowBlur, true, 1);

    ZelLayer shadowLayer = nullptr;
    // With no blurred image, or a source image of zero width (which would divide by zero below),
    // the group holds only the image layer and the failure is logged.
    if (blurred && image->pixelsWide > 0) {
        // The offset is in the image's local frame, so it turns with the layer and scales with
        // `width`: for width 0.5, distance 0.1 and angle 0, the shadow sits 0.05 along the layer's
        // rotated x axis.
        double a = shadowAngle * degreesToRadians;
        ZelPoint3d shadowCenter = ZelTransform_transformPoint(
            matrix, ZelPoint3d_make(shadowDistance * cos(a), shadowDistance * sin(a), 0));
        // The shadow keeps the source's pixel scale: width 0.5, a source 100 px wide and a blurred
        // result 140 px wide give a shadow width of 0.7. The shadow layer has no name.
        shadowLayer = ZelLayer_make(nullptr, blurred, false, ZelPoint2d_make(shadowCenter.x, shadowCenter.y),
                                    rotation,
                                    width * static_cast<double>(blurred->pixelsWide) /
                                        static_cast<double>(image->pixelsWide),
                                    opacity);
        ZelSceneObject_setRealSize(shadowLayer, isRealSize);
        ZelSceneObject_setPreservePhysicalSize(shadowLayer, preservePhysicalSize);
    } else
        ZEL_LOG("Error: Couldn't make the shadow of layer \"%s\"; the layer is drawn without it.",
                name ? name : "");
    // This function's own references to the intermediate image and the blur are dropped here,
    // after the shadow layer has been made from the blurred image.
    ZelImage_release(recoloured);
    ZelRelease(blur);

    // The list is retained only for the duration of makeGroup; the group holds the layers
    // themselves. The shadow comes first, then the image.
    ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
    ZelList_ZelLayer_retain(layers);
    if (shadowLayer)
        ZelListAppendValue_ZelLayer(layers, shadowLayer);
    ZelListAppendValue_ZelLayer(layers, imageLayer);
    ZelLayer group = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
    ZelList_ZelLayer_release(layers);
    // Balances the retain taken on entry.
    ZelImage_release(image);
    return group;
#else
    (void)name, (void)center, (void)rotation, (void)width, (void)opacity, (void)isRealSize,
        (void)preservePhysicalSize, (void)shadowColor, (void)shadowBlur, (void)shadowAngle, (void)shadowDistance;
    // In builds without the image libraries every shadowed layer is NULL, and an error is logged.
    ZEL_LOG("Error: Shadowed layers need image blurring and colour mapping, which this build lacks.");
    return nullptr;
#endif
}

// Not real size: the shadow offset is measured in units of `width`, as traced in
// ZelLayer_makeWithShadowInternal.
ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
                                 ZelReal opacity, ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle,
                                 ZelReal shadowDistance) {
    return ZelLayer_makeWithShadowInternal(name, image, center, rotation, width, opacity, false, false, shadowColor,
                                           shadowBlur, shadowAngle, shadowDistance);
}

ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal opacity,
                                         bool preservePhysicalSize, ZelColor shadowColor, ZelReal shadowBlur,
                                         ZelReal shadowAngle, ZelReal shadowDistance) {
    // Rotation 0 and width 1 make the frame matrix a plain translation, so shadowDistance is taken
    // directly in layer units and the shadow's width is just the blur's pixel-width ratio.
    return ZelLayer_makeWithShadowInternal(name, image, center, 0, 1, opacity, true, preservePhysicalSize,
                                           shadowColor, shadowBlur, shadowAngle, shadowDistance);
}

// A solid quad exactly width × height.
ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
                            ZelReal height) {
    return makeQuad(name, ZelShader_makeUnlitColorShader(color), center, rotation, width, height);
}

ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
                           ZelReal height, ZelReal sharpness) {
    // Example: width 0.25 and height 0.1 give a quad of 0.5 × 0.2.
    return makeQuad(name, ZelShader_makeUnlitCircleShader(color, sharpness), center, rotation, width * 2,
                    height * 2);
}

ZelLayer ZelLayer_makeCheckmark(ZelText name, ZelColor fillColor, ZelColor outlineColor, ZelReal outlineThickness,
                                ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height) {
    // The outline thickness is narrowed to float for the shader.
    return makeQuad(name,
                    ZelShader_makeUnlitCheckmarkShader(fillColor, outlineColor, static_cast<float>(outlineThickness)),
                    center, rotation, width, height);
}

ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation,
                                       ZelReal width, ZelReal height, ZelReal sharpness, ZelReal roundness) {
    // The aspect ratio passed to the shader comes from the requested sizes, which gives the same
    // ratio as the doubled quad; a height of 0 makes it infinite or NaN.
    return makeQuad(name, ZelShader_makeUnlitRoundedRectangleShader(color, sharpness, roundness, width / height),
                    center, rotation, width * 2, height * 2);
}

ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end,
                                     ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
                                     ZelReal noiseAmount) {
    // The shader is made first and its gradient values set afterwards, before it is attached to
    // the quad.
    ZelShader shader = ZelShader_makeLinearGradientShader();
    ZelShader_setLinearGradientShaderValues(shader, colors, start, end, 1, noiseAmount);
    return makeQuad(name, shader, center, rotation, width, height);
}

ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter,
                                     ZelReal radius, ZelPoint2d center, ZelReal rotation, ZelReal width,
                                     ZelReal height, ZelReal noiseAmount) {
    ZelShader shader = ZelShader_makeRadialGradientShader();
    // The radial shader also receives the layer's width and height.
    ZelShader_setRadialGradientShaderValues(shader, colors, gradientCenter, radius, width, height, noiseAmount);
    return makeQuad(name, shader, center, rotation, width, height);
}

// Copies the layer handles into a new scene-object list in the same order; a NULL or empty list
// gives a count of 0 and so an empty group. The 2D transform is lifted to a 3D one for the group.
ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer layers, ZelTransform2d transform) {
    ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
    uint64_t count = ZelListGetCount_ZelLayer(layers);
    ZelLayer *data = ZelListGetData_ZelLayer(layers);
    for (uint64_t i = 0; i < count; ++i)
        ZelListAppendValue_ZelSceneObject(children, data[i]);
    return ZelSceneObject_makeGroup(children, ZelTransform_makeFrom2d(transform));
}

// Builds a temporary list for the fixed-count group makers; it is retained across makeGroup and
// released afterwards.
static ZelLayer makeGroupOf(std::initializer_list<ZelLayer> layers, ZelTransform2d transform) {
    ZelList_ZelLayer list = ZelListCreate_ZelLayer();
    ZelList_ZelLayer_retain(list);
    for (ZelLayer layer : layers)
        ZelListAppendValue_ZelLayer(list, layer);
    ZelLayer group = ZelLayer_makeGroup(list, transform);
    ZelList_ZelLayer_release(list);
    return group;
}

ZelLayer ZelLayer_makeGroup2(ZelLayer layer1, ZelLayer layer2, ZelTransform2d transform) {
    return makeGroupOf({layer1, layer2}, transform);
}

ZelLayer ZelLayer_makeGroup3(ZelLayer layer1, ZelLayer layer2, ZelLayer layer3, ZelTransform2d transform) {
    return makeGroupOf({layer1, layer2, layer3}, transform);
}

// ==== Other operations ==============================================================================================

uint64_t ZelLayer_getId(ZelLayer layer) { return ZelSceneObject_getId(layer); }

void ZelLayer_setId(ZelLayer layer, uint64_t id) { ZelSceneObject_setId(layer, id); }

bool ZelLayer_isPopulated(ZelLayer layer) { return ZelSceneObject_isPopulated(layer); }

// Copies the child handles into a new layer list in order; a layer with no children gives NULL
// rather than an empty list.
ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer) {
    ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(layer);
    uint64_t count = ZelListGetCount_ZelSceneObject(children);
    if (count == 0)
        return nullptr;
    ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
    ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
    for (uint64_t i = 0; i < count; ++i)
        ZelListAppendValue_ZelLayer(layers, data[i]);
    return layers;
}

void ZelLayer_retain(ZelLayer layer) { ZelRetain(layer); }

void ZelLayer_release(ZelLayer layer) { ZelRelease(layer); }

ZelLayer ZelLayer_makeFromJson(json_object *json) { return ZelSceneObject_makeFromJson(json); }

json_object *ZelLayer_getJson(const ZelLayer layer) { return ZelSceneObject_getJson(layer); }

char *ZelLayer_getSummary(const ZelLayer layer) { return ZelSceneObject_getSummary(layer); }

ZelLayer ZelLayer_makeFromString(const char *text) { return ZelSceneObject_makeFromString(text); }

char *ZelLayer_getString(const ZelLayer layer) { return ZelSceneObject_getString(layer); }

// Measures the layer in its own space by clearing its transform, moves the layer so that the
// anchored edge sits at that space's origin, and wraps it in a new group that takes over the
// layer's original transform. Trace with a bounds centre of (0, 0) and size (0.4, 0.2) for a Left
// anchor: the layer moves +0.2 in x, so its left edge lies at the group origin, which keeps the
// original translation, rotation and scale.
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, int64_t viewportWidth, int64_t viewportHeight,
                            float backingScaleFactor) {
    if (!layer)
        return nullptr;
    // A centred anchor needs no group; the layer comes back unchanged.
    if (ZelAnchor_areEqual(anchor, ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center)))
        return layer;

    // The original transform moves to the group; the layer keeps an identity transform plus the
    // anchor translation below.
    ZelTransform transform = layer->transform;
    layer->transform = ZelTransform_makeIdentity();
    ZelRectangle bounds = ZelLayer_getBoundingRectangle(layer, viewportWidth, viewportHeight, backingScaleFactor);
    // A layer without extent has nothing to align; a NaN centre would otherwise spread into both transforms.
    if (std::isnan(bounds.center.x) || std::isnan(bounds.center.y))
        bounds = ZelRectangle{{0, 0}, {0, 0}};
    ZelPoint2d c = bounds.center, s = bounds.size;

    ZelPoint2d offset = c;
    ZelHorizontalAlignment horizontal = ZelAnchor_getHorizontal(anchor);
    ZelVerticalAlignment vertical = ZelAnchor_getVertical(anchor);
    // Left moves the content right by half its width so that its left edge lands on the origin;
    // Right moves it left.
    if (horizontal == ZelHorizontalAlignment_Left)
        offset.x += s.x * 0.5f;
    else if (horizontal == ZelHorizontalAlignment_Right)
        offset.x -= s.x * 0.5f;
    // Layer space has y up, so Top moves the content down by half its height and Bottom moves it
    // up.
    if (vertical == ZelVerticalAlignment_Top)
        offset.y -= s.y * 0.5f;
    else if (vertical == ZelVerticalAlignment_Bottom)
        offset.y += s.y * 0.5f;
    ZelSceneObject_translate(layer, ZelPoint3d_make(offset.x, offset.y, 0));

    ZelTransform groupTransform = transform;
    // Rotation and scale come from the original transform; the z translation is set to 0.
    groupTransform.translation =
        ZelPoint3d_make(transform.translation.x - c.x, transform.translation.y - c.y, 0);
    // The group starts with an empty child list and receives the layer below; if the group cannot
    // be made, the layer itself is returned.
    ZelLayer group = ZelSceneObject_makeGroup(ZelListCreate_ZelSceneObject(), groupTransform);
    if (!group)
        return layer;

    // The group takes the layer's name and the layer is renamed, e.g. "Logo" becomes "Logo
    // (Child)"; the formatted buffer is freed once ZelText_make has been given it.
    ZelSceneObject_setName(group, layer->name);
    if (group->name) {
        char *childName = ZelText_format("%s (Child)", group->name);
        ZelSceneObject_setName(layer, ZelText_make(childName));
        free(childName);
    }
    ZelListAppendValue_ZelSceneObject(group->childObjects, layer);
    return group;
}

ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, int64_t viewportWidth, int64_t viewportHeight,
                                           float backingScaleFactor) {
    return ZelLayer_getBoundingRectangleWithSceneObject(layer, viewportWidth, viewportHeight, backingScaleFactor);
}

// Starts from a rectangle with no extent, then sets it from the object's own text or shader, then
// merges in every child's rectangle. Each part is mapped through the object's matrix, so the
// result is in the parent's space.
ZelRectangle ZelLayer_getBoundingRectangleWithSceneObject(ZelSceneObject object, int64_t viewportWidth,
                                                          int64_t viewportHeight, float backingScaleFactor) {
    ZelRectangle rectangle = emptyRectangle();
    if (!object)
        return rectangle;

    float matrix[16];
    ZelTransform_getMatrix(object->transform, matrix);

    if (object->type == ZelSceneObjectSubType_Text) {
        // Pixels become layer units by dividing by half a width in pixels: the viewport width, or
        // the default window width × backing scale for text that scales with the scene. E.g. text
        // 200 px wide over a width of 1000 gives a width of 0.4.
        int64_t width = viewportWidth;
        if (object->textScaleWithScene)
            width = static_cast<int64_t>(ZelGraphicsWindowDefaultWidth * backingScaleFactor);
        if (width > 0) {
            ZelRectangle text = textRectangle(object, backingScaleFactor, object->textWrapWidth);
            ZelPoint2d size = ZelPoint2d_make(text.size.x * 2 / width, text.size.y * 2 / width);
            ZelPoint2d center = ZelPoint2d_make(0, 0);
            // The anchor offset is applied only once the text has a mesh, and it is scaled by the
            // text's size.
            if (object->mesh) {
                ZelPoint2d offset = ZelAnchor_getOffset(textAnchor(object));
                center = ZelPoint2d_make(offset.x * size.x, offset.y * size.y);
            }
            rectangle = ZelTransform_transformRectangle(matrix, ZelRectangle{center, size});
        } else {
            // With no usable width the text is measured unwrapped and converted against the
            // default window width. The rectangle is centred on the translation alone, without the
            // rotation or scale.
            ZelRectangle text = textRectangle(object, backingScaleFactor, INFINITY);
            double defaultWidth = ZelGraphicsWindowDefaultWidth;
            rectangle = ZelRectangle{{object->transform.translation.x, object->transform.translation.y},
                                     ZelPoint2d_make(text.size.x * 2 / defaultWidth, text.size.y * 2 / defaultWidth)};
        }
    }

    // A shaded object's rectangle replaces any text rectangle computed above.
    if (object->shader) {
        ZelImage image = ZelShader_getUniform_ZelImage(object->shader, "texture");
        // A real-size image swaps the object's matrix for a billboard matrix built from the
        // image's pixels, the viewport and the mesh's first vertex. The children below are mapped
        // through that same matrix.
        if (image && object->isRealSize) {
            ZelPoint2d firstVertex = ZelPoint2d_make(0, 0);
            float *positions = nullptr;
            unsigned int vertexCount = 0;
            ZelMesh_getCPUBuffers(object->mesh, &vertexCount, &positions, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
            if (positions && vertexCount > 0)
                firstVertex = ZelPoint2d_make(positions[0], positions[1]);
            ZelTransform_getBillboardMatrix(static_cast<ZelInteger>(image->pixelsWide),
                                            static_cast<ZelInteger>(image->pixelsHigh), image->scaleFactor,
                                            object->preservePhysicalSize, object->transform.translation.x,
                                            object->transform.translation.y, viewportWidth, viewportHeight,
                                            backingScaleFactor, firstVertex, matrix);
        }
        // The unit quad scaled by boundsScale and mapped through the matrix; a boundsScale of 1
        // gives the quad's own ±0.5 extent.
        float boundsScale = object->shader->boundsScale;
        rectangle = ZelTransform_transformRectangle(matrix, ZelRectangle{{0, 0}, {boundsScale, boundsScale}});
    }

    ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(object);
    uint64_t count = ZelListGetCount_ZelSceneObject(children);
    ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
    for (uint64_t i = 0; i < count; ++i) {
        ZelRectangle child =
            ZelLayer_getBoundingRectangleWithSceneObject(data[i], viewportWidth, viewportHeight, backingScaleFactor);
        // Children with no extent are skipped, so they never bring a NaN into the union.
        if (std::isnan(child.center.x))
            continue;
        child = ZelTransform_transformRectangle(matrix, child);
        // The first child with extent replaces an empty rectangle, and later ones are merged with
        // it.
        rectangle = std::isnan(rectangle.center.x) ? child : ZelRectangle_union(rectangle, child);
    }
    return rectangle;
}

} // extern "C"
