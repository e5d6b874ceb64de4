// The window enumerations: cursors, interaction types, modifier keys and mouse buttons: every value's JSON text and
// summary, the fallbacks, allowed values, the modifier flag test and the metadata texts.
#include "type/ZelCursor.h"
#include "type/ZelInteractionType.h"
#include "type/ZelModifierKey.h"
#include "type/ZelMouseButton.h"
#include "type/list/ZelList_ZelCursor.h"
#include "type/list/ZelList_ZelInteractionType.h"
#include "type/list/ZelList_ZelModifierKey.h"
#include "type/list/ZelList_ZelMouseButton.h"

#include "ZelWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct EnumRow {
    int value;
    const char *json;
    const char *summary;
};

// One row per enumeration, holding its functions as int-based pointers, so the same test loops
// check all four types.
struct EnumType {
    const char *name;
    std::vector<EnumRow> rows;                       ///< every value, round-tripping
    std::vector<int> allowed;                        ///< getAllowedValues in order
    // Each entry gives what an out-of-range value writes as JSON and as its summary.
    std::vector<EnumRow> outOfTable;                 ///< values outside the table and what they write
    std::vector<std::pair<const char *, int>> reads; ///< JSON texts and the value they read as
    int (*makeFromJson)(json_object *);
    json_object *(*getJson)(int);
    char *(*getSummary)(int);
    int (*makeFromString)(const char *);
    char *(*getString)(int);
    std::vector<int> (*allowedValues)();
};

// Reads a list by 1-based index. It then retains and releases the list returned by
// getAllowedValues, so the list can be freed once its values are copied out.
template <typename List, typename Count, typename Get> std::vector<int> listValues(List list, Count count, Get get) {
    std::vector<int> values;
    for (uint64_t i = 1; i <= count(list); ++i)
        values.push_back(get(list, i));
    ZelRetain(list);
    ZelRelease(list);
    return values;
}

// The fallbacks differ: Cursor and MouseButton read unknown texts as 0, while ModifierKey reads
// them as 0xFFFF (any). Only exact lowercase names read back, so "Pointer", "Click" and
// "dragstart" all fall back. Out-of-range cursors write "none", interaction types write "none"
// with an empty summary, and the others write empty strings.
std::vector<EnumType> enumTypes() {
    return {
        {"ZelCursor",
         {{0, "none", "No cursor"},
          {1, "pointer", "Pointer"},
          {2, "crosshair", "Crosshair"},
          {3, "hand-open", "Hand (open)"},
          {4, "hand-closed", "Hand (closed)"},
          {5, "i-beam", "I-beam"},
          {6, "circle", "Circle"}},
         {0, 1, 2, 3, 4, 5, 6},
         {{9, "none", "No cursor"}, {-1, "none", "No cursor"}},
         {{"\"none\"", 0}, {"\"Pointer\"", 0}, {"\"arrow\"", 0}, {"3", 0}, {"null", 0}, {"\"circle\"", 6}},
         ZelCursor_makeFromJson,
         ZelCursor_getJson,
         ZelCursor_getSummary,
         ZelCursor_makeFromString,
         ZelCursor_getString,
         [] { return listValues(ZelCursor_getAllowedValues(), ZelListGetCount_ZelCursor, ZelListGetValue_ZelCursor); }},
        {"ZelInteractionType",
         {{0, "none", "None"},
          {1, "move", "Move"},
          {2, "press", "Press"},
          {3, "release", "Release"},
          {4, "click", "Click"},
          {5, "dragStart", "DragStart"},
          {6, "drag", "Drag"},
          {7, "dragFinish", "DragFinish"},
          {8, "canceled", "Canceled"}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {{9, "none", ""}, {-1, "none", ""}},
         {{"\"Click\"", 0}, {"\"dragstart\"", 0}, {"4", 0}, {"null", 0}, {"\"dragFinish\"", 7}},
         ZelInteractionType_makeFromJson,
         ZelInteractionType_getJson,
         ZelInteractionType_getSummary,
         ZelInteractionType_makeFromString,
         ZelInteractionType_getString,
         [] {
             return listValues(ZelInteractionType_getAllowedValues(), ZelListGetCount_ZelInteractionType,
                               ZelListGetValue_ZelInteractionType);
         }},
        {"ZelModifierKey",
         {{0, "none", "None"},
          {2, "shift", "Shift"},
          {4, "control", "Control"},
          {8, "option", "Option"},
          {16, "command", "Command"},
          {0xFFFF, "any", "Any"}},
         {0xFFFF, 16, 8, 4, 2, 0},
         {{3, "", ""}, {1, "", ""}},
         {{"5", 0xFFFF}, {"\"Shift\"", 0xFFFF}, {"null", 0xFFFF}, {"\"none\"", 0}},
         ZelModifierKey_makeFromJson,
         ZelModifierKey_getJson,
         ZelModifierKey_getSummary,
         ZelModifierKey_makeFromString,
         ZelModifierKey_getString,
         [] {
             return listValues(ZelModifierKey_getAllowedValues(), ZelListGetCount_ZelModifierKey,
                               ZelListGetValue_ZelModifierKey);
         }},
        {"ZelMouseButton",
         {{0, "left", "Left"}, {1, "middle", "Middle"}, {2, "right", "Right"}, {3, "any", "Any"}},
         {0, 1, 2, 3},
         {{4, "", ""}, {-1, "", ""}},
         {{"5", 0}, {"\"Right\"", 0}, {"null", 0}, {"\"any\"", 3}},
         ZelMouseButton_makeFromJson,
         ZelMouseButton_getJson,
         ZelMouseButton_getSummary,
         ZelMouseButton_makeFromString,
         ZelMouseButton_getString,
         [] {
             return listValues(ZelMouseButton_getAllowedValues(), ZelListGetCount_ZelMouseButton,
                               ZelListGetValue_ZelMouseButton);
         }},
    };
}

TEST(ZelWindowEnumeration, EveryValueRoundTripsWithItsTextAndSummary) {
    for (const EnumType &type : enumTypes()) {
        SCOPED_TRACE(type.name);
        for (const EnumRow &row : type.rows) {
            SCOPED_TRACE(row.json);
            // getJson and getString both write the name in quotes.
            EXPECT_EQ(takeJson(type.getJson(row.value)), std::string("\"") + row.json + "\"");
            EXPECT_EQ(takeText(type.getSummary(row.value)), row.summary);
            std::string text = takeText(type.getString(row.value));
            EXPECT_EQ(text, std::string("\"") + row.json + "\"");
            // "none" of the cursor is written but reads through the fallback, which is the same value.
            EXPECT_EQ(type.makeFromString(text.c_str()), row.value);
        }
    }
}

TEST(ZelWindowEnumeration, ValuesOutsideTheTableAndUnknownTextsFallBack) {
    for (const EnumType &type : enumTypes()) {
        SCOPED_TRACE(type.name);
        for (const EnumRow &row : type.outOfTable) {
            EXPECT_EQ(takeJson(type.getJson(row.value)), std::string("\"") + row.json + "\"");
            EXPECT_EQ(takeText(type.getSummary(row.value)), row.summary);
        }
        // Each text is read twice, once as parsed JSON and once from the raw string, and both must
        // give the same value.
        for (auto [text, value] : type.reads) {
            SCOPED_TRACE(text);
            ParsedJson parsed(text);
            EXPECT_EQ(type.makeFromJson(parsed.json), value);
            EXPECT_EQ(type.makeFromString(text), value);
        }
    }
}

TEST(ZelWindowEnumeration, AllowedValuesAreInTheirOrder) {
    for (const EnumType &type : enumTypes()) {
        SCOPED_TRACE(type.name);
        EXPECT_EQ(type.allowedValues(), type.allowed);
    }
}

TEST(ZelWindowEnumeration, CursorPopulation) {
    // Only None is unpopulated; out-of-range values such as 9 and -1 count as populated.
    EXPECT_FALSE(ZelCursor_isPopulated(ZelCursor_None));
    for (ZelCursor cursor : {1, 2, 3, 4, 5, 6, 9, -1})
        EXPECT_TRUE(ZelCursor_isPopulated(cursor)) << cursor;
}

TEST(ZelWindowEnumeration, ModifierFlagsMatchKeys) {
    // These are the Mac event flag bits fed to the matcher; capsLock and function show that other
    // bits are ignored.
    const uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
    const uint64_t capsLock = 0x10000, function = 0x800000;
    struct Row {
        uint64_t flags;
        std::vector<int> matching; ///< of none, shift, control, option, command, any, 3
    };
    // Key 3 is not one of the single keys, and no row matches it.
    const int keys[] = {0, 2, 4, 8, 16, 0xFFFF, 3};
    // Each single key matches when its own bit is set. None matches only when none of the four
    // modifier bits are set, and any always matches. Caps lock alone or function alone still
    // counts as no modifier.
    const Row rows[] = {
        {0, {0, 0xFFFF}},
        {shift | command, {2, 16, 0xFFFF}},
        {capsLock, {0, 0xFFFF}},
        {function, {0, 0xFFFF}},
        {capsLock | control, {4, 0xFFFF}},
        {option, {8, 0xFFFF}},
        {shift | control | option | command, {2, 4, 8, 16, 0xFFFF}},
    };
    for (const Row &row : rows) {
        for (int key : keys) {
            bool expected = std::find(row.matching.begin(), row.matching.end(), key) != row.matching.end();
            EXPECT_EQ(ZelModifierKey_doMacEventFlagsMatch(row.flags, key), expected)
                << "flags 0x" << std::hex << row.flags << " key " << std::dec << key;
        }
    }
}

TEST(ZelWindowEnumeration, MetadataTexts) {
    struct Row {
        const char *text;
        const char *title;
        std::vector<std::string> dependencies;
    };
    const Row rows[] = {
        {ZelCursor__moduleDetails, "Cursor", {"ZelList_ZelCursor"}},
        {ZelInteractionType__moduleDetails, "Interaction Type", {"ZelList_ZelInteractionType"}},
        {ZelModifierKey__moduleDetails, "Modifier Key", {"ZelList_ZelModifierKey", "Carbon.framework"}},
        {ZelMouseButton__moduleDetails, "Mouse Button", {"ZelList_ZelMouseButton"}},
    };
    // Every metadata text must parse and carry the title, version 1.0.0 and exactly these
    // dependencies in this order; only ModifierKey also needs Carbon.framework.
    for (const Row &row : rows) {
        json_object *json = parseMetadata(row.text);
        ASSERT_NE(json, nullptr) << row.text;
        json_object *member;
        ASSERT_TRUE(json_object_object_get_ex(json, "title", &member));
        EXPECT_STREQ(json_object_get_string(member), row.title);
        ASSERT_TRUE(json_object_object_get_ex(json, "version", &member));
        EXPECT_STREQ(json_object_get_string(member), "1.0.0");
        ASSERT_TRUE(json_object_object_get_ex(json, "dependencies", &member));
        std::vector<std::string> dependencies;
        for (size_t i = 0; i < json_object_array_length(member); ++i)
            dependencies.emplace_back(json_object_get_string(json_object_array_get_idx(member, i)));
        EXPECT_EQ(dependencies, row.dependencies);
        json_object_put(json);
    }
}

} // namespace
