// A small composition of our own for the runtime's tests and benchmark: nodes with ports registered through the
// metadata calls, contexts made by a create function like the generated one, and a generic event engine (trigger
// worker, chain workers over chain tables) that makes the runtime calls in the order a compiled composition does and
// checks, while it runs, that no node is worked on by two events and that every chain starts after its upstream
// chains.
#pragma once

#include "platform/dispatch/ZelDispatch.h"
#include "platform/runtime/ZelCompositionRuntime.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZelRuntimeTest {

// One port as registered through zelAddPortMetadata. typeIndex 23 makes createContextForNode give
// the port no data. isTrigger makes it pass zelCreatePortContext a label of "org.zel.composition."
// plus the identifier.
struct Port {
    std::string identifier;
    std::string name;
    uint32_t typeIndex; ///< 23 = event only
    std::string initialValue;
    bool isTrigger;
};

// A node's identifier and its ports in registration order. A port's position in `ports` is its
// index in the node context, the index Trigger::triggerPort uses; makeNodes puts "fired" third,
// hence triggerPort 2.
struct Node {
    std::string identifier;
    std::vector<Port> ports;
};

/// The graph whose contexts the create function makes (function pointers carry no context).
inline std::vector<Node> *&currentNodes() {
    // A function-local static in an inline function, so every includer shares one pointer.
    // setUpComposition points it at the caller's vector, which must stay alive as long as the
    // runtime may call createContextForNode, since that reads it on each call.
    static std::vector<Node> *nodes = nullptr;
    return nodes;
}

// Log of what the runtime asked of the callbacks below. It is guarded by `mutex` because those
// callbacks may be reached from trigger and chain workers on several threads at once.
struct Calls {
    std::mutex mutex;
    std::vector<std::string> sets;  ///< port identifier + "=" + text, flags
    std::vector<uint64_t> releases; ///< type indices released
    std::vector<std::string> fires;
    // Empties all three logs under the lock, so a test can clear between runs and see only the
    // calls of the next one.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        sets.clear();
        releases.clear();
        fires.clear();
    }
};
// The one shared log, made on first use.
inline Calls &calls() {
    static Calls c;
    return c;
}

// Builds the context of node `nodeIndex` of the graph currentNodes() points at; the runtime's
// create callback gets only an index. Each port with data gets 8 malloc'd bytes holding the double
// that setPortValue and getPortValue read and write. Event-only ports (typeIndex 23) get no data.
inline ZelNodeContext *createContextForNode(uint64_t nodeIndex) {
    const Node &node = (*currentNodes())[nodeIndex];
    ZelNodeContext *context = zelCreateNodeContext(false, false, 0);
    auto **ports = static_cast<ZelPortContext **>(malloc(sizeof(ZelPortContext *) * (node.ports.size() + 1)));
    for (size_t i = 0; i < node.ports.size(); ++i) {
        const Port &port = node.ports[i];
        void *data = port.typeIndex == 23 ? nullptr : malloc(8);
        std::string label = port.isTrigger ? "org.zel.composition." + port.identifier : "";
        ports[i] = zelCreatePortContext(data, port.isTrigger, label.c_str());
    }
    zelSetNodeContextPortContexts(context, ports, node.ports.size());
    return context;
}

// Logs every call first, with the five flags as digits: port "N1:in", text "3.5" and flags
// 1,0,1,0,1 give "N1:in=3.5 10101". Ports without data are logged too. For a port with data, it
// stores atof(valueText) as a double when storeNew is set, holding the node's lock around the
// store when lock is set. It then reports the text when telemetry is set. updateDownstream and
// releaseOld only reach the log.
inline void setPortValue(ZelCompositionState *state, const char *portIdentifier, const char *valueText, int lock,
                         int updateDownstream, int telemetry, int releaseOld, int storeNew) {
    {
        std::lock_guard<std::mutex> guard(calls().mutex);
        calls().sets.push_back(std::string(portIdentifier) + "=" + valueText + " " + std::to_string(lock) +
                               std::to_string(updateDownstream) + std::to_string(telemetry) +
                               std::to_string(releaseOld) + std::to_string(storeNew));
    }
    void *data = zelGetDataForPort(state, portIdentifier);
    // With no data there is nothing to store, lock or report, so the call ends after being logged.
    if (!data)
        return;
    uint64_t nodeIndex = zelGetNodeIndexForPort(state, portIdentifier);
    uint64_t eventId = 0;
    // A fresh id from zelGetNextEventId holds the node for this store alone, the way an event
    // holds it while working on it.
    if (lock) {
        eventId = zelGetNextEventId(state);
        zelLockNode(state, nodeIndex, eventId);
    }
    if (storeNew)
        *static_cast<double *>(data) = atof(valueText);
    if (lock)
        zelUnlockNode(state, nodeIndex);
    if (telemetry)
        zelSendInputPortsUpdated(state, portIdentifier, false, true, valueText);
}

// Formats the port's double with %g, in angle brackets when textForm is 0 (5 gives "<5>") and bare
// otherwise. The text is strdup'd, so the caller frees it. A port without data gives nullptr, and
// nothing is locked.
inline char *getPortValue(ZelCompositionState *state, const char *portIdentifier, int textForm, int lock) {
    void *data = zelGetDataForPort(state, portIdentifier);
    if (!data)
        return nullptr;
    uint64_t nodeIndex = zelGetNodeIndexForPort(state, portIdentifier);
    if (lock)
        zelLockNode(state, nodeIndex, zelGetNextEventId(state));
    // snprintf truncates anything longer, so the returned text is at most 63 characters.
    char buffer[64];
    snprintf(buffer, sizeof buffer, textForm == 0 ? "<%g>" : "%g", *static_cast<double *>(data));
    if (lock)
        zelUnlockNode(state, nodeIndex);
    return strdup(buffer);
}

// Only records the identifier; the state is not used, so no event runs through the runtime from
// here.
inline void fireTriggerPortEvent(ZelCompositionState *, const char *portIdentifier) {
    std::lock_guard<std::mutex> guard(calls().mutex);
    calls().fires.push_back(portIdentifier);
}

// Records the type index alone; the data pointer is neither read nor freed.
inline void releasePortData(void *, uint64_t typeIndex) {
    std::lock_guard<std::mutex> guard(calls().mutex);
    calls().releases.push_back(typeIndex);
}

/// `count` nodes "N<i>", each with "refresh" (event only) and "in" (a real, initial value "<i>"); the nodes listed
/// in `triggerNodes` also get an output trigger port "fired".
inline std::vector<Node> makeNodes(size_t count, const std::vector<uint64_t> &triggerNodes = {}) {
    std::vector<Node> nodes(count);
    for (size_t i = 0; i < count; ++i) {
        nodes[i].identifier = "N" + std::to_string(i);
        nodes[i].ports.push_back({nodes[i].identifier + ":refresh", "refresh", 23, "", false});
        nodes[i].ports.push_back({nodes[i].identifier + ":in", "in", 6, std::to_string(i), false});
    }
    // Appended after "refresh" and "in", so a trigger node's "fired" port always sits at index 2.
    for (uint64_t t : triggerNodes)
        nodes[t].ports.push_back({nodes[t].identifier + ":fired", "fired", 23, "", true});
    return nodes;
}

/// Registers the nodes and makes their contexts, as set-up does.
inline void setUpComposition(ZelCompositionState *state, std::vector<Node> &nodes) {
    // Set before registering, as createContextForNode reads it whenever the runtime calls it for a
    // node index.
    currentNodes() = &nodes;
    for (const Node &node : nodes) {
        zelAddNodeMetadata(state, node.identifier.c_str(), createContextForNode, setPortValue, getPortValue,
                           fireTriggerPortEvent, releasePortData);
        for (const Port &port : node.ports)
            zelAddPortMetadata(state, port.identifier.c_str(), port.name.c_str(), port.typeIndex,
                               port.initialValue.c_str());
    }
    zelInitContextForTopLevelComposition(state, true, 0);
}

// --- The event engine ---------------------------------------------------------------------------------------------

struct Chain {
    /// Nodes run in order; after each, `claimsAfter[i]` is re-claimed (nodes the event already holds).
    std::vector<uint64_t> nodes;
    std::vector<std::vector<uint64_t>> claimsAfter;
    // Indices, within the same Trigger, of the chains that must finish before this one starts.
    // runChain counts an order violation for each one whose finished flag is still false. The list
    // is also passed to zelScheduleChainWorker.
    std::vector<uint64_t> upstream;
    // Chains this one schedules after its last node. A chain with several upstream chains is
    // listed by one of them: in displayRefreshTrigger, chain 4 is scheduled by chain 3 yet also
    // lists chain 2 as upstream.
    std::vector<uint64_t> schedules;
};

// One trigger port's event plan. triggerWorker claims lockSet at once and works the trigger node.
// It schedules scheduledByTrigger and runs inlineChain on its own thread. Chains are addressed by
// their position in `chains`. maxThreads goes to zelScheduleTriggerWorker.
struct Trigger {
    std::string portIdentifier;
    uint64_t triggerNode;
    uint64_t triggerPort;
    std::vector<uint64_t> lockSet; ///< ascending
    std::vector<Chain> chains;
    std::vector<uint64_t> scheduledByTrigger; ///< ascending, the inline chain excluded
    int64_t inlineChain;                      ///< -1: none
    int maxThreads;
};

/// What the engine checks and counts, shared by every event of a run.
struct Checker {
    // One holder slot per node. Each is stored 0 explicitly, as a default-made atomic need not
    // start at zero.
    explicit Checker(size_t nodeCount) : holders(nodeCount) {
        for (auto &h : holders)
            h.store(0);
    }
    // The id of the event working on each node, 0 while none is; the checks therefore take event
    // ids to be non-zero.
    std::vector<std::atomic<uint64_t>> holders;
    std::atomic<int> sharedNodeViolations{0};
    std::atomic<int> orderViolations{0};
    // One per workOnNode call, trigger nodes included.
    std::atomic<int> executions{0};
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by `mutex`, not atomic, so the condition variable's predicate reads it consistently.
    int endedEvents = 0;
    // Read by runChain each time it starts; a test clears it to skip the upstream check.
    std::atomic<bool> checkOrder{true};

    // Counts under the mutex and wakes every waiter, so waitForEvents' predicate sees the new
    // count.
    void eventEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        ++endedEvents;
        ended.notify_all();
    }
    /// Waits until `count` events have ended or `seconds` passed (a hang shows as a failure, not a stuck test).
    bool waitForEvents(int count, double seconds) {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns the predicate's final value: true once `count` events ended, false on timeout.
        return ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return endedEvents >= count; });
    }
};

// One fired event, on the heap. fire makes it. endEvent deletes it with its composition state:
// after the last chain, or from the trigger worker when there are no chains or the composition is
// paused. finished has one flag per chain plus one spare. chainsLeft starts at the chain count.
struct EventRun {
    Checker *checker;
    const Trigger *trigger;
    ZelCompositionState *state;
    uint64_t eventId;
    std::unique_ptr<std::atomic<bool>[]> finished;
    std::atomic<size_t> chainsLeft;
};

// Heap context of one chain worker, freed by chainWorker before the chain runs.
struct ChainRun {
    EventRun *event;
    uint64_t chain;
};

// The checker is read out before `event` is deleted, and eventEnded comes last. After it, a
// waiting test may go on and destroy the Checker, so nothing of the event may be touched then.
inline void endEvent(EventRun *event) {
    zelSendEventFinished(event->state, event->eventId);
    Checker *checker = event->checker;
    zelFreeCompositionState(event->state);
    delete event;
    checker->eventEnded();
}

// Stands for the node's work. It marks the node as held with an exchange, counting a violation if
// another event already held it. It frees the node only if it still holds this event's id,
// counting another violation otherwise. With events 3 and 4 overlapping on node 7, 4's exchange
// returns 3, and 3's compare-exchange then finds 4.
inline void workOnNode(EventRun *event, uint64_t node) {
    Checker &checker = *event->checker;
    uint64_t previous = checker.holders[node].exchange(event->eventId);
    if (previous != 0)
        ++checker.sharedNodeViolations;
    ++checker.executions;
    uint64_t expected = event->eventId;
    if (!checker.holders[node].compare_exchange_strong(expected, 0))
        ++checker.sharedNodeViolations;
}

void chainWorker(void *context);

// Passes zelScheduleChainWorker a malloc'd copy of the chain's upstream list and a new ChainRun,
// which chainWorker deletes.
inline void scheduleChain(EventRun *event, uint64_t chain) {
    const Chain &chainInfo = event->trigger->chains[chain];
    auto *list = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * chainInfo.upstream.size()));
    for (size_t i = 0; i < chainInfo.upstream.size(); ++i)
        list[i] = chainInfo.upstream[i];
    zelScheduleChainWorker(event->state, ZelDispatch_getGlobalQueue(), new ChainRun{event, chain}, chainWorker, 1, 1,
                           event->eventId, chain, list, chainInfo.upstream.size());
}

// Checks first that every upstream chain has set its finished flag. Then it works each node in
// turn, re-claiming that step's claimsAfter nodes under the event id before unlocking the node
// just worked. It then schedules the downstream chains, marks itself finished and counts down.
inline void runChain(EventRun *event, uint64_t chain) {
    const Chain &chainInfo = event->trigger->chains[chain];
    if (event->checker->checkOrder)
        for (uint64_t up : chainInfo.upstream)
            if (!event->finished[up].load())
                ++event->checker->orderViolations;
    for (size_t i = 0; i < chainInfo.nodes.size(); ++i) {
        workOnNode(event, chainInfo.nodes[i]);
        if (i < chainInfo.claimsAfter.size() && !chainInfo.claimsAfter[i].empty())
            zelLockNodes(event->state, chainInfo.claimsAfter[i].data(), chainInfo.claimsAfter[i].size(), event->eventId);
        zelUnlockNode(event->state, chainInfo.nodes[i]);
    }
    for (uint64_t next : chainInfo.schedules)
        scheduleChain(event, next);
    event->finished[chain].store(true);
    // Every graph ends in one chain that waits, directly or not, for all the others (as the published-outputs chain
    // does), so the chain that counts down last is the one that may end the event.
    bool last = --event->chainsLeft == 0;
    // Threads go back before endEvent, which frees the composition state they were granted in.
    zelReturnThreadsForChainWorker(event->state, event->eventId, chain);
    if (last)
        endEvent(event);
}

// Dispatch entry of a chain: takes the event and index out of the ChainRun, frees it and runs the
// chain on this thread.
inline void chainWorker(void *context) {
    auto *run = static_cast<ChainRun *>(context);
    EventRun *event = run->event;
    uint64_t chain = run->chain;
    delete run;
    runChain(event, chain);
}

// Runs on the trigger port's queue with the context fire built. When paused, it ends the event at
// once. Otherwise it claims the whole lock set, works the trigger node and marks its port as
// carrying an event. It then reports the output, resets the node's events and unlocks only the
// trigger node; the chains unlock the others as they work them. Finally it leaves the group fire
// entered and starts the chains.
inline void triggerWorker(void *context) {
    auto *workerContext = static_cast<ZelTriggerWorkerContext *>(context);
    ZelCompositionState *state = workerContext->compositionState;
    uint64_t eventId = *workerContext->eventIdPtr;
    // dataCopy holds the EventRun pointer that fire boxed.
    EventRun *event = *static_cast<EventRun **>(workerContext->dataCopy);
    const Trigger &trigger = *event->trigger;
    ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);

    // A paused composition does no work: the group is left, threads go back and the event ends
    // without any chain running.
    if (zelIsPaused(state)) {
        ZelDispatchGroup_leave(group);
        zelReturnThreadsForTriggerWorker(state, eventId);
        endEvent(event);
        zelFreeTriggerWorkerContext(workerContext);
        return;
    }
    // Every node of the event is claimed under its id before any is worked.
    zelLockNodes(state, trigger.lockSet.data(), trigger.lockSet.size(), eventId);
    workOnNode(event, trigger.triggerNode);
    ZelPortContext *port =
        zelGetNodeContextPortContext(zelGetNodeContext(state, trigger.triggerNode), trigger.triggerPort);
    zelSetPortContextEvent(port, true);
    zelSendOutputPortsUpdated(state, trigger.portIdentifier.c_str(), true, false, nullptr);
    zelResetNodeContextEvents(zelGetNodeContext(state, trigger.triggerNode));
    zelUnlockNode(state, trigger.triggerNode);
    ZelDispatchGroup_leave(group);

    if (trigger.chains.empty()) {
        zelReturnThreadsForTriggerWorker(state, eventId);
        endEvent(event);
    } else {
        // Once the last chain is scheduled the event may end at any moment: nothing of it is read afterwards.
        int64_t inlineChain = trigger.inlineChain;
        // The inline chain is granted threads instead of being scheduled, because this thread runs
        // it after scheduling the others.
        if (inlineChain >= 0)
            zelGrantThreadsToChain(state, 1, 1, eventId, (uint64_t)inlineChain);
        std::vector<uint64_t> scheduled = trigger.scheduledByTrigger;
        for (uint64_t chain : scheduled)
            scheduleChain(event, chain);
        if (inlineChain >= 0)
            runChain(event, (uint64_t)inlineChain);
    }
    zelFreeTriggerWorkerContext(workerContext);
}

/// Fires one event of the trigger as a trigger callback does: enters the group, takes an id, hands the event to the
/// trigger port's queue. Never waits.
inline void fire(ZelRuntimeState *runtimeState, const Trigger &trigger, Checker &checker) {
    // Each event gets its own composition state, freed by endEvent.
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
    uint64_t eventId = zelGetNextEventId(state);
    // make_unique value-initialises the finished flags to false. chainsLeft starts at the number
    // of chains.
    auto *event = new EventRun{
        &checker, &trigger, state, eventId, std::make_unique<std::atomic<bool>[]>(trigger.chains.size() + 1), {
            trigger.chains.size()
        }};
    // The event pointer and its id are boxed in malloc'd memory for zelCreateTriggerWorkerContext.
    // triggerWorker reads them back through dataCopy and eventIdPtr.
    auto **copy = static_cast<EventRun **>(malloc(sizeof(EventRun *)));
    *copy = event;
    auto *box = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
    *box = eventId;
    void *context = zelCreateTriggerWorkerContext(state, copy, box);
    ZelPortContext *port =
        zelGetNodeContextPortContext(zelGetNodeContext(state, trigger.triggerNode), trigger.triggerPort);
    zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, triggerWorker, 1, trigger.maxThreads,
                             eventId, trigger.chains.size());
}

// --- Graphs -------------------------------------------------------------------------------------------------------

inline std::vector<uint64_t> range(uint64_t first, uint64_t last) {
    std::vector<uint64_t> r;
    for (uint64_t i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

// Concatenates in order with no sorting or de-duplication. A lock set built with it stays
// ascending only if the parts are given in ascending order.
inline std::vector<uint64_t> join(std::initializer_list<std::vector<uint64_t>> parts) {
    std::vector<uint64_t> r;
    for (const auto &p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

/// The display-refresh trigger of a 60-node graph shaped like the composition's: 45 nodes claimed, 36 chains, 16
/// scheduled by the trigger worker, chain 30 run inline, node 57 last. Nodes come from makeNodes(60, {0}).
inline Trigger displayRefreshTrigger() {
    Trigger t;
    t.portIdentifier = "N0:fired";
    t.triggerNode = 0;
    // The "fired" port makeNodes appended to node 0.
    t.triggerPort = 2;
    t.lockSet = join({{0}, range(3, 43), {57, 58, 59}});
    t.maxThreads = 32;
    t.inlineChain = 30;
    t.scheduledByTrigger = {0, 1, 5, 8, 9, 10, 11, 12, 13, 19, 20, 22, 23, 24, 25, 29};
    // A chain of one node that claims `after` once that node is worked.
    auto one = [](uint64_t n, std::vector<uint64_t> after, std::vector<uint64_t> up, std::vector<uint64_t> sched) {
        return Chain{{n}, {std::move(after)}, std::move(up), std::move(sched)};
    };
    // A chain's position in this list is the number other chains use in upstream and schedules.
    // Chain 35 (node 57) waits for chains 2, 7 and 34.
    t.chains = {
        one(17, join({range(18, 29), {34, 35}, range(40, 43), {58, 59}}), {}, {3, 7, 33}),                 // 0
        one(7, {16}, {}, {2}),                                                                             // 1
        one(16, join({range(19, 29), {34, 35}, range(40, 43), {57, 58, 59}}), {1}, {}),                    // 2
        one(18, {19}, {0}, {4}),                                                                           // 3
        one(19, join({range(20, 29), {34, 35}, range(40, 43), {58, 59}}), {2, 3}, {6, 32}),                // 4
        one(39, {21, 42, 43, 57, 59}, {}, {}),                                                             // 5
        one(20, {21}, {4}, {}),                                                                            // 6
        one(21, join({range(22, 29), {34, 35, 41, 42, 43, 57, 58, 59}}), {0, 5, 6}, {14, 15, 16, 21, 35}), // 7
        one(11, {25}, {}, {}),                                                                             // 8
        one(4, {25}, {}, {}),                                                                              // 9
        one(9, {25}, {}, {}),                                                                              // 10
        one(8, {25}, {}, {}),                                                                              // 11
        one(10, {25}, {}, {}),                                                                             // 12
        one(3, {25}, {}, {}),                                                                              // 13
        one(23, {25}, {7}, {17}),                                                                          // 14
        one(22, {25}, {7}, {}),                                                                            // 15
        one(24, {26}, {7}, {}),                                                                            // 16
        one(25, {26}, {8, 9, 10, 11, 12, 13, 14, 15}, {18}),                                               // 17
        Chain{{26, 27, 28}, {{27}, {28}, {29}}, {16, 17}, {26}},                                           // 18
        one(13, {29}, {}, {}),                                                                             // 19
        one(12, {29}, {}, {}),                                                                             // 20
        one(58, {29}, {7}, {}),                                                                            // 21
        one(5, {33}, {}, {27}),                                                                            // 22
        one(6, {33}, {}, {}),                                                                              // 23
        one(14, {41}, {}, {}),                                                                             // 24
        one(15, {41}, {}, {}),                                                                             // 25
        one(29, {41}, {18, 19, 20, 21}, {28}),                                                             // 26
        one(33, {34}, {22, 23}, {}),                                                                       // 27
        one(41, {34}, {24, 25, 26}, {31}),                                                                 // 28
        Chain{{36, 37, 38}, {{37}, {38}, {42}}, {}, {}},                                                   // 29
        Chain{{30, 31, 32}, {{31}, {32}, {42}}, {}, {}},                                                   // 30
        Chain{{34, 35}, {{35}, {59}}, {27, 28}, {}},                                                       // 31
        one(40, {59}, {4}, {}),                                                                            // 32
        one(59, {42}, {0, 5, 31, 32}, {34}),                                                               // 33
        Chain{{42, 43}, {{43}, {57}}, {29, 30, 33}, {}},                                                   // 34
        one(57, {}, {2, 7, 34}, {}),                                                                       // 35
    };
    return t;
}

/// Three small triggers over makeNodes(12, {0, 5, 9}) whose lock sets overlap (nodes 2, 3, 4 and 11), each ending
/// in a chain of node 11 that waits for every other chain:
/// a diamond (0: 1 -> 2, 3 -> 4 -> 11), a fan-out (5: 6 -> 7, 8, 2 -> 11) and a chain with two upstream chains
/// (9: 3 and 10 -> 4 -> 11, the chain of 4 scheduled by one of them and waiting for both).
inline std::vector<Trigger> smallTriggers() {
    // Fields in declaration order. No chain is scheduled by the trigger. Chain 0 (node 1) runs
    // inline and schedules chains 1, 2 and 3. Chain 3 (node 4) also waits for chains 1 and 2, then
    // schedules chain 4 (node 11). At most 4 threads.
    Trigger diamond{"N0:fired", 0, 2, {0, 1, 2, 3, 4, 11}, {}, {}, 0, 4};
    diamond.chains = {
        Chain{{1}, {{2, 3}}, {}, {1, 2, 3}}, Chain{{2}, {{4}}, {0}, {}}, Chain{{3}, {{4}}, {0}, {}},
        Chain{{4}, {{11}}, {0, 1, 2}, {4}},  Chain{{11}, {{}}, {3}, {}},
    };
    // No inline chain. The trigger worker schedules chain 0, which claims nodes 2, 7 and 8 and
    // schedules chains 1 to 4. Chain 4 is therefore queued while still waiting for chains 1 to 3.
    Trigger fanOut{"N5:fired", 5, 2, {2, 5, 6, 7, 8, 11}, {}, {0}, -1, 4};
    fanOut.chains = {
        Chain{{6}, {{2, 7, 8}}, {}, {1, 2, 3, 4}},
        Chain{{7}, {{11}}, {0}, {}},
        Chain{{8}, {{11}}, {0}, {}},
        Chain{{2}, {{11}}, {0}, {}},
        Chain{{11}, {{}}, {0, 1, 2, 3}, {}},
    };
    // The trigger worker schedules chain 0 and runs chain 1 inline. Chain 1 schedules chain 2,
    // which also waits for chain 0. At most 2 threads.
    Trigger twoUpstream{"N9:fired", 9, 2, {3, 4, 9, 10, 11}, {}, {0}, 1, 2};
    twoUpstream.chains = {
        Chain{{3}, {{4}}, {}, {}},
        Chain{{10}, {{4}}, {}, {2}},
        Chain{{4}, {{11}}, {0, 1}, {3}},
        Chain{{11}, {{}}, {2}, {}},
    };
    return {diamond, fanOut, twoUpstream};
}

} // namespace ZelRuntimeTest
