// Node class zel.layer.make.oval2: makes one oval layer carrying a fixed scene-object identifier. The instance
// value is that identifier, a plain 64-bit number held in the cell: never retained or released.
#pragma once

#include "type/ZelAnchor.h"
#include "type/ZelColor.h"
#include "type/ZelLayer.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_layer_make_oval2__moduleDetails;

uint64_t zel_layer_make_oval2__nodeInstanceInit(void);
/// `instance` is the cell holding the identifier. rotation in degrees. A new unretained layer.
void zel_layer_make_oval2__nodeInstanceEvent(uint64_t *instance, ZelColor color, ZelAnchor anchor, ZelPoint2d center,
                                             ZelReal rotation, ZelReal width, ZelReal height, ZelReal sharpness,
                                             ZelReal opacity, ZelLayer *layer);

#ifdef __cplusplus
}
#endif
