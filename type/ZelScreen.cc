/*
 * Converts screen descriptions between the C struct, JSON, JSON text and an HTML or plain summary,
 * and compares and reference-counts them. The five kind names sit in an array whose index is the
 * enum value, so both kind conversions are table lookups that fall back to active.
 * ZelScreen_makeFromJson starts from defaults and overrides them with whatever keys are present.
 * ZelScreen_getJson writes only the key the kind uses, so an id or name on any other kind is lost
 * in a round trip.
 */
#include "type/ZelScreen.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"

#include <cstdlib>
#include <cstring>

const char *ZelScreen__moduleDetails =
    "{ \"title\" : \"Screen\", \"description\" : \"Information about a display screen.\", \"keywords\" : [ ], "
    "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", \"ZelInteger\", \"ZelPoint2d\", "
    "\"ZelScreenCommon\", \"ZelText\" ] }";

namespace {
// Order must match the ZelScreenType values 0 to 4, because both conversions use the array index
// as the enum value.
const char *const typeNames[] = {"active", "primary", "secondary", "match-id", "match-name"};
}

extern "C" ZelScreenType ZelScreen_typeFromCString(const char *text) {
    // A linear search that returns the index of the first exact match, for example "match-name"
    // gives 4; NULL or any other text falls through to active.
    if (text)
        for (int i = 0; i < 5; ++i)
            if (strcmp(text, typeNames[i]) == 0)
                return static_cast<ZelScreenType>(i);
    return ZelScreenType_Active;
}

extern "C" const char *ZelScreen_cStringForType(ZelScreenType type) {
    // Casting to unsigned turns a negative enum value into a huge one, so a single bound check
    // sends it to "active" too.
    auto t = static_cast<unsigned>(type);
    return t < 5 ? typeNames[t] : typeNames[0];
}

extern "C" ZelScreen ZelScreen_makeFromJson(struct json_object *js) {
    // Value-initialising zeroes every realized field, so a description reads as unrealized with
    // zero size, position and density.
    ZelScreen screen{};
    screen.type = ZelScreenType_Active;
    screen.id = -1;
    screen.displayMask = -1;
    json_object *o;
    // A NULL js skips every key and leaves the defaults, with a new empty name.
    if (js && json_object_object_get_ex(js, "type", &o))
        screen.type = ZelScreen_typeFromCString(json_object_get_string(o));
    if (js && json_object_object_get_ex(js, "id", &o))
        screen.id = ZelInteger_makeFromJson(o);
    if (js && json_object_object_get_ex(js, "name", &o))
        screen.name = ZelText_makeFromJson(o);
    else
        screen.name = ZelText_make("");
    return screen;
}

extern "C" struct json_object *ZelScreen_getJson(const ZelScreen value) {
    json_object *js = json_object_new_object();
    json_object_object_add(js, "type", json_object_new_string(ZelScreen_cStringForType(value.type)));
    // Realized screens have type match-id (see the header), so this writes their id and drops
    // their geometry.
    if (value.type == ZelScreenType_MatchId)
        json_object_object_add(js, "id", ZelInteger_getJson(value.id));
    else if (value.type == ZelScreenType_MatchName)
        json_object_object_add(js, "name", ZelText_getJson(value.name));
    return js;
}

extern "C" char *ZelScreen_getSummary(const ZelScreen value) {
    // A realized screen describes its geometry; only unrealized descriptions fall through to the
    // kind text.
    if (value.isRealized)
        return ZelText_format("<div>Screen \"%s\"</div>\n<div>%lld x %lld points</div>\n<div>%lld x %lld DPI</div>",
                              value.name ? value.name : "", (long long)value.width, (long long)value.height,
                              (long long)value.dpiHorizontal, (long long)value.dpiVertical);
    switch (value.type) {
    case ZelScreenType_Active:
        return strdup("The screen with the active window.");
    case ZelScreenType_Primary:
        return strdup("The primary screen (with the menu bar).");
    case ZelScreenType_Secondary:
        return strdup("A secondary screen.");
    case ZelScreenType_MatchId:
        return ZelText_format("Screen #%lld", (long long)value.id);
    case ZelScreenType_MatchName:
        return ZelText_format("The first screen whose name contains \"%s\"", value.name ? value.name : "");
    }
    // Reached only for a type outside the five cases; every string returned is malloc'd for the
    // caller to free.
    return strdup("Unknown");
}

extern "C" ZelScreen ZelScreen_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelScreen_makeFromJson);
}

extern "C" char *ZelScreen_getString(const ZelScreen value) {
    return ZelValue_takeJsonString(ZelScreen_getJson(value));
}

extern "C" bool ZelScreen_areEqual(const ZelScreen a, const ZelScreen b) {
    // Type and display mask are left out, so an active and a match-id description with equal ids
    // and names compare equal.
    return a.id == b.id && ZelText_areEqual(a.name, b.name) && a.isRealized == b.isRealized &&
           ZelPoint2d_areEqual(a.topLeft, b.topLeft) && a.width == b.width && a.height == b.height &&
           a.dpiHorizontal == b.dpiHorizontal && a.dpiVertical == b.dpiVertical;
}

// Orders by id alone, so screens with equal ids are neither less nor greater, even when
// ZelScreen_areEqual says they differ.
extern "C" bool ZelScreen_isLessThan(const ZelScreen a, const ZelScreen b) { return a.id < b.id; }

extern "C" void ZelScreen_retain(ZelScreen value) { ZelRetain(value.name); }
extern "C" void ZelScreen_release(ZelScreen value) { ZelRelease(value.name); }
