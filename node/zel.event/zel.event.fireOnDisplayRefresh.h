// Node class zel.event.fireOnDisplayRefresh: fires `requestedFrame` with the seconds since the display link's first
// frame, on every refresh of the main display, from trigger start until trigger stop. `requestedFrame` is called on
// the display link's thread. Instance data: one ZelDisplayRefresh.
#pragma once

#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_fireOnDisplayRefresh__moduleDetails;

void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void);
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **instance, void (*requestedFrame)(ZelReal));
void zel_event_fireOnDisplayRefresh__nodeInstanceEvent(void **instance);
/// Returns only after the display link has stopped: no requestedFrame call follows.
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **instance);
void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
