// The program end to end: the bundle's executable runs as a child under the X server of DISPLAY, with a control and a
// telemetry channel, as a runner starts it. One program serves the whole suite, in the order of the tests below: its
// window, its animation, a published input, a resize, and the stop.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"

#include <memory>
#include <sstream>

namespace {

using namespace ZelProgramDriver;

/// The first log line that reports a leak, or an error or warning about a surface or texture; "" when none does.
std::string leakReport(const std::string &log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        bool problem = line.find("Error:") != std::string::npos || line.find("Warning:") != std::string::npos;
        bool graphics = line.find("urface") != std::string::npos || line.find("exture") != std::string::npos;
        bool leak = line.find("leak") != std::string::npos || line.find("Leak") != std::string::npos ||
                    line.find("LEAK") != std::string::npos;
        if (leak || (problem && graphics))
            return line;
    }
    return "";
}

/// Software rendering is slow (slower still under the sanitizers): every wait is generous and polls.
const int startTimeoutMs = 60000;
const int changeTimeoutMs = 60000;

class ZelProgramEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<XServer>();
        if (!server->open())
            return;
        std::set<Window> before = server->windowsOfClass(windowClass);
        controlAddress = ipcAddress("control");
        telemetryAddress = ipcAddress("telemetry");
        process = std::make_unique<Process>();
        std::string base = ::testing::TempDir() + "ZelProgramEndToEndTest." + std::to_string(getpid());
        if (!process->start(program, {"--zel-control=" + controlAddress, "--zel-telemetry=" + telemetryAddress},
                            {"ZEL_DEBUG=1"}, base))
            return;
        channels = std::make_unique<Channels>(controlAddress, telemetryAddress);
        // The window is one of this program's class that wasn't there before it started.
        window = server->waitForNewWindow(windowClass, before, *process, startTimeoutMs);
    }

    static void TearDownTestSuite() {
        if (process && process->running()) {
            process->kill(SIGKILL);
            process->waitForExit(10000);
        }
        channels.reset();
        process.reset();
        server.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(server && server->open()) << "no X server: DISPLAY must name one (tools/test.sh starts Xvfb)";
        ASSERT_TRUE(process && process->pid() > 0) << (process ? process->error() : "");
        ASSERT_NE(window, 0u) << "the program's window never appeared; its log:\n" << tail(process->err());
    }

    /// A request over the control channel, with a reply that says ok.
    static std::string control(const std::string &request) {
        std::string reply = channels->request(request);
        EXPECT_TRUE(Json(reply).boolean("ok")) << request << " -> " << (reply.empty() ? "(no reply)" : reply);
        return reply;
    }

    /// A port's value as JSON text (form 1), or "" when it couldn't be read.
    static std::string portValue(const std::string &port, int form = 1) {
        std::string reply = channels->request("{\"request\":\"getPortValue\",\"port\":\"" + port +
                                              "\",\"form\":" + std::to_string(form) + "}");
        Json json(reply);
        return json.boolean("ok") ? json.text("text") : "";
    }

    /// A picture of the window with content in it: polls until the window can be read and isn't blank.
    static Picture drawnPicture() {
        Picture picture;
        pollUntil(
            [&] {
                picture = server->capture(window);
                return !picture.empty() && picture.spread() > 2.0;
            },
            changeTimeoutMs, 100);
        return picture;
    }

    static std::unique_ptr<XServer> server;
    static std::unique_ptr<Process> process;
    static std::unique_ptr<Channels> channels;
    static std::string controlAddress, telemetryAddress;
    static Window window;
};

std::unique_ptr<XServer> ZelProgramEndToEndTest::server;
std::unique_ptr<Process> ZelProgramEndToEndTest::process;
std::unique_ptr<Channels> ZelProgramEndToEndTest::channels;
std::string ZelProgramEndToEndTest::controlAddress, ZelProgramEndToEndTest::telemetryAddress;
Window ZelProgramEndToEndTest::window = 0;

TEST_F(ZelProgramEndToEndTest, WindowAppearsAtItsDefaultSize) {
    int width = 0, height = 0;
    EXPECT_TRUE(pollUntil([&] { return server->geometry(window, width, height); }, startTimeoutMs))
        << "the window was never mapped";
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(process->running());
}

TEST_F(ZelProgramEndToEndTest, PictureIsNotBlankAndAnimates) {
    Picture first = drawnPicture();
    ASSERT_FALSE(first.empty()) << "the window couldn't be read back";
    EXPECT_GT(first.spread(), 2.0) << "the picture is blank";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A second later the picture has moved on; on a slow renderer keep looking a while before calling it still.
    Picture second;
    bool moved = pollUntil(
        [&] {
            second = server->capture(window);
            return !second.empty() && second.difference(first) > 1.0;
        },
        changeTimeoutMs, 200);
    EXPECT_TRUE(moved) << "two pictures of the window don't differ: mean difference " << second.difference(first);
    EXPECT_GT(second.spread(), 2.0) << "the second picture is blank";
}

TEST_F(ZelProgramEndToEndTest, PublishedInputChangesThePicture) {
    // Reflected right onto left by default, the picture is symmetric about its vertical centre line; without the
    // reflection it is not.
    Picture reflected = drawnPicture();
    ASSERT_FALSE(reflected.empty());
    double before = reflected.horizontalAsymmetry();
    EXPECT_LT(before, 4.0) << "the default picture isn't reflected left to right";

    std::string value =
        Json(control("{\"request\":\"getPublishedInput\",\"name\":\"HorizontalReflection\"}")).text("name");
    EXPECT_EQ(value, "HorizontalReflection");
    control("{\"request\":\"setPublishedInput\",\"name\":\"HorizontalReflection\",\"value\":\"none\"}");
    control("{\"request\":\"firePublishedInputs\",\"names\":[\"HorizontalReflection\"]}");
    EXPECT_EQ(portValue("MirrorImage:horizontalReflection"), "\"none\"");

    Picture unreflected;
    bool changed = pollUntil(
        [&] {
            unreflected = server->capture(window);
            return !unreflected.empty() && unreflected.horizontalAsymmetry() > before + 4.0;
        },
        changeTimeoutMs, 200);
    EXPECT_TRUE(changed) << "the picture stayed symmetric: asymmetry " << before << " before, "
                         << unreflected.horizontalAsymmetry() << " after";

    // Setting it back brings the symmetry back.
    control("{\"request\":\"setPublishedInput\",\"name\":\"HorizontalReflection\",\"value\":\"right\"}");
    control("{\"request\":\"firePublishedInputs\",\"names\":[\"HorizontalReflection\"]}");
    Picture again;
    EXPECT_TRUE(pollUntil(
        [&] {
            again = server->capture(window);
            return !again.empty() && again.horizontalAsymmetry() < 4.0;
        },
        changeTimeoutMs, 200))
        << "asymmetry " << again.horizontalAsymmetry() << " after setting the reflection back";
}

TEST_F(ZelProgramEndToEndTest, ResizeReachesTheWindowDimensionsAndTheImageFollows) {
    const int width = 1200, height = 900;
    ASSERT_EQ(
        runCommand({"xdotool", "windowsize", std::to_string(window), std::to_string(width), std::to_string(height)}), 0)
        << "xdotool couldn't resize the window";
    int w = 0, h = 0;
    EXPECT_TRUE(pollUntil([&] { return server->geometry(window, w, h) && w == width && h == height; }, changeTimeoutMs))
        << "the window is " << w << "x" << h;

    // The window-dimensions node reports the new size, and the image resized for the window takes it.
    std::string reportedWidth, reportedHeight;
    EXPECT_TRUE(pollUntil(
        [&] {
            reportedWidth = portValue("GetWindowDimensions_Driver:width");
            reportedHeight = portValue("GetWindowDimensions_Driver:height");
            return std::atof(reportedWidth.c_str()) == width && std::atof(reportedHeight.c_str()) == height;
        },
        changeTimeoutMs, 200))
        << "window dimensions " << reportedWidth << "x" << reportedHeight;
    std::string summary;
    const std::string expected = "<div>" + std::to_string(width) + "×" + std::to_string(height) + " pixels";
    EXPECT_TRUE(pollUntil(
        [&] {
            summary = portValue("ResizeImage:resizedImage", 0);
            return summary.rfind(expected, 0) == 0;
        },
        changeTimeoutMs, 200))
        << "the resized image is: " << summary;

    // The picture fills the new size: the part beyond the old 1024x768 holds content too.
    Picture picture;
    EXPECT_TRUE(pollUntil(
        [&] {
            picture = server->capture(window);
            return picture.width == width && picture.height == height && picture.spread(1024, 0, width, height) > 2.0 &&
                   picture.spread(0, 768, width, height) > 2.0;
        },
        changeTimeoutMs, 200))
        << "picture " << picture.width << "x" << picture.height << ", spread beyond the old width "
        << (picture.width == width ? picture.spread(1024, 0, width, height) : 0.0);
}

TEST_F(ZelProgramEndToEndTest, RequestsOutOfRangeAreRefusedAndTheAnimationGoesOn) {
    auto speed = [] {
        Json reply(control(R"({"request":"getPublishedInput","name":"Speed"})"));
        json_object *value = reply.member("value");
        return value ? std::string(json_object_to_json_string(value)) : std::string();
    };
    std::string before = speed();
    ASSERT_NE(before, "");

    struct Case {
        const char *request;
        const char *error; ///< what the error reply names
    } cases[] = {
        // An infinite speed used to freeze the animation for good.
        {R"({"request":"setPublishedInput","name":"Speed","value":1e309})", "1e309"},
        {R"({"request":"setPortValue","port":"Wave2:period","value":-1e400})", "-1e400"},
        // Taken for "request" when keys were read up to their NUL.
        {R"({"request\u0000junk":"pause"})", "NUL"},
        {R"({"request":"setWantedPortData","ports":["Nope:x"]})", "Nope:x"},
    };
    for (const Case &c : cases) {
        std::string text = channels->request(c.request);
        Json reply(text);
        EXPECT_TRUE(reply.isObject() && !reply.boolean("ok")) << c.request << " -> " << text;
        EXPECT_NE(reply.text("error").find(c.error), std::string::npos) << c.request << " -> " << text;
    }
    EXPECT_EQ(speed(), before);
    EXPECT_FALSE(Json(control(R"({"request":"unpause"})")).boolean("paused"));

    // The picture still moves.
    Picture first = drawnPicture();
    ASSERT_FALSE(first.empty());
    Picture next;
    EXPECT_TRUE(pollUntil(
        [&] {
            next = server->capture(window);
            return !next.empty() && next.difference(first) > 1.0;
        },
        changeTimeoutMs, 200))
        << "the picture stopped moving: mean difference " << next.difference(first);
}

TEST_F(ZelProgramEndToEndTest, StopEndsTheProcessCleanly) {
    ASSERT_TRUE(process->running()) << "the program ended before it was asked to stop; its log:\n"
                                    << tail(process->err());
    std::string reply = channels->request("{\"request\":\"stop\"}");
    EXPECT_TRUE(Json(reply).boolean("ok")) << "stop -> " << reply;
    bool ended = process->waitForExit(startTimeoutMs);
    EXPECT_TRUE(ended) << "the program didn't end after a stop request";
    if (!ended) {
        process->kill(SIGABRT);
        process->waitForExit(20000);
    }
    EXPECT_EQ(process->exitStatus(), 0) << "signal " << process->signal() << "; log:\n" << tail(process->err());

    // Nothing left behind: no surface or texture reported leaked or mishandled, no sanitizer report, and the ipc
    // socket files are gone.
    std::string log = process->err();
    EXPECT_EQ(leakReport(log), "") << tail(log);
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << tail(log);
    EXPECT_EQ(log.find("runtime error:"), std::string::npos) << tail(log);
    EXPECT_NE(access(controlAddress.substr(6).c_str(), F_OK), 0) << "the control socket file is still there";
    EXPECT_NE(access(telemetryAddress.substr(6).c_str(), F_OK), 0) << "the telemetry socket file is still there";
}

} // namespace
