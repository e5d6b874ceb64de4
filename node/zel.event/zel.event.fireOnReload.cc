/*
 * A deprecated node with no instance data that fires its reloaded trigger once, at trigger start;
 * a NULL trigger is skipped.
 */
#include "node/zel.event/zel.event.fireOnReload.h"

const char *zel_event_fireOnReload__moduleDetails =
    "{ \"title\" : \"Fire on Live-Editing Reload\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"node\" : { "
    "\"isDeprecated\" : true, \"exampleCompositions\" : [ ] } }";

extern "C" void *zel_event_fireOnReload__nodeInstanceInit(void) { return nullptr; }

extern "C" void zel_event_fireOnReload__nodeInstanceTriggerStart(void **, void (*reloaded)(void)) {
    if (reloaded)
        reloaded();
}

extern "C" void zel_event_fireOnReload__nodeInstanceEvent(void **) {}
