// ZelWindowDescription: a window-property list under the value-type operation set.
#include "type/ZelWindowDescription.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelWindowProperty.h"

extern "C" {
const char *ZelWindowDescription__moduleDetails =
    "{ \"title\" : \"Window Description\", \"description\" : \"The settings for a window, such as its title and "
    "whether it is full-screen.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ "
    "\"ZelList_ZelWindowProperty\" ] }";
}

// A description is the property list itself, so the list's reader is returned as is, with no
// wrapping.
ZelWindowDescription ZelWindowDescription_makeFromJson(json_object *json) {
    return ZelList_ZelWindowProperty_makeFromJson(json);
}

json_object *ZelWindowDescription_getJson(const ZelWindowDescription value) {
    return ZelList_ZelWindowProperty_getJson(value);
}

char *ZelWindowDescription_getSummary(const ZelWindowDescription value) {
    return ZelList_ZelWindowProperty_getSummary(value);
}

ZelWindowDescription ZelWindowDescription_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelWindowDescription_makeFromJson);
}

char *ZelWindowDescription_getString(const ZelWindowDescription value) {
    return ZelValue_takeJsonString(ZelWindowDescription_getJson(value));
}

// NULL yields a new empty list rather than NULL, so a node that received no description can append
// to the copy at once; for example, copying NULL and then adding a title gives a one-property
// list.
ZelWindowDescription ZelWindowDescription_copy(const ZelWindowDescription description) {
    if (!description)
        return ZelListCreate_ZelWindowProperty();
    return ZelListCopy_ZelWindowProperty(description);
}

// Appends in place to the given list; because descriptions are changed only on copies, pass the
// result of ZelWindowDescription_copy here and never a description received from another node.
void ZelWindowDescription_setProperty(ZelWindowDescription description, ZelWindowProperty property) {
    ZelListAppendValue_ZelWindowProperty(description, property);
}

ZelList_ZelWindowProperty ZelWindowDescription_getWindowProperties(const ZelWindowDescription description) {
    return description;
}

// Counts references on the list object itself through the heap.
void ZelWindowDescription_retain(const ZelWindowDescription value) { ZelRetain(value); }

void ZelWindowDescription_release(const ZelWindowDescription value) { ZelRelease(value); }
