/*
 * Implements the 4D point functions, forwarding most of them to the shared templates with a
 * component count of 4, and adds normalization and scaling. Unlike the 3D file, object components
 * are read and written as reals, so non-finite values written by getJson come back through
 * makeFromJson. List functions copy the list into a contiguous vector first, through itemsOf.
 */
#include "type/ZelPoint4d.h"

#include "type/ZelPoint_internal.h"

#if __has_include("type/list/ZelList_ZelPoint4d.h")
#include "type/list/ZelList_ZelPoint4d.h"
// Without the list header every list reads as empty.
#define ZEL_HAVE_POINT_LIST 1
#endif

#include <cmath>
#include <cstddef>
#include <vector>

using namespace ZelPointDetail;

// Four floats fill the 16-byte record with no padding, so the templates' array indexing reaches
// every component.
static_assert(sizeof(ZelPoint4d) == 16, "a 4D point occupies a 16-byte vector");
static_assert(offsetof(ZelPoint4d, w) == 12, "components are contiguous floats");

// C linkage comes from the header's declaration.
const char *ZelPoint4d__moduleDetails =
    "{ \"title\" : \"4D Point\", \"description\" : \"A floating-point 4-dimensional Cartesian spatial location.\", "
    "\"keywords\" : [ \"coordinate\" ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelList_ZelPoint4d\", \"ZelReal\", \"ZelText\", ], }";

namespace {
constexpr int N = 4;
using P = ZelPoint4d;

// Copies positions 1..count into a vector; positions reported by extremeOf are index + 1.
std::vector<P> itemsOf(ZelList_ZelPoint4d list) {
    std::vector<P> items;
#ifdef ZEL_HAVE_POINT_LIST
    uint64_t count = ZelListGetCount_ZelPoint4d(list);
    items.reserve(count);
    for (uint64_t i = 1; i <= count; ++i)
        items.push_back(ZelListGetValue_ZelPoint4d(list, i));
#else
    (void)list;
#endif
    return items;
}
} // namespace

extern "C" ZelPoint4d ZelPoint4d_make(ZelReal x, ZelReal y, ZelReal z, ZelReal w) {
    return ZelPoint4d{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

extern "C" ZelPoint4d ZelPoint4d_makeFromJson(struct json_object *js) {
    // Text is scanned as four numbers of at most 20 characters each; object values go through
    // ZelReal_makeFromJson, so the strings written for NaN and infinities read back.
    return makeFromJson<P, N>(js, "%20g, %20g, %20g, %20g", ComponentReader::real);
}

extern "C" struct json_object *ZelPoint4d_getJson(const ZelPoint4d value) {
    return getJson<P, N>(value, ComponentReader::real);
}

extern "C" char *ZelPoint4d_getSummary(const ZelPoint4d value) {
    return ZelText_format("%g, %g, %g, %g", value.x, value.y, value.z, value.w);
}

extern "C" ZelPoint4d ZelPoint4d_makeFromString(const char *str) {
    return makeFromString<P, ZelPoint4d_makeFromJson>(str);
}

// The temporary object is released inside jsonToString; the caller frees only the string.
extern "C" char *ZelPoint4d_getString(const ZelPoint4d value) { return jsonToString(ZelPoint4d_getJson(value)); }

extern "C" void ZelPoint4d_retain(ZelPoint4d) {}
extern "C" void ZelPoint4d_release(ZelPoint4d) {}

extern "C" bool ZelPoint4d_areEqual(const ZelPoint4d valueA, const ZelPoint4d valueB) {
    return areEqualAsReals<P, N>(valueA, valueB);
}

extern "C" bool ZelPoint4d_isLessThan(const ZelPoint4d valueA, const ZelPoint4d valueB) {
    // Compares x first and moves on to y, z, w only on a tie; equal points are not less than each
    // other.
    return isLessThan<P, N>(valueA, valueB);
}

extern "C" ZelPoint4d ZelPoint4d_min(const ZelPoint4d a, const ZelPoint4d b) { return min<P, N>(a, b); }
extern "C" ZelPoint4d ZelPoint4d_max(const ZelPoint4d a, const ZelPoint4d b) { return max<P, N>(a, b); }

extern "C" bool ZelPoint4d_isWithinRange(ZelPoint4d value, ZelPoint4d minimum, ZelPoint4d maximum) {
    return isWithinRange<P, N>(value, minimum, maximum);
}

extern "C" ZelPoint4d ZelPoint4d_minList(ZelList_ZelPoint4d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, true);
}

extern "C" ZelPoint4d ZelPoint4d_maxList(ZelList_ZelPoint4d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    // Only a strictly larger point replaces the best, so among equal maxima the earliest position
    // is reported.
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, false);
}

extern "C" ZelPoint4d ZelPoint4d_average(ZelList_ZelPoint4d values) {
    std::vector<P> items = itemsOf(values);
    return average<P, N>(items.data(), items.size());
}

extern "C" bool ZelPoint4d_areEqualListWithinTolerance(ZelList_ZelPoint4d values, ZelPoint4d tolerance) {
    std::vector<P> items = itemsOf(values);
    // Fails when any spread exceeds its tolerance or is NaN; a negative tolerance component fails
    // any list of two or more points.
    return areEqualWithinTolerance<P, N>(items.data(), items.size(), tolerance);
}

extern "C" ZelPoint4d ZelPoint4d_random(const ZelPoint4d minimum, const ZelPoint4d maximum) {
    return random<P, N>(minimum, maximum);
}

extern "C" ZelPoint4d ZelPoint4d_randomWithState(unsigned short state[3], const ZelPoint4d minimum,
                                                 const ZelPoint4d maximum) {
    // Draws x, y, z, w in that order from the one state.
    return randomWithState<P, N>(state, minimum, maximum);
}

extern "C" ZelPoint4d ZelPoint4d_normalize(ZelPoint4d p) {
    // Length computed inline in single precision: the quaternion (0, 0, 0, 2) normalizes to (0, 0,
    // 0, 1), the identity rotation with scalar last.
    float m = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w);
    return ZelPoint4d{p.x / m, p.y / m, p.z / m, p.w / m};
}

extern "C" ZelPoint4d ZelPoint4d_multiply(ZelPoint4d p, float factor) {
    // Scales all four components alike, w included.
    return ZelPoint4d{p.x * factor, p.y * factor, p.z * factor, p.w * factor};
}
