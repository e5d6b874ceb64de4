// Scene text: text scene objects whose mesh is a unit quad placed so that the text's anchor point lies at the
// object's origin, and the offset that keeps the anchor in place for rotated and stretched text.
// Threads: any. Ownership: ZelSceneText_make returns an unretained object.
#pragma once

#include "type/ZelAnchor.h"
#include "type/ZelFont.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelSceneObject.h"
#include "type/ZelText.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelSceneText__moduleDetails;

ZelSceneObject ZelSceneText_make(ZelText text, ZelFont font, bool scaleWithScene, ZelAnchor anchor,
                                 ZelReal wrapWidth);
/// Read back from the quad's first vertex; an object without a mesh is centre-centre.
ZelAnchor ZelSceneText_getAnchor(ZelSceneObject text);
/// In scene units; the wrap width is not consulted (the layout has none).
ZelPoint2d ZelSceneText_getAnchorOffset(ZelSceneObject text, int viewportWidth, int backingScaleFactor,
                                        float verticalScale, float rotation, float wrapWidth);

#ifdef __cplusplus
}
#endif
