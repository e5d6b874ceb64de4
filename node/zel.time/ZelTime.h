// ZelTime: a date and time as seconds since 2001-01-01 00:00:00 UTC (64-bit float; NaN means no time), with the
// calendar library: components, making from local components, parsing by strptime format lists, formatting with a
// locale, rounding to a unit, and tolerant comparisons.
//
// Threads: every function may be called from any thread (shaders read the time from many); breakdowns use the
// reentrant localtime_r/gmtime_r. A plain value: retain and release do nothing.
#pragma once

#include "type/ZelTimeUnit.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <locale.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double ZelTime;

/// The Unix time of 2001-01-01 00:00:00 UTC.
extern const int32_t ZelUnixTimeOffset;

typedef enum {
    ZelTimeFormat_DateTimeSortable,
    ZelTimeFormat_DateTime12HourShort,
    ZelTimeFormat_DateTime24HourShort,
    ZelTimeFormat_DateTime12HourMedium,
    ZelTimeFormat_DateTime24HourMedium,
    ZelTimeFormat_DateTime12HourLong,
    ZelTimeFormat_DateTime24HourLong,
    ZelTimeFormat_DateShort,
    ZelTimeFormat_DateMedium,
    ZelTimeFormat_DateLong,
    ZelTimeFormat_Time12Hour,
    ZelTimeFormat_Time24Hour,
} ZelTimeFormat;

typedef enum {
    ZelRoundingMethod_Nearest,
    ZelRoundingMethod_Down,
    ZelRoundingMethod_Up,
} ZelRoundingMethod;

/// Counted as the C library counts weekdays: 0 Sunday to 6 Saturday.
typedef enum {
    ZelWeekday_Sunday,
    ZelWeekday_Monday,
    ZelWeekday_Tuesday,
    ZelWeekday_Wednesday,
    ZelWeekday_Thursday,
    ZelWeekday_Friday,
    ZelWeekday_Saturday,
} ZelWeekday;

extern const char *ZelTime__moduleDetails;

/// A JSON number gives its value; no JSON gives 0.
ZelTime ZelTime_makeFromJson(struct json_object *js);
struct json_object *ZelTime_getJson(const ZelTime value);
/// "YYYY-MM-DD hh:mm:ss.ss" in local time, or "Unknown"; malloc'd, the caller frees it.
char *ZelTime_getSummary(const ZelTime value);
ZelTime ZelTime_makeFromString(const char *str);
/// malloc'd JSON text; the caller frees it.
char *ZelTime_getString(const ZelTime value);
bool ZelTime_areEqual(const ZelTime valueA, const ZelTime valueB);
bool ZelTime_isLessThan(const ZelTime valueA, const ZelTime valueB);
void ZelTime_retain(ZelTime value);
void ZelTime_release(ZelTime value);

/// The system clock now.
ZelTime ZelTime_getCurrent(void);
/// Local calendar components; every out-pointer may be NULL. False (nothing written) when the time cannot be
/// converted, NaN included. seconds keeps the fraction and lies in [0, 60).
bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month, int64_t *dayOfMonth,
                           int64_t *week, ZelWeekday *weekday, int64_t *hour, int64_t *minute, double *second);
/// The local-time moment; out-of-range fields are normalised (day 0 is the last day of the previous month).
ZelTime ZelTime_make(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, double second);
bool ZelTime_isLeapYear(int64_t year);
/// Parsed time, or NaN. Fields are read as local time.
ZelTime ZelTime_makeFromRFC822(const char *text);
ZelTime ZelTime_makeFromISO8601(const char *text);
ZelTime ZelTime_makeFromUnknownFormat(const char *text);
ZelTime ZelTime_makeFromFormats(const char *text, const char *const *formats, int formatCount);
/// A malloc'd strftime format for the locale, NULL for an unknown format.
char *ZelTime_stringForFormat(ZelTimeFormat format, locale_t locale);
/// Changes every "Y" of the malloc'd format to "y" in place and returns it.
char *ZelTime_changeTo2DigitYear(char *format);
/// A new heap text (ZelText) in the user's current locale, or NULL.
const char *ZelTime_format(ZelTime time, ZelTimeFormat format);
/// A new heap text (ZelText), or NULL. An unknown locale identifier falls back to "C.UTF-8", then "C".
const char *ZelTime_formatWithLocale(ZelTime time, ZelTimeFormat format, const char *localeIdentifier);
/// NaN when the time cannot be converted; an unknown unit or method returns the time unchanged.
ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method);
/// Seconds since the last UTC midnight (negative before 2001).
ZelTime ZelTime_removeDate(ZelTime time);
bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime startOfDay);
bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, ZelTimeUnit unit, double amount);
bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, ZelTimeUnit unit, double amount);

#ifdef __cplusplus
}
#endif
