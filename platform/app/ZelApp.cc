/*
 * Provides application-level services: one-time setup of the main dispatch queue, synchronous work
 * on the main thread, and the application name and framework folders derived from the executable's
 * path. Working-directory, finalisation-callback, stop and quit requests are forwarded to the
 * runtime state of the current composition. An atomic count of exit holds lets work delay the end
 * of the process, and ZelApp_finishBeforeExit serves the event loop on the main thread until each
 * hold has been released.
 */
#include "platform/app/ZelApp.h"
#include "platform/app/ZelApp_internal.h"

#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionState.h"
#include "platform/runtime/ZelRuntimeState.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

void *ZelApp_splashWindow = nullptr;
double ZelApp_windowFadeSeconds = 0.45;
int ZelGraphicsWindowDefaultWidth = 1024;

namespace {

std::once_flag initOnce;
// Set by the first ZelApp_init(true) and never cleared.
std::atomic<bool> isGuiApplication{false};
// Counts outstanding exit holds; ZelApp_releaseExit never takes it below zero.
std::atomic<int> exitHolds{0};

// Examples: "/a/b" gives "/a", "/b" gives "/", and "b" gives "".
std::string parentOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponentOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// <bundle> when `executablePath` is <bundle>/Contents/MacOS/<exe>, else "".
std::string bundleFolderOf(const std::string &executablePath) {
    // Example: "/X/B.app/Contents/MacOS/b" gives "/X/B.app", while "/MacOS/b" fails the Contents
    // check and gives "".
    std::string macOS = parentOf(executablePath);
    if (lastComponentOf(macOS) != "MacOS")
        return "";
    std::string contents = parentOf(macOS);
    if (lastComponentOf(contents) != "Contents")
        return "";
    return parentOf(contents);
}

/// The runtime state of the calling thread's composition, else the process's (exported by the executable's runtime
/// entry, looked up by name because this library is also used without one), else NULL.
ZelRuntimeState *currentRuntimeState() {
    if (ZelCompositionState *state = zelGetCompositionStateFromThreadLocalStorage())
        if (state->runtimeState)
            return state->runtimeState;
    if (auto *processState = static_cast<ZelRuntimeState **>(dlsym(RTLD_DEFAULT, "zelRuntimeState")))
        return *processState;
    return nullptr;
}

// `which` picks one of two cache slots, so it must be 0 or 1, and each slot must always be asked
// for the same framework. The cached strings live for the whole process, which lets callers hand
// out their c_str.
const std::string &frameworksFolder(const char *frameworkName, int which) {
    // Computed once per framework: the executable does not move while it runs.
    static std::string folders[2];
    static std::once_flag once[2];
    std::call_once(once[which], [&] {
        folders[which] = ZelAppDetail::findFrameworksFolder(ZelAppDetail::getExecutablePath(), frameworkName);
    });
    return folders[which];
}

} // namespace

namespace ZelAppDetail {

std::string getExecutablePath() {
    // readlink with a growing buffer: no fixed limit on the path's length.
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            ZEL_LOG("Error: Couldn't read the executable's path: %s", strerror(errno));
            return "";
        }
        // readlink neither terminates the string nor reports a longer path, so a result that fills
        // the buffer may be cut off. Only a shorter result is taken; otherwise the buffer doubles
        // (256, 512, ...) and the read is repeated.
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string findFrameworksFolder(const std::string &executablePath, const char *frameworkName) {
    std::string bundle = bundleFolderOf(executablePath);
    if (bundle.empty() || !frameworkName)
        return "";
    // A bundle at the root gives "/Contents/Frameworks" rather than "//Contents/Frameworks".
    std::string frameworks = (bundle == "/" ? "" : bundle) + "/Contents/Frameworks";
    if (access((frameworks + "/" + frameworkName).c_str(), F_OK) != 0)
        return "";
    return frameworks;
}

std::string applicationNameFor(const std::string &executablePath) {
    std::string bundle = bundleFolderOf(executablePath);
    if (!bundle.empty() && bundle != "/") {
        std::string name = lastComponentOf(bundle);
        // "B.app" becomes "B", while ".app" alone is not longer than four characters and stays as
        // it is.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            name.resize(name.size() - 4);
        if (!name.empty())
            return name;
    }
    return lastComponentOf(executablePath);
}

} // namespace ZelAppDetail

extern "C" void ZelApp_init(bool isGui) {
    std::call_once(initOnce, [] {
        // Make sure the main queue exists before anything is sent to it.
        ZelDispatch_getMainQueue();
    });
    // exchange returns the previous value, so only the first call with true logs, and only when
    // debugging is enabled.
    if (isGui && !isGuiApplication.exchange(true) && ZelIsDebugEnabled())
        ZEL_LOG("The application is up, with windows.");
}

extern "C" void ZelApp_executeOnMainThread_f(void *context, void (*function)(void *context)) {
    if (!function) {
        ZEL_LOG("Error: Nothing to run on the main thread (NULL function).");
        return;
    }
    if (ZelDispatch_isMainThread()) {
        function(context);
        return;
    }
    ZelDispatch_sync_f(ZelDispatch_getMainQueue(), context, function);
}

// The copy is made with strdup; an executable path that can't be read gives "".
extern "C" char *ZelApp_getName(void) {
    std::string name = ZelAppDetail::applicationNameFor(ZelAppDetail::getExecutablePath());
    return strdup(name.c_str());
}

// Slots 0 and 1 of the cache serve the two frameworks, so these indices must stay distinct.
extern "C" const char *ZelGetFrameworkPath(void) { return frameworksFolder("Zel.framework", 0).c_str(); }

extern "C" const char *ZelGetRunnerFrameworkPath(void) { return frameworksFolder("ZelRunner.framework", 1).c_str(); }

extern "C" char *ZelGetWorkingDirectory(void) {
    if (ZelRuntimeState *runtimeState = currentRuntimeState())
        return runtimeState->persistentState->getWorkingDirectory();
    // No composition: the process's current directory, kept per thread until this thread's next call.
    static thread_local std::string current;
    current = ZelRuntimePersistentState::getCurrentWorkingDirectory();
    return current.data();
}

extern "C" void ZelAddCompositionFiniCallback(void (*callback)(void)) {
    if (!callback)
        return;
    if (ZelRuntimeState *runtimeState = currentRuntimeState()) {
        runtimeState->persistentState->addFiniCallback(callback);
        return;
    }
    ZEL_LOG("Warning: There is no composition to finalise in this process; the callback will never run.");
}

extern "C" void ZelApp_holdExit(void) { exitHolds.fetch_add(1); }

extern "C" void ZelApp_releaseExit(void) {
    int previous = exitHolds.load();
    // compare_exchange_weak reloads `previous` on failure, so the loop retries with the current
    // count and stops at zero. If two threads release a single hold, the count ends at 0 and the
    // second thread logs the warning.
    while (previous > 0 && !exitHolds.compare_exchange_weak(previous, previous - 1)) {
    }
    if (previous == 0) {
        ZEL_LOG("Warning: The end of the process was released more often than it was held.");
        return;
    }
    // `main` may be waiting for this one.
    ZelEventLoop_wake();
}

extern "C" void ZelApp_finishBeforeExit(void) {
    if (!ZelDispatch_isMainThread()) {
        ZEL_LOG("Error: ZelApp_finishBeforeExit serves the main thread, so it can only be called there.");
        return;
    }
    // Holds are released by work finished on this thread, so the loop keeps serving events until
    // the count reaches zero.
    while (exitHolds.load() > 0)
        ZelEventLoop_processEvent(0);
}

extern "C" bool ZelApp_isStopping(void) {
    ZelRuntimeState *runtimeState = currentRuntimeState();
    // Gives false without a runtime state, so a process without a composition never counts as
    // stopping.
    return runtimeState && runtimeState->persistentState->isStopRequested();
}

extern "C" void ZelApp_terminate(void) {
    ZelRuntimeState *runtimeState = currentRuntimeState();
    if (!runtimeState) {
        ZEL_LOG("Warning: There is no composition to stop in this process; Quit does nothing.");
        return;
    }
    runtimeState->stopCompositionAsOrderedByComposition();
}
