/*
 * Exercises the ZelDispatch work-queue API from end to end: serial, global and main queues, sync
 * and async submission, semaphores, groups, timers, delayed work, reporting of null arguments,
 * thread cleanup and process exit. Tests submit closures and then learn that the work has run
 * before checking results, by syncing on the queue, waiting on a semaphore or group, or pumping
 * the main queue. Results mostly live in plain variables touched from one serial queue only, so a
 * final empty sync acts as the barrier that makes them readable. Main-queue tests rely on a
 * fixture that marks the test thread as main, and most waits are bounded by patience so that a
 * hang becomes a failure.
 */
#include "platform/dispatch/ZelDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Generous: only a broken implementation ever waits this long.
constexpr double patience = 30.0;

// Registers the current test thread as the main thread before each test that uses it, so that
// main-queue sync and drain treat it as main.
struct MainThreadFixture : ::testing::Test {
    void SetUp() override { ZelDispatch_setMainThread(); }
};

// Zero-timeout poll that reports, without blocking, whether the main queue's descriptor currently
// signals pending work; it needs both a ready count of one and the POLLIN bit.
bool mainQueueFdReadable() {
    pollfd p{ZelDispatch_getMainQueueFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Pumps the main queue (as the event loop would) until `done` holds or patience runs out.
template <typename P> bool pumpMainUntil(P done) {
    // The deadline is fixed once, up front. Each pass sleeps at most 10 ms in poll waiting for the
    // descriptor and then drains whatever is queued, so work submitted from another thread runs
    // here, on the calling thread. The result is false only when the deadline passes with done
    // still false.
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        pollfd p{ZelDispatch_getMainQueueFd(), POLLIN, 0};
        // The poll result is ignored: a timeout just means the drain finds nothing, and the loop
        // checks done again.
        poll(&p, 1, 10);
        ZelDispatch_drainMainQueue();
    }
    return true;
}

// Counts this process's threads whose kernel name starts with prefix, by reading each
// /proc/self/task/<tid>/comm. Returns -1 if the task directory cannot be opened. Linux cuts those
// names to 15 characters, so a prefix must fit within that.
int countThreadsNamed(const std::string &prefix) {
    int count = 0;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    while (dirent *entry = readdir(dir)) {
        // Skips the . and .. entries, which are not thread ids.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // rfind at position 0 is a starts-with test: the prefix "zel.leak.test" matches a thread
        // named exactly that, but not one named "x.zel.leak.test".
        if (name.rfind(prefix, 0) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

// Adapts a C++ callable to the function-pointer form of group notify: the callable is moved to the
// heap and passed as context, together with ZelDispatchDetail::run instantiated for its type.
template <typename F> void notify(ZelDispatchGroup group, ZelDispatchQueue queue, F f) {
    ZelDispatchGroup_notify_f(group, queue, new F(std::move(f)), ZelDispatchDetail::run<F>);
}

// Reads the calling thread's name into a zeroed 32-byte buffer, which is larger than the Linux
// name limit, so the result is NUL-terminated.
std::string currentThreadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(ZelDispatchTest, SerialQueueRunsInSubmissionOrderOnANamedThread) {
    struct Case {
        const char *label;
        const char *threadName;
        int items;
    };
    // The cases cover a short label kept whole, a long label whose thread name is cut to its first
    // 15 characters, and a null label, which reads back as an empty string and is expected to give
    // an empty thread name.
    const Case cases[] = {
        {"short", "short", 1},
        {"org.zel.composition.node:port", "org.zel.composi", 2000},
        {nullptr, "", 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label ? c.label : "(null)");
        ZelDispatchQueue q = ZelDispatchQueue_createSerial(c.label, ZelDispatchQueueAttribute_Default);
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(ZelDispatchQueue_getLabel(q), c.label ? c.label : "");
        std::vector<int> seen; // touched only on the queue, and read after a sync
        std::string name;
        // Each item records its index. Because the queue is serial, seen must come out as 0, 1, 2
        // and so on in submission order, and name ends up as the thread name seen by the last
        // item.
        for (int i = 0; i < c.items; ++i)
            ZelDispatch_async(q, [&seen, &name, i] {
                seen.push_back(i);
                name = currentThreadName();
            });
        // The empty sync is queued behind every async item, so when it returns all of those items
        // have run and their writes are visible here.
        ZelDispatch_sync(q, [] {});
        ASSERT_EQ(static_cast<int>(seen.size()), c.items);
        for (int i = 0; i < c.items; ++i)
            ASSERT_EQ(seen[i], i);
        EXPECT_EQ(name, c.threadName);
        ZelDispatchQueue_release(q);
    }
}

TEST_F(MainThreadFixture, SyncReturnsAfterTheWorkRanOnEachKindOfQueue) {
    ZelDispatchQueue serial = ZelDispatchQueue_createSerial("sync", ZelDispatchQueueAttribute_Interactive);
    // Covers a private serial queue, the shared global queue and the main queue. A sync onto the
    // main queue from the main thread itself is expected to complete with no drain at all.
    const ZelDispatchQueue queues[] = {serial, ZelDispatch_getGlobalQueue(), ZelDispatch_getMainQueue()};
    for (ZelDispatchQueue q : queues) {
        SCOPED_TRACE(ZelDispatchQueue_getLabel(q));
        bool ran = false, wasCurrent = false;
        ZelDispatch_sync(q, [&] {
            ran = true;
            wasCurrent = ZelDispatch_isCurrentQueue(q);
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(wasCurrent);
    }
    // Once sync has returned, the calling thread no longer counts as running on either queue.
    EXPECT_FALSE(ZelDispatch_isCurrentQueue(serial));
    EXPECT_FALSE(ZelDispatch_isCurrentQueue(ZelDispatch_getGlobalQueue()));

    // From another thread onto the main queue: waits until the main thread drains.
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    // The helper thread blocks in sync until the main thread drains. pumpMainUntil does that
    // draining below, so joining before pumping would deadlock.
    std::thread other([&] {
        ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] { ranOnMain = ZelDispatch_isMainThread(); });
        done = true;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return done.load(); }));
    other.join();
    EXPECT_TRUE(ranOnMain);
    ZelDispatchQueue_release(serial);
}

TEST(ZelDispatchTest, SyncOntoTheQueueItRunsOnRunsInline) {
    ZelDispatchQueue q = ZelDispatchQueue_createSerial("inline", ZelDispatchQueueAttribute_Default);
    ZelDispatchSemaphore finished = ZelDispatchSemaphore_create(0);
    std::vector<std::string> steps;
    // The outer item syncs back onto its own serial queue while still holding it. Waiting for the
    // queue to be free would deadlock, so the expected order shows each nested sync running
    // inline, including after a detour through the global queue.
    ZelDispatch_async(q, [&] {
        steps.push_back("outer");
        ZelDispatch_sync(q, [&] {
            steps.push_back("inner");
            // Nested once more, through another queue's sync in between.
            ZelDispatch_sync(ZelDispatch_getGlobalQueue(), [&] { steps.push_back("global"); });
            ZelDispatch_sync(q, [&] { steps.push_back("innermost"); });
        });
        steps.push_back("after");
        ZelDispatchSemaphore_signal(finished);
    });
    // Completion is signalled by a semaphore rather than by sync, so a deadlocked nested sync
    // shows up as a failed wait instead of a hung test.
    ASSERT_TRUE(ZelDispatchSemaphore_wait(finished, patience));
    // Makes sure the outer item has fully returned from q before steps is read.
    ZelDispatch_sync(q, [] {});
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "global", "innermost", "after"}));
    ZelDispatchSemaphore_release(finished);
    ZelDispatchQueue_release(q);
}

TEST(ZelDispatchTest, GlobalPoolRunsLaterWorkWhileEarlierWorkBlocks) {
    // Twice the hardware thread count plus four, e.g. 20 on an 8-thread machine. The blockers
    // outnumber the CPUs, so the later item runs only if the pool keeps serving work while every
    // blocker waits on the gate.
    const int blockers = static_cast<int>(std::thread::hardware_concurrency()) * 2 + 4;
    ZelDispatchSemaphore gate = ZelDispatchSemaphore_create(0);
    ZelDispatchSemaphore later = ZelDispatchSemaphore_create(0);
    ZelDispatchGroup group = ZelDispatchGroup_create();
    std::atomic<int> started{0};
    for (int i = 0; i < blockers; ++i)
        ZelDispatchGroup_async(group, ZelDispatch_getGlobalQueue(), [&] {
            ++started;
            ZelDispatchSemaphore_wait(gate, ZEL_DISPATCH_FOREVER);
        });
    // Submitted after every blocker; its signal proves that queued global work still gets a
    // thread.
    ZelDispatch_async(ZelDispatch_getGlobalQueue(), [&] { ZelDispatchSemaphore_signal(later); });
    EXPECT_TRUE(ZelDispatchSemaphore_wait(later, patience));
    // One signal per blocker opens the gate for all of them, so the group can finish and started
    // can be checked.
    for (int i = 0; i < blockers; ++i)
        ZelDispatchSemaphore_signal(gate);
    EXPECT_TRUE(ZelDispatchGroup_wait(group, patience));
    EXPECT_EQ(started.load(), blockers);
    ZelDispatchGroup_release(group);
    ZelDispatchSemaphore_release(later);
    ZelDispatchSemaphore_release(gate);
}

TEST_F(MainThreadFixture, MainQueueRunsOnlyInsideDrainOnTheMainThread) {
    // Runs anything left on the main queue by earlier tests until drain reports that nothing ran,
    // so the descriptor and the checks start clean.
    while (ZelDispatch_drainMainQueue()) {
    }
    EXPECT_FALSE(mainQueueFdReadable());
    EXPECT_FALSE(ZelDispatch_drainMainQueue());

    std::vector<int> ran;
    ZelDispatch_async(ZelDispatch_getMainQueue(), [&] {
        ran.push_back(1);
        // Submitted while draining: waits for the next drain.
        ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { ran.push_back(3); });
    });
    ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { ran.push_back(2); });
    // Two pending items make the descriptor readable before any drain.
    EXPECT_TRUE(mainQueueFdReadable());

    bool drainedElsewhere = true;
    // A drain attempted off the main thread returns false and runs nothing, as the next two checks
    // confirm.
    std::thread other([&] { drainedElsewhere = ZelDispatch_drainMainQueue(); });
    other.join();
    EXPECT_FALSE(drainedElsewhere);
    EXPECT_TRUE(ran.empty());

    // The first drain runs only items 1 and 2. Item 3, queued during that drain, keeps the
    // descriptor readable until the second drain empties it.
    EXPECT_TRUE(ZelDispatch_drainMainQueue());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(mainQueueFdReadable());
    EXPECT_TRUE(ZelDispatch_drainMainQueue());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(mainQueueFdReadable());
    EXPECT_FALSE(ZelDispatch_drainMainQueue());
}

TEST(ZelDispatchTest, SemaphoreCountsAndTimesOut) {
    // A negative starting count is rejected with a null handle.
    EXPECT_EQ(ZelDispatchSemaphore_create(-1), nullptr);

    // With a count of 2, exactly two zero-timeout waits succeed. The third wait and a 20 ms wait
    // both time out, and one signal then lets the next wait succeed.
    ZelDispatchSemaphore s = ZelDispatchSemaphore_create(2);
    EXPECT_TRUE(ZelDispatchSemaphore_wait(s, 0));
    EXPECT_TRUE(ZelDispatchSemaphore_wait(s, 0));
    EXPECT_FALSE(ZelDispatchSemaphore_wait(s, 0));
    EXPECT_FALSE(ZelDispatchSemaphore_wait(s, 0.02));
    ZelDispatchSemaphore_signal(s);
    EXPECT_TRUE(ZelDispatchSemaphore_wait(s, 0.02));

    // The other thread's signal wakes the forever-wait, after which the count is back to zero.
    std::thread signaller([&] { ZelDispatchSemaphore_signal(s); });
    EXPECT_TRUE(ZelDispatchSemaphore_wait(s, ZEL_DISPATCH_FOREVER));
    signaller.join();
    EXPECT_FALSE(ZelDispatchSemaphore_wait(s, 0));

    // The creation reference plus one retain need two releases to balance.
    ZelDispatchSemaphore_retain(s);
    ZelDispatchSemaphore_release(s);
    ZelDispatchSemaphore_release(s);
}

TEST(ZelDispatchTest, GroupWaitsForEveryEnterAndNotifiesOnce) {
    ZelDispatchGroup g = ZelDispatchGroup_create();
    // A new group has nothing entered, so a zero-timeout wait succeeds at once.
    EXPECT_TRUE(ZelDispatchGroup_wait(g, 0));

    ZelDispatchQueue q = ZelDispatchQueue_createSerial("group", ZelDispatchQueueAttribute_Default);
    ZelDispatchSemaphore notified = ZelDispatchSemaphore_create(0);
    std::atomic<int> ranCount{0};
    std::vector<std::string> order; // on q only

    ZelDispatchGroup_enter(g);
    EXPECT_FALSE(ZelDispatchGroup_wait(g, 0.02));
    // Registered while the manual enter is still held, so it must wait for that leave and for all
    // 20 async items. Its entry records ranCount at the moment it runs, which is expected to read
    // 20.
    notify(g, q, [&] {
        order.push_back("notify:" + std::to_string(ranCount.load()));
        ZelDispatchSemaphore_signal(notified);
    });
    for (int i = 0; i < 20; ++i)
        ZelDispatchGroup_async(g, ZelDispatch_getGlobalQueue(), [&] { ++ranCount; });
    EXPECT_FALSE(ZelDispatchSemaphore_wait(notified, 0.02)); // still entered once
    ZelDispatchGroup_leave(g);
    // The forever-wait returns only once the manual leave and every async item are done.
    EXPECT_TRUE(ZelDispatchGroup_wait(g, ZEL_DISPATCH_FOREVER));
    EXPECT_EQ(ranCount.load(), 20);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(notified, patience));

    // An empty group notifies at once.
    notify(g, q, [&] {
        order.push_back("empty");
        ZelDispatchSemaphore_signal(notified);
    });
    ASSERT_TRUE(ZelDispatchSemaphore_wait(notified, patience));
    // Flushes q so that order holds both notify entries before the comparison.
    ZelDispatch_sync(q, [] {});
    EXPECT_EQ(order, (std::vector<std::string>{"notify:20", "empty"}));

    // A leave without an enter is reported and does not unbalance the group.
    testing::internal::CaptureStderr();
    ZelDispatchGroup_leave(g);
    std::string log = testing::internal::GetCapturedStderr();
    // The report on stderr is expected to name the source file and the function.
    EXPECT_NE(log.find("ZelDispatch.cc:"), std::string::npos) << log;
    EXPECT_NE(log.find("ZelDispatchGroup_leave() Error:"), std::string::npos) << log;
    // If the stray leave had been counted, this enter would bring the group back to zero and the
    // next wait would succeed.
    ZelDispatchGroup_enter(g);
    EXPECT_FALSE(ZelDispatchGroup_wait(g, 0));
    ZelDispatchGroup_leave(g);
    EXPECT_TRUE(ZelDispatchGroup_wait(g, 0));

    ZelDispatchSemaphore_release(notified);
    ZelDispatchQueue_release(q);
    ZelDispatchGroup_release(g);
}

namespace {
// Shared state for one timer under test. It counts handler runs, flags any overlap between
// handlers, signals reached when the fire count hits stopAt, and signals cancelled when the cancel
// handler runs.
struct TimerProbe {
    ZelDispatchQueue queue;
    std::atomic<int> fires{0};
    std::atomic<int> firesAtCancelHandler{-1};
    std::atomic<bool> handlerRunning{false};
    bool overlapped = false;
    int stopAt = 0;
    ZelDispatchSemaphore reached = ZelDispatchSemaphore_create(0);
    ZelDispatchSemaphore cancelled = ZelDispatchSemaphore_create(0);
    ~TimerProbe() {
        ZelDispatchSemaphore_release(reached);
        ZelDispatchSemaphore_release(cancelled);
    }
    static void fire(void *context) {
        auto *p = static_cast<TimerProbe *>(context);
        // exchange returns the previous value, so seeing true means another fire was still inside
        // the handler.
        if (p->handlerRunning.exchange(true))
            p->overlapped = true;
        // Equality rather than >= signals reached only once, even if the timer fires past stopAt.
        if (++p->fires == p->stopAt)
            ZelDispatchSemaphore_signal(p->reached);
        p->handlerRunning = false;
    }
    static void cancelHandler(void *context) {
        auto *p = static_cast<TimerProbe *>(context);
        // The cancel handler must run on the timer's own queue and not while a fire is in
        // progress; either failure is recorded as overlap.
        if (!ZelDispatch_isCurrentQueue(p->queue) || p->handlerRunning)
            p->overlapped = true;
        // Snapshot of fires taken when the cancel handler runs, compared later to prove that no
        // fire comes after it.
        p->firesAtCancelHandler = p->fires.load();
        ZelDispatchSemaphore_signal(p->cancelled);
    }
};
} // namespace

TEST(ZelDispatchTest, RepeatingTimerFiresUntilCancelledThenRunsTheCancelHandlerLast) {
    // Runs once on a private serial queue and once on the global queue, where handlers may land on
    // different threads, which is where overlap detection matters.
    const ZelDispatchQueue queues[] = {ZelDispatchQueue_createSerial("timer", ZelDispatchQueueAttribute_Default),
                                       ZelDispatch_getGlobalQueue()};
    for (ZelDispatchQueue q : queues) {
        SCOPED_TRACE(ZelDispatchQueue_getLabel(q));
        TimerProbe probe;
        probe.queue = q;
        probe.stopAt = 5;
        ZelDispatchTimer t = ZelDispatchTimer_create(q, &probe, TimerProbe::fire);
        // The 1 ms and 2 ms values keep the timer firing fast, so stopAt 5 is reached quickly; the
        // count may run past 5 before the cancel lands.
        ZelDispatchTimer_setTimer(t, 0.001, 0.002);
        ZelDispatchTimer_resume(t);
        ASSERT_TRUE(ZelDispatchSemaphore_wait(probe.reached, patience));
        ZelDispatchTimer_cancel(t, &probe, TimerProbe::cancelHandler);
        ASSERT_TRUE(ZelDispatchSemaphore_wait(probe.cancelled, patience));
        int atCancel = probe.firesAtCancelHandler.load();
        // At least 5, because fires can continue between reaching stopAt and the cancel taking
        // effect.
        EXPECT_GE(atCancel, 5);
        // A 50 ms pause leaves room for about 25 more fires at the 2 ms rate, yet the count must
        // stay unchanged.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(probe.fires.load(), atCancel);      // nothing after the cancel handler
        ZelDispatchTimer_cancel(t, nullptr, nullptr); // twice is harmless
        EXPECT_FALSE(probe.overlapped);
        ZelDispatchTimer_release(t);
    }
    ZelDispatchQueue_release(queues[0]);
}

TEST(ZelDispatchTest, OneShotSuspendedAndReleasedTimers) {
    ZelDispatchQueue q = ZelDispatchQueue_createSerial("oneshot", ZelDispatchQueueAttribute_Default);

    // One-shot: fires once.
    TimerProbe once;
    once.queue = q;
    once.stopAt = 1;
    ZelDispatchTimer t1 = ZelDispatchTimer_create(q, &once, TimerProbe::fire);
    // A repeat of 0 makes this timer fire once.
    ZelDispatchTimer_setTimer(t1, 0.001, 0);
    ZelDispatchTimer_resume(t1);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(once.reached, patience));

    // Never resumed: never fires; after resume it does.
    TimerProbe held;
    held.queue = q;
    held.stopAt = 1;
    ZelDispatchTimer t2 = ZelDispatchTimer_create(q, &held, TimerProbe::fire);
    ZelDispatchTimer_setTimer(t2, 0.001, 0);
    // A timer that was never resumed stays silent for 50 ms.
    EXPECT_FALSE(ZelDispatchSemaphore_wait(held.reached, 0.05));
    EXPECT_EQ(held.fires.load(), 0);
    // The suspend adds to the initial suspension, so it takes two resumes before the timer can
    // fire.
    ZelDispatchTimer_suspend(t2);
    ZelDispatchTimer_resume(t2);
    EXPECT_EQ(held.fires.load(), 0); // still suspended once
    ZelDispatchTimer_resume(t2);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(held.reached, patience));

    // Released while armed: it stops instead of firing forever.
    TimerProbe dropped;
    dropped.queue = q;
    dropped.stopAt = 2;
    ZelDispatchTimer t3 = ZelDispatchTimer_create(q, &dropped, TimerProbe::fire);
    ZelDispatchTimer_setTimer(t3, 0.001, 0.001);
    ZelDispatchTimer_resume(t3);
    ASSERT_TRUE(ZelDispatchSemaphore_wait(dropped.reached, patience));
    ZelDispatchTimer_release(t3);
    ZelDispatch_sync(q, [] {}); // a handler queued before the release has run now
    // Snapshot taken after the flush; the 50 ms pause and the second flush must not add any fire.
    int afterRelease = dropped.fires.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ZelDispatch_sync(q, [] {});
    EXPECT_EQ(dropped.fires.load(), afterRelease);

    // An extra wait and flush confirm that neither one-shot timer fired a second time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ZelDispatch_sync(q, [] {});
    EXPECT_EQ(once.fires.load(), 1);
    EXPECT_EQ(held.fires.load(), 1);

    // Delayed work runs, in deadline order.
    std::vector<int> order;
    ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
    // The 30 ms item is submitted first and the 1 ms item second, so the expected order 1, 2 shows
    // ordering by deadline rather than by submission.
    ZelDispatch_after(0.03, q, [&] {
        order.push_back(2);
        ZelDispatchSemaphore_signal(done);
    });
    ZelDispatch_after(0.001, q, [&] { order.push_back(1); });
    ASSERT_TRUE(ZelDispatchSemaphore_wait(done, patience));
    // done is signalled from inside the later item; this sync makes sure that item has returned
    // before order is read.
    ZelDispatch_sync(q, [] {});
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    ZelDispatchSemaphore_release(done);
    ZelDispatchTimer_release(t1);
    ZelDispatchTimer_release(t2);
    ZelDispatchQueue_release(q);
}

TEST(ZelDispatchTest, NullArgumentsAreReportedAndIgnored) {
    testing::internal::CaptureStderr();
    // Each call passes a null queue or function, or releases a null queue. Each is expected to log
    // an error naming its function and otherwise do nothing.
    ZelDispatch_async_f(nullptr, nullptr, [](void *) {});
    ZelDispatch_sync_f(ZelDispatch_getGlobalQueue(), nullptr, nullptr);
    EXPECT_EQ(ZelDispatchTimer_create(nullptr, nullptr, [](void *) {}), nullptr);
    ZelDispatchQueue_release(nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ZelDispatch_async_f() Error: queue is NULL"), std::string::npos) << log;
    EXPECT_NE(log.find("ZelDispatch_sync_f() Error: function is NULL"), std::string::npos) << log;
    EXPECT_NE(log.find("ZelDispatchTimer_create() Error:"), std::string::npos) << log;
    EXPECT_NE(log.find("ZelDispatchQueue_release() Error:"), std::string::npos) << log;
    // The global queue ignores reference counting.
    ZelDispatchQueue_release(ZelDispatch_getGlobalQueue());
    // Two releases with no retain would end a counted object; the sync that follows proves the
    // global queue still works.
    ZelDispatchQueue_release(ZelDispatch_getGlobalQueue());
    bool ran = false;
    ZelDispatch_sync(ZelDispatch_getGlobalQueue(), [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ZelDispatchTest, ReleasedQueuesRunTheirPendingWorkAndLeaveNoThread) {
    const int queueCount = 40;
    std::atomic<int> ran{0};
    ZelDispatchGroup g = ZelDispatchGroup_create();
    for (int i = 0; i < queueCount; ++i) {
        // Every queue shares one label so that leftover threads can be counted by name.
        ZelDispatchQueue q = ZelDispatchQueue_createSerial("zel.leak.test", ZelDispatchQueueAttribute_Default);
        for (int j = 0; j < 10; ++j)
            ZelDispatchGroup_async(g, q, [&] { ++ran; });
        ZelDispatchQueue_release(q); // pending work still runs
    }
    // Each queue was released with ten items pending, and all 400 items must still run.
    EXPECT_TRUE(ZelDispatchGroup_wait(g, patience));
    EXPECT_EQ(ran.load(), queueCount * 10);
    ZelDispatchGroup_release(g);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Threads may take a moment to exit after their last item, so this polls for up to 30 s. A -1
    // from countThreadsNamed also ends the loop and then fails the check.
    while (countThreadsNamed("zel.leak.test") > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(countThreadsNamed("zel.leak.test"), 0);
}

// Writes a byte once its thread has ended, a while after: a thread's teardown that takes time.
int slowTeardownFd = -1;
// Thread-local whose destructor, only in threads that set used, sleeps 300 ms and then writes one
// byte to slowTeardownFd, so the byte appears only if that thread's teardown is allowed to finish.
struct SlowTeardown {
    bool used = false;
    ~SlowTeardown() {
        if (!used)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)!write(slowTeardownFd, "x", 1);
    }
};
// Each thread gets its own instance; the main thread never sets used, so its copy does nothing.
thread_local SlowTeardown slowTeardown;

// A thread's own teardown (its thread-local destructors) is still running when the process exits: the exit waits for
// it instead of tearing the process down under it. The process that exits is this test binary run again, alone, in
// the role the variable below gives it (a fork of a process with threads could inherit a held lock).
TEST(ZelDispatchTest, ProcessExitWaitsForThreadsStillEnding) {
    const char *const role = "ZEL_DISPATCH_EXIT_TEST_FD";
    // With the variable set, this process is the child. It runs one item on a fresh serial queue
    // so that the queue's thread carries a used SlowTeardown, then exits while that thread is
    // ending.
    if (const char *fd = getenv(role)) {
        slowTeardownFd = atoi(fd);
        ZelDispatchSemaphore ran = ZelDispatchSemaphore_create(0);
        ZelDispatchQueue q = ZelDispatchQueue_createSerial("zel.exit.test", ZelDispatchQueueAttribute_Default);
        ZelDispatch_async(q, [&] {
            slowTeardown.used = true;
            ZelDispatchSemaphore_signal(ran);
        });
        ZelDispatchQueue_release(q); // its thread ends once the item has run
        ZelDispatchSemaphore_wait(ran, patience);
        // The 50 ms pause lets the queue's thread reach its 300 ms teardown sleep before exit is
        // called.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exit(0);
    }
    int pipeEnds[2];
    // The write end of the pipe reaches the child through the spawn, and its number is passed in
    // the environment variable.
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::string variable = std::string(role) + "=" + std::to_string(pipeEnds[1]);
    char filter[] = "--gtest_filter=ZelDispatchTest.ProcessExitWaitsForThreadsStillEnding";
    char self[] = "/proc/self/exe";
    // The child reruns this binary filtered to this one test, with only the role variable in its
    // environment.
    char *argv[] = {self, filter, nullptr};
    char *envp[] = {variable.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, envp), 0);
    // The parent must drop its own write end; otherwise read would never see end-of-file when the
    // child exits without writing.
    close(pipeEnds[1]);
    char byte = 0;
    // Returns 1 if the teardown wrote its byte, or 0 at end-of-file if the child exited first and
    // so closed the last write end.
    ssize_t got = read(pipeEnds[0], &byte, 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must also have exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, 1) << "the process ended before its thread had finished ending";
}

TEST(ZelDispatchTest, StressManyQueuesFromManyThreads) {
    const int queueCount = 24, threadCount = 8, opsPerThread = 400;
    // Per-queue record: lastSeen holds, for each submitting thread, the last op index seen on this
    // queue, and count totals the items run.
    struct Lane {
        ZelDispatchQueue queue;
        std::vector<int> lastSeen = std::vector<int>(threadCount, -1); // on the queue only
        int count = 0;
        bool outOfOrder = false;
    };
    // Sized once and never resized, so the references to lanes captured by the closures stay
    // valid.
    std::vector<Lane> lanes(queueCount);
    for (int i = 0; i < queueCount; ++i)
        lanes[i].queue =
            ZelDispatchQueue_createSerial(("stress." + std::to_string(i)).c_str(), ZelDispatchQueueAttribute_Default);
    ZelDispatchGroup g = ZelDispatchGroup_create();
    std::atomic<int> globalRuns{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // Each thread starts from its own fixed seed, so every run picks the same lanes and
            // operations.
            unsigned seed = 12345u + t;
            for (int op = 0; op < opsPerThread; ++op) {
                seed = seed * 1103515245u + 12345u;
                Lane &lane = lanes[(seed >> 8) % queueCount];
                // Records op for thread t on the lane. A thread's own sync and async items to one
                // serial queue must arrive in increasing op order; otherwise outOfOrder is set.
                auto record = [&lane, t, op] {
                    if (lane.lastSeen[t] >= op)
                        lane.outOfOrder = true;
                    lane.lastSeen[t] = op;
                    ++lane.count;
                };
                // Picks one of four paths from the seed: sync, a hop through the global queue, or
                // async on the lane, which is chosen twice as often as each of the others.
                switch ((seed >> 20) % 4) {
                case 0:
                    ZelDispatch_sync(lane.queue, record);
                    break;
                case 1:
                    // The hop counts but skips the order check, since items on the global queue
                    // can reach the lane in any order.
                    ZelDispatchGroup_async(g, ZelDispatch_getGlobalQueue(), [&globalRuns, lanePointer = &lane] {
                        ++globalRuns;
                        ZelDispatch_sync(lanePointer->queue, [lanePointer] { ++lanePointer->count; });
                    });
                    break;
                default:
                    ZelDispatchGroup_async(g, lane.queue, record);
                    break;
                }
            }
        });
    for (auto &thread : threads)
        thread.join();
    // The threads are joined first, so every async has been added to the group before the wait.
    EXPECT_TRUE(ZelDispatchGroup_wait(g, patience));
    int total = 0;
    for (Lane &lane : lanes) {
        // Lane fields are written only on their queue; the empty sync makes them readable here.
        ZelDispatch_sync(lane.queue, [] {});
        EXPECT_FALSE(lane.outOfOrder) << ZelDispatchQueue_getLabel(lane.queue);
        total += lane.count;
        ZelDispatchQueue_release(lane.queue);
    }
    // Every op increments exactly one lane count, whichever path it takes, so the total must equal
    // 8 × 400 = 3200.
    EXPECT_EQ(total, threadCount * opsPerThread);
    // Confirms that the seeds actually exercised the global-queue path.
    EXPECT_GT(globalRuns.load(), 0);
    ZelDispatchGroup_release(g);
}
