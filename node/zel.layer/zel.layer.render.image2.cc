/*
 * Renders a list of layers into an image with one retained scene renderer made at init. Each event
 * wraps the layers in a group that becomes the renderer's root. It then sets the projection for
 * the clamped width and height and renders a new image at the requested colour depth and
 * multisampling. Fini releases the renderer.
 */
#include "node/zel.layer/zel.layer.render.image2.h"

#include "library/ZelImageSize.h"
#include "library/ZelSceneRenderer.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelLayer.h"

#include <cstdlib>

const char *zel_layer_render_image2__moduleDetails =
    "{ \"title\" : \"Render Layers to Image\", \"keywords\" : [ \"draw\", \"graphics\", \"2D\", \"convert\" ], "
    "\"version\" : \"2.0.0\", \"dependencies\" : [ \"ZelSceneRenderer\" ], \"node\" : { \"exampleCompositions\" : [ "
    "\"RenderLayersToImage.zel\" ] } }";

namespace {
struct RenderContext {
    ZelSceneRenderer renderer; // retained
};
} // namespace

extern "C" void *zel_layer_render_image2__nodeInstanceInit(void) {
    auto *context = static_cast<RenderContext *>(malloc(sizeof(RenderContext)));
    if (!context)
        return nullptr;
    // A backing scale factor of 1, since no window supplies one.
    context->renderer = ZelSceneRenderer_make(1);
    ZelRetain(context->renderer);
    ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
    return context;
}

extern "C" void zel_layer_render_image2__nodeInstanceEvent(void **instance, ZelList_ZelLayer layers, ZelInteger width,
                                                           ZelInteger height, ZelImageColorDepth colorDepth,
                                                           ZelMultisample multisampling, ZelImage *image) {
    auto *context = static_cast<RenderContext *>(*instance);
    // No side below 1 pixel: a size that isn't known yet (0) gives no image, not a stand-in that the nodes downstream
    // would take for the picture.
    unsigned long w = ZelImageSize_clamp(width), h = ZelImageSize_clamp(height);
    // The context is null when allocation failed at init.
    if (!context || !w || !h) {
        *image = nullptr;
        return;
    }
    // The identity group turns the whole list into the single root object the renderer takes.
    ZelLayer root = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
    ZelSceneRenderer_setRootSceneObject(context->renderer, root);
    // The projection is regenerated on every event because width and height can change between
    // events while the renderer is reused.
    ZelSceneRenderer_regenerateProjectionMatrix(context->renderer, static_cast<unsigned int>(w),
                                                static_cast<unsigned int>(h));
    // Starts null, so if the renderer stores no image the output is null.
    ZelImage rendered = nullptr;
    ZelSceneRenderer_renderToImage(context->renderer, &rendered, colorDepth, multisampling, nullptr, false);
    *image = rendered;
}

extern "C" void zel_layer_render_image2__nodeInstanceFini(void **instance) {
    auto *context = static_cast<RenderContext *>(*instance);
    if (context && context->renderer) {
        ZelRelease(context->renderer);
        context->renderer = nullptr;
    }
}
