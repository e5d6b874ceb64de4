#include "runtime/ZelRuntime.h"

#include "platform/app/ZelApp.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelRuntimeState.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <getopt.h>
#include <string>
#include <unistd.h>
#include <vector>

ZelRuntimeState *zelRuntimeState = nullptr;
const char *zelTopLevelCompositionIdentifier = "Top";
pthread_t ZelApp_mainThread;

namespace {

/// The process-wide runtime state that the functions here use; `zelRuntimeState` holds the same pointer for the
/// composition's generated code.
ZelRuntimeState *runtimeState = nullptr;
/// The start-up composition state: node-class code run during the start may keep it, so it lives until the process
/// ends. Held here (volatile: the store must stay even though nothing reads it) so that it stays reachable rather
/// than leaked.
ZelCompositionState *volatile startState = nullptr;

/// The largest process id the system hands out: one less than the kernel's pid_max, which ids stay below (the
/// kernel's own limit when it can't be read).
long long largestProcessId() {
    long long limit = 4194304;
    if (FILE *file = fopen("/proc/sys/kernel/pid_max", "r")) {
        if (fscanf(file, "%lld", &limit) != 1 || limit < 2)
            limit = 4194304;
        fclose(file);
    }
    return limit - 1;
}

/// Reads the value of `option` as a number from 1 to `largest`; otherwise says why in `errors` and leaves `out`.
void readPositiveNumber(const char *option, const char *text, long long largest, int &out,
                        std::vector<std::string> &errors) {
    // The bounded quote keeps a huge value out of the log.
    std::string quotedText = std::string("'") + std::string(text).substr(0, 40) + (strlen(text) > 40 ? "...'" : "'");
    bool digitsOnly = *text != '\0' && strspn(text, "0123456789") == strlen(text);
    if (!digitsOnly) {
        errors.push_back(std::string("Error: The option --") + option + " needs a positive number, not " + quotedText +
                         ".");
        return;
    }
    errno = 0;
    long long value = strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < 1 || value > largest) {
        errors.push_back(std::string("Error: The value ") + quotedText + " of the option --" + option +
                         " is out of range (1 to " + std::to_string(largest) + ").");
        return;
    }
    out = static_cast<int>(value);
}

void copyFileToStandardOutput(const std::string &path) {
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return;
    char buffer[1024];
    for (;;) {
        size_t count = fread(buffer, 1, sizeof buffer, file);
        if (count == 0)
            break;
        fwrite(buffer, 1, count, stdout);
    }
    fclose(file);
}

void printLicenses() {
    // Everything goes through stdout's one stream, so headings and contents arrive in order.
    printf("This composition may include software licensed under the following terms:\n\n");

    std::string folder;
    if (*ZelGetFrameworkPath())
        folder = std::string(ZelGetFrameworkPath()) + "/Zel.framework/Versions/2/Documentation/Licenses";
    else if (*ZelGetRunnerFrameworkPath())
        folder = std::string(ZelGetRunnerFrameworkPath()) + "/ZelRunner.framework/Versions/2/Documentation/Licenses";

    int printed = 0;
    if (!folder.empty() && access(folder.c_str(), F_OK) == 0) {
        if (DIR *directory = opendir(folder.c_str())) {
            while (dirent *entry = readdir(directory)) {
                if (entry->d_name[0] == '.')
                    continue;
                printf("=== %s =====================================================\n\n", entry->d_name);
                copyFileToStandardOutput(folder + "/" + entry->d_name);
                printf("\n\n\n");
                ++printed;
            }
            closedir(directory);
        }
    }

    if (printed == 0)
        printf("(No license information found.)\n");
}

/// The runtime state of `compositionState`, or the process-wide one for NULL.
ZelRuntimeState *runtimeStateOf(ZelCompositionState *compositionState) {
    return compositionState ? compositionState->runtimeState : runtimeState;
}

} // namespace

extern "C" void zelInit(int argc, char **argv) {
    bool launchedAsApplication = false;

    // The Finder's process serial number ("-psn_...") is no option of ours; it only says how we were launched.
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && strncmp(argv[i], "-psn_", 5) == 0)
            launchedAsApplication = true;
        else
            arguments.push_back(argv[i]);
    }
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    bool hasControlAddress = false;
    std::string controlAddress;
    bool hasTelemetryAddress = false;
    std::string telemetryAddress;
    bool isPaused = false;
    pid_t runnerPid = 0;
    int runnerPipe = -1;
    bool continueIfRunnerDies = false;
    bool doPrintHelp = false;
    bool doPrintLicenses = false;
    // A runner that passes a wrong value would otherwise get silence: the start is refused instead, after parsing.
    std::vector<std::string> optionErrors;

    static const option options[] = {
        {"help", no_argument, nullptr, 0},
        {"zel-control", required_argument, nullptr, 0},
        {"zel-telemetry", required_argument, nullptr, 0},
        {"zel-pause", no_argument, nullptr, 0},
        {"zel-loader", required_argument, nullptr, 0},
        {"zel-runner-pipe", required_argument, nullptr, 0},
        {"zel-continue-if-runner-dies", no_argument, nullptr, 0},
        {"zel-licenses", no_argument, nullptr, 0},
        {"zel-runner-pid", required_argument, nullptr, 0},
        {nullptr, 0, nullptr, 0},
    };

    if (argumentCount > 0) {
        optind = 0; // a full restart of getopt's scan, whatever ran before
        int optionIndex = -1;
        int result;
        while ((result = getopt_long(argumentCount, arguments.data(), "", options, &optionIndex)) != -1) {
            if (result != 0) // getopt_long has reported it
                continue;
            switch (optionIndex) {
            case 0:
                doPrintHelp = true;
                break;
            case 1:
                controlAddress = optarg;
                hasControlAddress = true;
                break;
            case 2:
                telemetryAddress = optarg;
                hasTelemetryAddress = true;
                break;
            case 3:
                isPaused = true;
                break;
            case 4:
                break;
            case 5:
                readPositiveNumber("zel-runner-pipe", optarg, INT_MAX, runnerPipe, optionErrors);
                break;
            case 6:
                continueIfRunnerDies = true;
                break;
            case 7:
                doPrintLicenses = true;
                break;
            case 8:
                readPositiveNumber("zel-runner-pid", optarg, largestProcessId(), runnerPid, optionErrors);
                break;
            default:
                ZEL_LOG("Error: Unknown option %d.", optionIndex);
                break;
            }
            optionIndex = -1;
        }
    }

    if (!launchedAsApplication && !hasControlAddress && getppid() == 1)
        launchedAsApplication = true;

    if (doPrintHelp) {
        printf("Usage: %s [options]\n"
               "Options:\n"
               "  --help                                   Display this information.\n"
               "  --zel-licenses                           Display license information.\n",
               argc > 0 && argv[0] ? argv[0] : "");
        exit(0);
    }

    if (doPrintLicenses) {
        printLicenses();
        exit(0);
    }

    if (hasControlAddress && controlAddress.empty())
        optionErrors.push_back("Error: The option --zel-control needs an address; it was given an empty one.");
    if (hasTelemetryAddress && telemetryAddress.empty())
        optionErrors.push_back("Error: The option --zel-telemetry needs an address; it was given an empty one.");
    if (!optionErrors.empty()) {
        for (const std::string &error : optionErrors)
            ZEL_LOG("%s", error.c_str());
        exit(EXIT_FAILURE);
    }

    // A program that draws (it holds the X11 layer) can do nothing without an X display: it ends at once, before its
    // channels open and the composition starts, rather than run with windows that can't exist. The layer is looked up
    // by name, as ZelApp_init is below: an executable without it needs no display.
    using OpenDisplay = void *(*)(const char **problem);
    if (auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "ZelX11_openDisplay"))) {
        const char *problem = nullptr;
        if (!openDisplay(&problem)) {
            ZEL_LOG("Error: %s The composition can't be started without an X display.", problem ? problem : "");
            exit(EXIT_FAILURE);
        }
    }

    // The executable's own image: glibc opens it only as the main program's handle, which the executable's exported
    // entry points (it is linked with -rdynamic) are reached through.
    void *executableHandle = dlopen(nullptr, RTLD_NOW);
    if (!executableHandle) {
        const char *error = dlerror();
        ZEL_LOG("The composition couldn't be started because a handle to the executable couldn't be obtained : %s",
                error ? error : "");
        return;
    }

    zelInitInProcess(nullptr, hasControlAddress ? controlAddress.c_str() : nullptr,
                     hasTelemetryAddress ? telemetryAddress.c_str() : nullptr, isPaused, runnerPid, runnerPipe,
                     continueIfRunnerDies, "", executableHandle, nullptr, launchedAsApplication);

    dlclose(executableHandle);
}

extern "C" void zelInitInProcess(void *hostContext, const char *controlAddress, const char *telemetryAddress,
                                 bool isPaused, pid_t runnerPid, int runnerPipe, bool continueIfRunnerDies,
                                 const char *workingDirectory, void *executableHandle, void *givenRuntimeState,
                                 bool launchedAsApplication) {
    auto *state = static_cast<ZelRuntimeState *>(givenRuntimeState);
    if (!state) {
        state = new ZelRuntimeState();
        ZelEventLoop_installSignalHandlers();
        ZelEventLoop_installSleepHandlers();
        ZelEventLoop_disableAppNap();
    }
    runtimeState = state;
    zelRuntimeState = state;

    startState = zelCreateCompositionState(state, "");
    zelAddCompositionStateToThreadLocalStorage(startState);

    try {
        state->init(hostContext, controlAddress, telemetryAddress, isPaused, runnerPid, runnerPipe,
                    continueIfRunnerDies, workingDirectory, executableHandle);
    } catch (const ZelException &exception) {
        ZEL_LOG("%s", exception.what());
        zelRemoveCompositionStateFromThreadLocalStorage();
        return;
    }

    if (launchedAsApplication) {
        if (auto appInit = reinterpret_cast<void (*)(bool)>(dlsym(RTLD_DEFAULT, "ZelApp_init")))
            appInit(true);
    }

    state->startComposition();

    if (state->persistentState->isStopRequested())
        state->stopCompositionAsOrderedByComposition();

    zelRemoveCompositionStateFromThreadLocalStorage();
}

extern "C" void *zelFini(void) {
    if (!runtimeState)
        return nullptr;
    runtimeState->fini();
    return runtimeState;
}

extern "C" void zelFiniRuntimeState(void *state) { delete static_cast<ZelRuntimeState *>(state); }

extern "C" char *zelGetWorkingDirectory(ZelCompositionState *compositionState) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        return state->persistentState->getWorkingDirectory();
    return strdup(ZelRuntimePersistentState::getCurrentWorkingDirectory().c_str());
}

extern "C" pid_t zelGetRunnerPid(ZelCompositionState *compositionState) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        return state->getRunnerPid();
    return -1;
}

extern "C" void zelStopComposition(ZelCompositionState *compositionState) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        state->stopCompositionAsOrderedByComposition();
}

extern "C" void zelAddCompositionFiniCallback(ZelCompositionState *compositionState, void (*callback)(void)) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        state->persistentState->addFiniCallback(callback);
}

extern "C" void zelDisableTermination(ZelCompositionState *compositionState) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        state->disableTermination();
}

extern "C" void zelEnableTermination(ZelCompositionState *compositionState) {
    if (ZelRuntimeState *state = runtimeStateOf(compositionState))
        state->enableTermination();
}

extern "C" bool zelIsCurrentCompositionStopped(void) { return !runtimeState || runtimeState->isStopped(); }
