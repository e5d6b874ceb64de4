// Node class zel.event.allowChanges2.ZelInteger: lets a value through only when it differs from the last one let
// through (the first always passes). Instance data: a heap-registered record (first flag, last value).
#pragma once

#include "type/ZelInteger.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_allowChanges2_ZelInteger__moduleDetails;

void *zel_event_allowChanges2_ZelInteger__nodeInstanceInit(void);
void zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(void **instance, ZelInteger value, bool valueEvent,
                                                           ZelInteger *changedValue, bool *changedValueEvent);
void zel_event_allowChanges2_ZelInteger__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
