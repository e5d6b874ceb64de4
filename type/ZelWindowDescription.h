// ZelWindowDescription: the settings for a window, a list of window properties that window nodes pass to each other
// and finally to the render-to-window node, which hands it to its window.
//
// It is a ZelList_ZelWindowProperty: reference-counted through the list, which holds one reference to each
// property's heap members. Descriptions are changed only on copies: a node copies the description it received and
// appends to the copy.
//
// Threads: every function may run on any thread; a description being appended to belongs to its caller.
// Ownership: makers and copies return new, unretained lists; texts returned are malloc'd and freed by the caller;
// JSON values returned are released by the caller with json_object_put.
#pragma once

#include <json-c/json.h>

#include "type/ZelWindowProperty.h"
#include "type/list/ZelListTypes.h"

typedef ZelList_ZelWindowProperty ZelWindowDescription;

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelWindowDescription__moduleDetails;

/// The list read from a JSON array of property objects; NULL gives NULL, any other JSON an empty list.
ZelWindowDescription ZelWindowDescription_makeFromJson(json_object *json);
/// A JSON array of property objects; NULL gives NULL.
json_object *ZelWindowDescription_getJson(const ZelWindowDescription value);
char *ZelWindowDescription_getSummary(const ZelWindowDescription value);
ZelWindowDescription ZelWindowDescription_makeFromString(const char *text);
char *ZelWindowDescription_getString(const ZelWindowDescription value);
/// A new list with the same properties (each retained by it); a new empty list for NULL.
ZelWindowDescription ZelWindowDescription_copy(const ZelWindowDescription description);
/// Appends the property; the list retains its heap members. NULL is ignored.
void ZelWindowDescription_setProperty(ZelWindowDescription description, ZelWindowProperty property);
/// The list itself, not retained.
ZelList_ZelWindowProperty ZelWindowDescription_getWindowProperties(const ZelWindowDescription description);
void ZelWindowDescription_retain(const ZelWindowDescription value);
void ZelWindowDescription_release(const ZelWindowDescription value);

#ifdef __cplusplus
}
#endif
