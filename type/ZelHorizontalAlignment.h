// ZelHorizontalAlignment: how text or a shape is aligned horizontally.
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

typedef int32_t ZelHorizontalAlignment;

enum {
    ZelHorizontalAlignment_Left = 0,
    ZelHorizontalAlignment_Center = 1,
    ZelHorizontalAlignment_Right = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelHorizontalAlignment_Left.
ZelHorizontalAlignment ZelHorizontalAlignment_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "left".
json_object *ZelHorizontalAlignment_getJson(ZelHorizontalAlignment value);
/// The value's label; a value outside the enumeration gives "Left".
char *ZelHorizontalAlignment_getSummary(ZelHorizontalAlignment value);
ZelHorizontalAlignment ZelHorizontalAlignment_makeFromString(const char *text);
char *ZelHorizontalAlignment_getString(ZelHorizontalAlignment value);
/// A new list of every value, in declaration order.
ZelList_ZelHorizontalAlignment ZelHorizontalAlignment_getAllowedValues(void);
void ZelHorizontalAlignment_retain(ZelHorizontalAlignment value);
void ZelHorizontalAlignment_release(ZelHorizontalAlignment value);
bool ZelHorizontalAlignment_areEqual(ZelHorizontalAlignment a, ZelHorizontalAlignment b);
/// a < b as unsigned integers.
bool ZelHorizontalAlignment_isLessThan(ZelHorizontalAlignment a, ZelHorizontalAlignment b);

extern const char *ZelHorizontalAlignment__moduleDetails;

#ifdef __cplusplus
}
#endif
