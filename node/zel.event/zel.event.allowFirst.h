// Node class zel.event.allowFirst: lets the first event at `event` through and blocks later ones until `reset`.
// Instance data: a heap-registered 64-bit received-event flag.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_allowFirst__moduleDetails;

void *zel_event_allowFirst__nodeInstanceInit(void);
void zel_event_allowFirst__nodeInstanceEvent(void **instance, bool event, bool reset, bool *firstEvent);
void zel_event_allowFirst__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
