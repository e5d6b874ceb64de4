// Stopping the program, again and again, in every way a runner or a user stops it: a termination signal, an
// interrupt, the control channel's stop request and the death of the runner. Each start runs the bundle's executable
// under the X server of DISPLAY with freed memory scribbled over (MALLOC_PERTURB_), and is stopped at another moment
// of its life: as soon as its window is there, once it has drawn, and while it animates. Every stop must end the
// process with status 0, write no error or warning, and leave nothing in its temporary folder. A movie being recorded
// when the program stops is completed and saved where a stopped recording is saved, and ffprobe can read it.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"
#include "tests/support/ZelTestMovie.h"

#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

using namespace ZelProgramDriver;

/// Software rendering is slow, slower still under the sanitizers: every wait is generous and polls.
const int startTimeoutMs = 120000;
const int stopTimeoutMs = 60000;

/// Freed memory is filled with this byte (and new memory with its complement), so that a use after free or of
/// uninitialised memory shows.
const char *const perturbMemory = "MALLOC_PERTURB_=165";

enum class Stop { Terminate, Interrupt, Request, RunnerDeath };

/// When in the program's life the stop comes: as soon as its window is there, once it has drawn, or that many
/// milliseconds later while it animates.
struct Moment {
    bool waitForPicture;
    int animatingMs;
};
const Moment moments[] = {{false, 0}, {true, 0}, {true, 500}, {true, 2000}};
/// Each way of stopping is tried this many times at each moment.
const int rounds = 2;

struct StopCase {
    const char *name;
    Stop how;
};

/// A stand-in for the runner's process: the program watches it and stops when it dies.
class RunnerStandIn {
public:
    RunnerStandIn() {
        char sleepName[] = "sleep", duration[] = "600";
        char *argv[] = {sleepName, duration, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    RunnerStandIn(const RunnerStandIn &) = delete;
    RunnerStandIn &operator=(const RunnerStandIn &) = delete;
    ~RunnerStandIn() { die(); }

    pid_t pid() const { return pid_; }
    void die() { ZelTestChildProcess::killNow(&pid_); }

private:
    pid_t pid_ = -1;
};

class ZelProgramStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = openXServer();
        ASSERT_TRUE(server->open()) << "no X server: DISPLAY must name one (tools/test.sh starts Xvfb)";
        ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
        // The program's temporary files (a movie being recorded) go to this folder, so that what it leaves behind
        // shows there.
        logsBase = ::testing::TempDir() + "ZelProgramStopTest." + std::to_string(getpid()) + ".";
        const char *tmp = getenv("TMPDIR");
        savedTmpdir = tmp ? std::make_unique<std::string>(tmp) : nullptr;
        setenv("TMPDIR", folder.path().c_str(), 1);
    }

    void TearDown() override {
        if (savedTmpdir)
            setenv("TMPDIR", savedTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    /// The last lines of a log, for failure messages.
    /// Starts the program as a runner does, with its channels in the private folder, and waits for its window.
    /// `environment` is added to the program's.
    void start(const std::string &name, const std::vector<std::string> &environment, pid_t runnerPid) {
        std::set<Window> before = server->windowsOfClass(windowClass);
        controlAddress = "ipc://" + folder.path() + "/control";
        telemetryAddress = "ipc://" + folder.path() + "/telemetry";
        std::vector<std::string> arguments{"--zel-control=" + controlAddress, "--zel-telemetry=" + telemetryAddress};
        if (runnerPid > 0)
            arguments.push_back("--zel-runner-pid=" + std::to_string(runnerPid));
        std::vector<std::string> variables{perturbMemory};
        variables.insert(variables.end(), environment.begin(), environment.end());
        process = std::make_unique<Process>();
        ASSERT_TRUE(process->start(program, arguments, variables, logsBase + name)) << process->error();
        channels = std::make_unique<Channels>(controlAddress, telemetryAddress);
        window = server->waitForNewWindow(windowClass, before, *process, startTimeoutMs);
        ASSERT_NE(window, 0u) << "the program's window never appeared; its log:\n" << tail(process->err());
    }

    /// Waits until the window shows a picture (not blank).
    bool waitForPicture() {
        return pollUntil(
            [&] {
                Picture picture = server->capture(window);
                return !picture.empty() && picture.spread() > 2.0;
            },
            startTimeoutMs, 100);
    }

    void stop(Stop how, RunnerStandIn *runner = nullptr) {
        switch (how) {
        case Stop::Terminate:
            process->kill(SIGTERM);
            break;
        case Stop::Interrupt:
            process->kill(SIGINT);
            break;
        case Stop::Request: {
            std::string reply = channels->request("{\"request\":\"stop\"}");
            EXPECT_TRUE(Json(reply).boolean("ok")) << "stop -> " << (reply.empty() ? "(no reply)" : reply);
            break;
        }
        case Stop::RunnerDeath:
            if (runner)
                runner->die();
            break;
        }
    }

    /// Waits for the program to end after a stop, and checks that it ended cleanly, logged no problem but lines
    /// holding `tolerated`, and left nothing behind but `kept` in the folder.
    void expectCleanEnd(const std::string &what, const std::set<std::string> &kept = {},
                        const std::string &tolerated = "") {
        bool ended = process->waitForExit(stopTimeoutMs);
        EXPECT_TRUE(ended) << what << ": the program didn't end after it was stopped";
        if (!ended) {
            process->kill(SIGABRT);
            process->waitForExit(20000);
        }
        std::string log = process->err();
        EXPECT_EQ(process->exitStatus(), 0) << what << ": signal " << process->signal() << "; log:\n" << tail(log);
        std::vector<std::string> problems = problemLines(log);
        if (!tolerated.empty())
            std::erase_if(problems, [&](const std::string &line) { return line.find(tolerated) != std::string::npos; });
        EXPECT_EQ(join(problems), "") << what << "; log:\n" << tail(log);
        EXPECT_EQ(join(folder.entries(kept)), "") << what << ": left behind in " << folder.path();
        channels.reset();
    }

    std::unique_ptr<XServer> server;
    TemporaryFolder folder{"zel-stop"};
    std::unique_ptr<std::string> savedTmpdir;
    std::string logsBase;
    std::unique_ptr<Process> process;
    std::unique_ptr<Channels> channels;
    std::string controlAddress, telemetryAddress;
    Window window = 0;
};

class ZelProgramStopEachWayTest : public ZelProgramStopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ZelProgramStopEachWayTest, EndsCleanlyWhateverItIsDoing) {
    const StopCase &c = GetParam();
    for (int round = 0; round < rounds; ++round)
        for (const Moment &moment : moments) {
            std::string what = std::string(c.name) + (moment.waitForPicture ? " after the first picture" : " at once") +
                               " + " + std::to_string(moment.animatingMs) + " ms, round " + std::to_string(round);
            RunnerStandIn runner;
            ASSERT_GT(runner.pid(), 0) << "couldn't start a stand-in runner";
            ASSERT_NO_FATAL_FAILURE(start(c.name, {}, runner.pid()));
            if (moment.waitForPicture) {
                EXPECT_TRUE(waitForPicture()) << what << ": the window never showed a picture";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(moment.animatingMs));
            ASSERT_TRUE(process->running()) << what << ": the program ended before it was stopped; its log:\n"
                                            << tail(process->err());
            stop(c.how, &runner);
            expectCleanEnd(what);
            if (HasFailure())
                return;
        }
}

const StopCase stopCases[] = {
    {"SIGTERM", Stop::Terminate},
    {"SIGINT", Stop::Interrupt},
    {"StopRequest", Stop::Request},
    {"RunnerDeath", Stop::RunnerDeath},
};

INSTANTIATE_TEST_SUITE_P(Ways, ZelProgramStopEachWayTest, ::testing::ValuesIn(stopCases),
                         [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST_F(ZelProgramStopTest, AMovieBeingRecordedIsSavedWhenTheProgramStops) {
    const std::string saved = "saved.mov";
    // The save panel's answer: the place a stopped recording goes.
    ASSERT_NO_FATAL_FAILURE(start("recording", {"ZEL_SAVE_MOVIE_PATH=" + folder.path() + "/" + saved}, 0));
    ASSERT_TRUE(waitForPicture()) << "the window never showed a picture";

    // The window takes the keyboard, and its File menu's key starts a recording into the temporary folder.
    ASSERT_EQ(runCommand({"xdotool", "windowfocus", std::to_string(window)}), 0) << "xdotool couldn't focus";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+alt+e"}), 0) << "xdotool couldn't type";
    std::vector<std::string> recording;
    ASSERT_TRUE(pollUntil(
        [&] {
            recording = folder.entries({"control", "telemetry"});
            return !recording.empty();
        },
        startTimeoutMs))
        << "no recording began; log:\n"
        << tail(process->err());
    // A few seconds of frames.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    stop(Stop::Terminate);
    // On a busy machine the encoder may fall behind the renderer for a while; the recorder then drops frames and
    // says so, which is no fault of the stop.
    expectCleanEnd("stopped while recording", {saved}, "video encoder isn't keeping up");

    std::map<std::string, std::string> movie = probeMovie(folder.path() + "/" + saved);
    ASSERT_FALSE(movie.empty()) << "ffprobe can't read the saved movie " << folder.path() << "/" << saved;
    EXPECT_NE(movie["format_name"].find("mov"), std::string::npos) << movie["format_name"];
    EXPECT_EQ(movie["nb_streams"], "1");
    EXPECT_EQ(movie["codec_type"], "video");
    EXPECT_EQ(movie["codec_name"], "h264");
    EXPECT_GT(std::atoi(movie["nb_read_frames"].c_str()), 0) << movie["nb_read_frames"];
}

} // namespace
