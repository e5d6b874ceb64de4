// ZelImageColorDepth: the component precision of an image (8, 16 or 32 bits per channel). It also chooses the GL
// internal format of every texture the program makes.
// A plain 32-bit value passed by value; retain and release do nothing.
//
// Threads: every function may run on any thread.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's. Lists returned are new and unretained.
#pragma once

#include <epoxy/gl.h>
#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

typedef int32_t ZelImageColorDepth;

enum {
    ZelImageColorDepth_8 = 0,  ///< unsigned byte components
    ZelImageColorDepth_16 = 1, ///< half-float components
    ZelImageColorDepth_32 = 2, ///< float components
};

#ifdef __cplusplus
extern "C" {
#endif

/// "16bpc" gives ZelImageColorDepth_16, "32bpc" ZelImageColorDepth_32; anything else (other texts, other JSON,
/// NULL) gives ZelImageColorDepth_8.
ZelImageColorDepth ZelImageColorDepth_makeFromJson(json_object *json);
/// A JSON string "8bpc", "16bpc" or "32bpc"; a value outside the enumeration gives the empty string.
json_object *ZelImageColorDepth_getJson(ZelImageColorDepth value);
/// "%d bits per channel" with 8, 16 or 32; a value outside the enumeration gives 0.
char *ZelImageColorDepth_getSummary(ZelImageColorDepth value);
ZelImageColorDepth ZelImageColorDepth_makeFromString(const char *text);
char *ZelImageColorDepth_getString(ZelImageColorDepth value);
/// A new list of the three depths, in declaration order.
ZelList_ZelImageColorDepth ZelImageColorDepth_getAllowedValues(void);
void ZelImageColorDepth_retain(ZelImageColorDepth value);
void ZelImageColorDepth_release(ZelImageColorDepth value);

/// The GL internal format for data of `baseFormat` (GL_RGB, GL_BGR, GL_YCBCR_422_APPLE, GL_RGBA, GL_BGRA,
/// GL_LUMINANCE, GL_LUMINANCE_ALPHA) at the given depth; a depth other than 16 or 32 bits counts as 8. Any other
/// base format is logged and gives GL_RGB.
GLint ZelImageColorDepth_getGlInternalFormat(GLenum baseFormat, ZelImageColorDepth depth);

extern const char *ZelImageColorDepth__moduleDetails;

#ifdef __cplusplus
}
#endif
