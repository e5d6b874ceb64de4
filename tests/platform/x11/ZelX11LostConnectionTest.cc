// The X11 layer when the X server goes away: with the shared display open on an Xvfb of the test's own, the server
// is killed. The loss must be logged once and handed to the event loop, which asks its stop handler to stop (with no
// signal), and calls on the dead display, from any thread, must return instead of ending the process. A test program
// of its own: the display is opened once per process, and this one dies.
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#include <gtest/gtest.h>

#include "platform/heap/ZelEventLoop_internal.h"
#include "platform/x11/ZelX11.h"
#include "tests/support/ZelTestChildProcess.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Stops {
    std::atomic<int> count{0};
    std::atomic<int> signalNumber{-1};
};

void recordStop(int signalNumber, void *context) {
    auto *stops = static_cast<Stops *>(context);
    stops->signalNumber = signalNumber;
    ++stops->count;
}

struct X11LostConnectionTest : ZelTestMainThread {};

TEST_F(X11LostConnectionTest, TheLossIsLoggedOnceAndStopsTheProgramFromTheEventLoop) {
    std::string displayName;
    pid_t xvfb = ZelTestChildProcess::spawnXvfb("640x480x24", &displayName);
    ASSERT_GT(xvfb, 0) << "Xvfb didn't start";
    setenv("DISPLAY", displayName.c_str(), 1);

    ZelTestLog log;
    Stops stops;
    ZelEventLoop_setStopHandler(recordStop, &stops);
    Display *display = ZelX11_getDisplay();
    ASSERT_NE(display, nullptr);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    EXPECT_FALSE(ZelX11_isConnectionLost());
    // A drawing thread inside a call that never returns on a dead connection (Mesa's swap), from before the loss.
    ZelX11_beginCallThatHangsWhenLost();
    EXPECT_FALSE(ZelEventLoop_waitForStuckFailure(0.2)) << "stuck before anything was lost";

    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    // The event loop serves the connection: it finds the loss there.
    ASSERT_TRUE(pumpUntil([&] { return stops.count.load() > 0; })) << "the loss never reached the stop handler";
    EXPECT_EQ(stops.signalNumber.load(), 0);
    EXPECT_TRUE(ZelX11_isConnectionLost());
    // Still inside that call a second after the loss: the program can't wait for the thread.
    EXPECT_TRUE(ZelEventLoop_waitForStuckFailure(10)) << "a call stuck on the lost connection wasn't noticed";
    ZelX11_endCallThatHangsWhenLost();

    // Calls on the dead display, on this thread and another, return without ending the process.
    std::thread([&] {
        XMapWindow(display, window);
        XSync(display, False);
        ZelX11_flush();
    }).join();
    XUnmapWindow(display, window);
    XSync(display, False);
    pumpUntil([] { return false; }, 0.2);

    ZelEventLoop_clearStopHandler(&stops);
    log.stop();
    EXPECT_EQ(stops.count.load(), 1);
    EXPECT_EQ(log.count("Error: Lost the connection to the X server"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
