/*
 * Passes the first event at event and blocks later ones until reset, through the shared
 * received-event flag made at init. Fini does nothing, and an instance whose flag could not be
 * made never passes.
 */
#include "node/zel.event/zel.event.allowFirst.h"

#include "node/zel.event/zel.event.allowFirst_internal.h"

const char *zel_event_allowFirst__moduleDetails =
    "{ \"title\" : \"Allow First Event\", \"keywords\" : [ \"filter\", \"hold\", \"block\", \"prevent\", \"pass\", "
    "\"once\", \"single\", \"start\", \"initialize\" ], \"version\" : \"1.0.0\", \"node\" : { "
    "\"exampleCompositions\" : [ \"AllowFirstEvent.zel\" ] } }";

extern "C" void *zel_event_allowFirst__nodeInstanceInit(void) { return ZelAllowFirst_makeFlag(); }

extern "C" void zel_event_allowFirst__nodeInstanceEvent(void **instance, bool event, bool reset, bool *firstEvent) {
    if (ZelAllowFirst_pass(static_cast<int64_t *>(*instance), event, reset))
        *firstEvent = true;
}

extern "C" void zel_event_allowFirst__nodeInstanceFini(void **) {}
