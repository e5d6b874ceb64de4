// libZelGlPool: the GL objects of the shared context, recycled.
//
// Buffers and textures are recycled by kind and size: a name that its last holder releases goes back to the pool
// and is handed out again for the same parameters. References are counted per name. Pooled surfaces are recycled
// by size. Compiled shaders are shared between equal sources and programs between equal shader triples; uniform
// locations are cached per program. Format tables, names of GL constants, shader sources with includes and shader
// issue reports complete the library.
//
// Threads: every function may be called from any thread. Functions taking a context run inside
// ZelGlContext_perform (GL work). Releases, retains and disuses do bookkeeping only, never GL work, so they may be
// called from anywhere, with any locks held: GL objects that the pool drops are deleted in a later perform.
// Locks: each pool has its own mutex, taken after the context lock and never held while a callback runs.
// Ownership: names from the pools belong to the pools; callers count references with the retain and release
// functions and never delete pooled names themselves.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelShaderFile.h"
#include "platform/surface/ZelSurface.h"

#include <stdbool.h>
#include <stdint.h>

extern "C" {

// --- Buffers ------------------------------------------------------------------------------------------------------

/// Buffer types, passed as plain integers (callers write 0 and 1).
typedef int ZelGlPool_BufferType;
enum {
    ZelGlPool_ArrayBuffer = 0,
    ZelGlPool_ElementArrayBuffer = 1,
};

/// A buffer of the given type with storage of `size` bytes (contents undefined, filled by the caller), or 0 (size
/// 0 or GL failure, logged). It holds no reference yet: the caller retains it.
GLuint ZelGlPool_use(CGLContextObj context, ZelGlPool_BufferType type, unsigned long size);
/// One reference more. An unknown name is logged with the place given.
void ZelGlPool_retainF(GLuint buffer, const char *file, unsigned int line, const char *function);
/// One reference less; the last one puts the buffer back in the pool under (type, size). A release below zero or
/// of an unknown name is logged with the place given and refused.
void ZelGlPool_releaseF(ZelGlPool_BufferType type, unsigned long size, GLuint buffer, const char *file,
                        unsigned int line, const char *function);
#define ZelGlPool_retain(buffer) ZelGlPool_retainF((buffer), __FILE__, __LINE__, __func__)
#define ZelGlPool_release(type, size, buffer) ZelGlPool_releaseF((type), (size), (buffer), __FILE__, __LINE__, __func__)

/// Accounting of GPU memory made outside the pools.
void ZelGlPool_logVRAMAllocated(unsigned long bytes);
void ZelGlPool_logVRAMFreed(unsigned long bytes);
/// Bytes of GPU memory currently booked: pooled buffers and textures (in use or idle) plus the accounting above.
unsigned long ZelGlPool_getVRAMAllocated(void);

// --- Textures -----------------------------------------------------------------------------------------------------

/// Texture allocations, passed as plain integers (callers write 0, 1 and 2).
typedef int ZelGlTexturePool_Allocation;
enum {
    ZelGlTexturePool_NoAllocation = 0,      ///< a name only; the caller specifies its image
    ZelGlTexturePool_Allocate = 1,          ///< storage of the given format and size
    ZelGlTexturePool_AllocateIOSurface = 2, ///< the storage of a surface
};

/// What a free callback receives: the texture's parameters as its last release gave them, laid out as the leading
/// fields of the image record, and the context given to ZelGlTexture_retain.
typedef struct {
    GLuint glTextureName;
    GLuint glInternalFormat;
    GLuint glTextureTarget;
    unsigned long pixelsWide;
    unsigned long pixelsHigh;
    float scaleFactor; ///< always 1
    void *freeCallbackContext;
} ZelGlTextureRecord;
/// Called once, on the releasing thread and outside the pool's lock, instead of recycling the texture.
typedef void (*ZelGlTextureFreeCallback)(ZelGlTextureRecord *texture);

/// A texture name, or 0 on failure (logged). Allocation 0 gives a fresh name; 1 gives a texture of that target,
/// internal format and size, recycled when one is idle (a recycled texture holds undefined pixels; its filters are
/// reset to GL_LINEAR and its wrap mode to GL_CLAMP_TO_EDGE); `format` is the pixel format used to specify new
/// storage. 2 gives the texture of `ioSurface` (target GL_TEXTURE_RECTANGLE, size equal to the surface's),
/// after making the current context wait for the surface's hand-over. Sizes of 0 or above the context's maximum
/// texture size are refused with a log line. The texture holds no reference yet.
GLuint ZelGlTexturePool_use(CGLContextObj context, ZelGlTexturePool_Allocation allocation, GLenum target,
                            GLenum internalFormat, unsigned short width, unsigned short height, GLenum format,
                            IOSurfaceRef ioSurface);
/// True when a texture of the given size can be made (checked before a size is narrowed to 16 bits); otherwise
/// logs "Error: ..." naming the size and the limit and gives false.
bool ZelGlTexturePool_isSizeSupported(unsigned long width, unsigned long height);
/// Counts a reference on a texture name. The first retain of a name may register a free callback (NULL for none),
/// called at the last release instead of recycling.
void ZelGlTexture_retain(GLuint texture, ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext);
/// One reference less. At the last one: the free callback if one was registered; else allocation 1 recycles the
/// texture under (target, internal format, width, height); allocation 2 hands a surface's texture back (the surface
/// keeps it); allocation 0 deletes the name later. A release below zero or of an unknown name is logged and refused.
void ZelGlTexture_release(ZelGlTexturePool_Allocation allocation, GLenum target, GLenum internalFormat,
                          unsigned short width, unsigned short height, GLuint texture);
/// Hands a texture back at once, whatever its count: a surface texture (allocation 2) stays with its surface, a
/// pooled one (allocation 1) is recycled.
void ZelGlTexturePool_disuse(ZelGlTexturePool_Allocation allocation, GLenum target, GLenum internalFormat,
                             unsigned short width, unsigned short height, GLuint texture);

/// The GL data type of `format` at 8 bits per channel (GL_UNSIGNED_INT_8_8_8_8_REV for GL_BGRA ...).
GLenum ZelGlTexture_getType(GLenum format);
/// Channels of a pixel format or internal format (GL_BGRA 4, GL_RGB16F_ARB 3, GL_LUMINANCE8 1 ...). Unknown formats
/// are logged and count 4.
unsigned int ZelGlTexture_getChannelCount(GLenum format);
/// Bytes per pixel of data in `format` stored at the precision of `internalFormat`.
unsigned int ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format);
/// True when the format or internal format has an alpha channel.
bool ZelGlTexture_formatHasAlphaChannel(GLenum format);
/// The largest texture that the renderer can hold, in bytes (the system's memory for Mesa's software renderer).
unsigned long ZelGlTexture_getMaximumTextureBytes(CGLContextObj context);

/// A new text naming the constant ("GL_BGRA"); unknown constants read as their hexadecimal value ("0x1234"). Equal
/// constants give equal texts. The caller frees it.
char *ZelGl_stringForConstant(GLenum constant);

// --- Pooled surfaces ----------------------------------------------------------------------------------------------

typedef struct ZelIoSurfaceImpl *ZelIoSurface;

/// A pooled surface of the given size, with its rectangle texture in *outTexture (may be NULL), or NULL (logged).
/// Surfaces that were given back and are not quarantined are reused.
ZelIoSurface ZelIoSurfacePool_use(CGLContextObj context, unsigned short width, unsigned short height,
                                  GLuint *outTexture);
/// Values of a pooled surface; 0 or NULL for NULL. The IOSurfaceRef is borrowed.
IOSurfaceID ZelIoSurfacePool_getId(ZelIoSurface surface);
IOSurfaceRef ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurface surface);
unsigned short ZelIoSurfacePool_getWidth(ZelIoSurface surface);
unsigned short ZelIoSurfacePool_getHeight(ZelIoSurface surface);
GLuint ZelIoSurfacePool_getTexture(ZelIoSurface surface);
/// Gives the surface back to the pool, marking the hand-over (a fence in the current context, if any).
/// Quarantined (its id goes to another party), its pixels are exported for other processes — GL work, so call it
/// inside a GL block then — and it is not reused until a receiver signals. NULL is ignored.
void ZelIoSurfacePool_disuse(ZelIoSurface surface, bool quarantine);
/// A receiver that looked a surface up by id is done with it (it then releases its reference). NULL is ignored.
void ZelIoSurfacePool_signal(IOSurfaceRef surface);

// --- Shaders and programs -----------------------------------------------------------------------------------------

/// A compiled shader of type GL_VERTEX_SHADER, GL_GEOMETRY_SHADER_EXT or GL_FRAGMENT_SHADER, shared between equal
/// sources (after expansion of "#include" lines), or 0. A failed compilation is logged and its messages go to
/// `issues` (NULL for none) with lines of the caller's source. Pooled: never deleted by the caller.
GLuint ZelGlShader_use(CGLContextObj context, GLenum type, const char *source, ZelShaderIssues *issues);

/// A linked program: its GL name (0 on failure) and the pool's record, which the caller only hands back.
typedef struct {
    GLuint programName;
    void *ref;
} ZelGlProgram;

/// The program that links the given shaders (geometry 0 for none), shared between equal shader triples; the first
/// caller's element assembly method and expected output primitive count decide how it is linked (they matter only
/// for programs without a fragment stage, whose outputs are captured by transform feedback). `shaderName` names the
/// program in messages. Link failures are logged and go to `issues` (stage Program).
ZelGlProgram ZelGlProgram_use(CGLContextObj context, const char *shaderName, GLuint vertexShaderName,
                              GLuint geometryShaderName, GLuint fragmentShaderName, int elementAssemblyMethod,
                              int expectedOutputPrimitiveCount, ZelShaderIssues *issues);
/// The location of a uniform of the program (cached), or -1 when it has none. Call inside a GL block.
GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *uniformName);

} // extern "C"

// --- Shader sources -----------------------------------------------------------------------------------------------

#include <string>

/// Expands the "#include \"file\"" lines of a GLSL source: each named file's text goes in place of the line, once
/// per source (a repeated include becomes an empty line), after the "#version" line, framed by "#line" directives
/// so that compiler messages name the caller's lines (source string 0) and the files' own lines (source strings
/// 1, 2 ... in order of first inclusion). Files come from the library's built-in GLSL files, then from
/// `directory` when it is not empty. A missing file is reported to `issues` (or logged) and its line left empty.
/// `includedFiles`, if not NULL, receives the file names by source-string number (element 0 is "").
std::string ZelGlShader_expandIncludes(const std::string &source, const std::string &directory,
                                       ZelShaderFile::Stage stage, ZelShaderIssues *issues,
                                       std::vector<std::string> *includedFiles = nullptr);

/// Turns a GL info log into issues: lines of the form "S:L(C): error: message" (Mesa's form) name source string S
/// and line L; lines of source string 0 keep L, lines of an included file are reported with NoLine and the file's
/// name and line prefixed to the message. Other non-empty lines are reported with NoLine.
void ZelGlShader_parseInfoLog(const std::string &infoLog, ZelShaderFile::Stage stage,
                              const std::vector<std::string> &includedFiles, ZelShaderIssues *issues);
