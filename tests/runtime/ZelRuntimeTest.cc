// The executable's entry, run as a separate process: options, help and licence texts, the composition's life from
// start to zelFini, stop by signal, and an executable without a composition.
#include "tests/runtime/ZelTestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ZelTestProcess::readFile;
using ZelTestProcess::Result;
using ZelTestProcess::run;

// Both are program paths handed to run(). The tests expect `empty` to say it holds no composition
// and to list no licence entries.
const std::string composition = ZEL_TEST_COMPOSITION;
const std::string empty = ZEL_TEST_EMPTY;

/// The kernel's pid_max: process ids stay below it.
long long pidMax() {
    // Starting at 0 means a missing or unreadable file yields 0.
    // TheLargestRunnerPidIsOneBelowPidMax then fails on its ASSERT_GT(limit, 1) instead of testing
    // a bogus range.
    long long limit = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> limit;
    return limit;
}

// run() passes the program's path as argv[0], so the expected text names that path. For a path
// "/x/comp" the first line is "Usage: /x/comp [options]".
std::string usageFor(const std::string &program) {
    return "Usage: " + program +
           " [options]\nOptions:\n"
           "  --help                                   Display this information.\n"
           "  --zel-licenses                           Display license information.\n";
}

/// The lines of `out` without their " onMain=..." suffix, and whether each ran where it should.
std::vector<std::string> callsIn(const std::string &out) {
    // One entry per output line, in order, so callers can compare whole sequences with fullLife.
    std::vector<std::string> calls;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // A line without a space, such as "started", gives npos here, and substr(0, npos) keeps
        // the whole line.
        size_t space = line.find(' ');
        // "zelSetup onMain=0" becomes "zelSetup"; the onMain part is checked separately by
        // searching the raw output.
        calls.push_back(line.substr(0, space));
    }
    return calls;
}

// The order of calls that a full run of the test composition is expected to print, from setup to
// the fini callback, with "mainThreadWork" and "started" removed first.
const std::vector<std::string> fullLife = {"zelSetup",
                                           "zelInstanceInit",
                                           "zelInstanceTriggerStart",
                                           "startWork",
                                           "zelInstanceTriggerStop",
                                           "stopWork",
                                           "zelInstanceFini",
                                           "zelCleanup",
                                           "finiCallback"};

// Takes its own copy, and std::erase removes every element equal to `name`, not just the first.
std::vector<std::string> without(std::vector<std::string> calls, const std::string &name) {
    std::erase(calls, name);
    return calls;
}

// --- Help and licences --------------------------------------------------------------------------------------------

TEST(ZelRuntimeTest, HelpPrintsTheUsageTextAndExits) {
    // Every list holds --help, in any position and next to other options. Each must print exactly
    // the usage text and exit 0. The failure message names only the first argument.
    for (const auto &arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"--zel-licenses", "--help"}, {"--help", "--zel-licenses"}, {"--zel-control=x", "--help"}}) {
        Result r = run(composition, arguments);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, usageFor(composition)) << arguments.front();
    }
}

TEST(ZelRuntimeTest, LicencesListEveryVisibleEntryOfTheBundlesLicenceFolder) {
    // licenseListingOf builds the expected text from the same folder and counts the visible
    // entries it lists.
    int listed = 0;
    std::string expected = ZelTestProcess::licenseListingOf(ZEL_TEST_LICENSES, &listed);
    // Guards the fixture folder itself, so a changed folder fails here rather than in a confusing
    // comparison below.
    ASSERT_EQ(listed, 3); // two texts and a folder; the hidden file is left out
    // A folder entry gets its heading but no text, so this proves the directory case is covered.
    EXPECT_NE(expected.find("=== folder ====="), std::string::npos);

    Result r = run(composition, {"--zel-licenses"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, expected);
    // No zelSetup line on standard output shows the licences were printed without starting the
    // composition.
    EXPECT_EQ(r.out.find("zelSetup"), std::string::npos);
}

TEST(ZelRuntimeTest, ALicenceFolderOfHiddenFilesOnlyListsNothing) {
    // With no visible entry, the listing holds only the header and the fallback line.
    Result r = run(empty, {"--zel-licenses"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "This composition may include software licensed under the following terms:\n\n"
                     "(No license information found.)\n");
}

// --- Options ------------------------------------------------------------------------------------------------------

TEST(ZelRuntimeTest, OptionsReachTheRuntimeState) {
    // Addresses the channels can really bind: private ipc sockets of this test run.
    std::string prefix = "ipc://" + ::testing::TempDir() + "ZelRuntimeTest." + std::to_string(getpid());
    // Four distinct ipc addresses: `a` and `b` show that a later --zel-control overrides an
    // earlier one, `c` tests an abbreviation, and `t` is for telemetry.
    std::string a = prefix + ".a", b = prefix + ".b", c = prefix + ".c", t = prefix + ".t";
    struct Case {
        std::vector<std::string> arguments;
        std::string options;
        // Whether standard error must contain the line that reports an application start.
        bool launchedAsApplication;
    } cases[] = {
        {{}, "options control= telemetry= paused=0 pid=0 pipe=-1 continue=0", false},
        {{"--zel-control=" + a, "--zel-control", b, "--zel-telemetry=" + t},
         "options control=" + b + " telemetry=" + t + " paused=0 pid=0 pipe=-1 continue=0",
         false},
        {{"--zel-runner-pipe", "7"}, "options control= telemetry= paused=0 pid=0 pipe=7 continue=0", false},
        {{"--zel-runner-pid", "42", "--zel-runner-pipe=2147483647"},
         "options control= telemetry= paused=0 pid=42 pipe=2147483647 continue=0",
         false},
        {{"--zel-pause", "--zel-loader=ignored", "--zel-continue-if-runner-dies"},
         "options control= telemetry= paused=1 pid=0 pipe=-1 continue=1",
         false},
        // Abbreviations are getopt_long's; ambiguous or unknown options and missing values are reported by it and
        // skipped.
        {{"--zel-contr=" + c, "--zel-cont=x", "--bogus", "--zel-pause", "--zel-telemetry"},
         "options control=" + c + " telemetry= paused=1 pid=0 pipe=-1 continue=0",
         false},
        // A process serial number anywhere is dropped and makes the start one of an application.
        {{"-psn_0_12345", "--zel-control=" + a},
         "options control=" + a + " telemetry= paused=0 pid=0 pipe=-1 continue=0",
         true},
        {{"--zel-pause", "-psn_0_1"}, "options control= telemetry= paused=1 pid=0 pipe=-1 continue=0", true},
    };
    // The description names only the first argument of each case.
    for (const Case &c : cases) {
        std::string description = c.arguments.empty() ? "(none)" : c.arguments.front();
        // Report mode makes zelSetup print the options line compared below; ZEL_DEBUG=1 is set for
        // every case alike.
        Result r = run(composition, c.arguments, {"ZEL_TEST_COMPOSITION_MODE=report", "ZEL_DEBUG=1"});
        EXPECT_EQ(r.exitStatus, 0) << description << "\n" << r.err;
        // Matching up to the newline keeps a longer value, e.g. pipe=70, from passing for pipe=7.
        EXPECT_NE(r.out.find(c.options + "\n"), std::string::npos) << description << "\n" << r.out;
        EXPECT_EQ(r.err.find("The application is up, with windows.") != std::string::npos, c.launchedAsApplication)
            << description;
    }
}

TEST(ZelRuntimeTest, OptionValuesThatCantBeUsedAreRefusedBeforeTheStart) {
    // A regular file whose path is used as an ipc address, to show the runtime refuses it rather
    // than replacing it.
    std::string file = ::testing::TempDir() + "ZelRuntimeTest." + std::to_string(getpid()) + ".txt";
    {
        // The inner scope closes the stream so "keep me" is on disk before any run.
        std::ofstream out(file);
        out << "keep me";
    }
    struct Case {
        std::vector<std::string> arguments;
        // A fragment that must appear in standard error; most cases give only part of the message.
        const char *error;
    } cases[] = {
        {{"--zel-control="}, "Error: The option --zel-control needs an address; it was given an empty one."},
        {{"--zel-telemetry", ""}, "Error: The option --zel-telemetry needs an address; it was given an empty one."},
        {{"--zel-control=inproc://zel"}, "an inproc address can only be reached from inside this process"},
        {{"--zel-telemetry=inproc://zel"}, "an inproc address can only be reached from inside this process"},
        {{"--zel-control=ipc://" + file}, "a file that isn't a socket is already there"},
        {{"--zel-runner-pid=abc"}, "Error: The option --zel-runner-pid needs a positive number, not 'abc'."},
        {{"--zel-runner-pid="}, "Error: The option --zel-runner-pid needs a positive number, not ''."},
        {{"--zel-runner-pid=-5"}, "needs a positive number, not '-5'"},
        {{"--zel-runner-pid=12x"}, "needs a positive number, not '12x'"},
        {{"--zel-runner-pid=0"}, "Error: The value '0' of the option --zel-runner-pid is out of range (1 to "},
        {{"--zel-runner-pid=2147483648"},
         "Error: The value '2147483648' of the option --zel-runner-pid is out of range"},
        {{"--zel-runner-pid=99999999999999999999999"}, "is out of range"},
        {{"--zel-runner-pipe=0"},
         "Error: The value '0' of the option --zel-runner-pipe is out of range (1 to 2147483647)."},
        {{"--zel-runner-pipe=-1"}, "Error: The option --zel-runner-pipe needs a positive number, not '-1'."},
        {{"--zel-runner-pipe", "2147483648"}, "of the option --zel-runner-pipe is out of range"},
        {{"--zel-runner-pipe= 3"}, "needs a positive number, not ' 3'"},
    };
    for (const Case &c : cases) {
        // Joins the first two arguments, so a separately given value such as "--zel-telemetry" ""
        // shows up in failure messages.
        std::string description = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        Result r = run(composition, c.arguments, {"ZEL_TEST_COMPOSITION_MODE=report"});
        // Exit status 1 together with no zelSetup line shows each value is refused before the
        // composition starts.
        EXPECT_EQ(r.exitStatus, 1) << description << "\n" << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << description << "\n" << r.err;
        EXPECT_EQ(r.out.find("zelSetup"), std::string::npos) << description << ": the composition was started";
    }
    // The file must survive every refused option untouched.
    EXPECT_EQ(readFile(file), "keep me");
    unlink(file.c_str());
}

TEST(ZelRuntimeTest, TheLargestRunnerPidIsOneBelowPidMax) {
    long long limit = pidMax();
    ASSERT_GT(limit, 1) << "/proc/sys/kernel/pid_max can't be read";
    // The upper bound is pid_max - 1. With pid_max 4194304 the text ends "out of range (1 to
    // 4194303).".
    std::string range = "out of range (1 to " + std::to_string(limit - 1) + ").";
    struct Case {
        long long pid;
        bool accepted;
    } cases[] = {{limit - 1, true}, {limit, false}};
    for (const Case &c : cases) {
        std::string pid = std::to_string(c.pid);
        // No such runner, most likely: then the composition stops before it starts, which ends the program well.
        Result r = run(composition, {"--zel-runner-pid=" + pid}, {"ZEL_TEST_COMPOSITION_MODE=report"});
        EXPECT_EQ(r.exitStatus, c.accepted ? 0 : 1) << pid << "\n" << r.err;
        // When the pid is accepted the range error must be absent; when it is refused the error
        // must be present.
        EXPECT_EQ(r.err.find("Error: The value '" + pid + "' of the option --zel-runner-pid is " + range) ==
                      std::string::npos,
                  c.accepted)
            << pid << "\n"
            << r.err;
    }
}

TEST(ZelRuntimeTest, AControlChannelOnEveryInterfaceIsWarnedAbout) {
    // Binding on every interface only warns: in report mode the run still ends with status 0.
    Result r = run(composition, {"--zel-control=tcp://*:*"}, {"ZEL_TEST_COMPOSITION_MODE=report"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: The control channel at 'tcp://*:*' listens on every network interface: anyone "
                         "who can reach the port controls the program."),
              std::string::npos)
        << r.err;
}

// --- The composition's life ---------------------------------------------------------------------------------------

TEST(ZelRuntimeTest, StartMainLoopStopAndFini) {
    // Default mode: a helper thread sends work to the main thread, then asks for the stop.
    Result r = run(composition, {});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> calls = callsIn(r.out);
    // The main-thread work of the helper thread comes somewhere after the start.
    EXPECT_EQ(without(calls, "mainThreadWork"), fullLife) << r.out;
    // Exactly one mainThreadWork line: the work must run, and only once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "mainThreadWork"), 1) << r.out;
    // Entry points run on the lifecycle thread; main-thread work and the fini callbacks on the main thread.
    for (const char *line :
         {"zelSetup onMain=0", "zelInstanceInit onMain=0", "zelInstanceTriggerStart onMain=0", "startWork onMain=1",
          "mainThreadWork onMain=1", "zelInstanceTriggerStop onMain=0", "stopWork onMain=1", "zelInstanceFini onMain=0",
          "zelCleanup onMain=0", "finiCallback onMain=1"})
        EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(ZelRuntimeTest, AStopAskedForDuringTheStartStopsOnceTheStartIsDone) {
    // The stop is requested inside zelInstanceTriggerStart, yet the whole life must still run in
    // order.
    Result r = run(composition, {}, {"ZEL_TEST_COMPOSITION_MODE=stopDuringStart"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(callsIn(r.out), fullLife) << r.out;
}

TEST(ZelRuntimeTest, ATerminationSignalStopsTheCompositionCleanly) {
    // run() sends the signal only after the composition prints "started", so the signal arrives in
    // a running composition.
    for (int signalNumber : {SIGTERM, SIGINT}) {
        Result r = run(composition, {}, {"ZEL_TEST_COMPOSITION_MODE=wait"}, signalNumber);
        // Status 0 needs a normal exit; a process killed by the signal would give -1.
        EXPECT_EQ(r.exitStatus, 0) << strsignal(signalNumber) << "\n" << r.err;
        // "started" comes from wait mode and is not part of fullLife, so it is removed before
        // comparing.
        EXPECT_EQ(without(callsIn(r.out), "started"), fullLife) << r.out;
    }
}

TEST(ZelRuntimeTest, AnExecutableWithoutACompositionSaysSoAndFails) {
    // The tests expect this executable to carry no composition.
    Result r = run(empty, {});
    EXPECT_NE(r.exitStatus, 0);
    // Result gives -1 when the process did not exit normally, so this separates a crash from a
    // reported failure.
    EXPECT_NE(r.exitStatus, -1) << "it must exit, not crash";
    EXPECT_NE(r.err.find("Error: The composition couldn't be started: the executable contains no composition"),
              std::string::npos)
        << r.err;
    // Nothing on standard output shows no entry point ran.
    EXPECT_EQ(r.out, "");
}

} // namespace
