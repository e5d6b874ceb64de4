/*
 * Drives the lifecycle of one composition's runtime state through its phases. Created becomes
 * Ready in init, Starting and Running in startComposition, and Stopping and Stopped in runStop.
 * The phase and the started, stopScheduled, finished and entryPointsCalled flags are guarded by
 * the object's mutex. The executable's entry points are called only from jobs on the serial
 * lifecycle queue, so a stop queued after a start runs after it. Callers that wait for those jobs
 * on the main thread keep serving the event loop, and fini waits for the stop before running the
 * channel stop hook and the fini callbacks.
 */
#include "platform/runtime/ZelRuntimeState.h"

#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelEventLoop_internal.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelCompositionState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// These hooks are shared by every runtime state; each state copies them in init, so a later change
// does not reach a state that is already prepared.
std::mutex hooksMutex;
ZelRuntimeChannelHooks globalHooks{nullptr, nullptr};

typedef void (*ZelEntryPoint)(void);
typedef void (*ZelTriggerEntryPoint)(void *);

// Installed by init with the state as context, so a stop from the event loop goes the same way as
// a stop the composition asks for itself.
void stopOnSignal(int, void *context) {
    static_cast<ZelRuntimeState *>(context)->stopCompositionAsOrderedByComposition();
}

/// Blocks until `semaphore` is signalled; on the main thread it keeps serving the event loop meanwhile, since the
/// work being waited for may itself wait for the main thread.
void waitServingMainThread(ZelDispatchSemaphore semaphore) {
    if (ZelDispatch_isMainThread()) {
        // Each pass tries the semaphore without waiting and, until it succeeds, gives the event
        // loop one turn.
        while (!ZelDispatchSemaphore_wait(semaphore, 0))
            ZelEventLoop_processEvent(0);
    } else {
        ZelDispatchSemaphore_wait(semaphore, ZEL_DISPATCH_FOREVER);
    }
}

} // namespace

// --- ZelRuntimePersistentState -------------------------------------------------------------------------------------

bool ZelRuntimePersistentState::isStopRequested() { return stopRequested.load(); }

void ZelRuntimePersistentState::addFiniCallback(void (*callback)(void)) {
    // A NULL callback is ignored; fini runs the others once each, in the order they were added.
    if (!callback)
        return;
    std::lock_guard lock(finiCallbacksMutex);
    finiCallbacks.push_back(callback);
}

char *ZelRuntimePersistentState::getWorkingDirectory() { return workingDirectory.data(); }

std::string ZelRuntimePersistentState::getCurrentWorkingDirectory() {
    // getcwd with a growing buffer: no fixed limit on the path's length.
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(strlen(buffer.c_str()));
            return buffer;
        }
        // Only ERANGE (buffer too small) retries, doubling the size 256, 512, 1024 and so on; any
        // other error is logged and gives an empty text.
        if (errno != ERANGE) {
            ZEL_LOG("Error: Couldn't read the current working directory: %s", strerror(errno));
            return "";
        }
        buffer.resize(buffer.size() * 2);
    }
}

// --- ZelRuntimeState -----------------------------------------------------------------------------------------------

void ZelRuntimeState::setChannelHooks(const ZelRuntimeChannelHooks *hooks) {
    std::lock_guard lock(hooksMutex);
    // NULL clears the hooks; the change only reaches states whose init runs afterwards.
    globalHooks = hooks ? *hooks : ZelRuntimeChannelHooks{nullptr, nullptr};
}

ZelRuntimeState::ZelRuntimeState() : persistentState(new ZelRuntimePersistentState) {
    // The queue may be NULL if creation failed, and init then refuses to prepare the state.
    lifecycleQueue = ZelDispatchQueue_createSerial("org.zel.runtime.lifecycle", ZelDispatchQueueAttribute_Default);
}

ZelRuntimeState::~ZelRuntimeState() {
    bool needsFini;
    {
        std::lock_guard lock(mutex);
        // Only a state that init moved past Created, and that fini has not yet finished, needs
        // fini here.
        needsFini = phase != Phase::Created && !finished;
    }
    if (needsFini)
        fini();
    ZelEventLoop_clearStopHandler(this);
    if (lifecycleQueue) {
        // Nothing may still be queued that touches this object: let the queue run dry first.
        if (!ZelDispatch_isCurrentQueue(lifecycleQueue))
            ZelDispatch_sync_f(lifecycleQueue, nullptr, [](void *) {});
        ZelDispatchQueue_release(lifecycleQueue);
    }
    // The runtime records are dropped only after the queue has drained, and the persistent state
    // goes last.
    ZelCompositionRuntime_destroy(this);
    delete persistentState;
}

void ZelRuntimeState::init(void *hostContext, const char *controlAddress, const char *telemetryAddress, bool isPaused,
                           pid_t runnerPid, int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory,
                           void *executableHandle) {
    {
        std::lock_guard lock(mutex);
        if (phase != Phase::Created) {
            // Each failure of init sets exit status 1 before throwing; the phase stays Created.
            exitStatus = 1;
            throw ZelException("Error: The composition's runtime was already prepared.");
        }
    }
    if (!executableHandle) {
        exitStatus = 1;
        throw ZelException("Error: The composition's runtime can't be prepared without a handle to the executable.");
    }
    if (!lifecycleQueue) {
        exitStatus = 1;
        throw ZelException("Error: The composition's runtime couldn't create its lifecycle queue.");
    }

    this->hostContext = hostContext;
    this->controlAddress = controlAddress ? controlAddress : "";
    this->telemetryAddress = telemetryAddress ? telemetryAddress : "";
    startedPaused = isPaused;
    this->runnerPid = runnerPid;
    this->runnerPipe = runnerPipe;
    this->continueIfRunnerDies = continueIfRunnerDies;
    this->executableHandle = executableHandle;

    std::string directory = workingDirectory ? workingDirectory : "";
    // NULL or empty gives the current directory, and a relative path is joined onto it (with
    // current directory /srv, "data" becomes "/srv/data"); an absolute path is kept as given.
    if (directory.empty())
        directory = ZelRuntimePersistentState::getCurrentWorkingDirectory();
    else if (directory[0] != '/')
        directory = ZelRuntimePersistentState::getCurrentWorkingDirectory() + "/" + directory;
    persistentState->workingDirectory = directory;

    // The pause flag is set before any entry point of the composition has been called.
    ZelCompositionRuntime_setPaused(this, isPaused);

    {
        std::lock_guard lock(hooksMutex);
        // The copy is taken under the lock, so fini later calls the stop hook from the same set
        // that start came from.
        channelHooks = globalHooks;
    }
    if (channelHooks.start) {
        try {
            channelHooks.start(this);
        } catch (const ZelException &) {
            exitStatus = 1;
            // The exception propagates before the stop handler is installed, so this state stays
            // in Created.
            throw;
        }
    }

    ZelEventLoop_setStopHandler(stopOnSignal, this);
    {
        // A stop that came while preparing (the runner already gone, say) stands: the composition never starts.
        std::lock_guard lock(mutex);
        // Only Created becomes Ready; a Stopped phase set meanwhile is kept.
        if (phase == Phase::Created)
            phase = Phase::Ready;
    }
    ZelEventLoop_wake();
}

void *ZelRuntimeState::lookUp(const char *name) {
    // Clearing any pending error first lets a later dlerror describe only this lookup; dlsym gives
    // NULL for a symbol that is not exported.
    dlerror();
    return dlsym(executableHandle, name);
}

void ZelRuntimeState::setPhase(Phase newPhase) {
    {
        std::lock_guard lock(mutex);
        phase = newPhase;
    }
    // `main` tests isStopped() between passes of the loop: let it see the change at once.
    ZelEventLoop_wake();
}

void ZelRuntimeState::startComposition() {
    {
        std::lock_guard lock(mutex);
        // The started flag makes any later call a no-op, even when this one starts nothing.
        if (started)
            return;
        started = true;
        if (phase == Phase::Stopped) // stopped before it started
            return;
        // Reaching here means init never completed, so the attempt counts as a failure.
        if (phase != Phase::Ready) {
            exitStatus = 1;
            phase = Phase::Stopped;
            ZEL_LOG("Error: The composition can't be started: its runtime wasn't prepared.");
            return;
        }
    }

    // Only zelSetup is required. The others may be NULL, and runStart and runStop skip the missing
    // ones.
    entryPoints.setup = reinterpret_cast<ZelEntryPoint>(lookUp("zelSetup"));
    entryPoints.instanceInit = reinterpret_cast<ZelEntryPoint>(lookUp("zelInstanceInit"));
    entryPoints.instanceTriggerStart = reinterpret_cast<ZelTriggerEntryPoint>(lookUp("zelInstanceTriggerStart"));
    entryPoints.instanceTriggerStop = reinterpret_cast<ZelTriggerEntryPoint>(lookUp("zelInstanceTriggerStop"));
    entryPoints.instanceFini = reinterpret_cast<ZelEntryPoint>(lookUp("zelInstanceFini"));
    entryPoints.cleanup = reinterpret_cast<ZelEntryPoint>(lookUp("zelCleanup"));
    if (!entryPoints.setup) {
        ZEL_LOG("Error: The composition couldn't be started: the executable contains no composition (it exports no "
                "zelSetup).");
        exitStatus = 1;
        setPhase(Phase::Stopped);
        return;
    }

    struct StartJob {
        ZelRuntimeState *runtimeState;
        ZelCompositionState *callerState;
        ZelDispatchSemaphore done;
    } job{this, zelGetCompositionStateFromThreadLocalStorage(), ZelDispatchSemaphore_create(0)};
    if (!job.done) {
        ZEL_LOG("Error: The composition couldn't be started: no semaphore to wait for its start.");
        exitStatus = 1;
        setPhase(Phase::Stopped);
        return;
    }

    // The phase changes and the job is queued under one lock, so a stop asked for meanwhile is queued behind it.
    std::unique_lock lock(mutex);
    // A stop can arrive while the symbols are looked up; the phase is checked again under the lock
    // that also queues the job.
    if (phase == Phase::Stopped) { // a stop came first: nothing was started, so nothing needs undoing
        lock.unlock();
        ZelDispatchSemaphore_release(job.done);
        return;
    }
    // Starting makes isStopped false, so a concurrent fini waits for the start and the stop that
    // follows it.
    phase = Phase::Starting;
    ZelDispatch_async_f(lifecycleQueue, &job, [](void *context) {
        auto *j = static_cast<StartJob *>(context);
        // Node-class code that runs during the start finds the starter's composition state on this thread too.
        if (j->callerState)
            zelAddCompositionStateToThreadLocalStorage(j->callerState);
        j->runtimeState->runStart();
        if (j->callerState)
            zelRemoveCompositionStateFromThreadLocalStorage();
        ZelDispatchSemaphore_signal(j->done);
        ZelEventLoop_wake();
    });
    lock.unlock();
    waitServingMainThread(job.done);
    ZelDispatchSemaphore_release(job.done);
}

void ZelRuntimeState::runStart() {
    {
        std::lock_guard lock(mutex);
        // The flag is set before zelSetup runs, so runStop calls the stop entry points for any
        // start that began.
        entryPointsCalled = true;
    }
    entryPoints.setup();
    if (entryPoints.instanceInit)
        entryPoints.instanceInit();
    else
        ZEL_LOG("Warning: The composition exports no zelInstanceInit.");
    if (entryPoints.instanceTriggerStart)
        entryPoints.instanceTriggerStart(nullptr);
    else
        ZEL_LOG("Warning: The composition exports no zelInstanceTriggerStart.");

    std::lock_guard lock(mutex);
    // Only Starting becomes Running; a phase that something else set meanwhile is left as it is.
    if (phase == Phase::Starting)
        phase = Phase::Running;
}

void ZelRuntimeState::stopCompositionAsOrderedByComposition() {
    // The flag is set on every call, even a repeated one or one after Stopped, so isStopRequested
    // always reports it.
    persistentState->stopRequested = true;
    {
        std::lock_guard lock(mutex);
        // Only the first request goes further. A state that was never started goes straight to
        // Stopped with no job, and startComposition then starts nothing.
        if (stopScheduled || phase == Phase::Stopped)
            return;
        stopScheduled = true;
        if (phase == Phase::Created || phase == Phase::Ready) {
            // Never started: nothing to undo, and a later startComposition starts nothing.
            phase = Phase::Stopped;
            return;
        }
    }
    // Queued on the serial queue, the stop runs after any start job queued before it.
    ZelDispatch_async_f(lifecycleQueue, this,
                        [](void *context) { static_cast<ZelRuntimeState *>(context)->runStop(); });
}

void ZelRuntimeState::runStop() {
    bool undo;
    {
        std::lock_guard lock(mutex);
        phase = Phase::Stopping;
        undo = entryPointsCalled;
    }
    // The entry points run in reverse order of the start (trigger stop, instance fini, cleanup),
    // each only if exported.
    if (undo) {
        if (entryPoints.instanceTriggerStop)
            entryPoints.instanceTriggerStop(nullptr);
        if (entryPoints.instanceFini)
            entryPoints.instanceFini();
        if (entryPoints.cleanup)
            entryPoints.cleanup();
    }
    setPhase(Phase::Stopped);
}

void ZelRuntimeState::fini() {
    {
        std::lock_guard lock(mutex);
        // fini runs once; later calls return at once.
        if (finished)
            return;
        finished = true;
    }

    stopCompositionAsOrderedByComposition();
    // On its own queue, the signalling job could not run until this one returns, so fini logs and
    // goes on without waiting.
    if (lifecycleQueue && ZelDispatch_isCurrentQueue(lifecycleQueue)) {
        ZEL_LOG("Error: The composition's runtime can't be finished from its own lifecycle queue; it doesn't wait "
                "for the composition to stop.");
    } else if (!isStopped()) {
        ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
        if (done) {
            // The stop job is ahead of this one on the serial queue.
            ZelDispatch_async_f(lifecycleQueue, done, [](void *context) {
                ZelDispatchSemaphore_signal(static_cast<ZelDispatchSemaphore>(context));
                ZelEventLoop_wake();
            });
            waitServingMainThread(done);
            ZelDispatchSemaphore_release(done);
        }
    }

    // These are the hooks copied in init.
    if (channelHooks.stop)
        channelHooks.stop(this);
    ZelEventLoop_clearStopHandler(this);

    std::vector<void (*)(void)> callbacks;
    {
        std::lock_guard lock(persistentState->finiCallbacksMutex);
        // The callbacks are taken out under the lock and run without it, so a callback may add
        // another without blocking; that one is left in the list and never run by fini.
        callbacks.swap(persistentState->finiCallbacks);
    }
    for (auto callback : callbacks)
        callback();
}

bool ZelRuntimeState::isStopped() {
    std::lock_guard lock(mutex);
    // Created, Ready and Stopped count as stopped; Starting, Running and Stopping do not.
    return phase != Phase::Starting && phase != Phase::Running && phase != Phase::Stopping;
}

pid_t ZelRuntimeState::getRunnerPid() { return runnerPid; }

void ZelRuntimeState::disableTermination() {
    // Only the first nested disable logs, and only with debugging on.
    if (terminationDisabledCount.fetch_add(1) == 0 && ZelIsDebugEnabled())
        ZEL_LOG("Termination disabled: nothing to change on this platform.");
}

void ZelRuntimeState::enableTermination() {
    int previous = terminationDisabledCount.load();
    // On failure the compare-exchange reloads `previous` and retries, and it stops at zero, so the
    // count never goes negative. An enable with nothing left to undo leaves it at 0 and warns.
    while (previous > 0 && !terminationDisabledCount.compare_exchange_weak(previous, previous - 1)) {
    }
    if (previous == 0)
        ZEL_LOG("Warning: Termination was enabled more often than it was disabled.");
}

int ZelRuntimeState::getExitStatus() { return exitStatus.load(); }
