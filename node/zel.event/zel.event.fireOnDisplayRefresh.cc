/*
 * Forwards display refreshes to the requestedFrame trigger through one ZelDisplayRefresh, made at
 * init with a NULL argument. Trigger start hands it the trigger, and trigger stop takes the
 * trigger away. Events and fini do nothing here.
 */
#include "node/zel.event/zel.event.fireOnDisplayRefresh.h"

#include "library/ZelDisplayRefresh.h"

const char *zel_event_fireOnDisplayRefresh__moduleDetails =
    "{ \"title\" : \"Fire on Display Refresh\", \"keywords\" : [ \"frame\", \"draw\", \"scenegraph\", \"graphics\", "
    "\"display\", \"view\", \"periodically\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelDisplayRefresh\" "
    "], \"node\" : { \"exampleCompositions\" : [ ] } }";

extern "C" void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void) { return ZelDisplayRefresh_make(nullptr); }

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **instance,
                                                                         void (*requestedFrame)(ZelReal)) {
    // Only the first trigger slot is filled; the second is passed as NULL.
    ZelDisplayRefresh_enableTriggers(static_cast<ZelDisplayRefresh>(*instance), requestedFrame, nullptr);
}

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceEvent(void **) {}

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **instance) {
    ZelDisplayRefresh_disableTriggers(static_cast<ZelDisplayRefresh>(*instance));
}

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **) {}
