// ZelModifierKey: the enumeration's table, its operation set and the flag test.
#include "type/ZelModifierKey.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelModifierKey.h"

extern "C" {
const char *ZelModifierKey__moduleDetails =
    "{ \"title\" : \"Modifier Key\", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelModifierKey\", "
    "\"Carbon.framework\" ] }";
}

// Each row pairs a value with its JSON spelling and its label. Reading and writing both go through
// this table, so a spelling changed here changes the stored form.
static const ZelEnumEntry ZelModifierKey_entries[] = {
    {ZelModifierKey_None, "none", "None"},          {ZelModifierKey_Shift, "shift", "Shift"},
    {ZelModifierKey_Control, "control", "Control"}, {ZelModifierKey_Option, "option", "Option"},
    {ZelModifierKey_Command, "command", "Command"}, {ZelModifierKey_Any, "any", "Any"},
};

// ZelModifierKey_Any is what unmatched JSON reads as, and the two empty strings are what getJson
// and getSummary give for values outside the table, as the header documents.
static const ZelEnumTable ZelModifierKey_table = ZEL_ENUM_TABLE(ZelModifierKey_entries, ZelModifierKey_Any, "", "");

ZelModifierKey ZelModifierKey_makeFromJson(json_object *json) { return ZelModifierKey_table.makeFromJson(json); }

json_object *ZelModifierKey_getJson(ZelModifierKey value) { return ZelModifierKey_table.getJson(value); }

char *ZelModifierKey_getSummary(ZelModifierKey value) { return ZelModifierKey_table.getSummary(value); }

ZelModifierKey ZelModifierKey_makeFromString(const char *text) {
    // The shared text reader is given makeFromJson, so text is interpreted by the same table as
    // JSON input.
    return ZelValue_makeFromJsonText(text, ZelModifierKey_makeFromJson);
}

char *ZelModifierKey_getString(ZelModifierKey value) { return ZelValue_takeJsonString(ZelModifierKey_getJson(value)); }

ZelList_ZelModifierKey ZelModifierKey_getAllowedValues(void) {
    ZelList_ZelModifierKey list = ZelListCreate_ZelModifierKey();
    // The values are not contiguous (0, 2, 4, 8, 16, 0xFFFF), so they are listed by hand, from any
    // down to none.
    for (ZelModifierKey key : {ZelModifierKey_Any, ZelModifierKey_Command, ZelModifierKey_Option,
                               ZelModifierKey_Control, ZelModifierKey_Shift, ZelModifierKey_None})
        ZelListAppendValue_ZelModifierKey(list, key);
    return list;
}

void ZelModifierKey_retain(ZelModifierKey) {}

void ZelModifierKey_release(ZelModifierKey) {}

bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey key) {
    // The four flag bits together make 0x1E0000; none is tested against this mask rather than
    // against the whole word.
    const uint64_t allKeys =
        ZelModifierKey_ShiftFlag | ZelModifierKey_ControlFlag | ZelModifierKey_OptionFlag | ZelModifierKey_CommandFlag;
    switch (key) {
    case ZelModifierKey_None:
        // Caps lock, the function key and the device-dependent bits do not count as held keys.
        return (flags & allKeys) == 0;
    case ZelModifierKey_Shift:
        // The masked word converts to bool as nonzero, so other held keys do not matter. Flags
        // 0x60000 (shift and control) match both shift and control, but not none.
        return flags & ZelModifierKey_ShiftFlag;
    case ZelModifierKey_Control:
        return flags & ZelModifierKey_ControlFlag;
    case ZelModifierKey_Option:
        return flags & ZelModifierKey_OptionFlag;
    case ZelModifierKey_Command:
        return flags & ZelModifierKey_CommandFlag;
    case ZelModifierKey_Any:
        return true;
    // Any other value, such as 1 or 32, never matches.
    default:
        return false;
    }
}
