// Where the composition's telemetry goes: a sink registered per runtime state, and the set of ports whose values
// the sink wants.
//
// Threads: the sink's functions are called on whatever thread reports (trigger queues, the global pool, the caller
// of a port set), possibly at the same time; a sink must be safe for that and must not call back into the runtime.
// Ownership: every text handed to a sink is borrowed for the call only; a sink copies what it keeps. The sink record
// itself is copied at registration. Without a registered sink every report is dropped.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/runtime/ZelCompositionState.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Any member may be NULL (that report is dropped). `compositionIdentifier` names the reporting composition ("Top").
typedef struct ZelTelemetrySink {
    void *context;
    void (*nodeExecutionStarted)(void *context, const char *compositionIdentifier, const char *nodeIdentifier);
    void (*nodeExecutionFinished)(void *context, const char *compositionIdentifier, const char *nodeIdentifier);
    void (*inputPortsUpdated)(void *context, const char *compositionIdentifier, const char *portIdentifier,
                              bool receivedEvent, bool receivedData, const char *portDataSummary);
    void (*outputPortsUpdated)(void *context, const char *compositionIdentifier, const char *portIdentifier,
                               bool sentEvent, bool sentData, const char *portDataSummary);
    void (*publishedOutputPortsUpdated)(void *context, const char *compositionIdentifier, const char *portIdentifier,
                                        bool sentData, const char *portDataSummary);
    void (*eventFinished)(void *context, const char *compositionIdentifier, uint64_t eventId);
    void (*eventDropped)(void *context, const char *compositionIdentifier, const char *portIdentifier);
} ZelTelemetrySink;

/// Registers (a copy of) the sink for the runtime state; NULL restores the default, which drops every report.
/// Returns once no report runs through the previous sink any more, so its context may be freed afterwards. Never
/// call it from inside a sink function (it would wait for itself).
void ZelTelemetry_setSink(ZelRuntimeState *runtimeState, const ZelTelemetrySink *sink);

/// Replaces the set of port identifiers whose values are wanted (the texts are copied). A count of 0 wants none.
void ZelTelemetry_setWantedPortData(ZelRuntimeState *runtimeState, const char *const *portIdentifiers, size_t count);
/// Adds or removes one port identifier of the set.
void ZelTelemetry_addWantedPortData(ZelRuntimeState *runtimeState, const char *portIdentifier);
void ZelTelemetry_removeWantedPortData(ZelRuntimeState *runtimeState, const char *portIdentifier);

#ifdef __cplusplus
}
#endif
