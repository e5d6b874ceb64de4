// ZelRenderedLayers: layers as they were last rendered: the root scene object of the layer tree, the size in pixels
// and backing scale of the rendering, the window it was shown in, and the pointer interactions over it. A window's
// trigger hands one out on every change of the window; node classes read the window and the rendering size from it
// and ask whether points and interactions fall on a layer.
//
// Threads: the record is not locked. It is made by the window's trigger and then read and updated by node classes
// during events, one at a time; ZelRenderedLayers_update reads the window's size from the window reference's
// snapshot, from any thread.
// Ownership: makers return a heap-registered record, unretained. The record owns one reference to its interaction
// list, root object and window; setters retain the new value before releasing the old one. Getters return borrowed
// handles. Texts returned are malloc'd and freed by the caller; JSON values returned are the caller's.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/ZelText.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelListTypes.h"

#include "type/ZelSceneObject.h"

struct ZelRenderedLayersRecord {
    ZelList_ZelInteraction interactions; ///< retained; may be NULL
    ZelSceneObject rootSceneObject;      ///< retained; may be NULL
    uint64_t pixelsWide;
    uint64_t pixelsHigh;
    float backingScaleFactor;    ///< 1 when made
    bool hasRenderingDimensions; ///< the three values above were set
    ZelWindowReference window;   ///< retained; may be NULL
    bool hasWindow;
};

typedef struct ZelRenderedLayersRecord *ZelRenderedLayers;

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelRenderedLayers__moduleDetails;

/// Nothing set, backing scale factor 1.
ZelRenderedLayers ZelRenderedLayers_makeEmpty(void);
ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject rootSceneObject, uint64_t pixelsWide, uint64_t pixelsHigh,
                                         float backingScaleFactor, ZelList_ZelInteraction interactions);
ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject rootSceneObject, uint64_t pixelsWide,
                                                   uint64_t pixelsHigh, float backingScaleFactor,
                                                   ZelList_ZelInteraction interactions, ZelWindowReference window);
/// Setters ignore a NULL record.
void ZelRenderedLayers_setWindow(ZelRenderedLayers renderedLayers, ZelWindowReference window);
void ZelRenderedLayers_setInteractions(ZelRenderedLayers renderedLayers, ZelList_ZelInteraction interactions);
void ZelRenderedLayers_setRootSceneObject(ZelRenderedLayers renderedLayers, ZelSceneObject rootSceneObject);
void ZelRenderedLayers_setRenderingDimensions(ZelRenderedLayers renderedLayers, uint64_t pixelsWide,
                                              uint64_t pixelsHigh, float backingScaleFactor);
/// Borrowed; NULL for a NULL record.
ZelList_ZelInteraction ZelRenderedLayers_getInteractions(ZelRenderedLayers renderedLayers);
ZelSceneObject ZelRenderedLayers_getRootSceneObject(ZelRenderedLayers renderedLayers);
/// False, outputs untouched, without rendering dimensions. Any output may be NULL.
bool ZelRenderedLayers_getRenderingDimensions(ZelRenderedLayers renderedLayers, uint64_t *pixelsWide,
                                              uint64_t *pixelsHigh, float *backingScaleFactor);
/// False, output untouched, without a window. The window is borrowed.
bool ZelRenderedLayers_getWindow(ZelRenderedLayers renderedLayers, ZelWindowReference *window);
/// True when the newer record has a window and the older has none or a different one.
bool ZelRenderedLayers_windowChanged(ZelRenderedLayers renderedLayers, ZelRenderedLayers newerRenderedLayers);
/// Takes the newer record's interactions, root object (when it has one) and window (when it has one), then the
/// window's content size; `renderingDimensionsChanged` (may be NULL) tells whether the three values changed.
void ZelRenderedLayers_update(ZelRenderedLayers renderedLayers, ZelRenderedLayers newerRenderedLayers,
                              bool *renderingDimensionsChanged);
/// The layer of that name in the root object's tree; the ancestors list gets the path to its parent.
bool ZelRenderedLayers_findLayer(ZelRenderedLayers renderedLayers, ZelText layerName,
                                 ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundLayer);
/// The layer of that identifier in the root object's tree; the ancestors list gets the path to its parent.
bool ZelRenderedLayers_findLayerId(ZelRenderedLayers renderedLayers, uint64_t layerId,
                                   ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundLayer);

ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *json);
json_object *ZelRenderedLayers_getJson(const ZelRenderedLayers value);
ZelRenderedLayers ZelRenderedLayers_makeFromString(const char *text);
char *ZelRenderedLayers_getString(const ZelRenderedLayers value);
char *ZelRenderedLayers_getSummary(const ZelRenderedLayers value);
void ZelRenderedLayers_retain(const ZelRenderedLayers value);
void ZelRenderedLayers_release(const ZelRenderedLayers value);

#ifdef __cplusplus
}
#endif

// Geometry and hit testing of the layers a record holds.
#include "type/ZelRenderedLayersGeometry.h"
