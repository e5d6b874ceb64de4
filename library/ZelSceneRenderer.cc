/*
 * Renders a tree of scene objects into pooled GL textures, images or IO surfaces, always through
 * the shared GL context. Setting a root only stores it as pending under the renderer's semaphore.
 * The next render pass, which takes the context and then the semaphore, swaps the pending root in,
 * walks the tree into opaque and transparent render lists, caches one vertex array per mesh and
 * shader pair, and collects the lights. Each pass then puts a known GL state into the context and
 * its cache, rebuilds the projection from the camera, draws both lists and restores that state. A
 * multisampled pass finally resolves into the textures. The ZelSceneRendererGlState setters skip
 * any GL call whose value the cache already holds, so apply must run before them in every pass.
 */
#include "library/ZelSceneRenderer_internal.h"

#include "library/ZelCglPixelFormat.h"
#include "library/ZelImageText.h"
#include "library/ZelPreferences.h"
#include "library/qor/ZelSceneRendererQor.h"
#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelTransform.h"

#if __has_include("library/ZelSceneText.h")
#include "library/ZelSceneText.h"
// Defined only when the scene-text header exists; it enables text anchoring in
// ZelSceneRenderer_drawSceneObject.
#define ZEL_SCENE_RENDERER_HAS_SCENE_TEXT 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// The module's details as a JSON object: its title and the modules it depends on.
const char *ZelSceneRenderer__moduleDetails =
    "{ \"title\" : \"ZelSceneRenderer\", \"dependencies\" : [ \"ZelBoolean\", \"ZelImage\", \"ZelImageColorDepth\", "
    "\"ZelImageText\", \"ZelSceneObject\", \"ZelSceneText\", \"ZelText\", \"ZelList_ZelSceneObject\", "
    "\"ZelGlContext\" ] }";

namespace {

// ---- Process-wide depth attachment choice ---------------------------------------------------------------------

std::once_flag force2DDepthOnce;
// Decided once per process by computeForce2DDepth under force2DDepthOnce and shared by every
// renderer, so the first context that renders fixes the choice.
bool force2DDepth = false;

void computeForce2DDepth(CGLContextObj) {
    bool valid = false;
    int64_t value = ZelPreferences_getAppIntegerValue("force2DDepth", "org.zel.Editor", &valid);
    // A valid preference decides on its own: nonzero forces GL_TEXTURE_2D depth textures, and 0
    // lets depth follow the colour texture's target.
    if (valid)
        force2DDepth = value != 0;
    else {
        // These two GPUs attach depth textures to rectangle targets correctly; every other one gets 2D ones.
        const char *renderer = (const char *)glGetString(GL_RENDERER);
        // A null renderer string, as when no context is current, matches neither name, so 2D depth
        // is forced.
        force2DDepth = !(renderer && (strcmp(renderer, "NVIDIA GeForce GT 650M OpenGL Engine") == 0 ||
                                      strcmp(renderer, "NVIDIA GeForce 9400M OpenGL Engine") == 0));
    }
    if (ZelIsDebugEnabled())
        ZEL_LOG("force2DDepth = %d", force2DDepth);
}

// ---- Helpers --------------------------------------------------------------------------------------------------

ZelSceneRendererInternal *internalOf(ZelSceneRenderer sceneRenderer) {
    // The public handle is the internal object itself, as ZelSceneRenderer_make returns it.
    return static_cast<ZelSceneRendererInternal *>(sceneRenderer);
}

void identityMatrix(float m[16]) {
    // i % 5 == 0 holds for 0, 5, 10 and 15, the diagonal of a 4×4 matrix.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.f : 0.f;
}

bool isTextObject(ZelSceneObject object) {
    // A text object whose text is empty is not treated as text, so it draws with its own shader
    // and mesh like any other object.
    return ZelSceneObject_getType(object) == ZelSceneObjectSubType_Text &&
           !ZelText_isEmpty(ZelSceneObject_getText(object));
}

/// A light colour as the lighting shaders expect it: linear (gamma 2.2) and premultiplied.
void setLinearColorUniform(GLint location, ZelColor color) {
    // For example r = 0.5 with a = 0.5 gives 0.5^2.2 ≈ 0.218, times 0.5 ≈ 0.109; alpha itself is
    // passed unchanged.
    glUniform4f(location, (float)(std::pow((double)color.r, 2.2) * color.a),
                (float)(std::pow((double)color.g, 2.2) * color.a), (float)(std::pow((double)color.b, 2.2) * color.a),
                color.a);
}

// Same 2.2 curve as the colours, without premultiplying: 0.5 becomes about 0.218, and 1 stays 1.
float linearBrightness(float brightness) { return (float)std::pow((double)brightness, 2.2); }

/// The count and the per-light uniforms of one light array (`arrayPrefix` is its name up to the index, e.g.
/// "pointLights["). Point and spot lights share colour, brightness, position, range and sharpness; a spot light also
/// has a direction and a cone. Nothing is set when the shader does not use the array.
void setLightUniforms(ZelGlProgram program, const char *countName, const char *arrayPrefix,
                      ZelList_ZelSceneObject lights, bool isSpot) {
    // When the shader lacks the count uniform, the whole array is skipped, even if its members
    // exist.
    GLint location = ZelGlProgram_getUniformLocation(program, countName);
    if (location == -1)
        return;
    int count = (int)ZelListGetCount_ZelSceneObject(lights);
    glUniform1i(location, count);
    // The prefix is copied once and only the tail after it is rewritten for each member, so
    // "pointLights[" turns into "pointLights[3].sharpness" (24 characters) and so on.
    char uniformName[64];
    const size_t prefixLength = strlen(arrayPrefix);
    strcpy(uniformName, arrayPrefix);
    char *suffixStart = uniformName + prefixLength;
    for (int i = 0; i < count; ++i) {
        // The list is read with indices 1 to count, while the uniform index runs from 0 to count −
        // 1.
        ZelSceneObject light = ZelListGetValue_ZelSceneObject(lights, i + 1);
        ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].color");
        if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1)
            setLinearColorUniform(location, ZelSceneObject_getLightColor(light));
        ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].brightness");
        if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1)
            glUniform1f(location, linearBrightness(ZelSceneObject_getLightBrightness(light)));
        ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].position");
        if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1) {
            ZelPoint3d position = ZelSceneObject_getTranslation(light);
            glUniform3f(location, position.x, position.y, position.z);
        }
        if (isSpot) {
            ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].direction");
            if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1) {
                ZelPoint3d direction = ZelTransform_getDirection(ZelSceneObject_getTransform(light));
                glUniform3f(location, direction.x, direction.y, direction.z);
            }
            ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].cone");
            if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1)
                glUniform1f(location, ZelSceneObject_getLightCone(light));
        }
        ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].range");
        if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1)
            glUniform1f(location, ZelSceneObject_getLightRange(light));
        ZelSceneRenderer_addUniformSuffix(suffixStart, i, "].sharpness");
        if ((location = ZelGlProgram_getUniformLocation(program, uniformName)) != -1)
            glUniform1f(location, ZelSceneObject_getLightSharpness(light));
    }
}

// Drops the override shader reference that uploadSceneObject took. The vertex array is not deleted
// here: uploadSceneObjects always caches, so the array belongs to meshShaderItems and
// ZelSceneRenderer_cleanupMeshShaderItems deletes it.
void freeInternalObject(ZelSceneRendererInternal_object *object) {
    if (!object)
        return;
    if (object->overrideShader)
        ZelShader_release(object->overrideShader);
    delete object;
}

// Elements 12 to 14 are the translation of a column-major 4×4 matrix, so this is the distance from
// the camera to the object's world origin. A translation of (3, 4, 0) seen from the origin gives
// 5.
double distanceTo(ZelPoint3d position, const float matrix[16]) {
    double dx = (double)matrix[12] - position.x, dy = (double)matrix[13] - position.y,
           dz = (double)matrix[14] - position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/// The lock, taken and given back around a scope.
struct SemaphoreHold {
    // Taken for the object's whole lifetime and given back by the destructor, including on early
    // returns. The copy operations are deleted so that the semaphore is signalled exactly once.
    ZelDispatchSemaphore semaphore;
    explicit SemaphoreHold(ZelDispatchSemaphore s) : semaphore(s) {
        ZelDispatchSemaphore_wait(semaphore, ZEL_DISPATCH_FOREVER);
    }
    ~SemaphoreHold() { ZelDispatchSemaphore_signal(semaphore); }
    SemaphoreHold(const SemaphoreHold &) = delete;
    SemaphoreHold &operator=(const SemaphoreHold &) = delete;
};

/// Hands back a texture that a failed pass took from the pool.
void disuseTexture(GLenum target, GLint internalFormat, unsigned int width, unsigned int height, GLuint texture) {
    // A texture of 0 means the pool gave nothing, so nothing is handed back. The sizes are
    // narrowed to 16 bits just as ZelGlTexturePool_use was given them.
    if (texture)
        ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, target, internalFormat, (unsigned short)width,
                                (unsigned short)height, texture);
}

/// The sized format of a depth texture's storage, for a multisampled renderbuffer that is resolved into it: a depth
/// blit needs the same format on both sides, and an unsized GL_DEPTH_COMPONENT may be stored at different precisions
/// for a texture and a renderbuffer.
GLenum depthRenderbufferFormat(GLuint depthTexture) {
    GLint previousTexture = 0, depthBits = 0;
    // The caller's 2D binding is saved and put back, so the query leaves no trace in the context.
    // A texture stored with 24 depth bits yields GL_DEPTH_COMPONENT24; any size other than 16, 24
    // or 32 falls back to the unsized format.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &depthBits);
    glBindTexture(GL_TEXTURE_2D, (GLuint)previousTexture);
    switch (depthBits) {
    case 16:
        return GL_DEPTH_COMPONENT16;
    case 24:
        return GL_DEPTH_COMPONENT24;
    case 32:
        return GL_DEPTH_COMPONENT32;
    default:
        return GL_DEPTH_COMPONENT;
    }
}

} // namespace

extern "C" {

// ---- State cache ------------------------------------------------------------------------------------------------

ZelSceneRendererGlState ZelSceneRendererGlState_makeReset(void) {
    // These values match what ZelSceneRendererGlState_apply puts into the context. Blending is not
    // tracked, because apply always enables it and no setter turns it off.
    ZelSceneRendererGlState state;
    state.depthMask = true;
    state.depthTest = false;
    state.cullFace = true;
    state.cullFaceMode = GL_BACK;
    state.blendSrcRGB = GL_ONE;
    state.blendDstRGB = GL_ONE_MINUS_SRC_ALPHA;
    state.blendSrcAlpha = GL_ONE;
    state.blendDstAlpha = GL_ONE_MINUS_SRC_ALPHA;
    state.blendEquationRGB = GL_FUNC_ADD;
    state.blendEquationAlpha = GL_FUNC_ADD;
    state.sampleAlphaToCoverage = false;
    state.sampleAlphaToOne = false;
    return state;
}

void ZelSceneRendererGlState_apply(ZelSceneRendererGlState *state, CGLContextObj) {
    *state = ZelSceneRendererGlState_makeReset();
    // The context is shared with the image renderer, the windows' helpers and every other renderer, and a fresh
    // context starts with blending off, culling off and (GL_ONE, GL_ZERO) factors; the cache must not believe a
    // state the context does not have, so the reset state is put into the context here.
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBlendFuncSeparate(state->blendSrcRGB, state->blendDstRGB, state->blendSrcAlpha, state->blendDstAlpha);
    glBlendEquationSeparate(state->blendEquationRGB, state->blendEquationAlpha);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_SAMPLE_ALPHA_TO_ONE);
}

void ZelSceneRendererGlState_setDepthMask(ZelSceneRendererGlState *state, bool value) {
    // Each setter compares with the cache first. GL state changed in a pass without going through
    // the cache must also be written into the cache, as renderInternal does for the depth mask;
    // otherwise later setters skip calls that are needed.
    if (state->depthMask == value)
        return;
    glDepthMask(value ? GL_TRUE : GL_FALSE);
    state->depthMask = value;
}

void ZelSceneRendererGlState_setEnabled(ZelSceneRendererGlState *state, GLenum capability, bool value) {
    bool *cached;
    // Only these four capabilities are cached; any other value returns without a GL call.
    switch (capability) {
    case GL_DEPTH_TEST:
        cached = &state->depthTest;
        break;
    case GL_CULL_FACE:
        cached = &state->cullFace;
        break;
    case GL_SAMPLE_ALPHA_TO_COVERAGE:
        cached = &state->sampleAlphaToCoverage;
        break;
    case GL_SAMPLE_ALPHA_TO_ONE:
        cached = &state->sampleAlphaToOne;
        break;
    default:
        return;
    }
    if (*cached == value)
        return;
    if (value)
        glEnable(capability);
    else
        glDisable(capability);
    *cached = value;
}

void ZelSceneRendererGlState_setCullFaceMode(ZelSceneRendererGlState *state, GLenum mode) {
    if (state->cullFaceMode == mode)
        return;
    glCullFace(mode);
    state->cullFaceMode = mode;
}

void ZelSceneRendererGlState_setBlendFunc(ZelSceneRendererGlState *state, GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                          GLenum dstAlpha) {
    // The four factors are compared as one set: a single difference issues the whole call again.
    if (state->blendSrcRGB == srcRGB && state->blendDstRGB == dstRGB && state->blendSrcAlpha == srcAlpha &&
        state->blendDstAlpha == dstAlpha)
        return;
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    state->blendSrcRGB = srcRGB;
    state->blendDstRGB = dstRGB;
    state->blendSrcAlpha = srcAlpha;
    state->blendDstAlpha = dstAlpha;
}

void ZelSceneRendererGlState_setBlendEquation(ZelSceneRendererGlState *state, GLenum rgb, GLenum alpha) {
    if (state->blendEquationRGB == rgb && state->blendEquationAlpha == alpha)
        return;
    glBlendEquationSeparate(rgb, alpha);
    state->blendEquationRGB = rgb;
    state->blendEquationAlpha = alpha;
}

void ZelSceneRendererGlState_setBlendMode(ZelSceneRendererGlState *state, ZelBlendMode blendMode) {
    // Only Normal draws with depth testing; every other mode composites without it. With the
    // factors below, Multiply gives src·dst + dst·(1 − srcA); Darker and Lighter take the
    // per-component min or max, for which GL ignores the factors; Linear Dodge adds; Subtract
    // gives dst − src. Alpha always composites "over", except in Darker, where it is the sum.
    ZelSceneRendererGlState_setEnabled(state, GL_DEPTH_TEST, blendMode == ZelBlendMode_Normal);
    // Source colours are premultiplied by alpha.
    switch (blendMode) {
    case ZelBlendMode_Normal:
        ZelSceneRendererGlState_setBlendFunc(state, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ZelSceneRendererGlState_setBlendEquation(state, GL_FUNC_ADD, GL_FUNC_ADD);
        break;
    case ZelBlendMode_Multiply:
        ZelSceneRendererGlState_setBlendFunc(state, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                             GL_ONE_MINUS_SRC_ALPHA);
        ZelSceneRendererGlState_setBlendEquation(state, GL_FUNC_ADD, GL_FUNC_ADD);
        break;
    case ZelBlendMode_DarkerComponents:
        ZelSceneRendererGlState_setBlendFunc(state, GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        ZelSceneRendererGlState_setBlendEquation(state, GL_MIN, GL_FUNC_ADD);
        break;
    case ZelBlendMode_LighterComponents:
        ZelSceneRendererGlState_setBlendFunc(state, GL_ZERO, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ZelSceneRendererGlState_setBlendEquation(state, GL_MAX, GL_FUNC_ADD);
        break;
    case ZelBlendMode_LinearDodge:
        ZelSceneRendererGlState_setBlendFunc(state, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ZelSceneRendererGlState_setBlendEquation(state, GL_FUNC_ADD, GL_FUNC_ADD);
        break;
    case ZelBlendMode_Subtract:
        ZelSceneRendererGlState_setBlendFunc(state, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ZelSceneRendererGlState_setBlendEquation(state, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        break;
    default:
        // Other modes keep the blend state of the previous object of the pass.
        break;
    }
}

// ---- Memory, renderer identity ----------------------------------------------------------------------------------

uint64_t ZelSceneRenderer_getRequiredBytes(unsigned int width, unsigned int height, unsigned int bytesPerPixel,
                                           unsigned int depthBytesPerPixel, int samples, double factor) {
    // For example 1920×1080 with 4 colour bytes, 4 depth bytes, 4 samples and factor 1: 2,073,600
    // pixels × 8 = 16,588,800 single-sample bytes, plus 4 × that = 82,944,000 bytes (about 79 MB).
    // A samples value of 0 or less counts the single-sample bytes alone, while 1 already counts
    // one extra copy.
    uint64_t pixels = (uint64_t)width * height;
    uint64_t bytes = pixels * bytesPerPixel + pixels * depthBytesPerPixel;
    if (samples <= 0)
        return bytes;
    return (uint64_t)(factor * (double)(bytes * (uint64_t)samples)) + bytes;
}

// Stays false until the first render pass of any renderer has run computeForce2DDepth.
bool ZelSceneRenderer_getForce2DDepth(void) { return force2DDepth; }

int32_t ZelSceneRenderer_getCurrentRendererId(CGLContextObj) {
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    if (!renderer)
        return 0;
    // Mesa's CPU rasterisers stand where the platform's software renderer stood.
    if (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") || strstr(renderer, "swrast"))
        return 0x00020400;
    // A 32-bit FNV-1a hash of the renderer string. Bit 24 is always set, so the result can never
    // equal 0 or the software value above.
    uint32_t hash = 2166136261u;
    for (const char *c = renderer; *c; ++c)
        hash = (hash ^ (unsigned char)*c) * 16777619u;
    return (int32_t)(0x01000000u | (hash & 0x00FE7F00u));
}

// ---- Camera and projection ----------------------------------------------------------------------------------------

void ZelSceneRenderer_findCameraOrDefault(ZelSceneRendererInternal *sceneRenderer) {
    ZelSceneObject camera = NULL;
    // The camera is looked up by name first. If that fails and the name is not empty, the lookup
    // is repeated with an empty name. Without a valid root, or when both lookups fail, a default
    // camera is made.
    if (sceneRenderer->rootValid) {
        bool found = ZelSceneObject_findCamera(sceneRenderer->root, sceneRenderer->cameraName, &camera);
        if (!found && !ZelText_isEmpty(sceneRenderer->cameraName)) {
            ZelText empty = ZelText_make("");
            ZelRetain(empty);
            found = ZelSceneObject_findCamera(sceneRenderer->root, empty, &camera);
            ZelRelease(empty);
        }
        if (!found)
            camera = NULL;
    }
    if (!camera)
        camera = ZelSceneObject_makeDefaultCamera();
    // The new camera is retained before the old one is released, so nothing is freed when both are
    // the same object.
    ZelSceneObject_retain(camera);
    ZelSceneObject_release(sceneRenderer->camera);
    sceneRenderer->camera = camera;
}

void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRendererInternal *sceneRenderer) {
    ZelSceneObject camera = sceneRenderer->camera;
    float nearDistance = ZelSceneObject_getCameraDistanceMin(camera);
    float farDistance = ZelSceneObject_getCameraDistanceMax(camera);
    // t is tan(fov / 2). x is scaled by 1/t and y by aspect/t, so the field of view spans the
    // width. For example, a 90° field of view in 1920×1080 gives m[0] = 1 and m[5] ≈ 1.778.
    float aspect = (float)sceneRenderer->viewportWidth / (float)sceneRenderer->viewportHeight;
    float t = tanf(ZelSceneObject_getCameraFieldOfView(camera) * 3.1415927f / 180.f * 0.5f);
    float *m = sceneRenderer->projectionMatrix;

    ZelSceneObjectSubType type = ZelSceneObject_getType(camera);
    switch (type) {
    case ZelSceneObjectSubType_PerspectiveCamera:
        memset(m, 0, sizeof(float) * 16);
        m[0] = 1.f / t;
        m[5] = aspect / t;
        // Column-major: m[11] = −1 puts −z into w, and m[10] and m[14] map the near distance to −1
        // and the far distance to +1. With near 0.1 and far 100, m[10] ≈ −1.002 and m[14] ≈
        // −0.2002.
        m[10] = (nearDistance + farDistance) / (nearDistance - farDistance);
        m[11] = -1.f;
        m[14] = nearDistance * (farDistance * 2.f) / (nearDistance - farDistance);
        break;
    case ZelSceneObjectSubType_StereoCamera: {
        float intraocular = ZelSceneObject_getCameraIntraocularDistance(camera);
        // The eye shift at the near plane is half the intraocular distance, scaled by near over
        // confocal distance, and it changes sign for the right eye. m[8] skews x by depth (an
        // asymmetric frustum) and m[12] moves x by half the intraocular distance toward the chosen
        // eye.
        float shift = nearDistance * (intraocular * 0.5f) / ZelSceneObject_getCameraConfocalDistance(camera);
        if (!sceneRenderer->useLeftCamera)
            shift = -shift;
        memset(m, 0, sizeof(float) * 16);
        m[0] = 1.f / t;
        m[5] = aspect / t;
        m[8] = 2.f * shift / (aspect * nearDistance * t);
        m[10] = (nearDistance + farDistance) / (nearDistance - farDistance);
        m[11] = -1.f;
        m[12] = sceneRenderer->useLeftCamera ? intraocular * 0.5f : -intraocular * 0.5f;
        m[14] = nearDistance * (farDistance * 2.f) / (nearDistance - farDistance);
        break;
    }
    case ZelSceneObjectSubType_OrthographicCamera: {
        // The camera width spans x from −halfWidth to +halfWidth; the visible height is that width
        // divided by the aspect.
        float halfWidth = ZelSceneObject_getCameraWidth(camera) * 0.5f;
        memset(m, 0, sizeof(float) * 16);
        m[0] = 1.f / halfWidth;
        m[5] = aspect / halfWidth;
        m[10] = -2.f / (farDistance - nearDistance);
        m[14] = -(nearDistance + farDistance) / (farDistance - nearDistance);
        m[15] = 1.f;
        break;
    }
    case ZelSceneObjectSubType_FisheyeCamera:
        memset(m, 0, sizeof(float) * 16);
        ZelSceneRendererQor_generateFisheyeProjectionMatrix(sceneRenderer, camera, aspect);
        break;
    default:
        // For an unknown camera type the previous projection stays in place; the inverse camera
        // matrix below is still rebuilt.
        ZEL_LOG("Unknown type %d", (int)type);
        break;
    }

    float cameraMatrix[16];
    ZelTransform_getMatrix(ZelSceneObject_getTransform(camera), cameraMatrix);
    ZelTransform_invertMatrix4x4(cameraMatrix, sceneRenderer->cameraMatrixInverse);
}

// ---- Life ---------------------------------------------------------------------------------------------------------

ZelSceneRenderer ZelSceneRenderer_make(float backingScaleFactor) {
    ZelSceneRendererInternal *sceneRenderer = new ZelSceneRendererInternal();
    // The object is handed to ZelRegister together with ZelSceneRenderer_destroy, the function
    // that tears it down.
    ZelRegister(sceneRenderer, ZelSceneRenderer_destroy);

    sceneRenderer->semaphore = ZelDispatchSemaphore_create(1);
    // Every field is set before any GL work, so a teardown that runs without a context finds zero
    // GL names and balanced references.
    sceneRenderer->viewportWidth = 0;
    sceneRenderer->viewportHeight = 0;
    sceneRenderer->backingScaleFactor = backingScaleFactor;
    sceneRenderer->pendingRoot = NULL;
    sceneRenderer->pendingRootValid = false;
    sceneRenderer->sceneChanged = false;
    sceneRenderer->root = NULL;
    sceneRenderer->rootValid = false;
    sceneRenderer->textShader = NULL;
    sceneRenderer->useDepthBuffer = false;
    sceneRenderer->vignetteShader = NULL;
    sceneRenderer->vignetteQuad = NULL;
    sceneRenderer->vignetteQuadObject = ZelSceneRendererInternal_object{0, false, NULL};
    identityMatrix(sceneRenderer->projectionMatrix);
    identityMatrix(sceneRenderer->cameraMatrixInverse);
    sceneRenderer->cameraName = NULL;
    // Retained so that the release in findCameraOrDefault or destroy balances it.
    sceneRenderer->camera = ZelSceneObject_makeDefaultCamera();
    ZelSceneObject_retain(sceneRenderer->camera);
    sceneRenderer->useLeftCamera = false;
    sceneRenderer->ambientColor = ZelColor_makeWithRGBA(0, 0, 0, 0);
    sceneRenderer->ambientBrightness = 0;
    sceneRenderer->pointLights = NULL;
    sceneRenderer->spotLights = NULL;
    sceneRenderer->rendererID = 0;
    sceneRenderer->glState = ZelSceneRendererGlState_makeReset();
    sceneRenderer->renderBuffer = sceneRenderer->renderDepthBuffer = 0;
    sceneRenderer->outputFramebuffer = sceneRenderer->outputFramebuffer2 = 0;

    // The GL names and the renderer id are made only inside the context; if the block does not
    // run, they stay 0.
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        sceneRenderer->vignetteShader = NULL;
        sceneRenderer->vignetteQuad = NULL;
        ZelSceneRendererQor_init(sceneRenderer, cgl_ctx);
        glGenRenderbuffers(1, &sceneRenderer->renderBuffer);
        glGenRenderbuffers(1, &sceneRenderer->renderDepthBuffer);
        glGenFramebuffers(1, &sceneRenderer->outputFramebuffer);
        glGenFramebuffers(1, &sceneRenderer->outputFramebuffer2);
        sceneRenderer->rendererID = ZelSceneRenderer_getCurrentRendererId(cgl_ctx);
    });

    return sceneRenderer;
}

void ZelSceneRenderer_destroy(void *renderer) {
    ZelSceneRendererInternal *sceneRenderer = static_cast<ZelSceneRendererInternal *>(renderer);

    // The GL context first, then the renderer's lock: the order a render pass takes them in. Taking the lock first
    // would deadlock against a pass of this renderer that holds the context and waits for the lock.
    auto teardown = [sceneRenderer](CGLContextObj cgl_ctx) {
        // Held until the end of teardown. The semaphore is released after teardown returns, both
        // when the context runs it and when it runs without one.
        SemaphoreHold hold(sceneRenderer->semaphore);
        if (sceneRenderer->pendingRootValid) {
            ZelSceneObject_release(sceneRenderer->pendingRoot);
            sceneRenderer->pendingRoot = NULL;
            sceneRenderer->pendingRootValid = false;
        }
        if (sceneRenderer->rootValid) {
            ZelSceneRenderer_cleanupRenderLists(sceneRenderer);
            // The cached vertex arrays are GL objects, so they are deleted only while a context is
            // current.
            if (cgl_ctx)
                ZelSceneRenderer_cleanupMeshShaderItems(sceneRenderer, cgl_ctx);
            ZelSceneObject_release(sceneRenderer->root);
            ZelList_ZelSceneObject_release(sceneRenderer->pointLights);
            ZelList_ZelSceneObject_release(sceneRenderer->spotLights);
            sceneRenderer->root = NULL;
            sceneRenderer->pointLights = sceneRenderer->spotLights = NULL;
            sceneRenderer->rootValid = false;
        }
        if (sceneRenderer->textShader)
            ZelShader_release(sceneRenderer->textShader);
        if (sceneRenderer->cameraName)
            ZelRelease(sceneRenderer->cameraName);
        ZelSceneObject_release(sceneRenderer->camera);
        ZelShader_release(sceneRenderer->vignetteShader);
        ZelSceneObject_release(sceneRenderer->vignetteQuad);
        sceneRenderer->textShader = NULL;
        sceneRenderer->cameraName = NULL;
        sceneRenderer->camera = NULL;
        sceneRenderer->vignetteShader = NULL;
        sceneRenderer->vignetteQuad = NULL;
        if (cgl_ctx) {
            if (sceneRenderer->vignetteQuadObject.vertexArray)
                glDeleteVertexArraysAPPLE(1, &sceneRenderer->vignetteQuadObject.vertexArray);
            glDeleteRenderbuffers(1, &sceneRenderer->renderBuffer);
            glDeleteRenderbuffers(1, &sceneRenderer->renderDepthBuffer);
            glDeleteFramebuffers(1, &sceneRenderer->outputFramebuffer);
            glDeleteFramebuffers(1, &sceneRenderer->outputFramebuffer2);
        }
        // Cleared on both paths, so no stale vertex array name is left behind.
        sceneRenderer->vignetteQuadObject.vertexArray = 0;
    };

    bool ran = false;
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        teardown(cgl_ctx);
        ran = true;
    });
    if (!ran)
        // Without a context there are no GL objects to delete (none could have been made), but the references
        // still have to go.
        teardown(NULL);

    ZelDispatchSemaphore_release(sceneRenderer->semaphore);
    delete sceneRenderer;
}

// ---- Scene, camera, viewport ------------------------------------------------------------------------------------

void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer renderer, ZelSceneObject rootSceneObject) {
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer)
        return;
    SemaphoreHold hold(sceneRenderer->semaphore);
    // Only the pending slot changes, and nothing is drawn here. The next pass swaps the root in,
    // because sceneChanged is set. The new root is retained before the old pending one is
    // released, so passing the same root twice keeps it alive.
    ZelSceneObject_retain(rootSceneObject);
    if (sceneRenderer->pendingRootValid)
        ZelSceneObject_release(sceneRenderer->pendingRoot);
    sceneRenderer->pendingRoot = rootSceneObject;
    sceneRenderer->pendingRootValid = true;
    sceneRenderer->sceneChanged = true;
}

ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer renderer, bool *isValid) {
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer) {
        if (isValid)
            *isValid = false;
        return NULL;
    }
    // Returns the root of the last pass, not a pending one, read without the lock and without
    // taking a reference.
    if (isValid)
        *isValid = sceneRenderer->rootValid;
    return sceneRenderer->root;
}

void ZelSceneRenderer_setCameraName(ZelSceneRenderer renderer, ZelText cameraName, ZelBoolean useLeftCamera) {
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer)
        return;
    SemaphoreHold hold(sceneRenderer->semaphore);
    // Retained before the old name is released. The name and the eye choice take effect at the
    // next camera lookup, which happens on a viewport change or a scene swap.
    if (cameraName)
        ZelRetain(cameraName);
    if (sceneRenderer->cameraName)
        ZelRelease(sceneRenderer->cameraName);
    sceneRenderer->cameraName = cameraName;
    sceneRenderer->useLeftCamera = useLeftCamera;
}

void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer renderer, unsigned int width, unsigned int height) {
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer)
        return;
    SemaphoreHold hold(sceneRenderer->semaphore);
    // The camera is looked up again before the matrix is built from it, so the projection follows
    // the current root and camera name.
    sceneRenderer->viewportWidth = width;
    sceneRenderer->viewportHeight = height;
    ZelSceneRenderer_findCameraOrDefault(sceneRenderer);
    ZelSceneRenderer_regenerateProjectionMatrixInternal(sceneRenderer);
}

// ---- The render pass ----------------------------------------------------------------------------------------------

bool ZelSceneRenderer_renderInternal(ZelSceneRendererInternal *sceneRenderer, CGLContextObj cgl_ctx,
                                     GLuint *colorTexture, GLenum textureTarget, GLint internalFormat,
                                     ZelMultisample multisample, GLuint *depthTexture, bool invertDepth) {
    // The first pass on any renderer decides the depth target for the whole process.
    std::call_once(force2DDepthOnce, computeForce2DDepth, cgl_ctx);

    // Read once: a resize on another thread must not size the target and the checks differently.
    unsigned int width = sceneRenderer->viewportWidth;
    unsigned int height = sceneRenderer->viewportHeight;
    bool wantsDepth = depthTexture != NULL;
    // Both outputs are cleared first, so every failing return leaves 0 in the depth output and,
    // unless the caller supplied one, in the colour output. A caller-supplied colour texture is
    // never taken from the pool, so it is never handed back to it.
    GLuint givenColorTexture = *colorTexture;
    if (depthTexture)
        *depthTexture = 0;
    if (!givenColorTexture)
        *colorTexture = 0;

    unsigned int bytesPerPixel = ZelGlTexture_getBytesPerPixel(internalFormat, GL_BGRA);
    unsigned int depthBytesPerPixel =
        wantsDepth ? ZelGlTexture_getBytesPerPixel(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT) : 0;
    // A request for 8 samples where the context supports 4 gives 4; a negative value gives 0.
    int samples = std::min((int)multisample, ZelGlContext_getMaximumSupportedMultisampling(cgl_ctx));
    if (samples < 0)
        samples = 0;
    const char *rendererName = (const char *)glGetString(GL_RENDERER);
    // One named renderer counts 2.5 extra copies per sample instead of 1 in
    // ZelSceneRenderer_getRequiredBytes.
    double factor = (rendererName && strcmp(rendererName, "Intel HD Graphics 3000") == 0) ? 2.5 : 1.0;
    uint64_t required =
        ZelSceneRenderer_getRequiredBytes(width, height, bytesPerPixel, depthBytesPerPixel, samples, factor);
    uint64_t available = ZelGlTexture_getMaximumTextureBytes(cgl_ctx);
    // An available size of 0 skips the check. The log reports both sizes in MB (shifted right by
    // 20).
    if (available != 0 && required > available) {
        ZEL_LOG("Not enough graphics memory for a %dx%d (%d bytes/pixel * %d sample) render%s.  Requires %lu MB, "
                "have %lu MB.",
                (int)width, (int)height, (int)bytesPerPixel, samples ? samples : 1,
                wantsDepth ? " with depth buffer" : "", (unsigned long)(required >> 20),
                (unsigned long)(available >> 20));
        return false;
    }

    // Textures travel to the pool as 16-bit sizes: a larger viewport must be refused before it is narrowed.
    if (!ZelGlTexturePool_isSizeSupported(width, height))
        return false;

    if (!givenColorTexture)
        *colorTexture = ZelGlTexturePool_use(cgl_ctx, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat,
                                             (unsigned short)width, (unsigned short)height, GL_BGRA, NULL);
    // A depth texture is requested only once a colour texture exists.
    if (wantsDepth && *colorTexture)
        *depthTexture = ZelGlTexturePool_use(cgl_ctx, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_DEPTH_COMPONENT,
                                             (unsigned short)width, (unsigned short)height, GL_DEPTH_COMPONENT, NULL);
    if (!*colorTexture || (wantsDepth && !*depthTexture)) {
        // Hand back what this pass took, so that a failed render leaks no pooled texture.
        if (!givenColorTexture) {
            disuseTexture(GL_TEXTURE_2D, internalFormat, width, height, *colorTexture);
            *colorTexture = 0;
        }
        if (depthTexture) {
            disuseTexture(GL_TEXTURE_2D, GL_DEPTH_COMPONENT, width, height, *depthTexture);
            *depthTexture = 0;
        }
        return false;
    }

    // uploadSceneObjects reads this only when a scene is swapped in, so the opaque and transparent
    // split made then stays for later passes, whatever depth they ask for.
    sceneRenderer->useDepthBuffer = wantsDepth;
    // Depth uses GL_TEXTURE_2D when forced, and otherwise the colour's target, such as the
    // rectangle target of the IO surface path.
    GLenum depthTarget = force2DDepth ? GL_TEXTURE_2D : textureTarget;

    GLint previousFramebuffer = 0;
    // The caller's framebuffer is saved here and bound again at the end of the pass.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneRenderer->outputFramebuffer);
    // With more than one sample, the pass draws into multisampled renderbuffers on
    // outputFramebuffer and is resolved into the textures through outputFramebuffer2. With 0 or 1
    // samples it draws straight into the textures. With no depth, the depth attachment is cleared
    // so that an earlier pass cannot leave one behind.
    if (samples > 1) {
        glBindRenderbuffer(GL_RENDERBUFFER, sceneRenderer->renderBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneRenderer->renderBuffer);
        if (wantsDepth) {
            glBindRenderbuffer(GL_RENDERBUFFER, sceneRenderer->renderDepthBuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthRenderbufferFormat(*depthTexture), width,
                                             height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      sceneRenderer->renderDepthBuffer);
        } else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureTarget, *colorTexture, 0);
        // A depth renderbuffer left attached by an earlier multisampled pass would make the target incomplete.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (wantsDepth)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthTarget, *depthTexture, 0);
    }

    {
        // Held through clearing, drawing and resolving, the steps that read and change the root,
        // the render lists and the cached state.
        SemaphoreHold hold(sceneRenderer->semaphore);

        // Reversed depth: the buffer is cleared to 0, the near distance is stored as 1 and the
        // greater value passes, so the depth texture holds 1 nearest and 0 farthest.
        if (invertDepth) {
            glClearDepth(0);
            glDepthRange(1, 0);
            glDepthFunc(GL_GREATER);
        } else {
            glClearDepth(1);
            glDepthRange(0, 1);
            glDepthFunc(GL_LESS);
        }

        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        // Clearing honours the depth mask; the reset state has it on.
        glDepthMask(GL_TRUE);
        // Set directly, so the cache is updated by hand to match.
        sceneRenderer->glState.depthMask = true;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        ZelSceneRenderer_draw(sceneRenderer, cgl_ctx);

        if (samples > 1) {
            // The textures are attached to the draw framebuffer only for the resolve and detached
            // right after, so no pooled texture stays attached to the renderer's framebuffers.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneRenderer->outputFramebuffer2);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureTarget, *colorTexture, 0);
            if (wantsDepth)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthTarget, *depthTexture, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneRenderer->outputFramebuffer);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            // Colour and depth in two blits: a depth resolve that the driver refuses must not cost the colour.
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (wantsDepth)
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureTarget, 0, 0);
            if (wantsDepth)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthTarget, 0, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureTarget, 0, 0);
            if (wantsDepth)
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthTarget, 0, 0);
        }

        // Leave the depth convention as other users of the context expect it.
        if (invertDepth) {
            glClearDepth(1);
            glDepthRange(0, 1);
            glDepthFunc(GL_LESS);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previousFramebuffer);
        // Flushed so that the drawing reaches the GPU before the texture is handed on.
        glFlushRenderAPPLE();
        if (ZelIsDebugEnabled())
            VGL();
    }
    return true;
}

void ZelSceneRenderer_renderToImage(ZelSceneRenderer renderer, ZelImage *image, ZelImageColorDepth imageColorDepth,
                                    ZelMultisample multisample, ZelImage *depthImage, bool invertDepthImage) {
    // Both outputs are cleared first; without an image pointer nothing is rendered.
    if (image)
        *image = NULL;
    if (depthImage)
        *depthImage = NULL;
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer || !image)
        return;

    GLint internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth);
    GLuint colorTexture = 0, depthTexture = 0;
    unsigned int width = sceneRenderer->viewportWidth, height = sceneRenderer->viewportHeight;
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        // The size is read again inside the context, so the images get the size that was current
        // when the pass ran.
        width = sceneRenderer->viewportWidth;
        height = sceneRenderer->viewportHeight;
        if (!ZelSceneRenderer_renderInternal(sceneRenderer, cgl_ctx, &colorTexture, GL_TEXTURE_2D, internalFormat,
                                             multisample, depthImage ? &depthTexture : NULL, invertDepthImage)) {
            // On failure both textures are 0, and the images below are still made from them.
            colorTexture = 0;
            depthTexture = 0;
        }
    });

    *image = ZelImage_make(colorTexture, internalFormat, width, height);
    if (depthImage)
        *depthImage = ZelImage_make(depthTexture, GL_DEPTH_COMPONENT, width, height);
}

ZelIoSurface ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer renderer, ZelImageColorDepth imageColorDepth,
                                                ZelMultisample multisample, bool includeDepthBuffer) {
    ZelSceneRendererInternal *sceneRenderer = internalOf(renderer);
    if (!sceneRenderer)
        return NULL;

    GLint internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth);
    ZelIoSurface surface = NULL;
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        unsigned int width = sceneRenderer->viewportWidth, height = sceneRenderer->viewportHeight;
        // The size check happens before narrowing to 16 bits, as in renderInternal.
        if (!ZelGlTexturePool_isSizeSupported(width, height))
            return;
        GLuint texture = 0;
        // The surface comes from the pool with its texture, which is drawn as a rectangle texture.
        surface = ZelIoSurfacePool_use(cgl_ctx, (unsigned short)width, (unsigned short)height, &texture);
        if (!surface)
            return;
        GLuint depthTexture = 0;
        if (!texture ||
            !ZelSceneRenderer_renderInternal(sceneRenderer, cgl_ctx, &texture, GL_TEXTURE_RECTANGLE, internalFormat,
                                             multisample, includeDepthBuffer ? &depthTexture : NULL, false)) {
            // A failed pass gives the surface back to the pool, and the caller gets NULL.
            ZelIoSurfacePool_disuse(surface, false);
            surface = NULL;
            return;
        }
        if (depthTexture) {
            // Wrapping the depth texture in an image and letting the image go hands the texture back to the pool.
            ZelImage depthImage = ZelImage_make(depthTexture, GL_DEPTH_COMPONENT, width, height);
            ZelImage_retain(depthImage);
            ZelImage_release(depthImage);
        }
        // Whoever draws the surface waits for this render to finish on the GPU.
        ZelSurface_handOver(ZelIoSurfacePool_getIOSurfaceRef(surface));
    });
    return surface;
}

// ---- Drawing --------------------------------------------------------------------------------------------------------

void ZelSceneRenderer_cleanupRenderLists(ZelSceneRendererInternal *sceneRenderer) {
    // Frees each entry's internal object and empties both lists; the root and the lights are left
    // to the caller.
    for (ZelSceneRenderer_RenderList *list : {&sceneRenderer->opaqueObjects, &sceneRenderer->transparentObjects}) {
        for (ZelSceneRenderer_TreeRenderState &entry : *list)
            freeInternalObject(entry.sceneObjectInternal);
        list->clear();
    }
}

void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRendererInternal *sceneRenderer, CGLContextObj) {
    // Deletes every cached vertex array, so it must run with the context current.
    for (auto &item : sceneRenderer->meshShaderItems)
        glDeleteVertexArraysAPPLE(1, &item.second);
    sceneRenderer->meshShaderItems.clear();
}

void ZelSceneRenderer_draw(ZelSceneRendererInternal *sceneRenderer, CGLContextObj cgl_ctx) {
    // Until a root has been set, a pass draws nothing and does not even apply the GL state.
    if (!sceneRenderer->pendingRootValid && !sceneRenderer->rootValid)
        return;

    if (sceneRenderer->sceneChanged) {
        // The old lists, the cached vertex arrays, the root and the lights go before the swap.
        // Cached arrays would otherwise outlive the meshes and shaders they were keyed on.
        if (sceneRenderer->rootValid) {
            ZelSceneRenderer_cleanupRenderLists(sceneRenderer);
            ZelSceneRenderer_cleanupMeshShaderItems(sceneRenderer, cgl_ctx);
            ZelSceneObject_release(sceneRenderer->root);
            ZelList_ZelSceneObject_release(sceneRenderer->pointLights);
            ZelList_ZelSceneObject_release(sceneRenderer->spotLights);
            sceneRenderer->pointLights = sceneRenderer->spotLights = NULL;
        }
        sceneRenderer->root = sceneRenderer->pendingRoot;
        // The renderer holds its own reference, separate from the one the pending slot keeps.
        ZelSceneObject_retain(sceneRenderer->root);
        sceneRenderer->rootValid = true;

        // The camera is found before upload, because sorting by distance uses its position.
        ZelSceneRenderer_findCameraOrDefault(sceneRenderer);
        ZelPoint3d cameraPosition = ZelSceneObject_getTranslation(sceneRenderer->camera);
        ZelSceneRenderer_uploadSceneObjects(sceneRenderer, cgl_ctx, cameraPosition);

        ZelSceneObject_findLights(sceneRenderer->root, &sceneRenderer->ambientColor, &sceneRenderer->ambientBrightness,
                                  &sceneRenderer->pointLights, &sceneRenderer->spotLights);
        // Retained here and released at the next swap or in destroy.
        ZelList_ZelSceneObject_retain(sceneRenderer->pointLights);
        ZelList_ZelSceneObject_retain(sceneRenderer->spotLights);
        sceneRenderer->sceneChanged = false;
    }

    ZelSceneRendererGlState_apply(&sceneRenderer->glState, cgl_ctx);

    // The projection is rebuilt on every pass, so camera changes and viewport changes apply
    // without a scene swap.
    ZelSceneRenderer_regenerateProjectionMatrixInternal(sceneRenderer);

    // Opaque objects first, then transparent ones, so transparent objects blend over the opaque
    // depth and colour.
    ZelSceneRenderer_drawSceneObjects(sceneRenderer, cgl_ctx, sceneRenderer->opaqueObjects);
    if (!sceneRenderer->transparentObjects.empty())
        ZelSceneRenderer_drawSceneObjects(sceneRenderer, cgl_ctx, sceneRenderer->transparentObjects);

    ZelSceneRendererGlState *state = &sceneRenderer->glState;
    // Every cached value is returned to the reset state, so context and cache end the pass as the
    // next apply leaves them.
    ZelSceneRendererGlState_setDepthMask(state, true);
    ZelSceneRendererGlState_setEnabled(state, GL_DEPTH_TEST, false);
    ZelSceneRendererGlState_setEnabled(state, GL_CULL_FACE, true);
    ZelSceneRendererGlState_setCullFaceMode(state, GL_BACK);
    ZelSceneRendererGlState_setBlendFunc(state, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ZelSceneRendererGlState_setBlendEquation(state, GL_FUNC_ADD, GL_FUNC_ADD);
    ZelSceneRendererGlState_setEnabled(state, GL_SAMPLE_ALPHA_TO_COVERAGE, false);
    ZelSceneRendererGlState_setEnabled(state, GL_SAMPLE_ALPHA_TO_ONE, false);

    // The vignette is drawn last, over everything, and only for a fisheye camera.
    if (ZelSceneObject_getType(sceneRenderer->camera) == ZelSceneObjectSubType_FisheyeCamera)
        ZelSceneRendererQor_drawVignette(sceneRenderer, cgl_ctx);

    glFlushRenderAPPLE();

    if (ZelIsDebugEnabled()) {
        int32_t rendererId = ZelSceneRenderer_getCurrentRendererId(cgl_ctx);
        // Logged once per change: the new id is stored after it is logged.
        if (rendererId != sceneRenderer->rendererID) {
            char *rendererText = ZelCglRenderer_getText(rendererId);
            ZEL_LOG("OpenGL context %p's renderer changed to %s", cgl_ctx, rendererText);
            free(rendererText);
            sceneRenderer->rendererID = rendererId;
        }
    }
}

void ZelSceneRenderer_uploadSceneObjects(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context,
                                         ZelPoint3d cameraPosition) {
    // The list works as a stack. Each entry carries its parent's world matrix until it is
    // processed, then its own. For example, a child translated by (1, 0, 0) whose child is
    // translated by (0, 2, 0) puts the grandchild's origin at (1, 2, 0).
    std::list<ZelSceneRenderer_TreeRenderState> work;
    {
        ZelSceneRenderer_TreeRenderState first;
        first.sceneObject = sceneRenderer->root;
        // Every visited object gets a new internal object. A drawable one keeps it in a render
        // list until cleanupRenderLists; any other is freed below.
        first.sceneObjectInternal = new ZelSceneRendererInternal_object{0, false, NULL};
        identityMatrix(first.modelviewMatrix);
        work.push_back(first);
    }

    while (!work.empty()) {
        ZelSceneRenderer_TreeRenderState entry = work.front();
        work.pop_front();

        // world = parent × local: the object's own transform applies first.
        float local[16], world[16];
        ZelTransform_getMatrix(ZelSceneObject_getTransform(entry.sceneObject), local);
        ZelTransform_multiplyMatrices4x4(local, entry.modelviewMatrix, world);
        memcpy(entry.modelviewMatrix, world, sizeof(world));

        bool drawable = ZelSceneRenderer_uploadSceneObject(sceneRenderer, entry.sceneObject, entry.sceneObjectInternal,
                                                           context, true);
        if (drawable) {
            ZelShader ownShader = ZelSceneObject_getShader(entry.sceneObject);
            // Without a depth buffer, every drawable object goes to the opaque list in traversal
            // order.
            if (!sceneRenderer->useDepthBuffer || ZelShader_isOpaque(ownShader))
                sceneRenderer->opaqueObjects.push_back(entry);
            else
                sceneRenderer->transparentObjects.push_back(entry);
        }

        // Children in list order, before the object's later siblings: depth-first, pre-order.
        ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(entry.sceneObject);
        uint64_t childCount = ZelListGetCount_ZelSceneObject(children);
        ZelSceneObject *childData = ZelListGetData_ZelSceneObject(children);
        // Children [A, B, C] are pushed as C, then B, then A, so A comes out first. Null children
        // are skipped.
        for (uint64_t i = childCount; i > 0; --i) {
            ZelSceneObject child = childData[i - 1];
            if (!child)
                continue;
            ZelSceneRenderer_TreeRenderState childEntry;
            childEntry.sceneObject = child;
            childEntry.sceneObjectInternal = new ZelSceneRendererInternal_object{0, false, NULL};
            memcpy(childEntry.modelviewMatrix, world, sizeof(world));
            work.push_front(childEntry);
        }

        if (!drawable)
            freeInternalObject(entry.sceneObjectInternal);
    }

    // Opaque objects are sorted nearest first and transparent objects farthest first, by world
    // origin.
    if (sceneRenderer->useDepthBuffer) {
        // std::list::sort is a stable merge sort: equal distances keep the traversal order.
        sceneRenderer->opaqueObjects.sort(
            [&](const ZelSceneRenderer_TreeRenderState &a, const ZelSceneRenderer_TreeRenderState &b) {
                return distanceTo(cameraPosition, a.modelviewMatrix) < distanceTo(cameraPosition, b.modelviewMatrix);
            });
        sceneRenderer->transparentObjects.sort(
            [&](const ZelSceneRenderer_TreeRenderState &a, const ZelSceneRenderer_TreeRenderState &b) {
                return distanceTo(cameraPosition, a.modelviewMatrix) > distanceTo(cameraPosition, b.modelviewMatrix);
            });
    }
}

bool ZelSceneRenderer_uploadSceneObject(ZelSceneRendererInternal *sceneRenderer, ZelSceneObject sceneObject,
                                        ZelSceneRendererInternal_object *sceneObjectInternal, CGLContextObj cgl_ctx,
                                        bool cache) {
    // Reset first, so an object that returns false carries nothing into freeInternalObject.
    sceneObjectInternal->isText = false;
    sceneObjectInternal->overrideShader = NULL;
    sceneObjectInternal->vertexArray = 0;

    if (isTextObject(sceneObject)) {
        sceneObjectInternal->isText = true;
        // Every text object shares one unlit image shader, made on first use. Each object holds
        // its own reference, which freeInternalObject drops.
        if (!sceneRenderer->textShader) {
            sceneRenderer->textShader = ZelShader_makeUnlitImageShader(NULL, 1);
            ZelShader_retain(sceneRenderer->textShader);
        }
        sceneObjectInternal->overrideShader = sceneRenderer->textShader;
        ZelShader_retain(sceneObjectInternal->overrideShader);
    }

    ZelShader shader = sceneObjectInternal->overrideShader ? sceneObjectInternal->overrideShader
                                                           : ZelSceneObject_getShader(sceneObject);
    if (!shader)
        return false;
    ZelMesh mesh = ZelSceneObject_getMesh(sceneObject);
    if (!mesh)
        return false;

    if (cache) {
        // Objects that share both mesh and shader share one vertex array.
        auto found = sceneRenderer->meshShaderItems.find(std::make_pair(mesh, shader));
        if (found != sceneRenderer->meshShaderItems.end()) {
            sceneObjectInternal->vertexArray = found->second;
            return true;
        }
    }

    GLint positionLocation = -1, normalLocation = -1, textureCoordinateLocation = -1, colorLocation = -1;
    // On failure, the locations still at −1 are skipped below.
    if (!ZelShader_getAttributeLocations(shader, ZelMesh_getElementAssemblyMethod(mesh), cgl_ctx, &positionLocation,
                                         &normalLocation, &textureCoordinateLocation, &colorLocation))
        ZEL_LOG("Error: Couldn't fetch the shader's attribute locations.");

    unsigned int vertexCount = 0, elementCount = 0;
    GLuint combinedBuffer = 0, elementBuffer = 0;
    unsigned long normalOffset = 0, textureCoordinateOffset = 0, colorOffset = 0;
    ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, &normalOffset, &textureCoordinateOffset, &colorOffset,
                          &elementCount, &elementBuffer);

    GLuint vertexArray = 0;
    glGenVertexArraysAPPLE(1, &vertexArray);
    glBindVertexArrayAPPLE(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, combinedBuffer);

    // A location of -1 names no attribute; enabling it would only raise a GL error.
    if (positionLocation >= 0) {
        glEnableVertexAttribArray(positionLocation);
        // The combined buffer holds tightly packed blocks: positions at offset 0, then normals,
        // texture coordinates and colours at the mesh's offsets. An offset of 0 means the block is
        // absent.
        glVertexAttribPointer(positionLocation, 3, GL_FLOAT, GL_FALSE, 12, (const void *)0);
    }
    if (normalOffset && normalLocation >= 0) {
        glEnableVertexAttribArray(normalLocation);
        glVertexAttribPointer(normalLocation, 3, GL_FLOAT, GL_FALSE, 12, (const void *)normalOffset);
    }
    if (textureCoordinateOffset && textureCoordinateLocation >= 0) {
        glEnableVertexAttribArray(textureCoordinateLocation);
        glVertexAttribPointer(textureCoordinateLocation, 2, GL_FLOAT, GL_FALSE, 8,
                              (const void *)textureCoordinateOffset);
    }
    if (colorOffset && colorLocation >= 0) {
        glEnableVertexAttribArray(colorLocation);
        glVertexAttribPointer(colorLocation, 4, GL_FLOAT, GL_FALSE, 16, (const void *)colorOffset);
    }
    // The element buffer binding is vertex array state, so it is bound while the array is still
    // bound.
    if (elementCount)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);

    // The array buffer binding is not vertex array state; the pointers above have already captured
    // it, so unbinding it afterwards is harmless.
    glBindVertexArrayAPPLE(0);
    sceneObjectInternal->vertexArray = vertexArray;
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (cache)
        sceneRenderer->meshShaderItems[std::make_pair(mesh, shader)] = vertexArray;
    return true;
}

void ZelSceneRenderer_drawSceneObjects(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context,
                                       ZelSceneRenderer_RenderList &renderList) {
    for (ZelSceneRenderer_TreeRenderState &entry : renderList) {
        float modelviewMatrix[16];
        // The matrix is copied because drawing text moves the translation by its anchor offset,
        // and the stored matrix must stay unchanged for later passes.
        memcpy(modelviewMatrix, entry.modelviewMatrix, sizeof(modelviewMatrix));
        ZelSceneRenderer_drawSceneObject(entry.sceneObject, entry.sceneObjectInternal, sceneRenderer->projectionMatrix,
                                         modelviewMatrix, sceneRenderer, context);
    }
}

void ZelSceneRenderer_addUniformSuffix(char *uniformName, int index, const char *suffix) {
    // Writes the index and then the suffix at the given position: index 2 with "].color" gives
    // "2].color", so the full name reads "pointLights[2].color".
    int written = sprintf(uniformName, "%d", index);
    strcpy(uniformName + written, suffix);
}

void ZelSceneRenderer_drawSceneObject(ZelSceneObject sceneObject, ZelSceneRendererInternal_object *sceneObjectInternal,
                                      float projectionMatrix[16], float modelviewMatrix[16],
                                      ZelSceneRendererInternal *sceneRenderer, CGLContextObj cgl_ctx) {
    // Real-size objects, which include all text, are drawn with a billboard matrix built from
    // their texture size, and are skipped when there is no texture.
    bool realSize = sceneObjectInternal->isText || ZelSceneObject_isRealSize(sceneObject);
    ZelShader shader = sceneObjectInternal->overrideShader ? sceneObjectInternal->overrideShader
                                                           : ZelSceneObject_getShader(sceneObject);
    if (!shader)
        return;

    if (isTextObject(sceneObject)) {
        float wrapWidth = ZelSceneObject_getTextWrapWidth(sceneObject);
        ZelFont font = ZelSceneObject_getTextFont(sceneObject);
        float verticalScale = 1, rotation = 0;
        // Scaling with the scene sizes the font by the viewport width against the default window
        // width times the backing scale. A viewport twice that width doubles the point size, which
        // is then scaled by the model's x scale. verticalScale is y scale over x scale, and
        // rotation is the z Euler angle.
        if (ZelSceneObject_shouldTextScaleWithScene(sceneObject)) {
            float screenWidth = sceneRenderer->backingScaleFactor * (float)ZelGraphicsWindowDefaultWidth;
            double factor = (double)sceneRenderer->viewportWidth / (double)screenWidth;
            font.pointSize *= factor;
            wrapWidth = (float)(factor * wrapWidth);
            ZelTransform transform = ZelTransform_makeFromMatrix4x4(modelviewMatrix);
            font.pointSize *= transform.scale.x;
            wrapWidth *= transform.scale.x;
            verticalScale = transform.scale.y / transform.scale.x;
            rotation = ZelTransform_getEuler(transform).z;
        }
        // The text image is made on every draw and set as the shared text shader's "texture",
        // replacing the previous text object's image just before this one draws.
        ZelImage textImage =
            ZelImage_makeText(ZelSceneObject_getText(sceneObject), font, sceneRenderer->backingScaleFactor,
                              verticalScale, rotation, wrapWidth, NULL);
#ifdef ZEL_SCENE_RENDERER_HAS_SCENE_TEXT
        ZelPoint2d offset =
            ZelSceneText_getAnchorOffset(sceneObject, (int)sceneRenderer->viewportWidth,
                                         (int)sceneRenderer->backingScaleFactor, verticalScale, rotation, wrapWidth);
        modelviewMatrix[12] += offset.x;
        modelviewMatrix[13] += offset.y;
#endif
        ZelShader_setUniform_ZelImage(shader, "texture", textImage);
    }

    ZelMesh mesh = ZelSceneObject_getMesh(sceneObject);
    if (!mesh)
        return;
    ZelImage texture = ZelShader_getUniform_ZelImage(shader, "texture");
    if (realSize && !texture)
        return;

    // Fetched before activation, for the debug bounds check further down.
    GLint debugPositionLocation = -1;
    if (ZelIsDebugEnabled() && !ZelShader_getAttributeLocations(shader, ZelMesh_getElementAssemblyMethod(mesh), cgl_ctx,
                                                                &debugPositionLocation, NULL, NULL, NULL)) {
        ZEL_LOG("Error: Couldn't fetch the 'position' attribute, needed to check data bounds.");
        debugPositionLocation = -1;
    }

    ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(mesh);
    ZelGlProgram program;
    // A failed activation returns before any uniform is set, and there is no deactivation to
    // match.
    if (!ZelShader_activate(shader, method, cgl_ctx, &program)) {
        ZEL_LOG("Shader activation failed.");
        return;
    }

    GLint location;
    // Each uniform is set only when the program uses it.
    if ((location = ZelGlProgram_getUniformLocation(program, "projectionMatrix")) != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, projectionMatrix);
    if ((location = ZelGlProgram_getUniformLocation(program, "useFisheyeProjection")) != -1)
        glUniform1i(location,
                    ZelSceneObject_getType(sceneRenderer->camera) == ZelSceneObjectSubType_FisheyeCamera ? 1 : 0);
    if ((location = ZelGlProgram_getUniformLocation(program, "modelviewMatrix")) != -1) {
        if (realSize) {
            float *positions = NULL;
            ZelMesh_getCPUBuffers(mesh, NULL, &positions, NULL, NULL, NULL, NULL, NULL);
            // The billboard is placed from the first vertex of the CPU copy, or from (0, 0) when
            // there are no positions.
            ZelPoint2d firstVertex = positions ? ZelPoint2d_make(positions[0], positions[1]) : ZelPoint2d_make(0, 0);
            float billboardMatrix[16];
            ZelTransform_getBillboardMatrix(texture->pixelsWide, texture->pixelsHigh, texture->scaleFactor,
                                            ZelSceneObject_shouldPreservePhysicalSize(sceneObject), modelviewMatrix[12],
                                            modelviewMatrix[13], sceneRenderer->viewportWidth,
                                            sceneRenderer->viewportHeight, sceneRenderer->backingScaleFactor,
                                            firstVertex, billboardMatrix);
            glUniformMatrix4fv(location, 1, GL_FALSE, billboardMatrix);
        } else
            glUniformMatrix4fv(location, 1, GL_FALSE, modelviewMatrix);
    }
    if ((location = ZelGlProgram_getUniformLocation(program, "cameraMatrixInverse")) != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, sceneRenderer->cameraMatrixInverse);
    if ((location = ZelGlProgram_getUniformLocation(program, "cameraPosition")) != -1) {
        ZelPoint3d position = ZelSceneObject_getTranslation(sceneRenderer->camera);
        glUniform3f(location, position.x, position.y, position.z);
    }
    if ((location = ZelGlProgram_getUniformLocation(program, "aspectRatio")) != -1)
        glUniform1f(location, (float)sceneRenderer->viewportWidth / (float)sceneRenderer->viewportHeight);
    if ((location = ZelGlProgram_getUniformLocation(program, "viewportSize")) != -1)
        glUniform2f(location, (float)sceneRenderer->viewportWidth, (float)sceneRenderer->viewportHeight);
    if ((location = ZelGlProgram_getUniformLocation(program, "ambientColor")) != -1)
        setLinearColorUniform(location, sceneRenderer->ambientColor);
    if ((location = ZelGlProgram_getUniformLocation(program, "ambientBrightness")) != -1)
        glUniform1f(location, linearBrightness(sceneRenderer->ambientBrightness));

    setLightUniforms(program, "pointLightCount", "pointLights[", sceneRenderer->pointLights, false);
    setLightUniforms(program, "spotLightCount", "spotLights[", sceneRenderer->spotLights, true);

    ZelSceneRendererGlState *state = &sceneRenderer->glState;
    // Transparent shaders neither write depth nor cull faces. Alpha to coverage and alpha to one
    // both follow the shader's alphaToCoverage flag.
    ZelSceneRendererGlState_setDepthMask(state, !shader->isTransparent);
    ZelSceneRendererGlState_setEnabled(state, GL_SAMPLE_ALPHA_TO_COVERAGE, shader->alphaToCoverage);
    ZelSceneRendererGlState_setEnabled(state, GL_SAMPLE_ALPHA_TO_ONE, shader->alphaToCoverage);
    ZelSceneRendererGlState_setBlendMode(state, ZelSceneObject_getBlendMode(sceneObject));

    glBindVertexArrayAPPLE(sceneObjectInternal->vertexArray);
    GLenum mode = ZelMesh_getGlMode(mesh);
    unsigned int vertexCount = 0, elementCount = 0;
    unsigned long textureCoordinateOffset = 0, colorOffset = 0;
    ZelMesh_getGPUBuffers(mesh, &vertexCount, NULL, NULL, &textureCoordinateOffset, &colorOffset, &elementCount, NULL);
    if ((location = ZelGlProgram_getUniformLocation(program, "hasTextureCoordinates")) != -1)
        glUniform1i(location, textureCoordinateOffset != 0);
    if ((location = ZelGlProgram_getUniformLocation(program, "hasVertexColors")) != -1)
        glUniform1i(location, colorOffset != 0);
    if ((location = ZelGlProgram_getUniformLocation(program, "primitiveHalfSize")) != -1)
        glUniform1f(location, (float)(ZelMesh_getPrimitiveSize(mesh) * 0.5));

    GLenum cullMode = ZelMesh_getFaceCullingGL(mesh);
    // A cull mode of 0 from the mesh means no culling.
    bool cull = cullMode != 0 && !shader->isTransparent;
    ZelSceneRendererGlState_setEnabled(state, GL_CULL_FACE, cull);
    if (cull)
        ZelSceneRendererGlState_setCullFaceMode(state, cullMode);

    if (ZelIsDebugEnabled() && debugPositionLocation > 0) {
        VGL();
        ZelSceneRenderer_checkDataBounds(cgl_ctx, mesh, debugPositionLocation);
    }

    // The same complete count drives both paths. Elements are 32-bit indices read from offset 0 of
    // the array's element buffer. With neither elements nor vertices nothing is drawn, but the
    // shader is still deactivated.
    unsigned long count = ZelMesh_getCompleteElementCount(mesh);
    if (elementCount)
        glDrawElements(mode, (GLsizei)count, GL_UNSIGNED_INT, 0);
    else if (vertexCount)
        glDrawArrays(mode, 0, (GLsizei)count);

    glBindVertexArrayAPPLE(0);
    ZelShader_deactivate(shader, method, cgl_ctx);
}

void ZelSceneRenderer_checkDataBounds(CGLContextObj cgl_ctx, ZelMesh mesh, GLint attributeLocation) {
    // A debug check, run with the object's vertex array bound. It logs rather than returns for
    // every mismatch except a disabled attribute or an unknown component type.
    GLint enabled = 0;
    glGetVertexAttribiv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (enabled != 1) {
        ZEL_LOG("Error: Vertex attrib array isn't enabled.");
        return;
    }

    unsigned int vertexCount = 0, elementCount = 0;
    GLuint combinedBuffer = 0, elementBuffer = 0;
    ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, NULL, NULL, NULL, &elementCount, &elementBuffer);

    GLint attributeBuffer = 0;
    glGetVertexAttribiv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attributeBuffer);
    if ((GLuint)attributeBuffer != combinedBuffer)
        ZEL_LOG("Error: GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING (%d) doesn't match submesh's VBO (%d).", attributeBuffer,
                (int)combinedBuffer);
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (arrayBuffer != 0)
        ZEL_LOG("Error: GL_ARRAY_BUFFER_BINDING is %d (it should probably be 0, since we're using a VAO).",
                arrayBuffer);
    if (elementCount) {
        GLint elementArrayBuffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementArrayBuffer);
        if (elementArrayBuffer == 0)
            ZEL_LOG("Error: GL_ELEMENT_ARRAY_BUFFER_BINDING is 0 (it should be nonzero, since we're trying to draw "
                    "elements).");
    }

    GLint combinedBufferSize = 0;
    // Bound only to read the size, then unbound, leaving the array buffer at 0 as the vertex array
    // expects.
    glBindBuffer(GL_ARRAY_BUFFER, combinedBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &combinedBufferSize);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (combinedBufferSize < 4)
        ZEL_LOG("Error: combinedBuffer is unrealistically small (%d bytes).", combinedBufferSize);

    GLint stride = 0, size = 0, type = 0;
    void *pointer = NULL;
    glGetVertexAttribiv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribPointerv(attributeLocation, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    long componentBytes;
    if (type == GL_FLOAT)
        componentBytes = 4;
    else if (type == GL_UNSIGNED_INT)
        componentBytes = 1;
    else {
        char *typeText = ZelGl_stringForConstant((GLenum)type);
        ZEL_LOG("Error: Unknown combinedBuffer type %s.", typeText);
        free(typeText);
        return;
    }

    // The highest vertex read is the largest element, or vertexCount − 1 without elements. The
    // element buffer is read back, and the previous binding is restored.
    long first = 0, last;
    if (elementCount) {
        if (ZelMesh_getElementBufferSize(mesh) != elementCount * 4)
            ZEL_LOG("Error: elementBufferSize doesn't match elementCount.");
        std::vector<GLuint> elements(elementCount);
        GLint previousElementBuffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previousElementBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)elementCount * 4, elements.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)previousElementBuffer);
        last = 0;
        for (GLuint element : elements)
            last = std::max(last, (long)element);
    } else
        last = (long)vertexCount - 1;

    long start = (long)(intptr_t)pointer + first * stride;
    // For float positions with stride 12, size 3 and 100 vertices without elements: last = 99, and
    // end = 0 + 99 × 12 + 4 × 3 = 1200, which must not exceed the buffer size.
    long end = (long)(intptr_t)pointer + last * stride + componentBytes * size;
    if (start < 0)
        ZEL_LOG("Error: start < 0");
    if (end < 0)
        ZEL_LOG("Error: end < 0");
    if (start > end)
        ZEL_LOG("Error: start > end");
    if (end > combinedBufferSize)
        ZEL_LOG("Error: end > combinedBufferSize");
    VGL();
}

} // extern "C"
