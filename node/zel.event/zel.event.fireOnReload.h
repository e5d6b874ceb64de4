// Node class zel.event.fireOnReload: fires `reloaded` at every start of the composition's triggers. No instance data.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_fireOnReload__moduleDetails;

/// Returns NULL: the class keeps no instance data.
void *zel_event_fireOnReload__nodeInstanceInit(void);
void zel_event_fireOnReload__nodeInstanceTriggerStart(void **instance, void (*reloaded)(void));
void zel_event_fireOnReload__nodeInstanceEvent(void **instance);

#ifdef __cplusplus
}
#endif
