// ZelTimeUnit: fourteen spans of calendar time, from a millennium down to a second, each with a nominal length.
// A plain 32-bit value; retain and release do nothing. Every function may be called from any thread.
#pragma once

#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ZelTimeUnit_Millennium,
    ZelTimeUnit_Century,
    ZelTimeUnit_Decade,
    ZelTimeUnit_Year,
    ZelTimeUnit_Quarter,
    ZelTimeUnit_Month,
    ZelTimeUnit_WeekSunday,
    ZelTimeUnit_WeekMonday,
    ZelTimeUnit_Day,
    ZelTimeUnit_Hour,
    ZelTimeUnit_HalfHour,
    ZelTimeUnit_QuarterHour,
    ZelTimeUnit_Minute,
    ZelTimeUnit_Second,
} ZelTimeUnit;

extern const char *ZelTimeUnit__moduleDetails;

/// Unknown JSON (and "millennium") gives ZelTimeUnit_Millennium.
ZelTimeUnit ZelTimeUnit_makeFromJson(struct json_object *js);
struct json_object *ZelTimeUnit_getJson(const ZelTimeUnit value);
/// malloc'd; the caller frees it.
char *ZelTimeUnit_getSummary(const ZelTimeUnit value);
ZelTimeUnit ZelTimeUnit_makeFromString(const char *str);
/// malloc'd JSON text; the caller frees it.
char *ZelTimeUnit_getString(const ZelTimeUnit value);
/// A new list of every unit in declaration order, unretained.
ZelList_ZelTimeUnit ZelTimeUnit_getAllowedValues(void);
bool ZelTimeUnit_areEqual(const ZelTimeUnit valueA, const ZelTimeUnit valueB);
/// Shorter units order before longer ones.
bool ZelTimeUnit_isLessThan(const ZelTimeUnit valueA, const ZelTimeUnit valueB);
void ZelTimeUnit_retain(ZelTimeUnit value);
void ZelTimeUnit_release(ZelTimeUnit value);

/// The nominal length in seconds; a value outside the enumeration gives 1.
int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit);

#ifdef __cplusplus
}
#endif
