// The runtime state: one per running composition. It keeps what the process was started with (control and
// telemetry addresses, pause flag, runner pid and pipe, working directory, the executable's handle), drives the
// composition's life through the entry points that the executable exports, and runs the fini callbacks.
//
// Threads: start-up and stop run on the runtime state's lifecycle queue (a serial queue with its own thread), never
// on the main thread, so that work which the composition sends to the main thread while it starts or stops (window
// creation) completes while the main thread keeps serving the event loop.
//  - startComposition() returns once the start has completed (or failed). Called on the main thread it serves the
//    event loop while it waits; called elsewhere it only waits (the main thread is then expected to be serving).
//  - stopCompositionAsOrderedByComposition() never waits: it may be called from node-class code that holds node
//    claims, which the stop needs. isStopped() turns true once the stop has run on the lifecycle queue.
//  - fini() runs on the calling thread (main's, after its loop): it stops the composition if that has not happened,
//    then runs the fini callbacks, once.
// Ownership: made with `new`, freed with `delete` after fini(). The persistent state belongs to the runtime state.
#pragma once

#include "platform/dispatch/ZelDispatch.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class ZelRuntimeState;

/// What init throws when the runtime cannot be prepared; what() says why.
class ZelException : public std::exception {
public:
    explicit ZelException(std::string message) : message(std::move(message)) {}
    const char *what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

/// The part of the runtime state that the composition's code and the libraries reach through the member pointer.
class ZelRuntimePersistentState {
public:
    ZelRuntimePersistentState() = default;
    ZelRuntimePersistentState(const ZelRuntimePersistentState &) = delete;
    ZelRuntimePersistentState &operator=(const ZelRuntimePersistentState &) = delete;

    /// True once a stop was asked for (by the composition, a signal, the control channel or the runner).
    bool isStopRequested();
    /// `callback` runs once, when the runtime state is finished; NULL is ignored. Any thread.
    void addFiniCallback(void (*callback)(void));
    /// The composition's working directory, an absolute path. Borrowed: valid while the runtime state lives.
    char *getWorkingDirectory();
    /// The process's current directory ("" when it can't be read, logged).
    static std::string getCurrentWorkingDirectory();

private:
    friend class ZelRuntimeState;
    std::atomic<bool> stopRequested{false};
    std::mutex finiCallbacksMutex;
    std::vector<void (*)(void)> finiCallbacks;
    std::string workingDirectory;
};

/// Where the control and telemetry channels attach. `start` runs at the end of init, on init's thread, and may throw
/// ZelException to refuse the start; `stop` runs in fini, before the fini callbacks. Either may be NULL.
struct ZelRuntimeChannelHooks {
    void (*start)(ZelRuntimeState *runtimeState);
    void (*stop)(ZelRuntimeState *runtimeState);
};

class ZelRuntimeState {
public:
    ZelRuntimeState();
    ~ZelRuntimeState();
    ZelRuntimeState(const ZelRuntimeState &) = delete;
    ZelRuntimeState &operator=(const ZelRuntimeState &) = delete;

    /// Prepares the runtime. Throws ZelException when the executable handle is NULL, when init already ran, or when
    /// the channels refuse to start. An empty or NULL working directory means the process's current directory.
    void init(void *hostContext, const char *controlAddress, const char *telemetryAddress, bool isPaused,
              pid_t runnerPid, int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory,
              void *executableHandle);

    /// Starts the composition (zelSetup, zelInstanceInit, zelInstanceTriggerStart) on the lifecycle queue and waits
    /// for it (see above). An executable without zelSetup is logged as an error; the composition then counts as
    /// stopped and getExitStatus() becomes 1. Only the first call starts anything.
    void startComposition();
    /// Stops the composition (zelInstanceTriggerStop, zelInstanceFini, zelCleanup) on the lifecycle queue, after any
    /// start still running. Returns at once; repeated calls do nothing more.
    void stopCompositionAsOrderedByComposition();
    /// Stops the composition if needed and waits for that, closes the channels, runs the fini callbacks once.
    void fini();
    /// False from startComposition() until the composition has stopped or failed to start; true otherwise.
    bool isStopped();
    pid_t getRunnerPid();
    /// Counted; the process has no sudden termination to turn off on this platform.
    void disableTermination();
    void enableTermination();

    /// 0, or 1 when the composition could not be prepared or started: the status for `main` to return.
    int getExitStatus();

    ZelRuntimePersistentState *persistentState;

    // --- What the channels and the composition runtime read ---------------------------------------------------
    void *getExecutableHandle() const { return executableHandle; }
    /// Empty when not given.
    const std::string &getControlAddress() const { return controlAddress; }
    const std::string &getTelemetryAddress() const { return telemetryAddress; }
    int getRunnerPipe() const { return runnerPipe; }
    bool shouldContinueIfRunnerDies() const { return continueIfRunnerDies; }
    /// Whether init was asked to start paused. The live pause flag is the composition runtime's
    /// (ZelCompositionRuntime_setPaused, zelIsPaused); init hands this value to it.
    bool wasStartedPaused() const { return startedPaused; }
    /// Every call that enters the composition from outside runs on this serial queue, in order with start and stop.
    /// Borrowed: valid while the runtime state lives.
    ZelDispatchQueue getLifecycleQueue() const { return lifecycleQueue; }
    /// Slot for the channels' own record; the runtime state never reads it.
    void *channelData = nullptr;

    /// Hooks used by every runtime state whose init runs after this call. NULL removes them.
    static void setChannelHooks(const ZelRuntimeChannelHooks *hooks);

private:
    enum class Phase { Created, Ready, Starting, Running, Stopping, Stopped };

    void runStart();
    void runStop();
    void setPhase(Phase phase);
    void *lookUp(const char *name);

    /// The composition's entry points, looked up once when the start begins, so that the stop needs no handle (the
    /// executable's handle may be closed once init has returned).
    struct EntryPoints {
        void (*setup)(void) = nullptr;
        void (*instanceInit)(void) = nullptr;
        void (*instanceTriggerStart)(void *) = nullptr;
        void (*instanceTriggerStop)(void *) = nullptr;
        void (*instanceFini)(void) = nullptr;
        void (*cleanup)(void) = nullptr;
    } entryPoints;

    std::mutex mutex;
    Phase phase = Phase::Created;
    bool started = false;           ///< startComposition ran
    bool stopScheduled = false;     ///< the stop job is on the lifecycle queue
    bool entryPointsCalled = false; ///< zelSetup ran, so the stop entry points must run
    bool finished = false;          ///< fini ran
    std::atomic<int> exitStatus{0};
    std::atomic<int> terminationDisabledCount{0};

    void *hostContext = nullptr;
    std::string controlAddress;
    std::string telemetryAddress;
    bool startedPaused = false;
    pid_t runnerPid = 0;
    int runnerPipe = -1;
    bool continueIfRunnerDies = false;
    void *executableHandle = nullptr;
    ZelDispatchQueue lifecycleQueue = nullptr;
    ZelRuntimeChannelHooks channelHooks{nullptr, nullptr};
};
