// ZelCoordinateUnit: the enumeration's table and its operation set.
#include "type/ZelCoordinateUnit.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelCoordinateUnit.h"

extern "C" {
// JSON text naming the module's title, description and the list module it depends on, declared
// with C linkage.
const char *ZelCoordinateUnit__moduleDetails =
    "{ \"title\" : \"Coordinate Unit\", \"description\" : \"The unit a coordinate uses.\", \"keywords\" : [ ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelCoordinateUnit\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelCoordinateUnit_entries[] = {
    {ZelCoordinateUnit_Points, "points", "Points"},
    {ZelCoordinateUnit_Pixels, "pixels", "Pixels"},
    {ZelCoordinateUnit_Zel, "zel", "Zel Coordinates"},
};

// After the entries come the value unrecognised JSON reads as, then the text and summary given to
// a value outside the enumeration. All three name Points here, where the blend-mode table uses
// empty texts.
static const ZelEnumTable ZelCoordinateUnit_table =
    ZEL_ENUM_TABLE(ZelCoordinateUnit_entries, ZelCoordinateUnit_Points, "points", "Points");

// Example: "zel" gives ZelCoordinateUnit_Zel, while an unknown text falls back to Points.
ZelCoordinateUnit ZelCoordinateUnit_makeFromJson(json_object *json) {
    return ZelCoordinateUnit_table.makeFromJson(json);
}

json_object *ZelCoordinateUnit_getJson(ZelCoordinateUnit value) { return ZelCoordinateUnit_table.getJson(value); }

char *ZelCoordinateUnit_getSummary(ZelCoordinateUnit value) { return ZelCoordinateUnit_table.getSummary(value); }

ZelCoordinateUnit ZelCoordinateUnit_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelCoordinateUnit_makeFromJson);
}

char *ZelCoordinateUnit_getString(ZelCoordinateUnit value) {
    return ZelValue_takeJsonString(ZelCoordinateUnit_getJson(value));
}

// Three values, in the same order as the table rows.
ZelList_ZelCoordinateUnit ZelCoordinateUnit_getAllowedValues(void) {
    ZelList_ZelCoordinateUnit list = ZelListCreate_ZelCoordinateUnit();
    ZelListAppendValue_ZelCoordinateUnit(list, ZelCoordinateUnit_Points);
    ZelListAppendValue_ZelCoordinateUnit(list, ZelCoordinateUnit_Pixels);
    ZelListAppendValue_ZelCoordinateUnit(list, ZelCoordinateUnit_Zel);
    return list;
}

void ZelCoordinateUnit_retain(ZelCoordinateUnit) {}

void ZelCoordinateUnit_release(ZelCoordinateUnit) {}

bool ZelCoordinateUnit_areEqual(ZelCoordinateUnit a, ZelCoordinateUnit b) { return a == b; }

// Comparing as unsigned puts negative codes last: -1 becomes 4294967295 and so sorts after any
// non-negative code.
bool ZelCoordinateUnit_isLessThan(ZelCoordinateUnit a, ZelCoordinateUnit b) {
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}
