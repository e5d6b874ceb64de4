// ZelWave: the enumeration's table and its operation set.
#include "type/ZelWave.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelWave.h"

extern "C" {
const char *ZelWave__moduleDetails =
    "{ \"title\" : \"Wave\", \"description\" : \"Type of wave.\", \"keywords\" : [ ], \"version\" : \"1.0.0\""
    ", \"dependencies\" : [ \"ZelList_ZelWave\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelWave_entries[] = {
    {ZelWave_Sine, "sine", "Sine"},
    {ZelWave_Triangle, "triangle", "Triangle"},
    {ZelWave_Sawtooth, "sawtooth", "Sawtooth"},
};

// ZelWave_Sine is the table's default, the value that unmatched JSON becomes.
static const ZelEnumTable ZelWave_table = ZEL_ENUM_TABLE(ZelWave_entries, ZelWave_Sine, "", "");

ZelWave ZelWave_makeFromJson(json_object *json) { return ZelWave_table.makeFromJson(json); }

json_object *ZelWave_getJson(ZelWave value) { return ZelWave_table.getJson(value); }

char *ZelWave_getSummary(ZelWave value) { return ZelWave_table.getSummary(value); }

// Reads the text as JSON and reuses makeFromJson, so the string and JSON forms accept the same
// spellings.
ZelWave ZelWave_makeFromString(const char *text) { return ZelValue_makeFromJsonText(text, ZelWave_makeFromJson); }

char *ZelWave_getString(ZelWave value) { return ZelValue_takeJsonString(ZelWave_getJson(value)); }

// Lists the three values in declaration order; keep it in step with the enumeration and the
// entries table.
ZelList_ZelWave ZelWave_getAllowedValues(void) {
    ZelList_ZelWave list = ZelListCreate_ZelWave();
    ZelListAppendValue_ZelWave(list, ZelWave_Sine);
    ZelListAppendValue_ZelWave(list, ZelWave_Triangle);
    ZelListAppendValue_ZelWave(list, ZelWave_Sawtooth);
    return list;
}

// A wave is a plain integer with no heap part, so retain and release have nothing to count and
// ignore their argument.
void ZelWave_retain(ZelWave) {}

void ZelWave_release(ZelWave) {}
