/*
 * Tests the surface layer. One group creates surfaces with counted references and lookups by id,
 * and checks that bad sizes and null are refused. Another hands a texture between the shared GL
 * context and a draw thread's own EGL context. Another shares a surface with a copy of this test
 * binary spawned as a second process. The rest check that ids are not consecutive and that planted
 * shared-memory objects are imported only when this user alone may write them. Every write is
 * followed by ZelSurface_handOver before another context waits for it and reads the pixels back.
 */
#include "platform/surface/ZelSurface.h"
#include "platform/heap/ZelLog.h"
#include "tests/support/ZelTestLog.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Copied into the child's environment, so the spawned process gets everything this one has plus
// the id variable.
extern char **environ;

namespace {

// Fills the surface's texture with one colour through a framebuffer of the current context.
void fill(IOSurfaceRef surface, float r, float g, float b, float a) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, ZelSurface_getTexture(surface),
                           0);
    // An ASSERT in a void helper returns only from fill; the calling test carries on, and the
    // failure is still reported.
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

// BGRA bytes of a rectangle texture of the current context.
std::vector<unsigned char> readBack(GLuint texture, unsigned width, unsigned height) {
    // Four bytes a pixel, so 5 × 3 gives 60 bytes, zeroed before the read.
    std::vector<unsigned char> pixels(width * height * 4, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return pixels;
}

// Compares each pixel's channels in B, G, R, A order within ±1 to allow for rounding: a 0.5 clear
// is 127.5 and may read back as 127 or 128. An ASSERT stops at the first bad channel.
void expectColor(const std::vector<unsigned char> &pixels, int b, int g, int r, int a) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        ASSERT_NEAR(pixels[i + 0], b, 1) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 1], g, 1) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 2], r, 1) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 3], a, 1) << "pixel " << i / 4;
    }
}

// A lookup adds a reference without changing the live count and is dropped with CFRelease. After
// the last release, the id finds nothing.
TEST(ZelSurface, IdsLookUpTheSameSurfaceWithCountedReferences) {
    unsigned long live = ZelSurface_getLiveCount();
    IOSurfaceRef surface = ZelSurface_create(8, 6);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(ZelSurface_getLiveCount(), live + 1);
    IOSurfaceID surfaceId = IOSurfaceGetID(surface);
    EXPECT_NE(surfaceId, 0u);
    EXPECT_EQ(IOSurfaceGetWidth(surface), 8u);
    EXPECT_EQ(IOSurfaceGetHeight(surface), 6u);
    EXPECT_FALSE(ZelSurface_isImported(surface));

    IOSurfaceRef found = IOSurfaceLookup(surfaceId);
    EXPECT_EQ(found, surface);
    CFRelease(found);
    EXPECT_EQ(ZelSurface_getLiveCount(), live + 1);

    IOSurfaceRef other = ZelSurface_create(8, 6);
    EXPECT_NE(IOSurfaceGetID(other), surfaceId);
    ZelSurface_release(other);

    ZelSurface_release(surface);
    EXPECT_EQ(ZelSurface_getLiveCount(), live);
    EXPECT_EQ(IOSurfaceLookup(surfaceId), nullptr);
}

// Zero or oversized dimensions and null handles give null, 0 or false instead of crashing. Binding
// with no context gives kCGLBadContext.
TEST(ZelSurface, BadSizesAndNullAreRefused) {
    EXPECT_EQ(ZelSurface_create(0, 4), nullptr);
    EXPECT_EQ(ZelSurface_create(4, 70000), nullptr);
    EXPECT_EQ(ZelSurface_create(20000, 4), nullptr); // above the rectangle-texture limit
    EXPECT_EQ(ZelSurface_lookup(0), nullptr);
    EXPECT_EQ(ZelSurface_getId(nullptr), 0u);
    EXPECT_EQ(ZelSurface_getTexture(nullptr), 0u);
    ZelSurface_release(nullptr);
    EXPECT_FALSE(ZelSurface_export(nullptr));
    EXPECT_EQ(CGLTexImageIOSurface2D(nullptr, GL_TEXTURE_RECTANGLE, GL_RGBA, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                     nullptr, 0),
              kCGLBadContext);
    EXPECT_STREQ(CGLErrorString(kCGLNoError), "no error");
}

// The shared context fills RGBA (1, 0.5, 0, 1), read back as B 0, G 128, R 255, A 255. The draw
// thread then fills blue, which the shared context reads back as 255, 0, 0, 255 after waiting for
// that hand-over.
TEST(ZelSurface, WrittenInOneContextReadBackInAnother) {
    constexpr unsigned width = 5, height = 3;
    IOSurfaceRef surface = ZelSurface_create(width, height);
    ASSERT_NE(surface, nullptr);
    ZelGlContext_perform([&](CGLContextObj) {
        fill(surface, 1.f, 0.5f, 0.f, 1.f);
        ZelSurface_handOver(surface);
    });

    // A window's draw thread: its own context in the shared context's share group.
    std::thread([&] {
        EGLDisplay display = ZelGlContext_getEglDisplay();
        eglBindAPI(EGL_OPENGL_API);
        EGLContext own = eglCreateContext(display, static_cast<EGLConfig>(ZelGlContext_getEglConfig()),
                                          static_cast<EGLContext>(ZelGlContext_getSharedContext()), nullptr);
        ASSERT_NE(own, EGL_NO_CONTEXT);
        ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, own));

        ZelSurface_waitForHandOver(surface);
        expectColor(readBack(ZelSurface_getTexture(surface), width, height), 0, 128, 255, 255);

        // Bound into a texture of this context, as the window binds each frame.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        EXPECT_EQ(CGLTexImageIOSurface2D(own, GL_TEXTURE_RECTANGLE, GL_RGBA, width, height, GL_BGRA,
                                         GL_UNSIGNED_INT_8_8_8_8_REV, surface, 0),
                  kCGLNoError);
        // A size other than the surface's own, here 6 × 3 for a 5 × 3 surface, is refused with
        // kCGLBadValue.
        EXPECT_EQ(CGLTexImageIOSurface2D(own, GL_TEXTURE_RECTANGLE, GL_RGBA, width + 1, height, GL_BGRA,
                                         GL_UNSIGNED_INT_8_8_8_8_REV, surface, 0),
                  kCGLBadValue);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        expectColor(readBack(texture, width, height), 0, 128, 255, 255);
        glDeleteTextures(1, &texture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // This context writes the next frame and hands it back.
        fill(surface, 0.f, 0.f, 1.f, 1.f);
        ZelSurface_handOver(surface);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, own);
    }).join();

    ZelGlContext_perform([&](CGLContextObj) {
        ZelSurface_waitForHandOver(surface);
        expectColor(readBack(ZelSurface_getTexture(surface), width, height), 255, 0, 0, 255);
    });
    ZelSurface_release(surface);
}

// Run by the test below in a second process: looks the surface up by the id it is given, checks its pixels and
// signals that it is done.
TEST(ZelSurfaceChild, LooksUpASurfaceOfAnotherProcess) {
    // Without the variable the test was run on its own rather than spawned, so it skips instead of
    // failing.
    const char *idText = getenv("ZEL_SURFACE_TEST_ID");
    if (!idText)
        GTEST_SKIP() << "run by ZelSurface.SharedAcrossProcessesThroughTheId";
    // The parent writes the id as decimal text with std::to_string.
    IOSurfaceRef surface = IOSurfaceLookup(static_cast<IOSurfaceID>(strtoul(idText, nullptr, 10)));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(ZelSurface_isImported(surface));
    EXPECT_EQ(IOSurfaceGetWidth(surface), 7u);
    EXPECT_EQ(IOSurfaceGetHeight(surface), 4u);
    ZelGlContext_perform([&](CGLContextObj) {
        ZelSurface_waitForHandOver(surface);
        // The parent's fill (0, 0.25, 1, 1) reads back as B 255, G 64, R 0, A 255, since 0.25 ×
        // 255 = 63.75 rounds to 64.
        expectColor(readBack(ZelSurface_getTexture(surface), 7, 4), 255, 64, 0, 255);
    });
    // Signalled after the pixel check, so the parent sees the receiver done only once the child
    // got this far.
    ZelSurface_signalReceiverDone(surface);
    CFRelease(surface);
}

TEST(ZelSurface, SharedAcrossProcessesThroughTheId) {
    IOSurfaceRef surface = ZelSurface_create(7, 4);
    ASSERT_NE(surface, nullptr);
    ZelGlContext_perform([&](CGLContextObj) {
        fill(surface, 0.f, 0.25f, 1.f, 1.f);
        ZelSurface_handOver(surface);
    });
    ASSERT_TRUE(ZelSurface_export(surface));
    // Right after export no receiver has signalled yet.
    EXPECT_FALSE(ZelSurface_isReceiverDone(surface));

    std::string idVariable = "ZEL_SURFACE_TEST_ID=" + std::to_string(IOSurfaceGetID(surface));
    std::vector<char *> environment;
    for (char **e = environ; *e; ++e)
        environment.push_back(*e);
    environment.push_back(idVariable.data());
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=ZelSurfaceChild.*";
    // Re-runs this test binary, and the filter limits it to the child test.
    char self[] = "/proc/self/exe";
    char *arguments[] = {self, filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child's exit status carries its gtest result, so any failed check in it shows here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the receiving process failed";
    EXPECT_TRUE(ZelSurface_isReceiverDone(surface));
    ZelSurface_release(surface);
}

TEST(ZelSurface, IdsFollowNoSequence) {
    // Ids that followed from the process id or from each other would let another user take the names of coming
    // surfaces first.
    std::vector<IOSurfaceRef> surfaces;
    for (int i = 0; i < 8; ++i) {
        surfaces.push_back(ZelSurface_create(2, 2));
        ASSERT_NE(surfaces.back(), nullptr);
    }
    int neighbours = 0;
    for (size_t i = 1; i < surfaces.size(); ++i) {
        // Widened to int64_t so the difference of two unsigned ids can be negative. Ids 500 and
        // 501 give a step of 1, which counts as neighbours.
        int64_t step = int64_t{IOSurfaceGetID(surfaces[i])} - int64_t{IOSurfaceGetID(surfaces[i - 1])};
        neighbours += step == 1 || step == -1;
    }
    EXPECT_EQ(neighbours, 0);
    for (IOSurfaceRef surface : surfaces)
        ZelSurface_release(surface);
}

// Puts a shared-memory object under a surface id's name as another process would export a 2 × 1 surface, with the
// given mode and owner.
void plantSurface(IOSurfaceID surfaceId, mode_t mode, uid_t owner) {
    std::string name = "/zel.surface." + std::to_string(surfaceId);
    // Clears any object left under the name by an earlier run, so O_EXCL can succeed.
    shm_unlink(name.c_str());
    // Created 0600 and given the case's mode by fchmod later, since the mode passed to shm_open is
    // masked by the umask and fchmod's is not.
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);
    // Six 32-bit header fields, then the 2 × 1 pixels. When imported, the pixel bytes read back as
    // B 0, G 0, R 255, A 255.
    struct {
        uint32_t magic, surfaceId, width, height, state, ownerPid;
        uint8_t pixels[8];
    } contents{0x5A454C53, surfaceId, 2, 1, 1, 1, {0, 0, 255, 255, 0, 0, 255, 255}};
    ASSERT_EQ(write(fd, &contents, sizeof contents), static_cast<ssize_t>(sizeof contents));
    ASSERT_EQ(fchmod(fd, mode), 0);
    // A group of -1 leaves the group unchanged. Handing the object to another uid needs root.
    ASSERT_EQ(fchown(fd, owner, static_cast<gid_t>(-1)), 0) << strerror(errno);
    close(fd);
}

// Objects owned by this user and writable by the owner alone are imported, whatever others may
// read. Group or world write access, or another owner, makes the lookup fail and log a refusal.
TEST(ZelSurface, OnlySharedMemoryOfThisUserAloneIsImported) {
    const IOSurfaceID surfaceId = 0x7ffffff0;
    const struct {
        const char *name;
        mode_t mode;
        bool otherOwner;
        bool imported;
    } cases[] = {
        {"this user's, 0600", 0600, false, true},
        {"this user's, readable by all", 0644, false, true},
        {"writable by the group", 0620, false, false},
        {"writable by all", 0666, false, false},
        {"another user's", 0600, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without root, fchown to another uid fails, so that case is skipped with a note rather
        // than failed.
        if (c.otherOwner && geteuid() != 0) {
            std::printf("skipped (giving an object away needs root): %s\n", c.name);
            continue;
        }
        plantSurface(surfaceId, c.mode, c.otherOwner ? 65534 : geteuid());
        ZelTestLog log;
        IOSurfaceRef surface = IOSurfaceLookup(surfaceId);
        EXPECT_EQ(surface != nullptr, c.imported);
        EXPECT_EQ(log.contains("Error: Refused surface " + std::to_string(surfaceId)), !c.imported);
        if (surface) {
            EXPECT_TRUE(ZelSurface_isImported(surface));
            ZelGlContext_perform(
                [&](CGLContextObj) { expectColor(readBack(ZelSurface_getTexture(surface), 2, 1), 0, 0, 255, 255); });
            CFRelease(surface);
        }
        // Unlinked after each case, so nothing is left under the name once the test ends.
        shm_unlink(("/zel.surface." + std::to_string(surfaceId)).c_str());
    }
}

TEST(ZelSurface, AnUnexportedSurfaceIsNotFoundElsewhere) {
    // An id that no process has: nothing, and no crash.
    EXPECT_EQ(IOSurfaceLookup(0x7ffffffe), nullptr);
}

} // namespace
