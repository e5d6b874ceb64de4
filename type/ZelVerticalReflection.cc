// ZelVerticalReflection: the enumeration's table and its operation set.
#include "type/ZelVerticalReflection.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelVerticalReflection.h"

extern "C" {
const char *ZelVerticalReflection__moduleDetails =
    "{ \"title\" : \"Vertical Reflection\", \"description\" : \"Options for mirroring an image vertically\""
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelVerticalReflection\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelVerticalReflection_entries[] = {
    {ZelVerticalReflection_None, "none", "None"},
    {ZelVerticalReflection_Top, "top", "Reflect Top Half"},
    {ZelVerticalReflection_Bottom, "bottom", "Reflect Bottom Half"},
};

static const ZelEnumTable ZelVerticalReflection_table =
    ZEL_ENUM_TABLE(ZelVerticalReflection_entries, ZelVerticalReflection_None, "", "");

// The JSON is matched against the entries table above; the table's default,
// ZelVerticalReflection_None, is what any unmatched input becomes.
ZelVerticalReflection ZelVerticalReflection_makeFromJson(json_object *json) {
    return ZelVerticalReflection_table.makeFromJson(json);
}

json_object *ZelVerticalReflection_getJson(ZelVerticalReflection value) {
    return ZelVerticalReflection_table.getJson(value);
}

char *ZelVerticalReflection_getSummary(ZelVerticalReflection value) {
    return ZelVerticalReflection_table.getSummary(value);
}

// Parses the text as JSON and hands the result to makeFromJson, so text and JSON inputs are read
// by the same table and agree on every spelling.
ZelVerticalReflection ZelVerticalReflection_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelVerticalReflection_makeFromJson);
}

// The JSON made by getJson is passed straight to ZelValue_takeJsonString and no reference to it is
// kept here.
char *ZelVerticalReflection_getString(ZelVerticalReflection value) {
    return ZelValue_takeJsonString(ZelVerticalReflection_getJson(value));
}

// Appends the three values in the enumeration's order; a value added to the enumeration must also
// be added here and to the entries table, or it will be missing from this list.
ZelList_ZelVerticalReflection ZelVerticalReflection_getAllowedValues(void) {
    ZelList_ZelVerticalReflection list = ZelListCreate_ZelVerticalReflection();
    ZelListAppendValue_ZelVerticalReflection(list, ZelVerticalReflection_None);
    ZelListAppendValue_ZelVerticalReflection(list, ZelVerticalReflection_Top);
    ZelListAppendValue_ZelVerticalReflection(list, ZelVerticalReflection_Bottom);
    return list;
}

// The value is a plain integer with no heap part, so there is nothing to count; the parameter is
// left unnamed because it is never read.
void ZelVerticalReflection_retain(ZelVerticalReflection) {}

void ZelVerticalReflection_release(ZelVerticalReflection) {}
