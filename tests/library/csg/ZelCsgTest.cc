#include "library/ZelCsg.h"

#include "tests/library/csg/ZelCsgTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace csgtest;

namespace {

enum class Op { Union, Difference, Intersection };

csgjs_model run(Op op, const csgjs_model &a, const csgjs_model &b, float tolerance = 1e-5f) {
    switch (op) {
    case Op::Union:
        return csgjs_union(a, b, tolerance);
    case Op::Difference:
        return csgjs_difference(a, b, tolerance);
    case Op::Intersection:
        return csgjs_intersection(a, b, tolerance);
    }
    return {};
}

const char *name(Op op) { return op == Op::Union ? "union" : op == Op::Difference ? "difference" : "intersection"; }

void expectBounds(const csgjs_model &m, const double (&min)[3], const double (&max)[3], const std::string &what) {
    Bounds b = bounds(m);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], min[k], 1e-4) << what << " axis " << k;
        EXPECT_NEAR(b.max[k], max[k], 1e-4) << what << " axis " << k;
    }
}

// Every index names a vertex, and every vertex is finite.
void expectWellFormed(const csgjs_model &m, const std::string &what) {
    EXPECT_EQ(m.indices.size() % 3, 0u) << what;
    for (int32_t i : m.indices) {
        ASSERT_GE(i, 0) << what;
        ASSERT_LT(static_cast<size_t>(i), m.vertices.size()) << what;
    }
    for (const csgjs_vertex &v : m.vertices)
        ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.pos.z)) << what;
}

struct CubeCase {
    Op op;
    double offset[3]; ///< of the second unit cube from the first, centred at the origin
    double volume;
    double min[3], max[3];
    long triangles; ///< −1: whatever the splitting gives
};

const CubeCase cubeCases[] = {
    // Overlapping by an eighth of each.
    {Op::Union, {0.5, 0.5, 0.5}, 1.875, {-0.5, -0.5, -0.5}, {1, 1, 1}, -1},
    {Op::Difference, {0.5, 0.5, 0.5}, 0.875, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, -1},
    {Op::Intersection, {0.5, 0.5, 0.5}, 0.125, {0, 0, 0}, {0.5, 0.5, 0.5}, -1},
    // Overlapping by half, along x only: the faces in y and z are coplanar.
    {Op::Union, {0.5, 0, 0}, 1.5, {-0.5, -0.5, -0.5}, {1, 0.5, 0.5}, -1},
    {Op::Difference, {0.5, 0, 0}, 0.5, {-0.5, -0.5, -0.5}, {0, 0.5, 0.5}, -1},
    {Op::Intersection, {0.5, 0, 0}, 0.5, {0, -0.5, -0.5}, {0.5, 0.5, 0.5}, -1},
    // Apart: nothing is cut.
    {Op::Union, {3, 0, 0}, 2, {-0.5, -0.5, -0.5}, {3.5, 0.5, 0.5}, 24},
    {Op::Difference, {3, 0, 0}, 1, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 12},
    {Op::Intersection, {3, 0, 0}, 0, {}, {}, 0},
    // Apart on a diagonal, with boxes that overlap in x and y but not in z.
    {Op::Union, {0.25, 0.25, 2}, 2, {-0.5, -0.5, -0.5}, {0.75, 0.75, 2.5}, 24},
    {Op::Intersection, {0.25, 0.25, 2}, 0, {}, {}, 0},
};

TEST(ZelCsg, CubesGiveTheVolumesBoundsAndTriangleCountsOfEachOperation) {
    for (const CubeCase &c : cubeCases) {
        std::string what = std::string(name(c.op)) + " at offset (" + std::to_string(c.offset[0]) + ", " +
                           std::to_string(c.offset[1]) + ", " + std::to_string(c.offset[2]) + ")";
        csgjs_model result = run(c.op, cube(0, 0, 0), cube(c.offset[0], c.offset[1], c.offset[2]));
        expectWellFormed(result, what);
        EXPECT_NEAR(volume(result), c.volume, 1e-4) << what;
        if (c.triangles >= 0) {
            EXPECT_EQ(static_cast<long>(triangleCount(result)), c.triangles) << what;
        }
        if (c.volume == 0) {
            EXPECT_TRUE(result.indices.empty()) << what;
        } else {
            EXPECT_GT(triangleCount(result), 0u) << what;
            expectBounds(result, c.min, c.max, what);
            // Faces taken from the second cube into a difference face the other way, and their normals with them.
            EXPECT_GT(worstNormalAgreement(result), 0.999) << what;
        }
    }
}

TEST(ZelCsg, NestedCubes) {
    csgjs_model outer = cube(0, 0, 0, 2), inner = cube(0.1, 0, 0, 1);
    csgjs_model u = csgjs_union(outer, inner, 1e-5f);
    EXPECT_NEAR(volume(u), 8, 1e-4);
    expectBounds(u, {-1, -1, -1}, {1, 1, 1}, "union");
    // A cavity: the outer surface and the inner one, facing inwards.
    csgjs_model d = csgjs_difference(outer, inner, 1e-5f);
    EXPECT_NEAR(volume(d), 7, 1e-4);
    EXPECT_GT(worstNormalAgreement(d), 0.999);
    csgjs_model i = csgjs_intersection(outer, inner, 1e-5f);
    EXPECT_NEAR(volume(i), 1, 1e-4);
    expectBounds(i, {-0.4, -0.5, -0.5}, {0.6, 0.5, 0.5}, "intersection");
    // The inner cube less the outer one is nothing.
    csgjs_model none = csgjs_difference(inner, outer, 1e-5f);
    EXPECT_NEAR(volume(none), 0, 1e-6);
    EXPECT_TRUE(none.indices.empty());
}

TEST(ZelCsg, CutVerticesInterpolateTextureCoordinatesAndNormals) {
    // The right half of the unit cube: its front face (+z, texture coordinate (x + 0.5, y + 0.5)) is cut at x = 0.
    csgjs_model half = csgjs_intersection(cube(0, 0, 0), box(1, 0, 0, 2, 3, 3), 1e-5f);
    EXPECT_NEAR(volume(half), 0.5, 1e-5);
    int onFront = 0, onCut = 0;
    for (const csgjs_vertex &v : half.vertices) {
        if (std::fabs(v.pos.z - 0.5f) < 1e-6f && std::fabs(v.normal.z - 1) < 1e-6f) {
            ++onFront;
            EXPECT_NEAR(v.uv.x, v.pos.x + 0.5, 1e-5);
            EXPECT_NEAR(v.uv.y, v.pos.y + 0.5, 1e-5);
            EXPECT_FLOAT_EQ(v.uv.z, 0);
        }
        if (std::fabs(v.pos.x) < 1e-6f && std::fabs(v.normal.x + 1) < 1e-6f)
            ++onCut; // the cut face comes from the box's left face
    }
    EXPECT_GE(onFront, 4);
    EXPECT_GE(onCut, 3);
    expectBounds(half, {0, -0.5, -0.5}, {0.5, 0.5, 0.5}, "half");
}

TEST(ZelCsg, EmptyOperandRules) {
    const csgjs_model empty, a = cube(0, 0, 0);
    // Three points on a line, an index past the vertices and a NaN position: all left out, so this is empty too.
    csgjs_model degenerate;
    degenerate.vertices = {
        {{0, 0, 0}, {}, {}}, {{1, 0, 0}, {}, {}}, {{2, 0, 0}, {}, {}}, {{NAN, 0, 0}, {}, {}}, {{0, 1, 0}, {}, {}}};
    degenerate.indices = {0, 1, 2, 0, 1, 99, 3, 0, 4, -1, 0, 1};
    struct Case {
        Op op;
        const csgjs_model *a, *b;
        size_t triangles;
    } cases[] = {
        {Op::Union, &empty, &a, 12},
        {Op::Union, &a, &empty, 12},
        {Op::Union, &empty, &empty, 0},
        {Op::Union, &degenerate, &a, 12},
        {Op::Difference, &empty, &a, 0},
        {Op::Difference, &a, &empty, 12},
        {Op::Difference, &degenerate, &a, 0},
        {Op::Difference, &a, &degenerate, 12},
        {Op::Intersection, &empty, &a, 0},
        {Op::Intersection, &a, &empty, 0},
        {Op::Intersection, &a, &degenerate, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        csgjs_model result = run(c.op, *c.a, *c.b);
        expectWellFormed(result, std::string(name(c.op)) + " case " + std::to_string(n));
        EXPECT_EQ(triangleCount(result), c.triangles) << name(c.op) << " case " << n;
        if (c.triangles) {
            EXPECT_NEAR(volume(result), 1, 1e-6) << name(c.op) << " case " << n;
        }
        ++n;
    }
}

TEST(ZelCsg, DegenerateTrianglesInAnOperandAreSkipped) {
    csgjs_model a = cube(0, 0, 0);
    // A zero-area sliver along an edge of the cube, a triangle with a NaN corner and one past the vertices.
    int32_t base = static_cast<int32_t>(a.vertices.size());
    a.vertices.push_back({{-0.5f, -0.5f, 0.5f}, {}, {}});
    a.vertices.push_back({{0.f, -0.5f, 0.5f}, {}, {}});
    a.vertices.push_back({{0.5f, -0.5f, 0.5f}, {}, {}});
    a.vertices.push_back({{NAN, 0, 0}, {}, {}});
    a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 3, base + 1, base, base + 1, 1000});
    csgjs_model result = csgjs_difference(a, cube(0.5, 0.5, 0.5), 1e-5f);
    expectWellFormed(result, "difference");
    EXPECT_NEAR(volume(result), 0.875, 1e-4);
    EXPECT_GT(worstNormalAgreement(result), 0.999);
}

TEST(ZelCsg, ToleranceDecidesWhatIsCoplanar) {
    // The second cube's top lies 0.0001 above the first's: within a tolerance of 0.01 the two tops are one plane and
    // nothing is cut along them; within 0.000001 the thin step between them is cut out as its own pieces.
    const csgjs_model a = cube(0, 0, 0), b = cube(0.5, 0.0001, 0);
    csgjs_model coarse = csgjs_union(a, b, 0.01f), fine = csgjs_union(a, b, 0.000001f);
    EXPECT_NEAR(volume(coarse), 1.5, 2e-3);
    EXPECT_NEAR(volume(fine), 1.5 + 0.5 * 0.0001 * 1, 1e-5);
    EXPECT_LT(triangleCount(coarse), triangleCount(fine));
    // A NaN or negative tolerance counts as 0 and still gives a result.
    for (float t : {std::numeric_limits<float>::quiet_NaN(), -1.f, 0.f}) {
        csgjs_model r = csgjs_union(cube(0, 0, 0), cube(0.5, 0.5, 0.5), t);
        expectWellFormed(r, "tolerance " + std::to_string(t));
        EXPECT_NEAR(volume(r), 1.875, 1e-3) << t;
    }
}

TEST(ZelCsg, SphereOperations) {
    csgjs_model s = sphere(1, 24, 12);
    double sphereVolume = volume(s);
    // A cube with its corners outside the sphere and its face centres inside it.
    csgjs_model c = cube(0, 0, 0, 1.8);
    csgjs_model i = csgjs_intersection(s, c, 1e-5f);
    csgjs_model u = csgjs_union(s, c, 1e-5f);
    csgjs_model d = csgjs_difference(c, s, 1e-5f);
    for (const csgjs_model *m : {&i, &u, &d})
        expectWellFormed(*m, "sphere");
    // Inclusion–exclusion holds whatever the cutting: |s ∪ c| = |s| + |c| − |s ∩ c|, |c − s| = |c| − |s ∩ c|.
    EXPECT_NEAR(volume(u), sphereVolume + volume(c) - volume(i), 1e-3);
    EXPECT_NEAR(volume(d), volume(c) - volume(i), 1e-3);
    EXPECT_GT(volume(i), 0.5 * sphereVolume);
    EXPECT_LT(volume(i), sphereVolume);
    expectBounds(i, {-0.9, -0.9, -0.9}, {0.9, 0.9, 0.9}, "intersection");
    expectBounds(u, {-1, -1, -1}, {1, 1, 1}, "union");
}

// Runs `body` on a thread whose stack is only `stackBytes` long.
void runWithSmallStack(size_t stackBytes, std::function<void()> body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void *context) -> void * {
                      (*static_cast<std::function<void()> *>(context))();
                      return nullptr;
                  },
                  &body),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ZelCsg, LargeConvexMeshesDoNotReachTheStack) {
    // A convex solid gives a tree as deep as it has triangles: every plane has all the others behind it. 96 × 48
    // gives 9024 triangles, so a tree walked by recursion would need thousands of frames on a 128 KiB stack.
    csgjs_model s = sphere(1, 96, 48);
    ASSERT_EQ(triangleCount(s), 9024u);
    csgjs_model u, d;
    runWithSmallStack(128 * 1024, [&] {
        u = csgjs_union(s, cube(1, 0, 0), 1e-5f);
        d = csgjs_difference(s, cube(1, 0, 0), 1e-5f);
    });
    expectWellFormed(u, "union");
    expectWellFormed(d, "difference");
    expectBounds(u, {-1, -1, -1}, {1.5, 1, 1}, "union");
    // Above and below the cube the sphere reaches past x = 0.5, up to √(1 − 0.5²) where y or z is ±0.5.
    Bounds db = bounds(d);
    EXPECT_NEAR(db.min[0], -1, 1e-4);
    EXPECT_GT(db.max[0], 0.8);
    EXPECT_LT(db.max[0], 0.8661);
    EXPECT_GT(triangleCount(d), 4000u);
    EXPECT_GT(volume(u), volume(s));
    EXPECT_LT(volume(d), volume(s));
    EXPECT_GT(volume(d), 0);
}

} // namespace
