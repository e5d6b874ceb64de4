// The program's window under a window manager (openbox), as a user meets it: started again and again, it opens at
// 1024 × 768 with the picture filling it; started paused and unpaused a second later, it does the same and animates;
// and with its aspect ratio locked, a size asked for is exactly the size it gets. Each start is short: the window
// reaches its size and shows a frame, the test looks, and the program is stopped.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"
#include "tests/support/ZelTestWindowManager.h"


#include <memory>

namespace {

using namespace ZelProgramDriver;
using zeltest::hasWindowManager;

const std::string program = ZEL_PROGRAM;
const std::string windowClass = "ZelComposition";

/// Software rendering is slow (slower still under the sanitizers): every wait is generous and polls.
const int startTimeoutMs = 60000;
const int shownTimeoutMs = 30000;

/// One start of the program with its control channel, up to its stop.
class Start {
public:
    /// Starts the program with `arguments` besides its control channel and waits for its window; false (with
    /// `why`) when none came.
    bool begin(XServer &server, const std::vector<std::string> &arguments, std::string &why) {
        std::set<Window> before = server.windowsOfClass(windowClass);
        std::string control = ipcAddress("control");
        std::vector<std::string> all{"--zel-control=" + control};
        all.insert(all.end(), arguments.begin(), arguments.end());
        static int count = 0;
        std::string base = ::testing::TempDir() + "ZelProgramWindowSizeTest." + std::to_string(getpid()) + "." +
                           std::to_string(count++);
        if (!process_.start(program, all, {}, base)) {
            why = process_.error();
            return false;
        }
        channels_ = std::make_unique<Channels>(control, "");
        window_ = server.waitForNewWindow(windowClass, before, process_, startTimeoutMs);
        if (!window_)
            why = "the window never appeared; the program's log:\n" + tail(process_.err());
        return window_ != 0;
    }

    /// A request over the control channel; whether its reply says ok.
    bool request(const std::string &text) { return Json(channels_->request(text)).boolean("ok"); }

    /// A port's value as text (form 1 JSON, form 0 summary), or "" when it couldn't be read.
    std::string portValue(const std::string &port, int form = 1) {
        Json json(channels_->request("{\"request\":\"getPortValue\",\"port\":\"" + port +
                                     "\",\"form\":" + std::to_string(form) + "}"));
        return json.boolean("ok") ? json.text("text") : "";
    }

    /// Stops the program over the control channel (killing it when that doesn't end it) and checks that it ended.
    void stop() {
        if (!process_.running())
            return;
        EXPECT_TRUE(request("{\"request\":\"stop\"}")) << "stop refused";
        if (!process_.waitForExit(startTimeoutMs)) {
            ADD_FAILURE() << "the program didn't end after a stop request";
            process_.kill(SIGKILL);
            process_.waitForExit(10000);
        }
    }

    Window window() const { return window_; }
    std::string log() const { return tail(process_.err()); }

    static std::string tail(const std::string &log, size_t bytes = 3000) {
        return log.size() <= bytes ? log : "..." + log.substr(log.size() - bytes);
    }

private:
    Process process_;
    std::unique_ptr<Channels> channels_;
    Window window_ = 0;
};

class ZelProgramWindowSizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<XServer>();
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // The window manager of the display, or openbox when it has none; it goes when the suite ends.
        if (!hasWindowManager(display)) {
            // It ends with the test program, also when that is killed, so that the tests after it on the same
            // display don't find a window manager there.
            windowManager = ZelTestChildProcess::spawnServer({"openbox", "--sm-disable"});
            pollUntil([&] { return hasWindowManager(display); }, 10000);
        }
        managed = hasWindowManager(display);
        XCloseDisplay(display);
    }

    static void TearDownTestSuite() {
        if (windowManager > 0) {
            kill(windowManager, SIGTERM);
            waitpid(windowManager, nullptr, 0);
            windowManager = -1;
        }
        server.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(server && server->open()) << "no X server: DISPLAY must name one (tools/test.sh starts Xvfb)";
        ASSERT_TRUE(managed) << "no window manager: openbox couldn't be started";
    }

    /// Whether the window is `width` × `height`, the program reads that size from it, the picture made for it has
    /// that size, and a picture shows on the screen; with `fills`, content up to every edge (no black bars: the
    /// picture is 4:3, and fitted into a window of another ratio it leaves bars). Polls until all hold at once; `why`
    /// tells what was seen last when they don't.
    static bool shownAt(Start &start, int width, int height, std::string &why, bool fills = true) {
        const std::string size = std::to_string(width) + "×" + std::to_string(height) + " pixels";
        return pollUntil(
            [&] {
                int w = 0, h = 0;
                if (!server->geometry(start.window(), w, h) || w != width || h != height) {
                    why = "the window is " + std::to_string(w) + "x" + std::to_string(h);
                    return false;
                }
                std::string readWidth = start.portValue("GetWindowDimensions_Driver:width");
                std::string readHeight = start.portValue("GetWindowDimensions_Driver:height");
                if (std::atof(readWidth.c_str()) != width || std::atof(readHeight.c_str()) != height) {
                    why = "the window's dimensions read " + readWidth + "x" + readHeight;
                    return false;
                }
                std::string resized = start.portValue("ResizeImage:resizedImage", 0);
                if (resized.rfind("<div>" + size, 0) != 0) {
                    why = "the picture made for the window is: " + resized;
                    return false;
                }
                Picture picture = server->capture(start.window());
                if (picture.width != width || picture.height != height) {
                    why = "the window couldn't be read back";
                    return false;
                }
                if (picture.spread(width / 4, height / 4, width * 3 / 4, height * 3 / 4) < 2) {
                    why = "the window shows no picture";
                    return false;
                }
                if (!fills)
                    return true;
                // A bar of the window's background is black and even; the picture is neither anywhere.
                const int band = 8;
                const struct {
                    const char *edge;
                    int x0, y0, x1, y1;
                } edges[] = {{"top", 0, 0, width, band},
                             {"bottom", 0, height - band, width, height},
                             {"left", 0, 0, band, height},
                             {"right", width - band, 0, width, height}};
                for (const auto &e : edges) {
                    double mean[3];
                    picture.mean(mean, e.x0, e.y0, e.x1, e.y1);
                    double spread = picture.spread(e.x0, e.y0, e.x1, e.y1);
                    if (mean[0] + mean[1] + mean[2] < 6 && spread < 2) {
                        why = std::string("the picture leaves a black bar at the ") + e.edge + " edge";
                        return false;
                    }
                }
                return true;
            },
            shownTimeoutMs, 100);
    }

    static std::unique_ptr<XServer> server;
    static pid_t windowManager;
    static bool managed;
};

std::unique_ptr<XServer> ZelProgramWindowSizeTest::server;
pid_t ZelProgramWindowSizeTest::windowManager = -1;
bool ZelProgramWindowSizeTest::managed = false;

TEST_F(ZelProgramWindowSizeTest, EveryStartOpensAtItsSizeWithThePictureFillingIt) {
    // The window's size and the first frames race at every start; a wrong order showed only now and then.
    for (int i = 0; i < 20; ++i) {
        Start start;
        std::string why;
        ASSERT_TRUE(start.begin(*server, {}, why)) << "start " << i << ": " << why;
        EXPECT_TRUE(shownAt(start, 1024, 768, why)) << "start " << i << ": " << why << "\n" << start.log();
        start.stop();
        if (HasFailure())
            break;
    }
}

TEST_F(ZelProgramWindowSizeTest, StartedPausedItOpensAtItsSizeOnceUnpausedAndAnimates) {
    Start start;
    std::string why;
    ASSERT_TRUE(start.begin(*server, {"--zel-pause"}, why)) << why;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(start.request("{\"request\":\"unpause\"}"));
    EXPECT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();

    Picture first = server->capture(start.window());
    Picture later;
    EXPECT_TRUE(pollUntil(
        [&] {
            later = server->capture(start.window());
            return later.width == 1024 && later.height == 768 && later.difference(first) > 1.0;
        },
        shownTimeoutMs, 200))
        << "the picture doesn't move: mean difference " << later.difference(first);
    start.stop();
}

TEST_F(ZelProgramWindowSizeTest, WithTheAspectRatioLockedASizePropertyGivesExactlyThatSize) {
    Start start;
    std::string why;
    ASSERT_TRUE(start.begin(*server, {}, why)) << why;
    ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();

    // The start event's description again, now with an aspect ratio of 2:1 first and then a size of another ratio.
    ASSERT_TRUE(start.request("{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:windowDescription\","
                              "\"value\":[{\"aspectRatio\":2}]}"));
    ASSERT_TRUE(
        start.request("{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:width\",\"value\":800}"));
    ASSERT_TRUE(
        start.request("{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:height\",\"value\":600}"));
    ASSERT_TRUE(start.request("{\"request\":\"fireTriggerPort\",\"port\":\"FireOnStart_Driver:started\"}"));
    EXPECT_TRUE(shownAt(start, 800, 600, why)) << why << "\n" << start.log();

    // The user's resizes still keep the ratio: the width changed, the height follows.
    ASSERT_EQ(runCommand({"xdotool", "windowsize", std::to_string(start.window()), "1000", "600"}), 0)
        << "xdotool couldn't resize the window";
    EXPECT_TRUE(shownAt(start, 1000, 500, why, false)) << why << "\n" << start.log();
    start.stop();
}

} // namespace
