// The image renderer: one shader, one full-frame quad, one new texture.
#include "library/ZelImageRenderer.h"

#include "platform/app/ZelApp.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelLog.h"

#include <mutex>

namespace {

// Process-wide GL objects, made on the first draw.
std::once_flag setUpOnce;
// Zero means not yet made or already torn down; each draw checks all three before drawing.
GLuint framebuffer = 0;
GLuint vertexArray = 0;
GLuint quadBuffer = 0;
// 32 floats of 4 bytes each: the size of quadData. The pool hands out and takes back buffers by
// size, so the use and the release must pass this same value.
constexpr unsigned long quadBufferSize = 128;

// Four positions (x, y, z, w), then four texture coordinates (s, t, 0, 0): a strip over the whole frame.
const GLfloat quadData[32] = {
    -1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
};

// An identity matrix, so the projection, camera and modelview uniforms leave the quad's clip-space
// positions as they are.
const GLfloat unityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Registered by setUp to run when the composition ends, inside the GL context. The buffer is
// unbound before it goes back to the pool. Once the names are zeroed, later draws produce nothing,
// because the once flag never runs setUp again.
void tearDown(void) {
    ZelGlContext_perform([](CGLContextObj) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Only a buffer that was obtained goes back to the pool.
        if (quadBuffer)
            ZelGlPool_releaseF(ZelGlPool_ArrayBuffer, quadBufferSize, quadBuffer, __FILE__, __LINE__, __func__);
        glDeleteVertexArraysAPPLE(1, &vertexArray);
        glDeleteFramebuffers(1, &framebuffer);
        quadBuffer = 0;
        vertexArray = 0;
        framebuffer = 0;
    });
}

// Runs once, inside the first draw's context. It uploads the quad into a pooled buffer. The
// framebuffer is made empty here; each draw attaches its own texture to it.
void setUp(CGLContextObj context) {
    glGenVertexArraysAPPLE(1, &vertexArray);
    glBindVertexArrayAPPLE(vertexArray);
    quadBuffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, quadBufferSize);
    if (quadBuffer) {
        // This retain keeps the buffer ours until tearDown releases it.
        ZelGlPool_retainF(quadBuffer, __FILE__, __LINE__, __func__);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quadData, quadData);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else
        ZEL_LOG("Error: Couldn't get the image renderer's quad buffer.");
    glBindVertexArrayAPPLE(0);
    // Submits the upload before the first draw uses the buffer.
    glFlushRenderAPPLE();
    glGenFramebuffers(1, &framebuffer);
    ZelAddCompositionFiniCallback(tearDown);
}

/// Where a draw goes, and how to give it back when the draw fails.
struct Target {
    GLenum textureTarget = GL_TEXTURE_2D;
    GLenum internalFormat = GL_RGBA;
    // 16-bit because the pools take 16-bit sizes; draw_internal has already refused sizes that
    // would not fit.
    unsigned short width = 0, height = 0;
    GLuint texture = 0;
    ZelIoSurface surface = nullptr;
    // Set only for textures taken from the texture pool. A given texture belongs to the caller and
    // is never given back.
    bool fromPool = false;

    // Used only on the failure paths after the texture is attached, so a failed draw keeps no
    // surface or pooled texture.
    void giveBack() {
        if (surface)
            ZelIoSurfacePool_disuse(surface, false);
        else if (fromPool) {
            // A pooled texture without references: one retain and its release put it back in the pool.
            ZelGlTexture_retain(texture, nullptr, nullptr);
            ZelGlTexture_release(ZelGlTexturePool_Allocate, textureTarget, internalFormat, width, height, texture);
        }
    }
};

// Leaves the shared framebuffer holding no texture, before that texture is returned or given back.
void detachAndUnbind(const Target &target) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target.textureTarget, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace

extern "C" ZelImageRenderer ZelImageRenderer_make(void) { return nullptr; }

extern "C" ZelImage ZelImageRenderer_draw(ZelImageRenderer renderer, ZelShader shader, unsigned long pixelsWide,
                                          unsigned long pixelsHigh, ZelImageColorDepth colorDepth) {
    (void)renderer;
    return ZelImageRenderer_render(shader, pixelsWide, pixelsHigh, colorDepth);
}

// A zero side returns at once, before any GL work.
extern "C" ZelImage ZelImageRenderer_render(ZelShader shader, unsigned long pixelsWide, unsigned long pixelsHigh,
                                            ZelImageColorDepth colorDepth) {
    if (!pixelsWide || !pixelsHigh)
        return nullptr;
    GLuint internalFormat = 0;
    GLuint name =
        ZelImageRenderer_draw_internal(shader, pixelsWide, pixelsHigh, colorDepth, false, false, 0, &internalFormat);
    if (!name)
        return nullptr;
    ZelImage image = ZelImage_make(name, internalFormat, pixelsWide, pixelsHigh);
    ZelImage first = ZelShader_getFirstImage(shader);
    // The result keeps the points-to-pixels scale of the shader's first image.
    if (image && first)
        image->scaleFactor = first->scaleFactor;
    return image;
}

extern "C" GLuint ZelImageRenderer_draw_internal(ZelShader shader, unsigned long pixelsWide, unsigned long pixelsHigh,
                                                 ZelImageColorDepth colorDepth, bool toIOSurface, bool toRectangle,
                                                 GLuint givenTexture, GLuint *formatOut) {
    if (!pixelsWide || !pixelsHigh)
        return 0;
    // Sizes travel to the pools as 16-bit values: refuse what would not survive the narrowing.
    if (!ZelGlTexturePool_isSizeSupported(pixelsWide, pixelsHigh))
        return 0;
    GLuint result = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        // Concurrent first draws wait here until setUp has finished.
        std::call_once(setUpOnce, [&] { setUp(context); });
        // If setup failed or teardown has run, result stays 0.
        if (!quadBuffer || !framebuffer || !vertexArray)
            return;

        const GLsizei width = static_cast<GLsizei>(pixelsWide), height = static_cast<GLsizei>(pixelsHigh);
        glViewport(0, 0, width, height);

        const bool opaque = ZelShader_isOpaque(shader);
        // An opaque shader asks for a format without alpha.
        const GLenum baseFormat = opaque ? GL_BGR : GL_BGRA;
        Target target;
        // Surface-backed textures are rectangle textures, as are textures drawn with toRectangle.
        target.textureTarget = toIOSurface || toRectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
        target.internalFormat = static_cast<GLenum>(ZelImageColorDepth_getGlInternalFormat(baseFormat, colorDepth));
        target.width = static_cast<unsigned short>(pixelsWide);
        target.height = static_cast<unsigned short>(pixelsHigh);
        // Written before the texture is obtained, so it is set even when the draw then fails.
        if (formatOut)
            *formatOut = target.internalFormat;

        // The first of these that applies wins: a surface, then a given texture, then a pooled
        // texture.
        if (toIOSurface)
            target.surface = ZelIoSurfacePool_use(context, target.width, target.height, &target.texture);
        else if (givenTexture)
            target.texture = givenTexture;
        else {
            target.texture =
                ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, target.textureTarget, target.internalFormat,
                                     target.width, target.height, baseFormat, nullptr);
            target.fromPool = true;
        }
        // A surface whose texture could not be had goes back to the pool. Nothing is attached yet,
        // so nothing needs detaching.
        if (!target.texture) {
            if (target.surface)
                ZelIoSurfacePool_disuse(target.surface, false);
            return;
        }

        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target.textureTarget, target.texture, 0);

        // A recycled texture holds whatever was drawn into it before; an opaque shader may still leave pixels
        // uncovered (the shapes draw transparent outside their outline), so only a given texture keeps its pixels.
        const bool cleared = !opaque || !givenTexture;
        // For example, an opaque shader drawing into a given texture is not cleared and keeps the
        // pixels it does not cover. A transparent shader drawing into a given texture is cleared.
        if (cleared) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        GLint position = -1, textureCoordinate = -1;
        // A position attribute is required. A texture coordinate is optional: some shaders take
        // none.
        if (!ZelShader_getAttributeLocations(shader, ZelMesh_IndividualTriangles, context, &position, nullptr,
                                             &textureCoordinate, nullptr) ||
            position < 0) {
            if (ZelIsDebugEnabled())
                ZEL_LOG("Error: Failed to get attribute locations.");
            detachAndUnbind(target);
            target.giveBack();
            return;
        }

        ZelGlProgram program{0, nullptr};
        if (!ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program)) {
            ZEL_LOG("Shader activation failed.");
            detachAndUnbind(target);
            target.giveBack();
            return;
        }

        glBindVertexArrayAPPLE(vertexArray);
        // These are the standard vertex uniforms a shader may declare; -1 means this shader does
        // not, and the uniform is skipped.
        for (const char *matrix : {"projectionMatrix", "cameraMatrixInverse", "modelviewMatrix"}) {
            GLint at = ZelGlProgram_getUniformLocation(program, matrix);
            if (at != -1)
                glUniformMatrix4fv(at, 1, GL_FALSE, unityMatrix);
        }
        GLint at = ZelGlProgram_getUniformLocation(program, "useFisheyeProjection");
        if (at != -1)
            glUniform1i(at, 0);
        at = ZelGlProgram_getUniformLocation(program, "aspectRatio");
        // For example, 1920 × 1080 gives 1.777…
        if (at != -1)
            glUniform1f(at, static_cast<GLfloat>(width) / static_cast<GLfloat>(height));
        at = ZelGlProgram_getUniformLocation(program, "viewportSize");
        if (at != -1)
            glUniform2f(at, static_cast<GLfloat>(width), static_cast<GLfloat>(height));

        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        // Stride 16 bytes = four floats. The texture coordinates start at byte 64, after the four
        // positions.
        glVertexAttribPointer(static_cast<GLuint>(position), 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        if (textureCoordinate >= 0) {
            glEnableVertexAttribArray(static_cast<GLuint>(textureCoordinate));
            glVertexAttribPointer(static_cast<GLuint>(textureCoordinate), 4, GL_FLOAT, GL_FALSE, 16,
                                  reinterpret_cast<const void *>(64));
        }
        // Over the cleared target, blending the premultiplied colour changes nothing (src + 0 × (1 − src alpha)),
        // yet it makes the software rasterizer read every pixel back and blend it. Blending stays the context's
        // default for the other renderers.
        if (cleared)
            glDisable(GL_BLEND);
        // Four vertices in a strip make two triangles covering the whole clip square.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (cleared)
            glEnable(GL_BLEND);
        glDisableVertexAttribArray(static_cast<GLuint>(position));
        if (textureCoordinate >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(textureCoordinate));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArrayAPPLE(0);
        // This releases the shader's lock, which has been held since activation.
        ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);

        detachAndUnbind(target);

        if (target.surface) {
            result = ZelIoSurfacePool_getId(target.surface);
            // The surface's id is returned; passing true marks the surface as used, so it stays
            // quarantined until its receiver signals.
            ZelIoSurfacePool_disuse(target.surface, true);
        } else
            result = target.texture;
        // Submits the draw before the texture leaves this block.
        glFlushRenderAPPLE();
        if (ZelIsDebugEnabled())
            _VGL(context, __FILE__, __LINE__, __func__);
    });
    return result;
}
