// The test's own thread as the program's main thread: it serves the event loop while worker threads run what node
// code runs, so that calls which wait for the main thread can be tested without a program around them.
//
// Threads: construct the fixture and call pumpUntil and onWorker on the test's thread (the main thread) only.
#pragma once

#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelEventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

class ZelTestMainThread : public ::testing::Test {
public:
    /// Serves the event loop until `done` holds or `seconds` pass; returns whether it held. A broken loop thus fails
    /// the test instead of hanging it.
    template <typename Done> static bool pumpUntil(Done done, double seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ZelEventLoop_processEvent(0);
        }
        return true;
    }

    /// Runs `work` on a worker thread while this thread serves the event loop, until the worker has finished.
    /// Fails the test when it has not finished within `seconds` (then still waits for it: `work` uses the caller's
    /// frame).
    template <typename Work> static void onWorker(Work work, double seconds = 60) {
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            work();
            finished = true;
            ZelEventLoop_wake(); // the loop need not sit out its wait before it sees the end
        });
        bool ok = pumpUntil([&] { return finished.load(); }, seconds);
        worker.join();
        ASSERT_TRUE(ok) << "the worker did not finish";
    }

protected:
    void SetUp() override { ZelDispatch_setMainThread(); }
};
