// ZelRenderedLayers, geometry and hit testing: where the layers of a rendered-layers record ended up (corners and
// centre after their own and their ancestors' transforms, the rectangle around a layer and its descendants), points
// carried into and out of a layer's space, and whether a point or the record's interactions fall on a layer.
//
// Layer space: x from -1 to 1 across the rendering's width, y in the same unit (-h/w to h/w), y up. Corners come
// in the order of the first four vertices of the layer's mesh (for the unit quad: bottom left, bottom right, top
// left, top right). Matrices are column-major 4x4; an ancestors list is the path from the root to the layer's
// parent, root first, as ZelSceneObject_find leaves it.
//
// Threads: as the record: not locked; any thread, one at a time per record. Meshes without CPU arrays are read
// back through the shared GL context.
// Ownership: every object and list is borrowed; nothing returned needs freeing.
#pragma once

#include "type/ZelFont.h"
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelRectangle.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelSceneObject.h"
#include "type/ZelText.h"
#include "type/list/ZelListTypes.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The positions of the first four vertices of the object's mesh; false without a mesh or with fewer vertices.
bool ZelRenderedLayers_getLayerCorners(ZelSceneObject object, ZelPoint3d layerCorners[4]);
/// The mean of the four corners.
ZelPoint3d ZelRenderedLayers_getQuadCenter(ZelPoint3d layerCorners[4]);
/// The axis-aligned box around the corners; all NaN when a corner has a NaN coordinate.
ZelRectangle ZelRenderedLayers_getBoundingBox(ZelPoint2d layerCorners[4]);
/// The object's quad as drawn with `matrix` (its composite matrix), in layer space; false without corners, or for
/// an object that is neither text nor has a shader, or a real-size object without an image.
bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers renderedLayers, float matrix[16], ZelSceneObject object,
                                            ZelPoint2d *layerCenter, ZelPoint2d layerCorners[4]);
/// Joins the boxes of the object and its descendants, drawn under `parentMatrix`, into *rectangle (replacing it
/// when `rectangleIsSet` is false). True when the rectangle holds something afterwards.
bool ZelRenderedLayers_getRectRecursive(ZelRenderedLayers renderedLayers, float parentMatrix[16], ZelSceneObject object,
                                        ZelRectangle *rectangle, bool rectangleIsSet);
/// The box of the object and its descendants in the object's parent space.
bool ZelRenderedLayers_getRect(ZelRenderedLayers renderedLayers, ZelSceneObject object, ZelRectangle *rectangle);
/// Carries the point (and the corners, when given and the object is drawn corner by corner) through the object's
/// own transform (when asked) and its ancestors', parent first.
void ZelRenderedLayers_applyTransforms(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestorObjects,
                                       ZelSceneObject object, ZelPoint3d *point, ZelPoint3d *layerCorners,
                                       bool applyObjectTransform);
/// The object's (or with its children, its box's) corners and centre in layer space; corners stay NaN on failure.
bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestorObjects,
                                           ZelSceneObject object, ZelPoint2d *layerCenter, ZelPoint2d layerCorners[4],
                                           bool withChildren);
/// A point of the object's own space (its unit quad's) in layer space; false without a shader.
bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestorObjects,
                                           ZelSceneObject object, ZelPoint2d point, ZelPoint2d *transformedPoint);
/// The inverse of ZelRenderedLayers_getTransformedPoint for ordinary objects. Always true.
bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers renderedLayers,
                                                  ZelList_ZelSceneObject ancestorObjects, ZelSceneObject object,
                                                  ZelPoint2d point, ZelPoint2d *transformedPoint);
/// A layer-space point carried into the space of the parent of the layer with that identifier; false when the
/// record holds no such layer.
bool ZelRenderedLayers_getInverseTransformedPointLayer(ZelRenderedLayers renderedLayers, uint64_t layerId,
                                                       ZelPoint2d point, ZelPoint2d *transformedPoint);
/// The laid-out size of a text object in layer space; (0, 0) when it does not scale with the scene and the record
/// has no rendering size.
ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers renderedLayers, ZelText text, bool scaleWithScene,
                                         bool isLayer, float verticalScale, float rotation, float wrapWidth,
                                         ZelFont font);
/// Whether the point lies in the quad (points on an edge count as inside).
bool ZelRenderedLayers_isPointInQuad(ZelPoint2d layerCorners[4], ZelPoint2d point);
bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers renderedLayers, float parentMatrix[16],
                                               ZelSceneObject object, ZelPoint2d point);
/// Whether the point falls on the named layer or one of its descendants.
bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers renderedLayers, ZelText layerName, ZelPoint2d point);
bool ZelRenderedLayers_isPointInLayerId(ZelRenderedLayers renderedLayers, uint64_t layerId, ZelPoint2d point);
/// Over the record's interactions that fall on the layer: whether any did, and whether any was pressed, a release
/// or a click. Any output may be NULL.
void ZelRenderedLayers_getEventsInLayer(ZelRenderedLayers renderedLayers, uint64_t layerId, bool *isInLayer,
                                        bool *isPressed, bool *isReleased, bool *isClicked);

#ifdef __cplusplus
}
#endif
