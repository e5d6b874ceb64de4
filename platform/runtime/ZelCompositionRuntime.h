// The composition runtime: what a compiled composition asks of libZelHeap while it is set up, runs events and is
// torn down. Node and port metadata, node and port contexts, instance-data cells, event ids, node claims per event,
// trigger and chain workers with their thread accounting, executing-event records, pause and telemetry.
//
// Threads: every function may be called from any thread at any time, except that contexts are made and finished
// (zelInitContextForTopLevelComposition, zelFiniContextForTopLevelComposition) while no event runs.
// Waiting: only zelLockNode(s) waits (for another event's release). Everything else holds short internal locks and
// never calls composition code or a telemetry sink while holding one; no thread ever blocks waiting for a chain.
// Scope: everything is kept per runtime state (the `runtimeState` of the composition state); a NULL runtime state is
// a runtime of its own, which lets tests run without a started runtime.
// Ownership: texts handed in stay the caller's; texts kept beyond a call are copied, except the node and port texts
// of the metadata, which are program constants and are kept by pointer. Port storage, port-context arrays,
// instance-data cells and upstream lists handed to the runtime are freed by it with `free`.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/dispatch/ZelDispatch.h"
#include "platform/runtime/ZelCompositionState.h"

struct json_object;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelNodeContext ZelNodeContext;
typedef struct ZelPortContext ZelPortContext;
typedef struct ZelCompositionContext ZelCompositionContext;

/// The record that carries one fired event from its trigger callback to its trigger worker; the worker reads the
/// three words directly. Made by zelCreateTriggerWorkerContext, freed by zelFreeTriggerWorkerContext.
typedef struct ZelTriggerWorkerContext {
    ZelCompositionState *compositionState;
    void *dataCopy;       ///< malloc'd copy of the fired value, or NULL for an event-only trigger
    uint64_t *eventIdPtr; ///< malloc'd box holding the event id
} ZelTriggerWorkerContext;

/// The record shared by the chains of one event (made and freed by the composition).
typedef struct ZelChainWorkerContext {
    ZelCompositionState *compositionState;
    uint64_t *eventIdPtr;
} ZelChainWorkerContext;

/// The record of one published-input set, read and freed (with `free`) by the composition's set worker. The texts
/// are the caller's and are not copied.
typedef struct ZelPublishedInputWorkerContext {
    ZelCompositionState *compositionState;
    const char *portIdentifier;
    const char *valueAsString;
    int isCompositionRunning; ///< 0 false
} ZelPublishedInputWorkerContext;

// The five composition-wide functions registered with every node.
typedef ZelNodeContext *(*ZelCreateContextForNodeFunction)(uint64_t nodeIndex);
typedef void (*ZelSetPortValueFunction)(ZelCompositionState *state, const char *portIdentifier, const char *valueText,
                                        int shouldLockNode, int shouldUpdateDownstream, int shouldSendTelemetry,
                                        int shouldReleaseOldValue, int shouldStoreNewValue);
typedef char *(*ZelGetPortValueFunction)(ZelCompositionState *state, const char *portIdentifier, int textForm,
                                         int shouldLockNode);
typedef void (*ZelFireTriggerPortEventFunction)(ZelCompositionState *state, const char *portIdentifier);
typedef void (*ZelReleasePortDataFunction)(void *portData, uint64_t typeIndex);

/// A trigger worker or chain worker: given its context, runs once.
typedef void (*ZelWorkerFunction)(void *context);

// --- Metadata -----------------------------------------------------------------------------------------------------

/// Registers the next node (its index is the number of nodes registered before it). The identifier is kept by
/// pointer. A NULL identifier or function is logged and the node is not registered.
void zelAddNodeMetadata(ZelCompositionState *state, const char *nodeIdentifier,
                        ZelCreateContextForNodeFunction compositionCreateContextForNode,
                        ZelSetPortValueFunction compositionSetPortValue,
                        ZelGetPortValueFunction compositionGetPortValue,
                        ZelFireTriggerPortEventFunction compositionFireTriggerPortEvent,
                        ZelReleasePortDataFunction compositionReleasePortData);
/// Registers the next port of the node registered last (its index is the number of ports registered for that node
/// before it). Texts are kept by pointer; a NULL initial value counts as "". Without a node it is logged and ignored.
void zelAddPortMetadata(ZelCompositionState *state, const char *portIdentifier, const char *portName,
                        uint32_t typeIndex, const char *initialValue);

/// The node index / type index registered for the port; an unknown port is logged and gives UINT64_MAX.
uint64_t zelGetNodeIndexForPort(ZelCompositionState *state, const char *portIdentifier);
uint64_t zelGetTypeIndexForPort(ZelCompositionState *state, const char *portIdentifier);
/// The port's storage (borrowed), or NULL for an unknown port or a port without storage (event only).
void *zelGetDataForPort(ZelCompositionState *state, const char *portIdentifier);
/// The port's value as text (form 0 summary, 1 JSON text, 2 inter-process text) from the node's registered get
/// function, with the node locked; the caller frees it with `free`. NULL for an unknown port.
char *zelGetInputPortString(ZelCompositionState *state, const char *portIdentifier, int textForm);

// --- Composition state ----------------------------------------------------------------------------------------------

/// A copy (one malloc block, freed with `free` or zelFreeCompositionState) of the calling thread's current
/// composition state, for code that carries it to another thread; NULL (logged) when the thread has none.
ZelCompositionState *zelCopyCompositionStateFromThreadLocalStorage(void);
/// A number that names the state's running composition among all runtime states of the process (never 0; 0 for
/// NULL).
uint64_t zelGetCompositionUniqueIdentifier(ZelCompositionState *state);

// --- Composition context ------------------------------------------------------------------------------------------

/// Makes the context of every registered node (through its create function), then gives every port its initial
/// value through the node's set function (no lock, no downstream update, no telemetry, no release, store).
/// `hasInstanceData` and `publishedOutputPortCount` describe the top-level composition itself.
void zelInitContextForTopLevelComposition(ZelCompositionState *state, bool hasInstanceData,
                                          uint64_t publishedOutputPortCount);
/// Releases every port's value (through the node's release function), frees the contexts, storage, cells, queues
/// and semaphores, and forgets the metadata, so that a later set-up starts afresh.
void zelFiniContextForTopLevelComposition(ZelCompositionState *state);
/// The context of the composition named by the state (borrowed; lives as long as the runtime state).
ZelCompositionContext *zelGetCompositionContext(ZelCompositionState *state);

/// True the first time each node identifier is asked about since set-up (or since it was last removed): its
/// instance data is to be made. Leaves NULL at `*json` (the caller releases whatever is left there).
bool zelIsNodeBeingAddedOrReplaced(ZelCompositionState *state, const char *nodeIdentifier, struct json_object **json);
/// True when the node was added and not yet removed: its instance data is to be finished. Leaves NULL at `*json`.
bool zelIsNodeBeingRemovedOrReplaced(ZelCompositionState *state, const char *nodeIdentifier, struct json_object **json);

// --- Node and port contexts ---------------------------------------------------------------------------------------

/// A new node context without port contexts; `isComposition` and `outputEventCount` are kept for a subcomposition
/// node (always false and 0 here).
ZelNodeContext *zelCreateNodeContext(bool hasInstanceData, bool isComposition, uint64_t outputEventCount);
/// A new port context that owns `data` (malloc'd storage, or NULL for an event-only port). A trigger port also gets
/// a serial queue labelled `triggerQueueLabel` and a semaphore with a count of one.
ZelPortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueLabel);
/// The node context takes the malloc'd array (in port order) and the port contexts in it.
void zelSetNodeContextPortContexts(ZelNodeContext *nodeContext, ZelPortContext **portContexts, uint64_t count);

/// The node's context (borrowed), or NULL (logged) for an index that names no node.
ZelNodeContext *zelGetNodeContext(ZelCompositionState *state, uint64_t nodeIndex);
/// The port's context (borrowed), or NULL (logged) for an index beyond the node's ports.
ZelPortContext *zelGetNodeContextPortContext(ZelNodeContext *nodeContext, uint64_t portIndex);
/// The node context takes the malloc'd instance-data cell (freed with the context; its contents are the caller's).
void zelSetNodeContextInstanceData(ZelNodeContext *nodeContext, void *instanceData);
/// The cell (borrowed), or NULL.
void *zelGetNodeContextInstanceData(ZelNodeContext *nodeContext);
/// Every port event flag of the node reads false afterwards.
void zelResetNodeContextEvents(ZelNodeContext *nodeContext);

void zelSetPortContextEvent(ZelPortContext *portContext, bool event);
bool zelGetPortContextEvent(ZelPortContext *portContext);
/// The port's storage (borrowed; the same on every call), or NULL for an event-only port.
void *zelGetPortContextData(ZelPortContext *portContext);
/// The trigger function bound to the port (any function type, passed as an untyped pointer).
void zelSetPortContextTriggerFunction(ZelPortContext *portContext, void *triggerFunction);
void *zelGetPortContextTriggerFunction(ZelPortContext *portContext);
/// The trigger port's serial queue / semaphore (borrowed), or NULL for a port that is no trigger.
ZelDispatchQueue zelGetPortContextTriggerQueue(ZelPortContext *portContext);
ZelDispatchSemaphore zelGetPortContextTriggerSemaphore(ZelPortContext *portContext);

// --- Instance data of the composition's set workers and trigger workers -------------------------------------------

/// A malloc'd record of the four values (texts not copied); the set worker frees it with `free`.
void *zelCreatePublishedInputWorkerContext(ZelCompositionState *state, const char *portIdentifier,
                                           const char *valueAsString, bool isCompositionRunning);
/// A malloc'd ZelTriggerWorkerContext holding the three; it owns `dataCopy` and `eventIdPtr` from then on.
void *zelCreateTriggerWorkerContext(ZelCompositionState *state, void *dataCopy, uint64_t *eventIdPtr);
/// Frees the context with its value copy and event-id box (not the composition state). NULL is ignored.
void zelFreeTriggerWorkerContext(void *context);

// --- Events and node claims ---------------------------------------------------------------------------------------

/// A fresh event id (never 0), different from every id handed out before by this runtime.
uint64_t zelGetNextEventId(ZelCompositionState *state);

/// Claims the node for the event, waiting while another event holds it. A node the event already holds is granted
/// at once. Claims and releases may come from different threads.
void zelLockNode(ZelCompositionState *state, uint64_t nodeIndex, uint64_t eventId);
/// Claims the nodes one after the other in array order (keeping those already claimed while waiting for the next);
/// sets in ascending order therefore never deadlock with each other.
void zelLockNodes(ZelCompositionState *state, const uint64_t *nodeIndices, uint64_t nodeCount, uint64_t eventId);
/// Frees the node however often its event claimed it. Releasing a node that is not claimed is logged and ignored.
void zelUnlockNode(ZelCompositionState *state, uint64_t nodeIndex);
void zelUnlockNodes(ZelCompositionState *state, const uint64_t *nodeIndices, uint64_t nodeCount);

/// Registers an event that a caller started and claimed nodes for, so that a trigger callback can pick it up.
void zelStartedExecutingEvent(ZelCompositionContext *compositionContext, uint64_t eventId);
/// Registers a fresh event as spun off from another.
void zelSpunOffExecutingEvent(ZelCompositionContext *compositionContext, uint64_t eventId);
/// The oldest started event that no callback has picked up yet (it is taken off that list). With none, logs a
/// warning and gives a fresh event id.
uint64_t zelGetOneExecutingEvent(ZelCompositionContext *compositionContext);

// --- Workers ------------------------------------------------------------------------------------------------------

/// The composition's trigger-workers group (borrowed; the same for every state of one runtime state).
ZelDispatchGroup zelGetTriggerWorkersScheduled(ZelCompositionState *state);
/// Runs worker(context) once, asynchronously, on `triggerQueue`. The event will run `chainCount` chains; once all
/// of them have returned their threads (or the trigger worker returned its own) the event's records are dropped.
void zelScheduleTriggerWorker(ZelCompositionState *state, ZelDispatchQueue triggerQueue, void *context,
                              ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
                              uint64_t chainCount);
/// Runs worker(context) once on `queue` as soon as every chain of `upstreamChainIndices` has returned its threads
/// for the same event (at once when they all have). Never blocks a thread to wait. Frees the list with `free`.
void zelScheduleChainWorker(ZelCompositionState *state, ZelDispatchQueue queue, void *context, ZelWorkerFunction worker,
                            int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId, uint64_t chainIndex,
                            uint64_t *upstreamChainIndices, uint64_t upstreamChainIndicesCount);
/// Records that the trigger worker runs the chain on its own thread.
void zelGrantThreadsToChain(ZelCompositionState *state, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
                            uint64_t chainIndex);
/// The chain counts as finished from here on: chains waiting for it may start.
void zelReturnThreadsForChainWorker(ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex);
/// The trigger worker started no chain (paused, or an event that reaches no node): the event's records go.
void zelReturnThreadsForTriggerWorker(ZelCompositionState *state, uint64_t eventId);

/// True while the composition is paused (every trigger worker then discards its event).
bool zelIsPaused(ZelCompositionState *state);

// --- Telemetry ----------------------------------------------------------------------------------------------------
// Each call is handed to the runtime state's telemetry sink (ZelTelemetry.h); texts are borrowed for the call.

/// True when the sink wants the value of this port (its identifier is in the sink's set of wanted ports).
bool zelShouldSendPortDataTelemetry(ZelCompositionState *state, const char *portIdentifier);
void zelSendNodeExecutionStarted(ZelCompositionState *state, const char *nodeIdentifier);
void zelSendNodeExecutionFinished(ZelCompositionState *state, const char *nodeIdentifier);
/// `portDataSummary` may be NULL; it stays the caller's.
void zelSendInputPortsUpdated(ZelCompositionState *state, const char *portIdentifier, bool receivedEvent,
                              bool receivedData, const char *portDataSummary);
void zelSendOutputPortsUpdated(ZelCompositionState *state, const char *portIdentifier, bool sentEvent, bool sentData,
                               const char *portDataSummary);
void zelSendPublishedOutputPortsUpdated(ZelCompositionState *state, const char *portIdentifier, bool sentData,
                                        const char *portDataSummary);
/// Also ends the event's executing-event record.
void zelSendEventFinished(ZelCompositionState *state, uint64_t eventId);
void zelSendEventDropped(ZelCompositionState *state, const char *portIdentifier);
/// Called by a node's registered fire function when it refuses the firing it was asked for: logs `reason` (an
/// "Error: ..." text) and, when the firing came through ZelCompositionRuntime_fireTriggerPortEvent with this `state`,
/// hands it back to that caller.
void zelRefuseTriggerPortEvent(ZelCompositionState *state, const char *reason);

// --- For the runtime state ----------------------------------------------------------------------------------------

/// Pauses or unpauses the runtime state's composition.
void ZelCompositionRuntime_setPaused(ZelRuntimeState *runtimeState, bool paused);
/// Fires a trigger port from outside through the node's registered fire function. Unknown ports are logged.
/// Returns NULL, or, when the composition refused the firing (zelRefuseTriggerPortEvent), its reason, which the
/// caller frees with `free`.
char *ZelCompositionRuntime_fireTriggerPortEvent(ZelRuntimeState *runtimeState, const char *portIdentifier);
/// True when the port is registered. Unlike the lookups above, an unknown port is not logged: the identifier may be
/// any text that a runner sent.
bool ZelCompositionRuntime_hasPort(ZelRuntimeState *runtimeState, const char *portIdentifier);
/// True when the port exists and is a trigger port (its context has a trigger queue).
bool ZelCompositionRuntime_isTriggerPort(ZelRuntimeState *runtimeState, const char *portIdentifier);
/// Sets a port value from outside through the node's registered set function (lock, update downstream, telemetry,
/// release the old value, store). Unknown ports are logged.
void ZelCompositionRuntime_setPortValue(ZelRuntimeState *runtimeState, const char *portIdentifier,
                                        const char *valueText);
/// Gets a port value from outside (forms as zelGetInputPortString); caller frees with `free`.
char *ZelCompositionRuntime_getPortValue(ZelRuntimeState *runtimeState, const char *portIdentifier, int textForm);
/// Number of nodes currently claimed and events with live scheduling records (tests check that both end at 0).
uint64_t ZelCompositionRuntime_getClaimedNodeCount(ZelRuntimeState *runtimeState);
uint64_t ZelCompositionRuntime_getLiveEventCount(ZelRuntimeState *runtimeState);
/// Drops everything kept for the runtime state (contexts, metadata, sink, group). Call only once no event runs.
void ZelCompositionRuntime_destroy(ZelRuntimeState *runtimeState);

#ifdef __cplusplus
}
#endif
