// ZelMeshUtility: CPU-side operations that complete a mesh — smooth vertex normals, texture coordinates by spherical
// or cubic projection, a seam for the spherical projection, and removal of vertices that no element uses.
//
// Each operation reads the mesh's CPU arrays (downloading them when needed) and stores its result in place, which
// frees the replaced arrays and uploads the mesh again; all arithmetic is single precision.
// Threads: a mesh is not locked; never run two of these on one mesh at once, nor while another thread reads it.
// Ownership: the mesh stays the caller's; nothing is retained or released. A NULL mesh is ignored everywhere.
#pragma once

#include "type/ZelMesh.h"
#include "type/ZelPoint3d.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Each vertex's normal becomes the mean of the unit normals of the triangles that use it (not normalised again);
/// a vertex that no triangle uses gets (0, 0, 0). Only for individual triangles (other methods are logged and left
/// alone); triangles without area or with indices past the vertices add nothing.
void ZelMeshUtility_calculateNormals(ZelMesh mesh);

/// Texture coordinates from the direction of each vertex seen from the centre of the bounding box, rescaled to
/// [0, 1]. Individual triangles get a seam first (new vertices), and lose the vertices the seam left unused.
void ZelMeshUtility_calculateSphericalUVs(ZelMesh mesh);

/// Duplicates the vertices of edges that cross the −x half-plane from z < 0 to z ≥ 0 (seen from the centre of the
/// bounding box), so that the spherical projection can wrap there. Needs vertices and elements, read as individual
/// triangles; vertex colours are dropped.
void ZelMeshUtility_insertSeam(ZelMesh mesh);

/// Drops the vertices that no element uses below the highest used one, renumbering the elements; elements past the
/// vertices are dropped with their whole primitive (logged). Needs vertices and elements; vertex colours are dropped.
void ZelMeshUtility_removeUnusedVertices(ZelMesh mesh);

/// Per vertex: the cube face its normal points to most picks which two of its position's coordinates, normalised to
/// the bounding box, become its texture coordinate. Needs vertices and normals; an axis of zero size gives 0.
void ZelMeshUtility_calculateCubicUVs(ZelMesh mesh);

/// As ZelMeshUtility_calculateCubicUVs, the face chosen per triangle by the mean of its vertex normals; a vertex
/// shared by several triangles keeps the last one's value, a vertex no triangle uses gets (0, 0). Needs vertices,
/// normals and elements.
void ZelMeshUtility_calculateCubicUVsPerTriangle(ZelMesh mesh);

/// The per-axis minimum and maximum of the CPU positions; false, with the outputs untouched, for a NULL mesh or one
/// without vertices. Either output may be NULL.
bool ZelMeshUtility_bounds(ZelMesh mesh, ZelPoint3d *min, ZelPoint3d *max);

/// The cube face a direction points to most: 0 +x, 1 +y, 2 +z, 3 −x, 4 −y, 5 −z. A tie between the largest
/// components falls to the z faces (equal x and y give ±z).
int ZelMeshUtility_calculateBestPlane(ZelPoint3d normal);

#ifdef __cplusplus
}
#endif
