// The scene renderer's record and the steps of a render, shared by the renderer, its fisheye and vignette part
// (library/qor/ZelSceneRendererQor) and the tests. Nothing else may touch these.
//
// Every function here that takes a context runs inside ZelGlContext_perform with the renderer's lock held, except
// where a line says otherwise.
#pragma once

#include "library/ZelSceneRenderer.h"
#include "platform/dispatch/ZelDispatch.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <stdint.h>

#include <list>
#include <map>
#include <utility>

/// What a tree object became on the GPU.
typedef struct {
    GLuint vertexArray;       ///< GL vertex array name (shared through meshShaderItems when cached)
    bool isText;              ///< a text object with a non-empty text
    ZelShader overrideShader; ///< retained; drawn with instead of the object's own shader; NULL otherwise
} ZelSceneRendererInternal_object;

/// One entry of the render lists and of the traversal's work list.
typedef struct {
    ZelSceneObject sceneObject;                           ///< borrowed (the renderer's root owns the tree)
    ZelSceneRendererInternal_object *sceneObjectInternal; ///< owned by the entry
    float modelviewMatrix[16];                            ///< the object's world matrix, column-major
} ZelSceneRenderer_TreeRenderState;

/// What the renderer believes the context's state to be. Every change of these states goes through it.
typedef struct {
    bool depthMask;
    bool depthTest;
    bool cullFace;
    GLenum cullFaceMode;
    GLenum blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha;
    GLenum blendEquationRGB, blendEquationAlpha;
    bool sampleAlphaToCoverage;
    bool sampleAlphaToOne;
} ZelSceneRendererGlState;

typedef std::list<ZelSceneRenderer_TreeRenderState> ZelSceneRenderer_RenderList;

struct ZelSceneRendererInternal {
    ZelDispatchSemaphore semaphore; ///< guards the scene, the camera and the viewport
    unsigned int viewportWidth, viewportHeight;
    float backingScaleFactor;

    ZelSceneObject pendingRoot; ///< retained
    bool pendingRootValid;
    bool sceneChanged;
    ZelSceneObject root; ///< retained
    bool rootValid;

    ZelShader textShader; ///< retained; made for the first text object

    ZelSceneRenderer_RenderList opaqueObjects;
    ZelSceneRenderer_RenderList transparentObjects;
    bool useDepthBuffer;
    std::map<std::pair<ZelMesh, ZelShader>, GLuint> meshShaderItems;

    ZelShader vignetteShader;    ///< retained
    ZelSceneObject vignetteQuad; ///< retained
    ZelSceneRendererInternal_object vignetteQuadObject;

    float projectionMatrix[16];
    float cameraMatrixInverse[16];
    ZelText cameraName;    ///< retained; NULL for none
    ZelSceneObject camera; ///< retained
    ZelBoolean useLeftCamera;

    ZelColor ambientColor;
    float ambientBrightness;
    ZelList_ZelSceneObject pointLights; ///< retained
    ZelList_ZelSceneObject spotLights;  ///< retained

    int32_t rendererID;
    ZelSceneRendererGlState glState;

    GLuint renderBuffer, renderDepthBuffer;
    GLuint outputFramebuffer, outputFramebuffer2;
};
typedef struct ZelSceneRendererInternal ZelSceneRendererInternal;

extern "C" {

// --- The renderer (render pass, camera, projection, life) -----------------------------------------------------------

/// One render pass into *colorTexture (0: a pooled GL_TEXTURE_2D texture is taken and returned there), with a depth
/// texture taken from the pool when `depthTexture` is not NULL. Runs inside ZelGlContext_perform; takes the lock for
/// the drawing. False when the render cannot be made (logged where the cause is the caller's or the GPU's); textures
/// that the pass took are then given back and both outputs are 0.
bool ZelSceneRenderer_renderInternal(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context,
                                     GLuint *colorTexture, GLenum textureTarget, GLint internalFormat,
                                     ZelMultisample multisample, GLuint *depthTexture, bool invertDepth);
/// Chooses the camera; lock held.
void ZelSceneRenderer_findCameraOrDefault(ZelSceneRendererInternal *sceneRenderer);
/// Recomputes projectionMatrix and cameraMatrixInverse from the camera and the viewport; lock held.
void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRendererInternal *sceneRenderer);
/// The heap's deallocator. Enters the GL context first, then takes the lock (the order of a render pass).
void ZelSceneRenderer_destroy(void *sceneRenderer);

/// Bytes that a render needs: pixels × bytesPerPixel (+ pixels × depthBytesPerPixel), then with samples ≠ 0
/// factor × bytes × samples + bytes. Computed in 64 bits, so that no large viewport wraps to a small estimate.
uint64_t ZelSceneRenderer_getRequiredBytes(unsigned int width, unsigned int height, unsigned int bytesPerPixel,
                                           unsigned int depthBytesPerPixel, int samples, double factor);

/// The once-per-process depth attachment choice (computed on the first render; false until then).
bool ZelSceneRenderer_getForce2DDepth(void);

/// The context's renderer identity: the platform's stand-in for the current renderer id of a CGL context (the
/// software renderer's id for Mesa's software rasterisers, else a value derived from the renderer's name).
int32_t ZelSceneRenderer_getCurrentRendererId(CGLContextObj context);

// --- Drawing ---------------------------------------------------------------------------------------------------------

/// Uploads the pending tree if it changed, draws both lists, restores the GL state, draws the vignette for a fisheye
/// camera, flushes.
void ZelSceneRenderer_draw(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context);
/// Builds the render lists from `root`.
void ZelSceneRenderer_uploadSceneObjects(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context,
                                         ZelPoint3d cameraPosition);
/// Prepares one object for drawing; false when it cannot be drawn (no shader or no mesh).
bool ZelSceneRenderer_uploadSceneObject(ZelSceneRendererInternal *sceneRenderer, ZelSceneObject sceneObject,
                                        ZelSceneRendererInternal_object *sceneObjectInternal, CGLContextObj context,
                                        bool cache);
/// Draws each entry in list order.
void ZelSceneRenderer_drawSceneObjects(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context,
                                       ZelSceneRenderer_RenderList &renderList);
/// Draws one object; `modelviewMatrix` is the caller's copy and may be changed (text anchoring).
void ZelSceneRenderer_drawSceneObject(ZelSceneObject sceneObject, ZelSceneRendererInternal_object *sceneObjectInternal,
                                      float projectionMatrix[16], float modelviewMatrix[16],
                                      ZelSceneRendererInternal *sceneRenderer, CGLContextObj context);
/// Releases each entry's override shader, frees its internal object and empties both lists. No GL work.
void ZelSceneRenderer_cleanupRenderLists(ZelSceneRendererInternal *sceneRenderer);
/// Deletes every shared vertex array and empties the map.
void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context);
/// Writes `index` in decimal and then `suffix` at `uniformName` (a buffer with room for both and the NUL).
void ZelSceneRenderer_addUniformSuffix(char *uniformName, int index, const char *suffix);
/// Diagnostic of a mesh's attribute data against its buffers; logs only.
void ZelSceneRenderer_checkDataBounds(CGLContextObj context, ZelMesh mesh, GLint attributeLocation);

// --- The GL state cache (no GL call unless the wanted value differs from the cached one) ---------------------------

/// The state that every draw starts from and leaves behind.
ZelSceneRendererGlState ZelSceneRendererGlState_makeReset(void);
/// Puts the context into the reset state with unconditional GL calls (GL_BLEND enabled too) and sets the cache to
/// it, so that the cache and the context agree whatever other users of the context left behind.
void ZelSceneRendererGlState_apply(ZelSceneRendererGlState *state, CGLContextObj context);
void ZelSceneRendererGlState_setDepthMask(ZelSceneRendererGlState *state, bool value);
void ZelSceneRendererGlState_setEnabled(ZelSceneRendererGlState *state, GLenum capability, bool value);
void ZelSceneRendererGlState_setCullFaceMode(ZelSceneRendererGlState *state, GLenum mode);
void ZelSceneRendererGlState_setBlendFunc(ZelSceneRendererGlState *state, GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                          GLenum dstAlpha);
void ZelSceneRendererGlState_setBlendEquation(ZelSceneRendererGlState *state, GLenum rgb, GLenum alpha);
/// Depth test and blending for a blend mode.
void ZelSceneRendererGlState_setBlendMode(ZelSceneRendererGlState *state, ZelBlendMode blendMode);

} // extern "C"
