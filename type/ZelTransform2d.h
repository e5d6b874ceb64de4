// ZelTransform2d: the translation, rotation (radians, counter-clockwise about z) and scale of a layer; a point is
// scaled, then rotated, then translated. A plain value passed by value (24 bytes); retain and release do nothing.
// Every function may be called from any thread. The conversions to and from the 3D transform are declared with
// ZelTransform (type/ZelTransform.h).
#pragma once

#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelReal.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelTransform2d {
    ZelPoint2d translation;
    ZelReal rotation;
    ZelPoint2d scale;
} ZelTransform2d;

extern const char *ZelTransform2d__moduleDetails;

ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale);
/// Translation (0, 0), rotation 0, scale (1, 1).
ZelTransform2d ZelTransform2d_makeIdentity(void);
ZelPoint2d ZelTransform2d_transform_ZelPoint2d(ZelTransform2d transform, ZelPoint2d point);
ZelPoint3d ZelTransform2d_transform_ZelPoint3d(ZelTransform2d transform, ZelPoint3d point);

/// Reads {"translation": [x, y], "rotation": radians, "scale": [x, y]}; missing keys keep the identity's parts.
/// "identity", NULL and any other non-object give the identity. The JSON value stays the caller's.
ZelTransform2d ZelTransform2d_makeFromJson(struct json_object *js);
/// The string "identity" for (near-)identity transforms, otherwise the object above.
struct json_object *ZelTransform2d_getJson(const ZelTransform2d value);
/// malloc'd; the caller frees it.
char *ZelTransform2d_getSummary(const ZelTransform2d value);
ZelTransform2d ZelTransform2d_makeFromString(const char *str);
/// JSON text; malloc'd, the caller frees it.
char *ZelTransform2d_getString(const ZelTransform2d value);
void ZelTransform2d_retain(ZelTransform2d value);
void ZelTransform2d_release(ZelTransform2d value);

#ifdef __cplusplus
}
#endif
