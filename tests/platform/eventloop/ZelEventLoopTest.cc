/*
 * Exercises the main-thread event loop through its C entry points: passes with nothing to do,
 * main-queue blocks sent with ZelDispatch_sync from worker threads, refusal when called off the
 * main thread, file-descriptor sources with an optional pending check, and SIGTERM/SIGINT turned
 * into a stop request. The tests rely on the fixture's pumpUntil to keep serving the loop until a
 * condition holds, and expect it to report success. ZelTestLog captures logged text so each
 * refusal can be checked by its message. Stop handlers are matched by their context pointer, so
 * each test clears the one it set before its probe leaves scope.
 */
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelEventLoop_internal.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Empty fixture: every test body runs under ZelTestMainThread, on the thread the loop accepts as
// main, which the off-main-thread test depends on.
class ZelEventLoopTest : public ZelTestMainThread {};

TEST_F(ZelEventLoopTest, ReturnsWithNothingToDo) {
    // Three passes with 0 as the argument and no sources or queued work must return; the test can
    // only fail by hanging or crashing.
    for (int i = 0; i < 3; ++i)
        ZelEventLoop_processEvent(0);
    SUCCEED();
}

TEST_F(ZelEventLoopTest, RunsMainQueueWorkSentFromOtherThreads) {
    std::atomic<int> ranOnMain{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    // Each of the four workers blocks in ZelDispatch_sync until the main thread has run its block,
    // so the threads are joined only after pumping sees all four finish; joining first would leave
    // nobody serving the main queue.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // sync: the thread waits until the main thread has served its block.
            ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
                if (ZelDispatch_isMainThread())
                    ++ranOnMain;
            });
            ++finished;
        });
    EXPECT_TRUE(pumpUntil([&] { return finished == 4; }));
    for (auto &thread : threads)
        thread.join();
    // All four blocks must have run on the main thread, not merely finished.
    EXPECT_EQ(ranOnMain, 4);
}

TEST_F(ZelEventLoopTest, OffTheMainThreadItRefusesWithAnError) {
    ZelTestLog log;
    // The loop is entered from a new thread that is joined at once; the expected result is a
    // logged refusal, not a wait or a crash.
    std::thread([] { ZelEventLoop_processEvent(0); }).join();
    EXPECT_TRUE(log.contains("Error: The event loop can only be served on the main thread."));
}

// Shared between the test and both source callbacks through the context pointer: fd is drained by
// the handler, calls counts handler runs, and pending is what the second callback reports.
struct SourceProbe {
    int fd;
    std::atomic<int> calls{0};
    std::atomic<bool> pending{false};
};

TEST_F(ZelEventLoopTest, ServesARegisteredSourceWhenItsFdIsReadableOrPending) {
    int fds[2];
    // O_NONBLOCK lets the handler read until read returns -1 once the pipe is empty, instead of
    // blocking the main thread.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    SourceProbe probe;
    probe.fd = fds[0];
    int id = ZelEventLoop_addSource(
        fds[0],
        [](void *context) {
            auto *p = static_cast<SourceProbe *>(context);
            char buffer[16];
            // Drains everything buffered, so one byte gives one call rather than keeping the fd
            // readable.
            while (read(p->fd, buffer, sizeof buffer) > 0) {
            }
            // Cleared here so the pending callback stops asking for service after this run.
            p->pending = false;
            ++p->calls;
        },
        [](void *context) { return static_cast<SourceProbe *>(context)->pending.load(); }, &probe);
    // A positive id means the source is registered; a refusal returns 0, as the next test checks.
    ASSERT_GT(id, 0);

    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_TRUE(pumpUntil([&] { return probe.calls == 1; }));

    // Pending without a readable fd (events already buffered by a client library).
    probe.pending = true;
    // The pipe was drained by the first call, so only the pending callback can bring this second
    // call.
    EXPECT_TRUE(pumpUntil([&] { return probe.calls == 2; }));

    // Removed: no more calls, even with data waiting.
    ZelEventLoop_removeSource(id);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    // Three passes with a byte waiting must leave the count at 2, proving removal took effect at
    // once.
    for (int i = 0; i < 3; ++i)
        ZelEventLoop_processEvent(0);
    EXPECT_EQ(probe.calls, 2);

    close(fds[0]);
    close(fds[1]);
}

TEST_F(ZelEventLoopTest, RefusesBadSourcesAndDropsClosedOnes) {
    ZelTestLog log;
    // An fd of -1 with a handler, and fd 0 with no handler, are both refused with id 0 and the
    // same logged error.
    EXPECT_EQ(ZelEventLoop_addSource(
                  -1, [](void *) {}, nullptr, nullptr),
              0);
    EXPECT_EQ(ZelEventLoop_addSource(0, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(log.contains("Error: An event source needs a file descriptor and a handler"));

    // Both pipe ends are closed before registering, so the source names an fd that is no longer
    // open; registration itself still succeeds.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    std::atomic<int> calls{0};
    int id = ZelEventLoop_addSource(
        fds[0], [](void *c) { ++*static_cast<std::atomic<int> *>(c); }, nullptr, &calls);
    ASSERT_GT(id, 0);
    // Over two passes the handler is never called, and the loop logs that the fd is not open and
    // removes the source.
    ZelEventLoop_processEvent(0);
    ZelEventLoop_processEvent(0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("is not open; it is removed."));
}

TEST_F(ZelEventLoopTest, ASignalOnlyWakesTheLoopWhichThenAsksForTheStop) {
    struct Probe {
        std::atomic<int> signalNumber{0};
        std::atomic<int> calls{0};
    };
    // raise runs the installed handler on this thread before it returns, so the checks right after
    // it see only what the handler itself did.
    ZelEventLoop_installSignalHandlers();
    // A fresh probe and stop handler per signal, cleared at the end of each round so the handler
    // never outlives its stack probe.
    for (int signalNumber : {SIGTERM, SIGINT}) {
        Probe probe;
        ZelEventLoop_setStopHandler(
            [](int s, void *context) {
                auto *p = static_cast<Probe *>(context);
                p->signalNumber = s;
                ++p->calls;
            },
            &probe);
        ASSERT_EQ(raise(signalNumber), 0);
        // The handler itself did nothing but write into the pipe: the stop is asked for by the loop.
        EXPECT_EQ(probe.calls, 0);
        // The received signal number is already recorded before the loop has run at all.
        EXPECT_EQ(ZelEventLoop_getReceivedSignal(), signalNumber);
        // Pumping is what calls the stop handler, exactly once, with the raised signal.
        EXPECT_TRUE(pumpUntil([&] { return probe.calls == 1; }));
        EXPECT_EQ(probe.signalNumber, signalNumber);
        ZelEventLoop_clearStopHandler(&probe);
    }
}

TEST_F(ZelEventLoopTest, ClearingAnotherOwnersStopHandlerLeavesItInPlace) {
    std::atomic<int> calls{0};
    int other = 0;
    ZelEventLoop_installSignalHandlers();
    ZelEventLoop_setStopHandler([](int, void *c) { ++*static_cast<std::atomic<int> *>(c); }, &calls);
    // Clearing with a context other than the registered one must be ignored, so SIGTERM still
    // reaches the handler set with &calls.
    ZelEventLoop_clearStopHandler(&other);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(pumpUntil([&] { return calls == 1; }));
    // Cleared with its own context before calls goes out of scope.
    ZelEventLoop_clearStopHandler(&calls);
}

TEST_F(ZelEventLoopTest, WakeAndAttributes) {
    // A wake followed by one pass must simply return.
    ZelEventLoop_wake();
    ZelEventLoop_processEvent(0);
    // The interactive attribute is passed through unchanged as
    // ZelDispatchQueueAttribute_Interactive.
    EXPECT_EQ(ZelEventLoop_getDispatchInteractiveAttribute(), ZelDispatchQueueAttribute_Interactive);
    // Nothing to do on this platform: they only say so.
    ZelEventLoop_installSleepHandlers();
    ZelEventLoop_disableAppNap();
}

} // namespace
