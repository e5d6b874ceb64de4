// ZelLayer: a 2D element of a layer composition — an image, a coloured shape, a gradient, or a group of layers. A
// layer is a scene object (type/ZelSceneObject) used in 2D: the handle is the same, there is no record of its own.
// Shaped layers are unit quads (corners at ±0.5) scaled by their transform and drawn by the built-in shaders; shapes
// that fill only part of their quad (oval, rounded rectangle) are drawn on a quad twice the asked size.
//
// Layer space: x runs from -1 to 1 across the width of the viewport, y uses the same unit, y up. Makers take a
// centre, a rotation about z in degrees, and a width and height in these units.
//
// Threads: as scene objects — a layer is not locked; no thread changes one that another reads.
// Ownership: makers return layers registered with the heap and unretained; a layer keeps its name retained. Lists
// returned are new and unretained. Texts returned as `char *` are malloc'd and freed by the caller. Makers leave
// the identifier at 0; node classes assign one with ZelSceneObject_getNextId and ZelLayer_setId.
#pragma once

// Includers that wrap their includes in extern "C" still get the C++ declarations below (the functions carry
// their own C linkage).
extern "C++" {

#include "type/ZelAnchor.h"
#include "type/ZelColor.h"
#include "type/ZelImage.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelRectangle.h"
#include "type/ZelSceneObject.h"
#include "type/ZelText.h"
#include "type/ZelTransform2d.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

typedef ZelSceneObject ZelLayer;

extern "C" {

extern const char *ZelLayer__moduleDetails;

// --- Makers -----------------------------------------------------------------------------------------------------

ZelLayer ZelLayer_makeEmpty(void);
/// An image quad `size` wide (or high, with `isHeight`), the other side following the image. NULL for a NULL image.
ZelLayer ZelLayer_make(ZelText name, ZelImage image, bool isHeight, ZelPoint2d center, ZelReal rotation,
                       ZelReal size, ZelReal opacity);
/// The image quad placed, turned (radians) and scaled by `transform`; the scale replaces the image's aspect.
ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal opacity, ZelTransform2d transform);
/// Drawn at the image's pixel size.
ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal opacity,
                               bool preservePhysicalSize);
/// A group of the shadow layer and then the image layer. NULL for a NULL image.
ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
                                 ZelReal opacity, ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle,
                                 ZelReal shadowDistance);
ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal opacity,
                                         bool preservePhysicalSize, ZelColor shadowColor, ZelReal shadowBlur,
                                         ZelReal shadowAngle, ZelReal shadowDistance);
/// The common part of both shadow makers.
ZelLayer ZelLayer_makeWithShadowInternal(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation,
                                         ZelReal width, ZelReal opacity, bool isRealSize, bool preservePhysicalSize,
                                         ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle,
                                         ZelReal shadowDistance);
ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
                            ZelReal height);
/// Drawn on a quad of 2 × width by 2 × height.
ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
                           ZelReal height, ZelReal sharpness);
ZelLayer ZelLayer_makeCheckmark(ZelText name, ZelColor fillColor, ZelColor outlineColor, ZelReal outlineThickness,
                                ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height);
/// Drawn on a quad of 2 × width by 2 × height.
ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation,
                                       ZelReal width, ZelReal height, ZelReal sharpness, ZelReal roundness);
ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end,
                                     ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
                                     ZelReal noiseAmount);
ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter,
                                     ZelReal radius, ZelPoint2d center, ZelReal rotation, ZelReal width,
                                     ZelReal height, ZelReal noiseAmount);
/// A group holding the listed layers in order (each retained by it); no name. A NULL list gives an empty group.
ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer layers, ZelTransform2d transform);
ZelLayer ZelLayer_makeGroup2(ZelLayer layer1, ZelLayer layer2, ZelTransform2d transform);
ZelLayer ZelLayer_makeGroup3(ZelLayer layer1, ZelLayer layer2, ZelLayer layer3, ZelTransform2d transform);

// --- Other operations -------------------------------------------------------------------------------------------

uint64_t ZelLayer_getId(ZelLayer layer);
void ZelLayer_setId(ZelLayer layer, uint64_t id);
bool ZelLayer_isPopulated(ZelLayer layer);
/// A new list of a group layer's children, in order, each retained by it; NULL when there are none.
ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer);
/// NULL is ignored.
void ZelLayer_retain(ZelLayer layer);
void ZelLayer_release(ZelLayer layer);
ZelLayer ZelLayer_makeFromJson(json_object *json);
json_object *ZelLayer_getJson(const ZelLayer layer);
char *ZelLayer_getSummary(const ZelLayer layer);
ZelLayer ZelLayer_makeFromString(const char *text);
char *ZelLayer_getString(const ZelLayer layer);
/// The layer to use in place of `layer` so that `anchor` lies at its position: the layer itself for the centred
/// anchor, otherwise a new group (unretained) holding the layer, whose transform and name are changed in place.
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, int64_t viewportWidth, int64_t viewportHeight,
                            float backingScaleFactor);
/// In the layer's parent space; a NaN centre means the layer has no extent.
ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, int64_t viewportWidth, int64_t viewportHeight,
                                           float backingScaleFactor);
ZelRectangle ZelLayer_getBoundingRectangleWithSceneObject(ZelSceneObject object, int64_t viewportWidth,
                                                          int64_t viewportHeight, float backingScaleFactor);

} // extern "C"

} // extern "C++"
