// ZelPoint4d: four single-precision components x, y, z, w in a 16-byte vector; as a rotation, a quaternion with
// the scalar part last. A plain value passed by value; retain and release do nothing. Reals passed in and out are
// double precision and are narrowed when stored. Every function may be called from any thread; the ...WithState
// functions change the caller's random state.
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

typedef struct __attribute__((aligned(16))) ZelPoint4d {
    float x;
    float y;
    float z;
    float w;
} ZelPoint4d;

extern const char *ZelPoint4d__moduleDetails;

ZelPoint4d ZelPoint4d_make(ZelReal x, ZelReal y, ZelReal z, ZelReal w);

/// Reads "x, y, z, w" text, an array or an object {"x", "y", "z", "w"} ("X" ... when the lower-case key is
/// absent). NULL or any other value gives (0, 0, 0, 0). The JSON value stays the caller's.
ZelPoint4d ZelPoint4d_makeFromJson(struct json_object *js);
/// A new object {"x", "y", "z", "w"}; NaN and infinities are written as the strings "nan", "inf", "-inf".
struct json_object *ZelPoint4d_getJson(const ZelPoint4d value);
/// "%g, %g, %g, %g"; malloc'd, the caller frees it.
char *ZelPoint4d_getSummary(const ZelPoint4d value);
ZelPoint4d ZelPoint4d_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelPoint4d_getString(const ZelPoint4d value);
void ZelPoint4d_retain(ZelPoint4d value);
void ZelPoint4d_release(ZelPoint4d value);
/// Every component equal under ZelReal_areEqual.
bool ZelPoint4d_areEqual(const ZelPoint4d valueA, const ZelPoint4d valueB);
/// Lexicographic over x, y, z, w.
bool ZelPoint4d_isLessThan(const ZelPoint4d valueA, const ZelPoint4d valueB);

ZelPoint4d ZelPoint4d_min(const ZelPoint4d a, const ZelPoint4d b);
ZelPoint4d ZelPoint4d_max(const ZelPoint4d a, const ZelPoint4d b);
bool ZelPoint4d_isWithinRange(ZelPoint4d value, ZelPoint4d minimum, ZelPoint4d maximum);
ZelPoint4d ZelPoint4d_minList(ZelList_ZelPoint4d values, uint64_t *outputPosition);
ZelPoint4d ZelPoint4d_maxList(ZelList_ZelPoint4d values, uint64_t *outputPosition);
ZelPoint4d ZelPoint4d_average(ZelList_ZelPoint4d values);
bool ZelPoint4d_areEqualListWithinTolerance(ZelList_ZelPoint4d values, ZelPoint4d tolerance);
ZelPoint4d ZelPoint4d_random(const ZelPoint4d minimum, const ZelPoint4d maximum);
ZelPoint4d ZelPoint4d_randomWithState(unsigned short state[3], const ZelPoint4d minimum, const ZelPoint4d maximum);

// Small vector functions, single precision.
/// p divided by sqrt(x^2 + y^2 + z^2 + w^2); the zero vector gives non-finite components.
ZelPoint4d ZelPoint4d_normalize(ZelPoint4d p);
ZelPoint4d ZelPoint4d_multiply(ZelPoint4d p, float factor);

#ifdef __cplusplus
}
#endif
