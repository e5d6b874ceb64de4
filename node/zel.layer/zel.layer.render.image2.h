// Node class zel.layer.render.image2: renders a list of layers into a new image of a given pixel size with a scene
// renderer of its own. Instance data: a record holding the retained renderer.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelInteger.h"
#include "type/ZelMultisample.h"
#include "type/list/ZelListTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_layer_render_image2__moduleDetails;

void *zel_layer_render_image2__nodeInstanceInit(void);
/// A new unretained image, or NULL when the renderer makes none. Sizes are clamped to 1 ... the largest texture
/// side.
void zel_layer_render_image2__nodeInstanceEvent(void **instance, ZelList_ZelLayer layers, ZelInteger width,
                                                ZelInteger height, ZelImageColorDepth colorDepth,
                                                ZelMultisample multisampling, ZelImage *image);
void zel_layer_render_image2__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
