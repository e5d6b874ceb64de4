// Node class zel.select.latest.2.ZelInteger: puts out whichever of two inputs received the event (option1 when
// both or neither did).
#pragma once

#include "type/ZelInteger.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_select_latest_2_ZelInteger__moduleDetails;

void zel_select_latest_2_ZelInteger__nodeEvent(ZelInteger option1, bool option1Event, ZelInteger option2,
                                               bool option2Event, ZelInteger *latest);

#ifdef __cplusplus
}
#endif
