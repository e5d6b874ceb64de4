// Node class zel.point.length.ZelPoint2d: the length of a 2D point, computed in single precision. Stateless.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_point_length_ZelPoint2d__moduleDetails;

void zel_point_length_ZelPoint2d__nodeEvent(ZelPoint2d point, ZelReal *length);

#ifdef __cplusplus
}
#endif
