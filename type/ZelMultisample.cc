// ZelMultisample: the enumeration's table and its operation set.
#include "type/ZelMultisample.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelMultisample.h"

extern "C" {
const char *ZelMultisample__moduleDetails =
    "{ \"title\" : \"Multisampling\", \"description\" : \"Number of samples per pixel.\", \"keywords\" : [ ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelMultisample\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelMultisample_entries[] = {
    {ZelMultisample_Off, "off", "Off"},
    {ZelMultisample_2, "2", "2x"},
    {ZelMultisample_4, "4", "4x"},
    {ZelMultisample_8, "8", "8x"},
};

// Unlike the other enumerations, out-of-range values are written as "off" and "Off" instead of
// empty strings, so an unknown count still reads back as ZelMultisample_Off.
static const ZelEnumTable ZelMultisample_table =
    ZEL_ENUM_TABLE(ZelMultisample_entries, ZelMultisample_Off, "off", "Off");

ZelMultisample ZelMultisample_makeFromJson(json_object *json) { return ZelMultisample_table.makeFromJson(json); }

json_object *ZelMultisample_getJson(ZelMultisample value) { return ZelMultisample_table.getJson(value); }

char *ZelMultisample_getSummary(ZelMultisample value) { return ZelMultisample_table.getSummary(value); }

ZelMultisample ZelMultisample_makeFromString(const char *text) {
    // The shared text reader is given makeFromJson, so text is interpreted by the same table as
    // JSON.
    return ZelValue_makeFromJsonText(text, ZelMultisample_makeFromJson);
}

char *ZelMultisample_getString(ZelMultisample value) { return ZelValue_takeJsonString(ZelMultisample_getJson(value)); }

// The counts 0, 2, 4 and 8 are not contiguous, so each is appended explicitly in ascending order.
ZelList_ZelMultisample ZelMultisample_getAllowedValues(void) {
    ZelList_ZelMultisample list = ZelListCreate_ZelMultisample();
    ZelListAppendValue_ZelMultisample(list, ZelMultisample_Off);
    ZelListAppendValue_ZelMultisample(list, ZelMultisample_2);
    ZelListAppendValue_ZelMultisample(list, ZelMultisample_4);
    ZelListAppendValue_ZelMultisample(list, ZelMultisample_8);
    return list;
}

void ZelMultisample_retain(ZelMultisample) {}

void ZelMultisample_release(ZelMultisample) {}

// This is an exact integer comparison; no tolerance is involved.
bool ZelMultisample_areEqual(ZelMultisample a, ZelMultisample b) { return a == b; }

bool ZelMultisample_isLessThan(ZelMultisample a, ZelMultisample b) {
    // Comparing as unsigned puts negative values after every valid count: -1 becomes 0xFFFFFFFF,
    // so isLessThan(8, -1) is true and isLessThan(-1, 0) is false.
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}
