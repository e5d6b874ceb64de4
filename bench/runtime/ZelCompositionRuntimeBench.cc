// What the composition runtime costs per event: display-refresh-shaped events (45 nodes claimed, 36 chains, the
// runtime calls of a compiled composition) through nodes that do no work.
//
//   ZelCompositionRuntimeBench [events]
//
// Prints, for events fired one at a time (each waited for) and for events fired back to back, the events per second,
// the wall time per event and the CPU time per event summed over all threads: the last is the runtime's cost on one
// core. Run under `taskset -c 0` to see the one-core case directly. A baseline first shows what the dispatch pool
// alone costs for the same number of empty items (36 per event), which the runtime's numbers include.
#include "platform/runtime/ZelCompositionRuntime.h"
#include "tests/platform/runtime/ZelRuntimeTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace ZelRuntimeTest;

namespace {

double now(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void report(const char *mode, int events, double wall, double cpu) {
    printf("%-26s %8d events  %10.0f events/s  %8.1f us wall/event  %8.1f us cpu/event\n", mode, events, events / wall,
           wall / events * 1e6, cpu / events * 1e6);
}

std::atomic<int> baselineLeft{0};

void baselineItem(void *done) {
    if (--baselineLeft == 0)
        ZelDispatchSemaphore_signal(static_cast<ZelDispatchSemaphore>(done));
}

} // namespace

int main(int argc, char **argv) {
    int events = argc > 1 ? atoi(argv[1]) : 5000;
    if (events <= 0) {
        fprintf(stderr, "Error: the event count must be a positive number.\n");
        return 1;
    }
    ZelDispatchSemaphore baselineDone = ZelDispatchSemaphore_create(0);
    double wall0 = now(CLOCK_MONOTONIC), cpu0 = now(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < events; ++i) {
        baselineLeft = 36;
        for (int k = 0; k < 36; ++k)
            ZelDispatch_async_f(ZelDispatch_getGlobalQueue(), baselineDone, baselineItem);
        ZelDispatchSemaphore_wait(baselineDone, ZEL_DISPATCH_FOREVER);
    }
    report("pool baseline (36 items)", events, now(CLOCK_MONOTONIC) - wall0, now(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
    ZelDispatchSemaphore_release(baselineDone);

    static char tag;
    ZelRuntimeState *runtimeState = reinterpret_cast<ZelRuntimeState *>(&tag);
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    std::vector<Node> nodes = makeNodes(60, {0});
    setUpComposition(state, nodes);
    Trigger trigger = displayRefreshTrigger();
    Checker checker(nodes.size());
    checker.checkOrder = false;

    // Warm up the pool's threads.
    for (int i = 0; i < 200; ++i)
        fire(runtimeState, trigger, checker);
    checker.waitForEvents(200, 60);
    int done = 200;

    wall0 = now(CLOCK_MONOTONIC);
    cpu0 = now(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < events; ++i) {
        fire(runtimeState, trigger, checker);
        if (!checker.waitForEvents(++done, 60)) {
            fprintf(stderr, "Error: an event did not end.\n");
            return 1;
        }
    }
    report("one at a time", events, now(CLOCK_MONOTONIC) - wall0, now(CLOCK_PROCESS_CPUTIME_ID) - cpu0);

    wall0 = now(CLOCK_MONOTONIC);
    cpu0 = now(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < events; ++i)
        fire(runtimeState, trigger, checker);
    done += events;
    if (!checker.waitForEvents(done, 120)) {
        fprintf(stderr, "Error: the events did not all end.\n");
        return 1;
    }
    report("back to back", events, now(CLOCK_MONOTONIC) - wall0, now(CLOCK_PROCESS_CPUTIME_ID) - cpu0);

    if (checker.sharedNodeViolations || ZelCompositionRuntime_getClaimedNodeCount(runtimeState)) {
        fprintf(stderr, "Error: a node was shared or left claimed.\n");
        return 1;
    }
    ZelDispatchGroup_wait(zelGetTriggerWorkersScheduled(state), ZEL_DISPATCH_FOREVER);
    ZelCompositionRuntime_destroy(runtimeState);
    zelFreeCompositionState(state);
    return 0;
}
