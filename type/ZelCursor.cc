// ZelCursor: the enumeration's table and its operation set.
#include "type/ZelCursor.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelCursor.h"

extern "C" {
// The module's description as JSON text: title, description, an empty keyword list, version, and
// the list module it depends on.
const char *ZelCursor__moduleDetails =
    "{ \"title\" : \"Cursor\", \"description\" : \"A mouse cursor.\", \"keywords\" : [ ], \"version\" : \"1.0.0\""
    ", \"dependencies\" : [ \"ZelList_ZelCursor\" ] }";
}

// "none" is written for ZelCursor_None but reads through the fallback like any unknown name.
static const ZelEnumEntry ZelCursor_entries[] = {
    {ZelCursor_Pointer, "pointer", "Pointer"},
    {ZelCursor_Crosshair, "crosshair", "Crosshair"},
    {ZelCursor_HandOpen, "hand-open", "Hand (open)"},
    {ZelCursor_HandClosed, "hand-closed", "Hand (closed)"},
    {ZelCursor_IBeam, "i-beam", "I-beam"},
    {ZelCursor_Circle, "circle", "Circle"},
};

// The last three arguments are the fallback: value ZelCursor_None, name "none" and label "No
// cursor", used for unknown names and for any value not in the entries.
static const ZelEnumTable ZelCursor_table = ZEL_ENUM_TABLE(ZelCursor_entries, ZelCursor_None, "none", "No cursor");

ZelCursor ZelCursor_makeFromJson(json_object *json) { return ZelCursor_table.makeFromJson(json); }

json_object *ZelCursor_getJson(ZelCursor value) { return ZelCursor_table.getJson(value); }

char *ZelCursor_getSummary(ZelCursor value) { return ZelCursor_table.getSummary(value); }

ZelCursor ZelCursor_makeFromString(const char *text) { return ZelValue_makeFromJsonText(text, ZelCursor_makeFromJson); }

char *ZelCursor_getString(ZelCursor value) { return ZelValue_takeJsonString(ZelCursor_getJson(value)); }

ZelList_ZelCursor ZelCursor_getAllowedValues(void) {
    ZelList_ZelCursor list = ZelListCreate_ZelCursor();
    // Relies on the values 0 to 6 being consecutive; a cursor added after ZelCursor_Circle also
    // needs this bound moved.
    for (ZelCursor cursor = ZelCursor_None; cursor <= ZelCursor_Circle; ++cursor)
        ZelListAppendValue_ZelCursor(list, cursor);
    return list;
}

bool ZelCursor_isPopulated(ZelCursor value) { return value != ZelCursor_None; }

// Cursors are plain integers, so retain and release have nothing to count.
void ZelCursor_retain(ZelCursor) {}

void ZelCursor_release(ZelCursor) {}
