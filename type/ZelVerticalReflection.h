// ZelVerticalReflection: which half of an image a vertical mirror keeps.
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

typedef int32_t ZelVerticalReflection;

enum {
    ZelVerticalReflection_None = 0,
    ZelVerticalReflection_Top = 1,
    ZelVerticalReflection_Bottom = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelVerticalReflection_None.
ZelVerticalReflection ZelVerticalReflection_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "".
json_object *ZelVerticalReflection_getJson(ZelVerticalReflection value);
/// The value's label; a value outside the enumeration gives "".
char *ZelVerticalReflection_getSummary(ZelVerticalReflection value);
ZelVerticalReflection ZelVerticalReflection_makeFromString(const char *text);
char *ZelVerticalReflection_getString(ZelVerticalReflection value);
/// A new list of every value, in declaration order.
ZelList_ZelVerticalReflection ZelVerticalReflection_getAllowedValues(void);
void ZelVerticalReflection_retain(ZelVerticalReflection value);
void ZelVerticalReflection_release(ZelVerticalReflection value);

extern const char *ZelVerticalReflection__moduleDetails;

#ifdef __cplusplus
}
#endif
