// Node class zel.motion.smooth.inertia.ZelReal: eases `position` towards `setTarget` with inertia (ZelSmooth.h).
// Instance data: a heap-registered record holding a retained smoother and an update-needed flag.
#pragma once

#include "type/ZelReal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_motion_smooth_inertia_ZelReal__moduleDetails;

/// The smoother starts at `setPosition`, not moving and with nothing to put out.
void *zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(ZelReal setPosition);
/// durationEvent is accepted and not used.
void zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(void **instance, ZelReal time, bool timeEvent,
                                                          ZelReal setPosition, bool setPositionEvent,
                                                          ZelReal setTarget, bool setTargetEvent, ZelReal duration,
                                                          bool durationEvent, ZelReal *position, bool *positionEvent,
                                                          bool *reachedTargetEvent);
void zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
