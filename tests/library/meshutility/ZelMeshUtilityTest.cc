#include "library/ZelMeshUtility.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- Building and reading meshes ------------------------------------------------------------------------------------

template <typename T> T *copyOf(const std::vector<T> &values) {
    if (values.empty())
        return nullptr;
    T *array = static_cast<T *>(malloc(values.size() * sizeof(T)));
    memcpy(array, values.data(), values.size() * sizeof(T));
    return array;
}

/// A retained mesh of these arrays (empty vectors: no array).
ZelMesh makeMesh(const std::vector<float> &positions, const std::vector<unsigned int> &elements,
                 ZelMesh_ElementAssemblyMethod method = ZelMesh_IndividualTriangles,
                 const std::vector<float> &normals = {}, const std::vector<float> &textureCoordinates = {},
                 const std::vector<float> &colors = {}) {
    ZelMesh mesh = ZelMesh_makeFromCPUBuffers(static_cast<unsigned int>(positions.size() / 3), copyOf(positions),
                                              copyOf(normals), copyOf(textureCoordinates), copyOf(colors),
                                              static_cast<unsigned int>(elements.size()), copyOf(elements), method);
    ZelMesh_retain(mesh);
    return mesh;
}

struct Contents {
    unsigned int vertexCount = 0, elementCount = 0;
    std::vector<float> positions, normals, textureCoordinates, colors;
    std::vector<unsigned int> elements;
};

Contents contentsOf(ZelMesh mesh) {
    Contents c;
    float *p = nullptr, *n = nullptr, *t = nullptr, *col = nullptr;
    unsigned int *e = nullptr;
    ZelMesh_getCPUBuffers(mesh, &c.vertexCount, &p, &n, &t, &col, &c.elementCount, &e);
    if (p)
        c.positions.assign(p, p + 3 * c.vertexCount);
    if (n)
        c.normals.assign(n, n + 3 * c.vertexCount);
    if (t)
        c.textureCoordinates.assign(t, t + 2 * c.vertexCount);
    if (col)
        c.colors.assign(col, col + 4 * c.vertexCount);
    if (e)
        c.elements.assign(e, e + c.elementCount);
    return c;
}

ZelPoint3d point(const std::vector<float> &array, unsigned int i) {
    return ZelPoint3d{array[3 * i], array[3 * i + 1], array[3 * i + 2]};
}

/// A latitude-longitude sphere of radius 1 around `center`, one vertex per pole, shared vertices, counter-clockwise
/// from outside; its seam edges (from the last slice back to the first) lie on the −x side.
ZelMesh makeSphere(int slices, int stacks, ZelPoint3d center = {0, 0, 0}) {
    std::vector<float> p;
    auto add = [&](double x, double y, double z) {
        p.insert(p.end(), {float(center.x + x), float(center.y + y), float(center.z + z)});
        return static_cast<unsigned int>(p.size() / 3 - 1);
    };
    unsigned int top = add(0, 1, 0);
    for (int j = 1; j < stacks; ++j) {
        double phi = M_PI * j / stacks;
        for (int i = 0; i < slices; ++i) {
            // Starting at −x, so the ring closes across the −x half-plane.
            double theta = M_PI + 2 * M_PI * (i + 0.5) / slices;
            add(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
        }
    }
    unsigned int bottom = add(0, -1, 0);
    auto ring = [&](int j, int i) { return static_cast<unsigned int>(1 + (j - 1) * slices + (i % slices)); };
    std::vector<unsigned int> e;
    for (int i = 0; i < slices; ++i)
        e.insert(e.end(), {top, ring(1, i), ring(1, i + 1)});
    for (int j = 1; j + 1 < stacks; ++j)
        for (int i = 0; i < slices; ++i)
            e.insert(e.end(),
                     {ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), ring(j, i), ring(j + 1, i + 1), ring(j, i + 1)});
    for (int i = 0; i < slices; ++i)
        e.insert(e.end(), {bottom, ring(stacks - 1, i + 1), ring(stacks - 1, i)});
    return makeMesh(p, e);
}

// --- Normals --------------------------------------------------------------------------------------------------------

TEST(ZelMeshUtility, NormalsOfFlatAndFoldedTriangles) {
    // One counter-clockwise triangle in the xy plane, with elements and without.
    for (bool withElements : {true, false}) {
        ZelMesh mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0},
                                withElements ? std::vector<unsigned int>{0, 1, 2} : std::vector<unsigned int>{});
        ZelMeshUtility_calculateNormals(mesh);
        Contents c = contentsOf(mesh);
        ASSERT_EQ(c.normals.size(), 9u);
        for (int v = 0; v < 3; ++v) {
            EXPECT_FLOAT_EQ(c.normals[3 * v], 0);
            EXPECT_FLOAT_EQ(c.normals[3 * v + 1], 0);
            EXPECT_FLOAT_EQ(c.normals[3 * v + 2], 1);
        }
        ZelMesh_release(mesh);
    }

    // Folded at 90° along the shared edge from vertex 0 to vertex 2: faces +z and +x.
    ZelMesh mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2, 0, 2, 3}, ZelMesh_IndividualTriangles, {},
                            {0, 0, 1, 0, 0, 1, 1, 1}, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1});
    ZelMeshUtility_calculateNormals(mesh);
    Contents c = contentsOf(mesh);
    const float expected[4][3] = {{0.5f, 0, 0.5f}, {0, 0, 1}, {0.5f, 0, 0.5f}, {1, 0, 0}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.normals[3 * v + k], expected[v][k]) << v << " " << k;
    EXPECT_FLOAT_EQ(std::sqrt(0.5f * 0.5f * 2), std::sqrt(0.5f));
    // Everything else is kept.
    EXPECT_EQ(c.textureCoordinates, (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(c.colors.size(), 16u);
    EXPECT_EQ(c.elements, (std::vector<unsigned int>{0, 1, 2, 0, 2, 3}));
    ZelMesh_release(mesh);
}

TEST(ZelMeshUtility, NormalsOfACube) {
    // The shared cube's own vertices: each face's four vertices are used by that face's two triangles only, so the
    // calculated normals are the face normals the cube was made with.
    ZelMesh cube = ZelMesh_copy(ZelMesh_makeCube());
    ZelMesh_retain(cube);
    Contents original = contentsOf(cube);
    ZelMeshUtility_calculateNormals(cube);
    Contents c = contentsOf(cube);
    ASSERT_EQ(c.vertexCount, 24u);
    for (size_t i = 0; i < c.normals.size(); ++i)
        EXPECT_NEAR(c.normals[i], original.normals[i], 1e-6) << i;
    ZelMesh_release(cube);

    // Eight shared corners: each corner's normal points out along its diagonal, every component the corner's sign.
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i)
        corners.insert(corners.end(), {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    ZelMesh shared = makeMesh(corners, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                        2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
    ZelMeshUtility_calculateNormals(shared);
    c = contentsOf(shared);
    for (unsigned int v = 0; v < 8; ++v) {
        ZelPoint3d n = point(c.normals, v), p = point(corners, v);
        EXPECT_GT(n.x * p.x, 0) << v;
        EXPECT_GT(n.y * p.y, 0) << v;
        EXPECT_GT(n.z * p.z, 0) << v;
        // A mean of unit vectors is never longer than 1.
        EXPECT_LE(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0001f) << v;
    }
    ZelMesh_release(shared);
}

TEST(ZelMeshUtility, NormalsOfASpherePointAlongTheRadius) {
    const ZelPoint3d center{2, -1, 0.5f};
    ZelMesh sphere = makeSphere(32, 16, center);
    ZelMeshUtility_calculateNormals(sphere);
    Contents c = contentsOf(sphere);
    ASSERT_EQ(c.normals.size(), c.positions.size());
    for (unsigned int v = 0; v < c.vertexCount; ++v) {
        ZelPoint3d n = point(c.normals, v), p = point(c.positions, v);
        ZelPoint3d radius{p.x - center.x, p.y - center.y, p.z - center.z};
        float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        ASSERT_GT(length, 0.9f) << v;
        EXPECT_LE(length, 1.0001f) << v;
        EXPECT_GT((n.x * radius.x + n.y * radius.y + n.z * radius.z) / length, 0.99f) << v;
    }
    ZelMesh_release(sphere);
}

TEST(ZelMeshUtility, NormalsRefuseOtherMethodsAndSkipBadTriangles) {
    {
        ZelTestLog log;
        ZelMesh strip = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 3}, ZelMesh_TriangleStrip,
                                 {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        ZelMeshUtility_calculateNormals(strip);
        EXPECT_TRUE(log.contains(
            "ZelMeshUtility_calculateNormals() requires element assembly method ZelMesh_IndividualTriangles."));
        EXPECT_EQ(contentsOf(strip).normals, std::vector<float>(12, 9.f));
        ZelMesh_release(strip);
    }
    // A triangle without area and one past the vertices add nothing; an unused vertex gets (0, 0, 0).
    ZelTestLog log;
    ZelMesh mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 5, 5, 5}, {0, 1, 2, 0, 1, 3, 0, 1, 17});
    ZelMeshUtility_calculateNormals(mesh);
    EXPECT_TRUE(log.contains("Warning:"));
    Contents c = contentsOf(mesh);
    const float expected[5][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.normals[3 * v + k], expected[v][k]) << v << " " << k;
    ZelMesh_release(mesh);
    // NULL and vertex-less meshes are left alone.
    ZelMeshUtility_calculateNormals(nullptr);
}

// --- Bounds and planes ----------------------------------------------------------------------------------------------

TEST(ZelMeshUtility, BoundsAndBestPlane) {
    ZelMesh mesh = makeMesh({1, -2, 3, -4, 5, 0.5f, 2, 0, -6}, {0, 1, 2});
    ZelPoint3d min{7, 7, 7}, max{7, 7, 7};
    ASSERT_TRUE(ZelMeshUtility_bounds(mesh, &min, &max));
    EXPECT_FLOAT_EQ(min.x, -4);
    EXPECT_FLOAT_EQ(min.y, -2);
    EXPECT_FLOAT_EQ(min.z, -6);
    EXPECT_FLOAT_EQ(max.x, 2);
    EXPECT_FLOAT_EQ(max.y, 5);
    EXPECT_FLOAT_EQ(max.z, 3);
    ZelMesh_release(mesh);

    ZelMesh empty = makeMesh({}, {});
    min = max = ZelPoint3d{7, 7, 7};
    EXPECT_FALSE(ZelMeshUtility_bounds(empty, &min, &max));
    EXPECT_FALSE(ZelMeshUtility_bounds(nullptr, &min, &max));
    EXPECT_FLOAT_EQ(min.x, 7);
    EXPECT_FLOAT_EQ(max.z, 7);
    ZelMesh_release(empty);

    const struct {
        ZelPoint3d normal;
        int plane;
    } cases[] = {
        {{1, 0, 0}, 0},           {{0, 1, 0}, 1},           {{0, 0, 1}, 2}, {{-1, 0, 0}, 3},  {{0, -1, 0}, 4},
        {{0, 0, -1}, 5},          {{1, 1, 0.5f}, 2},        {{1, 1, 1}, 2}, {{-1, -1, 0}, 2}, {{-1, -1, -0.5f}, 5},
        {{0.9f, 0.1f, -0.2f}, 0}, {{0.1f, -0.9f, 0.2f}, 4}, {{1, 0, 1}, 2}, {{0, 1, -1}, 5},  {{0, 0, 0}, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZelMeshUtility_calculateBestPlane(c.normal), c.plane)
            << c.normal.x << ", " << c.normal.y << ", " << c.normal.z;
}

// --- Unused vertices ------------------------------------------------------------------------------------------------

TEST(ZelMeshUtility, RemovesUnusedVertices) {
    // Elements use 0, 1, 3 of 5: vertex 2 goes, vertex 4 (above the highest used) stays, element 3 becomes 2.
    ZelMesh mesh = makeMesh({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {0, 1, 3}, ZelMesh_IndividualTriangles,
                            {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4},
                            std::vector<float>(20, 1.f));
    ZelMeshUtility_removeUnusedVertices(mesh);
    Contents c = contentsOf(mesh);
    EXPECT_EQ(c.vertexCount, 4u);
    EXPECT_EQ(c.elements, (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(c.positions, (std::vector<float>{0, 0, 0, 1, 1, 1, 3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(c.normals, (std::vector<float>{0, 0, 1, 0, 0, 2, 0, 0, 4, 0, 0, 5}));
    EXPECT_EQ(c.textureCoordinates, (std::vector<float>{0, 0, 1, 1, 3, 3, 4, 4}));
    EXPECT_TRUE(c.colors.empty());
    ZelMesh_release(mesh);

    // Vertices below the lowest used one go too; a triangle reaching past the vertices goes whole, so the triangles
    // after it keep their corners.
    ZelTestLog log;
    mesh = makeMesh({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}, {2, 3, 4, 3, 9, 5, 4, 3, 2});
    ZelMeshUtility_removeUnusedVertices(mesh);
    EXPECT_TRUE(log.contains("Warning:"));
    c = contentsOf(mesh);
    EXPECT_EQ(c.vertexCount, 4u);
    EXPECT_EQ(c.elements, (std::vector<unsigned int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(c.positions, (std::vector<float>{2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}));
    ZelMesh_release(mesh);
}

// --- Seam and spherical texture coordinates -------------------------------------------------------------------------

TEST(ZelMeshUtility, SeamCopiesTheVerticesOfEdgesCrossingTheMinusXHalfPlane) {
    // Vertex 0 at (−1, 0, −1) starts edge (0, 1), which crosses to z ≥ 0, and ends edge (2, 0), whose start has
    // z = 0: two copies of vertex 0, the triangle pointing at the later one.
    ZelMesh mesh =
        makeMesh({-1, 0, -1, -1, 0, 1, 1, 0, 0}, {0, 1, 2}, ZelMesh_IndividualTriangles, {0, 1, 0, 0, 1, 0, 0, 1, 0},
                 {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, std::vector<float>(12, 1.f));
    ZelMeshUtility_insertSeam(mesh);
    Contents c = contentsOf(mesh);
    EXPECT_EQ(c.vertexCount, 5u);
    EXPECT_EQ(c.elements, (std::vector<unsigned int>{4, 1, 2}));
    for (unsigned int copy : {3u, 4u}) {
        EXPECT_EQ(point(c.positions, copy).x, -1);
        EXPECT_EQ(point(c.positions, copy).z, -1);
        EXPECT_FLOAT_EQ(c.textureCoordinates[2 * copy], 0.1f);
        EXPECT_FLOAT_EQ(c.normals[3 * copy + 1], 1);
    }
    EXPECT_TRUE(c.colors.empty());
    ZelMesh_release(mesh);

    // Spherical coordinates: the copy continues u past the seam (u − 1) and the unused vertices go again.
    mesh = makeMesh({-1, 0, -1, -1, 0, 1, 1, 0, 0}, {0, 1, 2});
    ZelMeshUtility_calculateSphericalUVs(mesh);
    c = contentsOf(mesh);
    EXPECT_EQ(c.vertexCount, 3u);
    EXPECT_EQ(c.elements, (std::vector<unsigned int>{2, 0, 1}));
    ASSERT_EQ(c.textureCoordinates.size(), 6u);
    EXPECT_NEAR(c.textureCoordinates[0], 0.25f, 1e-6);  // (−1, 0, 1)
    EXPECT_NEAR(c.textureCoordinates[2], 0.625f, 1e-6); // (1, 0, 0)
    EXPECT_NEAR(c.textureCoordinates[4], 0.f, 1e-6);    // the copy of (−1, 0, −1)
    ZelMesh_release(mesh);

    // A fan around its centre vertex: the centre has no direction and gets finite coordinates all the same.
    mesh = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, {0, 1, 2, 3, 4}, ZelMesh_TriangleFan);
    ZelMeshUtility_calculateSphericalUVs(mesh);
    c = contentsOf(mesh);
    ASSERT_EQ(c.textureCoordinates.size(), 10u);
    for (float t : c.textureCoordinates) {
        EXPECT_TRUE(std::isfinite(t));
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 1);
    }
    ZelMesh_release(mesh);

    ZelTestLog log;
    mesh = makeMesh({-1, 0, -1, -1, 0, 1, 1, 0, 0}, {0, 1, 7});
    ZelMeshUtility_insertSeam(mesh);
    EXPECT_TRUE(log.contains("Triangle indices are referencing out of bounds vertices. (0, 1, 7)  Vertex Count: 3"));
    EXPECT_EQ(contentsOf(mesh).vertexCount, 3u);
    ZelMesh_release(mesh);
}

TEST(ZelMeshUtility, SphericalCoordinatesOfASphere) {
    const int slices = 16, stacks = 8;
    ZelMesh sphere = makeSphere(slices, stacks);
    const unsigned int before = contentsOf(sphere).vertexCount;
    ZelMeshUtility_calculateSphericalUVs(sphere);
    Contents c = contentsOf(sphere);
    // The triangles along the seam point their z < 0 corners at copies: each pole's triangle one, each band's two
    // triangles three (the second triangle crosses twice from the same corner and keeps only its second copy).
    EXPECT_EQ(c.vertexCount, before + 2 + 3 * (stacks - 2));
    std::vector<bool> used(c.vertexCount, false);
    for (unsigned int e : c.elements) {
        ASSERT_LT(e, c.vertexCount);
        used[e] = true;
    }
    for (unsigned int v = 0; v < c.vertexCount; ++v)
        EXPECT_TRUE(used[v]) << v;
    ASSERT_EQ(c.textureCoordinates.size(), 2u * c.vertexCount);
    float umin = 1, umax = 0, vmin = 1, vmax = 0;
    for (unsigned int v = 0; v < c.vertexCount; ++v) {
        float u = c.textureCoordinates[2 * v], w = c.textureCoordinates[2 * v + 1];
        umin = std::min(umin, u), umax = std::max(umax, u), vmin = std::min(vmin, w), vmax = std::max(vmax, w);
        // v runs with the latitude from the bottom pole (0) to the top one (1).
        EXPECT_NEAR(w, 0.5 + std::asin(std::clamp(c.positions[3 * v + 1], -1.f, 1.f)) / M_PI, 1e-5) << v;
    }
    EXPECT_FLOAT_EQ(umin, 0);
    EXPECT_FLOAT_EQ(umax, 1);
    EXPECT_FLOAT_EQ(vmin, 0);
    EXPECT_FLOAT_EQ(vmax, 1);
    // No triangle spans the texture from one side to the other any more (the poles' own u is 0.5, so the triangles
    // at the poles fan out from there whatever the seam).
    auto isPole = [&](unsigned int v) { return std::fabs(c.positions[3 * v + 1]) == 1; };
    for (size_t t = 0; t + 3 <= c.elements.size(); t += 3) {
        if (isPole(c.elements[t]) || isPole(c.elements[t + 1]) || isPole(c.elements[t + 2]))
            continue;
        float u0 = c.textureCoordinates[2 * c.elements[t]], u1 = c.textureCoordinates[2 * c.elements[t + 1]],
              u2 = c.textureCoordinates[2 * c.elements[t + 2]];
        EXPECT_LT(std::max({u0, u1, u2}) - std::min({u0, u1, u2}), 0.5f) << t / 3;
    }
    ZelMesh_release(sphere);
}

// --- Cubic texture coordinates --------------------------------------------------------------------------------------

TEST(ZelMeshUtility, CubicCoordinatesPerVertex) {
    ZelMesh cube = ZelMesh_copy(ZelMesh_makeCube());
    ZelMesh_retain(cube);
    ZelMeshUtility_calculateCubicUVs(cube);
    Contents c = contentsOf(cube);
    for (unsigned int v = 0; v < c.vertexCount; ++v) {
        ZelPoint3d p = point(c.positions, v), n = point(c.normals, v);
        float X = p.x + 0.5f, Y = p.y + 0.5f, Z = p.z + 0.5f;
        float u = c.textureCoordinates[2 * v], w = c.textureCoordinates[2 * v + 1];
        if (std::fabs(n.x) > 0.5f) {
            EXPECT_FLOAT_EQ(u, Z) << v;
            EXPECT_FLOAT_EQ(w, Y) << v;
        } else if (std::fabs(n.y) > 0.5f) {
            EXPECT_FLOAT_EQ(u, X) << v;
            EXPECT_FLOAT_EQ(w, Z) << v;
        } else {
            EXPECT_FLOAT_EQ(u, X) << v;
            EXPECT_FLOAT_EQ(w, Y) << v;
        }
    }
    EXPECT_EQ(c.elements.size(), 36u);
    ZelMesh_release(cube);

    // A flat mesh (no depth) gets 0 on that axis, never a NaN; a mesh without normals is left alone.
    ZelMesh flat =
        makeMesh({0, 0, 0, 2, 0, 0, 0, 4, 0}, {0, 1, 2}, ZelMesh_IndividualTriangles, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ZelMeshUtility_calculateCubicUVs(flat);
    c = contentsOf(flat);
    EXPECT_EQ(c.textureCoordinates, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    ZelMesh_release(flat);
    ZelMesh bare = makeMesh({0, 0, 0, 2, 0, 0, 0, 4, 0}, {0, 1, 2});
    ZelMeshUtility_calculateCubicUVs(bare);
    EXPECT_TRUE(contentsOf(bare).textureCoordinates.empty());
    ZelMesh_release(bare);
}

TEST(ZelMeshUtility, CubicCoordinatesPerTriangle) {
    // Box from (0, 0, 0) to (2, 4, 8). Triangle 0 (vertices 0, 1, 2) has normals averaging to +y: (X, Z).
    // Triangle 1 (vertices 2, 3, 4) averages to −x: (Z, Y), and vertex 2 keeps that, the later value. Vertex 5 is
    // used by no triangle: (0, 0).
    std::vector<float> positions = {0, 0, 0, 2, 0, 8, 1, 4, 4, 0, 2, 2, 0, 4, 8, 2, 4, 8};
    std::vector<float> normals = {0, 1, 0, 0.5f, 1, 0, -0.5f, 1, 0.2f, -1, 0, 0, -1, 0, 0, 0, 0, 1};
    ZelMesh mesh = makeMesh(positions, {0, 1, 2, 2, 3, 4}, ZelMesh_IndividualTriangles, normals);
    ZelMeshUtility_calculateCubicUVsPerTriangle(mesh);
    Contents c = contentsOf(mesh);
    const float expected[6][2] = {{0, 0}, {1, 1}, {0.5f, 1}, {0.25f, 0.5f}, {1, 1}, {0, 0}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(c.textureCoordinates[2 * v], expected[v][0]) << v;
        EXPECT_FLOAT_EQ(c.textureCoordinates[2 * v + 1], expected[v][1]) << v;
    }
    // Positions, normals and elements are kept.
    EXPECT_EQ(c.positions, positions);
    EXPECT_EQ(c.normals, normals);
    ZelMesh_release(mesh);

    // Without elements nothing happens.
    ZelMesh loose = makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, ZelMesh_IndividualTriangles, {0, 0, 1, 0, 0, 1, 0, 0, 1});
    ZelMeshUtility_calculateCubicUVsPerTriangle(loose);
    EXPECT_TRUE(contentsOf(loose).textureCoordinates.empty());
    ZelMesh_release(loose);
}

} // namespace
