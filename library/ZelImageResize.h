// ZelImageResize: scales an image to a requested pixel size on the GPU under one of the sizing modes (stretch, fit,
// fill, proportional). One object holds the two shaders that do it (for 2D and for rectangle textures); a user makes
// one and reuses it for every frame.
//
// Threads: any thread, but one object serves one user at a time: the scale and offset live in the object's shaders
// between setting them and drawing. All GL work runs inside ZelGlContext_perform (through the image renderer).
// Ownership: ZelImageResize_make returns the object registered with the heap and unretained (ZelRetain/ZelRelease;
// ZelImageResize_free is its destructor). Resized images are returned unretained; the input stays the caller's.
// The object's shaders keep a reference to the last image resized until their next use or the object's end; like
// every holder, the caller keeps its own reference to an input across a call.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelSizingMode.h"

#include <stdbool.h>

/// The opaque resize object.
typedef void *ZelImageResize;

#ifdef __cplusplus
extern "C" {
#endif

/// The module's metadata text.
extern const char *ZelImageResize__moduleDetails;

/// A new resize object holding its two shaders, unretained.
ZelImageResize ZelImageResize_make(void);
/// The heap's destructor: releases both shaders and frees the record.
void ZelImageResize_free(void *resize);
/// `image` scaled to `pixelsWide` × `pixelsHigh` by `sizingMode` (0 stretch, 1 fit, 2 fill, 3 proportional; any
/// other value stretches): a new unretained image at the input's colour depth. Fit leaves transparent bars where
/// the image does not reach; fill crops the overflow equally on both sides; proportional shrinks the image to fit
/// inside the size keeping its aspect ratio and never enlarges it (the output then has that size, each side at
/// least 1). When the output would have the input's own size a 2D image is returned itself, since nothing would
/// change. NULL for a NULL image or resize object, a zero side (other than in proportional mode), a texture target
/// other than 2D or rectangle (logged), or a failed render.
ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resize, ZelSizingMode sizingMode,
                               unsigned long pixelsWide, unsigned long pixelsHigh);

#ifdef __cplusplus
}
#endif
