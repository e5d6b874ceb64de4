// Interactions: the press / drag / release state machine as tables of samples, and the value's JSON, summary and
// comparison.
#include "type/ZelInteraction.h"
#include "type/list/ZelList_ZelInteraction.h"

#include "ZelWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

/// Moves the interaction's press time instead of waiting: +1000 makes every elapsed time negative (a quick
/// release, a press that follows at once), -1000 makes the press long past.
constexpr double quick = 1000;
constexpr double later = -1000;

// Each row is one call to ZelInteraction_update and what must hold right after it: x, y and
// pressed are both the input and the expected position and isPressed, changed is the expected
// return value, and type and clickCount are the expected state.
struct Sample {
    float x, y;
    bool pressed;
    double shiftPressTime; ///< added to the press timestamp before the sample
    bool changed;
    ZelInteractionType type;
    int64_t clickCount;
};

struct Sequence {
    const char *name;
    std::vector<Sample> samples;
};

// Short aliases so each table row fits on one line.
const ZelInteractionType None = ZelInteractionType_None, Move = ZelInteractionType_Move,
                         Press = ZelInteractionType_Press, Release = ZelInteractionType_Release,
                         Click = ZelInteractionType_Click, DragStart = ZelInteractionType_DragStart,
                         Drag = ZelInteractionType_Drag, DragFinish = ZelInteractionType_DragFinish;

// Every sequence starts from a fresh ZelInteraction, and state carries from one sample to the
// next. Shifts add up: in "a press long after the last", the click's +1000 and the third sample's
// later - quick (-2000) leave the press time 1000 before the real one. A Move sample resets
// clickCount to 0, so the next press counts 1; a press at a new spot with no Move in between still
// counts 2. A 0.1 move soon after the press starts a drag, while 0.05 does not.
const Sequence sequences[] = {
    {"an unchanged sample is nothing", {{0, 0, false, 0, false, None, 0}}},
    {"a quick press and release is a click", {{0, 0, true, 0, true, Press, 1}, {0, 0, false, quick, true, Click, 1}}},
    {"a second quick press counts two",
     {{0, 0, true, 0, true, Press, 1},
      {0, 0, false, quick, true, Click, 1},
      {0, 0, true, 0, true, Press, 2},
      {0, 0, false, quick, true, Click, 2},
      {0, 0, true, 0, true, Press, 3}}},
    {"a move between presses restarts the count",
     {{0, 0, true, 0, true, Press, 1},
      {0, 0, false, quick, true, Click, 1},
      {0.5f, 0, false, 0, true, Move, 0},
      {0.5f, 0, true, 0, true, Press, 1}}},
    {"a press long after the last restarts the count",
     {{0, 0, true, 0, true, Press, 1},
      {0, 0, false, quick, true, Click, 1},
      {0, 0, true, later - quick, true, Press, 1}}},
    {"holding still before releasing is a release",
     {{0, 0, true, 0, true, Press, 1}, {0, 0, false, later, true, Release, 1}}},
    {"a long move while pressed drags at once",
     {{0, 0, true, 0, true, Press, 1},
      {0.1f, 0, true, quick, true, DragStart, 0},
      {0.1f, 0, true, 0, true, Drag, 0},
      {0.2f, 0.1f, true, 0, true, Drag, 0},
      {0.2f, 0.1f, false, 0, true, DragFinish, 0},
      {0.2f, 0.1f, false, 0, false, None, 0}}},
    {"a short move while freshly pressed is a move",
     {{0, 0, true, 0, true, Press, 1}, {0.05f, 0, true, quick, true, Move, 0}}},
    {"a tiny move after a long press drags",
     {{0, 0, true, 0, true, Press, 1},
      {0.01f, 0, true, later, true, DragStart, 0},
      {0.01f, 0, false, 0, true, DragFinish, 0}}},
    {"a still press held long is no drag", {{0, 0, true, 0, true, Press, 1}, {0, 0, true, later, false, None, 1}}},
    {"a press that moves is a press, never a drag",
     {{0, 0, true, 0, true, Press, 1}, {0, 0, false, quick, true, Click, 1}, {0.5f, 0.5f, true, 0, true, Press, 2}}},
    {"moving without a press is a move",
     {{0.3f, 0.2f, false, 0, true, Move, 0}, {0.3f, 0.2f, false, 0, false, None, 0}}},
};

TEST(ZelInteraction, SequencesOfSamples) {
    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ZelInteraction interaction = ZelInteraction_make();
        // The index goes into the trace so a failure names the failing row as well as the
        // sequence.
        for (size_t i = 0; i < sequence.samples.size(); ++i) {
            const Sample &sample = sequence.samples[i];
            SCOPED_TRACE(i);
            // The shift must land before update, because update measures elapsed time from this
            // stored press timestamp.
            interaction.timestamp += sample.shiftPressTime;
            ZelPoint2d position{sample.x, sample.y};
            // The return value reports whether the sample changed anything; a still press held
            // long returns false and keeps type None.
            EXPECT_EQ(ZelInteraction_update(position, sample.pressed, &interaction), sample.changed);
            EXPECT_EQ(interaction.type, sample.type);
            EXPECT_EQ(interaction.clickCount, sample.clickCount);
            EXPECT_EQ(interaction.isPressed, sample.pressed);
            EXPECT_FLOAT_EQ(interaction.position.x, sample.x);
            EXPECT_FLOAT_EQ(interaction.position.y, sample.y);
        }
    }
}

// The press time is taken from ZelLogGetTime, so it must fall between readings of that clock taken
// before and after the call.
TEST(ZelInteraction, APressSetsOriginAndTime) {
    ZelInteraction interaction = ZelInteraction_make();
    double before = ZelLogGetTime();
    ASSERT_TRUE(ZelInteraction_update(ZelPoint2d{0.25f, -0.5f}, true, &interaction));
    EXPECT_FLOAT_EQ(interaction.origin.x, 0.25f);
    EXPECT_FLOAT_EQ(interaction.origin.y, -0.5f);
    EXPECT_GE(interaction.timestamp, before);
    EXPECT_LE(interaction.timestamp, ZelLogGetTime());
    // With a null interaction, both update and isDrag report false.
    EXPECT_FALSE(ZelInteraction_update(ZelPoint2d{0, 0}, true, nullptr));
    EXPECT_FALSE(ZelInteraction_isDrag(ZelPoint2d{0, 0}, true, nullptr));
}

// A fresh value has no press yet, which is why timestamp is -1 rather than 0.
TEST(ZelInteraction, FreshValues) {
    ZelInteraction a = ZelInteraction_make();
    ZelInteraction b = ZelInteraction_make();
    EXPECT_NE(memcmp(a.uuid.bytes, b.uuid.bytes, 16), 0);
    EXPECT_FLOAT_EQ(a.position.x, 0);
    EXPECT_FALSE(a.isPressed);
    EXPECT_EQ(a.type, ZelInteractionType_None);
    EXPECT_EQ(a.timestamp, -1);
    EXPECT_EQ(a.clickCount, 0);
    // The ±1000 shifts in the sequence table lie far outside this 0.5 interval in both directions.
    EXPECT_EQ(ZelMouseUtility_getDoubleClickInterval(), 0.5);

    // Texts that are not an object with fields still give a fresh value with its own new uuid, not
    // a copy of an earlier one.
    for (const char *text : {"{}", "[1, 2]", "\"move\"", "null"}) {
        SCOPED_TRACE(text);
        ZelInteraction read = ZelInteraction_makeFromString(text);
        EXPECT_EQ(read.timestamp, -1);
        EXPECT_EQ(read.type, ZelInteractionType_None);
        EXPECT_NE(memcmp(read.uuid.bytes, a.uuid.bytes, 16), 0);
    }
}

// Every field is set away from its default, so a field dropped by the writer or the reader would
// show up.
TEST(ZelInteraction, JsonRoundTripKeepsEveryField) {
    ZelInteraction interaction = ZelInteraction_make();
    interaction.position = ZelPoint2d{0.5f, -0.25f};
    interaction.isPressed = true;
    interaction.type = ZelInteractionType_DragStart;
    interaction.origin = ZelPoint2d{0.125f, 0.75f};
    interaction.timestamp = 1234.5;
    interaction.clickCount = 3;

    std::string text = takeText(ZelInteraction_getString(interaction));
    ParsedJson parsed(text.c_str());
    ASSERT_TRUE(json_object_is_type(parsed.json, json_type_object));
    std::vector<std::string> keys;
    json_object_object_foreach(parsed.json, key, value) {
        (void)value;
        keys.emplace_back(key);
    }
    // The keys must appear exactly in this order, and none beyond these seven.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"uuid", "position", "isPressed", "type", "origin", "timestamp", "clickCount"}));

    ZelInteraction read = ZelInteraction_makeFromString(text.c_str());
    EXPECT_EQ(memcmp(read.uuid.bytes, interaction.uuid.bytes, 16), 0);
    EXPECT_TRUE(ZelInteraction_areEqual(read, interaction));
    EXPECT_EQ(read.clickCount, 3);
    EXPECT_EQ(read.type, ZelInteractionType_DragStart);
    // Writing the value that was read back must give the same text, byte for byte.
    EXPECT_EQ(takeText(ZelInteraction_getString(read)), text);
}

TEST(ZelInteraction, Summary) {
    ZelInteraction interaction = ZelInteraction_make();
    interaction.type = ZelInteractionType_Click;
    interaction.position = ZelPoint2d{0.5f, -0.125f};
    interaction.clickCount = 2;
    // Position is printed with two decimals, so -0.125 appears as -0.12.
    EXPECT_EQ(takeText(ZelInteraction_getSummary(interaction)),
              "<div>Type: Click</div><div>Position: 0.50, -0.12</div><div>Is Pressed: No</div><div>Click Count: "
              "2</div>");
}

// a and b differ in uuid, clickCount and a 0.000001 shift in x, yet compare equal.
TEST(ZelInteraction, EqualityIgnoresIdentityAndClicksAndOrderingIsStrict) {
    ZelInteraction a = ZelInteraction_make();
    ZelInteraction b = ZelInteraction_make();
    b.clickCount = 7;
    b.position.x = 0.000001f;
    EXPECT_TRUE(ZelInteraction_areEqual(a, b));
    // Equal values must not both be less than each other.
    EXPECT_FALSE(ZelInteraction_isLessThan(a, b) && ZelInteraction_isLessThan(b, a));

    ZelInteraction c = a;
    c.type = ZelInteractionType_Move;
    ZelInteraction d = a;
    d.isPressed = true;
    ZelInteraction e = a;
    // A NAN timestamp must still make the values unequal and ordered one way only.
    e.timestamp = NAN;
    for (const ZelInteraction &other : {c, d, e}) {
        EXPECT_FALSE(ZelInteraction_areEqual(a, other));
        // For unequal values, exactly one of the two orders holds.
        EXPECT_NE(ZelInteraction_isLessThan(a, other), ZelInteraction_isLessThan(other, a));
        EXPECT_FALSE(ZelInteraction_isLessThan(other, other));
    }

    // Lists of interactions sort and compare with it.
    ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
    // The test retains the list so that the ZelRelease at the end balances it.
    ZelRetain(list);
    ZelListAppendValue_ZelInteraction(list, c);
    ZelListAppendValue_ZelInteraction(list, a);
    // The copy is rebuilt from the list's JSON, which tests list writing and reading through the
    // interaction's own JSON.
    ZelList_ZelInteraction copy =
        ZelList_ZelInteraction_makeFromJson(ParsedJson(takeJson(ZelList_ZelInteraction_getJson(list)).c_str()).json);
    ZelRetain(copy);
    EXPECT_EQ(ZelListGetCount_ZelInteraction(copy), 2u);
    // List indices start at 1, and c was appended first, so index 1 shows the order survived.
    EXPECT_TRUE(ZelInteraction_areEqual(ZelListGetValue_ZelInteraction(copy, 1), c));
    ZelRelease(copy);
    ZelRelease(list);
}

TEST(ZelInteraction, Metadata) {
    json_object *json = parseMetadata(ZelInteraction__moduleDetails);
    ASSERT_NE(json, nullptr);
    json_object *member;
    ASSERT_TRUE(json_object_object_get_ex(json, "title", &member));
    EXPECT_STREQ(json_object_get_string(member), "UI Interaction");
    ASSERT_TRUE(json_object_object_get_ex(json, "description", &member));
    EXPECT_STREQ(json_object_get_string(member), "Stores information about a UI device's input.");
    ASSERT_TRUE(json_object_object_get_ex(json, "keywords", &member));
    EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(member, 0)), "gui");
    ASSERT_TRUE(json_object_object_get_ex(json, "dependencies", &member));
    // The count is fixed at seven; adding or removing a dependency changes it.
    EXPECT_EQ(json_object_array_length(member), 7u);
    json_object_put(json);
}

} // namespace
