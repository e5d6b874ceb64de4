// The program's frame rate and where a frame's time goes, measured from outside as a runner sees it: the bundle runs
// under the X server of DISPLAY with a telemetry channel, and the node execution reports of each display-refresh
// event are timed as they arrive. Run by hand:
//     ZelProgramBench [--events N] [--warmup N] [--large WxH] [--serial-gl] [--program PATH]
// It runs for N display-refresh events at the window's default size, then resizes the window to the large size and
// runs N more. Mesa's software renderer rasterizes on threads of its own after a flush, so a stage's time holds the
// wait for the previous stage's pixels; --serial-gl has it rasterize in the flushing thread, so that each stage's
// time is its own (the frame rate is then lower than in an ordinary run).
#include "tests/e2e/ZelProgramDriver.h"

#include <algorithm>
#include <cstdio>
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
};

double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

/// Reads telemetry until `events` display-refresh events (run or dropped) have been counted, after `warmup` more.
bool measure(Channels &channels, long warmup, long events, Totals &totals, int timeoutMs) {
    std::map<std::string, double> started;
    long seen = 0;
    double deadline = now() + timeoutMs / 1000.0;
    while (seen < warmup + events) {
        if (now() > deadline)
            return false;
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
    return true;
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
    printf("  frames drawn per second: %.1f (images handed to the window)\n",
           span > 0 ? totals.framesToWindow / span : 0.0);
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

} // namespace

int main(int argc, char **argv) {
    std::string program = ZEL_PROGRAM;
    long events = 300, warmup = 60;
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
        else if (a == "--program" && i + 1 < argc)
            program = argv[++i];
        else {
            fprintf(stderr, "Usage: %s [--events N] [--warmup N] [--large WxH] [--serial-gl] [--program PATH]\n",
                    argv[0]);
            return 2;
        }
    }
    if (events < 1 || warmup < 0) {
        fprintf(stderr, "Error: --events must be at least 1 and --warmup at least 0.\n");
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
    std::set<Window> before = server.windowsOfClass("ZelComposition");
    std::string control = ipcAddress("control"), telemetry = ipcAddress("telemetry");
    Process process;
    std::string base = "/tmp/ZelProgramBench." + std::to_string(getpid());
    if (!process.start(program, {"--zel-control=" + control, "--zel-telemetry=" + telemetry}, environment, base)) {
        fprintf(stderr, "Error: %s\n", process.error().c_str());
        return 1;
    }
    Channels channels(control, telemetry);
    Window window = 0;
    pollUntil(
        [&] {
            for (Window w : server.windowsOfClass("ZelComposition"))
                if (!before.count(w))
                    window = w;
            return window != 0 || !process.running();
        },
        60000);
    int status = 1;
    int width = 0, height = 0;
    if (!window || !pollUntil([&] { return server.geometry(window, width, height); }, 60000)) {
        fprintf(stderr, "Error: the program's window didn't appear. Its log:\n%s\n", process.err().c_str());
    } else {
        const int timeoutMs = static_cast<int>(std::min<long>(3600000, 60000 + (events + warmup) * 1000));
        Totals atDefault;
        if (!measure(channels, warmup, events, atDefault, timeoutMs)) {
            fprintf(stderr, "Error: the display-refresh events stopped coming.\n");
        } else {
            print("Default size", width, height, atDefault);
            runCommand({"xdotool", "windowsize", std::to_string(window), std::to_string(largeWidth),
                        std::to_string(largeHeight)});
            // The window manager or the screen may hold it smaller: measure the size it got.
            pollUntil(
                [&] { return server.geometry(window, width, height) && width == largeWidth && height == largeHeight; },
                10000);
            Totals atLarge;
            if (!measure(channels, warmup, events, atLarge, timeoutMs))
                fprintf(stderr, "Error: the display-refresh events stopped coming.\n");
            else {
                print("Large size", width, height, atLarge);
                status = 0;
            }
        }
    }
    channels.request("{\"request\":\"stop\"}", 20000);
    if (!process.waitForExit(60000)) {
        process.kill(SIGKILL);
        process.waitForExit(10000);
        status = 1;
    }
    return status;
}
