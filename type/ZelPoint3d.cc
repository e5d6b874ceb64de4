/*
 * Implements the 3D point functions by forwarding most of them to the shared templates with a
 * component count of 3, and adds single-precision vector arithmetic of its own. List functions
 * first copy the list into a contiguous std::vector through itemsOf, because the templates walk
 * raw arrays. Text output goes through getJson and then jsonToString, and text input through
 * makeFromString and then makeFromJson, so both text forms share one object layout.
 */
#include "type/ZelPoint3d.h"

#include "type/ZelPoint_internal.h"

#if __has_include("type/list/ZelList_ZelPoint3d.h")
#include "type/list/ZelList_ZelPoint3d.h"
// Without the list header itemsOf sees every list as empty, so the list functions give their
// empty-list results.
#define ZEL_HAVE_POINT_LIST 1
#endif

#include <cmath>
#include <cstddef>
#include <vector>

using namespace ZelPointDetail;

// component() indexes a point as an array of floats, so these checks guard that layout; N = 3
// keeps the templates off the fourth, meaningless float.
static_assert(sizeof(ZelPoint3d) == 16, "a 3D point occupies a 16-byte vector");
static_assert(offsetof(ZelPoint3d, y) == 4 && offsetof(ZelPoint3d, z) == 8, "components are contiguous floats");

// C linkage comes from the header's declaration.
const char *ZelPoint3d__moduleDetails =
    "{ \"title\" : \"3D Point\", \"description\" : \"A floating-point 3-dimensional Cartesian spatial location.\", "
    "\"keywords\" : [ \"coordinate\" ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelList_ZelPoint3d\", \"ZelBoolean\", \"ZelReal\", \"ZelText\", ], }";

namespace {
constexpr int N = 3;
using P = ZelPoint3d;

// Copies positions 1..count in order, so vector index i is list position i + 1, which extremeOf
// reports.
std::vector<P> itemsOf(ZelList_ZelPoint3d list) {
    std::vector<P> items;
#ifdef ZEL_HAVE_POINT_LIST
    uint64_t count = ZelListGetCount_ZelPoint3d(list);
    items.reserve(count);
    for (uint64_t i = 1; i <= count; ++i)
        items.push_back(ZelListGetValue_ZelPoint3d(list, i));
#else
    (void)list;
#endif
    return items;
}
} // namespace

extern "C" ZelPoint3d ZelPoint3d_make(ZelReal x, ZelReal y, ZelReal z) {
    return ZelPoint3d{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

extern "C" ZelPoint3d ZelPoint3d_makeFromJson(struct json_object *js) {
    // Text is scanned as up to three numbers of at most 20 characters each, and the template's
    // fourth pointer goes unused; object values are read as plain JSON doubles, unlike the 4D
    // reader.
    return makeFromJson<P, N>(js, "%20g, %20g, %20g", ComponentReader::jsonDouble);
}

extern "C" struct json_object *ZelPoint3d_getJson(const ZelPoint3d value) {
    return getJson<P, N>(value, ComponentReader::jsonDouble);
}

extern "C" char *ZelPoint3d_getSummary(const ZelPoint3d value) {
    return ZelText_format("%g, %g, %g", value.x, value.y, value.z);
}

extern "C" ZelPoint3d ZelPoint3d_makeFromString(const char *str) {
    return makeFromString<P, ZelPoint3d_makeFromJson>(str);
}

// jsonToString releases the new object after copying its text, so the caller owns only the string.
extern "C" char *ZelPoint3d_getString(const ZelPoint3d value) { return jsonToString(ZelPoint3d_getJson(value)); }

extern "C" void ZelPoint3d_retain(ZelPoint3d) {}
extern "C" void ZelPoint3d_release(ZelPoint3d) {}

extern "C" bool ZelPoint3d_areEqual(const ZelPoint3d valueA, const ZelPoint3d valueB) {
    return areEqualAsReals<P, N>(valueA, valueB);
}

extern "C" bool ZelPoint3d_isLessThan(const ZelPoint3d valueA, const ZelPoint3d valueB) {
    return isLessThan<P, N>(valueA, valueB);
}

// Per component, not lexicographic: min((1, 5, 2), (3, 0, 2)) is (1, 0, 2). A NaN in a yields b's
// component; a NaN in b alone is passed over.
extern "C" ZelPoint3d ZelPoint3d_min(const ZelPoint3d a, const ZelPoint3d b) { return min<P, N>(a, b); }
extern "C" ZelPoint3d ZelPoint3d_max(const ZelPoint3d a, const ZelPoint3d b) { return max<P, N>(a, b); }

extern "C" bool ZelPoint3d_isWithinRange(ZelPoint3d value, ZelPoint3d minimum, ZelPoint3d maximum) {
    return isWithinRange<P, N>(value, minimum, maximum);
}

extern "C" ZelPoint3d ZelPoint3d_minList(ZelList_ZelPoint3d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    // Only a strictly smaller point replaces the running best, so ties keep the earliest: (1, 2,
    // 0), (0, 9, 9), (0, 9, 9) gives (0, 9, 9) at position 2.
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, true);
}

extern "C" ZelPoint3d ZelPoint3d_maxList(ZelList_ZelPoint3d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, false);
}

extern "C" ZelPoint3d ZelPoint3d_average(ZelList_ZelPoint3d values) {
    std::vector<P> items = itemsOf(values);
    return average<P, N>(items.data(), items.size());
}

extern "C" bool ZelPoint3d_areEqualListWithinTolerance(ZelList_ZelPoint3d values, ZelPoint3d tolerance) {
    std::vector<P> items = itemsOf(values);
    // Spread is maximum minus minimum per component: x values 1.0, 1.5, 1.2 spread 0.5, which
    // passes a tolerance of 0.5.
    return areEqualWithinTolerance<P, N>(items.data(), items.size(), tolerance);
}

extern "C" ZelPoint3d ZelPoint3d_random(const ZelPoint3d minimum, const ZelPoint3d maximum) {
    return random<P, N>(minimum, maximum);
}

extern "C" ZelPoint3d ZelPoint3d_randomWithState(unsigned short state[3], const ZelPoint3d minimum,
                                                 const ZelPoint3d maximum) {
    return randomWithState<P, N>(state, minimum, maximum);
}

extern "C" float ZelPoint3d_magnitude(ZelPoint3d p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

extern "C" ZelPoint3d ZelPoint3d_normalize(ZelPoint3d p) {
    float m = ZelPoint3d_magnitude(p);
    // (3, 0, 4) has magnitude 5 and normalizes to (0.6, 0, 0.8).
    return ZelPoint3d{p.x / m, p.y / m, p.z / m};
}

extern "C" ZelPoint3d ZelPoint3d_add(ZelPoint3d a, ZelPoint3d b) {
    return ZelPoint3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

extern "C" ZelPoint3d ZelPoint3d_subtract(ZelPoint3d a, ZelPoint3d b) {
    return ZelPoint3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

extern "C" ZelPoint3d ZelPoint3d_multiply(ZelPoint3d p, float factor) {
    return ZelPoint3d{p.x * factor, p.y * factor, p.z * factor};
}

extern "C" ZelPoint3d ZelPoint3d_crossProduct(ZelPoint3d a, ZelPoint3d b) {
    // Right-handed: (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    return ZelPoint3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

extern "C" float ZelPoint3d_dotProduct(ZelPoint3d a, ZelPoint3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

extern "C" float ZelPoint3d_distance(ZelPoint3d a, ZelPoint3d b) {
    return ZelPoint3d_magnitude(ZelPoint3d_subtract(a, b));
}

// The array must hold at least three floats.
extern "C" ZelPoint3d ZelPoint3d_makeFromArray(const float *array) { return ZelPoint3d{array[0], array[1], array[2]}; }

extern "C" void ZelPoint3d_setArray(float *array, ZelPoint3d p) {
    array[0] = p.x;
    array[1] = p.y;
    array[2] = p.z;
}
