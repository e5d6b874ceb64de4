/*
 * Puts out the y coordinate of a 2D point as a real and drops x.
 */
#include "node/zel.type/zel.type.point2d.real.y.h"

const char *zel_type_point2d_real_y__moduleDetails =
    "{ \"title\" : \"Convert 2D Point to Real (Y)\", \"keywords\" : [ ], \"version\" : \"1.0.1\" }";

extern "C" void zel_type_point2d_real_y__nodeEvent(ZelPoint2d xy, ZelReal *y) { *y = xy.y; }
