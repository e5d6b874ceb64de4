// Node class zel.time.changeSpeed: re-times a clock by integrating the elapsed time times a speed.
// Instance data: a heap-registered record (accumulated time, last time).
#pragma once

#include "type/ZelReal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_time_changeSpeed__moduleDetails;

void *zel_time_changeSpeed__nodeInstanceInit(void);
/// speedEvent is accepted and not used: a new speed acts on the intervals that follow it.
void zel_time_changeSpeed__nodeInstanceEvent(void **instance, ZelReal time, bool timeEvent, ZelReal speed,
                                             bool speedEvent, bool reset, ZelReal *changedTime,
                                             bool *changedTimeEvent);
void zel_time_changeSpeed__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
