// A stand-in composition for the runtime entry's tests: it exports the lifecycle entry points and reports every call
// on standard output, one line each. ZEL_TEST_COMPOSITION_MODE chooses what it does once started:
//   stop (default): a thread sends work to the main thread, then asks the composition to stop;
//   report: as stop, after reporting the options that the runtime state received;
//   wait: reports "started" and runs until a signal stops it;
//   stopDuringStart: asks for the stop from inside the trigger start.
#include "platform/app/ZelApp.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "runtime/ZelRuntime.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex outputMutex;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
    std::lock_guard lock(outputMutex);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
}

std::string mode() {
    const char *m = getenv("ZEL_TEST_COMPOSITION_MODE");
    return m && *m ? m : "stop";
}

int onMain() { return ZelDispatch_isMainThread() ? 1 : 0; }

void onFini() { say("finiCallback onMain=%d", onMain()); }

} // namespace

extern "C" void zelSetup(void) {
    say("zelSetup onMain=%d", onMain());
    if (mode() == "report") {
        ZelRuntimeState *state = zelRuntimeState;
        say("options control=%s telemetry=%s paused=%d pid=%d pipe=%d continue=%d", state->getControlAddress().c_str(),
            state->getTelemetryAddress().c_str(), state->wasStartedPaused() ? 1 : 0, state->getRunnerPid(),
            state->getRunnerPipe(), state->shouldContinueIfRunnerDies() ? 1 : 0);
    }
    ZelAddCompositionFiniCallback(onFini);
}

extern "C" void zelInstanceInit(void) { say("zelInstanceInit onMain=%d", onMain()); }

extern "C" void zelInstanceTriggerStart(void *unused) {
    say("zelInstanceTriggerStart onMain=%d", onMain());
    // As a window maker does: work that must run on the main thread, waited for during the start.
    ZelApp_executeOnMainThread([] { say("startWork onMain=%d", onMain()); });
    std::string m = mode();
    if (m == "stop" || m == "report") {
        std::thread([] {
            ZelApp_executeOnMainThread([] { say("mainThreadWork onMain=%d", onMain()); });
            zelStopComposition(nullptr);
        }).detach();
    } else if (m == "wait") {
        say("started");
    } else if (m == "stopDuringStart") {
        zelStopComposition(nullptr);
    }
    (void)unused;
}

extern "C" void zelInstanceTriggerStop(void *unused) {
    say("zelInstanceTriggerStop onMain=%d", onMain());
    ZelApp_executeOnMainThread([] { say("stopWork onMain=%d", onMain()); });
    (void)unused;
}

extern "C" void zelInstanceFini(void) { say("zelInstanceFini onMain=%d", onMain()); }

extern "C" void zelCleanup(void) { say("zelCleanup onMain=%d", onMain()); }
