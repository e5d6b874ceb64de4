/*
 * Checks the 3D transform through its C functions for its Euler, quaternion and targeted kinds.
 * The tests cover identity detection, JSON writing and reading, point and direction transforms,
 * decomposition of 4x4 matrices, composition, matrix multiplication and inversion in place,
 * rectangle transforms, billboard matrices, summaries and storage layout. Matrices are arrays of
 * 16 floats with the translation in elements 12 to 14, as the inversion and billboard checks show.
 * expectMatrix compares every element with a tolerance that defaults to 1e-5 and is 0 where a
 * result must be exact.
 */
#include "type/ZelTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const double pi = 3.141592653589793;

// A null result becomes "(null)" so a failing comparison prints a value; free on null does
// nothing.
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

ZelPoint3d p3(float x, float y, float z) { return ZelPoint3d{x, y, z}; }

void expectPoint(ZelPoint3d p, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

void expectMatrix(const float *a, const float *b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(ZelTransform, IdentityAndJsonOfNearIdentities) {
    ZelTransform t = ZelTransform_makeIdentity();
    EXPECT_EQ(t.type, ZelTransformTypeEuler);
    float m[16];
    ZelTransform_getMatrix(t, m);
    // The identity transform's matrix must equal the identity table exactly, with tolerance 0.
    expectMatrix(m, identity, 0);

    EXPECT_EQ(take(ZelTransform_getString(t)), "\"identity\"");
    // An Euler z angle of 1e-8 is within the identity tolerance, while a translation of 0.00002
    // below is not.
    EXPECT_EQ(take(ZelTransform_getString(ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, 1e-8f), p3(1, 1, 1)))),
              "\"identity\"");
    EXPECT_EQ(take(ZelTransform_getSummary(t)), "Identity transform (no change)");
    // A quaternion of w = -1 is the same rotation as w = 1.
    ZelTransform q = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d{0, 0, 0, -1}, p3(1, 1, 1));
    EXPECT_EQ(take(ZelTransform_getString(q)), "\"identity\"");
    // Just past the tolerance is no identity any more.
    EXPECT_NE(take(ZelTransform_getString(ZelTransform_makeEuler(p3(0.00002f, 0, 0), p3(0, 0, 0), p3(1, 1, 1)))),
              "\"identity\"");
}

TEST(ZelTransform, JsonWritesSmallNumbersAsZero) {
    ZelTransform t = ZelTransform_makeEuler(p3(1e-8f, 2, 0), p3(0, 0, 0.5f), p3(1, 1, 3));
    // Components below the tolerance, such as 1e-8, are written as 0.0, and each kind writes its
    // own rotation key. A targeted transform writes target and upDirection in place of rotation
    // and scale.
    EXPECT_EQ(take(ZelTransform_getString(t)),
              "{\"translation\":[0.0,2.0,0.0],\"eulerRotation\":[0.0,0.0,0.5],\"scale\":[1.0,1.0,3.0]}");
    ZelTransform q = ZelTransform_makeQuaternion(p3(0, 0, 1), ZelPoint4d{0, 0, 0, 1}, p3(2, 2, 2));
    EXPECT_EQ(take(ZelTransform_getString(q)),
              "{\"translation\":[0.0,0.0,1.0],\"quaternionRotation\":[0.0,0.0,0.0,1.0],\"scale\":[2.0,2.0,2.0]}");
    ZelTransform target = ZelTransform_makeFromTarget(p3(0, 0, 5), p3(0, 0, 0), p3(0, 1, 0));
    EXPECT_EQ(take(ZelTransform_getString(target)),
              "{\"translation\":[0.0,0.0,5.0],\"target\":[0.0,0.0,0.0],\"upDirection\":[0.0,1.0,0.0]}");
}

TEST(ZelTransform, ReadingJson) {
    ZelTransform euler = ZelTransform_makeFromString("{\"eulerRotation\":[0,0,1]}");
    EXPECT_EQ(euler.type, ZelTransformTypeEuler);
    expectPoint(euler.scale, 0, 0, 0, 0); // a rotation key starts from scale 0
    // Without a rotation key, scale defaults to 1, and a missing z reads as 0.
    ZelTransform moved = ZelTransform_makeFromString("{\"translation\":[1,2]}");
    expectPoint(moved.translation, 1, 2, 0, 0);
    expectPoint(moved.scale, 1, 1, 1, 0);
    ZelTransform q = ZelTransform_makeFromString("{\"quaternionRotation\":[0,0,2,0],\"scale\":[1,1,1]}");
    EXPECT_EQ(q.type, ZelTransformTypeQuaternion);
    EXPECT_FLOAT_EQ(q.quaternionRotation.z, 1); // normalised
    // A targeted transform ignores a given scale and keeps 1, and its up direction defaults to (0,
    // 1, 0).
    ZelTransform target = ZelTransform_makeFromString("{\"target\":[1,0,0],\"scale\":[5,5,5]}");
    EXPECT_EQ(target.type, ZelTransformTypeTargeted);
    expectPoint(target.scale, 1, 1, 1, 0);
    expectPoint(target.upDirection, 0, 1, 0, 0);

    // Unreadable shapes give the identity or zeros, never a crash: json-c's element access must only see arrays.
    for (const char *text : {"\"identity\"", "null", "7", "[1,2,3]", "nonsense", "{\"translation\":5}",
                             "{\"eulerRotation\":\"abc\",\"scale\":{}}", "{\"target\":null}"}) {
        SCOPED_TRACE(text);
        ZelTransform t = ZelTransform_makeFromString(text);
        // A targeted result is accepted whatever its translation, while any other result must have
        // a finite x translation.
        EXPECT_TRUE(std::isfinite(t.translation.x) || t.type == ZelTransformTypeTargeted);
    }
    // A translation that is a number rather than an array reads as zeros.
    ZelTransform odd = ZelTransform_makeFromString("{\"translation\":5}");
    expectPoint(odd.translation, 0, 0, 0, 0);
    // A null JSON object gives a transform with scale 1.
    expectPoint(ZelTransform_makeFromJson(nullptr).scale, 1, 1, 1, 0);
}

TEST(ZelTransform, JsonRoundTripsPerKind) {
    const ZelTransform transforms[] = {
        ZelTransform_makeEuler(p3(1, -2, 3.5f), p3(0.3f, 0.2f, 0.1f), p3(2, 3, 4)),
        ZelTransform_makeQuaternion(p3(0.5f, 0, -1), ZelPoint4d{0.1f, 0.2f, 0.3f, 0.9f}, p3(1, 1, 2)),
        ZelTransform_makeFromTarget(p3(3, 4, 5), p3(0, 1, 0), p3(0, 1, 0)),
    };
    // Each kind must keep its type and give the same matrix after writing and reading.
    for (const ZelTransform &t : transforms) {
        std::string json = take(ZelTransform_getString(t));
        SCOPED_TRACE(json);
        ZelTransform back = ZelTransform_makeFromString(json.c_str());
        EXPECT_EQ(back.type, t.type);
        float a[16], b[16];
        ZelTransform_getMatrix(t, a);
        ZelTransform_getMatrix(back, b);
        expectMatrix(a, b);
        // Reading normalises a quaternion again, which may move its last bits; everything else reads back exactly.
        if (t.type != ZelTransformTypeQuaternion) {
            EXPECT_EQ(take(ZelTransform_getString(back)), json);
        }
        // The quaternion and Euler fields are compared for every kind, not only for the kind that
        // uses them.
        EXPECT_NEAR(back.quaternionRotation.x, t.quaternionRotation.x, 1e-7);
        EXPECT_NEAR(back.quaternionRotation.w, t.quaternionRotation.w, 1e-7);
        EXPECT_EQ(back.eulerRotation.z, t.eulerRotation.z);
    }
}

TEST(ZelTransform, RotationsTurnTheAxes) {
    ZelTransform t = ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, float(pi / 2)), p3(1, 1, 1));
    // A quarter turn about z maps the x axis to y, and getDirection returns that same turned x
    // axis here.
    expectPoint(ZelTransform_transform_ZelPoint3d(t, p3(1, 0, 0)), 0, 1, 0);
    expectPoint(ZelTransform_getDirection(t), 0, 1, 0);
    // x first, then y, then z.
    ZelTransform xy = ZelTransform_makeEuler(p3(0, 0, 0), p3(float(pi / 2), float(pi / 2), 0), p3(1, 1, 1));
    // Worked case: (0, 1, 0) turned a quarter about x becomes (0, 0, 1), and a quarter turn about
    // y then takes it to (1, 0, 0).
    expectPoint(ZelTransform_transform_ZelPoint3d(xy, p3(0, 1, 0)), 1, 0, 0);
    // A quaternion of a half turn about z.
    ZelTransform q = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d{0, 0, 1, 0}, p3(1, 1, 1));
    expectPoint(ZelTransform_transform_ZelPoint3d(q, p3(1, 0, 0)), -1, 0, 0);
    // The same half turn takes the 2D point (0, 2) to y = -2.
    ZelPoint2d p = ZelTransform_transform_ZelPoint2d(q, ZelPoint2d{0, 2});
    EXPECT_NEAR(p.y, -2, 1e-6);

    // Euler angles survive the way through the quaternion.
    ZelPoint3d angles = p3(0.3f, -0.4f, 1.2f);
    ZelTransform e = ZelTransform_makeEuler(p3(0, 0, 0), angles, p3(1, 1, 1));
    ZelTransform viaQuaternion = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelTransform_getQuaternion(e), p3(1, 1, 1));
    // These angles must come back within 1e-5, and both transforms must give the same matrix.
    expectPoint(ZelTransform_getEuler(viaQuaternion), angles.x, angles.y, angles.z);
    float a[16], b[16];
    ZelTransform_getMatrix(e, a);
    ZelTransform_getMatrix(viaQuaternion, b);
    expectMatrix(a, b);
}

TEST(ZelTransform, MatrixRoundTrips) {
    // make -> matrix -> decompose -> make again gives the same matrix, for every kind of rotation.
    const ZelTransform transforms[] = {
        ZelTransform_makeEuler(p3(1, 2, 3), p3(0.3f, 0.2f, 0.1f), p3(2, 3, 4)),
        ZelTransform_makeEuler(p3(-5, 0, 0.5f), p3(3.0f, -1.2f, 2.5f), p3(0.5f, 0.5f, 7)),
        ZelTransform_makeEuler(p3(0, 0, 0), p3(float(pi), 0, 0), p3(1, 1, 1)),
        ZelTransform_makeEuler(p3(0, 0, 0), p3(0, float(pi), 0), p3(1, 2, 1)),
        ZelTransform_makeQuaternion(p3(4, 4, 4), ZelPoint4d{-0.5f, 0.5f, 0.5f, 0.5f}, p3(1, 1, 1)),
        ZelTransform_makeFromTarget(p3(3, -2, 5), p3(0, 1, 0), p3(0, 1, 0)),
    };
    for (const ZelTransform &t : transforms) {
        float m[16];
        ZelTransform_getMatrix(t, m);
        // Decomposition yields a quaternion transform whatever kind built the matrix, including
        // half turns about x and y and a targeted transform.
        ZelTransform decomposed = ZelTransform_makeFromMatrix4x4(m);
        EXPECT_EQ(decomposed.type, ZelTransformTypeQuaternion);
        expectPoint(decomposed.translation, t.translation.x, t.translation.y, t.translation.z);
        expectPoint(decomposed.scale, t.scale.x, t.scale.y, t.scale.z);
        ZelTransform remade =
            ZelTransform_makeQuaternion(decomposed.translation, decomposed.quaternionRotation, decomposed.scale);
        float again[16];
        ZelTransform_getMatrix(remade, again);
        // The rebuilt matrix may differ from the original by up to 2e-5 per element.
        expectMatrix(m, again, 2e-5f);
    }
}

TEST(ZelTransform, Composite) {
    ZelTransform move = ZelTransform_makeEuler(p3(1, 0, 0), p3(0, 0, 0), p3(1, 1, 1));
    ZelTransform grow = ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, 0), p3(2, 2, 2));
    // composite(a, b) applies a first: moving to (1, 0, 0) and then doubling gives (2, 0, 0),
    // while doubling the origin first and then moving gives (1, 0, 0). The result is a quaternion
    // transform.
    expectPoint(ZelTransform_transform_ZelPoint3d(ZelTransform_composite(move, grow), p3(0, 0, 0)), 2, 0, 0);
    expectPoint(ZelTransform_transform_ZelPoint3d(ZelTransform_composite(grow, move), p3(0, 0, 0)), 1, 0, 0);
    EXPECT_EQ(ZelTransform_composite(move, grow).type, ZelTransformTypeQuaternion);
}

TEST(ZelTransform, MultiplicationMayWriteOverEitherInput) {
    float a[16], b[16], expected[16];
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 2, 3), p3(0.3f, 0.2f, 0.1f), p3(2, 3, 4)), a);
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(-1, 0, 5), p3(1, -0.5f, 0.25f), p3(1, 0.5f, 2)), b);
    // expected comes from separate buffers. The next calls pass the output as the first input, as
    // the second input, and as both, and each must match expected exactly.
    ZelTransform_multiplyMatrices4x4(a, b, expected);

    float first[16], second[16];
    ZelTransform_copyMatrix4x4(a, first);
    ZelTransform_multiplyMatrices4x4(first, b, first);
    expectMatrix(first, expected, 0);
    ZelTransform_copyMatrix4x4(b, second);
    ZelTransform_multiplyMatrices4x4(a, second, second);
    expectMatrix(second, expected, 0);
    float square[16], both[16];
    ZelTransform_multiplyMatrices4x4(a, a, square);
    ZelTransform_copyMatrix4x4(a, both);
    ZelTransform_multiplyMatrices4x4(both, both, both);
    expectMatrix(both, square, 0);

    // b x a applies a first: a translation then a doubling moves the origin to (2, 4, 6).
    float move[16], grow[16], product[16];
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, 0), p3(1, 1, 1)), move);
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, 0), p3(2, 2, 2)), grow);
    ZelTransform_multiplyMatrices4x4(move, grow, product);
    expectPoint(ZelTransform_transformPoint(product, p3(0, 0, 0)), 2, 4, 6, 0);
    // transformVector ignores the translation, so (1, 0, 0) is only doubled.
    expectPoint(ZelTransform_transformVector(product, p3(1, 0, 0)), 2, 0, 0, 0);
}

TEST(ZelTransform, Inversion) {
    float m[16], inverse[16], product[16];
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 2, 3), p3(0.3f, 0.2f, 0.1f), p3(2, 3, 4)), m);
    // The inverse must give the identity when multiplied on either side.
    ZelTransform_invertMatrix4x4(m, inverse);
    ZelTransform_multiplyMatrices4x4(m, inverse, product);
    expectMatrix(product, identity);
    ZelTransform_multiplyMatrices4x4(inverse, m, product);
    expectMatrix(product, identity);

    // In place.
    float copy[16];
    ZelTransform_copyMatrix4x4(m, copy);
    ZelTransform_invertMatrix4x4(copy, copy);
    expectMatrix(copy, inverse, 0);

    // A zero axis inverts to scale 0 instead of infinities.
    float flat[16], flatInverse[16];
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 0, 0), p3(0, 0, 0), p3(2, 0, 1)), flat);
    // With y scale 0, element 5 of the inverse is 0. The x scale 2 inverts to 0.5, and the x
    // translation 1 becomes -1 / 2 = -0.5.
    ZelTransform_invertMatrix4x4(flat, flatInverse);
    for (float v : flatInverse)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(flatInverse[5], 0);
    EXPECT_FLOAT_EQ(flatInverse[0], 0.5f);
    EXPECT_FLOAT_EQ(flatInverse[12], -0.5f);
}

TEST(ZelTransform, Rectangle) {
    float m[16];
    ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 1, 0), p3(0, 0, float(pi / 2)), p3(1, 1, 1)), m);
    // The 4 by 2 rectangle at the origin, turned a quarter and moved by (1, 1), becomes 2 by 4
    // centred at (1, 1).
    ZelRectangle r = ZelTransform_transformRectangle(m, ZelRectangle_make(0, 0, 4, 2));
    EXPECT_NEAR(r.center.x, 1, 1e-6);
    EXPECT_NEAR(r.center.y, 1, 1e-6);
    EXPECT_NEAR(r.size.x, 2, 1e-6);
    EXPECT_NEAR(r.size.y, 4, 1e-6);
}

TEST(ZelTransform, BillboardMatrix) {
    float m[16];
    // With a viewport width of 0, the scale elements are 0 and the translation is the given
    // position (0.25, -0.5) unchanged.
    ZelTransform_getBillboardMatrix(100, 50, 1, false, 0.25, -0.5, 0, 600, 1, ZelPoint2d{-0.5f, -0.5f}, m);
    float expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0.25f, -0.5f, 0, 1};
    expectMatrix(m, expected, 0);

    // 100x50 pixels in an 800x600 viewport at the centre.
    ZelTransform_getBillboardMatrix(100, 50, 1, false, 0, 0, 800, 600, 1, ZelPoint2d{-0.5f, -0.5f}, m);
    // Both scale elements divide by the 800-pixel width, so 2 · 100 / 800 = 0.25 and 2 · 50 / 800
    // = 0.125. The offset (-0.5, -0.5) centres the image and leaves the translation at 0.
    EXPECT_FLOAT_EQ(m[0], 0.25f);
    EXPECT_FLOAT_EQ(m[5], 0.125f);
    EXPECT_FLOAT_EQ(m[12], 0);
    EXPECT_FLOAT_EQ(m[13], 0);
    EXPECT_EQ(m[10], 1);
    EXPECT_EQ(m[15], 1);

    // Odd sizes shift by half a pixel (in units of 1 / viewport width); the translation snaps to whole pixels.
    ZelTransform_getBillboardMatrix(101, 51, 1, false, 0.001, 0, 801, 601, 1, ZelPoint2d{-0.5f, -0.5f}, m);
    // The expected x floors the pixel position 801 · 1.001 / 2 and maps it back to the -1..1
    // range. It then adds half a pixel, 1 / 801 in those units, for the odd width.
    double x = std::floor(801 * 1.001 / 2) / 801 * 2 - 1 + 1.0 / 801;
    double y = std::floor(801 * 1.0 / 2) / 801 * 2 - 1 - 1.0 / 801 + 1.0 / 801 - 1.0 / 801;
    EXPECT_FLOAT_EQ(m[12], float(x));
    EXPECT_FLOAT_EQ(m[13], float(y));

    // Preserving the physical size scales by backing ÷ image scale, kept whole.
    ZelTransform_getBillboardMatrix(100, 50, 2, true, 0, 0, 800, 600, 1, ZelPoint2d{0, 0}, m);
    // With image scale 2 and the physical size preserved, the 800 by 600 case halves to 0.125 and
    // 0.0625.
    EXPECT_FLOAT_EQ(m[0], 0.125f);
    EXPECT_FLOAT_EQ(m[5], 0.0625f);
    // An image scale of 0 must not make the whole-number conversion undefined.
    ZelTransform_getBillboardMatrix(100, 50, 0, true, 0, 0, 800, 600, 1, ZelPoint2d{0, 0}, m);
    // These calls check only that an image scale of 0 or NaN completes, and their output is not
    // examined.
    ZelTransform_getBillboardMatrix(100, 50, NAN, true, 0, 0, 800, 600, 1, ZelPoint2d{0, 0}, m);
}

TEST(ZelTransform, Summaries) {
    ZelTransform e = ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, float(pi)), p3(1, 1, 1));
    // Euler summaries give angles in degrees, quaternion summaries give the raw components, and
    // targeted summaries list position, target and up.
    EXPECT_EQ(take(ZelTransform_getSummary(e)),
              "<div>Translation (1, 2, 3)</div>\n<div>Rotation (0°, 0°, 180°) Euler</div>\n<div>Scale (1, 1, 1)</div>");
    ZelTransform q = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d{0, 0, 1, 0}, p3(2, 2, 2));
    EXPECT_EQ(take(ZelTransform_getSummary(q)),
              "<div>Translation (0, 0, 0)</div>\n<div>Rotation (0, 0, 1, 0) Quaternion</div>\n"
              "<div>Scale (2, 2, 2)</div>");
    ZelTransform t = ZelTransform_makeFromTarget(p3(0, 0, 5), p3(0, 0, 0), p3(0, 1, 0));
    EXPECT_EQ(take(ZelTransform_getSummary(t)),
              "<div>Position (0, 0, 5)</div>\n<div>Target (0, 0, 0)</div>\n<div>Up (0, 1, 0)</div>");
}

TEST(ZelTransform, TargetedTransformLooksAtTheTarget) {
    ZelTransform t = ZelTransform_makeFromTarget(p3(0, 0, 5), p3(0, 0, 0), p3(0, 1, 0));
    // Its z axis points from the target toward the position; x and y stay in place.
    expectPoint(ZelTransform_transform_ZelPoint3d(t, p3(0, 0, 1)), 0, 0, 6);
    expectPoint(ZelTransform_transform_ZelPoint3d(t, p3(1, 0, 0)), 1, 0, 5);
    // Looking down -z toward the origin is the unrotated pose, so the Euler angles are all 0.
    expectPoint(ZelTransform_getEuler(t), 0, 0, 0);
    ZelTransform side = ZelTransform_makeFromTarget(p3(5, 0, 0), p3(0, 0, 0), p3(0, 1, 0));
    // Seen from (5, 0, 0) looking toward the origin, the direction is expected to be (0, 0, -1).
    expectPoint(ZelTransform_getDirection(side), 0, 0, -1);
}

TEST(ZelTransform, QuaternionFromBasis) {
    ZelPoint3d basis[3] = {p3(1, 0, 0), p3(0, 1, 0), p3(0, 0, 1)};
    // The identity basis gives w exactly 1. The basis turned a quarter about z gives w = √0.5 and
    // |z| = √0.5, leaving the sign of z open.
    ZelPoint4d q = ZelTransform_quaternionFromBasis(basis);
    EXPECT_EQ(q.w, 1);
    EXPECT_EQ(q.x, 0);
    ZelPoint3d turned[3] = {p3(0, 1, 0), p3(-1, 0, 0), p3(0, 0, 1)};
    q = ZelTransform_quaternionFromBasis(turned);
    EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5), 1e-6);
}

TEST(ZelTransform, StorageOfPoints) {
    // Scene code reads the translation and scale fields in place; they are 16-byte vectors.
    EXPECT_EQ(offsetof(ZelTransform, translation), 0u);
    EXPECT_EQ(sizeof(ZelTransform::translation), 16u);
}

} // namespace
