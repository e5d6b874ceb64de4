// The integer type: a signed 64-bit integer, passed by value. Its smallest and largest values stand for minus and
// plus infinity in JSON.
//
// Threads: every function may run on any thread; ZelInteger_random draws from arc4random (thread-safe); the
// ...WithState functions change only the caller's state.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef int64_t ZelInteger;

#ifdef __cplusplus
extern "C" {
#endif

/// NULL gives 0; a JSON integer as it is; a double truncated toward zero (-inf and +inf as the smallest and largest
/// value); anything else the number at the start of its text, truncated. NaN and out-of-range values give the
/// smallest value.
ZelInteger ZelInteger_makeFromJson(json_object *json);
/// A JSON integer; the smallest and largest values as the doubles -inf and +inf.
json_object *ZelInteger_getJson(ZelInteger value);
/// The same text as ZelInteger_getString.
char *ZelInteger_getSummary(ZelInteger value);
ZelInteger ZelInteger_makeFromString(const char *text);
char *ZelInteger_getString(ZelInteger value);
void ZelInteger_retain(ZelInteger value);
void ZelInteger_release(ZelInteger value);
bool ZelInteger_areEqual(ZelInteger a, ZelInteger b);
bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b);
/// minimum <= value <= maximum.
bool ZelInteger_isWithinRange(ZelInteger value, ZelInteger minimum, ZelInteger maximum);
/// The value folded into the closed range between the limits (in either order).
ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger limitA, ZelInteger limitB);
/// The value limited to the closed range between the limits (in either order).
ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger limitA, ZelInteger limitB);
/// Uniform over the closed range between the limits (in either order), any span up to the whole 64-bit range.
ZelInteger ZelInteger_random(ZelInteger limitA, ZelInteger limitB);
/// Seeds a 48-bit jrand48 state from the low 48 bits of `seed`.
void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed);
/// Uniform over the closed range between the limits, drawn from the caller's state; the same seed repeats the
/// same sequence. Any span is accepted.
ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger limitA, ZelInteger limitB);
/// The value of one hexadecimal digit character; other bytes give 0.
ZelInteger ZelInteger_makeFromHexByte(char character);

/// The smallest (largest) element, its 1-based position stored in *outPosition (which may be NULL). An empty or
/// NULL list stores 0 and returns 0.
ZelInteger ZelInteger_minList(ZelList_ZelInteger list, uint64_t *outPosition);
ZelInteger ZelInteger_maxList(ZelList_ZelInteger list, uint64_t *outPosition);
/// The sum divided by the count, truncated toward zero (the sum never overflows); empty gives 0.
ZelInteger ZelInteger_average(ZelList_ZelInteger list);
/// Largest minus smallest is at most the tolerance; fewer than two elements give true.
bool ZelInteger_areEqualListWithinTolerance(ZelList_ZelInteger list, ZelInteger tolerance);

extern const char *ZelInteger__moduleDetails;

#ifdef __cplusplus
}
#endif
