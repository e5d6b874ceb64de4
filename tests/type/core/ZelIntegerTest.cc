// The integer and boolean types: JSON and text forms, summaries, comparison, wrapping, random draws (with wide
// spans that once overflowed or never ended), hexadecimal digits.
#include "type/ZelInteger.h"
#include "type/ZelBoolean.h"
#include "type/list/ZelList_ZelBoolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Copies a returned C string and frees it; a null result shows as "(NULL)".
std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

// Fractions are truncated toward zero. A quoted string is read by its leading number, so "-3x"
// gives -3, and a string with no number gives 0. Values too large for 64 bits, infinities and NaN
// read from text all give INT64_MIN. Booleans, objects, null and text that is not JSON give 0.
TEST(ZelInteger, ReadsJsonText) {
    struct {
        const char *text;
        int64_t expected;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"2.9", 2},
        {"-2.9", -2},
        {"\"12.7\"", 12},
        {"\"-3x\"", -3},
        {"\"x\"", 0},
        {"\"\"", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"1e300", INT64_MIN},
        {"-1e300", INT64_MIN},
        {"\"nan\"", INT64_MIN},
        {"\"inf\"", INT64_MIN},
        {"\"1e30\"", INT64_MIN},
        {"true", 0},
        {"{}", 0},
        {"null", 0},
        {"garbage", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(ZelInteger_makeFromString(c.text), c.expected) << c.text;
    // A null json_object reads as 0.
    EXPECT_EQ(ZelInteger_makeFromJson(nullptr), 0);

    // From a JSON double, only +infinity gives INT64_MAX. Minus infinity, NaN, and 2^63 (one past
    // INT64_MAX) all give INT64_MIN.
    json_object *d = json_object_new_double(INFINITY);
    EXPECT_EQ(ZelInteger_makeFromJson(d), INT64_MAX);
    json_object_put(d);
    d = json_object_new_double(-INFINITY);
    EXPECT_EQ(ZelInteger_makeFromJson(d), INT64_MIN);
    json_object_put(d);
    d = json_object_new_double(NAN);
    EXPECT_EQ(ZelInteger_makeFromJson(d), INT64_MIN);
    json_object_put(d);
    d = json_object_new_double(9223372036854775808.0);
    EXPECT_EQ(ZelInteger_makeFromJson(d), INT64_MIN);
    json_object_put(d);
}

TEST(ZelInteger, WritesJsonTextAndSummaries) {
    // Each value, the extremes included, must survive writing and reading as text, and its summary
    // must be the same text.
    for (int64_t x : {int64_t(0), int64_t(-5), int64_t(1) << 53, INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1}) {
        std::string text = takeText(ZelInteger_getString(x));
        EXPECT_EQ(ZelInteger_makeFromString(text.c_str()), x) << text;
        EXPECT_EQ(takeText(ZelInteger_getSummary(x)), text);
    }
    EXPECT_EQ(takeText(ZelInteger_getString(42)), "42");
    // INT64_MAX is written as the double +infinity. makeFromJson reads +infinity back as
    // INT64_MAX, so the maximum survives a trip through JSON.
    json_object *json = ZelInteger_getJson(INT64_MAX);
    EXPECT_TRUE(json_object_is_type(json, json_type_double));
    EXPECT_EQ(json_object_get_double(json), INFINITY);
    json_object_put(json);
}

TEST(ZelInteger, CompareRangeClamp) {
    EXPECT_TRUE(ZelInteger_areEqual(3, 3));
    EXPECT_FALSE(ZelInteger_areEqual(3, 4));
    EXPECT_TRUE(ZelInteger_isLessThan(-1, 0));
    EXPECT_FALSE(ZelInteger_isLessThan(0, 0));
    // The range includes its limits. Clamp takes its limits in either order: 10 between 5 and 0
    // gives 5.
    EXPECT_TRUE(ZelInteger_isWithinRange(5, 5, 6));
    EXPECT_FALSE(ZelInteger_isWithinRange(7, 5, 6));
    EXPECT_EQ(ZelInteger_clamp(10, 5, 0), 5);
    EXPECT_EQ(ZelInteger_clamp(-10, 5, 0), 0);
    EXPECT_EQ(ZelInteger_clamp(3, 0, 5), 3);
}

// The range is inclusive and its limits may come in either order, so 0..5 has a period of 6. For
// example, 13 in 5..0 gives 13 mod 6 = 1, and -13 gives 5, since -13 = -18 + 5. A one-value range
// gives that value whatever the input.
TEST(ZelInteger, Wrap) {
    struct {
        int64_t value, a, b, expected;
    } cases[] = {
        {6, 0, 5, 0},
        {-1, 0, 5, 5},
        {13, 5, 0, 1},
        {3, 0, 5, 3},
        {-13, 0, 5, 5},
        {12, 0, 5, 0},
        {4, 4, 4, 4},
        {9, 4, 4, 4},
        // Spans and distances that leave 64 bits.
        {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX},
        {INT64_MIN, 0, 9, 2}, // -9223372036854775808 + 1 = -9223372036854775807 ≡ -7 (mod 10); 9 - 7 = 2
        {INT64_MAX, -5, 5, -5 + (int64_t)(((__int128)INT64_MAX - 6) % 11)},
    };
    // The last case spans 11 values, from -5 to 5. INT64_MAX - 6 is congruent to INT64_MAX + 5
    // modulo 11, and INT64_MAX + 5 is the distance from -5, so the expected value is worked out in
    // 128 bits.
    for (auto &c : cases)
        EXPECT_EQ(ZelInteger_wrap(c.value, c.a, c.b), c.expected) << c.value << " in " << c.a << ".." << c.b;
}

TEST(ZelInteger, RandomCoversTheRangeBetweenTheLimits) {
    // Equal limits always give that limit.
    EXPECT_EQ(ZelInteger_random(3, 3), 3);
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        // The limits come reversed, yet every draw lies in 1..5, and 2000 draws must hit all five
        // values.
        int64_t r = ZelInteger_random(5, 1);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 5);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(ZelInteger, RandomOverWideSpansEndsAndStaysInRange) {
    struct {
        int64_t a, b;
    } cases[] = {
        {INT64_MIN, INT64_MAX},
        {0, INT64_MAX},
        {INT64_MIN, 0},
        {0, int64_t(1) << 32},
        {-(int64_t(1) << 31), int64_t(1) << 31},
        {0, (int64_t(1) << 32) - 1},
    };
    for (auto &c : cases) {
        std::set<int64_t> seen;
        for (int i = 0; i < 200; ++i) {
            int64_t r = ZelInteger_random(c.a, c.b);
            ASSERT_GE(r, c.a);
            ASSERT_LE(r, c.b);
            // A new state seeded with i each round checks the seeded draw against the same bounds
            // as the unseeded one.
            unsigned short state[3];
            ZelInteger_setRandomState(state, i);
            int64_t s = ZelInteger_randomWithState(state, c.a, c.b);
            ASSERT_GE(s, c.a);
            ASSERT_LE(s, c.b);
            seen.insert(r);
        }
        // A span of 2^32 or more is drawn over its whole width, not folded onto a few values.
        EXPECT_GT(seen.size(), 190u) << c.a << ".." << c.b;
    }
}

TEST(ZelInteger, RandomWithStateRepeatsPerSeed) {
    unsigned short a[3], b[3], c[3];
    ZelInteger_setRandomState(a, 1234);
    ZelInteger_setRandomState(b, 1234);
    ZelInteger_setRandomState(c, 99);
    // The seed's low 16 bits go to the first word and the higher words stay 0. The test below
    // shows the full 48-bit layout, low word first.
    EXPECT_EQ(a[0], 1234);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 0);
    std::vector<int64_t> first, second, other;
    for (int i = 0; i < 50; ++i) {
        first.push_back(ZelInteger_randomWithState(a, -10, 10));
        // The limits are reversed here, yet the sequence must match the first one: the order of
        // the limits does not change the draws.
        second.push_back(ZelInteger_randomWithState(b, 10, -10));
        other.push_back(ZelInteger_randomWithState(c, -10, 10));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    for (int64_t x : first) {
        EXPECT_GE(x, -10);
        EXPECT_LE(x, 10);
    }
    unsigned short s[3];
    ZelInteger_setRandomState(s, 0x123456789ABCll);
    EXPECT_EQ(s[0], 0x9ABC);
    EXPECT_EQ(s[1], 0x5678);
    EXPECT_EQ(s[2], 0x1234);
    // With equal limits the seeded draw returns that limit.
    EXPECT_EQ(ZelInteger_randomWithState(s, 7, 7), 7);
}

TEST(ZelInteger, HexDigits) {
    const char *digits = "0123456789abcdefABCDEF";
    const int64_t expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (int i = 0; digits[i]; ++i)
        EXPECT_EQ(ZelInteger_makeFromHexByte(digits[i]), expected[i]) << digits[i];
    // The bytes just outside each digit range ('/', ':', '@', '`'), the letters after f, and bytes
    // above 0x7F must all give 0.
    for (char c : {'g', 'G', ' ', '\0', '/', ':', '@', '`', static_cast<char>(0xC3), static_cast<char>(0xFF)})
        EXPECT_EQ(ZelInteger_makeFromHexByte(c), 0) << static_cast<int>(c);
}

TEST(ZelInteger, ModuleDetails) {
    // The text is compared byte for byte, so its punctuation must stay exactly as written here.
    EXPECT_STREQ(
        ZelInteger__moduleDetails,
        "{ \"title\" : \"Integer\", \"description\" : \"A signed 64-bit integer.\", \"keywords\" : [ "
        "\"number\", \"signed\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelInteger\", ], }");
}

TEST(ZelBoolean, ReadsJsonText) {
    struct {
        const char *text;
        ZelBoolean expected;
    } cases[] = {
        {"\"No\"", 0}, {"\"yes\"", 1}, {"0", 0},    {"\"0\"", 1}, {"\"false\"", 0}, {"\"F\"", 0},
        {"\"n\"", 0},  {"\"\"", 0},    {"true", 1}, {"false", 0}, {"2", 1},         {"0.5", 1},
        {"0.0", 0},    {"null", 0},    {"{}", 0},   {"[1]", 0},   {"junk", 0},      {"\"true\"", 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(ZelBoolean_makeFromString(c.text), c.expected) << c.text;
    EXPECT_EQ(ZelBoolean_makeFromJson(nullptr), 0u);
}

TEST(ZelBoolean, TextsAndComparison) {
    EXPECT_EQ(takeText(ZelBoolean_getString(1)), "true");
    EXPECT_EQ(takeText(ZelBoolean_getString(0)), "false");
    // Any nonzero value is written and summarised as true.
    EXPECT_EQ(takeText(ZelBoolean_getString(7)), "true");
    EXPECT_EQ(takeText(ZelBoolean_getSummary(1)), "True");
    EXPECT_EQ(takeText(ZelBoolean_getSummary(0)), "False");
    EXPECT_EQ(takeText(ZelBoolean_getSummary(42)), "True");
    EXPECT_TRUE(ZelBoolean_areEqual(1, 1));
    // Equality compares the raw values, so 1 and 2 differ. Yet neither is less than the other,
    // since both are true.
    EXPECT_FALSE(ZelBoolean_areEqual(1, 2));
    EXPECT_TRUE(ZelBoolean_isLessThan(0, 1));
    EXPECT_FALSE(ZelBoolean_isLessThan(1, 0));
    EXPECT_FALSE(ZelBoolean_isLessThan(1, 2));
    EXPECT_FALSE(ZelBoolean_isLessThan(0, 0));
}

TEST(ZelBoolean, AllowedValuesAndDetails) {
    ZelList_ZelBoolean list = ZelBoolean_getAllowedValues();
    ZelList_ZelBoolean_retain(list);
    // The list counts from 1; it holds false, then true.
    ASSERT_EQ(ZelListGetCount_ZelBoolean(list), 2u);
    EXPECT_EQ(ZelListGetValue_ZelBoolean(list, 1), 0u);
    EXPECT_EQ(ZelListGetValue_ZelBoolean(list, 2), 1u);
    ZelList_ZelBoolean_release(list);
    EXPECT_STREQ(ZelBoolean__moduleDetails,
                 "{ \"title\" : \"Boolean\", \"description\" : \"A boolean (true/false) value.\", \"keywords\" : [ "
                 "\"true\", \"false\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelBoolean\" ] }");
}

} // namespace
