// ZelBlendMode: the enumeration's table and its operation set.
#include "type/ZelBlendMode.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelBlendMode.h"

extern "C" {
// JSON text naming the module's title, description, keywords and the list module it depends on. It
// sits in the extern "C" block, so the symbol keeps the unmangled name the header declares.
const char *ZelBlendMode__moduleDetails =
    "{ \"title\" : \"Blend Mode\", \"description\" : \"Blend Mode Enum.\", \"keywords\" : [ \"blend, mix\" ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelBlendMode\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelBlendMode_entries[] = {
    {ZelBlendMode_Normal, "normal", "Normal — Alpha"},
    {ZelBlendMode_Multiply, "multiply", "Multiply — b•f"},
    {ZelBlendMode_DarkerComponents, "darker-components", "Darker Components — min(b,f)"},
    {ZelBlendMode_DarkerComponents, "darker-component", nullptr},
    {ZelBlendMode_DarkerColor, "darker-color", "Darker Color — min(b,f)"},
    {ZelBlendMode_LinearBurn, "linear-burn", "Linear Burn — b+f-1"},
    {ZelBlendMode_ColorBurn, "color-burn", "Color Burn — 1-(1-b)/f"},
    {ZelBlendMode_Screen, "screen", "Screen — 1-(1-b)•(1-f)"},
    {ZelBlendMode_LighterComponents, "lighter-components", "Lighter Components — max(b,f)"},
    {ZelBlendMode_LighterComponents, "lighter-component", nullptr},
    {ZelBlendMode_LighterColor, "lighter-color", "Lighter Color — max(b,f)"},
    {ZelBlendMode_LinearDodge, "linear-dodge", "Linear Dodge (Add) — b+f"},
    {ZelBlendMode_ColorDodge, "color-dodge", "Color Dodge — b/(1-f)"},
    {ZelBlendMode_Overlay, "overlay", "Overlay"},
    {ZelBlendMode_SoftLight, "soft-light", "Soft Light"},
    {ZelBlendMode_HardLight, "hard-light", "Hard Light"},
    {ZelBlendMode_VividLight, "vivid-light", "Vivid Light"},
    {ZelBlendMode_LinearLight, "linear-light", "Linear Light"},
    {ZelBlendMode_PinLight, "pin-light", "Pin Light"},
    {ZelBlendMode_HardMix, "hard-mix", "Hard Mix"},
    {ZelBlendMode_Difference, "difference", "Difference — abs(b-f)"},
    {ZelBlendMode_Exclusion, "exclusion", "Exclusion — b+f-2•b•f"},
    {ZelBlendMode_Subtract, "subtract", "Subtract — b-f"},
    {ZelBlendMode_Divide, "divide", "Divide — b/f"},
    {ZelBlendMode_Hue, "hue", "Hue"},
    {ZelBlendMode_Saturation, "saturation", "Saturation"},
    {ZelBlendMode_Color, "color", "Color"},
    {ZelBlendMode_Luminosity, "luminosity", "Luminosity"},
    {ZelBlendMode_Power, "power", "Power — b^f"},
};

// The table pairs each value with its JSON text and label. ZelBlendMode_Normal is the value
// unrecognised JSON reads as, and the two empty strings are the text and summary given to a value
// outside the enumeration, matching the header's contracts.
static const ZelEnumTable ZelBlendMode_table = ZEL_ENUM_TABLE(ZelBlendMode_entries, ZelBlendMode_Normal, "", "");

// Both spellings in a pair of rows read as one value: "darker-component" and "darker-components"
// each give ZelBlendMode_DarkerComponents. A near miss such as "Multiply" gives
// ZelBlendMode_Normal.
ZelBlendMode ZelBlendMode_makeFromJson(json_object *json) { return ZelBlendMode_table.makeFromJson(json); }

json_object *ZelBlendMode_getJson(ZelBlendMode value) { return ZelBlendMode_table.getJson(value); }

// The label comes from the value's row that has a summary, so ZelBlendMode_Multiply gives
// "Multiply — b•f". The text is malloc'd and the caller frees it.
char *ZelBlendMode_getSummary(ZelBlendMode value) { return ZelBlendMode_table.getSummary(value); }

// The text goes to ZelValue_makeFromJsonText together with makeFromJson, so whatever that helper
// yields is judged by makeFromJson's exact-match rule.
ZelBlendMode ZelBlendMode_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelBlendMode_makeFromJson);
}

// The JSON from getJson is passed straight to ZelValue_takeJsonString and is not released here;
// the caller frees only the returned text.
char *ZelBlendMode_getString(ZelBlendMode value) { return ZelValue_takeJsonString(ZelBlendMode_getJson(value)); }

// Appends the 27 constants one by one rather than walking the table, so the alias rows add no
// duplicates. A new constant needs both a table row and an append here, in declaration order.
ZelList_ZelBlendMode ZelBlendMode_getAllowedValues(void) {
    ZelList_ZelBlendMode list = ZelListCreate_ZelBlendMode();
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Normal);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Multiply);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_DarkerComponents);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_DarkerColor);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_LinearBurn);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_ColorBurn);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Screen);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_LighterComponents);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_LighterColor);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_LinearDodge);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_ColorDodge);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Overlay);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_SoftLight);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_HardLight);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_VividLight);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_LinearLight);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_PinLight);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_HardMix);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Difference);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Exclusion);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Subtract);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Divide);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Hue);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Saturation);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Color);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Luminosity);
    ZelListAppendValue_ZelBlendMode(list, ZelBlendMode_Power);
    return list;
}

// Does nothing, because a mode is a plain 32-bit integer that holds no resources.
void ZelBlendMode_retain(ZelBlendMode) {}

void ZelBlendMode_release(ZelBlendMode) {}
