// Meshes: CPU arrays and pooled GL buffers of the shared context, kept in step on demand; and the ready-made shapes.
#include "type/ZelMesh.h"

#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelColor.h"
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelPoint3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// A mesh can have its CPU arrays, its GL buffers, or both. Makers fill one side, upload builds the
// GL side from the CPU arrays, and download fills missing CPU arrays from the GL buffers, so each
// getter reads a side that has been filled.
struct _ZelMesh {
    // The one count shared by every per-vertex block: 3 floats of position, 3 of normal, 2 of
    // texture coordinate and 4 of colour per vertex.
    unsigned int vertexCount;
    float *positions;
    float *normals;
    float *textureCoordinates;
    float *colors;
    // 0 means the vertices are drawn in order; the primitive counts then use vertexCount.
    unsigned int elementCount;
    unsigned int *elements;
    ZelMesh_ElementAssemblyMethod elementAssemblyMethod;
    // Stored and returned only; makeFromPoints sets it for line and point meshes.
    double primitiveSize;
    // 1 culls back faces and 2 front faces; any other value gives no GL culling face. makeRecord
    // sets 1.
    unsigned int faceCulling;
    // One pooled buffer holding whole blocks one after another, not interleaved: the positions at
    // offset 0, then the normals, texture coordinates and colours that are present.
    GLuint glCombinedBuffer;
    // Kept so that the buffer goes back to the pool under the same size it was taken with.
    unsigned int glCombinedBufferSize;
    // Byte offsets of the blocks inside the combined buffer; since the positions sit at offset 0,
    // an offset of 0 means the block is absent.
    unsigned long normalOffset;
    unsigned long textureCoordinateOffset;
    unsigned long colorOffset;
    // Pooled buffer of elementCount unsigned ints; 0 when the mesh has no elements.
    GLuint glElementBuffer;
    unsigned int glElementBufferSize;
};

namespace {

// Bytes per vertex in each block; upload, download and allocateCPUBuffers must agree on them.
constexpr size_t positionBytes = 3 * sizeof(float);
constexpr size_t normalBytes = 3 * sizeof(float);
constexpr size_t textureCoordinateBytes = 2 * sizeof(float);
constexpr size_t colorBytes = 4 * sizeof(float);

// calloc gives null arrays, zero counts and buffers, and method value 0, which the name table maps
// to individual triangles; back-face culling is the one non-zero default.
ZelMesh makeRecord() {
    auto *mesh = static_cast<ZelMesh>(calloc(1, sizeof(_ZelMesh)));
    if (mesh)
        mesh->faceCulling = 1;
    return mesh;
}

// Hands both buffers back to the pool under their recorded sizes and clears every GPU field. The
// offsets are cleared too, so cpuSideIsComplete no longer asks for blocks that are gone, and the
// next upload builds new buffers.
void releaseGlBuffers(ZelMesh mesh) {
    if (mesh->glCombinedBuffer)
        ZelGlPool_release(ZelGlPool_ArrayBuffer, mesh->glCombinedBufferSize, mesh->glCombinedBuffer);
    if (mesh->glElementBuffer)
        ZelGlPool_release(ZelGlPool_ElementArrayBuffer, mesh->glElementBufferSize, mesh->glElementBuffer);
    mesh->glCombinedBuffer = 0;
    mesh->glCombinedBufferSize = 0;
    mesh->glElementBuffer = 0;
    mesh->glElementBufferSize = 0;
    mesh->normalOffset = 0;
    mesh->textureCoordinateOffset = 0;
    mesh->colorOffset = 0;
}

// A NULL array or a count of 0 gives NULL; a failed malloc also gives NULL.
template <typename T> T *copyArray(const T *array, size_t count) {
    if (!array || !count)
        return nullptr;
    auto *copy = static_cast<T *>(malloc(count * sizeof(T)));
    if (copy)
        memcpy(copy, array, count * sizeof(T));
    return copy;
}

// The number of indices the primitives are built from: the elements when there are any, otherwise
// the vertices.
unsigned long elementOrVertexCount(const ZelMesh mesh) {
    return mesh->elementCount ? mesh->elementCount : mesh->vertexCount;
}

bool isKnownMethod(ZelMesh_ElementAssemblyMethod method) {
    return method >= ZelMesh_IndividualTriangles && method <= ZelMesh_Points;
}

// The largest count that forms only whole primitives, e.g. 8 for individual triangles gives 6, and
// 2 for a strip gives 0.
unsigned long completeElementCount(ZelMesh_ElementAssemblyMethod method, unsigned long n) {
    switch (method) {
    case ZelMesh_IndividualTriangles:
        return n - n % 3;
    case ZelMesh_TriangleStrip:
    case ZelMesh_TriangleFan:
        return n < 3 ? 0 : n;
    case ZelMesh_IndividualLines:
        return n - n % 2;
    case ZelMesh_LineStrip:
        return n < 2 ? 0 : n;
    case ZelMesh_Points:
        return n;
    }
    ZEL_LOG("Error: Unknown submesh element assembly method: %d", static_cast<int>(method));
    return 0;
}

// Primitives made from n indices, e.g. a triangle strip of 5 gives 3 triangles and a line strip of
// 4 gives 3 lines.
unsigned long splitPrimitiveCount(ZelMesh_ElementAssemblyMethod method, unsigned long n) {
    switch (method) {
    case ZelMesh_IndividualTriangles:
        return n / 3;
    case ZelMesh_TriangleStrip:
    case ZelMesh_TriangleFan:
        return n < 3 ? 0 : n - 2;
    case ZelMesh_IndividualLines:
        return n / 2;
    case ZelMesh_LineStrip:
        return n < 2 ? 0 : n - 1;
    case ZelMesh_Points:
        return n;
    }
    return 0;
}

// Vertices needed once strips and fans are expanded into separate primitives, e.g. a triangle
// strip of 5 gives 3 × 5 − 6 = 9 and a line strip of 4 gives 6.
unsigned long splitVertexCount(ZelMesh_ElementAssemblyMethod method, unsigned long n) {
    switch (method) {
    case ZelMesh_IndividualTriangles:
        return n;
    case ZelMesh_TriangleStrip:
    case ZelMesh_TriangleFan:
        return n < 3 ? 0 : 3 * n - 6;
    case ZelMesh_IndividualLines:
        return n;
    case ZelMesh_LineStrip:
        return n < 2 ? 0 : 2 * (n - 1);
    case ZelMesh_Points:
        return n;
    }
    return 0;
}

// True when every block that the GPU side has is also on the CPU.
bool cpuSideIsComplete(const ZelMesh mesh) {
    if (!mesh->positions)
        return false;
    if (mesh->normalOffset && !mesh->normals)
        return false;
    if (mesh->textureCoordinateOffset && !mesh->textureCoordinates)
        return false;
    if (mesh->colorOffset && !mesh->colors)
        return false;
    if (mesh->glElementBuffer && mesh->glElementBufferSize && !mesh->elements)
        return false;
    return true;
}

// Fills the missing CPU arrays from the GL buffers. Blocks that the buffer is too short to hold (a mesh made from
// inconsistent GPU values) are refused with a log line rather than read past the buffer's end.
void download(ZelMesh mesh) {
    // Skips meshes that have no GPU side or that already have every block in CPU arrays.
    if (!mesh->glCombinedBuffer || cpuSideIsComplete(mesh))
        return;
    // The whole combined buffer is read once, inside the shared context, and then cut into blocks.
    std::vector<unsigned char> combined(mesh->glCombinedBufferSize);
    std::vector<unsigned char> elementBytes;
    bool readElements = !mesh->elements && mesh->glElementBuffer && mesh->glElementBufferSize;
    if (readElements)
        elementBytes.resize(mesh->glElementBufferSize);
    // The buffers are read through the copy-read binding, which is cleared afterwards so later
    // code does not inherit it.
    ZelGlContext_perform([&](CGLContextObj) {
        glBindBuffer(GL_COPY_READ_BUFFER, mesh->glCombinedBuffer);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(combined.size()), combined.data());
        if (readElements) {
            glBindBuffer(GL_COPY_READ_BUFFER, mesh->glElementBuffer);
            glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(elementBytes.size()),
                               elementBytes.data());
        }
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
    });

    size_t vertices = mesh->vertexCount;
    // Fills only missing arrays. Each block must fit within the buffer: with 4 vertices and
    // normals at offset 48, 48 + 48 = 96 bytes are needed. A block of zero bytes still gets a
    // 1-byte allocation, so the array reads as present.
    auto takeBlock = [&](float *&array, unsigned long offset, size_t bytesPerVertex, const char *name) {
        if (array)
            return;
        size_t bytes = vertices * bytesPerVertex;
        if (offset + bytes > combined.size()) {
            ZEL_LOG("Error: The mesh's GL buffer (%zu bytes) is too short for %zu vertices of %s at offset %lu.",
                    combined.size(), vertices, name, offset);
            return;
        }
        array = static_cast<float *>(malloc(bytes ? bytes : 1));
        if (array)
            memcpy(array, combined.data() + offset, bytes);
    };
    takeBlock(mesh->positions, 0, positionBytes, "positions");
    if (mesh->normalOffset)
        takeBlock(mesh->normals, mesh->normalOffset, normalBytes, "normals");
    if (mesh->textureCoordinateOffset)
        takeBlock(mesh->textureCoordinates, mesh->textureCoordinateOffset, textureCoordinateBytes,
                  "texture coordinates");
    if (mesh->colorOffset)
        takeBlock(mesh->colors, mesh->colorOffset, colorBytes, "colors");
    if (readElements) {
        // Never shorter than elementCount, so readers of the elements stay inside the array.
        size_t bytes = std::max<size_t>(elementBytes.size(), size_t{mesh->elementCount} * sizeof(unsigned int));
        mesh->elements = static_cast<unsigned int *>(calloc(1, bytes));
        if (mesh->elements)
            memcpy(mesh->elements, elementBytes.data(), elementBytes.size());
    }
}

} // namespace

// --- Makers
// ------------------------------------------------------------------------------------------------------------

extern "C" void ZelMesh_allocateCPUBuffers(unsigned int vertexCount, float **positions, float **normals,
                                           float **textureCoordinates, float **colors, unsigned int elementCount,
                                           unsigned int **elements) {
    // A vertex count of 0 still allocates room for one vertex, so the requested pointers are not
    // left null for that reason; elements are NULL when their count is 0. Failed allocations are
    // left for callers to check.
    size_t n = vertexCount ? vertexCount : 1;
    if (positions)
        *positions = static_cast<float *>(malloc(n * positionBytes));
    if (normals)
        *normals = static_cast<float *>(malloc(n * normalBytes));
    if (textureCoordinates)
        *textureCoordinates = static_cast<float *>(malloc(n * textureCoordinateBytes));
    if (colors)
        *colors = static_cast<float *>(malloc(n * colorBytes));
    if (elements)
        *elements =
            elementCount ? static_cast<unsigned int *>(malloc(size_t{elementCount} * sizeof(unsigned int))) : nullptr;
}

// The mesh takes the arrays and frees them in ZelMesh_free. The element count is kept only
// together with an element array. The upload runs at once, inside the shared GL context.
extern "C" ZelMesh ZelMesh_makeFromCPUBuffers(unsigned int vertexCount, float *positions, float *normals,
                                              float *textureCoordinates, float *colors, unsigned int elementCount,
                                              unsigned int *elements,
                                              ZelMesh_ElementAssemblyMethod elementAssemblyMethod) {
    ZelMesh mesh = makeRecord();
    if (!mesh)
        return nullptr;
    mesh->vertexCount = vertexCount;
    mesh->positions = positions;
    mesh->normals = normals;
    mesh->textureCoordinates = textureCoordinates;
    mesh->colors = colors;
    mesh->elementCount = elements ? elementCount : 0;
    mesh->elements = elements;
    mesh->elementAssemblyMethod = elementAssemblyMethod;
    ZelRegister(mesh, ZelMesh_free);
    ZelMesh_upload(mesh);
    return mesh;
}

// Takes the buffers as given and frees them through the pool in ZelMesh_free. A buffer of 0 forces
// its size to 0, and nothing is read back until CPU arrays are asked for.
extern "C" ZelMesh ZelMesh_makeFromGPUBuffers(unsigned int vertexCount, GLuint combinedBuffer,
                                              unsigned int combinedBufferSize, unsigned long normalOffset,
                                              unsigned long textureCoordinateOffset, unsigned long colorOffset,
                                              unsigned int elementCount, GLuint elementBuffer,
                                              unsigned int elementBufferSize,
                                              ZelMesh_ElementAssemblyMethod elementAssemblyMethod) {
    ZelMesh mesh = makeRecord();
    if (!mesh)
        return nullptr;
    mesh->vertexCount = vertexCount;
    mesh->glCombinedBuffer = combinedBuffer;
    mesh->glCombinedBufferSize = combinedBuffer ? combinedBufferSize : 0;
    mesh->normalOffset = normalOffset;
    mesh->textureCoordinateOffset = textureCoordinateOffset;
    mesh->colorOffset = colorOffset;
    mesh->elementCount = elementCount;
    mesh->glElementBuffer = elementBuffer;
    mesh->glElementBufferSize = elementBuffer ? elementBufferSize : 0;
    mesh->elementAssemblyMethod = elementAssemblyMethod;
    ZelRegister(mesh, ZelMesh_free);
    return mesh;
}

// Registered with the heap for each mesh; it frees the CPU arrays and returns the GL buffers to
// the pool.
extern "C" void ZelMesh_free(void *pointer) {
    auto mesh = static_cast<ZelMesh>(pointer);
    if (!mesh)
        return;
    free(mesh->positions);
    free(mesh->normals);
    free(mesh->textureCoordinates);
    free(mesh->colors);
    free(mesh->elements);
    releaseGlBuffers(mesh);
    free(mesh);
}

// --- CPU and GPU sides
// ---------------------------------------------------------------------------------------------------

extern "C" void ZelMesh_setCPUBuffers(ZelMesh mesh, unsigned int vertexCount, float *positions, float *normals,
                                      float *textureCoordinates, float *colors, unsigned int elementCount,
                                      unsigned int *elements) {
    if (!mesh)
        return;
    // Frees an old array only when a different one replaces it, so passing the mesh's own pointers
    // back keeps them.
    auto replace = [](auto *&field, auto *value) {
        if (field != value)
            free(field);
        field = value;
    };
    mesh->vertexCount = vertexCount;
    replace(mesh->positions, positions);
    replace(mesh->normals, normals);
    replace(mesh->textureCoordinates, textureCoordinates);
    replace(mesh->colors, colors);
    replace(mesh->elements, elements);
    mesh->elementCount = elements ? elementCount : 0;
    // The GL buffers are always dropped and built again from the new arrays, because upload
    // returns early while a combined buffer exists.
    releaseGlBuffers(mesh);
    ZelMesh_upload(mesh);
}

extern "C" void ZelMesh_getCPUBuffers(const ZelMesh mesh, unsigned int *vertexCount, float **positions, float **normals,
                                      float **textureCoordinates, float **colors, unsigned int *elementCount,
                                      unsigned int **elements) {
    if (!mesh)
        return;
    // Fills any missing CPU arrays first. The pointers handed out still belong to the mesh and
    // last until the arrays are replaced, removed or freed.
    download(mesh);
    if (vertexCount)
        *vertexCount = mesh->vertexCount;
    if (positions)
        *positions = mesh->positions;
    if (normals)
        *normals = mesh->normals;
    if (textureCoordinates)
        *textureCoordinates = mesh->textureCoordinates;
    if (colors)
        *colors = mesh->colors;
    if (elementCount)
        *elementCount = mesh->elementCount;
    if (elements)
        *elements = mesh->elements;
}

extern "C" void ZelMesh_getGPUBuffers(const ZelMesh mesh, unsigned int *vertexCount, GLuint *combinedBuffer,
                                      unsigned long *normalOffset, unsigned long *textureCoordinateOffset,
                                      unsigned long *colorOffset, unsigned int *elementCount, GLuint *elementBuffer) {
    if (!mesh)
        return;
    // Builds the GL side first when it is missing; a failed upload leaves the buffer reported as
    // 0.
    ZelMesh_upload(mesh);
    if (vertexCount)
        *vertexCount = mesh->vertexCount;
    if (combinedBuffer)
        *combinedBuffer = mesh->glCombinedBuffer;
    if (normalOffset)
        *normalOffset = mesh->normalOffset;
    if (textureCoordinateOffset)
        *textureCoordinateOffset = mesh->textureCoordinateOffset;
    if (colorOffset)
        *colorOffset = mesh->colorOffset;
    if (elementCount)
        *elementCount = mesh->elementCount;
    if (elementBuffer)
        *elementBuffer = mesh->glElementBuffer;
}

// Does nothing once a combined buffer exists, so changes written into the CPU arrays reach the GPU
// only through ZelMesh_setCPUBuffers. Layout example for 4 vertices with normals and texture
// coordinates: positions take bytes 0–47, normals start at offset 48, texture coordinates at 96,
// and the total is 128 bytes.
extern "C" void ZelMesh_upload(ZelMesh mesh) {
    if (!mesh || mesh->glCombinedBuffer || !mesh->positions || !mesh->vertexCount)
        return;

    size_t vertices = mesh->vertexCount;
    size_t size = vertices * positionBytes;
    unsigned long normalOffset = 0, textureCoordinateOffset = 0, colorOffset = 0;
    if (mesh->normals) {
        normalOffset = size;
        size += vertices * normalBytes;
    }
    if (mesh->textureCoordinates) {
        textureCoordinateOffset = size;
        size += vertices * textureCoordinateBytes;
    }
    if (mesh->colors) {
        colorOffset = size;
        size += vertices * colorBytes;
    }
    // The size is stored as unsigned int, so anything above 32 bits is refused.
    if (size > UINT32_MAX) {
        ZEL_LOG("Error: A mesh of %zu vertices is too large to upload.", vertices);
        return;
    }
    std::vector<unsigned char> contents(size);
    memcpy(contents.data(), mesh->positions, vertices * positionBytes);
    if (mesh->normals)
        memcpy(contents.data() + normalOffset, mesh->normals, vertices * normalBytes);
    if (mesh->textureCoordinates)
        memcpy(contents.data() + textureCoordinateOffset, mesh->textureCoordinates, vertices * textureCoordinateBytes);
    if (mesh->colors)
        memcpy(contents.data() + colorOffset, mesh->colors, vertices * colorBytes);
    // An element count without an element array uploads no elements.
    size_t elementSize = size_t{mesh->elements ? mesh->elementCount : 0} * sizeof(unsigned int);

    GLuint combined = 0, elements = 0;
    ZelGlContext_perform([&](CGLContextObj context) {
        // A temporary vertex array is bound while the buffers are written, then deleted.
        GLuint vertexArray = 0;
        glGenVertexArraysAPPLE(1, &vertexArray);
        glBindVertexArrayAPPLE(vertexArray);
        // Buffers are taken from the pool at the exact size needed and retained for this mesh.
        combined = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, size);
        if (combined) {
            ZelGlPool_retain(combined);
            glBindBuffer(GL_ARRAY_BUFFER, combined);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), contents.data());
        }
        // The pool has no storage of 0 bytes: a mesh without elements has no element buffer.
        if (combined && elementSize) {
            elements = ZelGlPool_use(context, ZelGlPool_ElementArrayBuffer, elementSize);
            if (elements) {
                ZelGlPool_retain(elements);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(elementSize), mesh->elements);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArrayAPPLE(0);
        glDeleteVertexArraysAPPLE(1, &vertexArray);
        // Flushes the context before leaving it.
        glFlushRenderAPPLE();
    });
    // On failure nothing is recorded, so the mesh keeps only its CPU side and a later upload tries
    // again.
    if (!combined)
        return;
    // If the element buffer failed, the vertex buffer goes back to the pool, so the mesh never
    // holds one without the other.
    if (elementSize && !elements) {
        ZelGlPool_release(ZelGlPool_ArrayBuffer, size, combined);
        return;
    }
    mesh->glCombinedBuffer = combined;
    mesh->glCombinedBufferSize = static_cast<unsigned int>(size);
    mesh->normalOffset = normalOffset;
    mesh->textureCoordinateOffset = textureCoordinateOffset;
    mesh->colorOffset = colorOffset;
    mesh->glElementBuffer = elements;
    mesh->glElementBufferSize = static_cast<unsigned int>(elementSize);
}

// --- Properties
// --------------------------------------------------------------------------------------------------------

extern "C" ZelMesh_ElementAssemblyMethod ZelMesh_getElementAssemblyMethod(const ZelMesh mesh) {
    // A NULL mesh reports individual triangles, the default method.
    return mesh ? mesh->elementAssemblyMethod : ZelMesh_IndividualTriangles;
}

extern "C" unsigned int ZelMesh_getFaceCulling(const ZelMesh mesh) { return mesh ? mesh->faceCulling : 0; }

extern "C" double ZelMesh_getPrimitiveSize(const ZelMesh mesh) { return mesh ? mesh->primitiveSize : 0; }

extern "C" unsigned int ZelMesh_getElementBufferSize(const ZelMesh mesh) {
    return mesh ? mesh->glElementBufferSize : 0;
}

// An unknown method is drawn as GL_TRIANGLES.
extern "C" GLenum ZelMesh_getGlMode(const ZelMesh mesh) {
    if (!mesh)
        return 0;
    switch (mesh->elementAssemblyMethod) {
    case ZelMesh_TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case ZelMesh_TriangleFan:
        return GL_TRIANGLE_FAN;
    case ZelMesh_IndividualLines:
        return GL_LINES;
    case ZelMesh_LineStrip:
        return GL_LINE_STRIP;
    case ZelMesh_Points:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

extern "C" GLenum ZelMesh_getFaceCullingGL(const ZelMesh mesh) {
    if (!mesh)
        return 0;
    return mesh->faceCulling == 1 ? GL_BACK : mesh->faceCulling == 2 ? GL_FRONT : 0;
}

extern "C" unsigned long ZelMesh_getSplitPrimitiveCount(const ZelMesh mesh) {
    // These three counts are all derived from elementOrVertexCount, so the elements take
    // precedence when a mesh has them.
    return mesh ? splitPrimitiveCount(mesh->elementAssemblyMethod, elementOrVertexCount(mesh)) : 0;
}

extern "C" unsigned long ZelMesh_getSplitVertexCount(const ZelMesh mesh) {
    return mesh ? splitVertexCount(mesh->elementAssemblyMethod, elementOrVertexCount(mesh)) : 0;
}

extern "C" unsigned long ZelMesh_getCompleteElementCount(const ZelMesh mesh) {
    return mesh ? completeElementCount(mesh->elementAssemblyMethod, elementOrVertexCount(mesh)) : 0;
}

// True only for a non-null mesh with at least one vertex.
extern "C" bool ZelMesh_isPopulated(const ZelMesh mesh) { return mesh && mesh->vertexCount; }

extern "C" void ZelMesh_setPrimitiveSize(ZelMesh mesh, double primitiveSize) {
    if (mesh)
        mesh->primitiveSize = primitiveSize;
}

extern "C" void ZelMesh_setFaceCulling(ZelMesh mesh, unsigned int faceCulling) {
    if (mesh)
        mesh->faceCulling = faceCulling;
}

namespace {
// Indexed by method value in both directions, so the order must match the enumeration.
const char *const methodTexts[] = {"individualTriangles", "triangleStrip", "triangleFan",
                                   "individualLines",     "lineStrip",     "points"};
}

// A NULL or unrecognised text gives individual triangles.
extern "C" ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *text) {
    for (int i = 0; text && i < 6; ++i)
        if (strcmp(text, methodTexts[i]) == 0)
            return static_cast<ZelMesh_ElementAssemblyMethod>(i);
    return ZelMesh_IndividualTriangles;
}

extern "C" const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod elementAssemblyMethod) {
    return isKnownMethod(elementAssemblyMethod) ? methodTexts[elementAssemblyMethod] : nullptr;
}

// --- Operations
// ----------------------------------------------------------------------------------------------------------

extern "C" void ZelMesh_removeTextureCoordinates(ZelMesh mesh) {
    if (!mesh)
        return;
    // Only the CPU array and the offset are cleared. The combined buffer keeps its bytes, but the
    // mesh no longer reports texture coordinates, and download will not recreate them.
    free(mesh->textureCoordinates);
    mesh->textureCoordinates = nullptr;
    mesh->textureCoordinateOffset = 0;
}

// The copy shares the source's GL buffers and retains each in the pool, so freeing either mesh
// releases only its own reference. A copy without CPU arrays fills them from the shared buffer
// when they are first asked for.
static ZelMesh copyMesh(const ZelMesh mesh, bool withCpuArrays) {
    if (!mesh)
        return nullptr;
    ZelMesh copy = makeRecord();
    if (!copy)
        return nullptr;
    copy->vertexCount = mesh->vertexCount;
    copy->elementCount = mesh->elementCount;
    // Each array is copied at the length its block needs: 3, 3, 2 or 4 floats per vertex, and
    // elementCount for the elements.
    if (withCpuArrays) {
        size_t n = mesh->vertexCount;
        copy->positions = copyArray(mesh->positions, n * 3);
        copy->normals = copyArray(mesh->normals, n * 3);
        copy->textureCoordinates = copyArray(mesh->textureCoordinates, n * 2);
        copy->colors = copyArray(mesh->colors, n * 4);
        copy->elements = copyArray(mesh->elements, mesh->elementCount);
    }
    copy->elementAssemblyMethod = mesh->elementAssemblyMethod;
    copy->primitiveSize = mesh->primitiveSize;
    copy->faceCulling = mesh->faceCulling;
    copy->glCombinedBuffer = mesh->glCombinedBuffer;
    copy->glCombinedBufferSize = mesh->glCombinedBufferSize;
    copy->normalOffset = mesh->normalOffset;
    copy->textureCoordinateOffset = mesh->textureCoordinateOffset;
    copy->colorOffset = mesh->colorOffset;
    copy->glElementBuffer = mesh->glElementBuffer;
    copy->glElementBufferSize = mesh->glElementBufferSize;
    if (copy->glCombinedBuffer)
        ZelGlPool_retain(copy->glCombinedBuffer);
    if (copy->glElementBuffer)
        ZelGlPool_retain(copy->glElementBuffer);
    ZelRegister(copy, ZelMesh_free);
    return copy;
}

extern "C" ZelMesh ZelMesh_copy(const ZelMesh mesh) { return copyMesh(mesh, true); }

extern "C" ZelMesh ZelMesh_copyShallow(const ZelMesh mesh) { return copyMesh(mesh, false); }

// Applies a column-major 4×4 matrix to each position, with the translation in entries 12–14. An
// identity matrix on the quad gives x and y from −0.5 to 0.5 and z at 0. No vertices or no matrix
// give an empty box.
extern "C" ZelBox ZelMesh_bounds(const ZelMesh mesh, const float matrix[16]) {
    ZelBox box{};
    if (!mesh || !mesh->vertexCount || !matrix)
        return box;
    // The positions may exist only on the GPU, so they are downloaded first.
    download(mesh);
    if (!mesh->positions)
        return box;
    float minimum[3] = {INFINITY, INFINITY, INFINITY}, maximum[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (unsigned int i = 0; i < mesh->vertexCount; ++i) {
        const float *p = mesh->positions + 3 * i;
        for (int axis = 0; axis < 3; ++axis) {
            float value = matrix[axis] * p[0] + matrix[4 + axis] * p[1] + matrix[8 + axis] * p[2] + matrix[12 + axis];
            minimum[axis] = std::min(minimum[axis], value);
            maximum[axis] = std::max(maximum[axis], value);
        }
    }
    return ZelBox_makeWithPoints(minimum[0], maximum[0], minimum[1], maximum[1], minimum[2], maximum[2]);
}

// --- The value-type operation set
// ------------------------------------------------------------------------------------------

extern "C" json_object *ZelMesh_getJson(const ZelMesh mesh) {
    if (!mesh)
        return nullptr;
    // Holds only the mesh's address, so the text is meaningful only inside the same process.
    json_object *json = json_object_new_object();
    json_object_object_add(json, "pointer",
                           json_object_new_int64(static_cast<int64_t>(reinterpret_cast<intptr_t>(mesh))));
    return json;
}

extern "C" json_object *ZelMesh_getInterprocessJson(const ZelMesh mesh) { return ZelMesh_getJson(mesh); }

extern "C" ZelMesh ZelMesh_makeFromJson(json_object *json) {
    json_object *member = nullptr;
    if (!json || !json_object_object_get_ex(json, "pointer", &member))
        return nullptr;
    // The value helpers look up and retain the pointer named in the JSON and then drop the
    // reference they checked it with.
    auto mesh = static_cast<ZelMesh>(ZelValue_retainPointerMember(member, ZelMesh_free, "A", "mesh"));
    if (mesh)
        ZelValue_dropValidatedReference(mesh);
    return mesh;
}

extern "C" ZelMesh ZelMesh_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelMesh_makeFromJson);
}

extern "C" char *ZelMesh_getString(const ZelMesh mesh) { return ZelValue_takeJsonString(ZelMesh_getJson(mesh)); }

extern "C" char *ZelMesh_getInterprocessString(const ZelMesh mesh) {
    return ZelValue_takeJsonString(ZelMesh_getInterprocessJson(mesh));
}

// E.g. the quad, with 4 vertices and 6 elements of individual triangles, reads "4 vertices, 2
// triangles" followed by the first position and a mark for each block.
extern "C" char *ZelMesh_getSummary(const ZelMesh mesh) {
    if (!mesh)
        return strdup("Empty mesh");
    if (!mesh->vertexCount)
        return strdup("Mesh without any vertices");

    const char *joiner = " (unknown element assembly method)";
    const char *noun = "";
    switch (mesh->elementAssemblyMethod) {
    case ZelMesh_IndividualTriangles:
        joiner = ", ", noun = "triangle";
        break;
    case ZelMesh_TriangleStrip:
        joiner = " in a strip of ", noun = "triangle";
        break;
    case ZelMesh_TriangleFan:
        joiner = " in a fan of ", noun = "triangle";
        break;
    case ZelMesh_IndividualLines:
        joiner = ", ", noun = "line";
        break;
    case ZelMesh_LineStrip:
        joiner = " in a strip of ", noun = "line";
        break;
    case ZelMesh_Points:
        joiner = ", ", noun = "point";
        break;
    }
    unsigned long primitives = ZelMesh_getSplitPrimitiveCount(mesh);

    std::string firstPosition;
    if (mesh->positions) {
        char *point =
            ZelPoint3d_getSummary(ZelPoint3d_make(mesh->positions[0], mesh->positions[1], mesh->positions[2]));
        char *line = ZelValue_format("<div>with first position (%s)</div>", point ? point : "");
        firstPosition = line ? line : "";
        free(line);
        free(point);
    }
    // A block counts as present whether it is on the CPU or only in the GL buffer.
    auto mark = [](bool present) { return present ? "✓" : "◻"; };
    return ZelValue_format(
        "<div>%u %s%s%lu %s%s</div>%s<div>%s positions</div><div>%s normals</div><div>%s texture coordinates</div>"
        "<div>%s vertex colors</div>",
        mesh->vertexCount, mesh->vertexCount == 1 ? "vertex" : "vertices", joiner, primitives, noun,
        *noun && primitives != 1 ? "s" : "", firstPosition.c_str(), mark(mesh->positions || mesh->glCombinedBuffer),
        mark(mesh->normals || mesh->normalOffset), mark(mesh->textureCoordinates || mesh->textureCoordinateOffset),
        mark(mesh->colors || mesh->colorOffset));
}

extern "C" void ZelMesh_retain(const ZelMesh mesh) {
    if (mesh)
        ZelRetain(mesh);
}

extern "C" void ZelMesh_release(const ZelMesh mesh) {
    if (mesh)
        ZelRelease(mesh);
}

// --- Shapes
// --------------------------------------------------------------------------------------------------------------

namespace {

// Makes a shape once per process and keeps it for good: every caller shares the one mesh.
ZelMesh shareForever(ZelMesh mesh) {
    if (mesh) {
        ZelRegisterSingleton(mesh);
        ZelRetain(mesh);
    }
    return mesh;
}

// Corners at ±0.5 on z = 0 with texture coordinates from 0 to 1. The elements 2, 0, 1 and 1, 3, 2
// wind counter-clockwise seen from +z, the side the normals face.
ZelMesh makeQuad(bool withNormals) {
    const float positions[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
    const float textureCoordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const unsigned int elements[] = {2, 0, 1, 1, 3, 2};
    float *p, *n = nullptr, *t;
    unsigned int *e;
    ZelMesh_allocateCPUBuffers(4, &p, withNormals ? &n : nullptr, &t, nullptr, 6, &e);
    memcpy(p, positions, sizeof positions);
    memcpy(t, textureCoordinates, sizeof textureCoordinates);
    memcpy(e, elements, sizeof elements);
    for (int i = 0; n && i < 4; ++i) {
        n[3 * i] = 0;
        n[3 * i + 1] = 0;
        n[3 * i + 2] = 1;
    }
    return ZelMesh_makeFromCPUBuffers(4, p, n, t, nullptr, 6, e, ZelMesh_IndividualTriangles);
}

} // namespace

extern "C" ZelMesh ZelMesh_makeQuad(void) {
    // A function-local static, so the mesh is made on the first call and the same one is returned
    // afterwards.
    static ZelMesh quad = shareForever(makeQuad(true));
    return quad;
}

extern "C" ZelMesh ZelMesh_makeQuadWithoutNormals(void) {
    static ZelMesh quad = shareForever(makeQuad(false));
    return quad;
}

// The corners lie at 90°, 210° and 330° on a circle of radius 1/√3, which gives sides of length 1;
// a strip of three vertices is one triangle.
extern "C" ZelMesh ZelMesh_makeEquilateralTriangle(void) {
    static ZelMesh triangle = shareForever([] {
        float *p, *n, *t;
        unsigned int *e;
        ZelMesh_allocateCPUBuffers(3, &p, &n, &t, nullptr, 3, &e);
        const float textureCoordinates[] = {0.5f, 1, 0, 0, 1, 0};
        for (int i = 0; i < 3; ++i) {
            double angle = M_PI / 2 + i * 2 * M_PI / 3;
            p[3 * i] = static_cast<float>(cos(angle) / sqrt(3.));
            p[3 * i + 1] = static_cast<float>(sin(angle) / sqrt(3.));
            p[3 * i + 2] = 0;
            n[3 * i] = 0;
            n[3 * i + 1] = 0;
            n[3 * i + 2] = 1;
            e[i] = static_cast<unsigned int>(i);
        }
        memcpy(t, textureCoordinates, sizeof textureCoordinates);
        return ZelMesh_makeFromCPUBuffers(3, p, n, t, nullptr, 3, e, ZelMesh_TriangleStrip);
    }());
    return triangle;
}

// Four vertices per face, 24 in all, so each face carries its own normal; there are 6 × 6 = 36
// elements.
extern "C" ZelMesh ZelMesh_makeCube(void) {
    static ZelMesh cube = shareForever([] {
        const float h = 0.5f;
        // Per face: its corners bottom-left, bottom-right, top-left, top-right as seen from outside, and its normal.
        const float corners[6][4][3] = {
            {{-h, -h, h}, {h, -h, h}, {-h, h, h}, {h, h, h}},     // front
            {{h, -h, h}, {h, -h, -h}, {h, h, h}, {h, h, -h}},     // right
            {{-h, -h, -h}, {h, -h, -h}, {-h, -h, h}, {h, -h, h}}, // bottom
            {{-h, -h, -h}, {-h, -h, h}, {-h, h, -h}, {-h, h, h}}, // left
            {{-h, h, h}, {h, h, h}, {-h, h, -h}, {h, h, -h}},     // top
            {{h, -h, -h}, {-h, -h, -h}, {h, h, -h}, {-h, h, -h}}, // back
        };
        const float faceNormals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        const float textureCoordinates[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        float *p, *n, *t;
        unsigned int *e;
        ZelMesh_allocateCPUBuffers(24, &p, &n, &t, nullptr, 36, &e);
        for (unsigned int face = 0; face < 6; ++face) {
            for (unsigned int corner = 0; corner < 4; ++corner) {
                unsigned int v = face * 4 + corner;
                memcpy(p + 3 * v, corners[face][corner], 3 * sizeof(float));
                memcpy(n + 3 * v, faceNormals[face], 3 * sizeof(float));
                memcpy(t + 2 * v, textureCoordinates[corner], 2 * sizeof(float));
            }
            // The same two-triangle order as the quad, applied to each face's four corners.
            const unsigned int order[6] = {2, 0, 1, 1, 3, 2};
            for (unsigned int k = 0; k < 6; ++k)
                e[face * 6 + k] = face * 4 + order[k];
        }
        return ZelMesh_makeFromCPUBuffers(24, p, n, t, nullptr, 36, e, ZelMesh_IndividualTriangles);
    }());
    return cube;
}

// A grid of columns × rows vertices spanning −0.5 to 0.5. E.g. 3 × 2 gives x at −0.5, 0 and 0.5,
// and (3 − 1) × (2 − 1) × 6 = 12 elements. The size check keeps the element bytes within 32 bits.
extern "C" ZelMesh ZelMesh_makePlane(unsigned int columns, unsigned int rows) {
    if (columns < 2 || rows < 2) {
        ZEL_LOG("Error: A plane needs at least 2 columns and 2 rows, not %ux%u.", columns, rows);
        return nullptr;
    }
    uint64_t elementCount = uint64_t{columns - 1} * (rows - 1) * 6;
    if (elementCount > UINT32_MAX / sizeof(unsigned int)) {
        ZEL_LOG("Error: A plane of %ux%u vertices is too large.", columns, rows);
        return nullptr;
    }
    unsigned int vertexCount = columns * rows;
    float *p, *n, *t;
    unsigned int *e;
    ZelMesh_allocateCPUBuffers(vertexCount, &p, &n, &t, nullptr, static_cast<unsigned int>(elementCount), &e);
    if (!p || !n || !t || !e) {
        ZEL_LOG("Error: Out of memory for a plane of %ux%u vertices.", columns, rows);
        free(p), free(n), free(t), free(e);
        return nullptr;
    }
    for (unsigned int j = 0; j < rows; ++j)
        for (unsigned int k = 0; k < columns; ++k) {
            unsigned int v = j * columns + k;
            float x = static_cast<float>(k) / (columns - 1) - 0.5f;
            float y = static_cast<float>(j) / (rows - 1) - 0.5f;
            p[3 * v] = x, p[3 * v + 1] = y, p[3 * v + 2] = 0;
            n[3 * v] = 0, n[3 * v + 1] = 0, n[3 * v + 2] = 1;
            // Texture coordinates follow the position shifted into 0 to 1.
            t[2 * v] = x + 0.5f, t[2 * v + 1] = y + 0.5f;
        }
    unsigned int *element = e;
    for (unsigned int j = 0; j + 1 < rows; ++j)
        for (unsigned int k = 0; k + 1 < columns; ++k) {
            unsigned int b = j * columns + k;
            // Each cell makes two triangles in the same order as the quad: top-left, bottom-left,
            // bottom-right, then bottom-right, top-right, top-left.
            const unsigned int cell[6] = {b + columns, b, b + 1, b + 1, b + columns + 1, b + columns};
            memcpy(element, cell, sizeof cell);
            element += 6;
        }
    return ZelMesh_makeFromCPUBuffers(vertexCount, p, n, t, nullptr, static_cast<unsigned int>(elementCount), e,
                                      ZelMesh_IndividualTriangles);
}

namespace {

// Points as vertices in order, with colours spread evenly from the first vertex to the last.
template <typename Position>
ZelMesh makeFromPoints(unsigned long pointCount, Position position, ZelList_ZelColor colors,
                       ZelMesh_ElementAssemblyMethod method, double primitiveSize) {
    // Points beyond the last whole primitive are dropped, e.g. 7 points as individual lines keep
    // 6; fewer than one primitive gives NULL. The limit keeps the colour block's bytes within 32
    // bits.
    if (!isKnownMethod(method)) {
        ZEL_LOG("Error: Unknown submesh element assembly method: %d", static_cast<int>(method));
        return nullptr;
    }
    unsigned long n = completeElementCount(method, pointCount);
    if (!n)
        return nullptr;
    if (n > UINT32_MAX / (4 * sizeof(float))) {
        ZEL_LOG("Error: %lu points are too many for one mesh.", n);
        return nullptr;
    }
    auto vertexCount = static_cast<unsigned int>(n);
    unsigned long colorCount = ZelListGetCount_ZelColor(colors);
    const ZelColor *colorData = ZelListGetData_ZelColor(colors);
    float *p, *normals, *c = nullptr;
    // Only positions, normals and, when colours are given, colours; there are no texture
    // coordinates or elements.
    ZelMesh_allocateCPUBuffers(vertexCount, &p, &normals, nullptr, colorCount ? &c : nullptr, 0, nullptr);
    if (!p || !normals || (colorCount && !c)) {
        ZEL_LOG("Error: Out of memory for a mesh of %u points.", vertexCount);
        free(p), free(normals), free(c);
        return nullptr;
    }
    float span = vertexCount > 1 ? static_cast<float>(vertexCount - 1) : 1.f;
    for (unsigned int i = 0; i < vertexCount; ++i) {
        float xyz[3];
        position(i, xyz);
        memcpy(p + 3 * i, xyz, sizeof xyz);
        normals[3 * i] = 0, normals[3 * i + 1] = 0, normals[3 * i + 2] = 1;
        if (c) {
            // Each vertex takes the nearest colour along the list, e.g. 5 vertices and 3 colours
            // give indices 0, 1, 1, 2, 2, since lroundf rounds 0.5 and 1.5 up.
            auto index = static_cast<unsigned long>(lroundf(static_cast<float>(i) / span * (colorCount - 1)));
            ZelColor color = ZelColor_premultiply(colorData[std::min(index, colorCount - 1)]);
            c[4 * i] = color.r, c[4 * i + 1] = color.g, c[4 * i + 2] = color.b, c[4 * i + 3] = color.a;
        }
    }
    // Primitive size is set after making the mesh, because the maker has no parameter for it.
    ZelMesh mesh = ZelMesh_makeFromCPUBuffers(vertexCount, p, normals, nullptr, c, 0, nullptr, method);
    ZelMesh_setPrimitiveSize(mesh, primitiveSize);
    return mesh;
}

} // namespace

extern "C" ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d points, ZelList_ZelColor colors,
                                           ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize) {
    const ZelPoint2d *data = ZelListGetData_ZelPoint2d(points);
    return makeFromPoints(
        ZelListGetCount_ZelPoint2d(points),
        [data](unsigned int i, float xyz[3]) { xyz[0] = data[i].x, xyz[1] = data[i].y, xyz[2] = 0; }, colors,
        elementAssemblyMethod, primitiveSize);
}

extern "C" ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d points, ZelList_ZelColor colors,
                                           ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize) {
    const ZelPoint3d *data = ZelListGetData_ZelPoint3d(points);
    return makeFromPoints(
        ZelListGetCount_ZelPoint3d(points),
        [data](unsigned int i, float xyz[3]) { xyz[0] = data[i].x, xyz[1] = data[i].y, xyz[2] = data[i].z; }, colors,
        elementAssemblyMethod, primitiveSize);
}
