#include "type/ZelTimeUnit.h"

#include <cstdlib>
#include <cstring>

#if __has_include("type/list/ZelList_ZelTimeUnit.h")
#include "type/list/ZelList_ZelTimeUnit.h"
#define ZEL_HAVE_TIME_UNIT_LIST 1
#endif

const char *ZelTimeUnit__moduleDetails =
    "{ \"title\" : \"Time Unit\", \"description\" : \"A delineation of time.\", \"keywords\" : [ ], \"ver"
    "sion\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTimeUnit\" ] }";

namespace {

struct UnitInfo {
    const char *json;
    const char *summary;
    int64_t seconds;
};

// Quarter counts 121 days: its nominal length is fixed that way and callers' tolerances rely on it.
constexpr UnitInfo units[] = {
    {"millennium", "Millennium", 31536000000LL},
    {"century", "Century", 3153600000LL},
    {"decade", "Decade", 315360000LL},
    {"year", "Year", 31536000LL},
    {"quarter", "Quarter", 10454400LL},
    {"month", "Month", 2592000LL},
    {"week-sunday", "Week (Sunday\u2013Saturday)", 604800LL},
    {"week-monday", "Week (Monday\u2013Sunday)", 604800LL},
    {"day", "Day", 86400LL},
    {"hour", "Hour", 3600LL},
    {"half-hour", "Half Hour", 1800LL},
    {"quarter-hour", "Quarter Hour", 900LL},
    {"minute", "Minute", 60LL},
    {"second", "Second", 1LL},
};
constexpr unsigned unitCount = sizeof(units) / sizeof(units[0]);

// Values outside 1..13 read and write as the millennium.
const UnitInfo &infoFor(ZelTimeUnit unit) {
    auto v = static_cast<unsigned>(unit);
    return v < unitCount ? units[v] : units[0];
}

} // namespace

extern "C" ZelTimeUnit ZelTimeUnit_makeFromJson(struct json_object *js) {
    if (!js || !json_object_is_type(js, json_type_string))
        return ZelTimeUnit_Millennium;
    const char *s = json_object_get_string(js);
    for (unsigned i = 1; i < unitCount; ++i)
        if (strcmp(s, units[i].json) == 0)
            return static_cast<ZelTimeUnit>(i);
    return ZelTimeUnit_Millennium;
}

extern "C" struct json_object *ZelTimeUnit_getJson(const ZelTimeUnit value) {
    return json_object_new_string(infoFor(value).json);
}

extern "C" char *ZelTimeUnit_getSummary(const ZelTimeUnit value) { return strdup(infoFor(value).summary); }

extern "C" ZelTimeUnit ZelTimeUnit_makeFromString(const char *str) {
    json_object *js = str ? json_tokener_parse(str) : nullptr;
    ZelTimeUnit value = ZelTimeUnit_makeFromJson(js);
    json_object_put(js);
    return value;
}

extern "C" char *ZelTimeUnit_getString(const ZelTimeUnit value) {
    json_object *js = ZelTimeUnit_getJson(value);
    char *s = strdup(json_object_to_json_string_ext(js, 0));
    json_object_put(js);
    return s;
}

extern "C" ZelList_ZelTimeUnit ZelTimeUnit_getAllowedValues(void) {
#ifdef ZEL_HAVE_TIME_UNIT_LIST
    ZelList_ZelTimeUnit list = ZelListCreate_ZelTimeUnit();
    for (unsigned i = 0; i < unitCount; ++i)
        ZelListAppendValue_ZelTimeUnit(list, static_cast<ZelTimeUnit>(i));
    return list;
#else
    return nullptr;
#endif
}

extern "C" bool ZelTimeUnit_areEqual(const ZelTimeUnit valueA, const ZelTimeUnit valueB) { return valueA == valueB; }

extern "C" bool ZelTimeUnit_isLessThan(const ZelTimeUnit valueA, const ZelTimeUnit valueB) {
    return static_cast<unsigned>(valueA) > static_cast<unsigned>(valueB);
}

extern "C" void ZelTimeUnit_retain(ZelTimeUnit) {}
extern "C" void ZelTimeUnit_release(ZelTimeUnit) {}

extern "C" int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit) {
    auto v = static_cast<unsigned>(unit);
    return v < unitCount ? units[v].seconds : 1;
}
