// Node classes zel.noise.gradient.ZelReal.<T>: Perlin or simplex noise at a position, mapped linearly from the
// noise's natural range (-1 to 1 per component) onto scaledStart..scaledEnd. Stateless.
#pragma once

#include "type/ZelGradientNoise.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_noise_gradient_ZelReal_ZelReal__moduleDetails;
extern const char *zel_noise_gradient_ZelReal_ZelPoint2d__moduleDetails;

void zel_noise_gradient_ZelReal_ZelReal__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                   ZelReal scaledStart, ZelReal scaledEnd, ZelReal *value);
void zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                      ZelPoint2d scaledStart, ZelPoint2d scaledEnd, ZelPoint2d *value);

#ifdef __cplusplus
}
#endif
