// ZelSmoothInertia: eases a value towards a target along a cubic Bézier curve that starts with the current velocity
// and arrives with none, so that a new target taken mid-motion continues smoothly.
//
// Threads: a smoother is used by one node at a time (node locks serialise it).
// Ownership: ZelSmoothInertia_make returns a heap-registered record, unretained.
#pragma once

#include "type/ZelReal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    bool moving;       ///< a motion towards the target is under way
    bool updateNeeded; ///< the next step puts out the position even if nothing moves
    ZelReal position;
    ZelReal velocity; ///< per second
    ZelReal target;
    ZelReal startPosition;
    ZelReal startVelocity;
    ZelReal lastTime;
    ZelReal startTime;
    ZelReal duration; ///< seconds the motion takes
} ZelSmoothInertiaRecord;

typedef ZelSmoothInertiaRecord *ZelSmoothInertia;

/// All zero and false except `position`.
ZelSmoothInertia ZelSmoothInertia_make(ZelReal position);
/// Jumps there: not moving, no velocity, the next step puts the position out.
void ZelSmoothInertia_setPosition(ZelSmoothInertia s, ZelReal position);
void ZelSmoothInertia_setTarget(ZelSmoothInertia s, ZelReal time, ZelReal target);
/// Durations below 0.00001 (NaN included) become 0.00001.
void ZelSmoothInertia_setDuration(ZelSmoothInertia s, ZelReal duration);
/// Advances to `time`; writes a new position to *out and returns true when there is one.
bool ZelSmoothInertia_step(ZelSmoothInertia s, ZelReal time, ZelReal *out);

#ifdef __cplusplus
}
#endif
