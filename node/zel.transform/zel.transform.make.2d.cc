/*
 * Builds a 2D transform from translation, rotation and scale, converting the rotation from degrees
 * to radians for ZelTransform2d_make.
 */
#include "node/zel.transform/zel.transform.make.2d.h"

const char *zel_transform_make_2d__moduleDetails =
    "{ \"title\" : \"Make 2D Transform\", \"keywords\" : [ \"translation\", \"rotation\", \"scale\", \"shift\", "
    "\"move\", \"position\", \"angle\", \"roll\", \"axis\", \"size\", \"grow\", \"shrink\" ], \"version\" : "
    "\"1.0.0\", \"node\" : { \"exampleCompositions\" : [ ] } }";

// Example: rotation 90 becomes 90 × π / 180 ≈ 1.5708 radians, while translation and scale pass
// through unchanged.
extern "C" void zel_transform_make_2d__nodeEvent(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale,
                                                 ZelTransform2d *transform) {
    // The product first, then the division, so 180 degrees gives exactly pi.
    *transform = ZelTransform2d_make(translation, rotation * 3.141592653589793 / 180, scale);
}
