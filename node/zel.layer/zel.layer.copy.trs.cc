/*
 * Builds a group of copies of one layer, one copy per index up to the longest of the translation,
 * rotation and scale lists. A shorter list is extended past its end along the step between its
 * last two entries. Init fixes an identifier for the group and an empty identifier array. Each
 * event gives every object inside the copies, counted parents first across the whole group, the
 * identifier at its position in that array, adding new identifiers only when more objects appear
 * than before. So a given position keeps its identifier from one event to the next, and fini
 * deletes the array.
 */
#include "node/zel.layer/zel.layer.copy.trs.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelSceneObject.h"
#include "type/ZelTransform.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelReal.h"

#include <cstdlib>
#include <vector>

const char *zel_layer_copy_trs__moduleDetails =
    "{ \"title\" : \"Copy Layer (TRS)\", \"keywords\" : [ \"duplicate\", \"clone\", \"repeat\", \"replicate\", "
    "\"array\", \"instance\", \"instantiate\", \"populate\" ], \"version\" : \"2.1.0\", \"node\" : { "
    "\"exampleCompositions\" : [ ] } }";

namespace {

struct CopyContext {
    uint64_t layerId;
    std::vector<uint64_t> *copyIds; // owned; freed by nodeInstanceFini
};

// The value at 0-based index i, continuing the list linearly past its end: L + (L − P) × (i − m + 1).
ZelPoint2d pointAt(ZelList_ZelPoint2d list, uint64_t m, uint64_t i) {
    // The list getter is 1-based, hence i + 1; this value is used only when i is inside the list.
    ZelPoint2d v = ZelListGetValue_ZelPoint2d(list, i + 1);
    if (i < m)
        return v;
    // For list (0,0),(1,2) with m = 2 and i = 3, k = 2 and the result is (1,2) + (1,2)×2 = (3,6),
    // which follows the sequence (2,4), (3,6).
    ZelPoint2d last = ZelListGetValue_ZelPoint2d(list, m), previous = ZelListGetValue_ZelPoint2d(list, m - 1);
    float k = static_cast<float>(i - m + 1);
    return ZelPoint2d{last.x + (last.x - previous.x) * k, last.y + (last.y - previous.y) * k};
}

// The same extension for reals: rotations 10, 20 with m = 2 give 30 at i = 2.
double realAt(ZelList_ZelReal list, uint64_t m, uint64_t i) {
    double v = ZelListGetValue_ZelReal(list, i + 1);
    if (i < m)
        return v;
    double last = ZelListGetValue_ZelReal(list, m), previous = ZelListGetValue_ZelReal(list, m - 1);
    return last + (last - previous) * static_cast<double>(i - m + 1);
}

} // namespace

extern "C" void *zel_layer_copy_trs__nodeInstanceInit(void) {
    auto *context = static_cast<CopyContext *>(malloc(sizeof(CopyContext)));
    if (!context)
        return nullptr;
    context->layerId = ZelSceneObject_getNextId();
    context->copyIds = new std::vector<uint64_t>;
    ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
    return context;
}

extern "C" void zel_layer_copy_trs__nodeInstanceEvent(void **instance, ZelLayer layer,
                                                      ZelList_ZelPoint2d translations, ZelList_ZelReal rotations,
                                                      ZelList_ZelPoint2d scales, ZelLayer *copies) {
    auto *context = static_cast<CopyContext *>(*instance);
    uint64_t nT = translations ? ZelListGetCount_ZelPoint2d(translations) : 0;
    uint64_t nR = rotations ? ZelListGetCount_ZelReal(rotations) : 0;
    uint64_t nS = scales ? ZelListGetCount_ZelPoint2d(scales) : 0;
    // Any absent or empty list, or a record that failed to allocate, gives a null layer.
    if (!context || nT == 0 || nR == 0 || nS == 0) {
        *copies = nullptr;
        return;
    }
    // n is the largest of the three counts: lengths 3, 2, 2 give three copies.
    uint64_t n = nT > nR ? nT : nR;
    n = n > nS ? n : nS;
    ZelList_ZelLayer list = ZelListCreate_ZelLayer();
    ZelRetain(list);
    // k is not reset per copy, so identifiers are numbered over every object in the group.
    size_t k = 0;
    for (uint64_t i = 0; i < n; ++i) {
        ZelPoint2d t = pointAt(translations, nT, i), s = pointAt(scales, nS, i);
        double r = realAt(rotations, nR, i);
        ZelSceneObject copy = ZelSceneObject_copy(layer);
        // A copy that fails is skipped without advancing k, so later copies take the identifiers
        // it would have used.
        if (!copy)
            continue;
        // Degrees become radians about the z axis: 90 gives about 1.5708.
        ZelTransform transform = ZelTransform_makeEuler(ZelPoint3d{t.x, t.y, 0},
                                                        ZelPoint3d{0, 0, static_cast<float>(r * 0.0174532925)},
                                                        ZelPoint3d{s.x, s.y, 1});
        ZelSceneObject_transform(copy, transform);
        // Parents first: item k always labels the k-th object visited, so identifiers stay with their objects.
        ZelSceneObject_apply(copy, [&](ZelSceneObject object, float *) {
            // The array only grows. When the group shrinks, the unused identifiers are kept and
            // reused when it grows again.
            if (k >= context->copyIds->size())
                context->copyIds->push_back(ZelSceneObject_getNextId());
            ZelSceneObject_setId(object, (*context->copyIds)[k]);
            ++k;
        });
        ZelListAppendValue_ZelLayer(list, copy);
    }
    ZelLayer group = ZelLayer_makeGroup(list, ZelTransform2d_makeIdentity());
    // The group's identifier is the same on every event of this instance.
    ZelLayer_setId(group, context->layerId);
    *copies = group;
    // Balances the retain taken when the list was created.
    ZelRelease(list);
}

extern "C" void zel_layer_copy_trs__nodeInstanceFini(void **instance) {
    auto *context = static_cast<CopyContext *>(*instance);
    if (!context)
        return;
    // Only the array is deleted here; the record was registered with free at init.
    delete context->copyIds;
    context->copyIds = nullptr;
}
