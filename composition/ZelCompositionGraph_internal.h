// The composition's graph as data, and the engine entry points that the stamped-out symbols forward to.
//
// Everything here is constant for the program's life: the tables are transcribed once from the generated graph and
// every execute, transmit, chain, trigger, data-only and port-value function of the composition is the one engine
// of ZelCompositionEngine.cc applied to a row of them. Nothing outside composition/ and its tests includes this.
//
// Indices: node index 0..59 and port index within the node (port 0 is always the event-only input "refresh"; the
// inputs come first, then the outputs). Type index 0..22, 23 meaning event only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "composition/ZelComposition.h"

constexpr uint32_t kZelNodeCount = 60;
constexpr uint32_t kZelPortCount = 301;
constexpr uint32_t kZelTypeCount = 24;
constexpr uint32_t kZelEventOnlyType = 23;
constexpr uint32_t kZelStatefulCount = 33;
constexpr uint32_t kZelExecutionCount = 51;

// ---- Types ----------------------------------------------------------------------------------------------------------

/// What the generated code does with a value of one type index. Every pointer is NULL for type index 23.
struct ZelTypeRow {
    const char *name;
    uint32_t width; ///< bytes of port storage; 0 for event only
    bool retained;  ///< retain and release are called around every store (indices 1, 2, 3, 7, 9, 10, 11, 12, 19)
    /// Summary, JSON text and (images only) inter-process text of the value in `storage`: new malloc'd texts.
    char *(*getSummary)(const void *storage);
    char *(*getString)(const void *storage);
    char *(*getInterprocessString)(const void *storage);
    /// Parses `text` into `value` (a buffer of `width` bytes); the value is unretained.
    void (*makeFromString)(const char *text, void *value);
    void (*retain)(const void *value);
    void (*release)(const void *value);
};
extern const ZelTypeRow kZelTypes[kZelTypeCount];

// ---- Nodes and ports ------------------------------------------------------------------------------------------------

struct ZelNodeRow {
    const char *identifier;
    const char *className;
    uint32_t firstPort; ///< index of the node's port 0 in kZelPorts
    uint32_t portCount;
    bool hasInstanceData;
    int32_t triggerPort; ///< the node's trigger port, or -1
};
extern const ZelNodeRow kZelNodes[kZelNodeCount];

struct ZelPortRow {
    const char *identifier; ///< "<node identifier>:<port name>"
    const char *name;
    uint32_t typeIndex;
    const char *initialValue; ///< "" when the port has none
};
extern const ZelPortRow kZelPorts[kZelPortCount];

/// Number of input ports of each node (refresh included); ports from this index on are outputs.
extern const uint8_t kZelInputCounts[kZelNodeCount];

inline const ZelPortRow &zelPortRow(uint32_t node, uint32_t port) {
    return kZelPorts[kZelNodes[node].firstPort + port];
}

/// Node and port of a port identifier, by exact comparison; false for an unknown identifier.
bool zelFindPort(const char *portIdentifier, uint32_t *node, uint32_t *port);

// ---- Cables ---------------------------------------------------------------------------------------------------------

/// One cable, from an output port (or trigger port) to an input port. Event-only cables leave the value alone.
struct ZelCableRow {
    uint32_t sourceNode, sourcePort, destinationNode, destinationPort;
    bool eventOnly;
};
/// The cables carried by the transmit functions of the ordinary nodes, ordered by source node, source port and
/// carrying order.
extern const ZelCableRow kZelCables[];
extern const size_t kZelCableCount;
/// The cables out of the four trigger ports that have any, in the order in which the workers carry them.
extern const ZelCableRow kZelTriggerCables[];
extern const size_t kZelTriggerCableCount;
/// The 24 cables of the published-inputs node, outputs 13..24 in port order, two destinations each.
extern const ZelCableRow kZelPublishedInputCables[];
extern const size_t kZelPublishedInputCableCount;

// ---- Node sets, chains and triggers ---------------------------------------------------------------------------------

struct ZelIndexList {
    const uint64_t *items;
    uint32_t count;
};

/// One node of a chain and what the chain claims after executing it (count 0: nothing; 1: zelLockNode; more:
/// zelLockNodes, ascending).
struct ZelChainStep {
    uint32_t node;
    ZelIndexList claim;
};

typedef void (*ZelChainWorkerFunction)(void *chainWorkerContext);

struct ZelChainRow {
    const char *workerName; ///< NULL for the trigger's inline chain
    const ZelChainStep *steps;
    uint32_t stepCount;
    ZelIndexList upstream; ///< chain indices
    int32_t scheduledBy;   ///< chain index, or -1 for the trigger worker
    ZelIndexList schedules;
    ZelChainWorkerFunction worker; ///< NULL for the inline chain
};

enum ZelTriggerIndex : uint32_t {
    ZelTrigger_DisplayRefresh = 0,
    ZelTrigger_UpdatedWindow = 1,
    ZelTrigger_Reload = 2,
    ZelTrigger_Start = 3,
    ZelTrigger_PublishedInputs = 4,
    ZelTrigger_ManuallyFirable = 5,
};
constexpr uint32_t kZelTriggerCount = 6;

struct ZelTriggerRow {
    uint32_t node, port;
    const char *identifier;
    bool dropsWhenBusy;
    uint32_t minimumThreads, maximumThreads;
    const ZelChainRow *chains;
    uint32_t chainCount;
    int32_t inlineChain;            ///< -1: none (the manually firable trigger)
    ZelIndexList lockSet;           ///< claimed by the worker; the published-inputs trigger's is claimed before
    ZelIndexList scheduledByWorker; ///< ascending
    const ZelCableRow *cables;
    uint32_t cableCount;
    void (*worker)(void *triggerWorkerContext);
};
extern const ZelTriggerRow kZelTriggers[kZelTriggerCount];

/// All 60 nodes, ascending: trigger start and stop hold them all.
extern const uint64_t kZelAllNodes[kZelNodeCount];
/// The 28 nodes that a published-inputs event reaches, ascending (claimed by firePublishedInputPortEvent).
extern const uint64_t kZelPublishedInputsEventNodes[28];
/// The same 28 nodes in the order in which the paused published-inputs worker releases them.
extern const uint64_t kZelPublishedInputsPausedUnlockOrder[28];

// ---- Executions -----------------------------------------------------------------------------------------------------

enum ZelCellKind : uint8_t { ZelCell_None, ZelCell_Pointer, ZelCell_LayerId };

/// What one class call needs: the node's port storage, input event flags, own output event flags, the cell and the
/// trigger functions of output trigger ports. Indexed by port index.
struct ZelClassCall {
    void *storage[25];
    bool event[25];
    bool own[25];
    void **cell;
    void *triggerFunction[25];
};

struct ZelExecutionRow {
    uint32_t node;
    void (*call)(ZelClassCall &c);
    uint32_t passing, door, blocking; ///< input port masks (bit = port index)
    uint32_t ownFlags;                ///< output ports whose event flag the class writes
    ZelCellKind cell;
    bool noOutputEvent; ///< the node's only output is a trigger port
};
extern const ZelExecutionRow kZelExecutions[kZelExecutionCount];
/// The execution row of a node, or NULL for the nodes without an ordinary execute function.
const ZelExecutionRow *zelExecutionRow(uint32_t node);

// ---- Instance data ----------------------------------------------------------------------------------------------

struct ZelStatefulRow {
    uint32_t node;
    ZelCellKind cell;
    bool hasFini;
};
/// In the order of nodeInstanceInit and nodeInstanceFini.
extern const ZelStatefulRow kZelStatefulNodes[kZelStatefulCount];
/// Lifecycle adaptors of the class of a stateful node. Init returns the word for the cell (a heap pointer, or the
/// layer id of MakeOvalLayer); `argumentStorage` is the storage of the port whose value the class's init takes
/// (SmoothWithInertia2's setPosition), NULL for the others.
uint64_t zelCallNodeInstanceInit(uint32_t node, const void *argumentStorage);
void zelCallNodeInstanceFini(uint32_t node, void **cell);
void zelCallNodeInstanceTriggerStart(uint32_t node, void **cell, void *triggerFunction);
void zelCallNodeInstanceTriggerStop(uint32_t node, void **cell);

/// The published-inputs class function, through the same call record.
void zelCallPublishedInputsClass(ZelClassCall &c);

/// The data-only transmissions: the event-less nodes in set-up order.
struct ZelDataOnlyRow {
    uint32_t node;
    void (*call)(ZelClassCall &c);
    const ZelCableRow *cables; ///< in copy order
    uint32_t cableCount;
    ZelIndexList lockedDownstream; ///< post-set form, in array order
    ZelIndexList unlockOrder;      ///< post-set form
};
extern const ZelDataOnlyRow kZelDataOnlyNodes[5];
const ZelDataOnlyRow *zelDataOnlyRow(uint32_t node);

// ---- Published ports --------------------------------------------------------------------------------------------

extern const char *const kZelPublishedInputNames[12];
extern const char *const kZelPublishedInputTypes[12];
extern const char *const kZelPublishedInputDetails[12];
extern const char *const kZelPublishedInputIdentifiers[12];
extern const char *const kZelPublishedInputDefaults[12];

// ---- Engine (ZelCompositionEngine.cc) ---------------------------------------------------------------------------

bool zelExecuteNode(uint32_t node, ZelCompositionState *state, uint64_t eventId, uint64_t chainIndex);
void zelTransmitNode(uint32_t node, ZelCompositionState *state, bool executed);
void zelRunChainWorker(uint32_t trigger, uint32_t chain, void *chainWorkerContext);
void zelFireTrigger(uint32_t trigger, const void *value);
void zelRunTriggerWorker(uint32_t trigger, void *triggerWorkerContext);
void zelPerformDataOnlyTransmission(ZelCompositionState *state, uint32_t node, bool postSet);
