// The exported runtime functions, in process. The tests run in order: first without any runtime state, then with one
// that the test hands in as a host would. This program exports the composition's entry points itself.
#include "runtime/ZelRuntime.h"

#include "platform/dispatch/ZelDispatch.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "tests/support/ZelTestMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {
std::atomic<int> setupCalls{0}, cleanupCalls{0};
std::atomic<int> finiCalls{0};
void countFini() { ++finiCalls; }
ZelCompositionState *stateSeenBySetup = nullptr;
} // namespace

extern "C" {
void zelSetup(void) {
    ++setupCalls;
    stateSeenBySetup = zelGetCompositionStateFromThreadLocalStorage();
}
void zelInstanceInit(void) {}
void zelInstanceTriggerStart(void *) {}
void zelInstanceTriggerStop(void *) {}
void zelInstanceFini(void) {}
void zelCleanup(void) { ++cleanupCalls; }
}

namespace {

bool handlerIsDefault(int signalNumber) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(ZelRuntimeEntryTest, WithoutARuntimeStateEverythingIsInert) {
    ZelDispatch_setMainThread();
    EXPECT_EQ(zelRuntimeState, nullptr);
    EXPECT_STREQ(zelTopLevelCompositionIdentifier, "Top");
    EXPECT_TRUE(zelIsCurrentCompositionStopped());
    EXPECT_EQ(zelFini(), nullptr);
    EXPECT_EQ(zelGetRunnerPid(nullptr), -1);
    char *directory = zelGetWorkingDirectory(nullptr); // a copy, the caller's to free
    EXPECT_EQ(std::string(directory), std::filesystem::current_path().string());
    free(directory);
    zelStopComposition(nullptr);
    zelAddCompositionFiniCallback(nullptr, countFini);
    zelDisableTermination(nullptr);
    zelEnableTermination(nullptr);
    zelFiniRuntimeState(nullptr);
    EXPECT_EQ(finiCalls, 0);
}

TEST(ZelRuntimeEntryTest, AHostsRuntimeStateIsTakenWithoutSignalHandlers) {
    ASSERT_TRUE(handlerIsDefault(SIGTERM));
    void *self = dlopen(nullptr, RTLD_NOW);
    auto *host = new ZelRuntimeState();
    zelInitInProcess(nullptr, nullptr, nullptr, false, 77, -1, true, "/srv/host", self, host, false);
    dlclose(self);

    EXPECT_EQ(zelRuntimeState, host);
    EXPECT_TRUE(handlerIsDefault(SIGTERM));
    EXPECT_TRUE(handlerIsDefault(SIGINT));
    EXPECT_EQ(setupCalls, 1);
    // The start-up composition state was in thread-local storage during the start, and is gone now.
    ASSERT_NE(stateSeenBySetup, nullptr);
    EXPECT_EQ(stateSeenBySetup->runtimeState, host);
    EXPECT_STREQ(stateSeenBySetup->compositionIdentifier, "");
    EXPECT_EQ(zelGetCompositionStateFromThreadLocalStorage(), nullptr);
    EXPECT_FALSE(zelIsCurrentCompositionStopped());

    // NULL and an explicit composition state reach the same runtime state.
    ZelCompositionState *state = zelCreateCompositionState(host, "Top");
    for (ZelCompositionState *s : {static_cast<ZelCompositionState *>(nullptr), state}) {
        EXPECT_EQ(zelGetRunnerPid(s), 77);
        EXPECT_EQ(zelGetWorkingDirectory(s), host->persistentState->getWorkingDirectory());
        EXPECT_STREQ(zelGetWorkingDirectory(s), "/srv/host");
    }
    zelAddCompositionFiniCallback(state, countFini);
    zelDisableTermination(state);
    zelEnableTermination(state);

    zelStopComposition(state);
    EXPECT_TRUE(ZelTestMainThread::pumpUntil([] { return zelIsCurrentCompositionStopped(); }));
    EXPECT_EQ(cleanupCalls, 1);

    EXPECT_EQ(finiCalls, 0);
    EXPECT_EQ(zelFini(), host);
    EXPECT_EQ(finiCalls, 1);
    zelFreeCompositionState(state);
    // As a host does: the state that zelFini returned is destroyed by the host.
    zelFiniRuntimeState(host);
}

} // namespace
