// The program's window under a window manager (openbox), as a user meets it: started again and again, it opens at
// 1024 × 768 with the picture filling it; started paused and unpaused a second later, it does the same and animates;
// with its aspect ratio locked, a size asked for is exactly the size it gets, and the user's resizes end inside what
// the user asked for, kept to the ratio and to the screen; its whole frame, title bar included, is on screen wherever
// it is put; and Ctrl+Q quits it. Each start is short: the window reaches its size and shows a frame, the test
// looks, and the program is stopped.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"
#include "tests/support/ZelTestWindowManager.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <iterator>
#include <memory>

namespace {

using namespace ZelProgramDriver;
using zeltest::hasWindowManager;
using zeltest::windowManagerServes;

/// Software rendering is slow (slower still under the sanitizers): every wait is generous and polls.
const int startTimeoutMs = 60000;
const int shownTimeoutMs = 30000;

/// One start of the program with its control channel, up to its stop.
class Start {
public:
    /// Starts the program with `arguments` besides its control channel, waits for its window and keeps the picture
    /// in view (see below); false (with `why`) when either fails.
    bool begin(XServer &server, const std::vector<std::string> &arguments, std::string &why) {
        std::set<Window> before = server.windowsOfClass(windowClass);
        std::string control = ipcAddress("control");
        controlSocket_ = control.substr(std::string("ipc://").size());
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
        if (!window_) {
            why = "the window never appeared; the program's log:\n" + tail(process_.err());
            return false;
        }
        // The composition's oval sweeps far past the picture's sides and back, and while it is away the middle of
        // the picture is black too, on a busy machine for longer than a look waits. A sweep that stays near the
        // middle keeps a picture there to see; the window's sizes and frames are the same.
        if (!request("{\"request\":\"setPortValue\",\"port\":\"Wave:amplitude\",\"value\":1}")) {
            why = "the oval's sweep couldn't be narrowed";
            return false;
        }
        return true;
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
    Process &process() { return process_; }
    /// The file of the control channel's socket.
    const std::string &controlSocket() const { return controlSocket_; }

private:
    Process process_;
    std::unique_ptr<Channels> channels_;
    Window window_ = 0;
    std::string controlSocket_;
};

/// A rectangle on the root window: x and y of its top-left corner, width and height.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

std::ostream &operator<<(std::ostream &out, const Box &b) {
    return out << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

class ZelProgramWindowSizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<XServer>();
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return;
        x = display;
        // The window manager of the display, or openbox when it has none; it goes when the suite ends.
        if (!hasWindowManager(display)) {
            // It ends with the test program, also when that is killed, so that the tests after it on the same
            // display don't find a window manager there.
            windowManager = ZelTestChildProcess::spawnServer({"openbox", "--sm-disable"});
        }
        // Once it shows windows: the program's first window must not come while it is still starting.
        managed = windowManagerServes(display, startTimeoutMs);
    }

    static void TearDownTestSuite() {
        if (x)
            XCloseDisplay(x);
        x = nullptr;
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
    /// picture is 4:3, and fitted into a window of another ratio it leaves bars). Polls until all hold; `why` tells
    /// what was seen last when they don't.
    static bool shownAt(Start &start, int width, int height, std::string &why, bool fills = true) {
        const std::string size = std::to_string(width) + "×" + std::to_string(height) + " pixels";
        // The picture itself is black in wide parts now and then (its ovals don't reach every edge at every
        // moment), a bar always: each edge must show content in some look at the window at the right size, not
        // all four in the same look.
        bool contentAt[4] = {false, false, false, false};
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
                bool everyEdge = true;
                for (size_t i = 0; i < std::size(edges); ++i) {
                    const auto &e = edges[i];
                    double mean[3];
                    picture.mean(mean, e.x0, e.y0, e.x1, e.y1);
                    double spread = picture.spread(e.x0, e.y0, e.x1, e.y1);
                    contentAt[i] = contentAt[i] || !(mean[0] + mean[1] + mean[2] < 6 && spread < 2);
                    if (!contentAt[i]) {
                        why = std::string("the picture leaves a black bar at the ") + e.edge + " edge";
                        everyEdge = false;
                    }
                }
                return everyEdge;
            },
            shownTimeoutMs, 100);
    }

    /// Up to four CARDINALs of a window property (empty when it is missing).
    static std::vector<long> cardinals(Window window, const char *name) {
        return zeltest::propertyValues(x, window, name, XA_CARDINAL, 4);
    }

    /// The window's content area on the root window.
    static Box content(Window window) {
        XSync(x, False);
        Window root = 0, child = 0;
        int gx = 0, gy = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(x, window, &root, &gx, &gy, &width, &height, &border, &depth))
            return {};
        XTranslateCoordinates(x, window, root, 0, 0, &gx, &gy, &child);
        return {gx, gy, static_cast<int>(width), static_cast<int>(height)};
    }

    /// The window manager's frame around the window (the root's child that holds it), border included.
    static Box frame(Window window) {
        XSync(x, False);
        Window top = window;
        for (int depth = 0; depth < 8; ++depth) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, top, &root, &parent, &children, &count))
                return {};
            if (children)
                XFree(children);
            if (parent == root)
                break;
            top = parent;
        }
        Window root = 0;
        int fx = 0, fy = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(x, top, &root, &fx, &fy, &width, &height, &border, &depth))
            return {};
        return {fx, fy, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
    }

    /// The screen's work area (the whole screen when the window manager names none).
    static Box workArea() {
        std::vector<long> area = cardinals(DefaultRootWindow(x), "_NET_WORKAREA");
        if (area.size() == 4 && area[2] > 0 && area[3] > 0)
            return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                    static_cast<int>(area[3])};
        return {0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
    }

    static bool inside(const Box &inner, const Box &outer) {
        return inner.width > 0 && inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
    }

    /// Resizes the window as a user's resize reaches it: a request on another client's connection, which the window
    /// manager carries out.
    static void resizeAsAUser(Window window, int width, int height) {
        XResizeWindow(x, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(x);
    }

    /// The window's size once it has stayed the same for a while (a window that corrects its own corrections never
    /// settles); {0, 0} when it didn't settle within the wait.
    static Box settledSize(Window window) {
        Box last = content(window);
        int steady = 0;
        pollUntil(
            [&] {
                Box now = content(window);
                steady = now.width == last.width && now.height == last.height ? steady + 1 : 0;
                last = now;
                return steady >= 15;
            },
            shownTimeoutMs, 100);
        return steady >= 15 ? last : Box{};
    }

    static std::unique_ptr<XServer> server;
    static pid_t windowManager;
    static bool managed;
    static Display *x;
};

std::unique_ptr<XServer> ZelProgramWindowSizeTest::server;
pid_t ZelProgramWindowSizeTest::windowManager = -1;
bool ZelProgramWindowSizeTest::managed = false;
Display *ZelProgramWindowSizeTest::x = nullptr;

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

TEST_F(ZelProgramWindowSizeTest, UserResizesKeptToTheRatioEndInsideWhatWasAskedAndOnScreen) {
    // The ratio locked in both ways a composition locks it: by a property, or by the image's own ratio (a
    // composition started paused shows its image before any property has come).
    const struct {
        const char *how;
        bool paused;
        double ratio;
    } locks[] = {{"the image's ratio", true, 4.0 / 3.0}, {"aspect-ratio property", false, 2.0}};
    // A user asks for sizes of other ratios, then for more than the screen holds.
    const struct { int width, height; } asked[] = {{1111, 333}, {800, 600}, {1111, 333}, {8000, 8000}};
    for (const auto &lock : locks) {
        Start start;
        std::string why;
        ASSERT_TRUE(start.begin(
            *server, lock.paused ? std::vector<std::string>{"--zel-pause"} : std::vector<std::string>{}, why))
            << why;
        if (lock.paused) {
            ASSERT_TRUE(start.request("{\"request\":\"unpause\"}"));
            ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
        } else {
            ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
            ASSERT_TRUE(start.request("{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:"
                                      "windowDescription\",\"value\":[{\"aspectRatio\":2}]}"));
            ASSERT_TRUE(start.request(
                "{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:height\",\"value\":512}"));
            ASSERT_TRUE(start.request("{\"request\":\"fireTriggerPort\",\"port\":\"FireOnStart_Driver:started\"}"));
            ASSERT_TRUE(shownAt(start, 1024, 512, why, false)) << why << "\n" << start.log();
        }
        std::vector<long> extents = cardinals(start.window(), "_NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4u) << "openbox tells no frame extents";
        Box work = workArea();
        int largestWidth = work.width - static_cast<int>(extents[0] + extents[1]);
        int largestHeight = work.height - static_cast<int>(extents[2] + extents[3]);
        for (const auto &a : asked) {
            std::string what =
                std::string(lock.how) + ", asked " + std::to_string(a.width) + "x" + std::to_string(a.height);
            resizeAsAUser(start.window(), a.width, a.height);
            Box size = settledSize(start.window());
            ASSERT_GT(size.width, 0) << what << ": the window's size never settled";
            // Inside what was asked and what the screen holds, at the ratio (to a pixel), and as large as that
            // allows: one side reaches its limit.
            int limitWidth = std::min(a.width, largestWidth), limitHeight = std::min(a.height, largestHeight);
            EXPECT_LE(size.width, limitWidth) << what << ": " << size;
            EXPECT_LE(size.height, limitHeight) << what << ": " << size;
            EXPECT_NEAR(size.width, size.height * lock.ratio, 1.0) << what << ": " << size;
            EXPECT_TRUE(size.width == limitWidth || size.height == limitHeight) << what << ": " << size;
            EXPECT_TRUE(inside(frame(start.window()), work)) << what << ": the frame is " << frame(start.window());
            // The composition works at that size.
            EXPECT_TRUE(shownAt(start, size.width, size.height, why, false)) << what << ": " << why << "\n"
                                                                             << start.log();
            if (HasFailure())
                break;
        }
        start.stop();
        EXPECT_EQ(start.process().exitStatus(), 0) << lock.how << ": signal " << start.process().signal() << "\n"
                                                   << start.log();
        if (HasFailure())
            break;
    }
}

TEST_F(ZelProgramWindowSizeTest, ASizePropertyFreesTheWindowFromTheImagesRatio) {
    // Started paused, the window takes its image's ratio; the start event's size property, once it comes, decides
    // the size, and the user may then resize freely.
    Start start;
    std::string why;
    ASSERT_TRUE(start.begin(*server, {"--zel-pause"}, why)) << why;
    ASSERT_TRUE(start.request("{\"request\":\"unpause\"}"));
    ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
    ASSERT_TRUE(start.request("{\"request\":\"fireTriggerPort\",\"port\":\"FireOnStart_Driver:started\"}"));
    ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
    // The property reaches the window a little later (there is nothing to see of it but this): the user asks until
    // the window takes the size as it is, a size of its own each time (so that no size is just asked for again).
    Box size;
    int width = 1111;
    EXPECT_TRUE(pollUntil(
        [&] {
            resizeAsAUser(start.window(), --width, 333);
            size = settledSize(start.window());
            return size.width == width && size.height == 333;
        },
        shownTimeoutMs))
        << "asked for " << width << "x333, the window stays at " << size;
    start.stop();
}

TEST_F(ZelProgramWindowSizeTest, TheWholeFrameIsOnScreenAndTheContentKeepsItsSize) {
    Start start;
    std::string why;
    ASSERT_TRUE(start.begin(*server, {}, why)) << why;
    ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
    Box work = workArea();
    EXPECT_TRUE(pollUntil([&] { return inside(frame(start.window()), work); }, shownTimeoutMs))
        << "at start the frame is " << frame(start.window()) << ", the content " << content(start.window());

    // Positions of the content's top-left corner: on screen it goes there; off screen, or with the title bar above
    // the screen, the whole frame is kept on screen instead. The content's size stays what was asked either way.
    const struct {
        int left, top;
        bool exact;
    } positions[] = {{100, 50, true}, {0, 0, false}, {5000, 5000, false}, {-400, -300, false}, {60, 80, true}};
    for (const auto &p : positions) {
        std::string what = "position " + std::to_string(p.left) + ", " + std::to_string(p.top);
        ASSERT_TRUE(start.request("{\"request\":\"setPortValue\",\"port\":\"ChangeWindowSize_Driver:"
                                  "windowDescription\",\"value\":[{\"left\":" +
                                  std::to_string(p.left) + ",\"top\":" + std::to_string(p.top) + "}]}"));
        ASSERT_TRUE(start.request("{\"request\":\"fireTriggerPort\",\"port\":\"FireOnStart_Driver:started\"}"));
        Box c, f;
        bool placed = pollUntil(
            [&] {
                c = content(start.window());
                f = frame(start.window());
                return c.width == 1024 && c.height == 768 && inside(f, work) &&
                       (!p.exact || (c.x == p.left && c.y == p.top));
            },
            shownTimeoutMs, 100);
        EXPECT_TRUE(placed) << what << ": the frame is " << f << ", the content " << c;
    }
    EXPECT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
    start.stop();
}

TEST_F(ZelProgramWindowSizeTest, CtrlQQuits) {
    Start start;
    std::string why;
    ASSERT_TRUE(start.begin(*server, {}, why)) << why;
    ASSERT_TRUE(shownAt(start, 1024, 768, why)) << why << "\n" << start.log();
    ASSERT_EQ(access(start.controlSocket().c_str(), F_OK), 0) << "no control socket at " << start.controlSocket();

    // The key as the keyboard gives it to the window: Ctrl held, then Q.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = x;
    event.xkey.window = start.window();
    event.xkey.root = DefaultRootWindow(x);
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.state = ControlMask;
    event.xkey.keycode = XKeysymToKeycode(x, XK_q);
    ASSERT_NE(event.xkey.keycode, 0u);
    ASSERT_TRUE(XSendEvent(x, start.window(), True, KeyPressMask, &event));
    XFlush(x);

    EXPECT_TRUE(start.process().waitForExit(startTimeoutMs)) << "Ctrl+Q didn't end the program\n" << start.log();
    EXPECT_EQ(start.process().exitStatus(), 0) << "signal " << start.process().signal() << "\n" << start.log();
    EXPECT_NE(access(start.controlSocket().c_str(), F_OK), 0) << "the control socket stays";
    start.stop(); // kills it only if it didn't end
}

} // namespace
