/*
 * Tests that a ZelDisplayRefresh, once its triggers are enabled, calls a plain trigger and then a
 * context trigger once per frame, both with the same seconds. It also checks that disabling stops
 * the calls, including when a trigger disables its own refresh from inside the callback. The
 * triggers run off the test thread and record into shared globals: a call vector guarded by a
 * mutex, plus atomics for calls that start after disable. Each test resets that state first. The
 * last test checks that the main display reports a refresh rate and a nominal period.
 */
#include "library/ZelDisplayRefresh.h"
#include "platform/displaylink/ZelDisplayLink.h"
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex recordMutex;
// Written by the trigger thread and read by the test thread, so every access other than a reset
// holds recordMutex.
std::vector<std::pair<int, double>> calls; // (which trigger, seconds)
std::atomic<bool> afterDisable{false};
// Set once disable has returned; any trigger entered after that point counts here and fails the
// test.
std::atomic<int> callsAfterDisable{0};

void trigger(ZelReal seconds) {
    if (afterDisable)
        ++callsAfterDisable;
    std::lock_guard lock(recordMutex);
    calls.emplace_back(1, seconds);
}

void contextTrigger(void *context, ZelReal seconds) {
    // The context is the pointer given to ZelDisplayRefresh_make, handed back unchanged on every
    // call.
    EXPECT_EQ(context, &calls);
    std::lock_guard lock(recordMutex);
    calls.emplace_back(2, seconds);
}

size_t callCount() {
    std::lock_guard lock(recordMutex);
    return calls.size();
}

void waitForCalls(size_t n) {
    // Polls at most 3000 × 5 ms, about 15 s, and returns even if n was not reached; the caller's
    // count assertion catches that.
    for (int i = 0; i < 3000 && callCount() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(ZelDisplayRefresh, TicksInOrderFromZero) {
    calls.clear();
    afterDisable = false;
    callsAfterDisable = 0;
    ZelDisplayRefresh refresh = ZelDisplayRefresh_make(&calls);
    ZelRetain(refresh);
    ZelDisplayRefresh_enableTriggers(refresh, trigger, contextTrigger);
    waitForCalls(10);
    ZelDisplayRefresh_disableTriggers(refresh);
    afterDisable = true;
    std::vector<std::pair<int, double>> seen;
    {
        std::lock_guard lock(recordMutex);
        seen = calls;
    }
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(seen[0].first, 1);
    EXPECT_EQ(seen[0].second, 0.0) << "the first frame gives exactly 0";
    // Entries come in pairs, one per frame: plain trigger, then context trigger. Comparing each
    // pair with the one before it shows the seconds strictly increase from frame to frame.
    for (size_t i = 0; i + 1 < seen.size(); i += 2) {
        EXPECT_EQ(seen[i].first, 1) << "the plain trigger comes first";
        EXPECT_EQ(seen[i + 1].first, 2);
        EXPECT_EQ(seen[i].second, seen[i + 1].second) << "both get the same seconds";
        if (i >= 2) {
            EXPECT_GT(seen[i].second, seen[i - 2].second);
        }
    }
    // Nothing arrives after disable returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(callsAfterDisable, 0);
    EXPECT_EQ(callCount(), seen.size());

    // Disabling again, and re-enabling, keep counting from the first frame ever seen.
    ZelDisplayRefresh_disableTriggers(refresh);
    calls.clear();
    afterDisable = false;
    ZelDisplayRefresh_enableTriggers(refresh, trigger, nullptr);
    waitForCalls(1);
    ZelDisplayRefresh_disableTriggers(refresh);
    ASSERT_GE(callCount(), 1u);
    // A positive first value shows re-enabling did not restart the clock at 0.
    EXPECT_GT(calls[0].second, 0.0);
    ZelRelease(refresh);
}

TEST(ZelDisplayRefresh, NeverEnabledOrNullTriggersReturn) {
    ZelDisplayRefresh refresh = ZelDisplayRefresh_make(nullptr);
    ZelRetain(refresh);
    // Disabling a refresh that was never enabled, enabling with two null triggers, and disabling a
    // null refresh must all return without hanging.
    ZelDisplayRefresh_disableTriggers(refresh); // no link: returns at once
    ZelDisplayRefresh_enableTriggers(refresh, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ZelDisplayRefresh_disableTriggers(refresh);
    ZelDisplayRefresh_disableTriggers(nullptr);
    ZelRelease(refresh);
}

// Global because a trigger gets only the seconds, so this is how the callback reaches the refresh
// it disables.
ZelDisplayRefresh selfDisabling;
std::atomic<int> selfCalls{0};
void disableFromTrigger(ZelReal) {
    // The third call disables the refresh from inside the link's own callback; that disable must
    // return, not deadlock.
    if (++selfCalls == 3)
        ZelDisplayRefresh_disableTriggers(selfDisabling);
}

TEST(ZelDisplayRefresh, DisableFromItsOwnTriggerReturns) {
    selfCalls = 0;
    selfDisabling = ZelDisplayRefresh_make(nullptr);
    ZelRetain(selfDisabling);
    ZelDisplayRefresh_enableTriggers(selfDisabling, disableFromTrigger, nullptr);
    for (int i = 0; i < 3000 && selfCalls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(selfCalls, 3) << "no call after the trigger disabled the link";
    ZelDisplayRefresh_disableTriggers(selfDisabling);
    ZelRelease(selfDisabling);
}

TEST(ZelDisplayLink, RateIsKnown) {
    double rate = ZelDisplayLink_getMainDisplayRefreshRate();
    // At least 1 Hz; the nominal period must have a positive time and a positive time scale.
    EXPECT_GE(rate, 1.0);
    ZelDisplayLink link = ZelDisplayLink_createForMainDisplay();
    ASSERT_NE(link, nullptr);
    ZelDisplayLinkTime period = ZelDisplayLink_getNominalOutputVideoRefreshPeriod(link);
    EXPECT_GT(period.videoTime, 0);
    EXPECT_GT(period.videoTimeScale, 0);
    ZelDisplayLink_release(link);
}

} // namespace
