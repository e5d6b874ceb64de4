/*
 * Turns scene object trees into the kit's indexed vertex models and back, and runs the kit's
 * union, intersection and difference over them. Each operand is first walked on the calling thread
 * so that every mesh has its CPU arrays, and only then are conversions dispatched to the global
 * queue. Union and intersection convert every operand at once into its own slot, wait for all of
 * them and fold the models from the left. Subtract converts the minuend on the queue and the
 * subtrahend on the calling thread, meeting at a semaphore. The kit's model then becomes one new
 * mesh object.
 */
#include "type/ZelSceneObjectBoolean.h"

#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelLog.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Flattening reads every mesh's CPU arrays, and a mesh that has them only on the GPU fills them in on first read.
// Two conversions running at once on trees that share such a mesh would both fill it; fetching every mesh here, on
// the one calling thread, leaves the parallel conversions nothing but reading.
void fetchCpuArrays(const ZelSceneObject object) {
    if (!object)
        return;
    ZelSceneObject_visit(object, [](ZelSceneObject current, float *) {
        ZelMesh mesh = ZelSceneObject_getMesh(current);
        // The null outputs ask for nothing back; the call is made only so that the mesh fills its
        // CPU arrays now.
        if (mesh)
            ZelMesh_getCPUBuffers(mesh, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Returning true keeps the walk going, so every mesh in the tree is reached.
        return true;
    });
}

using KitOperation = csgjs_model (*)(const csgjs_model &, const csgjs_model &, float);

// Union and intersection: one conversion per operand in parallel, then a fold from the left on this thread.
ZelSceneObject combineList(ZelList_ZelSceneObject objects, float quality, KitOperation operation) {
    const float tolerance = convertQualityToEpsilon(quality);
    const uint64_t count = ZelListGetCount_ZelSceneObject(objects);
    if (count == 0)
        return nullptr;
    // List positions start at 1. A single operand is returned as it is, with no conversion, so it
    // need not be a triangle mesh.
    if (count == 1)
        return ZelListGetValue_ZelSceneObject(objects, 1);

    // All operands are fetched here, before any dispatch, so no queued conversion is the first to
    // read a shared mesh.
    std::vector<ZelSceneObject> operands(count);
    for (uint64_t i = 0; i < count; ++i) {
        operands[i] = ZelListGetValue_ZelSceneObject(objects, i + 1);
        fetchCpuArrays(operands[i]);
    }

    // The vector is sized before any task starts and is never resized, so the slot pointers handed
    // to the tasks stay valid.
    std::vector<csgjs_model> models(count);
    ZelDispatchGroup group = ZelDispatchGroup_create();
    ZelDispatchQueue queue = ZelDispatch_getGlobalQueue();
    for (uint64_t i = 0; i < count; ++i) {
        // Each conversion reads only its own operand and writes only its own slot.
        csgjs_model *slot = &models[i];
        ZelSceneObject operand = operands[i];
        ZelDispatchGroup_async(group, queue, [slot, operand] { *slot = ZelSceneObject_getCsgjsModel(operand); });
    }
    // The fold reads every slot, so it must not start until each conversion has written its own.
    ZelDispatchGroup_wait(group, ZEL_DISPATCH_FOREVER);
    ZelDispatchGroup_release(group);

    // A left fold: with three operands the result is operation(operation(m0, m1), m2), all with
    // the same tolerance.
    csgjs_model result = std::move(models[0]);
    for (uint64_t i = 1; i < count; ++i) {
        result = operation(result, models[i], tolerance);
        // Replacing a used model with an empty one lets its storage go while the fold continues.
        models[i] = csgjs_model{};
    }
    return ZelSceneObject_makeFromCsgjsModel(result);
}

} // namespace

extern "C" float convertQualityToEpsilon(float quality) {
    // Quality is clamped to [0, 1] and NaN counts as 0. For example, 0.4 gives 10^−2 = 0.01, and 0
    // gives 1.
    double q = std::isnan(quality) ? 0. : quality < 0 ? 0. : quality > 1 ? 1. : double(quality);
    return static_cast<float>(std::pow(10., -5. * q));
}

extern "C" csgjs_model ZelSceneObject_getCsgjsModel(const ZelSceneObject so) {
    // A default model has no vertices or indices; every early return hands it back empty.
    csgjs_model model;
    if (!so)
        return model;
    ZelSceneObject flat = ZelSceneObject_flatten(so);
    // The flattened tree is unretained, so it is retained here to keep its mesh alive while it is
    // read; every exit releases it.
    ZelSceneObject_retain(flat);
    ZelMesh mesh = ZelSceneObject_getMesh(flat);
    // No mesh: the tree held lines or points beside its triangles and flattened to a group, or held nothing.
    if (!flat || !mesh || ZelMesh_getElementAssemblyMethod(mesh) != ZelMesh_IndividualTriangles) {
        ZelSceneObject_release(flat);
        return model;
    }

    unsigned int vertexCount = 0, elementCount = 0;
    float *positions = nullptr, *normals = nullptr, *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &textureCoordinates, nullptr, &elementCount,
                          &elements);
    // The kit's indices are 32-bit signed, so a larger vertex count could not be indexed.
    if (!positions || vertexCount > INT32_MAX) {
        if (positions)
            ZEL_LOG("Error: A mesh of %u vertices is too large for Boolean operations.", vertexCount);
        ZelSceneObject_release(flat);
        return model;
    }
    model.vertices.resize(vertexCount);
    for (unsigned int v = 0; v < vertexCount; ++v) {
        csgjs_vertex &vertex = model.vertices[v];
        // Widening to size_t before multiplying keeps 3 × v from wrapping an unsigned int when
        // vertex counts are near INT32_MAX.
        const float *p = positions + 3 * size_t{v};
        vertex.pos = {p[0], p[1], p[2]};
        vertex.normal =
            normals ? csgjs_vector{normals[3 * size_t{v}], normals[3 * size_t{v} + 1], normals[3 * size_t{v} + 2]}
                    : csgjs_vector{0, 0, 0};
        // Texture coordinates are two floats per vertex; the third component is set to 0.
        vertex.uv = textureCoordinates
                        ? csgjs_vector{textureCoordinates[2 * size_t{v}], textureCoordinates[2 * size_t{v} + 1], 0}
                        : csgjs_vector{0, 0, 0};
    }
    if (elements && elementCount) {
        model.indices.resize(elementCount);
        // Indices past the vertices become −1, which the kit leaves out with their triangle.
        for (unsigned int e = 0; e < elementCount; ++e)
            model.indices[e] = elements[e] < vertexCount ? static_cast<int32_t>(elements[e]) : -1;
    } else {
        // Without elements the vertices are used in order.
        model.indices.resize(vertexCount);
        for (unsigned int v = 0; v < vertexCount; ++v)
            model.indices[v] = static_cast<int32_t>(v);
    }
    ZelSceneObject_release(flat);
    return model;
}

extern "C" ZelSceneObject ZelSceneObject_makeFromCsgjsModel(const csgjs_model &model) {
    const size_t vertexCount = model.vertices.size();
    // Mesh counts are unsigned int, so anything larger cannot be passed to the allocator.
    if (vertexCount > UINT32_MAX || model.indices.size() > UINT32_MAX) {
        ZEL_LOG("Error: A model of %zu vertices and %zu indices is too large for a mesh.", vertexCount,
                model.indices.size());
        return nullptr;
    }
    std::vector<unsigned int> indices;
    indices.reserve(model.indices.size());
    bool dropped = false;
    // Only whole triples are read. For example, 7 indices give triangles at 0 and 3, and the last
    // index is ignored.
    for (size_t t = 0; t + 3 <= model.indices.size(); t += 3) {
        const int32_t *i = &model.indices[t];
        bool inRange = true;
        for (int k = 0; k < 3; ++k)
            inRange = inRange && i[k] >= 0 && static_cast<size_t>(i[k]) < vertexCount;
        if (!inRange) {
            dropped = true;
            continue;
        }
        indices.insert(indices.end(), {static_cast<unsigned int>(i[0]), static_cast<unsigned int>(i[1]),
                                       static_cast<unsigned int>(i[2])});
    }
    if (dropped)
        ZEL_LOG("Warning: Triangles referring to vertices past the model's %zu vertices were left out.", vertexCount);

    float *positions = nullptr, *normals = nullptr, *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    ZelMesh_allocateCPUBuffers(static_cast<unsigned int>(vertexCount), &positions, &normals, &textureCoordinates,
                               nullptr, static_cast<unsigned int>(indices.size()), &elements);
    // The element buffer may be absent only when there are no triangles at all.
    if (!positions || !normals || !textureCoordinates || (!indices.empty() && !elements)) {
        ZEL_LOG("Error: Couldn't allocate a mesh of %zu vertices.", vertexCount);
        // On a partial failure each buffer that was allocated is freed; free does nothing with a
        // null pointer.
        free(positions);
        free(normals);
        free(textureCoordinates);
        free(elements);
        return nullptr;
    }
    for (size_t v = 0; v < vertexCount; ++v) {
        const csgjs_vertex &vertex = model.vertices[v];
        positions[3 * v] = vertex.pos.x;
        positions[3 * v + 1] = vertex.pos.y;
        positions[3 * v + 2] = vertex.pos.z;
        normals[3 * v] = vertex.normal.x;
        normals[3 * v + 1] = vertex.normal.y;
        normals[3 * v + 2] = vertex.normal.z;
        textureCoordinates[2 * v] = vertex.uv.x;
        textureCoordinates[2 * v + 1] = vertex.uv.y;
    }
    if (!indices.empty())
        memcpy(elements, indices.data(), indices.size() * sizeof(unsigned int));
    ZelMesh mesh = ZelMesh_makeFromCPUBuffers(static_cast<unsigned int>(vertexCount), positions, normals,
                                              textureCoordinates, nullptr, static_cast<unsigned int>(indices.size()),
                                              elements, ZelMesh_IndividualTriangles);
    // No shader means the object gets the default shader. The transform is the identity because
    // the geometry is already in world space.
    return ZelSceneObject_makeMesh(mesh, nullptr, ZelTransform_makeIdentity());
}

extern "C" ZelSceneObject ZelSceneObject_union(ZelList_ZelSceneObject objects, float quality) {
    // csgjs_union is called once for each operand after the first.
    return combineList(objects, quality, csgjs_union);
}

extern "C" ZelSceneObject ZelSceneObject_intersect(ZelList_ZelSceneObject objects, float quality) {
    // An empty operand makes every following intersection empty.
    return combineList(objects, quality, csgjs_intersection);
}

extern "C" ZelSceneObject ZelSceneObject_subtract(const ZelSceneObject a, const ZelSceneObject b, float quality) {
    const float tolerance = convertQualityToEpsilon(quality);
    fetchCpuArrays(a);
    fetchCpuArrays(b);

    csgjs_model minuend;
    ZelDispatchSemaphore converted = ZelDispatchSemaphore_create(0);
    // The minuend is captured by reference; it stays alive because the semaphore wait below comes
    // before it is read or leaves scope.
    ZelDispatch_async(ZelDispatch_getGlobalQueue(), [&minuend, a, converted] {
        minuend = ZelSceneObject_getCsgjsModel(a);
        ZelDispatchSemaphore_signal(converted);
    });
    // The subtrahend is converted on this thread while the queue converts the minuend.
    csgjs_model subtrahend = ZelSceneObject_getCsgjsModel(b);
    ZelDispatchSemaphore_wait(converted, ZEL_DISPATCH_FOREVER);
    ZelDispatchSemaphore_release(converted);

    // The order matters here: the minuend comes first, and the subtrahend is taken away from it.
    return ZelSceneObject_makeFromCsgjsModel(csgjs_difference(minuend, subtrahend, tolerance));
}
