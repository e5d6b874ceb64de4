// ZelTextCase: the enumeration's table and its operation set.
#include "type/ZelTextCase.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelTextCase.h"

extern "C" {
// A JSON object text giving the module's title, description, version and dependencies; the list
// type is listed because getAllowedValues builds one.
const char *ZelTextCase__moduleDetails =
    "{ \"title\" : \"Text Case\", \"description\" : \"Describes text casing styles.\", \"keywords\" : [ ]"
    ", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTextCase\" ] }";
}

// Rows without a summary are spellings that are read but never written.
static const ZelEnumEntry ZelTextCase_entries[] = {
    {ZelTextCase_LowercaseAll, "lower", "Lowercase all"},
    {ZelTextCase_UppercaseAll, "upper", "Uppercase all"},
    {ZelTextCase_UppercaseFirstLetterWord, "word", "Uppercase first letter of each word"},
    {ZelTextCase_UppercaseFirstLetterSentence, "sentence", "Uppercase first letter of each sentence"},
};

// The last three arguments name the fallback: UppercaseFirstLetterSentence with its spelling and
// label. This matches the header's rule for unknown JSON and for values outside the enumeration.
static const ZelEnumTable ZelTextCase_table =
    ZEL_ENUM_TABLE(ZelTextCase_entries, ZelTextCase_UppercaseFirstLetterSentence, "sentence",
                   "Uppercase first letter of each sentence");

ZelTextCase ZelTextCase_makeFromJson(json_object *json) { return ZelTextCase_table.makeFromJson(json); }

json_object *ZelTextCase_getJson(ZelTextCase value) { return ZelTextCase_table.getJson(value); }

char *ZelTextCase_getSummary(ZelTextCase value) { return ZelTextCase_table.getSummary(value); }

ZelTextCase ZelTextCase_makeFromString(const char *text) {
    // Hands the text to the shared helper together with makeFromJson, so text input and JSON input
    // go through the same table and the same fallback.
    return ZelValue_makeFromJsonText(text, ZelTextCase_makeFromJson);
}

char *ZelTextCase_getString(ZelTextCase value) { return ZelValue_takeJsonString(ZelTextCase_getJson(value)); }

ZelList_ZelTextCase ZelTextCase_getAllowedValues(void) {
    // Appends the four values in declaration order, the same order as the table rows; a new value
    // has to be added both here and to the table.
    ZelList_ZelTextCase list = ZelListCreate_ZelTextCase();
    ZelListAppendValue_ZelTextCase(list, ZelTextCase_LowercaseAll);
    ZelListAppendValue_ZelTextCase(list, ZelTextCase_UppercaseAll);
    ZelListAppendValue_ZelTextCase(list, ZelTextCase_UppercaseFirstLetterWord);
    ZelListAppendValue_ZelTextCase(list, ZelTextCase_UppercaseFirstLetterSentence);
    return list;
}

// Both are empty because the value is a plain integer with nothing to count.
void ZelTextCase_retain(ZelTextCase) {}

void ZelTextCase_release(ZelTextCase) {}
