// Helpers of the image-processing tests: images made from BGRA bytes, read back, and compared with pixels computed
// on the CPU.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "type/ZelImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

/// A pixel as floats in 0..255, premultiplied like the images' pixels.
struct Pixel {
    double b = 0, g = 0, r = 0, a = 0;
};
inline Pixel operator+(Pixel x, Pixel y) { return {x.b + y.b, x.g + y.g, x.r + y.r, x.a + y.a}; }
inline Pixel operator*(double k, Pixel x) { return {k * x.b, k * x.g, k * x.r, k * x.a}; }

/// Pixels of a picture, row 0 first (the first row that an image's texture holds).
struct Picture {
    unsigned long wide = 0, high = 0;
    std::vector<Pixel> pixels;
    Picture(unsigned long w, unsigned long h) : wide(w), high(h), pixels(w * h) {}
    Pixel &at(unsigned long x, unsigned long y) { return pixels[y * wide + x]; }
    const Pixel &at(unsigned long x, unsigned long y) const { return pixels[y * wide + x]; }
    /// The pixel at (x, y) with the coordinates clamped to the edges.
    const Pixel &clamped(long x, long y) const {
        x = std::clamp(x, 0L, static_cast<long>(wide) - 1);
        y = std::clamp(y, 0L, static_cast<long>(high) - 1);
        return at(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    }
    /// Each channel rounded to a whole byte value, as an 8-bit texture stores it.
    Picture rounded() const {
        Picture p = *this;
        for (Pixel &x : p.pixels)
            x = {std::round(x.b), std::round(x.g), std::round(x.r), std::round(x.a)};
        return p;
    }
    /// Linear filtering of the picture at a normalised coordinate, clamped to the edges (GL_LINEAR, clamp to edge).
    Pixel sample(double u, double v) const {
        double x = u * wide - 0.5, y = v * high - 0.5;
        long x0 = static_cast<long>(std::floor(x)), y0 = static_cast<long>(std::floor(y));
        double fx = x - x0, fy = y - y0;
        return (1 - fy) * ((1 - fx) * clamped(x0, y0) + fx * clamped(x0 + 1, y0)) +
               fy * ((1 - fx) * clamped(x0, y0 + 1) + fx * clamped(x0 + 1, y0 + 1));
    }
};

/// A deterministic test pattern with varied colour and alpha, premultiplied (no channel above its alpha).
inline Picture makePattern(unsigned long wide, unsigned long high, bool opaque) {
    Picture p(wide, high);
    for (unsigned long y = 0; y < high; ++y)
        for (unsigned long x = 0; x < wide; ++x) {
            double a = opaque ? 255 : static_cast<double>(255 - ((x * 37 + y * 91) % 160));
            unsigned seed = static_cast<unsigned>(x * 7919 + y * 104729 + 17);
            auto channel = [&](unsigned salt) { return std::floor(a * (((seed * salt) >> 3) % 256) / 255.); };
            p.at(x, y) = {channel(2654435761u), channel(40503u), channel(2246822519u), a};
        }
    return p;
}

inline void freeBuffer(void *buffer) { free(buffer); }

/// A new 8-bit image of the picture (GL_BGRA bytes), retained: the caller releases it.
inline ZelImage makeImage(const Picture &picture) {
    auto *bytes = static_cast<unsigned char *>(malloc(picture.pixels.size() * 4));
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const Pixel &p = picture.pixels[i];
        bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(p.b));
        bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(p.g));
        bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(p.r));
        bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(p.a));
    }
    ZelImage image =
        ZelImage_makeFromBuffer(bytes, GL_BGRA, picture.wide, picture.high, ZelImageColorDepth_8, freeBuffer);
    if (!image)
        free(bytes);
    ZelRetain(image);
    return image;
}

/// A new 8-bit rectangle-texture image of the picture, retained: the caller releases it.
inline ZelImage makeRectangleImage(const Picture &picture) {
    std::vector<unsigned char> bytes(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const Pixel &p = picture.pixels[i];
        bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(p.b));
        bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(p.g));
        bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(p.r));
        bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(p.a));
    }
    auto wide = static_cast<unsigned short>(picture.wide), high = static_cast<unsigned short>(picture.high);
    GLuint rectangle = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        rectangle = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, wide, high,
                                         GL_BGRA, nullptr);
        if (!rectangle)
            return;
        glBindTexture(GL_TEXTURE_RECTANGLE, rectangle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, wide, high, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glFlushRenderAPPLE();
    });
    if (!rectangle)
        return nullptr;
    // The pool's texture goes back to the pool when the image is done with it.
    ZelImage image = ZelImage_makeClientOwnedGlTextureRectangle(
        rectangle, GL_RGBA, picture.wide, picture.high,
        [](ZelGlTextureRecord *record) {
            ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, record->glTextureTarget, record->glInternalFormat,
                                    static_cast<unsigned short>(record->pixelsWide),
                                    static_cast<unsigned short>(record->pixelsHigh), record->glTextureName);
        },
        nullptr);
    ZelRetain(image);
    return image;
}

/// The image's pixels as read back in GL_BGRA bytes; an empty picture when the read-back fails.
inline Picture readBack(ZelImage image) {
    if (!image)
        return Picture(0, 0);
    const unsigned char *bytes = ZelImage_getBuffer(image, GL_BGRA);
    if (!bytes)
        return Picture(0, 0);
    Picture p(image->pixelsWide, image->pixelsHigh);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = {static_cast<double>(bytes[i * 4]), static_cast<double>(bytes[i * 4 + 1]),
                       static_cast<double>(bytes[i * 4 + 2]), static_cast<double>(bytes[i * 4 + 3])};
    return p;
}

/// Checks every channel of every pixel within `tolerance`, naming the first few that differ.
inline ::testing::AssertionResult picturesMatch(const Picture &actual, const Picture &expected, double tolerance) {
    if (actual.wide != expected.wide || actual.high != expected.high)
        return ::testing::AssertionFailure() << "size " << actual.wide << "x" << actual.high << ", expected "
                                             << expected.wide << "x" << expected.high;
    int reported = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    std::string failures;
    for (unsigned long y = 0; y < actual.high; ++y)
        for (unsigned long x = 0; x < actual.wide; ++x) {
            const Pixel &p = actual.at(x, y), &q = expected.at(x, y);
            if (std::fabs(p.b - q.b) > tolerance || std::fabs(p.g - q.g) > tolerance ||
                std::fabs(p.r - q.r) > tolerance || std::fabs(p.a - q.a) > tolerance) {
                if (reported++ < 6)
                    failures += "\n  (" + std::to_string(x) + "," + std::to_string(y) + "): BGRA " +
                                std::to_string(p.b) + " " + std::to_string(p.g) + " " + std::to_string(p.r) + " " +
                                std::to_string(p.a) + ", expected " + std::to_string(q.b) + " " + std::to_string(q.g) +
                                " " + std::to_string(q.r) + " " + std::to_string(q.a);
            }
        }
    if (reported)
        return ::testing::AssertionFailure() << reported << " pixels differ by more than " << tolerance << failures;
    return ::testing::AssertionSuccess();
}

} // namespace zeltest
