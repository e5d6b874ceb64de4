// ZelSizingMode: how an image is resized when its dimensions are not scaled evenly.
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

typedef int32_t ZelSizingMode;

enum {
    ZelSizingMode_Stretch = 0,
    ZelSizingMode_Fit = 1,
    ZelSizingMode_Fill = 2,
    ZelSizingMode_Proportional = 3,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelSizingMode_Stretch.
ZelSizingMode ZelSizingMode_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "stretch".
json_object *ZelSizingMode_getJson(ZelSizingMode value);
/// The value's label; a value outside the enumeration gives "Stretch".
char *ZelSizingMode_getSummary(ZelSizingMode value);
ZelSizingMode ZelSizingMode_makeFromString(const char *text);
char *ZelSizingMode_getString(ZelSizingMode value);
/// A new list of every value, in declaration order.
ZelList_ZelSizingMode ZelSizingMode_getAllowedValues(void);
void ZelSizingMode_retain(ZelSizingMode value);
void ZelSizingMode_release(ZelSizingMode value);

extern const char *ZelSizingMode__moduleDetails;

#ifdef __cplusplus
}
#endif
