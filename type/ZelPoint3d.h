// ZelPoint3d: a position, size or direction in space, three single-precision components.
// A plain value passed by value in a 16-byte vector of four floats whose fourth lane carries no meaning (so a list
// element also takes 16 bytes, the three floats first); retain and release do nothing. Reals passed in and out are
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

typedef struct __attribute__((aligned(16))) ZelPoint3d {
    float x;
    float y;
    float z;
} ZelPoint3d;

extern const char *ZelPoint3d__moduleDetails;

ZelPoint3d ZelPoint3d_make(ZelReal x, ZelReal y, ZelReal z);

/// Reads "x, y, z" text, an array or an object {"x", "y", "z"} ("X" ... when the lower-case key is absent).
/// NULL or any other value gives (0, 0, 0). The JSON value stays the caller's.
ZelPoint3d ZelPoint3d_makeFromJson(struct json_object *js);
/// A new object {"x", "y", "z"} of plain JSON doubles.
struct json_object *ZelPoint3d_getJson(const ZelPoint3d value);
/// "%g, %g, %g"; malloc'd, the caller frees it.
char *ZelPoint3d_getSummary(const ZelPoint3d value);
ZelPoint3d ZelPoint3d_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelPoint3d_getString(const ZelPoint3d value);
void ZelPoint3d_retain(ZelPoint3d value);
void ZelPoint3d_release(ZelPoint3d value);
/// Every component equal under ZelReal_areEqual (within 0.00001 inclusive; an infinity equals the same infinity).
bool ZelPoint3d_areEqual(const ZelPoint3d valueA, const ZelPoint3d valueB);
/// Lexicographic over x, y, z.
bool ZelPoint3d_isLessThan(const ZelPoint3d valueA, const ZelPoint3d valueB);

ZelPoint3d ZelPoint3d_min(const ZelPoint3d a, const ZelPoint3d b);
ZelPoint3d ZelPoint3d_max(const ZelPoint3d a, const ZelPoint3d b);
bool ZelPoint3d_isWithinRange(ZelPoint3d value, ZelPoint3d minimum, ZelPoint3d maximum);
/// The lexicographically smallest element and its 1-based position; an empty or NULL list gives 0 at 0.
ZelPoint3d ZelPoint3d_minList(ZelList_ZelPoint3d values, uint64_t *outputPosition);
ZelPoint3d ZelPoint3d_maxList(ZelList_ZelPoint3d values, uint64_t *outputPosition);
ZelPoint3d ZelPoint3d_average(ZelList_ZelPoint3d values);
bool ZelPoint3d_areEqualListWithinTolerance(ZelList_ZelPoint3d values, ZelPoint3d tolerance);
ZelPoint3d ZelPoint3d_random(const ZelPoint3d minimum, const ZelPoint3d maximum);
ZelPoint3d ZelPoint3d_randomWithState(unsigned short state[3], const ZelPoint3d minimum, const ZelPoint3d maximum);

// Small vector functions, single precision.
float ZelPoint3d_magnitude(ZelPoint3d p);
/// p divided by its magnitude; the zero vector gives non-finite components.
ZelPoint3d ZelPoint3d_normalize(ZelPoint3d p);
ZelPoint3d ZelPoint3d_add(ZelPoint3d a, ZelPoint3d b);
ZelPoint3d ZelPoint3d_subtract(ZelPoint3d a, ZelPoint3d b);
ZelPoint3d ZelPoint3d_multiply(ZelPoint3d p, float factor);
ZelPoint3d ZelPoint3d_crossProduct(ZelPoint3d a, ZelPoint3d b);
float ZelPoint3d_dotProduct(ZelPoint3d a, ZelPoint3d b);
float ZelPoint3d_distance(ZelPoint3d a, ZelPoint3d b);
/// Reads x, y, z from three consecutive floats.
ZelPoint3d ZelPoint3d_makeFromArray(const float *array);
/// Writes x, y, z into three consecutive floats.
void ZelPoint3d_setArray(float *array, ZelPoint3d p);

#ifdef __cplusplus
}
#endif
