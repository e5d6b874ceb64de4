// The program and its X display: the bundle's executable runs under an X server of the test's own (Xvfb), which the
// test kills while the program animates, as a crashed or stopped X server goes; and it is started with no X display
// at all (DISPLAY not set, or naming a display that has no server). Either way the program must end by itself, with
// a non-zero status and not by a signal, say why in one error line, and leave no socket file of its control and
// telemetry channels behind. A runner already gone when the program starts ends it too, with status 0 and a line
// that says so.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"

#include <dirent.h>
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

    TemporaryFolder folder{"zel-display"};
    std::unique_ptr<std::string> savedDisplay;
    std::string logsBase;
    std::unique_ptr<Process> process;
};

TEST_F(ZelProgramDisplayTest, LosingTheXServerEndsTheProgramWithAnError) {
    for (int round = 0; round < rounds; ++round) {
        std::string what = "round " + std::to_string(round);
        PrivateServer server;
        ASSERT_NE(server.display(), "") << "Xvfb didn't start";
        useDisplay(server.display().c_str());
        auto x = std::make_unique<XServer>();
        ASSERT_TRUE(x->open()) << what << ": no connection to the private X server";
        std::set<Window> before = x->windowsOfClass(windowClass);
        ASSERT_NO_FATAL_FAILURE(start("lost." + std::to_string(round)));

        // The program animates: its window shows a picture, and then another one.
        Window window = x->waitForNewWindow(windowClass, before, *process, startTimeoutMs);
        ASSERT_NE(window, 0u) << what << ": the window never appeared; log:\n" << tail(process->err());
        Picture first;
        ASSERT_TRUE(pollUntil(
            [&] {
                first = x->capture(window);
                return !first.empty() && first.spread() > 2.0;
            },
            startTimeoutMs, 100))
            << what << ": the window never showed a picture";
        ASSERT_TRUE(pollUntil(
            [&] {
                Picture next = x->capture(window);
                return !next.empty() && next.difference(first) > 0.5;
            },
            startTimeoutMs, 100))
            << what << ": the picture never changed";

        // The driver's own connection goes first: Xlib would end this test when the server goes.
        x.reset();
        ASSERT_TRUE(process->running()) << what << ": the program ended early; log:\n" << tail(process->err());
        server.kill();

        if (!waitForEnd(what))
            return;
        expectFailedEnd(what, "Error: Lost the connection to the X server");
        if (HasFailure())
            return;
    }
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
