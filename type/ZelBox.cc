/*
 * Builds axis-aligned boxes from a centre and size or from per-axis extents. It merges two boxes
 * by turning each into its extents and rebuilding the result through ZelBox_makeWithPoints.
 */
#include "type/ZelBox.h"

#include <cmath>

extern "C" ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size) { return ZelBox{center, size}; }

extern "C" ZelBox ZelBox_makeWithPoints(ZelReal minX, ZelReal maxX, ZelReal minY, ZelReal maxY, ZelReal minZ,
                                        ZelReal maxZ) {
    return ZelBox{ZelPoint3d_make((minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2),
                  ZelPoint3d_make(maxX - minX, maxY - minY, maxZ - minZ)};
}

// Example on x: centre 0 size 2 spans -1..1 and centre 3 size 2 spans 2..4, so the merge spans
// -1..4, giving centre 1.5 and size 5. Extents are formed in double from the float fields.
extern "C" ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b) {
    // fmin/fmax let a NaN side yield to the other box.
    auto low = [](float c, float s) { return static_cast<double>(c) - s / 2.; };
    auto high = [](float c, float s) { return static_cast<double>(c) + s / 2.; };
    return ZelBox_makeWithPoints(std::fmin(low(a.center.x, a.size.x), low(b.center.x, b.size.x)),
                                 std::fmax(high(a.center.x, a.size.x), high(b.center.x, b.size.x)),
                                 std::fmin(low(a.center.y, a.size.y), low(b.center.y, b.size.y)),
                                 std::fmax(high(a.center.y, a.size.y), high(b.center.y, b.size.y)),
                                 std::fmin(low(a.center.z, a.size.z), low(b.center.z, b.size.z)),
                                 std::fmax(high(a.center.z, a.size.z), high(b.center.z, b.size.z)));
}
