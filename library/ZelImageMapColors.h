// Colour mapping: recolours an image through a gradient. Each pixel's luminance (of its un-premultiplied colour)
// picks a colour from a list spread evenly from dark to light, and the result is mixed with the input by an amount.
//
// Threads: any thread; each call makes its own shader. GL work runs inside ZelGlContext_perform.
// Ownership: the result is a new unretained image, or the input image itself (see below); inputs stay the caller's.
// The call's shader holds the input while it draws and lets it go at the end; like every holder, the caller keeps its
// own reference to an input across a call.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelReal.h"
#include "type/list/ZelListTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/// The module's metadata text.
extern const char *ZelImageMapColors__moduleDetails;

/// `image` recoloured through `colors` (the first colour for black, the last for white) and mixed with the input
/// by `amount` (0 keeps the input, 1 the mapped colours), times the input's alpha; at the input's size and colour
/// depth. A NULL image or a NULL list returns `image` itself. An empty list maps every pixel to transparent black.
/// NULL for an image that is not a 2D texture (logged) or a failed render.
ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, ZelReal amount);

#ifdef __cplusplus
}
#endif
