// ZelImageWrapMode: the enumeration's table and its operation set.
#include "type/ZelImageWrapMode.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelImageWrapMode.h"

extern "C" {
const char *ZelImageWrapMode__moduleDetails = "{ \"title\" : \"Image Wrap Mode\""
                                              ", \"description\" : \"How a texture is sampled outside its edges.\""
                                              ", \"keywords\" : [ \"wrap\", \"clamp\", \"repeat\", \"mirror\", "
                                              "\"tile\", \"edge\", \"border\" ], \"version\" : \"1.0.0\""
                                              ", \"dependencies\" : [ \"ZelList_ZelImageWrapMode\" ] }";
}

namespace {

// One row per mode: the exact JSON string that makeFromJson matches and getJson writes, and the
// label getSummary returns.
struct WrapEntry {
    const char *json;
    const char *summary;
};

// A row's index is its enumeration value, so the rows must stay in the order None, Clamp, Repeat,
// Mirror, because makeFromJson returns the index of the matching row.
constexpr WrapEntry modes[] = {
    {"none", "None"},
    {"clamp", "Clamp Edge"},
    {"repeat", "Repeat"},
    {"mirror", "Mirror Repeat"},
};
constexpr int modeCount = sizeof modes / sizeof modes[0];

} // namespace

ZelImageWrapMode ZelImageWrapMode_makeFromJson(json_object *json) {
    // A NULL or non-string value gives None, the same result as an unknown string.
    if (!json || !json_object_is_type(json, json_type_string))
        return ZelImageWrapMode_None;
    const char *text = json_object_get_string(json);
    for (int i = 0; i < modeCount; ++i)
        if (strcmp(text, modes[i].json) == 0)
            return i;
    return ZelImageWrapMode_None;
}

json_object *ZelImageWrapMode_getJson(ZelImageWrapMode value) {
    // The range check keeps a value such as 7 or -1 from indexing past the table and gives an
    // empty JSON string instead.
    return json_object_new_string(value >= 0 && value < modeCount ? modes[value].json : "");
}

char *ZelImageWrapMode_getSummary(ZelImageWrapMode value) {
    return strdup(value >= 0 && value < modeCount ? modes[value].summary : "");
}

ZelImageWrapMode ZelImageWrapMode_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelImageWrapMode_makeFromJson);
}

char *ZelImageWrapMode_getString(ZelImageWrapMode value) {
    return ZelValue_takeJsonString(ZelImageWrapMode_getJson(value));
}

ZelList_ZelImageWrapMode ZelImageWrapMode_getAllowedValues(void) {
    ZelList_ZelImageWrapMode list = ZelListCreate_ZelImageWrapMode();
    for (int i = 0; i < modeCount; ++i)
        ZelListAppendValue_ZelImageWrapMode(list, i);
    return list;
}

void ZelImageWrapMode_retain(ZelImageWrapMode) {}

void ZelImageWrapMode_release(ZelImageWrapMode) {}
