#include "node/zel.image/zel.image.feedback.h"

#include "library/ZelImageSize.h"
#include "library/ZelSceneRenderer.h"
#include "node/zel.image/zel.image.texelCentres_internal.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelLayer.h"
#include "type/list/ZelList_ZelLayer.h"

#include <cmath>
#include <cstdlib>

const char *zel_image_feedback__moduleDetails =
    "{ \"title\" : \"Blend Image with Feedback\", \"keywords\" : [ \"combine\", \"mix\", \"fade\", \"merge\", "
    "\"layer\", \"composite\", \"feedback\" ], \"version\" : \"1.1.0\", \"dependencies\" : [ \"ZelLayer\", "
    "\"ZelSceneRenderer\" ], \"node\" : { \"exampleCompositions\" : [ \"Trails.zel\" ] } }";

namespace {

struct FeedbackInstance {
    ZelSceneRenderer renderer; // retained
    ZelImage previous;         // retained, or NULL
};

/// A layer of `image` spanning 2 × its pixel width ÷ W scene units, alone in a new list (retained by the caller).
ZelList_ZelLayer layerList(const char *name, ZelImage image, double W, double opacity) {
    ZelLayer layer = ZelLayer_make(ZelText_make(name), image, false, ZelPoint2d{0, 0}, 0,
                                   2.0 * static_cast<double>(image->pixelsWide) / W, opacity);
    ZelList_ZelLayer list = ZelListCreate_ZelLayer();
    ZelRetain(list);
    ZelListAppendValue_ZelLayer(list, layer);
    return list;
}

ZelImage transparentPixel() { return ZelImage_makeColorImage(1, 1, ZelColor{0, 0, 0, 0}); }

/// Whether a layer of `image` under `transform` lays each of its texels on one pixel of a W × H target: the image
/// has the target's size and is moved only by whole pixels (2 ÷ W scene units each, on both axes).
bool coversTexelForPixel(ZelImage image, ZelTransform2d transform, unsigned long W, unsigned long H) {
    auto wholePixels = [W](double units) {
        double pixels = units * static_cast<double>(W) / 2;
        return std::fabs(pixels - std::round(pixels)) < 1e-3;
    };
    return image->pixelsWide == W && image->pixelsHigh == H && transform.rotation == 0 && transform.scale.x == 1 &&
           transform.scale.y == 1 && wholePixels(transform.translation.x) && wholePixels(transform.translation.y);
}

} // namespace

extern "C" void *zel_image_feedback__nodeInstanceInit(void) {
    auto *instance = static_cast<FeedbackInstance *>(calloc(1, sizeof(FeedbackInstance)));
    if (!instance)
        return nullptr;
    instance->renderer = ZelSceneRenderer_make(1);
    ZelRetain(instance->renderer);
    ZelRegisterF(instance, free, __FILE__, __LINE__, __func__, "instance");
    return instance;
}

extern "C" void zel_image_feedback__nodeInstanceEvent(void **cell, ZelImage image, ZelTransform2d imageTransform,
                                                      ZelTransform2d feedbackTransform, ZelReal feedbackOpacity,
                                                      ZelBlendMode feedbackBlendMode, ZelBoolean pixelAligned,
                                                      ZelBoolean imageInForeground, ZelInteger width,
                                                      ZelInteger height, ZelImageColorDepth colorDepth,
                                                      ZelImage *feedbackImage) {
    auto *instance = static_cast<FeedbackInstance *>(*cell);
    if (!instance || (!image && !instance->previous)) {
        *feedbackImage = nullptr;
        return;
    }
    ZelImage sizeSource = image ? image : instance->previous;
    unsigned long W = width != 0 ? ZelImageSize_clamp(width) : sizeSource->pixelsWide;
    unsigned long H = height != 0 ? ZelImageSize_clamp(height) : sizeSource->pixelsHigh;
    if (!W || !H) {
        // A negative size gives no image, as a renderer that makes none does: nothing is kept either.
        *feedbackImage = nullptr;
        ZelRelease(instance->previous);
        instance->previous = nullptr;
        return;
    }

    ZelImage newImage = image ? image : transparentPixel();
    ZelList_ZelLayer newList = layerList("New Image", newImage, static_cast<double>(W), 1);

    ZelImage previous = instance->previous ? instance->previous : transparentPixel();
    double opacity = 1 - std::pow(1 - feedbackOpacity, 3);
    ZelList_ZelLayer feedbackList = layerList("Feedback Image", previous, static_cast<double>(W), opacity);
    ZelSceneObject_setBlendMode(ZelListGetValue_ZelLayer(feedbackList, 1), feedbackBlendMode);

    ZelTransform2d feedback = feedbackTransform;
    if (pixelAligned) {
        float grid = static_cast<float>(2.0 / static_cast<double>(W));
        feedback = ZelTransform2d_make(
            ZelPoint2d_snap(feedbackTransform.translation, ZelPoint2d{0, 0}, ZelPoint2d{grid, grid}),
            ZelReal_snap(feedbackTransform.rotation, 0, 1.5707963267948966), ZelPoint2d{1, 1});
    }

    ZelList_ZelLayer both = ZelListCreate_ZelLayer();
    ZelRetain(both);
    ZelLayer feedbackGroup = ZelLayer_makeGroup(feedbackList, feedback);
    ZelLayer imageGroup = ZelLayer_makeGroup(newList, imageTransform);
    // Later items are drawn in front.
    ZelListAppendValue_ZelLayer(both, imageInForeground ? feedbackGroup : imageGroup);
    ZelListAppendValue_ZelLayer(both, imageInForeground ? imageGroup : feedbackGroup);
    ZelLayer root = ZelLayer_makeGroup(both, ZelTransform2d_makeIdentity());

    ZelSceneRenderer_setRootSceneObject(instance->renderer, root);
    ZelSceneRenderer_regenerateProjectionMatrix(instance->renderer, static_cast<unsigned int>(W),
                                                static_cast<unsigned int>(H));
    ZelImage rendered = nullptr;
    // A layer laid texel for pixel reads its texels at their centres (the usual case: the previous frame under a
    // pixel-aligned feedback transform, the new image untransformed).
    ZelImage texelForPixel[] = {coversTexelForPixel(newImage, imageTransform, W, H) ? newImage : nullptr,
                                coversTexelForPixel(previous, feedback, W, H) ? previous : nullptr};
    ZelImage_drawSampledAtTexelCentres(texelForPixel, [&] {
        ZelSceneRenderer_renderToImage(instance->renderer, &rendered, colorDepth, ZelMultisample_Off, nullptr, false);
    });
    // The renderer keeps the tree until the next one; the images drawn stay alive through it.
    *feedbackImage = rendered;

    ZelRetain(rendered);
    ZelRelease(instance->previous);
    instance->previous = rendered;

    ZelRelease(newList);
    ZelRelease(feedbackList);
    ZelRelease(both);
}

extern "C" void zel_image_feedback__nodeInstanceFini(void **cell) {
    auto *instance = static_cast<FeedbackInstance *>(*cell);
    if (!instance)
        return;
    ZelRelease(instance->renderer);
    instance->renderer = nullptr;
    ZelRelease(instance->previous);
    instance->previous = nullptr;
}
