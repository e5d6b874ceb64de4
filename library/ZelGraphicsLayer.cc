#include "library/ZelGraphicsLayer.h"

#include "library/ZelGraphicsView.h"
#include "library/ZelImageSize.h"
#include "library/ZelWindowRecorder.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelDeferCleanup.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/x11/ZelX11.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

const char *ZelGraphicsLayer__moduleDetails =
    "{ \"title\" : \"ZelGraphicsLayer\", \"dependencies\" : [ \"ZelCglPixelFormat\", \"ZelDisplayRefresh\", "
    "\"ZelGraphicsView\", \"OpenGL.framework\", \"QuartzCore.framework\", ] }";

namespace {

const char *vertexShaderSource =
    "#version 120\nattribute vec2 position; void main() { gl_Position = vec4(position.x, position.y, 0., 1.); }";
const char *fragmentShaderSource =
    "#version 120\nuniform sampler2DRect t; uniform vec2 textureOrigin; void main() { gl_FragColor = "
    "texture2DRect(t, gl_FragCoord.xy - textureOrigin); }";

/// One triangle that covers the whole viewport: (−1, −1), (3, −1), (−1, 3).
const GLfloat coveringTriangle[] = {-1, -1, 3, -1, -1, 3};

GLuint CompileShader(GLenum type, const char *source) {
    GLuint shader = glCreateShader(type);
    GLint length = static_cast<GLint>(strlen(source));
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0) {
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        ZEL_LOG("%s", log.data());
    }
    return shader;
}

struct Viewport {
    double x, y, width, height;
    bool operator==(const Viewport &) const = default;
};

ZelRect toRect(const Viewport &v) { return {v.x, v.y, v.width, v.height}; }

/// Contexts of one share group look into each other's pending work (the software renderer walks every context's
/// queued frames when a texture or buffer is used), so the window's context works only while it holds the context
/// lock, which all of the shared context's work holds too, and it is current only meanwhile. A turn begins with the
/// shared context's queued work finished, since the window's context looks into it.
void beginWindowContextTurn() {
    ZelGlContext_lock();
    ZelGlContext_perform([](CGLContextObj) { glFinish(); });
}

/// Ends such a turn: the window context's work is finished and it lets go of the thread before the lock goes,
/// keeping no EGL state on it (see ZelGlContext_perform).
void endWindowContextTurn() {
    glFinish();
    eglReleaseThread();
    ZelGlContext_unlock();
}

/// Holds the X server for this program's connection alone while it lives: no other client's request is carried out
/// meanwhile. A NULL display holds nothing.
class ServerGrab {
public:
    explicit ServerGrab(Display *display) : display_(display) {
        if (display_)
            XGrabServer(display_);
    }
    ~ServerGrab() { release(); }
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

    /// Lets the other clients go on at once; again, nothing.
    void release() {
        if (!display_)
            return;
        XUngrabServer(display_);
        XFlush(display_);
        display_ = nullptr;
    }

private:
    Display *display_;
};

/// Main-queue blocks that outlive their layer find it gone here (both run on the main thread).
struct Liveness {
    ZelGraphicsLayer *layer;
};
std::mutex livenessMutex;
std::unordered_map<const ZelGraphicsLayer *, std::shared_ptr<Liveness>> &livenessTable() {
    static auto *table = new std::unordered_map<const ZelGraphicsLayer *, std::shared_ptr<Liveness>>;
    return *table;
}

} // namespace

ZelGraphicsLayer::ZelGraphicsLayer(ZelGraphicsWindow *window_, ZelWindowOpenGlInitCallback initCallback_,
                                   ZelWindowOpenGlUpdateBackingCallback updateBackingCallback_,
                                   float backingScaleFactor, ZelWindowOpenGlResizeCallback resizeCallback_,
                                   ZelWindowOpenGlDrawCallback drawCallback_, void *userData_)
    : window(window_), initCallback(initCallback_), updateBackingCallback(updateBackingCallback_),
      resizeCallback(resizeCallback_), drawCallback(drawCallback_), userData(userData_) {
    {
        std::lock_guard lock(livenessMutex);
        livenessTable()[this] = std::make_shared<Liveness>(Liveness{this});
    }
    drawQueue =
        ZelDispatchQueue_createSerial("org.zel.ZelGraphicsLayer", ZelEventLoop_getDispatchInteractiveAttribute());
    renderScheduled.store(ZelLogGetElapsedTime());
    firstFrame = true;
    if (initCallback)
        initCallback(userData, backingScaleFactor);
    displayRefresh = ZelDisplayRefresh_make(this);
    ZelRetain(displayRefresh);
    lastProfileLoggedTime = ZelLogGetTime();
    // The context is made on the draw thread, where it stays current; the first frame waits behind this.
    ZelDispatch_async(drawQueue, [this] { makeContext(); });
}

ZelGraphicsLayer::~ZelGraphicsLayer() {
    {
        std::lock_guard lock(livenessMutex);
        auto found = livenessTable().find(this);
        if (found != livenessTable().end()) {
            found->second->layer = nullptr;
            livenessTable().erase(found);
        }
    }
    close();
    ZelDispatch_sync(drawQueue, [this] {
        // The window context's last turn (see beginWindowContextTurn); it ends with the context gone.
        beginWindowContextTurn();
        ZelDeferCleanup([] {
            eglReleaseThread();
            ZelGlContext_unlock();
        });
        // The surface's teardown speaks to the X server: not once it is gone.
        ZelX11_holdIfConnectionLost();
        EGLDisplay display = ZelGlContext_getEglDisplay();
        if (eglContext_) {
            eglMakeCurrent(display, static_cast<EGLSurface>(eglSurface_), static_cast<EGLSurface>(eglSurface_),
                           static_cast<EGLContext>(eglContext_));
            if (ioSurface) {
                ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface));
                ZelIoSurfacePool_disuse(ioSurface, false);
                ioSurface = nullptr;
            }
            glDeleteProgram(program_);
            glDeleteBuffers(1, &buffer_);
            glDeleteVertexArrays(1, &vertexArray_);
            ZelGlPool_logVRAMFreed(sizeof coveringTriangle);
            glFinish();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, static_cast<EGLContext>(eglContext_));
            eglContext_ = nullptr;
        }
        if (eglSurface_) {
            eglDestroySurface(display, static_cast<EGLSurface>(eglSurface_));
            eglSurface_ = nullptr;
        }
        if (ioSurface) { // no context was ever made: give it back without a fence
            ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface));
            ZelIoSurfacePool_disuse(ioSurface, false);
            ioSurface = nullptr;
        }
    });
    ZelDispatchQueue_release(drawQueue);
}

bool ZelGraphicsLayer::makeContext() {
    if (eglContext_ || contextFailed_)
        return eglContext_ != nullptr;
    contextFailed_ = true;
    // The context's first turn (see beginWindowContextTurn): it is made and set up, then let go of.
    beginWindowContextTurn();
    ZelDeferCleanup([] { endWindowContextTurn(); });
    EGLDisplay display = ZelGlContext_getEglDisplay();
    EGLConfig config = static_cast<EGLConfig>(ZelGlContext_makePlatformPixelFormat(false, false, -1));
    EGLContext shared = static_cast<EGLContext>(ZelGlContext_getSharedContext());
    if (!display || !config || !shared) {
        ZEL_LOG("Error: Couldn't make the window's OpenGL context: there is no shared context with a window config.");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        ZEL_LOG("Error: eglBindAPI failed for the window's context (0x%x).", eglGetError());
        return false;
    }
    // The window surface is made on the X server: not once it is gone.
    ZelX11_holdIfConnectionLost();
    EGLContext context = eglCreateContext(display, config, shared, nullptr);
    if (context == EGL_NO_CONTEXT) {
        ZEL_LOG("Error: Couldn't make the window's OpenGL context (0x%x).", eglGetError());
        return false;
    }
    // Mesa sizes the surface's first buffers by the window as it is when the surface is made and made current (no
    // frame sizes them again before the first swap), so that size is checked as the frame checks it (see
    // frameBlock), with the server held until then. A window too large for now gets its context from a later frame.
    ServerGrab grab(ZelX11_getDisplay());
    if (!drawableFits()) {
        eglDestroyContext(display, context);
        contextFailed_ = false;
        return false;
    }
    EGLSurface surface =
        eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window->xWindow()), nullptr);
    if (surface == EGL_NO_SURFACE) {
        ZEL_LOG("Error: Couldn't make the window's EGL surface (0x%x).", eglGetError());
        eglDestroyContext(display, context);
        return false;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        ZEL_LOG("Error: Couldn't make the window's OpenGL context current (0x%x).", eglGetError());
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        return false;
    }
    grab.release();
    // Frames are paced by redraw requests and the display refresh; a swap must never block the draw thread.
    eglSwapInterval(display, 0);
    eglContext_ = context;
    eglSurface_ = surface;
    contextFailed_ = false;

    glGenVertexArraysAPPLE(1, &vertexArray_);
    glBindVertexArrayAPPLE(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof coveringTriangle, coveringTriangle, GL_STATIC_DRAW);
    ZelGlPool_logVRAMAllocated(sizeof coveringTriangle);
    GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexShaderSource);
    GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentShaderSource);
    program_ = glCreateProgram();
    glAttachShader(program_, vertexShader);
    glAttachShader(program_, fragmentShader);
    glLinkProgram(program_);
    // The program keeps them for as long as it lives.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint position = glGetAttribLocation(program_, "position");
    receiveTextureUniform = glGetUniformLocation(program_, "t");
    receiveTextureOffsetUniform = glGetUniformLocation(program_, "textureOrigin");
    glUseProgram(program_);
    if (position >= 0) {
        glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
    }
    return true;
}

void ZelGraphicsLayer::draw() {
    double now = ZelLogGetElapsedTime();
    if (now - renderScheduled.load() > 0.4) {
        renderScheduled.store(now);
        displayRequests_.fetch_add(1);
        std::shared_ptr<Liveness> liveness;
        {
            std::lock_guard lock(livenessMutex);
            auto found = livenessTable().find(this);
            if (found == livenessTable().end())
                return;
            liveness = found->second;
        }
        ZelDispatch_async(ZelDispatch_getMainQueue(), [liveness] {
            if (liveness->layer)
                liveness->layer->setNeedsDisplay();
        });
    }
}

void ZelGraphicsLayer::setNeedsDisplay() {
    if (closed.load())
        return;
    if (!displayPending_.exchange(true))
        ZelDispatch_async_f(drawQueue, this, runFrame);
}

void ZelGraphicsLayer::runFrame(void *p) {
    auto *layer = static_cast<ZelGraphicsLayer *>(p);
    layer->displayPending_.store(false);
    layer->drawInContext();
}

void ZelGraphicsLayer::drawInContext() {
    renderScheduled.store(-std::numeric_limits<double>::infinity());
    if (closed.load())
        return;
    if (!makeContext())
        return;
    // The window's context is current only during its turn in the frame (see beginWindowContextTurn), which lets
    // go of it: the draw queue may hand its next frame to another thread, and a context can be current on one
    // thread only.
    frameBlock();

    if (ZelIsDebugEnabled()) {
        ++framesRenderedSinceProfileLogged;
        double now = ZelLogGetTime();
        if (now > lastProfileLoggedTime + 10) {
            ZEL_LOG("%4.1f fps", static_cast<double>(framesRenderedSinceProfileLogged) / 10.0);
            lastProfileLoggedTime = now;
            framesRenderedSinceProfileLogged = 0;
        }
    }
}

void ZelGraphicsLayer::frameBlock() {
    if (ioSurface) {
        ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface));
        ZelIoSurfacePool_disuse(ioSurface, false);
        ioSurface = nullptr;
    }

    ZelGraphicsView *view = window->contentView();
    double scale = window->backingScaleFactor();
    ZelRect content = window->frame();
    Viewport pixelFrame{0, 0, content.width * scale, content.height * scale};
    double w = pixelFrame.width, h = pixelFrame.height;
    Viewport viewport{0, 0, std::trunc(w), std::trunc(h)};

    bool fullScreen = window->isFullScreen();
    ZelSize aspect = window->contentAspectRatio();
    if (!(aspect.width == 0 && aspect.height == 0) && fullScreen) {
        float a = static_cast<float>(aspect.width / aspect.height);
        float r = static_cast<float>(w / h);
        if (a > r) {
            int64_t H = static_cast<int64_t>(w / a);
            viewport = {0, std::trunc(h * 0.5 - static_cast<double>(H / 2)), std::trunc(w), static_cast<double>(H)};
        } else {
            int64_t W = static_cast<int64_t>(h * a);
            viewport = {std::trunc(w * 0.5 - static_cast<double>(W / 2)), 0, static_cast<double>(W), std::trunc(h)};
        }
    }
    uint64_t mask = fullScreen ? window->styleMaskWhenWindowed.load() : window->styleMask();
    if (fullScreen && !(mask & ZelWindowStyleResizable)) {
        ZelRect windowed = view->convertRectToBacking(window->contentRectWhenWindowed());
        int64_t W = static_cast<int64_t>(windowed.width), H = static_cast<int64_t>(windowed.height);
        viewport = {std::trunc(w * 0.5 - static_cast<double>(W / 2)), std::trunc(h * 0.5 - static_cast<double>(H / 2)),
                    static_cast<double>(W), static_cast<double>(H)};
    }

    // A window larger than the largest texture gets no frames until it is smaller again: its pictures couldn't be
    // made at that size, and the software renderer addresses a drawable of more than 2 GiB past its end.
    double largest = static_cast<double>(ZelImageSize_getMaximum());
    if (w > largest || h > largest) {
        if (!tooLarge_)
            ZEL_LOG("Warning: The window is %gx%g pixels, larger than the largest texture (%g pixels a side); it shows "
                    "no frames until it is smaller.",
                    w, h, largest);
        tooLarge_ = true;
        return;
    }
    tooLarge_ = false;

    bool scaleChanged = window->backingScaleFactor() != static_cast<double>(window->backingScaleFactorCached.load());
    if (!(toRect(viewport) == view->viewport()) || firstFrame || scaleChanged) {
        if (scaleChanged)
            viewDidChangeBackingProperties();
        if (resizeCallback)
            resizeCallback(userData, static_cast<unsigned int>(viewport.width),
                           static_cast<unsigned int>(viewport.height));
        view->setViewport(toRect(viewport));
        firstFrame = false;
    }

    ZelIoSurface surface = drawCallback ? drawCallback(userData) : nullptr;
    if (surface) {
        // While the window records, its recorder captures the frame; the reference taken here keeps the recorder
        // alive through the capture even if the recording stops meanwhile.
        if (ZelWindowRecorder *recorder = window->retainRecorder()) {
            recorder->saveImage(surface);
            ZelRelease(recorder);
        }
        ioSurface = surface;
    }
    if (!ioSurface)
        return;

    // The window's context takes its turn for the rest of the frame (see beginWindowContextTurn).
    beginWindowContextTurn();
    ZelDeferCleanup([] { endWindowContextTurn(); });
    ZelX11_holdIfConnectionLost();
    // The drawable that the renderer is about to size its buffers by is the X window as it is now, which a resize
    // by the user may have made larger than the frame that the window has taken (its correction still on the way).
    // Mesa sizes those buffers inside eglMakeCurrent (the first after a swap), by a request of its own for the
    // window's size. Another client's resize between the check and that request would have it make buffers past
    // what the renderer addresses, and the swap's PutImage would then read beyond them, fail, and close the
    // connection to the X server. With the server held for this connection until then, Mesa finds the size that was
    // checked.
    ServerGrab grab(window->xWindow() ? ZelX11_getDisplay() : nullptr);
    if (!drawableFits())
        return;
    if (!eglMakeCurrent(ZelGlContext_getEglDisplay(), static_cast<EGLSurface>(eglSurface_),
                        static_cast<EGLSurface>(eglSurface_), static_cast<EGLContext>(eglContext_))) {
        ZEL_LOG("Error: Couldn't make the window's drawing context current (0x%x); the frame is skipped.",
                eglGetError());
        return;
    }
    grab.release();

    content = window->frame();
    pixelFrame = {0, 0, content.width * scale, content.height * scale};
    unsigned short surfaceWidth = ZelIoSurfacePool_getWidth(ioSurface);
    unsigned short surfaceHeight = ZelIoSurfacePool_getHeight(ioSurface);
    ZelRect v = view->viewport();

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glUseProgram(program_);
    glBindVertexArrayAPPLE(vertexArray_);
    glUniform1i(receiveTextureUniform, 0);

    CGLError error =
        CGLTexImageIOSurface2D(eglContext_, GL_TEXTURE_RECTANGLE, GL_RGB, surfaceWidth, surfaceHeight, GL_BGRA,
                               GL_UNSIGNED_INT_8_8_8_8_REV, ZelIoSurfacePool_getIOSurfaceRef(ioSurface), 0);
    if (error != kCGLNoError) {
        ZEL_LOG("Error in CGLTexImageIOSurface2D(context, GL_TEXTURE_RECTANGLE_EXT, GL_RGB, %zu, %zu, GL_BGRA, "
                "GL_UNSIGNED_INT_8_8_8_8_REV, %d, 0) 2: %s",
                static_cast<size_t>(surfaceWidth), static_cast<size_t>(surfaceHeight),
                static_cast<int>(ZelIoSurfacePool_getId(ioSurface)), CGLErrorString(error));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDeleteTextures(1, &texture);
        return;
    }
    unsigned long bytes = static_cast<unsigned long>(surfaceWidth) * 4 * surfaceHeight;
    ZelGlPool_logVRAMAllocated(bytes);

    glUniform2f(receiveTextureOffsetUniform, static_cast<float>(v.x), static_cast<float>(v.y));
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    if (!(v == toRect(pixelFrame))) {
        // The letterbox bars.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDeleteTextures(1, &texture);
    ZelGlPool_logVRAMFreed(bytes);
    glFlush();
    // The window surface is double-buffered: the frame reaches the window with the swap. Not once the X server is
    // gone: Mesa's swap then never returns.
    ZelX11_holdIfConnectionLost();
    bool swapped = eglSwapBuffers(ZelGlContext_getEglDisplay(), static_cast<EGLSurface>(eglSurface_));
    if (!swapped)
        ZEL_LOG("Error: Couldn't show the window's frame (0x%x).", eglGetError());
    framesDrawn_.fetch_add(1);
}

bool ZelGraphicsLayer::drawableFits() {
    Display *display = ZelX11_getDisplay();
    if (!display || !window->xWindow())
        return true; // the renderer finds no drawable either
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, static_cast<Window>(window->xWindow()), &root, &x, &y, &width, &height, &border, &depth))
        return true;
    double largest = static_cast<double>(ZelImageSize_getMaximum());
    return width <= largest && height <= largest;
}

void ZelGraphicsLayer::viewDidChangeBackingProperties() {
    float newScale = static_cast<float>(window->backingScaleFactor());
    float oldScale = window->backingScaleFactorCached.load();
    if (newScale == oldScale)
        return;
    if (ZelIsDebugEnabled())
        ZEL_LOG("backingScaleFactor changed from %g to %g", static_cast<double>(oldScale),
                static_cast<double>(newScale));
    ZelRect content = window->frame();
    window->backingScaleFactorCached.store(newScale);
    if (updateBackingCallback)
        updateBackingCallback(userData, newScale);
    if (window->maintainsPixelSizeWhenBackingChanges.load()) {
        float ratio = oldScale / newScale;
        ZelSize size{content.width * static_cast<double>(ratio), content.height * static_cast<double>(ratio)};
        // Resizing is X work: it belongs to the main thread, which never waits for this thread.
        ZelGraphicsWindow *w = window;
        std::shared_ptr<Liveness> liveness;
        {
            std::lock_guard lock(livenessMutex);
            auto found = livenessTable().find(this);
            if (found != livenessTable().end())
                liveness = found->second;
        }
        if (liveness)
            ZelDispatch_async(ZelDispatch_getMainQueue(), [liveness, w, size] {
                if (liveness->layer)
                    w->scheduleResize(size);
            });
    }
    content = window->frame();
    float cached = window->backingScaleFactorCached.load();
    if (resizeCallback)
        resizeCallback(userData, static_cast<unsigned int>(content.width * static_cast<double>(cached)),
                       static_cast<unsigned int>(content.height * static_cast<double>(cached)));
}

void ZelGraphicsLayer::enableTriggers() {
    std::lock_guard lock(refreshMutex_);
    if (displayRefresh)
        ZelDisplayRefresh_enableTriggers(displayRefresh, window->requestedFrame(), nullptr);
}

void ZelGraphicsLayer::disableTriggers() {
    std::lock_guard lock(refreshMutex_);
    if (displayRefresh)
        ZelDisplayRefresh_disableTriggers(displayRefresh);
}

void ZelGraphicsLayer::close() {
    closed.store(true);
    {
        std::lock_guard lock(refreshMutex_);
        if (displayRefresh) {
            // No frame-time trigger may follow the close either.
            ZelDisplayRefresh_disableTriggers(displayRefresh);
            ZelRelease(displayRefresh);
            displayRefresh = nullptr;
        }
    }
    // A frame that started before `closed` was set finishes here; later ones see the flag and do nothing.
    ZelDispatch_sync(drawQueue, [] {});
}
