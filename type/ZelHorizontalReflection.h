// ZelHorizontalReflection: which half of an image a horizontal mirror keeps.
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

typedef int32_t ZelHorizontalReflection;

enum {
    ZelHorizontalReflection_None = 0,
    ZelHorizontalReflection_Left = 1,
    ZelHorizontalReflection_Right = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelHorizontalReflection_None.
ZelHorizontalReflection ZelHorizontalReflection_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "".
json_object *ZelHorizontalReflection_getJson(ZelHorizontalReflection value);
/// The value's label; a value outside the enumeration gives "".
char *ZelHorizontalReflection_getSummary(ZelHorizontalReflection value);
ZelHorizontalReflection ZelHorizontalReflection_makeFromString(const char *text);
char *ZelHorizontalReflection_getString(ZelHorizontalReflection value);
/// A new list of every value, in declaration order.
ZelList_ZelHorizontalReflection ZelHorizontalReflection_getAllowedValues(void);
void ZelHorizontalReflection_retain(ZelHorizontalReflection value);
void ZelHorizontalReflection_release(ZelHorizontalReflection value);

extern const char *ZelHorizontalReflection__moduleDetails;

#ifdef __cplusplus
}
#endif
