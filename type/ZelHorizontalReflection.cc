// ZelHorizontalReflection: the enumeration's table and its operation set.
#include "type/ZelHorizontalReflection.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelHorizontalReflection.h"

extern "C" {
const char *ZelHorizontalReflection__moduleDetails =
    "{ \"title\" : \"Horizontal Reflection\", \"description\" : \"Options for mirroring an image horizontally\""
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelHorizontalReflection\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelHorizontalReflection_entries[] = {
    {ZelHorizontalReflection_None, "none", "None"},
    {ZelHorizontalReflection_Left, "left", "Reflect Left Half"},
    {ZelHorizontalReflection_Right, "right", "Reflect Right Half"},
};

// The fallback is None, but its text and label are empty: a value outside 0..2 is written as ""
// and summarised as "", and "" reads back as None because it matches no entry.
static const ZelEnumTable ZelHorizontalReflection_table =
    ZEL_ENUM_TABLE(ZelHorizontalReflection_entries, ZelHorizontalReflection_None, "", "");

ZelHorizontalReflection ZelHorizontalReflection_makeFromJson(json_object *json) {
    return ZelHorizontalReflection_table.makeFromJson(json);
}

json_object *ZelHorizontalReflection_getJson(ZelHorizontalReflection value) {
    return ZelHorizontalReflection_table.getJson(value);
}

char *ZelHorizontalReflection_getSummary(ZelHorizontalReflection value) {
    return ZelHorizontalReflection_table.getSummary(value);
}

ZelHorizontalReflection ZelHorizontalReflection_makeFromString(const char *text) {
    // The text is read as JSON before the table lookup, so only the quoted form that getString
    // writes is recognised; anything unmatched gives None.
    return ZelValue_makeFromJsonText(text, ZelHorizontalReflection_makeFromJson);
}

char *ZelHorizontalReflection_getString(ZelHorizontalReflection value) {
    // The JSON string is handed straight to ZelValue_takeJsonString, so the caller owns only the
    // returned text.
    return ZelValue_takeJsonString(ZelHorizontalReflection_getJson(value));
}

ZelList_ZelHorizontalReflection ZelHorizontalReflection_getAllowedValues(void) {
    // The order is None, Left, Right, matching the enum; a new value needs its own append here.
    ZelList_ZelHorizontalReflection list = ZelListCreate_ZelHorizontalReflection();
    ZelListAppendValue_ZelHorizontalReflection(list, ZelHorizontalReflection_None);
    ZelListAppendValue_ZelHorizontalReflection(list, ZelHorizontalReflection_Left);
    ZelListAppendValue_ZelHorizontalReflection(list, ZelHorizontalReflection_Right);
    return list;
}

// A plain integer with no references to count, so this does nothing.
void ZelHorizontalReflection_retain(ZelHorizontalReflection) {}

void ZelHorizontalReflection_release(ZelHorizontalReflection) {}
