// Node class zel.event.fireOnStart: fires `started` once in the life of its instance, at the first trigger start.
// Instance data: one heap-registered byte, hasStarted.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_fireOnStart__moduleDetails;

void *zel_event_fireOnStart__nodeInstanceInit(void);
void zel_event_fireOnStart__nodeInstanceTriggerStart(void **instance, void (*started)(void));
void zel_event_fireOnStart__nodeInstanceEvent(void **instance);
void zel_event_fireOnStart__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
