// ZelMultisample: how many samples per pixel a renderer takes; the value is the sample count itself.
// The JSON form is a string even for the counts ("2"); a JSON number reads as off.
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

typedef int32_t ZelMultisample;

enum {
    ZelMultisample_Off = 0,
    ZelMultisample_2 = 2,
    ZelMultisample_4 = 4,
    ZelMultisample_8 = 8,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelMultisample_Off.
ZelMultisample ZelMultisample_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "off".
json_object *ZelMultisample_getJson(ZelMultisample value);
/// The value's label; a value outside the enumeration gives "Off".
char *ZelMultisample_getSummary(ZelMultisample value);
ZelMultisample ZelMultisample_makeFromString(const char *text);
char *ZelMultisample_getString(ZelMultisample value);
/// A new list of every value, in declaration order.
ZelList_ZelMultisample ZelMultisample_getAllowedValues(void);
void ZelMultisample_retain(ZelMultisample value);
void ZelMultisample_release(ZelMultisample value);
bool ZelMultisample_areEqual(ZelMultisample a, ZelMultisample b);
/// a < b as unsigned integers.
bool ZelMultisample_isLessThan(ZelMultisample a, ZelMultisample b);

extern const char *ZelMultisample__moduleDetails;

#ifdef __cplusplus
}
#endif
