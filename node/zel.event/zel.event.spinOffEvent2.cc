/*
 * Passes each execution straight on as a `spunOff` firing, whatever `fire` holds. A NULL callback
 * turns the execution into a no-op.
 */
#include "node/zel.event/zel.event.spinOffEvent2.h"

const char *zel_event_spinOffEvent2__moduleDetails =
    "{ \"title\" : \"Spin Off Event\", \"keywords\" : [ \"scatter\", \"fork\", \"spawn\", \"thread\", "
    "\"multithread\", \"multicore\", \"parallel\", \"concurrent\", \"asynchronous\", \"background\" ], \"version\" : "
    "\"1.0.0\", \"node\" : { \"exampleCompositions\" : [ \"SpinOffEvents.zel\" ] } }";

extern "C" void zel_event_spinOffEvent2__nodeEvent(bool, void (*spunOff)(void)) {
    if (spunOff)
        spunOff();
}
