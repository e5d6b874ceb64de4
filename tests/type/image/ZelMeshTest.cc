/*
 * Exercises the mesh API end to end: building meshes from CPU arrays, uploading them into one
 * combined GL buffer plus an element buffer, reading GPU-only meshes back, and sharing buffers
 * between copies. It also checks primitive counts for each assembly method, method names, face
 * culling and primitive size, bounds under a matrix, HTML summaries, pointer JSON, the built-in
 * shapes, and meshes built from point and colour lists. Each test retains the meshes it makes and
 * releases them when done. GL buffer names taken from one mesh are retained in the pool before
 * being handed to ZelMesh_makeFromGPUBuffers. Tests that check reported errors create a log
 * capture before the call that should report.
 */
#include "type/ZelMesh.h"

#include "platform/glpool/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelColor.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelPoint3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// API strings come back malloc'd; this copies one, frees it, and maps null to "(null)" so a failed
// comparison still prints something readable.
std::string takeText(char *text) {
    std::string result = text ? text : "(null)";
    free(text);
    return result;
}

// Column-major, as the Bounds test's matrix shows: the translation sits in elements 12 to 14.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The GL buffer's bytes, read straight from GL.
std::vector<float> readBuffer(GLuint buffer, size_t bytes) {
    // Sized in whole floats: 80 bytes gives 20 entries, so callers pass multiples of 4.
    std::vector<float> contents(bytes / sizeof(float));
    ZelGlContext_perform([&](CGLContextObj) {
        // Binding to the copy-read target leaves the array-buffer binding alone, and unbinding
        // afterwards leaves the context as it was found.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes), contents.data());
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
    });
    return contents;
}

// A mesh of 4 vertices with positions and texture coordinates only.
ZelMesh makeTexturedQuad() {
    float *positions, *textureCoordinates;
    unsigned int *elements;
    // Four vertices with 3 position floats and 2 texture-coordinate floats each (12 and 8 floats),
    // no normal or colour arrays, and 6 element slots.
    ZelMesh_allocateCPUBuffers(4, &positions, nullptr, &textureCoordinates, nullptr, 6, &elements);
    for (int i = 0; i < 12; ++i)
        positions[i] = static_cast<float>(i) + 0.5f;
    for (int i = 0; i < 8; ++i)
        textureCoordinates[i] = static_cast<float>(i) / 8;
    // Two triangles, (2, 0, 1) and (1, 3, 2); the 2×2 plane in the Planes test expects the same
    // order.
    const unsigned int order[6] = {2, 0, 1, 1, 3, 2};
    memcpy(elements, order, sizeof order);
    return ZelMesh_makeFromCPUBuffers(4, positions, nullptr, textureCoordinates, nullptr, 6, elements,
                                      ZelMesh_IndividualTriangles);
}

TEST(ZelMesh, UploadLaysBlocksOutOneAfterAnother) {
    ZelMesh mesh = makeTexturedQuad();
    // Kept alive by this test until the release at its end.
    ZelMesh_retain(mesh);
    unsigned int vertexCount = 0, elementCount = 0;
    GLuint combined = 0, elementBuffer = 0;
    // Seeding the offsets with non-zero values shows that the getter writes 0 for the blocks that
    // are absent.
    unsigned long normalOffset = 1, textureCoordinateOffset = 0, colorOffset = 1;
    // Asking for GPU buffers produces the upload. Positions take 4·3·4 = 48 bytes at offset 0,
    // texture coordinates follow at 48 with 4·2·4 = 32 bytes, making 80 in all; the elements take
    // 6·4 = 24 bytes.
    ZelMesh_getGPUBuffers(mesh, &vertexCount, &combined, &normalOffset, &textureCoordinateOffset, &colorOffset,
                          &elementCount, &elementBuffer);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_NE(combined, 0u);
    EXPECT_EQ(normalOffset, 0u);
    EXPECT_EQ(textureCoordinateOffset, 48u);
    EXPECT_EQ(colorOffset, 0u);
    EXPECT_EQ(elementCount, 6u);
    EXPECT_EQ(ZelMesh_getElementBufferSize(mesh), 24u);
    GLint size = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glBindBuffer(GL_ARRAY_BUFFER, combined);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    // GL may report a buffer larger than the blocks need, so only a lower bound is checked.
    EXPECT_GE(size, 80);
    // Reads 20 floats: 12 positions, then 8 texture coordinates.
    std::vector<float> contents = readBuffer(combined, 80);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(contents[i], i + 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(contents[12 + i], i / 8.f);

    // Uploading again does nothing; new CPU arrays force a new upload.
    ZelMesh_upload(mesh);
    GLuint again = 0;
    ZelMesh_getGPUBuffers(mesh, nullptr, &again, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The same buffer name after the second upload call.
    EXPECT_EQ(again, combined);
    float *positions, *colors;
    // Three vertices with positions and colours (9 and 12 floats, colours taking 4 floats each)
    // and no elements.
    ZelMesh_allocateCPUBuffers(3, &positions, nullptr, nullptr, &colors, 0, nullptr);
    for (int i = 0; i < 9; ++i)
        positions[i] = -1.f * i;
    for (int i = 0; i < 12; ++i)
        colors[i] = 0.25f;
    ZelMesh_setCPUBuffers(mesh, 3, positions, nullptr, nullptr, colors, 0, nullptr);
    // Seeded with 1 again, so that the expected 0 shows the texture-coordinate block is gone after
    // the new upload.
    textureCoordinateOffset = 1;
    ZelMesh_getGPUBuffers(mesh, &vertexCount, &combined, &normalOffset, &textureCoordinateOffset, &colorOffset,
                          &elementCount, &elementBuffer);
    EXPECT_EQ(vertexCount, 3u);
    EXPECT_EQ(textureCoordinateOffset, 0u);
    // Colours now follow the 3·3·4 = 36 bytes of positions; with no elements both the count and
    // the element buffer are 0.
    EXPECT_EQ(colorOffset, 36u);
    EXPECT_EQ(elementCount, 0u);
    EXPECT_EQ(elementBuffer, 0u);
    // 84 bytes are 21 floats: index 8 is the last position coordinate (−1·8) and index 9 the first
    // colour component.
    contents = readBuffer(combined, 36 + 48);
    EXPECT_FLOAT_EQ(contents[8], -8.f);
    EXPECT_FLOAT_EQ(contents[9], 0.25f);
    ZelMesh_release(mesh);
}

TEST(ZelMesh, GpuMeshesDownloadAndCopiesShareBuffers) {
    // Upload one mesh, then make a second one from its GL buffers alone.
    ZelMesh source = makeTexturedQuad();
    ZelMesh_retain(source);
    GLuint combined = 0, elements = 0;
    ZelMesh_getGPUBuffers(source, nullptr, &combined, nullptr, nullptr, nullptr, nullptr, &elements);
    // Both names are retained in the pool before ZelMesh_makeFromGPUBuffers gets them, and the
    // source mesh is released right after, leaving the buffers to the new mesh.
    ZelGlPool_retain(combined);
    ZelGlPool_retain(elements);
    // Mirrors the uploaded layout: 4 vertices in an 80-byte buffer with no normals (offset 0),
    // texture coordinates at 48, no colours, and 6 elements in 24 bytes.
    ZelMesh gpu = ZelMesh_makeFromGPUBuffers(4, combined, 80, 0, 48, 0, 6, elements, 24, ZelMesh_IndividualTriangles);
    ZelMesh_retain(gpu);
    ZelMesh_release(source);

    // The copy is expected to reuse the same GL names rather than make new buffers.
    ZelMesh copy = ZelMesh_copy(gpu);
    ZelMesh_retain(copy);
    GLuint copyCombined = 0, copyElements = 0;
    ZelMesh_getGPUBuffers(copy, nullptr, &copyCombined, nullptr, nullptr, nullptr, nullptr, &copyElements);
    EXPECT_EQ(copyCombined, combined);
    EXPECT_EQ(copyElements, elements);

    unsigned int vertexCount = 0, elementCount = 0;
    float *positions = nullptr, *normals = nullptr, *textureCoordinates = nullptr, *colors = nullptr;
    unsigned int *elementArray = nullptr;
    // Everything comes from GL here: blocks present in the layout come back as arrays with the
    // uploaded values, and those at offset 0 come back null.
    ZelMesh_getCPUBuffers(gpu, &vertexCount, &positions, &normals, &textureCoordinates, &colors, &elementCount,
                          &elementArray);
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(textureCoordinates, nullptr);
    ASSERT_NE(elementArray, nullptr);
    EXPECT_EQ(normals, nullptr);
    EXPECT_EQ(colors, nullptr);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(elementCount, 6u);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(positions[i], i + 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(textureCoordinates[i], i / 8.f);
    const unsigned int order[6] = {2, 0, 1, 1, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(elementArray[i], order[i]);

    // The copy still holds the buffers after the original goes.
    ZelMesh_release(gpu);
    // Reads back through the copy after the mesh it was copied from is released, so the buffers
    // must still be valid.
    ZelMesh_getCPUBuffers(copy, nullptr, &positions, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(positions, nullptr);
    EXPECT_FLOAT_EQ(positions[11], 11.5f);

    ZelMesh shallow = ZelMesh_copyShallow(copy);
    ZelMesh_retain(shallow);
    // Removing a block on the shallow copy must show in its GPU layout: the texture-coordinate
    // offset, seeded with 1, reads 0.
    ZelMesh_removeTextureCoordinates(shallow);
    unsigned long textureCoordinateOffset = 1;
    ZelMesh_getGPUBuffers(shallow, nullptr, nullptr, nullptr, &textureCoordinateOffset, nullptr, nullptr, nullptr);
    EXPECT_EQ(textureCoordinateOffset, 0u);
    ZelMesh_release(shallow);
    ZelMesh_release(copy);
}

TEST(ZelMesh, InconsistentGpuValuesAreNotReadPastTheBuffer) {
    float *positions;
    ZelMesh_allocateCPUBuffers(2, &positions, nullptr, nullptr, nullptr, 0, nullptr);
    for (int i = 0; i < 6; ++i)
        positions[i] = 1;
    // Two vertices give a 2·3·4 = 24-byte buffer.
    ZelMesh small = ZelMesh_makeFromCPUBuffers(2, positions, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_Points);
    ZelMesh_retain(small);
    GLuint combined = 0;
    ZelMesh_getGPUBuffers(small, nullptr, &combined, nullptr, nullptr, nullptr, nullptr, nullptr);
    ZelGlPool_retain(combined);
    // Claims 100 vertices and colours over a buffer of 24 bytes.
    ZelMesh liar = ZelMesh_makeFromGPUBuffers(100, combined, 24, 0, 0, 1200, 0, 0, 0, ZelMesh_Points);
    ZelMesh_retain(liar);
    // Created before the download so its error message is captured.
    ZelTestLog log;
    float *downloaded = nullptr, *colors = nullptr;
    ZelMesh_getCPUBuffers(liar, nullptr, &downloaded, nullptr, nullptr, &colors, nullptr, nullptr);
    EXPECT_EQ(downloaded, nullptr);
    EXPECT_EQ(colors, nullptr);
    EXPECT_TRUE(log.contains("Error: The mesh's GL buffer (24 bytes) is too short"));
    ZelMesh_release(liar);
    ZelMesh_release(small);
}

TEST(ZelMesh, CountsByMethod) {
    // For each method and count, n is read once as elements and once as vertices: complete counts
    // the inputs that form whole primitives, primitives the number drawn, and vertices the total
    // after splitting them apart.
    struct Case {
        ZelMesh_ElementAssemblyMethod method;
        unsigned int n;
        unsigned long complete, primitives, vertices;
        GLenum mode;
    } cases[] = {
        {ZelMesh_IndividualTriangles, 7, 6, 2, 7, GL_TRIANGLES},
        {ZelMesh_IndividualTriangles, 2, 0, 0, 2, GL_TRIANGLES},
        {ZelMesh_TriangleStrip, 2, 0, 0, 0, GL_TRIANGLE_STRIP},
        {ZelMesh_TriangleStrip, 5, 5, 3, 9, GL_TRIANGLE_STRIP},
        {ZelMesh_TriangleFan, 4, 4, 2, 6, GL_TRIANGLE_FAN},
        {ZelMesh_IndividualLines, 5, 4, 2, 5, GL_LINES},
        {ZelMesh_LineStrip, 1, 0, 0, 0, GL_LINE_STRIP},
        {ZelMesh_LineStrip, 4, 4, 3, 6, GL_LINE_STRIP},
        {ZelMesh_Points, 3, 3, 3, 3, GL_POINTS},
        {ZelMesh_Points, 0, 0, 0, 0, GL_POINTS},
    };
    for (const Case &c : cases) {
        // Counted once over elements, once over vertices used in order.
        for (bool withElements : {true, false}) {
            if (withElements && !c.n)
                continue; // no elements: the vertices count instead
            unsigned int *elements = nullptr;
            float *positions = nullptr;
            // With elements, one vertex at the origin is enough because every element is 0;
            // without them, the n vertices are used in order.
            unsigned int vertexCount = withElements ? 1 : c.n;
            ZelMesh_allocateCPUBuffers(vertexCount, &positions, nullptr, nullptr, nullptr, withElements ? c.n : 0,
                                       &elements);
            for (unsigned int i = 0; elements && i < c.n; ++i)
                elements[i] = 0;
            memset(positions, 0, (vertexCount ? vertexCount : 1) * 3 * sizeof(float));
            ZelMesh mesh = ZelMesh_makeFromCPUBuffers(vertexCount, positions, nullptr, nullptr, nullptr,
                                                      withElements ? c.n : 0, elements, c.method);
            ZelMesh_retain(mesh);
            // Labels a failure, for example "triangleStrip of 5 elements".
            std::string what = std::string(ZelMesh_cStringForElementAssemblyMethod(c.method)) + " of " +
                               std::to_string(c.n) + (withElements ? " elements" : " vertices");
            EXPECT_EQ(ZelMesh_getCompleteElementCount(mesh), c.complete) << what;
            EXPECT_EQ(ZelMesh_getSplitPrimitiveCount(mesh), c.primitives) << what;
            EXPECT_EQ(ZelMesh_getSplitVertexCount(mesh), c.vertices) << what;
            EXPECT_EQ(ZelMesh_getGlMode(mesh), c.mode) << what;
            ZelMesh_release(mesh);
        }
    }
    // A null mesh answers 0 for counts, GL mode and face culling.
    EXPECT_EQ(ZelMesh_getCompleteElementCount(nullptr), 0u);
    EXPECT_EQ(ZelMesh_getGlMode(nullptr), 0u);
    EXPECT_EQ(ZelMesh_getFaceCullingGL(nullptr), 0u);

    // A method value of 9 matches none of the cases: the count is 0 and logged, the GL mode falls
    // back to triangles, and the split vertex count is 0.
    ZelMesh odd = ZelMesh_makeFromGPUBuffers(3, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<ZelMesh_ElementAssemblyMethod>(9));
    ZelMesh_retain(odd);
    ZelTestLog log;
    EXPECT_EQ(ZelMesh_getCompleteElementCount(odd), 0u);
    EXPECT_TRUE(log.contains("Error: Unknown submesh element assembly method: 9"));
    EXPECT_EQ(ZelMesh_getGlMode(odd), static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(ZelMesh_getSplitVertexCount(odd), 0u);
    ZelMesh_release(odd);
}

TEST(ZelMesh, MethodTextsAndSettings) {
    struct Case {
        const char *text;
        ZelMesh_ElementAssemblyMethod method;
    } cases[] = {{"individualTriangles", ZelMesh_IndividualTriangles},
                 {"triangleStrip", ZelMesh_TriangleStrip},
                 {"triangleFan", ZelMesh_TriangleFan},
                 {"individualLines", ZelMesh_IndividualLines},
                 {"lineStrip", ZelMesh_LineStrip},
                 {"points", ZelMesh_Points}};
    for (const Case &c : cases) {
        // Each name converts to its method and back to the same text.
        EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString(c.text), c.method);
        EXPECT_STREQ(ZelMesh_cStringForElementAssemblyMethod(c.method), c.text);
    }
    // Matching is case-sensitive, and unknown, empty or null text all give IndividualTriangles.
    for (const char *other : {"quads", "Points", ""})
        EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString(other), ZelMesh_IndividualTriangles);
    EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString(nullptr), ZelMesh_IndividualTriangles);
    EXPECT_EQ(ZelMesh_cStringForElementAssemblyMethod(static_cast<ZelMesh_ElementAssemblyMethod>(6)), nullptr);

    ZelMesh mesh = makeTexturedQuad();
    ZelMesh_retain(mesh);
    // The default culling setting is 1, which maps to GL_BACK; 2 maps to GL_FRONT and 0 to no
    // culling, reported as 0.
    EXPECT_EQ(ZelMesh_getFaceCulling(mesh), 1u);
    EXPECT_EQ(ZelMesh_getFaceCullingGL(mesh), static_cast<GLenum>(GL_BACK));
    ZelMesh_setFaceCulling(mesh, 2);
    EXPECT_EQ(ZelMesh_getFaceCullingGL(mesh), static_cast<GLenum>(GL_FRONT));
    ZelMesh_setFaceCulling(mesh, 0);
    EXPECT_EQ(ZelMesh_getFaceCullingGL(mesh), 0u);
    ZelMesh_setPrimitiveSize(mesh, 2.5);
    EXPECT_EQ(ZelMesh_getPrimitiveSize(mesh), 2.5);
    // Setting on a null mesh must be accepted without effect.
    ZelMesh_setPrimitiveSize(nullptr, 1);
    EXPECT_TRUE(ZelMesh_isPopulated(mesh));
    EXPECT_FALSE(ZelMesh_isPopulated(nullptr));
    ZelMesh_release(mesh);
}

TEST(ZelMesh, Bounds) {
    ZelMesh cube = ZelMesh_makeCube();
    // The cube is 1 unit on each side and centred at the origin.
    ZelBox box = ZelMesh_bounds(cube, identity);
    EXPECT_FLOAT_EQ(box.center.x, 0);
    EXPECT_FLOAT_EQ(box.size.x, 1);
    EXPECT_FLOAT_EQ(box.size.z, 1);
    // Scale x by 2, then move by (1, -3, 0.5).
    const float matrix[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -3, 0.5f, 1};
    // The box is scaled by 2 in x and then moved: centre (1, −3, 0.5), size x 2, while y keeps 1.
    box = ZelMesh_bounds(cube, matrix);
    EXPECT_FLOAT_EQ(box.center.x, 1);
    EXPECT_FLOAT_EQ(box.center.y, -3);
    EXPECT_FLOAT_EQ(box.center.z, 0.5f);
    EXPECT_FLOAT_EQ(box.size.x, 2);
    EXPECT_FLOAT_EQ(box.size.y, 1);
    // A null mesh gives an all-zero box.
    box = ZelMesh_bounds(nullptr, identity);
    EXPECT_FLOAT_EQ(box.size.x, 0);
    EXPECT_FLOAT_EQ(box.center.y, 0);
}

TEST(ZelMesh, Summaries) {
    EXPECT_EQ(takeText(ZelMesh_getSummary(nullptr)), "Empty mesh");
    ZelMesh empty = ZelMesh_makeFromCPUBuffers(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_Points);
    ZelMesh_retain(empty);
    EXPECT_EQ(takeText(ZelMesh_getSummary(empty)), "Mesh without any vertices");
    ZelMesh_release(empty);

    std::string quad = takeText(ZelMesh_getSummary(ZelMesh_makeQuad()));
    // rfind at position 0 tests that the text starts with the prefix; the first position's numbers
    // are left unchecked.
    EXPECT_EQ(quad.rfind("<div>4 vertices, 2 triangles</div><div>with first position (", 0), 0u) << quad;
    EXPECT_NE(
        quad.find(")</div><div>✓ positions</div><div>✓ normals</div><div>✓ texture coordinates</div><div>◻ vertex "
                  "colors</div>"),
        std::string::npos)
        << quad;

    std::string triangle = takeText(ZelMesh_getSummary(ZelMesh_makeEquilateralTriangle()));
    // A strip of 3 vertices is a single triangle, written in the singular.
    EXPECT_EQ(triangle.rfind("<div>3 vertices in a strip of 1 triangle</div>", 0), 0u) << triangle;

    // A mesh known only on the GPU has no first position to show, and marks the blocks its buffer has.
    GLuint combined = 0;
    // Getting the shared shape's GPU buffer uploads it; the name is retained before the new mesh
    // takes it.
    ZelMesh_getGPUBuffers(ZelMesh_makeQuadWithoutNormals(), nullptr, &combined, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
    ZelGlPool_retain(combined);
    // Only positions (offset 0) and texture coordinates (offset 48) are in the layout, so normals
    // and colours are marked as absent, and there is no first position line.
    ZelMesh line = ZelMesh_makeFromGPUBuffers(2, combined, 80, 0, 48, 0, 0, 0, 0, ZelMesh_LineStrip);
    ZelMesh_retain(line);
    EXPECT_EQ(takeText(ZelMesh_getSummary(line)),
              "<div>2 vertices in a strip of 1 line</div><div>✓ positions</div><div>◻ normals</div><div>✓ texture "
              "coordinates</div><div>◻ vertex colors</div>");
    ZelMesh_release(line);
}

TEST(ZelMesh, JsonRoundTripsAndRefusedPointers) {
    ZelMesh mesh = makeTexturedQuad();
    ZelMesh_retain(mesh);
    char *text = ZelMesh_getString(mesh);
    // The text is the mesh's address written as a decimal integer, and parsing it back gives the
    // same mesh.
    EXPECT_EQ(std::string(text), "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(mesh)) + "}");
    EXPECT_EQ(ZelMesh_makeFromString(text), mesh);
    char *interprocess = ZelMesh_getInterprocessString(mesh);
    EXPECT_STREQ(interprocess, text);
    free(interprocess);
    free(text);
    // A null mesh has no JSON and its string form is "null"; text without a pointer, or null text,
    // gives no mesh.
    EXPECT_EQ(ZelMesh_getJson(nullptr), nullptr);
    EXPECT_EQ(takeText(ZelMesh_getString(nullptr)), "null");
    EXPECT_EQ(ZelMesh_makeFromString("{}"), nullptr);
    EXPECT_EQ(ZelMesh_makeFromString(nullptr), nullptr);

    ZelTestLog log;
    int local = 0;
    // A registered, retained heap object that is not a mesh, alongside a stack address, a bare
    // integer and a non-integer number: each must be refused.
    ZelColor *notAMesh = static_cast<ZelColor *>(malloc(sizeof(ZelColor)));
    ZelRegister(notAMesh, free);
    ZelRetain(notAMesh);
    const std::string refused[] = {"{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(&local)) + "}",
                                   "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(notAMesh)) + "}",
                                   "{\"pointer\":42}", "{\"pointer\":1.5}"};
    for (const std::string &bad : refused)
        EXPECT_EQ(ZelMesh_makeFromString(bad.c_str()), nullptr) << bad;
    // The refusals are reported with this message.
    EXPECT_TRUE(log.contains("doesn't name a live mesh of this process"));
    ZelRelease(notAMesh);

    // Reading the JSON leaves the count as it was: one release frees the mesh.
    unsigned long live = ZelHeap_getLiveCount();
    ZelMesh_release(mesh);
    // The live count drops by exactly one, so parsing the string took no extra reference.
    EXPECT_EQ(ZelHeap_getLiveCount(), live - 1);
}

// --- Shapes ----------------------------------------------------------------------------------------------------------

TEST(ZelMeshShapes, SharedShapes) {
    // Each shape maker hands back the same object on every call.
    EXPECT_EQ(ZelMesh_makeCube(), ZelMesh_makeCube());
    EXPECT_EQ(ZelMesh_makeQuad(), ZelMesh_makeQuad());
    EXPECT_NE(ZelMesh_makeQuad(), ZelMesh_makeQuadWithoutNormals());
    // Holders retain and release shared shapes freely; they are never freed.
    ZelMesh_release(ZelMesh_makeCube());
    ZelMesh_release(ZelMesh_makeCube());
    // Still live after two releases it never retained.
    EXPECT_TRUE(ZelHeap_isLive(ZelMesh_makeCube()));

    unsigned int vertexCount = 0, elementCount = 0;
    float *positions, *normals, *textureCoordinates;
    unsigned int *elements;
    ZelMesh_getCPUBuffers(ZelMesh_makeCube(), &vertexCount, &positions, &normals, &textureCoordinates, nullptr,
                          &elementCount, &elements);
    // 4 vertices for each of 6 faces (24) and 2 triangles of 3 elements per face (36).
    EXPECT_EQ(vertexCount, 24u);
    EXPECT_EQ(elementCount, 36u);
    // The right face (+x): its second vertex is (½, −½, −½), its normal +x; face 1's elements start 6, 4, 5.
    EXPECT_FLOAT_EQ(positions[5 * 3], 0.5f);
    EXPECT_FLOAT_EQ(positions[5 * 3 + 1], -0.5f);
    EXPECT_FLOAT_EQ(positions[5 * 3 + 2], -0.5f);
    EXPECT_FLOAT_EQ(normals[5 * 3], 1);
    EXPECT_EQ(elements[6], 6u);
    EXPECT_EQ(elements[7], 4u);
    EXPECT_EQ(elements[11], 6u);
    EXPECT_FLOAT_EQ(textureCoordinates[7 * 2], 1);
    EXPECT_FLOAT_EQ(textureCoordinates[7 * 2 + 1], 1);
    EXPECT_EQ(ZelMesh_getFaceCulling(ZelMesh_makeCube()), 1u);

    ZelMesh_getCPUBuffers(ZelMesh_makeEquilateralTriangle(), &vertexCount, &positions, nullptr, &textureCoordinates,
                          nullptr, &elementCount, nullptr);
    EXPECT_EQ(vertexCount, 3u);
    // Side 1, centred on its centroid: the apex's y is 1/√3 ≈ 0.57735 and the base sits at
    // −0.288675, from x = −0.5 to 0.5.
    EXPECT_NEAR(positions[1], 0.57735, 1e-5);
    EXPECT_NEAR(positions[3], -0.5, 1e-6);
    EXPECT_NEAR(positions[4], -0.288675, 1e-6);
    EXPECT_NEAR(positions[6], 0.5, 1e-6);
    EXPECT_EQ(ZelMesh_getElementAssemblyMethod(ZelMesh_makeEquilateralTriangle()), ZelMesh_TriangleStrip);

    // A non-null value that the call must overwrite with null, since this shape has no normals.
    normals = reinterpret_cast<float *>(1);
    ZelMesh_getCPUBuffers(ZelMesh_makeQuadWithoutNormals(), &vertexCount, nullptr, &normals, nullptr, nullptr,
                          &elementCount, nullptr);
    EXPECT_EQ(normals, nullptr);
    EXPECT_EQ(vertexCount, 4u);
    EXPECT_EQ(elementCount, 6u);
}

TEST(ZelMeshShapes, Planes) {
    // A 2×2 plane has 4 vertices and 2 triangles, in the same order as makeTexturedQuad.
    ZelMesh plane = ZelMesh_makePlane(2, 2);
    ZelMesh_retain(plane);
    unsigned int vertexCount = 0, elementCount = 0, *elements;
    float *positions, *textureCoordinates;
    ZelMesh_getCPUBuffers(plane, &vertexCount, &positions, nullptr, &textureCoordinates, nullptr, &elementCount,
                          &elements);
    EXPECT_EQ(vertexCount, 4u);
    ASSERT_EQ(elementCount, 6u);
    const unsigned int expected[6] = {2, 0, 1, 1, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(elements[i], expected[i]);
    ZelMesh_release(plane);

    plane = ZelMesh_makePlane(4, 3);
    ZelMesh_retain(plane);
    ZelMesh_getCPUBuffers(plane, &vertexCount, &positions, nullptr, &textureCoordinates, nullptr, &elementCount,
                          &elements);
    // 4 columns × 3 rows give 12 vertices; 3·2 cells × 2 triangles × 3 = 36 elements.
    EXPECT_EQ(vertexCount, 12u);
    EXPECT_EQ(elementCount, 36u);
    // Vertex (k=1, j=2): x = 1/3 − 0.5, y = 0.5.
    EXPECT_NEAR(positions[9 * 3], 1. / 3 - 0.5, 1e-6);
    EXPECT_NEAR(positions[9 * 3 + 1], 0.5, 1e-6);
    EXPECT_NEAR(textureCoordinates[9 * 2], 1. / 3, 1e-6);
    ZelBox box = ZelMesh_bounds(plane, identity);
    // The plane spans −0.5 to 0.5 in x and y and lies flat in z.
    EXPECT_FLOAT_EQ(box.size.x, 1);
    EXPECT_FLOAT_EQ(box.size.y, 1);
    EXPECT_FLOAT_EQ(box.size.z, 0);
    ZelMesh_release(plane);

    ZelTestLog log;
    // Fewer than 2 columns or rows gives null and an error report.
    EXPECT_EQ(ZelMesh_makePlane(1, 5), nullptr);
    EXPECT_EQ(ZelMesh_makePlane(5, 0), nullptr);
    EXPECT_TRUE(log.contains("Error: A plane needs at least 2 columns and 2 rows"));
}

// Points (i, −i), retained for the caller, which releases every list at the end of the test.
ZelList_ZelPoint2d makePoints2d(int count) {
    ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
    for (int i = 0; i < count; ++i)
        ZelListAppendValue_ZelPoint2d(points, ZelPoint2d{static_cast<float>(i), static_cast<float>(-i)});
    ZelRetain(points);
    return points;
}

TEST(ZelMeshShapes, MeshesFromPoints) {
    ZelList_ZelColor noColors = ZelListCreate_ZelColor();
    ZelRetain(noColors);
    ZelList_ZelPoint2d five = makePoints2d(5);
    // Five points make only one whole triangle, so 3 vertices are kept; the empty colour list
    // gives no colour array.
    ZelMesh triangles = ZelMesh_make_ZelPoint2d(five, noColors, ZelMesh_IndividualTriangles, 3);
    ASSERT_NE(triangles, nullptr);
    ZelMesh_retain(triangles);
    // Seeded with 1 so the expected 0 shows that no element array was built.
    unsigned int vertexCount = 0, elementCount = 1;
    float *positions, *normals, *colors;
    ZelMesh_getCPUBuffers(triangles, &vertexCount, &positions, &normals, nullptr, &colors, &elementCount, nullptr);
    EXPECT_EQ(vertexCount, 3u);
    EXPECT_EQ(elementCount, 0u);
    EXPECT_EQ(colors, nullptr);
    // 2D points get z = 0 and a normal of +z.
    EXPECT_FLOAT_EQ(positions[2 * 3], 2);
    EXPECT_FLOAT_EQ(positions[2 * 3 + 1], -2);
    EXPECT_FLOAT_EQ(positions[2 * 3 + 2], 0);
    EXPECT_FLOAT_EQ(normals[2 * 3 + 2], 1);
    EXPECT_EQ(ZelMesh_getPrimitiveSize(triangles), 3);
    ZelMesh_release(triangles);

    ZelList_ZelPoint2d two = makePoints2d(2);
    // Two points cannot make a strip triangle, and a null point list makes no mesh; both give
    // null.
    EXPECT_EQ(ZelMesh_make_ZelPoint2d(two, noColors, ZelMesh_TriangleStrip, 1), nullptr);
    EXPECT_EQ(ZelMesh_make_ZelPoint2d(nullptr, noColors, ZelMesh_Points, 1), nullptr);

    // Three points, red and blue: red, blue, blue (round(0.5) goes away from zero). Colours are premultiplied.
    ZelList_ZelColor redBlue = ZelListCreate_ZelColor();
    ZelRetain(redBlue);
    ZelListAppendValue_ZelColor(redBlue, ZelColor{1, 0, 0, 1});
    ZelListAppendValue_ZelColor(redBlue, ZelColor{0, 0, 1, 0.5f});
    ZelList_ZelPoint3d three = ZelListCreate_ZelPoint3d();
    ZelRetain(three);
    for (int i = 0; i < 3; ++i)
        ZelListAppendValue_ZelPoint3d(three, ZelPoint3d_make(i, 1, -i));
    ZelMesh strip = ZelMesh_make_ZelPoint3d(three, redBlue, ZelMesh_LineStrip, 2);
    ASSERT_NE(strip, nullptr);
    ZelMesh_retain(strip);
    ZelMesh_getCPUBuffers(strip, &vertexCount, &positions, nullptr, nullptr, &colors, nullptr, nullptr);
    EXPECT_EQ(vertexCount, 3u);
    EXPECT_FLOAT_EQ(positions[2 * 3 + 2], -2);
    ASSERT_NE(colors, nullptr);
    // Blue at alpha 0.5 premultiplies to (0, 0, 0.5, 0.5).
    const float expected[3][4] = {{1, 0, 0, 1}, {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(colors[v * 4 + c], expected[v][c]) << v << " " << c;
    ZelMesh_release(strip);

    // One point, one colour: no division by zero.
    ZelList_ZelPoint2d one = makePoints2d(1);
    ZelMesh point = ZelMesh_make_ZelPoint2d(one, redBlue, ZelMesh_Points, 4);
    ASSERT_NE(point, nullptr);
    ZelMesh_retain(point);
    ZelMesh_getCPUBuffers(point, &vertexCount, nullptr, nullptr, nullptr, &colors, nullptr, nullptr);
    EXPECT_EQ(vertexCount, 1u);
    // The single vertex takes the first colour, red.
    EXPECT_FLOAT_EQ(colors[0], 1);
    ZelMesh_release(point);

    // Releases each list retained above.
    for (void *list : {static_cast<void *>(noColors), static_cast<void *>(five), static_cast<void *>(two),
                       static_cast<void *>(redBlue), static_cast<void *>(three), static_cast<void *>(one)})
        ZelRelease(list);
}

} // namespace
