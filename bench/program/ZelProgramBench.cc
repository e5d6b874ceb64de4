// The program's frame rate and where a frame's time goes, measured from outside as a runner sees it: the bundle runs
// under the X server of DISPLAY with a telemetry channel, and the node execution reports of each display-refresh
// event are timed as they arrive. Run by hand:
//     ZelProgramBench [--events N] [--warmup N] [--large WxH] [--serial-gl] [--lp-threads N] [--program PATH]
//                     [--compare OLDER_PROGRAM [--rounds N]]
// It runs for N display-refresh events at the window's default size, then resizes the window to the large size and
// runs N more. Mesa's software renderer rasterizes on threads of its own after a flush, so a stage's time holds the
// wait for the previous stage's pixels; --serial-gl has it rasterize in the flushing thread, so that each stage's
// time is its own (the frame rate is then lower than in an ordinary run). --lp-threads sets the number of those
// rasterizer threads (Mesa's LP_NUM_THREADS).
// With --compare, the program and an older build of it run by turns, at the default size only, for N rounds each
// (the order alternating from round to round), so that both see the same machine in the same minutes: on a shared
// machine the frame rate of runs minutes apart says little. It prints each run and the medians of both.
#include "tests/e2e/ZelProgramDriver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

using namespace ZelProgramDriver;

/// The image stages of a frame, in the order the picture goes through them, with the node that does each.
struct Stage {
    const char *name;
    const char *node;
};
const Stage stages[] = {
    {"render layers", "RenderLayersToImage"},
    {"frost", "FrostImage"},
    {"mirror", "MirrorImage"},
    {"feedback", "BlendImageWithFeedback2"},
    {"colour", "SharpenImage"},
    {"offset", "RadiallyOffsetImageRGBChannels"},
    {"resize", "ResizeImage"},
    {"window", "RenderImageToWindow_Driver"},
};
/// Runs once in every display-refresh event that isn't dropped (the trigger's time drives it directly).
const char *refreshNode = "Wave2";
const char *refreshPort = "FireOnDisplayRefresh_Driver:requestedFrame";

struct Totals {
    long refreshEvents = 0, dropped = 0, framesToWindow = 0;
    double firstSeconds = 0, lastSeconds = 0;
    std::map<std::string, double> stageSeconds;
    std::map<std::string, long> stageCount;
    double allNodeSeconds = 0;
    /// Every node execution, and each frame from its first node's start to the window node's finish.
    std::vector<std::pair<double, double>> executions, frames;
    double frameStart = 0;
    /// The program's CPU time (all its threads) over the counted events, in seconds.
    double cpuSeconds = 0;
};

/// The CPU time that process `pid` has used so far, all threads, user and system; -1 when it can't be read.
double cpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields counted here follow its closing parenthesis.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    if (!(fields >> user >> system))
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

/// Reads telemetry until `events` display-refresh events (run or dropped) have been counted, after `warmup` more.
bool measure(Channels &channels, pid_t pid, long warmup, long events, Totals &totals, int timeoutMs) {
    std::map<std::string, double> started;
    long seen = 0;
    double deadline = now() + timeoutMs / 1000.0;
    double cpuAtStart = warmup == 0 ? cpuSecondsOf(pid) : -1;
    while (seen < warmup + events) {
        if (now() > deadline)
            return false;
        if (cpuAtStart < 0 && seen >= warmup)
            cpuAtStart = cpuSecondsOf(pid);
        std::string text = channels.telemetry(500);
        if (text.empty())
            continue;
        double t = now();
        Json report(text);
        std::string kind = report.text("report");
        bool counting = seen >= warmup;
        if (kind == "nodeExecutionStarted") {
            std::string node = report.text("node");
            started[node] = t;
            if (node == refreshNode) {
                ++seen;
                if (counting) {
                    ++totals.refreshEvents;
                    if (totals.frameStart == 0)
                        totals.frameStart = t;
                    if (totals.firstSeconds == 0)
                        totals.firstSeconds = t;
                    totals.lastSeconds = t;
                }
            }
        } else if (kind == "nodeExecutionFinished") {
            std::string node = report.text("node");
            auto s = started.find(node);
            if (s == started.end())
                continue;
            double begin = s->second, elapsed = t - begin;
            started.erase(s);
            if (!counting)
                continue;
            totals.allNodeSeconds += elapsed;
            totals.executions.push_back({begin, t});
            totals.stageSeconds[node] += elapsed;
            ++totals.stageCount[node];
            if (node == "RenderImageToWindow_Driver") {
                ++totals.framesToWindow;
                if (totals.frameStart != 0)
                    totals.frames.push_back({totals.frameStart, t});
                totals.frameStart = 0;
            }
        } else if (kind == "eventDropped" && report.text("port") == refreshPort) {
            ++seen;
            if (counting)
                ++totals.dropped;
        }
    }
    double cpuAtEnd = cpuSecondsOf(pid);
    totals.cpuSeconds = cpuAtStart >= 0 && cpuAtEnd >= cpuAtStart ? cpuAtEnd - cpuAtStart : 0;
    return true;
}

double framesPerSecond(const Totals &totals) {
    double span = totals.lastSeconds - totals.firstSeconds;
    return span > 0 ? totals.framesToWindow / span : 0.0;
}

double cpuMsPerFrame(const Totals &totals) {
    return totals.framesToWindow ? totals.cpuSeconds * 1000 / static_cast<double>(totals.framesToWindow) : 0.0;
}

/// The share of the frames' time in which no node was executing: the runtime's own scheduling, locking and
/// transmission (and the telemetry that reports them).
double runtimeShare(const Totals &totals) {
    std::vector<std::pair<double, double>> executions = totals.executions;
    std::sort(executions.begin(), executions.end());
    double frameTime = 0, busy = 0;
    for (auto [begin, end] : totals.frames) {
        frameTime += end - begin;
        double coveredUntil = begin;
        for (auto [a, b] : executions) {
            if (b <= coveredUntil || a >= end)
                continue;
            a = std::max(a, coveredUntil);
            b = std::min(b, end);
            busy += b - a;
            coveredUntil = b;
        }
    }
    return frameTime > 0 ? 1 - busy / frameTime : 0;
}

void print(const char *title, int width, int height, const Totals &totals) {
    double span = totals.lastSeconds - totals.firstSeconds;
    long run = totals.refreshEvents;
    printf("%s, %dx%d: %ld display-refresh events (%ld run, %ld dropped) in %.2f s\n", title, width, height,
           run + totals.dropped, run, totals.dropped, span);
    printf("  frames drawn per second: %.1f (images handed to the window)\n", framesPerSecond(totals));
    printf("  CPU time per frame: %.1f ms (all the program's threads)\n", cpuMsPerFrame(totals));
    printf("  events dropped: %ld (%.1f%%)\n", totals.dropped,
           run + totals.dropped ? 100.0 * totals.dropped / (run + totals.dropped) : 0.0);
    printf("  time per frame by stage (ms, mean over the frames that ran it):\n");
    double imageSeconds = 0;
    for (const Stage &stage : stages) {
        auto s = totals.stageSeconds.find(stage.node);
        auto c = totals.stageCount.find(stage.node);
        double mean = s != totals.stageSeconds.end() && c->second ? s->second / c->second : 0;
        imageSeconds += s != totals.stageSeconds.end() ? s->second : 0;
        printf("    %-14s %8.2f   (%s)\n", stage.name, mean * 1000, stage.node);
    }
    double frames = run ? static_cast<double>(run) : 1.0;
    printf("    %-14s %8.2f   (the image stages together)\n", "all stages", imageSeconds * 1000 / frames);
    printf("    %-14s %8.2f   (the other nodes of the event)\n", "other nodes",
           (totals.allNodeSeconds - imageSeconds) * 1000 / frames);
    double frameMs = 0;
    for (auto [begin, end] : totals.frames)
        frameMs += (end - begin) * 1000;
    printf("  a frame from its first node to the window: %.2f ms; runtime's own share of it: %.1f%%\n",
           totals.frames.empty() ? 0.0 : frameMs / totals.frames.size(), 100 * runtimeShare(totals));
    printf("  60 Hz budget: %.2f ms a frame\n", 1000.0 / 60);
}

bool parseSize(const char *text, int &width, int &height) { return sscanf(text, "%dx%d", &width, &height) == 2; }

/// What one run of the program measures; `atLarge` only when a large size was asked for.
struct Run {
    int width = 0, height = 0, largeWidth = 0, largeHeight = 0;
    Totals atDefault, atLarge;
};

/// Runs `program` under `server`, measures it at its default size and, when `large` is set, at the large size, and
/// stops it. False (with the reason on standard error) when a measurement failed.
bool runProgram(XServer &server, const std::string &program, const std::vector<std::string> &environment, long warmup,
                long events, bool large, Run &run) {
    std::set<Window> before = server.windowsOfClass("ZelComposition");
    std::string control = ipcAddress("control"), telemetry = ipcAddress("telemetry");
    Process process;
    std::string base = "/tmp/ZelProgramBench." + std::to_string(getpid());
    if (!process.start(program, {"--zel-control=" + control, "--zel-telemetry=" + telemetry}, environment, base)) {
        fprintf(stderr, "Error: %s\n", process.error().c_str());
        return false;
    }
    Channels channels(control, telemetry);
    Window window = server.waitForNewWindow("ZelComposition", before, process, 60000);
    bool ok = false;
    if (!window || !pollUntil([&] { return server.geometry(window, run.width, run.height); }, 60000)) {
        fprintf(stderr, "Error: the program's window didn't appear. Its log:\n%s\n", process.err().c_str());
    } else {
        const int timeoutMs = static_cast<int>(std::min<long>(3600000, 60000 + (events + warmup) * 1000));
        if (!measure(channels, process.pid(), warmup, events, run.atDefault, timeoutMs)) {
            fprintf(stderr, "Error: the display-refresh events stopped coming.\n");
        } else if (!large) {
            ok = true;
        } else {
            runCommand({"xdotool", "windowsize", std::to_string(window), std::to_string(run.largeWidth),
                        std::to_string(run.largeHeight)});
            // The window manager or the screen may hold it smaller: the size it got is measured below.
            int w = 0, h = 0;
            pollUntil([&] { return server.geometry(window, w, h) && w == run.largeWidth && h == run.largeHeight; },
                      10000);
            run.largeWidth = w;
            run.largeHeight = h;
            if (!measure(channels, process.pid(), warmup, events, run.atLarge, timeoutMs))
                fprintf(stderr, "Error: the display-refresh events stopped coming.\n");
            else
                ok = true;
        }
    }
    channels.request("{\"request\":\"stop\"}", 20000);
    if (!process.waitForExit(60000)) {
        process.kill(SIGKILL);
        process.waitForExit(10000);
        ok = false;
    }
    return ok;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Runs the older and the current program by turns and prints each run and the medians.
int compare(XServer &server, const std::string &older, const std::string &current,
            const std::vector<std::string> &environment, long warmup, long events, long rounds) {
    struct Side {
        const char *title;
        std::string program;
        std::vector<double> fps, cpuMs, runtimeShare;
    } sides[2] = {{"older", older, {}, {}, {}}, {"current", current, {}, {}, {}}};
    printf("Frames per second at the default size, %ld events a run, by turns:\n", events);
    for (long round = 0; round < rounds; ++round)
        for (int k = 0; k < 2; ++k) {
            Side &side = sides[(round + k) % 2];
            Run run;
            if (!runProgram(server, side.program, environment, warmup, events, false, run))
                return 1;
            side.fps.push_back(framesPerSecond(run.atDefault));
            side.cpuMs.push_back(cpuMsPerFrame(run.atDefault));
            side.runtimeShare.push_back(100 * runtimeShare(run.atDefault));
            printf("  round %ld %-8s %dx%d: %5.1f frames/s, %6.1f ms CPU a frame, runtime's share %4.1f%%\n", round + 1,
                   side.title, run.width, run.height, side.fps.back(), side.cpuMs.back(), side.runtimeShare.back());
            fflush(stdout);
        }
    for (const Side &side : sides)
        printf("%-8s median: %5.1f frames/s, %6.1f ms CPU a frame, runtime's share %4.1f%%  (%s)\n", side.title,
               median(side.fps), median(side.cpuMs), median(side.runtimeShare), side.program.c_str());
    double olderFps = median(sides[0].fps), currentCpu = median(sides[1].cpuMs);
    printf("current / older: %.2fx the frames per second, %.2fx the CPU time a frame\n",
           olderFps > 0 ? median(sides[1].fps) / olderFps : 0.0,
           median(sides[0].cpuMs) > 0 ? currentCpu / median(sides[0].cpuMs) : 0.0);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::string program = ZEL_PROGRAM, older;
    long events = 300, warmup = 60, rounds = 3;
    int largeWidth = 1920, largeHeight = 1080;
    std::vector<std::string> environment;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--events" && i + 1 < argc)
            events = atol(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc)
            warmup = atol(argv[++i]);
        else if (a == "--large" && i + 1 < argc && parseSize(argv[i + 1], largeWidth, largeHeight))
            ++i;
        else if (a == "--serial-gl")
            environment.push_back("LP_NUM_THREADS=0");
        else if (a == "--lp-threads" && i + 1 < argc && atoi(argv[i + 1]) >= 0)
            environment.push_back(std::string("LP_NUM_THREADS=") + argv[++i]);
        else if (a == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (a == "--compare" && i + 1 < argc)
            older = argv[++i];
        else if (a == "--rounds" && i + 1 < argc)
            rounds = atol(argv[++i]);
        else {
            fprintf(stderr,
                    "Usage: %s [--events N] [--warmup N] [--large WxH] [--serial-gl] [--lp-threads N] "
                    "[--program PATH] [--compare OLDER_PROGRAM [--rounds N]]\n",
                    argv[0]);
            return 2;
        }
    }
    if (events < 1 || warmup < 0 || rounds < 1) {
        fprintf(stderr, "Error: --events and --rounds must be at least 1 and --warmup at least 0.\n");
        return 2;
    }

    XServer server;
    if (!server.open()) {
        fprintf(stderr,
                "Error: no X server. Run it under one, for example:\n"
                "    xvfb-run -a -s '-screen 0 2560x1440x24' %s\n",
                argv[0]);
        return 1;
    }
    if (!older.empty())
        return compare(server, older, program, environment, warmup, events, rounds);
    Run run;
    run.largeWidth = largeWidth;
    run.largeHeight = largeHeight;
    bool ok = runProgram(server, program, environment, warmup, events, true, run);
    if (run.atDefault.refreshEvents)
        print("Default size", run.width, run.height, run.atDefault);
    if (ok)
        print("Large size", run.largeWidth, run.largeHeight, run.atLarge);
    return ok ? 0 : 1;
}
