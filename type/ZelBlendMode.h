// ZelBlendMode: how a layer's colours combine with the colours beneath it (b the background, f the foreground).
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

typedef int32_t ZelBlendMode;

enum {
    ZelBlendMode_Normal = 0,
    ZelBlendMode_Multiply = 1,
    ZelBlendMode_DarkerComponents = 2,
    ZelBlendMode_DarkerColor = 3,
    ZelBlendMode_LinearBurn = 4,
    ZelBlendMode_ColorBurn = 5,
    ZelBlendMode_Screen = 6,
    ZelBlendMode_LighterComponents = 7,
    ZelBlendMode_LighterColor = 8,
    ZelBlendMode_LinearDodge = 9,
    ZelBlendMode_ColorDodge = 10,
    ZelBlendMode_Overlay = 11,
    ZelBlendMode_SoftLight = 12,
    ZelBlendMode_HardLight = 13,
    ZelBlendMode_VividLight = 14,
    ZelBlendMode_LinearLight = 15,
    ZelBlendMode_PinLight = 16,
    ZelBlendMode_HardMix = 17,
    ZelBlendMode_Difference = 18,
    ZelBlendMode_Exclusion = 19,
    ZelBlendMode_Subtract = 20,
    ZelBlendMode_Divide = 21,
    ZelBlendMode_Hue = 22,
    ZelBlendMode_Saturation = 23,
    ZelBlendMode_Color = 24,
    ZelBlendMode_Luminosity = 25,
    ZelBlendMode_Power = 26,
};

#ifdef __cplusplus
extern "C" {
#endif

/// The value whose JSON text equals the JSON string exactly; anything else gives ZelBlendMode_Normal.
ZelBlendMode ZelBlendMode_makeFromJson(json_object *json);
/// A JSON string of the value's text; a value outside the enumeration gives "".
json_object *ZelBlendMode_getJson(ZelBlendMode value);
/// The value's label; a value outside the enumeration gives "".
char *ZelBlendMode_getSummary(ZelBlendMode value);
ZelBlendMode ZelBlendMode_makeFromString(const char *text);
char *ZelBlendMode_getString(ZelBlendMode value);
/// A new list of every value, in declaration order.
ZelList_ZelBlendMode ZelBlendMode_getAllowedValues(void);
void ZelBlendMode_retain(ZelBlendMode value);
void ZelBlendMode_release(ZelBlendMode value);

extern const char *ZelBlendMode__moduleDetails;

#ifdef __cplusplus
}
#endif
