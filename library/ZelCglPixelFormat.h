// ZelCglPixelFormat: names of the GL renderers and pixel-format attributes for diagnostics, and a log of how two
// pixel formats differ. A pixel format here is the EGL config that platform/glcontext hands out under the name
// CGLPixelFormatObj; its attributes are read through their EGL counterparts where one exists, and attributes
// without one read as 0 in both formats.
//
// Threads: any thread.
// Ownership: texts returned are malloc'd and freed by the caller.
#pragma once

#include <stdint.h>

#include "platform/glcontext/ZelGlContext.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelCglPixelFormat__moduleDetails;

/// The renderer's name (looked up by id & 0xFE7F00), or "unknown (0x...)" of the masked id.
char *ZelCglRenderer_getText(int32_t rendererId);
/// The attribute's platform name, or "unknown (<value>)".
char *ZelCglPixelFormat_getAttributeText(int32_t attribute);
/// Logs "CGLPixelFormat differences:" and one line per attribute whose values differ, or "\t(none)".
void ZelCglPixelFormat_logDiff(CGLPixelFormatObj pixelFormatA, CGLPixelFormatObj pixelFormatB);

#ifdef __cplusplus
}
#endif
