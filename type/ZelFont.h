// ZelFont: how text is drawn: a font name, a size in points, underlining, a colour, a horizontal alignment, and
// character and line spacing factors. A plain record passed by value whose only heap-held part is its name.
//
// Ownership: a record kept by a port, list or node holds one reference to `fontName`; ZelFont_retain and
// ZelFont_release retain and release the name only (NULL allowed); ZelFont_make does not retain.
// Threads: any.
#pragma once

#include "type/ZelBoolean.h"
#include "type/ZelColor.h"
#include "type/ZelHorizontalAlignment.h"
#include "type/ZelReal.h"
#include "type/ZelText.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    ZelText fontName; ///< family and style as the platform knows it; NULL for none
    ZelReal pointSize;
    ZelBoolean underline;
    ZelColor color;
    ZelHorizontalAlignment alignment;
    ZelReal characterSpacing; ///< factor on the normal spacing (1 = normal)
    ZelReal lineSpacing;      ///< factor on the normal spacing (1 = normal)
} ZelFont;

extern const char *ZelFont__moduleDetails;

ZelFont ZelFont_make(ZelText fontName, ZelReal pointSize, ZelBoolean underline, ZelColor color,
                     ZelHorizontalAlignment alignment, ZelReal characterSpacing, ZelReal lineSpacing);
/// No name, 18 points, not underlined, opaque white, centred, spacings 1.
ZelFont ZelFont_makeDefault(void);
/// Each key read independently; a missing key gives its fallback (no name, 0 points, not underlined, white, left,
/// spacings 1). The name is a new heap text.
ZelFont ZelFont_makeFromJson(struct json_object *js);
struct json_object *ZelFont_getJson(const ZelFont value);
/// An HTML text; malloc'd, the caller frees it.
char *ZelFont_getSummary(const ZelFont value);
ZelFont ZelFont_makeFromString(const char *str);
char *ZelFont_getString(const ZelFont value);
bool ZelFont_areEqual(const ZelFont value1, const ZelFont value2);
/// Field by field in record order; a font without a name orders after every font with one.
bool ZelFont_isLessThan(const ZelFont value1, const ZelFont value2);
void ZelFont_retain(ZelFont value);
void ZelFont_release(ZelFont value);

#ifdef __cplusplus
}
#endif
