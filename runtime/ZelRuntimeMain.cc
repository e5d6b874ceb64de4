// The executable's `main` and its load-time initialiser.
#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "runtime/ZelRuntime.h"

#include <pthread.h>
#include <sched.h>

extern "C" void ZelRuntimeMain_init(void) __attribute__((constructor));

/// Runs before `main`, on the main thread: records it as the application's and the dispatch main queue's thread.
extern "C" void ZelRuntimeMain_init(void) {
    ZelApp_mainThread = pthread_self();
    ZelDispatch_setMainThread();
    // A cooperative yield once at start-up; its result means nothing here.
    (void)sched_yield();
}

int main(int argc, char **argv) {
    zelInit(argc, argv);
    while (!zelIsCurrentCompositionStopped())
        ZelEventLoop_processEvent(0);
    // Windows that are still closing and movies that are still being saved finish while the main thread serves
    // them: once `main` returns, the process's exit tears down what their threads draw and write with.
    ZelApp_finishBeforeExit();
    // The runtime state stays undestroyed. A composition that could not be started makes the process fail.
    auto *state = static_cast<ZelRuntimeState *>(zelFini());
    return state ? state->getExitStatus() : 0;
}
