// ZelGraphicsLayer: the OpenGL layer behind a graphics window's content view. It owns the window's draw thread
// (serial queue "org.zel.ZelGraphicsLayer"), the EGL window surface and the context (in the shared context's share
// group) that are current there, and one display-refresh record; it holds the window's four callbacks and their
// user data. Redraw requests become display requests at a limited rate; each display runs one frame on the draw
// thread: the resize and draw callbacks, then the returned surface drawn 1:1 in pixels into the viewport with one
// covering triangle (after waiting on its producer's fence), letterboxed in full screen.
//
// Threads: draw and setNeedsDisplay may be called from any thread; frames, and with them the backing, resize and
// draw callbacks, run on the draw thread one at a time. close waits until a frame under way has finished, so no
// callback runs after it returns. The initialiser and destructor run on the main thread.
// Ownership: the window owns the layer. The surface of the latest frame stays with the layer until the next frame
// (or the destructor) gives it back to the pool. userData is never owned.
#pragma once

#include "library/ZelDisplayRefresh.h"
#include "library/ZelGraphicsWindow.h"
#include "library/ZelWindow.h"
#include "platform/dispatch/ZelDispatch.h"

#include <atomic>
#include <cstdint>
#include <mutex>

extern "C" {
extern const char *ZelGraphicsLayer__moduleDetails;
}

class ZelGraphicsLayer {
public:
    /// Main thread. Calls initCallback(userData, backingScaleFactor) before it returns; the GL context is made on the
    /// draw thread.
    ZelGraphicsLayer(ZelGraphicsWindow *window, ZelWindowOpenGlInitCallback initCallback,
                     ZelWindowOpenGlUpdateBackingCallback updateBackingCallback, float backingScaleFactor,
                     ZelWindowOpenGlResizeCallback resizeCallback, ZelWindowOpenGlDrawCallback drawCallback,
                     void *userData);
    /// Closes the layer, waits for the draw thread, gives the last surface back and frees the GL objects.
    ~ZelGraphicsLayer();
    ZelGraphicsLayer(const ZelGraphicsLayer &) = delete;
    ZelGraphicsLayer &operator=(const ZelGraphicsLayer &) = delete;

    /// A redraw request: sends a display request to the main queue when more than 0.4 s passed since the last one
    /// or a frame has been drawn since.
    void draw();
    /// A display request: one frame is queued on the draw thread unless one is already waiting there.
    void setNeedsDisplay();
    /// Draw thread: the window's backing scale factor changed.
    void viewDidChangeBackingProperties();
    void enableTriggers();
    void disableTriggers();
    /// Sets `closed` and releases the display-refresh record, then waits for a frame under way to finish.
    void close();
    bool isClosed() const { return closed.load(); }

    /// Frames drawn so far (for tests and diagnostics).
    uint64_t framesDrawn() const { return framesDrawn_.load(); }
    /// Display requests sent to the main queue so far (for tests and diagnostics).
    uint64_t displayRequests() const { return displayRequests_.load(); }

    ZelGraphicsWindow *window;
    ZelIoSurface ioSurface = nullptr;
    ZelWindowOpenGlInitCallback initCallback;
    ZelWindowOpenGlUpdateBackingCallback updateBackingCallback;
    ZelWindowOpenGlResizeCallback resizeCallback;
    ZelWindowOpenGlDrawCallback drawCallback;
    void *userData;
    ZelDispatchQueue drawQueue = nullptr;
    std::atomic<double> renderScheduled;
    ZelDisplayRefresh displayRefresh = nullptr;
    int32_t receiveTextureUniform = -1;
    int32_t receiveTextureOffsetUniform = -1;
    bool firstFrame = true;
    std::atomic<bool> closed{false};
    uint64_t framesRenderedSinceProfileLogged = 0;
    double lastProfileLoggedTime = 0;

private:
    /// Draw thread: makes the context and window surface and the GL objects that live as long as they do.
    bool makeContext();
    /// Draw thread: one display.
    void drawInContext();
    void frameBlock();
    static void runFrame(void *layer);
    /// Draw thread: whether the X window's size as the server has it now is one that frames may be drawn at.
    bool drawableFits();

    std::atomic<bool> displayPending_{false};
    std::atomic<uint64_t> framesDrawn_{0};
    std::atomic<uint64_t> displayRequests_{0};
    std::mutex refreshMutex_; ///< guards displayRefresh between enable/disable and close
    // Draw thread only.
    void *eglSurface_ = nullptr;
    void *eglContext_ = nullptr;
    bool contextFailed_ = false;
    bool tooLarge_ = false; ///< the window was too large to draw at the last frame (its warning was logged)
    unsigned int vertexArray_ = 0, buffer_ = 0, program_ = 0;
};
