// Window properties and descriptions: reading each kind from JSON, writing it back, summaries, retention through
// descriptions, copies and filtering.
#include "type/ZelWindowProperty.h"
#include "type/ZelWindowDescription.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include "ZelWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives window properties and descriptions through their text forms. A table of JSON inputs is
// read with ZelWindowProperty_makeFromString and checked for the kind read, the JSON written back
// and the summary. The written text is then read again to confirm it is stable. Further tests read
// single fields, level labels and descriptions, which are lists of properties, and pair each
// retain with a release. The metadata test checks each module's title, description, keywords and
// dependency count.
struct PropertyRow {
    const char *json;           ///< read
    ZelWindowPropertyType type; ///< kind read
    const char *written;        ///< written back
    const char *summary;
};

// Rows also pin defaults and fallbacks. Extra keys beside a title are dropped, a missing top reads
// as 0 and a missing unit as points. aspectRatioReset is written as true whatever was read, and
// cursor 7 is written as "none". An empty object, a lone top, a size without width, an array and
// null all read as the None kind and are written as {}.
const PropertyRow propertyRows[] = {
    {"{\"title\":\"Hello\"}", ZelWindowPropertyType_Title, "{\"title\":\"Hello\"}", "Change Window Title: \"Hello\""},
    {"{\"title\":\"T\",\"width\":5}", ZelWindowPropertyType_Title, "{\"title\":\"T\"}", "Change Window Title: \"T\""},
    {"{\"fullScreen\":true}", ZelWindowPropertyType_FullScreen,
     "{\"fullScreen\":true,\"screen\":{\"type\":\"active\"}}",
     "<div>Change to Fullscreen</div>\n<div>The screen with the active window.</div>"},
    {"{\"fullScreen\":false,\"screen\":{\"type\":\"match-id\",\"id\":4}}", ZelWindowPropertyType_FullScreen,
     "{\"fullScreen\":false,\"screen\":{\"type\":\"match-id\",\"id\":4}}",
     "<div>Change to Windowed</div>\n<div>Screen #4</div>"},
    {"{\"unit\":\"pixels\",\"left\":3}", ZelWindowPropertyType_Position, "{\"left\":3,\"top\":0,\"unit\":\"pixels\"}",
     "Change Window Position: (3, 0) Pixels"},
    {"{\"left\":10,\"top\":-20}", ZelWindowPropertyType_Position, "{\"left\":10,\"top\":-20,\"unit\":\"points\"}",
     "Change Window Position: (10, -20) Points"},
    {"{\"width\":640,\"height\":480,\"unit\":\"zel\"}", ZelWindowPropertyType_Size,
     "{\"width\":640,\"height\":480,\"unit\":\"zel\"}", "Change Window Size: 640x480 Zel Coordinates"},
    {"{\"aspectRatio\":1.5}", ZelWindowPropertyType_AspectRatio, "{\"aspectRatio\":1.5}",
     "Change Window Aspect Ratio: 1.5"},
    {"{\"aspectRatioReset\":false}", ZelWindowPropertyType_AspectRatioReset, "{\"aspectRatioReset\":true}",
     "Reset Window Aspect Ratio"},
    {"{\"resizable\":true}", ZelWindowPropertyType_Resizable, "{\"resizable\":true}", "Enable Window Resizing"},
    {"{\"resizable\":false}", ZelWindowPropertyType_Resizable, "{\"resizable\":false}", "Disable Window Resizing"},
    {"{\"cursor\":\"hand-open\"}", ZelWindowPropertyType_Cursor, "{\"cursor\":\"hand-open\"}",
     "Change mouse cursor to Hand (open)"},
    {"{\"cursor\":7}", ZelWindowPropertyType_Cursor, "{\"cursor\":\"none\"}", "Change mouse cursor to No cursor"},
    {"{\"level\":2}", ZelWindowPropertyType_Level, "{\"level\":2}", "Change Window Level: Floating"},
    {"{\"level\":0}", ZelWindowPropertyType_Level, "{\"level\":0}", "Change Window Level: Background"},
    {"{\"level\":3}", ZelWindowPropertyType_Level, "{\"level\":3}", "Change Window Level: Unknown"},
    {"{}", ZelWindowPropertyType_None, "{}", "Unknown window property"},
    {"{\"top\":4}", ZelWindowPropertyType_None, "{}", "Unknown window property"},
    {"{\"height\":4,\"unit\":\"pixels\"}", ZelWindowPropertyType_None, "{}", "Unknown window property"},
    {"[1]", ZelWindowPropertyType_None, "{}", "Unknown window property"},
    {"null", ZelWindowPropertyType_None, "{}", "Unknown window property"},
};

TEST(ZelWindowProperty, EachKindReadsWritesAndSummarises) {
    for (const PropertyRow &row : propertyRows) {
        SCOPED_TRACE(row.json);
        ZelWindowProperty property = ZelWindowProperty_makeFromString(row.json);
        EXPECT_EQ(property.type, row.type);
        // Retained after the kind check and released at the end of the loop body; the second
        // reading is paired the same way.
        ZelWindowProperty_retain(property);
        std::string written = takeText(ZelWindowProperty_getString(property));
        EXPECT_EQ(written, row.written);
        EXPECT_EQ(takeText(ZelWindowProperty_getSummary(property)), row.summary);
        // What is written reads back as the same property.
        ZelWindowProperty again = ZelWindowProperty_makeFromString(written.c_str());
        ZelWindowProperty_retain(again);
        EXPECT_EQ(again.type, property.type);
        // Writing the re-read property must reproduce the first written text exactly, for example
        // {"left":3,"top":0,"unit":"pixels"} from the row that gave only left and unit.
        EXPECT_EQ(takeText(ZelWindowProperty_getString(again)), written);
        ZelWindowProperty_release(again);
        ZelWindowProperty_release(property);
    }
}

TEST(ZelWindowProperty, FieldsOfEachKind) {
    ZelWindowProperty position = ZelWindowProperty_makeFromString("{\"unit\":\"pixels\",\"left\":3}");
    EXPECT_EQ(position.left, 3);
    EXPECT_EQ(position.top, 0);
    EXPECT_EQ(position.unit, ZelCoordinateUnit_Pixels);

    ZelWindowProperty size = ZelWindowProperty_makeFromString("{\"width\":640,\"height\":480}");
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 480);
    EXPECT_EQ(size.unit, ZelCoordinateUnit_Points);

    // A fullScreen value that is not a boolean reads as 0, and with no screen key the screen stays
    // all zero with no name.
    ZelWindowProperty fullScreen = ZelWindowProperty_makeFromString("{\"fullScreen\":\"no\"}");
    EXPECT_EQ(fullScreen.fullScreen, 0u);
    EXPECT_EQ(fullScreen.screen.type, 0);
    EXPECT_EQ(fullScreen.screen.name, nullptr);

    ZelWindowProperty interaction = ZelWindowProperty_makeFromString(
        "{\"interaction\":{\"type\":\"click\",\"clickCount\":2,\"position\":{\"x\":0.5,\"y\":0.25}}}");
    EXPECT_EQ(interaction.type, ZelWindowPropertyType_Interaction);
    EXPECT_EQ(interaction.interaction.type, ZelInteractionType_Click);
    EXPECT_EQ(interaction.interaction.clickCount, 2);
    // The summary prints the click position to two decimals, 0.5 as 0.50, and shows the absent
    // pressed flag as No.
    EXPECT_EQ(takeText(ZelWindowProperty_getSummary(interaction)),
              "<div>Type: Click</div><div>Position: 0.50, 0.25</div><div>Is Pressed: No</div><div>Click Count: "
              "2</div>");
    std::string text = takeText(ZelWindowProperty_getString(interaction));
    ZelWindowProperty again = ZelWindowProperty_makeFromString(text.c_str());
    EXPECT_TRUE(ZelInteraction_areEqual(again.interaction, interaction.interaction));
    // The 16-byte comparison beside ZelInteraction_areEqual shows that the round trip keeps the
    // interaction's uuid as well.
    EXPECT_EQ(memcmp(again.interaction.uuid.bytes, interaction.interaction.uuid.bytes, 16), 0);

    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves level 1.
    ZelWindowProperty level = ZelWindowProperty_makeFromString("{\"level\":4294967297}");
    EXPECT_EQ(level.level, 1); // kept in 32 bits

    // Reading from no JSON value gives the None kind with the points unit, the same default a size
    // takes.
    ZelWindowProperty none = ZelWindowProperty_makeFromJson(nullptr);
    EXPECT_EQ(none.type, ZelWindowPropertyType_None);
    EXPECT_EQ(none.unit, ZelCoordinateUnit_Points);
}

TEST(ZelWindowProperty, LevelLabels) {
    EXPECT_STREQ(ZelWindowLevel_getLabel(0), "Background");
    EXPECT_STREQ(ZelWindowLevel_getLabel(1), "Normal");
    EXPECT_STREQ(ZelWindowLevel_getLabel(2), "Floating");
    EXPECT_STREQ(ZelWindowLevel_getLabel(3), "Unknown");
    EXPECT_STREQ(ZelWindowLevel_getLabel(-1), "Unknown");
}

TEST(ZelWindowDescription, ATitleLivesAsLongAsADescriptionHoldsIt) {
    unsigned long before = ZelHeap_getLiveCount();
    ZelWindowProperty title{};
    title.type = ZelWindowPropertyType_Title;
    title.title = ZelText_make("Kept");
    ZelRetain(title.title);

    // Copying no description yields a new, empty one, as the count of 0 confirms.
    ZelWindowDescription description = ZelWindowDescription_copy(nullptr);
    ZelWindowDescription_retain(description);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(description), 0u);
    ZelWindowDescription_setProperty(description, title);
    ZelRelease(title.title); // the maker lets go; the description still holds the text
    // The text is still live after the test's own release, so setProperty must have taken its own
    // hold on it.
    EXPECT_TRUE(ZelHeap_isLive(title.title));
    EXPECT_EQ(takeText(ZelWindowDescription_getString(description)), "[{\"title\":\"Kept\"}]");

    ZelWindowDescription_release(description);
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

TEST(ZelWindowDescription, CopiesLeaveTheOriginalAlone) {
    unsigned long before = ZelHeap_getLiveCount();
    ZelWindowDescription original =
        ZelWindowDescription_makeFromString("[{\"title\":\"A\"},{\"width\":10,\"height\":20},{\"title\":\"B\"}]");
    ZelWindowDescription_retain(original);
    ASSERT_EQ(ZelListGetCount_ZelWindowProperty(original), 3u);
    // A description is itself the property list, so asking for its properties returns the same
    // handle.
    EXPECT_EQ(ZelWindowDescription_getWindowProperties(original), original);

    ZelWindowDescription copy = ZelWindowDescription_copy(original);
    ZelWindowDescription_retain(copy);
    // The new property is appended after the copied ones; the original's count staying at 3 shows
    // the copy has its own list.
    ZelWindowDescription_setProperty(copy, ZelWindowProperty_makeFromString("{\"resizable\":true}"));
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(original), 3u);
    EXPECT_EQ(ZelListGetCount_ZelWindowProperty(copy), 4u);
    // The size entry is written with its default unit added, so written text can differ from the
    // text that was read.
    EXPECT_EQ(takeText(ZelWindowDescription_getString(copy)),
              "[{\"title\":\"A\"},{\"width\":10,\"height\":20,\"unit\":\"points\"},{\"title\":\"B\"},"
              "{\"resizable\":true}]");

    // Filtering keeps matching entries in their original order; positions count from 1, so A sits
    // at 1 and B at 2.
    ZelList_ZelWindowProperty titles = ZelWindowProperty_getPropertiesWithType(copy, ZelWindowPropertyType_Title);
    ZelRetain(titles);
    ASSERT_EQ(ZelListGetCount_ZelWindowProperty(titles), 2u);
    EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(titles, 1).title, "A");
    EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(titles, 2).title, "B");
    ZelRelease(titles);

    // The original's texts outlive the copy and the filtered list.
    ZelWindowDescription_release(copy);
    EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(original, 3).title, "B");
    // rfind starting at 0 can only match at the beginning, so this checks that the summary starts
    // with the prefix.
    EXPECT_EQ(takeText(ZelWindowDescription_getSummary(original)).rfind("List containing ", 0), 0u);
    ZelWindowDescription_release(original);
    // Back to the starting count once the original is released, so every text held by the
    // original, the copy and the filtered list was freed.
    EXPECT_EQ(ZelHeap_getLiveCount(), before);

    // Null handling: no JSON gives no description, and reading from no list gives the None kind.
    // Setting a property on no description does nothing.
    EXPECT_EQ(ZelWindowDescription_makeFromJson(nullptr), nullptr);
    EXPECT_EQ(ZelListGetValue_ZelWindowProperty(nullptr, 1).type, ZelWindowPropertyType_None);
    ZelWindowDescription_setProperty(nullptr, ZelWindowProperty_makeFromJson(nullptr)); // ignored
}

TEST(ZelWindowDescription, MetadataTexts) {
    struct Row {
        const char *text;
        const char *title;
        const char *description;
        size_t dependencyCount;
    };
    const Row rows[] = {
        {ZelWindowProperty__moduleDetails, "Window Property",
         "A window setting, such as its title, or whether it is full-screen.", 9},
        {ZelWindowDescription__moduleDetails, "Window Description",
         "The settings for a window, such as its title and whether it is full-screen.", 1},
        {ZelCursor__moduleDetails, "Cursor", "A mouse cursor.", 1},
    };
    for (const Row &row : rows) {
        json_object *json = parseMetadata(row.text);
        ASSERT_NE(json, nullptr) << row.text;
        json_object *member;
        ASSERT_TRUE(json_object_object_get_ex(json, "title", &member));
        EXPECT_STREQ(json_object_get_string(member), row.title);
        ASSERT_TRUE(json_object_object_get_ex(json, "description", &member));
        EXPECT_STREQ(json_object_get_string(member), row.description);
        ASSERT_TRUE(json_object_object_get_ex(json, "keywords", &member));
        EXPECT_EQ(json_object_array_length(member), 0u);
        ASSERT_TRUE(json_object_object_get_ex(json, "dependencies", &member));
        EXPECT_EQ(json_object_array_length(member), row.dependencyCount);
        json_object_put(json);
    }
}

} // namespace
