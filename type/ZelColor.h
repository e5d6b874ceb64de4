// ZelColor: the colour value of the whole program: red, green, blue and alpha as single-precision floats, alpha not
// premultiplied, nominally 0 to 1 (values outside are kept and limited only where a function says so).
// A plain value passed by value (16 bytes); retain and release do nothing. Reals passed in and out are double
// precision. Every function may be called from any thread.
#pragma once

#include "type/ZelInteger.h"
#include "type/ZelReal.h"
#include "type/ZelText.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelColor {
    float r;
    float g;
    float b;
    float a;
} ZelColor;

/// The rule by which ZelColor_brightness reduces a colour to one figure: a 32-bit code, 0 to 8 as named below;
/// every other code selects alpha.
typedef int32_t ZelThresholdType;
enum {
    ZelThresholdType_Rec601Luminance = 0,
    ZelThresholdType_Rec709Luminance = 1,
    ZelThresholdType_Lightness = 2,
    ZelThresholdType_Average = 3,
    ZelThresholdType_Maximum = 4,
    ZelThresholdType_Minimum = 5,
    ZelThresholdType_Red = 6,
    ZelThresholdType_Green = 7,
    ZelThresholdType_Blue = 8,
    ZelThresholdType_Alpha = 9,
};

extern const char *ZelColor__moduleDetails;

ZelColor ZelColor_makeWithRGBA(ZelReal r, ZelReal g, ZelReal b, ZelReal a);
void ZelColor_getRGBA(ZelColor color, ZelReal *r, ZelReal *g, ZelReal *b, ZelReal *a);
/// Hue in turns (0 to 1); saturation and lightness are limited to 0..1 except for a grey (saturation below
/// 0.00001), whose lightness is taken as given.
ZelColor ZelColor_makeWithHSLA(ZelReal hue, ZelReal saturation, ZelReal lightness, ZelReal alpha);
/// Hue in turns.
void ZelColor_getHSLA(ZelColor color, ZelReal *hue, ZelReal *saturation, ZelReal *lightness, ZelReal *alpha);
ZelReal ZelColor_getLightness(ZelColor color);
/// "#rrggbb" or "#rrggbbaa" (lower case) of the channels limited to 0..1, as a new heap text holding no reference.
ZelText ZelColor_getHex(ZelColor color, bool includeAlpha);

/// Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "r, g, b, a" text, an array [r, g, b(, a)] or an object
/// {"r", "g", "b", "a"}. NULL or unreadable JSON gives opaque black; channels not supplied keep opaque black's.
ZelColor ZelColor_makeFromJson(struct json_object *js);
/// A new object {"r", "g", "b", "a"}; NaN and infinities as the strings "nan", "inf", "-inf".
struct json_object *ZelColor_getJson(const ZelColor value);
/// An HTML table with a swatch and the channels as normalised, 8-bit and hexadecimal values; malloc'd, the caller
/// frees it.
char *ZelColor_getSummary(const ZelColor value);
/// An HTML swatch followed by the four channels, for other types' summaries; malloc'd, the caller frees it.
char *ZelColor_getShortSummary(const ZelColor value);
ZelColor ZelColor_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelColor_getString(const ZelColor value);
void ZelColor_retain(ZelColor value);
void ZelColor_release(ZelColor value);
/// Every channel equal under ZelReal_areEqual.
bool ZelColor_areEqual(const ZelColor value1, const ZelColor value2);
/// Every channel's difference (single precision) at most `tolerance`.
bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, const float tolerance);
/// Lexicographic over r, g, b, a.
bool ZelColor_isLessThan(const ZelColor a, const ZelColor b);

/// The alpha-weighted mean of r, g, b and the plain mean of alpha; an empty or NULL list, or a total alpha below
/// 0.00001, gives transparent black (0, 0, 0, 0).
ZelColor ZelColor_average(ZelList_ZelColor colors);
/// True when every colour has alpha >= 1; false for an empty or NULL list.
bool ZelColor_areAllOpaque(ZelList_ZelColor colors);
bool ZelColor_isOpaque(ZelColor color);
/// One figure for the premultiplied colour, by `rule`.
ZelReal ZelColor_brightness(ZelColor color, ZelThresholdType rule);
/// (r a, g a, b a, a).
ZelColor ZelColor_premultiply(ZelColor color);
/// Both colours premultiplied, blended as a (1 - t) + b t per channel (alpha too), then r, g, b divided by
/// ZelReal_makeNonzero of the blended alpha.
ZelColor ZelColor_lerp(ZelColor a, ZelColor b, float t);

#ifdef __cplusplus
}
#endif
