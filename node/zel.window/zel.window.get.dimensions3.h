// Node class zel.window.get.dimensions3: the window's corner points, width, height and aspect ratio in points,
// pixels or scene units, put out only when something changed. Instance data: a record with the last rendered
// layers (retained), unit and window position.
#pragma once

#include "type/ZelCoordinateUnit.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelRenderedLayers.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_window_get_dimensions3__moduleDetails;

void *zel_window_get_dimensions3__nodeInstanceInit(void);
/// windowEvent and unitEvent are accepted and not used.
void zel_window_get_dimensions3__nodeInstanceEvent(void **instance, ZelRenderedLayers window, bool windowEvent,
                                                   ZelCoordinateUnit unit, bool unitEvent, ZelPoint2d *topLeft,
                                                   bool *topLeftEvent, ZelPoint2d *bottomRight,
                                                   bool *bottomRightEvent, ZelReal *width, bool *widthEvent,
                                                   ZelReal *height, bool *heightEvent, ZelReal *aspectRatio,
                                                   bool *aspectRatioEvent);
void zel_window_get_dimensions3__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
