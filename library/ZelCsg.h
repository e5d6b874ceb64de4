// The constructive-solid-geometry kit: union, difference and intersection of closed triangle meshes taken as solids,
// by binary space partitioning. Each operand's triangles become convex polygons; each operand becomes a BSP tree
// whose nodes split space by the planes of its polygons; the polygons of one operand are clipped against the other
// operand's tree, and the survivors are put together again. Polygons cut by a plane get new vertices interpolated
// from the two ends of the cut edge (position, normal and texture coordinate).
//
// The tolerance is the distance within which a vertex counts as lying on a splitting plane; a NaN or negative one
// counts as 0.
//
// Triangles whose indices reach outside the vertex array, whose positions are not finite or whose area is zero (three
// points in a line) are left out. Operands that are not closed give unspecified, but always finite, results.
//
// Threads: every operation may run on any thread; operations share nothing, so any number may run at once. Trees are
// built and walked without recursion, so the depth of a tree (as deep as a convex operand has triangles) never
// reaches the stack.
// Ownership: models are plain values; the operations read their operands and return a new model.
#pragma once

#include <stdint.h>

#include <vector>

/// Three single-precision components; a texture coordinate uses x and y, its z is 0.
struct csgjs_vector {
    float x, y, z;
};

struct csgjs_vertex {
    csgjs_vector pos;    ///< position
    csgjs_vector normal; ///< may be zero
    csgjs_vector uv;     ///< texture coordinate (x, y, 0)
};

/// An indexed triangle set: three indices into `vertices` per triangle.
struct csgjs_model {
    std::vector<csgjs_vertex> vertices;
    std::vector<int32_t> indices;
};

extern "C" {

/// The triangles of the solid a ∪ b: an empty operand gives the other one.
csgjs_model csgjs_union(const csgjs_model &a, const csgjs_model &b, float tolerance);
/// The triangles of the solid a − b: an empty a gives the empty model, an empty b gives a.
csgjs_model csgjs_difference(const csgjs_model &a, const csgjs_model &b, float tolerance);
/// The triangles of the solid a ∩ b: an empty operand gives the empty model.
csgjs_model csgjs_intersection(const csgjs_model &a, const csgjs_model &b, float tolerance);

} // extern "C"
