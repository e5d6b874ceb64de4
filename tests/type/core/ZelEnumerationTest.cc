// The enumerations: every value's JSON text and summary, the fallbacks, aliases, allowed values, comparisons and
// metadata texts.
#include "type/ZelBlendMode.h"
#include "type/ZelCoordinateUnit.h"
#include "type/ZelHorizontalAlignment.h"
#include "type/ZelHorizontalReflection.h"
#include "type/ZelMultisample.h"
#include "type/ZelSizingMode.h"
#include "type/ZelTextCase.h"
#include "type/ZelVerticalAlignment.h"
#include "type/ZelVerticalReflection.h"
#include "type/ZelWave.h"
#include "type/list/ZelList_ZelBlendMode.h"
#include "type/list/ZelList_ZelCoordinateUnit.h"
#include "type/list/ZelList_ZelHorizontalAlignment.h"
#include "type/list/ZelList_ZelHorizontalReflection.h"
#include "type/list/ZelList_ZelMultisample.h"
#include "type/list/ZelList_ZelSizingMode.h"
#include "type/list/ZelList_ZelTextCase.h"
#include "type/list/ZelList_ZelVerticalAlignment.h"
#include "type/list/ZelList_ZelVerticalReflection.h"
#include "type/list/ZelList_ZelWave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Copies a returned C string and frees it. A null result becomes "(NULL)", so the comparison fails
// and shows the text instead of crashing.
std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

// One table entry: the numeric value, its JSON text without the quotes, and the summary text
// expected for it.
struct Row {
    int value;
    const char *json;
    const char *summary;
};

/// The operations of one enumeration, reached uniformly.
struct Enumeration {
    const char *name;
    std::vector<Row> rows;
    // The value must not be in rows. Its getString and getSummary results are checked against the
    // fallbacks below. ZelMultisample uses 3, a gap between its values 2 and 4.
    int outside; // a value outside the table
    // Expected text of getString for outside, without quotes; the test adds the quotes around it.
    const char *writeFallback;
    const char *summaryFallback;
    // The value makeFromString must return for any text that names no row.
    int readFallback;
    // The functions below take and return plain ints so that one table can hold enumerations of
    // different types.
    int (*makeFromString)(const char *);
    char *(*getString)(int);
    char *(*getSummary)(int);
    // Returns the allowed values in list order, for comparison with the row values in table order.
    std::vector<int> (*allowed)();
    const char *details;
};

// Fills the last five Enumeration fields for type T by pasting T into each function name. The
// lambdas cast int to T and back. The allowed lambda retains the list while it reads indexes 1 to
// the count (the lists count from 1), then releases it.
#define ZEL_TEST_ENUM_OPS(T)                                                                                           \
    [](const char *text) -> int { return T##_makeFromString(text); },                                                  \
        [](int value) { return T##_getString(static_cast<T>(value)); },                                                \
        [](int value) { return T##_getSummary(static_cast<T>(value)); },                                               \
        []() {                                                                                                         \
            ZelList_##T list = T##_getAllowedValues();                                                                 \
            ZelList_##T##_retain(list);                                                                                \
            std::vector<int> v;                                                                                        \
            for (uint64_t i = 1; i <= ZelListGetCount_##T(list); ++i)                                                  \
                v.push_back(ZelListGetValue_##T(list, i));                                                             \
            ZelList_##T##_release(list);                                                                               \
            return v;                                                                                                  \
        },                                                                                                             \
        T##__moduleDetails

// The table is a function-local static, built on the first call and shared by every test below.
// Rows must follow the order of getAllowedValues, and each enumeration needs at least two rows,
// since rows[1] is read.
const std::vector<Enumeration> &enumerations() {
    static const std::vector<Enumeration> all = {
        {"ZelBlendMode",
         {{0, "normal", "Normal — Alpha"},
          {1, "multiply", "Multiply — b•f"},
          {2, "darker-components", "Darker Components — min(b,f)"},
          {3, "darker-color", "Darker Color — min(b,f)"},
          {4, "linear-burn", "Linear Burn — b+f-1"},
          {5, "color-burn", "Color Burn — 1-(1-b)/f"},
          {6, "screen", "Screen — 1-(1-b)•(1-f)"},
          {7, "lighter-components", "Lighter Components — max(b,f)"},
          {8, "lighter-color", "Lighter Color — max(b,f)"},
          {9, "linear-dodge", "Linear Dodge (Add) — b+f"},
          {10, "color-dodge", "Color Dodge — b/(1-f)"},
          {11, "overlay", "Overlay"},
          {12, "soft-light", "Soft Light"},
          {13, "hard-light", "Hard Light"},
          {14, "vivid-light", "Vivid Light"},
          {15, "linear-light", "Linear Light"},
          {16, "pin-light", "Pin Light"},
          {17, "hard-mix", "Hard Mix"},
          {18, "difference", "Difference — abs(b-f)"},
          {19, "exclusion", "Exclusion — b+f-2•b•f"},
          {20, "subtract", "Subtract — b-f"},
          {21, "divide", "Divide — b/f"},
          {22, "hue", "Hue"},
          {23, "saturation", "Saturation"},
          {24, "color", "Color"},
          {25, "luminosity", "Luminosity"},
          {26, "power", "Power — b^f"}},
         27,
         "",
         "",
         0,
         ZEL_TEST_ENUM_OPS(ZelBlendMode)},
        {"ZelSizingMode",
         {{0, "stretch", "Stretch"}, {1, "fit", "Fit"}, {2, "fill", "Fill"}, {3, "proportional", "Proportional"}},
         7,
         "stretch",
         "Stretch",
         0,
         ZEL_TEST_ENUM_OPS(ZelSizingMode)},
        {"ZelHorizontalReflection",
         {{0, "none", "None"}, {1, "left", "Reflect Left Half"}, {2, "right", "Reflect Right Half"}},
         7,
         "",
         "",
         0,
         ZEL_TEST_ENUM_OPS(ZelHorizontalReflection)},
        {"ZelVerticalReflection",
         {{0, "none", "None"}, {1, "top", "Reflect Top Half"}, {2, "bottom", "Reflect Bottom Half"}},
         -1,
         "",
         "",
         0,
         ZEL_TEST_ENUM_OPS(ZelVerticalReflection)},
        {"ZelMultisample",
         {{0, "off", "Off"}, {2, "2", "2x"}, {4, "4", "4x"}, {8, "8", "8x"}},
         3,
         "off",
         "Off",
         0,
         ZEL_TEST_ENUM_OPS(ZelMultisample)},
        {"ZelCoordinateUnit",
         {{0, "points", "Points"}, {1, "pixels", "Pixels"}, {2, "zel", "Zel Coordinates"}},
         3,
         "points",
         "Points",
         0,
         ZEL_TEST_ENUM_OPS(ZelCoordinateUnit)},
        {"ZelHorizontalAlignment",
         {{0, "left", "Left"}, {1, "center", "Center"}, {2, "right", "Right"}},
         3,
         "left",
         "Left",
         0,
         ZEL_TEST_ENUM_OPS(ZelHorizontalAlignment)},
        {"ZelVerticalAlignment",
         {{0, "top", "Top"}, {1, "center", "Center"}, {2, "bottom", "Bottom"}},
         3,
         "top",
         "Top",
         0,
         ZEL_TEST_ENUM_OPS(ZelVerticalAlignment)},
        {"ZelTextCase",
         {{0, "lower", "Lowercase all"},
          {1, "upper", "Uppercase all"},
          {2, "word", "Uppercase first letter of each word"},
          {3, "sentence", "Uppercase first letter of each sentence"}},
         4,
         "sentence",
         "Uppercase first letter of each sentence",
         3,
         ZEL_TEST_ENUM_OPS(ZelTextCase)},
        {"ZelWave",
         {{0, "sine", "Sine"}, {1, "triangle", "Triangle"}, {2, "sawtooth", "Sawtooth"}},
         3,
         "",
         "",
         0,
         ZEL_TEST_ENUM_OPS(ZelWave)},
    };
    return all;
}

// For each row: getString gives the quoted JSON text, makeFromString reads that text back to the
// same value, and getSummary gives the summary. Finally the allowed list must equal the row values
// in the same order.
TEST(ZelEnumeration, EveryValueRoundTripsAndSummarises) {
    for (auto &e : enumerations()) {
        std::vector<int> expectedAllowed;
        for (auto &row : e.rows) {
            std::string json = std::string("\"") + row.json + "\"";
            EXPECT_EQ(takeText(e.getString(row.value)), json) << e.name << " " << row.value;
            EXPECT_EQ(e.makeFromString(json.c_str()), row.value) << e.name << " " << json;
            EXPECT_EQ(takeText(e.getSummary(row.value)), row.summary) << e.name << " " << row.value;
            expectedAllowed.push_back(row.value);
        }
        EXPECT_EQ(e.allowed(), expectedAllowed) << e.name;
    }
}

TEST(ZelEnumeration, FallbacksForUnknownValuesAndTexts) {
    for (auto &e : enumerations()) {
        // For ZelSizingMode, value 7 must be written as "\"stretch\"" and summarised as "Stretch".
        EXPECT_EQ(takeText(e.getString(e.outside)), std::string("\"") + e.writeFallback + "\"") << e.name;
        EXPECT_EQ(takeText(e.getSummary(e.outside)), e.summaryFallback) << e.name;
        // Each text must give readFallback. This covers an unknown string, an empty string, a bare
        // number (a number is not read as a value), null, an object, text that is not JSON, and
        // nothing at all.
        for (const char *text : {"\"unknown\"", "\"\"", "1", "null", "{}", "not json", ""})
            EXPECT_EQ(e.makeFromString(text), e.readFallback) << e.name << " " << text;
        // Reading is exact: a capitalised text is unknown.
        std::string capital = std::string("\"") + e.rows[1].json + "\"";
        // For ZelSizingMode, rows[1] is "fit", so the text becomes "\"Fit\"" and must read as 0.
        capital[1] = static_cast<char>(toupper(capital[1]));
        // The check is skipped when uppercasing changes nothing. ZelMultisample's rows[1] is "2",
        // so it would be read as the known value.
        if (capital[1] != e.rows[1].json[0]) {
            EXPECT_EQ(e.makeFromString(capital.c_str()), e.readFallback) << e.name << " " << capital;
        }
    }
}

TEST(ZelEnumeration, BlendModeAliasesAndEdgeCases) {
    // The singular spellings are read as the same values as the plural ones. Writing value 2 back
    // gives the plural form, as the next lines check.
    EXPECT_EQ(ZelBlendMode_makeFromString("\"darker-component\""), 2);
    EXPECT_EQ(ZelBlendMode_makeFromString("\"lighter-component\""), 7);
    EXPECT_EQ(takeText(ZelBlendMode_getString(2)), "\"darker-components\"");
    // A capitalised name gives 0. For ZelBlendMode, 0 is both the value of "normal" and the read
    // fallback.
    EXPECT_EQ(ZelBlendMode_makeFromString("\"Normal\""), 0);
    // getJson for the out-of-range value 27 gives a JSON string whose text is empty.
    // json_object_put then drops the reference the test holds.
    json_object *json = ZelBlendMode_getJson(27);
    EXPECT_STREQ(json_object_get_string(json), "");
    json_object_put(json);
    // "title" is not in the ZelTextCase table, so this is its read fallback, 3.
    EXPECT_EQ(ZelTextCase_makeFromString("\"title\""), 3);
    // A bare number gives the fallback 0; only the quoted text "4" reads as the value 4.
    EXPECT_EQ(ZelMultisample_makeFromString("4"), 0);
    EXPECT_EQ(ZelMultisample_makeFromString("\"4\""), 4);
    EXPECT_EQ(takeText(ZelCoordinateUnit_getString(1)), "\"pixels\"");
}

TEST(ZelEnumeration, ComparableEnumerations) {
    EXPECT_TRUE(ZelMultisample_isLessThan(2, 8));
    EXPECT_FALSE(ZelMultisample_isLessThan(8, 2));
    EXPECT_TRUE(ZelMultisample_areEqual(4, 4));
    EXPECT_FALSE(ZelMultisample_areEqual(4, 2));
    // Unsigned order: a negative value orders after every table value.
    EXPECT_TRUE(ZelCoordinateUnit_isLessThan(2, -1));
    EXPECT_TRUE(ZelHorizontalAlignment_isLessThan(0, 2));
    EXPECT_FALSE(ZelVerticalAlignment_isLessThan(1, 1));
    EXPECT_TRUE(ZelVerticalAlignment_areEqual(1, 1));

    // Reversing and then sorting must restore ascending numeric order. Position 1 holds 0 and
    // position 4 holds 8, whatever order the list had after the reversal.
    ZelList_ZelMultisample list = ZelMultisample_getAllowedValues();
    ZelList_ZelMultisample_retain(list);
    ZelListReverse_ZelMultisample(list);
    ZelListSort_ZelMultisample(list);
    EXPECT_EQ(ZelListGetValue_ZelMultisample(list, 1), 0);
    EXPECT_EQ(ZelListGetValue_ZelMultisample(list, 4), 8);
    ZelList_ZelMultisample_release(list);
}

TEST(ZelEnumeration, ListsOfEnumerationsSummariseTheirLabels) {
    ZelList_ZelWave list = ZelWave_getAllowedValues();
    ZelList_ZelWave_retain(list);
    // The list summary is an HTML list of the item summaries, headed by the item count.
    EXPECT_EQ(takeText(ZelList_ZelWave_getSummary(list)),
              "List containing 3 items: <ul>\n<li>Sine</li>\n<li>Triangle</li>\n<li>Sawtooth</li></ul>");
    EXPECT_EQ(takeText(ZelList_ZelWave_getString(list)), "[\"sine\",\"triangle\",\"sawtooth\"]");
    ZelList_ZelWave_release(list);
    // Every element is kept in the list. The alias is written back in its plural form, and the
    // bare number 5 is not read as color-burn but as normal, value 0.
    ZelList_ZelBlendMode modes = ZelList_ZelBlendMode_makeFromString("[\"screen\", \"darker-component\", 5]");
    ZelList_ZelBlendMode_retain(modes);
    EXPECT_EQ(takeText(ZelList_ZelBlendMode_getString(modes)), "[\"screen\",\"darker-components\",\"normal\"]");
    ZelList_ZelBlendMode_release(modes);
}

// Each module details string must match byte for byte, spacing and key order included. Only some
// of the texts carry a keywords entry.
TEST(ZelEnumeration, ModuleDetails) {
    struct {
        const char *details;
        const char *expected;
    } cases[] = {
        {ZelBlendMode__moduleDetails,
         "{ \"title\" : \"Blend Mode\", \"description\" : \"Blend Mode Enum.\", \"keywords\" : [ \"blend, mix\" ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelBlendMode\" ] }"},
        {ZelSizingMode__moduleDetails,
         "{ \"title\" : \"Sizing Mode\", \"description\" : \"Controls how an image is resized in the event that the "
         "dimensions are not evenly scaled.\", \"keywords\" : [ \"resize\", \"scale\", \"fit\", \"fill\", "
         "\"stretch\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelSizingMode\" ] }"},
        {ZelHorizontalReflection__moduleDetails,
         "{ \"title\" : \"Horizontal Reflection\", \"description\" : \"Options for mirroring an image horizontally\", "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelHorizontalReflection\" ] }"},
        {ZelVerticalReflection__moduleDetails,
         "{ \"title\" : \"Vertical Reflection\", \"description\" : \"Options for mirroring an image vertically\", "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelVerticalReflection\" ] }"},
        {ZelMultisample__moduleDetails,
         "{ \"title\" : \"Multisampling\", \"description\" : \"Number of samples per pixel.\", \"keywords\" : [ ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelMultisample\" ] }"},
        {ZelCoordinateUnit__moduleDetails,
         "{ \"title\" : \"Coordinate Unit\", \"description\" : \"The unit a coordinate uses.\", \"keywords\" : [ ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelCoordinateUnit\" ] }"},
        {ZelHorizontalAlignment__moduleDetails,
         "{ \"title\" : \"Horizontal Alignment\", \"description\" : \"Horizontal alignment.\", \"keywords\" : [ ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelHorizontalAlignment\" ] }"},
        {ZelVerticalAlignment__moduleDetails,
         "{ \"title\" : \"Vertical Alignment\", \"description\" : \"Vertical alignment.\", \"keywords\" : [ ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelVerticalAlignment\" ] }"},
        {ZelTextCase__moduleDetails,
         "{ \"title\" : \"Text Case\", \"description\" : \"Describes text casing styles.\", \"keywords\" : [ ], "
         "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTextCase\" ] }"},
        {ZelWave__moduleDetails,
         "{ \"title\" : \"Wave\", \"description\" : \"Type of wave.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
         "\"dependencies\" : [ \"ZelList_ZelWave\" ] }"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(c.details, c.expected);
}

} // namespace
