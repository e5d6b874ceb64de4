/*
 * Fires `started` the first time a trigger start reaches an instance, and never again. Init
 * allocates a bool set to false and passes it to ZelRegisterF along with free. Trigger start reads
 * the flag and sets it, while the event and fini calls do nothing.
 */
#include "node/zel.event/zel.event.fireOnStart.h"

#include "platform/heap/ZelHeap.h"

#include <cstdlib>

const char *zel_event_fireOnStart__moduleDetails =
    "{ \"title\" : \"Fire on Start\", \"keywords\" : [ \"begin\", \"init\", \"launch\", \"first\", \"main\", "
    "\"pulse\", \"signal\" ], \"version\" : \"1.0.0\", \"node\" : { \"exampleCompositions\" : [ ] } }";

extern "C" void *zel_event_fireOnStart__nodeInstanceInit(void) {
    auto *hasStarted = static_cast<bool *>(malloc(sizeof(bool)));
    if (!hasStarted)
        return nullptr;
    *hasStarted = false;
    ZelRegisterF(hasStarted, free, __FILE__, __LINE__, __func__, "hasStarted");
    return hasStarted;
}

// When init's allocation failed, the instance is NULL and this returns at once, so such an
// instance never fires.
extern "C" void zel_event_fireOnStart__nodeInstanceTriggerStart(void **instance, void (*started)(void)) {
    auto *hasStarted = static_cast<bool *>(*instance);
    if (!hasStarted || *hasStarted)
        return;
    // `started` may be NULL. The flag is still set, so a later start that does carry a callback
    // stays silent.
    if (started)
        started();
    *hasStarted = true;
}

// The flag is only consulted at trigger start, so events have nothing to do.
extern "C" void zel_event_fireOnStart__nodeInstanceEvent(void **) {}
extern "C" void zel_event_fireOnStart__nodeInstanceFini(void **) {}
