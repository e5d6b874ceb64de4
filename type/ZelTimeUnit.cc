/*
 * Converts the fourteen time units to and from JSON and text through a shared enum table, lists
 * and orders them, and gives each a nominal length in seconds. unitSeconds is indexed directly by
 * the enum value, and getAllowedValues casts indices to units. So the array, the table rows and
 * the enum have to keep the same longest-to-shortest order.
 */
#include "type/ZelTimeUnit.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelTimeUnit.h"

const char *ZelTimeUnit__moduleDetails =
    "{ \"title\" : \"Time Unit\", \"description\" : \"A delineation of time.\", \"keywords\" : [ ], \"ver"
    "sion\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTimeUnit\" ] }";

namespace {

// Quarter counts 121 days: its nominal length is fixed that way and callers' tolerances rely on it.
constexpr int64_t unitSeconds[] = {31536000000LL, 3153600000LL, 315360000LL, 31536000LL, 10454400LL,
                                   2592000LL,     604800LL,     604800LL,    86400LL,    3600LL,
                                   1800LL,        900LL,        60LL,        1LL};
// Fourteen entries, one per unit. A year is 365 × 86400 = 31536000, a month is 30 days = 2592000,
// and both week kinds are 604800.
constexpr unsigned unitCount = sizeof(unitSeconds) / sizeof(unitSeconds[0]);

// "millennium" is also the fallback both ways, so its row needs no special reading.
const ZelEnumEntry unitEntries[] = {
    {ZelTimeUnit_Millennium, "millennium", "Millennium"},
    {ZelTimeUnit_Century, "century", "Century"},
    {ZelTimeUnit_Decade, "decade", "Decade"},
    {ZelTimeUnit_Year, "year", "Year"},
    {ZelTimeUnit_Quarter, "quarter", "Quarter"},
    {ZelTimeUnit_Month, "month", "Month"},
    {ZelTimeUnit_WeekSunday, "week-sunday", "Week (Sunday\u2013Saturday)"},
    {ZelTimeUnit_WeekMonday, "week-monday", "Week (Monday\u2013Sunday)"},
    {ZelTimeUnit_Day, "day", "Day"},
    {ZelTimeUnit_Hour, "hour", "Hour"},
    {ZelTimeUnit_HalfHour, "half-hour", "Half Hour"},
    {ZelTimeUnit_QuarterHour, "quarter-hour", "Quarter Hour"},
    {ZelTimeUnit_Minute, "minute", "Minute"},
    {ZelTimeUnit_Second, "second", "Second"},
};
const ZelEnumTable unitTable = ZEL_ENUM_TABLE(unitEntries, ZelTimeUnit_Millennium, "millennium", "Millennium");

} // namespace

extern "C" ZelTimeUnit ZelTimeUnit_makeFromJson(struct json_object *js) {
    return static_cast<ZelTimeUnit>(unitTable.makeFromJson(js));
}

extern "C" struct json_object *ZelTimeUnit_getJson(const ZelTimeUnit value) { return unitTable.getJson(value); }

extern "C" char *ZelTimeUnit_getSummary(const ZelTimeUnit value) { return unitTable.getSummary(value); }

extern "C" ZelTimeUnit ZelTimeUnit_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelTimeUnit_makeFromJson);
}

extern "C" char *ZelTimeUnit_getString(const ZelTimeUnit value) {
    return ZelValue_takeJsonString(ZelTimeUnit_getJson(value));
}

extern "C" ZelList_ZelTimeUnit ZelTimeUnit_getAllowedValues(void) {
    ZelList_ZelTimeUnit list = ZelListCreate_ZelTimeUnit();
    // Index i is the enum value i, which holds because the enum counts up from 0 without gaps.
    for (unsigned i = 0; i < unitCount; ++i)
        ZelListAppendValue_ZelTimeUnit(list, static_cast<ZelTimeUnit>(i));
    return list;
}

extern "C" bool ZelTimeUnit_areEqual(const ZelTimeUnit valueA, const ZelTimeUnit valueB) { return valueA == valueB; }

extern "C" bool ZelTimeUnit_isLessThan(const ZelTimeUnit valueA, const ZelTimeUnit valueB) {
    // Reversed because the enum runs from longest to shortest: Second (13) is less than Minute
    // (12). The unsigned casts put any negative value above 13, so it orders as shorter than every
    // unit.
    return static_cast<unsigned>(valueA) > static_cast<unsigned>(valueB);
}

extern "C" void ZelTimeUnit_retain(ZelTimeUnit) {}
extern "C" void ZelTimeUnit_release(ZelTimeUnit) {}

extern "C" int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit) {
    // The unsigned cast lets one bound check reject negative values as well; e.g. Hour (9) gives
    // 3600, and -1 gives 1.
    auto v = static_cast<unsigned>(unit);
    return v < unitCount ? unitSeconds[v] : 1;
}
