// ZelImageBlur: blurs images on the GPU. The gaussian, linear and box shapes run as two one-dimensional passes; the
// disc shape in one pass; a directional blur is one pass along an angle; a radial blur zooms away from a centre or
// rotates round it. The kernel is computed on the CPU and handed to the shader as a one-row image of weights.
// A mask, when given, scales the blur per pixel by the lightness of its colour there (black no blur, white the full
// radius). Radii are in points: the image's scale factor turns them into pixels.
//
// Threads: any thread, but one object serves one user at a time (the uniforms live in the object's shaders from
// setting to drawing). All GL work runs inside ZelGlContext_perform (through the image renderer).
// Ownership: ZelImageBlur_make returns the object registered with the heap and unretained (ZelRetain/ZelRelease;
// ZelImageBlur_free is its destructor). Results are new unretained images, except that a radius under 0.0001
// returns the input image itself; inputs stay the caller's. Results keep the input's colour depth and wrap mode.
// The object's shaders keep a reference to the last images they drew from until their next use or the object's end;
// like every holder, the caller keeps its own reference to an input across a call.
#pragma once

#include "type/ZelBoolean.h"
#include "type/ZelImage.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"

#include <stdint.h>

/// The opaque blur object.
typedef void *ZelImageBlur;

/// The shape of the kernel.
typedef int32_t ZelImageBlur_Shape;
enum {
    ZelImageBlur_Shape_Gaussian = 0,
    ZelImageBlur_Shape_Linear = 1,
    ZelImageBlur_Shape_Box = 2,
    ZelImageBlur_Shape_Disc = 3,
};

/// How a radial blur spreads: zooming along lines through the centre, or rotating along circles round it.
typedef int32_t ZelImageBlur_Dispersion;
enum {
    ZelImageBlur_Dispersion_Linear = 0,
    ZelImageBlur_Dispersion_Radial = 1,
};

/// Which way a radial blur samples from each pixel.
typedef int32_t ZelImageBlur_Direction;
enum {
    ZelImageBlur_Direction_Forward = 0,
    ZelImageBlur_Direction_Backward = 1,
    ZelImageBlur_Direction_Bidirectional = 2,
};

/// The largest kernel, in weights.
#define ZelImageBlur_MaximumWeightCount 16384

#ifdef __cplusplus
extern "C" {
#endif

/// The module's metadata text.
extern const char *ZelImageBlur__moduleDetails;

/// A new blur object holding its two shaders, unretained.
ZelImageBlur ZelImageBlur_make(void);
/// The heap's destructor: releases both shaders and frees the record.
void ZelImageBlur_free(void *blur);

/// The kernel of `shape` for a radius of `radius` pixels as an n × 1 image of 32-bit floats (GL_LUMINANCE32F_ARB),
/// weight i being the kernel's value i pixels from the centre, n at most ZelImageBlur_MaximumWeightCount; not
/// normalised. Unretained; NULL when the kernel is empty (a radius that gives no weights).
ZelImage ZelImageBlur_calculateWeights(ZelImageBlur_Shape shape, ZelReal radius);

/// Blurs `image` by `radius` points with the kernel `shape`. `mask` may be NULL. With `expandBounds` the output
/// grows by the kernel's reach on every side (the added border is transparent outside the image) and keeps alpha.
/// `quality` in [0, 1] (the disc shape uses at least 0.01): below 1 fewer, wider-spaced taps, below 0.75 with a
/// per-pixel jitter. NULL for a NULL image or blur object, an image that is not a 2D texture (logged), or a failed
/// render.
ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelImageBlur_Shape shape, ZelReal radius,
                           ZelBoolean expandBounds, ZelReal quality);
/// Blurs along `angle` degrees in one pass with the weights of `shape` (always the separable kernel's shader):
/// both ways when `symmetric`, else forwards only.
ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelImageBlur_Shape shape,
                                        ZelReal radius, ZelReal quality, ZelReal angle, ZelBoolean symmetric,
                                        ZelBoolean expandBounds);
/// Zooms (`dispersion` linear) or rotates (`dispersion` radial) the image about `center`, a point in scene
/// coordinates over the image, in one pass, sampling as `direction` says.
ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelImageBlur_Shape shape,
                                   ZelPoint2d center, ZelReal radius, ZelReal quality,
                                   ZelImageBlur_Dispersion dispersion, ZelImageBlur_Direction direction,
                                   ZelBoolean expandBounds);

/// A gaussian blur of `radius` points with no mask, no bound expansion and full quality, through a blur object of
/// its own.
ZelImage ZelImage_blur(ZelImage image, ZelReal radius);

#ifdef __cplusplus
}
#endif
