// Node class zel.type.real.enum.ZelAnchor: a real from 0 to 1 picks one of the nine anchors in the order of
// ZelAnchor_getAllowedValues (0 the first, 1 and above the last). Stateless.
#pragma once

#include "type/ZelAnchor.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_type_real_enum_ZelAnchor__moduleDetails;

void zel_type_real_enum_ZelAnchor__nodeEvent(ZelReal real, ZelAnchor *value);

#ifdef __cplusplus
}
#endif
