// ZelSizingMode: the enumeration's table and its operation set.
#include "type/ZelSizingMode.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelSizingMode.h"

extern "C" {
// Module details as JSON text: title, description, search keywords, version and the list module
// this type depends on.
const char *ZelSizingMode__moduleDetails =
    "{ \"title\" : \"Sizing Mode\""
    ", \"description\" : \"Controls how an image is resized in the event that the dimensions are not evenly scaled.\""
    ", \"keywords\" : [ \"resize\", \"scale\", \"fit\", \"fill\", \"stretch\" ], \"version\" : \"1.0.0\""
    ", \"dependencies\" : [ \"ZelList_ZelSizingMode\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelSizingMode_entries[] = {
    {ZelSizingMode_Stretch, "stretch", "Stretch"},
    {ZelSizingMode_Fit, "fit", "Fit"},
    {ZelSizingMode_Fill, "fill", "Fill"},
    {ZelSizingMode_Proportional, "proportional", "Proportional"},
};

// The last three arguments give the value, text and label used for JSON that names no entry and
// for numbers outside the enumeration. The header's promises of "stretch" and "Stretch" rest on
// these arguments.
static const ZelEnumTable ZelSizingMode_table =
    ZEL_ENUM_TABLE(ZelSizingMode_entries, ZelSizingMode_Stretch, "stretch", "Stretch");

ZelSizingMode ZelSizingMode_makeFromJson(json_object *json) { return ZelSizingMode_table.makeFromJson(json); }

json_object *ZelSizingMode_getJson(ZelSizingMode value) { return ZelSizingMode_table.getJson(value); }

char *ZelSizingMode_getSummary(ZelSizingMode value) { return ZelSizingMode_table.getSummary(value); }

ZelSizingMode ZelSizingMode_makeFromString(const char *text) {
    // The text is handed to ZelValue_makeFromJsonText with makeFromJson as the reader, so it is
    // taken as JSON text rather than as a bare name.
    return ZelValue_makeFromJsonText(text, ZelSizingMode_makeFromJson);
}

// The JSON string object made by getJson is passed on to ZelValue_takeJsonString rather than
// released here.
char *ZelSizingMode_getString(ZelSizingMode value) { return ZelValue_takeJsonString(ZelSizingMode_getJson(value)); }

ZelList_ZelSizingMode ZelSizingMode_getAllowedValues(void) {
    // Appended in declaration order, as the header promises. A new value needs a row in the
    // entries table and an append here.
    ZelList_ZelSizingMode list = ZelListCreate_ZelSizingMode();
    ZelListAppendValue_ZelSizingMode(list, ZelSizingMode_Stretch);
    ZelListAppendValue_ZelSizingMode(list, ZelSizingMode_Fit);
    ZelListAppendValue_ZelSizingMode(list, ZelSizingMode_Fill);
    ZelListAppendValue_ZelSizingMode(list, ZelSizingMode_Proportional);
    return list;
}

// Values are plain integers holding nothing on the heap, so retain and release have nothing to do.
void ZelSizingMode_retain(ZelSizingMode) {}

void ZelSizingMode_release(ZelSizingMode) {}
