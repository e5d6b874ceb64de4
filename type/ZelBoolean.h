// The boolean type: an unsigned 64-bit word, passed by value; 0 is false, any other word true. Makers produce 0
// and 1; equality compares whole words.
//
// Threads: every function may run on any thread.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef uint64_t ZelBoolean;

#ifdef __cplusplus
extern "C" {
#endif

/// A JSON string starting with n, N, f or F is false; every other value is the JSON value's own truth.
ZelBoolean ZelBoolean_makeFromJson(json_object *json);
json_object *ZelBoolean_getJson(ZelBoolean value);
/// "True" or "False".
char *ZelBoolean_getSummary(ZelBoolean value);
ZelBoolean ZelBoolean_makeFromString(const char *text);
char *ZelBoolean_getString(ZelBoolean value);
void ZelBoolean_retain(ZelBoolean value);
void ZelBoolean_release(ZelBoolean value);
/// The two words are equal.
bool ZelBoolean_areEqual(ZelBoolean a, ZelBoolean b);
/// a is false and b is true.
bool ZelBoolean_isLessThan(ZelBoolean a, ZelBoolean b);
/// A new list of 0 then 1.
ZelList_ZelBoolean ZelBoolean_getAllowedValues(void);

extern const char *ZelBoolean__moduleDetails;

#ifdef __cplusplus
}
#endif
