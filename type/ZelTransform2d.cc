/*
 * Converts a 2D layer transform to and from the 3D ZelTransform, and reads, writes and summarises
 * it as JSON. The 3D form is an Euler-kind transform with only a z angle and a z scale of 1, so
 * ZelTransform_get2d gets the given angle back, and the point transforms reuse the 3D code by
 * building that form on each call. JSON output and the summary share one identity test: a
 * transform within 0.00001 of the identity in every part is written as the string "identity", and
 * ZelTransform2d_makeFromJson reads that back as the exact identity.
 */
#include "type/ZelTransform2d.h"

#include "type/ZelText.h"
#include "type/ZelTransform.h"
#include "type/ZelValueCommon.h"

#include <cmath>
#include <cstring>

// Compilation fails if the two points and the ZelReal stop adding up to the 24 bytes the header
// promises.
static_assert(sizeof(ZelTransform2d) == 24, "a 2D transform is copied as 24 bytes");

const char *ZelTransform2d__moduleDetails =
    "{ \"title\" : \"2D Transform\", \"description\" : \"A 2D transformation (scale, rotation, translation).\", "
    "\"keywords\" : [ ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelPoint2d\", \"ZelReal\", \"ZelText\", \"ZelTransform\", ] }";

namespace {

bool isIdentity(const ZelTransform2d &t) {
    // Each part is tested on its own with a strict less-than, e.g. scale (1.00002, 1) is not the
    // identity, while translation (0.000009, 0) is.
    const double tolerance = static_cast<double>(0.00001f);
    return std::fabs(t.translation.x) < tolerance && std::fabs(t.translation.y) < tolerance &&
           std::fabs(t.scale.x - 1.) < tolerance && std::fabs(t.scale.y - 1.) < tolerance &&
           std::fabs(t.rotation) < tolerance;
}

/// Elements 0 and 1 of a JSON array; missing elements, or a value that isn't an array, read as 0.
ZelPoint2d pointFromArray(struct json_object *array) {
    // The zero defaults make [5] read as (5, 0) and a non-array read as (0, 0); elements past the
    // second are ignored.
    float v[2] = {0, 0};
    if (json_object_is_type(array, json_type_array)) {
        size_t length = json_object_array_length(array);
        for (size_t i = 0; i < 2 && i < length; ++i)
            v[i] = static_cast<float>(json_object_get_double(json_object_array_get_idx(array, i)));
    }
    return ZelPoint2d{v[0], v[1]};
}

struct json_object *arrayOf(ZelPoint2d p) {
    struct json_object *array = json_object_new_array();
    json_object_array_add(array, json_object_new_double(p.x));
    json_object_array_add(array, json_object_new_double(p.y));
    return array;
}

} // namespace

extern "C" ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale) {
    return ZelTransform2d{translation, rotation, scale};
}

extern "C" ZelTransform2d ZelTransform2d_makeIdentity(void) {
    return ZelTransform2d{ZelPoint2d{0, 0}, 0, ZelPoint2d{1, 1}};
}

extern "C" ZelTransform ZelTransform_makeFrom2d(ZelTransform2d t) {
    // The ZelReal angle is narrowed to float; z gets translation 0 and scale 1, so 2D points keep
    // z = 0.
    return ZelTransform_makeEuler(ZelPoint3d{t.translation.x, t.translation.y, 0},
                                  ZelPoint3d{0, 0, static_cast<float>(t.rotation)},
                                  ZelPoint3d{t.scale.x, t.scale.y, 1});
}

extern "C" ZelTransform2d ZelTransform_get2d(ZelTransform t) {
    // For a transform made by ZelTransform_makeFrom2d the Euler angles come back as given, so the
    // angle round-trips; other kinds get a z angle derived from the matrix, and any x and y tilt
    // is dropped.
    return ZelTransform2d{ZelPoint2d{t.translation.x, t.translation.y}, ZelTransform_getEuler(t).z,
                          ZelPoint2d{t.scale.x, t.scale.y}};
}

extern "C" ZelPoint2d ZelTransform2d_transform_ZelPoint2d(ZelTransform2d transform, ZelPoint2d point) {
    return ZelTransform_transform_ZelPoint2d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" ZelPoint3d ZelTransform2d_transform_ZelPoint3d(ZelTransform2d transform, ZelPoint3d point) {
    return ZelTransform_transform_ZelPoint3d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" ZelTransform2d ZelTransform2d_makeFromJson(struct json_object *js) {
    // Starting from the identity lets missing keys keep its parts, e.g. {"rotation": 1} gives
    // translation (0, 0) and scale (1, 1).
    ZelTransform2d t = ZelTransform2d_makeIdentity();
    // The string "identity" fails the object test, so it ends here as the identity.
    if (!js || !json_object_is_type(js, json_type_object))
        return t;
    struct json_object *o = nullptr;
    if (json_object_object_get_ex(js, "rotation", &o))
        t.rotation = json_object_get_double(o);
    if (json_object_object_get_ex(js, "translation", &o))
        t.translation = pointFromArray(o);
    if (json_object_object_get_ex(js, "scale", &o))
        t.scale = pointFromArray(o);
    return t;
}

extern "C" struct json_object *ZelTransform2d_getJson(const ZelTransform2d value) {
    if (isIdentity(value))
        return json_object_new_string("identity");
    struct json_object *js = json_object_new_object();
    json_object_object_add(js, "translation", arrayOf(value.translation));
    json_object_object_add(js, "rotation", json_object_new_double(value.rotation));
    json_object_object_add(js, "scale", arrayOf(value.scale));
    return js;
}

extern "C" char *ZelTransform2d_getSummary(const ZelTransform2d value) {
    if (isIdentity(value))
        return strdup("identity transform (no change)");
    // The angle is stored in radians but shown in degrees as 180 r / π, e.g. 1.5707963 shows as
    // 90°.
    return ZelText_format("<div>translation (%g, %g)</div>\n<div>rotation %g°</div>\n<div>scale (%g, %g)</div>",
                          value.translation.x, value.translation.y, 180 * value.rotation / 3.141592653589793,
                          value.scale.x, value.scale.y);
}

extern "C" ZelTransform2d ZelTransform2d_makeFromString(const char *str) {
    // Parses the text as JSON and passes it to ZelTransform2d_makeFromJson, so the text forms
    // match the JSON forms.
    return ZelValue_makeFromJsonText(str, ZelTransform2d_makeFromJson);
}

extern "C" char *ZelTransform2d_getString(const ZelTransform2d value) {
    return ZelValue_takeJsonString(ZelTransform2d_getJson(value));
}

extern "C" void ZelTransform2d_retain(ZelTransform2d) {}
extern "C" void ZelTransform2d_release(ZelTransform2d) {}
