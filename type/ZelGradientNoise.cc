/*
 * Converts the noise kind to and from JSON, labels and JSON text through a shared enumeration
 * table, and lists the allowed values. The table reads four names, two for each kind, and falls
 * back to Perlin for any name it does not know. The list of allowed values is built only when the
 * list header is present at compile time.
 */
#include "type/ZelGradientNoise.h"

#include "type/ZelValueCommon.h"

#if __has_include("type/list/ZelList_ZelGradientNoise.h")
#include "type/list/ZelList_ZelGradientNoise.h"
// Defined only when the list header exists; without it ZelGradientNoise_getAllowedValues returns
// NULL.
#define ZEL_HAVE_GRADIENT_NOISE_LIST 1
#endif

const char *ZelGradientNoise__moduleDetails =
    "{ \"title\" : \"Gradient Noise\", \"description\" : \"A method for generating gradient noise.\", "
    "\"keywords\" : [ \"perlin\", \"simplex\" ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelList_ZelGradientNoise\" ] }";

namespace {
// The names of the noise algorithms are read too, as aliases; only the shapes of the grids are written.
const ZelEnumEntry entries[] = {
    {ZelGradientNoise_Perlin, "rectangular", "Rectangular (Perlin)"},
    {ZelGradientNoise_Simplex, "triangular", "Triangular (Simplex)"},
    {ZelGradientNoise_Perlin, "perlin", nullptr},
    {ZelGradientNoise_Simplex, "simplex", nullptr},
};
// The fallback is Perlin with an empty name and label, so unknown names read as 0 and values other
// than 0 and 1 write the empty string.
const ZelEnumTable table = ZEL_ENUM_TABLE(entries, ZelGradientNoise_Perlin, "", "");
} // namespace

extern "C" ZelGradientNoise ZelGradientNoise_makeFromJson(struct json_object *js) { return table.makeFromJson(js); }

extern "C" struct json_object *ZelGradientNoise_getJson(const ZelGradientNoise value) { return table.getJson(value); }

extern "C" char *ZelGradientNoise_getSummary(const ZelGradientNoise value) { return table.getSummary(value); }

extern "C" ZelGradientNoise ZelGradientNoise_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelGradientNoise_makeFromJson);
}

extern "C" char *ZelGradientNoise_getString(const ZelGradientNoise value) {
    return ZelValue_takeJsonString(ZelGradientNoise_getJson(value));
}

extern "C" ZelList_ZelGradientNoise ZelGradientNoise_getAllowedValues(void) {
#ifdef ZEL_HAVE_GRADIENT_NOISE_LIST
    ZelList_ZelGradientNoise list = ZelListCreate_ZelGradientNoise();
    ZelListAppendValue_ZelGradientNoise(list, ZelGradientNoise_Perlin);
    ZelListAppendValue_ZelGradientNoise(list, ZelGradientNoise_Simplex);
    return list;
#else
    return nullptr;
#endif
}

// Plain integers, so there is nothing to retain or release.
extern "C" void ZelGradientNoise_retain(ZelGradientNoise) {}
extern "C" void ZelGradientNoise_release(ZelGradientNoise) {}
