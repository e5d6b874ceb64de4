/*
 * Turns a real into the point (x, 0), and the cast to float drops any precision beyond single
 * precision.
 */
#include "node/zel.type/zel.type.real.point2d.x.h"

const char *zel_type_real_point2d_x__moduleDetails =
    "{ \"title\" : \"Convert Real to 2D Point (X,0)\", \"keywords\" : [ ], \"version\" : \"1.0.1\" }";

extern "C" void zel_type_real_point2d_x__nodeEvent(ZelReal x, ZelPoint2d *point2d) {
    *point2d = ZelPoint2d{static_cast<float>(x), 0};
}
