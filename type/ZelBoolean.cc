// The boolean type.
#include "type/ZelBoolean.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelBoolean.h"

#include <cctype>

extern "C" {
const char *ZelBoolean__moduleDetails =
    "{ \"title\" : \"Boolean\", \"description\" : \"A boolean (true/false) value.\", \"keywords\" : [ \"true\", "
    "\"false\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelBoolean\" ] }";
}

// A string is judged by its first character, case-folded: "No" and "false" give 0, while "yes"
// falls through to json-c's own truth, which for a string is being non-empty. NULL also reaches
// that call and gives 0.
ZelBoolean ZelBoolean_makeFromJson(json_object *json) {
    if (json && json_object_is_type(json, json_type_string)) {
        // The cast to unsigned char keeps tolower defined for bytes above 127. An empty string
        // yields its terminator, which is neither letter.
        int first = tolower(static_cast<unsigned char>(json_object_get_string(json)[0]));
        if (first == 'n' || first == 'f')
            return 0;
    }
    return json_object_get_boolean(json) ? 1 : 0;
}

json_object *ZelBoolean_getJson(ZelBoolean value) { return json_object_new_boolean(value != 0); }

char *ZelBoolean_getSummary(ZelBoolean value) { return strdup(value ? "True" : "False"); }

ZelBoolean ZelBoolean_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelBoolean_makeFromJson);
}

char *ZelBoolean_getString(ZelBoolean value) { return ZelValue_takeJsonString(ZelBoolean_getJson(value)); }

void ZelBoolean_retain(ZelBoolean) {}

void ZelBoolean_release(ZelBoolean) {}

bool ZelBoolean_areEqual(ZelBoolean a, ZelBoolean b) { return a == b; }

// Any nonzero word counts as true, so 0 sorts before 1 or 2, while neither 1 nor 2 is less than
// the other.
bool ZelBoolean_isLessThan(ZelBoolean a, ZelBoolean b) { return a == 0 && b != 0; }

ZelList_ZelBoolean ZelBoolean_getAllowedValues(void) {
    ZelList_ZelBoolean list = ZelListCreate_ZelBoolean();
    ZelListAppendValue_ZelBoolean(list, 0);
    ZelListAppendValue_ZelBoolean(list, 1);
    return list;
}
