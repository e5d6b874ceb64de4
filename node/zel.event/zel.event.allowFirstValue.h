// Node classes zel.event.allowFirstValue.<T>: let the value that arrives with the first event through and block
// later ones until `reset`. One module for the five specialisations this program uses. Instance data: a
// heap-registered 64-bit received-event flag.
#pragma once

#include "type/ZelColor.h"
#include "type/ZelHorizontalReflection.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelVerticalReflection.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_event_allowFirstValue__moduleDetails;

#define ZEL_ALLOW_FIRST_VALUE_DECLARE(T)                                                                               \
    void *zel_event_allowFirstValue_##T##__nodeInstanceInit(void);                                                     \
    void zel_event_allowFirstValue_##T##__nodeInstanceEvent(void **instance, T value, bool valueEvent, bool reset,     \
                                                            T *firstValue, bool *firstValueEvent);                     \
    void zel_event_allowFirstValue_##T##__nodeInstanceFini(void **instance);
ZEL_ALLOW_FIRST_VALUE_DECLARE(ZelReal)
ZEL_ALLOW_FIRST_VALUE_DECLARE(ZelPoint2d)
ZEL_ALLOW_FIRST_VALUE_DECLARE(ZelColor)
ZEL_ALLOW_FIRST_VALUE_DECLARE(ZelHorizontalReflection)
ZEL_ALLOW_FIRST_VALUE_DECLARE(ZelVerticalReflection)
#undef ZEL_ALLOW_FIRST_VALUE_DECLARE

#ifdef __cplusplus
}
#endif
