/*
 * Implements the inertia smoother declared in ZelSmooth.h and the ZelReal node that owns one.
 * setPosition and setTarget only record state, and step does the work: it evaluates a cubic Bézier
 * from the start position and velocity to the target, then derives the new velocity from the
 * change since the previous step. The node's event function applies set events first, then steps
 * on time events while it still has something to put out.
 */
#include "node/zel.motion/zel.motion.smooth.inertia.ZelReal.h"

#include "node/zel.motion/ZelSmooth.h"
#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <cstdlib>

const char *zel_motion_smooth_inertia_ZelReal__moduleDetails =
    "{ \"title\" : \"Smooth with Inertia\", \"keywords\" : [ \"ease\", \"easing\", \"even\", \"calm\", \"steady\", "
    "\"continuous\", \"transition\", \"time\", \"speed\", \"velocity\", \"gravity\", \"attraction\", \"momentum\" ], "
    "\"version\" : \"1.1.0\", \"genericTypes\" : { \"ZelReal\" : { \"compatibleTypes\" : [ \"ZelReal\", "
    "\"ZelPoint2d\", \"ZelPoint3d\" ] } }, \"node\" : { \"exampleCompositions\" : [ \"SmoothMotion.zel\", "
    "\"SmoothColor.zel\", \"SmoothAcrossTargets.zel\" ] } }";

extern "C" ZelSmoothInertia ZelSmoothInertia_make(ZelReal position) {
    // calloc gives the all-zero, all-false start the header promises; only position is set below.
    auto *s = static_cast<ZelSmoothInertiaRecord *>(calloc(1, sizeof(ZelSmoothInertiaRecord)));
    if (!s)
        return nullptr;
    s->position = position;
    // Registered with free and returned unretained, so a holder must retain it, as the node does.
    ZelRegisterF(s, free, "ZelSmooth.h", __LINE__, "ZelSmoothInertia_make", "s");
    return s;
}

extern "C" void ZelSmoothInertia_setPosition(ZelSmoothInertia s, ZelReal position) {
    if (!s)
        return;
    s->position = position;
    s->moving = false;
    s->velocity = ZelReal_makeFromString("");
    s->updateNeeded = true;
}

extern "C" void ZelSmoothInertia_setTarget(ZelSmoothInertia s, ZelReal time, ZelReal target) {
    if (!s)
        return;
    s->target = target;
    // Capturing the current position and velocity makes the new curve start where the value is and
    // as fast as it moves, so a retarget mid-motion has no kink.
    s->startPosition = s->position;
    s->startVelocity = s->velocity;
    s->startTime = time;
    s->moving = true;
}

// Example: 0 or -1 become 0.00001; a NaN fails the comparison and takes the same path.
extern "C" void ZelSmoothInertia_setDuration(ZelSmoothInertia s, ZelReal duration) {
    if (s)
        s->duration = duration > 0.00001 ? duration : 0.00001;
}

extern "C" bool ZelSmoothInertia_step(ZelSmoothInertia s, ZelReal time, ZelReal *out) {
    if (!s)
        return false;
    bool result = s->updateNeeded;
    if (s->updateNeeded) {
        *out = s->position;
        s->updateNeeded = false;
    }
    if (s->moving) {
        result = true;
        double dt = time - s->lastTime;
        if (dt != 0) { // NaN counts as not 0
            double elapsed = time - s->startTime;
            double e = elapsed < s->duration ? elapsed : s->duration;
            // A cubic Bézier leaves its start with slope 3(c1 - start) per unit of t, which spans
            // duration seconds, so c1 = start + velocity·duration/3 keeps the velocity: start 0,
            // velocity 3 per second and duration 1 s give c1 = 1. Passing the target as both last
            // points makes the curve arrive with zero slope.
            double c1 = s->startPosition + s->startVelocity * s->duration / 3;
            *out = ZelReal_bezier3(s->startPosition, c1, s->target, s->target, e / s->duration);
            // Example: a move from 0.4 to 0.5 over 0.02 s gives a velocity of 5 per second.
            s->velocity = (*out - s->position) * (1 / dt);
            s->position = *out;
            // The step that first passes the duration still puts out the target, since e is
            // clamped, and returns true; only the next step returns false, if nothing else is
            // pending.
            if (elapsed > s->duration) {
                s->moving = false;
                s->velocity = 0;
            }
        }
    }
    // Recorded even when nothing moved, so the next step measures dt from this call.
    s->lastTime = time;
    return result;
}

namespace {

struct SmoothContext {
    ZelSmoothInertia smoother; // retained
    bool updateNeeded;
};

void freeSmoothContext(void *p) {
    auto *context = static_cast<SmoothContext *>(p);
    free(context);
}

} // namespace

extern "C" void *zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(ZelReal setPosition) {
    auto *context = static_cast<SmoothContext *>(calloc(1, sizeof(SmoothContext)));
    if (!context)
        return nullptr;
    context->smoother = ZelSmoothInertia_make(setPosition);
    // ZelSmoothInertia_make returns the smoother unretained; this retain is balanced by the
    // release in Fini.
    ZelRetain(context->smoother);
    ZelRegisterF(context, freeSmoothContext, __FILE__, __LINE__, __func__, "ctx");
    return context;
}

extern "C" void zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(
    void **instance, ZelReal time, bool timeEvent, ZelReal setPosition, bool setPositionEvent, ZelReal setTarget,
    bool setTargetEvent, ZelReal duration, bool, ZelReal *position, bool *positionEvent, bool *reachedTargetEvent) {
    auto *context = static_cast<SmoothContext *>(*instance);
    if (!context || !context->smoother)
        return;
    // Position events are applied before target events, so when both arrive at once the motion
    // starts from the new position.
    if (setPositionEvent) {
        ZelSmoothInertia_setPosition(context->smoother, setPosition);
        *position = setPosition;
        context->updateNeeded = true;
    }
    if (setTargetEvent) {
        ZelSmoothInertia_setTarget(context->smoother, time, setTarget);
        context->updateNeeded = true;
    }
    if (timeEvent && context->updateNeeded) {
        // Set on each step, so a duration change takes effect mid-motion through e / duration.
        ZelSmoothInertia_setDuration(context->smoother, duration);
        bool moved = ZelSmoothInertia_step(context->smoother, time, position);
        *positionEvent = moved;
        // A step with nothing to put out ends the run: reachedTargetEvent fires and time events
        // are ignored until the next set event. After a setPosition alone this happens on the
        // second time event.
        if (!moved) {
            *reachedTargetEvent = true;
            context->updateNeeded = false;
        }
    }
}

extern "C" void zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(void **instance) {
    auto *context = static_cast<SmoothContext *>(*instance);
    if (!context)
        return;
    // Cleared after the release so the event function, which checks this pointer, does nothing
    // afterwards.
    ZelRelease(context->smoother);
    context->smoother = nullptr;
}
