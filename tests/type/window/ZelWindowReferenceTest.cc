// Window references: JSON of no window and of a live window, refusing pointers that name nothing, and the size,
// position, focus and screen queries answered from the window's snapshot, also from other threads.
#include "type/ZelWindowReference.h"

#include "ZelWindowTestSupport.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// A null reference writes as JSON null in both forms. Every text that names no live window,
// including pointer 0 and empty text, reads back as null, and retain and release take null without
// effect.
TEST(ZelWindowReference, NoWindow) {
    EXPECT_EQ(takeText(ZelWindowReference_getString(nullptr)), "null");
    EXPECT_EQ(takeText(ZelWindowReference_getInterprocessString(nullptr)), "null");
    EXPECT_EQ(takeText(ZelWindowReference_getSummary(nullptr)), "No window");
    for (const char *text : {"null", "{}", "{\"other\":1}", "[1]", "", "{\"pointer\":0}"})
        EXPECT_EQ(ZelWindowReference_makeFromString(text), nullptr) << text;
    EXPECT_EQ(ZelWindowReference_makeFromJson(nullptr), nullptr);
    ZelWindowReference_retain(nullptr);
    ZelWindowReference_release(nullptr);
}

TEST(ZelWindowReference, RoundTripWithinTheProcess) {
    void *window = makeFakeWindow();
    // A reference is the window pointer itself, so no wrapper is allocated.
    ZelWindowReference reference = ZelWindowReference_make(window);
    EXPECT_EQ(reference, window);
    ZelWindowReference_retain(reference);

    std::string text = takeText(ZelWindowReference_getString(reference));
    // The in-process JSON stores the pointer as a decimal integer, and the interprocess form is
    // the same text.
    EXPECT_EQ(text, "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(window)) + "}");
    EXPECT_EQ(takeText(ZelWindowReference_getInterprocessString(reference)), text);
    // Reading the text back succeeds here because the heap still counts the block as live.
    EXPECT_EQ(ZelWindowReference_makeFromString(text.c_str()), window);

    ZelWindowReference_release(reference);
    // Once freed, the same text names nothing and is refused rather than handed on.
    ZelTestLog log;
    EXPECT_EQ(ZelWindowReference_makeFromString(text.c_str()), nullptr);
    // The refusal is reported through the log as a warning.
    EXPECT_TRUE(log.contains("Warning:"));
}

TEST(ZelWindowReference, QueriesReadTheWindowsSnapshot) {
    void *window = makeFakeWindow();
    ZelRetain(window);

    int64_t wide = -1, high = -1;
    float scale = -1;
    // Before any state is set, the snapshot gives 0 by 0 at scale 1, and the aspect ratio reads 0.
    ZelWindowReference_getContentSize(window, &wide, &high, &scale);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(ZelWindowReference_getAspectRatio(window), 0);
    EXPECT_EQ(takeText(ZelWindowReference_getSummary(window)), "Title: “”");

    // The fields are x, y, width, height, scale, focused and fullscreen, as the checks below show.
    // Content size is in pixels, so 640 by 480 at scale 2 reads as 1280 by 960. The aspect ratio
    // is 640 / 480 ≈ 1.33333.
    ZelWindowReferenceState state{0, 0, 640, 480, 2, true, false};
    ZelWindowReference_setState(window, &state);
    ZelWindowReference_setTitle(window, "Scene");
    // Read from another thread, as node classes do.
    std::thread reader([&] {
        ZelWindowReference_getContentSize(window, &wide, &high, &scale);
        EXPECT_NEAR(ZelWindowReference_getAspectRatio(window), 1.33333, 0.0001);
        ZelPoint2d position = ZelWindowReference_getPosition(window);
        EXPECT_EQ(position.x, 0);
        EXPECT_EQ(position.y, 0);
        EXPECT_TRUE(ZelWindowReference_isFocused(window));
        EXPECT_FALSE(ZelWindowReference_isFullscreen(window));
    });
    reader.join();
    EXPECT_EQ(wide, 1280);
    EXPECT_EQ(high, 960);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(takeText(ZelWindowReference_getSummary(window)), "Title: “Scene”");

    // Fractional sizes are truncated, not rounded, so 100.7 gives 100 and 50.6 gives 50. Scale may
    // be passed as null when it is not wanted.
    state = ZelWindowReferenceState{0, 100, 100.7, 50.6, 1, false, true};
    ZelWindowReference_setState(window, &state);
    ZelWindowReference_getContentSize(window, &wide, &high, nullptr);
    EXPECT_EQ(wide, 100); // whole pixels, the fraction cut off
    EXPECT_EQ(high, 50);
    EXPECT_EQ(ZelWindowReference_getPosition(window).y, 100);
    EXPECT_FALSE(ZelWindowReference_isFocused(window));
    EXPECT_TRUE(ZelWindowReference_isFullscreen(window));

    // After forget the snapshot no longer answers, so the size reads 0 again.
    ZelWindowReference_forget(window);
    ZelWindowReference_getContentSize(window, &wide, &high, &scale);
    EXPECT_EQ(wide, 0);
    ZelRelease(window);
}

// The counters live at namespace scope so the capture-less lambdas below can reach them.
int dragAdds = 0, dragRemoves = 0;
void onDrag(ZelDragEvent) {}

TEST(ZelWindowReference, DragCallbacksAndScreenGoToTheWindow) {
    // No window: nothing happens and nothing is reported.
    ZelTestLog log;
    ZelWindowReference_addDragCallbacks(nullptr, onDrag, onDrag, onDrag, onDrag);
    ZelWindowReference_removeDragCallbacks(nullptr, onDrag, onDrag, onDrag, onDrag);
    EXPECT_TRUE(log.lines().empty());

    void *window = makeFakeWindow();
    ZelRetain(window);
    // No hook is set yet, so this call reaches nothing; the later count of 1 confirms it added
    // nothing.
    ZelWindowReference_addDragCallbacks(window, onDrag, onDrag, onDrag, onDrag); // no callbacks yet: nothing
    ZelWindowReferenceCallbacks callbacks{};
    // Each hook counts only when the expected callback arrives in the checked slot: the first slot
    // for adding, the fourth for removing.
    callbacks.addDragCallbacks = [](void *, ZelWindowReferenceDragCallback entered, ZelWindowReferenceDragCallback,
                                    ZelWindowReferenceDragCallback,
                                    ZelWindowReferenceDragCallback) { dragAdds += entered == onDrag; };
    callbacks.removeDragCallbacks = [](void *, ZelWindowReferenceDragCallback, ZelWindowReferenceDragCallback,
                                       ZelWindowReferenceDragCallback,
                                       ZelWindowReferenceDragCallback exited) { dragRemoves += exited == onDrag; };
    callbacks.getScreen = [](void *) {
        ZelScreen screen{};
        screen.type = ZelScreenType_MatchId;
        screen.id = 42;
        return screen;
    };
    ZelWindowReference_setCallbacks(window, &callbacks);
    ZelWindowReference_addDragCallbacks(window, onDrag, onDrag, onDrag, onDrag);
    ZelWindowReference_removeDragCallbacks(window, onDrag, onDrag, onDrag, onDrag);
    EXPECT_EQ(dragAdds, 1);
    EXPECT_EQ(dragRemoves, 1);
    // The screen is answered by the getScreen hook.
    EXPECT_EQ(ZelWindowReference_getScreen(window).id, 42);

    ZelWindowReference_setCallbacks(window, nullptr);
    // With the callbacks cleared the screen id reads -1, and with no window the screen type is 0.
    EXPECT_EQ(ZelWindowReference_getScreen(window).id, -1);
    EXPECT_EQ(ZelWindowReference_getScreen(nullptr).type, 0);
    ZelWindowReference_forget(window);
    ZelRelease(window);
}

TEST(ZelWindowReference, Metadata) {
    json_object *json = parseMetadata(ZelWindowReference__moduleDetails);
    ASSERT_NE(json, nullptr);
    json_object *member;
    ASSERT_TRUE(json_object_object_get_ex(json, "title", &member));
    EXPECT_STREQ(json_object_get_string(member), "Window");
    ASSERT_TRUE(json_object_object_get_ex(json, "dependencies", &member));
    EXPECT_EQ(json_object_array_length(member), 8u);
    // The raw details keep a comma before a closing bracket, so they only parse after
    // parseMetadata strips it.
    EXPECT_NE(std::string(ZelWindowReference__moduleDetails).find("\"AppKit.framework\", ]"), std::string::npos);
    json_object_put(json);
}

} // namespace
