#include "node/zel.image/zel.image.render.window2.h"

#include "library/ZelSceneRenderer.h"
#include "library/ZelWindow.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelMesh.h"
#include "type/ZelSceneObject.h"
#include "type/ZelShader.h"
#include "type/ZelTransform.h"
#include "type/ZelWindowProperty.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <cstdlib>

const char *zel_image_render_window2__moduleDetails =
    "{ \"title\" : \"Render Image to Window\", \"keywords\" : [ \"draw\", \"graphics\", \"display\", \"view\", "
    "\"screen\", \"full screen\", \"fullscreen\" ], \"version\" : \"4.0.0\", \"dependencies\" : [ "
    "\"ZelSceneRenderer\", \"ZelWindow\" ], \"node\" : { \"exampleCompositions\" : [ \"ShowImageInWindow.zel\" ] } }";

namespace {

struct RenderWindowContext {
    ZelWindowOpenGl window;     // retained
    ZelSceneRenderer renderer;  // retained; made by the init callback
    bool aspectSetByProperty;
    bool aspectSetFromImage;    // the window's ratio is the image's, set here
    ZelDispatchSemaphore lock;  // guards renderer and quad
    ZelSceneObject quad;        // retained
    bool windowReported;        // the window was told once more since trigger start (see the event)
};

void lock(RenderWindowContext *c) { ZelDispatchSemaphore_wait(c->lock, ZEL_DISPATCH_FOREVER); }
void unlock(RenderWindowContext *c) { ZelDispatchSemaphore_signal(c->lock); }

} // namespace

extern "C" void zel_image_render_window_init(void *userData, float backingScaleFactor) {
    auto *c = static_cast<RenderWindowContext *>(userData);
    c->renderer = ZelSceneRenderer_make(backingScaleFactor);
    ZelRetain(c->renderer);
    c->quad = ZelSceneObject_makeMesh(ZelMesh_makeQuadWithoutNormals(), ZelShader_makeUnlitImageShader(nullptr, 1.0),
                                      ZelTransform_makeIdentity());
    ZelSceneObject_retain(c->quad);
    ZelSceneRenderer_setRootSceneObject(c->renderer, c->quad);
}

extern "C" void zel_image_render_window_updateBacking(void *userData, float backingScaleFactor) {
    auto *c = static_cast<RenderWindowContext *>(userData);
    lock(c);
    ZelRelease(c->renderer);
    c->renderer = ZelSceneRenderer_make(backingScaleFactor);
    ZelRetain(c->renderer);
    ZelSceneRenderer_setRootSceneObject(c->renderer, c->quad);
    unlock(c);
}

extern "C" void zel_image_render_window_resize(void *userData, unsigned int width, unsigned int height) {
    auto *c = static_cast<RenderWindowContext *>(userData);
    lock(c);
    ZelSceneRenderer_regenerateProjectionMatrix(c->renderer, width, height);
    unlock(c);
}

extern "C" ZelIoSurface zel_image_render_window_draw(void *userData) {
    auto *c = static_cast<RenderWindowContext *>(userData);
    lock(c);
    ZelIoSurface surface =
        ZelSceneRenderer_renderToIOSurface(c->renderer, ZelImageColorDepth_8, ZelMultisample_Off, false);
    unlock(c);
    return surface;
}

extern "C" void *zel_image_render_window2__nodeInstanceInit(void) {
    auto *c = static_cast<RenderWindowContext *>(calloc(1, sizeof(RenderWindowContext)));
    if (!c)
        return nullptr;
    c->lock = ZelDispatchSemaphore_create(1);
    c->aspectSetByProperty = false;
    ZelRegisterF(c, free, __FILE__, __LINE__, __func__, "context");
    c->window = ZelWindowOpenGl_make(zel_image_render_window_init, zel_image_render_window_updateBacking,
                                     zel_image_render_window_resize, zel_image_render_window_draw, c);
    ZelRetain(c->window);
    return c;
}

extern "C" void zel_image_render_window2__nodeInstanceTriggerStart(void **instance,
                                                                   void (*updatedWindow)(ZelRenderedLayers)) {
    auto *c = static_cast<RenderWindowContext *>(*instance);
    if (c && c->window) {
        c->windowReported = false;
        ZelWindowOpenGl_enableTriggers(c->window, updatedWindow);
    }
}

extern "C" void zel_image_render_window2__nodeInstanceEvent(void **instance, ZelImage image,
                                                            ZelWindowDescription setWindowDescription,
                                                            bool setWindowDescriptionEvent,
                                                            void (*updatedWindow)(ZelRenderedLayers)) {
    auto *c = static_cast<RenderWindowContext *>(*instance);
    if (!c || !c->window)
        return;
    if (!c->windowReported && updatedWindow) {
        // The window's report at trigger start, and any it made while the composition was paused, may have been
        // discarded; without its size the composition may make no picture for it. Told once more on the first event
        // that runs here, when the composition is surely running (a composition that had it sees no change).
        c->windowReported = true;
        ZelRenderedLayers report = ZelRenderedLayers_makeEmpty();
        ZelRenderedLayers_setWindow(report, ZelWindowReference_make(c->window));
        ZelRetain(report);
        updatedWindow(report);
        ZelRelease(report);
    }
    if (setWindowDescriptionEvent) {
        // Every property is examined: the last size, aspect-ratio or reset property decides.
        ZelList_ZelWindowProperty properties = ZelWindowDescription_getWindowProperties(setWindowDescription);
        ZelRetain(properties);
        uint64_t count = properties ? ZelListGetCount_ZelWindowProperty(properties) : 0;
        bool sizeGiven = false;
        for (uint64_t i = 1; i <= count; ++i) {
            ZelWindowProperty p = ZelListGetValue_ZelWindowProperty(properties, i);
            if (p.type == ZelWindowPropertyType_Size || p.type == ZelWindowPropertyType_AspectRatio)
                c->aspectSetByProperty = true;
            else if (p.type == ZelWindowPropertyType_AspectRatioReset)
                c->aspectSetByProperty = false;
            if (p.type == ZelWindowPropertyType_Size)
                sizeGiven = true;
            else if (p.type == ZelWindowPropertyType_AspectRatio)
                c->aspectSetFromImage = false; // the description's ratio replaces the image's
        }
        // The image's ratio held only until a property decided the window's size: an image that came before the
        // description (a composition started paused) must not keep the window to its ratio afterwards. Queued
        // before the properties, so the window takes the two in this order.
        if (sizeGiven && c->aspectSetFromImage) {
            ZelWindowOpenGl_unlockAspectRatio(c->window);
            c->aspectSetFromImage = false;
        }
        ZelWindowOpenGl_setProperties(c->window, properties);
        ZelRelease(properties);
    }

    lock(c);
    if (c->quad) {
        ZelShader_setUniform_ZelImage(ZelSceneObject_getShader(c->quad), "texture", image);
        if (image && image->pixelsWide && image->pixelsHigh) {
            float w = static_cast<float>(image->pixelsWide), h = static_cast<float>(image->pixelsHigh);
            ZelSceneObject_setScale(c->quad, ZelPoint3d{2, 2 * h / w, 1});
            if (!c->aspectSetByProperty) {
                float s = image->scaleFactor > 0 ? static_cast<float>(image->scaleFactor) : 1;
                ZelWindowOpenGl_setAspectRatio(c->window, static_cast<uint32_t>(w / s), static_cast<uint32_t>(h / s));
                c->aspectSetFromImage = true;
            }
        }
        if (c->renderer)
            ZelSceneRenderer_setRootSceneObject(c->renderer, c->quad);
    }
    unlock(c);
    ZelWindowOpenGl_redraw(c->window);
}

extern "C" void zel_image_render_window2__nodeInstanceTriggerStop(void **instance) {
    auto *c = static_cast<RenderWindowContext *>(*instance);
    if (c && c->window)
        ZelWindowOpenGl_disableTriggers(c->window);
}

extern "C" void zel_image_render_window2__nodeInstanceFini(void **instance) {
    auto *c = static_cast<RenderWindowContext *>(*instance);
    if (!c)
        return;
    ZelRetain(c);
    ZelWindowOpenGl window = c->window;
    // The completion takes the record's lock before freeing what the callbacks use, so a frame or resize still
    // running on the window's threads finishes first and none can start on a freed record.
    ZelWindowOpenGl_close(window, c, [](void *context) {
        auto *record = static_cast<RenderWindowContext *>(context);
        lock(record);
        ZelRelease(record->renderer);
        record->renderer = nullptr;
        ZelSceneObject_release(record->quad);
        record->quad = nullptr;
        ZelDispatchSemaphore lockSemaphore = record->lock;
        record->lock = nullptr;
        ZelDispatchSemaphore_signal(lockSemaphore);
        ZelDispatchSemaphore_release(lockSemaphore);
        ZelRelease(record);
    });
    c->window = nullptr;
    ZelRelease(window);
}
