// The compiled composition: its exported entry points, published ports, trigger callbacks and workers, and the
// composition-wide functions that the runtime library registers with every node.
//
// Every name here is exported with C linkage and default visibility, so that the runtime library and hosts find
// it with dlsym. The per-node functions (<Node>__execute, <Node>__transmit), the chain workers
// (<Trigger node>__<port>__<First node>__worker) and the published-port classes are exported too; they are
// declared where they are stamped out, in the composition's own sources, because only the runtime reaches them.
//
// Threads: the entry points come in the lifecycle order zelSetup, zelInstanceInit, zelInstanceTriggerStart,
// zelInstanceTriggerStop, zelInstanceFini, zelCleanup, from one thread at a time. Every call that enters the
// composition from outside while it runs (setting or firing a published input, setting a port value, firing a
// trigger port) and trigger start and stop run one after another on the composition's outside-call queue, so that
// their node claims never cross.
// Ownership: texts returned are malloc'd and freed by the caller with `free`; the published-port arrays are
// constants not to be freed.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "composition/ZelCompositionServices.h"
#include "platform/runtime/ZelCompositionState.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Lifecycle entry points ---------------------------------------------------------------------------------------

void zelSetup(void);
void zelCleanup(void);
void zelInstanceInit(void);
void zelInstanceFini(void);
/// The argument is not read.
void zelInstanceTriggerStart(void *unused);
/// Returns once every event already fired has released its nodes.
void zelInstanceTriggerStop(void *unused);

// ---- Published ports ----------------------------------------------------------------------------------------------

unsigned int getPublishedInputPortCount(void);
unsigned int getPublishedOutputPortCount(void);
char **getPublishedInputPortNames(void);
char **getPublishedInputPortTypes(void);
char **getPublishedInputPortDetails(void);
char **getPublishedOutputPortNames(void);
char **getPublishedOutputPortTypes(void);
char **getPublishedOutputPortDetails(void);
/// The value of a published input in text form 0 (summary), 1 (JSON) or 2 (inter-process); NULL for another name.
char *getPublishedInputPortValue(const char *portName, int textForm);
/// Always NULL: the composition publishes no outputs.
char *getPublishedOutputPortValue(const char *portName, int textForm);
/// Sets a published input (exact, case-sensitive name; another name does nothing).
void setPublishedInputPortValue(const char *portName, const char *valueAsString);
/// Starts one event through the named published inputs; names that are no published input are skipped.
void firePublishedInputPortEvent(const char **portNames, unsigned int portNamesCount);
/// Sets any port by identifier: node locked, downstream updated, telemetry sent, old value released, new one stored.
void zelSetInputPortValue(const char *portIdentifier, const char *valueAsString);
/// False: the composition asks for no splash window.
bool zelShouldShowSplashWindow(void);

// ---- Composition-wide functions -----------------------------------------------------------------------------------

void ZelCompositionMgoD8ex86_64__compositionAddNodeMetadata(ZelCompositionState *compositionState);
struct ZelNodeContext *ZelCompositionMgoD8ex86_64__compositionCreateContextForNode(uint64_t nodeIndex);
void ZelCompositionMgoD8ex86_64__compositionSetPortValue(ZelCompositionState *compositionState,
                                                         const char *portIdentifier, const char *valueAsString,
                                                         int shouldLockNode, int shouldUpdateDownstream,
                                                         int shouldSendTelemetry, int shouldReleaseOldValue,
                                                         int shouldStoreNewValue);
char *ZelCompositionMgoD8ex86_64__compositionGetPortValue(ZelCompositionState *compositionState,
                                                          const char *portIdentifier, int textForm, int shouldLockNode);
void ZelCompositionMgoD8ex86_64__compositionFireTriggerPortEvent(ZelCompositionState *compositionState,
                                                                 const char *portIdentifier);
void ZelCompositionMgoD8ex86_64__compositionReleasePortData(void *portData, uint64_t typeIndex);
void ZelCompositionMgoD8ex86_64__compositionSetPublishedInputPortValue(ZelCompositionState *compositionState,
                                                                       const char *portName, const char *valueAsString,
                                                                       bool isCompositionRunning);
void ZelCompositionMgoD8ex86_64__compositionPerformDataOnlyTransmissions(ZelCompositionState *compositionState);
void ZelCompositionMgoD8ex86_64__nodeInstanceInit(ZelCompositionState *compositionState);
void ZelCompositionMgoD8ex86_64__nodeInstanceFini(ZelCompositionState *compositionState);
void ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStart(ZelCompositionState *compositionState);
void ZelCompositionMgoD8ex86_64__nodeInstanceTriggerStop(ZelCompositionState *compositionState);

// ---- Trigger callbacks and workers ------------------------------------------------------------------------------

void Top__ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(ZelReal time);
void Top__ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(ZelRenderedLayers window);
void Top__ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded(void);
void Top__ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started(void);
void Top__ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff(void);
void Top__ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff(void);

void ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame(void *triggerWorkerContext);
void ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow(void *triggerWorkerContext);
void ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded(void *triggerWorkerContext);
void ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started(void *triggerWorkerContext);
void ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff(void *triggerWorkerContext);
void ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff(void *triggerWorkerContext);

/// Deallocator of a chain worker context: releases its composition state, frees its event-id box and itself.
void zelFreeChainWorkerContext(void *chainWorkerContext);

/// The composition module's metadata text.
extern const char *ZelCompositionMgoD8ex86_64__moduleDetails;

#ifdef __cplusplus
}
#endif
