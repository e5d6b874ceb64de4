/*
 * Tests ZelTime, a double that counts seconds from 2001-01-01 00:00:00 UTC and uses NaN for an
 * unknown time. The tests cover its parsing, formatting, calendar rounding and component helpers,
 * plus the JSON and text forms of the ZelTimeUnit enum. Calendar fields given to make, and read
 * back by getComponents and the summary, are taken in the process time zone, so tests set TZ
 * through the Zone guard first. The Zone destructor always sets UTC again, so even a test that
 * builds a second Zone leaves UTC for the next test. Strings from getSummary are malloc'd and
 * freed by the summary helper, while formatWithLocale returns heap text handled with ZelRetain and
 * ZelRelease.
 */
#include "node/zel.time/ZelTime.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelTimeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

// Runs the test body in a fixed zone, restoring UTC (the test program's zone) afterwards.
struct Zone {
    // tzset makes the C library reread TZ; without it, local-time conversions could keep using the
    // previous zone.
    explicit Zone(const char *tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Copies and frees the malloc'd text from ZelTime_getSummary.
std::string summary(ZelTime t) {
    char *s = ZelTime_getSummary(t);
    std::string out = s;
    free(s);
    return out;
}

TEST(ZelTime, SummaryAndComponents) {
    Zone utc("UTC");
    EXPECT_EQ(summary(NAN), "Unknown");
    EXPECT_EQ(summary(0), "2001-01-01 00:00:00.00");
    // The 31 days of January plus 3661.5 seconds (1 h, 1 min, 1.5 s) land on 1 February at
    // 01:01:01.50; the summary shows hundredths of a second.
    EXPECT_EQ(summary(86400 * 31 + 3661.5), "2001-02-01 01:01:01.50");
    double seconds;
    // Half a second before the epoch is 23:59:59.5 on 31 December 2000, so the seconds component
    // keeps the fraction as 59.5; null pointers skip the components that are not needed.
    ASSERT_TRUE(ZelTime_getComponents(-0.5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &seconds));
    EXPECT_DOUBLE_EQ(seconds, 59.5);
    ASSERT_TRUE(ZelTime_getComponents(61.25, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.25);
    int64_t year, dayOfYear, week;
    ZelWeekday weekday;
    // 1 January 2001 is a Monday, so it is day 1 of the year and falls in week 1.
    ASSERT_TRUE(ZelTime_getComponents(0, &year, &dayOfYear, nullptr, nullptr, &week, &weekday, nullptr, nullptr,
                                      nullptr));
    EXPECT_EQ(year, 2001);
    EXPECT_EQ(dayOfYear, 1);
    EXPECT_EQ(week, 1);
    EXPECT_EQ(weekday, ZelWeekday_Monday);
    // An infinite time has no calendar fields, so getComponents reports failure.
    EXPECT_FALSE(ZelTime_getComponents(INFINITY, &year, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr));
}

TEST(ZelTime, Make) {
    Zone utc("UTC");
    EXPECT_DOUBLE_EQ(ZelTime_make(2001, 1, 1, 0, 0, 0), 0);
    // Out-of-range fields carry over: day 32 of January is 1 February, and day 0 of March 2000 is
    // 29 February, since 2000 is a leap year.
    EXPECT_DOUBLE_EQ(ZelTime_make(2001, 1, 32, 0, 0, 0.5), 31 * 86400 + 0.5);
    EXPECT_DOUBLE_EQ(ZelTime_make(2000, 3, 0, 0, 0, 0), ZelTime_make(2000, 2, 29, 0, 0, 0));
    Zone east("Etc/GMT-1"); // one hour east of UTC
    // In a zone one hour east of UTC, 01:00 local time on the epoch day is 00:00 UTC, so the
    // result is 0.
    EXPECT_DOUBLE_EQ(ZelTime_make(2001, 1, 1, 1, 0, 0), 0);
}

TEST(ZelTime, MakeTakesEveryFieldAtTheEndsOfItsRange) {
    // Fields at the 64-bit ends: no overflow, and no walk over the years between (the calendar fallback used to
    // count leap years one by one).
    Zone utc("UTC");
    const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    // Seven years by seven months by three days by three hour-and-minute values makes 441 calls,
    // and each must return a number rather than NaN.
    const int64_t values[] = {lowest, lowest + 1, -1, 0, 1, highest - 1, highest};
    for (int64_t year : values)
        for (int64_t month : values)
            for (int64_t day : {lowest, int64_t{1}, highest})
                for (int64_t hourAndMinute : {lowest, int64_t{0}, highest}) {
                    ZelTime t = ZelTime_make(year, month, day, hourAndMinute, hourAndMinute, 0);
                    EXPECT_FALSE(std::isnan(t)) << year << "-" << month << "-" << day << " " << hourAndMinute;
                }
    // Far years stay in order on both sides of the years that the C library converts.
    EXPECT_LT(ZelTime_make(lowest, lowest, 1, 0, 0, 0), ZelTime_make(-100000, 1, 1, 0, 0, 0));
    EXPECT_GT(ZelTime_make(highest, highest, 1, 0, 0, 0), ZelTime_make(100000, 1, 1, 0, 0, 0));
}

TEST(ZelTime, LeapYears) {
    const struct {
        int64_t year;
        bool leap;
    } cases[] = {{1900, false}, {2000, true}, {2004, true}, {2023, false}, {2400, true}};
    for (auto c : cases)
        EXPECT_EQ(ZelTime_isLeapYear(c.year), c.leap) << c.year;
}

TEST(ZelTime, Parsing) {
    {
        Zone utc("UTC");
        EXPECT_DOUBLE_EQ(ZelTime_makeFromISO8601("2001-01-01T00:00:00Z"), 0);
        // A space separator, an explicit +00:00 offset and trailing whitespace are all accepted.
        // Any other trailing character, such as "x", makes the result NaN, as do empty and null
        // text.
        EXPECT_DOUBLE_EQ(ZelTime_makeFromISO8601("2001-01-01 00:00:00+00:00 "), 0);
        EXPECT_TRUE(std::isnan(ZelTime_makeFromISO8601("2001-01-01T00:00:00Zx")));
        EXPECT_TRUE(std::isnan(ZelTime_makeFromISO8601("")));
        EXPECT_TRUE(std::isnan(ZelTime_makeFromISO8601(nullptr)));
        EXPECT_DOUBLE_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 00:00:00 +0000"), 0);
        // A time of day alone lands on 31 December 1999 (year 1900 becomes 2000, day 0 is the day before).
        const char *timeOnly[] = {"%H:%M"};
        EXPECT_DOUBLE_EQ(ZelTime_makeFromFormats("10:30", timeOnly, 1), ZelTime_make(1999, 12, 31, 10, 30, 0));
        // The sortable format comes first in the locale list.
        EXPECT_DOUBLE_EQ(ZelTime_makeFromUnknownFormat("2001-01-02 00:00:00Z"), 86400);
    }
    Zone east("Etc/GMT-1");
    // Under the east zone the same text yields -3600, one hour before the epoch, which matches
    // reading the fields as local time.
    EXPECT_DOUBLE_EQ(ZelTime_makeFromISO8601("2001-01-01T00:00:00Z"), -3600);
}

TEST(ZelTime, Formatting) {
    Zone utc("UTC");
    // formatWithLocale returns heap text, which is retained, copied and released here; a null
    // result means nothing could be formatted and becomes "<null>".
    auto format = [](ZelTime t, ZelTimeFormat f, const char *locale) {
        const char *text = ZelTime_formatWithLocale(t, f, locale);
        ZelRetain(text);
        std::string out = text ? text : "<null>";
        ZelRelease(text);
        return out;
    };
    EXPECT_EQ(format(0, ZelTimeFormat_DateTimeSortable, "C"), "2001-01-01 00:00:00Z");
    // In the C locale, the medium and long dates pad the day to two characters with a space.
    EXPECT_EQ(format(0, ZelTimeFormat_DateMedium, "C"), "Jan  1, 2001");
    EXPECT_EQ(format(0, ZelTimeFormat_DateLong, "C"), "Monday, January  1, 2001");
    // A locale this machine lacks falls back instead of failing or passing a null locale to the C library.
    EXPECT_EQ(format(0, ZelTimeFormat_Time24Hour, "xx_NOWHERE"), "00:00:00");
    // A NaN time produces no text, and so does a format value outside the enum.
    EXPECT_EQ(format(NAN, ZelTimeFormat_Time24Hour, "C"), "<null>");
    EXPECT_EQ(ZelTime_formatWithLocale(0, (ZelTimeFormat)99, "C"), nullptr);
    // The strdup copy is handed to the call, and only the returned pointer is freed afterwards;
    // every %Y becomes %y.
    char *twoDigit = ZelTime_changeTo2DigitYear(strdup("%Y-%m %Y"));
    EXPECT_STREQ(twoDigit, "%y-%m %y");
    free(twoDigit);
}

TEST(ZelTime, Rounding) {
    Zone utc("UTC");
    const ZelTime march1 = ZelTime_make(2024, 3, 1, 0, 0, 0);
    // 6 March 2024 is a Wednesday and 7 March a Thursday, and their Sunday week starts on 3 March.
    // At 10:00, Wednesday is 3 days 10 hours in, short of half a week, so it rounds back to 3
    // March; Thursday is 4 days 10 hours in, so it rounds forward to 10 March.
    const ZelTime wednesday = ZelTime_make(2024, 3, 6, 10, 0, 0), thursday = ZelTime_make(2024, 3, 7, 10, 0, 0);
    const struct {
        ZelTime time;
        ZelTimeUnit unit;
        ZelRoundingMethod method;
        ZelTime expected;
    } cases[] = {
        {march1, ZelTimeUnit_Month, ZelRoundingMethod_Up, march1},
        {march1 + 1, ZelTimeUnit_Month, ZelRoundingMethod_Up, ZelTime_make(2024, 4, 1, 0, 0, 0)},
        {ZelTime_make(2024, 3, 15, 0, 0, 0), ZelTimeUnit_Month, ZelRoundingMethod_Nearest, march1},
        {wednesday, ZelTimeUnit_WeekSunday, ZelRoundingMethod_Nearest, ZelTime_make(2024, 3, 3, 0, 0, 0)},
        {thursday, ZelTimeUnit_WeekSunday, ZelRoundingMethod_Nearest, ZelTime_make(2024, 3, 10, 0, 0, 0)},
        {wednesday, ZelTimeUnit_WeekMonday, ZelRoundingMethod_Down, ZelTime_make(2024, 3, 4, 0, 0, 0)},
        {ZelTime_make(2500, 6, 1, 0, 0, 0), ZelTimeUnit_Millennium, ZelRoundingMethod_Nearest,
         ZelTime_make(2000, 1, 1, 0, 0, 0)},
        {ZelTime_make(2024, 8, 1, 0, 0, 0), ZelTimeUnit_Quarter, ZelRoundingMethod_Down,
         ZelTime_make(2024, 7, 1, 0, 0, 0)},
        {ZelTime_make(2024, 3, 1, 12, 59, 0), ZelTimeUnit_Day, ZelRoundingMethod_Nearest, march1},
        {ZelTime_make(2024, 3, 1, 10, 31, 0), ZelTimeUnit_Hour, ZelRoundingMethod_Nearest,
         ZelTime_make(2024, 3, 1, 11, 0, 0)},
        {ZelTime_make(2024, 3, 1, 10, 20, 0), ZelTimeUnit_QuarterHour, ZelRoundingMethod_Up,
         ZelTime_make(2024, 3, 1, 10, 30, 0)},
        {10.5, ZelTimeUnit_Second, ZelRoundingMethod_Nearest, 11},
        {-10.5, ZelTimeUnit_Second, ZelRoundingMethod_Nearest, -11},
        {10.5, ZelTimeUnit_Second, ZelRoundingMethod_Down, 10},
        {10.5, (ZelTimeUnit)40, ZelRoundingMethod_Down, 10.5},
    };
    // Up leaves an exact month start unchanged, but one second later it moves to 1 April. Half
    // seconds round away from zero (10.5 to 11, -10.5 to -11), and an unknown unit value returns
    // the time unchanged.
    for (const auto &c : cases) {
        // SCOPED_TRACE labels any failure with the case's time, unit and method, since every case
        // reports from the same line.
        SCOPED_TRACE(testing::Message() << c.time << " unit " << c.unit << " method " << c.method);
        EXPECT_DOUBLE_EQ(ZelTime_round(c.time, c.unit, c.method), c.expected);
    }
    // A NaN time stays NaN whatever the unit and method.
    EXPECT_TRUE(std::isnan(ZelTime_round(NAN, ZelTimeUnit_Day, ZelRoundingMethod_Down)));
}

TEST(ZelTime, TimesOfDay) {
    // late is 23:59 on the first day and early is 00:01 on the second.
    const ZelTime late = 23 * 3600 + 59 * 60, early = 86400 + 60;
    // With 0, only the clock times are compared, so 00:01 comes before 23:59 despite its later
    // date. With 12 hours the result flips, as it would if the day were counted from noon: 00:01
    // is then 12 h 1 min in, and 23:59 only 11 h 59 min.
    EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(early, late, 0));
    EXPECT_FALSE(ZelTime_isTimeOfDayLessThan(early, late, 12 * 3600));
    // Only the seconds past midnight are kept, so one day plus 5 seconds gives 5; no Zone is set
    // here, so the program's UTC applies.
    EXPECT_DOUBLE_EQ(ZelTime_removeDate(86400 + 5), 5);
}

TEST(ZelTimeUnit, Forms) {
    json_object *millennium = json_object_new_string("millennium"), *fortnight = json_object_new_string("fortnight"),
                *second = json_object_new_string("second");
    EXPECT_EQ(ZelTimeUnit_makeFromJson(millennium), ZelTimeUnit_Millennium);
    // A name the enum does not know, such as "fortnight", yields Millennium rather than a failure
    // value.
    EXPECT_EQ(ZelTimeUnit_makeFromJson(fortnight), ZelTimeUnit_Millennium);
    EXPECT_EQ(ZelTimeUnit_makeFromJson(second), ZelTimeUnit_Second);
    // json_object_put drops the one reference from json_object_new_string, which frees each
    // object.
    json_object_put(millennium);
    json_object_put(fortnight);
    json_object_put(second);
    // getString returns the JSON form, a quoted name, as malloc'd text.
    char *s = ZelTimeUnit_getString((ZelTimeUnit)14);
    EXPECT_STREQ(s, "\"millennium\"");
    free(s);
    s = ZelTimeUnit_getSummary(ZelTimeUnit_WeekSunday);
    // The summary for WeekSunday names the week's first and last days, joined by an en dash.
    EXPECT_STREQ(s, "Week (Sunday\u2013Saturday)");
    free(s);
    EXPECT_TRUE(ZelTimeUnit_isLessThan(ZelTimeUnit_Second, ZelTimeUnit_Minute));
    EXPECT_EQ(ZelTimeUnit_getSeconds(ZelTimeUnit_Quarter), 10454400);
    // A value outside the enum counts as 1 second.
    EXPECT_EQ(ZelTimeUnit_getSeconds((ZelTimeUnit)-3), 1);
}

} // namespace
