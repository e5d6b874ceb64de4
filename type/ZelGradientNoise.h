// ZelGradientNoise: which kind of gradient noise to generate: 0 rectangular (improved Perlin noise on a square
// grid), 1 triangular (simplex noise). A plain 32-bit value; retain and release do nothing. Every function may be
// called from any thread. The noise functions themselves are in type/ZelGradientNoiseCommon.h.
#pragma once

#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelGradientNoise;
enum {
    ZelGradientNoise_Perlin = 0,
    ZelGradientNoise_Simplex = 1,
};

extern const char *ZelGradientNoise__moduleDetails;

/// "rectangular" and "perlin" give 0, "triangular" and "simplex" give 1; anything else gives 0.
ZelGradientNoise ZelGradientNoise_makeFromJson(struct json_object *js);
/// "rectangular" or "triangular"; any other value gives the empty string.
struct json_object *ZelGradientNoise_getJson(const ZelGradientNoise value);
/// "Rectangular (Perlin)" or "Triangular (Simplex)"; any other value gives the empty text. malloc'd, the caller
/// frees it.
char *ZelGradientNoise_getSummary(const ZelGradientNoise value);
ZelGradientNoise ZelGradientNoise_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelGradientNoise_getString(const ZelGradientNoise value);
/// A new, unretained list holding 0 then 1.
ZelList_ZelGradientNoise ZelGradientNoise_getAllowedValues(void);
void ZelGradientNoise_retain(ZelGradientNoise value);
void ZelGradientNoise_release(ZelGradientNoise value);

#ifdef __cplusplus
}
#endif
