// Node class zel.window.size2: adds a size property to a window description. Stateless.
#pragma once

#include "type/ZelCoordinateUnit.h"
#include "type/ZelInteger.h"
#include "type/ZelWindowDescription.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_window_size2__moduleDetails;

/// A new unretained copy of the description (a new empty one for NULL) with the size property appended.
void zel_window_size2__nodeEvent(ZelWindowDescription windowDescription, ZelInteger width, ZelInteger height,
                                 ZelCoordinateUnit unit, ZelWindowDescription *changedWindowDescription);

#ifdef __cplusplus
}
#endif
