// ZelTextCase: how the case of a text is changed.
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

typedef int32_t ZelTextCase;

enum {
    ZelTextCase_LowercaseAll = 0,
    ZelTextCase_UppercaseAll = 1,
    ZelTextCase_UppercaseFirstLetterWord = 2,
    ZelTextCase_UppercaseFirstLetterSentence = 3,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives
/// ZelTextCase_UppercaseFirstLetterSentence.
ZelTextCase ZelTextCase_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "sentence".
json_object *ZelTextCase_getJson(ZelTextCase value);
/// The value's label; a value outside the enumeration gives "Uppercase first letter of each sentence".
char *ZelTextCase_getSummary(ZelTextCase value);
ZelTextCase ZelTextCase_makeFromString(const char *text);
char *ZelTextCase_getString(ZelTextCase value);
/// A new list of every value, in declaration order.
ZelList_ZelTextCase ZelTextCase_getAllowedValues(void);
void ZelTextCase_retain(ZelTextCase value);
void ZelTextCase_release(ZelTextCase value);

extern const char *ZelTextCase__moduleDetails;

#ifdef __cplusplus
}
#endif
