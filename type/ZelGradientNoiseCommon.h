// Gradient noise of one to four input dimensions with one to four outputs, of two kinds: improved Perlin noise
// ("perlin", rectangular) and simplex noise ("simplex", triangular). The functions are pure and deterministic: the
// same input gives the same output on every run and machine. Scalar results lie about -1..1 and are 0 at integer
// inputs for the Perlin kind (and for one-dimensional simplex noise).
//
// Naming: ZelGradientNoise_<kind>_<input type>_<output type>. Point outputs are single precision; real outputs are
// double precision. A point output is made of several scalar noises of the same input type:
//   from a real x:   2D (n(x), n(x + 1)); 3D (n(x - 1), n(x), n(x + 1)); 4D adds n(x + 2)
//   from a point p:  2D (n(p), n(-p));    3D (n(p - 1), n(p), n(p + 1)); 4D adds n(p + 2)
// Threads: any thread; the functions allocate nothing and share only a read-only table.
// Non-finite and huge inputs give meaningless but defined results (their grid cells wrap or fall back to cell 0).
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelPoint4d.h"
#include "type/ZelReal.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelGradientNoiseCommon__moduleDetails;

ZelReal ZelGradientNoise_perlin_ZelReal_ZelReal(ZelReal x);
ZelPoint2d ZelGradientNoise_perlin_ZelReal_ZelPoint2d(ZelReal x);
ZelPoint3d ZelGradientNoise_perlin_ZelReal_ZelPoint3d(ZelReal x);
ZelPoint4d ZelGradientNoise_perlin_ZelReal_ZelPoint4d(ZelReal x);
ZelReal ZelGradientNoise_perlin_ZelPoint2d_ZelReal(ZelPoint2d point);
ZelPoint2d ZelGradientNoise_perlin_ZelPoint2d_ZelPoint2d(ZelPoint2d point);
ZelPoint3d ZelGradientNoise_perlin_ZelPoint2d_ZelPoint3d(ZelPoint2d point);
ZelPoint4d ZelGradientNoise_perlin_ZelPoint2d_ZelPoint4d(ZelPoint2d point);
ZelReal ZelGradientNoise_perlin_ZelPoint3d_ZelReal(ZelPoint3d point);
ZelPoint2d ZelGradientNoise_perlin_ZelPoint3d_ZelPoint2d(ZelPoint3d point);
ZelPoint3d ZelGradientNoise_perlin_ZelPoint3d_ZelPoint3d(ZelPoint3d point);
ZelPoint4d ZelGradientNoise_perlin_ZelPoint3d_ZelPoint4d(ZelPoint3d point);
ZelReal ZelGradientNoise_perlin_ZelPoint4d_ZelReal(ZelPoint4d point);
ZelPoint2d ZelGradientNoise_perlin_ZelPoint4d_ZelPoint2d(ZelPoint4d point);
ZelPoint3d ZelGradientNoise_perlin_ZelPoint4d_ZelPoint3d(ZelPoint4d point);
ZelPoint4d ZelGradientNoise_perlin_ZelPoint4d_ZelPoint4d(ZelPoint4d point);

ZelReal ZelGradientNoise_simplex_ZelReal_ZelReal(ZelReal x);
ZelPoint2d ZelGradientNoise_simplex_ZelReal_ZelPoint2d(ZelReal x);
ZelPoint3d ZelGradientNoise_simplex_ZelReal_ZelPoint3d(ZelReal x);
ZelPoint4d ZelGradientNoise_simplex_ZelReal_ZelPoint4d(ZelReal x);
ZelReal ZelGradientNoise_simplex_ZelPoint2d_ZelReal(ZelPoint2d point);
ZelPoint2d ZelGradientNoise_simplex_ZelPoint2d_ZelPoint2d(ZelPoint2d point);
ZelPoint3d ZelGradientNoise_simplex_ZelPoint2d_ZelPoint3d(ZelPoint2d point);
ZelPoint4d ZelGradientNoise_simplex_ZelPoint2d_ZelPoint4d(ZelPoint2d point);
ZelReal ZelGradientNoise_simplex_ZelPoint3d_ZelReal(ZelPoint3d point);
ZelPoint2d ZelGradientNoise_simplex_ZelPoint3d_ZelPoint2d(ZelPoint3d point);
ZelPoint3d ZelGradientNoise_simplex_ZelPoint3d_ZelPoint3d(ZelPoint3d point);
ZelPoint4d ZelGradientNoise_simplex_ZelPoint3d_ZelPoint4d(ZelPoint3d point);
ZelReal ZelGradientNoise_simplex_ZelPoint4d_ZelReal(ZelPoint4d point);
ZelPoint2d ZelGradientNoise_simplex_ZelPoint4d_ZelPoint2d(ZelPoint4d point);
ZelPoint3d ZelGradientNoise_simplex_ZelPoint4d_ZelPoint3d(ZelPoint4d point);
ZelPoint4d ZelGradientNoise_simplex_ZelPoint4d_ZelPoint4d(ZelPoint4d point);

#ifdef __cplusplus
}
#endif
