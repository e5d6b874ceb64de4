/*
 * Places the quads of scene objects in layer space and hit-tests points against them. A quad
 * starts as the first four vertices of an object's mesh, scaled by its shader's bounds scale. It
 * reaches layer space by one of two paths: a composite matrix built root first
 * (getTransformedLayer2, used by the rectangle and hit-test recursions), or the ancestors list
 * applied one transform at a time from the object outward (applyTransforms, used by
 * getTransformedLayer and getTransformedPoint). Real-size objects and text that does not scale
 * with the scene keep their pixel size and take only their origin from the transforms. Hit tests
 * first look the layer up, which fills an ancestors list, then descend through its group children
 * until one quad contains the point.
 */
#include "type/ZelRenderedLayersGeometry.h"

#include "library/ZelImageText.h"
#include "library/ZelSceneText.h"
#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelImage.h"
#include "type/ZelInteraction.h"
#include "type/ZelMesh.h"
#include "type/ZelShader.h"
#include "type/ZelTransform.h"
#include "type/list/ZelList_ZelInteraction.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Never written; callers copy it into a local array and accumulate transforms into that copy.
constexpr float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The object's own transform as a 4x4 matrix, without any ancestor's.
void localMatrix(ZelSceneObject object, float matrix[16]) { ZelTransform_getMatrix(object->transform, matrix); }

/// matrix = matrix × the object's local matrix (the object's transform applies first).
void appendLocal(float matrix[16], ZelSceneObject object) {
    float local[16];
    localMatrix(object, local);
    // The product goes back into matrix. Callers that append root first and the object last
    // therefore get a matrix that applies the object's transform to a point before its parent's.
    ZelTransform_multiplyMatrices4x4(local, matrix, matrix);
}

// A Text-typed object without a text handle counts as non-text here, so it needs a shader and is
// placed corner by corner like a mesh.
bool isTextObject(ZelSceneObject object) { return object->type == ZelSceneObjectSubType_Text && object->text; }

/// Drawn around a transformed origin rather than corner by corner.
bool isPlacedByOrigin(ZelSceneObject object) {
    // Text that scales with the scene is not in this set and goes through the transforms corner by
    // corner.
    return object->isRealSize || (isTextObject(object) && !object->textScaleWithScene);
}

// Drops z; every output of this file is 2-D layer space.
ZelPoint2d xy(ZelPoint3d p) { return ZelPoint2d{p.x, p.y}; }

template <typename F> void forEachChild(ZelSceneObject object, F &&f) {
    // Non-groups and groups without a list have no children to visit.
    if (object->type != ZelSceneObjectSubType_Group || !object->childObjects)
        return;
    uint64_t count = ZelListGetCount_ZelSceneObject(object->childObjects);
    // List positions run from 1 to count. Null entries are skipped, and a callback that returns
    // true ends the walk early.
    for (uint64_t i = 1; i <= count; ++i)
        if (ZelSceneObject child = ZelListGetValue_ZelSceneObject(object->childObjects, i))
            if (f(child))
                return;
}

} // namespace

extern "C" bool ZelRenderedLayers_getLayerCorners(ZelSceneObject object, ZelPoint3d layerCorners[4]) {
    // A null output array, or an object without a mesh such as a group, fails before any mesh is
    // read.
    if (!object || !object->mesh || !layerCorners)
        return false;
    unsigned int vertexCount = 0;
    float *positions = nullptr;
    // Only the vertex count and the positions are requested; positions are packed three floats per
    // vertex.
    ZelMesh_getCPUBuffers(object->mesh, &vertexCount, &positions, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Fewer than four vertices cannot make a quad; layerCorners is then left as it was.
    if (vertexCount < 4 || !positions)
        return false;
    for (int i = 0; i < 4; ++i)
        layerCorners[i] = ZelPoint3d{positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
    return true;
}

// Sums the four corners and multiplies by 0.25. Corners (-1,-1), (1,-1), (-1,1), (1,1) sum to
// (0,0), so the centre is (0,0).
extern "C" ZelPoint3d ZelRenderedLayers_getQuadCenter(ZelPoint3d layerCorners[4]) {
    ZelPoint3d sum{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        sum.x += layerCorners[i].x;
        sum.y += layerCorners[i].y;
        sum.z += layerCorners[i].z;
    }
    return ZelPoint3d{sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f};
}

// Returns the box as centre and size. Corners with x in {-0.5, 1.5} and y in {0, 1} give centre
// (0.5, 0.5) and size (2, 1).
extern "C" ZelRectangle ZelRenderedLayers_getBoundingBox(ZelPoint2d layerCorners[4]) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    float minX = layerCorners[0].x, maxX = minX, minY = layerCorners[0].y, maxY = minY;
    // The loop also checks the seed corner, so a NaN there is caught. std::min and std::max alone
    // would keep or drop a NaN depending on argument order.
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(layerCorners[i].x) || std::isnan(layerCorners[i].y))
            return ZelRectangle{{nan, nan}, {nan, nan}};
        minX = std::min(minX, layerCorners[i].x);
        maxX = std::max(maxX, layerCorners[i].x);
        minY = std::min(minY, layerCorners[i].y);
        maxY = std::max(maxY, layerCorners[i].y);
    }
    return ZelRectangle{{minX + (maxX - minX) / 2, minY + (maxY - minY) / 2}, {maxX - minX, maxY - minY}};
}

// The result is in layer space, where the rendering's width spans 2 units; isLayer takes no part.
extern "C" ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers renderedLayers, ZelText text, bool scaleWithScene,
                                                    bool isLayer, float verticalScale, float rotation, float wrapWidth,
                                                    ZelFont font) {
    (void)isLayer;
    if (!renderedLayers || !text)
        return ZelPoint2d{0, 0};
    // Text that keeps its pixel size needs both rendering dimensions to measure against; without
    // them it gets (0, 0).
    if (!scaleWithScene && !(renderedLayers->pixelsWide && renderedLayers->pixelsHigh))
        return ZelPoint2d{0, 0};
    float scale = renderedLayers->backingScaleFactor;
    // The rectangle comes back in pixels at the record's backing scale factor.
    ZelRectangle r = ZelImage_getTextRectangle(text, font, scale, verticalScale, rotation, wrapWidth);
    // The negated test also rejects a NaN width.
    if (!(r.size.x > 0))
        return ZelPoint2d{0, 0}; // nothing laid out: no proportions to keep
    // Scene-scaled text is measured against the default window width at the backing scale; other
    // text is measured against the rendering's width. A laid-out width of 200 pixels on an
    // 800-pixel rendering gives w = 200 / 800 × 2 = 0.5.
    double w = scaleWithScene ? r.size.x / (static_cast<double>(scale) * ZelGraphicsWindowDefaultWidth) * 2
                              : r.size.x / static_cast<double>(renderedLayers->pixelsWide) * 2;
    // Height keeps the laid-out proportions: 50 pixels tall over 200 wide, with w = 0.5, gives
    // 0.125.
    return ZelPoint2d{static_cast<float>(w), static_cast<float>(r.size.y / r.size.x * w)};
}

// Unlike getTransformedLayer, all placement comes from the one composite matrix passed in, which
// already holds the object's own transform. The outputs are written only on success.
extern "C" bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers renderedLayers, float matrix[16],
                                                       ZelSceneObject object, ZelPoint2d *layerCenter,
                                                       ZelPoint2d layerCorners[4]) {
    if (!renderedLayers || !object || !matrix)
        return false;
    ZelPoint3d corners[4];
    if (!ZelRenderedLayers_getLayerCorners(object, corners))
        return false;
    bool isText = isTextObject(object);
    // Only a text object may lack a shader; anything else fails here, real-size objects included.
    if (!isText && !object->shader)
        return false;
    // Text corners are used without any bounds scale.
    if (!isText)
        for (ZelPoint3d &corner : corners) {
            corner.x *= object->shader->boundsScale;
            corner.y *= object->shader->boundsScale;
        }
    // The centre reported is the transformed origin, not the mean of the corners.
    ZelPoint3d centre = ZelTransform_transformPoint(matrix, ZelPoint3d{0, 0, 0});
    // For origin-placed objects the corners are scaled to pixel size and shifted onto the centre.
    // The matrix's rotation and scale therefore act only through the layout inputs chosen below.
    if (object->isRealSize || isText) {
        double sx = 1, sy = 1;
        float scale = renderedLayers->backingScaleFactor;
        if (isText) {
            float v = 1, a = 0;
            bool scaleWithScene = object->textScaleWithScene;
            // Only scene-scaled text reads the matrix. Its x scale, its y-to-x ratio (1 when the x
            // scale is 0, so nothing is divided by zero) and its z rotation feed the layout.
            if (scaleWithScene) {
                ZelTransform transform = ZelTransform_makeFromMatrix4x4(matrix);
                sx = transform.scale.x;
                v = transform.scale.x != 0 ? transform.scale.y / transform.scale.x : 1;
                a = ZelTransform_getEuler(transform).z;
            }
            ZelPoint2d size = ZelRenderedLayers_getTextSize(renderedLayers, object->text, scaleWithScene, true, v, a,
                                                            object->textWrapWidth, object->textFont);
            // The same viewport width that getTextSize measured against, as a whole pixel count.
            int viewportWidth = scaleWithScene ? static_cast<int>(ZelGraphicsWindowDefaultWidth * scale)
                                               : static_cast<int>(renderedLayers->pixelsWide);
            // The backing scale is passed truncated to an integer, so 1.5 becomes 1.
            ZelPoint2d offset = ZelSceneText_getAnchorOffset(object, viewportWidth, static_cast<int>(scale), v, a,
                                                             object->textWrapWidth);
            centre.x += offset.x;
            centre.y += offset.y;
            // Width is the matrix's x scale times the laid-out width. Height is the laid-out
            // height alone, because the vertical ratio has already gone into the layout.
            sx *= size.x;
            sy = size.y;
        } else {
            ZelImage image = ZelShader_getUniform_ZelImage(object->shader, "texture");
            // Without an image or a rendering width there is no pixel size to lay the corners out from.
            if (!image || !image->pixelsWide || !renderedLayers->pixelsWide)
                return false;
            // Image pixel width over rendering width, times 2 for the layer's span: a
            // 400-pixel-wide image on an 800-pixel rendering gives 1.0.
            sx = static_cast<double>(image->pixelsWide) * 2 / static_cast<double>(renderedLayers->pixelsWide);
            // Keeps the image's aspect: a 400×200-pixel image with sx = 1.0 gives sy = 0.5.
            sy = sx * static_cast<double>(image->pixelsHigh) / static_cast<double>(image->pixelsWide);
            // With a backing scale of 2 and an image scale factor of 1, both extents double. A
            // zero or negative image scale factor skips this step.
            if (object->preservePhysicalSize && image->scaleFactor > 0) {
                sx *= scale / image->scaleFactor;
                sy *= scale / image->scaleFactor;
            }
        }
        for (ZelPoint3d &corner : corners) {
            // Each mesh corner is multiplied by the extent and added to the centre; the corner's z
            // is kept as read.
            corner.x = static_cast<float>(corner.x * sx + centre.x);
            corner.y = static_cast<float>(corner.y * sy + centre.y);
        }
    } else {
        // Every other object goes corner by corner through the full matrix.
        for (ZelPoint3d &corner : corners)
            corner = ZelTransform_transformPoint(matrix, corner);
    }
    if (layerCorners)
        for (int i = 0; i < 4; ++i)
            layerCorners[i] = xy(corners[i]);
    if (layerCenter)
        *layerCenter = xy(centre);
    return true;
}

// The composite matrix is handed down to the children, so each level adds only its own transform.
// rectangleIsSet is threaded through the recursion: the first box found replaces *rectangle and
// later boxes are joined to it.
extern "C" bool ZelRenderedLayers_getRectRecursive(ZelRenderedLayers renderedLayers, float parentMatrix[16],
                                                   ZelSceneObject object, ZelRectangle *rectangle,
                                                   bool rectangleIsSet) {
    // Returns the incoming flag unchanged, so a null child met during a walk does not lose boxes
    // already found.
    if (!object || !rectangle || !parentMatrix)
        return rectangleIsSet;
    float composite[16];
    ZelTransform_copyMatrix4x4(parentMatrix, composite);
    appendLocal(composite, object);
    ZelPoint2d corners[4];
    // Groups and other objects that cannot be placed add no box of their own, but their children
    // are still visited.
    if (ZelRenderedLayers_getTransformedLayer2(renderedLayers, composite, object, nullptr, corners)) {
        ZelRectangle box = ZelRenderedLayers_getBoundingBox(corners);
        *rectangle = rectangleIsSet ? ZelRectangle_union(*rectangle, box) : box;
        rectangleIsSet = true;
    }
    forEachChild(object, [&](ZelSceneObject child) {
        rectangleIsSet =
            ZelRenderedLayers_getRectRecursive(renderedLayers, composite, child, rectangle, rectangleIsSet);
        // Never stops early, so every descendant contributes.
        return false;
    });
    return rectangleIsSet;
}

extern "C" bool ZelRenderedLayers_getRect(ZelRenderedLayers renderedLayers, ZelSceneObject object,
                                          ZelRectangle *rectangle) {
    // Starting from identity puts the object's own transform in the box but none of its
    // ancestors'. When nothing could be placed, *rectangle is left untouched and the result is
    // false.
    float identity[16];
    ZelTransform_copyMatrix4x4(identityMatrix, identity);
    return ZelRenderedLayers_getRectRecursive(renderedLayers, identity, object, rectangle, false);
}

// Points move outward: through the object's transform first when asked, then the parent (last in
// the list), up to the root (first). renderedLayers is unused.
extern "C" void ZelRenderedLayers_applyTransforms(ZelRenderedLayers renderedLayers,
                                                  ZelList_ZelSceneObject ancestorObjects, ZelSceneObject object,
                                                  ZelPoint3d *point, ZelPoint3d *layerCorners,
                                                  bool applyObjectTransform) {
    (void)renderedLayers;
    if (!object)
        return;
    // Real-size images and unscaled text keep their on-screen shape: only their origin moves.
    ZelPoint3d *corners = isPlacedByOrigin(object) ? nullptr : layerCorners;
    // Each step multiplies by one object's local matrix, moving the point and the corners
    // together.
    auto apply = [&](ZelSceneObject by) {
        float matrix[16];
        localMatrix(by, matrix);
        if (corners)
            for (int i = 0; i < 4; ++i)
                corners[i] = ZelTransform_transformPoint(matrix, corners[i]);
        if (point)
            *point = ZelTransform_transformPoint(matrix, *point);
    };
    if (applyObjectTransform)
        apply(object);
    uint64_t count = ancestorObjects ? ZelListGetCount_ZelSceneObject(ancestorObjects) : 0;
    // Walks from the last ancestor to the first. An empty or absent list runs no step, because the
    // unsigned counter starts at 0 and fails the test.
    for (uint64_t i = count; i >= 1; --i)
        if (ZelSceneObject ancestor = ZelListGetValue_ZelSceneObject(ancestorObjects, i))
            apply(ancestor);
}

extern "C" bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers renderedLayers,
                                                      ZelList_ZelSceneObject ancestorObjects, ZelSceneObject object,
                                                      ZelPoint2d *layerCenter, ZelPoint2d layerCorners[4],
                                                      bool withChildren) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Set before any check, so callers see NaN corners on every failure path.
    if (layerCorners)
        for (int i = 0; i < 4; ++i)
            layerCorners[i] = ZelPoint2d{nan, nan};
    if (!object)
        return false;
    ZelPoint3d corners[4];
    if (withChildren) {
        // With children, the quad is the axis-aligned box from getRect, expressed in the object's
        // parent space.
        ZelRectangle r{};
        if (!ZelRenderedLayers_getRect(renderedLayers, object, &r))
            return false;
        float cx = r.center.x, cy = r.center.y, hw = r.size.x / 2, hh = r.size.y / 2;
        // Built in the mesh quad's corner order with y up: bottom left, bottom right, top left,
        // top right. Centre (0.2, 0.1) and size (1, 0.5) give x of -0.3 or 0.7 and y of -0.15 or
        // 0.35.
        corners[0] = ZelPoint3d{cx - hw, cy - hh, 0};
        corners[1] = ZelPoint3d{cx + hw, cy - hh, 0};
        corners[2] = ZelPoint3d{cx - hw, cy + hh, 0};
        corners[3] = ZelPoint3d{cx + hw, cy + hh, 0};
    } else {
        if (!ZelRenderedLayers_getLayerCorners(object, corners))
            return false;
        // Unlike getTransformedLayer2, a non-text object without a shader is accepted here, with
        // its corners left unscaled.
        if (!isTextObject(object) && object->shader)
            for (ZelPoint3d &corner : corners) {
                corner.x *= object->shader->boundsScale;
                corner.y *= object->shader->boundsScale;
            }
    }
    // The centre is the quad's mean here. For origin-placed objects only the centre moves, because
    // applyTransforms leaves their corners where they are.
    ZelPoint3d centre = ZelRenderedLayers_getQuadCenter(corners);
    // The box already holds the object's own transform.
    ZelRenderedLayers_applyTransforms(renderedLayers, ancestorObjects, object, &centre, corners, !withChildren);
    if (layerCorners)
        for (int i = 0; i < 4; ++i)
            layerCorners[i] = xy(corners[i]);
    if (layerCenter)
        *layerCenter = xy(centre);
    return true;
}

extern "C" bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers renderedLayers,
                                                      ZelList_ZelSceneObject ancestorObjects, ZelSceneObject object,
                                                      ZelPoint2d point, ZelPoint2d *transformedPoint) {
    // Fails without a shader, since the point is first scaled by the shader's bounds scale: (0.5,
    // 0) with bounds scale 2 becomes (1, 0) before the transforms.
    if (!object || !object->shader)
        return false;
    float boundsScale = object->shader->boundsScale;
    ZelPoint3d p{point.x * boundsScale, point.y * boundsScale, 0};
    ZelRenderedLayers_applyTransforms(renderedLayers, ancestorObjects, object, &p, nullptr, true);
    if (transformedPoint)
        *transformedPoint = xy(p);
    return true;
}

extern "C" bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers renderedLayers,
                                                             ZelList_ZelSceneObject ancestorObjects,
                                                             ZelSceneObject object, ZelPoint2d point,
                                                             ZelPoint2d *transformedPoint) {
    (void)renderedLayers;
    // Built root first and then the object, the same composite that getTransformedLayer2 receives.
    float world[16];
    ZelTransform_copyMatrix4x4(identityMatrix, world);
    uint64_t count = ancestorObjects ? ZelListGetCount_ZelSceneObject(ancestorObjects) : 0;
    for (uint64_t i = 1; i <= count; ++i)
        if (ZelSceneObject ancestor = ZelListGetValue_ZelSceneObject(ancestorObjects, i))
            appendLocal(world, ancestor);
    if (object)
        appendLocal(world, object);
    float inverse[16];
    // The function returns true whatever the inversion yields.
    ZelTransform_invertMatrix4x4(world, inverse);
    ZelPoint3d p = ZelTransform_transformPoint(inverse, ZelPoint3d{point.x, point.y, 0});
    // Undoes the bounds scale applied by getTransformedPoint; the step is skipped at zero so
    // nothing is divided by it.
    if (object && object->shader && object->shader->boundsScale != 0) {
        p.x /= object->shader->boundsScale;
        p.y /= object->shader->boundsScale;
    }
    if (transformedPoint)
        *transformedPoint = xy(p);
    return true;
}

// transformedPoint is written only when the layer is found.
extern "C" bool ZelRenderedLayers_getInverseTransformedPointLayer(ZelRenderedLayers renderedLayers, uint64_t layerId,
                                                                  ZelPoint2d point, ZelPoint2d *transformedPoint) {
    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    // Created, then retained, so that the matching release at the end frees the list.
    ZelRetain(ancestors);
    ZelSceneObject layer = nullptr;
    // Fills ancestors with the path from the root down to the layer's parent.
    bool found = ZelRenderedLayers_findLayerId(renderedLayers, layerId, ancestors, &layer);
    if (found) {
        // An empty object in the layer's place: the point lands in the parent's space, where the layer's own
        // transform applies.
        ZelSceneObject stand = ZelSceneObject_makeEmpty();
        ZelRetain(stand);
        ZelRenderedLayers_getInverseTransformedPoint(renderedLayers, ancestors, stand, point, transformedPoint);
        ZelRelease(stand);
    }
    ZelRelease(ancestors);
    return found;
}

// Splits the quad along the diagonal from corner 1 to corner 2, which in the mesh's corner order
// covers it without overlap or gap. Points on the edges or on that diagonal count as inside.
extern "C" bool ZelRenderedLayers_isPointInQuad(ZelPoint2d layerCorners[4], ZelPoint2d point) {
    auto inTriangle = [&](ZelPoint2d p0, ZelPoint2d p1, ZelPoint2d p2) {
        double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, px = point.x, py = point.y;
        // Twice the signed area of the triangle; both barycentric weights below are divided by it.
        double d = x1 * y2 + (y1 - y2) * x0 + (x2 - x1) * y0 - y1 * x2;
        double s = ((x0 - x2) * py + (y2 - y0) * px + y0 * x2 - x0 * y2) / d;
        double t = ((x1 - x0) * py + (y0 - y1) * px + x0 * y1 - y0 * x1) / d;
        // For triangle (0,0), (1,0), (0,1) and point (0.25, 0.25): d = 1, s = 0.25, t = 0.25, sum
        // 0.5, so the point is inside. Point (1, 1) gives s = t = 1 and sum 2, so it is outside.
        return s >= 0 && t >= 0 && s + t <= 1;
    };
    return inTriangle(layerCorners[0], layerCorners[1], layerCorners[2]) ||
           inTriangle(layerCorners[3], layerCorners[2], layerCorners[1]);
}

extern "C" bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers renderedLayers, float parentMatrix[16],
                                                          ZelSceneObject object, ZelPoint2d point) {
    // Uses the same composite convention as getRectRecursive: parentMatrix already holds every
    // ancestor.
    if (!object || !parentMatrix)
        return false;
    float composite[16];
    ZelTransform_copyMatrix4x4(parentMatrix, composite);
    appendLocal(composite, object);
    ZelPoint2d corners[4];
    // A hit on the object's own quad ends the search before its children are looked at.
    if (ZelRenderedLayers_getTransformedLayer2(renderedLayers, composite, object, nullptr, corners) &&
        ZelRenderedLayers_isPointInQuad(corners, point))
        return true;
    bool hit = false;
    // Children are tried in list order, and the first hit stops the walk.
    forEachChild(object, [&](ZelSceneObject child) {
        hit = ZelRenderedLayers_isPointInLayerRecursive(renderedLayers, composite, child, point);
        return hit;
    });
    return hit;
}

namespace {

/// The range test and the walk from the found layer, shared by the name and identifier variants.
template <typename Find> bool isPointInFoundLayer(ZelRenderedLayers renderedLayers, ZelPoint2d point, Find &&find) {
    // Without a record there is nothing to look the layer up in.
    if (!renderedLayers)
        return false;
    // Points outside the rendering are rejected before any lookup: at 800×600 pixels the aspect is
    // 0.75, so (0, 0.8) misses. A record with no width skips the range test.
    if (renderedLayers->pixelsWide) {
        double aspect =
            static_cast<double>(renderedLayers->pixelsHigh) / static_cast<double>(renderedLayers->pixelsWide);
        if (point.x < -1 || point.x > 1 || point.y < -aspect || point.y > aspect)
            return false;
    }
    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    ZelRetain(ancestors);
    ZelSceneObject layer = nullptr;
    bool hit = false;
    // The finder must both succeed and fill in a layer.
    if (find(ancestors, &layer) && layer) {
        float matrix[16];
        // Ancestors are appended root first; the layer's own transform is added inside the
        // recursion.
        ZelTransform_copyMatrix4x4(identityMatrix, matrix);
        uint64_t count = ZelListGetCount_ZelSceneObject(ancestors);
        for (uint64_t i = 1; i <= count; ++i)
            if (ZelSceneObject ancestor = ZelListGetValue_ZelSceneObject(ancestors, i))
                appendLocal(matrix, ancestor);
        hit = ZelRenderedLayers_isPointInLayerRecursive(renderedLayers, matrix, layer, point);
    }
    ZelRelease(ancestors);
    return hit;
}

} // namespace

extern "C" bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers renderedLayers, ZelText layerName,
                                                 ZelPoint2d point) {
    return isPointInFoundLayer(renderedLayers, point, [&](ZelList_ZelSceneObject ancestors, ZelSceneObject *layer) {
        return ZelRenderedLayers_findLayer(renderedLayers, layerName, ancestors, layer);
    });
}

extern "C" bool ZelRenderedLayers_isPointInLayerId(ZelRenderedLayers renderedLayers, uint64_t layerId,
                                                   ZelPoint2d point) {
    return isPointInFoundLayer(renderedLayers, point, [&](ZelList_ZelSceneObject ancestors, ZelSceneObject *layer) {
        return ZelRenderedLayers_findLayerId(renderedLayers, layerId, ancestors, layer);
    });
}

// Each interaction repeats the layer lookup and the hit-test walk.
extern "C" void ZelRenderedLayers_getEventsInLayer(ZelRenderedLayers renderedLayers, uint64_t layerId, bool *isInLayer,
                                                   bool *isPressed, bool *isReleased, bool *isClicked) {
    // The flags start false and are written out even when no interaction falls on the layer.
    bool in = false, pressed = false, released = false, clicked = false;
    ZelList_ZelInteraction interactions = renderedLayers ? renderedLayers->interactions : nullptr;
    // With no record or no interaction list the count is zero, and every output is false.
    uint64_t count = interactions ? ZelListGetCount_ZelInteraction(interactions) : 0;
    for (uint64_t i = 1; i <= count; ++i) {
        ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, i);
        if (!ZelRenderedLayers_isPointInLayerId(renderedLayers, layerId, interaction.position))
            continue;
        in = true;
        // The flags accumulate with OR: a single pressed interaction on the layer makes pressed
        // true whatever the others say.
        pressed = pressed || interaction.isPressed;
        released = released || interaction.type == ZelInteractionType_Release;
        clicked = clicked || interaction.type == ZelInteractionType_Click;
    }
    if (isInLayer)
        *isInLayer = in;
    if (isPressed)
        *isPressed = pressed;
    if (isReleased)
        *isReleased = released;
    if (isClicked)
        *isClicked = clicked;
}
