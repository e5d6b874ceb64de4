// A private X server (Xvfb, 1280 × 1024) for one test program, and optionally a window manager (openbox) on it,
// started before the first test and stopped after the last. Full-screen windows cover the whole screen and the
// tests type keys: on the shared server of a parallel test run they would hide other programs' windows and take
// their keys. Also the harness that serves the main thread while workers call the window interface.
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#pragma once

#include <gtest/gtest.h>

#include "library/ZelGraphicsWindow.h"
#include "library/ZelWindow.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/surface/ZelSurface.h"
#include "platform/x11/ZelX11.h"
#include "tests/support/ZelTestChildProcess.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"
#include "tests/support/ZelTestWindow.h"
#include "tests/support/ZelTestWindowManager.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeltest {

inline void stop(pid_t &pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

class PrivateXServer : public ::testing::Environment {
public:
    explicit PrivateXServer(bool withWindowManager) : withWindowManager_(withWindowManager) {}

    void SetUp() override {
        std::string display;
        xvfb_ = ZelTestChildProcess::spawnXvfb("1280x1024x24", &display);
        if (xvfb_ <= 0)
            return;
        setenv("DISPLAY", display.c_str(), 1);
        if (withWindowManager_) {
            Display *probe = XOpenDisplay(nullptr);
            if (!probe)
                return;
            windowManager_ = ZelTestChildProcess::spawnServer({"openbox", "--sm-disable"});
            // Ready once it shows windows, not once it names itself (a busy machine starts it slowly).
            ready_ = windowManager_ > 0 && windowManagerServes(probe, 60000);
            XCloseDisplay(probe);
            return;
        }
        ready_ = true;
    }

    // The servers stay up until the program ends (they die with it): the program's X connection is served until
    // then, and losing it would end the program.

    bool ready() const { return ready_; }

private:
    bool withWindowManager_;
    bool ready_ = false;
    pid_t xvfb_ = -1, windowManager_ = -1;
};

/// Serves the main thread until `done` holds or `seconds` pass; returns whether it held.
inline bool pumpUntil(const std::function<bool()> &done, double seconds = 20) {
    return ZelTestMainThread::pumpUntil(done, seconds);
}

/// Serves the main thread for `seconds`.
inline void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

/// Runs `work` on a worker thread (where node code runs) while the main thread serves the event loop.
inline void onWorker(const std::function<void()> &work) { ZelTestMainThread::onWorker(work, 120); }

/// What a window's callbacks draw: frames of one colour at the size that the resize callback gave.
struct Scene {
    std::atomic<float> red{0}, green{0}, blue{0};
    std::atomic<unsigned> width{0}, height{0};
    std::atomic<int> draws{0};
};

inline void sceneInit(void *, float) {}
inline void sceneBacking(void *, float) {}
inline void sceneResize(void *userData, unsigned int width, unsigned int height) {
    auto *scene = static_cast<Scene *>(userData);
    scene->width = width;
    scene->height = height;
}

inline ZelIoSurface sceneDraw(void *userData) {
    auto *scene = static_cast<Scene *>(userData);
    ++scene->draws;
    unsigned width = scene->width, height = scene->height;
    if (!width || !height)
        return nullptr;
    return ZelTestWindow::filledSurface(width, height, scene->red, scene->green, scene->blue);
}

/// Log lines, captured while a test watches.
using LogCapture = ZelTestLog;

using ZelTestWindow::ignoreXErrors;

/// A graphics window made and closed from workers, with the test's own X connection to look at it.
class GraphicsWindowTest : public ::testing::Test {
public:
    static inline PrivateXServer *server = nullptr;

protected:
    void SetUp() override {
        ZelDispatch_setMainThread();
        if (!server || !server->ready())
            GTEST_SKIP() << "the private X server (Xvfb, and openbox when asked for) could not be started";
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        XSetErrorHandler(ignoreXErrors);
    }

    void TearDown() override {
        if (x)
            XCloseDisplay(x);
        x = nullptr;
    }

    ZelGraphicsWindow *makeWindow(Scene &scene) {
        ZelWindowOpenGl window = nullptr;
        onWorker([&] { window = ZelWindowOpenGl_make(sceneInit, sceneBacking, sceneResize, sceneDraw, &scene); });
        if (window)
            ZelRetain(window);
        auto *w = static_cast<ZelGraphicsWindow *>(window);
        if (w) {
            EXPECT_TRUE(pumpUntil([&] { return isViewable(w->xWindow()) && w->alpha() >= 1; }));
        }
        return w;
    }

    void closeWindow(ZelGraphicsWindow *window) {
        std::atomic<int> completions{0};
        onWorker([&] { ZelWindowOpenGl_close(window, [&] { ++completions; }); });
        EXPECT_TRUE(pumpUntil([&] { return completions.load() == 1; }));
        ZelRelease(window);
    }

    bool isViewable(unsigned long window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
    }

    /// The window's content area as the X server has it, in root coordinates.
    ZelRect geometry(unsigned long window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, window, &attributes))
            return {};
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(attributes.width),
                static_cast<double>(attributes.height)};
    }

    /// Handles every event that the server had sent before now.
    void settle() {
        ZelX11_flush();
        XSync(ZelX11_getDisplay(), False);
        pumpFor(0.2);
    }

    /// Makes the window the main one with no window holding the input focus: xdotool then sends its keys to the
    /// window it names alone (with the focus somewhere, it would type into whatever window had it).
    void makeMainWithoutFocus(ZelGraphicsWindow *window) {
        XSetInputFocus(ZelX11_getDisplay(), None, RevertToNone, CurrentTime);
        settle();
        window->becomeMainWindow();
    }

    /// Types `keys` (xdotool's key names) into the window, from a worker.
    void typeKeys(ZelGraphicsWindow *window, const std::string &keys) {
        std::string command = "xdotool key --window " + std::to_string(window->xWindow()) + " " + keys;
        onWorker([&] { EXPECT_EQ(std::system(command.c_str()), 0) << command; });
        settle();
    }

    Display *x = nullptr;
};

/// Installs the private server for the test program; `withWindowManager` adds openbox.
inline PrivateXServer *installPrivateXServer(bool withWindowManager) {
    auto *server = new PrivateXServer(withWindowManager);
    ::testing::AddGlobalTestEnvironment(server);
    GraphicsWindowTest::server = server;
    return server;
}

} // namespace zeltest
