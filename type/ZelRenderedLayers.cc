// ZelRenderedLayers: the record, its makers and setters, updating from a newer record, JSON, summary and finding
// layers.
#include "type/ZelRenderedLayers.h"

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelInteraction.h"

#include <cstdlib>
#include <string>

extern "C" {
const char *ZelRenderedLayers__moduleDetails =
    "{ \"title\" : \"Rendered Layers\", \"description\" : \"Layers as they were last rendered, with the window they "
    "were shown in and the interactions over them.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelSceneObject\", \"ZelWindowReference\", \"ZelInteraction\", "
    "\"ZelList_ZelInteraction\", \"ZelList_ZelSceneObject\" ] }";
}

namespace {

// Destructor registered by makeEmpty: drops the record's reference on each of its three handles,
// then frees the calloc'd memory.
void destroy(void *pointer) {
    auto *record = static_cast<ZelRenderedLayersRecord *>(pointer);
    ZelRelease(record->rootSceneObject);
    ZelRelease(record->interactions);
    ZelRelease(record->window);
    free(record);
}

// Used by getJson and getSummary, so a root that is not populated is left out of both.
bool isPopulated(ZelSceneObject object) { return ZelSceneObject_isPopulated(object); }

} // namespace

ZelRenderedLayers ZelRenderedLayers_makeEmpty(void) {
    // calloc zeroes the record, so every handle starts NULL and both has- flags false; only the
    // backing scale factor needs setting to 1.
    auto *record = static_cast<ZelRenderedLayersRecord *>(calloc(1, sizeof(ZelRenderedLayersRecord)));
    if (!record) {
        ZEL_LOG("Error: Couldn't allocate a rendered-layers record.");
        return nullptr;
    }
    record->backingScaleFactor = 1;
    // Registers the record with destroy, which releases its three handles and frees it.
    ZelRegisterF(record, destroy, __FILE__, __LINE__, __func__, "renderedLayers");
    return record;
}

ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject rootSceneObject, uint64_t pixelsWide, uint64_t pixelsHigh,
                                         float backingScaleFactor, ZelList_ZelInteraction interactions) {
    // If allocation failed the record is NULL, every setter below returns at once, and NULL is
    // returned.
    ZelRenderedLayers record = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_setRootSceneObject(record, rootSceneObject);
    // Marks the dimensions as set even when both sizes are 0.
    ZelRenderedLayers_setRenderingDimensions(record, pixelsWide, pixelsHigh, backingScaleFactor);
    ZelRenderedLayers_setInteractions(record, interactions);
    return record;
}

ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject rootSceneObject, uint64_t pixelsWide,
                                                   uint64_t pixelsHigh, float backingScaleFactor,
                                                   ZelList_ZelInteraction interactions, ZelWindowReference window) {
    ZelRenderedLayers record =
        ZelRenderedLayers_make(rootSceneObject, pixelsWide, pixelsHigh, backingScaleFactor, interactions);
    // Set last; hasWindow becomes true, which ZelRenderedLayers_update needs before it asks for
    // the content size.
    ZelRenderedLayers_setWindow(record, window);
    return record;
}

void ZelRenderedLayers_setWindow(ZelRenderedLayers renderedLayers, ZelWindowReference window) {
    if (!renderedLayers)
        return;
    // Retain first: the record may hold the only reference to the window it is given again.
    ZelWindowReference_retain(window);
    ZelWindowReference_release(renderedLayers->window);
    renderedLayers->window = window;
    // hasWindow, not a non-NULL handle, is what getWindow, windowChanged, update, getJson and
    // getSummary test, so a NULL window set here still counts as a window.
    renderedLayers->hasWindow = true;
}

void ZelRenderedLayers_setInteractions(ZelRenderedLayers renderedLayers, ZelList_ZelInteraction interactions) {
    if (!renderedLayers)
        return;
    // Retain before release so passing the list the record already holds does not drop its last
    // reference in between; a NULL list clears the field.
    ZelRetain(interactions);
    ZelRelease(renderedLayers->interactions);
    renderedLayers->interactions = interactions;
}

void ZelRenderedLayers_setRootSceneObject(ZelRenderedLayers renderedLayers, ZelSceneObject rootSceneObject) {
    if (!renderedLayers)
        return;
    // Same retain-then-release order as setInteractions.
    ZelRetain(rootSceneObject);
    ZelRelease(renderedLayers->rootSceneObject);
    renderedLayers->rootSceneObject = rootSceneObject;
}

void ZelRenderedLayers_setRenderingDimensions(ZelRenderedLayers renderedLayers, uint64_t pixelsWide,
                                              uint64_t pixelsHigh, float backingScaleFactor) {
    if (!renderedLayers)
        return;
    renderedLayers->pixelsWide = pixelsWide;
    renderedLayers->pixelsHigh = pixelsHigh;
    renderedLayers->backingScaleFactor = backingScaleFactor;
    // Set unconditionally, so zero sizes count as set here, unlike in makeFromJson.
    renderedLayers->hasRenderingDimensions = true;
}

ZelList_ZelInteraction ZelRenderedLayers_getInteractions(ZelRenderedLayers renderedLayers) {
    // No retain: the caller must retain the list to keep it past the record's next update.
    return renderedLayers ? renderedLayers->interactions : nullptr;
}

ZelSceneObject ZelRenderedLayers_getRootSceneObject(ZelRenderedLayers renderedLayers) {
    return renderedLayers ? renderedLayers->rootSceneObject : nullptr;
}

bool ZelRenderedLayers_getRenderingDimensions(ZelRenderedLayers renderedLayers, uint64_t *pixelsWide,
                                              uint64_t *pixelsHigh, float *backingScaleFactor) {
    // Outputs are written only on success, so a caller reading them after false sees whatever it
    // put there.
    if (!renderedLayers || !renderedLayers->hasRenderingDimensions)
        return false;
    if (pixelsWide)
        *pixelsWide = renderedLayers->pixelsWide;
    if (pixelsHigh)
        *pixelsHigh = renderedLayers->pixelsHigh;
    if (backingScaleFactor)
        *backingScaleFactor = renderedLayers->backingScaleFactor;
    return true;
}

bool ZelRenderedLayers_getWindow(ZelRenderedLayers renderedLayers, ZelWindowReference *window) {
    if (!renderedLayers || !renderedLayers->hasWindow)
        return false;
    if (window)
        *window = renderedLayers->window;
    return true;
}

bool ZelRenderedLayers_windowChanged(ZelRenderedLayers renderedLayers, ZelRenderedLayers newerRenderedLayers) {
    if (!newerRenderedLayers || !newerRenderedLayers->hasWindow)
        return false;
    if (!renderedLayers || !renderedLayers->hasWindow)
        return true;
    // Handles are compared by identity. An older record without a window and a newer one with a
    // window give true; a newer record without a window gives false whatever the older holds.
    return renderedLayers->window != newerRenderedLayers->window;
}

void ZelRenderedLayers_update(ZelRenderedLayers renderedLayers, ZelRenderedLayers newerRenderedLayers,
                              bool *renderingDimensionsChanged) {
    // Cleared first so every early return reports no change.
    if (renderingDimensionsChanged)
        *renderingDimensionsChanged = false;
    if (!renderedLayers)
        return;
    if (newerRenderedLayers) {
        // Interactions are always taken, so a newer record without a list clears it; the root and
        // window are kept unless the newer record supplies them.
        ZelRenderedLayers_setInteractions(renderedLayers, newerRenderedLayers->interactions);
        if (newerRenderedLayers->rootSceneObject)
            ZelRenderedLayers_setRootSceneObject(renderedLayers, newerRenderedLayers->rootSceneObject);
        if (newerRenderedLayers->hasWindow)
            ZelRenderedLayers_setWindow(renderedLayers, newerRenderedLayers->window);
    }
    // Without a window there is nothing to measure, and the stored dimensions stay as they are.
    if (!renderedLayers->hasWindow)
        return;

    int64_t pixelsWide = 0, pixelsHigh = 0;
    float backingScaleFactor = 1;
    ZelWindowReference_getContentSize(renderedLayers->window, &pixelsWide, &pixelsHigh, &backingScaleFactor);
    // Dimensions never set, or any difference, count as a change: a record at 800 x 600 @ 2 whose
    // window now reports 1600 x 1200 @ 2 reports true. The sizes arrive signed and are compared
    // after conversion to unsigned.
    bool changed = !renderedLayers->hasRenderingDimensions ||
                   renderedLayers->pixelsWide != static_cast<uint64_t>(pixelsWide) ||
                   renderedLayers->pixelsHigh != static_cast<uint64_t>(pixelsHigh) ||
                   renderedLayers->backingScaleFactor != backingScaleFactor;
    if (renderingDimensionsChanged)
        *renderingDimensionsChanged = changed;
    // Stored even when unchanged, which also sets hasRenderingDimensions.
    ZelRenderedLayers_setRenderingDimensions(renderedLayers, static_cast<uint64_t>(pixelsWide),
                                             static_cast<uint64_t>(pixelsHigh), backingScaleFactor);
}

bool ZelRenderedLayers_findLayer(ZelRenderedLayers renderedLayers, ZelText layerName,
                                 ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundLayer) {
    // A NULL record gives false without searching; otherwise the search starts at the root, which
    // is passed on even when NULL.
    return renderedLayers &&
           ZelSceneObject_find(renderedLayers->rootSceneObject, layerName, ancestorObjects, foundLayer);
}

bool ZelRenderedLayers_findLayerId(ZelRenderedLayers renderedLayers, uint64_t layerId,
                                   ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundLayer) {
    return renderedLayers &&
           ZelSceneObject_findById(renderedLayers->rootSceneObject, layerId, ancestorObjects, foundLayer);
}

ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *json) {
    ZelRenderedLayers record = ZelRenderedLayers_makeEmpty();
    // A failed allocation returns NULL; a missing or non-object JSON gives the empty record.
    if (!record || !json || !json_object_is_type(json, json_type_object))
        return record;
    json_object *member;
    if (json_object_object_get_ex(json, "rootSceneObject", &member))
        ZelRenderedLayers_setRootSceneObject(record, ZelSceneObject_makeFromJson(member));
    if (json_object_object_get_ex(json, "pixelsWide", &member))
        record->pixelsWide = static_cast<uint64_t>(json_object_get_int64(member));
    if (json_object_object_get_ex(json, "pixelsHigh", &member))
        record->pixelsHigh = static_cast<uint64_t>(json_object_get_int64(member));
    // Dimensions count as set only when both sizes are nonzero; the scale factor is read
    // afterwards and does not affect the flag.
    record->hasRenderingDimensions = record->pixelsWide && record->pixelsHigh;
    if (json_object_object_get_ex(json, "backingScaleFactor", &member))
        record->backingScaleFactor = static_cast<float>(json_object_get_double(member));
    if (json_object_object_get_ex(json, "interactions", &member))
        ZelRenderedLayers_setInteractions(record, ZelList_ZelInteraction_makeFromJson(member));
    // Any "window" key sets hasWindow through the setter, whatever window reference the value
    // reads as.
    if (json_object_object_get_ex(json, "window", &member))
        ZelRenderedLayers_setWindow(record, ZelWindowReference_makeFromJson(member));
    return record;
}

json_object *ZelRenderedLayers_getJson(const ZelRenderedLayers value) {
    json_object *json = json_object_new_object();
    // A NULL record gives an empty JSON object, not NULL.
    if (!value)
        return json;
    if (isPopulated(value->rootSceneObject))
        json_object_object_add(json, "rootSceneObject", ZelSceneObject_getJson(value->rootSceneObject));
    // Keys are written only for what the has- flags mark as set; a record saved with zero sizes
    // loses its dimensions when read back, because makeFromJson wants both sizes nonzero.
    if (value->hasRenderingDimensions) {
        json_object_object_add(json, "pixelsWide", json_object_new_int64(static_cast<int64_t>(value->pixelsWide)));
        json_object_object_add(json, "pixelsHigh", json_object_new_int64(static_cast<int64_t>(value->pixelsHigh)));
        json_object_object_add(json, "backingScaleFactor", json_object_new_double(value->backingScaleFactor));
    }
    if (value->hasWindow)
        json_object_object_add(json, "window", ZelWindowReference_getJson(value->window));
    if (value->interactions)
        json_object_object_add(json, "interactions", ZelList_ZelInteraction_getJson(value->interactions));
    return json;
}

ZelRenderedLayers ZelRenderedLayers_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelRenderedLayers_makeFromJson);
}

char *ZelRenderedLayers_getString(const ZelRenderedLayers value) {
    return ZelValue_takeJsonString(ZelRenderedLayers_getJson(value));
}

char *ZelRenderedLayers_getSummary(const ZelRenderedLayers value) {
    // Builds HTML paragraphs for window, size and root in that order; each part is formatted,
    // appended and freed, and a NULL part adds nothing.
    std::string summary;
    if (value && value->hasWindow) {
        char *window = ZelWindowReference_getSummary(value->window);
        char *part = ZelValue_format("<p>%s</p>", window ? window : "");
        summary += part ? part : "";
        free(part);
        free(window);
    }
    if (value && value->hasRenderingDimensions) {
        // Sizes are cast to unsigned long to match %lu and the float scale is promoted to double
        // for %g, giving for example "<p>Size: 800×600 @ 2x</p>".
        char *part = ZelValue_format("<p>Size: %lu×%lu @ %gx</p>", static_cast<unsigned long>(value->pixelsWide),
                                     static_cast<unsigned long>(value->pixelsHigh), value->backingScaleFactor);
        summary += part ? part : "";
        free(part);
    }
    if (value && isPopulated(value->rootSceneObject)) {
        char *root = ZelSceneObject_getSummary(value->rootSceneObject);
        char *part = ZelValue_format("<p>%s</p>", root ? root : "");
        summary += part ? part : "";
        free(part);
        free(root);
    }
    // A NULL record, or one with nothing set, gives a malloc'd empty string.
    return strdup(summary.c_str());
}

// Forwards to the heap's retain; balanced by ZelRenderedLayers_release.
void ZelRenderedLayers_retain(const ZelRenderedLayers value) { ZelRetain(value); }

void ZelRenderedLayers_release(const ZelRenderedLayers value) { ZelRelease(value); }
