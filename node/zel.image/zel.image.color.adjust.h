// Node class zel.image.color.adjust: adjusts exposure, hue, saturation, vibrance, tint, temperature, contrast,
// brightness and gamma. Instance data: a record holding the retained "Adjust Image Colors" shader.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_color_adjust__moduleDetails;

void *zel_image_color_adjust__nodeInstanceInit(void);
/// NULL image gives NULL; otherwise a new unretained image of the input's size and colour depth. hueShift in degrees.
void zel_image_color_adjust__nodeInstanceEvent(void **instance, ZelImage image, ZelReal saturation, ZelReal vibrance,
                                               ZelReal hueShift, ZelReal temperature, ZelReal tint, ZelReal contrast,
                                               ZelReal brightness, ZelReal exposure, ZelReal gamma,
                                               ZelImage *adjustedImage);
void zel_image_color_adjust__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
