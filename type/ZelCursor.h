// ZelCursor: the mouse cursor that a window shows over its content.
// A plain 32-bit value passed by value; retain and release do nothing (lists call them all the same).
//
// Threads: every function may run on any thread.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef int32_t ZelCursor;

enum {
    ZelCursor_None = 0,
    ZelCursor_Pointer = 1,
    ZelCursor_Crosshair = 2,
    ZelCursor_HandOpen = 3,
    ZelCursor_HandClosed = 4,
    ZelCursor_IBeam = 5,
    ZelCursor_Circle = 6,
};

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelCursor__moduleDetails;

/// A JSON string naming a cursor gives it; any other string ("none" too) and any other JSON give ZelCursor_None.
ZelCursor ZelCursor_makeFromJson(json_object *json);
/// The cursor's JSON string; 0 and values outside 1-6 give "none".
json_object *ZelCursor_getJson(ZelCursor value);
/// The cursor's label; anything but 1-6 gives "No cursor".
char *ZelCursor_getSummary(ZelCursor value);
ZelCursor ZelCursor_makeFromString(const char *text);
char *ZelCursor_getString(ZelCursor value);
/// A new list of the values 0 to 6 in order.
ZelList_ZelCursor ZelCursor_getAllowedValues(void);
/// True for every value but ZelCursor_None.
bool ZelCursor_isPopulated(ZelCursor value);
void ZelCursor_retain(ZelCursor value);
void ZelCursor_release(ZelCursor value);

#ifdef __cplusplus
}
#endif
