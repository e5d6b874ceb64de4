// ZelAnchor: which point of a layer its position refers to: a horizontal alignment (0 left, 1 center, 2 right) in
// bits 0-1 plus 4 times a vertical alignment (0 top, 1 center, 2 bottom) in bits 2-3; center-center is 5.
// A plain signed 64-bit value; retain and release do nothing. Every function may be called from any thread.
#pragma once

#include "type/ZelHorizontalAlignment.h"
#include "type/ZelPoint2d.h"
#include "type/ZelVerticalAlignment.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t ZelAnchor;

extern const char *ZelAnchor__moduleDetails;

ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontal, ZelVerticalAlignment vertical);
/// The center-center anchor.
ZelAnchor ZelAnchor_makeCentered(void);
/// Bits 0-1.
ZelHorizontalAlignment ZelAnchor_getHorizontal(ZelAnchor anchor);
/// Bits 2-3.
ZelVerticalAlignment ZelAnchor_getVertical(ZelAnchor anchor);
/// The offset, in units of the size, that moves a centred box to the anchor: x +0.5 left, 0 center, -0.5 right;
/// y -0.5 top, 0 center, +0.5 bottom.
ZelPoint2d ZelAnchor_getOffset(ZelAnchor anchor);
/// A new, unretained list of the nine anchors, the horizontal alignment varying fastest.
ZelList_ZelAnchor ZelAnchor_getAllowedValues(void);

/// Reads "horizontal-vertical" text (for example "left-top") or an object {"horizontalAlignment",
/// "verticalAlignment"} (a missing key reads as center). NULL gives center-center. The JSON value stays the caller's.
ZelAnchor ZelAnchor_makeFromJson(struct json_object *js);
/// A new JSON string "horizontal-vertical".
struct json_object *ZelAnchor_getJson(const ZelAnchor value);
/// "Center", or the vertical then the horizontal alignment's summary ("Top Left"); malloc'd, the caller frees it.
char *ZelAnchor_getSummary(const ZelAnchor value);
ZelAnchor ZelAnchor_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelAnchor_getString(const ZelAnchor value);
void ZelAnchor_retain(ZelAnchor value);
void ZelAnchor_release(ZelAnchor value);
/// Both alignments equal; bits above bit 3 are ignored.
bool ZelAnchor_areEqual(const ZelAnchor valueA, const ZelAnchor valueB);
/// True only when both alignments of a are less than b's (not a lexicographic order).
bool ZelAnchor_isLessThan(const ZelAnchor valueA, const ZelAnchor valueB);

#ifdef __cplusplus
}
#endif
