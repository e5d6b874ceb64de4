// libZelGlContext: the one OpenGL context that every renderer, image, mesh and shader of the program shares.
//
// The context is a desktop-GL compatibility-profile context on an EGL display: the X11 display when DISPLAY is set,
// Mesa's surfaceless platform otherwise. It is made on first use. Objects made in it are visible to every context
// made in its share group (the windows' draw contexts, made from the EGL handles below).
//
// Threads: every function may be called from any thread. ZelGlContext_perform serialises its callers with one
// recursive lock; a block may call it again (the nested block runs at once, on the same thread). Lock order: the
// context lock is taken before any pool lock and never while a pool lock is held by the same thread.
// Ownership: the context lives until the process ends; nothing here is freed by callers.
//
// GL calls inside a block go to the context that is current on the calling thread during the block, which is the
// context handed to the block.
#pragma once

#include <epoxy/gl.h>
#include <stdbool.h>

// Names the rest of the program uses for the platform's GL objects.
/// A GL context: the EGLContext handle (the shared context, or a context of its share group).
typedef void *CGLContextObj;
/// A pixel format: the EGLConfig handle; nothing to release.
typedef void *CGLPixelFormatObj;

// Apple GL entry points that Mesa's compatibility profile offers under their core names.
#undef glFlushRenderAPPLE
#define glFlushRenderAPPLE glFlush
#undef glGenVertexArraysAPPLE
#define glGenVertexArraysAPPLE glGenVertexArrays
#undef glBindVertexArrayAPPLE
#define glBindVertexArrayAPPLE glBindVertexArray
#undef glDeleteVertexArraysAPPLE
#define glDeleteVertexArraysAPPLE glDeleteVertexArrays
#undef glIsVertexArrayAPPLE
#define glIsVertexArrayAPPLE glIsVertexArray

// Apple spellings of constants that Mesa's headers name otherwise.
#ifndef GL_TEXTURE_RECTANGLE_EXT
#define GL_TEXTURE_RECTANGLE_EXT GL_TEXTURE_RECTANGLE
#endif
#ifndef GL_GEOMETRY_SHADER_EXT
#define GL_GEOMETRY_SHADER_EXT GL_GEOMETRY_SHADER
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// A block run by ZelGlContext_perform: `context` is the shared context, current on the calling thread.
typedef void (*ZelGlContextFunction)(CGLContextObj context, void *userData);

/// Runs function(context, userData) synchronously on the calling thread with the shared context current, holding
/// the context lock, then makes whatever context and surfaces were current before current again (a window's draw
/// context, or none). Re-entrant: called from inside a block it runs the function at once. If the shared context
/// cannot be made, the failure is logged once per call site's attempt and the function is not run.
void ZelGlContext_perform(void *userData, ZelGlContextFunction function);

/// Takes and gives back the context lock that ZelGlContext_perform holds, for the GL work of another context of the
/// shared context's share group (a window's draw context, made current by the caller): contexts of one share group
/// look into each other's pending work, so no two of them may work at the same time. Re-entrant; any thread.
void ZelGlContext_lock(void);
void ZelGlContext_unlock(void);

/// True for a 3.2 core-profile context. The shared context is a compatibility context, so false for it and for any
/// context of its share group; NULL gives false.
bool ZelGlContext_isOpenGL32Core(CGLContextObj context);

/// The pixel format of window surfaces: the EGL config that the shared context was made with (an RGBA8 window
/// config with a 24-bit depth buffer on X11; NULL on the surfaceless platform, which has no window configs).
/// `hasDepth` and `openGL32Core` are accepted for the callers' sake; a core-profile format cannot share with the
/// compatibility context, so it is refused with a log line (NULL). `displayMask` is ignored (one display here).
CGLPixelFormatObj ZelGlContext_makePlatformPixelFormat(bool hasDepth, bool openGL32Core, int displayMask);

/// The largest multisample count that the context supports for render buffers (GL_MAX_SAMPLES), at least 1.
/// Queried once inside the shared context; `context` only names the caller's context.
int ZelGlContext_getMaximumSupportedMultisampling(CGLContextObj context);

/// Logs every pending GL error of the current context at the given place (one line each); the caller goes on.
void _VGL(CGLContextObj context, const char *file, unsigned int line, const char *function);

/// Kinds of GL objects that ZelGlContext_deleteLater can delete.
typedef enum {
    ZelGlObject_Texture,
    ZelGlObject_Buffer,
    ZelGlObject_Program,
    ZelGlObject_Shader,
} ZelGlObjectKind;

/// Queues a GL object of the shared context for deletion at the start of the next outermost ZelGlContext_perform.
/// Bookkeeping only, callable from any thread with any locks held: a release can come from a thread that holds a
/// lock which a GL block also takes, and deleting there would invert the lock order. Name 0 is ignored.
void ZelGlContext_deleteLater(ZelGlObjectKind kind, GLuint name);
/// As above for a fence (GLsync) of the share group.
void ZelGlContext_deleteSyncLater(GLsync sync);

/// The shared context (made on first call; NULL if it cannot be made, logged).
CGLContextObj ZelGlContext_getSharedContext(void);

// For the windows, which make contexts in the shared context's share group and window surfaces on the same display:
/// The EGLDisplay of the shared context (NULL if there is none).
void *ZelGlContext_getEglDisplay(void);
/// The EGLConfig of the shared context (NULL on the surfaceless platform, which made it without a config).
void *ZelGlContext_getEglConfig(void);
/// The Xlib `Display *` that the EGL display was opened on, or NULL on the surfaceless platform. Xlib was
/// initialised for threads (XInitThreads) before it was opened.
void *ZelGlContext_getX11Display(void);

#ifdef __cplusplus
}

#include <map>
#include <type_traits>

/// For each context, the GL program last made current in it by the shader module. Read and written only while the
/// shader module's context semaphore is held.
extern std::map<CGLContextObj, GLuint> ZelShaderContextMap;

// C++ helper: ZelGlContext_perform([&](CGLContextObj cgl_ctx) { ... }). The lambda runs before this returns.
template <typename F> inline void ZelGlContext_perform(F &&block) {
    ZelGlContext_perform(static_cast<void *>(&block), [](CGLContextObj context, void *userData) {
        (*static_cast<std::remove_reference_t<F> *>(userData))(context);
    });
}
#endif

/// Logs pending GL errors here, inside a block whose context variable is `cgl_ctx`.
#define VGL() _VGL(cgl_ctx, __FILE__, __LINE__, __func__)
