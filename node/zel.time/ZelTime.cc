/*
 * Implements ZelTime, a double count of seconds from the 2001 reference moment, along with its
 * calendar operations. Breaking a time into calendar fields goes through a range-checked Unix time
 * and localtime_r or gmtime_r. Building a time goes the other way through mktime, with a day count
 * computed by hand when mktime fails. Parsing tries strptime formats in order and takes the first
 * that consumes the whole text. Locale-dependent formats come from nl_langinfo_l on a locale made
 * by makeLocale, which every caller frees. Rounding breaks the time into local components, adjusts
 * one of them and rebuilds the time through ZelTime_make.
 */
#include "node/zel.time/ZelTime.h"

#include "platform/heap/ZelLog.h"
#include "type/ZelText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <limits>
#include <mutex>
#include <string>
#include <sys/time.h>
#include <vector>

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelTime.h"

// 978307200 is 11323 × 86400, a whole number of days, so fmod by 60 or 86400 on a ZelTime falls on
// the same minute and UTC-midnight boundaries as on the Unix time.
extern "C" const int32_t ZelUnixTimeOffset = 978307200;

const char *ZelTime__moduleDetails =
    "{ \"title\" : \"Date-Time\", \"description\" : \"A date and time.\", \"keywords\" : [ ], \"version\""
    " : \"1.0.0\", \"dependencies\" : [ \"ZelText\", \"ZelTimeUnit\", \"ZelList_ZelTime\" ] }";

namespace {

// January to December; the calendar fallback adds leap days itself.
constexpr int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A Unix time for the breakdown, or false when the time cannot be one (NaN, infinities, beyond time_t).
bool toUnixTime(ZelTime time, time_t *out) {
    // For example, time −0.5 gives t = 978307199.5, which the cast below cuts to 978307199.
    double t = time + static_cast<double>(ZelUnixTimeOffset);
    // The ±9.2e18 bound keeps t inside the int64 range, so the cast below is defined; NaN and
    // infinities fail isfinite first.
    if (!std::isfinite(t) || t >= 9.2e18 || t <= -9.2e18)
        return false;
    *out = static_cast<time_t>(t); // truncates toward zero
    return true;
}

bool breakDownLocal(ZelTime time, struct tm *tm) {
    time_t t;
    // Fails when the time has no Unix equivalent or when localtime_r cannot represent the result.
    return toUnixTime(time, &t) && localtime_r(&t, tm) != nullptr;
}

/// value − offset limited to the 32-bit range; a difference beyond 64 bits is limited too.
int cutTo32(int64_t value, int64_t offset = 0) {
    int64_t v;
    // On 64-bit overflow the difference is set to the extreme it was heading for, since a positive
    // offset can only overflow downward. For example, value 2024 with offset 1900 gives 124, while
    // INT64_MIN with offset 1 overflows and returns INT_MIN.
    if (__builtin_sub_overflow(value, offset, &v))
        v = offset > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Division rounding down and up, for a positive divisor.
int64_t floorDivide(int64_t n, int64_t k) { return n / k - (n % k < 0 ? 1 : 0); }
// Integer division truncates toward zero, so the remainder's sign corrects it: floorDivide(−5, 4)
// is −1 − 1 = −2, and ceilDivide(5, 4) is 1 + 1 = 2.
int64_t ceilDivide(int64_t n, int64_t k) { return n / k + (n % k > 0 ? 1 : 0); }

/// The number of leap years among first, first + 1, … last (0 when first > last), counted without visiting them: the
/// span may be the whole 64-bit range.
int64_t leapYearsBetween(int64_t first, int64_t last) {
    if (first > last)
        return 0;
    // multiples(k) counts the multiples of k in [first, last]. The Gregorian rule adds the
    // multiples of 4, removes those of 100 and restores those of 400. For 1960..1969 that gives
    // 492 − 490 + 1 = 3 multiples of 4 and none of 100 or 400, so 3.
    auto multiples = [&](int64_t k) { return floorDivide(last, k) - ceilDivide(first, k) + 1; };
    return multiples(4) - multiples(100) + multiples(400);
}

// The user's locale identifier: the C library's environment variables stand for the platform's current locale.
std::string currentLocaleIdentifier() {
    // The first variable that is set and non-empty wins, in POSIX precedence order.
    for (const char *name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char *v = getenv(name);
        if (v && *v)
            return v;
    }
    return "C";
}

// Never a null locale: a missing locale falls back to C.UTF-8 and then C, which glibc always has.
locale_t makeLocale(const char *identifier) {
    // Candidates are tried in order. For example, "en_US" gives en_US, en_US.UTF-8, C.UTF-8 and
    // then C. An identifier that already contains a dot gets no .UTF-8 variant.
    std::vector<std::string> candidates;
    if (identifier && *identifier) {
        candidates.emplace_back(identifier);
        if (!strchr(identifier, '.'))
            candidates.emplace_back(std::string(identifier) + ".UTF-8");
    }
    candidates.emplace_back("C.UTF-8");
    candidates.emplace_back("C");
    for (const std::string &c : candidates)
        if (locale_t l = newlocale(LC_ALL_MASK, c.c_str(), static_cast<locale_t>(nullptr)))
            return l;
    // The result is always a new locale object, even from this fallback, so every caller must
    // freelocale it.
    return duplocale(LC_GLOBAL_LOCALE);
}

} // namespace

extern "C" ZelTime ZelTime_makeFromJson(struct json_object *js) { return js ? json_object_get_double(js) : 0; }

extern "C" struct json_object *ZelTime_getJson(const ZelTime value) { return json_object_new_double(value); }

extern "C" char *ZelTime_getSummary(const ZelTime value) {
    int64_t year, month, day, hour, minute;
    double seconds;
    // A time that cannot be broken down gives "Unknown", copied with strdup so the caller frees it
    // like any other summary.
    if (!ZelTime_getComponents(value, &year, nullptr, &month, &day, nullptr, nullptr, &hour, &minute, &seconds))
        return strdup("Unknown");
    return ZelText_format("%04lld-%02lld-%02lld %02lld:%02lld:%05.02f", (long long)year, (long long)month,
                          (long long)day, (long long)hour, (long long)minute, seconds);
}

extern "C" ZelTime ZelTime_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelTime_makeFromJson);
}

extern "C" char *ZelTime_getString(const ZelTime value) { return ZelValue_takeJsonString(ZelTime_getJson(value)); }

extern "C" bool ZelTime_areEqual(const ZelTime valueA, const ZelTime valueB) { return valueA == valueB; }
extern "C" bool ZelTime_isLessThan(const ZelTime valueA, const ZelTime valueB) { return valueA < valueB; }
extern "C" void ZelTime_retain(ZelTime) {}
extern "C" void ZelTime_release(ZelTime) {}

extern "C" ZelTime ZelTime_getCurrent(void) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec - ZelUnixTimeOffset) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

extern "C" bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month,
                                      int64_t *dayOfMonth, int64_t *week, ZelWeekday *weekday, int64_t *hour,
                                      int64_t *minute, double *second) {
    struct tm tm {};
    if (!breakDownLocal(time, &tm))
        return false;
    if (year)
        *year = static_cast<int64_t>(tm.tm_year) + 1900;
    if (dayOfYear)
        *dayOfYear = tm.tm_yday + 1;
    if (month)
        *month = tm.tm_mon + 1;
    if (dayOfMonth)
        *dayOfMonth = tm.tm_mday;
    if (week) {
        char buffer[3] = {0, 0, 0};
        // %V is the ISO 8601 week number, 01 to 53; its two digits plus the terminator exactly
        // fill the buffer.
        strftime(buffer, sizeof buffer, "%V", &tm);
        *week = atoi(buffer);
    }
    if (weekday)
        *weekday = static_cast<ZelWeekday>(tm.tm_wday);
    if (hour)
        *hour = tm.tm_hour;
    if (minute)
        *minute = tm.tm_min;
    if (second)
        *second = time >= 0 ? fmod(time, 60) : fmod(60 + fmod(time, 60), 60);
    return true;
}

// Because % gives 0 for negative multiples, year −4 counts as a leap year too.
extern "C" bool ZelTime_isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

extern "C" ZelTime ZelTime_make(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                double second) {
    struct tm tm {};
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted before the cut to int; year
    // 2024, month 3 becomes 124 and 2.
    tm.tm_year = cutTo32(year, 1900);
    tm.tm_mon = cutTo32(month, 1);
    tm.tm_mday = cutTo32(day);
    tm.tm_hour = cutTo32(hour);
    tm.tm_min = cutTo32(minute);
    // Seconds stay out of tm and are added as a double at the end, which keeps their fraction. A
    // tm_isdst of −1 lets mktime decide whether daylight saving applies.
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    time_t unixTime = mktime(&tm);
    double unix;
    // mktime normalises out-of-range fields, so month 13 becomes January of the next year.
    if (unixTime != static_cast<time_t>(-1)) {
        unix = static_cast<double>(unixTime);
    } else {
        // The calendar computation for dates the C library cannot convert; the fields may lie anywhere in 64 bits,
        // so the sums are taken in double precision (exact while they stay below 2^53).
        int64_t leapDays = leapYearsBetween(year, 1969);
        double days = static_cast<double>(day);
        // Days before the given month come from the non-leap table, and months past 12 stop at
        // December. For 1960-03-01, days = 31 + 28 + 1 = 60.
        for (int64_t m = 1; m < month && m <= 12; ++m)
            days += monthLengths[m - 1];
        // In a leap year, a date past February already has its own leap day behind it, so that day
        // is dropped from the subtraction. For 1960-03-01, leapDays goes from 3 to 2, and u is
        // (−3650 + 60 − 1 − 2) days, which is −3593 days.
        if (ZelTime_isLeapYear(year) && days > 59)
            --leapDays;
        double u = ((static_cast<double>(year) - 1970) * 365 + (days - 1 - static_cast<double>(leapDays))) * 86400 +
                   static_cast<double>(hour) * 3600 + static_cast<double>(minute) * 60;
        // The date itself could not be converted, so the local UTC offset in force now is used to
        // turn the local fields into UTC.
        time_t now = ::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        unix = u - static_cast<double>(local.tm_gmtoff);
    }
    // The seconds are added linearly; for example, second 90.5 simply adds 90.5 s.
    return unix - static_cast<double>(ZelUnixTimeOffset) + second;
}

extern "C" ZelTime ZelTime_makeFromFormats(const char *text, const char *const *formats, int formatCount) {
    // Null or empty text and a null list all give NaN.
    if (!text || !*text || !formats)
        return NAN;
    for (int i = 0; i < formatCount; ++i) {
        if (!formats[i])
            continue;
        struct tm tm {};
        const char *end = strptime(text, formats[i], &tm);
        if (!end)
            continue;
        // Trailing whitespace is allowed, but any other leftover character rejects this format, so
        // the first format matching the whole text wins.
        while (*end && isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (*end)
            continue;
        // A tm_year of 0, meaning year 1900 or no year at all since tm starts zeroed, is read as
        // 2000.
        if (tm.tm_year == 0)
            tm.tm_year = 100;
        time_t t = mktime(&tm);
        return static_cast<double>(t) - static_cast<double>(ZelUnixTimeOffset);
    }
    return NAN;
}

extern "C" ZelTime ZelTime_makeFromRFC822(const char *text) {
    static const char *const formats[] = {"%a, %d %b %Y %T %z", "%a, %d %b %Y %R %Z"};
    return ZelTime_makeFromFormats(text, formats, 2);
}

extern "C" ZelTime ZelTime_makeFromISO8601(const char *text) {
    // Only UTC-marked texts are accepted, with T or a space between date and time, ending in Z or
    // +00:00.
    static const char *const formats[] = {"%Y-%m-%dT%H:%M:%SZ", "%Y-%m-%d %H:%M:%SZ", "%Y-%m-%dT%H:%M:%S+00:00",
                                          "%Y-%m-%d %H:%M:%S+00:00"};
    return ZelTime_makeFromFormats(text, formats, 4);
}

extern "C" ZelTime ZelTime_makeFromUnknownFormat(const char *text) {
    locale_t locale = makeLocale(currentLocaleIdentifier().c_str());
    struct Step {
        ZelTimeFormat format;
        bool twoDigitYear;
    };
    // The sortable format is tried first. Each short locale format is tried with a two-digit year
    // before its four-digit form. Date-times come before dates alone, and dates before times
    // alone.
    static constexpr Step order[] = {
        {ZelTimeFormat_DateTimeSortable, false},    {ZelTimeFormat_DateTime12HourShort, true},
        {ZelTimeFormat_DateTime12HourShort, false}, {ZelTimeFormat_DateTime24HourShort, true},
        {ZelTimeFormat_DateTime24HourShort, false}, {ZelTimeFormat_DateTime12HourMedium, false},
        {ZelTimeFormat_DateTime24HourMedium, false}, {ZelTimeFormat_DateTime12HourLong, false},
        {ZelTimeFormat_DateTime24HourLong, false},  {ZelTimeFormat_DateShort, true},
        {ZelTimeFormat_DateShort, false},           {ZelTimeFormat_DateMedium, false},
        {ZelTimeFormat_DateLong, false},            {ZelTimeFormat_Time12Hour, false},
        {ZelTimeFormat_Time24Hour, false},
    };
    std::vector<char *> formats;
    for (const Step &step : order) {
        char *f = ZelTime_stringForFormat(step.format, locale);
        // A null format stays in the list: ZelTime_makeFromFormats skips null entries, and free
        // does nothing with a null pointer.
        formats.push_back(step.twoDigitYear && f ? ZelTime_changeTo2DigitYear(f) : f);
    }
    ZelTime result = ZelTime_makeFromFormats(text, formats.data(), static_cast<int>(formats.size()));
    for (char *f : formats)
        free(f);
    freelocale(locale);
    return result;
}

extern "C" char *ZelTime_stringForFormat(ZelTimeFormat format, locale_t locale) {
    if (!locale)
        return nullptr;
    const char *d = nl_langinfo_l(D_FMT, locale);
    const char *t12 = nl_langinfo_l(T_FMT_AMPM, locale);
    const char *t24 = nl_langinfo_l(T_FMT, locale);
    // Some locales (C among them on glibc) have no 12-hour format; an empty one would leave a dangling space.
    if (!t12 || !*t12)
        t12 = "%I:%M:%S %p";
    switch (format) {
    case ZelTimeFormat_DateTimeSortable:
        return strdup("%Y-%m-%d %H:%M:%SZ");
    case ZelTimeFormat_DateTime12HourShort:
        return ZelText_format("%s %s", d, t12);
    case ZelTimeFormat_DateTime24HourShort:
        return ZelText_format("%s %s", d, t24);
    // The doubled %% gives a literal % in the resulting pattern. With t12 = "%I:%M:%S %p", the
    // result is "%b %e, %Y %I:%M:%S %p".
    case ZelTimeFormat_DateTime12HourMedium:
        return ZelText_format("%%b %%e, %%Y %s", t12);
    case ZelTimeFormat_DateTime24HourMedium:
        return ZelText_format("%%b %%e, %%Y %s", t24);
    case ZelTimeFormat_DateTime12HourLong:
        return ZelText_format("%%A, %%B %%e, %%Y %s", t12);
    case ZelTimeFormat_DateTime24HourLong:
        return ZelText_format("%%A, %%B %%e, %%Y %s", t24);
    case ZelTimeFormat_DateShort:
        return strdup(d);
    case ZelTimeFormat_DateMedium:
        return strdup("%b %e, %Y");
    case ZelTimeFormat_DateLong:
        return strdup("%A, %B %e, %Y");
    case ZelTimeFormat_Time12Hour:
        return strdup(t12);
    case ZelTimeFormat_Time24Hour:
        return strdup(t24);
    }
    return nullptr;
}

// For example, "%d/%m/%Y" becomes "%d/%m/%y".
extern "C" char *ZelTime_changeTo2DigitYear(char *format) {
    if (format)
        for (char *c = format; *c; ++c)
            if (*c == 'Y')
                *c = 'y';
    return format;
}

extern "C" const char *ZelTime_formatWithLocale(ZelTime time, ZelTimeFormat format, const char *localeIdentifier) {
    locale_t locale = makeLocale(localeIdentifier);
    static std::once_flag logged;
    // The locale diagnostics run at most once per process: for the first call's locale, and only
    // if debug logging is on at that moment.
    std::call_once(logged, [&] {
        if (ZelIsDebugEnabled()) {
            ZEL_LOG("macOS Locale: %s", localeIdentifier ? localeIdentifier : "");
            ZEL_LOG("    C Locale: %s", nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale));
        }
    });
    char *formatText = ZelTime_stringForFormat(format, locale);
    if (!formatText) {
        freelocale(locale);
        return nullptr;
    }
    struct tm tm {};
    time_t t;
    bool ok = toUnixTime(time, &t) &&
              (format == ZelTimeFormat_DateTimeSortable ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)) != nullptr;
    const char *result = nullptr;
    if (ok) {
        char buffer[1024];
        // strftime_l returns 0 when the text would not fit in 1024 bytes, so such a time gives an
        // empty text; the terminator write keeps the buffer a C string either way.
        size_t n = strftime_l(buffer, sizeof buffer, formatText, &tm, locale);
        buffer[n < sizeof buffer ? n : sizeof buffer - 1] = 0;
        result = ZelText_make(buffer);
    }
    free(formatText);
    freelocale(locale);
    return result;
}

extern "C" const char *ZelTime_format(ZelTime time, ZelTimeFormat format) {
    // The locale is read from the environment on every call, so a change to LANG or LC_ALL applies
    // to later calls.
    return ZelTime_formatWithLocale(time, format, currentLocaleIdentifier().c_str());
}

extern "C" ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method) {
    int64_t y, mo, d, h, mi;
    ZelWeekday weekday;
    double s;
    // The components are local, so rounding follows the local calendar, and ZelTime_make rebuilds
    // the result in local time.
    if (!ZelTime_getComponents(time, &y, nullptr, &mo, &d, nullptr, &weekday, &h, &mi, &s))
        return NAN;
    int64_t w = weekday;
    // Other methods return the time unchanged, but only after the breakdown, so an unconvertible
    // time still gives NaN.
    if (method != ZelRoundingMethod_Nearest && method != ZelRoundingMethod_Down && method != ZelRoundingMethod_Up)
        return time;
    const bool nearest = method == ZelRoundingMethod_Nearest, down = method == ZelRoundingMethod_Down;
    // Past the start of the unit: some lower component is not at its first value.
    auto pastStartOfYear = [&] { return mo != 1 || d != 1 || h != 0 || mi != 0 || s != 0; };
    // Years round in multiples of span. With span 10, 2024 has base 2020: nearest keeps 2020,
    // since 4 is not above 5, and 2025 also stays at 2020; up gives 2030. A time of exactly
    // 2020-01-01 00:00 stays at 2020.
    auto roundYears = [&](int64_t span) {
        int64_t base = y / span * span;
        if (nearest)
            return base + (y % span > span / 2 ? span : 0);
        if (down)
            return base;
        return base + ((y % span != 0 || pastStartOfYear()) ? span : 0);
    };
    switch (unit) {
    case ZelTimeUnit_Millennium:
        return ZelTime_make(roundYears(1000), 1, 1, 0, 0, 0);
    case ZelTimeUnit_Century:
        return ZelTime_make(roundYears(100), 1, 1, 0, 0, 0);
    case ZelTimeUnit_Decade:
        return ZelTime_make(roundYears(10), 1, 1, 0, 0, 0);
    case ZelTimeUnit_Year: {
        // Nearest rounds July onward up to the next year. Up moves on unless the time is exactly
        // January 1 at midnight.
        int64_t Y = nearest ? y + (mo > 6 ? 1 : 0) : down ? y : y + (pastStartOfYear() ? 1 : 0);
        return ZelTime_make(Y, 1, 1, 0, 0, 0);
    }
    case ZelTimeUnit_Quarter: {
        // first is the opening month of the quarter: May gives (4 / 3) × 3 + 1 = 4. Nearest rounds
        // up only in a quarter's third month, so June gives 7.
        int64_t first = (mo - 1) / 3 * 3 + 1;
        bool past = mo != first || d != 1 || h != 0 || mi != 0 || s != 0;
        int64_t M = nearest ? first + ((mo - 1) % 3 == 2 ? 3 : 0) : down ? first : first + (past ? 3 : 0);
        return ZelTime_make(y, M, 1, 0, 0, 0);
    }
    case ZelTimeUnit_Month: {
        bool past = d != 1 || h != 0 || mi != 0 || s != 0;
        // Nearest rounds up from the 16th. A month of 13 is passed to ZelTime_make, which
        // normalises it to January of the next year.
        int64_t M = nearest ? mo + (d > 15 ? 1 : 0) : down ? mo : mo + (past ? 1 : 0);
        return ZelTime_make(y, M, 1, 0, 0, 0);
    }
    case ZelTimeUnit_WeekSunday: {
        // w counts days since Sunday. Nearest goes back for Sunday to Wednesday and forward for
        // Thursday to Saturday, so Thursday the 10th (w = 4) gives 13. Days below 1 or past the
        // month's end are normalised by ZelTime_make.
        int64_t D = nearest ? (w <= 3 ? d - w : d + 7 - w) : down ? d - w : (w + h + mi + s > 0 ? d + 7 - w : d);
        return ZelTime_make(y, mo, D, 0, 0, 0);
    }
    case ZelTimeUnit_WeekMonday: {
        // Sunday becomes 7 so that Monday is 1. Rounding down from Sunday the 14th gives 14 − 7 +
        // 1 = 8, the preceding Monday.
        if (w == 0)
            w = 7;
        int64_t D = nearest ? (w < 5 ? d + 1 - w : d + 8 - w)
                    : down  ? d - w + 1
                            : (h + (w - 1) + mi + s > 0 ? d + 8 - w : d);
        return ZelTime_make(y, mo, D, 0, 0, 0);
    }
    case ZelTimeUnit_Day: {
        // Nearest compares only the hour, so it rounds up from 13:00. Up needs just one later
        // component to be nonzero.
        int64_t D = nearest ? d + (h > 12 ? 1 : 0) : down ? d : d + (h + mi + s > 0 ? 1 : 0);
        return ZelTime_make(y, mo, D, 0, 0, 0);
    }
    case ZelTimeUnit_Hour: {
        // Nearest rounds up from minute 31 and ignores seconds.
        int64_t H = nearest ? h + (mi > 30 ? 1 : 0) : down ? h : h + (mi + s > 0 ? 1 : 0);
        return ZelTime_make(y, mo, d, H, 0, 0);
    }
    case ZelTimeUnit_HalfHour:
    case ZelTimeUnit_QuarterHour: {
        // Nearest rounds up only when the minute within the span is above half. Minute 47 in
        // quarter hours has base 45 and remainder 2, which is not above 7, so it gives 45. Minute
        // 53 gives 60, which ZelTime_make carries into the next hour.
        int64_t span = unit == ZelTimeUnit_HalfHour ? 30 : 15, half = unit == ZelTimeUnit_HalfHour ? 15 : 7;
        int64_t base = mi / span * span;
        int64_t MI = nearest ? base + (mi % span > half ? span : 0)
                     : down  ? base
                             : base + (static_cast<double>(mi % span) + s > 0 ? span : 0);
        return ZelTime_make(y, mo, d, h, MI, 0);
    }
    case ZelTimeUnit_Minute: {
        int64_t MI = nearest ? mi + (s > 30 ? 1 : 0) : down ? mi : mi + (s > 0 ? 1 : 0);
        return ZelTime_make(y, mo, d, h, MI, 0);
    }
    case ZelTimeUnit_Second:
        // lround rounds halves away from zero, so 2.5 gives 3 and −2.5 gives −3.
        return nearest ? static_cast<double>(lround(time)) : down ? floor(time) : ceil(time);
    }
    return time;
}

// Because the offset is a whole number of days, this is the time since UTC midnight; fmod keeps
// the sign of time.
extern "C" ZelTime ZelTime_removeDate(ZelTime time) { return fmod(time, 86400); }

extern "C" bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime startOfDay) {
    a = ZelTime_removeDate(a);
    b = ZelTime_removeDate(b);
    // Both times are measured from startOfDay, wrapping at midnight. With startOfDay at 6:00
    // (21600), 7:00 maps to 3600 and 2:00 to 72000, so 7:00 sorts before 2:00.
    return fmod(86400 + a - startOfDay, 86400) < fmod(86400 + b - startOfDay, 86400);
}

namespace {

bool withinTolerance(ZelList_ZelTime times, ZelTimeUnit unit, double amount, bool timesOfDay) {
    // A null list counts as empty, and an empty list passes any tolerance.
    uint64_t count = times ? ZelListGetCount_ZelTime(times) : 0;
    std::vector<double> values;
    values.reserve(count);
    // List positions are 1-based, and a single NaN makes the whole check fail.
    for (uint64_t i = 1; i <= count; ++i) {
        double t = ZelListGetValue_ZelTime(times, i);
        if (std::isnan(t))
            return false;
        values.push_back(timesOfDay ? ZelTime_removeDate(t) : t);
    }
    if (values.empty())
        return true;
    double earliest = values[0];
    for (double v : values)
        earliest = v < earliest ? v : earliest;
    // The tolerance is amount units converted to seconds.
    double tolerance = amount * static_cast<double>(ZelTimeUnit_getSeconds(unit));
    for (double v : values) {
        double difference = v - earliest;
        // Each value is compared with the earliest, so the whole spread must fit within the
        // tolerance. For times of day, a difference near a full day also passes: 5 and 86390 with
        // a 60 s tolerance differ by 86385, which is within 15 s of 86400.
        bool close = difference <= tolerance || (timesOfDay && fabs(difference - 86400) <= tolerance);
        if (!close)
            return false;
    }
    return true;
}

} // namespace

extern "C" bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, ZelTimeUnit unit, double amount) {
    return withinTolerance(times, unit, amount, false);
}

extern "C" bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, ZelTimeUnit unit, double amount) {
    return withinTolerance(times, unit, amount, true);
}
