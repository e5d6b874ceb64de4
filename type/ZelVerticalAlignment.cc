// ZelVerticalAlignment: the enumeration's table and its operation set.
#include "type/ZelVerticalAlignment.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelVerticalAlignment.h"

extern "C" {
const char *ZelVerticalAlignment__moduleDetails =
    "{ \"title\" : \"Vertical Alignment\", \"description\" : \"Vertical alignment.\", \"keywords\" : [ ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelVerticalAlignment\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelVerticalAlignment_entries[] = {
    {ZelVerticalAlignment_Top, "top", "Top"},
    {ZelVerticalAlignment_Center, "center", "Center"},
    {ZelVerticalAlignment_Bottom, "bottom", "Bottom"},
};

// A missing, non-string or unknown JSON value reads as Top. A value with no table row writes "top"
// and summarises as "Top".
static const ZelEnumTable ZelVerticalAlignment_table =
    ZEL_ENUM_TABLE(ZelVerticalAlignment_entries, ZelVerticalAlignment_Top, "top", "Top");

ZelVerticalAlignment ZelVerticalAlignment_makeFromJson(json_object *json) {
    return ZelVerticalAlignment_table.makeFromJson(json);
}

json_object *ZelVerticalAlignment_getJson(ZelVerticalAlignment value) {
    return ZelVerticalAlignment_table.getJson(value);
}

char *ZelVerticalAlignment_getSummary(ZelVerticalAlignment value) {
    return ZelVerticalAlignment_table.getSummary(value);
}

ZelVerticalAlignment ZelVerticalAlignment_makeFromString(const char *text) {
    // The text must be a JSON string with its quotes: "\"center\"" gives Center. A bare center
    // fails to parse, reads as NULL JSON and gives Top, as does NULL text.
    return ZelValue_makeFromJsonText(text, ZelVerticalAlignment_makeFromJson);
}

char *ZelVerticalAlignment_getString(ZelVerticalAlignment value) {
    // Bottom gives the text "bottom" with its double quotes, because the plain JSON writer quotes
    // strings.
    return ZelValue_takeJsonString(ZelVerticalAlignment_getJson(value));
}

ZelList_ZelVerticalAlignment ZelVerticalAlignment_getAllowedValues(void) {
    // Appends the three values in table order: Top, Center, Bottom.
    ZelList_ZelVerticalAlignment list = ZelListCreate_ZelVerticalAlignment();
    ZelListAppendValue_ZelVerticalAlignment(list, ZelVerticalAlignment_Top);
    ZelListAppendValue_ZelVerticalAlignment(list, ZelVerticalAlignment_Center);
    ZelListAppendValue_ZelVerticalAlignment(list, ZelVerticalAlignment_Bottom);
    return list;
}

// A plain enumeration value owns nothing, so retain and release have no work.
void ZelVerticalAlignment_retain(ZelVerticalAlignment) {}

void ZelVerticalAlignment_release(ZelVerticalAlignment) {}

// Compares the integers directly, so two values are equal only when their numbers match.
bool ZelVerticalAlignment_areEqual(ZelVerticalAlignment a, ZelVerticalAlignment b) { return a == b; }

// Compares as unsigned 32-bit, so a negative value sorts after every non-negative one. For
// example, -1 becomes 4294967295, which is greater than Bottom.
bool ZelVerticalAlignment_isLessThan(ZelVerticalAlignment a, ZelVerticalAlignment b) {
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}
