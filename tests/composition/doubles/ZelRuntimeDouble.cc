// A deterministic composition runtime for the composition's tests: same calls as libZelHeap's, single-threaded
// scheduling that the test drives with ZelDoubles::drain(), and every call recorded in the shared log.
// Defined in the test executable, these definitions take the place of libZelHeap's own for the test.
#include "tests/composition/doubles/ZelCompositionDoubles.h"

#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionRuntime.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

extern "C" {
// The runtime state that the composition's code may read. The double defines it and never sets it,
// so it stays null unless a test assigns it.
ZelRuntimeState *zelRuntimeState = nullptr;
}

// One port's slot in the runtime: its current data, whether an event reached it in this execution,
// and, for trigger ports only, the trigger function plus the serial queue and one-count semaphore
// made by zelCreatePortContext.
struct ZelPortContext {
    void *data = nullptr;
    bool event = false;
    void *triggerFunction = nullptr;
    ZelDispatchQueue queue = nullptr;
    ZelDispatchSemaphore semaphore = nullptr;
};

// A node's runtime context. It takes over the array of portCount port contexts given to
// zelSetNodeContextPortContexts. The cell holds instance data, which is freed with free() when
// replaced and again at fini.
struct ZelNodeContext {
    bool hasInstanceData = false;
    ZelPortContext **ports = nullptr;
    uint64_t portCount = 0;
    void *cell = nullptr;
};

// Only its address matters: zelGetCompositionContext hands out the one static instance to every
// caller.
struct ZelCompositionContext {
    int unused = 0;
};

namespace {

// Port metadata as registered. The identifier and initial value are kept as the caller's pointers,
// so those strings must outlive the composition until fini.
struct PortMeta {
    const char *identifier;
    uint32_t typeIndex;
    const char *initialValue;
};
// One registered node and its class callbacks. Its position in gNodes is the node index used by
// gPortIndex, gContexts and the claim table.
struct NodeMeta {
    const char *identifier;
    ZelCreateContextForNodeFunction create;
    ZelSetPortValueFunction set;
    ZelGetPortValueFunction get;
    ZelReleasePortDataFunction release;
    std::vector<PortMeta> ports;
};

// A worker waiting for drain(). Trigger workers (isChain false) are runnable at once. A chain
// worker runs only after every chain index in upstream has been returned for the same eventId.
struct Pending {
    ZelWorkerFunction worker;
    void *context;
    bool isChain;
    uint64_t eventId;
    uint64_t chainIndex;
    std::vector<uint64_t> upstream;
};

// Guards the tables below. drain() lets go of it before running a worker, so a worker may
// schedule, claim or report without deadlocking.
std::recursive_mutex gMutex;
std::vector<NodeMeta> gNodes;
// Maps a port identifier to a pair of its node index and its index among that node's ports, filled
// in registration order.
std::map<std::string, std::pair<uint64_t, uint64_t>> gPortIndex;
std::vector<ZelNodeContext *> gContexts;
ZelCompositionContext gCompositionContext;
uint64_t gNextEventId = 1;
// Maps a node index to the event id that currently claims it. A claim is removed by unlock
// whatever event made it.
std::map<uint64_t, uint64_t> gClaims;
size_t gConflicts = 0;
std::deque<Pending> gPending;
// For each event id, the chain indices whose threads have been returned; read by upstreamFinished.
std::map<uint64_t, std::set<uint64_t>> gFinishedChains;
// Event ids from zelStartedExecutingEvent, queued first in, first out for zelGetOneExecutingEvent.
std::deque<uint64_t> gStartedEvents;
std::vector<uint64_t> gFinishedEvents;
std::set<std::string> gWanted;
// Node identifiers reported as being added and not yet reported removed.
std::set<std::string> gAdded;
bool gPaused = false;
bool gReported = true;
bool gOutOfMemoryForRecords = false;
// Created on first request and kept across reset().
ZelDispatchGroup gGroup = nullptr;

void record(const std::string &line) { ZelDoubles::record(line); }

// For example, {3,5,7} with count 3 gives "3,5,7"; count 0 gives "", so a chain without upstream
// logs as "schedule 2 []".
std::string joined(const uint64_t *items, uint64_t count) {
    std::ostringstream s;
    for (uint64_t i = 0; i < count; ++i)
        s << (i ? "," : "") << items[i];
    return s.str();
}

std::string flag(bool value) { return value ? "1" : "0"; }
std::string text(const char *value) { return value ? value : "-"; }

// The caller must hold gMutex. operator[] creates an empty set for an unseen event, so a chain
// with upstream entries then waits, while one with none is always ready.
bool upstreamFinished(const Pending &p) {
    for (uint64_t u : p.upstream)
        if (!gFinishedChains[p.eventId].count(u))
            return false;
    return true;
}

} // namespace

namespace ZelDoubles {

// Each round rescans the queue from the front and takes the first ready entry, so workers run in
// scheduling order except for chains held back. Example: chain 1 [0] queued before chain 0 []:
// round one skips 1 and runs 0; if 0 returns its threads, round two runs 1. Workers scheduled
// during the drain run in the same call. It stops when nothing is ready, even if chains are still
// waiting.
size_t drain() {
    size_t ran = 0;
    for (;;) {
        Pending next{};
        bool found = false;
        {
            std::lock_guard<std::recursive_mutex> lock(gMutex);
            for (auto it = gPending.begin(); it != gPending.end(); ++it)
                if (!it->isChain || upstreamFinished(*it)) {
                    // Copied out before erase, since erase invalidates the iterator.
                    next = *it;
                    gPending.erase(it);
                    found = true;
                    break;
                }
        }
        if (!found)
            return ran;
        // Runs outside the lock so the worker can call back into the locked functions.
        next.worker(next.context);
        ++ran;
    }
}

size_t pendingWorkerCount() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gPending.size();
}

void setPaused(bool paused) { gPaused = paused; }
void setWantedPorts(const std::set<std::string> &portIdentifiers) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gWanted = portIdentifiers;
}
void setNodesReported(bool reported) { gReported = reported; }
void setOutOfMemoryForRecords(bool outOfMemory) { gOutOfMemoryForRecords = outOfMemory; }

size_t claimedNodeCount() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gClaims.size();
}
size_t conflictingClaimCount() { return gConflicts; }
std::vector<uint64_t> finishedEvents() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gFinishedEvents;
}

// gNextEventId and gGroup are left as they are, so event ids keep increasing across resets.
void reset() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    clearLog();
    gNodes.clear();
    gPortIndex.clear();
    gContexts.clear(); // the contexts are leaked on purpose: tests end with the process
    gClaims.clear();
    gConflicts = 0;
    gPending.clear();
    gFinishedChains.clear();
    gStartedEvents.clear();
    gFinishedEvents.clear();
    gWanted.clear();
    gAdded.clear();
    gPaused = false;
    gReported = true;
    gOutOfMemoryForRecords = false;
}

} // namespace ZelDoubles

extern "C" {

// ---- Metadata -----------------------------------------------------------------------------------------------------

void zelAddNodeMetadata(ZelCompositionState *, const char *nodeIdentifier, ZelCreateContextForNodeFunction create,
                        ZelSetPortValueFunction set, ZelGetPortValueFunction get, ZelFireTriggerPortEventFunction,
                        ZelReleasePortDataFunction release) {
    // Ports registered next are appended to this node, the last one added.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gNodes.push_back(NodeMeta{nodeIdentifier, create, set, get, release, {}});
    record(std::string("addNode ") + nodeIdentifier);
}

void zelAddPortMetadata(ZelCompositionState *, const char *portIdentifier, const char *portName, uint32_t typeIndex,
                        const char *initialValue) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    (void)portName;
    // A zelAddNodeMetadata call must come first, because ports attach to whichever node was added
    // last.
    NodeMeta &node = gNodes.back();
    // Registering an identifier again points it at the new slot; the earlier slot stays in the
    // node.
    gPortIndex[portIdentifier] = {gNodes.size() - 1, node.ports.size()};
    node.ports.push_back(PortMeta{portIdentifier, typeIndex, initialValue});
    record(std::string("addPort ") + portIdentifier);
}

uint64_t zelGetNodeIndexForPort(ZelCompositionState *, const char *portIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = gPortIndex.find(portIdentifier);
    // UINT64_MAX stands for an unknown port, here and in zelGetTypeIndexForPort.
    return it == gPortIndex.end() ? UINT64_MAX : it->second.first;
}

uint64_t zelGetTypeIndexForPort(ZelCompositionState *, const char *portIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = gPortIndex.find(portIdentifier);
    return it == gPortIndex.end() ? UINT64_MAX : gNodes[it->second.first].ports[it->second.second].typeIndex;
}

void *zelGetDataForPort(ZelCompositionState *, const char *portIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // A null identifier is looked up as the empty string. The function also gives null before
    // contexts exist, that is, before zelInitContextForTopLevelComposition.
    auto it = gPortIndex.find(portIdentifier ? portIdentifier : "");
    if (it == gPortIndex.end() || it->second.first >= gContexts.size())
        return nullptr;
    return gContexts[it->second.first]->ports[it->second.second]->data;
}

char *zelGetInputPortString(ZelCompositionState *state, const char *portIdentifier, int textForm) {
    auto it = gPortIndex.find(portIdentifier);
    if (it == gPortIndex.end())
        return nullptr;
    // The string comes from the owning node's get callback.
    return gNodes[it->second.first].get(state, portIdentifier, textForm, 1);
}

// ---- Composition context ------------------------------------------------------------------------------------------

void zelInitContextForTopLevelComposition(ZelCompositionState *state, bool, uint64_t) {
    // Every context is created first, each with its node index in registration order. A second
    // pass then gives every port its initial value through its node's set callback, so no set runs
    // before all nodes have contexts.
    for (size_t n = 0; n < gNodes.size(); ++n)
        gContexts.push_back(gNodes[n].create(n));
    for (const NodeMeta &node : gNodes)
        for (const PortMeta &port : node.ports)
            node.set(state, port.identifier, port.initialValue, 0, 0, 0, 0, 1);
}

void zelFiniContextForTopLevelComposition(ZelCompositionState *) {
    // For each port with data, this calls the class release with the port's type index, then frees
    // the data, queue, semaphore and port. It relies on each context's ports matching
    // gNodes[n].ports in order and count.
    for (size_t n = 0; n < gContexts.size(); ++n) {
        ZelNodeContext *context = gContexts[n];
        for (uint64_t p = 0; p < context->portCount; ++p) {
            ZelPortContext *port = context->ports[p];
            if (port->data)
                gNodes[n].release(port->data, gNodes[n].ports[p].typeIndex);
            free(port->data);
            if (port->queue)
                ZelDispatchQueue_release(port->queue);
            if (port->semaphore)
                ZelDispatchSemaphore_release(port->semaphore);
            delete port;
        }
        free(context->ports);
        free(context->cell);
        delete context;
    }
    // The metadata is cleared as well, so the next composition must register its nodes and ports
    // again.
    gContexts.clear();
    gNodes.clear();
    gPortIndex.clear();
    record("finiContext");
}

ZelCompositionContext *zelGetCompositionContext(ZelCompositionState *) { return &gCompositionContext; }

// The first query for an identifier answers true and remembers it, and later ones answer false
// until it is removed. *json is set to null in every case.
bool zelIsNodeBeingAddedOrReplaced(ZelCompositionState *, const char *nodeIdentifier, struct json_object **json) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    *json = nullptr;
    if (!gReported)
        return false;
    return gAdded.insert(nodeIdentifier).second;
}

// True only for an identifier currently remembered as added; erasing it lets a later add query
// answer true again.
bool zelIsNodeBeingRemovedOrReplaced(ZelCompositionState *, const char *nodeIdentifier, struct json_object **json) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    *json = nullptr;
    if (!gReported)
        return false;
    return gAdded.erase(nodeIdentifier) > 0;
}

// ---- Node and port contexts ---------------------------------------------------------------------------------------

ZelNodeContext *zelCreateNodeContext(bool hasInstanceData, bool, uint64_t) {
    auto *context = new ZelNodeContext;
    context->hasInstanceData = hasInstanceData;
    return context;
}

// Only trigger ports get a serial queue with the given label and a semaphore with count 1, logged
// as "triggerQueue <label>".
ZelPortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueLabel) {
    auto *port = new ZelPortContext;
    port->data = data;
    if (isTrigger) {
        port->queue = ZelDispatchQueue_createSerial(triggerQueueLabel, ZelDispatchQueueAttribute_Default);
        port->semaphore = ZelDispatchSemaphore_create(1);
        record(std::string("triggerQueue ") + triggerQueueLabel);
    }
    return port;
}

// The array is freed with free() at fini, so it must come from malloc.
void zelSetNodeContextPortContexts(ZelNodeContext *nodeContext, ZelPortContext **portContexts, uint64_t count) {
    nodeContext->ports = portContexts;
    nodeContext->portCount = count;
}

ZelNodeContext *zelGetNodeContext(ZelCompositionState *, uint64_t nodeIndex) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return nodeIndex < gContexts.size() ? gContexts[nodeIndex] : nullptr;
}

ZelPortContext *zelGetNodeContextPortContext(ZelNodeContext *nodeContext, uint64_t portIndex) {
    // Gives null for a null context or an index past portCount.
    return nodeContext && portIndex < nodeContext->portCount ? nodeContext->ports[portIndex] : nullptr;
}

// The previous value is released with free(), so instance data must be malloc'd or null.
void zelSetNodeContextInstanceData(ZelNodeContext *nodeContext, void *instanceData) {
    free(nodeContext->cell);
    nodeContext->cell = instanceData;
}
void *zelGetNodeContextInstanceData(ZelNodeContext *nodeContext) { return nodeContext->cell; }

// Clears only the event flags; the port data stays.
void zelResetNodeContextEvents(ZelNodeContext *nodeContext) {
    for (uint64_t p = 0; p < nodeContext->portCount; ++p)
        nodeContext->ports[p]->event = false;
}

void zelSetPortContextEvent(ZelPortContext *portContext, bool event) { portContext->event = event; }
bool zelGetPortContextEvent(ZelPortContext *portContext) { return portContext->event; }
void *zelGetPortContextData(ZelPortContext *portContext) { return portContext->data; }
void zelSetPortContextTriggerFunction(ZelPortContext *portContext, void *triggerFunction) {
    portContext->triggerFunction = triggerFunction;
}
void *zelGetPortContextTriggerFunction(ZelPortContext *portContext) { return portContext->triggerFunction; }
ZelDispatchQueue zelGetPortContextTriggerQueue(ZelPortContext *portContext) { return portContext->queue; }
ZelDispatchSemaphore zelGetPortContextTriggerSemaphore(ZelPortContext *portContext) { return portContext->semaphore; }

// ---- Worker records -----------------------------------------------------------------------------------------------

void *zelCreatePublishedInputWorkerContext(ZelCompositionState *state, const char *portIdentifier,
                                           const char *valueAsString, bool isCompositionRunning) {
    // This imitates the runtime running out of memory, so tests can drive the composition's NULL
    // path.
    if (gOutOfMemoryForRecords)
        return nullptr;
    // The state and both strings are stored as pointers, and isCompositionRunning is stored as 1
    // or 0.
    auto *context = static_cast<ZelPublishedInputWorkerContext *>(malloc(sizeof(ZelPublishedInputWorkerContext)));
    *context = ZelPublishedInputWorkerContext{state, portIdentifier, valueAsString, isCompositionRunning ? 1 : 0};
    return context;
}

void *zelCreateTriggerWorkerContext(ZelCompositionState *state, void *dataCopy, uint64_t *eventIdPtr) {
    auto *context = static_cast<ZelTriggerWorkerContext *>(malloc(sizeof(ZelTriggerWorkerContext)));
    *context = ZelTriggerWorkerContext{state, dataCopy, eventIdPtr};
    return context;
}

// The record, its dataCopy and its eventIdPtr are all released with free(), so all three must come
// from malloc. A null context is ignored.
void zelFreeTriggerWorkerContext(void *context) {
    if (!context)
        return;
    auto *record = static_cast<ZelTriggerWorkerContext *>(context);
    free(record->dataCopy);
    free(record->eventIdPtr);
    free(record);
}

// ---- Events and claims --------------------------------------------------------------------------------------------

uint64_t zelGetNextEventId(ZelCompositionState *) {
    // Ids start at 1. The counter is shared with zelGetOneExecutingEvent.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gNextEventId++;
}

// A claim by a different event counts as a conflict but still takes the node; a repeat by the same
// event does not. Example: node 2 locked by event 4, then by event 5, gives gConflicts 1 and
// gClaims[2] = 5.
static void claimOne(uint64_t node, uint64_t eventId) {
    auto it = gClaims.find(node);
    if (it != gClaims.end() && it->second != eventId)
        ++gConflicts;
    gClaims[node] = eventId;
}

void zelLockNode(ZelCompositionState *, uint64_t nodeIndex, uint64_t eventId) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    claimOne(nodeIndex, eventId);
    record("lock " + std::to_string(nodeIndex));
}

// All nodes are claimed in one call, with one log line, e.g. "lock 1,3".
void zelLockNodes(ZelCompositionState *, const uint64_t *nodeIndices, uint64_t nodeCount, uint64_t eventId) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    for (uint64_t i = 0; i < nodeCount; ++i)
        claimOne(nodeIndices[i], eventId);
    record("lock " + joined(nodeIndices, nodeCount));
}

void zelUnlockNode(ZelCompositionState *, uint64_t nodeIndex) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gClaims.erase(nodeIndex);
    record("unlock " + std::to_string(nodeIndex));
}

void zelUnlockNodes(ZelCompositionState *, const uint64_t *nodeIndices, uint64_t nodeCount) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    for (uint64_t i = 0; i < nodeCount; ++i)
        gClaims.erase(nodeIndices[i]);
    record("unlock " + joined(nodeIndices, nodeCount));
}

// Records no log line; it only queues the id for zelGetOneExecutingEvent.
void zelStartedExecutingEvent(ZelCompositionContext *, uint64_t eventId) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gStartedEvents.push_back(eventId);
}

void zelSpunOffExecutingEvent(ZelCompositionContext *, uint64_t eventId) {
    record("spunOff " + std::to_string(eventId));
}

// Hands out started events in the order they started. When none is waiting, it takes a fresh id
// from the zelGetNextEventId counter.
uint64_t zelGetOneExecutingEvent(ZelCompositionContext *) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gStartedEvents.empty())
        return gNextEventId++;
    uint64_t id = gStartedEvents.front();
    gStartedEvents.pop_front();
    return id;
}

// ---- Workers ------------------------------------------------------------------------------------------------------

ZelDispatchGroup zelGetTriggerWorkersScheduled(ZelCompositionState *) {
    // One group is made and the same handle is returned on every call.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gGroup)
        gGroup = ZelDispatchGroup_create();
    return gGroup;
}

// The queue is ignored and the worker is runnable at the next drain. It logs "scheduleTrigger
// <min> <max> <chainCount>".
void zelScheduleTriggerWorker(ZelCompositionState *, ZelDispatchQueue, void *context, ZelWorkerFunction worker,
                              int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId, uint64_t chainCount) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gPending.push_back(Pending{worker, context, false, eventId, 0, {}});
    record("scheduleTrigger " + std::to_string(minThreadsNeeded) + " " + std::to_string(maxThreadsNeeded) + " " +
           std::to_string(chainCount));
}

// The queue and thread counts are ignored. The upstream indices are copied, then the caller's
// array is freed, so the caller must pass a malloc'd array and give it up.
void zelScheduleChainWorker(ZelCompositionState *, ZelDispatchQueue, void *context, ZelWorkerFunction worker, int, int,
                            uint64_t eventId, uint64_t chainIndex, uint64_t *upstreamChainIndices,
                            uint64_t upstreamChainIndicesCount) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Pending pending{worker, context, true, eventId, chainIndex, {}};
    for (uint64_t i = 0; i < upstreamChainIndicesCount; ++i)
        pending.upstream.push_back(upstreamChainIndices[i]);
    gPending.push_back(pending);
    record("schedule " + std::to_string(chainIndex) + " [" + joined(upstreamChainIndices, upstreamChainIndicesCount) +
           "]");
    free(upstreamChainIndices);
}

// Only logs; readiness in drain() depends on returned threads, not on grants.
void zelGrantThreadsToChain(ZelCompositionState *, int, int, uint64_t, uint64_t chainIndex) {
    record("grant " + std::to_string(chainIndex));
}

// Marks the chain finished for this event, which can make waiting downstream chains runnable on
// drain()'s next scan.
void zelReturnThreadsForChainWorker(ZelCompositionState *, uint64_t eventId, uint64_t chainIndex) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gFinishedChains[eventId].insert(chainIndex);
    record("return " + std::to_string(chainIndex));
}

// Only logs; trigger workers never gate anything in drain().
void zelReturnThreadsForTriggerWorker(ZelCompositionState *, uint64_t) { record("returnTrigger"); }

bool zelIsPaused(ZelCompositionState *) { return gPaused; }

// ---- Telemetry ----------------------------------------------------------------------------------------------------

bool zelShouldSendPortDataTelemetry(ZelCompositionState *, const char *portIdentifier) {
    // Every query is logged, whether or not the port is wanted.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    record(std::string("ask ") + portIdentifier);
    return gWanted.count(portIdentifier) > 0;
}

void zelSendNodeExecutionStarted(ZelCompositionState *, const char *nodeIdentifier) {
    record(std::string("started ") + nodeIdentifier);
}

void zelSendNodeExecutionFinished(ZelCompositionState *, const char *nodeIdentifier) {
    record(std::string("finished ") + nodeIdentifier);
}

// Flags are logged as 1 or 0 and a null summary as "-", e.g. "in p 1 0 -".
void zelSendInputPortsUpdated(ZelCompositionState *, const char *portIdentifier, bool receivedEvent, bool receivedData,
                              const char *portDataSummary) {
    record(std::string("in ") + portIdentifier + " " + flag(receivedEvent) + " " + flag(receivedData) + " " +
           text(portDataSummary));
}

void zelSendOutputPortsUpdated(ZelCompositionState *, const char *portIdentifier, bool sentEvent, bool sentData,
                               const char *portDataSummary) {
    record(std::string("out ") + portIdentifier + " " + flag(sentEvent) + " " + flag(sentData) + " " +
           text(portDataSummary));
}

void zelSendPublishedOutputPortsUpdated(ZelCompositionState *, const char *portIdentifier, bool sentData,
                                        const char *portDataSummary) {
    record(std::string("pubout ") + portIdentifier + " " + flag(sentData) + " " + text(portDataSummary));
}

// Kept in arrival order for finishedEvents().
void zelSendEventFinished(ZelCompositionState *, uint64_t eventId) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gFinishedEvents.push_back(eventId);
    record("eventFinished " + std::to_string(eventId));
}

void zelSendEventDropped(ZelCompositionState *, const char *portIdentifier) {
    record(std::string("dropped ") + portIdentifier);
}

} // extern "C"
