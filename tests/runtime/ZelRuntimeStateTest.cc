// The runtime state in process. This test program exports the composition's entry points itself (it is linked with
// -rdynamic), so a runtime state given the program's own handle drives them.
#include "platform/runtime/ZelRuntimeState.h"
#include "platform/app/ZelApp.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/runtime/ZelCompositionState.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// This chooses what zelInstanceTriggerStart does besides recording its call: nothing more, ask the
// state under test to stop, or queue work for the main thread.
enum class Mode { Plain, StopDuringStart, MainThreadWork };

// calls is shared by the entry points, the main-thread work and the test, which may run on
// different threads, so every access holds callsMutex.
std::mutex callsMutex;
std::vector<std::string> calls;
// This is set if any entry point is recorded on the main thread;
// StartAndStopRunTheEntryPointsInOrderOffTheMainThread expects it to stay false.
std::atomic<bool> entryPointOnMainThread{false};
Mode mode = Mode::Plain;
// The entry points take no state argument, so they reach the fixture's state through this pointer,
// which SetUp sets and TearDown clears.
ZelRuntimeState *current = nullptr;

void record(const std::string &name) {
    if (ZelDispatch_isMainThread())
        entryPointOnMainThread = true;
    std::lock_guard lock(callsMutex);
    calls.push_back(name);
}

// The calls are swapped out under the lock, leaving the list empty, so the next check sees only
// what happens afterwards.
std::vector<std::string> takeCalls() {
    std::lock_guard lock(callsMutex);
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

} // namespace

extern "C" {
void zelSetup(void) { record("zelSetup"); }
void zelInstanceInit(void) { record("zelInstanceInit"); }
void zelInstanceTriggerStart(void *argument) {
    // A non-null argument is recorded under a different name, so the expected lists, which hold
    // the plain name, also check that the argument was null.
    record(argument ? "zelInstanceTriggerStart(non-null)" : "zelInstanceTriggerStart");
    if (mode == Mode::StopDuringStart)
        current->stopCompositionAsOrderedByComposition();
    if (mode == Mode::MainThreadWork)
        ZelApp_executeOnMainThread([] {
            std::lock_guard lock(callsMutex);
            calls.push_back(ZelDispatch_isMainThread() ? "mainThreadWork" : "mainThreadWork off the main thread");
        });
}
void zelInstanceTriggerStop(void *argument) {
    record(argument ? "zelInstanceTriggerStop(non-null)" : "zelInstanceTriggerStop");
}
void zelInstanceFini(void) { record("zelInstanceFini"); }
void zelCleanup(void) { record("zelCleanup"); }
}

namespace {

// The order in which the entry points must run on a start and on a stop.
const std::vector<std::string> startCalls = {"zelSetup", "zelInstanceInit", "zelInstanceTriggerStart"};
const std::vector<std::string> stopCalls = {"zelInstanceTriggerStop", "zelInstanceFini", "zelCleanup"};

// a is taken by value, so the concatenation leaves both operands unchanged; for example,
// startCalls + stopCalls gives all six names in order.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::atomic<int> finiCallbackCount{0};
void finiCallback() {
    ++finiCallbackCount;
    std::lock_guard lock(callsMutex);
    calls.push_back("finiCallback");
}

class ZelRuntimeStateTest : public ZelTestMainThread {
protected:
    // The globals outlive each test, so the mode, the calls, the flags and the count are reset
    // here. dlopen(nullptr) gives the program's own handle, where the extern "C" entry points
    // above are found.
    void SetUp() override {
        ZelTestMainThread::SetUp();
        // The runtime state alone: no control or telemetry channel opens for the addresses given below.
        ZelRuntimeState::setChannelHooks(nullptr);
        self = dlopen(nullptr, RTLD_NOW);
        ASSERT_NE(self, nullptr);
        takeCalls();
        entryPointOnMainThread = false;
        finiCallbackCount = 0;
        mode = Mode::Plain;
        state = new ZelRuntimeState();
        current = state;
    }
    // The state is deleted before its executable handle is closed; both ends of the runner pipe
    // are closed if init created them.
    void TearDown() override {
        delete state;
        current = nullptr;
        dlclose(self);
        for (int fd : runnerPipe)
            if (fd >= 0)
                close(fd);
    }
    /// With addresses the channels can bind, this process as the runner and a pipe of its own as the runner's.
    void init(const char *workingDirectory = "") {
        // Addresses that include the pid keep concurrent runs of this program from binding the
        // same ipc path.
        std::string prefix = "ipc://" + ::testing::TempDir() + "ZelRuntimeStateTest." + std::to_string(getpid());
        controlAddress = prefix + ".control";
        telemetryAddress = prefix + ".telemetry";
        ASSERT_EQ(pipe(runnerPipe), 0);
        // The arguments after the addresses are: started paused, this process as the runner, the
        // pipe's read end as the runner's pipe, and continue if the runner dies.
        // InitKeepsWhatTheProcessWasStartedWith reads each of them back.
        state->init(nullptr, controlAddress.c_str(), telemetryAddress.c_str(), true, getpid(), runnerPipe[0], true,
                    workingDirectory, self);
    }
    /// Serves the main thread until the composition has stopped; false if it never did.
    bool serveUntilStopped() {
        return pumpUntil([&] { return state->isStopped(); });
    }

    void *self = nullptr;
    ZelRuntimeState *state = nullptr;
    std::string controlAddress, telemetryAddress;
    int runnerPipe[2] = {-1, -1};
};

TEST_F(ZelRuntimeStateTest, StartAndStopRunTheEntryPointsInOrderOffTheMainThread) {
    init();
    state->persistentState->addFiniCallback(finiCallback);
    // Before any start, the composition counts as stopped.
    EXPECT_TRUE(state->isStopped());
    state->startComposition();
    EXPECT_FALSE(state->isStopped());
    EXPECT_EQ(takeCalls(), startCalls);

    // Asked for from another thread, as node-class code does; it never waits.
    std::thread([&] { state->stopCompositionAsOrderedByComposition(); }).join();
    // The request is visible at once, but the stop itself runs only while the main thread is
    // served.
    EXPECT_TRUE(state->persistentState->isStopRequested());
    EXPECT_TRUE(serveUntilStopped());
    EXPECT_EQ(takeCalls(), stopCalls);
    EXPECT_FALSE(entryPointOnMainThread);

    EXPECT_EQ(finiCallbackCount, 0);
    state->fini();
    // A second fini adds nothing: the fini callback still has run just once.
    state->fini();
    EXPECT_EQ(finiCallbackCount, 1);
    EXPECT_EQ(state->getExitStatus(), 0);
}

TEST_F(ZelRuntimeStateTest, TheStartWaitsForItsMainThreadWorkWhileServingTheMainThread) {
    mode = Mode::MainThreadWork;
    init();
    state->startComposition(); // would never return if it did not serve the main queue while waiting
    EXPECT_EQ(takeCalls(), startCalls + std::vector<std::string>{"mainThreadWork"});
    // fini on a running composition stops it first, so the stop calls follow.
    state->fini();
    EXPECT_EQ(takeCalls(), stopCalls);
}

TEST_F(ZelRuntimeStateTest, AStopAskedForDuringTheStartRunsAfterTheStart) {
    mode = Mode::StopDuringStart;
    init();
    state->startComposition();
    // The stop asked for from inside zelInstanceTriggerStart is recorded, but the whole start ran
    // first, as the expected order shows.
    EXPECT_TRUE(state->persistentState->isStopRequested());
    // Asking again, as the entry does when it finds a stop requested, changes nothing.
    state->stopCompositionAsOrderedByComposition();
    EXPECT_TRUE(serveUntilStopped());
    EXPECT_EQ(takeCalls(), startCalls + stopCalls);
}

TEST_F(ZelRuntimeStateTest, FiniStopsARunningCompositionBeforeTheFiniCallbacks) {
    init();
    state->persistentState->addFiniCallback(finiCallback);
    // A null fini callback is accepted and adds nothing to the recorded calls.
    state->persistentState->addFiniCallback(nullptr);
    state->startComposition();
    state->fini();
    EXPECT_TRUE(state->isStopped());
    EXPECT_EQ(takeCalls(), startCalls + stopCalls + std::vector<std::string>{"finiCallback"});
}

TEST_F(ZelRuntimeStateTest, AStopBeforeTheStartStartsNothing) {
    init();
    // A stop before any start marks the composition stopped, and the later start then runs no
    // entry point at all.
    state->stopCompositionAsOrderedByComposition();
    EXPECT_TRUE(state->isStopped());
    state->startComposition();
    EXPECT_TRUE(state->isStopped());
    state->fini();
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(ZelRuntimeStateTest, ATerminationSignalStopsTheComposition) {
    // With the event loop's handlers installed, the SIGTERM raised below is turned into a stop
    // that completes while the main thread is served.
    ZelEventLoop_installSignalHandlers();
    init();
    state->startComposition();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(serveUntilStopped());
    EXPECT_EQ(takeCalls(), startCalls + stopCalls);
    EXPECT_TRUE(state->persistentState->isStopRequested());
}

TEST_F(ZelRuntimeStateTest, AnExecutableWithoutACompositionIsReportedAndCountsAsStopped) {
    // A library's handle: its symbols do not include this program's entry points.
    void *library = dlopen("libZelDispatch.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    ZelTestLog log;
    // init accepts this handle; the missing composition is found only when startComposition runs,
    // which gives exit status 1 and the logged error.
    state->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", library);
    state->startComposition();
    EXPECT_TRUE(state->isStopped());
    EXPECT_EQ(state->getExitStatus(), 1);
    EXPECT_TRUE(log.contains("Error: The composition couldn't be started: the executable contains no composition"));
    state->fini();
    EXPECT_TRUE(takeCalls().empty());
    dlclose(library);
}

TEST_F(ZelRuntimeStateTest, InitRefusesWhatItCannotPrepare) {
    // A null executable handle makes init throw, leaving exit status 1 and the state counted as
    // stopped.
    EXPECT_THROW(state->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", nullptr), ZelException);
    EXPECT_EQ(state->getExitStatus(), 1);
    EXPECT_TRUE(state->isStopped());

    ZelRuntimeState second;
    second.init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self);
    try {
        second.init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self);
        ADD_FAILURE() << "a second init must throw";
    } catch (const ZelException &exception) {
        // The second init on the same state throws with exactly this message.
        EXPECT_STREQ(exception.what(), "Error: The composition's runtime was already prepared.");
    }
    second.fini();
}

TEST_F(ZelRuntimeStateTest, InitKeepsWhatTheProcessWasStartedWith) {
    init();
    EXPECT_EQ(state->getControlAddress(), controlAddress);
    EXPECT_EQ(state->getTelemetryAddress(), telemetryAddress);
    EXPECT_TRUE(state->wasStartedPaused());
    EXPECT_EQ(state->getRunnerPid(), getpid());
    EXPECT_EQ(state->getRunnerPipe(), runnerPipe[0]);
    EXPECT_TRUE(state->shouldContinueIfRunnerDies());
    EXPECT_EQ(state->getExecutableHandle(), self);
    EXPECT_NE(state->getLifecycleQueue(), nullptr);
}

TEST_F(ZelRuntimeStateTest, TheWorkingDirectoryIsAlwaysAbsolute) {
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ZelRuntimePersistentState::getCurrentWorkingDirectory(), cwd);
    struct Case {
        const char *given;
        std::string expected;
    } cases[] = {{"", cwd}, {nullptr, cwd}, {"/srv/show", "/srv/show"}, {"shows/one", cwd + "/shows/one"}};
    for (const Case &c : cases) {
        ZelRuntimeState s;
        s.init(nullptr, nullptr, nullptr, false, 0, -1, false, c.given, self);
        EXPECT_EQ(std::string(s.persistentState->getWorkingDirectory()), c.expected) << (c.given ? c.given : "NULL");
        s.fini();
    }
}

std::vector<std::string> hookCalls;

TEST_F(ZelRuntimeStateTest, ChannelHooksOpenAtInitAndCloseAtFini) {
    // The lambdas capture nothing, so they record into the global hookCalls; the start hook
    // receives the state being initialised.
    ZelRuntimeChannelHooks hooks{[](ZelRuntimeState *s) { hookCalls.push_back("start " + s->getControlAddress()); },
                                 [](ZelRuntimeState *) { hookCalls.push_back("stop"); }};
    ZelRuntimeState::setChannelHooks(&hooks);
    hookCalls.clear();
    init();
    EXPECT_EQ(hookCalls, std::vector<std::string>{"start " + controlAddress});
    state->fini();
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"start " + controlAddress, "stop"}));

    // A start hook that throws makes init throw and sets exit status 1; the hooks are reset
    // afterwards so later tests open no channels.
    ZelRuntimeChannelHooks refusing{[](ZelRuntimeState *) { throw ZelException("Error: no channel"); }, nullptr};
    ZelRuntimeState::setChannelHooks(&refusing);
    ZelRuntimeState refused;
    EXPECT_THROW(refused.init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self), ZelException);
    EXPECT_EQ(refused.getExitStatus(), 1);
    ZelRuntimeState::setChannelHooks(nullptr);
}

TEST_F(ZelRuntimeStateTest, AStopWhilePreparingStands) {
    // The channels' start finds the runner already gone and asks for a stop while init is still running.
    ZelRuntimeChannelHooks stopping{[](ZelRuntimeState *s) { s->stopCompositionAsOrderedByComposition(); }, nullptr};
    ZelRuntimeState::setChannelHooks(&stopping);
    init();
    ZelRuntimeState::setChannelHooks(nullptr);
    EXPECT_TRUE(state->isStopped());
    EXPECT_TRUE(state->persistentState->isStopRequested());
    // Because the stop asked for during init stands, the start runs no entry point.
    state->startComposition();
    EXPECT_TRUE(state->isStopped());
    EXPECT_TRUE(takeCalls().empty()) << "nothing of the composition ran";
    state->fini();
}

TEST_F(ZelRuntimeStateTest, TerminationIsCounted) {
    ZelTestLog log;
    // One disable balanced by one enable logs nothing; the second enable exceeds the disables and
    // logs the warning.
    state->disableTermination();
    state->enableTermination();
    EXPECT_FALSE(log.contains("Warning: Termination was enabled more often"));
    state->enableTermination();
    EXPECT_TRUE(log.contains("Warning: Termination was enabled more often than it was disabled."));
}

} // namespace
