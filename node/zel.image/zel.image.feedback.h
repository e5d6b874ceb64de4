// Node class zel.image.feedback: composites the incoming image with its own previous output (kept by the
// instance), drawn with a transform, an opacity and a blend mode. Instance data: a record holding a retained scene
// renderer and the retained previous output.
#pragma once

#include "type/ZelBlendMode.h"
#include "type/ZelBoolean.h"
#include "type/ZelImage.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelInteger.h"
#include "type/ZelReal.h"
#include "type/ZelTransform2d.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_feedback__moduleDetails;

void *zel_image_feedback__nodeInstanceInit(void);
/// NULL without an image and without a previous output; otherwise a new unretained image of the blend. A width or
/// height of 0 takes the image's (or the previous output's) size.
void zel_image_feedback__nodeInstanceEvent(void **instance, ZelImage image, ZelTransform2d imageTransform,
                                           ZelTransform2d feedbackTransform, ZelReal feedbackOpacity,
                                           ZelBlendMode feedbackBlendMode, ZelBoolean pixelAligned,
                                           ZelBoolean imageInForeground, ZelInteger width, ZelInteger height,
                                           ZelImageColorDepth colorDepth, ZelImage *feedbackImage);
void zel_image_feedback__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
