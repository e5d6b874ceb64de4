// The real type.
#include "type/ZelReal.h"

#include "type/ZelInteger.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelReal.h"

#include <cmath>
#include <cstdlib>
#include <limits>

extern "C" {
const char *ZelReal__moduleDetails =
    "{ \"title\" : \"Real\", \"description\" : \"A floating-point number.\", \"keywords\" : [ \"double\", \"float\", "
    "\"number\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelReal\", \"ZelInteger\", \"ZelText\" ] }";
}

// A NULL value gives 0 before any json-c call; a double is taken as it is, and an integer is read
// through 64 bits, so large integers are not cut to 32 bits first.
ZelReal ZelReal_makeFromJson(json_object *json) {
    if (!json)
        return 0;
    if (json_object_is_type(json, json_type_double))
        return json_object_get_double(json);
    if (json_object_is_type(json, json_type_int))
        return static_cast<ZelReal>(json_object_get_int64(json));
    // Any other type falls back to its text through atof, which reads the "nan", "inf" and "-inf"
    // strings that ZelReal_getJson writes, so those values round-trip; text atof cannot parse
    // gives 0.
    const char *text = json_object_get_string(json);
    return text ? atof(text) : 0;
}

// JSON has no literal for NaN or the infinities, so they go out as strings; finite values stay
// JSON numbers.
json_object *ZelReal_getJson(ZelReal value) {
    if (std::isnan(value))
        return json_object_new_string("nan");
    if (std::isinf(value))
        return json_object_new_string(value < 0 ? "-inf" : "inf");
    return json_object_new_double(value);
}

char *ZelReal_getSummary(ZelReal value) { return ZelValue_format("%.11g", value); }

ZelReal ZelReal_makeFromString(const char *text) { return ZelValue_makeFromJsonText(text, ZelReal_makeFromJson); }

char *ZelReal_getString(ZelReal value) { return ZelValue_takeJsonString(ZelReal_getJson(value)); }

void ZelReal_retain(ZelReal) {}

void ZelReal_release(ZelReal) {}

// Infinities are compared exactly because inf - inf is NaN, which would fail the tolerance test
// even for equal infinities. The tolerance is absolute and not transitive: 1.000004 equals
// 1.000012, but 0.00001 does not equal 0.00003.
bool ZelReal_areEqual(ZelReal a, ZelReal b) {
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 0.00001;
}

bool ZelReal_isLessThan(ZelReal a, ZelReal b) { return a < b; }

bool ZelReal_isWithinRange(ZelReal value, ZelReal minimum, ZelReal maximum) {
    return minimum <= value && value <= maximum;
}

// fmod keeps the sign of its first argument, so a negative remainder is moved up by one span:
// wrapping -30 into [0, 360) gives -30, then 330. The last test also matches -0.0, which comes
// back as +0.
ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum) {
    ZelReal span = maximum - minimum;
    ZelReal d = std::fmod(value - minimum, span);
    if (d < 0)
        d += span;
    ZelReal result = minimum + d;
    return result == 0 ? 0.0 : result;
}

ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum) {
    // Dividing by the same upper bound maps the draw onto [0, 1] with both ends reachable; n =
    // 2147483647 gives exactly maximum.
    ZelInteger n = ZelInteger_random(0, 2147483647);
    return minimum + (maximum - minimum) * (static_cast<ZelReal>(n) / 2147483647.0);
}

ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum) {
    ZelInteger n = ZelInteger_randomWithState(state, 0, 2147483647);
    return minimum + (maximum - minimum) * (static_cast<ZelReal>(n) / 2147483647.0);
}

// copysign keeps the sign bit even of -0.0, so makeNonzero(-0.0) is -0.000001.
ZelReal ZelReal_makeNonzero(ZelReal value) {
    if (std::fabs(value) >= 0.000001)
        return value;
    return std::copysign(0.000001, value);
}

ZelReal ZelReal_snap(ZelReal value, ZelReal centre, ZelReal spacing) {
    // Worked case: snap(7.4, 1, 2) gives (7.4 - 1) / 2 = 3.2, rounded to 3 steps, so 1 + 2 x 3 =
    // 7; a zero spacing becomes 0.000001 so the division is defined.
    ZelReal s = ZelReal_makeNonzero(spacing);
    // The quotient is taken as a 32-bit integer; out-of-range and NaN quotients are mapped explicitly.
    int32_t steps = ZelValue_saturateToInt32(std::round((value - centre) / s));
    return centre + s * steps;
}

ZelReal ZelReal_bezier3(ZelReal p0, ZelReal p1, ZelReal p2, ZelReal p3, ZelReal t) {
    // Bernstein form with u = 1 - t: t = 0 gives p0 and t = 1 gives p3.
    ZelReal u = 1 - t;
    return p0 * u * u * u + 3 * p1 * u * u * t + 3 * p2 * u * t * t + p3 * t * t * t;
}

// The extremes are searched from the first element that orders at all, so that no list leaves the caller's
// position unset: a lone +inf is its own minimum, and only a list of NaNs has none (position 0, NaN).
template <typename Better> static ZelReal findExtreme(ZelList_ZelReal list, uint64_t *outPosition, Better better) {
    uint64_t n = ZelListGetCount_ZelReal(list);
    const ZelReal *v = ZelListGetData_ZelReal(list);
    uint64_t position = 0;
    ZelReal extreme = n ? std::numeric_limits<ZelReal>::quiet_NaN() : 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (std::isnan(v[i]))
            continue;
        // Position 0 means nothing taken yet, since stored positions are 1-based; the strict
        // comparison keeps the first of equal elements. For [NaN, 3, 1] the minimum is 1 at
        // position 3.
        if (position == 0 || better(v[i], extreme)) {
            extreme = v[i];
            position = i + 1;
        }
    }
    if (outPosition)
        *outPosition = position;
    return extreme;
}

ZelReal ZelReal_minList(ZelList_ZelReal list, uint64_t *outPosition) {
    return findExtreme(list, outPosition, [](ZelReal a, ZelReal b) { return a < b; });
}

ZelReal ZelReal_maxList(ZelList_ZelReal list, uint64_t *outPosition) {
    return findExtreme(list, outPosition, [](ZelReal a, ZelReal b) { return a > b; });
}

ZelReal ZelReal_average(ZelList_ZelReal list) {
    uint64_t n = ZelListGetCount_ZelReal(list);
    if (n == 0)
        return 0;
    const ZelReal *v = ZelListGetData_ZelReal(list);
    ZelReal sum = 0;
    // Sums in list order; one NaN element makes the mean NaN.
    for (uint64_t i = 0; i < n; ++i)
        sum += v[i];
    return sum / static_cast<ZelReal>(n);
}

bool ZelReal_areEqualListWithinTolerance(ZelList_ZelReal list, ZelReal tolerance) {
    uint64_t n = ZelListGetCount_ZelReal(list);
    if (n < 2)
        return true;
    const ZelReal *v = ZelListGetData_ZelReal(list);
    ZelReal minimum = v[0], maximum = v[0];
    for (uint64_t i = 1; i < n; ++i) {
        // Written so that a NaN element takes both extremes, and the list is then not within any tolerance.
        minimum = v[i] > minimum ? minimum : v[i];
        maximum = maximum > v[i] ? maximum : v[i];
    }
    // Example: [1, 1.5, 1.2] with tolerance 0.5 gives 1.5 - 1 = 0.5, which is within; a NaN
    // tolerance fails the comparison and gives false.
    return tolerance >= maximum - minimum;
}
