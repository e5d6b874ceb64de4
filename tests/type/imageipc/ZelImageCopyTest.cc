// Image copies (2D and rectangle, flipped, scaled, with forced alpha) and the resolvers through which hosts draw a
// received surface into a texture or framebuffer of their own.
#include "platform/glpool/ZelGlPool.h"
#include "platform/surface/ZelSurface.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelImage.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <vector>

using namespace zeltest;

namespace {

// Returns a copy with its rows reversed: output row y takes input row high - 1 - y, so with a
// height of 4, row 0 takes row 3.
Picture flipped(const Picture &p) {
    Picture out(p.wide, p.high);
    for (unsigned long y = 0; y < p.high; ++y)
        for (unsigned long x = 0; x < p.wide; ++x)
            out.at(x, y) = p.at(x, p.high - 1 - y);
    return out;
}

// Reads level 0 of a texture as BGRA bytes.
Picture readTexture(GLenum target, GLuint texture, unsigned long wide, unsigned long high) {
    // The buffer holds four bytes per pixel. The sizes passed in must match the texture's level-0
    // size, because glGetTexImage writes the whole level into this buffer.
    std::vector<unsigned char> bytes(wide * high * 4);
    // The GL calls run inside the context that ZelGlContext_perform supplies, and the texture is
    // unbound again before the block returns.
    ZelGlContext_perform([&](CGLContextObj) {
        glBindTexture(target, texture);
        glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(target, 0);
    });
    Picture p(wide, high);
    // The four bytes of each pixel are taken in memory order, so the Pixel fields get the channels
    // in the BGRA order that was read.
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = {double(bytes[i * 4]), double(bytes[i * 4 + 1]), double(bytes[i * 4 + 2]),
                       double(bytes[i * 4 + 3])};
    return p;
}

// --- Copies ---

TEST(ZelImageCopy, CopiesAreDrawnAsAsked) {
    // The arguments to ZelImage_makeCopy are used here as flip, width, height and force-alpha.
    // Zero sizes keep the source size, and the scale factor carries over to the copy. Each copy
    // gets its own texture name, and every result is retained before use and released at the end.
    Picture input = makePattern(5, 4, false);
    ZelImage image = makeImage(input);
    image->scaleFactor = 2;

    ZelImage same = ZelImage_makeCopy(image, false, 0, 0, false);
    ASSERT_NE(same, nullptr);
    ZelRetain(same);
    EXPECT_NE(same->glTextureName, image->glTextureName);
    EXPECT_FLOAT_EQ(same->scaleFactor, 2);
    EXPECT_TRUE(picturesMatch(readBack(same), input, 0));

    ZelImage upsideDown = ZelImage_makeCopy(image, true, 0, 0, false);
    ASSERT_NE(upsideDown, nullptr);
    ZelRetain(upsideDown);
    EXPECT_TRUE(picturesMatch(readBack(upsideDown), flipped(input), 0));

    // A width of 10 with a height of 0 gives a 10x4 image. The zero height keeps the source height
    // of 4 instead of scaling it with the width.
    ZelImage larger = ZelImage_makeCopy(image, false, 10, 0, false);
    ASSERT_NE(larger, nullptr);
    ZelRetain(larger);
    EXPECT_EQ(larger->pixelsWide, 10u);
    EXPECT_EQ(larger->pixelsHigh, 4u);

    for (ZelImage i : {same, upsideDown, larger})
        ZelRelease(i);
    ZelRelease(image);
}

// A 3x2 RGB buffer of 18 bytes, each set to 200, is passed to ZelImage_makeFromBuffer together
// with freeBuffer. That is why the bytes are copied into malloc'd memory instead of passing the
// vector's own storage.
TEST(ZelImageCopy, ForcedAlphaKeepsAnAlphaChannel) {
    std::vector<unsigned char> rgb(3 * 2 * 3, 200);
    auto *bytes = static_cast<unsigned char *>(malloc(rgb.size()));
    memcpy(bytes, rgb.data(), rgb.size());
    ZelImage opaque = ZelImage_makeFromBuffer(bytes, GL_RGB, 3, 2, ZelImageColorDepth_8, freeBuffer);
    ASSERT_NE(opaque, nullptr);
    ZelRetain(opaque);
    ZelImage plain = ZelImage_makeCopy(opaque, false, 0, 0, false);
    ZelImage withAlpha = ZelImage_makeCopy(opaque, false, 0, 0, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withAlpha, nullptr);
    ZelRetain(plain);
    ZelRetain(withAlpha);
    // Forcing alpha changes the copy's internal format to one with an alpha channel, yet the two
    // copies still compare equal under ZelImage_areEqual.
    EXPECT_FALSE(ZelGlTexture_formatHasAlphaChannel(plain->glInternalFormat));
    EXPECT_TRUE(ZelGlTexture_formatHasAlphaChannel(withAlpha->glInternalFormat));
    EXPECT_TRUE(ZelImage_areEqual(plain, withAlpha));
    ZelRelease(withAlpha);
    ZelRelease(plain);
    ZelRelease(opaque);
}

// A rectangle copy keeps the 6x3 size, the scale factor and the target GL_TEXTURE_RECTANGLE. Its
// pixels are compared with a tolerance of 1 per channel.
TEST(ZelImageCopy, RectangleCopiesAndBack) {
    Picture input = makePattern(6, 3, false);
    ZelImage image = makeImage(input);
    image->scaleFactor = 3;
    ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(image);
    ASSERT_NE(rectangle, nullptr);
    ZelRetain(rectangle);
    EXPECT_EQ(rectangle->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(rectangle->pixelsWide, 6u);
    EXPECT_EQ(rectangle->pixelsHigh, 3u);
    EXPECT_FLOAT_EQ(rectangle->scaleFactor, 3);
    EXPECT_TRUE(picturesMatch(readTexture(GL_TEXTURE_RECTANGLE, rectangle->glTextureName, 6, 3), input, 1));

    // Copying a rectangle texture with ZelImage_makeCopy gives a GL_TEXTURE_2D image again, and
    // its pixels still match the input within 1.
    ZelImage back = ZelImage_makeCopy(rectangle, false, 0, 0, false);
    ASSERT_NE(back, nullptr);
    ZelRetain(back);
    EXPECT_EQ(back->glTextureTarget, static_cast<GLuint>(GL_TEXTURE_2D));
    EXPECT_TRUE(picturesMatch(readBack(back), input, 1));
    ZelRelease(back);
    ZelRelease(rectangle);

    // Setting an unsupported target for a moment makes ZelImage_makeCopy log an error and return
    // null. The target is restored before the image is released. Null input gives null from both
    // copy functions.
    ZelTestLog log;
    GLuint target = image->glTextureTarget;
    image->glTextureTarget = GL_TEXTURE_3D;
    EXPECT_EQ(ZelImage_makeCopy(image, false, 0, 0, false), nullptr);
    image->glTextureTarget = target;
    EXPECT_TRUE(log.contains("Error: Unknown glTextureTarget GL_TEXTURE_3D"));
    EXPECT_EQ(ZelImage_makeCopy(nullptr, false, 0, 0, false), nullptr);
    EXPECT_EQ(ZelImage_makeGlTextureRectangleCopy(nullptr), nullptr);
    ZelRelease(image);
}

// --- Resolvers ---

json_object *send(ZelImage image) { return ZelImage_getInterprocessJson(image); }

// Each case builds a fresh JSON description, then renders into a 6x4 texture attached to a new
// framebuffer, with the viewport set to match. The resolver draws into whichever framebuffer is
// bound. Because the target is the same size as the image, both stretch settings expect the same
// pixels, and only the flip changes the result.
TEST(ZelImageResolve, OntoTheCurrentFramebuffer) {
    Picture input = makePattern(6, 4, true);
    ZelImage image = makeImage(input);
    struct Case {
        bool flip, stretch;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " stretch " << c.stretch);
        json_object *json = send(image);
        ASSERT_NE(json, nullptr);
        GLuint target = 0, framebuffer = 0;
        bool resolved = false;
        ZelGlContext_perform([&](CGLContextObj context) {
            glGenTextures(1, &target);
            glBindTexture(GL_TEXTURE_2D, target);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 6, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, 0);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
            glViewport(0, 0, 6, 4);
            resolved = ZelImage_resolveInterprocessJsonOntoFramebuffer(json, context, c.flip, c.stretch);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            // The flush submits the drawing before readTexture reads the target in a separate
            // ZelGlContext_perform call.
            glFlush();
        });
        json_object_put(json);
        EXPECT_TRUE(resolved);
        EXPECT_TRUE(picturesMatch(readTexture(GL_TEXTURE_2D, target, 6, 4), c.flip ? flipped(input) : input, 0));
        ZelGlContext_perform([&](CGLContextObj) { glDeleteTextures(1, &target); });
    }
    ZelRelease(image);
}

// The texture name is kept in a global so the test can compare it with what the resolver returns.
// The provider receives only a width and a height, and it creates a rectangle texture of that
// size.
GLuint providedTexture = 0;
GLuint provide(unsigned short wide, unsigned short high) {
    ZelGlContext_perform([&](CGLContextObj) {
        glGenTextures(1, &providedTexture);
        glBindTexture(GL_TEXTURE_RECTANGLE, providedTexture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, wide, high, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    });
    return providedTexture;
}

// The resolver returns the texture made by the provider, reports the surface size through the
// out-parameters and hands back the surface. The caller then signals the surface to the pool,
// releases it and deletes the texture.
TEST(ZelImageResolve, IntoAProvidedTexture) {
    Picture input = makePattern(5, 3, false);
    ZelImage image = makeImage(input);
    json_object *json = send(image);
    ASSERT_NE(json, nullptr);
    unsigned long wide = 0, high = 0;
    IOSurfaceRef surface = nullptr;
    GLuint texture = ZelImage_resolveInterprocessJsonUsingTextureProvider(json, provide, &wide, &high, &surface);
    json_object_put(json);
    EXPECT_EQ(texture, providedTexture);
    EXPECT_EQ(wide, 5u);
    EXPECT_EQ(high, 3u);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(picturesMatch(readTexture(GL_TEXTURE_RECTANGLE, texture, 5, 3), input, 0));
    ZelIoSurfacePool_signal(surface);
    CFRelease(surface);
    ZelGlContext_perform([&](CGLContextObj) { glDeleteTextures(1, &providedTexture); });

    // Without a surface nothing is asked of the provider.
    providedTexture = 0;
    // JSON that gives a size but no surface makes the resolver return 0. It still reports the
    // width, and providedTexture, reset to 0 just before, stays 0.
    json_object *noSurface = json_tokener_parse("{\"pixelsWide\":4,\"pixelsHigh\":2}");
    EXPECT_EQ(ZelImage_resolveInterprocessJsonUsingTextureProvider(noSurface, provide, &wide, &high, &surface), 0u);
    EXPECT_EQ(wide, 4u);
    EXPECT_EQ(providedTexture, 0u);
    json_object_put(noSurface);
    ZelRelease(image);
}

// The client texture starts at 4x4. The first resolve passes the same size and expects the
// surface's pixels unchanged. The second passes 7x5 for the same texture and reads back at 7x5,
// drawing a single flat colour so that stretching from 3x2 can be checked with zero tolerance.
TEST(ZelImageResolve, IntoAClientTexture) {
    Picture input = makePattern(4, 4, true);
    ZelImage image = makeImage(input);
    Picture flat(3, 2);
    for (Pixel &p : flat.pixels)
        p = {30, 60, 90, 255};
    ZelImage flatImage = makeImage(flat);
    GLuint client = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glGenTextures(1, &client);
        glBindTexture(GL_TEXTURE_RECTANGLE, client);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    });

    // The same size: the surface's pixels as they are.
    json_object *json = send(image);
    IOSurfaceRef surface = nullptr;
    EXPECT_TRUE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, client, 4, 4, &surface));
    json_object_put(json);
    ASSERT_NE(surface, nullptr);
    ZelIoSurfacePool_signal(surface);
    CFRelease(surface);
    EXPECT_TRUE(picturesMatch(readTexture(GL_TEXTURE_RECTANGLE, client, 4, 4), input, 0));

    // Another size: drawn stretched over the whole texture.
    json = send(flatImage);
    EXPECT_TRUE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, client, 7, 5, &surface));
    json_object_put(json);
    ASSERT_NE(surface, nullptr);
    ZelIoSurfacePool_signal(surface);
    CFRelease(surface);
    Picture stretched(7, 5);
    for (Pixel &p : stretched.pixels)
        p = {30, 60, 90, 255};
    EXPECT_TRUE(picturesMatch(readTexture(GL_TEXTURE_RECTANGLE, client, 7, 5), stretched, 0));

    json = send(image);
    // A client texture name of 0 is refused.
    EXPECT_FALSE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, 0, 4, 4, &surface));
    json_object_put(json);
    ZelGlContext_perform([&](CGLContextObj) { glDeleteTextures(1, &client); });
    ZelRelease(flatImage);
    ZelRelease(image);
}

// `missing` has no pixelsHigh, and `unknown` names a surface ID that fails lookup. Both are
// refused, as is null JSON. The surface out-parameter is left null, and the failed lookup is
// logged.
TEST(ZelImageResolve, BadJsonIsRefused) {
    json_object *missing = json_tokener_parse("{\"ioSurface\":5,\"pixelsWide\":4}");
    json_object *unknown = json_tokener_parse("{\"ioSurface\":2147483001,\"pixelsWide\":4,\"pixelsHigh\":4}");
    IOSurfaceRef surface = nullptr;
    ZelTestLog log;
    ZelGlContext_perform([&](CGLContextObj context) {
        EXPECT_FALSE(ZelImage_resolveInterprocessJsonOntoFramebuffer(missing, context, false, true));
        EXPECT_FALSE(ZelImage_resolveInterprocessJsonOntoFramebuffer(nullptr, context, false, true));
        EXPECT_FALSE(ZelImage_resolveInterprocessJsonOntoFramebuffer(unknown, context, false, true));
    });
    EXPECT_FALSE(ZelImage_resolveInterprocessJsonUsingClientTexture(unknown, 1, 4, 4, &surface));
    EXPECT_EQ(surface, nullptr);
    EXPECT_TRUE(log.contains("Error: IOSurfaceLookup(2147483001) failed."));
    json_object_put(missing);
    json_object_put(unknown);
}

// Overwriting pixelsWide with 9 makes the JSON disagree with the real 4x3 surface. The resolver
// refuses it and logs the mismatch.
TEST(ZelImageResolve, ASurfaceOfAnotherSizeIsRefused) {
    ZelImage image = makeImage(makePattern(4, 3, true));
    json_object *json = send(image);
    ASSERT_NE(json, nullptr);
    json_object_object_add(json, "pixelsWide", json_object_new_int64(9));
    ZelTestLog log;
    bool resolved = true;
    ZelGlContext_perform([&](CGLContextObj context) {
        resolved = ZelImage_resolveInterprocessJsonOntoFramebuffer(json, context, false, true);
    });
    EXPECT_FALSE(resolved);
    EXPECT_TRUE(log.contains("not 9x3 as its JSON says."));
    json_object_put(json);
    ZelRelease(image);
}

} // namespace
