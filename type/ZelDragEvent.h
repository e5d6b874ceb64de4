// ZelDragEvent: a file drag over or onto a window: where it is (system coordinates) and which files it carries.
//
// Ownership: an event kept by a port or node holds one reference to its URL list; ZelDragEvent_retain and
// ZelDragEvent_release retain and release the list (NULL allowed); ZelDragEvent_make does not retain. Any thread.
#pragma once

#include "type/ZelPoint2d.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    ZelPoint2d position;
    ZelList_ZelUrl urls; ///< may be NULL
} ZelDragEvent;

extern const char *ZelDragEvent__moduleDetails;

ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls);
/// "position" ((0, 0) when missing) and "urls" (NULL when missing); a non-object gives (0, 0) and NULL.
ZelDragEvent ZelDragEvent_makeFromJson(struct json_object *js);
/// "position", and "urls" only when the list is not NULL.
struct json_object *ZelDragEvent_getJson(const ZelDragEvent value);
/// "x,y<br>" and the list's summary; malloc'd, the caller frees it.
char *ZelDragEvent_getSummary(const ZelDragEvent value);
ZelDragEvent ZelDragEvent_makeFromString(const char *str);
char *ZelDragEvent_getString(const ZelDragEvent value);
bool ZelDragEvent_areEqual(const ZelDragEvent value1, const ZelDragEvent value2);
bool ZelDragEvent_isLessThan(const ZelDragEvent value1, const ZelDragEvent value2);
void ZelDragEvent_retain(ZelDragEvent value);
void ZelDragEvent_release(ZelDragEvent value);

#ifdef __cplusplus
}
#endif
