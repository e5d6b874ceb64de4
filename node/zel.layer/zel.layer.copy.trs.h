// Node class zel.layer.copy.trs: a group of transformed copies of a layer, one per entry of its translation,
// rotation and scale lists, each list continued linearly where it is shorter than the longest. Identifiers stay
// stable from one execution to the next. Instance data: a record with the group's identifier and a growing array
// of copy identifiers.
#pragma once

#include "type/ZelLayer.h"
#include "type/list/ZelListTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_layer_copy_trs__moduleDetails;

void *zel_layer_copy_trs__nodeInstanceInit(void);
/// rotations in degrees. NULL when any list is empty or absent; otherwise a new unretained group layer.
void zel_layer_copy_trs__nodeInstanceEvent(void **instance, ZelLayer layer, ZelList_ZelPoint2d translations,
                                           ZelList_ZelReal rotations, ZelList_ZelPoint2d scales, ZelLayer *copies);
/// Frees the identifier array (the composition's release then frees the record).
void zel_layer_copy_trs__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
