// The program and its X display: the bundle's executable runs under an X server of the test's own (Xvfb), which the
// test kills while the program animates, as its window first shows and while it records, as a crashed or stopped X
// server goes; and it is started with no X display at all (DISPLAY not set, or naming a display that has no server).
// Either way the program must end by itself, with a non-zero status and not by a signal, say why in one error line,
// and leave no socket file of its control and telemetry channels behind; a recording in progress is kept, and plays. A
// runner already gone when the program starts ends it too, with status 0 and a line that says so.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"
#include "tests/support/ZelTestMovie.h"

#include <dirent.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using namespace ZelProgramDriver;

/// Software rendering is slow, slower still under the sanitizers: every wait is generous and polls. The wait for
/// the end only bounds a hang; the program is expected to end within seconds.
const int startTimeoutMs = 120000;
const int endTimeoutMs = 60000;

/// The server is killed this many times: the crash that it used to cause came now and then.
const int rounds = 8;
/// The server is killed this many times as the window first shows, 0 to 50 ms after it appeared.
const int earlyRounds = 12;

/// Freed memory is filled with this byte, so that a use after free while the program ends shows.
const char *const perturbMemory = "MALLOC_PERTURB_=165";

/// An Xvfb of the test's own, which it may kill; it also ends with the test program.
class PrivateServer {
public:
    PrivateServer() { pid_ = ZelTestChildProcess::spawnXvfb("1280x1024x24", &display_); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;
    ~PrivateServer() { kill(); }

    /// ":<number>", or "" when the server didn't start.
    const std::string &display() const { return display_; }

    /// Ends the server at once, as a crash would, and reaps it.
    void kill() { ZelTestChildProcess::killNow(&pid_); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

/// A display number that no X server has: neither its socket nor its lock file exists.
std::string displayWithoutServer() {
    struct stat info {};
    for (int number = 59;; ++number) {
        std::string n = std::to_string(number);
        if (stat(("/tmp/.X11-unix/X" + n).c_str(), &info) != 0 && stat(("/tmp/.X" + n + "-lock").c_str(), &info) != 0)
            return ":" + n;
    }
}

class ZelProgramDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
        const char *display = getenv("DISPLAY");
        savedDisplay = display ? std::make_unique<std::string>(display) : nullptr;
        logsBase = ::testing::TempDir() + "ZelProgramDisplayTest." + std::to_string(getpid()) + ".";
    }

    void TearDown() override {
        if (savedDisplay)
            setenv("DISPLAY", savedDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    /// The program's DISPLAY (and this process's, for the driver's connection); NULL unsets it.
    static void useDisplay(const char *display) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
    }

    /// Starts the program as a runner does, with its channels in the private folder, and `extra` arguments.
    void start(const std::string &name, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> arguments{"--zel-control=ipc://" + folder.path() + "/control",
                                           "--zel-telemetry=ipc://" + folder.path() + "/telemetry"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        process = std::make_unique<Process>();
        ASSERT_TRUE(process->start(program, arguments, {perturbMemory}, logsBase + name)) << process->error();
    }

    /// Waits for the program to end by itself (it is killed after the bound); false when it didn't.
    bool waitForEnd(const std::string &what) {
        bool ended = process->waitForExit(endTimeoutMs);
        EXPECT_TRUE(ended) << what << ": the program didn't end; its log:\n" << tail(process->err());
        if (!ended) {
            process->kill(SIGABRT);
            process->waitForExit(20000);
        }
        return ended;
    }

    /// Checks that the program ended with status 1, not by a signal, with `line` as its only problem line, and left
    /// no socket file behind.
    void expectFailedEnd(const std::string &what, const std::string &line) {
        std::string log = process->err();
        EXPECT_EQ(process->signal(), 0) << what << ": ended by a signal; log:\n" << tail(log);
        EXPECT_EQ(process->exitStatus(), 1) << what << "; log:\n" << tail(log);
        std::vector<std::string> problems = problemLines(log);
        EXPECT_EQ(problems.size(), 1u) << what << ": one error line was expected; log:\n" << tail(log);
        EXPECT_TRUE(!problems.empty() && problems[0].find(line) != std::string::npos)
            << what << ": the error line doesn't say \"" << line << "\"; log:\n"
            << tail(log);
        EXPECT_EQ(join(folder.entries()), "") << what << ": left behind in " << folder.path();
    }

    /// One loss: the program starts under an X server of its own, `moment` waits with the driver's connection for
    /// the moment to lose it, the server goes `delayMs` later, and the program must end as after any loss.
    void loseTheServer(const std::string &what, const std::string &name,
                       const std::function<void(XServer &, const std::set<Window> &)> &moment, int delayMs = 0) {
        PrivateServer server;
        ASSERT_NE(server.display(), "") << "Xvfb didn't start";
        useDisplay(server.display().c_str());
        auto x = std::make_unique<XServer>();
        ASSERT_TRUE(x->open()) << what << ": no connection to the private X server";
        std::set<Window> before = x->windowsOfClass(windowClass);
        ASSERT_NO_FATAL_FAILURE(start(name));
        ASSERT_NO_FATAL_FAILURE(moment(*x, before));
        // The driver's own connection goes first: Xlib would end this test when the server goes.
        x.reset();
        ASSERT_TRUE(process->running()) << what << ": the program ended early; log:\n" << tail(process->err());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        server.kill();
        if (waitForEnd(what))
            expectFailedEnd(what, "Error: Lost the connection to the X server");
    }

    TemporaryFolder folder{"zel-display"};
    std::unique_ptr<std::string> savedDisplay;
    std::string logsBase;
    std::unique_ptr<Process> process;
};

TEST_F(ZelProgramDisplayTest, LosingTheXServerEndsTheProgramWithAnError) {
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        std::string what = "round " + std::to_string(round);
        // The program animates: its window shows a picture, and then another one.
        loseTheServer(what, "lost." + std::to_string(round), [&](XServer &x, const std::set<Window> &before) {
            Window window = x.waitForNewWindow(windowClass, before, *process, startTimeoutMs);
            ASSERT_NE(window, 0u) << what << ": the window never appeared; log:\n" << tail(process->err());
            Picture first;
            ASSERT_TRUE(pollUntil(
                [&] {
                    first = x.capture(window);
                    return !first.empty() && first.spread() > 2.0;
                },
                startTimeoutMs, 100))
                << what << ": the window never showed a picture";
            ASSERT_TRUE(pollUntil(
                [&] {
                    Picture next = x.capture(window);
                    return !next.empty() && next.difference(first) > 0.5;
                },
                startTimeoutMs, 100))
                << what << ": the picture never changed";
        });
    }
}

TEST_F(ZelProgramDisplayTest, LosingTheXServerAsTheWindowFirstShowsEndsTheProgramWithAnError) {
    // While the window first shows, every thread of the program is busy with the server: the window fades in from
    // the main thread, the draw thread makes its context and surface, the renderers set up theirs.
    for (int round = 0; round < earlyRounds && !HasFailure(); ++round) {
        const int delayMs = round * 50 / (earlyRounds - 1);
        std::string what = "round " + std::to_string(round) + " (" + std::to_string(delayMs) + " ms)";
        loseTheServer(
            what, "early." + std::to_string(round),
            [&](XServer &x, const std::set<Window> &before) {
                Window window = x.waitForNewWindow(windowClass, before, *process, startTimeoutMs, 1);
                ASSERT_NE(window, 0u) << what << ": the window never appeared; log:\n" << tail(process->err());
            },
            delayMs);
    }
}

TEST_F(ZelProgramDisplayTest, LosingTheXServerWhileRecordingKeepsTheMovie) {
    PrivateServer server;
    ASSERT_NE(server.display(), "") << "Xvfb didn't start";
    useDisplay(server.display().c_str());
    auto x = std::make_unique<XServer>();
    ASSERT_TRUE(x->open()) << "no connection to the private X server";
    // With no panel to ask, the movie goes to the home folder (it has no Videos folder).
    const std::string home = folder.path() + "/home", temporary = folder.path() + "/tmp";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    std::set<Window> before = x->windowsOfClass(windowClass);
    std::vector<std::string> arguments{"--zel-control=ipc://" + folder.path() + "/control",
                                       "--zel-telemetry=ipc://" + folder.path() + "/telemetry"};
    process = std::make_unique<Process>();
    ASSERT_TRUE(
        process->start(program, arguments,
                       {perturbMemory, "HOME=" + home, "TMPDIR=" + temporary, "XDG_CONFIG_HOME=" + home + "/.config"},
                       logsBase + "recording"))
        << process->error();
    Window window = x->waitForNewWindow(windowClass, before, *process, startTimeoutMs);
    ASSERT_NE(window, 0u) << "the window never appeared; log:\n" << tail(process->err());
    Picture first;
    ASSERT_TRUE(pollUntil(
        [&] {
            first = x->capture(window);
            return !first.empty() && first.spread() > 2.0;
        },
        startTimeoutMs, 100))
        << "the window never showed a picture";

    // Recording starts from the window's key once it has the focus; the movie grows in the temporary folder.
    ASSERT_TRUE(pollUntil(
        [&] {
            if (runCommand({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", "ctrl+alt+e"}) != 0)
                return false;
            return pollUntil([&] { return !entries(temporary).empty(); }, 5000);
        },
        startTimeoutMs, 100))
        << "no recording began; log:\n"
        << tail(process->err());
    // Frames are recorded while the picture moves on.
    ASSERT_TRUE(pollUntil(
        [&] {
            Picture next = x->capture(window);
            return !next.empty() && next.difference(first) > 0.5;
        },
        startTimeoutMs, 100))
        << "the picture never changed";

    x.reset();
    server.kill();
    if (!waitForEnd("recording"))
        return;
    std::string log = process->err();
    EXPECT_EQ(process->signal(), 0) << "ended by a signal; log:\n" << tail(log);
    EXPECT_EQ(process->exitStatus(), 1) << "log:\n" << tail(log);
    std::vector<std::string> problems = problemLines(log);
    // The loss, and where the movie went since no panel could ask.
    ASSERT_EQ(problems.size(), 2u) << tail(log);
    EXPECT_NE(problems[0].find("Error: Lost the connection to the X server"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("saved it as " + home + "/"), std::string::npos) << problems[1];
    EXPECT_EQ(join(entries(temporary)), "") << "the movie stayed in the temporary folder";
    std::vector<std::string> saved = entries(home);
    ASSERT_EQ(saved.size(), 1u) << join(saved);
    std::string movie = home + "/" + saved[0];
    EXPECT_EQ(decodingErrors(movie), "") << movie;
    std::map<std::string, std::string> probe = probeMovie(movie);
    EXPECT_EQ(probe["codec_name"], "h264") << movie;
    EXPECT_GT(std::atoi(probe["nb_read_frames"].c_str()), 0) << movie;
    EXPECT_EQ(std::remove(movie.c_str()), 0);
    rmdir(home.c_str());
    rmdir(temporary.c_str());
    EXPECT_EQ(join(folder.entries()), "") << "left behind in " << folder.path();
}

TEST_F(ZelProgramDisplayTest, ARunnerAlreadyGoneAtTheStartIsReported) {
    PrivateServer server;
    ASSERT_NE(server.display(), "") << "Xvfb didn't start";
    useDisplay(server.display().c_str());
    // A process that has ended and been reaped: its id names no process.
    pid_t gone = -1;
    char trueName[] = "true";
    char *argv[] = {trueName, nullptr};
    ASSERT_EQ(posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    waitpid(gone, nullptr, 0);

    ASSERT_NO_FATAL_FAILURE(start("runnerGone", {"--zel-runner-pid=" + std::to_string(gone)}));
    if (!waitForEnd("runner gone"))
        return;
    std::string log = process->err();
    EXPECT_EQ(process->exitStatus(), 0) << "signal " << process->signal() << "; log:\n" << tail(log);
    EXPECT_NE(log.find("The runner process has ended; stopping the composition."), std::string::npos) << log;
    EXPECT_TRUE(problemLines(log).empty()) << log;
    EXPECT_EQ(join(folder.entries()), "") << "left behind in " << folder.path();
}

struct NoDisplayCase {
    const char *name;
    bool setDisplay; ///< DISPLAY names a display that has no server; otherwise DISPLAY is not set
};

class ZelProgramNoDisplayTest : public ZelProgramDisplayTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(ZelProgramNoDisplayTest, EndsAtOnceWithAnError) {
    const NoDisplayCase &c = GetParam();
    std::string display = displayWithoutServer();
    useDisplay(c.setDisplay ? display.c_str() : nullptr);
    ASSERT_NO_FATAL_FAILURE(start(c.name));
    if (!waitForEnd(c.name))
        return;
    expectFailedEnd(c.name, "The composition can't be started without an X display.");
    EXPECT_NE(process->err().find(c.setDisplay ? "Couldn't open X display \"" + display + "\"." : "DISPLAY is not set"),
              std::string::npos)
        << process->err();
}

const NoDisplayCase noDisplayCases[] = {
    {"DisplayNotSet", false},
    {"DisplayWithoutServer", true},
};

INSTANTIATE_TEST_SUITE_P(Ways, ZelProgramNoDisplayTest, ::testing::ValuesIn(noDisplayCases),
                         [](const ::testing::TestParamInfo<NoDisplayCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
