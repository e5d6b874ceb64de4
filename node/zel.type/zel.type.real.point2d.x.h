// Node class zel.type.real.point2d.x: a real becomes the point (x, 0), narrowed to single precision. Stateless.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_type_real_point2d_x__moduleDetails;

void zel_type_real_point2d_x__nodeEvent(ZelReal x, ZelPoint2d *point2d);

#ifdef __cplusplus
}
#endif
