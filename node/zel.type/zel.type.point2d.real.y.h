// Node class zel.type.point2d.real.y: a 2D point gives its y, widened to a real. Stateless.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_type_point2d_real_y__moduleDetails;

void zel_type_point2d_real_y__nodeEvent(ZelPoint2d xy, ZelReal *y);

#ifdef __cplusplus
}
#endif
