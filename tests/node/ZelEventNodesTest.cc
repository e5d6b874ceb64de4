/*
 * Tests for event nodes: the start, reload, display-refresh and spin-off triggers, the
 * first-event, first-value and change filters, and the hold and select-latest nodes. Stateful
 * nodes follow one order: init, keep the instance in a Cell, pass its address to TriggerStart or
 * Event, call Fini, then let the Cell release it. Trigger callbacks are captureless lambdas, so
 * they count into globals that each test resets first.
 */
#include "node/zel.data/zel.data.hold2.ZelInteger.h"
#include "node/zel.event/zel.event.allowChanges2.ZelInteger.h"
#include "node/zel.event/zel.event.allowFirst.h"
#include "node/zel.event/zel.event.allowFirstValue.h"
#include "node/zel.event/zel.event.fireOnDisplayRefresh.h"
#include "node/zel.event/zel.event.fireOnReload.h"
#include "node/zel.event/zel.event.fireOnStart.h"
#include "node/zel.event/zel.event.spinOffEvent2.h"
#include "node/zel.select/zel.select.latest.2.ZelInteger.h"
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Holds a node's instance data the way the composition does: retained in a cell, released after fini.
struct Cell {
    // Node functions receive the address of this pointer rather than the pointer itself.
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

int started = 0, reloaded = 0, spunOff = 0;

// Over two trigger rounds on the same instances, the start node fires only once and the reload
// node fires every time.
TEST(EventTriggerNodes, StartFiresOnceReloadEveryTime) {
    started = reloaded = 0;
    Cell start(zel_event_fireOnStart__nodeInstanceInit());
    Cell reload(zel_event_fireOnReload__nodeInstanceInit());
    // The reload node's init returns no instance data.
    EXPECT_EQ(reload.value, nullptr);
    for (int round = 0; round < 2; ++round) {
        zel_event_fireOnStart__nodeInstanceTriggerStart(&start.value, [] { ++started; });
        zel_event_fireOnReload__nodeInstanceTriggerStart(&reload.value, [] { ++reloaded; });
    }
    zel_event_fireOnStart__nodeInstanceFini(&start.value);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(reloaded, 2);
}

TEST(EventTriggerNodes, SpinOffFiresOncePerExecution) {
    spunOff = 0;
    // The node fires for both a false and a true input, so the count reaches 2.
    zel_event_spinOffEvent2__nodeEvent(false, [] { ++spunOff; });
    zel_event_spinOffEvent2__nodeEvent(true, [] { ++spunOff; });
    EXPECT_EQ(spunOff, 2);
}

// The refresh callback runs while the test thread polls and sleeps, so these counters are atomic.
std::atomic<int> frames{0};
std::atomic<bool> stopped{false};
std::atomic<int> framesAfterStop{0};

TEST(EventTriggerNodes, DisplayRefreshStopsBeforeReturning) {
    Cell refresh(zel_event_fireOnDisplayRefresh__nodeInstanceInit());
    zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(&refresh.value, [](ZelReal) {
        ++frames;
        if (stopped)
            ++framesAfterStop;
    });
    // Polls in 5 ms steps, up to 2000 steps (about 10 s), until at least three frames have
    // arrived.
    for (int i = 0; i < 2000 && frames < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(&refresh.value);
    // Set only after TriggerStop returns, so any frame counted after this means the callback ran
    // after stopping. The 50 ms sleep gives such a late frame time to show.
    stopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    zel_event_fireOnDisplayRefresh__nodeInstanceFini(&refresh.value);
    EXPECT_GE(frames, 3);
    EXPECT_EQ(framesAfterStop, 0);
}

TEST(EventFilterNodes, AllowFirstEvent) {
    Cell cell(zel_event_allowFirst__nodeInstanceInit());
    // (event, reset) → firstEvent
    const struct {
        bool event, reset, passes;
    } steps[] = {{true, false, true}, {true, false, false}, {false, true, false},
                 {true, false, true}, {true, true, true},   {true, false, false}};
    for (const auto &s : steps) {
        bool firstEvent = false;
        zel_event_allowFirst__nodeInstanceEvent(&cell.value, s.event, s.reset, &firstEvent);
        EXPECT_EQ(firstEvent, s.passes);
    }
    zel_event_allowFirst__nodeInstanceFini(&cell.value);
}

TEST(EventFilterNodes, AllowFirstValueKeepsTheFirst) {
    Cell cell(zel_event_allowFirstValue_ZelReal__nodeInstanceInit());
    ZelReal out = -1;
    bool event = false;
    // 5 passes; 7 is blocked and leaves 5 in the output; a reset without an event emits nothing;
    // the next event, 9, passes.
    zel_event_allowFirstValue_ZelReal__nodeInstanceEvent(&cell.value, 5, true, false, &out, &event);
    EXPECT_TRUE(event);
    EXPECT_EQ(out, 5);
    event = false;
    zel_event_allowFirstValue_ZelReal__nodeInstanceEvent(&cell.value, 7, true, false, &out, &event);
    EXPECT_FALSE(event);
    EXPECT_EQ(out, 5);
    zel_event_allowFirstValue_ZelReal__nodeInstanceEvent(&cell.value, 9, false, true, &out, &event);
    EXPECT_FALSE(event);
    zel_event_allowFirstValue_ZelReal__nodeInstanceEvent(&cell.value, 9, true, false, &out, &event);
    EXPECT_TRUE(event);
    EXPECT_EQ(out, 9);

    // A separate instance checks the ZelColor variant, including that the struct's components are
    // copied out.
    Cell colorCell(zel_event_allowFirstValue_ZelColor__nodeInstanceInit());
    ZelColor color{0, 0, 0, 0};
    event = false;
    zel_event_allowFirstValue_ZelColor__nodeInstanceEvent(&colorCell.value, ZelColor{1, 0.5f, 0, 1}, true, false,
                                                          &color, &event);
    EXPECT_TRUE(event);
    EXPECT_EQ(color.g, 0.5f);
}

TEST(EventFilterNodes, AllowChanges) {
    Cell cell(zel_event_allowChanges2_ZelInteger__nodeInstanceInit());
    const struct {
        ZelInteger in;
        bool passes;
    } steps[] = {{0, true}, {0, false}, {5, true}, {5, false}, {6, true}, {0, true}};
    for (const auto &s : steps) {
        ZelInteger out = -99;
        bool event = false;
        zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(&cell.value, s.in, true, &out, &event);
        EXPECT_EQ(event, s.passes) << s.in;
        EXPECT_EQ(out, s.passes ? s.in : -99);
    }
    zel_event_allowChanges2_ZelInteger__nodeInstanceFini(&cell.value);
}

TEST(EventFilterNodes, HoldAndSelectLatest) {
    ZelInteger held = 3;
    // Only the first flag makes the hold store the value; the third argument alone leaves 3 in
    // place.
    zel_data_hold2_ZelInteger__nodeEvent(false, 8, true, &held);
    EXPECT_EQ(held, 3);
    zel_data_hold2_ZelInteger__nodeEvent(true, 8, false, &held);
    EXPECT_EQ(held, 8);

    const struct {
        bool event1, event2;
        ZelInteger expected;
    } cases[] = {{true, false, 1}, {false, true, 2}, {true, true, 1}, {false, false, 1}};
    for (const auto &c : cases) {
        ZelInteger latest = 0;
        zel_select_latest_2_ZelInteger__nodeEvent(1, c.event1, 2, c.event2, &latest);
        EXPECT_EQ(latest, c.expected);
    }
}

} // namespace
