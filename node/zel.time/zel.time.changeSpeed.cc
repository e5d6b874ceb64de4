/*
 * Re-times a clock per node instance: each time event adds the input time elapsed since the
 * previous time event, multiplied by the current speed, to a running total and sends that total
 * out. Init allocates the two-field record and registers it with free as its deallocator, the
 * event function reads and updates it, and fini has nothing to do.
 */
#include "node/zel.time/zel.time.changeSpeed.h"

#include "platform/heap/ZelHeap.h"

#include <cstdlib>

const char *zel_time_changeSpeed__moduleDetails =
    "{ \"title\" : \"Change Speed\", \"keywords\" : [ \"retime\", \"faster\", \"fast forward\", \"slower\", \"slow "
    "motion\", \"reverse\", \"backwards\", \"rewind\", \"multiply\", \"adjust\", \"accelerate\", \"decelerate\", "
    "\"speed up\", \"slow down\" ], \"version\" : \"1.0.0\", \"node\" : { \"exampleCompositions\" : [ "
    "\"ChangeSpeed.zel\" ] }, }";

namespace {

struct ChangeSpeedContext {
    ZelReal changedTime;
    ZelReal lastTime;
};

} // namespace

extern "C" void *zel_time_changeSpeed__nodeInstanceInit(void) {
    // calloc zeroes both fields, so the first interval counts from time 0: a first event at time 3
    // with speed 2 sends 6.
    auto *context = static_cast<ChangeSpeedContext *>(calloc(1, sizeof(ChangeSpeedContext)));
    if (!context)
        return nullptr;
    ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
    return context;
}

extern "C" void zel_time_changeSpeed__nodeInstanceEvent(void **instance, ZelReal time, bool timeEvent, ZelReal speed,
                                                        bool, bool reset, ZelReal *changedTime,
                                                        bool *changedTimeEvent) {
    auto *context = static_cast<ChangeSpeedContext *>(*instance);
    if (!context)
        return;
    // A reset keeps the last time: the first interval after it is measured from the last time event before it.
    if (reset)
        context->changedTime = 0;
    if (timeEvent) {
        context->changedTime += (time - context->lastTime) * speed;
        *changedTime = context->changedTime;
        *changedTimeEvent = true;
        context->lastTime = time;
    }
}

extern "C" void zel_time_changeSpeed__nodeInstanceFini(void **) {}
