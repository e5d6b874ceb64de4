// Generated node classes zel.list.make.1.<T>: one value becomes a new one-item list. Stateless; the list is made
// unretained and the composition retains it when it takes it into the port. The layer list retains its layer.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/list/ZelListTypes.h"

#include <stdbool.h>

#include "type/ZelLayer.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_list_make_1_ZelReal__moduleDetails;
extern const char *zel_list_make_1_ZelPoint2d__moduleDetails;

/// item1Event is not used and listEvent is never written: the list's event is that of `1` or `refresh`.
void zel_list_make_1_ZelReal__nodeEvent(ZelReal item1, bool item1Event, ZelList_ZelReal *list, bool *listEvent);
void zel_list_make_1_ZelPoint2d__nodeEvent(ZelPoint2d item1, bool item1Event, ZelList_ZelPoint2d *list,
                                           bool *listEvent);
extern const char *zel_list_make_1_ZelLayer__moduleDetails;
void zel_list_make_1_ZelLayer__nodeEvent(ZelLayer item1, bool item1Event, ZelList_ZelLayer *list, bool *listEvent);

#ifdef __cplusplus
}
#endif
