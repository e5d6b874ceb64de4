#include "platform/glcontext/ZelGlContext.h"
#include "platform/x11/ZelX11.h"

#include "platform/heap/ZelLog.h"

// epoxy's GL header must come before EGL's: both define the Khronos boolean type, and epoxy skips its copy when
// it comes first.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

std::map<CGLContextObj, GLuint> ZelShaderContextMap;

namespace {

struct SharedContext {
    bool attempted = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    // Used when the display cannot make a context current without a surface.
    EGLSurface surface = EGL_NO_SURFACE;
    Display *x11Display = nullptr;
    int maxSamples = 1;
};

SharedContext shared;
std::mutex initMutex;
// Serialises blocks; recursive so that a block may perform again on the same thread.
std::recursive_mutex performMutex;
thread_local int performDepth = 0;

// GL objects waiting for deletion: filled by releases on any thread, emptied inside the next perform.
std::mutex graveyardMutex;
std::vector<std::pair<ZelGlObjectKind, GLuint>> graveyard;
std::vector<GLsync> syncGraveyard;

void emptyGraveyard() {
    std::vector<std::pair<ZelGlObjectKind, GLuint>> objects;
    std::vector<GLsync> syncs;
    {
        std::lock_guard<std::mutex> guard(graveyardMutex);
        objects.swap(graveyard);
        syncs.swap(syncGraveyard);
    }
    for (auto [kind, name] : objects) {
        switch (kind) {
        case ZelGlObject_Texture:
            glDeleteTextures(1, &name);
            break;
        case ZelGlObject_Buffer:
            glDeleteBuffers(1, &name);
            break;
        case ZelGlObject_Program:
            glDeleteProgram(name);
            break;
        case ZelGlObject_Shader:
            glDeleteShader(name);
            break;
        }
    }
    for (GLsync sync : syncs)
        glDeleteSync(sync);
}

const char *eglErrorText(EGLint error) {
    switch (error) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown EGL error";
    }
}

bool hasExtension(const char *extensions, const char *name) {
    if (!extensions)
        return false;
    size_t length = strlen(name);
    for (const char *p = extensions; (p = strstr(p, name)); p += length)
        if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// The state that the renderers rely on and never set themselves: blending on, premultiplied alpha.
void setInitialState() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    shared.maxSamples = samples > 1 ? samples : 1;
    glFlush();
}

EGLDisplay openDisplay() {
    const char *displayName = getenv("DISPLAY");
    if (displayName && *displayName) {
        // One X connection for the whole program: the windows' surfaces must be made on the display that EGL
        // knows, and the event loop serves that connection.
        shared.x11Display = ZelX11_getDisplay();
        if (!shared.x11Display) {
            ZEL_LOG("Error: Couldn't open X display \"%s\".", displayName);
            return EGL_NO_DISPLAY;
        }
        return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, shared.x11Display, nullptr);
    }
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

bool makeSharedContext() {
    shared.display = openDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        ZEL_LOG("Error: Couldn't get an EGL display (%s).", eglErrorText(eglGetError()));
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(shared.display, &major, &minor)) {
        ZEL_LOG("Error: eglInitialize failed (%s).", eglErrorText(eglGetError()));
        shared.display = EGL_NO_DISPLAY;
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        ZEL_LOG("Error: eglBindAPI(EGL_OPENGL_API) failed (%s).", eglErrorText(eglGetError()));
        return false;
    }
    const char *extensions = eglQueryString(shared.display, EGL_EXTENSIONS);

    // A window-capable config on X11, so that the windows' surfaces and contexts match this one; the surfaceless
    // platform offers no such config, and makes the context without one.
    const EGLint windowAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_WINDOW_BIT | EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLint count = 0;
    EGLConfig config = nullptr;
    if (shared.x11Display && eglChooseConfig(shared.display, windowAttributes, &config, 1, &count) && count > 0)
        shared.config = config;
    else if (shared.x11Display) {
        ZEL_LOG("Error: The X display offers no RGBA8 OpenGL window config.");
        return false;
    }
    if (!shared.config && !hasExtension(extensions, "EGL_KHR_no_config_context") &&
        !hasExtension(extensions, "EGL_MESA_configless_context")) {
        ZEL_LOG("Error: The EGL display offers neither configs nor configless contexts.");
        return false;
    }

    // No version asked: EGL then gives the newest compatibility-profile context.
    shared.context = eglCreateContext(shared.display, shared.config, EGL_NO_CONTEXT, nullptr);
    if (shared.context == EGL_NO_CONTEXT) {
        ZEL_LOG("Error: eglCreateContext failed (%s).", eglErrorText(eglGetError()));
        return false;
    }
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        shared.surface =
            shared.config ? eglCreatePbufferSurface(shared.display, shared.config, pbufferAttributes) : EGL_NO_SURFACE;
        if (shared.surface == EGL_NO_SURFACE) {
            ZEL_LOG("Error: Couldn't make a surface for the shared context (%s).", eglErrorText(eglGetError()));
            return false;
        }
    }

    // Set up the initial state with the context current here, then give it back.
    EGLContext previousContext = eglGetCurrentContext();
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(shared.display, shared.surface, shared.surface, shared.context)) {
        ZEL_LOG("Error: eglMakeCurrent failed (%s).", eglErrorText(eglGetError()));
        return false;
    }
    setInitialState();
    if (previousContext != EGL_NO_CONTEXT)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else
        eglReleaseThread(); // as ZelGlContext_perform does, for the same reason

    if (ZelIsDebugEnabled())
        ZEL_LOG("Shared GL context on EGL %d.%d (%s).", major, minor, shared.x11Display ? "X11" : "surfaceless");
    return true;
}

bool ensureSharedContext() {
    std::lock_guard<std::mutex> guard(initMutex);
    if (!shared.attempted) {
        shared.attempted = true;
        if (!makeSharedContext())
            shared.context = EGL_NO_CONTEXT;
    }
    return shared.context != EGL_NO_CONTEXT;
}

} // namespace

extern "C" void ZelGlContext_perform(void *userData, ZelGlContextFunction function) {
    if (!function) {
        ZEL_LOG("Error: No function to perform; ignored.");
        return;
    }
    if (!ensureSharedContext()) {
        ZEL_LOG("Error: There is no shared GL context; the GL work is skipped.");
        return;
    }

    std::lock_guard<std::recursive_mutex> guard(performMutex);
    // Counts this block for the calling thread until it ends, however it ends.
    struct Depth {
        Depth() { ++performDepth; }
        ~Depth() { --performDepth; }
    };
    if (performDepth > 0) {
        Depth depth;
        function(shared.context, userData);
        return;
    }

    // Whatever the thread had current (a window's draw context) comes back afterwards; EGL's bound API is per
    // thread, so it is bound here too.
    struct Previous {
        EGLenum api = eglQueryAPI();
        EGLContext context = eglGetCurrentContext();
        EGLDisplay display = eglGetCurrentDisplay();
        EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
        EGLSurface read = eglGetCurrentSurface(EGL_READ);
        bool madeCurrent = false;
        ~Previous() {
            // Making another context current (or none) flushes the shared one, so its commands reach the GPU
            // before another context of the share group reads what they made.
            if (madeCurrent && context == EGL_NO_CONTEXT) {
                // A thread that held no context keeps no EGL state either: the clean-up of EGL's per-thread state
                // when a queue's thread ends would otherwise race the process's exit, which tears EGL down.
                if (!eglReleaseThread())
                    ZEL_LOG("Error: Couldn't restore the previous GL context (%s).", eglErrorText(eglGetError()));
                return;
            }
            if (madeCurrent && !eglMakeCurrent(display, draw, read, context))
                ZEL_LOG("Error: Couldn't restore the previous GL context (%s).", eglErrorText(eglGetError()));
            if (api != EGL_OPENGL_API)
                eglBindAPI(api);
        }
    } previous;
    if (previous.api != EGL_OPENGL_API)
        eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(shared.display, shared.surface, shared.surface, shared.context)) {
        ZEL_LOG("Error: Couldn't make the shared GL context current (%s).", eglErrorText(eglGetError()));
        return;
    }
    previous.madeCurrent = true;

    Depth depth;
    emptyGraveyard();
    function(shared.context, userData);
}

extern "C" void ZelGlContext_lock(void) { performMutex.lock(); }

extern "C" void ZelGlContext_unlock(void) { performMutex.unlock(); }

extern "C" bool ZelGlContext_isOpenGL32Core(CGLContextObj) {
    // Every context of the program is made in the compatibility profile: a core context cannot share with it.
    return false;
}

extern "C" CGLPixelFormatObj ZelGlContext_makePlatformPixelFormat(bool, bool openGL32Core, int) {
    if (openGL32Core) {
        ZEL_LOG("Error: A 3.2 core-profile pixel format was asked for; every context here is a compatibility "
                "context.");
        return nullptr;
    }
    if (!ensureSharedContext())
        return nullptr;
    return shared.config;
}

extern "C" int ZelGlContext_getMaximumSupportedMultisampling(CGLContextObj) {
    if (!ensureSharedContext())
        return 1;
    return shared.maxSamples;
}

extern "C" void _VGL(CGLContextObj, const char *file, unsigned int line, const char *function) {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    // glGetError returns GL_NO_ERROR once the queue is empty; the cap guards against a driver that never does.
    for (int i = 0; i < 32; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        const char *name;
        switch (error) {
        case GL_INVALID_ENUM:
            name = "GL_INVALID_ENUM";
            break;
        case GL_INVALID_VALUE:
            name = "GL_INVALID_VALUE";
            break;
        case GL_INVALID_OPERATION:
            name = "GL_INVALID_OPERATION";
            break;
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            name = "GL_INVALID_FRAMEBUFFER_OPERATION";
            break;
        case GL_OUT_OF_MEMORY:
            name = "GL_OUT_OF_MEMORY";
            break;
        case GL_STACK_OVERFLOW:
            name = "GL_STACK_OVERFLOW";
            break;
        case GL_STACK_UNDERFLOW:
            name = "GL_STACK_UNDERFLOW";
            break;
        default:
            name = "unknown GL error";
            break;
        }
        ZelLog(file, static_cast<int>(line), function, "OpenGL error %d 0x%x (%s)", error, error, name);
    }
}

extern "C" CGLContextObj ZelGlContext_getSharedContext(void) {
    return ensureSharedContext() ? shared.context : nullptr;
}

extern "C" void *ZelGlContext_getEglDisplay(void) { return ensureSharedContext() ? shared.display : nullptr; }

extern "C" void *ZelGlContext_getEglConfig(void) { return ensureSharedContext() ? shared.config : nullptr; }

extern "C" void *ZelGlContext_getX11Display(void) { return ensureSharedContext() ? shared.x11Display : nullptr; }

extern "C" void ZelGlContext_deleteLater(ZelGlObjectKind kind, GLuint name) {
    if (!name)
        return;
    std::lock_guard<std::mutex> guard(graveyardMutex);
    graveyard.emplace_back(kind, name);
}

extern "C" void ZelGlContext_deleteSyncLater(GLsync sync) {
    if (!sync)
        return;
    std::lock_guard<std::mutex> guard(graveyardMutex);
    syncGraveyard.push_back(sync);
}
