// ZelHorizontalAlignment: the enumeration's table and its operation set.
#include "type/ZelHorizontalAlignment.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelHorizontalAlignment.h"

extern "C" {
const char *ZelHorizontalAlignment__moduleDetails =
    "{ \"title\" : \"Horizontal Alignment\", \"description\" : \"Horizontal alignment.\", \"keywords\" : [ ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelHorizontalAlignment\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelHorizontalAlignment_entries[] = {
    {ZelHorizontalAlignment_Left, "left", "Left"},
    {ZelHorizontalAlignment_Center, "center", "Center"},
    {ZelHorizontalAlignment_Right, "right", "Right"},
};

// The fallback is Left, with text "left" and label "Left": an unmatched JSON string reads as Left,
// and a value outside 0..2 is written as "left" and summarised as "Left".
static const ZelEnumTable ZelHorizontalAlignment_table =
    ZEL_ENUM_TABLE(ZelHorizontalAlignment_entries, ZelHorizontalAlignment_Left, "left", "Left");

ZelHorizontalAlignment ZelHorizontalAlignment_makeFromJson(json_object *json) {
    return ZelHorizontalAlignment_table.makeFromJson(json);
}

json_object *ZelHorizontalAlignment_getJson(ZelHorizontalAlignment value) {
    return ZelHorizontalAlignment_table.getJson(value);
}

char *ZelHorizontalAlignment_getSummary(ZelHorizontalAlignment value) {
    return ZelHorizontalAlignment_table.getSummary(value);
}

ZelHorizontalAlignment ZelHorizontalAlignment_makeFromString(const char *text) {
    // The text goes through the JSON reader before the table lookup, so it takes the same quoted
    // form that getString writes, not the bare spelling.
    return ZelValue_makeFromJsonText(text, ZelHorizontalAlignment_makeFromJson);
}

char *ZelHorizontalAlignment_getString(ZelHorizontalAlignment value) {
    // The JSON string from getJson is passed straight to ZelValue_takeJsonString, so the caller
    // receives only the text and has no JSON value to release.
    return ZelValue_takeJsonString(ZelHorizontalAlignment_getJson(value));
}

ZelList_ZelHorizontalAlignment ZelHorizontalAlignment_getAllowedValues(void) {
    // Built by hand in declaration order; a value added to the enumeration and the entries table
    // must be appended here as well, or it never appears in the list.
    ZelList_ZelHorizontalAlignment list = ZelListCreate_ZelHorizontalAlignment();
    ZelListAppendValue_ZelHorizontalAlignment(list, ZelHorizontalAlignment_Left);
    ZelListAppendValue_ZelHorizontalAlignment(list, ZelHorizontalAlignment_Center);
    ZelListAppendValue_ZelHorizontalAlignment(list, ZelHorizontalAlignment_Right);
    return list;
}

// The value holds no references, so retain and release are empty and exist only to complete the
// operation set.
void ZelHorizontalAlignment_retain(ZelHorizontalAlignment) {}

void ZelHorizontalAlignment_release(ZelHorizontalAlignment) {}

bool ZelHorizontalAlignment_areEqual(ZelHorizontalAlignment a, ZelHorizontalAlignment b) { return a == b; }

bool ZelHorizontalAlignment_isLessThan(ZelHorizontalAlignment a, ZelHorizontalAlignment b) {
    // Comparing as unsigned sorts a negative stored value after every declared one: -1 becomes
    // 4294967295, which is not less than Right (2).
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}
