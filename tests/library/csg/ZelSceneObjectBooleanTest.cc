/*
 * Tests the scene-object boolean operations (union, subtract and intersect) on cubes, lines and
 * empty operands. Each result's mesh is read back from its CPU buffers into a csgjs_model and
 * measured with the csgtest helpers for volume, bounds and triangle count. run sends Subtract
 * straight to its two operands and puts Union and Intersect operands through a two-element list.
 * Objects, lists and results are retained before use and released at the end of each case. Every
 * result with two or more operands must also pass expectPlainResult. One test also checks how a
 * quality value maps to a tolerance.
 */
#include "type/ZelSceneObjectBoolean.h"

#include "platform/heap/ZelHeap.h"
#include "tests/library/csg/ZelCsgTestSupport.h"
#include "type/ZelSceneObject.h"
#include "type/ZelShader.h"
#include "type/list/ZelList_ZelPoint3d.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace csgtest;

namespace {

// Translation (x, y, z), zero Euler rotation and uniform scale size. The cases below expect the
// cube at the origin to span -0.5 to 0.5 on each axis.
ZelSceneObject cubeAt(double x, double y, double z, double size = 1) {
    return ZelSceneObject_makeMesh(
        ZelMesh_makeCube(), nullptr,
        ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(size, size, size)));
}

ZelList_ZelSceneObject listOf(std::initializer_list<ZelSceneObject> objects) {
    // Objects are appended in the order given, which the left-fold test relies on. The list is
    // retained before it is returned, so every caller pairs it with ZelRelease.
    ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
    for (ZelSceneObject o : objects)
        ZelListAppendValue_ZelSceneObject(list, o);
    ZelRetain(list);
    return list;
}

// The result mesh's triangles read back as a model, for measuring.
csgjs_model trianglesOf(ZelSceneObject object) {
    csgjs_model m;
    ZelMesh mesh = ZelSceneObject_getMesh(object);
    unsigned int vertexCount = 0, elementCount = 0;
    float *positions = nullptr, *normals = nullptr;
    unsigned int *elements = nullptr;
    // The two nullptr slots skip buffers the measurements don't use. Positions and normals are
    // packed as three floats per vertex.
    ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, nullptr, nullptr, &elementCount, &elements);
    for (unsigned int v = 0; v < vertexCount; ++v) {
        csgjs_vertex vertex{};
        vertex.pos = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
        // Without normals the vertex keeps the zero normal from its value-initialisation.
        if (normals)
            vertex.normal = {normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]};
        m.vertices.push_back(vertex);
    }
    for (unsigned int e = 0; e < elementCount; ++e)
        m.indices.push_back(static_cast<int32_t>(elements[e]));
    return m;
}

// What every result of two or more operands is: one mesh object of individual triangles, identity transform,
// default shader, no name.
void expectPlainResult(ZelSceneObject result, const std::string &what) {
    // A failing ASSERT returns only from this helper; the caller's checks that follow still run.
    ASSERT_NE(result, nullptr) << what;
    EXPECT_EQ(ZelSceneObject_getType(result), ZelSceneObjectSubType_Mesh) << what;
    ASSERT_NE(ZelSceneObject_getMesh(result), nullptr) << what;
    EXPECT_EQ(ZelMesh_getElementAssemblyMethod(ZelSceneObject_getMesh(result)), ZelMesh_IndividualTriangles) << what;
    EXPECT_EQ(ZelSceneObject_getShader(result), ZelShader_makeDefaultShader()) << what;
    EXPECT_EQ(ZelSceneObject_getName(result), nullptr) << what;
    float matrix[16];
    ZelTransform_getMatrix(ZelSceneObject_getTransform(result), matrix);
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of the 4×4 matrix, so the test is the
    // same whichever way the matrix is laid out.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1.f : 0.f) << what;
}

// The expected values fit 10^(-5·quality) with quality clamped to 0..1 and NaN giving 1. For
// example 0.2 gives 10^-1 = 0.1, 7 is clamped to 1 and gives 1e-5, and -1 is clamped to 0 and
// gives 1.
TEST(ZelSceneObjectBoolean, QualityGivesTheTolerance) {
    const struct {
        float quality;
        float tolerance;
    } cases[] = {
        {0, 1},        {1, 0.00001f}, {0.5f, static_cast<float>(std::pow(10., -2.5))},
        {7, 0.00001f}, {-1, 1},       {std::numeric_limits<float>::quiet_NaN(), 1},
        {0.2f, 0.1f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(convertQualityToEpsilon(c.quality), c.tolerance) << c.quality;
}

enum class Op { Union, Subtract, Intersect };

// Subtract takes its operands directly; union and intersect only take lists, so a two-element list
// is built and released once the call returns.
ZelSceneObject run(Op op, ZelSceneObject a, ZelSceneObject b, float quality = 1) {
    if (op == Op::Subtract)
        return ZelSceneObject_subtract(a, b, quality);
    ZelList_ZelSceneObject list = listOf({a, b});
    ZelSceneObject result =
        op == Op::Union ? ZelSceneObject_union(list, quality) : ZelSceneObject_intersect(list, quality);
    ZelRelease(list);
    return result;
}

// The first cube spans x -0.5..0.5. At offset 0.5 the second spans 0..1, so the union is 1.5 over
// -0.5..1 and the difference and intersection are 0.5 each. At offset 3 the cubes are disjoint:
// the union keeps both untouched cubes (2 × 12 triangles), the difference keeps the first (12),
// and the intersection is empty. At scale 2 and offset 1.25 the second cube spans x 0.25..2.25, so
// the intersection is 0.25 × 1 × 1 and the difference is 0.75 over -0.5..0.25.
TEST(ZelSceneObjectBoolean, CubesGiveTheBoundsTriangleCountsAndVolumesOfEachOperation) {
    const struct {
        Op op;
        double offset, scale; ///< of the second cube, along x
        double volume;
        double minX, maxX;
        long triangles; ///< −1: whatever the cutting gives
    } cases[] = {
        {Op::Union, 0.5, 1, 1.5, -0.5, 1, -1},
        {Op::Subtract, 0.5, 1, 0.5, -0.5, 0, -1},
        {Op::Intersect, 0.5, 1, 0.5, 0, 0.5, -1},
        {Op::Union, 3, 1, 2, -0.5, 3.5, 24},
        {Op::Subtract, 3, 1, 1, -0.5, 0.5, 12},
        {Op::Intersect, 3, 1, 0, 0, 0, 0},
        // The second operand's transform scales it to 2: its geometry arrives in world space.
        {Op::Intersect, 1.25, 2, 0.25, 0.25, 0.5, -1},
        {Op::Subtract, 1.25, 2, 0.75, -0.5, 0.25, -1},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string what = "case " + std::to_string(n++);
        ZelSceneObject a = cubeAt(0, 0, 0), b = cubeAt(c.offset, 0, 0, c.scale);
        ZelSceneObject_retain(a);
        ZelSceneObject_retain(b);
        ZelSceneObject result = run(c.op, a, b);
        ZelSceneObject_retain(result);
        expectPlainResult(result, what);
        csgjs_model m = trianglesOf(result);
        EXPECT_NEAR(volume(m), c.volume, 1e-4) << what;
        if (c.triangles >= 0) {
            EXPECT_EQ(static_cast<long>(triangleCount(m)), c.triangles) << what;
        }
        // An empty result has no vertices to bound, so the extent checks run only when volume is
        // expected.
        if (c.volume > 0) {
            Bounds bb = bounds(m);
            EXPECT_NEAR(bb.min[0], c.minX, 1e-4) << what;
            EXPECT_NEAR(bb.max[0], c.maxX, 1e-4) << what;
            // Only union can reach past the first cube in y and z. Difference and intersection
            // stay inside it, so their half-extent is the smaller of 0.5 and the second cube's
            // half-size. min y and max z stand in for those two axes.
            double half = std::min(0.5, c.scale / 2);
            EXPECT_NEAR(bb.min[1], c.op == Op::Union ? -c.scale / 2 : -half, 1e-4) << what;
            EXPECT_NEAR(bb.max[2], c.op == Op::Union ? c.scale / 2 : half, 1e-4) << what;
            EXPECT_GT(worstNormalAgreement(m), 0.999) << what;
        }
        ZelSceneObject_release(result);
        ZelSceneObject_release(a);
        ZelSceneObject_release(b);
    }
}

TEST(ZelSceneObjectBoolean, EmptyOperandRules) {
    // A null list and an empty list both give no result at all, not an empty mesh.
    EXPECT_EQ(ZelSceneObject_union(nullptr, 1), nullptr);
    EXPECT_EQ(ZelSceneObject_intersect(nullptr, 1), nullptr);
    ZelList_ZelSceneObject empty = listOf({});
    EXPECT_EQ(ZelSceneObject_union(empty, 1), nullptr);
    EXPECT_EQ(ZelSceneObject_intersect(empty, 1), nullptr);
    ZelRelease(empty);

    // One operand: that very object, transform, name and all.
    ZelSceneObject cube = cubeAt(2, 0, 0);
    ZelSceneObject_retain(cube);
    ZelList_ZelSceneObject one = listOf({cube});
    // The identity check: with a single operand the very same object comes back, and no new mesh
    // is made.
    EXPECT_EQ(ZelSceneObject_union(one, 1), cube);
    EXPECT_EQ(ZelSceneObject_intersect(one, 1), cube);
    ZelRelease(one);

    // Lines only: an empty solid.
    ZelList_ZelPoint3d points = ZelListCreate_ZelPoint3d();
    ZelRetain(points);
    // Points (0,0,0), (1,1,0), (0,0,0), (0,0,0), read in pairs as individual lines: two segments
    // and no triangles.
    for (double x : {0., 1., 0., 0.})
        ZelListAppendValue_ZelPoint3d(points, ZelPoint3d_make(x, x, 0));
    ZelSceneObject lines = ZelSceneObject_makeMesh(ZelMesh_make_ZelPoint3d(points, nullptr, ZelMesh_IndividualLines, 1),
                                                   nullptr, ZelTransform_makeIdentity());
    ZelSceneObject_retain(lines);
    ZelRelease(points);

    // Lines and nullptr both count as an empty solid. Union with one keeps the cube, and
    // subtracting one from the cube keeps it. An empty first operand of a subtraction, or any
    // intersection with an empty operand, leaves nothing. Even these results go through
    // expectPlainResult, unlike the one-operand list above.
    const struct {
        Op op;
        ZelSceneObject a, b;
        size_t triangles;
    } cases[] = {
        {Op::Union, lines, cube, 12},        {Op::Union, cube, nullptr, 12},    {Op::Union, nullptr, cube, 12},
        {Op::Subtract, cube, nullptr, 12},   {Op::Subtract, cube, lines, 12},   {Op::Subtract, nullptr, cube, 0},
        {Op::Subtract, lines, cube, 0},      {Op::Intersect, cube, nullptr, 0}, {Op::Intersect, lines, cube, 0},
        {Op::Subtract, nullptr, nullptr, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string what = "case " + std::to_string(n++);
        ZelSceneObject result = run(c.op, c.a, c.b);
        ZelSceneObject_retain(result);
        expectPlainResult(result, what);
        csgjs_model m = trianglesOf(result);
        EXPECT_EQ(triangleCount(m), c.triangles) << what;
        if (c.triangles) {
            // The cube's transform is baked in.
            Bounds bb = bounds(m);
            // The cube made at x = 2 spans 1.5..2.5 in the result, which now carries an identity
            // transform.
            EXPECT_NEAR(bb.min[0], 1.5, 1e-5) << what;
            EXPECT_NEAR(bb.max[0], 2.5, 1e-5) << what;
            EXPECT_NEAR(volume(m), 1, 1e-5) << what;
        }
        ZelSceneObject_release(result);
    }
    ZelSceneObject_release(lines);
    ZelSceneObject_release(cube);
}

TEST(ZelSceneObjectBoolean, FoldsListsFromTheLeft) {
    // Three cubes in a row, each overlapping the next by half.
    ZelSceneObject a = cubeAt(0, 0, 0), b = cubeAt(0.5, 0, 0), c = cubeAt(1, 0, 0);
    ZelList_ZelSceneObject list = listOf({a, b, c});
    // The cubes span -0.5..0.5, 0..1 and 0.5..1.5, so the union covers -0.5..1.5 with volume 2.
    ZelSceneObject u = ZelSceneObject_union(list, 1);
    ZelSceneObject_retain(u);
    expectPlainResult(u, "union");
    EXPECT_NEAR(volume(trianglesOf(u)), 2, 1e-4);
    ZelSceneObject i = ZelSceneObject_intersect(list, 1);
    ZelSceneObject_retain(i);
    expectPlainResult(i, "intersection");
    // a ∩ b ∩ c: a and c only touch at x = 0.5.
    EXPECT_NEAR(volume(trianglesOf(i)), 0, 1e-4);
    ZelSceneObject_release(u);
    ZelSceneObject_release(i);
    ZelRelease(list);
}

TEST(ZelSceneObjectBoolean, OperandsSharingAMeshOnlyOnTheGpuAreConvertedSafely) {
    // A mesh without CPU arrays (they are fetched from its GL buffers on first read), shared by every operand, a
    // group among them, so that the parallel conversions would all want to fill it.
    for (int round = 0; round < 16; ++round) {
        ZelMesh shared = ZelMesh_copyShallow(ZelMesh_makeCube());
        ZelMesh_retain(shared);
        std::vector<ZelSceneObject> operands;
        for (int k = 0; k < 6; ++k)
            operands.push_back(
                ZelSceneObject_makeMesh(shared, nullptr,
                                        ZelTransform_makeEuler(ZelPoint3d_make(0.5 * k, 0, 0), ZelPoint3d_make(0, 0, 0),
                                                               ZelPoint3d_make(1, 1, 1))));
        ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
        ZelListAppendValue_ZelSceneObject(children, operands[5]);
        // The group's identity transform keeps its child at x = 2.5. The union reaching max x = 3
        // shows the grouped operand was converted and counted.
        ZelSceneObject group = ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
        ZelList_ZelSceneObject list = listOf({operands[0], operands[1], operands[2], operands[3], operands[4], group});
        ZelSceneObject u = ZelSceneObject_union(list, 1);
        ZelSceneObject_retain(u);
        csgjs_model m = trianglesOf(u);
        // Cubes at x = 0, 0.5, …, 2.5 overlap by half, so they cover -0.5..3, a volume of 3.5.
        EXPECT_NEAR(volume(m), 3.5, 1e-4) << round;
        Bounds bb = bounds(m);
        EXPECT_NEAR(bb.min[0], -0.5, 1e-5) << round;
        EXPECT_NEAR(bb.max[0], 3, 1e-5) << round;

        // A second boolean on the same shared mesh after the union; operands 0 and 1 overlap by
        // half, so 0.5 remains.
        ZelSceneObject d = ZelSceneObject_subtract(operands[0], operands[1], 1);
        ZelSceneObject_retain(d);
        EXPECT_NEAR(volume(trianglesOf(d)), 0.5, 1e-4) << round;
        ZelSceneObject_release(d);
        ZelSceneObject_release(u);
        ZelRelease(list);
        ZelMesh_release(shared);
    }
}

} // namespace
