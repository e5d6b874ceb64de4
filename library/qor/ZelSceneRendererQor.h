// The scene renderer's fisheye camera: its projection matrix, and the circular vignette drawn over the picture of
// every fisheye render. The per-vertex fisheye mapping is done by the shaders' projection include, which reads the
// "useFisheyeProjection" uniform and the projection matrix.
//
// Threads: called by the scene renderer only, inside ZelGlContext_perform with the renderer's lock held (the
// projection without GL work).
// Ownership: the vignette shader and quad belong to the renderer's record, which releases them.
#pragma once

#include "library/ZelSceneRenderer_internal.h"

extern "C" {

/// Makes the vignette shader and quad and uploads the quad into a vertex array of its own.
void ZelSceneRendererQor_init(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context);
/// Fills the renderer's projection matrix for a fisheye camera (the caller has zeroed it): the field of view maps
/// linearly, depth as an orthographic camera maps it.
void ZelSceneRendererQor_generateFisheyeProjectionMatrix(ZelSceneRendererInternal *sceneRenderer, ZelSceneObject camera,
                                                         float aspectRatio);
/// Draws the vignette over the rendered scene.
void ZelSceneRendererQor_drawVignette(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context);

/// The vignette's inner and outer radii (in units of the viewport width from the centre) for a camera's vignette
/// width and sharpness: radius = width × 0.5 clamped to [0, 2], sharpness clamped to [0, 1], inner = radius ×
/// sharpness, outer = (2 − sharpness) × radius.
void ZelSceneRendererQor_getVignetteRadii(double vignetteWidth, double vignetteSharpness, double *innerRadius,
                                          double *outerRadius);

} // extern "C"
