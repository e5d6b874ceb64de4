// Rendered layers: makers and setters, retention, updating from newer records, window changes, JSON and summary.
#include "type/ZelRenderedLayers.h"
#include "type/list/ZelList_ZelInteraction.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include "ZelWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The heap's live count is recorded before each test and must match at teardown, so every retain
// in a test needs its release.
struct RenderedLayersTest : ::testing::Test {
    unsigned long liveBefore = ZelHeap_getLiveCount();
    void TearDown() override { EXPECT_EQ(ZelHeap_getLiveCount(), liveBefore); }
};

TEST_F(RenderedLayersTest, EmptyRecord) {
    ZelRenderedLayers record = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_retain(record);
    uint64_t wide = 7;
    // The pointer is only compared, never used, to show that a failing getter leaves its
    // out-parameter untouched.
    ZelWindowReference window = reinterpret_cast<ZelWindowReference>(0x1);
    // With no dimensions set the getter returns false, and wide keeps the 7 it held before.
    EXPECT_FALSE(ZelRenderedLayers_getRenderingDimensions(record, &wide, nullptr, nullptr));
    EXPECT_EQ(wide, 7u);
    EXPECT_FALSE(ZelRenderedLayers_getWindow(record, &window));
    EXPECT_EQ(window, reinterpret_cast<ZelWindowReference>(0x1));
    // The scale factor defaults to 1, not 0, even when no dimensions are set.
    EXPECT_EQ(record->backingScaleFactor, 1);
    EXPECT_EQ(ZelRenderedLayers_getInteractions(record), nullptr);
    EXPECT_EQ(ZelRenderedLayers_getRootSceneObject(record), nullptr);
    // An empty record writes an empty object and an empty summary.
    EXPECT_EQ(takeText(ZelRenderedLayers_getString(record)), "{}");
    EXPECT_EQ(takeText(ZelRenderedLayers_getSummary(record)), "");
    ZelRenderedLayers_release(record);
}

TEST_F(RenderedLayersTest, JsonRoundTrip) {
    void *window = makeFakeWindow();
    // The test holds its own reference to the window; the record adds another.
    ZelRetain(window);
    ZelWindowReference_setTitle(window, "Out");
    ZelList_ZelInteraction interactions = ZelListCreate_ZelInteraction();
    ZelInteraction interaction = ZelInteraction_make();
    interaction.type = ZelInteractionType_Press;
    interaction.isPressed = true;
    ZelListAppendValue_ZelInteraction(interactions, interaction);

    // The root scene object is null, so the written JSON has no rootSceneObject key.
    ZelRenderedLayers record = ZelRenderedLayers_makeWithWindow(nullptr, 640, 480, 2, interactions, window);
    ZelRenderedLayers_retain(record);
    std::string text = takeText(ZelRenderedLayers_getString(record));
    ParsedJson parsed(text.c_str());
    std::vector<std::string> keys;
    json_object_object_foreach(parsed.json, key, value) {
        (void)value;
        keys.emplace_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"pixelsWide", "pixelsHigh", "backingScaleFactor", "window", "interactions"}));
    // The summary gives the window title in curly quotes and the pixel size with the scale factor.
    EXPECT_EQ(takeText(ZelRenderedLayers_getSummary(record)), "<p>Title: “Out”</p><p>Size: 640×480 @ 2x</p>");

    ZelRenderedLayers read = ZelRenderedLayers_makeFromString(text.c_str());
    ZelRenderedLayers_retain(read);
    uint64_t wide = 0, high = 0;
    float scale = 0;
    ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(read, &wide, &high, &scale));
    EXPECT_EQ(wide, 640u);
    EXPECT_EQ(high, 480u);
    EXPECT_EQ(scale, 2);
    ZelWindowReference readWindow = nullptr;
    ASSERT_TRUE(ZelRenderedLayers_getWindow(read, &readWindow));
    // Reading the JSON gives back the same live window pointer, not a new window.
    EXPECT_EQ(readWindow, window);
    ASSERT_EQ(ZelListGetCount_ZelInteraction(ZelRenderedLayers_getInteractions(read)), 1u);
    // Index 1 is the list's first element.
    EXPECT_TRUE(ZelInteraction_areEqual(ZelListGetValue_ZelInteraction(ZelRenderedLayers_getInteractions(read), 1),
                                        interaction));
    EXPECT_EQ(takeText(ZelRenderedLayers_getString(read)), text);
    // Both records refer to the same window, so no change is reported.
    EXPECT_FALSE(ZelRenderedLayers_windowChanged(record, read));

    ZelRenderedLayers_release(read);
    ZelRenderedLayers_release(record);
    ZelWindowReference_forget(window);
    ZelRelease(window);
}

// Dimensions count only when pixelsWide and a nonzero pixelsHigh are both present: a height of 0
// gives false, 1 gives true. Any window key, even null, counts as a window. Non-object texts give
// neither.
TEST_F(RenderedLayersTest, PartialJson) {
    struct Row {
        const char *json;
        bool hasDimensions;
        bool hasWindow;
    };
    const Row rows[] = {
        {"{\"pixelsWide\":640}", false, false},
        {"{\"pixelsWide\":640,\"pixelsHigh\":0}", false, false},
        {"{\"pixelsWide\":640,\"pixelsHigh\":1}", true, false},
        {"{\"window\":null}", false, true},
        {"[]", false, false},
        {"null", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        ZelRenderedLayers record = ZelRenderedLayers_makeFromString(row.json);
        ZelRenderedLayers_retain(record);
        // Null out-parameters are allowed, so the getter can be used just to test presence.
        EXPECT_EQ(ZelRenderedLayers_getRenderingDimensions(record, nullptr, nullptr, nullptr), row.hasDimensions);
        EXPECT_EQ(ZelRenderedLayers_getWindow(record, nullptr), row.hasWindow);
        ZelRenderedLayers_release(record);
    }
}

TEST_F(RenderedLayersTest, UpdateFollowsTheWindowsSize) {
    void *window = makeFakeWindow();
    ZelRetain(window);
    // With a backing scale factor of 2, this 320 by 200 window has 640 by 400 pixels, as checked
    // after the update below.
    ZelWindowReferenceState state{0, 0, 320, 200, 2, false, false};
    ZelWindowReference_setState(window, &state);

    ZelRenderedLayers record = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_retain(record);
    ZelRenderedLayers noWindow = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_retain(noWindow);

    bool changed = true;
    // A newer record without a window changes nothing, and changed is set to false rather than
    // left at true.
    ZelRenderedLayers_update(record, noWindow, &changed);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(ZelRenderedLayers_getRenderingDimensions(record, nullptr, nullptr, nullptr));

    ZelRenderedLayers newer = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_retain(newer);
    ZelRenderedLayers_setWindow(newer, window);
    // Only the direction from record to newer counts: newer gains a window that record lacks. The
    // reverse reports no change.
    EXPECT_TRUE(ZelRenderedLayers_windowChanged(record, newer));
    EXPECT_FALSE(ZelRenderedLayers_windowChanged(newer, record));

    // The update takes the window and computes pixels from the window's state: 320 × 2 = 640 and
    // 200 × 2 = 400.
    ZelRenderedLayers_update(record, newer, &changed);
    EXPECT_TRUE(changed);
    uint64_t wide = 0, high = 0;
    float scale = 0;
    ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(record, &wide, &high, &scale));
    EXPECT_EQ(wide, 640u);
    EXPECT_EQ(high, 400u);
    EXPECT_EQ(scale, 2);
    EXPECT_FALSE(ZelRenderedLayers_windowChanged(record, newer));

    // A second update with an unchanged window state reports nothing changed.
    ZelRenderedLayers_update(record, newer, &changed);
    EXPECT_FALSE(changed);
    // A newer record without a window keeps the record's window and still follows its size.
    state.backingScaleFactor = 1;
    ZelWindowReference_setState(window, &state);
    ZelRenderedLayers_update(record, noWindow, &changed);
    EXPECT_TRUE(changed);
    ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(record, &wide, &high, &scale));
    EXPECT_EQ(wide, 320u);

    ZelRenderedLayers_release(newer);
    ZelRenderedLayers_release(noWindow);
    ZelRenderedLayers_release(record);
    ZelWindowReference_forget(window);
    ZelRelease(window);
}

TEST_F(RenderedLayersTest, SettersRetainBeforeTheyRelease) {
    void *window = makeFakeWindow();
    // The test never retains this window, so after the first setWindow the record holds its only
    // reference.
    ZelRenderedLayers record = ZelRenderedLayers_makeEmpty();
    ZelRenderedLayers_retain(record);
    ZelRenderedLayers_setWindow(record, window);
    // The record holds the only reference; setting the same window again keeps it alive.
    ZelRenderedLayers_setWindow(record, window);
    EXPECT_TRUE(ZelHeap_isLive(window));

    ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
    ZelRenderedLayers_setInteractions(record, list);
    ZelRenderedLayers_setInteractions(record, list);
    EXPECT_TRUE(ZelHeap_isLive(list));
    // Clearing the interactions drops the record's reference, and the list is freed because
    // nothing else held it.
    ZelRenderedLayers_setInteractions(record, nullptr);
    EXPECT_FALSE(ZelHeap_isLive(list));

    ZelRenderedLayers_setRenderingDimensions(record, 3, 4, 1.5f);
    uint64_t high = 0;
    ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(record, nullptr, &high, nullptr));
    EXPECT_EQ(high, 4u);
    // NULL records are ignored.
    ZelRenderedLayers_setWindow(nullptr, window);
    ZelRenderedLayers_setRenderingDimensions(nullptr, 1, 1, 1);
    // A record without a root scene object finds no layer by id.
    EXPECT_FALSE(ZelRenderedLayers_findLayerId(record, 1, nullptr, nullptr));

    ZelRenderedLayers_release(record);
    // Releasing the record frees the window, which shows the record held it and released it.
    EXPECT_FALSE(ZelHeap_isLive(window));
}

TEST_F(RenderedLayersTest, RootObjectsAreFoundWrittenAndSummarised) {
    ZelSceneObject child = ZelSceneObject_makeEmpty();
    ZelSceneObject_setName(child, ZelText_make("child"));
    ZelSceneObject_setId(child, 7);
    ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
    ZelListAppendValue_ZelSceneObject(children, child);
    // The test releases none of child, children or group, so the teardown check passes only if
    // releasing the record frees them all.
    ZelSceneObject group = ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
    ZelSceneObject_setName(group, ZelText_make("group"));

    ZelRenderedLayers record = ZelRenderedLayers_make(group, 10, 20, 1, nullptr);
    ZelRenderedLayers_retain(record);
    EXPECT_EQ(ZelRenderedLayers_getRootSceneObject(record), group);

    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    ZelRetain(ancestors);
    ZelSceneObject found = nullptr;
    // A search by name fills ancestors with the objects above the match, here only the group.
    ASSERT_TRUE(ZelRenderedLayers_findLayer(record, "child", ancestors, &found));
    EXPECT_EQ(found, child);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 1u);
    EXPECT_EQ(ZelListGetValue_ZelSceneObject(ancestors, 1), group);
    // The ancestors list is cleared so the id search below starts from an empty path.
    ZelListRemoveAll_ZelSceneObject(ancestors);
    found = nullptr;
    ASSERT_TRUE(ZelRenderedLayers_findLayerId(record, 7, ancestors, &found));
    EXPECT_EQ(found, child);
    // A missing id returns false; ancestors may be null.
    EXPECT_FALSE(ZelRenderedLayers_findLayerId(record, 8, nullptr, &found));
    // A null record finds nothing.
    EXPECT_FALSE(ZelRenderedLayers_findLayer(nullptr, "child", nullptr, &found));
    ZelRelease(ancestors);

    std::string text = takeText(ZelRenderedLayers_getString(record));
    // rfind with position 0 only matches at the start, so this checks the text begins with the
    // rootSceneObject key.
    EXPECT_EQ(text.rfind("{\"rootSceneObject\":", 0), 0u) << text;
    ZelRenderedLayers read = ZelRenderedLayers_makeFromString(text.c_str());
    ZelRenderedLayers_retain(read);
    // The scene object's own reader decides what comes back (a group without its name); the record keeps it.
    ASSERT_NE(ZelRenderedLayers_getRootSceneObject(read), nullptr);
    EXPECT_EQ(ZelSceneObject_getType(ZelRenderedLayers_getRootSceneObject(read)), ZelSceneObject_getType(group));
    EXPECT_TRUE(ZelRenderedLayers_getRenderingDimensions(read, nullptr, nullptr, nullptr));

    std::string summary = takeText(ZelRenderedLayers_getSummary(record));
    // The summary starts with the size paragraph and then opens a further paragraph, which must
    // also close at the end.
    EXPECT_EQ(summary.rfind("<p>Size: 10×20 @ 1x</p><p>", 0), 0u) << summary;
    EXPECT_EQ(summary.substr(summary.size() - 4), "</p>");

    ZelRenderedLayers_release(read);
    ZelRenderedLayers_release(record);
}

} // namespace
