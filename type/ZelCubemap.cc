// Cubemaps: six images in the order front, left, right, back, top, bottom.
#include "type/ZelCubemap.h"

#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"

#include <cstdlib>
#include <cstring>

// The six fields must stay adjacent and in this order: faces() indexes them as an array starting
// at front, and faceKeys, the maker's argument order and the summary's rows all follow the same
// order.
struct _ZelCubemap {
    ZelImage front;
    ZelImage left;
    ZelImage right;
    ZelImage back;
    ZelImage top;
    ZelImage bottom;
};

namespace {
// The faces in field order with their JSON keys.
const char *const faceKeys[6] = {"front", "left", "right", "back", "top", "bottom"};
// Index 0-5 reaches front, left, right, back, top and bottom in turn; every caller here checks the
// cubemap for NULL before calling it.
ZelImage *faces(ZelCubemap cubemap) { return &cubemap->front; }
} // namespace

extern "C" ZelCubemap ZelCubemap_makeFromImages(ZelImage front, ZelImage left, ZelImage right, ZelImage back,
                                                ZelImage top, ZelImage bottom) {
    // calloc zeroes the record, and faces are retained only after it succeeds, so an allocation
    // failure returns NULL with no reference taken.
    auto *cubemap = static_cast<ZelCubemap>(calloc(1, sizeof(_ZelCubemap)));
    if (!cubemap)
        return nullptr;
    ZelImage images[6] = {front, left, right, back, top, bottom};
    for (int i = 0; i < 6; ++i) {
        ZelImage_retain(images[i]);
        faces(cubemap)[i] = images[i];
    }
    // Registers the record with the heap and names ZelCubemap_free as its destructor; no retain is
    // taken for the caller.
    ZelRegister(cubemap, ZelCubemap_free);
    return cubemap;
}

extern "C" ZelImage ZelCubemap_getFront(ZelCubemap cubemap) { return cubemap ? cubemap->front : nullptr; }
extern "C" ZelImage ZelCubemap_getLeft(ZelCubemap cubemap) { return cubemap ? cubemap->left : nullptr; }
extern "C" ZelImage ZelCubemap_getRight(ZelCubemap cubemap) { return cubemap ? cubemap->right : nullptr; }
extern "C" ZelImage ZelCubemap_getBack(ZelCubemap cubemap) { return cubemap ? cubemap->back : nullptr; }
extern "C" ZelImage ZelCubemap_getTop(ZelCubemap cubemap) { return cubemap ? cubemap->top : nullptr; }
extern "C" ZelImage ZelCubemap_getBottom(ZelCubemap cubemap) { return cubemap ? cubemap->bottom : nullptr; }

extern "C" void ZelCubemap_free(void *pointer) {
    auto cubemap = static_cast<ZelCubemap>(pointer);
    if (!cubemap)
        return;
    // Releases the one reference per face that ZelCubemap_makeFromImages took, before the record
    // itself is freed.
    for (int i = 0; i < 6; ++i)
        ZelImage_release(faces(cubemap)[i]);
    free(cubemap);
}

extern "C" ZelCubemap ZelCubemap_makeFromJson(json_object *json) {
    ZelImage images[6] = {};
    for (int i = 0; i < 6; ++i) {
        json_object *member = nullptr;
        // A NULL json skips every lookup, and a missing key leaves that face NULL, so a partial
        // object still gives a cubemap holding the faces it names.
        if (json && json_object_object_get_ex(json, faceKeys[i], &member))
            images[i] = ZelImage_makeFromJson(member);
    }
    return ZelCubemap_makeFromImages(images[0], images[1], images[2], images[3], images[4], images[5]);
}

extern "C" json_object *ZelCubemap_getJson(const ZelCubemap cubemap) {
    if (!cubemap)
        return nullptr;
    json_object *json = json_object_new_object();
    for (int i = 0; i < 6; ++i)
        json_object_object_add(json, faceKeys[i], ZelImage_getJson(faces(cubemap)[i]));
    return json;
}

extern "C" char *ZelCubemap_getSummary(const ZelCubemap cubemap) {
    // Twelve slots hold width then height for each face in field order. They start at zero, so a
    // NULL face or a NULL cubemap prints 0×0; a cubemap with only a 512×256 front gives Front
    // 512×256 and 0×0 in the other five rows.
    unsigned long sizes[12] = {};
    for (int i = 0; cubemap && i < 6; ++i)
        if (ZelImage image = faces(cubemap)[i]) {
            sizes[2 * i] = image->pixelsWide;
            sizes[2 * i + 1] = image->pixelsHigh;
        }
    return ZelValue_format("<table><tr><th>Front</th><td>%lu×%lu</td></tr><tr><th>Left</th><td>%lu×%lu</td></tr>"
                           "<tr><th>Right</th><td>%lu×%lu</td></tr><tr><th>Back</th><td>%lu×%lu</td></tr>"
                           "<tr><th>Top</th><td>%lu×%lu</td></tr><tr><th>Bottom</th><td>%lu×%lu</td></tr>",
                           sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], sizes[6], sizes[7], sizes[8],
                           sizes[9], sizes[10], sizes[11]);
}

extern "C" ZelCubemap ZelCubemap_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelCubemap_makeFromJson);
}

extern "C" char *ZelCubemap_getString(const ZelCubemap cubemap) {
    return ZelValue_takeJsonString(ZelCubemap_getJson(cubemap));
}

extern "C" void ZelCubemap_retain(const ZelCubemap cubemap) {
    if (cubemap)
        ZelRetain(cubemap);
}

extern "C" void ZelCubemap_release(const ZelCubemap cubemap) {
    if (cubemap)
        ZelRelease(cubemap);
}
