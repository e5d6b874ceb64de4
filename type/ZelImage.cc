// Images: GL textures of the shared context with their size, their CPU buffers, JSON forms and comparison.
#include "type/ZelImage.h"
#include "type/ZelImage_internal.h"

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/surface/ZelSurface.h"
#include "type/ZelValueCommon.h"
#include "library/ZelImageRenderer.h"
#include "type/ZelShader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The CPU buffers an image owns, by a key naming their layout. The lock guards the map only: reads from the GPU run
// outside it, so a caller already inside a GL block and another thread reading the same image never wait on each
// other in opposite orders.
struct ZelImageCpuCache {
    // A buffer pointer together with the callback that frees it when the image is freed; a null
    // callback leaves the buffer to whoever supplied it.
    struct Buffer {
        void *buffer;
        ZelImage_bufferFreeCallback freeCallback;
    };
    // Taken only around lookups and inserts into buffers, never around GL work.
    std::mutex mutex;
    std::map<std::string, Buffer> buffers;
};

namespace {

// Creates the cache on first use without a lock. When two threads race, compare_exchange lets
// exactly one pointer win, and the loser deletes its own cache and returns the winner's. Each
// image therefore has at most one cache, and the acquire load sees the fully built map.
ZelImageCpuCache *getCpuCache(ZelImage image) {
    std::atomic_ref<ZelImageCpuCache *> slot(image->cpuCache);
    ZelImageCpuCache *cache = slot.load(std::memory_order_acquire);
    if (cache)
        return cache;
    auto *made = new ZelImageCpuCache;
    if (slot.compare_exchange_strong(cache, made, std::memory_order_acq_rel))
        return made;
    delete made;
    return cache;
}

// Copies the malloc'd name into a std::string and frees the original, so callers never manage it;
// a null name becomes "".
std::string constantName(GLenum constant) {
    char *name = ZelGl_stringForConstant(constant);
    std::string text = name ? name : "";
    free(name);
    return text;
}

// Buffers are keyed by the GL format and component type of their bytes: a float buffer uploaded as GL_BGRA must
// never answer a request for GL_BGRA bytes.
std::string bufferKey(GLenum format, GLenum type) { return constantName(format) + " " + constantName(type); }

// Returns null for texture 0 or a zero width or height, before anything is retained. The texture's
// own size is stored apart from the reported pixel size, so it is later released to the pool under
// the size it was allocated with. The texture is retained with the caller's free callback, and the
// image is registered so that its last release runs ZelImage_free.
ZelImage makeImage(GLuint name, GLuint internalFormat, GLuint target, unsigned long pixelsWide,
                   unsigned long pixelsHigh, unsigned long textureWide, unsigned long textureHigh,
                   ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext) {
    if (!name || !pixelsWide || !pixelsHigh)
        return nullptr;
    auto *image = new _ZelImage{};
    image->glTextureName = name;
    image->glInternalFormat = internalFormat;
    image->glTextureTarget = target;
    image->pixelsWide = pixelsWide;
    image->pixelsHigh = pixelsHigh;
    image->scaleFactor = 1;
    image->freeCallbackContext = freeCallbackContext;
    image->glTextureWide = textureWide;
    image->glTextureHigh = textureHigh;
    ZelGlTexture_retain(name, freeCallback, freeCallbackContext);
    ZelRegister(image, ZelImage_free);
    return image;
}

// A new image over `source`'s texture that reports another size; the texture keeps being recycled under its own.
ZelImage makeImageOverTextureOf(ZelImage source, unsigned long pixelsWide, unsigned long pixelsHigh) {
    // No free callback is passed, so this image takes only a plain reference on the shared
    // texture. The source's scale factor carries over.
    ZelImage image = makeImage(source->glTextureName, source->glInternalFormat, source->glTextureTarget, pixelsWide,
                               pixelsHigh, source->glTextureWide, source->glTextureHigh, nullptr, nullptr);
    if (image)
        image->scaleFactor = source->scaleFactor;
    return image;
}

// One row per known GL internal format: its colour depth, and an optional text for summaries.
struct FormatDescription {
    GLenum internalFormat;
    ZelImageColorDepth depth;
    const char *text; // NULL: no description of its own
};

// getColorDepth reads the depth column and getSummary the text column; rows with null text give
// "(unknown)" in a summary. A format missing from the table reads as 8-bit.
const FormatDescription formatDescriptions[] = {
    {GL_LUMINANCE8, ZelImageColorDepth_8, "intensity, 8-bit unsigned integer"},
    {GL_LUMINANCE8_ALPHA8, ZelImageColorDepth_8, "intensity+alpha, each channel 8-bit unsigned integer"},
    {GL_RGB, ZelImageColorDepth_8, "RGB, each channel 8-bit unsigned integer"},
    {GL_RGBA, ZelImageColorDepth_8, "RGBA, each channel 8-bit unsigned integer"},
    {GL_RGBA8, ZelImageColorDepth_8, nullptr},
    {GL_BGRA, ZelImageColorDepth_8, nullptr},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, ZelImageColorDepth_8, nullptr},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, ZelImageColorDepth_8, nullptr},
    {GL_LUMINANCE16F_ARB, ZelImageColorDepth_16, "intensity, 16-bit signed float"},
    {GL_LUMINANCE_ALPHA16F_ARB, ZelImageColorDepth_16, "intensity+alpha, each channel 16-bit signed float"},
    {GL_DEPTH_COMPONENT, ZelImageColorDepth_16, "intensity, 16-bit signed float"},
    {GL_RGB16, ZelImageColorDepth_16, nullptr},
    {GL_RGBA16, ZelImageColorDepth_16, nullptr},
    {GL_RGB16F_ARB, ZelImageColorDepth_16, "RGB, each channel 16-bit signed float"},
    {GL_RGBA16F_ARB, ZelImageColorDepth_16, "RGBA, each channel 16-bit signed float"},
    {GL_LUMINANCE32F_ARB, ZelImageColorDepth_32, "intensity, 32-bit signed float"},
    {GL_LUMINANCE_ALPHA32F_ARB, ZelImageColorDepth_32, "intensity+alpha, each channel 32-bit signed float"},
    {GL_RGB32F_ARB, ZelImageColorDepth_32, "RGB, each channel 32-bit signed float"},
    {GL_RGBA32F_ARB, ZelImageColorDepth_32, "RGBA, each channel 32-bit signed float"},
};

// Linear scan that returns the first row with the format, or null.
const FormatDescription *findFormat(GLenum internalFormat) {
    for (const FormatDescription &row : formatDescriptions)
        if (row.internalFormat == internalFormat)
            return &row;
    return nullptr;
}

// Reads level 0 of the bound texture, telling GL the buffer's size where it can check it.
void getTexImage(GLenum target, GLenum format, GLenum type, size_t size, void *buffer) {
    // The ARB entry point first: Mesa's compatibility contexts accept the core one but write nothing.
    if (epoxy_has_gl_extension("GL_ARB_robustness"))
        glGetnTexImageARB(target, 0, format, type, static_cast<GLsizei>(size), buffer);
    else if (epoxy_gl_version() >= 45)
        glGetnTexImage(target, 0, format, type, static_cast<GLsizei>(size), buffer);
    else
        glGetTexImage(target, 0, format, type, buffer);
}

} // namespace

// --- Makers and lifecycle --------------------------------------------------------------------------------------------

extern "C" ZelImage ZelImage_make(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide,
                                  unsigned long pixelsHigh) {
    // The texture's size is taken to equal the image's size, and no free callback is attached.
    return makeImage(glTextureName, glInternalFormat, GL_TEXTURE_2D, pixelsWide, pixelsHigh, pixelsWide, pixelsHigh,
                     nullptr, nullptr);
}

// Same as ZelImage_make, but the callback and context go to the texture's retain.
extern "C" ZelImage ZelImage_makeClientOwned(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide,
                                             unsigned long pixelsHigh, ZelGlTextureFreeCallback freeCallback,
                                             void *freeCallbackContext) {
    return makeImage(glTextureName, glInternalFormat, GL_TEXTURE_2D, pixelsWide, pixelsHigh, pixelsWide, pixelsHigh,
                     freeCallback, freeCallbackContext);
}

// Rectangle targets are addressed in texels, which changes how wrap modes, copies and shaders
// treat the image.
extern "C" ZelImage ZelImage_makeClientOwnedGlTextureRectangle(GLuint glTextureName, GLuint glInternalFormat,
                                                               unsigned long pixelsWide, unsigned long pixelsHigh,
                                                               ZelGlTextureFreeCallback freeCallback,
                                                               void *freeCallbackContext) {
    return makeImage(glTextureName, glInternalFormat, GL_TEXTURE_RECTANGLE, pixelsWide, pixelsHigh, pixelsWide,
                     pixelsHigh, freeCallback, freeCallbackContext);
}

// Returns the texture to the pool under its own recorded size, narrowed to unsigned short as the
// pool takes it. It then frees each cached CPU buffer.
extern "C" void ZelImage_free(void *pointer) {
    auto image = static_cast<ZelImage>(pointer);
    if (!image)
        return;
    // Uploads hand GL a copy of the pixels, so the texture never reads a CPU buffer after its upload and there is
    // no client storage to detach. Re-specifying the texture here would wipe the pixels of every other image over
    // the same texture.
    ZelGlTexture_release(ZelGlTexturePool_Allocate, image->glTextureTarget, image->glInternalFormat,
                         static_cast<unsigned short>(image->glTextureWide),
                         static_cast<unsigned short>(image->glTextureHigh), image->glTextureName);
    // Each buffer is freed through the callback it was filed with. Buffers from getBuffer carry
    // free; buffers from makeFromBuffer carry whatever callback the caller gave, possibly none.
    if (ZelImageCpuCache *cache = image->cpuCache) {
        for (auto &[key, buffer] : cache->buffers)
            if (buffer.freeCallback)
                buffer.freeCallback(buffer.buffer);
        delete cache;
    }
    delete image;
}

// A null image is ignored, so callers need not test first.
extern "C" void ZelImage_retain(const ZelImage image) {
    if (image)
        ZelRetain(image);
}

extern "C" void ZelImage_release(const ZelImage image) {
    if (image)
        ZelRelease(image);
}

// --- Properties ------------------------------------------------------------------------------------------------------

extern "C" ZelImageWrapMode ZelImage_getWrapMode(ZelImage image) {
    // A null image gives None. A texture whose wrap mode is not one of the three known ones also
    // gives None, including the clamp-to-border that setWrapMode uses for None.
    if (!image)
        return ZelImageWrapMode_None;
    GLint wrap = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glBindTexture(image->glTextureTarget, image->glTextureName);
        glGetTexParameteriv(image->glTextureTarget, GL_TEXTURE_WRAP_S, &wrap);
        glBindTexture(image->glTextureTarget, 0);
    });
    // Only the S wrap is read back; setWrapMode always sets S and T together.
    switch (wrap) {
    case GL_CLAMP_TO_EDGE:
        return ZelImageWrapMode_Clamp;
    case GL_REPEAT:
        return ZelImageWrapMode_Repeat;
    case GL_MIRRORED_REPEAT:
        return ZelImageWrapMode_Mirror;
    default:
        return ZelImageWrapMode_None;
    }
}

// None and any unknown mode both map to GL_CLAMP_TO_BORDER in the switch, and getWrapMode reads
// that back as None.
extern "C" void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode) {
    if (!image)
        return;
    GLint wrap;
    switch (wrapMode) {
    case ZelImageWrapMode_Clamp:
        wrap = GL_CLAMP_TO_EDGE;
        break;
    case ZelImageWrapMode_Repeat:
        wrap = GL_REPEAT;
        break;
    case ZelImageWrapMode_Mirror:
        wrap = GL_MIRRORED_REPEAT;
        break;
    default:
        wrap = GL_CLAMP_TO_BORDER;
        break;
    }
    // Rectangle textures are addressed in texels and only clamp; GL rejects repeating them.
    if (image->glTextureTarget == GL_TEXTURE_RECTANGLE && wrap != GL_CLAMP_TO_EDGE && wrap != GL_CLAMP_TO_BORDER) {
        ZEL_LOG("Warning: Rectangle texture %u can't repeat or mirror; its wrap mode stays as it is.",
                image->glTextureName);
        return;
    }
    // The texture is bound and unbound inside the GL block, and the flush sends the change to the
    // other contexts of the share group.
    ZelGlContext_perform([&](CGLContextObj) {
        glBindTexture(image->glTextureTarget, image->glTextureName);
        glTexParameteri(image->glTextureTarget, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(image->glTextureTarget, GL_TEXTURE_WRAP_T, wrap);
        glBindTexture(image->glTextureTarget, 0);
        glFlushRenderAPPLE();
    });
}

// A null image gives 8-bit. An unknown internal format logs its name and also gives 8-bit.
extern "C" ZelImageColorDepth ZelImage_getColorDepth(ZelImage image) {
    if (!image)
        return ZelImageColorDepth_8;
    if (const FormatDescription *row = findFormat(image->glInternalFormat))
        return row->depth;
    std::string name = constantName(image->glInternalFormat);
    ZEL_LOG("Error: Unknown glInternalFormat %x (%s)", image->glInternalFormat, name.c_str());
    return ZelImageColorDepth_8;
}

// True only for a non-null image with non-zero width and height.
extern "C" bool ZelImage_isPopulated(ZelImage image) { return image && image->pixelsWide && image->pixelsHigh; }

extern "C" ZelRectangle ZelImage_getRectangle(ZelImage image) {
    if (!ZelImage_isPopulated(image))
        return ZelRectangle{};
    // The rectangle is always 2 wide and keeps the image's aspect ratio: a 640×480 image gives 0,0
    // to 2×1.5.
    return ZelRectangle_make(0, 0, 2, 2. * image->pixelsHigh / image->pixelsWide);
}

// A non-null image sorts before null, and two nulls are equal. Otherwise images order by width,
// then height; images of the same size count as equivalent.
extern "C" bool ZelImage_isLessThan(const ZelImage a, const ZelImage b) {
    if (!a || !b)
        return a && !b;
    if (a->pixelsWide != b->pixelsWide)
        return a->pixelsWide < b->pixelsWide;
    return a->pixelsHigh < b->pixelsHigh;
}

// --- The value-type operation set
// --------------------------------------------------------------------------------------

extern "C" json_object *ZelImage_getJson(const ZelImage image) {
    // Holds only the image's address, so the JSON is meaningful only inside this process.
    // makeFromJsonWithDimensions checks the address through ZelValue_retainPointerMember before
    // using it.
    if (!image)
        return nullptr;
    json_object *json = json_object_new_object();
    json_object_object_add(json, "pointer",
                           json_object_new_int64(static_cast<int64_t>(reinterpret_cast<intptr_t>(image))));
    return json;
}

// For example, "640×480 pixels @ 2x", followed by the format's text, the target's name, the
// format's name and the texture ID, each in its own div.
extern "C" char *ZelImage_getSummary(const ZelImage image) {
    if (!image)
        return strdup("No image");
    const FormatDescription *row = findFormat(image->glInternalFormat);
    const char *description = row && row->text ? row->text : "(unknown)";
    std::string target = constantName(image->glTextureTarget);
    std::string format = constantName(image->glInternalFormat);
    return ZelValue_format("<div>%lu×%lu pixels @ %gx</div>\n<div>%s</div>\n<div>OpenGL: %s, %s, ID %u</div>",
                           image->pixelsWide, image->pixelsHigh, image->scaleFactor, description, target.c_str(),
                           format.c_str(), image->glTextureName);
}

extern "C" char *ZelImage_getString(const ZelImage image) { return ZelValue_takeJsonString(ZelImage_getJson(image)); }

extern "C" ZelImage ZelImage_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelImage_makeFromJson);
}

// Zero for both dimensions means the size stored in the JSON is kept.
extern "C" ZelImage ZelImage_makeFromJson(json_object *json) { return ZelImage_makeFromJsonWithDimensions(json, 0, 0); }

static ZelImage receiveSurface(IOSurfaceID surfaceId, unsigned long surfaceWide, unsigned long surfaceHigh,
                               unsigned long pixelsWide, unsigned long pixelsHigh);

// Three forms are read, in this order: a "pointer" in this process, a "color", and an "ioSurface"
// from another process. A JSON with none of these gives null.
extern "C" ZelImage ZelImage_makeFromJsonWithDimensions(json_object *json, unsigned long pixelsWide,
                                                        unsigned long pixelsHigh) {
    if (!json)
        return nullptr;

    json_object *member = nullptr;
    if (json_object_object_get_ex(json, "pointer", &member)) {
        // The source is validated and referenced for the length of this call. That reference is
        // dropped before returning, whichever image is chosen.
        auto source = static_cast<ZelImage>(ZelValue_retainPointerMember(member, ZelImage_free, "An", "image"));
        if (!source)
            return nullptr;
        ZelImage image = nullptr;
        // With no size requested, or a size equal to the source's, the source itself is returned.
        // With both dimensions requested, a new image over its texture is made. With only one
        // dimension requested and a size mismatch, the result is null: for a 64×64 source and a
        // request of 100×0, neither branch applies.
        if ((!pixelsWide && !pixelsHigh) || (source->pixelsWide == pixelsWide && source->pixelsHigh == pixelsHigh))
            image = source;
        else if (pixelsWide && pixelsHigh)
            image = makeImageOverTextureOf(source, pixelsWide, pixelsHigh);
        ZelValue_dropValidatedReference(source);
        return image;
    }

    json_object *wideJson = nullptr, *highJson = nullptr;
    if (!json_object_object_get_ex(json, "pixelsWide", &wideJson) ||
        !json_object_object_get_ex(json, "pixelsHigh", &highJson))
        return nullptr;
    int64_t jsonWide = json_object_get_int64(wideJson), jsonHigh = json_object_get_int64(highJson);
    // A zero or negative size, or a non-numeric size that reads as 0, rejects the JSON.
    if (jsonWide <= 0 || jsonHigh <= 0)
        return nullptr;
    double scaleFactor = 1;
    json_object *scaleJson = nullptr;
    // A scale factor is used only if it is numeric; otherwise it stays 1.
    if (json_object_object_get_ex(json, "scaleFactor", &scaleJson) &&
        (json_object_is_type(scaleJson, json_type_double) || json_object_is_type(scaleJson, json_type_int)))
        scaleFactor = json_object_get_double(scaleJson);
    // A requested dimension overrides the JSON's. The JSON's own size is still what the surface is
    // checked against.
    unsigned long wide = pixelsWide ? pixelsWide : static_cast<unsigned long>(jsonWide);
    unsigned long high = pixelsHigh ? pixelsHigh : static_cast<unsigned long>(jsonHigh);

    // Colour images are rendered fresh at the chosen size; the scale factor is not applied to
    // them.
    if (json_object_object_get_ex(json, "color", &member))
        return ZelImage_makeColorImage(wide, high, ZelColor_makeFromJson(member));

    if (json_object_object_get_ex(json, "ioSurface", &member)) {
        ZelImage image =
            receiveSurface(static_cast<IOSurfaceID>(json_object_get_int64(member)),
                           static_cast<unsigned long>(jsonWide), static_cast<unsigned long>(jsonHigh), wide, high);
        if (image)
            image->scaleFactor = static_cast<float>(scaleFactor);
        return image;
    }
    return nullptr;
}

// --- Pixels ----------------------------------------------------------------------------------------------------------

extern "C" ZelImageRowLayout ZelImage_getRowLayout(unsigned long bytesPerPixel, unsigned long pixelsWide,
                                                   unsigned long bytesPerRow) {
    // Zero or tight rows keep this default layout. Rows shorter than tight, or a stride with
    // zero-byte pixels, are invalid. Example with 3-byte pixels and width 5 (tight 15): a stride
    // of 16 matches alignment 2; a stride of 24 rounds to 16 for every alignment but divides by 3,
    // so it gives a row length of 8; a stride of 20 fits neither rule and is repacked.
    ZelImageRowLayout layout{true, 1, 0, false};
    unsigned long tight = bytesPerPixel * pixelsWide;
    if (!bytesPerRow || bytesPerRow == tight)
        return layout;
    if (bytesPerRow < tight || !bytesPerPixel) {
        layout.valid = false;
        return layout;
    }
    // An alignment describes the stride only when rounding the tight row up to it gives exactly the stride.
    for (int alignment : {2, 4, 8}) {
        unsigned long rounded = (tight + alignment - 1) / alignment * alignment;
        if (rounded == bytesPerRow) {
            layout.alignment = alignment;
            return layout;
        }
    }
    if (bytesPerRow % bytesPerPixel == 0)
        layout.rowLength = static_cast<int>(bytesPerRow / bytesPerPixel);
    else
        layout.repack = true;
    return layout;
}

// Counts the cached buffers without creating a cache, so an image that has never been read gives
// 0.
extern "C" unsigned long ZelImage_getCpuBufferCount(void *pointer) {
    auto image = static_cast<ZelImage>(pointer);
    if (!image || !image->cpuCache)
        return 0;
    std::lock_guard guard(image->cpuCache->mutex);
    return image->cpuCache->buffers.size();
}

// A stride of 0 means tightly packed rows.
extern "C" ZelImage ZelImage_makeFromBuffer(const void *pixels, GLuint format, unsigned long pixelsWide,
                                            unsigned long pixelsHigh, ZelImageColorDepth colorDepth,
                                            ZelImage_bufferFreeCallback freeCallback) {
    return ZelImage_makeFromBufferWithStride(pixels, format, pixelsWide, pixelsHigh, 0, colorDepth, freeCallback);
}

extern "C" ZelImage ZelImage_makeFromBufferWithStride(const void *pixels, GLuint format, unsigned long pixelsWide,
                                                      unsigned long pixelsHigh, unsigned long bytesPerRow,
                                                      ZelImageColorDepth colorDepth,
                                                      ZelImage_bufferFreeCallback freeCallback) {
    // A zero size returns null silently; missing pixels are logged.
    if (!pixelsWide || !pixelsHigh)
        return nullptr;
    if (!pixels) {
        ZEL_LOG("Error: No pixels to make a %lux%lu image from.", pixelsWide, pixelsHigh);
        return nullptr;
    }
    if (!ZelGlTexturePool_isSizeSupported(pixelsWide, pixelsHigh))
        return nullptr;

    // 16-bit depth uploads half floats and 32-bit depth uploads floats, so each channel is 2 or 4
    // bytes; any other depth uses 1 byte and the format's own type.
    unsigned long componentBytes = colorDepth == ZelImageColorDepth_16   ? 2
                                   : colorDepth == ZelImageColorDepth_32 ? 4
                                                                         : 1;
    unsigned long bytesPerPixel = ZelGlTexture_getChannelCount(format) * componentBytes;
    GLenum type = colorDepth == ZelImageColorDepth_16   ? GL_HALF_FLOAT
                  : colorDepth == ZelImageColorDepth_32 ? GL_FLOAT
                                                        : ZelGlTexture_getType(format);
    // The stride decides whether GL can read the rows in place through unpack alignment or row
    // length, or whether they must be repacked first.
    ZelImageRowLayout layout = ZelImage_getRowLayout(bytesPerPixel, pixelsWide, bytesPerRow);
    if (!layout.valid) {
        ZEL_LOG("Not sure how to handle this stride:");
        ZEL_LOG("\t%dx%d", static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh));
        ZEL_LOG("\tbytesPerRow   = %d", static_cast<int>(bytesPerRow));
        ZEL_LOG("\tbytesPerPixel = %d", static_cast<int>(bytesPerPixel));
        ZEL_LOG("\tleftoverBytes = %d", static_cast<int>(bytesPerRow) - static_cast<int>(bytesPerPixel * pixelsWide));
        return nullptr;
    }

    GLuint internalFormat = static_cast<GLuint>(ZelImageColorDepth_getGlInternalFormat(format, colorDepth));
    GLuint texture = 0;
    bool uploaded = false;
    ZelGlContext_perform([&](CGLContextObj context) {
        // The pool texture is allocated with no pixels; glTexImage2D below fills it. Zero means
        // none was available.
        texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat,
                                       static_cast<unsigned short>(pixelsWide), static_cast<unsigned short>(pixelsHigh),
                                       format, nullptr);
        if (!texture)
            return;
        std::vector<unsigned char> packed;
        const void *data = pixels;
        // Only strides that neither alignment nor row length can express are copied into tight
        // rows. The vector lives until after the upload.
        if (layout.repack) {
            unsigned long tight = bytesPerPixel * pixelsWide;
            packed.resize(tight * pixelsHigh);
            for (unsigned long row = 0; row < pixelsHigh; ++row)
                memcpy(packed.data() + row * tight, static_cast<const unsigned char *>(pixels) + row * bytesPerRow,
                       tight);
            data = packed.data();
        }
        // Errors left by earlier work are reported there, not taken for this upload's.
        _VGL(context, __FILE__, __LINE__, __func__);
        // GL's unpack alignment defaults to 4, so it is changed only when the layout differs, and
        // restored below. Tight rows set it to 1, so odd row sizes are read correctly.
        if (layout.alignment != 4)
            glPixelStorei(GL_UNPACK_ALIGNMENT, layout.alignment);
        // Set only for strides given in whole pixels, and reset to 0 after the upload, so later
        // uploads in the shared context see the defaults.
        if (layout.rowLength)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, layout.rowLength);
        glBindTexture(GL_TEXTURE_2D, texture);
        // GL copies the pixels here (there is no client storage on this platform); the image still owns the buffer
        // so that reading back in the upload's own layout costs nothing.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, format, type, data);
        // Read before any state is restored, so the error belongs to this upload alone.
        GLenum error = glGetError();
        glBindTexture(GL_TEXTURE_2D, 0);
        if (layout.alignment != 4)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (layout.rowLength)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glFlushRenderAPPLE();
        if (error != GL_NO_ERROR) {
            std::string formatName = constantName(format), typeName = constantName(type);
            ZEL_LOG("Error: Couldn't upload a %lux%lu %s %s image (GL error 0x%x).", pixelsWide, pixelsHigh,
                    formatName.c_str(), typeName.c_str(), error);
            return;
        }
        uploaded = true;
    });
    // No texture means nothing was allocated, so there is nothing to hand back.
    if (!texture)
        return nullptr;
    if (!uploaded) {
        // Hand the texture back to the pool through one reference of our own.
        ZelGlTexture_retain(texture, nullptr, nullptr);
        ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat,
                             static_cast<unsigned short>(pixelsWide), static_cast<unsigned short>(pixelsHigh), texture);
        return nullptr;
    }

    // The caller's pixel buffer is then filed in the image's cache, so a later getBuffer in the
    // same layout returns it without reading from GL.
    ZelImage image = ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh);
    // Padded buffers are filed under their layout, so that a request for tight rows never gets one.
    GLenum keyType = colorDepth == ZelImageColorDepth_16   ? GL_HALF_FLOAT
                     : colorDepth == ZelImageColorDepth_32 ? GL_FLOAT
                                                           : GL_UNSIGNED_BYTE;
    // The key names the format plus half float, float or unsigned byte by depth. For 8-bit depth
    // this is unsigned byte even when the upload type came from the format. A tight 8-bit GL_BGRA
    // upload therefore matches getBuffer(GL_BGRA)'s key exactly.
    std::string key = bufferKey(format, keyType);
    // Tight rows have alignment 1 and no suffix. A stride of 24 for 20-byte rows adds "
    // alignment=8", which no read-back key has.
    if (layout.alignment != 1)
        key += " alignment=" + std::to_string(layout.alignment);
    // The suffix gives the stride in bytes, not in pixels.
    if (layout.rowLength || layout.repack)
        key += " rowLength=" + std::to_string(bytesPerRow);
    ZelImageCpuCache *cache = getCpuCache(image);
    std::lock_guard guard(cache->mutex);
    // The image is new, so this is the key's only entry. The pixels stay in use for the image's
    // whole life, because getBuffer can return them, and the callback frees them in ZelImage_free.
    cache->buffers[key] = {const_cast<void *>(pixels), freeCallback};
    return image;
}

namespace {
// Maps a format asked of getBuffer to the GL format and type that the read-back uses, and the
// bytes each pixel takes.
struct ReadBackFormat {
    GLenum requested;
    unsigned int channels;
    unsigned int bytesPerChannel;
    GLenum type;
    GLenum glFormat; // 0: the requested format itself
};
// The 16-bit and 32-bit rows read back as BGRA. For example, GL_RGBA16F_ARB gives 8 bytes per
// pixel of half floats in BGRA order.
const ReadBackFormat readBackFormats[] = {
    {GL_LUMINANCE, 1, 1, GL_UNSIGNED_BYTE, GL_LUMINANCE},
    {GL_R16, 1, 2, GL_UNSIGNED_SHORT, GL_RED},
    {GL_DEPTH_COMPONENT16, 1, 2, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT},
    {GL_LUMINANCE_ALPHA, 2, 1, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA},
    {GL_RGB, 3, 1, GL_UNSIGNED_BYTE, GL_RGB},
    {GL_BGR, 3, 1, GL_UNSIGNED_BYTE, GL_BGR},
    {GL_RGBA, 4, 1, GL_UNSIGNED_BYTE, GL_RGBA},
    {GL_BGRA, 4, 1, GL_UNSIGNED_BYTE, GL_BGRA},
    {GL_RGBA16I_EXT, 4, 2, GL_UNSIGNED_SHORT, GL_BGRA},
    {GL_RGBA16F_ARB, 4, 2, GL_HALF_FLOAT, GL_BGRA},
    {GL_RGBA32F_ARB, 4, 4, GL_FLOAT, GL_BGRA},
};
// Written to the start of the destination before the read. If its bytes are still there
// afterwards, GL wrote nothing.
const char canary[] = "Zel";
} // namespace

// Returns a buffer owned by the image's cache; the caller must not free it, and it lives until the
// image is freed. The first request for a layout reads the texture back from GL, and later
// requests reuse that buffer.
extern "C" const unsigned char *ZelImage_getBuffer(ZelImage image, GLuint format) {
    if (!image)
        return nullptr;
    // Depth textures are read back only as 16-bit depth.
    if (image->glInternalFormat == GL_DEPTH_COMPONENT && format != GL_DEPTH_COMPONENT16) {
        ZEL_LOG("Error: Image has format GL_DEPTH_COMPONENT, which must be fetched as GL_DEPTH_COMPONENT16.");
        return nullptr;
    }
    const ReadBackFormat *row = nullptr;
    for (const ReadBackFormat &candidate : readBackFormats)
        if (candidate.requested == format)
            row = &candidate;
    if (!row) {
        std::string name = constantName(format);
        ZEL_LOG("Error: Unknown format %s.", name.c_str());
        return nullptr;
    }

    // Uses the same key scheme as makeFromBuffer, so an uploaded buffer in this layout answers the
    // request directly.
    std::string key = bufferKey(row->glFormat, row->type);
    ZelImageCpuCache *cache = getCpuCache(image);
    {
        // The lock covers only the lookup. The GL read below runs unlocked, so two threads may
        // both read the same layout; the insert at the end keeps just one result.
        std::lock_guard guard(cache->mutex);
        auto found = cache->buffers.find(key);
        if (found != cache->buffers.end())
            return static_cast<const unsigned char *>(found->second.buffer);
    }

    // A 640×480 GL_BGRA read gives 4 bytes per pixel, 2560 bytes per row and 1,228,800 bytes in
    // all.
    size_t pixelBytes = size_t{row->channels} * row->bytesPerChannel;
    size_t rowBytes = image->pixelsWide * pixelBytes;
    size_t size = rowBytes * image->pixelsHigh;
    // Zeroed so that rows the texture lacks stay zero. A size of 0 still allocates 1 byte, so a
    // null result always means failure.
    auto *buffer = static_cast<unsigned char *>(calloc(size ? size : 1, 1));
    if (!buffer) {
        ZEL_LOG("Error: Couldn't allocate %zu bytes to read back a %lux%lu image.", size, image->pixelsWide,
                image->pixelsHigh);
        return nullptr;
    }

    bool failed = false;
    GLenum error = GL_NO_ERROR;
    ZelGlContext_perform([&](CGLContextObj context) {
        _VGL(context, __FILE__, __LINE__, __func__);
        glBindTexture(image->glTextureTarget, image->glTextureName);
        // The texture's own size decides how much GL writes; an image over another image's texture may report
        // another size, and GL must never write past the buffer.
        GLint textureWide = 0, textureHigh = 0;
        // The GL texture's real size, which for an image over another image's texture can differ
        // from pixelsWide and pixelsHigh.
        glGetTexLevelParameteriv(image->glTextureTarget, 0, GL_TEXTURE_WIDTH, &textureWide);
        glGetTexLevelParameteriv(image->glTextureTarget, 0, GL_TEXTURE_HEIGHT, &textureHigh);
        if (textureWide <= 0 || textureHigh <= 0) {
            glBindTexture(image->glTextureTarget, 0);
            failed = true;
            return;
        }
        bool sameSize = static_cast<unsigned long>(textureWide) == image->pixelsWide &&
                        static_cast<unsigned long>(textureHigh) == image->pixelsHigh;
        size_t textureRowBytes = static_cast<size_t>(textureWide) * pixelBytes;
        size_t textureSize = textureRowBytes * static_cast<size_t>(textureHigh);
        std::vector<unsigned char> whole;
        unsigned char *destination = buffer;
        // When the sizes differ, the whole texture is read into a scratch vector and only the
        // image's part is copied out afterwards.
        if (!sameSize) {
            whole.resize(textureSize);
            destination = whole.data();
        }
        // The canary needs 4 bytes, so it is skipped for tinier textures, which then cannot detect
        // an empty read.
        if (textureSize > 3)
            memcpy(destination, canary, sizeof canary);
        // Rows that are not a multiple of 4 bytes would be padded under GL's default pack
        // alignment of 4. For example, 3-byte RGB at width 5 gives 15-byte rows, padded to 16.
        // Alignment 1 keeps the rows tight.
        if (textureRowBytes % 4)
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
        getTexImage(image->glTextureTarget, row->glFormat, row->type, textureSize, destination);
        error = glGetError();
        glBindTexture(image->glTextureTarget, 0);
        // Restored to GL's default unconditionally, whether or not it was changed.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (textureSize > 3 && memcmp(destination, canary, 3) == 0) {
            failed = true;
            return;
        }
        // Copies the overlap row by row: the narrower of the two row widths, and the lower of the
        // two heights.
        if (!sameSize) {
            // Rows the texture doesn't have stay zero; columns past the image's width are left out.
            size_t copyBytes = std::min(rowBytes, textureRowBytes);
            size_t rows = std::min<size_t>(image->pixelsHigh, static_cast<size_t>(textureHigh));
            for (size_t y = 0; y < rows; ++y)
                memcpy(buffer + y * rowBytes, whole.data() + y * textureRowBytes, copyBytes);
        }
    });
    // Frees the read-back buffer, and the image's cache stays without an entry for this layout, so
    // the next call tries GL again.
    if (failed) {
        if (error != GL_NO_ERROR)
            ZEL_LOG("OpenGL Error: %d", error);
        else
            ZEL_LOG("Warning: glGetTexImage() says it was successful, but it didn't actually copy any data.  This "
                    "might happen if the input texture has an IOSurface bound to it.");
        free(buffer);
        return nullptr;
    }

    std::lock_guard guard(cache->mutex);
    // try_emplace keeps the first buffer filed, so the buffer freed by a thread that loses the
    // race was never handed out.
    auto [entry, inserted] = cache->buffers.try_emplace(key, ZelImageCpuCache::Buffer{buffer, free});
    if (!inserted)
        free(buffer); // another thread read it meanwhile; every caller gets the one cached buffer
    return static_cast<const unsigned char *>(entry->second.buffer);
}

// --- Comparison and colour images
// --------------------------------------------------------------------------------------

extern "C" bool ZelImage_areEqualWithinTolerance(const ZelImage a, const ZelImage b, unsigned char tolerance) {
    // Two nulls are equal, and images of different sizes never are. Images over the same texture
    // count as equal without reading pixels.
    if (!a && !b)
        return true;
    if (!a || !b || a->pixelsWide != b->pixelsWide || a->pixelsHigh != b->pixelsHigh)
        return false;
    if (a->glTextureName == b->glTextureName)
        return true;
    // Both images are read as 8-bit BGRA, whatever their formats, so every pixel compares as 4
    // bytes.
    const unsigned char *pa = ZelImage_getBuffer(a, GL_BGRA);
    const unsigned char *pb = ZelImage_getBuffer(b, GL_BGRA);
    if (!pa || !pb)
        return false;
    // The counts come from the internal formats and decide whether a colour image is being
    // compared with an intensity one.
    unsigned int channelsA = ZelGlTexture_getChannelCount(a->glInternalFormat);
    unsigned int channelsB = ZelGlTexture_getChannelCount(b->glInternalFormat);
    unsigned long wide = a->pixelsWide;
    size_t pixels = size_t{wide} * a->pixelsHigh;
    // Each channel may differ by up to tolerance. With a tolerance of 0, only identical bytes
    // pass.
    auto exceeds = [&](int x, int y) { return abs(x - y) > tolerance; };
    // Bytes are stored B, G, R, A, so they are printed in the order 2, 1, 0, 3 to read as RGBA.
    auto logPixel = [&](size_t i) {
        if (ZelIsDebugEnabled()) {
            const unsigned char *x = pa + i * 4, *y = pb + i * 4;
            ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): RGBA %d,%d,%d,%d vs %d,%d,%d,%d",
                    static_cast<long>(i % wide), static_cast<long>(i / wide), x[2], x[1], x[0], x[3], y[2], y[1], y[0],
                    y[3]);
        }
    };
    // Each of the colour pixel's B, G and R bytes is compared with the grey pixel's red byte, and
    // the alphas with each other. With a tolerance of 2, colour B=10 G=12 R=11 against a grey red
    // of 11 differs by 1, 1 and 0, and passes.
    if ((channelsA == 4 && channelsB == 1) || (channelsA == 1 && channelsB == 4)) {
        bool aIsColour = channelsA == 4;
        for (size_t i = 0; i < pixels; ++i) {
            const unsigned char *colour = (aIsColour ? pa : pb) + i * 4;
            const unsigned char *grey = (aIsColour ? pb : pa) + i * 4;
            if (exceeds(colour[0], grey[2]) || exceeds(colour[1], grey[2]) || exceeds(colour[2], grey[2]) ||
                exceeds(colour[3], grey[3])) {
                logPixel(i);
                return false;
            }
        }
        return true;
    }
    // Otherwise the two images are compared byte by byte across all four channels, stopping at the
    // first byte out of tolerance.
    for (size_t i = 0; i < pixels * 4; ++i) {
        if (exceeds(pa[i], pb[i])) {
            if (ZelIsDebugEnabled()) {
                size_t p = i / 4;
                const unsigned char *x = pa + p * 4, *y = pb + p * 4;
                ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): abs(%d - %d) > %d (RGBA %d,%d,%d,%d vs "
                        "%d,%d,%d,%d)",
                        static_cast<long>(p % wide), static_cast<long>(p / wide), pa[i], pb[i], tolerance, x[2], x[1],
                        x[0], x[3], y[2], y[1], y[0], y[3]);
            }
            return false;
        }
    }
    return true;
}

// Exact equality: tolerance 0, with the same null, size and shared-texture rules.
extern "C" bool ZelImage_areEqual(const ZelImage a, const ZelImage b) {
    return ZelImage_areEqualWithinTolerance(a, b, 0);
}

// An unpopulated image counts as empty, and one that cannot be read back counts as not empty.
// Otherwise the image is empty only if every pixel's alpha, byte 3 of BGRA, is 0.
extern "C" bool ZelImage_isEmpty(const ZelImage image) {
    if (!ZelImage_isPopulated(image))
        return true;
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_BGRA);
    if (!pixels)
        return false;
    size_t count = size_t{image->pixelsWide} * image->pixelsHigh;
    for (size_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3])
            return false;
    return true;
}

// Unlike isEmpty, an unpopulated image gives false. Only the 1-byte luminance of each pixel is
// compared with the threshold, and every pixel must be at or below it.
extern "C" bool ZelImage_isBlackOrTransparent(const ZelImage image, unsigned char threshold) {
    if (!ZelImage_isPopulated(image))
        return false;
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_LUMINANCE);
    if (!pixels)
        return false;
    size_t count = size_t{image->pixelsWide} * image->pixelsHigh;
    for (size_t i = 0; i < count; ++i)
        if (pixels[i] > threshold)
            return false;
    return true;
}

// A zero size, or a colour that gives no shader, returns null.
extern "C" ZelImage ZelImage_makeColorImage(unsigned long pixelsWide, unsigned long pixelsHigh, ZelColor color) {
    if (!pixelsWide || !pixelsHigh)
        return nullptr;
    // Drawn like any other picture of the colour, so an opaque colour gives an image without alpha (which lets the
    // shaders and renderers that hold it treat it as opaque) and a translucent one an image with premultiplied alpha.
    ZelShader shader = ZelShader_makeUnlitColorShader(color);
    if (!shader)
        return nullptr;
    // Held for the duration of the render and released afterwards; the returned image is the
    // renderer's result, null on failure.
    ZelRetain(shader);
    ZelImage image = ZelImageRenderer_render(shader, pixelsWide, pixelsHigh, ZelImageColorDepth_8);
    ZelRelease(shader);
    return image;
}

// --- Inter-process form ----------------------------------------------------------------------------------------------

extern "C" json_object *ZelImage_getInterprocessJson(const ZelImage image) {
    // The size must fit the texture pool, because the surface is taken from a pool sized in
    // unsigned shorts.
    if (!ZelImage_isPopulated(image) || !ZelGlTexturePool_isSizeSupported(image->pixelsWide, image->pixelsHigh))
        return nullptr;
    // The surface's memory is BGRA bytes, row 0 first: exactly what a GL_BGRA read-back gives, whatever the
    // image's format (intensity and depth textures included).
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_BGRA);
    if (!pixels)
        return nullptr;
    IOSurfaceID surfaceId = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint texture = 0;
        // The pool gives a surface of the image's size together with the rectangle texture bound
        // to it; null means none could be had.
        ZelIoSurface surface = ZelIoSurfacePool_use(context, static_cast<unsigned short>(image->pixelsWide),
                                                    static_cast<unsigned short>(image->pixelsHigh), &texture);
        if (!surface)
            return;
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        // The BGRA read-back is uploaded into the surface's texture. The flush makes the pixels
        // reach the surface before its ID leaves this process.
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, static_cast<GLsizei>(image->pixelsWide),
                        static_cast<GLsizei>(image->pixelsHigh), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glFlushRenderAPPLE();
        surfaceId = ZelIoSurfacePool_getId(surface);
        // The surface goes back to its pool marked with true while its ID is handed out in the
        // JSON.
        ZelIoSurfacePool_disuse(surface, true);
    });
    if (!surfaceId)
        return nullptr;
    json_object *json = json_object_new_object();
    // The ID is written as a 32-bit integer; readers take it back with json_object_get_int64.
    json_object_object_add(json, "ioSurface", json_object_new_int(static_cast<int32_t>(surfaceId)));
    json_object_object_add(json, "pixelsWide", json_object_new_int64(static_cast<int64_t>(image->pixelsWide)));
    json_object_object_add(json, "pixelsHigh", json_object_new_int64(static_cast<int64_t>(image->pixelsHigh)));
    json_object_object_add(json, "scaleFactor", json_object_new_double(image->scaleFactor));
    return json;
}

extern "C" char *ZelImage_getInterprocessString(const ZelImage image) {
    return ZelValue_takeJsonString(ZelImage_getInterprocessJson(image));
}

// Copies a received surface into a new image of the requested size.
static ZelImage receiveSurface(IOSurfaceID surfaceId, unsigned long surfaceWide, unsigned long surfaceHigh,
                               unsigned long pixelsWide, unsigned long pixelsHigh) {
    // Both the surface's size and the requested size are checked, since each is narrowed to
    // unsigned short for the pool.
    if (!ZelGlTexturePool_isSizeSupported(surfaceWide, surfaceHigh) ||
        !ZelGlTexturePool_isSizeSupported(pixelsWide, pixelsHigh))
        return nullptr;
    GLuint texture = 0;
    bool copied = false;
    ZelGlContext_perform([&](CGLContextObj context) {
        IOSurfaceRef surface = IOSurfaceLookup(surfaceId);
        if (!surface) {
            ZEL_LOG("Error: IOSurfaceLookup(%d) failed.", static_cast<int>(surfaceId));
            return;
        }
        // A surface whose real size differs from what the JSON claims is refused. It is signalled
        // and released just like one that was used.
        if (IOSurfaceGetWidth(surface) != surfaceWide || IOSurfaceGetHeight(surface) != surfaceHigh) {
            ZEL_LOG("Error: Surface %u is %zux%zu, not %lux%lu as its JSON says.", surfaceId,
                    IOSurfaceGetWidth(surface), IOSurfaceGetHeight(surface), surfaceWide, surfaceHigh);
            ZelIoSurfacePool_signal(surface);
            CFRelease(surface);
            return;
        }
        auto wide = static_cast<unsigned short>(surfaceWide), high = static_cast<unsigned short>(surfaceHigh);
        // A rectangle texture over the surface's memory.
        GLuint source = ZelGlTexturePool_use(context, ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA,
                                             wide, high, GL_BGRA, surface);
        if (source) {
            // Matched by the release at the end of this block, which returns the source texture to
            // the surface pool.
            ZelGlTexture_retain(source, nullptr, nullptr);
            // A fresh 2D RGBA texture of the requested size, which the blit fills.
            texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA,
                                           static_cast<unsigned short>(pixelsWide),
                                           static_cast<unsigned short>(pixelsHigh), GL_BGRA, nullptr);
            if (texture) {
                GLuint framebuffers[2] = {0, 0};
                glGenFramebuffers(2, framebuffers);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, source, 0);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                    glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                    // Scales with linear filtering from the surface's size to the requested one; a
                    // 200×100 surface requested at 100×50 is halved in both directions.
                    glBlitFramebuffer(0, 0, wide, high, 0, 0, static_cast<GLint>(pixelsWide),
                                      static_cast<GLint>(pixelsHigh), GL_COLOR_BUFFER_BIT, GL_LINEAR);
                    // Set only when both framebuffers are complete and the blit raised no GL
                    // error.
                    copied = glGetError() == GL_NO_ERROR;
                }
                if (!copied)
                    ZEL_LOG("Error: Couldn't copy surface %u into an image.", surfaceId);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glDeleteFramebuffers(2, framebuffers);
                glFlushRenderAPPLE();
            }
            // Returns the source texture to the pool under the same target, format and size it was
            // used with.
            ZelGlTexture_release(ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, wide, high, source);
        }
        ZelIoSurfacePool_signal(surface);
        CFRelease(surface);
    });
    if (!texture)
        return nullptr;
    // When the copy failed, the image is still made so that one retain and release free it and
    // hand its texture back to the pool through ZelImage_free.
    ZelImage image = ZelImage_make(texture, GL_RGBA, pixelsWide, pixelsHigh);
    if (!copied) {
        ZelRetain(image);
        ZelRelease(image);
        return nullptr;
    }
    return image;
}

// --- Resolving received surfaces for hosts -------------------------------------------------------------------

namespace {

// What a host's JSON names: the surface id and its size; false when a key is missing.
bool readSurfaceJson(json_object *json, IOSurfaceID *surfaceId, unsigned long *pixelsWide, unsigned long *pixelsHigh) {
    // False only when a key is missing; a negative or zero size comes back as 0.
    json_object *id = nullptr, *wide = nullptr, *high = nullptr;
    if (!json || !json_object_object_get_ex(json, "ioSurface", &id) ||
        !json_object_object_get_ex(json, "pixelsWide", &wide) || !json_object_object_get_ex(json, "pixelsHigh", &high))
        return false;
    *surfaceId = static_cast<IOSurfaceID>(json_object_get_int64(id));
    int64_t w = json_object_get_int64(wide), h = json_object_get_int64(high);
    *pixelsWide = w > 0 ? static_cast<unsigned long>(w) : 0;
    *pixelsHigh = h > 0 ? static_cast<unsigned long>(h) : 0;
    return true;
}

// Logs a failed lookup. A returned surface must be released with CFRelease.
IOSurfaceRef lookUp(IOSurfaceID surfaceId) {
    IOSurfaceRef surface = IOSurfaceLookup(surfaceId);
    if (!surface)
        ZEL_LOG("Error: IOSurfaceLookup(%d) failed.", static_cast<int>(surfaceId));
    return surface;
}

// Binds the surface's pixels to the rectangle texture bound in `context`; false (logged) on failure.
bool bindSurface(CGLContextObj context, IOSurfaceRef surface, unsigned long pixelsWide, unsigned long pixelsHigh) {
    // The surface is used as 32-bit BGRA in reversed byte order, with one plane.
    CGLError error = CGLTexImageIOSurface2D(context, GL_TEXTURE_RECTANGLE, GL_RGBA, static_cast<GLsizei>(pixelsWide),
                                            static_cast<GLsizei>(pixelsHigh), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                                            surface, 0);
    if (error != kCGLNoError) {
        ZEL_LOG("Error in CGLTexImageIOSurface2D(): %s", CGLErrorString(error));
        return false;
    }
    return true;
}

// Passes each vertex's texture coordinate, 0..1, straight through to the fragment stage.
const char *const blitVertexSource = R"(#version 120
attribute vec2 position;
attribute vec2 textureCoordinate;
varying vec2 fragmentTextureCoordinate;
void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	gl_Position = vec4(position, 0., 1.);
}
)";

// Rectangle samplers take texel coordinates, so the 0..1 coordinate is scaled by size and shifted
// by the offset.
const char *const blitFragmentSource = R"(#version 120
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect receiveTexture;
uniform vec4 receiveTextureOffsetAndSize;
varying vec2 fragmentTextureCoordinate;
void main()
{
	gl_FragColor = texture2DRect(receiveTexture,
		receiveTextureOffsetAndSize.xy + fragmentTextureCoordinate * receiveTextureOffsetAndSize.zw);
}
)";

// The blit's buffer and program, shared by every context of the share group; made once.
struct Blitter {
    // The program's attribute and uniform locations start at -1 and are filled in after linking.
    GLuint buffer = 0;
    GLuint program = 0;
    GLint position = -1, textureCoordinate = -1, receiveTexture = -1, offsetAndSize = -1;
};

// Logs the info log when it holds more than the terminator. The shader is returned even if it
// failed to compile.
GLuint compileStage(GLenum type, const char *source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 1) {
        std::string log(static_cast<size_t>(length), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        ZEL_LOG("%s", log.c_str());
    }
    return shader;
}

const Blitter &blitter() {
    // Made once, in whichever context is current on the first call. Later calls from other
    // contexts reuse it, which relies on the buffer and program being shared across the share
    // group.
    static Blitter made = [] {
        Blitter b;
        // Six vertices of x, y, s, t (16 bytes each) form two triangles covering clip space from
        // -1 to 1, with texture coordinates from 0 to 1.
        const GLfloat vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1, -1, 1, 0, 1, 1, -1, 1, 0};
        glGenBuffers(1, &b.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        ZelGlPool_logVRAMAllocated(sizeof vertices);
        GLuint vertex = compileStage(GL_VERTEX_SHADER, blitVertexSource);
        GLuint fragment = compileStage(GL_FRAGMENT_SHADER, blitFragmentSource);
        b.program = glCreateProgram();
        glAttachShader(b.program, vertex);
        glAttachShader(b.program, fragment);
        glLinkProgram(b.program);
        // The program keeps the stages.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        b.position = glGetAttribLocation(b.program, "position");
        b.textureCoordinate = glGetAttribLocation(b.program, "textureCoordinate");
        b.receiveTexture = glGetUniformLocation(b.program, "receiveTexture");
        b.offsetAndSize = glGetUniformLocation(b.program, "receiveTextureOffsetAndSize");
        glFlushRenderAPPLE();
        return b;
    }();
    return made;
}

// Draws the surface over the current framebuffer's viewport. Vertex arrays are not shared between contexts, so each
// blit makes its own in the caller's context.
bool blit(IOSurfaceRef surface, CGLContextObj context, unsigned long pixelsWide, unsigned long pixelsHigh, bool flip,
          bool stretch) {
    // The JSON's size places the drawing; a surface of another size would be read outside its pixels.
    if (IOSurfaceGetWidth(surface) != pixelsWide || IOSurfaceGetHeight(surface) != pixelsHigh) {
        ZEL_LOG("Error: Surface %u is %zux%zu, not %lux%lu as its JSON says.", IOSurfaceGetID(surface),
                IOSurfaceGetWidth(surface), IOSurfaceGetHeight(surface), pixelsWide, pixelsHigh);
        return false;
    }
    // The blit's GL calls go to the context current on the calling thread.
    const Blitter &b = blitter();
    GLuint vertexArray = 0;
    glGenVertexArraysAPPLE(1, &vertexArray);
    glBindVertexArrayAPPLE(vertexArray);
    auto wide = static_cast<unsigned short>(pixelsWide), high = static_cast<unsigned short>(pixelsHigh);
    // A pool texture over the surface; retained below and released after the draw.
    GLuint texture = ZelGlTexturePool_use(context, ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA,
                                          wide, high, GL_BGRA, surface);
    if (!texture) {
        ZEL_LOG("Error: Couldn't allocate texture.");
        _VGL(context, __FILE__, __LINE__, __func__);
        glBindVertexArrayAPPLE(0);
        glDeleteVertexArraysAPPLE(1, &vertexArray);
        return false;
    }
    ZelGlTexture_retain(texture, nullptr, nullptr);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glUseProgram(b.program);
    glUniform1i(b.receiveTexture, 0);
    float w = static_cast<float>(pixelsWide), h = static_cast<float>(pixelsHigh);
    // Stretching maps the whole surface onto the viewport. Flipping starts at row h and steps by
    // -h, so with h=100, t=0 samples row 100 and t=1 samples row 0.
    if (stretch)
        glUniform4f(b.offsetAndSize, 0, flip ? h : 0, w, flip ? -h : h);
    else {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        float vw = static_cast<float>(viewport[2]), vh = static_cast<float>(viewport[3]);
        // Without stretching, a viewport-sized window is sampled, centred horizontally but not
        // vertically: a surface 200 wide in a viewport 100 wide starts at texel 50 and covers up
        // to 150.
        glUniform4f(b.offsetAndSize, (w - vw) / 2, flip ? vh : 0, vw, flip ? -vh : vh);
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    glEnableVertexAttribArray(static_cast<GLuint>(b.position));
    // Interleaved with a 16-byte stride: position at offset 0, texture coordinate at offset 8.
    glVertexAttribPointer(static_cast<GLuint>(b.position), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(b.textureCoordinate));
    glVertexAttribPointer(static_cast<GLuint>(b.textureCoordinate), 2, GL_FLOAT, GL_FALSE, 16,
                          reinterpret_cast<const void *>(8));
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(static_cast<GLuint>(b.position));
    glDisableVertexAttribArray(static_cast<GLuint>(b.textureCoordinate));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    ZelGlTexture_release(ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, wide, high, texture);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArrayAPPLE(0);
    glDeleteVertexArraysAPPLE(1, &vertexArray);
    return true;
}

} // namespace

// The output size is written before any check, so callers get the JSON's size, with negatives
// turned to 0, even on failure. Any texture the provider gave is returned even if the surface
// lookup or bind fails. When outputIOSurface is given, the caller receives the surface and must
// signal and release it.
extern "C" GLuint ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *json,
                                                                       ZelImage_TextureProvider provider,
                                                                       unsigned long *outputPixelsWide,
                                                                       unsigned long *outputPixelsHigh,
                                                                       IOSurfaceRef *outputIOSurface) {
    json_object *member = nullptr;
    unsigned long wide = 0, high = 0;
    if (json && json_object_object_get_ex(json, "pixelsWide", &member))
        wide = static_cast<unsigned long>(std::max<int64_t>(json_object_get_int64(member), 0));
    if (json && json_object_object_get_ex(json, "pixelsHigh", &member))
        high = static_cast<unsigned long>(std::max<int64_t>(json_object_get_int64(member), 0));
    if (outputPixelsWide)
        *outputPixelsWide = wide;
    if (outputPixelsHigh)
        *outputPixelsHigh = high;
    if (outputIOSurface)
        *outputIOSurface = nullptr;
    if (!json || !json_object_object_get_ex(json, "ioSurface", &member) || !provider)
        return 0;
    auto surfaceId = static_cast<IOSurfaceID>(json_object_get_int64(member));
    if (!ZelGlTexturePool_isSizeSupported(wide, high))
        return 0;
    // The provider is asked for a texture of the checked size, narrowed to unsigned short.
    GLuint texture = provider(static_cast<unsigned short>(wide), static_cast<unsigned short>(high));
    if (!texture)
        return 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        IOSurfaceRef surface = lookUp(surfaceId);
        // A caller that takes the surface gets it unsignalled and still referenced. Otherwise it
        // is signalled before binding and released once the texture is unbound.
        if (outputIOSurface)
            *outputIOSurface = surface;
        else if (surface) // nobody to hand it to: done with it here
            ZelIoSurfacePool_signal(surface);
        if (surface && bindSurface(context, surface, wide, high))
            glFlushRenderAPPLE();
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        if (surface && !outputIOSurface)
            CFRelease(surface);
    });
    return texture;
}

// A client texture the same size as the surface has the surface's memory bound to it directly. One
// of another size has its storage replaced and the surface drawn stretched into it. The returned
// surface, if asked for, is the caller's to signal and release.
extern "C" bool ZelImage_resolveInterprocessJsonUsingClientTexture(json_object *json, GLuint clientTexture,
                                                                   unsigned int clientTextureWidth,
                                                                   unsigned int clientTextureHeight,
                                                                   IOSurfaceRef *outputIOSurface) {
    if (outputIOSurface)
        *outputIOSurface = nullptr;
    IOSurfaceID surfaceId = 0;
    unsigned long wide = 0, high = 0;
    if (!clientTexture || !readSurfaceJson(json, &surfaceId, &wide, &high))
        return false;
    if (!ZelGlTexturePool_isSizeSupported(wide, high) ||
        !ZelGlTexturePool_isSizeSupported(clientTextureWidth, clientTextureHeight))
        return false;
    bool result = false;
    ZelGlContext_perform([&](CGLContextObj context) {
        IOSurfaceRef surface = lookUp(surfaceId);
        if (!surface)
            return;
        if (wide == clientTextureWidth && high == clientTextureHeight) {
            glBindTexture(GL_TEXTURE_RECTANGLE, clientTexture);
            result = bindSurface(context, surface, wide, high);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            if (result)
                glFlushRenderAPPLE();
        } else {
            // Drawing below makes its own program current behind the shaders' record of it.
            ZelShader_resetContext(context);
            glBindTexture(GL_TEXTURE_RECTANGLE, clientTexture);
            // Replaces the client texture's storage with empty RGBA8 of its stated size, so its
            // previous contents are lost before the draw.
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, static_cast<GLsizei>(clientTextureWidth),
                         static_cast<GLsizei>(clientTextureHeight), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            GLuint framebuffer = 0;
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, clientTexture, 0);
            GLint viewport[4];
            // Saved and restored around the blit, so the caller's viewport is unchanged.
            glGetIntegerv(GL_VIEWPORT, viewport);
            glViewport(0, 0, static_cast<GLsizei>(clientTextureWidth), static_cast<GLsizei>(clientTextureHeight));
            result = blit(surface, context, wide, high, false, true);
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glFlushRenderAPPLE();
        }
        if (outputIOSurface)
            *outputIOSurface = surface;
        else {
            ZelIoSurfacePool_signal(surface);
            CFRelease(surface);
        }
    });
    return result;
}

// Runs outside ZelGlContext_perform: the draw goes to the framebuffer and viewport current on the
// calling thread, and `context` serves only the texture pool.
extern "C" bool ZelImage_resolveInterprocessJsonOntoFramebuffer(json_object *json, CGLContextObj context, bool flip,
                                                                bool stretch) {
    IOSurfaceID surfaceId = 0;
    unsigned long wide = 0, high = 0;
    if (!readSurfaceJson(json, &surfaceId, &wide, &high) || !ZelGlTexturePool_isSizeSupported(wide, high))
        return false;
    IOSurfaceRef surface = lookUp(surfaceId);
    if (!surface)
        return false;
    bool result = blit(surface, context, wide, high, flip, stretch);
    // The surface is signalled and released whether or not the blit succeeded.
    ZelIoSurfacePool_signal(surface);
    CFRelease(surface);
    return result;
}

// --- Copies ----------------------------------------------------------------------------------------------------------

extern "C" ZelImage ZelImage_makeCopy(ZelImage image, bool flip, unsigned long pixelsWide, unsigned long pixelsHigh,
                                      bool forceAlpha) {
    if (!image)
        return nullptr;
    ZelShader shader = nullptr;
    // Only 2D and rectangle textures can be copied; any other target is logged and refused.
    if (image->glTextureTarget == GL_TEXTURE_2D)
        shader = ZelShader_makeUnlitAlphaPassthruImageShader(image, flip);
    else if (image->glTextureTarget == GL_TEXTURE_RECTANGLE)
        shader = ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, flip);
    else {
        ZEL_LOG("Error: Unknown glTextureTarget %s", constantName(image->glTextureTarget).c_str());
        return nullptr;
    }
    if (!shader)
        return nullptr;
    ZelRetain(shader);
    // A transparent shader renders into a target with alpha, whatever the source holds.
    if (forceAlpha)
        ZelShader_setTransparent(shader, true);
    // A zero dimension keeps the source's, and the copy is rendered at the source's colour depth.
    ZelImage copy = ZelImageRenderer_render(shader, pixelsWide ? pixelsWide : image->pixelsWide,
                                            pixelsHigh ? pixelsHigh : image->pixelsHigh, ZelImage_getColorDepth(image));
    ZelRelease(shader);
    return copy;
}

extern "C" ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image) {
    if (!image)
        return nullptr;
    // The shader is held only while the renderer draws the image into a new texture.
    ZelShader shader = ZelShader_makeUnlitImageShader(image, 1);
    if (!shader)
        return nullptr;
    ZelRetain(shader);
    GLuint internalFormat = 0;
    GLuint texture = ZelImageRenderer_draw_internal(shader, image->pixelsWide, image->pixelsHigh,
                                                    ZelImage_getColorDepth(image), false, true, 0, &internalFormat);
    ZelRelease(shader);
    if (!texture)
        return nullptr;
    // The renderer's texture is wrapped as a rectangle image of the source's size, without a free
    // callback.
    ZelImage copy = makeImage(texture, internalFormat, GL_TEXTURE_RECTANGLE, image->pixelsWide, image->pixelsHigh,
                              image->pixelsWide, image->pixelsHigh, nullptr, nullptr);
    // The copy reports the same scale factor as the source, unlike a plain ZelImage_make, which
    // leaves it at 1.
    if (copy)
        copy->scaleFactor = image->scaleFactor;
    return copy;
}
