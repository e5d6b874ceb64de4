/*
 * The Measure Length node: each event writes the magnitude of the input point into length, keeping
 * no state between events.
 */
#include "node/zel.point/zel.point.length.ZelPoint2d.h"

const char *zel_point_length_ZelPoint2d__moduleDetails =
    "{ \"title\" : \"Measure Length\", \"keywords\" : [ \"farness\", \"distance\", \"hypotenuse\", \"vector\" ], "
    "\"version\" : \"1.0.0\", \"genericTypes\" : { \"ZelPoint2d\" : { \"compatibleTypes\" : [ \"ZelPoint2d\", "
    "\"ZelPoint3d\", \"ZelPoint4d\" ] } }, \"node\" : { \"exampleCompositions\" : [ ] } }";

extern "C" void zel_point_length_ZelPoint2d__nodeEvent(ZelPoint2d point, ZelReal *length) {
    *length = ZelPoint2d_magnitude(point);
}
