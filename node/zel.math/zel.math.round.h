// Node class zel.math.round: a real rounded to the nearest integer, halves away from zero. NaN gives 0 and reals
// beyond the integer range give its nearest end. Stateless.
#pragma once

#include "type/ZelInteger.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_math_round__moduleDetails;

void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded);

/// The rounding of this class, for other modules: halves away from zero, NaN 0, saturating at the range's ends.
ZelInteger zel_math_round_roundReal(ZelReal real);

#ifdef __cplusplus
}
#endif
