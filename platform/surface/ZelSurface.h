// ZelSurface: frames shared between renderers, windows, the recorder and other processes.
//
// In process a surface is an RGBA rectangle texture of the shared GL context (one share group, so every window
// context sees it), registered under a process-wide id. Whoever hands a surface to someone else marks the hand-over
// (a fence in the GL context current at that moment); whoever takes it waits on that fence in its own context
// before it reads, so a window's draw context never samples a frame that the producer has not finished.
// Across processes the id names a POSIX shared-memory object ("/zel.surface.<id>"), reserved when the surface is
// made, so ids are unique system-wide; ids are random, so nobody can take or plant the names of coming surfaces. An
// export copies the pixels there (BGRA rows, row 0 first) and a lookup in another process makes a local surface from
// them, only from an object of this user that no one else may write. The receiver's signal is written back into the
// shared memory.
//
// Threads: every function may be called from any thread. GL work runs inside ZelGlContext_perform (nested when the
// caller is already inside one). Lock order: the context lock, then the registry lock; no callback runs under it.
// Ownership: a surface is reference counted. _create and _lookup return it with one reference, owned by the
// caller; the last ZelSurface_release frees it (the texture is deleted in a later GL block, the shared-memory name
// of a surface made here is unlinked). The macOS-style names below follow the same rules (CFRelease releases).
#pragma once

#include "platform/glcontext/ZelGlContext.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

typedef uint32_t IOSurfaceID;
typedef struct ZelSurfaceImpl *IOSurfaceRef;

/// Results of CGLTexImageIOSurface2D.
typedef int CGLError;
enum {
    kCGLNoError = 0,
    kCGLBadValue = 10008,
    kCGLBadContext = 10006,
    kCGLBadState = 10007,
};

#ifdef __cplusplus
extern "C" {
#endif

/// A new surface of the given size (1 to the maximum rectangle-texture size on each side) with undefined pixels,
/// or NULL (logged). One reference, the caller's.
IOSurfaceRef ZelSurface_create(unsigned int width, unsigned int height);
/// The surface with this id, retained (the caller releases it), or NULL when no process has it. A surface of
/// another process is read from its shared memory, which holds pixels only after that process exported it.
IOSurfaceRef ZelSurface_lookup(IOSurfaceID surfaceId);
/// NULL is ignored.
void ZelSurface_retain(IOSurfaceRef surface);
/// NULL is ignored. A release below zero is logged and refused.
void ZelSurface_release(IOSurfaceRef surface);

/// 0 for NULL.
IOSurfaceID ZelSurface_getId(IOSurfaceRef surface);
unsigned int ZelSurface_getWidth(IOSurfaceRef surface);
unsigned int ZelSurface_getHeight(IOSurfaceRef surface);
/// The surface's GL_TEXTURE_RECTANGLE texture (internal format GL_RGBA8), owned by the surface.
GLuint ZelSurface_getTexture(IOSurfaceRef surface);

/// Marks a hand-over: puts a fence after the GL work of the context current on the calling thread (if any) and
/// flushes it. Call it when done writing (or reading) the surface, before another party takes it.
void ZelSurface_handOver(IOSurfaceRef surface);
/// Makes the context current on the calling thread wait (on the GPU) for the last hand-over's fence.
void ZelSurface_waitForHandOver(IOSurfaceRef surface);

/// Copies the pixels into the shared memory named by the id, so that other processes can look the surface up.
/// False (logged) on failure. Imported surfaces (made by another process) cannot be exported.
bool ZelSurface_export(IOSurfaceRef surface);
/// Tells the process that made the surface that this receiver is done with it.
void ZelSurface_signalReceiverDone(IOSurfaceRef surface);
/// True once a receiver (here or in another process) signalled since the last export.
bool ZelSurface_isReceiverDone(IOSurfaceRef surface);
/// True for a surface made by another process and read from its shared memory.
bool ZelSurface_isImported(IOSurfaceRef surface);

/// The number of live surfaces of this process (tests).
unsigned long ZelSurface_getLiveCount(void);

// macOS-style names used by the image and window code.
IOSurfaceRef IOSurfaceLookup(IOSurfaceID surfaceId);
IOSurfaceID IOSurfaceGetID(IOSurfaceRef surface);
size_t IOSurfaceGetWidth(IOSurfaceRef surface);
size_t IOSurfaceGetHeight(IOSurfaceRef surface);

/// Gives the texture bound to `target` in the current context (a context of the share group) the surface's pixels
/// at the given size: the texture is (re)specified as internalFormat × width × height and filled from the surface
/// (after waiting for its hand-over). `format`, `type` and `plane` describe the surface's memory (BGRA, one plane)
/// and are only checked. Returns kCGLNoError, or an error (logged by the caller with CGLErrorString) when nothing is
/// bound, the size differs from the surface's, or the surface is NULL.
CGLError CGLTexImageIOSurface2D(CGLContextObj context, GLenum target, GLenum internalFormat, GLsizei width,
                                GLsizei height, GLenum format, GLenum type, IOSurfaceRef surface, GLuint plane);
/// A static text naming the error.
const char *CGLErrorString(CGLError error);

#ifdef __cplusplus
}

/// Releases a surface (the reference that IOSurfaceLookup or ZelSurface_create gave).
inline void CFRelease(IOSurfaceRef surface) { ZelSurface_release(surface); }
#endif
