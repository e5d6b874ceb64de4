// ZelPoint2d: a position, size, offset or direction in the plane, two single-precision components.
// A plain value passed by value (8 bytes); retain and release do nothing. Reals passed in and out are double
// precision and are narrowed to single precision when stored. Every function may be called from any thread; the
// ...WithState functions change the caller's random state, which callers must not share without a lock.
#pragma once

#include "type/ZelInteger.h"
#include "type/ZelReal.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelPoint2d {
    float x;
    float y;
} ZelPoint2d;

extern const char *ZelPoint2d__moduleDetails;

ZelPoint2d ZelPoint2d_make(ZelReal x, ZelReal y);

/// Reads "x, y" text, an array [x, y] or an object {"x", "y"} ("X", "Y" when the lower-case key is absent).
/// NULL or any other value gives (0, 0); components not supplied are 0. The JSON value stays the caller's.
ZelPoint2d ZelPoint2d_makeFromJson(struct json_object *js);
/// A new object {"x", "y"}; NaN and infinities are written as the strings "nan", "inf", "-inf".
struct json_object *ZelPoint2d_getJson(const ZelPoint2d value);
/// "%g, %g"; malloc'd, the caller frees it.
char *ZelPoint2d_getSummary(const ZelPoint2d value);
ZelPoint2d ZelPoint2d_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelPoint2d_getString(const ZelPoint2d value);
void ZelPoint2d_retain(ZelPoint2d value);
void ZelPoint2d_release(ZelPoint2d value);
/// Both differences (single precision) strictly below 0.00001: NaN and infinite components never compare equal.
bool ZelPoint2d_areEqual(const ZelPoint2d valueA, const ZelPoint2d valueB);
/// Lexicographic over x, y.
bool ZelPoint2d_isLessThan(const ZelPoint2d valueA, const ZelPoint2d valueB);

ZelPoint2d ZelPoint2d_min(const ZelPoint2d a, const ZelPoint2d b);
ZelPoint2d ZelPoint2d_max(const ZelPoint2d a, const ZelPoint2d b);
bool ZelPoint2d_isWithinRange(ZelPoint2d value, ZelPoint2d minimum, ZelPoint2d maximum);
/// The lexicographically smallest element and its 1-based position; an empty or NULL list gives (0, 0) at 0.
ZelPoint2d ZelPoint2d_minList(ZelList_ZelPoint2d values, uint64_t *outputPosition);
ZelPoint2d ZelPoint2d_maxList(ZelList_ZelPoint2d values, uint64_t *outputPosition);
/// Component-wise mean; an empty or NULL list gives (0, 0).
ZelPoint2d ZelPoint2d_average(ZelList_ZelPoint2d values);
/// True when every component's spread over the list is at most the tolerance's component.
bool ZelPoint2d_areEqualListWithinTolerance(ZelList_ZelPoint2d values, ZelPoint2d tolerance);
ZelPoint2d ZelPoint2d_random(const ZelPoint2d minimum, const ZelPoint2d maximum);
ZelPoint2d ZelPoint2d_randomWithState(unsigned short state[3], const ZelPoint2d minimum, const ZelPoint2d maximum);

// Small vector functions, single precision.
ZelPoint2d ZelPoint2d_add(ZelPoint2d a, ZelPoint2d b);
ZelPoint2d ZelPoint2d_subtract(ZelPoint2d a, ZelPoint2d b);
ZelPoint2d ZelPoint2d_multiply(ZelPoint2d p, float scalar);
float ZelPoint2d_magnitude(ZelPoint2d p);
float ZelPoint2d_distance(ZelPoint2d a, ZelPoint2d b);
/// Each component through ZelReal_makeNonzero.
ZelPoint2d ZelPoint2d_makeNonzero(ZelPoint2d p);
/// ZelReal_snap per component, in single precision (a NaN or out-of-range quotient is handled as there).
ZelPoint2d ZelPoint2d_snap(ZelPoint2d p, ZelPoint2d centre, ZelPoint2d spacing);
/// Writes x, y into two consecutive floats.
void ZelPoint2d_setArray(float *array, ZelPoint2d p);

#ifdef __cplusplus
}
#endif
