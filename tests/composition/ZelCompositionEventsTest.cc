// Events through the composition with the deterministic runtime double: the exact order of class calls, claims and
// telemetry of a display refresh and of a published-input event, the trigger workers' special paths, and the
// lifecycle with instance data released exactly once.
#include "composition/ZelComposition.h"
#include "composition/ZelCompositionGraph_internal.h"
#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "tests/composition/doubles/ZelCompositionDoubles.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Declared here so the tests can call the published-inputs node's execute and transmit steps
// directly, outside any event, with a NULL composition state.
extern "C" bool PublishedInputs__execute(ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex);
extern "C" void PublishedInputs__transmit(ZelCompositionState *state, bool executed);

namespace {

// Copies the heap text that ZelReal_getSummary returns, then frees it with `free`. The tests build
// their expected telemetry lines with the same function, so they never hard-code how a real number
// is summarised.
std::string summaryOfReal(double value) {
    char *text = ZelReal_getSummary(value);
    std::string result = text;
    free(text);
    return result;
}

// Joins the ids with commas and no trailing comma, e.g. {4,5,6} gives "4,5,6", the same form as
// the double's "lock" and "unlock" lines. A count of 0 gives "".
std::string joined(const uint64_t *items, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(items[i]);
    return text;
}

/// The log from the first line equal to `first` up to and including the first later line equal to `last`.
std::vector<std::string> slice(const std::vector<std::string> &log, const std::string &first, const std::string &last) {
    // A missing `first` makes `begin` equal to end, so the second search also ends at end and the
    // result is empty. An empty slice then fails the comparison with the expected lines instead of
    // being read out of range.
    auto begin = std::find(log.begin(), log.end(), first);
    auto end = std::find(begin, log.end(), last);
    if (begin == log.end() || end == log.end())
        return {};
    // `end + 1` keeps the `last` line itself in the slice.
    return std::vector<std::string>(begin, end + 1);
}

// The node names of every "started " line, in log order, with the 8-character "started " prefix
// cut off.
std::vector<std::string> startedNodes() {
    std::vector<std::string> nodes;
    for (const std::string &line : ZelDoubles::logLines("started "))
        nodes.push_back(line.substr(8));
    return nodes;
}

// SetUp resets both the runtime double and the class doubles before zelSetup and zelInstanceInit.
// It then clears the log, so each test sees only the lines of its own calls.
class ZelCompositionEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ZelDoubles::reset();
        ZelDoubles::resetClassDoubles();
        zelSetup();
        zelInstanceInit();
        ZelDoubles::clearLog();
    }
    // Drains first, so the claim counts are checked only after every scheduled worker has run. The
    // instance is then finished and cleaned up in the reverse order of SetUp.
    void TearDown() override {
        ZelDoubles::drain();
        EXPECT_EQ(ZelDoubles::claimedNodeCount(), 0u) << "every claim was released";
        EXPECT_EQ(ZelDoubles::conflictingClaimCount(), 0u);
        zelInstanceFini();
        zelCleanup();
    }
};

} // namespace

TEST_F(ZelCompositionEvents, DisplayRefreshRunsEveryReachedNodeInChainOrder) {
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(1.5);
    // The driver's callback only schedules the trigger worker: exactly one scheduling line and no
    // node run until drain.
    EXPECT_EQ(ZelDoubles::logLines("scheduleTrigger "), std::vector<std::string>{"scheduleTrigger 1 32 36"});
    EXPECT_TRUE(startedNodes().empty()) << "the callback only schedules";
    ZelDoubles::drain();

    const std::vector<std::string> expected = {
        // the trigger worker's inline chain 30
        "HoldValue_Driver2", "AllowChanges_Driver", "SelectLatest_Driver2",
        // the chains the worker scheduled, in scheduling order
        "Wave2", "AllowFirstValue_Driver12", "MakeGradientNoise", "AllowFirstValue_Driver5", "AllowFirstValue_Driver",
        "AllowFirstValue_Driver3", "AllowFirstValue_Driver2", "AllowFirstValue_Driver4", "AllowFirstEvent",
        "AllowFirstValue_Driver7", "AllowFirstValue_Driver6", "AllowFirstValue_Driver10", "AllowFirstValue_Driver11",
        "AllowFirstValue_Driver8", "AllowFirstValue_Driver9", "HoldValue_Driver4", "AllowChanges_Driver2",
        "SelectLatest_Driver",
        // then each chain once its upstream chains have returned their threads
        "ConvertRealTo2DPoint", "ChangeSpeed", "Make2DTransform", "MakeGradientNoise2", "Convert2DPointToReal", "Wave",
        "MeasureLength2", "ConvertRealToOptions", "ConvertRealTo2DPoint2", "MakeList22", "SmoothWithInertia2",
        "MakeOvalLayer", "CopyLayer", "MakeList3", "RenderLayersToImage", "FrostImage", "MirrorImage",
        "BlendImageWithFeedback2", "SharpenImage", "RadiallyOffsetImageRGBChannels", "ResizeImage",
        "RenderImageToWindow_Driver"};
    // The full execution order is pinned, so any change in how the chains are scheduled or
    // released shows up here.
    EXPECT_EQ(startedNodes(), expected);

    // Each execution calls its node's class exactly between its started and finished reports.
    const std::vector<std::string> log = ZelDoubles::log();
    // Each node's "started" line must be followed by one "call zel_" line and then its own
    // "finished" line. The `started + 2 < log.end()` check guards both dereferences.
    for (const std::string &node : expected) {
        auto started = std::find(log.begin(), log.end(), "started " + node);
        ASSERT_NE(started, log.end());
        ASSERT_TRUE(started + 2 < log.end());
        EXPECT_EQ((started + 1)->compare(0, 9, "call zel_"), 0) << node;
        EXPECT_EQ(*(started + 2), "finished " + node);
    }
    // The call count equals the node count, so no class is called outside a node's execution.
    EXPECT_EQ(ZelDoubles::logLines("call ").size(), expected.size());
    // The refresh makes exactly one finished event, and the last "eventFinished" line names it.
    EXPECT_EQ(ZelDoubles::finishedEvents().size(), 1u);
    EXPECT_EQ(ZelDoubles::logLines("eventFinished ").back(),
              "eventFinished " + std::to_string(ZelDoubles::finishedEvents()[0]));
    EXPECT_EQ(log.back(), "return 35") << "PublishedOutputs ends the event";
}

TEST_F(ZelCompositionEvents, DisplayRefreshWorkerCarriesTheTimeIntoChangeSpeedOnly) {
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(2.25);
    ZelDoubles::drain();
    // The expected lines are built from the trigger's table rows: one "ask" per cable destination
    // in table order, then the trigger's own port. Next come its "out" report and one "in" per
    // destination, then "unlock 0" and "grant 30". The whole run is compared as one slice.
    const auto &trigger = kZelTriggers[ZelTrigger_DisplayRefresh];
    std::vector<std::string> expected = {"lock " + joined(trigger.lockSet.items, trigger.lockSet.count)};
    for (uint32_t i = 0; i < trigger.cableCount; ++i)
        expected.push_back(std::string("ask ") +
                           zelPortRow(trigger.cables[i].destinationNode, trigger.cables[i].destinationPort).identifier);
    expected.push_back("ask FireOnDisplayRefresh_Driver:requestedFrame");
    expected.push_back("out FireOnDisplayRefresh_Driver:requestedFrame 1 0 -");
    for (uint32_t i = 0; i < trigger.cableCount; ++i)
        expected.push_back(std::string("in ") +
                           zelPortRow(trigger.cables[i].destinationNode, trigger.cables[i].destinationPort).identifier +
                           " 1 0 -");
    expected.push_back("unlock 0");
    expected.push_back("grant 30");
    EXPECT_EQ(slice(ZelDoubles::log(), expected.front(), "grant 30"), expected);
    // These two checks pin the table itself. expected[1] is the first cable's destination.
    // expected[7] is the seventh cable's, because expected[0] is the lock line.
    EXPECT_EQ(expected[1], "ask AllowFirstValue_Driver3:value");
    EXPECT_EQ(expected[7], "ask ChangeSpeed:time");

    // Each value comes back as heap text freed below with `free`. ChangeSpeed:time and the trigger
    // port hold 2.25, while Wave2:time keeps 0.0 because its cable carries only the event.
    char *time = ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, "ChangeSpeed:time", 1, 0);
    char *wave = ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, "Wave2:time", 1, 0);
    char *frame = ZelCompositionMgoD8ex86_64__compositionGetPortValue(
        nullptr, "FireOnDisplayRefresh_Driver:requestedFrame", 1, 0);
    EXPECT_STREQ(time, "2.25");
    EXPECT_STREQ(frame, "2.25");
    EXPECT_STREQ(wave, "0.0") << "event-only cables leave the value";
    free(time);
    free(wave);
    free(frame);
}

TEST_F(ZelCompositionEvents, TelemetryWantedForOneDestinationMakesOneSummary) {
    // Three destinations are wanted. Only ChangeSpeed:time takes the trigger's data, so the
    // trigger's "out" line and that one "in" line carry the summary. Other destinations keep "1 0
    // -".
    ZelDoubles::setWantedPorts({"ChangeSpeed:time", "AllowFirstValue_Driver10:value", "Wave:center"});
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(3.0);
    ZelDoubles::drain();
    const std::string summary = summaryOfReal(3.0);
    auto outs = ZelDoubles::logLines("out FireOnDisplayRefresh_Driver:requestedFrame ");
    EXPECT_EQ(outs, std::vector<std::string>{"out FireOnDisplayRefresh_Driver:requestedFrame 1 1 " + summary});
    auto ins = ZelDoubles::logLines("in ChangeSpeed:time ");
    EXPECT_EQ(ins, std::vector<std::string>{"in ChangeSpeed:time 1 1 " + summary});
    // An event-only destination that is wanted reports its own, unchanged value without data.
    char *point = ZelPoint2d_getSummary(ZelPoint2d{0.0f, 0.011f});
    EXPECT_EQ(ZelDoubles::logLines("in AllowFirstValue_Driver10:value ")[0],
              std::string("in AllowFirstValue_Driver10:value 1 0 ") + point);
    free(point);
    EXPECT_EQ(ZelDoubles::logLines("in HoldValue_Driver2:update "),
              std::vector<std::string>{"in HoldValue_Driver2:update 1 0 -"});

    // Wave2's transmission: questions in cable order, then the port; the summary serves the wanted destination.
    const std::vector<std::string> log = ZelDoubles::log();
    auto begin = std::find(log.begin(), log.end(), "finished Wave2");
    ASSERT_NE(begin, log.end());
    // The expression evaluates to 0.0, so the expected summary is summaryOfReal(0.0).
    const std::string value = summaryOfReal(0.0 + 0.050000000000000003 * 0.0);
    // Wave2's transmission under its lock set: one "ask" per cable in cable order, then
    // Wave2:value. Then "out" with the summary, because Wave:center is wanted. Then one "in" per
    // destination, where only Wave:center gets the summary, and then the unlock.
    std::vector<std::string> expected = {"finished Wave2",
                                         "lock 18,19,20,21,22,23,24,25,26,27,28,29,34,35,40,41,42,43,58,59",
                                         "ask ConvertRealTo2DPoint:x",
                                         "ask Wave:center",
                                         "ask RadiallyOffsetImageRGBChannels:greenOffset",
                                         "ask Wave2:value",
                                         "out Wave2:value 1 1 " + value,
                                         "in ConvertRealTo2DPoint:x 1 0 -",
                                         "in Wave:center 1 1 " + value,
                                         "in RadiallyOffsetImageRGBChannels:greenOffset 1 0 -",
                                         "unlock 17"};
    EXPECT_EQ(std::vector<std::string>(begin, begin + expected.size()), expected);
}

TEST_F(ZelCompositionEvents, PublishedInputEventCarriesOnlyTheNamedInput) {
    // Setting a published input reports it at once: "0 1" and the value's summary, with no event.
    setPublishedInputPortValue("Speed", "0.5");
    EXPECT_EQ(ZelDoubles::logLines("in PublishedInputs:Speed "),
              std::vector<std::string>{"in PublishedInputs:Speed 0 1 " + summaryOfReal(0.5)});
    ZelDoubles::clearLog();

    // "NoSuchInput" is passed next to a real name. The event still runs for "Speed" alone, and the
    // unknown name adds no line.
    const char *names[] = {"Speed", "NoSuchInput"};
    firePublishedInputPortEvent(names, 2);
    // The firing claims all 28 of the event's nodes at once, in the order of
    // kZelPublishedInputsEventNodes, before anything runs.
    EXPECT_EQ(ZelDoubles::logLines("lock "),
              std::vector<std::string>{"lock " + joined(kZelPublishedInputsEventNodes, 28)});
    ZelDoubles::drain();

    // Only the two nodes that Speed reaches start. The published-inputs node itself has no
    // execution report.
    EXPECT_EQ(startedNodes(), (std::vector<std::string>{"AllowFirstValue_Driver12", "ChangeSpeed"}));
    EXPECT_TRUE(ZelDoubles::logLines("out PublishedInputs:").empty()) << "no output report for published inputs";
    const std::vector<std::string> log = ZelDoubles::log();
    // Execute (no execution report), claim the 26 nodes downstream, transmit (no output report), release.
    const std::vector<std::string> expected = {"unlock 1",
                                               "grant 0",
                                               "lock 4,5,6,7,8,9,10,11,12,13,14,15,16,25,26,27,28,29,33,34,35,41,42,"
                                               "43,57,59",
                                               "ask AllowFirstValue_Driver12:value",
                                               "ask ChangeSpeed:speed",
                                               "in AllowFirstValue_Driver12:value 1 0 -",
                                               "in ChangeSpeed:speed 1 0 -",
                                               "unlock 2"};
    // The log runs from "unlock 1" to "unlock 2". Earlier and later lines belong to other chains.
    EXPECT_EQ(slice(log, "unlock 1", "unlock 2"), expected);
    // ChangeSpeed:speed gets two "in" lines. The first comes from the published input's
    // transmission and the second from AllowFirstValue_Driver12 passing the value on.
    EXPECT_EQ(ZelDoubles::logLines("in ChangeSpeed:speed ").size(), 2u) << "again by AllowFirstValue_Driver12";
    EXPECT_TRUE(ZelDoubles::logLines("out ChangeSpeed:changedTime ").empty()) << "speed is a blocking input";
    EXPECT_EQ(ZelDoubles::finishedEvents().size(), 1u);

    // After the event, ChangeSpeed:speed holds the 0.5 that was set. MakeOvalLayer:width holds a
    // value that the downstream chain produced.
    char *speed = ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, "ChangeSpeed:speed", 1, 0);
    char *width = ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, "MakeOvalLayer:width", 1, 0);
    EXPECT_STREQ(speed, "0.5");
    EXPECT_STREQ(width, "2.5750000000000002");
    free(speed);
    free(width);
}

TEST_F(ZelCompositionEvents, PublishedInputsRunOnlyWithAnEventAndRefreshPassesEveryOutput) {
    // No input event: nothing runs, nothing is carried, the flags stay.
    EXPECT_FALSE(PublishedInputs__execute(nullptr, 1, 0));
    PublishedInputs__transmit(nullptr, false);
    EXPECT_TRUE(ZelDoubles::log().empty());

    // refresh alone: every output gets an event and carries the value it holds to both its destinations.
    ZelNodeContext *node = zelGetNodeContext(nullptr, 2);
    zelSetPortContextEvent(zelGetNodeContextPortContext(node, 0), true);
    EXPECT_TRUE(PublishedInputs__execute(nullptr, 1, 0));
    for (uint32_t p = 13; p <= 24; ++p)
        EXPECT_TRUE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p))) << p;
    PublishedInputs__transmit(nullptr, true);
    // 12 outputs (ports 13 to 24), each carried to 2 destinations, give 24 "in" lines.
    EXPECT_EQ(ZelDoubles::logLines("in ").size(), 24u);
    EXPECT_EQ(ZelDoubles::logLines("in ")[8], "in AllowFirstValue_Driver5:value 1 0 -") << "ColorOut goes there first";
    EXPECT_TRUE(ZelDoubles::logLines("started ").empty()) << "no execution telemetry for published inputs";
    // Transmit clears the event flag of every port from 0 to 24, the input included, so the next
    // call without an event does nothing.
    for (uint32_t p = 0; p <= 24; ++p)
        EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p))) << p;
}

TEST_F(ZelCompositionEvents, LaterRefreshesStillRunEveryChainThroughClosedDoors) {
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(1.0);
    ZelDoubles::drain();
    // The first refresh's node count is the baseline. The second refresh runs 3 fewer: the two
    // SelectLatest drivers and Make2DTransform.
    const size_t firstRun = startedNodes().size();
    ZelDoubles::clearLog();
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(2.0);
    ZelDoubles::drain();
    // The first-value nodes run and let nothing through; the chains after them still run and are claimed.
    // Unchanged sizes stop at the allow-changes nodes, and the transform gets no event through the closed doors.
    std::vector<std::string> started = startedNodes();
    EXPECT_EQ(started.size(), firstRun - 3);
    for (const char *node : {"SelectLatest_Driver2", "SelectLatest_Driver", "Make2DTransform"})
        EXPECT_EQ(std::count(started.begin(), started.end(), node), 0) << node;
    // MakeOvalLayer still runs exactly once on the second refresh.
    EXPECT_EQ(std::count(started.begin(), started.end(), "MakeOvalLayer"), 1);
    EXPECT_TRUE(ZelDoubles::logLines("out AllowFirstValue_Driver12:firstValue ").empty());
    EXPECT_TRUE(ZelDoubles::logLines("out AllowFirstEvent:firstEvent ").empty());
    // Chain 17 is scheduled once, with the list of chains 8 to 15 that the log shows.
    EXPECT_EQ(ZelDoubles::logLines("schedule 17 ").size(), 1u);
    EXPECT_EQ(ZelDoubles::logLines("schedule 17 ")[0], "schedule 17 [8,9,10,11,12,13,14,15]");
    // 36 "return" lines: each of the trigger's chains returned its threads once, and the event
    // again ends with "return 35".
    EXPECT_EQ(ZelDoubles::logLines("return ").size(), 36u) << "every chain of the trigger ran once";
    EXPECT_EQ(ZelDoubles::log().back(), "return 35");
}

TEST_F(ZelCompositionEvents, UpdatedWindowIsHeldByItsPortAndCarriedWithData) {
    // makeRenderedLayers' reference is handed to the firing, and the ZelRetain is the test's own.
    // After the drain, the count of 3 is the test's reference plus the trigger port's and
    // GetWindowDimensions_Driver:window's.
    void *window = ZelDoubles::makeRenderedLayers();
    ZelRetain(window);
    Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(static_cast<ZelRenderedLayers>(window));
    EXPECT_EQ(ZelDoubles::logLines("scheduleTrigger "), std::vector<std::string>{"scheduleTrigger 1 4 6"});
    ZelDoubles::drain();
    // The trigger port and GetWindowDimensions_Driver:window each hold one reference.
    EXPECT_EQ(ZelDoubles::referenceCount(window), 3);
    EXPECT_EQ(startedNodes(),
              (std::vector<std::string>{"GetWindowDimensions_Driver", "Round_Driver2", "HoldValue_Driver",
                                        "Round_Driver", "HoldValue_Driver2", "Round_Driver4", "HoldValue_Driver3",
                                        "Round_Driver3", "HoldValue_Driver4"}));
    // Outputs without cables are still asked about and reported.
    EXPECT_EQ(ZelDoubles::logLines("ask GetWindowDimensions_Driver:topLeft").size(), 1u);
    EXPECT_EQ(ZelDoubles::logLines("out GetWindowDimensions_Driver:aspectRatio ").size(), 1u);

    void *next = ZelDoubles::makeRenderedLayers();
    // `next` is not retained by the test. Its count of 2 after the drain is the two ports'
    // references, and `window` drops back to the test's single reference.
    Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(static_cast<ZelRenderedLayers>(next));
    ZelDoubles::drain();
    EXPECT_EQ(ZelDoubles::referenceCount(window), 1) << "both ports let go of the previous window";
    EXPECT_EQ(ZelDoubles::referenceCount(next), 2);
    ZelRelease(window);
}

TEST_F(ZelCompositionEvents, PausedEventsFinishAtOnceAndTouchNothing) {
    ZelDoubles::setPaused(true);
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(9.0);
    // While paused, the event finishes and returns its trigger at once, with no node run.
    ZelDoubles::drain();
    EXPECT_TRUE(startedNodes().empty());
    EXPECT_EQ(ZelDoubles::finishedEvents().size(), 1u);
    EXPECT_EQ(ZelDoubles::logLines("returnTrigger").size(), 1u);
    char *frame = ZelCompositionMgoD8ex86_64__compositionGetPortValue(
        nullptr, "FireOnDisplayRefresh_Driver:requestedFrame", 1, 0);
    EXPECT_STREQ(frame, "0.0") << "the port keeps its previous time";
    free(frame);

    // The semaphore was given back: the next refresh is accepted, not dropped.
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(10.0);
    EXPECT_TRUE(ZelDoubles::logLines("dropped ").empty());
    ZelDoubles::drain();

    // A paused published-input event releases each of its 28 nodes once.
    ZelDoubles::clearLog();
    const char *names[] = {"Width"};
    // A paused published-input event still releases the 28 nodes it claimed, each once, in the
    // order of kZelPublishedInputsPausedUnlockOrder.
    firePublishedInputPortEvent(names, 1);
    ZelDoubles::drain();
    EXPECT_EQ(ZelDoubles::logLines("unlock "),
              std::vector<std::string>{"unlock " + joined(kZelPublishedInputsPausedUnlockOrder, 28)});

    // A paused updated-window firing drops its value.
    ZelDoubles::clearLog();
    void *window = ZelDoubles::makeRenderedLayers();
    ZelRetain(window);
    // The count is 2 before the drain: the handed reference plus the test's. The paused drain
    // drops the handed one and leaves 1.
    Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(static_cast<ZelRenderedLayers>(window));
    EXPECT_EQ(ZelDoubles::referenceCount(window), 2);
    ZelDoubles::drain();
    EXPECT_EQ(ZelDoubles::referenceCount(window), 1);
    ZelRelease(window);
    // Paused is switched back so that TearDown's drain and fini run unpaused.
    ZelDoubles::setPaused(false);
}

TEST_F(ZelCompositionEvents, DisplayRefreshIsDroppedWhileThePreviousOneIsPending) {
    // The second refresh arrives while the first worker is still pending and is dropped, so only
    // one worker waits. After the drain, the third refresh is accepted. The count of 2 finished
    // events covers the first and the third.
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(1.0);
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(2.0);
    EXPECT_EQ(ZelDoubles::logLines("dropped "),
              std::vector<std::string>{"dropped FireOnDisplayRefresh_Driver:requestedFrame"});
    EXPECT_EQ(ZelDoubles::pendingWorkerCount(), 1u);
    ZelDoubles::drain();
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(3.0);
    EXPECT_EQ(ZelDoubles::logLines("dropped ").size(), 1u);
    ZelDoubles::drain();
    EXPECT_EQ(ZelDoubles::finishedEvents().size(), 2u);
}

TEST_F(ZelCompositionEvents, TriggersFiredFromOutside) {
    // The manually firable trigger reaches no node: it claims its own node, reports its port and gives back threads.
    ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(nullptr, "ManuallyFirableTrigger:spunOff");
    ZelDoubles::drain();
    const std::vector<std::string> expected = {"lock 48", "out ManuallyFirableTrigger:spunOff 1 0 -", "unlock 48",
                                               "returnTrigger"};
    EXPECT_EQ(slice(ZelDoubles::log(), "lock 48", "returnTrigger"), expected);
    EXPECT_TRUE(ZelDoubles::finishedEvents().empty());

    // The display-refresh trigger hands over the time its port holds, under its node's claim.
    Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(4.5);
    ZelDoubles::drain();
    ZelDoubles::clearLog();
    // The direct firing claims node 0, schedules the same worker as the callback does, and
    // unlocks.
    ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(nullptr, "FireOnDisplayRefresh_Driver:requestedFrame");
    EXPECT_EQ(ZelDoubles::log(), (std::vector<std::string>{"lock 0", "scheduleTrigger 1 32 36", "unlock 0"}));
    ZelDoubles::drain();
    // The time 4.5 that the port already holds reaches ChangeSpeed:time. No port is wanted here,
    // so the line carries no summary.
    EXPECT_EQ(ZelDoubles::logLines("in ChangeSpeed:time "), std::vector<std::string>{"in ChangeSpeed:time 1 0 -"});

    // Published inputs can't be fired this way: their nodes would run unclaimed.
    ZelDoubles::clearLog();
    ZelTestLog capture;
    // Both calls are refused before any claim or scheduling. Only the published-inputs one logs an
    // error; the unknown node adds no line, which is why exactly one logged line is expected.
    ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(nullptr, "PublishedInputsTrigger:spunOff");
    ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(nullptr, "NoSuchNode:port");
    capture.stop();
    EXPECT_EQ(ZelDoubles::pendingWorkerCount(), 0u);
    EXPECT_TRUE(ZelDoubles::log().empty());
    const std::vector<std::string> logged = capture.lines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Error: \"PublishedInputsTrigger:spunOff\" can't be fired directly"), std::string::npos);
}

// This test runs without the fixture, so it drives setup, instance init, trigger start and stop,
// fini and cleanup itself.
TEST(ZelCompositionLifecycle, SetUpStartStopFiniReleaseInstanceDataOnce) {
    ZelDoubles::reset();
    ZelDoubles::resetClassDoubles();
    zelSetup();

    // 60 node registrations, each followed directly by its ports.
    std::vector<std::string> registrations;
    for (const std::string &line : ZelDoubles::log())
        if (line.compare(0, 3, "add") == 0)
            registrations.push_back(line);
    // 361 "add" lines are the 60 "addNode" lines plus one "addPort" line for each port. The loop
    // below walks kZelNodes and checks each node's ports through its `firstPort` and `portCount`.
    ASSERT_EQ(registrations.size(), 361u);
    size_t r = 0;
    for (const ZelNodeRow &node : kZelNodes) {
        EXPECT_EQ(registrations[r++], std::string("addNode ") + node.identifier);
        for (uint32_t p = 0; p < node.portCount; ++p)
            EXPECT_EQ(registrations[r++], std::string("addPort ") + kZelPorts[node.firstPort + p].identifier);
    }
    // Six trigger queues are made at set-up; the first belongs to the display-refresh trigger.
    EXPECT_EQ(ZelDoubles::logLines("triggerQueue ").size(), 6u);
    EXPECT_EQ(ZelDoubles::logLines("triggerQueue ")[0],
              "triggerQueue org.zel.composition.FireOnDisplayRefresh_Driver:requestedFrame");
    // Only the list makers run at set-up, in the order of the data-only pass (the published inputs' class is ours).
    EXPECT_EQ(ZelDoubles::logLines("call zel_"),
              (std::vector<std::string>{
                  "call zel_list_make_1_ZelReal__nodeEvent", "call zel_list_make_1_ZelPoint2d__nodeEvent",
                  "call zel_list_make_1_ZelLayer__nodeEvent", "call zel_list_make_1_ZelPoint2d__nodeEvent"}));
    EXPECT_TRUE(ZelDoubles::logLines("in ").empty()) << "set-up sends no telemetry";
    EXPECT_TRUE(ZelDoubles::logLines("lock ").empty()) << "set-up claims nothing";

    // The runtime reports no node as added: no class is called, no cell is made.
    ZelDoubles::setNodesReported(false);
    ZelDoubles::clearLog();
    zelInstanceInit();
    EXPECT_TRUE(ZelDoubles::logLines("call ").empty());
    ZelDoubles::setNodesReported(true);

    // Reported again, the second init calls 33 classes, starting with the fire-on-start node. It
    // makes 8 instance-data cells for the allowFirstValue real class.
    zelInstanceInit();
    EXPECT_EQ(ZelDoubles::logLines("call ").size(), 33u);
    EXPECT_EQ(ZelDoubles::logLines("call ")[0], "call zel_event_fireOnStart__nodeInstanceInit");
    EXPECT_EQ(ZelDoubles::instanceDataMade("zel_event_allowFirstValue_ZelReal"), 8);

    // Trigger start: the four classes in order, all nodes held meanwhile; started fires once, reloaded each time.
    ZelDoubles::clearLog();
    // Trigger start claims all 60 nodes before the first class call and releases them after the
    // last.
    zelInstanceTriggerStart(nullptr);
    const std::vector<std::string> starts = {"call zel_event_fireOnStart__nodeInstanceTriggerStart",
                                             "call zel_image_render_window2__nodeInstanceTriggerStart",
                                             "call zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart",
                                             "call zel_event_fireOnReload__nodeInstanceTriggerStart"};
    EXPECT_EQ(ZelDoubles::logLines("call "), starts);
    EXPECT_EQ(ZelDoubles::log().front(), "lock " + joined(kZelAllNodes, 60));
    EXPECT_EQ(ZelDoubles::log().back(), "unlock " + joined(kZelAllNodes, 60));
    // The first start schedules 3 events. The second adds only 2 more, for 5 in all, because
    // "started" is not fired again.
    EXPECT_EQ(ZelDoubles::logLines("scheduleTrigger ").size(), 3u) << "started, updatedWindow, reloaded";
    ZelDoubles::drain();
    EXPECT_EQ(ZelDoubles::finishedEvents().size(), 3u);
    EXPECT_EQ(ZelDoubles::claimedNodeCount(), 0u);
    EXPECT_NE(ZelDoubles::displayRefreshTrigger(), nullptr);

    zelInstanceTriggerStart(nullptr);
    EXPECT_EQ(ZelDoubles::logLines("scheduleTrigger ").size(), 5u) << "updatedWindow and reloaded again, not started";
    ZelDoubles::drain();

    ZelDoubles::clearLog();
    // Only two classes have trigger-stop calls. Two lock lines follow: one hold for the stops and
    // one to drain.
    zelInstanceTriggerStop(nullptr);
    EXPECT_EQ(ZelDoubles::logLines("call "),
              (std::vector<std::string>{"call zel_image_render_window2__nodeInstanceTriggerStop",
                                        "call zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop"}));
    EXPECT_EQ(ZelDoubles::logLines("lock ").size(), 2u) << "held for the stops, then once more to drain";

    zelInstanceFini();
    // Each listed class must have made instance data, and fini must have freed exactly as many
    // cells as were made.
    for (const char *cls :
         {"zel_event_fireOnStart", "zel_event_allowChanges2_ZelInteger", "zel_image_render_window2",
          "zel_window_get_dimensions3", "zel_event_fireOnDisplayRefresh", "zel_image_frost", "zel_layer_copy_trs",
          "zel_time_changeSpeed", "zel_event_allowFirst", "zel_image_feedback", "zel_event_allowFirstValue_ZelReal",
          "zel_image_mirror", "zel_layer_render_image2", "zel_image_color_offset_radial_rgb", "zel_image_color_adjust",
          "zel_image_resize", "zel_motion_wave", "zel_motion_smooth_inertia_ZelReal"}) {
        EXPECT_GT(ZelDoubles::instanceDataMade(cls), 0) << cls;
        EXPECT_EQ(ZelDoubles::instanceDataFreed(cls), ZelDoubles::instanceDataMade(cls)) << cls;
    }
    // A second fini finds nothing left to finish and frees nothing twice.
    zelInstanceFini();
    EXPECT_EQ(ZelDoubles::instanceDataFreed("zel_image_frost"), 1);
    zelCleanup();
    // Cleanup finishes the context once.
    EXPECT_EQ(ZelDoubles::logLines("finiContext").size(), 1u);
}
