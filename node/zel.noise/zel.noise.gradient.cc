/*
 * Gradient noise nodes: each picks simplex or perlin noise for a real position, using the
 * gradientNoise input, and maps the result linearly into scaledStart..scaledEnd. The real event
 * maps one value. The 2D event applies the same formula to x and y separately, each through its
 * own [-1, 1] range. Neither event keeps state between calls, and each writes only its
 * out-pointer.
 */
#include "node/zel.noise/zel.noise.gradient.h"

#include "type/ZelGradientNoiseCommon.h"

// The real specialisation keys its generic types "ZelReal" twice: the value type and the position type share it.
const char *zel_noise_gradient_ZelReal_ZelReal__moduleDetails =
    "{ \"title\" : \"Make Gradient Noise\", \"keywords\" : [ \"perlin\", \"simplex\", \"random\", \"pseudo\", "
    "\"natural\" ], \"version\" : \"2.0.0\", \"dependencies\" : [ \"ZelGradientNoiseCommon\" ], \"genericTypes\" : "
    "{ \"ZelReal\" : { \"compatibleTypes\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\" ] }, "
    "\"ZelReal\" : { \"compatibleTypes\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\" ] } }, "
    "\"node\" : { \"exampleCompositions\" : [ \"MakeGradientNoise.zel\" ] } }";

const char *zel_noise_gradient_ZelReal_ZelPoint2d__moduleDetails =
    "{ \"title\" : \"Make Gradient Noise\", \"keywords\" : [ \"perlin\", \"simplex\", \"random\", \"pseudo\", "
    "\"natural\" ], \"version\" : \"2.0.0\", \"dependencies\" : [ \"ZelGradientNoiseCommon\" ], \"genericTypes\" : "
    "{ \"ZelReal\" : { \"compatibleTypes\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\" ] }, "
    "\"ZelPoint2d\" : { \"compatibleTypes\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\" ] } }, "
    "\"node\" : { \"exampleCompositions\" : [ \"MakeGradientNoise.zel\" ] } }";

extern "C" void zel_noise_gradient_ZelReal_ZelReal__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                              ZelReal scaledStart, ZelReal scaledEnd, ZelReal *value) {
    // Any value other than ZelGradientNoise_Simplex selects perlin noise.
    ZelReal n = gradientNoise == ZelGradientNoise_Simplex ? ZelGradientNoise_simplex_ZelReal_ZelReal(position)
                                   : ZelGradientNoise_perlin_ZelReal_ZelReal(position);
    // The noise is taken to span a..b, so a maps to scaledStart and b to scaledEnd. For n = 0,
    // start 0 and end 10, the result is (0 + 1) × 10 / 2 + 0 = 5. A scaledStart above scaledEnd
    // inverts the output.
    const ZelReal a = -1, b = 1;
    *value = (n - a) * (scaledEnd - scaledStart) / ZelReal_makeNonzero(b - a) + scaledStart;
}

extern "C" void zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                                 ZelPoint2d scaledStart, ZelPoint2d scaledEnd,
                                                                 ZelPoint2d *value) {
    ZelPoint2d n = gradientNoise == ZelGradientNoise_Simplex ? ZelGradientNoise_simplex_ZelReal_ZelPoint2d(position)
                                      : ZelGradientNoise_perlin_ZelReal_ZelPoint2d(position);
    const ZelPoint2d a{-1, -1}, b{1, 1};
    // The width is 2 on each axis, and each axis is rescaled on its own, so x and y can have
    // different output ranges. For example, n = (0.5, -1) with start (0, 0) and end (4, 8) gives
    // (3, 0).
    ZelPoint2d width = ZelPoint2d_makeNonzero(ZelPoint2d{b.x - a.x, b.y - a.y});
    *value = ZelPoint2d{(n.x - a.x) * (scaledEnd.x - scaledStart.x) / width.x + scaledStart.x,
                        (n.y - a.y) * (scaledEnd.y - scaledStart.y) / width.y + scaledStart.y};
}
