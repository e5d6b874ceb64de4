/*
 * Pools GL buffers, textures and shared surfaces for reuse, and keeps one signed running total of
 * the video memory they and their callers book. Each pool is a never-destroyed singleton guarded
 * by its own mutex. The use functions make GL calls, so they run with a context current and drop
 * the pool lock before any GL work. The release and disuse paths only do bookkeeping and defer GL
 * deletion through ZelGlContext_deleteLater. Idle objects are kept per exact shape and expire
 * lazily: each take sweeps the whole pool for entries idle longer than idleSeconds. A surface
 * given to another party stays quarantined until its receiver signals or quarantineSeconds pass.
 */
#include "platform/glpool/ZelGlPool.h"

#include "platform/heap/ZelLog.h"

#include <EGL/egl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Idle objects older than this are deleted by the next call that takes one from the same pool.
constexpr double idleSeconds = 5.;
// A surface whose id went to another party comes back into use once its receiver signals, or after this long when
// none does (the receiver ended, or dropped the id), so that an unsignalled send never keeps a surface for good.
constexpr double quarantineSeconds = 5.;

// Signed so that more frees than allocations (through ZelGlPool_logVRAMFreed) cannot wrap;
// ZelGlPool_getVRAMAllocated clamps a negative total to 0.
std::atomic<long long> vramBytes{0};

void bookVram(long long bytes) { vramBytes.fetch_add(bytes); }

// --- Buffers ---

struct IdleName {
    GLuint name;
    // ZelLogGetTime seconds at the moment the name went idle; takeExpired compares it with the
    // sweep's time.
    double since;
};

// A name fresh from ZelGlPool_use has count 0, and ZelGlPool_releaseF refuses a count of 0, so
// each use must be followed by one retain before its release counts.
struct BufferPool {
    std::mutex mutex;
    std::unordered_map<GLuint, int> references;                          // names handed out
    // Covers idle names as well as handed-out ones, so expiry can unbook their bytes and a release
    // can check its size against the real storage.
    std::unordered_map<GLuint, unsigned long> sizes;                     // every live pooled buffer
    // Exact sizes only: a request for 100 bytes never reuses an idle 128-byte buffer.
    std::map<std::pair<int, unsigned long>, std::vector<IdleName>> idle; // by (type, size)
};
// Allocated with new and never deleted, so the pool and its mutex remain usable by calls made
// while the process exits.
BufferPool &buffers() {
    static auto *pool = new BufferPool;
    return *pool;
}

// Takes idle names older than idleSeconds out of `idle`; the caller deletes them inside its GL block.
template <typename Key> std::vector<GLuint> takeExpired(std::map<Key, std::vector<IdleName>> &idle, double now) {
    std::vector<GLuint> expired;
    for (auto it = idle.begin(); it != idle.end();) {
        auto &names = it->second;
        for (size_t i = 0; i < names.size();) {
            if (now - names[i].since > idleSeconds) {
                expired.push_back(names[i].name);
                // Swap-removes with the last entry and does not advance i, so the moved entry is
                // checked next; order within a key's vector is not kept.
                names[i] = names.back();
                names.pop_back();
            } else
                ++i;
        }
        // Keys left with no names are erased so the map does not keep every shape ever seen.
        it = names.empty() ? idle.erase(it) : std::next(it);
    }
    return expired;
}

// --- Textures ---

struct TextureKey {
    GLenum target;
    GLenum internalFormat;
    // Sides are unsigned short, so at most 65535, the same limit ZelGlTexturePool_isSizeSupported
    // checks.
    unsigned short width;
    unsigned short height;
    // Lexicographic order over all four fields, as std::map needs; two keys match only when every
    // field is equal.
    bool operator<(const TextureKey &o) const {
        return std::tie(target, internalFormat, width, height) <
               std::tie(o.target, o.internalFormat, o.width, o.height);
    }
};

struct TextureReference {
    int count = 0;
    // When set, reaching count 0 calls this instead of recycling or deleting the texture.
    ZelGlTextureFreeCallback freeCallback = nullptr;
    void *freeCallbackContext = nullptr;
};

struct TexturePool {
    std::mutex mutex;
    std::unordered_map<GLuint, TextureReference> references;
    // Only textures whose storage the pool made appear here; names from NoAllocation, surfaces or
    // clients are never booked.
    std::unordered_map<GLuint, long long> bytes; // storage the pool made, for accounting
    std::unordered_set<GLuint> surfaceTextures;  // owned by surfaces: never recycled or deleted here
    std::map<TextureKey, std::vector<IdleName>> idle;
};
TexturePool &textures() {
    static auto *pool = new TexturePool;
    return *pool;
}

GLint maximumTextureSize(GLenum target) {
    GLint maximum = 0;
    // Rectangle textures have their own size limit; this reads the limit of the context current on
    // the calling thread.
    glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_MAX_RECTANGLE_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE, &maximum);
    return maximum;
}

// Filters and wrap mode of a texture handed out: images assume linear filtering and clamped edges, whatever the
// previous holder set.
void resetSampling(GLenum target) {
    // Acts on whichever texture is bound to `target`, so callers bind the texture first and
    // restore the previous binding afterwards.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLenum bindingOf(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_RECTANGLE:
        return GL_TEXTURE_BINDING_RECTANGLE;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    // 0 marks a target the pool cannot allocate; ZelGlTexturePool_use rejects it.
    default:
        return 0;
    }
}

// --- Surfaces ---

} // namespace

// The handle ZelIoSurfacePool_use returns; the pool owns it and frees it only when it expires
// while idle.
struct ZelIoSurfaceImpl {
    IOSurfaceRef surface = nullptr;
    unsigned short width = 0;
    unsigned short height = 0;
    bool inUse = false;
    bool quarantined = false;
    // Time of the last give-back or of leaving quarantine; quarantine and idle expiry both count
    // from it.
    double idleSince = 0;
};

namespace {

struct SurfacePool {
    std::mutex mutex;
    // Every pooled surface, in use, quarantined or idle.
    std::vector<ZelIoSurfaceImpl *> surfaces;
};
SurfacePool &surfaces() {
    static auto *pool = new SurfacePool;
    return *pool;
}

} // namespace

// --- Buffers ------------------------------------------------------------------------------------------------------

extern "C" GLuint ZelGlPool_use(CGLContextObj, ZelGlPool_BufferType type, unsigned long size) {
    // Only the two listed types are pooled; anything else gives 0.
    if (type != ZelGlPool_ArrayBuffer && type != ZelGlPool_ElementArrayBuffer) {
        ZEL_LOG("Error: Unknown buffer type %d.", type);
        return 0;
    }
    if (size == 0) {
        ZEL_LOG("Error: Can't make a buffer of 0 bytes.");
        return 0;
    }
    BufferPool &pool = buffers();
    std::vector<GLuint> expired;
    GLuint buffer = 0;
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        double now = ZelLogGetTime();
        // Taken before the expiry sweep, so a matching buffer idle longer than idleSeconds is
        // reused rather than deleted.
        auto found = pool.idle.find({type, size});
        if (found != pool.idle.end() && !found->second.empty()) {
            buffer = found->second.back().name;
            found->second.pop_back();
        }
        expired = takeExpired(pool.idle, now);
        for (GLuint name : expired) {
            // Expired buffers leave the accounting here; their GL names are deleted below, after
            // the pool lock is dropped.
            bookVram(-static_cast<long long>(pool.sizes[name]));
            pool.sizes.erase(name);
        }
        if (buffer)
            pool.references[buffer] = 0;
    }
    // GL work runs outside the pool lock, keeping the order in which the context lock is taken
    // before a pool lock.
    if (!expired.empty())
        glDeleteBuffers(static_cast<GLsizei>(expired.size()), expired.data());
    if (buffer)
        return buffer;

    // The copy-write target holds storage without touching the bound vertex array's element buffer.
    GLint previous = 0;
    // The copy-write binding is saved and restored at 767 so the caller's GL state is unchanged.
    glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &previous);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // Drains earlier errors so the check after glBufferData reports only that call.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
    GLenum error = glGetError();
    glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(previous));
    if (error != GL_NO_ERROR) {
        ZEL_LOG("Error: Couldn't allocate a buffer of %lu bytes (GL error 0x%x).", size, error);
        // The context is current here, so the failed name is deleted at once rather than deferred.
        glDeleteBuffers(1, &buffer);
        return 0;
    }
    // The new buffer is booked at its full requested size with count 0.
    std::lock_guard<std::mutex> guard(pool.mutex);
    pool.references[buffer] = 0;
    pool.sizes[buffer] = size;
    bookVram(static_cast<long long>(size));
    return buffer;
}

// Only names present in `references` (handed out and not yet back in the pool) can be retained;
// `file`, `line` and `function` only place the log line.
extern "C" void ZelGlPool_retainF(GLuint buffer, const char *file, unsigned int line, const char *function) {
    if (!buffer)
        return;
    BufferPool &pool = buffers();
    std::lock_guard<std::mutex> guard(pool.mutex);
    auto found = pool.references.find(buffer);
    if (found == pool.references.end()) {
        ZelLog(file, static_cast<int>(line), function, "Error: Retained buffer %u, which the pool didn't hand out.",
               buffer);
        return;
    }
    ++found->second;
}

// `type` and `size` must be those the buffer was taken with; when the count reaches 0 the buffer
// goes idle under that key.
extern "C" void ZelGlPool_releaseF(ZelGlPool_BufferType type, unsigned long size, GLuint buffer, const char *file,
                                   unsigned int line, const char *function) {
    if (!buffer)
        return;
    BufferPool &pool = buffers();
    std::lock_guard<std::mutex> guard(pool.mutex);
    auto found = pool.references.find(buffer);
    // A count of 0 means the buffer was never retained after ZelGlPool_use, or was already
    // released.
    if (found == pool.references.end() || found->second <= 0) {
        ZelLog(file, static_cast<int>(line), function,
               "Error: Released buffer %u more often than it was retained; ignored.", buffer);
        return;
    }
    if (--found->second > 0)
        return;
    pool.references.erase(found);
    auto known = pool.sizes.find(buffer);
    // Example: a buffer taken at 256 bytes and released as 128 is unbooked and queued for deletion
    // instead of going idle under 128.
    if (known != pool.sizes.end() && known->second != size) {
        // Recycling under a size the storage doesn't have would hand out too small a buffer later.
        ZelLog(file, static_cast<int>(line), function,
               "Warning: Buffer %u of %lu bytes released as %lu bytes; it is deleted instead of recycled.", buffer,
               known->second, size);
        bookVram(-static_cast<long long>(known->second));
        pool.sizes.erase(known);
        // Deferred because a release may come from any thread, inside or outside a GL block.
        ZelGlContext_deleteLater(ZelGlObject_Buffer, buffer);
        return;
    }
    pool.idle[{type, size}].push_back({buffer, ZelLogGetTime()});
}

// Lets callers book memory the pool does not allocate into the same total.
extern "C" void ZelGlPool_logVRAMAllocated(unsigned long bytes) { bookVram(static_cast<long long>(bytes)); }
extern "C" void ZelGlPool_logVRAMFreed(unsigned long bytes) { bookVram(-static_cast<long long>(bytes)); }
extern "C" unsigned long ZelGlPool_getVRAMAllocated(void) {
    long long bytes = vramBytes.load();
    return bytes > 0 ? static_cast<unsigned long>(bytes) : 0;
}

// --- Textures -----------------------------------------------------------------------------------------------------

extern "C" bool ZelGlTexturePool_isSizeSupported(unsigned long width, unsigned long height) {
    // Checks only the unsigned short range of the keys, not the GL maximum that
    // ZelGlTexturePool_use checks.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        ZEL_LOG("Error: A %lux%lu texture can't be made (each side 1 to 65535 pixels).", width, height);
        return false;
    }
    return true;
}

// Three modes: a bare name, a surface's own texture, or a pooled texture with storage of the given
// shape.
extern "C" GLuint ZelGlTexturePool_use(CGLContextObj, ZelGlTexturePool_Allocation allocation, GLenum target,
                                       GLenum internalFormat, unsigned short width, unsigned short height,
                                       GLenum format, IOSurfaceRef ioSurface) {
    TexturePool &pool = textures();

    if (allocation == ZelGlTexturePool_NoAllocation) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        std::lock_guard<std::mutex> guard(pool.mutex);
        // A bare name gets count 0 and no bytes; a stale surface entry under a name GL gave out
        // again is cleared.
        pool.references[texture] = {};
        pool.surfaceTextures.erase(texture);
        return texture;
    }

    if (allocation == ZelGlTexturePool_AllocateIOSurface) {
        if (!ioSurface) {
            ZEL_LOG("Error: A surface texture was asked for without a surface.");
            return 0;
        }
        // A surface texture is always a rectangle of exactly the surface's size.
        if (target != GL_TEXTURE_RECTANGLE || width != ZelSurface_getWidth(ioSurface) ||
            height != ZelSurface_getHeight(ioSurface)) {
            ZEL_LOG("Error: Surface %u is a %ux%u rectangle texture; asked for target 0x%x at %ux%u.",
                    ZelSurface_getId(ioSurface), ZelSurface_getWidth(ioSurface), ZelSurface_getHeight(ioSurface),
                    target, width, height);
            return 0;
        }
        GLuint texture = ZelSurface_getTexture(ioSurface);
        ZelSurface_waitForHandOver(ioSurface);
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.surfaceTextures.insert(texture);
        // try_emplace keeps an existing count, since the surface's texture may already be
        // referenced; the other modes reset it to 0.
        pool.references.try_emplace(texture);
        return texture;
    }

    if (allocation != ZelGlTexturePool_Allocate) {
        ZEL_LOG("Error: Unknown texture allocation %d.", allocation);
        return 0;
    }
    GLenum binding = bindingOf(target);
    if (!binding) {
        ZEL_LOG("Error: Unsupported texture target 0x%x.", target);
        return 0;
    }
    GLint maximum = maximumTextureSize(target);
    // width and height are compared with the context's limit, e.g. 8192 rejects a 10000-wide
    // texture.
    if (width == 0 || height == 0 || width > maximum || height > maximum) {
        ZEL_LOG("Error: A %ux%u texture can't be made (each side 1 to %d pixels).", width, height, maximum);
        return 0;
    }

    std::vector<GLuint> expired;
    GLuint texture = 0;
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        // internalFormat is part of the key but `format` is not: two requests differing only in
        // `format` share idle textures.
        auto found = pool.idle.find({target, internalFormat, width, height});
        if (found != pool.idle.end() && !found->second.empty()) {
            texture = found->second.back().name;
            found->second.pop_back();
        }
        expired = takeExpired(pool.idle, ZelLogGetTime());
        for (GLuint name : expired) {
            auto bytes = pool.bytes.find(name);
            if (bytes != pool.bytes.end()) {
                bookVram(-bytes->second);
                pool.bytes.erase(bytes);
            }
        }
        if (texture)
            pool.references[texture] = {};
    }
    if (!expired.empty())
        glDeleteTextures(static_cast<GLsizei>(expired.size()), expired.data());

    // The previous binding is saved once and restored on both the reuse and the allocation path.
    GLint previous = 0;
    glGetIntegerv(binding, &previous);
    if (texture) {
        glBindTexture(target, texture);
        // A reused texture gets its sampling reset; its level 0 contents are whatever its last
        // holder left.
        resetSampling(target);
        glBindTexture(target, static_cast<GLuint>(previous));
        return texture;
    }

    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    resetSampling(target);
    // Drains earlier errors so the check after glTexImage2D reports only that call.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Mutable storage: images re-specify level 0 before their client buffers go.
    glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, format, ZelGlTexture_getType(format),
                 nullptr);
    GLenum error = glGetError();
    glBindTexture(target, static_cast<GLuint>(previous));
    if (error != GL_NO_ERROR) {
        char *formatName = ZelGl_stringForConstant(internalFormat);
        ZEL_LOG("Error: Couldn't allocate a %ux%u %s texture (GL error 0x%x).", width, height, formatName, error);
        free(formatName);
        glDeleteTextures(1, &texture);
        return 0;
    }
    // Widened before multiplying: 65535 × 65535 × 4 overflows 32 bits. Example: 256x128, GL_RGBA8
    // internal, GL_BGRA data gives 256·128·4 = 131072 bytes.
    long long bytes = static_cast<long long>(width) * height * ZelGlTexture_getBytesPerPixel(internalFormat, format);
    std::lock_guard<std::mutex> guard(pool.mutex);
    // A fresh name: whatever a surface once owned under it is gone.
    pool.surfaceTextures.erase(texture);
    pool.references[texture] = {};
    pool.bytes[texture] = bytes;
    bookVram(bytes);
    return texture;
}

extern "C" void ZelGlTexture_retain(GLuint texture, ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext) {
    if (!texture)
        return;
    TexturePool &pool = textures();
    std::lock_guard<std::mutex> guard(pool.mutex);
    // Names the pool didn't hand out (a client's own textures) are counted too.
    TextureReference &reference = pool.references[texture];
    if (freeCallback) {
        // Setting the same callback again silently replaces only its context.
        if (reference.freeCallback && reference.freeCallback != freeCallback)
            ZEL_LOG("Warning: Texture %u already has a free callback; the new one replaces it.", texture);
        reference.freeCallback = freeCallback;
        reference.freeCallbackContext = freeCallbackContext;
    }
    ++reference.count;
}

namespace {

// Recycles or drops a texture whose last reference went. Called with the pool's lock held; GL-free.
void recycleLocked(TexturePool &pool, ZelGlTexturePool_Allocation allocation, GLenum target, GLenum internalFormat,
                   unsigned short width, unsigned short height, GLuint texture) {
    // Surface textures are never recycled, unbooked or deleted here.
    if (pool.surfaceTextures.count(texture))
        return; // the surface keeps its texture
    // A pooled texture with a known size goes idle and stays booked, so a later expiry can unbook
    // it.
    if (allocation == ZelGlTexturePool_Allocate && width && height) {
        pool.idle[{target, internalFormat, width, height}].push_back({texture, ZelLogGetTime()});
        return;
    }
    // Bare names and zero-sized releases are unbooked (when booked) and queued for deletion.
    auto bytes = pool.bytes.find(texture);
    if (bytes != pool.bytes.end()) {
        bookVram(-bytes->second);
        pool.bytes.erase(bytes);
    }
    ZelGlContext_deleteLater(ZelGlObject_Texture, texture);
}

} // namespace

extern "C" void ZelGlTexture_release(ZelGlTexturePool_Allocation allocation, GLenum target, GLenum internalFormat,
                                     unsigned short width, unsigned short height, GLuint texture) {
    if (!texture)
        return;
    TexturePool &pool = textures();
    ZelGlTextureFreeCallback callback = nullptr;
    ZelGlTextureRecord record{};
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        auto found = pool.references.find(texture);
        // A count of 0 means the texture was never retained after use, or was already released.
        if (found == pool.references.end() || found->second.count <= 0) {
            ZEL_LOG("Error: Released texture %u more often than it was retained; ignored.", texture);
            return;
        }
        if (--found->second.count > 0)
            return;
        callback = found->second.freeCallback;
        // Copies the texture's description and the callback context before the entry is erased
        // below.
        record = {texture, internalFormat, target, width, height, 1.f, found->second.freeCallbackContext};
        pool.references.erase(found);
        // Without a callback the pool decides the texture's fate while still holding its lock.
        if (!callback)
            recycleLocked(pool, allocation, target, internalFormat, width, height, texture);
    }
    // The client owns the texture: it decides what becomes of it, outside our lock.
    if (callback)
        callback(&record);
}

// Drops the reference whatever its count and recycles at once; a registered free callback is
// discarded without being called.
extern "C" void ZelGlTexturePool_disuse(ZelGlTexturePool_Allocation allocation, GLenum target, GLenum internalFormat,
                                        unsigned short width, unsigned short height, GLuint texture) {
    if (!texture)
        return;
    TexturePool &pool = textures();
    std::lock_guard<std::mutex> guard(pool.mutex);
    pool.references.erase(texture);
    recycleLocked(pool, allocation, target, internalFormat, width, height, texture);
}

// --- Formats ------------------------------------------------------------------------------------------------------

extern "C" GLenum ZelGlTexture_getType(GLenum format) {
    // The pixel data type used when storage is specified for `format`; unlisted formats use
    // unsigned bytes.
    switch (format) {
    case GL_BGRA:
        return GL_UNSIGNED_INT_8_8_8_8_REV;
    case GL_YCBCR_422_APPLE:
        return GL_UNSIGNED_SHORT_8_8_APPLE;
    case GL_DEPTH_COMPONENT:
        return GL_UNSIGNED_SHORT;
    case GL_DEPTH_STENCIL:
        return GL_UNSIGNED_INT_24_8;
    default:
        return GL_UNSIGNED_BYTE;
    }
}

namespace {

struct FormatInfo {
    GLenum format;
    unsigned char channels;
    unsigned char bytesPerChannel; // at the format's own precision; 0 where the data type decides (pixel formats)
    // True for formats that carry an alpha channel.
    bool alpha;
};

// Pixel formats and internal formats alike.
constexpr FormatInfo formatTable[] = {
    {GL_RED, 1, 0, false},
    {GL_ALPHA, 1, 0, true},
    {GL_LUMINANCE, 1, 0, false},
    {GL_INTENSITY, 1, 0, false},
    {GL_DEPTH_COMPONENT, 1, 2, false},
    {GL_LUMINANCE_ALPHA, 2, 0, true},
    {GL_RG, 2, 0, false},
    {GL_YCBCR_422_APPLE, 2, 1, false},
    {GL_RGB, 3, 0, false},
    {GL_BGR, 3, 0, false},
    {GL_RGBA, 4, 0, true},
    {GL_BGRA, 4, 0, true},

    {GL_R8, 1, 1, false},
    {GL_ALPHA8, 1, 1, true},
    {GL_LUMINANCE8, 1, 1, false},
    {GL_INTENSITY8, 1, 1, false},
    {GL_R16, 1, 2, false},
    {GL_LUMINANCE16, 1, 2, false},
    {GL_R16F, 1, 2, false},
    {GL_ALPHA16F_ARB, 1, 2, true},
    {GL_LUMINANCE16F_ARB, 1, 2, false},
    {GL_INTENSITY16F_ARB, 1, 2, false},
    {GL_R32F, 1, 4, false},
    {GL_ALPHA32F_ARB, 1, 4, true},
    {GL_LUMINANCE32F_ARB, 1, 4, false},
    {GL_INTENSITY32F_ARB, 1, 4, false},
    {GL_DEPTH_COMPONENT16, 1, 2, false},
    {GL_DEPTH_COMPONENT24, 1, 4, false},
    {GL_DEPTH_COMPONENT32, 1, 4, false},
    {GL_DEPTH_COMPONENT32F, 1, 4, false},
    {GL_DEPTH_STENCIL, 1, 4, false},
    {GL_DEPTH24_STENCIL8, 1, 4, false},

    {GL_RG8, 2, 1, false},
    {GL_LUMINANCE8_ALPHA8, 2, 1, true},
    {GL_RG16F, 2, 2, false},
    {GL_LUMINANCE_ALPHA16F_ARB, 2, 2, true},
    {GL_RG32F, 2, 4, false},
    {GL_LUMINANCE_ALPHA32F_ARB, 2, 4, true},

    {GL_RGB8, 3, 1, false},
    {GL_SRGB8, 3, 1, false},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 1, false},
    {GL_RGB16, 3, 2, false},
    {GL_RGB16F_ARB, 3, 2, false},
    {GL_RGB32F_ARB, 3, 4, false},

    {GL_RGBA8, 4, 1, true},
    {GL_SRGB8_ALPHA8, 4, 1, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 1, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 1, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 1, true},
    {GL_RGBA16, 4, 2, true},
    {GL_RGBA16F_ARB, 4, 2, true},
    {GL_RGBA32F_ARB, 4, 4, true},
};

// Linear search over the table; the first entry whose format matches wins.
const FormatInfo *findFormat(GLenum format) {
    for (const FormatInfo &info : formatTable)
        if (info.format == format)
            return &info;
    return nullptr;
}

void logUnknownFormat(GLenum format) {
    char *name = ZelGl_stringForConstant(format);
    ZEL_LOG("Error: Unknown format %x (%s)", format, name);
    free(name);
}

} // namespace

extern "C" unsigned int ZelGlTexture_getChannelCount(GLenum format) {
    const FormatInfo *info = findFormat(format);
    if (!info) {
        logUnknownFormat(format);
        // Unknown formats are logged and counted as 4 channels.
        return 4;
    }
    return info->channels;
}

// Channels come from the data format, precision from the internal format. Example: GL_RGBA16F with
// GL_RGBA gives 4 × 2 = 8 bytes; unsized GL_RGBA with GL_BGRA gives 4 × 1 = 4.
extern "C" unsigned int ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format) {
    const FormatInfo *internal = findFormat(internalFormat);
    const FormatInfo *data = findFormat(format);
    if (!internal || !data) {
        // Logs the internal format when it is unknown, otherwise the data format; either way 4
        // bytes is assumed.
        logUnknownFormat(internal ? format : internalFormat);
        return 4;
    }
    // Unsized internal formats store 8 bits per channel.
    unsigned int bytesPerChannel = internal->bytesPerChannel ? internal->bytesPerChannel : 1;
    return data->channels * bytesPerChannel;
}

extern "C" bool ZelGlTexture_formatHasAlphaChannel(GLenum format) {
    const FormatInfo *info = findFormat(format);
    // Unknown formats count as having no alpha, without a log line.
    return info && info->alpha;
}

extern "C" unsigned long ZelGlTexture_getMaximumTextureBytes(CGLContextObj) {
    // Mesa's software renderer keeps textures in system memory.
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // The machine's physical memory in bytes; 0 when sysconf cannot tell.
    return static_cast<unsigned long>(pages) * static_cast<unsigned long>(pageSize);
}

// --- Pooled surfaces ----------------------------------------------------------------------------------------------

extern "C" ZelIoSurface ZelIoSurfacePool_use(CGLContextObj, unsigned short width, unsigned short height,
                                             GLuint *outTexture) {
    // Cleared first so every failure path leaves 0 in *outTexture.
    if (outTexture)
        *outTexture = 0;
    if (width == 0 || height == 0) {
        ZEL_LOG("Error: Can't make a %ux%u surface.", width, height);
        return nullptr;
    }
    SurfacePool &pool = surfaces();
    ZelIoSurfaceImpl *handle = nullptr;
    std::vector<ZelIoSurfaceImpl *> expired;
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        double now = ZelLogGetTime();
        for (auto it = pool.surfaces.begin(); it != pool.surfaces.end();) {
            ZelIoSurfaceImpl *candidate = *it;
            if (candidate->inUse) {
                ++it;
                continue;
            }
            // A quarantined surface is freed once its receiver signals or its quarantine outlives
            // quarantineSeconds, whichever comes first.
            if (candidate->quarantined && (ZelSurface_isReceiverDone(candidate->surface) ||
                                           now - candidate->idleSince > quarantineSeconds)) {
                candidate->quarantined = false;
                // Restarting the clock gives a freed surface a full idle period before it can
                // expire.
                candidate->idleSince = now;
            }
            if (candidate->quarantined) {
                ++it;
                continue;
            }
            // The first free surface of the exact size is taken even if it is past idleSeconds;
            // in-use and quarantined surfaces never expire.
            if (!handle && candidate->width == width && candidate->height == height) {
                handle = candidate;
                handle->inUse = true;
                ++it;
            } else if (now - candidate->idleSince > idleSeconds) {
                expired.push_back(candidate);
                it = pool.surfaces.erase(it);
            } else
                ++it;
        }
    }
    // Expired surfaces are released outside the pool lock; their handles were already removed from
    // the list.
    for (ZelIoSurfaceImpl *old : expired) {
        ZelSurface_release(old->surface);
        delete old;
    }
    if (!handle) {
        // Created outside the lock; the new handle joins the pool already marked in use.
        IOSurfaceRef surface = ZelSurface_create(width, height);
        if (!surface)
            return nullptr;
        handle = new ZelIoSurfaceImpl;
        handle->surface = surface;
        handle->width = width;
        handle->height = height;
        handle->inUse = true;
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.surfaces.push_back(handle);
    }
    // Both reused and new surfaces wait for their hand-over before the texture is given out.
    ZelSurface_waitForHandOver(handle->surface);
    if (outTexture)
        *outTexture = ZelSurface_getTexture(handle->surface);
    return handle;
}

// Each getter returns 0 or NULL for a NULL handle.
extern "C" IOSurfaceID ZelIoSurfacePool_getId(ZelIoSurface surface) {
    return surface ? ZelSurface_getId(surface->surface) : 0;
}
extern "C" IOSurfaceRef ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurface surface) {
    return surface ? surface->surface : nullptr;
}
extern "C" unsigned short ZelIoSurfacePool_getWidth(ZelIoSurface surface) { return surface ? surface->width : 0; }
extern "C" unsigned short ZelIoSurfacePool_getHeight(ZelIoSurface surface) { return surface ? surface->height : 0; }
extern "C" GLuint ZelIoSurfacePool_getTexture(ZelIoSurface surface) {
    return surface ? ZelSurface_getTexture(surface->surface) : 0;
}

extern "C" void ZelIoSurfacePool_disuse(ZelIoSurface surface, bool quarantine) {
    if (!surface)
        return;
    // Hand-over, and export when quarantining, happen before the double give-back check and
    // outside the pool lock.
    ZelSurface_handOver(surface->surface);
    // Another process may look the id up: its pixels must be in the shared memory before the id leaves.
    if (quarantine)
        ZelSurface_export(surface->surface);
    SurfacePool &pool = surfaces();
    std::lock_guard<std::mutex> guard(pool.mutex);
    if (!surface->inUse) {
        ZEL_LOG("Error: Surface %u was given back twice; ignored.", ZelSurface_getId(surface->surface));
        return;
    }
    surface->inUse = false;
    surface->quarantined = quarantine;
    // Starts both the idle clock and, when quarantined, the quarantine clock.
    surface->idleSince = ZelLogGetTime();
}

extern "C" void ZelIoSurfacePool_signal(IOSurfaceRef surface) {
    if (!surface)
        return;
    // Marks the receiver done, so the next ZelIoSurfacePool_use sweep frees a quarantined surface
    // without waiting for quarantineSeconds.
    ZelSurface_handOver(surface);
    ZelSurface_signalReceiverDone(surface);
}
