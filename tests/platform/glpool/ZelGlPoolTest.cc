/*
 * Tests the pools that recycle GL buffers, textures and pooled surfaces, and the format tables and
 * constant names beside them. Objects are taken with a _use call inside ZelGlContext_perform, held
 * with retain and given back with release, which is bookkeeping any thread may call without a
 * context. Once the retains on an object are all released it returns to the pool under its key:
 * kind and size for buffers, plus mode, target and internal format for textures. The next _use
 * with the same key hands it out again. Misuse is logged and refused without unbalancing the pool,
 * and surfaces disused with quarantine wait for ZelIoSurfacePool_signal.
 */
#include "platform/glpool/ZelGlPool.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// ZelGl_stringForConstant returns a buffer the caller must free; this copies it into a std::string
// and frees it so tests need not.
std::string constantName(GLenum constant) {
    char *text = ZelGl_stringForConstant(constant);
    std::string name = text;
    free(text);
    return name;
}

// --- Buffers ---

TEST(ZelGlPool, BuffersAreRecycledByTypeAndSize) {
    // booked is the pool's VRAM total taken right after the first 1000-byte buffer was made.
    GLuint first = 0, again = 0, other = 0, element = 0;
    unsigned long booked = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        first = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 1000);
        ASSERT_NE(first, 0u);
        booked = ZelGlPool_getVRAMAllocated();
        // Two retains, so the first release below leaves one hold and the buffer stays out of the
        // pool.
        ZelGlPool_retain(first);
        ZelGlPool_retain(first);
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, first);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // An ASSERT inside the block returns only from the block, so perform still restores the
        // context; the store is exactly the 1000 bytes asked for.
        EXPECT_EQ(size, 1000);
    });
    // Releases are bookkeeping only: any thread, no context needed.
    std::thread([&] { ZelGlPool_release(ZelGlPool_ArrayBuffer, 1000, first); }).join();
    ZelGlContext_perform([&](CGLContextObj context) {
        // Still held once: a new one is made.
        other = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 1000);
        EXPECT_NE(other, first);
        ZelGlPool_retain(other);
    });
    // Second release: the holds on first reach zero and it goes back to the array-buffer pool for
    // size 1000.
    ZelGlPool_release(ZelGlPool_ArrayBuffer, 1000, first);
    ZelGlContext_perform([&](CGLContextObj context) {
        // An element-array request of the same size must not be served from the array-buffer pool.
        element = ZelGlPool_use(context, ZelGlPool_ElementArrayBuffer, 1000);
        EXPECT_NE(element, first) << "an element buffer is another kind";
        // The freed array buffer comes back out, still a live GL buffer.
        again = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 1000);
        EXPECT_EQ(again, first);
        EXPECT_TRUE(glIsBuffer(first));
    });
    // The total has not dropped below booked, although a buffer went back and was reused.
    EXPECT_GE(ZelGlPool_getVRAMAllocated(), booked);
    // Each buffer still out is retained once and released once, leaving its holds at zero; other
    // already had one retain from earlier.
    ZelGlPool_retain(again);
    ZelGlPool_retain(element);
    ZelGlPool_release(ZelGlPool_ArrayBuffer, 1000, again);
    ZelGlPool_release(ZelGlPool_ArrayBuffer, 1000, other);
    ZelGlPool_release(ZelGlPool_ElementArrayBuffer, 1000, element);
}

TEST(ZelGlPool, BufferMisuseIsLoggedAndRefused) {
    GLuint buffer = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        ZelTestLog log;
        // A zero size is refused with 0 and a logged error; the valid 64-byte buffer is taken
        // afterwards.
        EXPECT_EQ(ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 0), 0u);
        EXPECT_TRUE(log.contains("Error:"));
        buffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 64);
    });
    // One retain and one release put the buffer back in the pool, so the second release has no
    // hold to undo and is refused.
    ZelGlPool_retain(buffer);
    ZelGlPool_release(ZelGlPool_ArrayBuffer, 64, buffer);
    {
        ZelTestLog log;
        ZelGlPool_release(ZelGlPool_ArrayBuffer, 64, buffer);
        EXPECT_TRUE(log.contains("Error:"));
    }
    {
        ZelTestLog log;
        // A name the pool never handed out cannot be retained.
        ZelGlPool_retain(987654);
        EXPECT_TRUE(log.contains("Error:"));
    }
    // The refused release left the pool sound: the buffer comes back once, not twice.
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint a = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 64);
        GLuint b = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 64);
        // a is the pooled buffer and b is new, because the buffer was put back once only.
        EXPECT_EQ(a, buffer);
        EXPECT_NE(b, buffer);
    });
}

// --- Textures ---

TEST(ZelGlTexturePool, TexturesAreRecycledWithTheirSamplingReset) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        // Allocate mode gives the texture 16×8 GL_RGBA storage with GL_BGRA data and no pixels.
        texture =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_BGRA, nullptr);
        ASSERT_NE(texture, 0u);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        // Sampling state is changed so the reuse below can show it was reset.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    // One retain, then the release from another thread returns the texture to the pool under its
    // full key.
    ZelGlTexture_retain(texture, nullptr, nullptr);
    std::thread([&] {
        ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, texture);
    }).join();
    ZelGlContext_perform([&](CGLContextObj context) {
        // 8×16 has the same pixel count with the sides swapped, and still must not match the 16×8
        // entry.
        GLuint otherSize =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 8, 16, GL_BGRA, nullptr);
        EXPECT_NE(otherSize, texture);
        // Same size with GL_RGBA16F_ARB internal format is a different key too.
        GLuint otherFormat = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA16F_ARB, 16,
                                                  8, GL_BGRA, nullptr);
        EXPECT_NE(otherFormat, texture);
        GLuint again =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_BGRA, nullptr);
        // Only the exact key returns the recycled name, with wrap back at GL_CLAMP_TO_EDGE and min
        // filter at GL_LINEAR.
        EXPECT_EQ(again, texture);
        glBindTexture(GL_TEXTURE_2D, again);
        GLint wrap = 0, filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(filter, GL_LINEAR);
        // Each texture is released under its own key; the ternaries give otherSize 8×16 and
        // otherFormat the float format, the rest 16×8 GL_RGBA.
        for (GLuint name : {otherSize, otherFormat, again}) {
            ZelGlTexture_retain(name, nullptr, nullptr);
            ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D,
                                 name == otherFormat ? GL_RGBA16F_ARB : GL_RGBA, name == otherSize ? 8 : 16,
                                 name == otherSize ? 16 : 8, name);
        }
    });
}

// Context for the free callback: counts calls and copies the record handed in so it can be checked
// after the callback returns.
struct FreeCallbackLog {
    int calls = 0;
    ZelGlTextureRecord record{};
};

TEST(ZelGlTexturePool, AFreeCallbackTakesThePlaceOfRecycling) {
    FreeCallbackLog seen;
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        texture =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_BGRA, nullptr);
    });
    ASSERT_NE(texture, 0u);
    // The first retain attaches the callback with &seen as context; the second retain adds a plain
    // hold, so two releases are needed.
    ZelGlTexture_retain(
        texture,
        [](ZelGlTextureRecord *record) {
            auto *log = static_cast<FreeCallbackLog *>(record->freeCallbackContext);
            ++log->calls;
            log->record = *record;
        },
        &seen);
    ZelGlTexture_retain(texture, nullptr, nullptr);
    ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, texture);
    // One hold is left, so neither recycling nor the callback happens yet.
    EXPECT_EQ(seen.calls, 0);
    ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, texture);
    // The last release calls the callback once, with the name, internal format, target and size
    // given at allocation.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record.glTextureName, texture);
    EXPECT_EQ(seen.record.glInternalFormat, static_cast<GLuint>(GL_RGBA));
    EXPECT_EQ(seen.record.glTextureTarget, static_cast<GLuint>(GL_TEXTURE_2D));
    EXPECT_EQ(seen.record.pixelsWide, 4u);
    EXPECT_EQ(seen.record.pixelsHigh, 4u);
    // The client kept it: it is not handed out again.
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint next =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_BGRA, nullptr);
        // The texture stays a live GL texture, but the pool never hands that name out again.
        EXPECT_NE(next, texture);
        EXPECT_TRUE(glIsTexture(texture));
    });
    // A further release is refused, and the callback is not called twice.
    ZelTestLog log;
    ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, texture);
    EXPECT_TRUE(log.contains("Error:"));
    EXPECT_EQ(seen.calls, 1);
}

TEST(ZelGlTexturePool, SizesOutsideTheLimitsAreRefusedNotTruncated) {
    // Widths and heights are unsigned short, so 65535 and 40000 reach the pool unchanged and must
    // be refused rather than cut down; zero sides are refused too.
    struct Case {
        unsigned short width, height;
        GLenum target;
    } cases[] = {
        {0, 16, GL_TEXTURE_2D},
        {16, 0, GL_TEXTURE_2D},
        {65535, 16, GL_TEXTURE_2D},
        {16, 40000, GL_TEXTURE_RECTANGLE},
    };
    for (const Case &c : cases) {
        ZelTestLog log;
        // Starts at 1 so a 0 afterwards shows the call itself returned 0.
        GLuint texture = 1;
        ZelGlContext_perform([&](CGLContextObj context) {
            texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, c.target, GL_RGBA, c.width, c.height,
                                           GL_BGRA, nullptr);
        });
        EXPECT_EQ(texture, 0u) << c.width << "x" << c.height;
        EXPECT_TRUE(log.contains("Error:")) << c.width << "x" << c.height;
    }
    ZelTestLog log;
    // isSizeSupported takes wider values: 70000×16 is refused and logged with its size, 16×0 is
    // refused, 1920×1080 is accepted.
    EXPECT_FALSE(ZelGlTexturePool_isSizeSupported(70000, 16));
    EXPECT_TRUE(log.contains("70000x16"));
    EXPECT_FALSE(ZelGlTexturePool_isSizeSupported(16, 0));
    EXPECT_TRUE(ZelGlTexturePool_isSizeSupported(1920, 1080));
}

TEST(ZelGlTexturePool, NameOnlyAllocationGivesAFreshName) {
    ZelGlContext_perform([&](CGLContextObj context) {
        // NoAllocation mode with 0×0 gives a fresh name per call and no storage, so two calls
        // never share one name.
        GLuint a = ZelGlTexturePool_use(context, ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, GL_RGBA, 0, 0, GL_BGRA,
                                        nullptr);
        GLuint b = ZelGlTexturePool_use(context, ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, GL_RGBA, 0, 0, GL_BGRA,
                                        nullptr);
        EXPECT_NE(a, 0u);
        EXPECT_NE(a, b);
        // Given back under the NoAllocation key it was made with.
        ZelGlTexture_retain(a, nullptr, nullptr);
        ZelGlTexture_release(ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, GL_RGBA, 0, 0, a);
    });
}

TEST(ZelGlTexturePool, PixelsWrittenInOneBlockReadBackInAnother) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        texture =
            ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_BGRA, nullptr);
        GLuint framebuffer = 0;
        // The texture is attached to a temporary framebuffer and cleared to (0.25, 0.5, 0.75, 1).
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glClearColor(0.25f, 0.5f, 0.75f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        // Flushes the clear before the block ends so the second block reads the written pixels.
        glFlushRenderAPPLE();
    });
    ZelGlContext_perform([&](CGLContextObj) {
        unsigned char pixels[4 * 4 * 4] = {};
        glBindTexture(GL_TEXTURE_2D, texture);
        // BGRA with GL_UNSIGNED_INT_8_8_8_8_REV lays each pixel out as blue, green, red, alpha
        // bytes on little-endian hosts: 0.75×255 = 191.25 → 191, 0.5×255 = 127.5 → 128, 0.25×255 =
        // 63.75 → 64, with a tolerance of 1 for rounding.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(pixels[i * 4 + 0], 191, 1); // blue
            EXPECT_NEAR(pixels[i * 4 + 1], 128, 1); // green
            EXPECT_NEAR(pixels[i * 4 + 2], 64, 1);  // red
            EXPECT_EQ(pixels[i * 4 + 3], 255);
        }
    });
    ZelGlTexture_retain(texture, nullptr, nullptr);
    ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, texture);
}

// --- Formats ---

TEST(ZelGlTexture, FormatTables) {
    // Each format's expected channel count and alpha flag, across generic, sized, float,
    // luminance, depth and compressed names.
    struct Case {
        GLenum format;
        unsigned channels;
        bool alpha;
    } cases[] = {
        {GL_BGRA, 4, true},
        {GL_RGBA, 4, true},
        {GL_RGBA8, 4, true},
        {GL_RGBA16F_ARB, 4, true},
        {GL_RGBA32F_ARB, 4, true},
        {GL_RGB, 3, false},
        {GL_BGR, 3, false},
        {GL_RGB16F_ARB, 3, false},
        {GL_RGB32F_ARB, 3, false},
        {GL_LUMINANCE, 1, false},
        {GL_LUMINANCE8, 1, false},
        {GL_LUMINANCE16F_ARB, 1, false},
        {GL_LUMINANCE32F_ARB, 1, false},
        {GL_LUMINANCE_ALPHA, 2, true},
        {GL_LUMINANCE8_ALPHA8, 2, true},
        {GL_LUMINANCE_ALPHA16F_ARB, 2, true},
        {GL_LUMINANCE_ALPHA32F_ARB, 2, true},
        {GL_DEPTH_COMPONENT, 1, false},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, false},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, true},
    };
    // constantName puts the format's name in any failure message.
    for (const Case &c : cases) {
        EXPECT_EQ(ZelGlTexture_getChannelCount(c.format), c.channels) << constantName(c.format);
        EXPECT_EQ(ZelGlTexture_formatHasAlphaChannel(c.format), c.alpha) << constantName(c.format);
    }
    ZelTestLog log;
    // For a format missing from the tables the count falls back to 4 with a logged error, and the
    // format has no alpha.
    EXPECT_EQ(ZelGlTexture_getChannelCount(0x1234), 4u);
    EXPECT_TRUE(log.contains("Error:"));
    EXPECT_FALSE(ZelGlTexture_formatHasAlphaChannel(0x1234));
}

TEST(ZelGlTexture, BytesPerPixelAndTypes) {
    // Bytes depend on both formats: GL_RGB read as GL_BGRA is 4, read as GL_RGB it is 3; float
    // formats read as BGRA are four channels of 2 or 4 bytes, giving 8 and 16.
    struct Case {
        GLenum internalFormat, format;
        unsigned bytes;
    } cases[] = {
        {GL_RGBA, GL_BGRA, 4},
        {GL_RGB, GL_BGRA, 4}, // opaque textures are read back as BGRA too
        {GL_RGBA8, GL_BGRA, 4},
        {GL_RGBA16F_ARB, GL_BGRA, 8},
        {GL_RGB16F_ARB, GL_BGRA, 8},
        {GL_RGBA32F_ARB, GL_BGRA, 16},
        {GL_RGB, GL_RGB, 3},
        {GL_LUMINANCE8, GL_LUMINANCE, 1},
        {GL_LUMINANCE32F_ARB, GL_LUMINANCE, 4},
        {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelGlTexture_getBytesPerPixel(c.internalFormat, c.format), c.bytes)
            << constantName(c.internalFormat) << " " << constantName(c.format);

    // The pixel type per data format: BGRA gets the reversed packed 32-bit type, RGBA and
    // luminance get bytes, and Apple YCbCr gets GL_UNSIGNED_SHORT_8_8_APPLE.
    EXPECT_EQ(ZelGlTexture_getType(GL_BGRA), static_cast<GLenum>(GL_UNSIGNED_INT_8_8_8_8_REV));
    EXPECT_EQ(ZelGlTexture_getType(GL_RGBA), static_cast<GLenum>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(ZelGlTexture_getType(GL_LUMINANCE), static_cast<GLenum>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(ZelGlTexture_getType(GL_YCBCR_422_APPLE), static_cast<GLenum>(GL_UNSIGNED_SHORT_8_8_APPLE));
    // The shared context allows a texture of more than 1 MiB.
    EXPECT_GT(ZelGlTexture_getMaximumTextureBytes(ZelGlContext_getSharedContext()), 1024ul * 1024);
}

TEST(ZelGl, ConstantNames) {
    // Where two GL names share one value, a single fixed name comes back, such as GL_RGBA16F_ARB
    // for GL_RGBA16F; an unknown value is printed as lower-case hex.
    struct Case {
        GLenum constant;
        const char *name;
    } cases[] = {
        {GL_BGRA, "GL_BGRA"},
        {GL_RGBA, "GL_RGBA"},
        {GL_RGB, "GL_RGB"},
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
        {GL_TEXTURE_RECTANGLE, "GL_TEXTURE_RECTANGLE_EXT"},
        {GL_RGBA16F, "GL_RGBA16F_ARB"},
        {GL_RGBA32F_ARB, "GL_RGBA32F_ARB"},
        {GL_LUMINANCE8_ALPHA8, "GL_LUMINANCE8_ALPHA8"},
        {GL_DEPTH_COMPONENT, "GL_DEPTH_COMPONENT"},
        {GL_UNSIGNED_INT_8_8_8_8_REV, "GL_UNSIGNED_INT_8_8_8_8_REV"},
        {GL_FLOAT, "GL_FLOAT"},
        {GL_GEOMETRY_SHADER_EXT, "GL_GEOMETRY_SHADER_EXT"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
        {0xdead, "0xdead"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(constantName(c.constant), c.name);
    // Equal constants read alike, whatever name the caller used.
    EXPECT_EQ(constantName(GL_TEXTURE_RECTANGLE_ARB), constantName(GL_TEXTURE_RECTANGLE));
}

// --- Pooled surfaces ---

TEST(ZelIoSurfacePool, SurfacesAreReusedUnlessQuarantined) {
    ZelIoSurface first = nullptr;
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        // A 12×10 surface whose texture name is written through the last pointer and matches
        // getTexture.
        first = ZelIoSurfacePool_use(context, 12, 10, &texture);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(texture, ZelIoSurfacePool_getTexture(first));
        EXPECT_EQ(ZelIoSurfacePool_getWidth(first), 12);
        EXPECT_EQ(ZelIoSurfacePool_getHeight(first), 10);
        EXPECT_NE(ZelIoSurfacePool_getId(first), 0u);
        // The id read from the wrapped surface ref equals the id the pool reports.
        EXPECT_EQ(ZelSurface_getId(ZelIoSurfacePool_getIOSurfaceRef(first)), ZelIoSurfacePool_getId(first));
        // The texture pool hands out the surface's own texture for allocation 2.
        EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, 12,
                                       10, GL_BGRA, ZelIoSurfacePool_getIOSurfaceRef(first)),
                  texture);
        // Disused without quarantine, the surface is returned by the next 12×10 request.
        ZelIoSurfacePool_disuse(first, false);
        ZelIoSurface again = ZelIoSurfacePool_use(context, 12, 10, nullptr);
        EXPECT_EQ(again, first);

        // Sent away: not reused until the receiver signals.
        ZelIoSurfacePool_disuse(again, true);
        ZelIoSurface other = ZelIoSurfacePool_use(context, 12, 10, nullptr);
        EXPECT_NE(other, first);
        ZelIoSurfacePool_disuse(other, false);
    });
    // IOSurfaceLookup by id gives the same ref, retained for the caller, hence the CFRelease after
    // signalling.
    IOSurfaceRef received = IOSurfaceLookup(ZelIoSurfacePool_getId(first));
    ASSERT_EQ(received, ZelIoSurfacePool_getIOSurfaceRef(first));
    // Signalling with the received ref lifts the quarantine on first.
    ZelIoSurfacePool_signal(received);
    CFRelease(received);
    ZelGlContext_perform([&](CGLContextObj context) {
        // Both are free now; the released quarantine makes the first one available again.
        ZelIoSurface a = ZelIoSurfacePool_use(context, 12, 10, nullptr);
        ZelIoSurface b = ZelIoSurfacePool_use(context, 12, 10, nullptr);
        // Either of the two may be first, since the pool's order is not fixed here.
        EXPECT_TRUE(a == first || b == first);
        ZelIoSurfacePool_disuse(a, false);
        ZelIoSurfacePool_disuse(b, false);
    });
    // The surface keeps its texture whatever the texture pool is told.
    ZelGlTexture_retain(texture, nullptr, nullptr);
    ZelGlTexture_release(ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, 12, 10, texture);
    ZelGlTexturePool_disuse(ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, 12, 10, texture);
    ZelGlContext_perform([&](CGLContextObj) { EXPECT_TRUE(glIsTexture(texture)); });
}

TEST(ZelIoSurfacePool, BadRequestsAreRefused) {
    ZelTestLog log;
    ZelGlContext_perform([&](CGLContextObj context) {
        // texture starts at 7 so the reset to 0 for the refused 0×10 request can be seen.
        GLuint texture = 7;
        EXPECT_EQ(ZelIoSurfacePool_use(context, 0, 10, &texture), nullptr);
        EXPECT_EQ(texture, 0u);
        // A surface texture of the wrong size or without a surface.
        EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, 4, 4,
                                       GL_BGRA, nullptr),
                  0u);
    });
    EXPECT_TRUE(log.contains("Error:"));
    // Null surfaces give 0 for id and texture, and disuse and signal accept null and return.
    EXPECT_EQ(ZelIoSurfacePool_getId(nullptr), 0u);
    EXPECT_EQ(ZelIoSurfacePool_getTexture(nullptr), 0u);
    ZelIoSurfacePool_disuse(nullptr, true);
    ZelIoSurfacePool_signal(nullptr);
}

} // namespace
