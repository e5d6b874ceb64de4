// ZelTransform: how a scene object is placed: a translation, a rotation and a per-axis scale. The rotation is given
// as Euler angles, a quaternion, or a target to look at with an up direction; the record keeps the given form and
// the 3x3 rotation matrix computed from it. 4x4 matrices are 16 floats in column-major order: element 4c + r is
// row r of column c, and a point maps to (m0 x + m4 y + m8 z + m12, m1 x + m5 y + m9 z + m13, m2 x + ...).
// A plain value passed by value; retain and release do nothing. Every function may be called from any thread.
// Degenerate input (zero-length axes, a target at the position) gives non-finite numbers, not errors, except where
// a function says otherwise.
#pragma once

#include "type/ZelBoolean.h"
#include "type/ZelInteger.h"
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelPoint4d.h"
#include "type/ZelReal.h"
#include "type/ZelRectangle.h"
#include "type/ZelTransform2d.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Which field the rotation was made from.
typedef enum {
    ZelTransformTypeEuler = 0,
    ZelTransformTypeQuaternion = 1,
    ZelTransformTypeTargeted = 2,
} ZelTransformType;

typedef struct ZelTransform {
    ZelPoint3d translation;
    /// Column by column: elements 0-2 are the image of the x axis, 3-5 of y, 6-8 of z.
    float rotation[9];
    ZelPoint3d scale;
    ZelTransformType type;
    /// Radians about x, y and z (Euler kind); the rotation is Rz Ry Rx.
    ZelPoint3d eulerRotation;
    /// Unit quaternion x, y, z, w (quaternion kind).
    ZelPoint4d quaternionRotation;
    /// The point looked at and the up direction (targeted kind).
    ZelPoint3d target;
    ZelPoint3d upDirection;
} ZelTransform;

extern const char *ZelTransform__moduleDetails;

/// Translation 0, identity rotation, scale (1, 1, 1), Euler kind with angles 0.
ZelTransform ZelTransform_makeIdentity(void);
ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d eulerRotation, ZelPoint3d scale);
/// The quaternion is normalised first.
ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d quaternion, ZelPoint3d scale);
/// Scale (1, 1, 1); the transform's z axis points from the target toward the position.
ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection);
/// Decomposes an affine matrix into translation, per-axis scale (column lengths) and a quaternion rotation.
ZelTransform ZelTransform_makeFromMatrix4x4(const float *matrix);
/// The quaternion transform that applies a, then b.
ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b);
/// Translation (x, y, 0), Euler rotation (0, 0, rotation), scale (x, y, 1).
ZelTransform ZelTransform_makeFrom2d(ZelTransform2d transform2d);
/// Translation (x, y), rotation the z Euler angle, scale (x, y).
ZelTransform2d ZelTransform_get2d(ZelTransform transform);

/// Writes the column-major 4x4 matrix: rotation columns times the scale, translation in elements 12-14.
void ZelTransform_getMatrix(ZelTransform transform, float *outputMatrix);
/// Inverts an affine matrix of translation, rotation and per-axis scale; a zero-length axis inverts to scale 0.
/// outputMatrix may be the same array as matrix.
void ZelTransform_invertMatrix4x4(const float *matrix, float *outputMatrix);
/// outputMatrix = b x a (column vectors): the product that applies a first, then b. outputMatrix may be the same
/// array as a or b.
void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *outputMatrix);
/// Copies 16 floats.
void ZelTransform_copyMatrix4x4(const float *source, float *destination);
/// The matrix applied to (x, y, z, 1); w is dropped without a perspective division.
ZelPoint3d ZelTransform_transformPoint(const float *matrix, ZelPoint3d point);
/// The upper 3x3 part of the matrix applied to the vector.
ZelPoint3d ZelTransform_transformVector(const float *matrix, ZelPoint3d vector);

/// Euler angles in radians: as given for the Euler kind, otherwise derived from the rotation.
ZelPoint3d ZelTransform_getEuler(ZelTransform transform);
/// As given for the quaternion kind, otherwise derived from the rotation.
ZelPoint4d ZelTransform_getQuaternion(ZelTransform transform);
/// The direction into which the rotation turns the x axis.
ZelPoint3d ZelTransform_getDirection(ZelTransform transform);
ZelPoint3d ZelTransform_transform_ZelPoint3d(ZelTransform transform, ZelPoint3d point);
/// The point at z = 0, keeping x and y of the result.
ZelPoint2d ZelTransform_transform_ZelPoint2d(ZelTransform transform, ZelPoint2d point);
/// The axis-aligned rectangle around the rectangle's four corners (z = 0) transformed by the matrix.
ZelRectangle ZelTransform_transformRectangle(const float *matrix, ZelRectangle rectangle);
/// Writes the matrix that draws a quad textured with an image at the image's real pixel size at a translation,
/// snapped to whole pixels of the viewport. mesh0 is the quad's first vertex (x, y).
void ZelTransform_getBillboardMatrix(ZelInteger imageWidth, ZelInteger imageHeight, ZelReal imageScaleFactor,
                                     ZelBoolean preservePhysicalSize, ZelReal translationX, ZelReal translationY,
                                     ZelInteger viewportWidth, ZelInteger viewportHeight,
                                     ZelReal backingScaleFactor, ZelPoint2d mesh0, float *billboardMatrix);

/// Rz(z) Ry(y) Rx(x) into a column-major 3x3.
void ZelTransform_rotationMatrixFromEuler(const ZelPoint3d euler, float *outputMatrix);
/// The rotation of a unit quaternion into a column-major 3x3.
void ZelTransform_rotationMatrixFromQuaternion(const ZelPoint4d quaternion, float *outputMatrix);
/// The quaternion of an orthonormal basis (the images of x, y and z); w = 0 gives non-finite components.
ZelPoint4d ZelTransform_quaternionFromBasis(ZelPoint3d basis[3]);

/// Reads {"translation", "eulerRotation" | "quaternionRotation" | "target" + "upDirection", "scale"}; "identity",
/// NULL and any other non-object give the identity. The JSON value stays the caller's.
ZelTransform ZelTransform_makeFromJson(struct json_object *js);
/// The string "identity" for (near-)identity transforms, otherwise an object of arrays.
struct json_object *ZelTransform_getJson(const ZelTransform value);
/// HTML; malloc'd, the caller frees it.
char *ZelTransform_getSummary(const ZelTransform value);
ZelTransform ZelTransform_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelTransform_getString(const ZelTransform value);
void ZelTransform_retain(ZelTransform value);
void ZelTransform_release(ZelTransform value);

#ifdef __cplusplus
}
#endif
