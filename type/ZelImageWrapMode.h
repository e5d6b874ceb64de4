// ZelImageWrapMode: how a texture is sampled outside its edges.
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

typedef int32_t ZelImageWrapMode;

enum {
    ZelImageWrapMode_None = 0,   ///< GL_CLAMP_TO_BORDER: transparent outside
    ZelImageWrapMode_Clamp = 1,  ///< GL_CLAMP_TO_EDGE
    ZelImageWrapMode_Repeat = 2, ///< GL_REPEAT
    ZelImageWrapMode_Mirror = 3, ///< GL_MIRRORED_REPEAT
};

#ifdef __cplusplus
extern "C" {
#endif

/// "none", "clamp", "repeat" or "mirror" (exactly); anything else gives ZelImageWrapMode_None.
ZelImageWrapMode ZelImageWrapMode_makeFromJson(json_object *json);
/// The value's JSON string; a value outside the enumeration gives the empty string.
json_object *ZelImageWrapMode_getJson(ZelImageWrapMode value);
/// "None", "Clamp Edge", "Repeat" or "Mirror Repeat"; a value outside the enumeration gives "".
char *ZelImageWrapMode_getSummary(ZelImageWrapMode value);
ZelImageWrapMode ZelImageWrapMode_makeFromString(const char *text);
char *ZelImageWrapMode_getString(ZelImageWrapMode value);
/// A new list of the four modes, in declaration order.
ZelList_ZelImageWrapMode ZelImageWrapMode_getAllowedValues(void);
void ZelImageWrapMode_retain(ZelImageWrapMode value);
void ZelImageWrapMode_release(ZelImageWrapMode value);

extern const char *ZelImageWrapMode__moduleDetails;

#ifdef __cplusplus
}
#endif
