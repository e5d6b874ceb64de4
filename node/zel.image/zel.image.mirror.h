// Node class zel.image.mirror: mirrors one half of an image onto the other, horizontally and vertically.
// Instance data: a record holding the retained "Mirror Image Shader".
#pragma once

#include "type/ZelHorizontalReflection.h"
#include "type/ZelImage.h"
#include "type/ZelVerticalReflection.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_mirror__moduleDetails;

void *zel_image_mirror__nodeInstanceInit(void);
/// NULL image gives NULL; otherwise a new unretained image of the input's size and colour depth.
void zel_image_mirror__nodeInstanceEvent(void **instance, ZelImage image, ZelHorizontalReflection horizontalReflection,
                                         ZelVerticalReflection verticalReflection, ZelImage *reflectedImage);
void zel_image_mirror__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
