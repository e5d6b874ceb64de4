// The scene object record, its makers, getters, setters, copy, JSON and summary, and the operations over whole trees.
#include "type/ZelSceneObject.h"
#include "type/ZelSceneObject_internal.h"

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelSceneObject.h"
#include "type/list/ZelList_ZelText.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

extern "C" {
// Module metadata as JSON text: title, description, keywords, version and the value types this one
// depends on.
const char *ZelSceneObject__moduleDetails =
    "{ \"title\" : \"3D Object\", \"description\" : \"A 3D object: a mesh, a group, a camera, a light or a text.\", "
    "\"keywords\" : [ ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelBlendMode\", \"ZelFont\", \"ZelMesh\", \"ZelShader\", \"ZelText\", \"ZelTransform\", "
    "\"ZelList_ZelSceneObject\" ] }";
}

namespace {

// A name's position is the enum value it stands for. cStringForType indexes by the value and
// typeFromCString returns the position, so this order must follow the numbering of
// ZelSceneObjectSubType.
const char *const typeNames[] = {"empty",        "group",         "mesh",          "camera-perspective",
                                 "camera-stereo", "camera-orthographic", "camera-fisheye", "light-ambient",
                                 "light-point",  "light-spot",    "text"};
// Eleven names, so values 0 through 10 are known to both conversions.
constexpr int typeCount = sizeof(typeNames) / sizeof(typeNames[0]);

// Compares the family rather than the subtype, so every camera kind passes.
bool isCamera(ZelSceneObjectSubType type) { return ZelSceneObject_getFamily(type) == ZelSceneObjectFamily_Camera; }

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// printf into a std::string, measuring the result first so the buffer is sized exactly.
std::string format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list measure;
    // The first vsnprintf consumes its argument list, so the measuring pass uses a copy and the
    // real write uses the original.
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    std::string text;
    // A negative length (an encoding error) or a zero length leaves the string empty.
    if (length > 0) {
        // One more byte for the terminating NUL that vsnprintf writes, trimmed afterwards:
        // format("%d", 42) measures 2, writes into 3 bytes and keeps "42".
        text.resize(static_cast<size_t>(length) + 1);
        vsnprintf(text.data(), text.size(), fmt, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

/// Takes a malloc'd text into a string and frees it.
std::string take(char *text) {
    // A null text gives an empty string, and free of null does nothing.
    std::string s = text ? text : "";
    free(text);
    return s;
}

/// The kind's JSON name with its first letter upper-cased.
std::string capitalisedTypeName(ZelSceneObjectSubType type) {
    // "camera-perspective" becomes "Camera-perspective". Unknown kinds fall back to "empty" and
    // give "Empty".
    std::string name = ZelSceneObject_cStringForType(type);
    if (!name.empty())
        name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Starting matrix of every tree walk in this file.
const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// parent × local: the local transform is applied first.
void compositeMatrix(const float parent[16], const ZelTransform &transform, float out[16]) {
    float local[16];
    ZelTransform_getMatrix(transform, local);
    // Writes into out, a separate array, so parent stays intact for the other siblings of the
    // walk.
    ZelTransform_multiplyMatrices4x4(local, parent, out);
}

ZelSceneObject allocate(ZelSceneObjectSubType type) {
    // calloc zeroes every field, so id, name, mesh, shader and all per-kind fields start at zero
    // or null. The transform and blend mode are then set explicitly.
    ZelSceneObject object = static_cast<ZelSceneObject>(calloc(1, sizeof(struct _ZelSceneObject)));
    if (!object) {
        ZEL_LOG("Error: Out of memory for a scene object.");
        return nullptr;
    }
    object->type = type;
    object->transform = ZelTransform_makeIdentity();
    object->blendMode = ZelBlendMode_Normal;
    // Registers the record with ZelSceneObject_free as the function that frees it.
    ZelRegisterF(object, ZelSceneObject_free, __FILE__, __LINE__, __func__, "so");
    return object;
}

ZelList_ZelSceneObject childList(const ZelSceneObject object) {
    // Only a group's storage holds a list. For other kinds the same bytes hold other fields, so
    // they report no children.
    if (!object || object->type != ZelSceneObjectSubType_Group)
        return nullptr;
    return object->childObjects;
}

/// Lets go of the values the kind's own fields hold and zeroes them. A group's child list is handed to `lists`
/// instead of being released when `lists` is given, so that freeing a deep tree stays flat.
void releasePerKind(ZelSceneObject object, std::vector<ZelList_ZelSceneObject> *lists) {
    // Only groups and text hold handles in the per-kind storage. Cameras, lights and kindless
    // objects hold plain numbers and have nothing to release.
    switch (ZelSceneObject_getFamily(object->type)) {
    case ZelSceneObjectFamily_Group:
        if (object->childObjects) {
            if (lists)
                lists->push_back(object->childObjects);
            else
                ZelList_ZelSceneObject_release(object->childObjects);
        }
        break;
    case ZelSceneObjectFamily_Text:
        ZelText_release(object->text);
        ZelFont_release(object->textFont);
        break;
    default:
        break;
    }
    // Zeroes every byte from childObjects to the end of the record, so every field laid out after
    // it is cleared, whichever kind wrote it.
    memset(&object->childObjects, 0, sizeof(struct _ZelSceneObject) - offsetof(struct _ZelSceneObject, childObjects));
}

/// Child lists waiting to be released by the outermost ZelSceneObject_free running on this thread.
thread_local std::vector<ZelList_ZelSceneObject> *pendingChildLists = nullptr;

} // namespace

// ==== Kinds =========================================================================================================

ZelSceneObjectFamily ZelSceneObject_getFamily(ZelSceneObjectSubType type) {
    // Mesh and Empty both fall to the default and share the None family.
    switch (type) {
    case ZelSceneObjectSubType_Group:
        return ZelSceneObjectFamily_Group;
    case ZelSceneObjectSubType_PerspectiveCamera:
    case ZelSceneObjectSubType_StereoCamera:
    case ZelSceneObjectSubType_OrthographicCamera:
    case ZelSceneObjectSubType_FisheyeCamera:
        return ZelSceneObjectFamily_Camera;
    case ZelSceneObjectSubType_AmbientLight:
    case ZelSceneObjectSubType_PointLight:
    case ZelSceneObjectSubType_SpotLight:
        return ZelSceneObjectFamily_Light;
    case ZelSceneObjectSubType_Text:
        return ZelSceneObjectFamily_Text;
    default:
        return ZelSceneObjectFamily_None;
    }
}

const char *ZelSceneObject_cStringForType(ZelSceneObjectSubType type) {
    int value = static_cast<int>(type);
    // Negative or too-large values read as "empty".
    return value >= 0 && value < typeCount ? typeNames[value] : typeNames[0];
}

ZelSceneObjectSubType ZelSceneObject_typeFromCString(const char *name) {
    // An exact, case-sensitive match: "light-spot" is position 9. Null or unknown names give
    // Empty.
    if (name)
        for (int i = 0; i < typeCount; ++i)
            if (strcmp(name, typeNames[i]) == 0)
                return static_cast<ZelSceneObjectSubType>(i);
    return ZelSceneObjectSubType_Empty;
}

extern "C" {

// ==== Reference counting ============================================================================================

void ZelSceneObject_retain(ZelSceneObject object) { ZelRetain(object); }

void ZelSceneObject_release(ZelSceneObject object) { ZelRelease(object); }

void ZelSceneObject_free(void *address) {
    ZelSceneObject object = static_cast<ZelSceneObject>(address);
    if (!object)
        return;
    // These three fields sit outside the per-kind storage and are released for every kind.
    ZelText_release(object->name);
    ZelMesh_release(object->mesh);
    ZelShader_release(object->shader);

    // Releasing a child list frees its children, which release their own lists, and so on: one nested call per
    // level. Only the outermost free on this thread releases lists; the nested ones queue theirs, so that any depth
    // of tree is freed in a loop.
    if (pendingChildLists) {
        // A nested free: the child list joins the outermost call's queue instead of being released
        // now, and this record is freed at once.
        releasePerKind(object, pendingChildLists);
        free(object);
        return;
    }
    // A local queue; the thread-local pointer is aimed at it below.
    std::vector<ZelList_ZelSceneObject> lists;
    releasePerKind(object, &lists);
    free(object);
    // A record with no child list has nothing to drain, so the thread-local pointer is never set.
    if (lists.empty())
        return;
    // Set only after this record's own fields are handled, so only the frees triggered inside the
    // loop queue their lists.
    pendingChildLists = &lists;
    // Take group A whose child B is a group with child C. A's list enters the queue and A is
    // freed. Releasing that list frees B, which queues B's list; the next pass releases it and
    // frees C. Each pass goes at most one free deep.
    while (!lists.empty()) {
        ZelList_ZelSceneObject list = lists.back();
        // Popped before the release, since the release may push more lists onto the same vector.
        lists.pop_back();
        ZelList_ZelSceneObject_release(list);
    }
    // Reset, so the next free on this thread is outermost again.
    pendingChildLists = nullptr;
}

// ==== Makers ========================================================================================================

ZelSceneObject ZelSceneObject_makeEmpty(void) { return allocate(ZelSceneObjectSubType_Empty); }

ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform) {
    // The list is retained; a null list makes a group without children.
    ZelSceneObject object = allocate(ZelSceneObjectSubType_Group);
    if (!object)
        return nullptr;
    ZelList_ZelSceneObject_retain(childObjects);
    object->childObjects = childObjects;
    object->transform = transform;
    return object;
}

ZelSceneObject ZelSceneObject_makeMesh(ZelMesh mesh, ZelShader shader, ZelTransform transform) {
    ZelSceneObject object = allocate(ZelSceneObjectSubType_Mesh);
    if (!object)
        return nullptr;
    // A mesh given without a shader gets the default one. A shader without a mesh is kept as
    // given, and both may be null.
    if (mesh && !shader)
        shader = ZelShader_makeDefaultShader();
    ZelMesh_retain(mesh);
    object->mesh = mesh;
    ZelShader_retain(shader);
    object->shader = shader;
    object->transform = transform;
    return object;
}

static ZelSceneObject makeQuadWithMesh(ZelMesh mesh, ZelShader shader, ZelPoint3d center, ZelPoint3d rotation,
                                       ZelReal width, ZelReal height) {
    // Rotations come in degrees and are stored in radians. Width and height become the x and y
    // scale, with a z scale of 1.
    const float degreesToRadians = static_cast<float>(M_PI / 180.);
    ZelTransform transform = ZelTransform_makeEuler(
        center,
        ZelPoint3d_make(rotation.x * degreesToRadians, rotation.y * degreesToRadians, rotation.z * degreesToRadians),
        ZelPoint3d_make(width, height, 1));
    return ZelSceneObject_makeMesh(mesh, shader, transform);
}

ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, ZelReal width,
                                       ZelReal height) {
    return makeQuadWithMesh(ZelMesh_makeQuadWithoutNormals(), shader, center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation,
                                                  ZelReal width, ZelReal height) {
    return makeQuadWithMesh(ZelMesh_makeQuad(), shader, center, rotation, width, height);
}

/// Width and height of an image quad whose one side is `size`.
static void imageQuadSize(ZelImage image, bool isHeight, ZelReal size, ZelReal *width, ZelReal *height) {
    // The other side follows the image's aspect. A 400×200-pixel image given width 2 gets height
    // 1; asked for height 2 it gets width 4. A zero pixel dimension makes the derived side 0.
    double wide = static_cast<double>(image->pixelsWide), high = static_cast<double>(image->pixelsHigh);
    if (isHeight) {
        *height = size;
        *width = high > 0 ? size * wide / high : 0;
    } else {
        *width = size;
        *height = wide > 0 ? size * high / wide : 0;
    }
}

ZelSceneObject ZelSceneObject_makeImage(ZelImage image, bool isHeight, ZelPoint3d center, ZelPoint3d rotation,
                                        ZelReal size, ZelReal alpha) {
    // Without an image, no shader or quad is made.
    if (!image)
        return nullptr;
    ZelReal width, height;
    imageQuadSize(image, isHeight, size, &width, &height);
    return ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, alpha), center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, bool isHeight, ZelPoint3d center, ZelPoint3d rotation,
                                           ZelReal size, ZelReal alpha, ZelColor highlightColor, ZelReal shininess) {
    if (!image)
        return nullptr;
    ZelReal width, height;
    imageQuadSize(image, isHeight, size, &width, &height);
    return ZelSceneObject_makeQuadWithNormals(ZelShader_makeLitImageShader(image, alpha, highlightColor, shininess),
                                              center, rotation, width, height);
}

/// The six faces in the order front, left, right back, top, bottom, each with its mesh and shader.
static ZelSceneObject makeCubeFaces(ZelTransform transform, ZelMesh meshes[6], ZelShader shaders[6]) {
    // Each face is a mesh object moved half a unit from the centre along its axis and turned by
    // its Euler angles. All six are children of one group that holds the given transform.
    const float half = static_cast<float>(M_PI / 2), pi = static_cast<float>(M_PI);
    const ZelPoint3d translations[6] = {{0, 0, 0.5f}, {-0.5f, 0, 0}, {0.5f, 0, 0},
                                        {0, 0, -0.5f}, {0, 0.5f, 0},  {0, -0.5f, 0}};
    const ZelPoint3d rotations[6] = {{0, 0, 0}, {0, -half, 0}, {0, half, 0}, {0, pi, 0}, {-half, 0, 0}, {half, 0, 0}};
    ZelList_ZelSceneObject faces = ZelListCreate_ZelSceneObject();
    // makeMesh gives any face with a mesh but no shader the default shader.
    for (int i = 0; i < 6; ++i)
        ZelListAppendValue_ZelSceneObject(
            faces, ZelSceneObject_makeMesh(meshes[i], shaders[i],
                                           ZelTransform_makeEuler(translations[i], rotations[i],
                                                                  ZelPoint3d_make(1, 1, 1))));
    return ZelSceneObject_makeGroup(faces, transform);
}

ZelSceneObject ZelSceneObject_makeCube(ZelTransform transform, ZelShader frontShader, ZelShader leftShader,
                                       ZelShader rightShader, ZelShader backShader, ZelShader topShader,
                                       ZelShader bottomShader) {
    // One quad mesh shared by all six faces, each face object holding its own reference.
    ZelMesh quad = ZelMesh_makeQuad();
    ZelMesh meshes[6] = {quad, quad, quad, quad, quad, quad};
    ZelShader shaders[6] = {frontShader, leftShader, rightShader, backShader, topShader, bottomShader};
    return makeCubeFaces(transform, meshes, shaders);
}

ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform) {
    // A single cube mesh rather than six face objects.
    return ZelSceneObject_makeMesh(ZelMesh_makeCube(), shader, transform);
}

ZelSceneObject ZelSceneObject_makeCube_ZelShader(ZelShader shader, ZelTransform transform) {
    return ZelSceneObject_makeCube1(shader, transform);
}

ZelSceneObject ZelSceneObject_makeCube_ZelImage(ZelImage image, ZelTransform transform) {
    return ZelSceneObject_makeCube1(ZelShader_make_ZelImage(image), transform);
}

ZelSceneObject ZelSceneObject_makeCube_ZelColor(ZelColor color, ZelTransform transform) {
    return ZelSceneObject_makeCube1(ZelShader_make_ZelColor(color), transform);
}

static unsigned int clampSubdivisions(ZelInteger count) {
    // Keeps subdivisions within 2 to 512: 1000 gives 512, 0 or negatives give 2, and 10 stays 10.
    return count > 512 ? 512u : count < 2 ? 2u : static_cast<unsigned int>(count);
}

ZelSceneObject ZelSceneObject_makeCubeMulti(ZelTransform transform, ZelInteger columns, ZelInteger rows,
                                            ZelInteger slices, ZelShader frontShader, ZelShader leftShader,
                                            ZelShader rightShader, ZelShader backShader, ZelShader topShader,
                                            ZelShader bottomShader) {
    unsigned int x = clampSubdivisions(columns), y = clampSubdivisions(rows), z = clampSubdivisions(slices);
    // Opposite faces share one plane; each plane is held by the two face objects (and dropped here if unused).
    ZelMesh xy = ZelMesh_makePlane(x, y), zy = ZelMesh_makePlane(z, y), xz = ZelMesh_makePlane(x, z);
    ZelMesh_retain(xy);
    ZelMesh_retain(zy);
    ZelMesh_retain(xz);
    // Front and back use the x-by-y plane, left and right use z-by-y, and top and bottom use
    // x-by-z.
    ZelMesh meshes[6] = {xy, zy, zy, xy, xz, xz};
    ZelShader shaders[6] = {frontShader, leftShader, rightShader, backShader, topShader, bottomShader};
    ZelSceneObject cube = makeCubeFaces(transform, meshes, shaders);
    ZelMesh_release(xy);
    ZelMesh_release(zy);
    ZelMesh_release(xz);
    return cube;
}

ZelSceneObject ZelSceneObject_makeCube_ZelCubemap(ZelCubemap cubemap, ZelTransform transform) {
    // Two subdivisions along each axis; each face gets an image shader made from the matching
    // cubemap side.
    return ZelSceneObject_makeCubeMulti(transform, 2, 2, 2, ZelShader_make_ZelImage(ZelCubemap_getFront(cubemap)),
                                        ZelShader_make_ZelImage(ZelCubemap_getLeft(cubemap)),
                                        ZelShader_make_ZelImage(ZelCubemap_getRight(cubemap)),
                                        ZelShader_make_ZelImage(ZelCubemap_getBack(cubemap)),
                                        ZelShader_make_ZelImage(ZelCubemap_getTop(cubemap)),
                                        ZelShader_make_ZelImage(ZelCubemap_getBottom(cubemap)));
}

ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font, bool scaleWithScene, float wrapWidth) {
    // The mesh stays null here; makeFromJson may set one afterwards.
    ZelSceneObject object = allocate(ZelSceneObjectSubType_Text);
    if (!object)
        return nullptr;
    ZelText_retain(text);
    object->text = text;
    ZelFont_retain(font);
    object->textFont = font;
    object->textScaleWithScene = scaleWithScene;
    // Stored as given; makeFromJson passes infinity when no wrap width is recorded.
    object->textWrapWidth = wrapWidth;
    return object;
}

static ZelSceneObject makeCamera(ZelSceneObjectSubType type, ZelText name, ZelTransform transform) {
    ZelSceneObject object = allocate(type);
    if (!object)
        return nullptr;
    // The given name is retained, not copied.
    ZelText_retain(name);
    object->name = name;
    object->transform = transform;
    return object;
}

ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                                    float distanceMin, float distanceMax) {
    ZelSceneObject camera = makeCamera(ZelSceneObjectSubType_PerspectiveCamera, name, transform);
    if (camera) {
        camera->cameraFieldOfView = fieldOfView;
        camera->cameraDistanceMin = distanceMin;
        camera->cameraDistanceMax = distanceMax;
    }
    return camera;
}

ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                               float distanceMin, float distanceMax, float confocalDistance,
                                               float intraocularDistance) {
    ZelSceneObject camera = makeCamera(ZelSceneObjectSubType_StereoCamera, name, transform);
    if (camera) {
        camera->cameraFieldOfView = fieldOfView;
        camera->cameraDistanceMin = distanceMin;
        camera->cameraDistanceMax = distanceMax;
        camera->cameraConfocalDistance = confocalDistance;
        camera->cameraIntraocularDistance = intraocularDistance;
    }
    return camera;
}

ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width,
                                                     float distanceMin, float distanceMax) {
    ZelSceneObject camera = makeCamera(ZelSceneObjectSubType_OrthographicCamera, name, transform);
    if (camera) {
        camera->cameraWidth = width;
        camera->cameraDistanceMin = distanceMin;
        camera->cameraDistanceMax = distanceMax;
    }
    return camera;
}

ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                                float vignetteWidth, float vignetteSharpness) {
    ZelSceneObject camera = makeCamera(ZelSceneObjectSubType_FisheyeCamera, name, transform);
    if (camera) {
        camera->cameraFieldOfView = fieldOfView;
        camera->cameraVignetteWidth = vignetteWidth;
        camera->cameraVignetteSharpness = vignetteSharpness;
        // Fisheye cameras take no distance range as arguments; these fixed values fill the fields.
        camera->cameraDistanceMin = 0;
        camera->cameraDistanceMax = 1000;
    }
    return camera;
}

ZelSceneObject ZelSceneObject_makeDefaultCamera(void) {
    // A camera one unit along z, unrotated, with a 90-degree field of view and depths 0.1 to 10.
    return ZelSceneObject_makePerspectiveCamera(
        ZelText_make("default camera"),
        ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 1), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1)), 90,
        0.1f, 10);
}

static ZelSceneObject makeLight(ZelSceneObjectSubType type, const char *name, ZelColor color, float brightness) {
    ZelSceneObject light = allocate(type);
    if (!light)
        return nullptr;
    // Lights get a fixed name made here and held by the light.
    light->name = ZelText_make(name);
    ZelText_retain(light->name);
    light->lightColor = color;
    light->lightBrightness = brightness;
    return light;
}

static float clampSharpness(float sharpness) {
    // Sharpness is limited to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    return static_cast<float>(ZelReal_clamp(sharpness, 0, 1));
}

ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness) {
    return makeLight(ZelSceneObjectSubType_AmbientLight, "Ambient Light", color, brightness);
}

ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range,
                                             float sharpness) {
    ZelSceneObject light = makeLight(ZelSceneObjectSubType_PointLight, "Point Light", color, brightness);
    if (light) {
        // Only the position is taken, with zero rotation and unit scale.
        light->transform = ZelTransform_makeEuler(position, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1));
        light->lightRange = range;
        light->lightSharpness = clampSharpness(sharpness);
    }
    return light;
}

ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, float brightness, float cone, float range,
                                            float sharpness, ZelTransform transform) {
    ZelSceneObject light = makeLight(ZelSceneObjectSubType_SpotLight, "Spot Light", color, brightness);
    if (light) {
        light->transform = transform;
        light->lightCone = cone;
        light->lightRange = range;
        light->lightSharpness = clampSharpness(sharpness);
    }
    return light;
}

// ==== Getters =======================================================================================================

ZelSceneObjectSubType ZelSceneObject_getType(const ZelSceneObject object) {
    // Each getter returns a neutral value for a null object.
    return object ? object->type : ZelSceneObjectSubType_Empty;
}
uint64_t ZelSceneObject_getId(const ZelSceneObject object) { return object ? object->id : 0; }
ZelText ZelSceneObject_getName(const ZelSceneObject object) { return object ? object->name : nullptr; }
ZelTransform ZelSceneObject_getTransform(const ZelSceneObject object) {
    return object ? object->transform : ZelTransform_makeIdentity();
}
ZelPoint3d ZelSceneObject_getTranslation(const ZelSceneObject object) {
    return object ? object->transform.translation : ZelPoint3d_make(0, 0, 0);
}
ZelMesh ZelSceneObject_getMesh(const ZelSceneObject object) { return object ? object->mesh : nullptr; }
ZelShader ZelSceneObject_getShader(const ZelSceneObject object) { return object ? object->shader : nullptr; }
bool ZelSceneObject_isRealSize(const ZelSceneObject object) { return object && object->isRealSize; }
bool ZelSceneObject_shouldPreservePhysicalSize(const ZelSceneObject object) {
    return object && object->preservePhysicalSize;
}
ZelBlendMode ZelSceneObject_getBlendMode(const ZelSceneObject object) {
    return object ? object->blendMode : ZelBlendMode_Normal;
}
// Non-groups report no list, whatever their storage holds.
ZelList_ZelSceneObject ZelSceneObject_getChildObjects(const ZelSceneObject object) { return childList(object); }
// The number getters read their field whatever the kind; the handle getters only on a text object, where the
// storage holds a handle and not another kind's floats.
ZelText ZelSceneObject_getText(const ZelSceneObject object) {
    return object && object->type == ZelSceneObjectSubType_Text ? object->text : nullptr;
}
ZelFont ZelSceneObject_getTextFont(const ZelSceneObject object) {
    // Non-text objects get a default font rather than null.
    return object && object->type == ZelSceneObjectSubType_Text ? object->textFont : ZelFont_makeDefault();
}
bool ZelSceneObject_shouldTextScaleWithScene(const ZelSceneObject object) {
    return object && object->textScaleWithScene;
}
float ZelSceneObject_getTextWrapWidth(const ZelSceneObject object) { return object ? object->textWrapWidth : 0; }
float ZelSceneObject_getCameraFieldOfView(const ZelSceneObject object) {
    return object ? object->cameraFieldOfView : 0;
}
float ZelSceneObject_getCameraWidth(const ZelSceneObject object) { return object ? object->cameraWidth : 0; }
float ZelSceneObject_getCameraDistanceMin(const ZelSceneObject object) {
    return object ? object->cameraDistanceMin : 0;
}
float ZelSceneObject_getCameraDistanceMax(const ZelSceneObject object) {
    return object ? object->cameraDistanceMax : 0;
}
float ZelSceneObject_getCameraConfocalDistance(const ZelSceneObject object) {
    return object ? object->cameraConfocalDistance : 0;
}
float ZelSceneObject_getCameraIntraocularDistance(const ZelSceneObject object) {
    return object ? object->cameraIntraocularDistance : 0;
}
float ZelSceneObject_getCameraVignetteWidth(const ZelSceneObject object) {
    return object ? object->cameraVignetteWidth : 0;
}
float ZelSceneObject_getCameraVignetteSharpness(const ZelSceneObject object) {
    return object ? object->cameraVignetteSharpness : 0;
}
ZelColor ZelSceneObject_getLightColor(const ZelSceneObject object) {
    return object ? object->lightColor : ZelColor{0, 0, 0, 0};
}
float ZelSceneObject_getLightBrightness(const ZelSceneObject object) {
    return object ? object->lightBrightness : 0;
}
float ZelSceneObject_getLightRange(const ZelSceneObject object) { return object ? object->lightRange : 0; }
float ZelSceneObject_getLightCone(const ZelSceneObject object) { return object ? object->lightCone : 0; }
float ZelSceneObject_getLightSharpness(const ZelSceneObject object) { return object ? object->lightSharpness : 0; }
// Null and Empty-typed objects alike count as unpopulated.
bool ZelSceneObject_isPopulated(const ZelSceneObject object) {
    return object && object->type != ZelSceneObjectSubType_Empty;
}

// ==== Setters =======================================================================================================

void ZelSceneObject_setType(ZelSceneObject object, ZelSceneObjectSubType type) {
    if (!object)
        return;
    // The per-kind fields overlay one another: a group's list pointer read as camera floats, or camera floats
    // released as a text, would corrupt the heap. Moving to another family starts from zeroed fields.
    if (ZelSceneObject_getFamily(object->type) != ZelSceneObject_getFamily(type))
        releasePerKind(object, nullptr);
    // Set after the release, so releasePerKind chose what to release by the old kind.
    object->type = type;
}

void ZelSceneObject_setId(ZelSceneObject object, uint64_t id) {
    if (object)
        object->id = id;
}

void ZelSceneObject_setName(ZelSceneObject object, ZelText name) {
    if (!object)
        return;
    // Retained before the old name is released, so setting the same name again cannot free it
    // midway.
    ZelText_retain(name);
    ZelText_release(object->name);
    object->name = name;
}

void ZelSceneObject_setMesh(ZelSceneObject object, ZelMesh mesh) {
    if (!object)
        return;
    ZelMesh_retain(mesh);
    ZelMesh_release(object->mesh);
    object->mesh = mesh;
}

void ZelSceneObject_setShader(ZelSceneObject object, ZelShader shader) {
    if (!object)
        return;
    ZelShader_retain(shader);
    ZelShader_release(object->shader);
    object->shader = shader;
}

void ZelSceneObject_setText(ZelSceneObject object, ZelText text) {
    // Only a text object's storage holds a text handle; other kinds ignore the call.
    if (!object || object->type != ZelSceneObjectSubType_Text)
        return;
    ZelText_retain(text);
    ZelText_release(object->text);
    object->text = text;
}

void ZelSceneObject_setTextFont(ZelSceneObject object, ZelFont font) {
    if (!object || object->type != ZelSceneObjectSubType_Text)
        return;
    ZelFont_retain(font);
    ZelFont_release(object->textFont);
    object->textFont = font;
}

void ZelSceneObject_setChildObjects(ZelSceneObject object, ZelList_ZelSceneObject childObjects) {
    // Only a group's storage holds a child list; other kinds ignore the call.
    if (!object || object->type != ZelSceneObjectSubType_Group)
        return;
    ZelList_ZelSceneObject_retain(childObjects);
    ZelList_ZelSceneObject_release(object->childObjects);
    object->childObjects = childObjects;
}

void ZelSceneObject_setTransform(ZelSceneObject object, ZelTransform transform) {
    if (object)
        object->transform = transform;
}

void ZelSceneObject_setTranslation(ZelSceneObject object, ZelPoint3d translation) {
    // Writes the translation field alone, keeping rotation and scale.
    if (object)
        object->transform.translation = translation;
}

void ZelSceneObject_setScale(ZelSceneObject object, ZelPoint3d scale) {
    if (object)
        object->transform.scale = scale;
}

void ZelSceneObject_setRealSize(ZelSceneObject object, bool isRealSize) {
    if (object)
        object->isRealSize = isRealSize;
}

void ZelSceneObject_setPreservePhysicalSize(ZelSceneObject object, bool shouldPreservePhysicalSize) {
    if (object)
        object->preservePhysicalSize = shouldPreservePhysicalSize;
}

// The camera fields share storage with a group's list and a text's handles; only cameras may write them.
void ZelSceneObject_setCameraFieldOfView(ZelSceneObject object, float fieldOfView) {
    if (object && isCamera(object->type))
        object->cameraFieldOfView = fieldOfView;
}

void ZelSceneObject_setCameraDistanceMin(ZelSceneObject object, float distanceMin) {
    if (object && isCamera(object->type))
        object->cameraDistanceMin = distanceMin;
}

void ZelSceneObject_setCameraDistanceMax(ZelSceneObject object, float distanceMax) {
    if (object && isCamera(object->type))
        object->cameraDistanceMax = distanceMax;
}

void ZelSceneObject_transform(ZelSceneObject object, ZelTransform transform) {
    // Combines the current transform with the given one through ZelTransform_composite, in the
    // argument order shown.
    if (object)
        object->transform = ZelTransform_composite(object->transform, transform);
}

void ZelSceneObject_translate(ZelSceneObject object, ZelPoint3d translation) {
    if (!object)
        return;
    ZelPoint3d &t = object->transform.translation;
    // Adds component-wise: (1,2,3) moved by (1,0,-1) gives (2,2,2).
    t = ZelPoint3d_make(t.x + translation.x, t.y + translation.y, t.z + translation.z);
}

void ZelSceneObject_scale(ZelSceneObject object, ZelPoint3d scale) {
    if (!object)
        return;
    ZelPoint3d &s = object->transform.scale;
    // Multiplies component-wise: scale (2,2,2) times (0.5,1,1) gives (1,2,2).
    s = ZelPoint3d_make(s.x * scale.x, s.y * scale.y, s.z * scale.z);
}

// ==== Identity, copy, counts ========================================================================================

uint64_t ZelSceneObject_getNextId(void) {
    // Shared by every thread; relaxed ordering is enough because only uniqueness of the numbers is
    // needed.
    static std::atomic<uint64_t> lastId{0};
    // Returns the incremented value, so the first id is 1, and 0 (the getter's value for a null
    // object) is not handed out before the counter wraps.
    return lastId.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // extern "C"

/// A copy of everything but a group's children; a group that had a list gets a new, empty one.
static ZelSceneObject copyOne(const ZelSceneObject object) {
    ZelSceneObject copy = allocate(object->type);
    if (!copy)
        return nullptr;
    // The copy keeps the original's id, so a copied tree repeats the ids of the tree it came from.
    copy->id = object->id;
    // Name, mesh and shader are shared with the original through the retaining setters, not
    // duplicated.
    ZelSceneObject_setName(copy, object->name);
    copy->transform = object->transform;
    ZelSceneObject_setMesh(copy, object->mesh);
    ZelSceneObject_setShader(copy, object->shader);
    copy->isRealSize = object->isRealSize;
    copy->preservePhysicalSize = object->preservePhysicalSize;
    copy->blendMode = object->blendMode;
    switch (ZelSceneObject_getFamily(object->type)) {
    case ZelSceneObjectFamily_Group:
        if (object->childObjects) {
            // An empty list that ZelSceneObject_copy fills. A group that had no list leaves its
            // copy without one too.
            copy->childObjects = ZelListCreate_ZelSceneObject();
            ZelList_ZelSceneObject_retain(copy->childObjects);
        }
        break;
    case ZelSceneObjectFamily_Camera:
        copy->cameraFieldOfView = object->cameraFieldOfView;
        copy->cameraWidth = object->cameraWidth;
        copy->cameraDistanceMin = object->cameraDistanceMin;
        copy->cameraDistanceMax = object->cameraDistanceMax;
        copy->cameraConfocalDistance = object->cameraConfocalDistance;
        copy->cameraIntraocularDistance = object->cameraIntraocularDistance;
        copy->cameraVignetteWidth = object->cameraVignetteWidth;
        copy->cameraVignetteSharpness = object->cameraVignetteSharpness;
        break;
    case ZelSceneObjectFamily_Light:
        copy->lightColor = object->lightColor;
        copy->lightBrightness = object->lightBrightness;
        copy->lightRange = object->lightRange;
        copy->lightCone = object->lightCone;
        copy->lightSharpness = object->lightSharpness;
        break;
    case ZelSceneObjectFamily_Text:
        // The text and font handles are shared and retained.
        ZelText_retain(object->text);
        copy->text = object->text;
        ZelFont_retain(object->textFont);
        copy->textFont = object->textFont;
        copy->textScaleWithScene = object->textScaleWithScene;
        copy->textWrapWidth = object->textWrapWidth;
        break;
    default:
        break;
    }
    return copy;
}

extern "C" ZelSceneObject ZelSceneObject_copy(const ZelSceneObject object) {
    if (!object)
        return nullptr;
    ZelSceneObject root = copyOne(object);
    if (!root)
        return nullptr;
    // Groups still to fill: (original, copy). A work list instead of recursion, for trees of any depth.
    std::vector<std::pair<ZelSceneObject, ZelSceneObject>> groups;
    // Only a group with a list needs filling.
    if (childList(root))
        groups.emplace_back(object, root);
    while (!groups.empty()) {
        // Pairs are popped last-in, but each list is still copied in its own order, so the copied
        // children keep the original order whichever group is filled first.
        auto [original, copy] = groups.back();
        groups.pop_back();
        ZelList_ZelSceneObject children = original->childObjects;
        uint64_t count = ZelListGetCount_ZelSceneObject(children);
        // Reads the original's storage directly, entries 0 to count − 1.
        ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
        for (uint64_t i = 0; i < count; ++i) {
            // A null child stays a null entry at the same position.
            ZelSceneObject childCopy = data[i] ? copyOne(data[i]) : nullptr;
            ZelListAppendValue_ZelSceneObject(copy->childObjects, childCopy);
            // A copied group is queued only when copyOne gave it a list to fill.
            if (childCopy && childCopy->type == ZelSceneObjectSubType_Group && childCopy->childObjects)
                groups.emplace_back(data[i], childCopy);
        }
    }
    return root;
}

extern "C" unsigned long ZelSceneObject_getVertexCount(const ZelSceneObject object) {
    if (!object || !object->mesh)
        return 0;
    unsigned int vertexCount = 0;
    // Asks only for the vertex count, passing null for every other output.
    ZelMesh_getGPUBuffers(object->mesh, &vertexCount, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return vertexCount;
}

extern "C" unsigned long ZelSceneObject_getElementCount(const ZelSceneObject object) {
    if (!object || !object->mesh)
        return 0;
    unsigned int elementCount = 0;
    ZelMesh_getGPUBuffers(object->mesh, nullptr, nullptr, nullptr, nullptr, nullptr, &elementCount, nullptr);
    return elementCount;
}

// Adds into the outputs rather than setting them, so callers must start them at zero. The totals
// include the object's own mesh.
extern "C" void ZelSceneObject_getStatistics(const ZelSceneObject object, unsigned long *descendantCount,
                                             unsigned long *totalVertexCount, unsigned long *totalElementCount) {
    if (!object)
        return;
    unsigned long descendants = 0, vertices = 0, elements = 0;
    // An explicit stack in place of recursion, so any depth of tree is walked in a loop.
    std::vector<ZelSceneObject> pending{object};
    while (!pending.empty()) {
        ZelSceneObject current = pending.back();
        pending.pop_back();
        // Null entries were counted as descendants when their parent's list was read, and are
        // skipped here.
        if (!current)
            continue;
        ZelList_ZelSceneObject children = childList(current);
        uint64_t count = ZelListGetCount_ZelSceneObject(children);
        descendants += count;
        vertices += ZelSceneObject_getVertexCount(current);
        elements += ZelSceneObject_getElementCount(current);
        ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
        for (uint64_t i = 0; i < count; ++i)
            pending.push_back(data[i]);
    }
    if (descendantCount)
        *descendantCount += descendants;
    if (totalVertexCount)
        *totalVertexCount += vertices;
    if (totalElementCount)
        *totalElementCount += elements;
}

// ==== JSON ==========================================================================================================

extern "C" json_object *ZelSceneObject_getJson(const ZelSceneObject object) {
    // Writes only the fields the object's kind uses; name and transform come last for every kind.
    if (!object)
        return nullptr;
    json_object *js = json_object_new_object();
    json_object_object_add(js, "id", json_object_new_int64(static_cast<int64_t>(object->id)));
    json_object_object_add(js, "type", json_object_new_string(ZelSceneObject_cStringForType(object->type)));
    auto addDouble = [js](const char *key, float value) {
        json_object_object_add(js, key, json_object_new_double(value));
    };
    ZelSceneObjectSubType type = object->type;
    switch (type) {
    case ZelSceneObjectSubType_Group:
        if (object->childObjects)
            json_object_object_add(js, "childObjects", ZelList_ZelSceneObject_getJson(object->childObjects));
        break;
    case ZelSceneObjectSubType_Mesh:
        if (object->mesh)
            json_object_object_add(js, "mesh", ZelMesh_getJson(object->mesh));
        if (object->shader)
            json_object_object_add(js, "shader", ZelShader_getJson(object->shader));
        json_object_object_add(js, "isRealSize", json_object_new_boolean(object->isRealSize));
        json_object_object_add(js, "preservePhysicalSize", json_object_new_boolean(object->preservePhysicalSize));
        // A Normal blend mode is left out; makeFromJson reads a missing one back as Normal.
        if (object->blendMode != ZelBlendMode_Normal)
            json_object_object_add(js, "blendMode", ZelBlendMode_getJson(object->blendMode));
        break;
    case ZelSceneObjectSubType_PerspectiveCamera:
    case ZelSceneObjectSubType_StereoCamera:
    case ZelSceneObjectSubType_OrthographicCamera:
    case ZelSceneObjectSubType_FisheyeCamera:
        // Fisheye distances are fixed by the maker, so they are not written.
        if (type != ZelSceneObjectSubType_FisheyeCamera) {
            addDouble("cameraDistanceMin", object->cameraDistanceMin);
            addDouble("cameraDistanceMax", object->cameraDistanceMax);
        }
        if (type != ZelSceneObjectSubType_OrthographicCamera)
            addDouble("cameraFieldOfView", object->cameraFieldOfView);
        if (type == ZelSceneObjectSubType_StereoCamera) {
            addDouble("cameraConfocalDistance", object->cameraConfocalDistance);
            addDouble("cameraIntraocularDistance", object->cameraIntraocularDistance);
        }
        if (type == ZelSceneObjectSubType_OrthographicCamera)
            addDouble("cameraWidth", object->cameraWidth);
        if (type == ZelSceneObjectSubType_FisheyeCamera) {
            addDouble("cameraVignetteWidth", object->cameraVignetteWidth);
            addDouble("cameraVignetteSharpness", object->cameraVignetteSharpness);
        }
        break;
    case ZelSceneObjectSubType_AmbientLight:
    case ZelSceneObjectSubType_PointLight:
    case ZelSceneObjectSubType_SpotLight:
        json_object_object_add(js, "lightColor", ZelColor_getJson(object->lightColor));
        addDouble("lightBrightness", object->lightBrightness);
        if (type != ZelSceneObjectSubType_AmbientLight) {
            addDouble("lightRange", object->lightRange);
            addDouble("lightSharpness", object->lightSharpness);
        }
        if (type == ZelSceneObjectSubType_SpotLight)
            addDouble("lightCone", object->lightCone);
        break;
    case ZelSceneObjectSubType_Text:
        if (object->text)
            json_object_object_add(js, "text", ZelText_getJson(object->text));
        // The font is written even when the object holds none.
        json_object_object_add(js, "textFont", ZelFont_getJson(object->textFont));
        if (object->mesh)
            json_object_object_add(js, "mesh", ZelMesh_getJson(object->mesh));
        json_object_object_add(js, "textScaleWithScene", json_object_new_boolean(object->textScaleWithScene));
        json_object_object_add(js, "textWrapWidth", ZelReal_getJson(object->textWrapWidth));
        break;
    default:
        break;
    }
    if (object->name)
        json_object_object_add(js, "name", ZelText_getJson(object->name));
    // Ambient lights have no position to write.
    if (type != ZelSceneObjectSubType_AmbientLight)
        json_object_object_add(js, "transform", ZelTransform_getJson(object->transform));
    return js;
}

extern "C" ZelSceneObject ZelSceneObject_makeFromJson(json_object *js) {
    // Anything that is not a JSON object gives null.
    if (!js || !json_object_is_type(js, json_type_object))
        return nullptr;
    auto get = [js](const char *key) -> json_object * {
        json_object *value = nullptr;
        return json_object_object_get_ex(js, key, &value) ? value : nullptr;
    };
    // A missing number keeps the value that a freshly made object of the kind would have had, where there is one.
    auto number = [&get](const char *key, double missing) -> float {
        json_object *value = get(key);
        return static_cast<float>(value ? json_object_get_double(value) : missing);
    };

    json_object *typeJson = get("type");
    ZelSceneObjectSubType type = ZelSceneObject_typeFromCString(
        typeJson && json_object_is_type(typeJson, json_type_string) ? json_object_get_string(typeJson) : nullptr);
    json_object *idJson = get("id");
    // A missing id gives 0.
    uint64_t id = idJson ? static_cast<uint64_t>(json_object_get_int64(idJson)) : 0;
    ZelTransform transform = ZelTransform_makeFromJson(get("transform"));
    // Only meshes and cameras read a name; groups, lights and text ignore a recorded one.
    auto readName = [&get]() { return ZelText_makeFromJson(get("name")); };

    ZelSceneObject object = nullptr;
    switch (type) {
    case ZelSceneObjectSubType_Empty:
        return nullptr;
    case ZelSceneObjectSubType_Group: {
        json_object *children = get("childObjects");
        // A group with no recorded children gets a null list.
        ZelList_ZelSceneObject list = children ? ZelList_ZelSceneObject_makeFromJson(children) : nullptr;
        object = ZelSceneObject_makeGroup(list, transform);
        if (!object) {
            // The group failed to allocate; retaining and releasing the unowned list frees it.
            ZelList_ZelSceneObject_retain(list);
            ZelList_ZelSceneObject_release(list);
        }
        break;
    }
    case ZelSceneObjectSubType_Mesh: {
        json_object *meshJson = get("mesh"), *shaderJson = get("shader"), *blendJson = get("blendMode");
        object = ZelSceneObject_makeMesh(meshJson ? ZelMesh_makeFromJson(meshJson) : nullptr,
                                         shaderJson ? ZelShader_makeFromJson(shaderJson) : nullptr, transform);
        if (object) {
            json_object *flag = get("isRealSize");
            // Each flag is false unless it is present and true.
            object->isRealSize = flag && json_object_get_boolean(flag);
            flag = get("preservePhysicalSize");
            object->preservePhysicalSize = flag && json_object_get_boolean(flag);
            object->blendMode = blendJson ? ZelBlendMode_makeFromJson(blendJson) : ZelBlendMode_Normal;
            ZelSceneObject_setName(object, readName());
        }
        break;
    }
    case ZelSceneObjectSubType_PerspectiveCamera:
        // Missing fields take the default camera's values: 90 degrees, depths 0.1 to 10.
        object = ZelSceneObject_makePerspectiveCamera(readName(), transform, number("cameraFieldOfView", 90),
                                                      number("cameraDistanceMin", 0.1),
                                                      number("cameraDistanceMax", 10));
        break;
    case ZelSceneObjectSubType_StereoCamera:
        object = ZelSceneObject_makeStereoCamera(
            readName(), transform, number("cameraFieldOfView", 90), number("cameraDistanceMin", 0.1),
            number("cameraDistanceMax", 10), number("cameraConfocalDistance", 0),
            number("cameraIntraocularDistance", 0));
        break;
    case ZelSceneObjectSubType_OrthographicCamera:
        // The orthographic width defaults to 2.
        object = ZelSceneObject_makeOrthographicCamera(readName(), transform, number("cameraWidth", 2),
                                                       number("cameraDistanceMin", 0.1),
                                                       number("cameraDistanceMax", 10));
        break;
    case ZelSceneObjectSubType_FisheyeCamera:
        object = ZelSceneObject_makeFisheyeCamera(readName(), transform, number("cameraFieldOfView", 90),
                                                  number("cameraVignetteWidth", 0),
                                                  number("cameraVignetteSharpness", 0));
        break;
    case ZelSceneObjectSubType_AmbientLight:
    case ZelSceneObjectSubType_PointLight:
    case ZelSceneObjectSubType_SpotLight: {
        json_object *colorJson = get("lightColor");
        // A missing light colour reads as opaque white.
        ZelColor color = colorJson ? ZelColor_makeFromJson(colorJson) : ZelColor{1, 1, 1, 1};
        float brightness = number("lightBrightness", 0);
        if (type == ZelSceneObjectSubType_AmbientLight)
            object = ZelSceneObject_makeAmbientLight(color, brightness);
        else if (type == ZelSceneObjectSubType_PointLight)
            object = ZelSceneObject_makePointLight(color, brightness, transform.translation,
                                                   number("lightRange", 0), number("lightSharpness", 0));
        else
            object = ZelSceneObject_makeSpotlight(color, brightness, number("lightCone", 0), number("lightRange", 0),
                                                  number("lightSharpness", 0), transform);
        break;
    }
    case ZelSceneObjectSubType_Text: {
        json_object *flag = get("textScaleWithScene"), *wrap = get("textWrapWidth"), *meshJson = get("mesh");
        ZelText text = ZelText_makeFromJson(get("text"));
        ZelFont font = ZelFont_makeFromJson(get("textFont"));
        object = ZelSceneObject_makeText(text, font, flag && ZelBoolean_makeFromJson(flag),
                                         wrap ? static_cast<float>(ZelReal_makeFromJson(wrap)) : INFINITY);
        // The text and the font's name were made for this object alone; without one they must not linger.
        if (!object) {
            ZelText_retain(text);
            ZelText_release(text);
            ZelFont_retain(font);
            ZelFont_release(font);
        } else {
            // The maker takes no transform, so the recorded one is set afterwards.
            object->transform = transform;
            // The recorded mesh, or null, replaces whatever the maker left.
            ZelSceneObject_setMesh(object, meshJson ? ZelMesh_makeFromJson(meshJson) : nullptr);
        }
        break;
    }
    default:
        return nullptr;
    }
    // Sets the id on success; with a null object the call does nothing.
    ZelSceneObject_setId(object, id);
    return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeFromString(const char *text) {
    if (!text)
        return nullptr;
    // Every level of a scene graph nests an object and an array, so the parser's default depth (32) would refuse
    // trees of more than about 15 levels; allow deeper ones, still bounded so that reading stays shallow on the stack.
    json_tokener *tokener = json_tokener_new_ex(512);
    // A length of -1 tells the parser the text is NUL-terminated.
    json_object *js = tokener ? json_tokener_parse_ex(tokener, text, -1) : nullptr;
    // Empty text (a port without an initial value) reads quietly as no object, as for every value type.
    if (!js && strcmp(text, "null") != 0 && *text)
        ZEL_LOG("Error: Couldn't read a scene object from JSON text: %s.",
                tokener ? json_tokener_error_desc(json_tokener_get_error(tokener)) : "out of memory");
    if (tokener)
        json_tokener_free(tokener);
    // A null js, from a failed parse or from the text "null", yields no object.
    ZelSceneObject object = ZelSceneObject_makeFromJson(js);
    // Drops the parsed tree; the objects built from it hold their own values.
    json_object_put(js);
    return object;
}

extern "C" char *ZelSceneObject_getString(const ZelSceneObject object) {
    return ZelValue_takeJsonString(ZelSceneObject_getJson(object));
}

// ==== Summary =======================================================================================================

extern "C" char *ZelSceneObject_getSummary(const ZelSceneObject object) {
    if (!ZelSceneObject_isPopulated(object))
        return strdup("No object");
    ZelSceneObjectSubType type = object->type;
    ZelSceneObjectFamily family = ZelSceneObject_getFamily(type);
    const ZelTransform &transform = object->transform;

    // Text shows its quoted text, its font, its 2-D position and its id.
    if (family == ZelSceneObjectFamily_Text) {
        std::string font = take(ZelFont_getSummary(object->textFont));
        return ZelValue_format("<div>\"%s\"</div><div>%sat (%g,%g)</div><div>ID %llu</div>",
                               object->text ? object->text : "", font.c_str(), transform.translation.x,
                               transform.translation.y, static_cast<unsigned long long>(object->id));
    }

    if (family == ZelSceneObjectFamily_Camera) {
        std::string kind = capitalisedTypeName(type);
        std::string at = take(ZelPoint3d_getSummary(transform.translation));
        const char *rotationLabel;
        std::string rotation;
        // Euler transforms show angles; other transforms show their target point.
        if (transform.type == ZelTransformTypeEuler) {
            rotationLabel = "Rotated";
            // Converts radians to degrees with the sign flipped.
            const float f = -57.29578f;
            rotation = take(ZelPoint3d_getSummary(ZelPoint3d_make(transform.eulerRotation.x * f,
                                                                  transform.eulerRotation.y * f,
                                                                  transform.eulerRotation.z * f)));
        } else {
            rotationLabel = "Target";
            rotation = take(ZelPoint3d_getSummary(transform.target));
        }
        double view;
        const char *viewLabel;
        switch (type) {
        case ZelSceneObjectSubType_StereoCamera:
            view = object->cameraFieldOfView, viewLabel = "° field of view (stereoscopic)";
            break;
        case ZelSceneObjectSubType_FisheyeCamera:
            view = object->cameraFieldOfView, viewLabel = "° field of view (fisheye)";
            break;
        case ZelSceneObjectSubType_OrthographicCamera:
            // Orthographic cameras show their width in place of an angle.
            view = object->cameraWidth, viewLabel = " unit width";
            break;
        default:
            view = object->cameraFieldOfView, viewLabel = "° field of view";
            break;
        }
        return ZelValue_format("<div>%s named \"%s\"</div>\n<div>At (%s)</div>\n<div>%s (%s)</div>\n<div>%g%s</div>\n"
                               "<div>Shows objects between depth %g and %g</div>",
                               kind.c_str(), object->name ? object->name : "", at.c_str(), rotationLabel,
                               rotation.c_str(), view, viewLabel, object->cameraDistanceMin,
                               object->cameraDistanceMax);
    }

    if (family == ZelSceneObjectFamily_Light) {
        std::string kind = capitalisedTypeName(type);
        std::string color = take(ZelColor_getShortSummary(object->lightColor));
        std::string position, direction;
        // Ambient lights have no position or range to show.
        if (type != ZelSceneObjectSubType_AmbientLight) {
            std::string at = take(ZelPoint3d_getSummary(transform.translation));
            position = format("\n<div>Position (%s)</div>\n<div>Range %g units (%g sharpness)</div>", at.c_str(),
                              object->lightRange, object->lightSharpness);
        }
        if (type == ZelSceneObjectSubType_SpotLight) {
            std::string towards = take(ZelPoint3d_getSummary(ZelTransform_getDirection(transform)));
            direction = format("\n<div>Direction (%s)</div>\n<div>Cone %g°</div>", towards.c_str(),
                               object->lightCone * 180. / M_PI);
        }
        return ZelValue_format("<div>%s</div>\n<div>Color %s</div>\n<div>Brightness %g</div>%s%s", kind.c_str(),
                               color.c_str(), object->lightBrightness, position.c_str(), direction.c_str());
    }

    // Groups and meshes.
    std::string named = object->name ? format("<div>Object named \"%s\"</div>\n", object->name) : std::string();
    std::string transformSummary = take(ZelTransform_getSummary(transform));
    // Zero for non-groups, which have no list.
    long childCount = static_cast<long>(ZelListGetCount_ZelSceneObject(childList(object)));
    std::string totals;
    if (childCount > 0) {
        // Zeroed here because getStatistics adds into its outputs.
        unsigned long descendants = 0, vertices = 0, elements = 0;
        ZelSceneObject_getStatistics(object, &descendants, &vertices, &elements);
        totals = format("\n<div>%ld descendant%s</div>\n<div>Total, including descendants:</div>\n"
                        "<div>%ld vertices, %ld elements</div>",
                        static_cast<long>(descendants), descendants == 1 ? "" : "s", static_cast<long>(vertices),
                        static_cast<long>(elements));
    }
    std::string shaders;
    ZelList_ZelText names = ZelSceneObject_findShaderNames(object);
    // Retained so that the release below frees the fresh list.
    ZelList_ZelText_retain(names);
    uint64_t nameCount = ZelListGetCount_ZelText(names);
    if (nameCount > 0) {
        shaders = "\n<div>Shaders:<ul>";
        ZelText *data = ZelListGetData_ZelText(names);
        for (uint64_t i = 0; i < nameCount; ++i)
            shaders += std::string("\n<li>") + (data[i] ? data[i] : "") + "</li>";
        shaders += "</ul></div>";
    }
    ZelList_ZelText_release(names);
    return ZelValue_format("%s<div>%ld vertices, %ld elements</div>\n<div>%s</div>\n<div>ID %lld</div>\n"
                           "<div>%ld child object%s</div>%s%s",
                           named.c_str(), static_cast<long>(ZelSceneObject_getVertexCount(object)),
                           static_cast<long>(ZelSceneObject_getElementCount(object)), transformSummary.c_str(),
                           static_cast<long long>(object->id), childCount, childCount == 1 ? "" : "s",
                           totals.c_str(), shaders.c_str());
}

// ==== Walking =======================================================================================================

extern "C" void
ZelSceneObject_visit(const ZelSceneObject object,
                     std::function<bool(ZelSceneObject currentObject, float modelviewMatrix[16])> function) {
    // Each sibling list is handled in full before any of its members' children, and the child
    // lists of later siblings are taken up before those of earlier ones. The callback gets the
    // object's composite matrix, its own transform included, and returning false ends the whole
    // walk.
    if (!object || !function)
        return;
    ZelSceneObject root = object;
    std::deque<ZelSceneObject_treeState> work;
    ZelSceneObject_treeState first;
    first.objectCount = 1;
    // A one-entry array holding the start object; root lives until the walk ends.
    first.objects = &root;
    memcpy(first.modelviewMatrix, identityMatrix, sizeof(identityMatrix));
    work.push_back(first);
    while (!work.empty()) {
        // Copied out before popping, since the push_front calls below could invalidate a reference
        // into the deque.
        ZelSceneObject_treeState entry = work.front();
        work.pop_front();
        for (unsigned long i = 0; i < entry.objectCount; ++i) {
            ZelSceneObject current = entry.objects[i];
            if (!current)
                continue;
            float composite[16];
            compositeMatrix(entry.modelviewMatrix, current->transform, composite);
            float handed[16];
            // The callback gets a copy, so changes it makes to the matrix do not reach the
            // children, which take composite.
            memcpy(handed, composite, sizeof(handed));
            if (!function(current, handed))
                return;
            ZelList_ZelSceneObject children = childList(current);
            uint64_t count = ZelListGetCount_ZelSceneObject(children);
            if (count > 0) {
                ZelSceneObject_treeState next;
                next.objectCount = count;
                // Points into the list's own storage; the entry carries this object's composite
                // for its children.
                next.objects = ZelListGetData_ZelSceneObject(children);
                memcpy(next.modelviewMatrix, composite, sizeof(composite));
                // Pushed to the front, so this list is taken up as soon as the current siblings
                // are done. With siblings A then B, B's children come before A's.
                work.push_front(next);
            }
        }
    }
}

extern "C" void
ZelSceneObject_apply(ZelSceneObject object,
                     std::function<void(ZelSceneObject currentObject, float modelviewMatrix[16])> function) {
    // Depth first: each object before its children, with children in list order. Every reachable
    // object is visited, with no early stop.
    if (!object || !function)
        return;
    struct Pending {
        ZelSceneObject object;
        float parent[16];
    };
    // An explicit stack; each entry carries its parent's composite matrix.
    std::vector<Pending> pending(1);
    pending[0].object = object;
    memcpy(pending[0].parent, identityMatrix, sizeof(identityMatrix));
    while (!pending.empty()) {
        // Copied before pop_back removes it.
        Pending entry = pending.back();
        pending.pop_back();
        float composite[16];
        // Needs no null check: the start object was checked and null children are never pushed.
        compositeMatrix(entry.parent, entry.object->transform, composite);
        float handed[16];
        memcpy(handed, composite, sizeof(handed));
        function(entry.object, handed);
        // Read the children after the block: it may have changed the object.
        ZelList_ZelSceneObject children = childList(entry.object);
        uint64_t count = ZelListGetCount_ZelSceneObject(children);
        ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
        // Pushed last child first, so the first child is popped first.
        for (uint64_t i = count; i > 0; --i) {
            if (!data[i - 1])
                continue;
            Pending child;
            child.object = data[i - 1];
            memcpy(child.parent, composite, sizeof(composite));
            pending.push_back(child);
        }
    }
}

/// Depth first from `object`, children in list order, keeping `ancestors` as the path to the current parent.
static bool findMatching(const ZelSceneObject object, ZelList_ZelSceneObject ancestors, ZelSceneObject *found,
                         const std::function<bool(ZelSceneObject)> &matches) {
    if (!object)
        return false;
    // A match at the start object leaves ancestors untouched.
    if (matches(object)) {
        if (found)
            *found = object;
        return true;
    }
    struct Frame {
        ZelSceneObject group;
        uint64_t next;
    };
    std::vector<Frame> frames;
    // The start object is the first ancestor of anything found below it.
    ZelListAppendValue_ZelSceneObject(ancestors, object);
    frames.push_back({object, 0});
    while (!frames.empty()) {
        // A reference into frames, used only before the push below, which may reallocate.
        Frame &frame = frames.back();
        ZelList_ZelSceneObject children = childList(frame.group);
        // A finished group leaves both the stack and the path.
        if (frame.next >= ZelListGetCount_ZelSceneObject(children)) {
            frames.pop_back();
            ZelListRemoveLastValue_ZelSceneObject(ancestors);
            continue;
        }
        // Advances this frame's position before any push can move the frame.
        ZelSceneObject child = ZelListGetData_ZelSceneObject(children)[frame.next++];
        if (!child)
            continue;
        if (matches(child)) {
            if (found)
                *found = child;
            // On a match the path stays in ancestors: root first, down to the match's parent. With
            // no match, every entry added here has been removed again by the time the loop ends.
            return true;
        }
        // Only groups are descended into. Matches are checked first, so a matching group is
        // returned rather than searched.
        if (child->type == ZelSceneObjectSubType_Group) {
            ZelListAppendValue_ZelSceneObject(ancestors, child);
            frames.push_back({child, 0});
        }
    }
    return false;
}

extern "C" bool ZelSceneObject_find(const ZelSceneObject object, ZelText nameToMatch,
                                    ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundObject) {
    return findMatching(object, ancestorObjects, foundObject,
                        [nameToMatch](ZelSceneObject o) { return ZelText_areEqual(o->name, nameToMatch); });
}

extern "C" bool ZelSceneObject_findById(const ZelSceneObject object, uint64_t idToMatch,
                                        ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundObject) {
    return findMatching(object, ancestorObjects, foundObject,
                        [idToMatch](ZelSceneObject o) { return o->id == idToMatch; });
}

extern "C" bool ZelSceneObject_findWithType(const ZelSceneObject object, ZelSceneObjectSubType typeToMatch,
                                            ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundObject) {
    return findMatching(object, ancestorObjects, foundObject,
                        [typeToMatch](ZelSceneObject o) { return o->type == typeToMatch; });
}

extern "C" bool ZelSceneObject_findCamera(ZelSceneObject object, ZelText nameToMatch, ZelSceneObject *foundCamera) {
    if (!object)
        return false;
    ZelSceneObject camera = nullptr;
    // Takes the first camera in visit order whose name contains nameToMatch anywhere. A null
    // nameToMatch accepts any camera, unnamed ones included.
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float matrix[16]) {
        if (!isCamera(current->type))
            return true;
        if (nameToMatch && !(current->name && strstr(current->name, nameToMatch)))
            return true;
        // Replaces the camera's own transform with its composite from the walk, so the returned
        // camera carries its placement relative to the start object; the scene's object itself is
        // changed.
        current->transform = ZelTransform_makeFromMatrix4x4(matrix);
        camera = current;
        return false;
    });
    if (!camera)
        return false;
    if (foundCamera)
        *foundCamera = camera;
    return true;
}

extern "C" void ZelSceneObject_findLights(const ZelSceneObject object, ZelColor *ambientColor,
                                          float *ambientBrightness, ZelList_ZelSceneObject *pointLights,
                                          ZelList_ZelSceneObject *spotLights) {
    // Ambient colours collected for averaging, and freed at the end.
    ZelList_ZelColor colors = ZelListCreate_ZelColor();
    ZelList_ZelColor_retain(colors);
    float brightness = 0;
    ZelList_ZelSceneObject points = ZelListCreate_ZelSceneObject();
    ZelList_ZelSceneObject spots = ZelListCreate_ZelSceneObject();
    bool anyLight = false;
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float matrix[16]) {
        if (current->type == ZelSceneObjectSubType_AmbientLight) {
            ZelListAppendValue_ZelColor(colors, current->lightColor);
            // Ambient brightness adds up: 0.3 and 0.2 give 0.5.
            brightness += current->lightBrightness;
            anyLight = true;
        } else if (current->type == ZelSceneObjectSubType_PointLight ||
                   current->type == ZelSceneObjectSubType_SpotLight) {
            // Point and spot lights are copied with their world placement, leaving the scene's own
            // lights unchanged.
            ZelSceneObject copy = ZelSceneObject_copy(current);
            ZelSceneObject_setTransform(copy, ZelTransform_makeFromMatrix4x4(matrix));
            ZelListAppendValue_ZelSceneObject(
                current->type == ZelSceneObjectSubType_PointLight ? points : spots, copy);
            anyLight = true;
        }
        return true;
    });
    ZelColor color;
    if (anyLight)
        color = ZelColor_average(colors);
    else {
        color = ZelColor{1, 1, 1, 1};
        brightness = 0.05f;
        const struct {
            float brightness;
            ZelPoint3d position;
            float sharpness;
        } defaults[3] = {{0.7f, {-1, 1, 1}, 0.5f}, {0.2f, {0.5f, 0, 1}, 0}, {0.15f, {1, 0.75f, -0.5f}, 0}};
        for (const auto &light : defaults)
            ZelListAppendValue_ZelSceneObject(points,
                                              ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, light.brightness,
                                                                            light.position, 5, light.sharpness));
    }
    ZelList_ZelColor_release(colors);
    if (ambientColor)
        *ambientColor = color;
    if (ambientBrightness)
        *ambientBrightness = brightness;
    // Lists nobody asked for are freed rather than left registered and unowned.
    if (pointLights)
        *pointLights = points;
    else {
        ZelList_ZelSceneObject_retain(points);
        ZelList_ZelSceneObject_release(points);
    }
    if (spotLights)
        *spotLights = spots;
    else {
        ZelList_ZelSceneObject_retain(spots);
        ZelList_ZelSceneObject_release(spots);
    }
}

// ==== Bounds ========================================================================================================

extern "C" bool ZelSceneObject_meshBounds(const ZelSceneObject object, ZelBox *bounds, float matrix[16]) {
    // No vertices (text without a mesh, groups, lights) means no bounds.
    if (!object || ZelSceneObject_getVertexCount(object) == 0)
        return false;
    ZelBox box;
    if (object->isRealSize || object->type == ZelSceneObjectSubType_Text)
        box = ZelBox_make(ZelPoint3d_make(matrix[12], matrix[13], matrix[14]), ZelPoint3d_make(0, 0, 0));
    else {
        box = ZelMesh_bounds(object->mesh, matrix);
        if (object->shader) {
            float scale = object->shader->boundsScale;
            // Only the size is scaled; the centre stays where the mesh put it.
            box.size = ZelPoint3d_make(box.size.x * scale, box.size.y * scale, box.size.z * scale);
        }
    }
    if (bounds)
        *bounds = box;
    return true;
}

extern "C" ZelBox ZelSceneObject_bounds(const ZelSceneObject object) {
    ZelBox zero = ZelBox_make(ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0));
    ZelBox bounds = zero;
    // Tracks whether any box was found, so the first one replaces the zero box instead of being
    // joined to it. With none found, the result is a zero box at the origin.
    bool any = false;
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float matrix[16]) {
        ZelBox box;
        if (ZelSceneObject_meshBounds(current, &box, matrix)) {
            bounds = any ? ZelBox_encapsulate(bounds, box) : box;
            any = true;
        }
        return true;
    });
    return any ? bounds : zero;
}

extern "C" void ZelSceneObject_center(ZelSceneObject object) {
    if (!object)
        return;
    ZelBox bounds = ZelSceneObject_bounds(object);
    ZelPoint3d &t = object->transform.translation;
    // Shifts by the bounds' centre, which already includes the object's own transform: centre
    // (1,0,0) with translation (1,0,0) gives translation (0,0,0).
    t = ZelPoint3d_make(t.x - bounds.center.x, t.y - bounds.center.y, t.z - bounds.center.z);
}

extern "C" void ZelSceneObject_normalize(ZelSceneObject object) {
    if (!object)
        return;
    ZelBox bounds = ZelSceneObject_bounds(object);
    float largest = std::fmax(bounds.size.x, std::fmax(bounds.size.y, bounds.size.z));
    // Tiny, zero or NaN extents leave the object unchanged; the negated test catches NaN.
    if (!(std::fabs(largest) >= 0.00001f))
        return;
    // A largest side of 4 gives factor 0.25. The translation is scaled by the same factor as the
    // scale.
    float factor = 1.f / largest;
    ZelPoint3d &s = object->transform.scale;
    s = ZelPoint3d_make(s.x * factor, s.y * factor, s.z * factor);
    ZelPoint3d &t = object->transform.translation;
    t = ZelPoint3d_make(t.x * factor, t.y * factor, t.z * factor);
}

// ==== Shaders, dump, changes to every object ========================================================================

extern "C" ZelList_ZelText ZelSceneObject_findShaderNames(const ZelSceneObject object) {
    if (!object)
        return nullptr;
    ZelList_ZelText names = ZelListCreate_ZelText();
    // Collects unique names in visit order, compared by content with strcmp.
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float *) {
        if (!current->shader || !current->shader->name)
            return true;
        ZelText name = current->shader->name;
        ZelText *data = ZelListGetData_ZelText(names);
        uint64_t count = ZelListGetCount_ZelText(names);
        for (uint64_t i = 0; i < count; ++i)
            if (strcmp(data[i], name) == 0)
                return true;
        ZelListAppendValue_ZelText(names, name);
        return true;
    });
    return names;
}

extern "C" ZelSceneObject ZelSceneObject_dump(const ZelSceneObject object) {
    // Depth first with children in list order, one tab of indent per level; null entries print as
    // "no object".
    std::vector<std::pair<ZelSceneObject, int>> pending{{object, 0}};
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        std::string line(static_cast<size_t>(depth), '\t');
        if (!current) {
            line += "no object\n";
            fputs(line.c_str(), stderr);
            continue;
        }
        std::string transform = take(ZelTransform_getSummary(current->transform));
        line += format("%s \"%s\" (%s) ", ZelSceneObject_cStringForType(current->type),
                       current->name ? current->name : "(no name)", transform.c_str());
        if (current->type == ZelSceneObjectSubType_Mesh)
            line += format("%lu vertices, %lu elements, shader '%s' (%p)", ZelSceneObject_getVertexCount(current),
                           ZelSceneObject_getElementCount(current),
                           current->shader && current->shader->name ? current->shader->name : "",
                           static_cast<void *>(current->shader));
        line += "\n";
        fputs(line.c_str(), stderr);
        ZelList_ZelSceneObject children = childList(current);
        uint64_t count = ZelListGetCount_ZelSceneObject(children);
        ZelSceneObject *data = ZelListGetData_ZelSceneObject(children);
        for (uint64_t i = count; i > 0; --i)
            pending.emplace_back(data[i - 1], depth + 1);
    }
    // Returns its argument so the call can be used inline.
    return object;
}

extern "C" void ZelSceneObject_setBlendMode(ZelSceneObject object, ZelBlendMode blendMode) {
    // Applies to every reachable object, root included.
    ZelSceneObject_apply(object, [blendMode](ZelSceneObject current, float *) { current->blendMode = blendMode; });
}

extern "C" void ZelSceneObject_setFaceCulling(ZelSceneObject object, unsigned int faceCulling) {
    ZelSceneObject_apply(object, [faceCulling](ZelSceneObject current, float *) {
        if (!current->mesh)
            return;
        // A shallow copy, so that meshes shared with objects elsewhere keep their own culling.
        ZelMesh copy = ZelMesh_copyShallow(current->mesh);
        ZelMesh_setFaceCulling(copy, faceCulling);
        ZelSceneObject_setMesh(current, copy);
    });
}

// ==== Flattening ====================================================================================================

namespace {

// The values index the three targets in ZelSceneObject_flatten.
enum FlattenClass { Triangles = 0, Lines = 1, Points = 2 };

FlattenClass classOf(ZelMesh_ElementAssemblyMethod method) {
    // Strips, fans and individual triangles all flatten into triangles.
    switch (method) {
    case ZelMesh_IndividualLines:
    case ZelMesh_LineStrip:
        return Lines;
    case ZelMesh_Points:
        return Points;
    default:
        return Triangles;
    }
}

struct FlattenTarget {
    unsigned long vertexCount = 0;
    unsigned long primitiveCount = 0;
    // A class's face culling and primitive size come from the last mesh of that class visited.
    unsigned int faceCulling = 1;
    double primitiveSize = 1;
    float *positions = nullptr;
    float *normals = nullptr;
    float *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    // Next free vertex and element slots, filled during the second walk.
    unsigned long verticesWritten = 0;
    unsigned long elementsWritten = 0;
    unsigned long elementCapacity = 0;
};

unsigned int perPrimitive(FlattenClass c) { return c == Triangles ? 3 : c == Lines ? 2 : 1; }

} // namespace

extern "C" ZelSceneObject ZelSceneObject_flatten(const ZelSceneObject object) {
    // Two walks: the first sizes one output per class, the second writes world-space vertices and
    // independent primitives. The result is null when nothing has primitives, a single mesh object
    // when one class has any, and otherwise a group of up to three in the order triangles, lines,
    // points.
    if (!object)
        return nullptr;
    FlattenTarget targets[3];

    // First walk: the sizes of the three classes.
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float *) {
        // Objects without a mesh or with no vertices add nothing.
        if (!current->mesh || ZelSceneObject_getVertexCount(current) == 0)
            return true;
        ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(current->mesh);
        FlattenTarget &target = targets[classOf(method)];
        target.vertexCount += ZelSceneObject_getVertexCount(current);
        // Counted as independent primitives after strips and fans are split.
        target.primitiveCount += ZelMesh_getSplitPrimitiveCount(current->mesh);
        if (classOf(method) == Triangles)
            target.faceCulling = ZelMesh_getFaceCulling(current->mesh);
        else
            target.primitiveSize = ZelMesh_getPrimitiveSize(current->mesh);
        return true;
    });
    // Nothing drawable anywhere in the tree.
    if (targets[0].primitiveCount == 0 && targets[1].primitiveCount == 0 && targets[2].primitiveCount == 0)
        return nullptr;

    for (int c = 0; c < 3; ++c) {
        FlattenTarget &target = targets[c];
        if (!target.primitiveCount)
            continue;
        // Ten triangles need 30 elements; strips and fans arrive here already counted as separate
        // triangles.
        target.elementCapacity = target.primitiveCount * perPrimitive(static_cast<FlattenClass>(c));
        // No colour buffer is requested.
        ZelMesh_allocateCPUBuffers(static_cast<unsigned int>(target.vertexCount), &target.positions, &target.normals,
                                   &target.textureCoordinates, nullptr,
                                   static_cast<unsigned int>(target.elementCapacity), &target.elements);
        // Vertices whose own mesh has no normals or texture coordinates get zeros.
        memset(target.normals, 0, target.vertexCount * 3 * sizeof(float));
        memset(target.textureCoordinates, 0, target.vertexCount * 2 * sizeof(float));
    }

    // Second walk: world-space vertices and independent primitives.
    bool anyTextureCoordinates = false;
    bool badIndex = false;
    ZelSceneObject_visit(object, [&](ZelSceneObject current, float *matrix) {
        if (!current->mesh)
            return true;
        unsigned int vertexCount = 0, elementCount = 0;
        float *positions = nullptr, *normals = nullptr, *textureCoordinates = nullptr;
        unsigned int *elements = nullptr;
        ZelMesh_getCPUBuffers(current->mesh, &vertexCount, &positions, &normals, &textureCoordinates, nullptr,
                              &elementCount, &elements);
        ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(current->mesh);
        FlattenClass c = classOf(method);
        FlattenTarget &target = targets[c];
        // Skips meshes without positions and classes that were sized at zero in the first walk.
        if (!vertexCount || !positions || !target.primitiveCount)
            return true;
        if (textureCoordinates)
            anyTextureCoordinates = true;
        // Indices from this mesh are shifted by its first slot in the shared buffers.
        unsigned long base = target.verticesWritten;
        // Never writes past the vertex count taken in the first walk.
        for (unsigned int v = 0; v < vertexCount && base + v < target.vertexCount; ++v) {
            ZelPoint3d p = ZelTransform_transformPoint(matrix, ZelPoint3d_makeFromArray(positions + 3 * v));
            ZelPoint3d_setArray(target.positions + 3 * (base + v), p);
            if (normals) {
                // Normals go through transformVector, which leaves out the translation.
                ZelPoint3d n = ZelTransform_transformVector(matrix, ZelPoint3d_makeFromArray(normals + 3 * v));
                ZelPoint3d_setArray(target.normals + 3 * (base + v), n);
            }
            if (textureCoordinates) {
                target.textureCoordinates[2 * (base + v)] = textureCoordinates[2 * v];
                target.textureCoordinates[2 * (base + v) + 1] = textureCoordinates[2 * v + 1];
            }
        }
        // Advances by the full count even when vertices were cut off above, keeping base in step
        // with the first walk's sizes.
        target.verticesWritten += vertexCount;

        // Without an element array the vertices are used in order, 0 to count − 1.
        unsigned long n = elements && elementCount ? elementCount : vertexCount;
        auto e = [&](unsigned long i) -> unsigned int {
            unsigned int index = elements && elementCount ? elements[i] : static_cast<unsigned int>(i);
            // An index past the mesh's own vertices would reach into another mesh's vertices or past the buffer.
            if (index >= vertexCount) {
                badIndex = true;
                index = 0;
            }
            return static_cast<unsigned int>(base + index);
        };
        auto put = [&](unsigned int index) {
            // Drops any element past the capacity sized in the first walk.
            if (target.elementsWritten < target.elementCapacity)
                target.elements[target.elementsWritten++] = index;
        };
        switch (method) {
        case ZelMesh_IndividualTriangles:
        case ZelMesh_IndividualLines:
        case ZelMesh_Points: {
            // Only whole primitives: a trailing partial one would not fit the buffers sized by primitives.
            unsigned long whole = n - n % perPrimitive(c);
            for (unsigned long i = 0; i < whole; ++i)
                put(e(i));
            break;
        }
        case ZelMesh_TriangleStrip:
            for (unsigned long i = 2; i < n; ++i) {
                // Odd steps swap the first two indices so each triangle keeps the strip's winding:
                // strip 0,1,2,3 gives (0,1,2) and then (2,1,3).
                if (i % 2 == 0) {
                    put(e(i - 2));
                    put(e(i - 1));
                } else {
                    put(e(i - 1));
                    put(e(i - 2));
                }
                put(e(i));
            }
            break;
        case ZelMesh_TriangleFan:
            // Fan 0,1,2,3 gives (0,1,2) and (0,2,3).
            for (unsigned long i = 2; i < n; ++i) {
                put(e(0));
                put(e(i - 1));
                put(e(i));
            }
            break;
        case ZelMesh_LineStrip:
            // Strip 0,1,2 gives (0,1) and (1,2).
            for (unsigned long i = 1; i < n; ++i) {
                put(e(i - 1));
                put(e(i));
            }
            break;
        }
        return true;
    });
    if (badIndex)
        ZEL_LOG("Warning: A mesh refers to vertices it doesn't have; those elements were flattened to its first "
                "vertex.");

    ZelSceneObject parts[3] = {nullptr, nullptr, nullptr};
    int partCount = 0;
    const ZelMesh_ElementAssemblyMethod methods[3] = {ZelMesh_IndividualTriangles, ZelMesh_IndividualLines,
                                                      ZelMesh_Points};
    for (int c = 0; c < 3; ++c) {
        FlattenTarget &target = targets[c];
        if (!target.primitiveCount)
            continue;
        // When no source mesh had texture coordinates, the zero-filled buffer is dropped.
        if (!anyTextureCoordinates) {
            free(target.textureCoordinates);
            target.textureCoordinates = nullptr;
        }
        // Only the elements actually written are counted, which may be fewer than the capacity.
        ZelMesh mesh = ZelMesh_makeFromCPUBuffers(
            static_cast<unsigned int>(target.vertexCount), target.positions, target.normals,
            target.textureCoordinates, nullptr, static_cast<unsigned int>(target.elementsWritten), target.elements,
            methods[c]);
        if (c == Triangles)
            ZelMesh_setFaceCulling(mesh, target.faceCulling);
        else
            ZelMesh_setPrimitiveSize(mesh, target.primitiveSize);
        // Identity transform, since positions are already in the start object's space; makeMesh
        // also gives the mesh the default shader.
        parts[partCount++] = ZelSceneObject_makeMesh(mesh, nullptr, ZelTransform_makeIdentity());
    }
    // A single class needs no group around it.
    if (partCount == 1)
        return parts[0];
    ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
    for (int i = 0; i < partCount; ++i)
        ZelListAppendValue_ZelSceneObject(children, parts[i]);
    return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
}
