// Node class zel.image.resize: resizes an image by a sizing mode. Instance data: a record holding a retained
// ZelImageResize.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelInteger.h"
#include "type/ZelSizingMode.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_resize__moduleDetails;

void *zel_image_resize__nodeInstanceInit(void);
/// NULL image gives NULL; the image itself when it already has that size; else a new unretained image. Sizes are
/// clamped to 1 ... the largest texture side.
void zel_image_resize__nodeInstanceEvent(void **instance, ZelImage image, ZelSizingMode sizingMode, ZelInteger width,
                                         ZelInteger height, ZelImage *resizedImage);
void zel_image_resize__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
