// The scene renderer: draws a scene-object tree through one of its cameras (perspective, stereo, orthographic or
// fisheye) into a new image or into a pooled surface, with depth and multisampling.
//
// Use: make one renderer per output with that output's backing scale factor; hand it the root object whenever the
// tree changes; tell it the viewport size in pixels (before the first render and on every resize); render; release
// it when done. The tree is uploaded to the GPU at the first render after it was handed over and reused by later
// renders of the same tree.
//
// Threads: any thread. Each renderer has one lock (a semaphore of count 1), taken by setting the tree, the camera
// name and the viewport, by destruction, and by the drawing part of every render. Lock order: the GL context
// (ZelGlContext_perform) is always taken before the renderer's lock — by renders and by destruction alike — and the
// setters that take the lock without the context do no GL work.
// Ownership: ZelSceneRenderer_make returns a renderer registered with the heap, not yet retained (release it with
// ZelRelease). The renderer retains the trees and names handed to it. Images and surfaces returned are new and
// unretained; a surface goes back with ZelIoSurfacePool_disuse.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "type/ZelBoolean.h"
#include "type/ZelImage.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelMultisample.h"
#include "type/ZelSceneObject.h"
#include "type/ZelText.h"

#include <stdbool.h>

/// An opaque handle on the renderer's record.
typedef void *ZelSceneRenderer;

extern "C" {

extern const char *ZelSceneRenderer__moduleDetails;

/// A new renderer, not yet retained. Its camera is the default camera until a tree with a camera is rendered.
ZelSceneRenderer ZelSceneRenderer_make(float backingScaleFactor);

/// Hands a tree over (retained; NULL is a tree that draws nothing). Nothing is uploaded until the next render.
/// Takes the renderer's lock. A NULL renderer is ignored.
void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer sceneRenderer, ZelSceneObject rootSceneObject);

/// The tree currently uploaded (borrowed) and, in *isValid (may be NULL), whether there is one. Takes no lock.
ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer sceneRenderer, bool *isValid);

/// The camera to render through: the first camera whose name contains `cameraName` (NULL: any camera), falling back
/// to the tree's first camera, then to the default camera. `useLeftCamera` chooses the eye of a stereo camera.
/// Takes the renderer's lock.
void ZelSceneRenderer_setCameraName(ZelSceneRenderer sceneRenderer, ZelText cameraName, ZelBoolean useLeftCamera);

/// Sets the viewport size in pixels, chooses the camera and recomputes the projection. Takes the renderer's lock.
void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer sceneRenderer, unsigned int width,
                                                 unsigned int height);

/// Renders into a new 2D image of the viewport size (*image NULL when the render fails: too little memory, a size
/// the GPU cannot hold, no texture). With `depthImage` not NULL it also receives the depth buffer as an image
/// (GL_DEPTH_COMPONENT); `invertDepthImage` makes it read 1 at the near plane and 0 at the far plane.
void ZelSceneRenderer_renderToImage(ZelSceneRenderer sceneRenderer, ZelImage *image, ZelImageColorDepth imageColorDepth,
                                    ZelMultisample multisample, ZelImage *depthImage, bool invertDepthImage);

/// Renders into a pooled surface of the viewport size, marking the hand-over when done; NULL on failure.
ZelIoSurface ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer sceneRenderer, ZelImageColorDepth imageColorDepth,
                                                ZelMultisample multisample, bool includeDepthBuffer);

} // extern "C"
