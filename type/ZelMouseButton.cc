// ZelMouseButton: the enumeration's table and its operation set.
#include "type/ZelMouseButton.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelMouseButton.h"

extern "C" {
const char *ZelMouseButton__moduleDetails =
    "{ \"title\" : \"Mouse Button\", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelMouseButton\" ] }";
}

// Each row pairs a button with its JSON spelling and label, used by every conversion below.
static const ZelEnumEntry ZelMouseButton_entries[] = {
    {ZelMouseButton_Left, "left", "Left"},
    {ZelMouseButton_Middle, "middle", "Middle"},
    {ZelMouseButton_Right, "right", "Right"},
    {ZelMouseButton_Any, "any", "Any"},
};

// ZelMouseButton_Left is the value unmatched JSON reads as, and the empty strings are what values
// outside 0-3 give as JSON and label.
static const ZelEnumTable ZelMouseButton_table = ZEL_ENUM_TABLE(ZelMouseButton_entries, ZelMouseButton_Left, "", "");

ZelMouseButton ZelMouseButton_makeFromJson(json_object *json) { return ZelMouseButton_table.makeFromJson(json); }

json_object *ZelMouseButton_getJson(ZelMouseButton value) { return ZelMouseButton_table.getJson(value); }

char *ZelMouseButton_getSummary(ZelMouseButton value) { return ZelMouseButton_table.getSummary(value); }

ZelMouseButton ZelMouseButton_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelMouseButton_makeFromJson);
}

char *ZelMouseButton_getString(ZelMouseButton value) { return ZelValue_takeJsonString(ZelMouseButton_getJson(value)); }

ZelList_ZelMouseButton ZelMouseButton_getAllowedValues(void) {
    ZelList_ZelMouseButton list = ZelListCreate_ZelMouseButton();
    // The values run contiguously from 0 to 3, so counting up to ZelMouseButton_Any yields all
    // four; a value added after Any would be left out.
    for (ZelMouseButton button = ZelMouseButton_Left; button <= ZelMouseButton_Any; ++button)
        ZelListAppendValue_ZelMouseButton(list, button);
    return list;
}

// A button is a plain integer, so there is no count to keep.
void ZelMouseButton_retain(ZelMouseButton) {}

void ZelMouseButton_release(ZelMouseButton) {}
