// The one engine behind every generated function of the composition: node execution, transmission along cables,
// chain workers, trigger callbacks and workers, data-only transmissions and port values as text. Each function
// takes a row of the graph tables and does exactly what the generated code of that row does, call for call.
//
// Locks: nothing here takes a lock of its own except through the runtime's node claims; execute and transmit rely
// on the caller holding the node (and the nodes it transmits into) for the event.
#include "composition/ZelCompositionGraph_internal.h"
#include "composition/ZelCompositionServices.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"

#include <cstdlib>
#include <cstring>

namespace {

// Scratch buffers that hold a port's old value are sized by this constant, and each copy moves
// `type.width` bytes into them, so no type's width may exceed it.
constexpr size_t kMaxWidth = 24; // the widest port type (ZelTransform2d)

// Looks up the node context and then the port context; each call repeats the node lookup.
ZelPortContext *portContext(ZelCompositionState *state, uint32_t node, uint32_t port) {
    return zelGetNodeContextPortContext(zelGetNodeContext(state, node), port);
}

// A node has at most one trigger port, and only its index matches; casting `port` to signed lets a
// negative `triggerPort` match no port.
bool isTriggerPort(uint32_t node, uint32_t port) { return kZelNodes[node].triggerPort == static_cast<int32_t>(port); }

/// Cables of one output port: a contiguous run of kZelCables, which is ordered by source node and port.
struct CableRun {
    // Null when the run is empty; then `count` is 0 and callers' loops over the run do nothing.
    const ZelCableRow *first;
    uint32_t count;
};
// Scans from the start and stops at the first non-matching row after a match, so it relies on the
// table ordering: a matching row placed after another port's rows would be missed. Example: rows
// (5,1),(5,2),(5,2),(6,0) for node 5 port 2 give first = row 1, count 2, and the loop breaks at
// row 3.
CableRun cablesOf(uint32_t node, uint32_t port) {
    CableRun run{nullptr, 0};
    for (size_t i = 0; i < kZelCableCount; ++i) {
        const ZelCableRow &cable = kZelCables[i];
        if (cable.sourceNode == node && cable.sourcePort == port) {
            if (!run.first)
                run.first = &cable;
            ++run.count;
        } else if (run.first) {
            break;
        }
    }
    return run;
}

// The destination input's identifier is the key for both the telemetry question and the input
// report.
const char *destinationIdentifier(const ZelCableRow &cable) {
    return zelPortRow(cable.destinationNode, cable.destinationPort).identifier;
}

/// A data-and-event cable: the value (retained for the destination before the destination's old value is
/// released), the destination's event and its report.
void carryDataAndEvent(ZelCompositionState *state, const ZelCableRow &cable, const void *value, uint32_t typeIndex,
                       bool answer, const char *summary) {
    // `summary` is shared across all cables of the port and is only borrowed here; `carryPort`
    // frees it.
    const ZelTypeRow &type = kZelTypes[typeIndex];
    ZelPortContext *destination = portContext(state, cable.destinationNode, cable.destinationPort);
    void *storage = zelGetPortContextData(destination);
    // Retaining the new value before releasing the saved old one keeps an object alive when source
    // and destination already hold the same object.
    if (type.retained) {
        unsigned char old[kMaxWidth];
        memcpy(old, storage, type.width);
        type.retain(value);
        type.release(old);
    }
    memcpy(storage, value, type.width);
    zelSetPortContextEvent(destination, true);
    // The data flag equals the destination's own telemetry answer, and the summary is passed only
    // to a destination that asked.
    zelSendInputPortsUpdated(state, destinationIdentifier(cable), true, answer, answer ? summary : nullptr);
}

/// An event-only cable, or any cable into an event-only input: the event alone; the destination's value stays.
void carryEventOnly(ZelCompositionState *state, const ZelCableRow &cable, bool answer) {
    ZelPortContext *destination = portContext(state, cable.destinationNode, cable.destinationPort);
    zelSetPortContextEvent(destination, true);
    uint32_t typeIndex = zelPortRow(cable.destinationNode, cable.destinationPort).typeIndex;
    char *summary = nullptr;
    // The summary describes the destination's own current value, not the source's, and is made
    // only when that destination asked and its type carries data; it is owned here and freed below
    // (`free(nullptr)` does nothing).
    if (typeIndex < kZelEventOnlyType && answer)
        summary = kZelTypes[typeIndex].getSummary(zelGetPortContextData(destination));
    zelSendInputPortsUpdated(state, destinationIdentifier(cable), true, false, summary);
    free(summary);
}

// False for event-only cables and for any destination whose type is the event-only type.
bool carriesDataAndEvent(const ZelCableRow &cable) {
    return !cable.eventOnly && zelPortRow(cable.destinationNode, cable.destinationPort).typeIndex != kZelEventOnlyType;
}

/// Questions first (every destination in cable order, then the port itself if it carries data), then one summary
/// if anyone wants the data, the port's report, and the cables in order.
void carryPort(ZelCompositionState *state, const char *portIdentifier, uint32_t typeIndex, const void *value,
               const ZelCableRow *cables, uint32_t cableCount, bool reportPort) {
    // One answer per cable, asked before anything is reported so the questions come in cable order
    // ahead of the port's own.
    bool answers[32] = {};
    for (uint32_t i = 0; i < cableCount; ++i)
        answers[i] = zelShouldSendPortDataTelemetry(state, destinationIdentifier(cables[i]));
    char *summary = nullptr;
    bool sentData = false;
    // Event-only source types never produce a summary, so `value` may be null for them.
    if (typeIndex < kZelEventOnlyType) {
        // An answer on an event-only cable does not make the summary wanted, since such a cable
        // reports the destination's own value instead.
        bool wanted = reportPort && zelShouldSendPortDataTelemetry(state, portIdentifier);
        for (uint32_t i = 0; i < cableCount; ++i)
            wanted = wanted || (answers[i] && carriesDataAndEvent(cables[i]));
        if (wanted) {
            // One summary serves the port report and every data cable; it is freed once at the
            // end.
            summary = kZelTypes[typeIndex].getSummary(value);
            sentData = true;
        }
    }
    // With `reportPort` false, as for the published-input outputs, no output report is sent but
    // the cables are still carried.
    if (reportPort)
        zelSendOutputPortsUpdated(state, portIdentifier, true, sentData, summary);
    for (uint32_t i = 0; i < cableCount; ++i) {
        // The type check sends an event-only source through the event-only path even when the
        // cable itself would carry data.
        if (carriesDataAndEvent(cables[i]) && typeIndex < kZelEventOnlyType)
            carryDataAndEvent(state, cables[i], value, typeIndex, answers[i], summary);
        else
            carryEventOnly(state, cables[i], answers[i]);
    }
    free(summary);
}

/// The class call, with the event's composition state as the thread's current one for exactly its duration.
void withStateInThread(ZelCompositionState *state, void (*call)(ZelClassCall &), ZelClassCall &c) {
    // Anything the class call does that reads the thread's current composition state sees this
    // event's state; it is removed right after the call returns.
    zelAddCompositionStateToThreadLocalStorage(state);
    call(c);
    zelRemoveCompositionStateFromThreadLocalStorage();
}

// ---- Execution ------------------------------------------------------------------------------------------------------

bool executeOrdinary(const ZelExecutionRow &row, ZelCompositionState *state) {
    const uint32_t node = row.node;
    const ZelNodeRow &nodeRow = kZelNodes[node];
    const uint32_t inputCount = kZelInputCounts[node];

    ZelNodeContext *nodeContext = zelGetNodeContext(state, node);
    bool anyEvent = false;
    // The getter is the left operand, so every input is queried; no short-circuit skips a port
    // once an event is found.
    for (uint32_t p = 0; p < inputCount; ++p)
        anyEvent = zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, p)) || anyEvent;
    // With no input event the node is not executed, no start or finish is reported, and the false
    // result makes `zelTransmitNode` skip it.
    if (!anyEvent)
        return false;

    zelSendNodeExecutionStarted(state, nodeRow.identifier);

    // The node context is fetched again after the start report.
    nodeContext = zelGetNodeContext(state, node);
    ZelPortContext *ports[25];
    ZelClassCall c{};
    // Inputs get their event flags, the trigger output gets its trigger function, and other
    // outputs get only their storage.
    for (uint32_t p = 0; p < nodeRow.portCount; ++p) {
        ports[p] = zelGetNodeContextPortContext(nodeContext, p);
        c.storage[p] = zelGetPortContextData(ports[p]);
        if (p < inputCount)
            c.event[p] = zelGetPortContextEvent(ports[p]);
        else if (isTriggerPort(node, p))
            c.triggerFunction[p] = zelGetPortContextTriggerFunction(ports[p]);
    }

    // Outputs of reference-counted types: the value before the call, to release after the new one is retained.
    unsigned char kept[25][kMaxWidth];
    // Snapshots the raw bytes of each retained non-trigger output so the pre-call value can be
    // released once the post-call value is retained.
    for (uint32_t p = inputCount; p < nodeRow.portCount; ++p) {
        const ZelTypeRow &type = kZelTypes[zelPortRow(node, p).typeIndex];
        if (type.retained && !isTriggerPort(node, p))
            memcpy(kept[p], c.storage[p], type.width);
    }

    void *keptInstance = nullptr;
    // `ZelCell_None` rows get no instance data; for the others `c.cell` points at the node's
    // instance-data slot.
    if (row.cell != ZelCell_None) {
        c.cell = static_cast<void **>(zelGetNodeContextInstanceData(nodeContext));
        // Returning true still counts the node as executed, so its outputs are transmitted with
        // whatever events they already hold.
        if (!c.cell) {
            // The node's instance data was never made: calling the class would dereference nothing.
            ZEL_LOG("Error: Node '%s' executed without instance data; its class was not called.", nodeRow.identifier);
            zelSendNodeExecutionFinished(state, nodeRow.identifier);
            return true;
        }
        // The pointer held in the slot before the call; if the class replaces it, the new one is
        // retained and this one released afterwards.
        if (row.cell == ZelCell_Pointer)
            keptInstance = *c.cell;
    }

    withStateInThread(state, row.call, c);

    // `ownFlags` is a bitmask by port index: only outputs with their bit set take the event the
    // class chose in `c.own`.
    for (uint32_t p = inputCount; p < nodeRow.portCount; ++p)
        if (row.ownFlags & (1u << p))
            zelSetPortContextEvent(ports[p], c.own[p]);

    // If the class left an output unchanged, the retain and release act on the same object and
    // cancel out.
    for (uint32_t p = inputCount; p < nodeRow.portCount; ++p) {
        const ZelTypeRow &type = kZelTypes[zelPortRow(node, p).typeIndex];
        if (type.retained && !isTriggerPort(node, p)) {
            type.retain(c.storage[p]);
            type.release(kept[p]);
        }
    }

    // Same balance for the instance pointer: it is net zero when unchanged, and the new object
    // gains a reference when it was replaced.
    if (row.cell == ZelCell_Pointer) {
        ZelRetain(*c.cell);
        ZelRelease(keptInstance);
    }

    // Rows marked `noOutputEvent` skip this step, leaving outputs with whatever the own-flag step
    // set.
    if (!row.noOutputEvent) {
        // `passingEvent` is any event on an input in the `passing` mask; `doorEvent` is any event
        // on an input in the `door` mask.
        bool passingEvent = false, doorEvent = false;
        for (uint32_t p = 0; p < inputCount; ++p) {
            bool event = zelGetPortContextEvent(ports[p]);
            if (row.passing & (1u << p))
                passingEvent = passingEvent || event;
            if (row.door & (1u << p))
                doorEvent = doorEvent || event;
        }
        for (uint32_t p = inputCount; p < nodeRow.portCount; ++p) {
            if (isTriggerPort(node, p))
                continue;
            bool hasOwnFlag = row.ownFlags & (1u << p);
            // Outputs without an own flag always take `passingEvent`. An own-flagged output keeps
            // the class's choice only when there is a door event and no passing event. Example:
            // own flag, passing false, door true keeps `c.own`; passing true sets true; both false
            // sets false.
            if (!hasOwnFlag || passingEvent || !doorEvent)
                zelSetPortContextEvent(ports[p], passingEvent);
        }
    }

    zelSendNodeExecutionFinished(state, nodeRow.identifier);
    return true;
}

// Node indices of the two published port nodes and the output port of the inputs node whose value
// is retained around the class call.
constexpr uint32_t kPublishedInputs = 2;
constexpr uint32_t kPublishedOutputs = 57;
constexpr uint32_t kColorOut = 17;

// Ports 0 to 12 are inputs, with port 0 read as refresh, and ports 13 to 24 are outputs. Unlike
// ordinary nodes, no execution start or finish is reported.
bool executePublishedInputs(ZelCompositionState *state) {
    ZelNodeContext *nodeContext = zelGetNodeContext(state, kPublishedInputs);
    bool anyEvent = false;
    for (uint32_t p = 0; p <= 12; ++p)
        anyEvent = zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, p)) || anyEvent;
    if (!anyEvent)
        return false;

    ZelPortContext *ports[25];
    ZelClassCall c{};
    for (uint32_t p = 0; p < 25; ++p) {
        ports[p] = zelGetNodeContextPortContext(nodeContext, p);
        c.storage[p] = zelGetPortContextData(ports[p]);
        if (p <= 12)
            c.event[p] = zelGetPortContextEvent(ports[p]);
    }
    // Only this output is snapshotted and rebalanced after the call: retain new, release old with
    // type index 7.
    unsigned char keptColor[sizeof(ZelColor)];
    memcpy(keptColor, c.storage[kColorOut], sizeof keptColor);

    withStateInThread(state, zelCallPublishedInputsClass, c);

    // Every output takes the class's own event, with no own-flag mask.
    for (uint32_t p = 13; p <= 24; ++p)
        zelSetPortContextEvent(ports[p], c.own[p]);
    kZelTypes[7].retain(c.storage[kColorOut]);
    kZelTypes[7].release(keptColor);

    bool refresh = zelGetPortContextEvent(ports[0]);
    bool anyInput = false;
    for (uint32_t p = 1; p <= 12; ++p)
        anyInput = zelGetPortContextEvent(ports[p]) || anyInput;
    // A refresh event sets every output's event to true, discarding the class's choices. Without
    // refresh, the outputs keep those choices when some data input had an event; when none did,
    // they are all set to false.
    if (refresh || !anyInput)
        for (uint32_t p = 13; p <= 24; ++p)
            zelSetPortContextEvent(ports[p], refresh);
    return true;
}

// No class is called. The event is reported finished whenever this node is reached, and the result
// is true only when port 0 or 1 had an event.
bool executePublishedOutputs(ZelCompositionState *state, uint64_t eventId) {
    ZelNodeContext *nodeContext = zelGetNodeContext(state, kPublishedOutputs);
    bool refresh = zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, 0));
    bool gather = zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, 1));
    zelSendEventFinished(state, eventId);
    return refresh || gather;
}

// ---- Transmission ---------------------------------------------------------------------------------------------------

void transmitPublishedInputs(ZelCompositionState *state) {
    ZelNodeContext *nodeContext = zelGetNodeContext(state, kPublishedInputs);
    // Each output 13 to 24 has exactly two cables at `(p - 13) * 2` in its table; for example, p =
    // 15 uses entries 4 and 5. Outputs without an event are skipped.
    for (uint32_t p = 13; p <= 24; ++p) {
        ZelPortContext *output = zelGetNodeContextPortContext(nodeContext, p);
        if (!zelGetPortContextEvent(output))
            continue;
        const void *value = zelGetPortContextData(output);
        const ZelCableRow *cables = &kZelPublishedInputCables[(p - 13) * 2];
        carryPort(state, zelPortRow(kPublishedInputs, p).identifier, zelPortRow(kPublishedInputs, p).typeIndex, value,
                  cables, 2, false);
    }
    // Clearing all of the node's events after carrying keeps them from firing again in a later
    // event.
    zelResetNodeContextEvents(nodeContext);
}

void transmitOrdinary(uint32_t node, ZelCompositionState *state) {
    const ZelNodeRow &nodeRow = kZelNodes[node];
    ZelNodeContext *nodeContext = zelGetNodeContext(state, node);
    // The published-outputs node has no cables: it only reports "refresh" when port 0 had an
    // event, then clears its events.
    if (node == kPublishedOutputs) {
        if (zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, 0)))
            zelSendPublishedOutputPortsUpdated(state, "refresh", false, nullptr);
        zelResetNodeContextEvents(nodeContext);
        return;
    }
    for (uint32_t p = kZelInputCounts[node]; p < nodeRow.portCount; ++p) {
        if (isTriggerPort(node, p))
            continue;
        ZelPortContext *output = zelGetNodeContextPortContext(nodeContext, p);
        if (!zelGetPortContextEvent(output))
            continue;
        const ZelPortRow &portRow = zelPortRow(node, p);
        // Event-only types get a null value, which `carryPort` never reads because of its type
        // checks.
        const void *value = portRow.typeIndex < kZelEventOnlyType ? zelGetPortContextData(output) : nullptr;
        CableRun run = cablesOf(node, p);
        carryPort(state, portRow.identifier, portRow.typeIndex, value, run.first, run.count, true);
    }
    // Clearing happens after every output is carried, so each output's event is read before the
    // reset.
    zelResetNodeContextEvents(nodeContext);
}

} // namespace

// Published nodes take their own paths; every other node runs only if it has an execution row, and
// `chainIndex` is not used.
bool zelExecuteNode(uint32_t node, ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex) {
    (void)chainIndex;
    if (node == kPublishedInputs)
        return executePublishedInputs(state);
    if (node == kPublishedOutputs)
        return executePublishedOutputs(state, eventId);
    const ZelExecutionRow *row = zelExecutionRow(node);
    return row ? executeOrdinary(*row, state) : false;
}

// A node that did not execute transmits nothing, and its events are not cleared here.
void zelTransmitNode(uint32_t node, ZelCompositionState *state, bool executed) {
    if (!executed)
        return;
    if (node == kPublishedInputs)
        transmitPublishedInputs(state);
    else
        transmitOrdinary(node, state);
}

// ---- Chains ---------------------------------------------------------------------------------------------------------

namespace {

// An empty list claims nothing; one node uses the single-node lock and more use the batch call
// under the same event id.
void claim(ZelCompositionState *state, const ZelIndexList &nodes, uint64_t eventId) {
    if (nodes.count == 1)
        zelLockNode(state, nodes.items[0], eventId);
    else if (nodes.count > 1)
        zelLockNodes(state, nodes.items, nodes.count, eventId);
}

/// The body of a chain: its nodes (execute, claim what follows, transmit, release), then the chains it schedules.
void runChain(uint32_t trigger, uint32_t chainIndex, ZelChainWorkerContext *context) {
    // The event id is read once from the context's box and is shared by every step.
    const ZelTriggerRow &triggerRow = kZelTriggers[trigger];
    const ZelChainRow &chain = triggerRow.chains[chainIndex];
    ZelCompositionState *state = context->compositionState;
    uint64_t eventId = *context->eventIdPtr;

    // Each step claims the nodes that follow before transmitting, so destinations are held while
    // values are written, and only then releases its own node.
    for (uint32_t i = 0; i < chain.stepCount; ++i) {
        const ZelChainStep &step = chain.steps[i];
        bool executed = zelExecuteNode(step.node, state, eventId, chainIndex);
        claim(state, step.claim, eventId);
        zelTransmitNode(step.node, state, executed);
        zelUnlockNode(state, step.node);
    }

    // A chain that schedules nothing returns without touching the context's references.
    if (chain.schedules.count == 0)
        return;
    // One reference per scheduled chain, all taken before the first can start and end.
    for (uint32_t i = 0; i < chain.schedules.count; ++i)
        ZelRetain(context);
    for (uint32_t i = 0; i < chain.schedules.count; ++i) {
        const uint64_t scheduled = chain.schedules.items[i];
        const ZelChainRow &next = triggerRow.chains[scheduled];
        // Each scheduled chain gets its own heap copy of its upstream chain indices; with no
        // upstream this is a zero-size allocation.
        uint64_t *upstream = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * next.upstream.count));
        for (uint32_t u = 0; u < next.upstream.count; ++u)
            upstream[u] = next.upstream.items[u];
        // Each chain is granted one thread minimum and maximum on the global queue under the same
        // event id.
        zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), context, next.worker, 1, 1, *context->eventIdPtr,
                               scheduled, upstream, next.upstream.count);
    }
}

} // namespace

// `state` and the event id are read before the release below, which may free the context through
// `zelFreeChainWorkerContext`.
void zelRunChainWorker(uint32_t trigger, uint32_t chainIndex, void *chainWorkerContext) {
    auto *context = static_cast<ZelChainWorkerContext *>(chainWorkerContext);
    ZelCompositionState *state = context->compositionState;
    uint64_t eventId = *context->eventIdPtr;
    runChain(trigger, chainIndex, context);
    // Threads are returned before the reference is dropped, while the context is still certainly
    // alive.
    zelReturnThreadsForChainWorker(state, eventId, chainIndex);
    ZelRelease(context);
}

// Registered as the context's free function in `startChains`. It releases the state reference
// taken there, then frees the id box and the context.
extern "C" __attribute__((visibility("default"))) void zelFreeChainWorkerContext(void *chainWorkerContext) {
    auto *context = static_cast<ZelChainWorkerContext *>(chainWorkerContext);
    ZelRelease(context->compositionState);
    free(context->eventIdPtr);
    free(context);
}

// ---- Triggers -------------------------------------------------------------------------------------------------------

extern "C" ZelRuntimeState *zelRuntimeState;

// The retain taken here is given back on the drop path below, or otherwise at the end of
// `zelRunTriggerWorker`.
void zelFireTrigger(uint32_t trigger, const void *value) {
    const ZelTriggerRow &row = kZelTriggers[trigger];
    ZelCompositionState *state = zelCreateCompositionState(zelRuntimeState, "Top");
    ZelRegisterF(state, free, nullptr, 0, nullptr, nullptr);
    ZelRetain(state);

    ZelPortContext *port = portContext(state, row.node, row.port);
    // A zero-timeout wait that fails means an earlier event still holds the trigger's semaphore,
    // so this one is reported dropped and nothing is scheduled. The shown code signals it back
    // only for the display-refresh trigger.
    if (row.dropsWhenBusy && !ZelDispatchSemaphore_wait(zelGetPortContextTriggerSemaphore(port), 0)) {
        zelSendEventDropped(state, row.identifier);
        ZelRelease(state);
        return;
    }

    // Entered once per scheduled event and left by the worker on both the paused and running
    // paths.
    ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));

    uint64_t eventId;
    // The published-inputs trigger reuses an executing event's id instead of taking a new one; the
    // manually firable trigger takes a new id and marks it spun off.
    if (trigger == ZelTrigger_PublishedInputs) {
        eventId = zelGetOneExecutingEvent(zelGetCompositionContext(state));
    } else {
        eventId = zelGetNextEventId(state);
        if (trigger == ZelTrigger_ManuallyFirable)
            zelSpunOffExecutingEvent(zelGetCompositionContext(state), eventId);
    }

    void *copy = nullptr;
    if (value) {
        // Exactly 8 bytes of the value are copied. For the updated-window trigger the copy gets
        // its own reference, which the worker hands to the port or releases on the paused path.
        copy = malloc(8);
        memcpy(copy, value, 8);
        if (trigger == ZelTrigger_UpdatedWindow)
            kZelTypes[3].retain(copy);
    }
    uint64_t *eventIdBox = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
    *eventIdBox = eventId;
    void *context = zelCreateTriggerWorkerContext(state, copy, eventIdBox);
    // The worker runs on the trigger port's queue with the row's thread bounds and chain count.
    zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, row.worker,
                             static_cast<int>(row.minimumThreads), static_cast<int>(row.maximumThreads), eventId,
                             row.chainCount);
}

namespace {

// While paused nothing is carried; the event is only finished and its locks, semaphore, group and
// threads are handed back.
void runPausedPath(uint32_t trigger, ZelCompositionState *state, ZelTriggerWorkerContext *context, uint64_t eventId,
                   ZelPortContext *port, ZelDispatchGroup group) {
    if (trigger == ZelTrigger_UpdatedWindow)
        kZelTypes[3].release(context->dataCopy);
    // The published-inputs event finishes under its existing claims and unlocks the fixed 28-node
    // list in table order. Other triggers lock the published-outputs node under a fresh id just
    // for the finish report.
    if (trigger == ZelTrigger_PublishedInputs) {
        zelSendEventFinished(state, eventId);
        zelUnlockNodes(state, kZelPublishedInputsPausedUnlockOrder, 28);
    } else {
        uint64_t freshId = zelGetNextEventId(state);
        zelLockNode(state, kPublishedOutputs, freshId);
        zelSendEventFinished(state, eventId);
        zelUnlockNode(state, kPublishedOutputs);
    }
    // Signalling lets the next display-refresh fire pass its zero-timeout wait instead of being
    // dropped.
    if (trigger == ZelTrigger_DisplayRefresh)
        ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
    ZelDispatchGroup_leave(group);
    zelReturnThreadsForTriggerWorker(state, eventId);
}

// Builds one chain context per event with its own id box. It takes a state reference, released by
// the free function, and one context reference for the inline chain, released at the end.
void startChains(uint32_t trigger, ZelCompositionState *state, uint64_t eventId) {
    const ZelTriggerRow &row = kZelTriggers[trigger];
    uint64_t *eventIdBox = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
    *eventIdBox = eventId;
    auto *context = static_cast<ZelChainWorkerContext *>(malloc(sizeof(ZelChainWorkerContext)));
    context->compositionState = state;
    context->eventIdPtr = eventIdBox;
    ZelRegisterF(context, zelFreeChainWorkerContext, nullptr, 0, nullptr, nullptr);
    ZelRetain(state);
    ZelRetain(context);

    const uint64_t inlineChain = static_cast<uint64_t>(row.inlineChain);
    // Threads are granted to the inline chain before any other chain is scheduled.
    zelGrantThreadsToChain(state, 1, 1, eventId, inlineChain);

    // One reference per worker-scheduled chain, all taken before any of them can finish and
    // release.
    for (uint32_t i = 0; i < row.scheduledByWorker.count; ++i)
        ZelRetain(context);
    for (uint32_t i = 0; i < row.scheduledByWorker.count; ++i) {
        const uint64_t chain = row.scheduledByWorker.items[i];
        // These chains are scheduled with an empty upstream list, a zero-size allocation with
        // count 0.
        zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(), context, row.chains[chain].worker, 1, 1, eventId,
                               chain, static_cast<uint64_t *>(malloc(0)), 0);
    }

    // The inline chain runs on this thread after the others are scheduled, so they may run at the
    // same time.
    runChain(trigger, static_cast<uint32_t>(inlineChain), context);
    zelReturnThreadsForChainWorker(state, eventId, inlineChain);
    ZelRelease(context);
}

} // namespace

void zelRunTriggerWorker(uint32_t trigger, void *triggerWorkerContext) {
    const ZelTriggerRow &row = kZelTriggers[trigger];
    auto *context = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
    ZelCompositionState *state = context->compositionState;
    const uint64_t eventId = *context->eventIdPtr;
    ZelNodeContext *nodeContext = zelGetNodeContext(state, row.node);
    ZelPortContext *port = zelGetNodeContextPortContext(nodeContext, row.port);
    ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);

    // `zelIsPaused` is checked once, when the worker starts.
    if (zelIsPaused(state)) {
        runPausedPath(trigger, state, context, eventId, port, group);
    } else {
        if (trigger == ZelTrigger_PublishedInputs) {
            // Its nodes were claimed under this id by firePublishedInputPortEvent.
            zelUnlockNode(state, row.node);
        } else {
            claim(state, row.lockSet, eventId);

            const uint32_t typeIndex = zelPortRow(row.node, row.port).typeIndex;
            void *storage = zelGetPortContextData(port);
            // Without a copy the port keeps its previous value and still carries it.
            if (context->dataCopy) {
                // The port takes over the reference made for the copy by the callback.
                if (kZelTypes[typeIndex].retained)
                    kZelTypes[typeIndex].release(storage);
                memcpy(storage, context->dataCopy, kZelTypes[typeIndex].width);
            }
            // The port's own storage is carried, so destinations receive the value now held by the
            // port.
            carryPort(state, row.identifier, typeIndex, storage, row.cables, row.cableCount, true);
            zelUnlockNode(state, row.node);
        }

        if (trigger == ZelTrigger_DisplayRefresh)
            ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
        // The group is left before chains start, so it tracks only the trigger workers themselves.
        ZelDispatchGroup_leave(group);

        // A negative `inlineChain` means the trigger has no chains, so threads are returned at
        // once.
        if (row.inlineChain < 0)
            zelReturnThreadsForTriggerWorker(state, eventId);
        else
            startChains(trigger, state, eventId);
    }

    // The context is freed on both paths, and the state release matches the retain in
    // `zelFireTrigger`.
    zelFreeTriggerWorkerContext(context);
    ZelRelease(state);
}

// ---- Data-only transmissions ----------------------------------------------------------------------------------------

void zelPerformDataOnlyTransmission(ZelCompositionState *state, uint32_t node, bool postSet) {
    // A node without a data-only row is left untouched.
    const ZelDataOnlyRow *row = zelDataOnlyRow(node);
    if (!row)
        return;
    const ZelNodeRow &nodeRow = kZelNodes[node];
    const uint32_t inputCount = kZelInputCounts[node];

    // Only with `postSet` are downstream nodes claimed, under a fresh id, reports sent and the
    // nodes unlocked at the end; otherwise no lock or report is made.
    if (postSet)
        claim(state, row->lockedDownstream, zelGetNextEventId(state));

    ZelNodeContext *nodeContext = zelGetNodeContext(state, node);
    ZelPortContext *ports[25];
    for (uint32_t p = 0; p < nodeRow.portCount; ++p)
        ports[p] = zelGetNodeContextPortContext(nodeContext, p);

    // Mark the data inputs (never refresh) so that the class passes every value on.
    for (uint32_t p = 1; p < inputCount; ++p)
        zelSetPortContextEvent(ports[p], true);

    ZelClassCall c{};
    unsigned char kept[25][kMaxWidth];
    // Every retained output is snapshotted here, including any trigger output, unlike
    // `executeOrdinary`.
    for (uint32_t p = 0; p < nodeRow.portCount; ++p) {
        c.storage[p] = zelGetPortContextData(ports[p]);
        if (p < inputCount) {
            c.event[p] = zelGetPortContextEvent(ports[p]);
        } else {
            const ZelTypeRow &type = kZelTypes[zelPortRow(node, p).typeIndex];
            if (type.retained)
                memcpy(kept[p], c.storage[p], type.width);
        }
    }
    withStateInThread(state, row->call, c);
    // Every output takes the class's own event and every retained output is rebalanced, with no
    // own-flag mask.
    for (uint32_t p = inputCount; p < nodeRow.portCount; ++p) {
        zelSetPortContextEvent(ports[p], c.own[p]);
        const ZelTypeRow &type = kZelTypes[zelPortRow(node, p).typeIndex];
        if (type.retained) {
            type.retain(c.storage[p]);
            type.release(kept[p]);
        }
    }

    // Port 0 is read as refresh.
    bool refresh = zelGetPortContextEvent(ports[0]);
    bool anyInput = false;
    // Because inputs from port 1 were all marked above, `anyInput` is true whenever the node has
    // an input besides port 0.
    for (uint32_t p = 1; p < inputCount; ++p)
        anyInput = zelGetPortContextEvent(ports[p]) || anyInput;
    if (node == kPublishedInputs) {
        if (refresh || !anyInput)
            for (uint32_t p = inputCount; p < nodeRow.portCount; ++p)
                zelSetPortContextEvent(ports[p], refresh);
    } else {
        // For other nodes this usually gives every output an event; for example, inputCount 3
        // marks ports 1 and 2, so every output is set true.
        for (uint32_t p = inputCount; p < nodeRow.portCount; ++p)
            zelSetPortContextEvent(ports[p], refresh || anyInput);
    }

    for (uint32_t p = inputCount; p < nodeRow.portCount; ++p) {
        const ZelPortRow &output = zelPortRow(node, p);
        const ZelTypeRow &type = kZelTypes[output.typeIndex];
        const void *value = c.storage[p];
        const ZelCableRow *cables = nullptr;
        uint32_t cableCount = 0;
        // Only the first matching cable and a count are kept, so a port's cables must be adjacent
        // in `row->cables`.
        for (uint32_t i = 0; i < row->cableCount; ++i)
            if (row->cables[i].sourcePort == p) {
                if (!cables)
                    cables = &row->cables[i];
                ++cableCount;
            }

        bool answers[4] = {};
        char *summary = nullptr;
        bool anyAnswer = false;
        // Telemetry questions and reports happen only with `postSet`; the port's own question
        // comes after its destinations'.
        if (postSet) {
            for (uint32_t i = 0; i < cableCount; ++i)
                anyAnswer =
                    (answers[i] = zelShouldSendPortDataTelemetry(state, destinationIdentifier(cables[i]))) || anyAnswer;
            anyAnswer = zelShouldSendPortDataTelemetry(state, output.identifier) || anyAnswer;
            if (anyAnswer)
                summary = type.getSummary(value);
            // The published-inputs node sends no output report, matching
            // `transmitPublishedInputs`.
            if (node != kPublishedInputs)
                zelSendOutputPortsUpdated(state, output.identifier, false, anyAnswer, summary);
        }
        for (uint32_t i = 0; i < cableCount; ++i) {
            // Values are written straight into the destination's storage without setting its
            // event, so the destination does not execute because of this write.
            void *destination =
                zelGetPortContextData(portContext(state, cables[i].destinationNode, cables[i].destinationPort));
            if (type.retained) {
                unsigned char old[kMaxWidth];
                memcpy(old, destination, type.width);
                type.retain(value);
                type.release(old);
            }
            memcpy(destination, value, type.width);
            if (postSet)
                zelSendInputPortsUpdated(state, destinationIdentifier(cables[i]), false, answers[i],
                                         answers[i] ? summary : nullptr);
        }
        free(summary);
    }

    // Clears the marks set above and the output events so they do not carry into the next event.
    zelResetNodeContextEvents(nodeContext);

    // Unlocks follow the row's own order, not the order of the claim.
    if (postSet)
        for (uint32_t i = 0; i < row->unlockOrder.count; ++i)
            zelUnlockNode(state, row->unlockOrder.items[i]);
}
