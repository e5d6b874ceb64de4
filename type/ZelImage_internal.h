// What the image module shares with its tests and nothing else: how an upload lays out the rows of a CPU buffer.
#pragma once

#include <stdbool.h>

/// How the rows of a CPU buffer reach GL. A stride that the unpack alignment describes exactly uses it; one that is
/// a whole number of pixels uses GL_UNPACK_ROW_LENGTH; any other stride (padding that is not a whole pixel and not
/// the alignment's rounding) is repacked into tight rows before the upload, so that no stride shears the picture.
typedef struct {
    bool valid;    ///< false when the stride is shorter than a row
    int alignment; ///< GL_UNPACK_ALIGNMENT: 1, 2, 4 or 8
    int rowLength; ///< GL_UNPACK_ROW_LENGTH in pixels, 0 for none
    bool repack;   ///< rows are copied into a tight buffer first
} ZelImageRowLayout;

#ifdef __cplusplus
extern "C" {
#endif

/// The layout of rows of `bytesPerRow` bytes (0: tightly packed) holding `pixelsWide` pixels of `bytesPerPixel`.
ZelImageRowLayout ZelImage_getRowLayout(unsigned long bytesPerPixel, unsigned long pixelsWide,
                                        unsigned long bytesPerRow);
/// How many CPU buffers the image holds (uploaded or read back); for tests.
unsigned long ZelImage_getCpuBufferCount(void *image);

#ifdef __cplusplus
}
#endif
