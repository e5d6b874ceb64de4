// Node class zel.image.color.offset.radial.rgb: scales the red, green and blue channels about the centre by
// different amounts. Instance data: a record holding the retained "Offset Image RGB Colors Shader".
#pragma once

#include "type/ZelImage.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_color_offset_radial_rgb__moduleDetails;

void *zel_image_color_offset_radial_rgb__nodeInstanceInit(void);
/// NULL image gives NULL; otherwise a new unretained image of the input's size and colour depth.
void zel_image_color_offset_radial_rgb__nodeInstanceEvent(void **instance, ZelImage image, ZelReal redOffset,
                                                          ZelReal greenOffset, ZelReal blueOffset,
                                                          ZelImage *offsetImage);
void zel_image_color_offset_radial_rgb__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
