/*
 * Tests a reference-counting registry. A block registered with a deallocator runs it exactly once,
 * when releases bring its count back to zero. Null is ignored without logging. An unknown pointer
 * or a release below zero is logged and returns -1. A singleton outlives any number of releases. A
 * typed retain compares the deallocator and checks liveness. The last test checks that the log
 * clocks do not run backwards.
 */
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts deallocator calls; each test that reads it resets it first.
std::atomic<int> freed{0};
void countingFree(void *p) {
    ++freed;
    free(p);
}
// Same behaviour as countingFree but a different function pointer, so typed retains can tell the
// two apart.
void otherFree(void *p) { free(p); }

// Registering leaves the count at 0; two retains make it 2; the releases bring it to 1 and then 0,
// and only the second release frees.
TEST(ZelHeap, DeallocatorRunsOnceAtLastRelease) {
    freed = 0;
    void *p = malloc(8);
    ZelRegister(p, countingFree);
    ZelRetain(p);
    ZelRetain(p);
    ZelRelease(p);
    EXPECT_EQ(freed, 0);
    EXPECT_TRUE(ZelHeap_isLive(p));
    ZelRelease(p);
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(ZelHeap_isLive(p));
}

TEST(ZelHeap, NullIsIgnored) {
    ZelTestLog log;
    EXPECT_EQ(ZelRetain(nullptr), 0);
    EXPECT_EQ(ZelRelease(nullptr), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST(ZelHeap, UnknownPointerIsLoggedNotFatal) {
    ZelTestLog log;
    int local = 0;
    EXPECT_EQ(ZelRetain(&local), -1);
    EXPECT_EQ(ZelRelease(&local), -1);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("Error:"), std::string::npos);
}

TEST(ZelHeap, ReleaseBelowZeroIsRefused) {
    freed = 0;
    ZelTestLog log;
    void *p = malloc(8);
    ZelRegister(p, countingFree);
    // Just after registration the count is 0, so this release is refused and logged and the block
    // stays; a later retain and release frees it normally.
    EXPECT_EQ(ZelRelease(p), -1);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(log.lines().size(), 1u);
    ZelRetain(p);
    ZelRelease(p);
    EXPECT_EQ(freed, 1);
}

TEST(ZelHeap, SingletonSurvivesAnyReleases) {
    static int shared = 5;
    ZelRegisterSingleton(&shared);
    // One retain followed by five releases would go below zero for an ordinary block.
    ZelRetain(&shared);
    for (int i = 0; i < 5; ++i)
        ZelRelease(&shared);
    EXPECT_TRUE(ZelHeap_isLive(&shared));
    EXPECT_EQ(shared, 5);
}

TEST(ZelHeap, RetainIfLiveChecksTypeAndLiveness) {
    void *p = malloc(8);
    ZelRegister(p, otherFree);
    // The deallocator given at registration acts as the type, so a mismatch refuses the retain.
    EXPECT_FALSE(ZelHeap_retainIfLiveOfType(p, countingFree));
    ASSERT_TRUE(ZelHeap_retainIfLiveOfType(p, otherFree));
    ZelRelease(p); // frees it
    EXPECT_FALSE(ZelHeap_retainIfLiveOfType(p, otherFree));

    // A singleton keeps the type it was registered with.
    void *shared = malloc(8);
    ZelRegister(shared, otherFree);
    ZelRegisterSingleton(shared);
    EXPECT_FALSE(ZelHeap_retainIfLiveOfType(shared, countingFree));
    EXPECT_TRUE(ZelHeap_retainIfLiveOfType(shared, otherFree));
}

TEST(ZelHeap, ConcurrentRetainReleaseFreesEachBlockOnce) {
    freed = 0;
    constexpr int blocks = 200, threads = 8;
    std::vector<void *> ps;
    for (int i = 0; i < blocks; ++i) {
        ps.push_back(malloc(16));
        ZelRegister(ps.back(), countingFree);
        // Holding each block at 1 means every thread's retain/release pair goes 1→2→1 and never
        // reaches zero; that is 8×50×200 pairs in all.
        ZelRetain(ps.back()); // held by the test until all threads are done
    }
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                for (void *p : ps) {
                    ZelRetain(p);
                    ZelRelease(p);
                }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(freed, 0);
    for (void *p : ps)
        ZelRelease(p);
    EXPECT_EQ(freed, blocks);
}

TEST(ZelLog, ClocksAdvance) {
    double a = ZelLogGetTime();
    double b = ZelLogGetTime();
    EXPECT_LE(a, b);
    EXPECT_GT(ZelLogGetElapsedTime(), 1.6e9); // after 2020 on the wall clock
}

} // namespace
