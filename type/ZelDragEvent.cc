/*
 * Reads, writes, summarizes, compares and reference-counts drag events, which are plain records of
 * a position and a possibly NULL list of URLs. The JSON form has the keys "position" and "urls",
 * and the string forms parse or print that JSON through the shared ZelValue helpers. Only the URL
 * list lives on the heap, so it is the only part that retain and release touch.
 */
#include "type/ZelDragEvent.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelText.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelUrl.h"

#include <cstdlib>

const char *ZelDragEvent__moduleDetails =
    "{ \"title\" : \"Drag Event\", \"description\" : \"Information about an in-progress or completed file"
    " drag.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelPoint2d\", \"ZelUrl"
    "\", \"ZelList_ZelUrl\" ] }";

// Copies both parts in and leaves the list's reference count as it was.
extern "C" ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls) {
    return ZelDragEvent{position, urls};
}

extern "C" ZelDragEvent ZelDragEvent_makeFromJson(struct json_object *js) {
    ZelDragEvent event{ZelPoint2d{0, 0}, nullptr};
    if (!js || !json_object_is_type(js, json_type_object))
        return event;
    json_object *o;
    if (json_object_object_get_ex(js, "position", &o))
        event.position = ZelPoint2d_makeFromJson(o);
    if (json_object_object_get_ex(js, "urls", &o))
        event.urls = ZelList_ZelUrl_makeFromJson(o);
    return event;
}

extern "C" struct json_object *ZelDragEvent_getJson(const ZelDragEvent value) {
    json_object *js = json_object_new_object();
    json_object_object_add(js, "position", ZelPoint2d_getJson(value.position));
    // A NULL list leaves "urls" out, and ZelDragEvent_makeFromJson then reads it back as NULL.
    if (value.urls)
        json_object_object_add(js, "urls", ZelList_ZelUrl_getJson(value.urls));
    return js;
}

extern "C" char *ZelDragEvent_getSummary(const ZelDragEvent value) {
    char *urls = ZelList_ZelUrl_getSummary(value.urls);
    // A NULL list summary prints as nothing. Position (12.5, 40) gives "12.5,40<br>" followed by
    // the list's summary, which is freed once formatting is done.
    char *summary = ZelText_format("%g,%g<br>%s", value.position.x, value.position.y, urls ? urls : "");
    free(urls);
    return summary;
}

extern "C" ZelDragEvent ZelDragEvent_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelDragEvent_makeFromJson);
}

extern "C" char *ZelDragEvent_getString(const ZelDragEvent value) {
    return ZelValue_takeJsonString(ZelDragEvent_getJson(value));
}

extern "C" bool ZelDragEvent_areEqual(const ZelDragEvent a, const ZelDragEvent b) {
    return ZelPoint2d_areEqual(a.position, b.position) && ZelList_ZelUrl_areEqual(a.urls, b.urls);
}

// Orders by position first; the URL lists decide only when neither position is less than the
// other.
extern "C" bool ZelDragEvent_isLessThan(const ZelDragEvent a, const ZelDragEvent b) {
    if (ZelPoint2d_isLessThan(a.position, b.position))
        return true;
    if (ZelPoint2d_isLessThan(b.position, a.position))
        return false;
    return ZelList_ZelUrl_isLessThan(a.urls, b.urls);
}

extern "C" void ZelDragEvent_retain(ZelDragEvent value) { ZelRetain(value.urls); }
extern "C" void ZelDragEvent_release(ZelDragEvent value) { ZelRelease(value.urls); }
