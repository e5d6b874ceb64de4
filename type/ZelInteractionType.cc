// ZelInteractionType: the enumeration's table and its operation set.
#include "type/ZelInteractionType.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelInteractionType.h"

extern "C" {
const char *ZelInteractionType__moduleDetails =
    "{ \"title\" : \"Interaction Type\", \"version\" : \"1.0.0\", \"dependencies\" : [ "
    "\"ZelList_ZelInteractionType\" ] }";
}

// Each value is paired with its exact JSON string, which makeFromJson matches and getJson writes,
// and with its label.
static const ZelEnumEntry ZelInteractionType_entries[] = {
    {ZelInteractionType_None, "none", "None"},
    {ZelInteractionType_Move, "move", "Move"},
    {ZelInteractionType_Press, "press", "Press"},
    {ZelInteractionType_Release, "release", "Release"},
    {ZelInteractionType_Click, "click", "Click"},
    {ZelInteractionType_DragStart, "dragStart", "DragStart"},
    {ZelInteractionType_Drag, "drag", "Drag"},
    {ZelInteractionType_DragFinish, "dragFinish", "DragFinish"},
    {ZelInteractionType_Canceled, "canceled", "Canceled"},
};

// The table is built with None and "none" as the fallbacks for unknown strings and out-of-range
// values, and "" as the fallback label, as the header describes.
static const ZelEnumTable ZelInteractionType_table =
    ZEL_ENUM_TABLE(ZelInteractionType_entries, ZelInteractionType_None, "none", "");

ZelInteractionType ZelInteractionType_makeFromJson(json_object *json) {
    return ZelInteractionType_table.makeFromJson(json);
}

json_object *ZelInteractionType_getJson(ZelInteractionType value) { return ZelInteractionType_table.getJson(value); }

char *ZelInteractionType_getSummary(ZelInteractionType value) { return ZelInteractionType_table.getSummary(value); }

ZelInteractionType ZelInteractionType_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelInteractionType_makeFromJson);
}

char *ZelInteractionType_getString(ZelInteractionType value) {
    return ZelValue_takeJsonString(ZelInteractionType_getJson(value));
}

ZelList_ZelInteractionType ZelInteractionType_getAllowedValues(void) {
    ZelList_ZelInteractionType list = ZelListCreate_ZelInteractionType();
    // The loop relies on the values being contiguous from None to Canceled. A value added after
    // Canceled must also move this bound and be added to the entries.
    for (ZelInteractionType type = ZelInteractionType_None; type <= ZelInteractionType_Canceled; ++type)
        ZelListAppendValue_ZelInteractionType(list, type);
    return list;
}

// This is a plain integer comparison, so values outside 0 to 8 are compared like any others.
bool ZelInteractionType_areEqual(ZelInteractionType a, ZelInteractionType b) { return a == b; }

void ZelInteractionType_retain(ZelInteractionType) {}

void ZelInteractionType_release(ZelInteractionType) {}
