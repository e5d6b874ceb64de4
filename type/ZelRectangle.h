// ZelRectangle: an axis-aligned box in the plane given by its centre and size (width, height); its edges are
// centre -/+ size/2. A plain value passed by value; retain and release do nothing. Every function may be called
// from any thread.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelRectangle {
    ZelPoint2d center;
    ZelPoint2d size;
} ZelRectangle;

extern const char *ZelRectangle__moduleDetails;

ZelRectangle ZelRectangle_make(ZelReal centerX, ZelReal centerY, ZelReal width, ZelReal height);
/// Both edges inclusive.
bool ZelRectangle_isPointInside(ZelRectangle rectangle, ZelPoint2d point);
/// The overlap; rectangles that only touch, or overlap by less than 0.00001, give the all-zero rectangle.
ZelRectangle ZelRectangle_intersection(ZelRectangle rectangleA, ZelRectangle rectangleB);
/// The smallest rectangle holding both (a rectangle of size 0 still counts with its centre).
ZelRectangle ZelRectangle_union(ZelRectangle rectangleA, ZelRectangle rectangleB);

/// Reads {"center": point, "size": point}; missing keys read as (0, 0). The JSON value stays the caller's.
ZelRectangle ZelRectangle_makeFromJson(struct json_object *js);
struct json_object *ZelRectangle_getJson(const ZelRectangle value);
/// "width×height @ x,y"; malloc'd, the caller frees it.
char *ZelRectangle_getSummary(const ZelRectangle value);
ZelRectangle ZelRectangle_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelRectangle_getString(const ZelRectangle value);
void ZelRectangle_retain(ZelRectangle value);
void ZelRectangle_release(ZelRectangle value);
/// Centres and sizes equal under ZelPoint2d_areEqual.
bool ZelRectangle_areEqual(const ZelRectangle value1, const ZelRectangle value2);
/// By centre, then by size.
bool ZelRectangle_isLessThan(const ZelRectangle a, const ZelRectangle b);

#ifdef __cplusplus
}

/// The rectangle of a centre and a size, for callers that hold them as points.
inline ZelRectangle ZelRectangle_make(ZelPoint2d center, ZelPoint2d size) { return ZelRectangle{center, size}; }
#endif
