/*
 * Implements a 2D point of two contiguous single-precision floats as a C-callable value type:
 * construction, JSON and text conversion, comparison, range checks, list aggregates, random
 * points, vector arithmetic and grid snapping. Most operations forward to ZelPointDetail templates
 * instantiated with P = ZelPoint2d and N = 2. Equality, the arithmetic and snapping are written
 * out in this file. List operations first copy the list into a std::vector through itemsOf, and
 * the templates then work on that plain storage. Points are passed by value, so retain and release
 * do nothing.
 */
#include "type/ZelPoint2d.h"

#include "type/ZelPoint_internal.h"
#include "type/ZelValueCommon.h"

#if __has_include("type/list/ZelList_ZelPoint2d.h")
#include "type/list/ZelList_ZelPoint2d.h"
// Marks that the list header was found; without it itemsOf yields no elements, so every list
// operation sees an empty list.
#define ZEL_HAVE_POINT_LIST 1
#endif

#include <cmath>
#include <cstddef>
#include <vector>

using namespace ZelPointDetail;

// The size and offset checks fail compilation if padding or a changed component type would break
// the two-floats-in-a-row layout.
static_assert(sizeof(ZelPoint2d) == 8, "a 2D point is one 8-byte pair");
static_assert(offsetof(ZelPoint2d, y) == 4, "components are contiguous floats");

// C linkage comes from the header's declaration.
const char *ZelPoint2d__moduleDetails =
    "{ \"title\" : \"2D Point\", \"description\" : \"A floating-point 2-dimensional Cartesian spatial location.\", "
    "\"keywords\" : [ \"coordinate\" ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelList_ZelPoint2d\", \"ZelReal\", \"ZelText\", ], }";

namespace {
// The component count handed to every shared template; it must match the two floats checked above.
constexpr int N = 2;
using P = ZelPoint2d;

/// The list's elements copied out, so the aggregates can walk plain storage.
std::vector<P> itemsOf(ZelList_ZelPoint2d list) {
    std::vector<P> items;
#ifdef ZEL_HAVE_POINT_LIST
    uint64_t count = ZelListGetCount_ZelPoint2d(list);
    items.reserve(count);
    // List positions start at 1, so the loop runs from 1 through count inclusive; an empty list
    // copies nothing.
    for (uint64_t i = 1; i <= count; ++i)
        items.push_back(ZelListGetValue_ZelPoint2d(list, i));
#else
    (void)list;
#endif
    return items;
}
} // namespace

extern "C" ZelPoint2d ZelPoint2d_make(ZelReal x, ZelReal y) {
    // ZelReal components narrow to float here, so precision beyond single precision is lost on
    // construction.
    return ZelPoint2d{static_cast<float>(x), static_cast<float>(y)};
}

extern "C" ZelPoint2d ZelPoint2d_makeFromJson(struct json_object *js) {
    return makeFromJson<P, N>(js, "%20g, %20g", ComponentReader::real);
}

extern "C" struct json_object *ZelPoint2d_getJson(const ZelPoint2d value) {
    return getJson<P, N>(value, ComponentReader::real);
}

extern "C" char *ZelPoint2d_getSummary(const ZelPoint2d value) { return ZelText_format("%g, %g", value.x, value.y); }

extern "C" ZelPoint2d ZelPoint2d_makeFromString(const char *str) {
    return makeFromString<P, ZelPoint2d_makeFromJson>(str);
}

extern "C" char *ZelPoint2d_getString(const ZelPoint2d value) { return jsonToString(ZelPoint2d_getJson(value)); }

extern "C" void ZelPoint2d_retain(ZelPoint2d) {}
extern "C" void ZelPoint2d_release(ZelPoint2d) {}

extern "C" bool ZelPoint2d_areEqual(const ZelPoint2d valueA, const ZelPoint2d valueB) {
    // Differences in single precision, strictly below the tolerance: inf - inf is NaN, so infinities never match.
    float dx = valueA.x - valueB.x;
    float dy = valueA.y - valueB.y;
    // Example: an x difference of 0.000005 matches, but exactly 0.00001 does not. The test is
    // absolute, so large coordinates whose float spacing exceeds the tolerance match only when
    // equal.
    return std::fabs(static_cast<double>(dx)) < 0.00001 && std::fabs(static_cast<double>(dy)) < 0.00001;
}

extern "C" bool ZelPoint2d_isLessThan(const ZelPoint2d valueA, const ZelPoint2d valueB) {
    return isLessThan<P, N>(valueA, valueB);
}

extern "C" ZelPoint2d ZelPoint2d_min(const ZelPoint2d a, const ZelPoint2d b) { return min<P, N>(a, b); }
extern "C" ZelPoint2d ZelPoint2d_max(const ZelPoint2d a, const ZelPoint2d b) { return max<P, N>(a, b); }

extern "C" bool ZelPoint2d_isWithinRange(ZelPoint2d value, ZelPoint2d minimum, ZelPoint2d maximum) {
    return isWithinRange<P, N>(value, minimum, maximum);
}

extern "C" ZelPoint2d ZelPoint2d_minList(ZelList_ZelPoint2d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    // The final true selects the minimum; maxList passes false.
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, true);
}

extern "C" ZelPoint2d ZelPoint2d_maxList(ZelList_ZelPoint2d values, uint64_t *outputPosition) {
    std::vector<P> items = itemsOf(values);
    return extremeOf<P, N>(items.data(), items.size(), outputPosition, false);
}

extern "C" ZelPoint2d ZelPoint2d_average(ZelList_ZelPoint2d values) {
    std::vector<P> items = itemsOf(values);
    return average<P, N>(items.data(), items.size());
}

extern "C" bool ZelPoint2d_areEqualListWithinTolerance(ZelList_ZelPoint2d values, ZelPoint2d tolerance) {
    std::vector<P> items = itemsOf(values);
    return areEqualWithinTolerance<P, N>(items.data(), items.size(), tolerance);
}

extern "C" ZelPoint2d ZelPoint2d_random(const ZelPoint2d minimum, const ZelPoint2d maximum) {
    return random<P, N>(minimum, maximum);
}

extern "C" ZelPoint2d ZelPoint2d_randomWithState(unsigned short state[3], const ZelPoint2d minimum,
                                                 const ZelPoint2d maximum) {
    return randomWithState<P, N>(state, minimum, maximum);
}

extern "C" ZelPoint2d ZelPoint2d_add(ZelPoint2d a, ZelPoint2d b) { return ZelPoint2d{a.x + b.x, a.y + b.y}; }
extern "C" ZelPoint2d ZelPoint2d_subtract(ZelPoint2d a, ZelPoint2d b) { return ZelPoint2d{a.x - b.x, a.y - b.y}; }
extern "C" ZelPoint2d ZelPoint2d_multiply(ZelPoint2d p, float scalar) { return ZelPoint2d{p.x * scalar, p.y * scalar}; }
extern "C" float ZelPoint2d_magnitude(ZelPoint2d p) { return std::sqrt(p.x * p.x + p.y * p.y); }
extern "C" float ZelPoint2d_distance(ZelPoint2d a, ZelPoint2d b) { return ZelPoint2d_magnitude(ZelPoint2d_subtract(a, b)); }

extern "C" ZelPoint2d ZelPoint2d_makeNonzero(ZelPoint2d p) {
    // Each component goes through ZelReal_makeNonzero separately, so one axis is adjusted without
    // touching the other.
    return ZelPoint2d{static_cast<float>(ZelReal_makeNonzero(p.x)), static_cast<float>(ZelReal_makeNonzero(p.y))};
}

namespace {
/// One component of ZelPoint2d_snap: ZelReal_snap's rule carried out in single precision.
float snapComponent(float x, float centre, float spacing) {
    // Example: x 7, centre 1 and spacing 4 give 6 / 4 = 1.5, which std::round takes away from zero
    // to 2, so the result is 1 + 4 * 2 = 9.
    float s = static_cast<float>(ZelReal_makeNonzero(spacing));
    // The rounded quotient becomes a 32-bit integer as the real rule has it: saturated, NaN counting as 0.
    float steps = static_cast<float>(ZelValue_saturateToInt32(std::round((x - centre) / s)));
    return centre + s * steps;
}
} // namespace

extern "C" ZelPoint2d ZelPoint2d_snap(ZelPoint2d p, ZelPoint2d centre, ZelPoint2d spacing) {
    // Axes snap independently, each to its own centre and spacing, so the grid may be rectangular.
    return ZelPoint2d{snapComponent(p.x, centre.x, spacing.x), snapComponent(p.y, centre.y, spacing.y)};
}

extern "C" void ZelPoint2d_setArray(float *array, ZelPoint2d p) {
    // The array must hold at least two floats; x goes first, matching the struct's layout.
    array[0] = p.x;
    array[1] = p.y;
}
