// ZelImageColorDepth: the enumeration's table, its operation set and the internal-format table.
#include "type/ZelImageColorDepth.h"

#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelImageColorDepth.h"

extern "C" {
const char *ZelImageColorDepth__moduleDetails =
    "{ \"title\" : \"Image Color Depth\""
    ", \"description\" : \"The number of bits used to represent each color channel of an image.\""
    ", \"keywords\" : [ \"bits\", \"precision\", \"bpc\", \"float\", \"8bpc\", \"16bpc\", \"32bpc\" ], \"version\" : "
    "\"1.0.0\""
    ", \"dependencies\" : [ \"ZelList_ZelImageColorDepth\" ] }";
}

namespace {

// One row of the depth table: the JSON text of a depth and its bits per channel. Each row sits at
// the index equal to its enumeration value, so the table order must match the enumeration.
struct DepthEntry {
    const char *json;
    int bits;
};

constexpr DepthEntry depths[] = {
    {"8bpc", 8},
    {"16bpc", 16},
    {"32bpc", 32},
};

// Finds a depth's row by using the value as an index. A negative or too-large value gives nullptr,
// which the callers turn into the empty string or 0 bits.
const DepthEntry *entryFor(ZelImageColorDepth value) {
    return value >= 0 && value < static_cast<ZelImageColorDepth>(sizeof depths / sizeof depths[0]) ? &depths[value]
                                                                                                   : nullptr;
}

} // namespace

// Non-string JSON and unknown texts fall back to 8 bits instead of failing. For example, "64bpc"
// or a JSON number both read as ZelImageColorDepth_8.
ZelImageColorDepth ZelImageColorDepth_makeFromJson(json_object *json) {
    if (!json || !json_object_is_type(json, json_type_string))
        return ZelImageColorDepth_8;
    const char *text = json_object_get_string(json);
    if (strcmp(text, "16bpc") == 0)
        return ZelImageColorDepth_16;
    if (strcmp(text, "32bpc") == 0)
        return ZelImageColorDepth_32;
    return ZelImageColorDepth_8;
}

json_object *ZelImageColorDepth_getJson(ZelImageColorDepth value) {
    const DepthEntry *entry = entryFor(value);
    return json_object_new_string(entry ? entry->json : "");
}

char *ZelImageColorDepth_getSummary(ZelImageColorDepth value) {
    const DepthEntry *entry = entryFor(value);
    return ZelValue_format("%d bits per channel", entry ? entry->bits : 0);
}

ZelImageColorDepth ZelImageColorDepth_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelImageColorDepth_makeFromJson);
}

char *ZelImageColorDepth_getString(ZelImageColorDepth value) {
    return ZelValue_takeJsonString(ZelImageColorDepth_getJson(value));
}

ZelList_ZelImageColorDepth ZelImageColorDepth_getAllowedValues(void) {
    ZelList_ZelImageColorDepth list = ZelListCreate_ZelImageColorDepth();
    ZelListAppendValue_ZelImageColorDepth(list, ZelImageColorDepth_8);
    ZelListAppendValue_ZelImageColorDepth(list, ZelImageColorDepth_16);
    ZelListAppendValue_ZelImageColorDepth(list, ZelImageColorDepth_32);
    return list;
}

// A depth is a plain integer, so retain and release have nothing to count.
void ZelImageColorDepth_retain(ZelImageColorDepth) {}

void ZelImageColorDepth_release(ZelImageColorDepth) {}

GLint ZelImageColorDepth_getGlInternalFormat(GLenum baseFormat, ZelImageColorDepth depth) {
    // Columns: 8, 16 and 32 bits per channel.
    static const struct {
        GLenum baseFormat;
        GLint internalFormats[3];
    } table[] = {
        {GL_RGB, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_BGR, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_YCBCR_422_APPLE, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_RGBA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
        {GL_BGRA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
        {GL_LUMINANCE, {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB}},
        {GL_LUMINANCE_ALPHA, {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB}},
    };
    // Any depth other than 16 or 32 takes column 0, including out-of-range values. For example,
    // depth 7 with GL_BGRA gives GL_RGBA.
    int column = depth == ZelImageColorDepth_16 ? 1 : depth == ZelImageColorDepth_32 ? 2 : 0;
    // The first row whose base format matches wins. BGR and BGRA share the RGB and RGBA internal
    // formats because a GL internal format does not record component order.
    for (const auto &row : table)
        if (row.baseFormat == baseFormat)
            return row.internalFormats[column];
    // The constant's name is made only for the log and is freed straight after. The function then
    // falls back to GL_RGB.
    char *name = ZelGl_stringForConstant(baseFormat);
    ZEL_LOG("Error: Unknown baseFormat %x (%s)", baseFormat, name);
    free(name);
    return GL_RGB;
}
