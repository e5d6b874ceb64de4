// The real type: an IEEE 754 64-bit floating-point number, passed by value. NaN and both infinities are legal.
//
// Threads: every function may run on any thread; the ...WithState functions change only the caller's state.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef double ZelReal;

#ifdef __cplusplus
extern "C" {
#endif

/// NULL gives 0; a JSON number as it is; anything else through its text with atof ("nan", "inf", "-inf").
ZelReal ZelReal_makeFromJson(json_object *json);
/// A JSON double; NaN and the infinities as the strings "nan", "inf" and "-inf".
json_object *ZelReal_getJson(ZelReal value);
/// The value with eleven significant digits ("%.11g").
char *ZelReal_getSummary(ZelReal value);
ZelReal ZelReal_makeFromString(const char *text);
char *ZelReal_getString(ZelReal value);
void ZelReal_retain(ZelReal value);
void ZelReal_release(ZelReal value);
/// Within 0.00001 of each other; an infinity equals only the same infinity; NaN equals nothing.
bool ZelReal_areEqual(ZelReal a, ZelReal b);
bool ZelReal_isLessThan(ZelReal a, ZelReal b);
/// minimum <= value <= maximum (false when any of them is NaN).
bool ZelReal_isWithinRange(ZelReal value, ZelReal minimum, ZelReal maximum);
/// The value folded into [minimum, maximum); a zero result is +0.
ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum);
/// Uniform between the bounds, both included.
ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum);
/// As ZelReal_random, drawn from the caller's 48-bit generator state.
ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum);
/// The value when its magnitude is at least 0.000001, else 0.000001 with the value's sign bit.
ZelReal ZelReal_makeNonzero(ZelReal value);
/// centre + s x round((value - centre) / s), s = ZelReal_makeNonzero(spacing); the rounded quotient saturates to
/// 32 bits (a NaN quotient counts as 0).
ZelReal ZelReal_snap(ZelReal value, ZelReal centre, ZelReal spacing);
/// The cubic Bezier of the four control values at t.
ZelReal ZelReal_bezier3(ZelReal p0, ZelReal p1, ZelReal p2, ZelReal p3, ZelReal t);

/// The smallest (largest) element, its 1-based position stored in *outPosition (which may be NULL). An empty or
/// NULL list stores 0 and returns 0; a list with no comparable element (all NaN) stores 0 and returns NaN.
ZelReal ZelReal_minList(ZelList_ZelReal list, uint64_t *outPosition);
ZelReal ZelReal_maxList(ZelList_ZelReal list, uint64_t *outPosition);
/// The arithmetic mean; an empty or NULL list gives 0.
ZelReal ZelReal_average(ZelList_ZelReal list);
/// Largest minus smallest is at most the tolerance; fewer than two elements give true.
bool ZelReal_areEqualListWithinTolerance(ZelList_ZelReal list, ZelReal tolerance);

extern const char *ZelReal__moduleDetails;

#ifdef __cplusplus
}
#endif

/// The value limited to the range between the two limits (in either order); a NaN value gives the smaller limit.
/// Inline so that every module that uses it compiles its own copy.
static inline ZelReal ZelReal_clamp(ZelReal value, ZelReal limitA, ZelReal limitB) {
    ZelReal lower = limitA < limitB ? limitA : limitB;
    ZelReal upper = limitA < limitB ? limitB : limitA;
    if (!(value >= lower))
        value = lower;
    if (value > upper)
        value = upper;
    return value;
}
