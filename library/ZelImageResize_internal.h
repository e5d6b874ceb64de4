// What the resize module shares with its tests: the geometry of a resize, computed on the CPU.
#pragma once

#include "type/ZelSizingMode.h"

/// The output size and the sampling transform of a resize: uv = (texture coordinate − offset) × scale, and where
/// uv leaves [0, 1] the output is transparent.
typedef struct {
    unsigned long pixelsWide, pixelsHigh;
    float scaleX, scaleY;
    float offsetX, offsetY;
} ZelImageResizeGeometry;

#ifdef __cplusplus
extern "C" {
#endif

/// The geometry of resizing an image of `imageWide` × `imageHigh` to `pixelsWide` × `pixelsHigh` by `sizingMode`.
ZelImageResizeGeometry ZelImageResize_getGeometry(unsigned long imageWide, unsigned long imageHigh,
                                                  ZelSizingMode sizingMode, unsigned long pixelsWide,
                                                  unsigned long pixelsHigh);

#ifdef __cplusplus
}
#endif
