// Node class zel.transform.make.2d: translation, rotation in degrees and scale become a 2D transform. Stateless.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelTransform2d.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_transform_make_2d__moduleDetails;

void zel_transform_make_2d__nodeEvent(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale,
                                      ZelTransform2d *transform);

#ifdef __cplusplus
}
#endif
