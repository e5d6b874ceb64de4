// The executable's runtime entry: options, the licence listing, the start of the process-wide runtime state, and
// the functions with which node classes, libraries and hosts reach that runtime state.
//
// Threads: zelInit, zelInitInProcess and zelFini run on the main thread, before and after the event loop; the
// control functions may be called from any thread.
// Control functions: a NULL composition state means the process-wide runtime state.
#pragma once

#include "platform/runtime/ZelCompositionState.h"

#include <pthread.h>
#include <stdbool.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The process-wide runtime state, set once by zelInitInProcess before the composition starts; NULL before.
extern ZelRuntimeState *zelRuntimeState;
/// "Top".
extern const char *zelTopLevelCompositionIdentifier;
/// The main thread, as pthread_self() gives it there; set at load time.
extern pthread_t ZelApp_mainThread;

/// Drops "-psn_" arguments, parses the options, answers --help and --zel-licenses by printing and exiting with
/// status 0, refuses option values it can't use (an empty address, a runner pid or pipe that is no positive number
/// or is out of range) by logging them and exiting with status 1, or else starts the runtime through
/// zelInitInProcess and returns.
void zelInit(int argc, char **argv);

/// Starts the composition in this process. `runtimeState` NULL: a new runtime state is made, with signal handlers.
/// Texts may be NULL; they stay the caller's.
void zelInitInProcess(void *hostContext, const char *controlAddress, const char *telemetryAddress, bool isPaused,
                      pid_t runnerPid, int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory,
                      void *executableHandle, void *runtimeState, bool launchedAsApplication);

/// Finishes the process-wide runtime state and returns it (NULL when there is none); it is not destroyed.
void *zelFini(void);
/// Destroys a runtime state returned by zelFini. NULL is ignored.
void zelFiniRuntimeState(void *runtimeState);

/// The working directory: with a runtime state its own text (borrowed, not freed); without one a copy of the
/// process's current directory that the caller frees with `free`.
char *zelGetWorkingDirectory(ZelCompositionState *compositionState);
/// The runner's process id, or -1 without a runtime state.
pid_t zelGetRunnerPid(ZelCompositionState *compositionState);
/// Asks the composition to stop; returns at once.
void zelStopComposition(ZelCompositionState *compositionState);
/// `callback` runs once when the composition is finalised.
void zelAddCompositionFiniCallback(ZelCompositionState *compositionState, void (*callback)(void));
void zelDisableTermination(ZelCompositionState *compositionState);
void zelEnableTermination(ZelCompositionState *compositionState);

/// True when the process-wide composition is not running (or there is no runtime state).
bool zelIsCurrentCompositionStopped(void);

#ifdef __cplusplus
}
#endif
