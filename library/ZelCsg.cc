#include "library/ZelCsg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Plane arithmetic runs in double precision, so that classifying a vertex against the plane of its own polygon stays
// well inside the tolerance even for small tolerances; vertices keep the models' single precision.
struct Plane {
    double nx = 0, ny = 0, nz = 0; ///< unit normal, pointing out of the solid
    double w = 0;                  ///< n · p for every point p on the plane

    double distance(const csgjs_vector &p) const { return nx * p.x + ny * p.y + nz * p.z - w; }
    void flip() {
        nx = -nx;
        ny = -ny;
        nz = -nz;
        w = -w;
    }
};

/// A convex, planar polygon; fragments keep the plane of the triangle they were cut from.
struct Polygon {
    std::vector<csgjs_vertex> vertices;
    Plane plane;

    void flip() {
        std::reverse(vertices.begin(), vertices.end());
        for (csgjs_vertex &v : vertices) {
            v.normal.x = -v.normal.x;
            v.normal.y = -v.normal.y;
            v.normal.z = -v.normal.z;
        }
        plane.flip();
    }
};

using Polygons = std::vector<Polygon>;

bool isFinite(const csgjs_vector &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unnormalised normal (b − a) × (c − a), and whether the triangle has a usable area. Three points in a line (or
// nearly so, below what single-precision positions can tell apart) give no plane and would poison every split.
bool triangleNormal(const csgjs_vector &a, const csgjs_vector &b, const csgjs_vector &c, double n[3]) {
    double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    double wx = double(c.x) - b.x, wy = double(c.y) - b.y, wz = double(c.z) - b.z;
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
    double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double longest2 = std::max({ux * ux + uy * uy + uz * uz, vx * vx + vy * vy + vz * vz, wx * wx + wy * wy + wz * wz});
    return std::isfinite(area2) && std::isfinite(longest2) && area2 > 1e-9 * longest2;
}

csgjs_vector lerp(const csgjs_vector &a, const csgjs_vector &b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

csgjs_vertex interpolate(const csgjs_vertex &a, const csgjs_vertex &b, float t) {
    csgjs_vertex v{lerp(a.pos, b.pos, t), lerp(a.normal, b.normal, t), lerp(a.uv, b.uv, t)};
    // Between two unit normals the straight blend is shorter than 1; keep the result a unit vector when it has one.
    float length = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
    if (length > 0 && std::isfinite(length)) {
        v.normal.x /= length;
        v.normal.y /= length;
        v.normal.z /= length;
    }
    return v;
}

enum Side { Coplanar = 0, Front = 1, Back = 2, Spanning = 3 };

// Sorts a polygon by a plane: coplanar polygons go to `coplanarFront` or `coplanarBack` by the direction they face;
// polygons on one side to that side; polygons across the plane are cut in two, each piece to its side.
void splitPolygon(const Plane &plane, Polygon &&polygon, double tolerance, Polygons &coplanarFront,
                  Polygons &coplanarBack, Polygons &front, Polygons &back) {
    const size_t n = polygon.vertices.size();
    int polygonSide = Coplanar;
    // Small polygons (triangles and their fragments) keep their sides on the stack.
    int localSides[8];
    std::vector<int> heapSides;
    int *sides = localSides;
    if (n > 8) {
        heapSides.resize(n);
        sides = heapSides.data();
    }
    for (size_t i = 0; i < n; ++i) {
        double t = plane.distance(polygon.vertices[i].pos);
        int side = t < -tolerance ? Back : t > tolerance ? Front : Coplanar;
        polygonSide |= side;
        sides[i] = side;
    }

    switch (polygonSide) {
    case Coplanar: {
        double facing = plane.nx * polygon.plane.nx + plane.ny * polygon.plane.ny + plane.nz * polygon.plane.nz;
        (facing > 0 ? coplanarFront : coplanarBack).push_back(std::move(polygon));
        break;
    }
    case Front:
        front.push_back(std::move(polygon));
        break;
    case Back:
        back.push_back(std::move(polygon));
        break;
    default: {
        Polygon f, b;
        f.plane = b.plane = polygon.plane;
        f.vertices.reserve(n + 1);
        b.vertices.reserve(n + 1);
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            int si = sides[i], sj = sides[j];
            const csgjs_vertex &vi = polygon.vertices[i];
            const csgjs_vertex &vj = polygon.vertices[j];
            if (si != Back)
                f.vertices.push_back(vi);
            if (si != Front)
                b.vertices.push_back(vi);
            if ((si | sj) == Spanning) {
                double di = plane.distance(vi.pos), dj = plane.distance(vj.pos);
                // si and sj lie on opposite sides beyond the tolerance, so di − dj is never 0.
                double t = di / (di - dj);
                csgjs_vertex v = interpolate(vi, vj, static_cast<float>(t));
                f.vertices.push_back(v);
                b.vertices.push_back(v);
            }
        }
        if (f.vertices.size() >= 3)
            front.push_back(std::move(f));
        if (b.vertices.size() >= 3)
            back.push_back(std::move(b));
        break;
    }
    }
}

void append(Polygons &to, Polygons &&from) {
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.reserve(to.size() + from.size());
    for (Polygon &p : from)
        to.push_back(std::move(p));
}

/// A BSP tree in one array of nodes, children by index (−1 for none), so that building, walking and freeing it
/// never recurse. Node 0 is the root; a tree of no polygons is one node without a plane.
class Tree {
public:
    Tree(Polygons &&polygons, double tolerance) : tolerance(tolerance) {
        nodes.emplace_back();
        build(std::move(polygons));
    }

    /// Adds polygons to the tree, extending it below the nodes they fall behind or in front of.
    void build(Polygons &&polygons) {
        if (polygons.empty())
            return;
        std::vector<std::pair<int32_t, Polygons>> work;
        work.emplace_back(0, std::move(polygons));
        while (!work.empty()) {
            auto [index, list] = std::move(work.back());
            work.pop_back();
            Polygons front, back;
            size_t first = 0;
            if (!nodes[index].hasPlane) {
                // The first polygon gives the node its plane and stays here unclassified, so that every node takes
                // at least one polygon and the building ends whatever the tolerance.
                nodes[index].hasPlane = true;
                nodes[index].plane = list[0].plane;
                nodes[index].polygons.push_back(std::move(list[0]));
                first = 1;
            }
            const Plane plane = nodes[index].plane;
            Polygons &here = nodes[index].polygons;
            for (size_t i = first; i < list.size(); ++i)
                splitPolygon(plane, std::move(list[i]), tolerance, here, here, front, back);
            if (!front.empty())
                work.emplace_back(child(index, true), std::move(front));
            if (!back.empty())
                work.emplace_back(child(index, false), std::move(back));
        }
    }

    /// Removes the parts of `polygons` that lie inside this tree's solid.
    Polygons clip(Polygons &&polygons) const {
        if (!nodes[0].hasPlane)
            return std::move(polygons);
        Polygons kept;
        std::vector<std::pair<int32_t, Polygons>> work;
        work.emplace_back(0, std::move(polygons));
        while (!work.empty()) {
            auto [index, list] = std::move(work.back());
            work.pop_back();
            const Node &node = nodes[index];
            Polygons front, back;
            for (Polygon &p : list)
                splitPolygon(node.plane, std::move(p), tolerance, front, back, front, back);
            if (!front.empty()) {
                if (node.front >= 0)
                    work.emplace_back(node.front, std::move(front));
                else
                    append(kept, std::move(front));
            }
            // Behind a leaf's plane is inside the solid: those pieces go.
            if (!back.empty() && node.back >= 0)
                work.emplace_back(node.back, std::move(back));
        }
        return kept;
    }

    /// Removes the parts of this tree's polygons that lie inside `other`'s solid.
    void clipTo(const Tree &other) {
        for (Node &node : nodes)
            node.polygons = other.clip(std::move(node.polygons));
    }

    /// Turns the solid inside out: what was inside is now outside.
    void invert() {
        for (Node &node : nodes) {
            for (Polygon &p : node.polygons)
                p.flip();
            node.plane.flip();
            std::swap(node.front, node.back);
        }
    }

    Polygons allPolygons() const {
        Polygons all;
        for (const Node &node : nodes)
            all.insert(all.end(), node.polygons.begin(), node.polygons.end());
        return all;
    }

private:
    struct Node {
        Plane plane;
        bool hasPlane = false;
        int32_t front = -1;
        int32_t back = -1;
        Polygons polygons;
    };

    int32_t child(int32_t index, bool front) {
        int32_t existing = front ? nodes[index].front : nodes[index].back;
        if (existing >= 0)
            return existing;
        int32_t made = static_cast<int32_t>(nodes.size());
        nodes.emplace_back();
        (front ? nodes[index].front : nodes[index].back) = made;
        return made;
    }

    std::vector<Node> nodes;
    double tolerance;
};

Polygons polygonsFromModel(const csgjs_model &model) {
    Polygons polygons;
    const size_t vertexCount = model.vertices.size();
    const size_t triangleCount = model.indices.size() / 3;
    polygons.reserve(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t) {
        int32_t i[3] = {model.indices[3 * t], model.indices[3 * t + 1], model.indices[3 * t + 2]};
        bool inRange = true;
        for (int32_t k : i)
            inRange = inRange && k >= 0 && static_cast<size_t>(k) < vertexCount;
        if (!inRange)
            continue;
        const csgjs_vertex &a = model.vertices[i[0]], &b = model.vertices[i[1]], &c = model.vertices[i[2]];
        double n[3];
        if (!isFinite(a.pos) || !isFinite(b.pos) || !isFinite(c.pos) || !triangleNormal(a.pos, b.pos, c.pos, n))
            continue;
        Polygon p;
        p.vertices = {a, b, c};
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        p.plane.nx = n[0] / length;
        p.plane.ny = n[1] / length;
        p.plane.nz = n[2] / length;
        p.plane.w = p.plane.nx * a.pos.x + p.plane.ny * a.pos.y + p.plane.nz * a.pos.z;
        polygons.push_back(std::move(p));
    }
    return polygons;
}

// Each polygon becomes a fan of triangles around its first vertex; fan triangles without area (a vertex left on an
// edge by a cut) are dropped.
csgjs_model modelFromPolygons(const Polygons &polygons) {
    csgjs_model model;
    for (const Polygon &p : polygons) {
        const size_t n = p.vertices.size();
        if (n < 3)
            continue;
        const int32_t base = static_cast<int32_t>(model.vertices.size());
        model.vertices.insert(model.vertices.end(), p.vertices.begin(), p.vertices.end());
        for (size_t k = 1; k + 1 < n; ++k) {
            double normal[3];
            if (!triangleNormal(p.vertices[0].pos, p.vertices[k].pos, p.vertices[k + 1].pos, normal))
                continue;
            model.indices.push_back(base);
            model.indices.push_back(base + static_cast<int32_t>(k));
            model.indices.push_back(base + static_cast<int32_t>(k + 1));
        }
    }
    return model;
}

struct Box {
    double min[3] = {INFINITY, INFINITY, INFINITY};
    double max[3] = {-INFINITY, -INFINITY, -INFINITY};
};

Box boundsOf(const Polygons &polygons) {
    Box box;
    for (const Polygon &p : polygons)
        for (const csgjs_vertex &v : p.vertices) {
            const float c[3] = {v.pos.x, v.pos.y, v.pos.z};
            for (int k = 0; k < 3; ++k) {
                box.min[k] = std::min(box.min[k], double(c[k]));
                box.max[k] = std::max(box.max[k], double(c[k]));
            }
        }
    return box;
}

// Solids whose boxes are apart by more than the tolerance cannot touch, so no plane of one needs to cut the other.
bool areApart(const Polygons &a, const Polygons &b, double tolerance) {
    Box ba = boundsOf(a), bb = boundsOf(b);
    for (int k = 0; k < 3; ++k)
        if (ba.max[k] + tolerance < bb.min[k] || bb.max[k] + tolerance < ba.min[k])
            return true;
    return false;
}

double toleranceOf(float tolerance) { return std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0; }

enum class Operation { Union, Difference, Intersection };

csgjs_model combine(const csgjs_model &modelA, const csgjs_model &modelB, float toleranceIn, Operation operation) {
    const double tolerance = toleranceOf(toleranceIn);
    Polygons a = polygonsFromModel(modelA);
    Polygons b = polygonsFromModel(modelB);

    // An empty tree clips nothing, and inverted it would still clip nothing, though it should then stand for all of
    // space; so empty operands are settled here, by what they mean as solids.
    if (a.empty() || b.empty()) {
        switch (operation) {
        case Operation::Union:
            return modelFromPolygons(a.empty() ? b : a);
        case Operation::Difference:
            return modelFromPolygons(a);
        case Operation::Intersection:
            return {};
        }
    }
    if (areApart(a, b, tolerance)) {
        switch (operation) {
        case Operation::Union:
            append(a, std::move(b));
            return modelFromPolygons(a);
        case Operation::Difference:
            return modelFromPolygons(a);
        case Operation::Intersection:
            return {};
        }
    }

    Tree ta(std::move(a), tolerance);
    Tree tb(std::move(b), tolerance);
    switch (operation) {
    case Operation::Union:
        ta.clipTo(tb);
        tb.clipTo(ta);
        // Faces that the two solids share are now in both trees; inverting b lets the clip remove b's copy.
        tb.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.build(tb.allPolygons());
        break;
    case Operation::Difference:
        // a − b = ¬(¬a ∪ b)
        ta.invert();
        ta.clipTo(tb);
        tb.clipTo(ta);
        tb.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.build(tb.allPolygons());
        ta.invert();
        break;
    case Operation::Intersection:
        // a ∩ b = ¬(¬a ∪ ¬b)
        ta.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.clipTo(tb);
        tb.clipTo(ta);
        ta.build(tb.allPolygons());
        ta.invert();
        break;
    }
    return modelFromPolygons(ta.allPolygons());
}

} // namespace

extern "C" csgjs_model csgjs_union(const csgjs_model &a, const csgjs_model &b, float tolerance) {
    return combine(a, b, tolerance, Operation::Union);
}

extern "C" csgjs_model csgjs_difference(const csgjs_model &a, const csgjs_model &b, float tolerance) {
    return combine(a, b, tolerance, Operation::Difference);
}

extern "C" csgjs_model csgjs_intersection(const csgjs_model &a, const csgjs_model &b, float tolerance) {
    return combine(a, b, tolerance, Operation::Intersection);
}
