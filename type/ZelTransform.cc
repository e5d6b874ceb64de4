/*
 * Builds 3D transforms from a translation, a per-axis scale and one of three rotation kinds: Euler
 * angles, a quaternion, or a position looking at a target with an up direction. Each maker also
 * fills a column-major 3x3 rotation matrix, which getMatrix scales by column and joins with the
 * translation into a column-major 4x4. The 4x4 helpers multiply, invert, copy and apply such
 * arrays, and composite multiplies two transforms' matrices and decomposes the product back into a
 * quaternion transform. JSON, string and summary conversions read the kind's own fields. Identity
 * is written as the JSON string "identity", which reading turns back into the identity.
 */
#include "type/ZelTransform.h"

#include "type/ZelText.h"
#include "type/ZelValueCommon.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const char *ZelTransform__moduleDetails =
    "{ \"title\" : \"3D Transform\", \"description\" : \"A 3D transformation (scale, rotation, translation).\", "
    "\"keywords\" : [ ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelInteger\", \"ZelPoint3d\", \"ZelPoint4d\", \"ZelText\", \"ZelTransform2d\" ] }";

namespace {

/// The module's comparison tolerance: 0.00001 as a single-precision constant, widened.
constexpr double tolerance = static_cast<double>(0.00001f);

/// JSON numbers smaller than one single-precision step at 1 are written as 0, so that rounding noise from matrix
/// arithmetic doesn't show up in texts.
double snapNearZero(double v) { return std::fabs(v) < 1.1920928955078125e-7 ? 0 : v; }

ZelPoint3d point3(float x, float y, float z) { return ZelPoint3d{x, y, z}; }

// Works on half angles because a quaternion turns by twice its angle; the result is (x, y, z, w)
// with w last, e.g. all-zero angles give (0, 0, 0, 1).
ZelPoint4d quaternionFromEuler(ZelPoint3d euler) {
    double cx = std::cos(euler.x / 2.), sx = std::sin(euler.x / 2.);
    double cy = std::cos(euler.y / 2.), sy = std::sin(euler.y / 2.);
    double cz = std::cos(euler.z / 2.), sz = std::sin(euler.z / 2.);
    ZelPoint4d q{static_cast<float>(sx * cy * cz - cx * sy * sz), static_cast<float>(cx * sy * cz + sx * cy * sz),
                 static_cast<float>(cx * cy * sz - sx * sy * cz), static_cast<float>(cx * cy * cz + sx * sy * sz)};
    return ZelPoint4d_normalize(q);
}

ZelPoint3d eulerFromQuaternion(ZelPoint4d q) {
    double x = q.x, y = q.y, z = q.z, w = q.w;
    // Clamped because float rounding can push 2(yw − xz) a little past ±1, where asin would return
    // NaN; the quaternion (0, 0, 0, 1) gives angles (0, 0, 0).
    double sinPitch = 2 * (y * w - x * z);
    sinPitch = sinPitch < -1 ? -1 : (sinPitch > 1 ? 1 : sinPitch);
    return ZelPoint3d{static_cast<float>(std::atan2(2 * (z * y + w * x), 1 - 2 * (y * y + x * x))),
                      static_cast<float>(std::asin(sinPitch)),
                      static_cast<float>(std::atan2(2 * (y * x + w * z), 1 - 2 * (z * z + y * y)))};
}

/// The quaternion of a column-major 3x3 rotation, choosing the largest diagonal combination for accuracy.
ZelPoint4d quaternionFromMatrix(const float *m) {
    float t;
    ZelPoint4d q;
    // Reads m as column-major, so m[1] is row 1 of column 0. t is four times the square of the
    // component in its slot, and the branches pick a large one so the division by its square root
    // stays away from zero. E.g. the identity takes the last branch with t = 4 and gives (0, 0, 0,
    // 4) × 0.25 = (0, 0, 0, 1).
    if (m[8] < 0) {
        if (m[0] > m[4]) {
            t = 1 + m[0] - m[4] - m[8];
            q = ZelPoint4d{t, m[1] + m[3], m[6] + m[2], m[5] - m[7]};
        } else {
            t = 1 - m[0] + m[4] - m[8];
            q = ZelPoint4d{m[1] + m[3], t, m[5] + m[7], m[6] - m[2]};
        }
    } else {
        if (m[0] < -m[4]) {
            t = 1 - m[0] - m[4] + m[8];
            q = ZelPoint4d{m[6] + m[2], m[5] + m[7], t, m[1] - m[3]};
        } else {
            t = 1 + m[0] + m[4] + m[8];
            q = ZelPoint4d{m[5] - m[7], m[6] - m[2], m[1] - m[3], t};
        }
    }
    return ZelPoint4d_multiply(q, 0.5f / std::sqrt(t));
}

ZelPoint3d getMatrix4x4Scale(const float *m) {
    // The lengths of the first three columns are the per-axis scales when the upper 3x3 is a
    // rotation times a diagonal scale, as getMatrix builds it; a negative scale comes back
    // positive.
    return ZelPoint3d{ZelPoint3d_magnitude(ZelPoint3d_makeFromArray(m)),
                      ZelPoint3d_magnitude(ZelPoint3d_makeFromArray(m + 4)),
                      ZelPoint3d_magnitude(ZelPoint3d_makeFromArray(m + 8))};
}

ZelPoint3d getMatrix4x4Translation(const float *m) { return ZelPoint3d{m[12], m[13], m[14]}; }

bool isIdentity(const ZelTransform &t) {
    // Translation near 0 and scale near 1 are checked first, then the rotation fields of the
    // transform's own kind, each within the tolerance.
    if (!(std::fabs(t.translation.x) < tolerance && std::fabs(t.translation.y) < tolerance &&
          std::fabs(t.translation.z) < tolerance && std::fabs(t.scale.x - 1.) < tolerance &&
          std::fabs(t.scale.y - 1.) < tolerance && std::fabs(t.scale.z - 1.) < tolerance))
        return false;
    switch (t.type) {
    case ZelTransformTypeEuler:
        return std::fabs(t.eulerRotation.x) < tolerance && std::fabs(t.eulerRotation.y) < tolerance &&
               std::fabs(t.eulerRotation.z) < tolerance;
    case ZelTransformTypeQuaternion: {
        const ZelPoint4d &q = t.quaternionRotation;
        // Both w = 1 and w = −1 count, since q and −q give the same rotation.
        return std::fabs(q.x) < tolerance && std::fabs(q.y) < tolerance && std::fabs(q.z) < tolerance &&
               (std::fabs(q.w - 1.) < tolerance || std::fabs(q.w + 1.) < tolerance);
    }
    case ZelTransformTypeTargeted:
        // A targeted transform counts as identity at the origin with target (1, 0, 0); its up
        // direction is not checked.
        return std::fabs(t.target.x - 1.) < tolerance && std::fabs(t.target.y) < tolerance &&
               std::fabs(t.target.z) < tolerance;
    }
    // Reached only for a type value outside the three kinds.
    return false;
}

void setIdentity4x4(float *m) {
    // Indices 0, 5, 10 and 15 (i % 5 == 0) are the diagonal of a 4x4.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1 : 0;
}

struct json_object *arrayOf(const float *values, int count) {
    // Each float is widened to double and snapped, so a value like 3e-8 is written as 0.
    struct json_object *array = json_object_new_array();
    for (int i = 0; i < count; ++i)
        json_object_array_add(array, json_object_new_double(snapNearZero(values[i])));
    return array;
}

/// Element i of a JSON array as a double; a missing element, or a value that isn't an array, reads as 0 (json-c's
/// element access must not be handed anything but an array).
float arrayElement(struct json_object *array, size_t i) {
    if (!json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
        return 0;
    return static_cast<float>(json_object_get_double(json_object_array_get_idx(array, i)));
}

ZelPoint3d point3FromArray(struct json_object *array) {
    return ZelPoint3d{arrayElement(array, 0), arrayElement(array, 1), arrayElement(array, 2)};
}

} // namespace

extern "C" ZelTransform ZelTransform_makeIdentity(void) {
    // The Euler kind with zero angles and unit scale, which isIdentity recognises, so its JSON is
    // the string "identity".
    return ZelTransform_makeEuler(point3(0, 0, 0), point3(0, 0, 0), point3(1, 1, 1));
}

extern "C" void ZelTransform_rotationMatrixFromEuler(const ZelPoint3d euler, float *out) {
    double sx = std::sin(static_cast<double>(euler.x)), cx = std::cos(static_cast<double>(euler.x));
    double sy = std::sin(static_cast<double>(euler.y)), cy = std::cos(static_cast<double>(euler.y));
    double sz = std::sin(static_cast<double>(euler.z)), cz = std::cos(static_cast<double>(euler.z));
    // Fills the column-major product Rz·Ry·Rx, so x turns first and z last; out[0..2] is the first
    // column, and all-zero angles give the identity.
    out[0] = static_cast<float>(cz * cy);
    out[1] = static_cast<float>(sz * cy);
    out[2] = static_cast<float>(-sy);
    out[3] = static_cast<float>(sy * sx * cz - cx * sz);
    out[4] = static_cast<float>(sy * sx * sz + cz * cx);
    out[5] = static_cast<float>(sx * cy);
    out[6] = static_cast<float>(sz * sx + sy * cz * cx);
    out[7] = static_cast<float>(sy * cx * sz - sx * cz);
    out[8] = static_cast<float>(cy * cx);
}

extern "C" void ZelTransform_rotationMatrixFromQuaternion(const ZelPoint4d q, float *out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // The standard unit-quaternion matrix in column-major order; it assumes q has length 1, which
    // makeQuaternion ensures before calling.
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y + z * w);
    out[2] = 2 * (x * z - y * w);
    out[3] = 2 * (x * y - z * w);
    out[4] = 1 - 2 * (x * x + z * z);
    out[5] = 2 * (y * z + x * w);
    out[6] = 2 * (x * z + y * w);
    out[7] = 2 * (y * z - x * w);
    out[8] = 1 - 2 * (x * x + y * y);
}

extern "C" ZelPoint4d ZelTransform_quaternionFromBasis(ZelPoint3d basis[3]) {
    // Reads basis[i] as row i of a rotation matrix and takes w from its trace, which needs 1 +
    // trace > 0; e.g. the identity basis gives w = 1 and (0, 0, 0, 1).
    float w = std::sqrt(1 + basis[0].x + basis[1].y + basis[2].z) / 2;
    return ZelPoint4d{(basis[2].y - basis[1].z) / (4 * w), (basis[0].z - basis[2].x) / (4 * w),
                      (basis[1].x - basis[0].y) / (4 * w), w};
}

extern "C" ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d eulerRotation, ZelPoint3d scale) {
    // Value-initialised, so the fields of the other kinds (quaternion, target, up direction) stay
    // zero.
    ZelTransform t{};
    t.translation = translation;
    t.scale = scale;
    t.type = ZelTransformTypeEuler;
    t.eulerRotation = eulerRotation;
    ZelTransform_rotationMatrixFromEuler(eulerRotation, t.rotation);
    return t;
}

extern "C" ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d quaternion,
                                                    ZelPoint3d scale) {
    ZelTransform t{};
    t.translation = translation;
    t.scale = scale;
    t.type = ZelTransformTypeQuaternion;
    // Normalised first because the matrix formula assumes unit length.
    t.quaternionRotation = ZelPoint4d_normalize(quaternion);
    ZelTransform_rotationMatrixFromQuaternion(t.quaternionRotation, t.rotation);
    return t;
}

extern "C" ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection) {
    // n points from the target back to the position; u = up × n and v = n × u complete the basis
    // and become rotation columns 0, 1 and 2. E.g. position (0, 0, 1), target at the origin and up
    // (0, 1, 0) give the identity rotation.
    ZelPoint3d n = ZelPoint3d_normalize(ZelPoint3d_subtract(position, target));
    ZelPoint3d u = ZelPoint3d_normalize(ZelPoint3d_crossProduct(upDirection, n));
    ZelPoint3d v = ZelPoint3d_crossProduct(n, u);
    ZelTransform t{};
    t.translation = position;
    ZelPoint3d_setArray(t.rotation, u);
    ZelPoint3d_setArray(t.rotation + 3, v);
    ZelPoint3d_setArray(t.rotation + 6, n);
    t.scale = point3(1, 1, 1);
    t.type = ZelTransformTypeTargeted;
    t.target = target;
    t.upDirection = upDirection;
    return t;
}

extern "C" ZelTransform ZelTransform_makeFromMatrix4x4(const float *matrix) {
    // The column lengths are the scales, and dividing each of the first three columns by its
    // length leaves the rotation, read back as a quaternion. So the result is always the
    // quaternion kind, and its scales are never negative.
    ZelPoint3d scale = getMatrix4x4Scale(matrix);
    float rotation[9];
    const float divisors[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation[3 * c + r] = matrix[4 * c + r] / divisors[c];
    ZelTransform t{};
    t.translation = getMatrix4x4Translation(matrix);
    t.scale = scale;
    t.type = ZelTransformTypeQuaternion;
    t.quaternionRotation = quaternionFromMatrix(rotation);
    // The stored rotation follows the kind's own field, as every maker keeps it.
    ZelTransform_rotationMatrixFromQuaternion(t.quaternionRotation, t.rotation);
    return t;
}

extern "C" ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b) {
    float ma[16], mb[16], product[16];
    // The product is b·a in the column-vector layout (see multiplyMatrices4x4), so a point goes
    // through a first and then b.
    ZelTransform_getMatrix(a, ma);
    ZelTransform_getMatrix(b, mb);
    ZelTransform_multiplyMatrices4x4(ma, mb, product);
    return ZelTransform_makeFromMatrix4x4(product);
}

extern "C" void ZelTransform_getMatrix(ZelTransform transform, float *out) {
    // Column c of the rotation is multiplied by scale c, giving rotation × diag(scale); the fourth
    // row is 0, 0, 0, 1 and the translation fills elements 12 to 14.
    const float scales[3] = {transform.scale.x, transform.scale.y, transform.scale.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = scales[c] * transform.rotation[3 * c + r];
        out[4 * c + 3] = 0;
    }
    out[12] = transform.translation.x;
    out[13] = transform.translation.y;
    out[14] = transform.translation.z;
    out[15] = 1;
}

extern "C" void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *outputMatrix) {
    // Accumulated apart and copied at the end: callers pass the output as one of the inputs ("m = m x n").
    float product[16];
    // Element 4r + i sums a[4r + k] × b[4k + i]: the row-major product a × b, which in the
    // column-major layout of getMatrix is b applied after a.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * r + k] * b[4 * k + i];
            product[4 * r + i] = sum;
        }
    memcpy(outputMatrix, product, sizeof product);
}

extern "C" void ZelTransform_copyMatrix4x4(const float *source, float *destination) {
    // memmove, so source and destination may overlap or be the same array.
    memmove(destination, source, 16 * sizeof(float));
}

extern "C" void ZelTransform_invertMatrix4x4(const float *matrix, float *outputMatrix) {
    float m[16];
    // Copied first because outputMatrix is written before the input's last use, so the two may be
    // the same array.
    memcpy(m, matrix, sizeof m);

    float translation[16];
    setIdentity4x4(translation);
    // A column-major translation by −(m[12], m[13], m[14]), which undoes the matrix's translation.
    translation[12] = -m[12];
    translation[13] = -m[13];
    translation[14] = -m[14];

    float rotation[16];
    setIdentity4x4(rotation);
    // The transpose of the upper 3x3, which for rotation × diag(scale) is diag(scale) × rotationᵀ.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[4 * c + r] = m[4 * r + c];

    // The transpose carries each axis's scale once; two applications of the inverse scale leave the inverse.
    float inverseScale[16];
    setIdentity4x4(inverseScale);
    ZelPoint3d lengths = getMatrix4x4Scale(m);
    const float axisLengths[3] = {lengths.x, lengths.y, lengths.z};
    for (int i = 0; i < 3; ++i) {
        // E.g. an axis of length 2 gives 0.5 here, and with the transpose carrying 2, 2 × 0.5 ×
        // 0.5 = 0.5. A zero-length axis gives an infinite s, stored as 0, so that axis collapses
        // instead of filling the result with infinities.
        float s = 1 / axisLengths[i];
        inverseScale[5 * i] = std::isfinite(s) ? s : 0;
    }

    // With multiplyMatrices4x4's order each step applies its second argument after the first,
    // giving S·S·Rᵀ·T in column-vector terms: translate back, rotate back, then scale.
    ZelTransform_multiplyMatrices4x4(translation, rotation, outputMatrix);
    ZelTransform_multiplyMatrices4x4(outputMatrix, inverseScale, outputMatrix);
    ZelTransform_multiplyMatrices4x4(outputMatrix, inverseScale, outputMatrix);
}

extern "C" ZelPoint3d ZelTransform_transformPoint(const float *m, ZelPoint3d p) {
    // Applies the 4x4 to (x, y, z, 1): the rotation-scale columns plus the translation column; the
    // fourth row is ignored, so there is no perspective divide.
    return ZelPoint3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

extern "C" ZelPoint3d ZelTransform_transformVector(const float *m, ZelPoint3d v) {
    // Like transformPoint but with w = 0, so the translation is left out, as directions need.
    return ZelPoint3d{m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                      m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

extern "C" ZelPoint3d ZelTransform_getEuler(ZelTransform transform) {
    // Only the Euler kind returns stored angles. The others convert through a quaternion, so
    // angles come back in the ranges atan2 and asin give, not necessarily as they were set.
    switch (transform.type) {
    case ZelTransformTypeEuler:
        return transform.eulerRotation;
    case ZelTransformTypeQuaternion:
        return eulerFromQuaternion(transform.quaternionRotation);
    default:
        // A targeted transform keeps no angles; they follow from its rotation matrix.
        return eulerFromQuaternion(quaternionFromMatrix(transform.rotation));
    }
}

extern "C" ZelPoint4d ZelTransform_getQuaternion(ZelTransform transform) {
    // Euler kinds convert their angles; targeted ones read the quaternion from the rotation
    // matrix.
    switch (transform.type) {
    case ZelTransformTypeQuaternion:
        return transform.quaternionRotation;
    case ZelTransformTypeEuler:
        return quaternionFromEuler(transform.eulerRotation);
    default:
        return quaternionFromMatrix(transform.rotation);
    }
}

extern "C" ZelPoint3d ZelTransform_getDirection(ZelTransform transform) {
    // Rebuilds the rotation alone (no translation, unit scale) and returns where it sends (1, 0,
    // 0), the rotation's first column; e.g. the identity gives (1, 0, 0).
    ZelTransform rotationOnly =
        transform.type == ZelTransformTypeEuler
            ? ZelTransform_makeEuler(point3(0, 0, 0), transform.eulerRotation, point3(1, 1, 1))
            : ZelTransform_makeQuaternion(point3(0, 0, 0), ZelTransform_getQuaternion(transform), point3(1, 1, 1));
    float m[16];
    ZelTransform_getMatrix(rotationOnly, m);
    return ZelTransform_transformPoint(m, point3(1, 0, 0));
}

extern "C" ZelPoint3d ZelTransform_transform_ZelPoint3d(ZelTransform transform, ZelPoint3d point) {
    float m[16];
    ZelTransform_getMatrix(transform, m);
    return ZelTransform_transformPoint(m, point);
}

extern "C" ZelPoint2d ZelTransform_transform_ZelPoint2d(ZelTransform transform, ZelPoint2d point) {
    // The point is placed at z = 0 and the transformed z is dropped.
    ZelPoint3d p = ZelTransform_transform_ZelPoint3d(transform, point3(point.x, point.y, 0));
    return ZelPoint2d{p.x, p.y};
}

extern "C" ZelRectangle ZelTransform_transformRectangle(const float *matrix, ZelRectangle rectangle) {
    // Edges come from center ± half size, computed in double, and the result is the axis-aligned
    // box around the four transformed corners. E.g. a 2 × 1 rectangle at the origin under a 2x
    // scale gives a 4 × 2 box.
    float left = static_cast<float>(rectangle.center.x - rectangle.size.x / 2.);
    float right = static_cast<float>(rectangle.center.x + rectangle.size.x / 2.);
    float bottom = static_cast<float>(rectangle.center.y - rectangle.size.y / 2.);
    float top = static_cast<float>(rectangle.center.y + rectangle.size.y / 2.);
    const ZelPoint3d corners[4] = {point3(left, top, 0), point3(right, top, 0), point3(left, bottom, 0),
                                   point3(right, bottom, 0)};
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const ZelPoint3d &corner : corners) {
        ZelPoint3d p = ZelTransform_transformPoint(matrix, corner);
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    return ZelRectangle_make((minX + maxX) / 2, (minY + maxY) / 2, maxX - minX, maxY - minY);
}

extern "C" void ZelTransform_getBillboardMatrix(ZelInteger imageWidth, ZelInteger imageHeight,
                                                ZelReal imageScaleFactor, ZelBoolean preservePhysicalSize,
                                                ZelReal translationX, ZelReal translationY, ZelInteger viewportWidth,
                                                ZelInteger viewportHeight, ZelReal backingScaleFactor,
                                                ZelPoint2d mesh0, float *billboardMatrix) {
    // Preserving physical size scales pixels by backingScaleFactor / imageScaleFactor; e.g. a
    // 100-pixel image with image scale 2 on backing scale 1 counts as 50.
    double factor = preservePhysicalSize ? backingScaleFactor / imageScaleFactor : 1;
    // A scale factor of 0 or NaN would make the truncation undefined; it is taken as a width of 0 instead.
    auto whole = [](double v) -> int64_t {
        int64_t n = ZelValue_truncateToInt64(v);
        return n == INT64_MIN ? 0 : n;
    };
    int64_t w = whole(imageWidth * factor);
    int64_t h = whole(imageHeight * factor);

    setIdentity4x4(billboardMatrix);
    // A viewport of no width gives nothing to divide by, so the billboard gets zero size and keeps
    // the unsnapped translation.
    if (viewportWidth <= 0) {
        billboardMatrix[0] = 0;
        billboardMatrix[5] = 0;
        billboardMatrix[12] = static_cast<float>(translationX);
        billboardMatrix[13] = static_cast<float>(translationY);
        return;
    }

    double vw = static_cast<double>(viewportWidth);
    // The fraction of the clip-space span of 2 that the image covers; e.g. w = 50 in a 200-wide
    // viewport gives 0.5. Element 5 works out to 2h / vw, so the height is measured against the
    // viewport width.
    billboardMatrix[0] = static_cast<float>(2. * w / vw);
    billboardMatrix[5] = static_cast<float>(h * static_cast<double>(billboardMatrix[0]) / w);

    // Snapped to whole pixels; y runs in the same unit as x (across the width).
    double x = std::floor(vw * (translationX + 1) / 2) / vw * 2 - 1;
    double y = std::floor(vw * (translationY + 1) / 2) / vw * 2 - 1;
    // 1 / vw is half a pixel in clip units, where one pixel spans 2 / vw; with vw = 200 the shifts
    // below move by 0.005. Above, a translation of 0.003 gives floor(100.3) = 100 and snaps back
    // to 0.
    double pixel = 1 / vw;
    // When mesh0 is −0.5 on an axis and the image size on that axis is odd, the position moves by
    // half a pixel, right for x and down for y.
    if (ZelReal_areEqual(mesh0.x, -0.5) && w % 2 != 0)
        x += pixel;
    if (ZelReal_areEqual(mesh0.y, -0.5) && h % 2 != 0)
        y -= pixel;
    // Odd viewport sizes also move y by half a pixel, up for an odd width and down for an odd
    // height, so the two cancel when both are odd.
    if (viewportWidth % 2 != 0)
        y += pixel;
    if (viewportHeight % 2 != 0)
        y -= pixel;
    billboardMatrix[12] = static_cast<float>(x);
    billboardMatrix[13] = static_cast<float>(y);
}

extern "C" ZelTransform ZelTransform_makeFromJson(struct json_object *js) {
    // Starts from the identity, which is also the result for NULL or any non-object, the string
    // "identity" included.
    ZelTransform t = ZelTransform_makeIdentity();
    if (!js || !json_object_is_type(js, json_type_object))
        return t;

    struct json_object *o = nullptr;
    // A target key wins over any rotation key. Position defaults to the origin and up to (0, 1,
    // 0), and scale is not read, since a targeted transform keeps unit scale.
    if (json_object_object_get_ex(js, "target", &o)) {
        ZelPoint3d target = point3FromArray(o);
        ZelPoint3d position = point3(0, 0, 0);
        ZelPoint3d up = point3(0, 1, 0);
        if (json_object_object_get_ex(js, "translation", &o))
            position = point3FromArray(o);
        if (json_object_object_get_ex(js, "upDirection", &o))
            up = point3FromArray(o);
        return ZelTransform_makeFromTarget(position, target, up);
    }

    // A rotation key starts from scale 0, which "scale" then sets.
    if (json_object_object_get_ex(js, "quaternionRotation", &o))
        t = ZelTransform_makeQuaternion(
            point3(0, 0, 0), ZelPoint4d{arrayElement(o, 0), arrayElement(o, 1), arrayElement(o, 2), arrayElement(o, 3)},
            point3(0, 0, 0));
    else if (json_object_object_get_ex(js, "eulerRotation", &o))
        t = ZelTransform_makeEuler(point3(0, 0, 0), point3FromArray(o), point3(0, 0, 0));

    // With neither rotation key, the identity's Euler rotation stays and only translation and
    // scale are overlaid; when both keys are present, quaternionRotation is used.
    if (json_object_object_get_ex(js, "translation", &o))
        t.translation = point3FromArray(o);
    if (json_object_object_get_ex(js, "scale", &o))
        t.scale = point3FromArray(o);
    return t;
}

extern "C" struct json_object *ZelTransform_getJson(const ZelTransform value) {
    // Identity within the tolerance is written as the string "identity", which makeFromJson reads
    // back as the identity.
    if (isIdentity(value))
        return json_object_new_string("identity");

    // Reads x, y and z as three consecutive floats starting at x, as arrayOf does for the
    // quaternion's four.
    auto values3 = [](const ZelPoint3d &p) { return arrayOf(&p.x, 3); };
    struct json_object *js = json_object_new_object();
    json_object_object_add(js, "translation", values3(value.translation));
    switch (value.type) {
    case ZelTransformTypeQuaternion:
        json_object_object_add(js, "quaternionRotation", arrayOf(&value.quaternionRotation.x, 4));
        break;
    case ZelTransformTypeEuler:
        json_object_object_add(js, "eulerRotation", values3(value.eulerRotation));
        break;
    case ZelTransformTypeTargeted:
        json_object_object_add(js, "target", values3(value.target));
        json_object_object_add(js, "upDirection", values3(value.upDirection));
        break;
    }
    // Targeted transforms write no scale, matching makeFromJson, which reads none for them; their
    // position goes under "translation".
    if (value.type != ZelTransformTypeTargeted)
        json_object_object_add(js, "scale", values3(value.scale));
    return js;
}

extern "C" char *ZelTransform_getSummary(const ZelTransform value) {
    if (isIdentity(value))
        return strdup("Identity transform (no change)");

    const ZelPoint3d &t = value.translation;
    if (value.type == ZelTransformTypeTargeted)
        return ZelText_format("<div>Position (%g, %g, %g)</div>\n<div>Target (%g, %g, %g)</div>\n"
                              "<div>Up (%g, %g, %g)</div>",
                              t.x, t.y, t.z, value.target.x, value.target.y, value.target.z, value.upDirection.x,
                              value.upDirection.y, value.upDirection.z);

    char *rotation;
    if (value.type == ZelTransformTypeQuaternion) {
        const ZelPoint4d &q = value.quaternionRotation;
        rotation = ZelText_format("(%g, %g, %g, %g) Quaternion", q.x, q.y, q.z, q.w);
    } else {
        const ZelPoint3d &e = value.eulerRotation;
        // 57.29578 is 180 / π, turning the stored radians into degrees.
        rotation = ZelText_format("(%g°, %g°, %g°) Euler", e.x * 57.29578f, e.y * 57.29578f, e.z * 57.29578f);
    }
    char *summary = ZelText_format("<div>Translation (%g, %g, %g)</div>\n<div>Rotation %s</div>\n"
                                   "<div>Scale (%g, %g, %g)</div>",
                                   t.x, t.y, t.z, rotation, value.scale.x, value.scale.y, value.scale.z);
    // Freed once the formatting call has copied it into the summary.
    free(rotation);
    return summary;
}

extern "C" ZelTransform ZelTransform_makeFromString(const char *str) {
    // Text input goes through makeFromJson, with the same defaults and precedence of keys.
    return ZelValue_makeFromJsonText(str, ZelTransform_makeFromJson);
}

extern "C" char *ZelTransform_getString(const ZelTransform value) {
    return ZelValue_takeJsonString(ZelTransform_getJson(value));
}

// Empty: the transform is passed by value and nothing is counted.
extern "C" void ZelTransform_retain(ZelTransform) {}
extern "C" void ZelTransform_release(ZelTransform) {}
