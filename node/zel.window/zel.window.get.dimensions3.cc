/*
 * Reports a window's corners, width, height and aspect ratio in a chosen unit. Each event folds
 * the incoming layers into a retained copy kept in the instance record, then reads the rendering
 * size, the backing scale and the window from that copy. All five outputs go out only when the
 * layers changed, the unit differs from the last output, or the window moved. Fini releases the
 * retained layers, and the record itself is registered with free.
 */
#include "node/zel.window/zel.window.get.dimensions3.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelWindowReference.h"

#include <cstdlib>

const char *zel_window_get_dimensions3__moduleDetails =
    "{ \"title\" : \"Get Window Dimensions\", \"keywords\" : [ \"info\", \"position\", \"location\", \"origin\", "
    "\"frame\", \"bounds\", \"size\", ], \"version\" : \"3.0.0\", \"node\" : { \"exampleCompositions\" : [ "
    "\"ShowWindowDimensions.zel\" ], }, }";

namespace {

struct DimensionsContext {
    ZelRenderedLayers renderedLayers; // retained
    ZelCoordinateUnit unit;
    ZelPoint2d position;
};

} // namespace

extern "C" void *zel_window_get_dimensions3__nodeInstanceInit(void) {
    // malloc leaves the record uninitialised, so each field is set before the record is registered
    // and used.
    auto *context = static_cast<DimensionsContext *>(malloc(sizeof(DimensionsContext)));
    if (!context)
        return nullptr;
    context->renderedLayers = ZelRenderedLayers_makeEmpty();
    ZelRetain(context->renderedLayers);
    context->unit = ZelCoordinateUnit_Points;
    context->position = ZelPoint2d{0, 0};
    ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
    return context;
}

extern "C" void zel_window_get_dimensions3__nodeInstanceEvent(
    void **instance, ZelRenderedLayers window, bool, ZelCoordinateUnit unit, bool, ZelPoint2d *topLeft,
    bool *topLeftEvent, ZelPoint2d *bottomRight, bool *bottomRightEvent, ZelReal *width, bool *widthEvent,
    ZelReal *height, bool *heightEvent, ZelReal *aspectRatio, bool *aspectRatioEvent) {
    auto *context = static_cast<DimensionsContext *>(*instance);
    if (!context)
        return;
    bool changed = false;
    ZelRenderedLayers_update(context->renderedLayers, window, &changed);
    uint64_t W = 0, H = 0;
    float s = 1;
    ZelWindowReference reference = nullptr;
    // Height and scale are divisors below, so a zero in either, or a size or window that can't be
    // read, ends the event without output and leaves the stored unit and position as they were.
    if (!ZelRenderedLayers_getRenderingDimensions(context->renderedLayers, &W, &H, &s) ||
        !ZelRenderedLayers_getWindow(context->renderedLayers, &reference) || H == 0 || s == 0)
        return;
    ZelPoint2d position = ZelWindowReference_getPosition(reference);
    if (!changed && unit == context->unit && ZelPoint2d_areEqual(position, context->position))
        return;
    *aspectRatio = static_cast<double>(W) / static_cast<double>(H);
    switch (unit) {
    // Example: W = 2000, H = 1000, s = 2 and position (10, 20) give topLeft (20, 40) and
    // bottomRight (2020, 1040).
    case ZelCoordinateUnit_Pixels:
        *width = static_cast<double>(W);
        *height = static_cast<double>(H);
        *topLeft = ZelPoint2d{position.x * s, position.y * s};
        *bottomRight = ZelPoint2d{topLeft->x + static_cast<float>(W), topLeft->y + static_cast<float>(H)};
        break;
    // Scene units are always 2 wide with y centred on 0: the 2000×1000 example has aspect ratio 2,
    // height 1 and corners (-1, 0.5) and (1, -0.5).
    case ZelCoordinateUnit_Zel:
        *width = 2;
        *height = 2 / *aspectRatio;
        *topLeft = ZelPoint2d{-1, static_cast<float>(*height / 2)};
        *bottomRight = ZelPoint2d{1, static_cast<float>(-*height / 2)};
        break;
    // Every unit other than Pixels and Zel lands here; the same example gives 1000×500, from (10,
    // 20) to (1010, 520).
    default: // points
        *width = static_cast<float>(static_cast<float>(W) / s);
        *height = static_cast<float>(static_cast<float>(H) / s);
        *topLeft = position;
        *bottomRight = ZelPoint2d{position.x + static_cast<float>(*width), position.y + static_cast<float>(*height)};
        break;
    }
    *topLeftEvent = *bottomRightEvent = *widthEvent = *heightEvent = *aspectRatioEvent = true;
    // These are stored only after a full output, so a skipped event is compared again against the
    // last values that were sent.
    context->unit = unit;
    context->position = position;
}

extern "C" void zel_window_get_dimensions3__nodeInstanceFini(void **instance) {
    auto *context = static_cast<DimensionsContext *>(*instance);
    // Clearing the pointer makes a second fini release nothing.
    if (context && context->renderedLayers) {
        ZelRelease(context->renderedLayers);
        context->renderedLayers = nullptr;
    }
}
