/*
 * Implements shareable BGRA surfaces on GL textures and POSIX shared memory, and answers the
 * IOSurface and CGL calls made with them. Creating a surface makes a GL rectangle texture and
 * reserves a random system-wide id, by exclusively creating a shared memory object under that id's
 * name. The object's header carries the size and a hand-over state, and export reads the texture
 * back into the memory after it. A lookup in another process maps that memory, checks its owner,
 * mode and header, and copies the pixels into a texture of its own. Surfaces are reference-counted
 * in a process-wide registry by id; GL fences order rendering and reading across contexts.
 */
#include "platform/surface/ZelSurface.h"

#include "platform/heap/ZelLog.h"

#include <EGL/egl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Written at the head of every reserved object; import refuses an object whose head lacks it.
constexpr uint32_t sharedMagic = 0x5A454C53; // "ZELS"

// Shared between processes: a successful export sets SharedExported (a failed one SharedReserved),
// a receiver's signal sets SharedReceived, and import refuses a surface still at SharedReserved.
enum SharedState : uint32_t {
    SharedReserved = 0, ///< the id is taken; no pixels yet
    SharedExported = 1, ///< pixels are there
    SharedReceived = 2, ///< a receiver signalled that it is done
};

// The head of a surface's shared memory; BGRA rows follow it.
struct SharedHeader {
    uint32_t magic;
    // Repeats the id in the name, so import can refuse an object whose head names another surface.
    uint32_t surfaceId;
    // Import reads width and height once and bounds each to 1..65535 before sizing anything with
    // them.
    uint32_t width;
    uint32_t height;
    // Owner and receivers store and load this through separate mappings of the same memory, hence
    // the lock-free assertion below.
    std::atomic<uint32_t> state;
    uint32_t ownerPid;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared state must be lock free across processes");

} // namespace

// One surface as this process sees it: owned (created here, owning its shared memory name) or
// imported as a texture copy of another process's surface. Each IOSurfaceRef handed out points at
// one of these.
struct ZelSurfaceImpl {
    IOSurfaceID surfaceId = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    GLuint texture = 0;
    bool imported = false;
    // Starts at one for the creator or importer; the release that brings it to zero destroys the
    // surface.
    std::atomic<int> references{1};
    std::mutex mutex;               ///< guards fence, header
    GLsync fence = nullptr;         ///< the last hand-over
    SharedHeader *header = nullptr; ///< mapped head of the shared memory (owner: reserved at creation)
    // Lets the done signal be seen in this process even when no header is mapped, as after a
    // failed second mapping in import.
    bool receiverDone = false;      ///< in-process signal
};

namespace {

std::mutex registryMutex;
// Holds one object per id, so repeated lookups in this process share it and only raise its count.
std::unordered_map<IOSurfaceID, ZelSurfaceImpl *> registry;
// Raised for every allocated surface and lowered by destroy, including half-built ones;
// ZelSurface_getLiveCount reports it.
std::atomic<unsigned long> liveCount{0};

void sharedName(IOSurfaceID surfaceId, char *buffer, size_t size) {
    // Names lie in the system-wide shared memory namespace, e.g. id 42 gives /zel.surface.42.
    snprintf(buffer, size, "/zel.surface.%u", surfaceId);
}

// The names of this process's surfaces go when it exits, whoever still holds the surfaces (pools keep theirs to
// the end); receivers that already mapped one keep their mapping.
void unlinkOwnedAtExit() {
    std::lock_guard<std::mutex> guard(registryMutex);
    for (const auto &[surfaceId, surface] : registry)
        if (!surface->imported) {
            char name[64];
            sharedName(surfaceId, name, sizeof name);
            shm_unlink(name);
        }
}

// A random id: another user who could guess the next ids could take their names first, or plant objects there.
uint32_t randomId() {
    uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        if (errno != EINTR && errno != EAGAIN)
            return 0;
    // Clears the top bit, keeping ids within 31 bits. 0 comes from a failed read or a random zero;
    // the caller skips it because 0 means no surface.
    return value & 0x7fffffff;
}

// Reserves a system-wide id by creating its shared memory exclusively; the header is mapped for signals.
bool reserveId(ZelSurfaceImpl *surface) {
    static std::once_flag exitHandler;
    // Installed once, on the first reservation, so the names of surfaces still held at exit are
    // unlinked.
    std::call_once(exitHandler, [] { atexit(unlinkOwnedAtExit); });
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint32_t candidate = randomId();
        if (candidate == 0)
            continue;
        char name[64];
        sharedName(candidate, name, sizeof name);
        // O_EXCL makes creation the reservation: a name already taken by any process fails with
        // EEXIST and another id is drawn, up to 1000 times. Mode 0600 is what import demands of an
        // owner's object.
        int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ZEL_LOG("Error: Couldn't create shared memory %s: %s", name, strerror(errno));
            return false;
        }
        // Only the header is sized here; export grows the object to header plus pixels.
        if (ftruncate(fd, sizeof(SharedHeader)) != 0) {
            ZEL_LOG("Error: Couldn't size shared memory %s: %s", name, strerror(errno));
            close(fd);
            shm_unlink(name);
            return false;
        }
        void *head = mmap(nullptr, sizeof(SharedHeader), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (head == MAP_FAILED) {
            ZEL_LOG("Error: Couldn't map shared memory %s: %s", name, strerror(errno));
            shm_unlink(name);
            return false;
        }
        auto *header = static_cast<SharedHeader *>(head);
        header->magic = sharedMagic;
        header->surfaceId = candidate;
        header->width = surface->width;
        header->height = surface->height;
        // Stays SharedReserved until an export succeeds, so importers refuse the surface until
        // pixels are there.
        header->state.store(SharedReserved);
        header->ownerPid = static_cast<uint32_t>(getpid());
        surface->header = header;
        surface->surfaceId = candidate;
        return true;
    }
    ZEL_LOG("Error: Couldn't find a free surface id.");
    return false;
}

// Makes a linear-filtered, edge-clamped rectangle texture on the shared context, uninitialised
// when pixels is null. Returns 0 when a side exceeds the largest rectangle texture or GL runs out
// of memory.
GLuint makeTexture(unsigned int width, unsigned int height, const void *pixels) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        GLint maximum = 0;
        glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &maximum);
        if (width > static_cast<unsigned>(maximum) || height > static_cast<unsigned>(maximum)) {
            ZEL_LOG("Error: A %ux%u surface exceeds the largest texture (%d pixels a side).", width, height, maximum);
            return;
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (pixels)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Rows are read as packed 4-byte BGRA, the layout export writes after the header.
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            ZEL_LOG("Error: Out of GL memory for a %ux%u surface.", width, height);
            glDeleteTextures(1, &texture);
            texture = 0;
            return;
        }
        glFlush();
    });
    return texture;
}

// Serves finished surfaces and half-built ones from create, import and lookup alike. An owner's
// name is unlinked before its header is unmapped; texture and fence go to deferred GL deletion.
void destroy(ZelSurfaceImpl *surface) {
    ZelGlContext_deleteLater(ZelGlObject_Texture, surface->texture);
    ZelGlContext_deleteSyncLater(surface->fence);
    if (surface->header) {
        if (!surface->imported) {
            char name[64];
            sharedName(surface->surfaceId, name, sizeof name);
            shm_unlink(name);
        }
        munmap(surface->header, sizeof(SharedHeader));
    }
    delete surface;
    liveCount.fetch_sub(1);
}

// A surface of another process: map its shared memory and copy the pixels into a texture of ours.
ZelSurfaceImpl *import(IOSurfaceID surfaceId) {
    char name[64];
    sharedName(surfaceId, name, sizeof name);
    // Opened without O_CREAT, so an unknown id gives null and nothing is logged.
    int fd = shm_open(name, O_RDWR, 0);
    if (fd < 0)
        return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || static_cast<size_t>(status.st_size) < sizeof(SharedHeader)) {
        close(fd);
        return nullptr;
    }
    // Only what this user made, and nobody else can change, is taken for a surface: anyone may put an object under
    // a surface's name.
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH))) {
        ZEL_LOG("Error: Refused surface %u: its shared memory %s is not this user's alone (owner %u, mode %03o).",
                surfaceId, name, static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_mode & 0777));
        close(fd);
        return nullptr;
    }
    void *mapped = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto *header = static_cast<SharedHeader *>(mapped);
    // Read once: the sizes checked are the sizes used, whatever the other process writes meanwhile.
    const uint32_t width = header->width, height = header->height;
    // The same limits as ZelSurface_create. A 640x480 surface needs the header plus 640*480*4 =
    // 1,228,800 bytes, or it is refused.
    const bool sizeOk = width > 0 && height > 0 && width <= 65535 && height <= 65535;
    size_t needed = sizeof(SharedHeader) + (sizeOk ? static_cast<size_t>(width) * height * 4 : 0);
    if (header->magic != sharedMagic || header->surfaceId != surfaceId || !sizeOk ||
        header->state.load() == SharedReserved || static_cast<size_t>(status.st_size) < needed) {
        if (header->magic == sharedMagic && header->state.load() == SharedReserved)
            ZEL_LOG("Error: Surface %u has not been exported by its process.", surfaceId);
        munmap(mapped, static_cast<size_t>(status.st_size));
        close(fd);
        return nullptr;
    }
    // The pixels are copied into a texture of this process, so the full mapping can go right
    // afterwards.
    GLuint texture = makeTexture(width, height, static_cast<const char *>(mapped) + sizeof(*header));
    if (!texture) {
        munmap(mapped, static_cast<size_t>(status.st_size));
        close(fd);
        return nullptr;
    }
    auto *surface = new ZelSurfaceImpl;
    surface->surfaceId = surfaceId;
    surface->width = width;
    surface->height = height;
    surface->texture = texture;
    surface->imported = true;
    munmap(mapped, static_cast<size_t>(status.st_size));
    // Keep only the head mapped, for the receiver's signal: of the object checked above, not of whatever may have
    // taken its name since.
    void *head = mmap(nullptr, sizeof(SharedHeader), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    // If the head cannot be mapped the surface is still returned, and its done signal stays
    // in-process through receiverDone.
    if (head != MAP_FAILED)
        surface->header = static_cast<SharedHeader *>(head);
    liveCount.fetch_add(1);
    return surface;
}

// The texture bound to `target` in the current context.
GLuint boundTexture(GLenum target) {
    // Only 2D and rectangle targets are known; any other gives 0, which CGLTexImageIOSurface2D
    // reports as bad state.
    GLenum binding;
    switch (target) {
    case GL_TEXTURE_2D:
        binding = GL_TEXTURE_BINDING_2D;
        break;
    case GL_TEXTURE_RECTANGLE:
        binding = GL_TEXTURE_BINDING_RECTANGLE;
        break;
    default:
        return 0;
    }
    GLint texture = 0;
    glGetIntegerv(binding, &texture);
    return static_cast<GLuint>(texture);
}

} // namespace

extern "C" IOSurfaceRef ZelSurface_create(unsigned int width, unsigned int height) {
    // Import checks the same 65535 bound, so a surface made here stays importable.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        ZEL_LOG("Error: Can't make a %ux%u surface.", width, height);
        return nullptr;
    }
    auto *surface = new ZelSurfaceImpl;
    surface->width = width;
    surface->height = height;
    // Counted before any step can fail, because destroy always lowers the count.
    liveCount.fetch_add(1);
    surface->texture = makeTexture(width, height, nullptr);
    if (!surface->texture || !reserveId(surface)) {
        destroy(surface);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    // Registered only once the id is reserved; until then surfaceId is 0.
    registry[surface->surfaceId] = surface;
    return surface;
}

extern "C" IOSurfaceRef ZelSurface_lookup(IOSurfaceID surfaceId) {
    // reserveId never hands out 0, so it names no surface.
    if (surfaceId == 0)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        auto found = registry.find(surfaceId);
        if (found != registry.end()) {
            found->second->references.fetch_add(1);
            return found->second;
        }
    }
    // Imported outside the registry lock, because import does GL work and system calls.
    ZelSurfaceImpl *surface = import(surfaceId);
    if (!surface)
        return nullptr;
    std::lock_guard<std::mutex> guard(registryMutex);
    // Another thread may have imported the same id meanwhile; keep the first.
    auto [slot, inserted] = registry.emplace(surfaceId, surface);
    if (!inserted) {
        slot->second->references.fetch_add(1);
        ZelSurfaceImpl *first = slot->second;
        // The duplicate is imported, so destroy only unmaps its header and leaves the owner's name
        // alone.
        destroy(surface);
        return first;
    }
    return surface;
}

extern "C" void ZelSurface_retain(IOSurfaceRef surface) {
    if (surface)
        surface->references.fetch_add(1);
}

extern "C" void ZelSurface_release(IOSurfaceRef surface) {
    if (!surface)
        return;
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        // A count already at zero or below is logged and left as it is.
        int count = surface->references.load();
        if (count <= 0) {
            ZEL_LOG("Error: Surface %u released more often than retained; ignored.", surface->surfaceId);
            return;
        }
        // Only the release that takes the count from one to zero goes on to destroy.
        if (surface->references.fetch_sub(1) != 1)
            return;
        // Under the registry lock, so that a lookup cannot revive it.
        auto found = registry.find(surface->surfaceId);
        // Erased only if the entry is this object, so another object under the same id stays
        // registered.
        if (found != registry.end() && found->second == surface)
            registry.erase(found);
    }
    destroy(surface);
}

extern "C" IOSurfaceID ZelSurface_getId(IOSurfaceRef surface) { return surface ? surface->surfaceId : 0; }
extern "C" unsigned int ZelSurface_getWidth(IOSurfaceRef surface) { return surface ? surface->width : 0; }
extern "C" unsigned int ZelSurface_getHeight(IOSurfaceRef surface) { return surface ? surface->height : 0; }
extern "C" GLuint ZelSurface_getTexture(IOSurfaceRef surface) { return surface ? surface->texture : 0; }

extern "C" void ZelSurface_handOver(IOSurfaceRef surface) {
    // Needs a current EGL context, because the fence belongs to it.
    if (!surface || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The flush lets the fence signal even if this context issues nothing more.
    glFlush();
    std::lock_guard<std::mutex> guard(surface->mutex);
    // Only the latest fence is kept; a newer hand-over replaces the older one.
    if (surface->fence)
        glDeleteSync(surface->fence);
    surface->fence = fence;
}

extern "C" void ZelSurface_waitForHandOver(IOSurfaceRef surface) {
    if (!surface || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    std::lock_guard<std::mutex> guard(surface->mutex);
    // glWaitSync makes the GL server wait, not this thread: later commands of the current context
    // run after the fence.
    if (surface->fence)
        glWaitSync(surface->fence, 0, GL_TIMEOUT_IGNORED);
}

extern "C" bool ZelSurface_export(IOSurfaceRef surface) {
    if (!surface)
        return false;
    // Only an owner with its header mapped can export; imported surfaces are copies.
    if (surface->imported || !surface->header) {
        ZEL_LOG("Error: Surface %u can't be exported from this process.", surface->surfaceId);
        return false;
    }
    char name[64];
    sharedName(surface->surfaceId, name, sizeof name);
    // For 640x480 that is the header plus 1,228,800 bytes; ftruncate grows the object from
    // reserveId and keeps its header.
    size_t size = sizeof(SharedHeader) + static_cast<size_t>(surface->width) * surface->height * 4;
    int fd = shm_open(name, O_RDWR, 0);
    if (fd < 0) {
        ZEL_LOG("Error: Couldn't open shared memory %s: %s", name, strerror(errno));
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ZEL_LOG("Error: Couldn't size shared memory %s: %s", name, strerror(errno));
        close(fd);
        return false;
    }
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        ZEL_LOG("Error: Couldn't map shared memory %s: %s", name, strerror(errno));
        return false;
    }
    bool ok = true;
    ZelGlContext_perform([&](CGLContextObj) {
        // Waits for the last hand-over inside the shared context, so the read-back includes the
        // rendering before it.
        ZelSurface_waitForHandOver(surface);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_RECTANGLE, surface->texture);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      static_cast<char *>(mapped) + sizeof(SharedHeader));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        if (glGetError() != GL_NO_ERROR) {
            ZEL_LOG("Error: Couldn't read surface %u back.", surface->surfaceId);
            ok = false;
        }
    });
    munmap(mapped, size);
    std::lock_guard<std::mutex> guard(surface->mutex);
    // A new export clears both done signals: this flag, and the shared state through the store
    // below.
    surface->receiverDone = false;
    // A failed read-back sets SharedReserved, so importers refuse the partly written pixels.
    surface->header->state.store(ok ? SharedExported : SharedReserved);
    return ok;
}

extern "C" void ZelSurface_signalReceiverDone(IOSurfaceRef surface) {
    if (!surface)
        return;
    std::lock_guard<std::mutex> guard(surface->mutex);
    // Raises the in-process flag and, when a header is mapped, the shared state for the other
    // process.
    surface->receiverDone = true;
    if (surface->header)
        surface->header->state.store(SharedReceived);
}

extern "C" bool ZelSurface_isReceiverDone(IOSurfaceRef surface) {
    if (!surface)
        return false;
    std::lock_guard<std::mutex> guard(surface->mutex);
    // Either signal counts, so an owner sees a receiver in another process through the shared
    // state.
    return surface->receiverDone || (surface->header && surface->header->state.load() == SharedReceived);
}

extern "C" bool ZelSurface_isImported(IOSurfaceRef surface) { return surface && surface->imported; }

extern "C" unsigned long ZelSurface_getLiveCount(void) { return liveCount.load(); }

// The IOSurface entry points forward to the ZelSurface functions above.
extern "C" IOSurfaceRef IOSurfaceLookup(IOSurfaceID surfaceId) { return ZelSurface_lookup(surfaceId); }
extern "C" IOSurfaceID IOSurfaceGetID(IOSurfaceRef surface) { return ZelSurface_getId(surface); }
extern "C" size_t IOSurfaceGetWidth(IOSurfaceRef surface) { return ZelSurface_getWidth(surface); }
extern "C" size_t IOSurfaceGetHeight(IOSurfaceRef surface) { return ZelSurface_getHeight(surface); }

extern "C" CGLError CGLTexImageIOSurface2D(CGLContextObj context, GLenum target, GLenum internalFormat, GLsizei width,
                                           GLsizei height, GLenum format, GLenum type, IOSurfaceRef surface,
                                           GLuint plane) {
    // The GL calls below go to the current EGL context, so one is required as well as a non-null
    // context argument.
    if (!context || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return kCGLBadContext;
    // Accepts only plane 0, BGRA with one of two types, and exactly the surface's size; anything
    // else is a bad value.
    if (!surface || plane != 0 || format != GL_BGRA || width <= 0 || height <= 0 ||
        static_cast<unsigned>(width) != surface->width || static_cast<unsigned>(height) != surface->height ||
        (type != GL_UNSIGNED_INT_8_8_8_8_REV && type != GL_UNSIGNED_BYTE))
        return kCGLBadValue;
    GLuint destination = boundTexture(target);
    if (!destination)
        return kCGLBadState;

    ZelSurface_waitForHandOver(surface);
    // Redefines the bound destination at the surface's size without pixels, then fills it by a
    // blit from the surface's texture.
    glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_BGRA, type, nullptr);
    // Framebuffers are not shared between contexts: make two here for the copy, then restore the bindings.
    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLuint framebuffers[2];
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, surface->texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, destination, 0);
    CGLError result = kCGLNoError;
    // With either framebuffer incomplete nothing is copied and kCGLBadState is returned, though
    // the bindings are still restored and the framebuffers deleted.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
        glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        result = kCGLBadState;
    else
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glDeleteFramebuffers(2, framebuffers);
    return result;
}

// Only the four codes this file returns have texts; any other gives "unknown error".
extern "C" const char *CGLErrorString(CGLError error) {
    switch (error) {
    case kCGLNoError:
        return "no error";
    case kCGLBadContext:
        return "invalid context";
    case kCGLBadState:
        return "invalid state";
    case kCGLBadValue:
        return "invalid numerical value";
    default:
        return "unknown error";
    }
}
