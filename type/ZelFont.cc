/*
 * Builds, reads, writes, summarizes, compares and reference-counts font records. JSON reading and
 * writing use the same seven keys, one per field. Reading takes each key on its own and keeps a
 * fallback for any key that is missing, while writing always emits all seven. The string forms
 * wrap that JSON through the shared ZelValue helpers. Only fontName lives on the heap, so it alone
 * is retained and released.
 */
#include "type/ZelFont.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"

#include <cstdlib>
#include <cstring>

// The module's description as JSON text: title, description, keywords, version and the modules it
// depends on.
const char *ZelFont__moduleDetails =
    "{ \"title\" : \"Font\", \"description\" : \"A font description: family, style, point size, underline"
    ".\", \"keywords\" : [ \"text\", \"style\", \"bold\", \"italic\", \"sans\", \"serif\", \"monospace\","
    " \"kerning\", \"spacing\", \"double-space\", \"alignment\", \"left\", \"center\", \"right\" ], \"ver"
    "sion\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", \"ZelColor\", \"ZelHorizontalAlignment\", \""
    "ZelInteger\", \"ZelReal\", \"ZelText\" ] }";

extern "C" ZelFont ZelFont_make(ZelText fontName, ZelReal pointSize, ZelBoolean underline, ZelColor color,
                                ZelHorizontalAlignment alignment, ZelReal characterSpacing, ZelReal lineSpacing) {
    // The aggregate's order must match the record's field order, which is also the order of the
    // parameters.
    return ZelFont{fontName, pointSize, underline, color, alignment, characterSpacing, lineSpacing};
}

extern "C" ZelFont ZelFont_makeDefault(void) {
    return ZelFont_make(nullptr, 18, false, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1);
}

extern "C" ZelFont ZelFont_makeFromJson(struct json_object *js) {
    // These fallbacks differ from ZelFont_makeDefault: an empty object reads as 0 points and
    // left-aligned rather than 18 points and centred, so JSON that omits the keys does not give
    // the default font.
    ZelFont font{nullptr, 0, false, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1};
    if (!js || !json_object_is_type(js, json_type_object))
        return font;
    json_object *o;
    if (json_object_object_get_ex(js, "fontName", &o))
        font.fontName = ZelText_makeFromJson(o);
    if (json_object_object_get_ex(js, "pointSize", &o))
        font.pointSize = ZelReal_makeFromJson(o);
    if (json_object_object_get_ex(js, "underline", &o))
        font.underline = ZelBoolean_makeFromJson(o);
    if (json_object_object_get_ex(js, "color", &o))
        font.color = ZelColor_makeFromJson(o);
    if (json_object_object_get_ex(js, "alignment", &o))
        font.alignment = ZelHorizontalAlignment_makeFromJson(o);
    if (json_object_object_get_ex(js, "characterSpacing", &o))
        font.characterSpacing = ZelReal_makeFromJson(o);
    if (json_object_object_get_ex(js, "lineSpacing", &o))
        font.lineSpacing = ZelReal_makeFromJson(o);
    return font;
}

extern "C" struct json_object *ZelFont_getJson(const ZelFont value) {
    json_object *js = json_object_new_object();
    json_object_object_add(js, "fontName", ZelText_getJson(value.fontName));
    json_object_object_add(js, "pointSize", ZelReal_getJson(value.pointSize));
    json_object_object_add(js, "underline", ZelBoolean_getJson(value.underline));
    json_object_object_add(js, "color", ZelColor_getJson(value.color));
    json_object_object_add(js, "alignment", ZelHorizontalAlignment_getJson(value.alignment));
    json_object_object_add(js, "characterSpacing", ZelReal_getJson(value.characterSpacing));
    json_object_object_add(js, "lineSpacing", ZelReal_getJson(value.lineSpacing));
    return js;
}

extern "C" char *ZelFont_getSummary(const ZelFont value) {
    // Both helper texts print as empty when NULL and are freed after formatting, and a NULL name
    // prints "No font". An underlined font adds an "underlined" item between the colour item and
    // the alignment item.
    char *color = ZelColor_getShortSummary(value.color);
    char *alignment = ZelHorizontalAlignment_getSummary(value.alignment);
    char *summary = ZelText_format("%s %gpt<ul><li>color %s</li>%s<li>%s-aligned</li><li>character spacing: "
                                   "%g</li><li>line spacing: %g</li></ul>",
                                   value.fontName ? value.fontName : "No font", value.pointSize, color ? color : "",
                                   value.underline ? "<li>underlined</li>" : "", alignment ? alignment : "",
                                   value.characterSpacing, value.lineSpacing);
    free(color);
    free(alignment);
    return summary;
}

extern "C" ZelFont ZelFont_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelFont_makeFromJson);
}

extern "C" char *ZelFont_getString(const ZelFont value) { return ZelValue_takeJsonString(ZelFont_getJson(value)); }

extern "C" bool ZelFont_areEqual(const ZelFont a, const ZelFont b) {
    // Reals compare through ZelReal_areEqual, while the boolean and the alignment compare with ==.
    // The chain stops at the first field that differs.
    return ZelText_areEqual(a.fontName, b.fontName) && ZelReal_areEqual(a.pointSize, b.pointSize) &&
           a.underline == b.underline && ZelColor_areEqual(a.color, b.color) && a.alignment == b.alignment &&
           ZelReal_areEqual(a.characterSpacing, b.characterSpacing) && ZelReal_areEqual(a.lineSpacing, b.lineSpacing);
}

extern "C" bool ZelFont_isLessThan(const ZelFont a, const ZelFont b) {
    // Lexicographic: the first field where one is less than the other decides.
#define ZEL_FONT_FIELD(lessThan, field)                                                                               \
    if (lessThan(a.field, b.field))                                                                                   \
        return true;                                                                                                  \
    if (lessThan(b.field, a.field))                                                                                   \
        return false;
    // Each field is tried both ways, and the next field decides only when neither is less. If
    // every field is equal the result is false, so a font is never less than itself.
    ZEL_FONT_FIELD(ZelText_isLessThan, fontName)
    ZEL_FONT_FIELD(ZelReal_isLessThan, pointSize)
    ZEL_FONT_FIELD(ZelBoolean_isLessThan, underline)
    ZEL_FONT_FIELD(ZelColor_isLessThan, color)
    ZEL_FONT_FIELD(ZelHorizontalAlignment_isLessThan, alignment)
    ZEL_FONT_FIELD(ZelReal_isLessThan, characterSpacing)
    ZEL_FONT_FIELD(ZelReal_isLessThan, lineSpacing)
#undef ZEL_FONT_FIELD
    return false;
}

// Only the name is counted; every other field is a plain value copied with the record.
extern "C" void ZelFont_retain(ZelFont value) { ZelRetain(value.fontName); }
extern "C" void ZelFont_release(ZelFont value) { ZelRelease(value.fontName); }
