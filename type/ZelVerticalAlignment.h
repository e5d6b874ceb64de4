// ZelVerticalAlignment: how text or a shape is aligned vertically.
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

typedef int32_t ZelVerticalAlignment;

enum {
    ZelVerticalAlignment_Top = 0,
    ZelVerticalAlignment_Center = 1,
    ZelVerticalAlignment_Bottom = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelVerticalAlignment_Top.
ZelVerticalAlignment ZelVerticalAlignment_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "top".
json_object *ZelVerticalAlignment_getJson(ZelVerticalAlignment value);
/// The value's label; a value outside the enumeration gives "Top".
char *ZelVerticalAlignment_getSummary(ZelVerticalAlignment value);
ZelVerticalAlignment ZelVerticalAlignment_makeFromString(const char *text);
char *ZelVerticalAlignment_getString(ZelVerticalAlignment value);
/// A new list of every value, in declaration order.
ZelList_ZelVerticalAlignment ZelVerticalAlignment_getAllowedValues(void);
void ZelVerticalAlignment_retain(ZelVerticalAlignment value);
void ZelVerticalAlignment_release(ZelVerticalAlignment value);
bool ZelVerticalAlignment_areEqual(ZelVerticalAlignment a, ZelVerticalAlignment b);
/// a < b as unsigned integers.
bool ZelVerticalAlignment_isLessThan(ZelVerticalAlignment a, ZelVerticalAlignment b);

extern const char *ZelVerticalAlignment__moduleDetails;

#ifdef __cplusplus
}
#endif
