/*
 * Implements the axis-aligned rectangle value: making one, testing a point against it,
 * intersection and union, plus JSON, text, equality and ordering. Intersection and union turn each
 * rectangle into four edges (centre ∓ size/2), combine them with fmax and fmin, and rebuild a
 * centre and size through fromEdges. JSON goes through ZelPoint2d for both members, and the string
 * forms wrap that JSON through the ZelValue helpers. No state is shared; every function works only
 * on the values passed in.
 */
#include "type/ZelRectangle.h"

#include "type/ZelText.h"
#include "type/ZelValueCommon.h"

#include <cmath>

const char *ZelRectangle__moduleDetails =
    "{ \"title\" : \"Rectangle\", \"description\" : \"A 2-dimensional axis-aligned box.\", "
    "\"keywords\" : [ \"coordinate\", \"point\", \"size\", \"box\", \"square\", ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelPoint2d\", \"ZelReal\", \"ZelText\" ] }";

namespace {
/// A rectangle's edges, computed in double precision and stored as single precision.
struct Edges {
    // Single precision, so intersection compares and combines edges as floats before fromEdges
    // works in double again.
    float left, right, bottom, top;
};

// Half sizes are taken in double (the 2. divisor) and only the finished edge is narrowed to float:
// centre x 10 and width 4 give left 8 and right 12.
Edges edgesOf(const ZelRectangle &r) {
    return Edges{static_cast<float>(r.center.x - r.size.x / 2.), static_cast<float>(r.center.x + r.size.x / 2.),
                 static_cast<float>(r.center.y - r.size.y / 2.), static_cast<float>(r.center.y + r.size.y / 2.)};
}

// Inverse of edgesOf: edges 8 and 12 give centre 10 and width 4; a right edge below the left gives
// a negative width.
ZelRectangle fromEdges(double left, double right, double bottom, double top) {
    return ZelRectangle_make((left + right) / 2, (bottom + top) / 2, right - left, top - bottom);
}
} // namespace

extern "C" ZelRectangle ZelRectangle_make(ZelReal centerX, ZelReal centerY, ZelReal width, ZelReal height) {
    return ZelRectangle{ZelPoint2d_make(centerX, centerY), ZelPoint2d_make(width, height)};
}

// Both comparisons are inclusive, so a point on an edge counts: centre (0, 0) with size (2, 2)
// contains (1, 0).
extern "C" bool ZelRectangle_isPointInside(ZelRectangle r, ZelPoint2d p) {
    float halfWidth = r.size.x / 2, halfHeight = r.size.y / 2;
    return r.center.x - halfWidth <= p.x && p.x <= r.center.x + halfWidth && r.center.y - halfHeight <= p.y &&
           p.y <= r.center.y + halfHeight;
}

extern "C" ZelRectangle ZelRectangle_intersection(ZelRectangle rectangleA, ZelRectangle rectangleB) {
    Edges a = edgesOf(rectangleA), b = edgesOf(rectangleB);
    const float tolerance = 0.00001f;
    // Adding the tolerance makes touching or barely overlapping rectangles disjoint: a spanning 0
    // to 10 and b spanning 10 to 20 give 10.00001 > 10, so the all-zero rectangle comes back.
    if (b.left + tolerance > a.right || a.left + tolerance > b.right || b.bottom + tolerance > a.top ||
        a.bottom + tolerance > b.top)
        return ZelRectangle{ZelPoint2d{0, 0}, ZelPoint2d{0, 0}};
    return fromEdges(std::fmax(a.left, b.left), std::fmin(a.right, b.right), std::fmax(a.bottom, b.bottom),
                     std::fmin(a.top, b.top));
}

extern "C" ZelRectangle ZelRectangle_union(ZelRectangle a, ZelRectangle b) {
    // Edges here stay in double, unlike intersection; a zero-size rectangle still pulls the union
    // out to its centre point.
    double aLeft = a.center.x - a.size.x / 2., aRight = a.center.x + a.size.x / 2.;
    double aBottom = a.center.y - a.size.y / 2., aTop = a.center.y + a.size.y / 2.;
    double bLeft = b.center.x - b.size.x / 2., bRight = b.center.x + b.size.x / 2.;
    double bBottom = b.center.y - b.size.y / 2., bTop = b.center.y + b.size.y / 2.;
    return fromEdges(std::fmin(aLeft, bLeft), std::fmax(aRight, bRight), std::fmin(aBottom, bBottom),
                     std::fmax(aTop, bTop));
}

extern "C" ZelRectangle ZelRectangle_makeFromJson(struct json_object *js) {
    ZelRectangle r{ZelPoint2d{0, 0}, ZelPoint2d{0, 0}};
    struct json_object *o = nullptr;
    if (json_object_object_get_ex(js, "center", &o))
        r.center = ZelPoint2d_makeFromJson(o);
    if (json_object_object_get_ex(js, "size", &o))
        r.size = ZelPoint2d_makeFromJson(o);
    return r;
}

extern "C" struct json_object *ZelRectangle_getJson(const ZelRectangle value) {
    struct json_object *js = json_object_new_object();
    // json_object_object_add takes over each point's JSON value, so only the returned object needs
    // releasing.
    json_object_object_add(js, "center", ZelPoint2d_getJson(value.center));
    json_object_object_add(js, "size", ZelPoint2d_getJson(value.size));
    return js;
}

extern "C" char *ZelRectangle_getSummary(const ZelRectangle value) {
    return ZelText_format("%g\u00d7%g @ %g,%g", value.size.x, value.size.y, value.center.x, value.center.y);
}

extern "C" ZelRectangle ZelRectangle_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelRectangle_makeFromJson);
}

extern "C" char *ZelRectangle_getString(const ZelRectangle value) {
    return ZelValue_takeJsonString(ZelRectangle_getJson(value));
}

extern "C" void ZelRectangle_retain(ZelRectangle) {}
extern "C" void ZelRectangle_release(ZelRectangle) {}

extern "C" bool ZelRectangle_areEqual(const ZelRectangle value1, const ZelRectangle value2) {
    return ZelPoint2d_areEqual(value1.center, value2.center) && ZelPoint2d_areEqual(value1.size, value2.size);
}

// Lexicographic: size decides only when neither centre orders before the other.
extern "C" bool ZelRectangle_isLessThan(const ZelRectangle a, const ZelRectangle b) {
    if (ZelPoint2d_isLessThan(a.center, b.center))
        return true;
    if (ZelPoint2d_isLessThan(b.center, a.center))
        return false;
    return ZelPoint2d_isLessThan(a.size, b.size);
}
