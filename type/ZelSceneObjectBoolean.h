// Boolean mesh operations of the scene object module: union, difference and intersection of scene object trees taken
// as solids. Each operand tree is flattened to world-space triangles, handed to the constructive-solid-geometry kit
// (library/ZelCsg.h) as an indexed vertex model, and the kit's result becomes one mesh object of individual triangles
// with the identity transform and the default shader; the operands' names, shaders and transforms do not survive
// (their transforms are baked into the geometry). Operands that hold no triangles (only lines or points, or nothing)
// count as empty solids.
//
// Quality picks the kit's coplanarity tolerance: 10^(−5 × quality), quality clamped to [0, 1] (NaN counts as 0).
//
// Threads: any thread may call these; the operands are converted in parallel on the global queue (the calling
// thread converts the subtrahend itself) and combined on the calling thread, which waits for every conversion. The
// operand trees are only read, so they must not change while an operation runs; meshes that need their CPU arrays
// fetched from the GPU are fetched on the calling thread first, so that operands sharing a mesh never fill it at once.
// Ownership: results are registered with the heap and not yet retained, except the one-operand case of union and
// intersection, which returns that operand itself, borrowed. Operands and lists stay the caller's.
#pragma once

#include "library/ZelCsg.h"
#include "type/ZelSceneObject.h"
#include "type/list/ZelListTypes.h"

extern "C" {

/// NULL for a NULL or empty list; the operand itself for a list of one.
ZelSceneObject ZelSceneObject_union(ZelList_ZelSceneObject objects, float quality);
/// The minuend less the subtrahend; a NULL or empty minuend gives an empty mesh object, a NULL or empty subtrahend
/// the minuend's triangles.
ZelSceneObject ZelSceneObject_subtract(const ZelSceneObject a, const ZelSceneObject b, float quality);
/// NULL for a NULL or empty list; the operand itself for a list of one; any empty operand empties the result.
ZelSceneObject ZelSceneObject_intersect(ZelList_ZelSceneObject objects, float quality);

/// The kit's tolerance for a quality: 1 for quality 0, 0.00001 for quality 1.
float convertQualityToEpsilon(float quality);
/// The operand's world-space triangles as the kit's model; the empty model for NULL or a tree without triangles.
csgjs_model ZelSceneObject_getCsgjsModel(const ZelSceneObject so);
/// A new mesh object of the model's triangles (unretained); triangles whose indices fall outside the model's
/// vertices are left out.
ZelSceneObject ZelSceneObject_makeFromCsgjsModel(const csgjs_model &model);

} // extern "C"
