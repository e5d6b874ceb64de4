// ZelMouseButton: which mouse button an input listener reacts to.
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

typedef int32_t ZelMouseButton;

enum {
    ZelMouseButton_Left = 0,
    ZelMouseButton_Middle = 1,
    ZelMouseButton_Right = 2,
    ZelMouseButton_Any = 3,
};

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelMouseButton__moduleDetails;

/// The button whose JSON string equals the given string; any other JSON gives ZelMouseButton_Left.
ZelMouseButton ZelMouseButton_makeFromJson(json_object *json);
/// The button's JSON string; values outside 0-3 give "".
json_object *ZelMouseButton_getJson(ZelMouseButton value);
/// The button's label; values outside 0-3 give "".
char *ZelMouseButton_getSummary(ZelMouseButton value);
ZelMouseButton ZelMouseButton_makeFromString(const char *text);
char *ZelMouseButton_getString(ZelMouseButton value);
/// A new list: left, middle, right, any.
ZelList_ZelMouseButton ZelMouseButton_getAllowedValues(void);
void ZelMouseButton_retain(ZelMouseButton value);
void ZelMouseButton_release(ZelMouseButton value);

#ifdef __cplusplus
}
#endif
