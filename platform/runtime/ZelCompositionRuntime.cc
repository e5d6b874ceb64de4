/*
 * Keeps one record per runtime state: the node and port metadata the composition registers, the
 * node contexts built from it, a claim per node that events take and wait for, and per-event
 * bookkeeping of chains. That bookkeeping starts a chain once all its upstream chains have
 * finished. Host calls to fire a trigger or to set or get a port look up the node's functions
 * under the shared metadata lock and call them with no lock held, because those functions call
 * back into this runtime. The metadata, events, claims and composition-context locks are never
 * held together by the shown code.
 */
#include "platform/runtime/ZelCompositionRuntime.h"

#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace ZelCompositionRuntimeDetail;

namespace ZelCompositionRuntimeDetail {

namespace {
// Only runtimeFor changes it: records are pushed at the head, and none is unlinked or deleted in
// this file, so the references runtimeFor returns stay usable for the rest of the process.
std::atomic<Runtime *> runtimes{nullptr};
std::mutex runtimesMutex;
} // namespace

// The first scan takes no lock and sees complete records, because each is published with a release
// store after it is filled. A miss takes the mutex and scans again, so two threads asking for a
// new key at once make only one record. A null key gets its own record like any other key.
Runtime &runtimeFor(ZelRuntimeState *runtimeState) {
    for (Runtime *r = runtimes.load(std::memory_order_acquire); r; r = r->next)
        if (r->key == runtimeState)
            return *r;
    std::lock_guard<std::mutex> lock(runtimesMutex);
    for (Runtime *r = runtimes.load(std::memory_order_acquire); r; r = r->next)
        if (r->key == runtimeState)
            return *r;
    // Guarded by runtimesMutex. Identifiers start at 1, so the 0 that
    // zelGetCompositionUniqueIdentifier returns for a null state never names a runtime.
    static uint64_t lastUniqueIdentifier = 0;
    auto *r = new Runtime;
    r->key = runtimeState;
    r->uniqueIdentifier = ++lastUniqueIdentifier;
    r->next = runtimes.load(std::memory_order_relaxed);
    // zelGetOneExecutingEvent mints ids through this pointer, from the same counter as
    // zelGetNextEventId, so the two never hand out the same id.
    r->compositionContext.eventIds = &r->lastEventId;
    runtimes.store(r, std::memory_order_release);
    return *r;
}

const char *compositionIdentifierOf(ZelCompositionState *state) {
    return state && state->compositionIdentifier ? state->compositionIdentifier : "";
}

} // namespace ZelCompositionRuntimeDetail

namespace {

// The caller holds metadataMutex. The returned pointer points into rt.nodes and stays valid only
// while that lock is held, because a push_back may move the vector.
const NodeMetadata *nodeForPort(Runtime &rt, const char *portIdentifier, PortLocation *location) {
    if (!portIdentifier)
        return nullptr;
    auto it = rt.portsByIdentifier.find(portIdentifier);
    if (it == rt.portsByIdentifier.end())
        return nullptr;
    if (location)
        *location = it->second;
    return &rt.nodes[it->second.nodeIndex];
}

// Null when no array is published or when nodeIndex is at or beyond the published count. Init
// stores the array before its count; detachContexts zeroes the count before it takes the array.
ZelNodeContext *nodeContextAt(Runtime &rt, uint64_t nodeIndex) {
    uint64_t count = rt.nodeContextCount.load(std::memory_order_acquire);
    ZelNodeContext **contexts = rt.nodeContexts.load(std::memory_order_acquire);
    if (!contexts || nodeIndex >= count)
        return nullptr;
    return contexts[nodeIndex];
}

// Frees the value storage with free(); the value itself must already have been released through
// the node's release function, which finiContexts does first. Only trigger ports own a queue and a
// semaphore.
void freePortContext(ZelPortContext *port) {
    if (!port)
        return;
    free(port->data);
    if (port->triggerQueue)
        ZelDispatchQueue_release(port->triggerQueue);
    if (port->triggerSemaphore)
        ZelDispatchSemaphore_release(port->triggerSemaphore);
    delete port;
}

void freeNodeContext(ZelNodeContext *node) {
    if (!node)
        return;
    for (uint64_t i = 0; i < node->portCount; ++i)
        freePortContext(node->portContexts[i]);
    free(node->portContexts);
    free(node->instanceData.load());
    delete node;
}

// The node list is copied so that finiContexts can still reach each node's release function and
// port types after rt.nodes has been cleared.
struct DetachedContexts {
    ZelNodeContext **contexts = nullptr;
    uint64_t count = 0;
    std::vector<NodeMetadata> nodes;
};

/// Takes the contexts out of the runtime; the caller holds the metadata lock exclusively.
DetachedContexts detachContexts(Runtime &rt) {
    DetachedContexts d;
    d.count = rt.nodeContextCount.exchange(0, std::memory_order_acq_rel);
    d.contexts = rt.nodeContexts.exchange(nullptr, std::memory_order_acq_rel);
    d.nodes = rt.nodes;
    return d;
}

/// Each port's value is released through its node's release function before the storage goes. Runs without a
/// lock, since the release functions are the composition's.
void finiContexts(DetachedContexts &d) {
    if (!d.contexts)
        return;
    for (uint64_t n = 0; n < d.count; ++n) {
        ZelNodeContext *node = d.contexts[n];
        if (!node)
            continue;
        // With more contexts than registered nodes, the extra nodes' values are not released; only
        // their storage is freed.
        const NodeMetadata *meta = n < d.nodes.size() ? &d.nodes[n] : nullptr;
        for (uint64_t p = 0; p < node->portCount; ++p) {
            ZelPortContext *port = node->portContexts[p];
            // Ports with no value, and ports beyond the node's registered ones, have nothing to
            // release through the node.
            if (!port || !port->data || !meta || p >= meta->ports.size())
                continue;
            meta->releasePortData(port->data, meta->ports[p].typeIndex);
        }
        freeNodeContext(node);
    }
    // The array was made with new[] in zelInitContextForTopLevelComposition; each node in it was
    // freed above.
    delete[] d.contexts;
    d.contexts = nullptr;
}

} // namespace

// --- Metadata -----------------------------------------------------------------------------------------------------

extern "C" void zelAddNodeMetadata(ZelCompositionState *state, const char *nodeIdentifier,
                                   ZelCreateContextForNodeFunction compositionCreateContextForNode,
                                   ZelSetPortValueFunction compositionSetPortValue,
                                   ZelGetPortValueFunction compositionGetPortValue,
                                   ZelFireTriggerPortEventFunction compositionFireTriggerPortEvent,
                                   ZelReleasePortDataFunction compositionReleasePortData) {
    // All six functions are required. A node missing one is not recorded and gets no claim record.
    if (!nodeIdentifier || !compositionCreateContextForNode || !compositionSetPortValue || !compositionGetPortValue ||
        !compositionFireTriggerPortEvent || !compositionReleasePortData) {
        ZEL_LOG("Error: A node was registered without an identifier or without its composition functions (%s).",
                nodeIdentifier ? nodeIdentifier : "(null)");
        return;
    }
    Runtime &rt = runtimeFor(state);
    {
        std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
        rt.nodes.push_back(NodeMetadata{nodeIdentifier,
                                        compositionCreateContextForNode,
                                        compositionSetPortValue,
                                        compositionGetPortValue,
                                        compositionFireTriggerPortEvent,
                                        compositionReleasePortData,
                                        {}});
    }
    // Each accepted node also gets a claim record. count is the next index; the chunk for that
    // index is allocated on first use and kept, and then the count is published. For example,
    // index 2 * chunkSize + 3 lands in chunk 2 at slot 3.
    NodeClaims &claims = rt.claims;
    std::lock_guard<std::mutex> lock(claims.mutex);
    uint64_t index = claims.count.load();
    uint64_t chunk = index / NodeClaims::chunkSize;
    // Past maxChunks * chunkSize nodes, the node stays in the metadata but has no claim record, so
    // claim() and release() log it as unregistered.
    if (chunk >= NodeClaims::maxChunks) {
        ZEL_LOG("Error: Node '%s' is one node too many; it can never be claimed.", nodeIdentifier);
        return;
    }
    // Chunks survive zelFiniContextForTopLevelComposition, which only resets their owners, so a
    // later registration reuses them.
    if (!claims.chunks[chunk].load())
        claims.chunks[chunk].store(new NodeClaim[NodeClaims::chunkSize], std::memory_order_release);
    claims.count.store(index + 1, std::memory_order_release);
}

extern "C" void zelAddPortMetadata(ZelCompositionState *state, const char *portIdentifier, const char *portName,
                                   uint32_t typeIndex, const char *initialValue) {
    if (!portIdentifier || !portName) {
        ZEL_LOG("Error: A port was registered without an identifier or a name (%s).",
                portIdentifier ? portIdentifier : "(null)");
        return;
    }
    Runtime &rt = runtimeFor(state);
    std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
    if (rt.nodes.empty()) {
        ZEL_LOG("Error: The port '%s' was registered before any node.", portIdentifier);
        return;
    }
    NodeMetadata &node = rt.nodes.back();
    // A port belongs to the most recently added node, at its position among that node's ports; the
    // third port of the second node is {1, 2}.
    PortLocation location{rt.nodes.size() - 1, node.ports.size()};
    // Port identifiers are unique across all nodes; a duplicate is logged and not appended.
    if (!rt.portsByIdentifier.emplace(portIdentifier, location).second) {
        ZEL_LOG("Error: The port '%s' was registered twice.", portIdentifier);
        return;
    }
    node.ports.push_back(PortMetadata{portIdentifier, portName, typeIndex, initialValue ? initialValue : ""});
}

extern "C" uint64_t zelGetNodeIndexForPort(ZelCompositionState *state, const char *portIdentifier) {
    Runtime &rt = runtimeFor(state);
    std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
    PortLocation location;
    if (!nodeForPort(rt, portIdentifier, &location)) {
        ZEL_LOG("Error: No port '%s' is registered.", portIdentifier ? portIdentifier : "(null)");
        // UINT64_MAX marks an unknown port, since every real index is smaller.
        return UINT64_MAX;
    }
    return location.nodeIndex;
}

extern "C" uint64_t zelGetTypeIndexForPort(ZelCompositionState *state, const char *portIdentifier) {
    Runtime &rt = runtimeFor(state);
    std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
    PortLocation location;
    const NodeMetadata *node = nodeForPort(rt, portIdentifier, &location);
    if (!node) {
        ZEL_LOG("Error: No port '%s' is registered.", portIdentifier ? portIdentifier : "(null)");
        return UINT64_MAX;
    }
    return node->ports[location.portIndex].typeIndex;
}

extern "C" void *zelGetDataForPort(ZelCompositionState *state, const char *portIdentifier) {
    Runtime &rt = runtimeFor(state);
    PortLocation location;
    {
        // Only the location is kept past this lock; the context lookup below needs no metadata.
        std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
        if (!nodeForPort(rt, portIdentifier, &location))
            return nullptr;
    }
    ZelNodeContext *node = nodeContextAt(rt, location.nodeIndex);
    // Null when the node made fewer port contexts than were registered, or when the context at
    // that index is null.
    if (!node || location.portIndex >= node->portCount || !node->portContexts[location.portIndex])
        return nullptr;
    return node->portContexts[location.portIndex]->data;
}

extern "C" char *zelGetInputPortString(ZelCompositionState *state, const char *portIdentifier, int textForm) {
    Runtime &rt = runtimeFor(state);
    ZelGetPortValueFunction get = nullptr;
    {
        // The getter is copied under the lock and called after it, since it belongs to the
        // composition and may call back into this runtime.
        std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
        const NodeMetadata *node = nodeForPort(rt, portIdentifier, nullptr);
        if (node)
            get = node->getPortValue;
    }
    if (!get) {
        ZEL_LOG("Warning: No port '%s' to read.", portIdentifier ? portIdentifier : "(null)");
        return nullptr;
    }
    return get(state, portIdentifier, textForm, 1);
}

// --- Composition state ----------------------------------------------------------------------------------------------

extern "C" ZelCompositionState *zelCopyCompositionStateFromThreadLocalStorage(void) {
    // The copy shares the thread's runtime state and identifier. A thread with no current state
    // gets null and a warning.
    ZelCompositionState *current = zelGetCompositionStateFromThreadLocalStorage();
    if (!current) {
        ZEL_LOG("Warning: This thread has no current composition state to copy.");
        return nullptr;
    }
    return zelCreateCompositionState(current->runtimeState, current->compositionIdentifier);
}

extern "C" uint64_t zelGetCompositionUniqueIdentifier(ZelCompositionState *state) {
    // A null state gives 0, which no runtime has.
    return state ? runtimeFor(state).uniqueIdentifier : 0;
}

// --- Composition context ------------------------------------------------------------------------------------------

extern "C" void zelInitContextForTopLevelComposition(ZelCompositionState *state, bool hasInstanceData,
                                                     uint64_t publishedOutputPortCount) {
    (void)hasInstanceData;
    (void)publishedOutputPortCount;
    // Under the exclusive lock, any contexts left from an earlier init are detached and the node
    // list is copied. The old contexts are then finished and the new ones built with no lock held.
    Runtime &rt = runtimeFor(state);
    std::vector<NodeMetadata> nodes;
    DetachedContexts old;
    {
        std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
        if (rt.nodeContexts.load())
            old = detachContexts(rt);
        nodes = rt.nodes;
    }
    if (old.contexts) {
        ZEL_LOG("Warning: The composition's contexts were made again without being finished; the old ones go.");
        finiContexts(old);
    }
    // The create and set functions are the composition's; they call back into this runtime, so no lock is held.
    auto *contexts = new ZelNodeContext *[nodes.size() ? nodes.size() : 1]();
    for (uint64_t n = 0; n < nodes.size(); ++n) {
        // createContext receives the node's index. A null result is logged and stays null, and
        // nodeContextAt then returns null for that node.
        contexts[n] = nodes[n].createContext(n);
        if (!contexts[n])
            ZEL_LOG("Error: The context of node %llu ('%s') could not be made.", (unsigned long long)n,
                    nodes[n].identifier);
        else if (contexts[n]->portCount != nodes[n].ports.size())
            ZEL_LOG("Warning: Node '%s' has %llu port contexts for %zu registered ports.", nodes[n].identifier,
                    (unsigned long long)contexts[n]->portCount, nodes[n].ports.size());
    }
    // The array goes out before its count, the order that nodeContextAt relies on.
    rt.nodeContexts.store(contexts, std::memory_order_release);
    rt.nodeContextCount.store(nodes.size(), std::memory_order_release);

    // Storage is handed over uninitialised; every data port gets a value before anything reads or releases one.
    for (const NodeMetadata &node : nodes)
        for (const PortMetadata &port : node.ports)
            node.setPortValue(state, port.identifier, port.initialValue, 0, 0, 0, 0, 1);
}

// Warns while nodes are still claimed, then clears the metadata, the port index and the added-node
// set in one exclusive section. It releases the detached port values with no lock held, and last
// resets the claim table.
extern "C" void zelFiniContextForTopLevelComposition(ZelCompositionState *state) {
    Runtime &rt = runtimeFor(state);
    if (uint64_t claimed = rt.claims.claimedCount.load())
        ZEL_LOG("Warning: The composition's contexts are finished while %llu nodes are still claimed.",
                (unsigned long long)claimed);
    DetachedContexts old;
    {
        std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
        old = detachContexts(rt);
        rt.nodes.clear();
        rt.portsByIdentifier.clear();
        rt.addedNodes.clear();
    }
    finiContexts(old);
    // No event runs now; the claim table restarts with the next registration, its records reused.
    NodeClaims &claims = rt.claims;
    std::lock_guard<std::mutex> claimsLock(claims.mutex);
    // Zeroing count makes the next registration start again at index 0. Every owner up to the old
    // count goes back to 0, so reused records start free.
    uint64_t count = claims.count.exchange(0);
    for (uint64_t i = 0; i < count; ++i) {
        NodeClaim &c = claims.chunks[i / NodeClaims::chunkSize].load()[i % NodeClaims::chunkSize];
        c.owner.store(0);
    }
    claims.claimedCount.store(0);
}

extern "C" ZelCompositionContext *zelGetCompositionContext(ZelCompositionState *state) {
    // The context lives inside the runtime record, which this file never frees, so the pointer
    // outlives contexts and metadata.
    return &runtimeFor(state).compositionContext;
}

extern "C" bool zelIsNodeBeingAddedOrReplaced(ZelCompositionState *state, const char *nodeIdentifier,
                                              struct json_object **json) {
    if (json)
        *json = nullptr;
    if (!nodeIdentifier)
        return false;
    Runtime &rt = runtimeFor(state);
    std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
    // True only when the identifier was not in the set. "a" added gives true, added again gives
    // false, removed and added once more gives true. *json is always set to null.
    return rt.addedNodes.insert(nodeIdentifier).second;
}

extern "C" bool zelIsNodeBeingRemovedOrReplaced(ZelCompositionState *state, const char *nodeIdentifier,
                                                struct json_object **json) {
    if (json)
        *json = nullptr;
    if (!nodeIdentifier)
        return false;
    Runtime &rt = runtimeFor(state);
    std::unique_lock<std::shared_mutex> lock(rt.metadataMutex);
    // True only when the identifier was in the added set; it is taken out.
    return rt.addedNodes.erase(nodeIdentifier) > 0;
}

// --- Node and port contexts ---------------------------------------------------------------------------------------

extern "C" ZelNodeContext *zelCreateNodeContext(bool hasInstanceData, bool isComposition, uint64_t outputEventCount) {
    // Ports are attached later through zelSetNodeContextPortContexts, and instance data through
    // zelSetNodeContextInstanceData.
    auto *node = new ZelNodeContext;
    node->hasInstanceData = hasInstanceData;
    node->isComposition = isComposition;
    node->outputEventCount = outputEventCount;
    return node;
}

// The node context takes ownership of the data, freed with free(). Only trigger ports get a serial
// queue and a semaphore with a count of 1; ZelCompositionRuntime_isTriggerPort tells ports apart
// by that queue.
extern "C" ZelPortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueLabel) {
    auto *port = new ZelPortContext;
    port->data = data;
    if (isTrigger) {
        port->triggerQueue = ZelDispatchQueue_createSerial(triggerQueueLabel ? triggerQueueLabel : "",
                                                           ZelDispatchQueueAttribute_Default);
        port->triggerSemaphore = ZelDispatchSemaphore_create(1);
    }
    return port;
}

// The node takes ownership of the array (freed with free()) and of each context in it. Contexts it
// already held are freed first. A null array leaves a count of 0; a null node frees what was
// given.
extern "C" void zelSetNodeContextPortContexts(ZelNodeContext *nodeContext, ZelPortContext **portContexts,
                                              uint64_t count) {
    if (!nodeContext) {
        ZEL_LOG("Error: Port contexts were given to no node context; they are freed.");
        for (uint64_t i = 0; portContexts && i < count; ++i)
            freePortContext(portContexts[i]);
        free(portContexts);
        return;
    }
    for (uint64_t i = 0; i < nodeContext->portCount; ++i)
        freePortContext(nodeContext->portContexts[i]);
    free(nodeContext->portContexts);
    nodeContext->portContexts = portContexts;
    nodeContext->portCount = portContexts ? count : 0;
}

extern "C" ZelNodeContext *zelGetNodeContext(ZelCompositionState *state, uint64_t nodeIndex) {
    ZelNodeContext *node = nodeContextAt(runtimeFor(state), nodeIndex);
    if (!node)
        ZEL_LOG("Error: No context for node %llu.", (unsigned long long)nodeIndex);
    return node;
}

extern "C" ZelPortContext *zelGetNodeContextPortContext(ZelNodeContext *nodeContext, uint64_t portIndex) {
    if (!nodeContext || portIndex >= nodeContext->portCount) {
        ZEL_LOG("Error: No context for port %llu of %s.", (unsigned long long)portIndex,
                nodeContext ? "this node" : "a missing node");
        return nullptr;
    }
    return nodeContext->portContexts[portIndex];
}

// Takes ownership of the cell. The old cell is freed unless it is the same pointer, so setting the
// same cell twice frees nothing.
extern "C" void zelSetNodeContextInstanceData(ZelNodeContext *nodeContext, void *instanceData) {
    if (!nodeContext) {
        ZEL_LOG("Error: An instance-data cell was given to no node context; it is freed.");
        free(instanceData);
        return;
    }
    void *old = nodeContext->instanceData.exchange(instanceData);
    if (old && old != instanceData)
        free(old);
}

extern "C" void *zelGetNodeContextInstanceData(ZelNodeContext *nodeContext) {
    return nodeContext ? nodeContext->instanceData.load() : nullptr;
}

// Clears the event flag of every port of the node; null port contexts are skipped.
extern "C" void zelResetNodeContextEvents(ZelNodeContext *nodeContext) {
    if (!nodeContext)
        return;
    for (uint64_t i = 0; i < nodeContext->portCount; ++i)
        if (nodeContext->portContexts[i])
            nodeContext->portContexts[i]->event = false;
}

extern "C" void zelSetPortContextEvent(ZelPortContext *portContext, bool event) {
    if (portContext)
        portContext->event = event;
}

extern "C" bool zelGetPortContextEvent(ZelPortContext *portContext) { return portContext && portContext->event; }

extern "C" void *zelGetPortContextData(ZelPortContext *portContext) {
    return portContext ? portContext->data : nullptr;
}

extern "C" void zelSetPortContextTriggerFunction(ZelPortContext *portContext, void *triggerFunction) {
    if (portContext)
        portContext->triggerFunction.store(triggerFunction, std::memory_order_release);
}

extern "C" void *zelGetPortContextTriggerFunction(ZelPortContext *portContext) {
    return portContext ? portContext->triggerFunction.load(std::memory_order_acquire) : nullptr;
}

extern "C" ZelDispatchQueue zelGetPortContextTriggerQueue(ZelPortContext *portContext) {
    return portContext ? portContext->triggerQueue : nullptr;
}

extern "C" ZelDispatchSemaphore zelGetPortContextTriggerSemaphore(ZelPortContext *portContext) {
    return portContext ? portContext->triggerSemaphore : nullptr;
}

// --- Worker records -----------------------------------------------------------------------------------------------

extern "C" void *zelCreatePublishedInputWorkerContext(ZelCompositionState *state, const char *portIdentifier,
                                                      const char *valueAsString, bool isCompositionRunning) {
    // The strings are kept as the given pointers, not copied, so they must outlive the record. The
    // record is malloc'd.
    auto *context = static_cast<ZelPublishedInputWorkerContext *>(malloc(sizeof(ZelPublishedInputWorkerContext)));
    if (!context) {
        ZEL_LOG("Error: Out of memory for a published-input record.");
        return nullptr;
    }
    context->compositionState = state;
    context->portIdentifier = portIdentifier;
    context->valueAsString = valueAsString;
    context->isCompositionRunning = isCompositionRunning ? 1 : 0;
    return context;
}

// zelFreeTriggerWorkerContext frees dataCopy and eventIdPtr with free() along with the record, so
// both must come from malloc.
extern "C" void *zelCreateTriggerWorkerContext(ZelCompositionState *state, void *dataCopy, uint64_t *eventIdPtr) {
    auto *context = static_cast<ZelTriggerWorkerContext *>(malloc(sizeof(ZelTriggerWorkerContext)));
    if (!context) {
        ZEL_LOG("Error: Out of memory for a trigger-worker record.");
        return nullptr;
    }
    context->compositionState = state;
    context->dataCopy = dataCopy;
    context->eventIdPtr = eventIdPtr;
    return context;
}

extern "C" void zelFreeTriggerWorkerContext(void *context) {
    if (!context)
        return;
    auto *c = static_cast<ZelTriggerWorkerContext *>(context);
    free(c->dataCopy);
    free(c->eventIdPtr);
    free(c);
}

// --- Events and node claims ---------------------------------------------------------------------------------------

extern "C" uint64_t zelGetNextEventId(ZelCompositionState *state) {
    // Ids start at 1, so 0, which validEvent refuses, is not issued before the counter wraps.
    // Relaxed ordering is enough, since only uniqueness matters.
    return runtimeFor(state).lastEventId.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// The owner field holds the claiming event's id, or 0 when the node is free. A claim by the event
// that already owns the node returns at once and is not counted again. Event 7 claiming free node
// 3 sets owner 7 and adds one to claimedCount; event 7 claiming it again changes nothing; event 9
// then waits until a release sets the owner back to 0.
void claim(NodeClaims &claims, uint64_t nodeIndex, uint64_t eventId) {
    NodeClaim *c = claims.at(nodeIndex);
    if (!c) {
        ZEL_LOG("Error: Node %llu cannot be claimed: no such node is registered.", (unsigned long long)nodeIndex);
        return;
    }
    uint64_t expected = 0;
    if (c->owner.load(std::memory_order_acquire) == eventId)
        return;
    if (c->owner.compare_exchange_strong(expected, eventId, std::memory_order_seq_cst)) {
        claims.claimedCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Another event holds it. The waiter count is raised before the last try, under the mutex that a releaser takes
    // to wake waiters, so a release between the try and the wait cannot be missed.
    std::unique_lock<std::mutex> lock(claims.mutex);
    c->waiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        expected = 0;
        if (c->owner.compare_exchange_strong(expected, eventId, std::memory_order_seq_cst))
            break;
        // Looping tolerates spurious wakeups and notify_all: every waiter wakes, one wins the
        // exchange, and the rest wait again.
        c->released.wait(lock);
    }
    c->waiters.fetch_sub(1, std::memory_order_seq_cst);
    claims.claimedCount.fetch_add(1, std::memory_order_relaxed);
}

// Any release frees the node, whichever event holds it. The mutex is taken only when someone
// waits, and only around the notify, so a waiter is either before its last try or inside wait.
void release(NodeClaims &claims, uint64_t nodeIndex) {
    NodeClaim *c = claims.at(nodeIndex);
    if (!c) {
        ZEL_LOG("Error: Node %llu cannot be released: no such node is registered.", (unsigned long long)nodeIndex);
        return;
    }
    if (c->owner.exchange(0, std::memory_order_seq_cst) == 0) {
        ZEL_LOG("Warning: Node %llu was released without being claimed.", (unsigned long long)nodeIndex);
        return;
    }
    claims.claimedCount.fetch_sub(1, std::memory_order_relaxed);
    if (c->waiters.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(claims.mutex);
        c->released.notify_all();
    }
}

// 0 is the owner value of a free node, so an event with id 0 could never be told apart from no
// owner.
bool validEvent(uint64_t eventId) {
    if (eventId == 0) {
        ZEL_LOG("Error: Nodes cannot be claimed for event 0, which names no event.");
        return false;
    }
    return true;
}

} // namespace

extern "C" void zelLockNode(ZelCompositionState *state, uint64_t nodeIndex, uint64_t eventId) {
    if (!validEvent(eventId))
        return;
    claim(runtimeFor(state).claims, nodeIndex, eventId);
}

extern "C" void zelLockNodes(ZelCompositionState *state, const uint64_t *nodeIndices, uint64_t nodeCount,
                             uint64_t eventId) {
    // Nodes are claimed in the order given. A null array with a nonzero count is refused as a
    // whole.
    if (!validEvent(eventId) || (!nodeIndices && nodeCount))
        return;
    NodeClaims &claims = runtimeFor(state).claims;
    for (uint64_t i = 0; i < nodeCount; ++i)
        claim(claims, nodeIndices[i], eventId);
}

extern "C" void zelUnlockNode(ZelCompositionState *state, uint64_t nodeIndex) {
    release(runtimeFor(state).claims, nodeIndex);
}

extern "C" void zelUnlockNodes(ZelCompositionState *state, const uint64_t *nodeIndices, uint64_t nodeCount) {
    // A null array is ignored whatever the count.
    if (!nodeIndices)
        return;
    NodeClaims &claims = runtimeFor(state).claims;
    for (uint64_t i = 0; i < nodeCount; ++i)
        release(claims, nodeIndices[i]);
}

extern "C" void zelStartedExecutingEvent(ZelCompositionContext *compositionContext, uint64_t eventId) {
    if (!compositionContext)
        return;
    std::lock_guard<std::mutex> lock(compositionContext->mutex);
    // Started ids queue in arrival order for zelGetOneExecutingEvent. false marks an event that
    // has not yet been spun off.
    compositionContext->startedEvents.push_back(eventId);
    compositionContext->executingEvents[eventId] = false;
}

extern "C" void zelSpunOffExecutingEvent(ZelCompositionContext *compositionContext, uint64_t eventId) {
    if (!compositionContext)
        return;
    std::lock_guard<std::mutex> lock(compositionContext->mutex);
    compositionContext->executingEvents[eventId] = true;
}

extern "C" uint64_t zelGetOneExecutingEvent(ZelCompositionContext *compositionContext) {
    if (!compositionContext)
        return 0;
    {
        std::lock_guard<std::mutex> lock(compositionContext->mutex);
        if (!compositionContext->startedEvents.empty()) {
            uint64_t id = compositionContext->startedEvents.front();
            compositionContext->startedEvents.pop_front();
            return id;
        }
    }
    ZEL_LOG("Warning: No started event is waiting to be picked up; a fresh event id is used.");
    // Outside the lock because the counter is atomic. The id comes from the same counter as
    // zelGetNextEventId.
    return compositionContext->eventIds->fetch_add(1, std::memory_order_relaxed) + 1;
}

// --- Workers ------------------------------------------------------------------------------------------------------

extern "C" ZelDispatchGroup zelGetTriggerWorkersScheduled(ZelCompositionState *state) {
    // Double-checked: the unlocked load answers once the group exists, and groupMutex makes sure
    // only one group is created. It lives until ZelCompositionRuntime_destroy releases it.
    Runtime &rt = runtimeFor(state);
    ZelDispatchGroup group = rt.triggerWorkersGroup.load(std::memory_order_acquire);
    if (group)
        return group;
    std::lock_guard<std::mutex> lock(rt.groupMutex);
    group = rt.triggerWorkersGroup.load(std::memory_order_acquire);
    if (!group) {
        group = ZelDispatchGroup_create();
        rt.triggerWorkersGroup.store(group, std::memory_order_release);
    }
    return group;
}

namespace {

// Grows the vector with Unknown so any index can be used. The reference dies with the next resize,
// so it must be used before another call to this function.
ChainState &chainState(EventRecord &record, uint64_t chainIndex) {
    if (chainIndex >= record.chains.size())
        record.chains.resize(chainIndex + 1, ChainState::Unknown);
    return record.chains[chainIndex];
}

ChainState chainStateOf(const EventRecord &record, uint64_t chainIndex) {
    return chainIndex < record.chains.size() ? record.chains[chainIndex] : ChainState::Unknown;
}

// Done means no chain runs, none waits for upstream chains, and either the chain count is unknown
// (UINT64_MAX) or that many chains have finished. With a count of 3 and 2 finished it is not done;
// once the third finishes it is.
bool isDone(const EventRecord &record) {
    return record.outstanding == 0 && record.waitingCount == 0 &&
           (record.chainCount == UINT64_MAX || record.finishedCount >= record.chainCount);
}

/// Marks the chain as running for the event; the caller holds the events mutex.
void startChain(EventRecord &record, uint64_t eventId, uint64_t chainIndex) {
    if (record.chainCount != UINT64_MAX && chainIndex >= record.chainCount)
        ZEL_LOG("Warning: Chain %llu of event %llu is beyond its trigger's %llu chains.",
                (unsigned long long)chainIndex, (unsigned long long)eventId, (unsigned long long)record.chainCount);
    ChainState &s = chainState(record, chainIndex);
    if (s != ChainState::Unknown)
        ZEL_LOG("Warning: Chain %llu of event %llu was started twice.", (unsigned long long)chainIndex,
                (unsigned long long)eventId);
    // Unknown to Running adds one to outstanding. Finished to Running also takes one from
    // finishedCount. An already running chain only gets the warning.
    if (s != ChainState::Running) {
        if (s == ChainState::Finished) {
            --record.finishedCount;
        }
        s = ChainState::Running;
        ++record.outstanding;
    }
}

} // namespace

extern "C" void zelScheduleTriggerWorker(ZelCompositionState *state, ZelDispatchQueue triggerQueue, void *context,
                                         ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded,
                                         uint64_t eventId, uint64_t chainCount) {
    (void)minThreadsNeeded;
    (void)maxThreadsNeeded;
    if (!worker) {
        ZEL_LOG("Error: A trigger worker was scheduled without a function; event %llu is lost.",
                (unsigned long long)eventId);
        return;
    }
    if (!triggerQueue) {
        ZEL_LOG("Error: A trigger worker was scheduled without a queue; it runs on the global queue.");
        triggerQueue = ZelDispatch_getGlobalQueue();
    }
    Runtime &rt = runtimeFor(state);
    {
        std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
        // Recorded before the worker is queued, so chains the worker starts are counted against
        // it. operator[] makes the record on first use.
        rt.events[eventId].chainCount = chainCount;
    }
    ZelDispatch_async_f(triggerQueue, context, worker);
}

// Starts the chain, then keeps only those upstream chains that have not finished: the chain's own
// index is dropped and duplicates are merged. With none left it runs now. Otherwise one
// PendingChain, waiting for that many finishes, is filed under each unfinished upstream chain.
// Upstream {2, 2, 5} with 5 finished leaves {2} and remaining 1. The index array is freed with
// free() on every path.
extern "C" void zelScheduleChainWorker(ZelCompositionState *state, ZelDispatchQueue queue, void *context,
                                       ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded,
                                       uint64_t eventId, uint64_t chainIndex, uint64_t *upstreamChainIndices,
                                       uint64_t upstreamChainIndicesCount) {
    (void)minThreadsNeeded;
    (void)maxThreadsNeeded;
    if (!worker) {
        ZEL_LOG("Error: Chain %llu of event %llu was scheduled without a function.", (unsigned long long)chainIndex,
                (unsigned long long)eventId);
        free(upstreamChainIndices);
        return;
    }
    if (!queue) {
        ZEL_LOG("Error: Chain %llu was scheduled without a queue; it runs on the global queue.",
                (unsigned long long)chainIndex);
        queue = ZelDispatch_getGlobalQueue();
    }
    if (!upstreamChainIndices)
        upstreamChainIndicesCount = 0;

    Runtime &rt = runtimeFor(state);
    bool runNow = false;
    {
        std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
        EventRecord &record = rt.events[eventId];
        startChain(record, eventId, chainIndex);
        std::vector<uint64_t> unfinished;
        unfinished.reserve(upstreamChainIndicesCount);
        for (uint64_t i = 0; i < upstreamChainIndicesCount; ++i) {
            uint64_t upstream = upstreamChainIndices[i];
            if (upstream == chainIndex) {
                ZEL_LOG("Warning: Chain %llu lists itself as upstream; that entry is ignored.",
                        (unsigned long long)chainIndex);
                continue;
            }
            if (chainStateOf(record, upstream) == ChainState::Finished)
                continue;
            if (std::find(unfinished.begin(), unfinished.end(), upstream) == unfinished.end())
                unfinished.push_back(upstream);
        }
        if (unfinished.empty()) {
            runNow = true;
        } else {
            // Freed when it is dispatched in zelReturnThreadsForChainWorker, or in
            // ZelCompositionRuntime_destroy.
            auto *pending = new PendingChain{queue, context, worker, chainIndex, unfinished.size()};
            for (uint64_t upstream : unfinished)
                record.waitersByUpstream.emplace(upstream, pending);
            ++record.waitingCount;
        }
    }
    free(upstreamChainIndices);
    // Dispatched after the events lock is released.
    if (runNow)
        ZelDispatch_async_f(queue, context, worker);
}

extern "C" void zelGrantThreadsToChain(ZelCompositionState *state, int minThreadsNeeded, int maxThreadsNeeded,
                                       uint64_t eventId, uint64_t chainIndex) {
    (void)minThreadsNeeded;
    (void)maxThreadsNeeded;
    Runtime &rt = runtimeFor(state);
    std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
    // Marks the chain running for the event without scheduling anything.
    startChain(rt.events[eventId], eventId, chainIndex);
}

namespace {

/// A ready chain that the calling thread runs itself.
struct HandedOnChain {
    void *context = nullptr;
    ZelWorkerFunction worker = nullptr;
};
/// Whether this thread is running chains handed on to it, and the next one to run.
thread_local bool runningHandedOnChains = false;
thread_local HandedOnChain handedOnChain;

} // namespace

// Marks the chain finished and counts one finish for every chain waiting on it; those with nothing
// left to wait for become ready. An event with nothing running or waiting, and its chains all
// finished, is erased. Ready chains are dispatched after the lock, and one of them may run on this
// thread.
extern "C" void zelReturnThreadsForChainWorker(ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex) {
    Runtime &rt = runtimeFor(state);
    std::vector<PendingChain *> ready;
    bool ended = false;
    {
        std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
        auto it = rt.events.find(eventId);
        if (it == rt.events.end()) {
            ZEL_LOG("Warning: Chain %llu returned its threads for event %llu, which has no running chains.",
                    (unsigned long long)chainIndex, (unsigned long long)eventId);
            return;
        }
        EventRecord &record = it->second;
        ChainState &s = chainState(record, chainIndex);
        if (s == ChainState::Finished) {
            ZEL_LOG("Warning: Chain %llu of event %llu returned its threads twice.", (unsigned long long)chainIndex,
                    (unsigned long long)eventId);
            return;
        }
        // An Unknown chain goes straight to Finished without touching outstanding, since
        // startChain never counted it.
        if (s == ChainState::Running)
            --record.outstanding;
        s = ChainState::Finished;
        ++record.finishedCount;
        auto range = record.waitersByUpstream.equal_range(chainIndex);
        for (auto w = range.first; w != range.second; ++w)
            if (--w->second->remaining == 0) {
                ready.push_back(w->second);
                --record.waitingCount;
            }
        // Each waiter entry is needed only once: after this finish, none of them waits on this
        // chain again.
        record.waitersByUpstream.erase(range.first, range.second);
        if (isDone(record)) {
            rt.events.erase(it);
            ended = true;
        }
    }
    if (ended) {
        // Taken after the events lock is released; the two locks are never held together.
        std::lock_guard<std::mutex> lock(rt.compositionContext.mutex);
        rt.compositionContext.executingEvents.erase(eventId);
    }
    // A chain whose only successor became ready runs it on its own thread instead of handing it through the global
    // queue, where another thread would have to wake for it (and the rasterizer would idle meanwhile). Only a worker
    // of the global queue does so, for a successor bound to that queue: a trigger worker's thread serves its
    // trigger's queue.
    HandedOnChain next;
    if (ready.size() == 1 && ready.front()->queue == ZelDispatch_getGlobalQueue() &&
        ZelDispatch_isCurrentQueue(ready.front()->queue)) {
        next = {ready.front()->context, ready.front()->worker};
        delete ready.front();
        ready.clear();
    }
    for (PendingChain *pending : ready) {
        ZelDispatch_async_f(pending->queue, pending->context, pending->worker);
        delete pending;
    }
    if (!next.worker)
        return;
    if (runningHandedOnChains) {
        // An outer call on this thread runs it once the current worker has returned, so that a run of chains
        // doesn't nest one worker's stack inside the other's. The outer call holds one such chain: a worker that
        // readies another (returning the threads of a second chain) sends that one through the queue.
        if (handedOnChain.worker)
            ZelDispatch_async_f(ZelDispatch_getGlobalQueue(), next.context, next.worker);
        else
            handedOnChain = next;
        return;
    }
    // Runs the handed-on chain here. While it runs, nested calls on this thread park at most one
    // successor in handedOnChain, and the loop takes and clears it. A returns and readies B, so B
    // runs here; B's return readies C, which is parked and run once B's worker has returned.
    runningHandedOnChains = true;
    while (next.worker) {
        next.worker(next.context);
        next = std::exchange(handedOnChain, HandedOnChain{});
    }
    runningHandedOnChains = false;
}

// The event is erased only when no chain runs or waits; it always leaves the executing map.
extern "C" void zelReturnThreadsForTriggerWorker(ZelCompositionState *state, uint64_t eventId) {
    Runtime &rt = runtimeFor(state);
    {
        std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
        auto it = rt.events.find(eventId);
        if (it != rt.events.end()) {
            if (it->second.outstanding || it->second.waitingCount)
                ZEL_LOG("Warning: The trigger worker of event %llu returned its threads while its chains run.",
                        (unsigned long long)eventId);
            else
                rt.events.erase(it);
        }
    }
    std::lock_guard<std::mutex> lock(rt.compositionContext.mutex);
    rt.compositionContext.executingEvents.erase(eventId);
}

extern "C" bool zelIsPaused(ZelCompositionState *state) {
    return runtimeFor(state).paused.load(std::memory_order_acquire);
}

// --- For the runtime state ----------------------------------------------------------------------------------------

extern "C" void ZelCompositionRuntime_setPaused(ZelRuntimeState *runtimeState, bool paused) {
    // Release store paired with the acquire load in zelIsPaused.
    runtimeFor(runtimeState).paused.store(paused, std::memory_order_release);
}

namespace {

/// Looks up the port's node functions; logs an unknown port.
bool nodeFunctionsForPort(Runtime &rt, const char *portIdentifier, NodeMetadata &out) {
    std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
    const NodeMetadata *node = nodeForPort(rt, portIdentifier, nullptr);
    if (!node) {
        ZEL_LOG("Error: No port '%s' in the composition.", portIdentifier ? portIdentifier : "(null)");
        return false;
    }
    out.identifier = node->identifier;
    out.setPortValue = node->setPortValue;
    out.getPortValue = node->getPortValue;
    out.fireTriggerPortEvent = node->fireTriggerPortEvent;
    return true;
}

} // namespace

// A temporary "Top" state keys an empty refusal entry for as long as the fire runs.
// zelRefuseTriggerPortEvent, called with that state, stores its reason there. Null when the fire
// was not refused; otherwise a strdup copy that the caller frees with free().
extern "C" char *ZelCompositionRuntime_fireTriggerPortEvent(ZelRuntimeState *runtimeState, const char *portIdentifier) {
    Runtime &rt = runtimeFor(runtimeState);
    NodeMetadata node{};
    if (!nodeFunctionsForPort(rt, portIdentifier, node))
        return nullptr;
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    {
        std::lock_guard<std::mutex> lock(rt.firingsMutex);
        // operator[] inserts an empty text, which means not refused.
        rt.firings[state];
    }
    node.fireTriggerPortEvent(state, portIdentifier);
    std::string refusal;
    {
        std::lock_guard<std::mutex> lock(rt.firingsMutex);
        auto it = rt.firings.find(state);
        refusal = std::move(it->second);
        rt.firings.erase(it);
    }
    zelFreeCompositionState(state);
    return refusal.empty() ? nullptr : strdup(refusal.c_str());
}

extern "C" void zelRefuseTriggerPortEvent(ZelCompositionState *state, const char *reason) {
    // An empty or null reason falls back to a standard text. It is always logged, but recorded
    // only when the state belongs to a fire in progress.
    const char *text = reason && *reason ? reason : "Error: The composition refused to fire a trigger port.";
    ZEL_LOG("%s", text);
    Runtime &rt = runtimeFor(state);
    std::lock_guard<std::mutex> lock(rt.firingsMutex);
    auto it = rt.firings.find(state);
    if (it != rt.firings.end())
        it->second = text;
}

extern "C" bool ZelCompositionRuntime_hasPort(ZelRuntimeState *runtimeState, const char *portIdentifier) {
    Runtime &rt = runtimeFor(runtimeState);
    std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
    return nodeForPort(rt, portIdentifier, nullptr) != nullptr;
}

extern "C" bool ZelCompositionRuntime_isTriggerPort(ZelRuntimeState *runtimeState, const char *portIdentifier) {
    Runtime &rt = runtimeFor(runtimeState);
    PortLocation location{};
    {
        std::shared_lock<std::shared_mutex> lock(rt.metadataMutex);
        if (!nodeForPort(rt, portIdentifier, &location))
            return false;
    }
    // A trigger port's context carries the queue its events are scheduled on; no other port has one.
    ZelNodeContext *node = nodeContextAt(rt, location.nodeIndex);
    ZelPortContext *port = node ? zelGetNodeContextPortContext(node, location.portIndex) : nullptr;
    // A port with no context, or a node with no context, counts as not a trigger.
    return port && zelGetPortContextTriggerQueue(port) != nullptr;
}

extern "C" void ZelCompositionRuntime_setPortValue(ZelRuntimeState *runtimeState, const char *portIdentifier,
                                                   const char *valueText) {
    NodeMetadata node{};
    if (!valueText) {
        ZEL_LOG("Error: No value text for port '%s'.", portIdentifier ? portIdentifier : "(null)");
        return;
    }
    if (!nodeFunctionsForPort(runtimeFor(runtimeState), portIdentifier, node))
        return;
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    // A temporary "Top" state serves this one call and is freed right after.
    node.setPortValue(state, portIdentifier, valueText, 1, 1, 1, 1, 1);
    zelFreeCompositionState(state);
}

extern "C" char *ZelCompositionRuntime_getPortValue(ZelRuntimeState *runtimeState, const char *portIdentifier,
                                                    int textForm) {
    NodeMetadata node{};
    if (!nodeFunctionsForPort(runtimeFor(runtimeState), portIdentifier, node))
        return nullptr;
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    char *text = node.getPortValue(state, portIdentifier, textForm, 1);
    zelFreeCompositionState(state);
    // The text comes from the composition's getter and is returned as it is; the temporary state
    // is already freed.
    return text;
}

extern "C" uint64_t ZelCompositionRuntime_getClaimedNodeCount(ZelRuntimeState *runtimeState) {
    return runtimeFor(runtimeState).claims.claimedCount.load();
}

extern "C" uint64_t ZelCompositionRuntime_getLiveEventCount(ZelRuntimeState *runtimeState) {
    Runtime &rt = runtimeFor(runtimeState);
    std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
    return rt.events.size();
}

// Finishes the contexts and deletes pending chains, then releases the trigger-worker group and
// clears the started and executing events. It also unpauses and deletes the sinks and wanted
// ports. The record itself stays in the list, so a later call with the same key reuses it.
extern "C" void ZelCompositionRuntime_destroy(ZelRuntimeState *runtimeState) {
    Runtime &rt = runtimeFor(runtimeState);
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    zelFiniContextForTopLevelComposition(state);
    zelFreeCompositionState(state);
    {
        std::lock_guard<AdaptiveMutex> lock(rt.eventsMutex);
        for (auto &entry : rt.events) {
            // A pending chain is filed once under each upstream chain it waits for, so one waiting
            // on chains 2 and 5 appears twice; the set deletes it once.
            std::unordered_set<PendingChain *> pending;
            for (auto &w : entry.second.waitersByUpstream)
                pending.insert(w.second);
            for (PendingChain *p : pending)
                delete p;
        }
        rt.events.clear();
    }
    {
        std::lock_guard<std::mutex> lock(rt.groupMutex);
        if (ZelDispatchGroup group = rt.triggerWorkersGroup.exchange(nullptr))
            ZelDispatchGroup_release(group);
    }
    {
        std::lock_guard<std::mutex> lock(rt.compositionContext.mutex);
        rt.compositionContext.startedEvents.clear();
        rt.compositionContext.executingEvents.clear();
    }
    rt.paused.store(false);
    {
        std::lock_guard<std::mutex> lock(rt.sinkMutex);
        delete rt.sink.exchange(nullptr);
        for (SinkRecord *s : rt.retiredSinks)
            delete s;
        rt.retiredSinks.clear();
    }
    {
        std::unique_lock<std::shared_mutex> lock(rt.wantedMutex);
        rt.wantedPorts.clear();
        rt.wantedCount.store(0);
    }
}
