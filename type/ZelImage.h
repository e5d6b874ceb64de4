// ZelImage: the value on every image cable, a reference-counted handle on one texture of the shared GL context
// together with its size and scale factor. Images never change once made, except for the wrap mode, which is a
// parameter of the (possibly shared) texture.
//
// The module also moves pixels across the CPU/GPU boundary: an image made from a CPU buffer owns that buffer, and
// an image read back to the CPU keeps each format it was read in, so a second read-back costs nothing.
//
// Threads: every function may be called from any thread, inside or outside a ZelGlContext_perform block. GL work
// runs in the shared context. The read-back cache of an image has its own lock, which is never held while GL work
// runs, so no lock order with the context lock arises.
// Ownership: makers return images registered with the heap and unretained; holders retain and release. Texts
// returned are malloc'd and freed by the caller; JSON values returned are new (json_object_put by the caller);
// JSON values passed in stay the caller's. Buffers returned by ZelImage_getBuffer are the image's.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "type/ZelColor.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelImageWrapMode.h"
#include "type/ZelRectangle.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

/// The image record. Other modules read the first six fields; the rest belongs to this module.
struct _ZelImage {
    GLuint glTextureName;     ///< the GL texture wrapped by the image
    GLuint glInternalFormat;  ///< the texture's internal format
    GLuint glTextureTarget;   ///< GL_TEXTURE_2D, or GL_TEXTURE_RECTANGLE
    unsigned long pixelsWide; ///< width in pixels
    unsigned long pixelsHigh; ///< height in pixels
    float scaleFactor;        ///< the backing scale the pixels were made for; 1 when made

    // Private.
    void *freeCallbackContext;         ///< the client's context handed with its free callback
    struct ZelImageCpuCache *cpuCache; ///< CPU buffers of the image, made once (atomically) on first need
    unsigned long glTextureWide;       ///< the texture's own size, which the pool recycles it under; it differs
    unsigned long glTextureHigh;       ///< from pixelsWide/High for an image made over another image's texture
};
typedef struct _ZelImage *ZelImage;

/// Frees a buffer that an image made from a CPU buffer owned; called once, when the image is freed.
typedef void (*ZelImage_bufferFreeCallback)(void *buffer);

#ifdef __cplusplus
extern "C" {
#endif

// --- Makers and lifecycle ----------------------------------------------------------------------------------------

/// An image over `glTextureName`, target GL_TEXTURE_2D, scale 1; it holds one pool reference on the texture.
/// NULL (nothing retained) when the name, width or height is 0.
ZelImage ZelImage_make(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide,
                       unsigned long pixelsHigh);
/// As ZelImage_make, but when the texture's last reference goes the pool calls `freeCallback` (with the texture's
/// record and `freeCallbackContext`) instead of recycling the texture.
ZelImage ZelImage_makeClientOwned(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide,
                                  unsigned long pixelsHigh, ZelGlTextureFreeCallback freeCallback,
                                  void *freeCallbackContext);
/// As ZelImage_makeClientOwned, for a GL_TEXTURE_RECTANGLE texture.
ZelImage ZelImage_makeClientOwnedGlTextureRectangle(GLuint glTextureName, GLuint glInternalFormat,
                                                    unsigned long pixelsWide, unsigned long pixelsHigh,
                                                    ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext);
/// The heap's destructor of images: gives the texture reference back and frees the CPU buffers.
void ZelImage_free(void *image);

// --- Properties --------------------------------------------------------------------------------------------------

/// The wrap mode of the image's texture (GL_TEXTURE_WRAP_S); NULL gives none.
ZelImageWrapMode ZelImage_getWrapMode(ZelImage image);
/// Sets both wrap directions of the image's texture, which every image over that texture sees. NULL is ignored.
/// Rectangle textures only clamp: repeat and mirror are refused there with a warning.
void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode);
/// From the internal format; NULL gives 8 bits; an unknown format is logged and gives 8 bits.
ZelImageColorDepth ZelImage_getColorDepth(ZelImage image);
/// Not NULL and both sides non-zero.
bool ZelImage_isPopulated(ZelImage image);
/// The image in scene units: centre (0, 0), width 2, height 2 × pixelsHigh / pixelsWide. NULL gives all zeros.
ZelRectangle ZelImage_getRectangle(ZelImage image);
/// A missing image sorts last; otherwise by pixelsWide, then by pixelsHigh.
bool ZelImage_isLessThan(const ZelImage a, const ZelImage b);

// --- The value-type operation set --------------------------------------------------------------------------------

/// {"pointer": address}, valid only inside this process; NULL (JSON null) for NULL.
json_object *ZelImage_getJson(const ZelImage image);
/// "No image" for NULL; else the size, scale, a description of the format and the GL target, format and name.
char *ZelImage_getSummary(const ZelImage image);
/// The plain JSON text of ZelImage_getJson ("null" for NULL).
char *ZelImage_getString(const ZelImage image);
/// Parses `text` and reads it with ZelImage_makeFromJson; unparsable text gives NULL.
ZelImage ZelImage_makeFromString(const char *text);
/// ZelImage_makeFromJsonWithDimensions(json, 0, 0).
ZelImage ZelImage_makeFromJson(json_object *json);
/// Reads an image from its JSON forms; `pixelsWide` and `pixelsHigh` of 0 take the size that the JSON gives.
/// {"pointer": n}: the image at that address, accepted only when it is a live image of this process (anything
/// else is logged and gives NULL); at its own size the image itself, unretained for the caller; at another size a
/// new image over the same texture (pixels not resampled). {"pixelsWide", "pixelsHigh", "scaleFactor"} with
/// "color": an image of that colour; with "ioSurface": a copy of the shared surface. Anything else gives NULL.
ZelImage ZelImage_makeFromJsonWithDimensions(json_object *json, unsigned long pixelsWide, unsigned long pixelsHigh);
/// NULL is ignored.
void ZelImage_retain(const ZelImage image);
void ZelImage_release(const ZelImage image);

// --- Pixels ------------------------------------------------------------------------------------------------------

/// ZelImage_makeFromBufferWithStride with tightly packed rows.
ZelImage ZelImage_makeFromBuffer(const void *pixels, GLuint format, unsigned long pixelsWide, unsigned long pixelsHigh,
                                 ZelImageColorDepth colorDepth, ZelImage_bufferFreeCallback freeCallback);
/// A new image of the pixels in `pixels` (rows of `bytesPerRow` bytes, 0 for tightly packed, row 0 first) in the
/// base format `format` (GL_BGRA, GL_RGBA, GL_LUMINANCE ...) with components of `colorDepth`. On success the image
/// owns the buffer: it must stay unchanged until the image is freed, when `freeCallback` (may be NULL) receives it.
/// NULL (the buffer stays the caller's) for a zero side, a row stride shorter than a row, or a GL failure.
ZelImage ZelImage_makeFromBufferWithStride(const void *pixels, GLuint format, unsigned long pixelsWide,
                                           unsigned long pixelsHigh, unsigned long bytesPerRow,
                                           ZelImageColorDepth colorDepth, ZelImage_bufferFreeCallback freeCallback);
/// The image's pixels in `format` (GL_LUMINANCE, GL_R16, GL_DEPTH_COMPONENT16, GL_LUMINANCE_ALPHA, GL_RGB, GL_BGR,
/// GL_RGBA, GL_BGRA, GL_RGBA16I_EXT, GL_RGBA16F_ARB, GL_RGBA32F_ARB), tightly packed, row 0 first, pixelsWide ×
/// pixelsHigh. Owned by the image and valid until it is freed; the same request returns the same buffer. NULL for
/// NULL, an unknown format or a failed read (logged).
const unsigned char *ZelImage_getBuffer(ZelImage image, GLuint format);

// --- Comparison and colour images --------------------------------------------------------------------------------

/// Two NULLs are equal; NULL and an image, or different sizes, are not; images over one texture are; otherwise the
/// pixels are read back and compared channel by channel within `tolerance` (0-255). A failed read-back is unequal.
bool ZelImage_areEqualWithinTolerance(const ZelImage a, const ZelImage b, unsigned char tolerance);
/// ZelImage_areEqualWithinTolerance with tolerance 0.
bool ZelImage_areEqual(const ZelImage a, const ZelImage b);
/// True for NULL, a zero side, or every alpha byte 0 (read back as GL_BGRA).
bool ZelImage_isEmpty(const ZelImage image);
/// False for NULL or a zero side; else true when no luminance byte exceeds `threshold` (0-255).
bool ZelImage_isBlackOrTransparent(const ZelImage image, unsigned char threshold);
/// A new 8-bit image of `color` (stored premultiplied); NULL if either side is 0.
ZelImage ZelImage_makeColorImage(unsigned long pixelsWide, unsigned long pixelsHigh, ZelColor color);

// --- Inter-process form ------------------------------------------------------------------------------------------

/// {"ioSurface", "pixelsWide", "pixelsHigh", "scaleFactor"} naming a pooled surface holding a copy of the image,
/// quarantined until a receiver signals; NULL (JSON null) for NULL or when no surface could be had.
json_object *ZelImage_getInterprocessJson(const ZelImage image);
/// The plain JSON text of ZelImage_getInterprocessJson ("null" for none).
char *ZelImage_getInterprocessString(const ZelImage image);

/// Hands a host a rectangle texture of the given size to receive a surface into; 0 for none.
typedef GLuint (*ZelImage_TextureProvider)(unsigned short pixelsWide, unsigned short pixelsHigh);

// For hosts that draw received images themselves (nothing in this program calls these). Each looks up the surface
// that inter-process JSON names; the two that hand it out through `outIOSurface` leave the caller holding it, to
// signal (ZelIoSurfacePool_signal) and release (CFRelease) when done.

/// Writes the JSON's size to the out-parameters, asks `provider` for a rectangle texture of that size and binds the
/// surface to it. Returns the provider's texture (also when the lookup or the binding failed, both logged), or 0
/// without "ioSurface" or when the provider gives none.
GLuint ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *json, ZelImage_TextureProvider provider,
                                                            unsigned long *outputPixelsWide,
                                                            unsigned long *outputPixelsHigh,
                                                            IOSurfaceRef *outputIOSurface);
/// Puts the surface's pixels into the host's rectangle texture `clientTexture`: bound to it at the same size,
/// else drawn stretched over the texture re-specified as GL_RGBA8 at the client's size. False for texture 0, JSON
/// without "ioSurface", a failed lookup or a failed binding or drawing (logged).
bool ZelImage_resolveInterprocessJsonUsingClientTexture(json_object *json, GLuint clientTexture,
                                                        unsigned int clientTextureWidth,
                                                        unsigned int clientTextureHeight,
                                                        IOSurfaceRef *outputIOSurface);
/// Draws the surface into the framebuffer and viewport current in `context` (current on the calling thread):
/// stretched over the viewport, or pixel for pixel, centred horizontally from its first row; flipped vertically
/// with `flip`. Signals and releases the surface. False when a key is missing or the lookup or drawing fails.
bool ZelImage_resolveInterprocessJsonOntoFramebuffer(json_object *json, CGLContextObj context, bool flip,
                                                     bool stretch);

// --- Copies --------------------------------------------------------------------------------------------------------

/// A new image of `image` drawn at `pixelsWide` × `pixelsHigh` (0 takes the source's side), flipped vertically with
/// `flip`, at the source's colour depth; `forceAlpha` keeps an alpha channel in the copy even when the source is
/// opaque. NULL for NULL, a texture target other than 2D or rectangle (logged), or a failed render.
ZelImage ZelImage_makeCopy(ZelImage image, bool flip, unsigned long pixelsWide, unsigned long pixelsHigh,
                           bool forceAlpha);
/// A new GL_TEXTURE_RECTANGLE image of `image` at its size, colour depth and scale factor; NULL for NULL or when the
/// drawing fails.
ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image);

#ifdef __cplusplus
}
#endif
