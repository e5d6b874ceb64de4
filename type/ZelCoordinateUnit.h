// ZelCoordinateUnit: the unit a coordinate is given in: points, pixels, or the scene's own units.
// A plain 32-bit value passed by value; retain and release do nothing.
//
// Threads: every function may run on any thread.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef int32_t ZelCoordinateUnit;

enum {
    ZelCoordinateUnit_Points = 0,
    ZelCoordinateUnit_Pixels = 1,
    ZelCoordinateUnit_Zel = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelCoordinateUnit_Points.
ZelCoordinateUnit ZelCoordinateUnit_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "points".
json_object *ZelCoordinateUnit_getJson(ZelCoordinateUnit value);
/// The value's label; a value outside the enumeration gives "Points".
char *ZelCoordinateUnit_getSummary(ZelCoordinateUnit value);
ZelCoordinateUnit ZelCoordinateUnit_makeFromString(const char *text);
char *ZelCoordinateUnit_getString(ZelCoordinateUnit value);
/// A new list of every value, in declaration order.
ZelList_ZelCoordinateUnit ZelCoordinateUnit_getAllowedValues(void);
void ZelCoordinateUnit_retain(ZelCoordinateUnit value);
void ZelCoordinateUnit_release(ZelCoordinateUnit value);
bool ZelCoordinateUnit_areEqual(ZelCoordinateUnit a, ZelCoordinateUnit b);
/// a < b as unsigned integers.
bool ZelCoordinateUnit_isLessThan(ZelCoordinateUnit a, ZelCoordinateUnit b);

extern const char *ZelCoordinateUnit__moduleDetails;

#ifdef __cplusplus
}
#endif
