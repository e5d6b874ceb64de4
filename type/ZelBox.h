// ZelBox: an axis-aligned box in space given by its centre and size, used for the bounds of meshes and scene
// objects. A plain value passed by value. Every function may be called from any thread.
#pragma once

#include "type/ZelPoint3d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelBox {
    ZelPoint3d center;
    ZelPoint3d size;
} ZelBox;

ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size);
/// Centre (minimum + maximum) / 2 and size maximum - minimum per axis.
ZelBox ZelBox_makeWithPoints(ZelReal minX, ZelReal maxX, ZelReal minY, ZelReal maxY, ZelReal minZ, ZelReal maxZ);
/// Per axis the smaller of the two minimums and the larger of the two maximums; a NaN side yields to the other box.
ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b);

#ifdef __cplusplus
}
#endif
