// The composition's exported names: the lifecycle entry points, the published ports, the composition-wide functions
// registered with every node, the trigger callbacks and workers and the per-node execute and transmit functions,
// each a thin wrapper stamped out over the engine and the graph tables.
#include "composition/ZelComposition.h"
#include "composition/ZelCompositionGraph_internal.h"
#include "composition/ZelCompositionServices.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/runtime/ZelCompositionRuntime.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Exports the composition's C entry points as thin wrappers over the engine and the graph tables.
// Outside calls (published-input sets and fires, raw port sets, trigger firings, trigger start and
// stop) each take a turn on one serial queue and build a short-lived top-level composition state
// for that call. zelSetup first registers node and port metadata and initializes the top-level
// context. It then seeds the twelve published inputs from their defaults, runs the data-only
// transmissions, and only then binds the trigger callbacks to their ports. Trigger callbacks hand
// off to zelFireTrigger, workers to zelRunTriggerWorker, and each node's execute and transmit
// functions pass its fixed index to zelExecuteNode and zelTransmitNode.
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))

// Declared with C linkage and defined outside this file; every TopState passes it to
// zelCreateCompositionState.
extern "C" ZelRuntimeState *zelRuntimeState;

namespace {

// The published-inputs trigger port is port 2 of node 1, matching the {1, 2} binding in zelSetup.
// The published-input data ports sit on node 2, where input i is port i + 1 (see
// firePublishedInputPortEvent).
constexpr uint32_t kPublishedInputsTriggerNode = 1;
constexpr uint32_t kPublishedInputsTriggerPort = 2;
constexpr uint32_t kPublishedInputsNode = 2;

/// A composition state for one call that enters from outside; freed when the scope ends.
struct TopState {
    // Created at construction from the shared runtime state under the name "Top"; the deleted copy
    // operations keep a second owner from freeing the same state twice.
    ZelCompositionState *state = zelCreateCompositionState(zelRuntimeState, "Top");
    ~TopState() { zelFreeCompositionState(state); }
    TopState() = default;
    TopState(const TopState &) = delete;
    TopState &operator=(const TopState &) = delete;
};

/// Every call that enters the composition from outside runs here, one at a time and in order with trigger start and
/// stop: otherwise a published-input set can wait on node 2 behind a fire whose worker is queued behind the set, and
/// a set of a list maker's item (node 46 or 47, then node 26) can cross an all-nodes claim.
ZelDispatchQueue outsideQueue() {
    // A function-local static, so the serial queue is created once, on first use, under C++
    // thread-safe static initialization, and every outside call shares it.
    static ZelDispatchQueue queue =
        ZelDispatchQueue_createSerial("org.zel.composition.outside", ZelDispatchQueueAttribute_Default);
    return queue;
}

// Runs the work synchronously, so the caller blocks until it finishes and the lambdas'
// by-reference captures stay valid throughout.
template <typename F> void onOutsideQueue(F &&work) {
    // A call already on the queue (a set made by the runtime while it serves another outside call) runs inline.
    ZelDispatch_sync(outsideQueue(), work);
}

// Looks up a port's context by node index and by the port's position within that node; neither
// index is range-checked here.
ZelPortContext *portContext(ZelCompositionState *state, uint32_t node, uint32_t port) {
    return zelGetNodeContextPortContext(zelGetNodeContext(state, node), port);
}

// Maps a published-input name to its position 0 to 11 in kZelPublishedInputNames by linear strcmp.
// A null or unknown name gives -1, which every caller treats as "ignore"; if two names were equal,
// the first would win.
int publishedInputIndex(const char *name) {
    if (!name)
        return -1;
    for (int i = 0; i < 12; ++i)
        if (strcmp(kZelPublishedInputNames[i], name) == 0)
            return i;
    return -1;
}

// Node indices for which setPortValue performs a data-only transmission after a set when
// shouldUpdateDownstream is on; a set on any other node only stores the value.
bool isEventLessNode(uint64_t node) { return node == 2 || node == 24 || node == 27 || node == 46 || node == 47; }

/// The lifecycle call bracket: the class may replace the cell's data; the cell's reference follows the data.
template <typename F> void lifecycleCall(ZelCompositionState *state, void **cell, bool pointerCell, F &&call) {
    // The old data is saved before the call so that, if the call replaces the cell's contents, the
    // new data gains a reference and the old loses one. When the cell is left unchanged, the
    // retain and the release cancel out.
    void *old = pointerCell ? *cell : nullptr;
    // The state sits in thread-local storage only for the duration of the call, so the node's code
    // can reach the current composition state.
    zelAddCompositionStateToThreadLocalStorage(state);
    call();
    zelRemoveCompositionStateFromThreadLocalStorage();
    if (pointerCell) {
        ZelRetain(*cell);
        ZelRelease(old);
    }
}

// Linear search of kZelStatefulNodes for a node's row; null when the node has none.
const ZelStatefulRow *statefulRow(uint32_t node) {
    for (const ZelStatefulRow &row : kZelStatefulNodes)
        if (row.node == node)
            return &row;
    return nullptr;
}

// Returns the node's instance cell, or logs and returns null when zelInstanceInit has stored none,
// so trigger start, stop and fini skip that node.
void **instanceCell(ZelCompositionState *state, uint32_t node) {
    void **cell = static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext(state, node)));
    if (!cell)
        ZEL_LOG("Error: Node '%s' has no instance data; call zelInstanceInit before starting or stopping triggers.",
                kZelNodes[node].identifier);
    return cell;
}

// Claims every node in kZelAllNodes under one fresh event id; callers release them with
// zelUnlockNodes over the same list and count.
void lockAllNodes(ZelCompositionState *state) {
    zelLockNodes(state, kZelAllNodes, kZelNodeCount, zelGetNextEventId(state));
}

// Core of every port set. The five flags independently choose whether to claim the port's node,
// push the value downstream, report it, release the old value and store the new one. An identifier
// with no storage makes the call a no-op, and types at or past kZelEventOnlyType carry no data, so
// only the push and the telemetry apply to them.
void setPortValue(ZelCompositionState *state, const char *portIdentifier, const char *valueText, int shouldLockNode,
                  int shouldUpdateDownstream, int shouldSendTelemetry, int shouldReleaseOldValue,
                  int shouldStoreNewValue) {
    void *storage = zelGetDataForPort(state, portIdentifier);
    if (!storage)
        return;
    const uint64_t typeIndex = zelGetTypeIndexForPort(state, portIdentifier);
    const uint64_t nodeIndex = zelGetNodeIndexForPort(state, portIdentifier);
    char *summary = nullptr;

    if (shouldLockNode)
        zelLockNode(state, nodeIndex, zelGetNextEventId(state));

    // Indices at or past kZelEventOnlyType are never looked up in kZelTypes.
    if (typeIndex < kZelEventOnlyType) {
        const ZelTypeRow &type = kZelTypes[typeIndex];
        // The value is parsed into this scratch buffer before the old one is released; memcpy
        // later copies type.width bytes from it, so every type's width must fit in 24 bytes.
        unsigned char value[24];
        if (shouldStoreNewValue) {
            type.makeFromString(valueText, value);
            // The new value is retained before the old one is released. Setting a port to the
            // object it already holds therefore goes +1 then -1 and never drops the object's last
            // reference in between.
            if (type.retained)
                type.retain(value);
        }
        if (shouldReleaseOldValue && type.retained) {
            type.release(storage);
            // Without a new value the storage would keep a pointer whose reference is gone; leave none there.
            if (!shouldStoreNewValue && type.width == sizeof(void *))
                memset(storage, 0, type.width);
        }
        if (shouldStoreNewValue) {
            // Telemetry summarizes the stored copy, and only when a new value was stored;
            // otherwise summary stays null and the report carries none.
            memcpy(storage, value, type.width);
            if (shouldSendTelemetry)
                summary = type.getSummary(storage);
        }
    }

    // The push runs while the node is still claimed, so no event can run on the node between the
    // store and the push.
    if (shouldUpdateDownstream && isEventLessNode(nodeIndex))
        zelPerformDataOnlyTransmission(state, static_cast<uint32_t>(nodeIndex), true);

    if (shouldLockNode)
        zelUnlockNode(state, nodeIndex);

    // Telemetry goes out after the claim is released. The summary came from the type's getSummary
    // and is freed here once it has been passed on; free on null does nothing.
    if (shouldSendTelemetry) {
        zelSendInputPortsUpdated(state, portIdentifier, false, true, summary);
        free(summary);
    }
}

// Produces a string for a port's value, or null for an unknown port or an event-only type.
// textForm 0 gives the summary and 1 the plain string. Any other value gives the interprocess
// string when the type has one and falls back to the plain string otherwise.
char *getPortValue(ZelCompositionState *state, const char *portIdentifier, int textForm, int shouldLockNode) {
    void *storage = zelGetDataForPort(state, portIdentifier);
    if (!storage)
        return nullptr;
    const uint64_t typeIndex = zelGetTypeIndexForPort(state, portIdentifier);
    const uint64_t nodeIndex = zelGetNodeIndexForPort(state, portIdentifier);
    if (shouldLockNode)
        zelLockNode(state, nodeIndex, zelGetNextEventId(state));
    char *text = nullptr;
    if (typeIndex < kZelEventOnlyType) {
        const ZelTypeRow &type = kZelTypes[typeIndex];
        if (textForm == 0)
            text = type.getSummary(storage);
        else if (type.getInterprocessString && textForm != 1)
            text = type.getInterprocessString(storage);
        else
            text = type.getString(storage);
    }
    if (shouldLockNode)
        zelUnlockNode(state, nodeIndex);
    return text;
}

// A published-input set made while the composition is not running (as zelSetup does) skips the
// claim, the downstream push and the telemetry, but still releases the old value and stores the
// new one.
void setPublishedInput(const ZelPublishedInputWorkerContext &context) {
    int isRunning = context.isCompositionRunning;
    setPortValue(context.compositionState, context.portIdentifier, context.valueAsString, isRunning, isRunning,
                 isRunning, true, true);
}

/// The dispatch function of a published-input set, on the published-inputs trigger's queue.
void zel_in__setWorker(void *record) {
    // The context is copied to the stack before the heap record is freed, and the set then works
    // only on the copy.
    ZelPublishedInputWorkerContext context = *static_cast<ZelPublishedInputWorkerContext *>(record);
    free(record);
    setPublishedInput(context);
}

/// The same for a record that the caller keeps on its stack (not freed here).
void zel_in__setWorkerWithCallersRecord(void *record) {
    setPublishedInput(*static_cast<ZelPublishedInputWorkerContext *>(record));
}

// A single null entry, returned as the published-output names, types and details, since
// getPublishedOutputPortCount reports no outputs.
char *gNoEntries[1] = {nullptr};

} // namespace

// ---- Registration and contexts --------------------------------------------------------------------------------------

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionAddNodeMetadata(ZelCompositionState *state) {
    // Registers every node with the same five composition-wide callbacks. Each node's ports are
    // then registered in table order, taking node.portCount consecutive rows of kZelPorts starting
    // at node.firstPort.
    for (uint32_t n = 0; n < kZelNodeCount; ++n) {
        const ZelNodeRow &node = kZelNodes[n];
        zelAddNodeMetadata(state, node.identifier, ZelCompositionMgoD8ex86_64__compositionCreateContextForNode,
                           ZelCompositionMgoD8ex86_64__compositionSetPortValue,
                           ZelCompositionMgoD8ex86_64__compositionGetPortValue,
                           ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent,
                           ZelCompositionMgoD8ex86_64__compositionReleasePortData);
        for (uint32_t p = 0; p < node.portCount; ++p) {
            const ZelPortRow &port = kZelPorts[node.firstPort + p];
            zelAddPortMetadata(state, port.identifier, port.name, port.typeIndex, port.initialValue);
        }
    }
}

// Builds one node's context: one port context per port, each with zeroed storage of its type's
// width (no storage for zero-width types), and a queue label only for the node's trigger port. An
// index at or past kZelNodeCount logs and returns null.
ZEL_EXPORT ZelNodeContext *ZelCompositionMgoD8ex86_64__compositionCreateContextForNode(uint64_t nodeIndex) {
    if (nodeIndex >= kZelNodeCount) {
        ZEL_LOG("Error: No node with index %llu in the composition.", static_cast<unsigned long long>(nodeIndex));
        return nullptr;
    }
    const ZelNodeRow &node = kZelNodes[nodeIndex];
    ZelNodeContext *nodeContext = zelCreateNodeContext(node.hasInstanceData, false, 0);
    // The array is handed to the node context at the end and is not freed here.
    auto **ports = static_cast<ZelPortContext **>(malloc(sizeof(ZelPortContext *) * node.portCount));
    for (uint32_t p = 0; p < node.portCount; ++p) {
        const ZelPortRow &port = kZelPorts[node.firstPort + p];
        const uint32_t width = kZelTypes[port.typeIndex].width;
        // Zero-filled, so that a reference-counted port reads as none until its first value is stored.
        void *storage = width ? calloc(1, width) : nullptr;
        const bool isTrigger = node.triggerPort == static_cast<int32_t>(p);
        // A trigger port named X gets the label "org.zel.composition.X"; others get an empty
        // label. The string lives only until the end of this iteration, so zelCreatePortContext
        // must copy it if it keeps it.
        std::string label = isTrigger ? std::string("org.zel.composition.") + port.identifier : std::string();
        ports[p] = zelCreatePortContext(storage, isTrigger, label.c_str());
    }
    zelSetNodeContextPortContexts(nodeContext, ports, node.portCount);
    return nodeContext;
}

// ---- Port values ----------------------------------------------------------------------------------------------------

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionSetPortValue(ZelCompositionState *state,
                                                                    const char *portIdentifier, const char *valueText,
                                                                    int shouldLockNode, int shouldUpdateDownstream,
                                                                    int shouldSendTelemetry, int shouldReleaseOldValue,
                                                                    int shouldStoreNewValue) {
    // A set that claims nodes comes from outside while the composition runs: it takes its turn on the outside
    // queue. Sets without a claim are made while nothing runs (set-up, teardown) and go straight through.
    if (shouldLockNode)
        onOutsideQueue([&] {
            // By-reference captures are safe because the synchronous hop finishes before this
            // function returns.
            setPortValue(state, portIdentifier, valueText, shouldLockNode, shouldUpdateDownstream, shouldSendTelemetry,
                         shouldReleaseOldValue, shouldStoreNewValue);
        });
    else
        setPortValue(state, portIdentifier, valueText, shouldLockNode, shouldUpdateDownstream, shouldSendTelemetry,
                     shouldReleaseOldValue, shouldStoreNewValue);
}

ZEL_EXPORT char *ZelCompositionMgoD8ex86_64__compositionGetPortValue(ZelCompositionState *state,
                                                                     const char *portIdentifier, int textForm,
                                                                     int shouldLockNode) {
    // Unlike a set, a read never hops onto the outside queue; any exclusion comes only from the
    // node claim when shouldLockNode is set.
    return getPortValue(state, portIdentifier, textForm, shouldLockNode);
}

// Releases data only for reference-counted types; null data, event-only types and plain types are
// ignored.
ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionReleasePortData(void *portData, uint64_t typeIndex) {
    if (portData && typeIndex < kZelEventOnlyType && kZelTypes[typeIndex].retained)
        kZelTypes[typeIndex].release(portData);
}

// ---- Data-only transmissions ----------------------------------------------------------------------------------------

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionPerformDataOnlyTransmissions(ZelCompositionState *state) {
    // One data-only transmission per row of kZelDataOnlyNodes, in table order; zelSetup calls this
    // right after the published-input defaults are stored.
    for (const ZelDataOnlyRow &row : kZelDataOnlyNodes)
        zelPerformDataOnlyTransmission(state, row.node, false);
}

// ---- Published ports ------------------------------------------------------------------------------------------------

ZEL_EXPORT unsigned int getPublishedInputPortCount(void) { return 12; }
ZEL_EXPORT unsigned int getPublishedOutputPortCount(void) { return 0; }
// These return the shared tables themselves, with const cast away; callers must neither modify nor
// free them.
ZEL_EXPORT char **getPublishedInputPortNames(void) { return const_cast<char **>(kZelPublishedInputNames); }
ZEL_EXPORT char **getPublishedInputPortTypes(void) { return const_cast<char **>(kZelPublishedInputTypes); }
ZEL_EXPORT char **getPublishedInputPortDetails(void) { return const_cast<char **>(kZelPublishedInputDetails); }
ZEL_EXPORT char **getPublishedOutputPortNames(void) { return gNoEntries; }
ZEL_EXPORT char **getPublishedOutputPortTypes(void) { return gNoEntries; }
ZEL_EXPORT char **getPublishedOutputPortDetails(void) { return gNoEntries; }
ZEL_EXPORT bool zelShouldShowSplashWindow(void) { return false; }

// Reads through a fresh top-level state; a name that is not one of the twelve published inputs
// gives null, and textForm is passed on unchanged.
ZEL_EXPORT char *getPublishedInputPortValue(const char *portName, int textForm) {
    int index = publishedInputIndex(portName);
    if (index < 0)
        return nullptr;
    TopState top;
    return zelGetInputPortString(top.state, kZelPublishedInputIdentifiers[index], textForm);
}

// With no published outputs, every name gives null.
ZEL_EXPORT char *getPublishedOutputPortValue(const char *portName, int textForm) {
    (void)portName;
    (void)textForm;
    return nullptr;
}

// Routes a published-input set through the published-inputs trigger's queue, so it lands after
// every event already queued there, then applies it with setPublishedInput. An unknown name does
// nothing.
ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionSetPublishedInputPortValue(ZelCompositionState *state,
                                                                                  const char *portName,
                                                                                  const char *valueText,
                                                                                  bool isRunning) {
    int index = publishedInputIndex(portName);
    if (index < 0)
        return;
    const char *portIdentifier = kZelPublishedInputIdentifiers[index];
    void *record = zelCreatePublishedInputWorkerContext(state, portIdentifier, valueText, isRunning);
    ZelDispatchQueue queue =
        zelGetPortContextTriggerQueue(portContext(state, kPublishedInputsTriggerNode, kPublishedInputsTriggerPort));
    // Behind every published-inputs event already queued, never beside one.
    if (record) {
        // Synchronous, so this function returns only after the value is stored; the worker frees
        // the record.
        ZelDispatch_sync_f(queue, record, zel_in__setWorker);
        return;
    }
    // No memory for the record (logged where it was to be made). The hop is synchronous, so a record on this stack
    // outlives the worker's use of it, and the value is set all the same.
    ZelPublishedInputWorkerContext callersRecord{state, portIdentifier, valueText, isRunning ? 1 : 0};
    ZelDispatch_sync_f(queue, &callersRecord, zel_in__setWorkerWithCallersRecord);
}

// Each outside set gets its own top-level state and passes isRunning as true, so the node is
// claimed, the value flows downstream and telemetry is sent.
ZEL_EXPORT void setPublishedInputPortValue(const char *portName, const char *valueText) {
    onOutsideQueue([&] {
        TopState top;
        ZelCompositionMgoD8ex86_64__compositionSetPublishedInputPortValue(top.state, portName, valueText, true);
    });
}

// Flags the named published inputs as carrying an event, then fires the published-inputs trigger
// once for all of them. The nodes in kZelPublishedInputsEventNodes (28 entries passed) are claimed
// under a fresh event id, and the event is marked as started before any port is flagged. Unknown
// names are skipped, and a null array is treated as all names null.
ZEL_EXPORT void firePublishedInputPortEvent(const char **portNames, unsigned int portNamesCount) {
    onOutsideQueue([&] {
        TopState top;
        ZelCompositionState *state = top.state;
        auto fire = reinterpret_cast<ZelEventTriggerFunction>(zelGetPortContextTriggerFunction(
            portContext(state, kPublishedInputsTriggerNode, kPublishedInputsTriggerPort)));
        // Until zelSetup binds the trigger functions the port holds none, so nothing is claimed or
        // started.
        if (!fire) {
            ZEL_LOG("Error: Published input event fired before the composition was set up; it is ignored.");
            return;
        }
        uint64_t eventId = zelGetNextEventId(state);
        zelLockNodes(state, kZelPublishedInputsEventNodes, 28, eventId);
        zelStartedExecutingEvent(zelGetCompositionContext(state), eventId);
        for (unsigned int i = 0; i < portNamesCount; ++i) {
            // Position 0 in kZelPublishedInputNames flags port 1 of node 2, and position 11 flags
            // port 12.
            int index = publishedInputIndex(portNames ? portNames[i] : nullptr);
            if (index >= 0)
                zelSetPortContextEvent(portContext(state, kPublishedInputsNode, static_cast<uint32_t>(index) + 1),
                                       true);
        }
        // With zero matching names the trigger still fires, with no input flagged.
        fire();
    });
}

// Sets any port by identifier from outside with every flag on: claim, push, telemetry, release of
// the old value and store of the new one. An unknown identifier does nothing.
ZEL_EXPORT void zelSetInputPortValue(const char *portIdentifier, const char *valueText) {
    onOutsideQueue([&] {
        TopState top;
        setPortValue(top.state, portIdentifier, valueText, true, true, true, true, true);
    });
}

namespace {

// Finds the trigger row whose identifier matches and calls that port's bound trigger function
// directly. Data triggers get the value the port already stores, and event triggers get no
// argument. A null or unmatched identifier does nothing.
void fireTriggerPortEvent(ZelCompositionState *state, const char *portIdentifier) {
    if (!portIdentifier)
        return;
    for (uint32_t t = 0; t < kZelTriggerCount; ++t) {
        const ZelTriggerRow &row = kZelTriggers[t];
        if (strcmp(row.identifier, portIdentifier) != 0)
            continue;
        if (t == ZelTrigger_PublishedInputs) {
            // Its worker would carry an event whose nodes nobody claimed; published inputs fire through
            // firePublishedInputPortEvent, which claims them first.
            // The reason goes back to whoever asked for the firing (a runner's control request), not only to the log.
            zelRefuseTriggerPortEvent(state, (std::string("Error: \"") + portIdentifier +
                                              "\" can't be fired directly; fire the published inputs instead. The "
                                              "firing is refused.")
                                                 .c_str());
            return;
        }
        // Published inputs are refused before this lookup. For every other trigger, a port whose
        // function is still unbound drops the firing with a log.
        ZelPortContext *port = portContext(state, row.node, row.port);
        void *function = zelGetPortContextTriggerFunction(port);
        if (!function) {
            ZEL_LOG("Error: Trigger port \"%s\" fired before the composition was set up; it is ignored.",
                    portIdentifier);
            return;
        }
        if (t == ZelTrigger_DisplayRefresh || t == ZelTrigger_UpdatedWindow) {
            // The node is held so that the stored value can't change while it is read and handed over.
            zelLockNode(state, row.node, zelGetNextEventId(state));
            // The value is copied out of the port's storage with memcpy at the size of the
            // callback's argument type, so the callback receives the last stored value.
            void *storage = zelGetPortContextData(port);
            if (t == ZelTrigger_DisplayRefresh) {
                ZelReal time;
                memcpy(&time, storage, sizeof time);
                reinterpret_cast<ZelRealTriggerFunction>(function)(time);
            } else {
                ZelRenderedLayers window;
                memcpy(&window, storage, sizeof window);
                reinterpret_cast<ZelRenderedLayersTriggerFunction>(function)(window);
            }
            zelUnlockNode(state, row.node);
        } else {
            reinterpret_cast<ZelEventTriggerFunction>(function)();
        }
        return;
    }
}

} // namespace

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(ZelCompositionState *state,
                                                                            const char *portIdentifier) {
    onOutsideQueue([&] { fireTriggerPortEvent(state, portIdentifier); });
}

// ---- Instance data and triggers -------------------------------------------------------------------------------------

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__nodeInstanceInit(ZelCompositionState *state) {
    // For each stateful node being added or replaced, calls its instance init with the composition
    // state in thread-local storage. The returned 64-bit word goes into a new heap cell attached
    // to the node context. Pointer cells get one reference here so the cell owns its own, and
    // nodeInstanceFini drops it.
    for (const ZelStatefulRow &row : kZelStatefulNodes) {
        const char *identifier = kZelNodes[row.node].identifier;
        json_object *json = nullptr;
        // The JSON object handed back is released on both paths; json_object_put accepts null.
        if (!zelIsNodeBeingAddedOrReplaced(state, identifier, &json)) {
            json_object_put(json);
            continue;
        }
        ZelNodeContext *nodeContext = zelGetNodeContext(state, row.node);
        // SmoothWithInertia2's class starts from the value its setPosition port holds now.
        const void *argument =
            row.node == 58 ? zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, 2)) : nullptr;
        zelAddCompositionStateToThreadLocalStorage(state);
        uint64_t word = zelCallNodeInstanceInit(row.node, argument);
        zelRemoveCompositionStateFromThreadLocalStorage();
        // One 64-bit word. instanceCell and fini later read this same cell as void **, which
        // requires a pointer to fit in 64 bits.
        auto *cell = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
        *cell = word;
        zelSetNodeContextInstanceData(nodeContext, cell);
        if (row.cell == ZelCell_Pointer)
            ZelRetain(*static_cast<void **>(zelGetNodeContextInstanceData(nodeContext)));
        json_object_put(json);
    }
}

ZEL_EXPORT void ZelCompositionMgoD8ex86_64__nodeInstanceFini(ZelCompositionState *state) {
    // Mirrors init: for each stateful node being removed or replaced, runs its fini inside
    // lifecycleCall when the row has one, then drops the reference the cell owns.
    for (const ZelStatefulRow &row : kZelStatefulNodes) {
        const char *identifier = kZelNodes[row.node].identifier;
        json_object *json = nullptr;
        if (!zelIsNodeBeingRemovedOrReplaced(state, identifier, &json)) {
            json_object_put(json);
            continue;
        }
        // A node whose cell was never stored is skipped after instanceCell's log.
        void **cell = instanceCell(state, row.node);
        if (cell) {
            const bool pointerCell = row.cell == ZelCell_Pointer;
            if (row.hasFini)
                lifecycleCall(state, cell, pointerCell, [&] { zelCallNodeInstanceFini(row.node, cell); });
            if (pointerCell) {
                ZelRelease(*cell);
                // The reference is gone; the cell must not keep naming the data for a later fini or start.
                *cell = nullptr;
            }
        }
        json_object_put(json);
    }
}

// Starts the four trigger nodes in table order with every node claimed, handing each the function
// zelSetup bound to its port. For example, node 45, port 1 gets the FireOnStart started callback.
// A node without an instance cell is skipped.
ZEL_EXPORT void ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStart(ZelCompositionState *state) {
    static const uint32_t kStarts[4][2] = {{45, 1}, {43, 3}, {0, 1}, {44, 1}};
    lockAllNodes(state);
    for (const auto &start : kStarts) {
        void *function = zelGetPortContextTriggerFunction(portContext(state, start[0], start[1]));
        void **cell = instanceCell(state, start[0]);
        if (!cell)
            continue;
        // Whether the cell holds a reference comes from the node's stateful row, so lifecycleCall
        // retains and releases only pointer cells.
        lifecycleCall(state, cell, statefulRow(start[0])->cell == ZelCell_Pointer,
                      [&] { zelCallNodeInstanceTriggerStart(start[0], cell, function); });
    }
    zelUnlockNodes(state, kZelAllNodes, kZelNodeCount);
}

// Stops node 43 and then node 0 with every node claimed. It then waits for every scheduled trigger
// worker and finally claims and releases every node once more.
ZEL_EXPORT void ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStop(ZelCompositionState *state) {
    static const uint32_t kStops[2] = {43, 0};
    lockAllNodes(state);
    for (uint32_t node : kStops) {
        void **cell = instanceCell(state, node);
        if (!cell)
            continue;
        lifecycleCall(state, cell, true, [&] { zelCallNodeInstanceTriggerStop(node, cell); });
    }
    zelUnlockNodes(state, kZelAllNodes, kZelNodeCount);
    // First every firing already accepted leaves its trigger port, then every event already fired ends.
    ZelDispatchGroup_wait(zelGetTriggerWorkersScheduled(state), ZEL_DISPATCH_FOREVER);
    // The claim can't be granted until every running event has released its nodes; they are
    // released at once, since only the wait matters.
    lockAllNodes(state);
    zelUnlockNodes(state, kZelAllNodes, kZelNodeCount);
}

// ---- Lifecycle entry points -----------------------------------------------------------------------------------------

ZEL_EXPORT void zelSetup(void) {
    // Each callback is bound to its port by node and port position; {1, 2} is the published-inputs
    // trigger used by firePublishedInputPortEvent.
    static const struct {
        uint32_t node, port;
        void *function;
    } kTriggerFunctions[6] = {
        {44, 1, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded)},
        {0, 1, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame)},
        {43, 3, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow)},
        {45, 1, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started)},
        {1, 2, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff)},
        {48, 2, reinterpret_cast<void *>(Top__ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff)},
    };
    // Order matters: metadata and the top-level context come first, so port contexts exist before
    // published inputs are seeded with isRunning false (no claim, push or telemetry). Data-only
    // transmissions then spread the stored values. Trigger functions are bound last, so earlier
    // firings find none and are dropped with a log.
    TopState top;
    ZelCompositionMgoD8ex86_64__compositionAddNodeMetadata(top.state);
    zelInitContextForTopLevelComposition(top.state, true, 0);
    // Each seed still hops synchronously onto the published-inputs trigger queue, like any
    // published-input set.
    for (int i = 0; i < 12; ++i)
        ZelCompositionMgoD8ex86_64__compositionSetPublishedInputPortValue(top.state, kZelPublishedInputNames[i],
                                                                          kZelPublishedInputDefaults[i], false);
    ZelCompositionMgoD8ex86_64__compositionPerformDataOnlyTransmissions(top.state);
    for (const auto &binding : kTriggerFunctions)
        zelSetPortContextTriggerFunction(portContext(top.state, binding.node, binding.port), binding.function);
}

// Finishes the top-level context through a fresh state; like zelSetup, it takes no turn on the
// outside queue.
ZEL_EXPORT void zelCleanup(void) {
    TopState top;
    zelFiniContextForTopLevelComposition(top.state);
}

ZEL_EXPORT void zelInstanceInit(void) {
    TopState top;
    ZelCompositionMgoD8ex86_64__nodeInstanceInit(top.state);
}

ZEL_EXPORT void zelInstanceFini(void) {
    TopState top;
    ZelCompositionMgoD8ex86_64__nodeInstanceFini(top.state);
}

// The argument is ignored. Start runs on the outside queue, so it can't interleave with outside
// sets, fires or a stop.
ZEL_EXPORT void zelInstanceTriggerStart(void *unused) {
    (void)unused;
    onOutsideQueue([] {
        TopState top;
        ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStart(top.state);
    });
}

ZEL_EXPORT void zelInstanceTriggerStop(void *unused) {
    (void)unused;
    onOutsideQueue([] {
        TopState top;
        ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStop(top.state);
    });
}

// ---- Trigger callbacks and workers ----------------------------------------------------------------------------------

ZEL_EXPORT void Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(ZelReal time) {
    // The address of the by-value argument is passed on. That argument ends with this call, so
    // zelFireTrigger must take what it needs before returning.
    zelFireTrigger(ZelTrigger_DisplayRefresh, &time);
}
ZEL_EXPORT void Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(ZelRenderedLayers window) {
    zelFireTrigger(ZelTrigger_UpdatedWindow, &window);
}

// Each expansion defines an exported no-argument callback named Top__..._<Node>__<port> that fires
// its trigger with no data; four of the six functions zelSetup binds come from here.
#define ZEL_EVENT_TRIGGER(Node, port, trigger)                                                                         \
    ZEL_EXPORT void Top__ZelCompositionMgoD8ex86_64__##Node##__##port(void) { zelFireTrigger(trigger, nullptr); }
ZEL_EVENT_TRIGGER(FireOnLiveEditingReload_Driver, reloaded, ZelTrigger_Reload)
ZEL_EVENT_TRIGGER(FireOnStart_Driver, started, ZelTrigger_Start)
ZEL_EVENT_TRIGGER(PublishedInputsTrigger, spunOff, ZelTrigger_PublishedInputs)
ZEL_EVENT_TRIGGER(ManuallyFirableTrigger, spunOff, ZelTrigger_ManuallyFirable)

#define ZEL_TRIGGER_WORKER(Node, port, trigger)                                                                        \
    ZEL_EXPORT void ZelCompositionMgoD8ex86_64__##Node##__##port(void *triggerWorkerContext) {                         \
        zelRunTriggerWorker(trigger, triggerWorkerContext);                                                            \
    }
ZEL_TRIGGER_WORKER(FireOnDisplayRefresh_Driver, requestedFrame, ZelTrigger_DisplayRefresh)
ZEL_TRIGGER_WORKER(RenderImageToWindow_Driver, updatedWindow, ZelTrigger_UpdatedWindow)
ZEL_TRIGGER_WORKER(FireOnLiveEditingReload_Driver, reloaded, ZelTrigger_Reload)
ZEL_TRIGGER_WORKER(FireOnStart_Driver, started, ZelTrigger_Start)
ZEL_TRIGGER_WORKER(PublishedInputsTrigger, spunOff, ZelTrigger_PublishedInputs)
ZEL_TRIGGER_WORKER(ManuallyFirableTrigger, spunOff, ZelTrigger_ManuallyFirable)

// ---- Per-node execute and transmit functions ------------------------------------------------------------------------

#define ZEL_NODE_FUNCTIONS(Node, index)                                                                                \
    ZEL_EXPORT bool Node##__execute(ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex) {               \
        return zelExecuteNode(index, state, eventId, chainIndex);                                                      \
    }                                                                                                                  \
    ZEL_EXPORT void Node##__transmit(ZelCompositionState *state, bool executed) {                                      \
        zelTransmitNode(index, state, executed);                                                                       \
    }

ZEL_NODE_FUNCTIONS(PublishedInputs, 2)
ZEL_NODE_FUNCTIONS(AllowFirstEvent, 3)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver, 4)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver10, 5)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver11, 6)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver12, 7)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver2, 8)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver3, 9)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver4, 10)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver5, 11)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver6, 12)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver7, 13)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver8, 14)
ZEL_NODE_FUNCTIONS(AllowFirstValue_Driver9, 15)
ZEL_NODE_FUNCTIONS(ChangeSpeed, 16)
ZEL_NODE_FUNCTIONS(Wave2, 17)
ZEL_NODE_FUNCTIONS(ConvertRealTo2DPoint, 18)
ZEL_NODE_FUNCTIONS(MakeGradientNoise2, 19)
ZEL_NODE_FUNCTIONS(Convert2DPointToReal, 20)
ZEL_NODE_FUNCTIONS(Wave, 21)
ZEL_NODE_FUNCTIONS(ConvertRealTo2DPoint2, 22)
ZEL_NODE_FUNCTIONS(ConvertRealToOptions, 23)
ZEL_NODE_FUNCTIONS(MakeList22, 24)
ZEL_NODE_FUNCTIONS(MakeOvalLayer, 25)
ZEL_NODE_FUNCTIONS(CopyLayer, 26)
ZEL_NODE_FUNCTIONS(MakeList3, 27)
ZEL_NODE_FUNCTIONS(RenderLayersToImage, 28)
ZEL_NODE_FUNCTIONS(FrostImage, 29)
ZEL_NODE_FUNCTIONS(HoldValue_Driver2, 30)
ZEL_NODE_FUNCTIONS(AllowChanges_Driver, 31)
ZEL_NODE_FUNCTIONS(SelectLatest_Driver2, 32)
ZEL_NODE_FUNCTIONS(Make2DTransform, 33)
ZEL_NODE_FUNCTIONS(BlendImageWithFeedback2, 34)
ZEL_NODE_FUNCTIONS(SharpenImage, 35)
ZEL_NODE_FUNCTIONS(HoldValue_Driver4, 36)
ZEL_NODE_FUNCTIONS(AllowChanges_Driver2, 37)
ZEL_NODE_FUNCTIONS(SelectLatest_Driver, 38)
ZEL_NODE_FUNCTIONS(MakeGradientNoise, 39)
ZEL_NODE_FUNCTIONS(MeasureLength2, 40)
ZEL_NODE_FUNCTIONS(MirrorImage, 41)
ZEL_NODE_FUNCTIONS(ResizeImage, 42)
ZEL_NODE_FUNCTIONS(RenderImageToWindow_Driver, 43)
ZEL_NODE_FUNCTIONS(ChangeWindowSize_Driver, 49)
ZEL_NODE_FUNCTIONS(GetWindowDimensions_Driver, 50)
ZEL_NODE_FUNCTIONS(Round_Driver, 51)
ZEL_NODE_FUNCTIONS(Round_Driver2, 52)
ZEL_NODE_FUNCTIONS(HoldValue_Driver, 53)
ZEL_NODE_FUNCTIONS(Round_Driver3, 54)
ZEL_NODE_FUNCTIONS(Round_Driver4, 55)
ZEL_NODE_FUNCTIONS(HoldValue_Driver3, 56)
ZEL_NODE_FUNCTIONS(PublishedOutputs, 57)
ZEL_NODE_FUNCTIONS(SmoothWithInertia2, 58)
ZEL_NODE_FUNCTIONS(RadiallyOffsetImageRGBChannels, 59)
