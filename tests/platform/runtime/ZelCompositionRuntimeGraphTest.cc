// Synthetic graphs fired concurrently from several threads: every event ends, no node is worked on by two events at
// once, every chain starts after its upstream chains, and nothing stays claimed or scheduled afterwards.
#include "platform/runtime/ZelCompositionRuntime.h"

#include "platform/runtime/ZelTelemetry.h"
#include "tests/platform/runtime/ZelRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ZelRuntimeTest;

namespace {

class RuntimeGraph : public ::testing::Test {
protected:
    void SetUp() override {
        runtimeState = reinterpret_cast<ZelRuntimeState *>(&runtimeStateTag);
        state = zelCreateCompositionState(runtimeState, "Top");
    }
    void TearDown() override {
        ZelCompositionRuntime_destroy(runtimeState);
        zelFreeCompositionState(state);
    }

    /// Fires `perThread` events from each of `threads` threads, cycling over the triggers, and waits for all.
    void fireConcurrently(const std::vector<Trigger> &triggers, Checker &checker, int threads, int perThread) {
        std::vector<std::thread> firing;
        for (int t = 0; t < threads; ++t)
            firing.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i)
                    fire(runtimeState, triggers[(t + i) % triggers.size()], checker);
            });
        for (auto &f : firing)
            f.join();
        ASSERT_TRUE(checker.waitForEvents(threads * perThread, 120)) << "events did not all end";
        EXPECT_TRUE(ZelDispatchGroup_wait(zelGetTriggerWorkersScheduled(state), 120));
        EXPECT_EQ(checker.sharedNodeViolations, 0);
        EXPECT_EQ(checker.orderViolations, 0);
        EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);
        EXPECT_EQ(ZelCompositionRuntime_getLiveEventCount(runtimeState), 0u);
    }

    char runtimeStateTag[8] = {};
    ZelRuntimeState *runtimeState = nullptr;
    ZelCompositionState *state = nullptr;
};

TEST_F(RuntimeGraph, DiamondFanOutAndTwoUpstreamChainsFiredTogether) {
    std::vector<Node> nodes = makeNodes(12, {0, 5, 9});
    setUpComposition(state, nodes);
    std::vector<Trigger> triggers = smallTriggers();
    Checker checker(nodes.size());

    std::atomic<int> finishedReports{0};
    ZelTelemetrySink sink{};
    sink.context = &finishedReports;
    sink.eventFinished = [](void *c, const char *, uint64_t) { ++*static_cast<std::atomic<int> *>(c); };
    ZelTelemetry_setSink(runtimeState, &sink);

    fireConcurrently(triggers, checker, 4, 150);
    EXPECT_EQ(finishedReports, 600);
    // Each event runs every node of its chains once, plus its trigger node.
    int perCycle = (1 + 5) + (1 + 5) + (1 + 4);
    EXPECT_EQ(checker.executions, 600 / 3 * perCycle);
}

TEST_F(RuntimeGraph, DisplayRefreshShapedEventsOverlapSafely) {
    std::vector<Node> nodes = makeNodes(60, {0});
    setUpComposition(state, nodes);
    std::vector<Trigger> triggers = {displayRefreshTrigger()};
    Checker checker(nodes.size());
    fireConcurrently(triggers, checker, 3, 60);
    EXPECT_EQ(checker.executions, 180 * (1 + 44)); // trigger node and the 44 nodes of its chains
}

TEST_F(RuntimeGraph, PausedEventsAreDiscardedWithoutClaims) {
    std::vector<Node> nodes = makeNodes(12, {0, 5, 9});
    setUpComposition(state, nodes);
    std::vector<Trigger> triggers = smallTriggers();
    Checker checker(nodes.size());
    ZelCompositionRuntime_setPaused(runtimeState, true);
    fireConcurrently(triggers, checker, 2, 30);
    EXPECT_EQ(checker.executions, 0);
    ZelCompositionRuntime_setPaused(runtimeState, false);
}

TEST_F(RuntimeGraph, AnEventHeldElsewhereDelaysTheTriggerUntilReleased) {
    std::vector<Node> nodes = makeNodes(12, {0, 5, 9});
    setUpComposition(state, nodes);
    std::vector<Trigger> triggers = smallTriggers();
    Checker checker(nodes.size());
    // As trigger start does: every node held by one event while events are fired; they run after the release.
    std::vector<uint64_t> all = range(0, 11);
    zelLockNodes(state, all.data(), all.size(), zelGetNextEventId(state));
    for (const Trigger &t : triggers)
        fire(runtimeState, t, checker);
    EXPECT_EQ(checker.executions, 0);
    zelUnlockNodes(state, all.data(), all.size());
    ASSERT_TRUE(checker.waitForEvents(3, 120));
    EXPECT_TRUE(ZelDispatchGroup_wait(zelGetTriggerWorkersScheduled(state), 120));
    // Then, as trigger stop does, claiming and releasing every node returns only after the chains are done.
    uint64_t last = zelGetNextEventId(state);
    zelLockNodes(state, all.data(), all.size(), last);
    zelUnlockNodes(state, all.data(), all.size());
    EXPECT_EQ(checker.sharedNodeViolations, 0);
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(runtimeState), 0u);
}

} // namespace
