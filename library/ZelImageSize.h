// Pixel sizes that come from ports (any 64-bit integer) made safe for the GL pools: a side below 1 pixel stands for no
// image at all, and a larger side is cut to the largest texture side the GL can hold (and the pools' 16-bit sizes).
// Threads: any; the limit is read from the shared GL context once.
#pragma once

#include "type/ZelInteger.h"

#ifdef __cplusplus
extern "C" {
#endif

/// The largest texture side, in pixels (at most 65535).
unsigned long ZelImageSize_getMaximum(void);
/// `pixels` cut to ZelImageSize_getMaximum(); 0 when it is below 1, which callers answer with no image.
unsigned long ZelImageSize_clamp(ZelInteger pixels);

#ifdef __cplusplus
}
#endif
