// The watch over the runner: the process that started the composition and controls it. When the runner's process
// ends (followed through a pidfd) or its pipe ends (the runner's end closed, as it is when the runner dies), the
// composition is stopped, unless the runner asked it to continue without it.
//
// Threads: the watch has a thread of its own that waits in poll; it asks the runtime state to stop, which never
// waits. Ownership: made by ZelRunnerWatch_start, freed by ZelRunnerWatch_stop, which joins the thread. The runner's
// pipe stays open (it is the process's, not the watch's).
#pragma once

#include <sys/types.h>

class ZelRuntimeState;
struct ZelRunnerWatch;

/// Starts watching; NULL when there is nothing to watch (pid <= 0 and pipe < 0) or nothing could be watched (logged).
/// A runner process that no longer exists counts as ended at once.
ZelRunnerWatch *ZelRunnerWatch_start(ZelRuntimeState *runtimeState, pid_t runnerPid, int runnerPipe,
                                     bool continueIfRunnerDies);
/// Ends the watch and frees it; NULL is ignored.
void ZelRunnerWatch_stop(ZelRunnerWatch *watch);
/// True once the watch has seen the runner end (whether or not that stopped the composition).
bool ZelRunnerWatch_hasSeenRunnerEnd(ZelRunnerWatch *watch);
