// ZelModifierKey: one modifier key (not a set) that an input listener reacts to, and the test of a platform event's
// modifier flags against it.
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

typedef int32_t ZelModifierKey;

enum {
    ZelModifierKey_None = 0,
    ZelModifierKey_Shift = 2,
    ZelModifierKey_Control = 4,
    ZelModifierKey_Option = 8,
    ZelModifierKey_Command = 16,
    ZelModifierKey_Any = 0xFFFF,
};

/// The bits of a platform modifier-flag word that the keys stand for. The window layer translates X11 key states
/// into this layout (Shift, Control, Mod1 as option, Mod4 as command).
enum {
    ZelModifierKey_ShiftFlag = 0x20000,
    ZelModifierKey_ControlFlag = 0x40000,
    ZelModifierKey_OptionFlag = 0x80000,
    ZelModifierKey_CommandFlag = 0x100000,
};

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelModifierKey__moduleDetails;

/// The key whose JSON string equals the given string; any other JSON gives ZelModifierKey_Any.
ZelModifierKey ZelModifierKey_makeFromJson(json_object *json);
/// The key's JSON string; values outside the table give "".
json_object *ZelModifierKey_getJson(ZelModifierKey value);
/// The key's label; values outside the table give "".
char *ZelModifierKey_getSummary(ZelModifierKey value);
ZelModifierKey ZelModifierKey_makeFromString(const char *text);
char *ZelModifierKey_getString(ZelModifierKey value);
/// A new list: any, command, option, control, shift, none.
ZelList_ZelModifierKey ZelModifierKey_getAllowedValues(void);
void ZelModifierKey_retain(ZelModifierKey value);
void ZelModifierKey_release(ZelModifierKey value);
/// none: no one of the four keys is held; a key: its bit is set, whatever else is; any: always; other values: never.
bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey key);

#ifdef __cplusplus
}
#endif
