// ZelCubemap: six images, one per face of a cube, carried by one port (an environment or a skybox).
//
// Threads: every function may be called from any thread.
// Ownership: makers return cubemaps registered with the heap and unretained; the cubemap holds one reference on
// each face that is not NULL. Faces returned by the getters are borrowed. Texts returned are malloc'd and freed by
// the caller; JSON values returned are new; JSON values passed in stay the caller's.
#pragma once

#include "type/ZelImage.h"

#include <json-c/json.h>

typedef struct _ZelCubemap *ZelCubemap;

#ifdef __cplusplus
extern "C" {
#endif

/// Retains each face that is not NULL; any face may be NULL.
ZelCubemap ZelCubemap_makeFromImages(ZelImage front, ZelImage left, ZelImage right, ZelImage back, ZelImage top,
                                     ZelImage bottom);
/// The face's image, borrowed; NULL for a NULL cubemap.
ZelImage ZelCubemap_getFront(ZelCubemap cubemap);
ZelImage ZelCubemap_getLeft(ZelCubemap cubemap);
ZelImage ZelCubemap_getRight(ZelCubemap cubemap);
ZelImage ZelCubemap_getBack(ZelCubemap cubemap);
ZelImage ZelCubemap_getTop(ZelCubemap cubemap);
ZelImage ZelCubemap_getBottom(ZelCubemap cubemap);
/// The heap's destructor: releases the faces in field order and frees the record.
void ZelCubemap_free(void *cubemap);

/// Reads the members "front", "left", "right", "back", "top", "bottom" as images (a missing member gives a NULL
/// face); any JSON without them, NULL included, gives a cubemap of six NULL faces.
ZelCubemap ZelCubemap_makeFromJson(json_object *json);
/// An object with the six faces' JSON in that order (JSON null for a NULL face); JSON null for a NULL cubemap.
json_object *ZelCubemap_getJson(const ZelCubemap cubemap);
/// A table of the faces' sizes (0×0 for a NULL face, or for every face of a NULL cubemap).
char *ZelCubemap_getSummary(const ZelCubemap cubemap);
ZelCubemap ZelCubemap_makeFromString(const char *text);
char *ZelCubemap_getString(const ZelCubemap cubemap);
/// NULL is ignored.
void ZelCubemap_retain(const ZelCubemap cubemap);
void ZelCubemap_release(const ZelCubemap cubemap);

#ifdef __cplusplus
}
#endif
