// Node class zel.event.spinOffEvent2: each execution fires `spunOff`, starting a new, independent event.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_spinOffEvent2__moduleDetails;

/// `fire` is not consulted: the node runs when an event reaches `fire` or `refresh`.
void zel_event_spinOffEvent2__nodeEvent(bool fire, void (*spunOff)(void));

#ifdef __cplusplus
}
#endif
