// The composition on the real composition runtime (concurrent chains on the global pool, blocking node claims) with
// the node-class doubles: a full start, display refreshes and published-input events, outside calls from several
// threads at once (which must neither deadlock nor cross their claims), then stop and teardown with every claim
// released and every instance datum freed once.
#include "composition/ZelComposition.h"
#include "composition/ZelCompositionGraph_internal.h"
#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelTelemetry.h"
#include "tests/composition/doubles/ZelCompositionDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
// The process-wide runtime state; NULL is a runtime of its own.
ZelRuntimeState *zelRuntimeState = nullptr;
}

namespace {

std::mutex gMutex;
std::vector<uint64_t> gFinished;
std::map<std::string, int> gExecutions;

void onEventFinished(void *, const char *, uint64_t eventId) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFinished.push_back(eventId);
}

void onExecutionStarted(void *, const char *, const char *node) {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gExecutions[node];
}

size_t finishedCount() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gFinished.size();
}

/// Waits until `count` events have finished; false if that never happens (a lost or stuck event).
bool waitForFinished(size_t count) {
    for (int i = 0; i < 3000; ++i) {
        if (finishedCount() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(ZelCompositionRuntime, RunsOnTheRealRuntimeWithConcurrentOutsideCalls) {
    ZelTelemetrySink sink{};
    sink.eventFinished = onEventFinished;
    sink.nodeExecutionStarted = onExecutionStarted;
    ZelTelemetry_setSink(nullptr, &sink);
    ZelDoubles::resetClassDoubles();

    zelSetup();
    zelInstanceInit();
    zelInstanceTriggerStart(nullptr);
    // started, updatedWindow and reloaded fired during trigger start.
    ASSERT_TRUE(waitForFinished(3));
    auto displayRefresh = reinterpret_cast<void (*)(ZelReal)>(ZelDoubles::displayRefreshTrigger());
    ASSERT_NE(displayRefresh, nullptr);

    // Display refreshes, published inputs set and fired, and list items set, all at once from several threads.
    std::atomic<int> accepted{0};
    std::thread refresher([&] {
        for (int i = 0; i < 50; ++i) {
            displayRefresh(i * 0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread publisher([&] {
        const char *names[] = {"Speed", "Width"};
        for (int i = 0; i < 20; ++i) {
            setPublishedInputPortValue("Speed", i % 2 ? "0.5" : "0.25");
            firePublishedInputPortEvent(names, 2);
            ++accepted;
        }
    });
    std::thread setter([&] {
        for (int i = 0; i < 20; ++i) {
            zelSetInputPortValue("MakeList4:1", i % 2 ? "{\"x\":1,\"y\":2}" : "{\"x\":3,\"y\":4}");
            zelSetInputPortValue("MakeList23:1", "{\"x\":0.5,\"y\":0.5}");
            setPublishedInputPortValue("Width", "3.0");
        }
    });
    refresher.join();
    publisher.join();
    setter.join();
    EXPECT_EQ(accepted.load(), 20);

    // A firing from outside that the composition refuses comes back to the caller with the composition's reason.
    char *refusal = ZelCompositionRuntime_fireTriggerPortEvent(nullptr, "PublishedInputsTrigger:spunOff");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(std::string(refusal), "Error: \"PublishedInputsTrigger:spunOff\" can't be fired directly; fire the "
                                    "published inputs instead. The firing is refused.");
    free(refusal);
    EXPECT_EQ(ZelCompositionRuntime_fireTriggerPortEvent(nullptr, "ManuallyFirableTrigger:spunOff"), nullptr);

    zelInstanceTriggerStop(nullptr);
    // Stop returns once every event fired before it has ended.
    EXPECT_EQ(ZelCompositionRuntime_getClaimedNodeCount(nullptr), 0u);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        EXPECT_GE(gFinished.size(), 3u + 20u + 1u) << "every published-input event and at least one refresh ended";
        EXPECT_GE(gExecutions["RenderImageToWindow_Driver"], 1);
        EXPECT_EQ(gExecutions["PublishedInputs"], 0) << "the published-inputs node reports no execution";
    }
    char *speed = ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, "ChangeSpeed:speed", 1, 1);
    EXPECT_STREQ(speed, "0.5");
    free(speed);

    zelInstanceFini();
    for (const char *cls : {"zel_image_frost", "zel_motion_wave", "zel_event_allowFirstValue_ZelReal"})
        EXPECT_EQ(ZelDoubles::instanceDataFreed(cls), ZelDoubles::instanceDataMade(cls)) << cls;
    zelCleanup();
    ZelTelemetry_setSink(nullptr, nullptr);
}
