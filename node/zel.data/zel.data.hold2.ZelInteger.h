// Node class zel.data.hold2.ZelInteger: stores a value and puts it out only when `update` has an event. Stateless:
// the held value lives in the output port.
#pragma once

#include "type/ZelInteger.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_data_hold2_ZelInteger__moduleDetails;

/// valueEvent is accepted and not used.
void zel_data_hold2_ZelInteger__nodeEvent(bool updateEvent, ZelInteger value, bool valueEvent, ZelInteger *heldValue);

#ifdef __cplusplus
}
#endif
