/*
 * Defines the Allow First Value node for five value types through one macro. Each instance makes
 * the shared received-event flag at init. On each event, it copies the value and sets the output
 * event only when ZelAllowFirst_pass lets the value's event through. A reset and a value event in
 * the same execution pass the value, because the flag is cleared first.
 */
#include "node/zel.event/zel.event.allowFirstValue.h"

#include "node/zel.event/zel.event.allowFirst_internal.h"

const char *zel_event_allowFirstValue__moduleDetails =
    "{ \"title\" : \"Allow First Value\", \"keywords\" : [ \"filter\", \"hold\", \"block\", \"prevent\", \"pass\", "
    "\"once\", \"single\", \"start\", \"initialize\", \"data\" ], \"version\" : \"1.0.0\", \"node\" : { "
    "\"exampleCompositions\" : [ \"AllowFirstValue.zel\" ] } }";

// None of the element types holds heap data, so the value is copied as it stands.
#define ZEL_ALLOW_FIRST_VALUE_DEFINE(T)                                                                                \
    extern "C" void *zel_event_allowFirstValue_##T##__nodeInstanceInit(void) { return ZelAllowFirst_makeFlag(); }      \
    extern "C" void zel_event_allowFirstValue_##T##__nodeInstanceEvent(void **instance, T value, bool valueEvent,      \
                                                                       bool reset, T *firstValue,                      \
                                                                       bool *firstValueEvent) {                        \
        if (ZelAllowFirst_pass(static_cast<int64_t *>(*instance), valueEvent, reset)) {                                \
            *firstValue = value;                                                                                       \
            *firstValueEvent = true;                                                                                   \
        }                                                                                                              \
    }                                                                                                                  \
    extern "C" void zel_event_allowFirstValue_##T##__nodeInstanceFini(void **) {}
// Each line expands to three functions named after the type, for example
// zel_event_allowFirstValue_ZelReal__nodeInstanceInit. For ZelReal, values 1.5 and 2.5 followed by
// 3.5 arriving with a reset put out 1.5, then nothing, then 3.5.
ZEL_ALLOW_FIRST_VALUE_DEFINE(ZelReal)
ZEL_ALLOW_FIRST_VALUE_DEFINE(ZelPoint2d)
ZEL_ALLOW_FIRST_VALUE_DEFINE(ZelColor)
ZEL_ALLOW_FIRST_VALUE_DEFINE(ZelHorizontalReflection)
ZEL_ALLOW_FIRST_VALUE_DEFINE(ZelVerticalReflection)
