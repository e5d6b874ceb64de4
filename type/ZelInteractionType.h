// ZelInteractionType: what the latest sample of a pointer's interaction found (a move, a press, a click, a drag ...).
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

typedef int32_t ZelInteractionType;

enum {
    ZelInteractionType_None = 0,
    ZelInteractionType_Move = 1,
    ZelInteractionType_Press = 2,
    ZelInteractionType_Release = 3,
    ZelInteractionType_Click = 4,
    ZelInteractionType_DragStart = 5,
    ZelInteractionType_Drag = 6,
    ZelInteractionType_DragFinish = 7,
    ZelInteractionType_Canceled = 8,
};

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelInteractionType__moduleDetails;

/// The value whose JSON string equals the given string exactly (case included); anything else gives none.
ZelInteractionType ZelInteractionType_makeFromJson(json_object *json);
/// The value's JSON string; values outside 0-8 give "none".
json_object *ZelInteractionType_getJson(ZelInteractionType value);
/// The value's label; values outside 0-8 give "".
char *ZelInteractionType_getSummary(ZelInteractionType value);
ZelInteractionType ZelInteractionType_makeFromString(const char *text);
char *ZelInteractionType_getString(ZelInteractionType value);
/// A new list of the values 0 to 8 in order.
ZelList_ZelInteractionType ZelInteractionType_getAllowedValues(void);
bool ZelInteractionType_areEqual(ZelInteractionType a, ZelInteractionType b);
void ZelInteractionType_retain(ZelInteractionType value);
void ZelInteractionType_release(ZelInteractionType value);

#ifdef __cplusplus
}
#endif
