// Node class zel.image.render.window2: opens a graphics window and shows the incoming image in it, filling the
// window's width, and sets the window's aspect ratio to the image's unless a window property fixes the size or
// aspect ratio. Its trigger `updatedWindow` reports the window's rendered layers whenever the window changes.
//
// Threads: the event function runs on the composition's threads; the window's callbacks (init, backing change,
// resize, draw) on the window's threads. A semaphore in the record serialises them over the renderer and the quad.
#pragma once

#include "type/ZelImage.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelWindowDescription.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_image_render_window2__moduleDetails;

void *zel_image_render_window2__nodeInstanceInit(void);
void zel_image_render_window2__nodeInstanceTriggerStart(void **instance,
                                                        void (*updatedWindow)(ZelRenderedLayers renderedLayers));
/// updatedWindow is accepted and not used here: the window fires it.
void zel_image_render_window2__nodeInstanceEvent(void **instance, ZelImage image,
                                                 ZelWindowDescription setWindowDescription,
                                                 bool setWindowDescriptionEvent,
                                                 void (*updatedWindow)(ZelRenderedLayers renderedLayers));
void zel_image_render_window2__nodeInstanceTriggerStop(void **instance);
void zel_image_render_window2__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
