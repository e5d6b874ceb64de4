// Node class zel.image.frost: frosts an image with animated noise. Instance data: a record holding the retained
// frosted-glass shader, and one for each small count of levels and iterations met, written without loops.
#pragma once

#include "type/ZelColor.h"
#include "type/ZelImage.h"
#include "type/ZelInteger.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_frost__moduleDetails;

void *zel_image_frost__nodeInstanceInit(void);
/// NULL image gives NULL; otherwise a new unretained image of the input's size and colour depth.
void zel_image_frost__nodeInstanceEvent(void **instance, ZelImage image, ZelColor color, ZelReal brightness,
                                        ZelPoint2d noiseCenter, ZelReal noiseTime, ZelReal noiseAmount,
                                        ZelReal noiseScale, ZelReal chromaticAberration, ZelInteger levels,
                                        ZelReal roughness, ZelReal spacing, ZelInteger iterations,
                                        ZelImage *frostedImage);
void zel_image_frost__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
