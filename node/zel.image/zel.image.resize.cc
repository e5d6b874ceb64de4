/*
 * Resizes an image with a ZelImageResize made once at init and reused by every event. Each event
 * clamps the requested sides, gives null for a missing input or a zero side, and passes the input
 * through when its size already matches. Otherwise it returns what the resizer produces for the
 * sizing mode.
 */
#include "node/zel.image/zel.image.resize.h"

#include "library/ZelImageResize.h"
#include "library/ZelImageSize.h"
#include "platform/heap/ZelHeap.h"

#include <cstdlib>

const char *zel_image_resize__moduleDetails =
    "{ \"title\" : \"Resize Image\", \"keywords\" : [ \"size\", \"scale\", \"stretch\", \"fill\", \"tile\", "
    "\"shrink\", \"blow up\", \"enlarge\", \"magnify\" ], \"version\" : \"1.1.3\", \"node\" : { "
    "\"exampleCompositions\" : [ \"ResizeImage.zel\" ] }, \"dependencies\" : [ \"ZelImageResize\" ] }";

namespace {
struct ResizeInstance {
    ZelImageResize resize;
};
} // namespace

extern "C" void *zel_image_resize__nodeInstanceInit(void) {
    auto *instance = static_cast<ResizeInstance *>(malloc(sizeof(ResizeInstance)));
    if (!instance)
        return nullptr;
    instance->resize = ZelImageResize_make();
    ZelRetain(instance->resize);
    // Registered with free as its deallocator, so the heap owns the record's memory; fini only
    // drops the resizer.
    ZelRegisterF(instance, free, __FILE__, __LINE__, __func__, "instance");
    return instance;
}

extern "C" void zel_image_resize__nodeInstanceEvent(void **instance, ZelImage image, ZelSizingMode sizingMode,
                                                    ZelInteger width, ZelInteger height, ZelImage *resizedImage) {
    auto *record = static_cast<ResizeInstance *>(*instance);
    // A side below 1 pixel (a window that hasn't told its size yet) gives no image, in every sizing mode.
    unsigned long w = ZelImageSize_clamp(width), h = ZelImageSize_clamp(height);
    // The record is null when allocation failed at init.
    if (!image || !record || !w || !h) {
        *resizedImage = nullptr;
        return;
    }
    // The size match is checked before the sizing mode is looked at, so no render runs. A 640×480
    // input asked for 640×480 comes back as the same image in every mode.
    if (w == image->pixelsWide && h == image->pixelsHigh) {
        *resizedImage = image;
        return;
    }
    *resizedImage = ZelImageResize_resize(image, record->resize, sizingMode, w, h);
}

// The record stays allocated here; only the retained resizer is released and cleared.
extern "C" void zel_image_resize__nodeInstanceFini(void **instance) {
    auto *record = static_cast<ResizeInstance *>(*instance);
    if (record && record->resize) {
        ZelRelease(record->resize);
        record->resize = nullptr;
    }
}
