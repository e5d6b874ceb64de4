// ZelWindowProperty: reading, writing, summaries and retention of window properties.
#include "type/ZelWindowProperty.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <cstring>

extern "C" {
const char *ZelWindowProperty__moduleDetails =
    "{ \"title\" : \"Window Property\", \"description\" : \"A window setting, such as its title, or whether it is "
    "full-screen.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", "
    "\"ZelCoordinateUnit\", \"ZelCursor\", \"ZelInteger\", \"ZelReal\", \"ZelScreen\", \"ZelText\", "
    "\"ZelInteraction\", \"ZelList_ZelWindowProperty\" ] }";
}

namespace {

// Thin wrappers that take the screen by const reference and forward to the ZelScreen functions;
// makeFromJson, getJson, getSummary, retain and release reach the screen only through these.
ZelScreen screenFromJson(json_object *json) { return ZelScreen_makeFromJson(json); }
json_object *screenJson(const ZelScreen &screen) { return ZelScreen_getJson(screen); }
char *screenSummary(const ZelScreen &screen) { return ZelScreen_getSummary(screen); }
void screenRetain(const ZelScreen &screen) { ZelScreen_retain(screen); }
void screenRelease(const ZelScreen &screen) { ZelScreen_release(screen); }

// The starting point for every parsed property: memset zeroes the whole union, so any field the
// chosen branch does not set reads as zero.
ZelWindowProperty defaultProperty() {
    ZelWindowProperty property;
    memset(&property, 0, sizeof property);
    // Must be set explicitly, because zero is ZelWindowPropertyType_Title; an all-zero property
    // would otherwise pass as a title with a NULL text.
    property.type = ZelWindowPropertyType_None;
    // The unit kept when the JSON has no "unit" key.
    property.unit = ZelCoordinateUnit_Points;
    return property;
}

/// Adds a value that the caller made; a NULL from a summary or JSON writer becomes "".
char *takeOrEmpty(char *text) { return text ? text : strdup(""); }

} // namespace

// Keys are tried in a fixed order and only the first match is read; for example, {"title": "A",
// "width": 5} gives a title property and the width is ignored.
ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *json) {
    ZelWindowProperty property = defaultProperty();
    // A NULL or non-object input returns the default before any member is read.
    if (!json || !json_object_is_type(json, json_type_object))
        return property;
    json_object *member;
    // The unit is read before the kind is chosen, so position and size get it whatever order the
    // keys appear in.
    if (json_object_object_get_ex(json, "unit", &member))
        property.unit = ZelCoordinateUnit_makeFromJson(member);

    if (json_object_object_get_ex(json, "title", &member)) {
        property.type = ZelWindowPropertyType_Title;
        property.title = ZelText_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "fullScreen", &member)) {
        property.type = ZelWindowPropertyType_FullScreen;
        property.fullScreen = ZelBoolean_makeFromJson(member);
        // The screen is optional; when it is absent, the screen stays zeroed from defaultProperty.
        if (json_object_object_get_ex(json, "screen", &member))
            property.screen = screenFromJson(member);
    } else if (json_object_object_get_ex(json, "left", &member)) {
        property.type = ZelWindowPropertyType_Position;
        property.left = ZelInteger_makeFromJson(member);
        // The top is optional; for example, {"left": 10} gives the position (10, 0).
        if (json_object_object_get_ex(json, "top", &member))
            property.top = ZelInteger_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "width", &member)) {
        property.type = ZelWindowPropertyType_Size;
        property.width = ZelInteger_makeFromJson(member);
        if (json_object_object_get_ex(json, "height", &member))
            property.height = ZelInteger_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "aspectRatio", &member)) {
        property.type = ZelWindowPropertyType_AspectRatio;
        property.aspectRatio = ZelReal_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "aspectRatioReset", &member)) {
        // Its value is not read: the key alone asks for the reset.
        property.type = ZelWindowPropertyType_AspectRatioReset;
    } else if (json_object_object_get_ex(json, "resizable", &member)) {
        property.type = ZelWindowPropertyType_Resizable;
        property.resizable = ZelBoolean_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "cursor", &member)) {
        property.type = ZelWindowPropertyType_Cursor;
        property.cursor = ZelCursor_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "interaction", &member)) {
        property.type = ZelWindowPropertyType_Interaction;
        property.interaction = ZelInteraction_makeFromJson(member);
    } else if (json_object_object_get_ex(json, "level", &member)) {
        property.type = ZelWindowPropertyType_Level;
        // The integer is cast without checking it against the three levels; an out-of-range level
        // shows as "Unknown" in the summary.
        property.level = static_cast<ZelWindowLevel>(ZelInteger_makeFromJson(member));
    }
    return property;
}

// For each kind, the keys written are ones that makeFromJson reads for that kind, so written JSON
// reads back as the same kind; json_object_object_add takes over each value made here.
json_object *ZelWindowProperty_getJson(const ZelWindowProperty value) {
    json_object *json = json_object_new_object();
    switch (value.type) {
    case ZelWindowPropertyType_Title:
        json_object_object_add(json, "title", ZelText_getJson(value.title));
        break;
    case ZelWindowPropertyType_FullScreen:
        json_object_object_add(json, "fullScreen", ZelBoolean_getJson(value.fullScreen));
        // The screen is always written for a full-screen property, even when it was never set and
        // is all zero.
        json_object_object_add(json, "screen", screenJson(value.screen));
        break;
    case ZelWindowPropertyType_Position:
        json_object_object_add(json, "left", ZelInteger_getJson(value.left));
        json_object_object_add(json, "top", ZelInteger_getJson(value.top));
        json_object_object_add(json, "unit", ZelCoordinateUnit_getJson(value.unit));
        break;
    case ZelWindowPropertyType_Size:
        json_object_object_add(json, "width", ZelInteger_getJson(value.width));
        json_object_object_add(json, "height", ZelInteger_getJson(value.height));
        json_object_object_add(json, "unit", ZelCoordinateUnit_getJson(value.unit));
        break;
    case ZelWindowPropertyType_AspectRatio:
        json_object_object_add(json, "aspectRatio", ZelReal_getJson(value.aspectRatio));
        break;
    case ZelWindowPropertyType_AspectRatioReset:
        // The reader looks only for the key, so the true written here is never checked.
        json_object_object_add(json, "aspectRatioReset", json_object_new_boolean(true));
        break;
    case ZelWindowPropertyType_Resizable:
        json_object_object_add(json, "resizable", ZelBoolean_getJson(value.resizable));
        break;
    case ZelWindowPropertyType_Cursor:
        json_object_object_add(json, "cursor", ZelCursor_getJson(value.cursor));
        break;
    case ZelWindowPropertyType_Interaction:
        json_object_object_add(json, "interaction", ZelInteraction_getJson(value.interaction));
        break;
    case ZelWindowPropertyType_Level:
        json_object_object_add(json, "level", ZelInteger_getJson(value.level));
        break;
    // Kind none, or any unlisted kind, leaves the object empty; an empty object reads back as the
    // default property, because no key matches.
    default:
        break;
    }
    return json;
}

// Texts from the helper summaries are passed through takeOrEmpty, so %s never receives NULL, and
// they are freed once formatted.
char *ZelWindowProperty_getSummary(const ZelWindowProperty value) {
    switch (value.type) {
    case ZelWindowPropertyType_Title:
        // A title with no text prints as empty quotes.
        return ZelText_format("Change Window Title: \"%s\"", value.title ? value.title : "");
    case ZelWindowPropertyType_FullScreen: {
        char *screen = takeOrEmpty(screenSummary(value.screen));
        // The full-screen summary is two HTML div lines: the mode, then the screen's summary.
        char *summary = ZelText_format("<div>Change to %s</div>\n<div>%s</div>",
                                       value.fullScreen ? "Fullscreen" : "Windowed", screen);
        free(screen);
        return summary;
    }
    case ZelWindowPropertyType_Position:
    case ZelWindowPropertyType_Size: {
        char *unit = takeOrEmpty(ZelCoordinateUnit_getSummary(value.unit));
        // The values are cast to long long to match %lld; for example, a position of 10, 20 gives
        // "Change Window Position: (10, 20) " followed by the unit's label.
        char *summary = value.type == ZelWindowPropertyType_Position
                            ? ZelText_format("Change Window Position: (%lld, %lld) %s", (long long)value.left,
                                             (long long)value.top, unit)
                            : ZelText_format("Change Window Size: %lldx%lld %s", (long long)value.width,
                                             (long long)value.height, unit);
        free(unit);
        return summary;
    }
    case ZelWindowPropertyType_AspectRatio:
        // %g keeps six significant digits; for example, 16/9 prints as 1.77778.
        return ZelText_format("Change Window Aspect Ratio: %g", value.aspectRatio);
    case ZelWindowPropertyType_AspectRatioReset:
        return strdup("Reset Window Aspect Ratio");
    case ZelWindowPropertyType_Resizable:
        return strdup(value.resizable ? "Enable Window Resizing" : "Disable Window Resizing");
    case ZelWindowPropertyType_Cursor: {
        char *cursor = takeOrEmpty(ZelCursor_getSummary(value.cursor));
        char *summary = ZelText_format("Change mouse cursor to %s", cursor);
        free(cursor);
        return summary;
    }
    case ZelWindowPropertyType_Interaction:
        // The interaction's own summary is returned without any prefix, and the caller frees it.
        return ZelInteraction_getSummary(value.interaction);
    case ZelWindowPropertyType_Level:
        // The label is a constant string, so only the formatted result needs freeing.
        return ZelText_format("Change Window Level: %s", ZelWindowLevel_getLabel(value.level));
    default:
        return strdup("Unknown window property");
    }
}

ZelWindowProperty ZelWindowProperty_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelWindowProperty_makeFromJson);
}

char *ZelWindowProperty_getString(const ZelWindowProperty value) {
    return ZelValue_takeJsonString(ZelWindowProperty_getJson(value));
}

// Only the title and full-screen kinds hold heap members, so every other kind does nothing; the
// kind is checked first because the union's other fields would otherwise be read as a text or a
// screen.
void ZelWindowProperty_retain(ZelWindowProperty value) {
    if (value.type == ZelWindowPropertyType_Title)
        ZelRetain(value.title);
    else if (value.type == ZelWindowPropertyType_FullScreen)
        screenRetain(value.screen);
}

// Must mirror retain exactly, kind for kind, so that counts balance for every property a list adds
// and later drops.
void ZelWindowProperty_release(ZelWindowProperty value) {
    if (value.type == ZelWindowPropertyType_Title)
        ZelRelease(value.title);
    else if (value.type == ZelWindowPropertyType_FullScreen)
        screenRelease(value.screen);
}

// Positions run from 1 through count inclusive; for example, a list of [Title, Size, Title]
// filtered by title gives a new two-element list of both titles in that order, each appended to
// the new list.
ZelList_ZelWindowProperty ZelWindowProperty_getPropertiesWithType(ZelList_ZelWindowProperty list,
                                                                  ZelWindowPropertyType type) {
    ZelList_ZelWindowProperty found = ZelListCreate_ZelWindowProperty();
    uint64_t count = ZelListGetCount_ZelWindowProperty(list);
    for (uint64_t position = 1; position <= count; ++position) {
        ZelWindowProperty property = ZelListGetValue_ZelWindowProperty(list, position);
        if (property.type == type)
            ZelListAppendValue_ZelWindowProperty(found, property);
    }
    return found;
}

// Returns a constant string; values that makeFromJson casts from unchecked integers fall to
// "Unknown".
const char *ZelWindowLevel_getLabel(ZelWindowLevel level) {
    switch (level) {
    case ZelWindowLevel_Background:
        return "Background";
    case ZelWindowLevel_Normal:
        return "Normal";
    case ZelWindowLevel_Floating:
        return "Floating";
    default:
        return "Unknown";
    }
}
