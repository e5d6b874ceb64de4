// Text images: text laid out with Pango and rasterised with Cairo into a premultiplied RGBA bitmap that becomes an
// image, a process-wide cache of those images swept every second, and a layout record (ZelImageTextData) with the
// size of the text, its lines and the advance of every UTF-16 unit, with the queries that text editing needs.
//
// Units: layouts are made in pixels (points × backing scale factor). Scene units: the default window width
// (ZelGraphicsWindowDefaultWidth points) spans 2 units. Character positions count UTF-16 units.
// Threads: every function may be called from any thread. The cache is guarded by one semaphore; rendering happens
// outside it.
// Ownership: images from ZelImage_makeText belong to the cache (not retained for the caller; retain to keep one).
// An image handed out stays valid for at least one second: the sweep drops only entries unused for longer.
#pragma once

#include "type/ZelAnchor.h"
#include "type/ZelFont.h"
#include "type/ZelHorizontalAlignment.h"
#include "type/ZelImage.h"
#include "type/ZelPoint2d.h"
#include "type/ZelRectangle.h"
#include "type/ZelText.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelImageText__moduleDetails;

typedef struct {
    double width, height; ///< the bitmap's size: ceil(transformed text box side) + 2
    double lineHeight;    ///< ascent + descent + leading
    ZelRectangle bounds;  ///< the text box before rotation and vertical scale
    ZelRectangle transformedBounds;
    ZelPoint2d transformedCorners[4]; ///< (minX,minY) (maxX,minY) (maxX,maxY) (minX,maxY), transformed, minus origin
    uint32_t lineCount;               ///< a text ending in "\n" has one more, empty line
    uint32_t *lineCounts;             ///< UTF-16 units per line
    ZelRectangle *lineBounds;         ///< each line's box through the layout transform
    double *lineWidths;               ///< each line's ink width
    double *lineXOrigins;             ///< each line's ink x
    double *charAdvance;              ///< advance of each UTF-16 unit
    uint32_t charCount;
    ZelHorizontalAlignment horizontalAlignment;
    ZelAnchor anchor; ///< stored by the caller; read by ZelImageTextData_getNearestCharToPoint
} ZelImageTextDataRecord;
typedef ZelImageTextDataRecord *ZelImageTextData;

/// NULL for an empty text, a point size or vertical scale below 0.00001. `outCorners` (4 points) may be NULL.
ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale, float rotation,
                           float wrapWidth, ZelPoint2d *outCorners);
/// Centre (0, 0), size = the extent of the four corners, in pixels; zero when no image is made.
ZelRectangle ZelImage_getTextRectangle(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale,
                                       float rotation, float wrapWidth);
/// A new layout record (registered, not retained) with no wrap width, or NULL for an empty text.
ZelImageTextData ZelImage_getTextImageData(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale,
                                           float rotation, bool includeTrailingWhiteSpace);
/// In scene units.
ZelPoint2d ZelImageText_getTextSize(ZelText text, ZelFont font, float screenWidth, float backingScaleFactor);
ZelReal ZelImageText_getLineHeight(ZelFont font, float screenWidth, float backingScaleFactor);
ZelReal ZelImageText_getVerticalScale(ZelReal x, float backingScaleFactor);

ZelImageTextData ZelImageTextData_make(void);
void ZelImageTextData_free(void *data);
void ZelImageTextData_convertToZelCoordinates(ZelImageTextData data, float screenWidth, float backingScaleFactor);
ZelPoint2d ZelImageTextData_getPositionForLineIndex(ZelImageTextData data, uint32_t lineIndex);
uint32_t ZelImageTextData_getLineWithCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *lineStartIndex);
ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *lineIndex);
uint32_t ZelImageTextData_getCharIndexForLine(ZelImageTextData data, uint32_t lineIndex);
/// A new array (the caller frees it with free) of *outCount rectangles.
ZelRectangle *ZelImageTextData_getRectsForHighlight(ZelImageTextData data, uint32_t firstChar, uint32_t length,
                                                    uint32_t *outCount);
ZelRectangle ZelImageTextData_layoutRowAtIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *charsLeftInRow);
uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData data, ZelPoint2d point);

/// The number of entries in the cache (for tests and diagnostics).
unsigned long ZelImageTextCache_getCount(void);
/// Runs the sweep now (the timer runs it every second).
void ZelImageTextCache_cleanup(void *context);

#ifdef __cplusplus
}
#endif
