// ZelWave: the shape of a periodic wave.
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

typedef int32_t ZelWave;

enum {
    ZelWave_Sine = 0,
    ZelWave_Triangle = 1,
    ZelWave_Sawtooth = 2,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelWave_Sine.
ZelWave ZelWave_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "".
json_object *ZelWave_getJson(ZelWave value);
/// The value's label; a value outside the enumeration gives "".
char *ZelWave_getSummary(ZelWave value);
ZelWave ZelWave_makeFromString(const char *text);
char *ZelWave_getString(ZelWave value);
/// A new list of every value, in declaration order.
ZelList_ZelWave ZelWave_getAllowedValues(void);
void ZelWave_retain(ZelWave value);
void ZelWave_release(ZelWave value);

extern const char *ZelWave__moduleDetails;

#ifdef __cplusplus
}
#endif
