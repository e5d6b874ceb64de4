// ZelMesh: the geometry of a scene object. Vertex arrays and elements on the CPU, and the same data in two GL buffers
// of the shared context; either side can be filled first and the other is made from it when needed (upload before
// drawing, download before CPU work).
//
// The combined GL buffer holds whole blocks, not interleaved: all positions (3 floats a vertex), then normals (3),
// texture coordinates (2) and colours (4, premultiplied RGBA), each block only if its array exists. The element
// buffer holds unsigned 32-bit vertex indices.
//
// Threads: a mesh is not locked; never change one mesh from two threads. Any thread may read one. GL work runs
// inside ZelGlContext_perform.
// Ownership: makers return meshes registered with the heap and unretained (the shared shapes are never freed).
// Arrays handed to a mesh become the mesh's (allocated with malloc, or with ZelMesh_allocateCPUBuffers); arrays
// handed out are borrowed. The mesh holds one pool reference on each GL buffer. Texts returned are malloc'd and
// freed by the caller; JSON values returned are new; JSON values passed in stay the caller's.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "type/ZelBox.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

typedef struct _ZelMesh *ZelMesh;

/// How elements form primitives; it also chooses a shader's program. A plain integer, so that values from outside
/// the table stay defined and are reported as unknown.
typedef int32_t ZelMesh_ElementAssemblyMethod;
enum {
    ZelMesh_IndividualTriangles = 0,
    ZelMesh_TriangleStrip = 1,
    ZelMesh_TriangleFan = 2,
    ZelMesh_IndividualLines = 3,
    ZelMesh_LineStrip = 4,
    ZelMesh_Points = 5,
};

#ifdef __cplusplus
extern "C" {
#endif

// --- Makers -------------------------------------------------------------------------------------------------------

/// Allocates (malloc) each array whose out-pointer is given: 3, 3, 2 and 4 floats a vertex, one unsigned 32-bit
/// integer an element (none for 0 elements).
void ZelMesh_allocateCPUBuffers(unsigned int vertexCount, float **positions, float **normals,
                                float **textureCoordinates, float **colors, unsigned int elementCount,
                                unsigned int **elements);
/// Takes the arrays (any but positions may be NULL; elements NULL or elementCount 0 use the vertices in order) and
/// uploads them at once.
ZelMesh ZelMesh_makeFromCPUBuffers(unsigned int vertexCount, float *positions, float *normals,
                                   float *textureCoordinates, float *colors, unsigned int elementCount,
                                   unsigned int *elements, ZelMesh_ElementAssemblyMethod elementAssemblyMethod);
/// Takes over one pool reference on each buffer (0 for none); no CPU arrays until they are asked for.
ZelMesh ZelMesh_makeFromGPUBuffers(unsigned int vertexCount, GLuint combinedBuffer, unsigned int combinedBufferSize,
                                   unsigned long normalOffset, unsigned long textureCoordinateOffset,
                                   unsigned long colorOffset, unsigned int elementCount, GLuint elementBuffer,
                                   unsigned int elementBufferSize, ZelMesh_ElementAssemblyMethod elementAssemblyMethod);
/// The heap's destructor: frees the arrays and releases the GL buffers.
void ZelMesh_free(void *mesh);

// --- CPU and GPU sides ----------------------------------------------------------------------------------------------

/// Replaces the arrays (freeing each replaced one that differs from its replacement), drops the GL buffers and
/// uploads anew. NULL mesh: nothing.
void ZelMesh_setCPUBuffers(ZelMesh mesh, unsigned int vertexCount, float *positions, float *normals,
                           float *textureCoordinates, float *colors, unsigned int elementCount, unsigned int *elements);
/// Downloads what is missing, then fills each given out-pointer; the arrays stay the mesh's. NULL mesh: nothing.
void ZelMesh_getCPUBuffers(const ZelMesh mesh, unsigned int *vertexCount, float **positions, float **normals,
                           float **textureCoordinates, float **colors, unsigned int *elementCount,
                           unsigned int **elements);
/// Uploads if needed, then fills each given out-pointer (offsets in bytes, 0 for an absent block).
void ZelMesh_getGPUBuffers(const ZelMesh mesh, unsigned int *vertexCount, GLuint *combinedBuffer,
                           unsigned long *normalOffset, unsigned long *textureCoordinateOffset,
                           unsigned long *colorOffset, unsigned int *elementCount, GLuint *elementBuffer);
/// Makes the GL buffers from the CPU arrays; nothing for NULL, when they exist, or without positions.
void ZelMesh_upload(ZelMesh mesh);

// --- Properties (0 for a NULL mesh) ---------------------------------------------------------------------------------

ZelMesh_ElementAssemblyMethod ZelMesh_getElementAssemblyMethod(const ZelMesh mesh);
/// 0 none, 1 back faces (default), 2 front faces.
unsigned int ZelMesh_getFaceCulling(const ZelMesh mesh);
/// Line width or point size.
double ZelMesh_getPrimitiveSize(const ZelMesh mesh);
/// Bytes of the GL element buffer.
unsigned int ZelMesh_getElementBufferSize(const ZelMesh mesh);
/// GL_TRIANGLES, GL_TRIANGLE_STRIP ... for the element assembly method (unknown: GL_TRIANGLES).
GLenum ZelMesh_getGlMode(const ZelMesh mesh);
/// GL_BACK, GL_FRONT, or 0 for no culling.
GLenum ZelMesh_getFaceCullingGL(const ZelMesh mesh);
/// Primitives and vertices the mesh becomes when every primitive is made independent; never below 0.
unsigned long ZelMesh_getSplitPrimitiveCount(const ZelMesh mesh);
unsigned long ZelMesh_getSplitVertexCount(const ZelMesh mesh);
/// The elements (or vertices) that form whole primitives; an unknown method is logged and gives 0.
unsigned long ZelMesh_getCompleteElementCount(const ZelMesh mesh);
/// Not NULL and at least one vertex.
bool ZelMesh_isPopulated(const ZelMesh mesh);
/// NULL is ignored.
void ZelMesh_setPrimitiveSize(ZelMesh mesh, double primitiveSize);
void ZelMesh_setFaceCulling(ZelMesh mesh, unsigned int faceCulling);

/// "individualTriangles", "triangleStrip", "triangleFan", "individualLines", "lineStrip", "points"; any other
/// text (NULL included) gives individual triangles.
ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *text);
/// The method's text (static); NULL for an unknown value.
const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod elementAssemblyMethod);

// --- Operations -----------------------------------------------------------------------------------------------------

/// Frees the CPU texture coordinates; an uploaded mesh then draws without them (the bytes stay in its buffer).
void ZelMesh_removeTextureCoordinates(ZelMesh mesh);
/// A new mesh with copies of the CPU arrays and the same GL buffers (one more pool reference each); NULL for NULL.
ZelMesh ZelMesh_copy(const ZelMesh mesh);
/// As ZelMesh_copy, without any CPU array.
ZelMesh ZelMesh_copyShallow(const ZelMesh mesh);
/// The box around the positions transformed by the column-major 4×4 `matrix` (no perspective division); all zeros
/// for NULL or a mesh without vertices.
ZelBox ZelMesh_bounds(const ZelMesh mesh, const float matrix[16]);

// --- The value-type operation set -----------------------------------------------------------------------------------

/// {"pointer": address}, valid only inside this process; NULL (JSON null) for NULL.
json_object *ZelMesh_getJson(const ZelMesh mesh);
/// The same as ZelMesh_getJson.
json_object *ZelMesh_getInterprocessJson(const ZelMesh mesh);
/// The mesh at the "pointer" address, unretained for the caller, accepted only when it is a live mesh of this
/// process (anything else is logged and gives NULL); NULL without the key.
ZelMesh ZelMesh_makeFromJson(json_object *json);
ZelMesh ZelMesh_makeFromString(const char *text);
char *ZelMesh_getString(const ZelMesh mesh);
char *ZelMesh_getInterprocessString(const ZelMesh mesh);
/// "Empty mesh", "Mesh without any vertices", or the counts and which arrays exist.
char *ZelMesh_getSummary(const ZelMesh mesh);
/// NULL is ignored.
void ZelMesh_retain(const ZelMesh mesh);
void ZelMesh_release(const ZelMesh mesh);

// --- Shapes ---------------------------------------------------------------------------------------------------------

/// Shared meshes, made once per process and never freed; every request returns the same mesh.
ZelMesh ZelMesh_makeQuad(void);
ZelMesh ZelMesh_makeQuadWithoutNormals(void);
ZelMesh ZelMesh_makeEquilateralTriangle(void);
ZelMesh ZelMesh_makeCube(void);
/// A new plane of columns × rows vertices from (-0.5, -0.5) to (0.5, 0.5); both must be at least 2 (else NULL,
/// logged).
ZelMesh ZelMesh_makePlane(unsigned int columns, unsigned int rows);
/// A new mesh of the points, with the colours spread evenly over them (premultiplied), or NULL when the points form
/// no whole primitive under the method.
ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d points, ZelList_ZelColor colors,
                                ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize);
ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d points, ZelList_ZelColor colors,
                                ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize);

#ifdef __cplusplus
}
#endif
