// Graphics windows for tests under an X server: callbacks for a window that draws nothing or one colour, making and
// closing a window from a worker while the test's thread serves the event loop, and the composition coordinates a
// window pixel stands for.
//
// Threads: XServerTest, makeBlank and close on the test's thread (the main thread, see ZelTestMainThread); the
// callbacks and filledSurface on any thread.
//
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#pragma once

#include <gtest/gtest.h>

#include "library/ZelWindow.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/surface/ZelSurface.h"
#include "tests/support/ZelTestMainThread.h"
#include "type/ZelPoint2d.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace ZelTestWindow {

// Callbacks of a window whose frames show nothing.
inline void noInit(void *, float) {}
inline void noBacking(void *, float) {}
inline void noResize(void *, unsigned int, unsigned int) {}
inline ZelIoSurface noDraw(void *) { return nullptr; }

/// An X error handler for the test's own connection: windows the test looks at may go away under it.
inline int ignoreXErrors(Display *, XErrorEvent *) { return 0; }

/// A test on the main thread (see ZelTestMainThread) that needs an X server: skipped when DISPLAY names none, X
/// errors of the test's own connection ignored. A subclass's SetUp calls this one first and returns when
/// IsSkipped().
class XServerTest : public ZelTestMainThread {
protected:
    static void SetUpTestSuite() {
        ZelDispatch_setMainThread();
        XSetErrorHandler(ignoreXErrors);
    }

    void SetUp() override {
        ZelTestMainThread::SetUp();
        const char *display = getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X server";
    }
};

/// A frame for a draw callback: a pool surface of `width` × `height` cleared to the colour and handed over to the
/// windows, so that a test can tell on the screen which frame a window shows; nullptr when the pool has none.
inline ZelIoSurface filledSurface(unsigned width, unsigned height, float red, float green, float blue) {
    ZelIoSurface surface = nullptr;
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint texture = 0;
        surface = ZelIoSurfacePool_use(context, static_cast<unsigned short>(width), static_cast<unsigned short>(height),
                                       &texture);
        if (!surface)
            return;
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glClearColor(red, green, blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
        ZelSurface_handOver(ZelIoSurfacePool_getIOSurfaceRef(surface));
    });
    return surface;
}

/// A window with the callbacks that draw nothing, made on a worker as node code makes it; unretained (the caller
/// takes the first reference), nullptr when it couldn't be made.
inline ZelWindowOpenGl makeBlank() {
    ZelWindowOpenGl window = nullptr;
    ZelTestMainThread::onWorker([&] { window = ZelWindowOpenGl_make(noInit, noBacking, noResize, noDraw, nullptr); });
    return window;
}

/// Closes the window from a worker and serves the event loop until the close has completed (10 s at most); the
/// caller's reference stays.
inline void close(ZelWindowOpenGl window) {
    std::atomic<bool> closed{false};
    ZelTestMainThread::onWorker([&] { ZelWindowOpenGl_close(window, [&] { closed = true; }); });
    ZelTestMainThread::pumpUntil([&] { return closed.load(); }, 10);
}

/// Composition coordinates of the pixel (px, py) of a `width` × `height` window whose viewport is its whole content
/// area, y counted down from the top of the content.
inline ZelPoint2d compositionPoint(double px, double py, int width, int height) {
    double w1 = width - 1, h1 = height - 1;
    double y = height - py - 1; // window points, y up, lowered by 1 as the conversion does
    return ZelPoint2d{static_cast<float>(2 * (px - w1 / 2) / w1),
                      static_cast<float>((2 * (y - h1 / 2) / w1) / ((width / w1) * (h1 / height)))};
}

} // namespace ZelTestWindow
