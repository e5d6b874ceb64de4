/*
 * Fills in per-vertex data for a mesh on the CPU. Each public function reads the mesh's arrays
 * through read(), builds new arrays in std::vectors and stores them back with
 * ZelMesh_setCPUBuffers; handOver turns each new vector into a malloc'd array for the mesh to own,
 * while arrays left unchanged are passed back as they were read. The bounding box from boundsOf
 * gives the centre used by the spherical projection and the seam, and the Box used by the cubic
 * projections. calculateSphericalUVs first calls insertSeam, then projects, then calls
 * removeUnusedVertices to drop vertices the seam left unreferenced.
 */
#include "library/ZelMeshUtility.h"

#include "platform/heap/ZelLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// The mesh's CPU side, borrowed from the mesh (downloaded if needed).
struct Arrays {
    unsigned int vertexCount = 0;
    float *positions = nullptr;
    float *normals = nullptr;
    float *textureCoordinates = nullptr;
    float *colors = nullptr;
    unsigned int elementCount = 0;
    unsigned int *elements = nullptr;
};

// Counts are zeroed when their array is missing, so callers need only test vertexCount and
// elementCount, never the pointers.
Arrays read(ZelMesh mesh) {
    Arrays a;
    ZelMesh_getCPUBuffers(mesh, &a.vertexCount, &a.positions, &a.normals, &a.textureCoordinates, &a.colors,
                          &a.elementCount, &a.elements);
    if (!a.positions)
        a.vertexCount = 0;
    if (!a.elements)
        a.elementCount = 0;
    return a;
}

/// A malloc'd copy for the mesh to own; NULL for an empty vector.
template <typename T> T *handOver(const std::vector<T> &values) {
    if (values.empty())
        return nullptr;
    // A failed malloc also gives NULL, the same result as an empty vector.
    T *copy = static_cast<T *>(malloc(values.size() * sizeof(T)));
    if (copy)
        memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

// Widening the index to size_t before multiplying keeps 3 * index from wrapping in unsigned int
// for very large meshes.
ZelPoint3d at(const float *array, unsigned int index) { return ZelPoint3d_makeFromArray(array + 3 * size_t{index}); }

ZelPoint3d sub(ZelPoint3d a, ZelPoint3d b) { return ZelPoint3d{a.x - b.x, a.y - b.y, a.z - b.z}; }

ZelPoint3d cross(ZelPoint3d a, ZelPoint3d b) {
    return ZelPoint3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector has length 0 and gives NaN components; callers that can meet one check isfinite
// afterwards.
ZelPoint3d normalize(ZelPoint3d p) {
    float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return ZelPoint3d{p.x / length, p.y / length, p.z / length};
}

// Starts from the first vertex rather than from ±infinity, so a single vertex gives min == max.
bool boundsOf(const Arrays &a, ZelPoint3d *min, ZelPoint3d *max) {
    if (!a.vertexCount)
        return false;
    ZelPoint3d lo = at(a.positions, 0), hi = lo;
    for (unsigned int i = 1; i < a.vertexCount; ++i) {
        ZelPoint3d p = at(a.positions, i);
        lo = ZelPoint3d{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = ZelPoint3d{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
    return true;
}

// With no vertices, boundsOf leaves lo and hi at zero, so the centre is the origin.
ZelPoint3d centerOf(const Arrays &a) {
    ZelPoint3d lo{}, hi{};
    boundsOf(a, &lo, &hi);
    return ZelPoint3d{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

// An axis of zero size has nowhere to spread its coordinates: they all become 0.
float spread(float value, float min, float size) { return size > 0 ? (value - min) / size : 0; }

// Texture coordinate of a position normalised to the bounding box, by the cube face its direction points to most.
void cubicCoordinate(ZelPoint3d normalised, int plane, float *uv) {
    // plane % 3 folds the negative faces 3, 4 and 5 onto their axes, so plane 4 (−y) takes x and z
    // exactly like plane 1.
    switch (plane % 3) {
    case 0: // ±x
        uv[0] = normalised.z;
        uv[1] = normalised.y;
        break;
    case 1: // ±y
        uv[0] = normalised.x;
        uv[1] = normalised.z;
        break;
    default: // ±z
        uv[0] = normalised.x;
        uv[1] = normalised.y;
        break;
    }
}

// normalise maps a position into [0, 1] on each axis of the box: x = 3 in a box whose x runs from
// 1 to 5 gives 0.5.
struct Box {
    ZelPoint3d min, size;
    ZelPoint3d normalise(ZelPoint3d p) const {
        return ZelPoint3d{spread(p.x, min.x, size.x), spread(p.y, min.y, size.y), spread(p.z, min.z, size.z)};
    }
};

Box boxOf(const Arrays &a) {
    ZelPoint3d lo{}, hi{};
    boundsOf(a, &lo, &hi);
    return Box{lo, ZelPoint3d{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}};
}

} // namespace

extern "C" bool ZelMeshUtility_bounds(ZelMesh mesh, ZelPoint3d *min, ZelPoint3d *max) {
    if (!mesh)
        return false;
    return boundsOf(read(mesh), min, max);
}

// Example: (0.2, −0.9, 0.1) has the largest |y| and a negative y, so the result is 4. The
// comparisons are strict, so equal x and y fall through to a z face.
extern "C" int ZelMeshUtility_calculateBestPlane(ZelPoint3d normal) {
    float x = std::fabs(normal.x), y = std::fabs(normal.y), z = std::fabs(normal.z);
    if (x > y && x > z)
        return normal.x < 0 ? 3 : 0;
    if (y > x && y > z)
        return normal.y < 0 ? 4 : 1;
    return normal.z < 0 ? 5 : 2;
}

extern "C" void ZelMeshUtility_calculateNormals(ZelMesh mesh) {
    if (!mesh)
        return;
    // The loop below reads the elements three at a time as separate triangles, which matches only
    // this assembly method.
    if (ZelMesh_getElementAssemblyMethod(mesh) != ZelMesh_IndividualTriangles) {
        ZEL_LOG("ZelMeshUtility_calculateNormals() requires element assembly method ZelMesh_IndividualTriangles.");
        return;
    }
    Arrays a = read(mesh);
    if (!a.vertexCount)
        return;

    std::vector<float> sums(size_t{a.vertexCount} * 3, 0.f);
    std::vector<unsigned int> counts(a.vertexCount, 0);
    // With no elements, the vertices themselves are read in order as triangles: t = 3 uses
    // vertices 3, 4 and 5.
    const unsigned long n = a.elementCount ? a.elementCount : a.vertexCount;
    bool outOfRange = false;
    // t + 3 <= n skips a trailing group of one or two indices that cannot form a triangle.
    for (unsigned long t = 0; t + 3 <= n; t += 3) {
        unsigned int i[3];
        for (int k = 0; k < 3; ++k)
            i[k] = a.elementCount ? a.elements[t + k] : static_cast<unsigned int>(t + k);
        if (i[0] >= a.vertexCount || i[1] >= a.vertexCount || i[2] >= a.vertexCount) {
            outOfRange = true;
            continue;
        }
        ZelPoint3d p0 = at(a.positions, i[0]), p1 = at(a.positions, i[1]), p2 = at(a.positions, i[2]);
        // The cross product of the two edges from p0 is perpendicular to the triangle, and its
        // sign follows the winding order p0→p1→p2.
        ZelPoint3d face = normalize(cross(sub(p1, p0), sub(p2, p0)));
        // A triangle without area has no direction; its NaN would spread to every neighbour's normal.
        if (!std::isfinite(face.x) || !std::isfinite(face.y) || !std::isfinite(face.z))
            continue;
        for (unsigned int v : i) {
            sums[3 * size_t{v}] += face.x;
            sums[3 * size_t{v} + 1] += face.y;
            sums[3 * size_t{v} + 2] += face.z;
            ++counts[v];
        }
    }
    if (outOfRange)
        ZEL_LOG("Warning: Triangles referring to vertices past the mesh's %u vertices were left out of its normals.",
                a.vertexCount);

    float *normals = nullptr;
    // Only a normals array is requested here; all the other buffers are passed back below as they
    // were read.
    ZelMesh_allocateCPUBuffers(a.vertexCount, nullptr, &normals, nullptr, nullptr, 0, nullptr);
    if (!normals) {
        ZEL_LOG("Error: Couldn't allocate the normals of %u vertices.", a.vertexCount);
        return;
    }
    // The sums are averaged but not normalised again: two perpendicular unit faces (1,0,0) and
    // (0,1,0) give (0.5, 0.5, 0), of length about 0.71.
    for (unsigned int v = 0; v < a.vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            normals[3 * size_t{v} + k] = counts[v] ? sums[3 * size_t{v} + k] / static_cast<float>(counts[v]) : 0.f;
    ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, normals, a.textureCoordinates, a.colors, a.elementCount,
                          a.elements);
}

extern "C" void ZelMeshUtility_insertSeam(ZelMesh mesh) {
    if (!mesh)
        return;
    Arrays a = read(mesh);
    if (!a.vertexCount || !a.elementCount)
        return;

    const ZelPoint3d c = centerOf(a);
    // Working copies: elements are repointed in these copies, while a.positions and the other
    // originals are still read to find and copy the original vertices.
    std::vector<unsigned int> elements(a.elements, a.elements + a.elementCount);
    std::vector<float> positions(a.positions, a.positions + size_t{a.vertexCount} * 3);
    std::vector<float> normals, textureCoordinates;
    if (a.normals)
        normals.assign(a.normals, a.normals + size_t{a.vertexCount} * 3);
    if (a.textureCoordinates)
        textureCoordinates.assign(a.textureCoordinates, a.textureCoordinates + size_t{a.vertexCount} * 2);
    // Kept as unsigned long so that the appended copies can be counted past UINT32_MAX and
    // rejected after the loop.
    unsigned long vertexCount = a.vertexCount;

    // Appends a copy of original vertex v and returns its index.
    auto copyVertex = [&](unsigned int v) {
        positions.insert(positions.end(), a.positions + 3 * size_t{v}, a.positions + 3 * size_t{v} + 3);
        if (a.normals)
            normals.insert(normals.end(), a.normals + 3 * size_t{v}, a.normals + 3 * size_t{v} + 3);
        if (a.textureCoordinates)
            textureCoordinates.insert(textureCoordinates.end(), a.textureCoordinates + 2 * size_t{v},
                                      a.textureCoordinates + 2 * size_t{v} + 2);
        // Returns the count before the increment: in a mesh of 8 vertices the first copy gets
        // index 8.
        return static_cast<unsigned int>(vertexCount++);
    };
    const ZelPoint3d up{0, 1, 0}, down{0, -1, 0};
    // Exact comparison: only a direction that is exactly straight up or down counts as a pole.
    // Edges touching a pole are never split.
    auto isPole = [&](ZelPoint3d d) { return ZelPoint3d_areEqual(d, up) || ZelPoint3d_areEqual(d, down); };

    for (unsigned int t = 0; t + 3 <= a.elementCount; t += 3) {
        const unsigned int *i = a.elements + t;
        if (i[0] >= a.vertexCount || i[1] >= a.vertexCount || i[2] >= a.vertexCount) {
            ZEL_LOG("Triangle indices are referencing out of bounds vertices. (%u, %u, %u)  Vertex Count: %u", i[0],
                    i[1], i[2], a.vertexCount);
            continue;
        }
        static const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (const auto &edge : edges) {
            // Later edges read the original indices, whatever earlier edges repointed.
            unsigned int va = i[edge[0]], vb = i[edge[1]];
            ZelPoint3d da = normalize(sub(at(a.positions, va), c));
            ZelPoint3d db = normalize(sub(at(a.positions, vb), c));
            if (isPole(da) || isPole(db))
                continue;
            // A vertex in the x < 0, z < 0 quadrant whose edge partner has z ≥ 0 is replaced in
            // this triangle by a fresh copy. Example: da = (−0.7, 0, −0.7) and db = (−0.7, 0, 0.7)
            // make va copied. Each crossing makes a new copy, even for a vertex already copied in
            // another triangle.
            if (da.x < 0 && da.z < 0 && db.z >= 0)
                elements[t + edge[0]] = copyVertex(va);
            if (db.x < 0 && db.z < 0 && da.z >= 0)
                elements[t + edge[1]] = copyVertex(vb);
        }
    }
    // Nothing is stored when the count overflows, so the mesh keeps its earlier arrays.
    if (vertexCount > UINT32_MAX) {
        ZEL_LOG("Error: A seam would give the mesh more vertices than it can hold (%lu).", vertexCount);
        return;
    }
    // Colours are passed as NULL and so dropped, since the seam copies have none. The element
    // count is unchanged because only indices were repointed.
    ZelMesh_setCPUBuffers(mesh, static_cast<unsigned int>(vertexCount), handOver(positions), handOver(normals),
                          handOver(textureCoordinates), nullptr, a.elementCount, handOver(elements));
}

extern "C" void ZelMeshUtility_removeUnusedVertices(ZelMesh mesh) {
    if (!mesh)
        return;
    Arrays a = read(mesh);
    if (!a.vertexCount || !a.elementCount)
        return;

    // An element past the vertices is dropped with its whole primitive where primitives are independent, so that the
    // elements after it keep forming the primitives they formed.
    ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(mesh);
    // Strips, fans and other methods are checked one element at a time, since each of their
    // primitives depends on its neighbours.
    unsigned int group = method == ZelMesh_IndividualTriangles ? 3 : method == ZelMesh_IndividualLines ? 2 : 1;
    std::vector<unsigned int> elements;
    elements.reserve(a.elementCount);
    bool dropped = false;
    for (unsigned int e = 0; e < a.elementCount; e += group) {
        // A trailing partial group is clamped to the end: with 7 triangle elements, the last group
        // holds element 6 alone and is kept when it is in range.
        unsigned int end = e + group < a.elementCount ? e + group : a.elementCount;
        bool inRange = true;
        for (unsigned int k = e; k < end; ++k)
            inRange = inRange && a.elements[k] < a.vertexCount;
        if (inRange)
            elements.insert(elements.end(), a.elements + e, a.elements + end);
        else
            dropped = true;
    }
    if (dropped)
        ZEL_LOG("Warning: Elements referring to vertices past the mesh's %u vertices were dropped.", a.vertexCount);
    // Everything is cleared here rather than storing vertices without elements, which would be
    // drawn in order.
    if (elements.empty()) {
        // Nothing drawable is left; with no elements the vertices would be drawn in order instead.
        ZelMesh_setCPUBuffers(mesh, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        return;
    }

    std::vector<bool> used(a.vertexCount, false);
    unsigned int highest = 0;
    for (unsigned int e : elements) {
        used[e] = true;
        highest = e > highest ? e : highest;
    }
    // unusedBelow[v]: the unused vertices below v, counting only those below the highest used one.
    std::vector<unsigned int> unusedBelow(a.vertexCount, 0);
    std::vector<float> positions, normals, textureCoordinates;
    unsigned int unused = 0, kept = 0;
    for (unsigned int v = 0; v < a.vertexCount; ++v) {
        unusedBelow[v] = unused;
        // Vertices above the highest used one are kept even when unused, so the elements never
        // need renumbering for them. Example: 5 vertices with elements using {0, 2} drop only
        // vertex 1; unusedBelow = [0, 0, 1, 1, 1], element 2 becomes 1, and 4 vertices are kept.
        if (!used[v] && v < highest) {
            ++unused;
            continue;
        }
        ++kept;
        positions.insert(positions.end(), a.positions + 3 * size_t{v}, a.positions + 3 * size_t{v} + 3);
        if (a.normals)
            normals.insert(normals.end(), a.normals + 3 * size_t{v}, a.normals + 3 * size_t{v} + 3);
        if (a.textureCoordinates)
            textureCoordinates.insert(textureCoordinates.end(), a.textureCoordinates + 2 * size_t{v},
                                      a.textureCoordinates + 2 * size_t{v} + 2);
    }
    for (unsigned int &e : elements)
        e -= unusedBelow[e];
    // Colours are passed as NULL, so they are dropped here too.
    ZelMesh_setCPUBuffers(mesh, kept, handOver(positions), handOver(normals), handOver(textureCoordinates), nullptr,
                          static_cast<unsigned int>(elements.size()), handOver(elements));
}

extern "C" void ZelMeshUtility_calculateSphericalUVs(ZelMesh mesh) {
    if (!mesh)
        return;
    // Decided before the seam, which only applies to individual triangles.
    const bool triangles = ZelMesh_getElementAssemblyMethod(mesh) == ZelMesh_IndividualTriangles;
    // Taken before the seam: copyVertex appends its copies, so every index from originalCount
    // onward is a seam copy.
    const unsigned int originalCount = read(mesh).vertexCount;
    if (triangles)
        ZelMeshUtility_insertSeam(mesh);
    Arrays a = read(mesh);
    if (!a.vertexCount)
        return;

    // The seam copies duplicate existing positions, so the bounding box and its centre are the
    // same as before the seam.
    const ZelPoint3d c = centerOf(a);
    std::vector<float> uv(size_t{a.vertexCount} * 2);
    float umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (unsigned int i = 0; i < a.vertexCount; ++i) {
        ZelPoint3d d = normalize(sub(at(a.positions, i), c));
        // A vertex at the centre has no direction; it takes the middle of the texture rather than a NaN.
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
            d = ZelPoint3d{0, 0, 0};
        // Longitude: atan2 in (−π, π] divided by 2π and shifted by 0.5 falls in [0, 1], then is
        // flipped. Example: d = (1, 0, 0) gives u = 0.5. In the same way, d.y = 1 gives v = 1.
        float u = 1.f - (std::atan2(d.z, d.x) / 6.2831855f + 0.5f);
        // Rounding can carry a unit vector's component just past ±1, where asin has no value.
        float v = 1.f - (std::asin(std::fmax(-1.f, std::fmin(1.f, d.y))) / -3.1415927f + 0.5f);
        // A seam copy continues the texture past its right edge instead of wrapping back across the whole mesh.
        if (i >= originalCount)
            u -= 1.f;
        uv[2 * size_t{i}] = u;
        uv[2 * size_t{i} + 1] = v;
        umin = std::fmin(umin, u);
        umax = std::fmax(umax, u);
        vmin = std::fmin(vmin, v);
        vmax = std::fmax(vmax, v);
    }
    // Rescaling takes in the negative u of seam copies, so the final u still covers [0, 1]. An
    // axis where every value is equal becomes 0.
    for (unsigned int i = 0; i < a.vertexCount; ++i) {
        uv[2 * size_t{i}] = spread(uv[2 * size_t{i}], umin, umax - umin);
        uv[2 * size_t{i} + 1] = spread(uv[2 * size_t{i} + 1], vmin, vmax - vmin);
    }
    ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, a.normals, handOver(uv), a.colors, a.elementCount,
                          a.elements);
    // Called only when the seam added vertices: an original whose every use was repointed to a
    // copy is now unused and gets removed.
    if (triangles && a.vertexCount > originalCount)
        ZelMeshUtility_removeUnusedVertices(mesh);
}

extern "C" void ZelMeshUtility_calculateCubicUVs(ZelMesh mesh) {
    if (!mesh)
        return;
    Arrays a = read(mesh);
    // Normals are required because each vertex's cube face comes from its own normal.
    if (!a.vertexCount || !a.normals)
        return;
    const Box box = boxOf(a);
    std::vector<float> uv(size_t{a.vertexCount} * 2);
    for (unsigned int i = 0; i < a.vertexCount; ++i)
        cubicCoordinate(box.normalise(at(a.positions, i)), ZelMeshUtility_calculateBestPlane(at(a.normals, i)),
                        &uv[2 * size_t{i}]);
    ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, a.normals, handOver(uv), a.colors, a.elementCount,
                          a.elements);
}

extern "C" void ZelMeshUtility_calculateCubicUVsPerTriangle(ZelMesh mesh) {
    if (!mesh)
        return;
    Arrays a = read(mesh);
    if (!a.vertexCount || !a.normals || !a.elementCount)
        return;
    const Box box = boxOf(a);
    // Zero-initialised, so a vertex that no triangle reaches keeps (0, 0).
    std::vector<float> uv(size_t{a.vertexCount} * 2, 0.f);
    bool outOfRange = false;
    for (unsigned int t = 0; t + 3 <= a.elementCount; t += 3) {
        const unsigned int *i = a.elements + t;
        if (i[0] >= a.vertexCount || i[1] >= a.vertexCount || i[2] >= a.vertexCount) {
            outOfRange = true;
            continue;
        }
        ZelPoint3d n0 = at(a.normals, i[0]), n1 = at(a.normals, i[1]), n2 = at(a.normals, i[2]);
        ZelPoint3d mean{(n0.x + n1.x + n2.x) / 3, (n0.y + n1.y + n2.y) / 3, (n0.z + n1.z + n2.z) / 3};
        // One face for the whole triangle keeps its three vertices projected onto the same plane.
        // A vertex shared with a later triangle is overwritten by that triangle's projection.
        int plane = ZelMeshUtility_calculateBestPlane(mean);
        for (int k = 0; k < 3; ++k)
            cubicCoordinate(box.normalise(at(a.positions, i[k])), plane, &uv[2 * size_t{i[k]}]);
    }
    if (outOfRange)
        ZEL_LOG("Warning: Triangles referring to vertices past the mesh's %u vertices got no texture coordinates.",
                a.vertexCount);
    ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, a.normals, handOver(uv), a.colors, a.elementCount,
                          a.elements);
}
