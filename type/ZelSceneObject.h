// ZelSceneObject: one node of a scene graph — an empty object, a group of child objects, a mesh drawn with a shader,
// a camera, a light or a text — and the operations over whole trees (walking with composite matrices, finding with
// ancestors, the camera and lights for a renderer, bounds, centring, normalising, a dump, changes applied to every
// object, flattening into at most three meshes).
//
// Threads: a record is not locked; callers do not change a record while another thread reads it. The identifier
// counter is the only shared state (one atomic fetch-and-add).
// Ownership: makers return records registered with the heap and not yet retained; whoever keeps one retains it. A
// record owns one reference to its name, mesh, shader, child list, text and font name; setters retain the new value
// before releasing the old. Handles returned by getters are borrowed. Texts returned as `char *` are malloc'd and
// freed by the caller; JSON values returned are new; JSON values passed in stay the caller's. NULL is a valid object
// everywhere: getters give 0, false, NULL or the stated default, setters do nothing.
#pragma once

// Includers that wrap their includes in extern "C" still get the C++ declarations below (the functions carry
// their own C linkage).
extern "C++" {

#include "type/ZelBlendMode.h"
#include "type/ZelBox.h"
#include "type/ZelColor.h"
#include "type/ZelCubemap.h"
#include "type/ZelFont.h"
#include "type/ZelImage.h"
#include "type/ZelMesh.h"
#include "type/ZelPoint3d.h"
#include "type/ZelReal.h"
#include "type/ZelShader.h"
#include "type/ZelText.h"
#include "type/ZelTransform.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include <functional>

/// The kind of a scene object; the numbers and their JSON names are fixed.
typedef enum : int32_t {
    ZelSceneObjectSubType_Empty = 0,              ///< "empty"
    ZelSceneObjectSubType_Group = 1,              ///< "group"
    ZelSceneObjectSubType_Mesh = 2,               ///< "mesh"
    ZelSceneObjectSubType_PerspectiveCamera = 3,  ///< "camera-perspective"
    ZelSceneObjectSubType_StereoCamera = 4,       ///< "camera-stereo"
    ZelSceneObjectSubType_OrthographicCamera = 5, ///< "camera-orthographic"
    ZelSceneObjectSubType_FisheyeCamera = 6,      ///< "camera-fisheye"
    ZelSceneObjectSubType_AmbientLight = 7,       ///< "light-ambient"
    ZelSceneObjectSubType_PointLight = 8,         ///< "light-point"
    ZelSceneObjectSubType_SpotLight = 9,          ///< "light-spot"
    ZelSceneObjectSubType_Text = 10,              ///< "text"
} ZelSceneObjectSubType;

/// The record. The per-kind fields overlay one another; only the kind's own are meaningful.
struct _ZelSceneObject {
    ZelSceneObjectSubType type;
    uint64_t id;                ///< 0 until set
    ZelText name;               ///< retained; may be NULL
    ZelTransform transform;     ///< relative to the parent
    ZelMesh mesh;               ///< retained; may be NULL
    ZelShader shader;           ///< retained; may be NULL
    bool isRealSize;            ///< draw the shader's image at its pixel size, ignoring rotation and scale
    bool preservePhysicalSize;  ///< with isRealSize: keep the physical size on denser screens
    ZelBlendMode blendMode;     ///< normal when made
    union {
        struct { // group
            ZelList_ZelSceneObject childObjects; ///< retained; may be NULL
        };
        struct { // cameras
            float cameraFieldOfView; ///< degrees
            float cameraWidth;       ///< scene units (orthographic)
            float cameraDistanceMin;
            float cameraDistanceMax;
            float cameraConfocalDistance;    ///< stereo
            float cameraIntraocularDistance; ///< stereo
            float cameraVignetteWidth;       ///< fisheye
            float cameraVignetteSharpness;   ///< fisheye
        };
        struct { // lights
            ZelColor lightColor;
            float lightBrightness;
            float lightRange;
            float lightCone;      ///< radians
            float lightSharpness; ///< 0 to 1
        };
        struct { // text
            ZelText text;            ///< retained
            ZelFont textFont;        ///< its name retained
            bool textScaleWithScene;
            float textWrapWidth;     ///< +infinity: no wrapping
        };
    };
};
typedef struct _ZelSceneObject *ZelSceneObject;

/// One entry of the work list of ZelSceneObject_visit: `objectCount` borrowed objects (for a group, the contiguous
/// element storage of its child list) and the composite matrix of their parent.
typedef struct {
    unsigned long objectCount;
    ZelSceneObject *objects;
    float modelviewMatrix[16];
} ZelSceneObject_treeState;

extern "C" {

extern const char *ZelSceneObject__moduleDetails;

// --- Makers (results registered with the heap, not yet retained) --------------------------------------------------

ZelSceneObject ZelSceneObject_makeEmpty(void);
/// The child list is retained (may be NULL).
ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform);
/// With a mesh and no shader the object gets the default shader.
ZelSceneObject ZelSceneObject_makeMesh(ZelMesh mesh, ZelShader shader, ZelTransform transform);
/// The shared quad without normals; rotation in degrees; scale (width, height, 1).
ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, ZelReal width,
                                       ZelReal height);
ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation,
                                                  ZelReal width, ZelReal height);
/// NULL for a NULL image. `size` is the width, or the height when `isHeight`; the other side follows the image.
ZelSceneObject ZelSceneObject_makeImage(ZelImage image, bool isHeight, ZelPoint3d center, ZelPoint3d rotation,
                                        ZelReal size, ZelReal alpha);
ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, bool isHeight, ZelPoint3d center, ZelPoint3d rotation,
                                           ZelReal size, ZelReal alpha, ZelColor highlightColor, ZelReal shininess);
/// A group of six faces: front, left, right, back, top, bottom.
ZelSceneObject ZelSceneObject_makeCube(ZelTransform transform, ZelShader frontShader, ZelShader leftShader,
                                       ZelShader rightShader, ZelShader backShader, ZelShader topShader,
                                       ZelShader bottomShader);
/// One mesh object of the shared cube.
ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelShader(ZelShader shader, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelImage(ZelImage image, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelColor(ZelColor color, ZelTransform transform);
/// Six subdivided faces; each count is clamped to 2 ... 512.
ZelSceneObject ZelSceneObject_makeCubeMulti(ZelTransform transform, ZelInteger columns, ZelInteger rows,
                                            ZelInteger slices, ZelShader frontShader, ZelShader leftShader,
                                            ZelShader rightShader, ZelShader backShader, ZelShader topShader,
                                            ZelShader bottomShader);
ZelSceneObject ZelSceneObject_makeCube_ZelCubemap(ZelCubemap cubemap, ZelTransform transform);
/// Text and font name retained; identity transform, no name.
ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font, bool scaleWithScene, float wrapWidth);
ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                                    float distanceMin, float distanceMax);
ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                               float distanceMin, float distanceMax, float confocalDistance,
                                               float intraocularDistance);
ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width,
                                                     float distanceMin, float distanceMax);
ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, float fieldOfView,
                                                float vignetteWidth, float vignetteSharpness);
ZelSceneObject ZelSceneObject_makeDefaultCamera(void);
ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness);
/// Sharpness clamped to [0, 1].
ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range,
                                             float sharpness);
/// Cone in radians; sharpness clamped to [0, 1].
ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, float brightness, float cone, float range,
                                            float sharpness, ZelTransform transform);

// --- Getters (borrowed handles) -------------------------------------------------------------------------------------

ZelSceneObjectSubType ZelSceneObject_getType(const ZelSceneObject object);
uint64_t ZelSceneObject_getId(const ZelSceneObject object);
ZelText ZelSceneObject_getName(const ZelSceneObject object);
ZelTransform ZelSceneObject_getTransform(const ZelSceneObject object);
ZelPoint3d ZelSceneObject_getTranslation(const ZelSceneObject object);
ZelMesh ZelSceneObject_getMesh(const ZelSceneObject object);
ZelShader ZelSceneObject_getShader(const ZelSceneObject object);
bool ZelSceneObject_isRealSize(const ZelSceneObject object);
bool ZelSceneObject_shouldPreservePhysicalSize(const ZelSceneObject object);
ZelBlendMode ZelSceneObject_getBlendMode(const ZelSceneObject object);
/// NULL unless the object is a group.
ZelList_ZelSceneObject ZelSceneObject_getChildObjects(const ZelSceneObject object);
/// NULL unless the object is a text.
ZelText ZelSceneObject_getText(const ZelSceneObject object);
/// ZelFont_makeDefault() unless the object is a text.
ZelFont ZelSceneObject_getTextFont(const ZelSceneObject object);
bool ZelSceneObject_shouldTextScaleWithScene(const ZelSceneObject object);
float ZelSceneObject_getTextWrapWidth(const ZelSceneObject object);
float ZelSceneObject_getCameraFieldOfView(const ZelSceneObject object);
float ZelSceneObject_getCameraWidth(const ZelSceneObject object);
float ZelSceneObject_getCameraDistanceMin(const ZelSceneObject object);
float ZelSceneObject_getCameraDistanceMax(const ZelSceneObject object);
float ZelSceneObject_getCameraConfocalDistance(const ZelSceneObject object);
float ZelSceneObject_getCameraIntraocularDistance(const ZelSceneObject object);
float ZelSceneObject_getCameraVignetteWidth(const ZelSceneObject object);
float ZelSceneObject_getCameraVignetteSharpness(const ZelSceneObject object);
ZelColor ZelSceneObject_getLightColor(const ZelSceneObject object);
float ZelSceneObject_getLightBrightness(const ZelSceneObject object);
float ZelSceneObject_getLightRange(const ZelSceneObject object);
float ZelSceneObject_getLightCone(const ZelSceneObject object);
float ZelSceneObject_getLightSharpness(const ZelSceneObject object);
/// Not NULL and not of the empty kind.
bool ZelSceneObject_isPopulated(const ZelSceneObject object);

// --- Setters (NULL object: nothing) ---------------------------------------------------------------------------------

/// Changing between kinds whose per-kind fields differ (group, cameras, lights, text, none) first lets go of the
/// old kind's held values and zeroes the per-kind fields, so that no field is read as a handle it never was.
void ZelSceneObject_setType(ZelSceneObject object, ZelSceneObjectSubType type);
void ZelSceneObject_setId(ZelSceneObject object, uint64_t id);
void ZelSceneObject_setName(ZelSceneObject object, ZelText name);
void ZelSceneObject_setMesh(ZelSceneObject object, ZelMesh mesh);
void ZelSceneObject_setShader(ZelSceneObject object, ZelShader shader);
/// Only for a text object (the field is the text kind's own).
void ZelSceneObject_setText(ZelSceneObject object, ZelText text);
/// Only for a text object; retains the new font, releases the old.
void ZelSceneObject_setTextFont(ZelSceneObject object, ZelFont font);
/// Only for a group.
void ZelSceneObject_setChildObjects(ZelSceneObject object, ZelList_ZelSceneObject childObjects);
void ZelSceneObject_setTransform(ZelSceneObject object, ZelTransform transform);
void ZelSceneObject_setTranslation(ZelSceneObject object, ZelPoint3d translation);
void ZelSceneObject_setScale(ZelSceneObject object, ZelPoint3d scale);
void ZelSceneObject_setRealSize(ZelSceneObject object, bool isRealSize);
void ZelSceneObject_setPreservePhysicalSize(ZelSceneObject object, bool shouldPreservePhysicalSize);
void ZelSceneObject_setCameraFieldOfView(ZelSceneObject object, float fieldOfView);
void ZelSceneObject_setCameraDistanceMin(ZelSceneObject object, float distanceMin);
void ZelSceneObject_setCameraDistanceMax(ZelSceneObject object, float distanceMax);
/// The transform becomes ZelTransform_composite(current, transform): the current one, then the given one.
void ZelSceneObject_transform(ZelSceneObject object, ZelTransform transform);
/// Adds the vector to the translation.
void ZelSceneObject_translate(ZelSceneObject object, ZelPoint3d translation);
/// Multiplies the scale component-wise.
void ZelSceneObject_scale(ZelSceneObject object, ZelPoint3d scale);

// --- Identity, copy, counts -----------------------------------------------------------------------------------------

/// A new process-wide identifier; the first is 1.
uint64_t ZelSceneObject_getNextId(void);
/// A new record (NULL for NULL) sharing name, mesh and shader; a group's children are copied the same way.
ZelSceneObject ZelSceneObject_copy(const ZelSceneObject object);
/// The counts of the object's own mesh; 0 without one.
unsigned long ZelSceneObject_getVertexCount(const ZelSceneObject object);
unsigned long ZelSceneObject_getElementCount(const ZelSceneObject object);
/// Adds the tree's descendants and its vertex and element totals (the root's own included) to the three counters.
void ZelSceneObject_getStatistics(const ZelSceneObject object, unsigned long *descendantCount,
                                  unsigned long *totalVertexCount, unsigned long *totalElementCount);

// --- The value-type operation set -----------------------------------------------------------------------------------

/// NULL is ignored.
void ZelSceneObject_retain(ZelSceneObject object);
void ZelSceneObject_release(ZelSceneObject object);
/// The heap's deallocator; frees a deep tree without deep recursion.
void ZelSceneObject_free(void *object);
/// NULL (and "empty", unknown or missing "type") gives NULL; the identifier survives.
ZelSceneObject ZelSceneObject_makeFromJson(json_object *json);
/// NULL gives NULL (no JSON value).
json_object *ZelSceneObject_getJson(const ZelSceneObject object);
ZelSceneObject ZelSceneObject_makeFromString(const char *text);
/// Plain JSON text; "null" for NULL.
char *ZelSceneObject_getString(const ZelSceneObject object);
/// HTML; "No object" unless populated.
char *ZelSceneObject_getSummary(const ZelSceneObject object);

// --- Tree operations ------------------------------------------------------------------------------------------------

/// Breadth of each entry first, deeper entries put in front (see ZelSceneObject_treeState). The block returns false
/// to stop the walk; it must not change child lists.
void ZelSceneObject_visit(const ZelSceneObject object,
                          std::function<bool(ZelSceneObject currentObject, float modelviewMatrix[16])> function);
/// Depth first, children in order; the block may change the objects.
void ZelSceneObject_apply(ZelSceneObject object,
                          std::function<void(ZelSceneObject currentObject, float modelviewMatrix[16])> function);
/// Depth first; on success `ancestorObjects` holds the path from the root to the found object's parent and
/// *foundObject the object (borrowed); on failure the list is as it was.
bool ZelSceneObject_find(const ZelSceneObject object, ZelText nameToMatch, ZelList_ZelSceneObject ancestorObjects,
                         ZelSceneObject *foundObject);
bool ZelSceneObject_findById(const ZelSceneObject object, uint64_t idToMatch,
                             ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundObject);
bool ZelSceneObject_findWithType(const ZelSceneObject object, ZelSceneObjectSubType typeToMatch,
                                 ZelList_ZelSceneObject ancestorObjects, ZelSceneObject *foundObject);
/// The first camera in visiting order whose name contains `nameToMatch` (any camera for NULL); its transform is
/// replaced, in the tree, by its world transform.
bool ZelSceneObject_findCamera(ZelSceneObject object, ZelText nameToMatch, ZelSceneObject *foundCamera);
/// The lists are new and unretained (the caller takes them); without any light, the default lights.
void ZelSceneObject_findLights(const ZelSceneObject object, ZelColor *ambientColor, float *ambientBrightness,
                               ZelList_ZelSceneObject *pointLights, ZelList_ZelSceneObject *spotLights);
/// The zero box for NULL or a tree without geometry.
ZelBox ZelSceneObject_bounds(const ZelSceneObject object);
bool ZelSceneObject_meshBounds(const ZelSceneObject object, ZelBox *bounds, float matrix[16]);
void ZelSceneObject_center(ZelSceneObject object);
void ZelSceneObject_normalize(ZelSceneObject object);
/// A new, unretained text list of the distinct shader names in visiting order; NULL for NULL.
ZelList_ZelText ZelSceneObject_findShaderNames(const ZelSceneObject object);
/// Writes the tree to standard error and returns it.
ZelSceneObject ZelSceneObject_dump(const ZelSceneObject object);
void ZelSceneObject_setBlendMode(ZelSceneObject object, ZelBlendMode blendMode);
/// Every object with a mesh gets a shallow copy of it with the face culling set.
void ZelSceneObject_setFaceCulling(ZelSceneObject object, unsigned int faceCulling);
/// World-space geometry in at most three meshes (triangles, lines, points); NULL for NULL or no primitives.
ZelSceneObject ZelSceneObject_flatten(const ZelSceneObject object);

} // extern "C"

} // extern "C++"
#include "type/ZelSceneObjectBoolean.h"
