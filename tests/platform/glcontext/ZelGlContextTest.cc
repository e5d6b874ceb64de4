/*
 * Checks the shared OpenGL context built on EGL: ZelGlContext_perform makes the one shared context
 * current for a block, runs nested calls inline in the same context, lets only one thread's block
 * run at a time, and afterwards restores the caller's own context or none. Objects made inside
 * perform are visible in a caller context created in the same share group.
 * ZelGlContext_deleteLater only records an object, which is gone by the next perform, even when
 * queued from a thread with no context. The display and config queries depend on whether DISPLAY
 * is set, and VGL logs and clears pending GL errors.
 */
#include "platform/glcontext/ZelGlContext.h"
#include "tests/support/ZelTestLog.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ZelGlContext, PerformMakesTheSharedCompatibilityContextCurrentAndRestoresNone) {
    // Precondition: the test thread starts with no current context, so the restore to
    // EGL_NO_CONTEXT below is meaningful.
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    bool ran = false;
    // The handle given to the block is compared directly with eglGetCurrentContext and the shared
    // context, so it is the EGL context itself.
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        ran = true;
        EXPECT_NE(cgl_ctx, nullptr);
        EXPECT_EQ(eglGetCurrentContext(), cgl_ctx);
        EXPECT_EQ(cgl_ctx, ZelGlContext_getSharedContext());
        const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        // The shared context must be a compatibility profile, which its GL_VERSION string names.
        EXPECT_NE(strstr(version, "Compatibility"), nullptr) << version;
        // The state the renderers assume.
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(ZelGlContext, NestedPerformRunsAtOnceInTheSameContext) {
    std::vector<int> order;
    // The order vector shows each nested perform runs inline before its caller continues; a
    // deferred inner block would record 4 before 2.
    ZelGlContext_perform([&](CGLContextObj outer) {
        order.push_back(1);
        ZelGlContext_perform([&](CGLContextObj inner) {
            order.push_back(2);
            EXPECT_EQ(inner, outer);
            ZelGlContext_perform([&](CGLContextObj) { order.push_back(3); });
        });
        // Leaving the nested calls must not unset the outer context.
        EXPECT_EQ(eglGetCurrentContext(), outer);
        order.push_back(4);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(ZelGlContext, ManyThreadsEachHaveTheContextToThemselves) {
    constexpr int threadCount = 8;
    constexpr int blocksPerThread = 40;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> wrongContext{false};
    int counter = 0; // deliberately unsynchronised: the context lock is the only guard
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < blocksPerThread; ++i)
                ZelGlContext_perform([&](CGLContextObj context) {
                    // fetch_add returns the count from before this block entered, so anything but
                    // 0 means two blocks ran at once.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    if (eglGetCurrentContext() != context)
                        wrongContext = true;
                    // Some GL work, so that the block takes a while.
                    GLuint texture = 0;
                    glGenTextures(1, &texture);
                    glBindTexture(GL_TEXTURE_2D, texture);
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glDeleteTextures(1, &texture);
                    ++counter;
                    inside.fetch_sub(1);
                });
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(wrongContext);
    // 8 threads × 40 blocks = 320 increments; a lost update from overlapping blocks would leave
    // fewer.
    EXPECT_EQ(counter, threadCount * blocksPerThread);
}

TEST(ZelGlContext, RestoresTheCallersOwnContextAndSharesObjectsWithIt) {
    EGLDisplay display = ZelGlContext_getEglDisplay();
    ASSERT_NE(display, nullptr);
    // The caller's own context uses the same config and shares objects with the shared context,
    // and it is made current before perform is called.
    EGLContext own = eglCreateContext(display, static_cast<EGLConfig>(ZelGlContext_getEglConfig()),
                                      static_cast<EGLContext>(ZelGlContext_getSharedContext()), nullptr);
    ASSERT_NE(own, EGL_NO_CONTEXT);
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, own));

    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        EXPECT_NE(eglGetCurrentContext(), own);
        EXPECT_EQ(eglGetCurrentContext(), context);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    // perform puts the caller's context back, not EGL_NO_CONTEXT.
    EXPECT_EQ(eglGetCurrentContext(), own);
    // One share group: the texture made in the shared context exists here.
    EXPECT_TRUE(glIsTexture(texture));

    // The deletion is only queued; the next perform runs with the texture already gone, and own is
    // still current afterwards.
    ZelGlContext_deleteLater(ZelGlObject_Texture, texture);
    ZelGlContext_perform([&](CGLContextObj) { EXPECT_FALSE(glIsTexture(texture)); });
    EXPECT_EQ(eglGetCurrentContext(), own);

    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, own);
}

TEST(ZelGlContext, DeletionsWaitForTheNextPerform) {
    GLuint buffer = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    // Queued from a thread with no context at all: bookkeeping only.
    std::thread([&] { ZelGlContext_deleteLater(ZelGlObject_Buffer, buffer); }).join();
    // The buffer queued from the other thread is no longer a buffer by the time this block runs.
    ZelGlContext_perform([&](CGLContextObj) { EXPECT_FALSE(glIsBuffer(buffer)); });
}

TEST(ZelGlContext, Queries) {
    CGLContextObj context = ZelGlContext_getSharedContext();
    // The shared context is not a 3.2 core context, and a null context is also answered false.
    EXPECT_FALSE(ZelGlContext_isOpenGL32Core(context));
    EXPECT_FALSE(ZelGlContext_isOpenGL32Core(nullptr));
    EXPECT_GE(ZelGlContext_getMaximumSupportedMultisampling(context), 1);
    // The surfaceless platform (tests) has no X display and no window configs; X11 has both.
    const char *display = getenv("DISPLAY");
    if (display && *display) {
        EXPECT_NE(ZelGlContext_getX11Display(), nullptr);
        EXPECT_NE(ZelGlContext_getEglConfig(), nullptr);
    } else
        EXPECT_EQ(ZelGlContext_getX11Display(), nullptr);
    // With both flags false and -1 last, the pixel format is the shared EGL config; with the
    // second flag true the request is refused with null and a logged error.
    EXPECT_EQ(ZelGlContext_makePlatformPixelFormat(false, false, -1), ZelGlContext_getEglConfig());
    ZelTestLog log;
    EXPECT_EQ(ZelGlContext_makePlatformPixelFormat(false, true, -1), nullptr);
    EXPECT_TRUE(log.contains("Error:"));
}

TEST(ZelGlContext, VglLogsPendingErrorsAndClearsThem) {
    ZelTestLog log;
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) {
        glEnable(0x7fff); // not a capability
        // VGL reads the pending error, logs it by name and leaves the error state clear, so
        // glGetError then returns GL_NO_ERROR.
        VGL();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    EXPECT_TRUE(log.contains("GL_INVALID_ENUM"));
}

TEST(ZelGlContext, VglWithoutErrorsLogsNothing) {
    ZelTestLog log;
    // With no pending error VGL logs nothing containing "OpenGL error".
    ZelGlContext_perform([&](CGLContextObj cgl_ctx) { VGL(); });
    EXPECT_FALSE(log.contains("OpenGL error"));
}

} // namespace
