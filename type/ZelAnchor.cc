/*
 * Packs a horizontal and a vertical alignment into one integer and converts it to and from JSON,
 * summary text and a layout offset. ZelAnchor_make and the two getters are the only code that
 * knows the packing, and every other function goes through them. JSON is read either as
 * "horizontal-vertical" text, whose parts go to the alignment readers, or as an object with one
 * key per alignment. It is always written in the text form.
 */
#include "type/ZelAnchor.h"

#include "type/ZelText.h"
#include "type/ZelValueCommon.h"

#if __has_include("type/list/ZelList_ZelAnchor.h")
#include "type/list/ZelList_ZelAnchor.h"
// Marks that the anchor list type is available; without it getAllowedValues returns null.
#define ZEL_HAVE_ANCHOR_LIST 1
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *ZelAnchor__moduleDetails =
    "{ \"title\" : \"Anchor\", \"description\" : \"Horizontal + Vertical alignment.\", \"keywords\" : [ ], "
    "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelAnchor\", \"ZelHorizontalAlignment\", \"ZelText\", "
    "\"ZelVerticalAlignment\" ] }";

extern "C" ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontal, ZelVerticalAlignment vertical) {
    // Example: right (2) and bottom (2) give 2 + 4 × 2 = 10, and center-center gives 1 + 4 = 5.
    return static_cast<ZelAnchor>(horizontal) + 4 * static_cast<ZelAnchor>(vertical);
}

extern "C" ZelAnchor ZelAnchor_makeCentered(void) {
    return ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center);
}

extern "C" ZelHorizontalAlignment ZelAnchor_getHorizontal(ZelAnchor anchor) {
    return static_cast<ZelHorizontalAlignment>(anchor & 3);
}

extern "C" ZelVerticalAlignment ZelAnchor_getVertical(ZelAnchor anchor) {
    return static_cast<ZelVerticalAlignment>((anchor >> 2) & 3);
}

extern "C" ZelPoint2d ZelAnchor_getOffset(ZelAnchor anchor) {
    ZelHorizontalAlignment h = ZelAnchor_getHorizontal(anchor);
    ZelVerticalAlignment v = ZelAnchor_getVertical(anchor);
    // Example: anchor 10 is right-bottom, so the offset is (-0.5, 0.5).
    float x = h == ZelHorizontalAlignment_Left ? 0.5f : (h == ZelHorizontalAlignment_Center ? 0.f : -0.5f);
    float y = v == ZelVerticalAlignment_Top ? -0.5f : (v == ZelVerticalAlignment_Center ? 0.f : 0.5f);
    return ZelPoint2d{x, y};
}

extern "C" ZelList_ZelAnchor ZelAnchor_getAllowedValues(void) {
#ifdef ZEL_HAVE_ANCHOR_LIST
    ZelList_ZelAnchor list = ZelListCreate_ZelAnchor();
    // Vertical is the outer loop, so the list runs 0, 1, 2, 4, 5, 6, 8, 9, 10.
    for (ZelVerticalAlignment v = ZelVerticalAlignment_Top; v <= ZelVerticalAlignment_Bottom; ++v)
        for (ZelHorizontalAlignment h = ZelHorizontalAlignment_Left; h <= ZelHorizontalAlignment_Right; ++h)
            ZelListAppendValue_ZelAnchor(list, ZelAnchor_make(h, v));
    return list;
#else
    return nullptr;
#endif
}

extern "C" ZelAnchor ZelAnchor_makeFromJson(struct json_object *js) {
    if (json_object_is_type(js, json_type_string)) {
        // Each part is at most six lower-case letters; a part the pattern doesn't fill reads as the empty name.
        char horizontalName[7] = "", verticalName[7] = "";
        const char *text = json_object_get_string(js);
        if (text)
            sscanf(text, "%6[a-z]-%6[a-z]", horizontalName, verticalName);
        // The parts are wrapped as temporary JSON strings so the alignment readers can parse them,
        // and are put back once read.
        struct json_object *h = json_object_new_string(horizontalName);
        struct json_object *v = json_object_new_string(verticalName);
        ZelAnchor anchor =
            ZelAnchor_make(ZelHorizontalAlignment_makeFromJson(h), ZelVerticalAlignment_makeFromJson(v));
        json_object_put(h);
        json_object_put(v);
        return anchor;
    }
    // For an object, a missing key keeps center. json_object_object_get_ex returns false for NULL
    // or a non-object, so those read as center-center.
    ZelHorizontalAlignment horizontal = ZelHorizontalAlignment_Center;
    ZelVerticalAlignment vertical = ZelVerticalAlignment_Center;
    struct json_object *o = nullptr;
    if (json_object_object_get_ex(js, "horizontalAlignment", &o))
        horizontal = ZelHorizontalAlignment_makeFromJson(o);
    if (json_object_object_get_ex(js, "verticalAlignment", &o))
        vertical = ZelVerticalAlignment_makeFromJson(o);
    return ZelAnchor_make(horizontal, vertical);
}

extern "C" struct json_object *ZelAnchor_getJson(const ZelAnchor value) {
    struct json_object *h = ZelHorizontalAlignment_getJson(ZelAnchor_getHorizontal(value));
    struct json_object *v = ZelVerticalAlignment_getJson(ZelAnchor_getVertical(value));
    char *text = ZelText_format("%s-%s", json_object_get_string(h), json_object_get_string(v));
    json_object_put(h);
    json_object_put(v);
    // ZelText_format may return NULL, and then an empty string is written.
    struct json_object *js = json_object_new_string(text ? text : "");
    free(text);
    return js;
}

extern "C" char *ZelAnchor_getSummary(const ZelAnchor value) {
    ZelHorizontalAlignment h = ZelAnchor_getHorizontal(value);
    ZelVerticalAlignment v = ZelAnchor_getVertical(value);
    // Center-center gets the single word rather than both alignments' summaries.
    if (h == ZelHorizontalAlignment_Center && v == ZelVerticalAlignment_Center)
        return strdup("Center");
    char *horizontal = ZelHorizontalAlignment_getSummary(h);
    char *vertical = ZelVerticalAlignment_getSummary(v);
    char *summary = ZelText_format("%s %s", vertical, horizontal);
    free(horizontal);
    free(vertical);
    return summary;
}

extern "C" ZelAnchor ZelAnchor_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelAnchor_makeFromJson);
}

extern "C" char *ZelAnchor_getString(const ZelAnchor value) { return ZelValue_takeJsonString(ZelAnchor_getJson(value)); }

extern "C" void ZelAnchor_retain(ZelAnchor) {}
extern "C" void ZelAnchor_release(ZelAnchor) {}

extern "C" bool ZelAnchor_areEqual(const ZelAnchor valueA, const ZelAnchor valueB) {
    return ZelAnchor_getHorizontal(valueA) == ZelAnchor_getHorizontal(valueB) &&
           ZelAnchor_getVertical(valueA) == ZelAnchor_getVertical(valueB);
}

extern "C" bool ZelAnchor_isLessThan(const ZelAnchor valueA, const ZelAnchor valueB) {
    return ZelAnchor_getHorizontal(valueA) < ZelAnchor_getHorizontal(valueB) &&
           ZelAnchor_getVertical(valueA) < ZelAnchor_getVertical(valueB);
}
