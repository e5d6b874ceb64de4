// The integer type.
#include "type/ZelInteger.h"

#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelInteger.h"

#include <cmath>
#include <cstdlib>

extern "C" {
const char *ZelInteger__moduleDetails =
    "{ \"title\" : \"Integer\", \"description\" : \"A signed 64-bit integer.\", \"keywords\" : [ \"number\", "
    "\"signed\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelInteger\", ], }";
}

ZelInteger ZelInteger_makeFromJson(json_object *json) {
    if (!json)
        return 0;
    // A JSON integer is returned as json-c holds it, with no conversion through double.
    if (json_object_is_type(json, json_type_int))
        return json_object_get_int64(json);
    if (json_object_is_type(json, json_type_double)) {
        double d = json_object_get_double(json);
        // Infinities map to the extremes, the inverse of getJson, so INT64_MIN and INT64_MAX
        // survive a round trip through JSON.
        if (std::isinf(d))
            return d < 0 ? INT64_MIN : INT64_MAX;
        return ZelValue_truncateToInt64(d);
    }
    // Strings, booleans and other types are read through their json-c text. strtold reads only the
    // number at the start of that text, so "12.9abc" is read as 12.9 before truncation.
    const char *text = json_object_get_string(json);
    if (!text)
        return 0;
    return ZelValue_truncateToInt64(strtold(text, nullptr));
}

json_object *ZelInteger_getJson(ZelInteger value) {
    // The two extremes are written as doubles, the inverse of the infinity case in makeFromJson.
    if (value == INT64_MIN)
        return json_object_new_double(-INFINITY);
    if (value == INT64_MAX)
        return json_object_new_double(INFINITY);
    return json_object_new_int64(value);
}

char *ZelInteger_getSummary(ZelInteger value) { return ZelInteger_getString(value); }

ZelInteger ZelInteger_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelInteger_makeFromJson);
}

char *ZelInteger_getString(ZelInteger value) { return ZelValue_takeJsonString(ZelInteger_getJson(value)); }

void ZelInteger_retain(ZelInteger) {}

void ZelInteger_release(ZelInteger) {}

bool ZelInteger_areEqual(ZelInteger a, ZelInteger b) { return a == b; }

bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b) { return a < b; }

bool ZelInteger_isWithinRange(ZelInteger value, ZelInteger minimum, ZelInteger maximum) {
    return minimum <= value && value <= maximum;
}

ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger limitA, ZelInteger limitB) {
    // 128-bit arithmetic: the span of the whole 64-bit range and the distances to it do not fit in 64 bits.
    __int128 lower = limitA < limitB ? limitA : limitB;
    __int128 upper = limitA < limitB ? limitB : limitA;
    // This is the count of values in the closed range, up to 2^64 when the limits span the whole
    // 64-bit range.
    __int128 span = upper - lower + 1;
    __int128 v = value;
    // Above the range, the fold counts up from lower: with limits 1 and 3, value 4 gives 1 + 0 % 3
    // = 1 and value 5 gives 1 + 1 = 2.
    if (v > upper)
        return static_cast<ZelInteger>(lower + (v - upper - 1) % span);
    // Below the range, the remainder is zero or negative because C++ % truncates toward zero, and
    // it is added to upper: value 0 gives 3 + 0 = 3 and value -1 gives 3 + (-1) = 2.
    if (v < lower)
        return static_cast<ZelInteger>(upper + (v - lower + 1) % span);
    return value;
}

ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger limitA, ZelInteger limitB) {
    ZelInteger lower = limitA < limitB ? limitA : limitB;
    ZelInteger upper = limitA < limitB ? limitB : limitA;
    return value < lower ? lower : (value > upper ? upper : value);
}

/// Uniform in [0, bound): rejects the lowest draws so that every residue is equally likely.
static uint32_t ZelInteger_arc4random_uniform(uint32_t bound) {
    // A bound of 0 or 1 has only one result, 0, and draws nothing.
    if (bound < 2)
        return 0;
    // -bound wraps to 2^32 - bound, so threshold is 2^32 mod bound. For bound 3 it is 1, and
    // rejecting r = 0 leaves 2^32 - 1 draws, a multiple of 3.
    uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    uint32_t r;
    do
        r = arc4random();
    while (r < threshold);
    return r % bound;
}

/// Uniform in [0, span), or over all 64-bit words when span is 0 (the whole range), by the same rejection.
template <typename Draw64> static uint64_t ZelInteger_uniform64(uint64_t span, Draw64 draw) {
    // A span of 0 stands for all 2^64 values, and every draw covers those without rejection.
    if (span == 0)
        return draw();
    // 0 - span wraps the same way as in the 32-bit version, so threshold is 2^64 mod span.
    uint64_t threshold = (0 - span) % span;
    uint64_t r;
    do
        r = draw();
    while (r < threshold);
    return r % span;
}

ZelInteger ZelInteger_random(ZelInteger limitA, ZelInteger limitB) {
    if (limitA == limitB)
        return limitA;
    ZelInteger lower = limitA < limitB ? limitA : limitB;
    ZelInteger upper = limitA < limitB ? limitB : limitA;
    // Unsigned, so that a span of the whole range wraps to 0 instead of overflowing.
    uint64_t span = static_cast<uint64_t>(upper) - static_cast<uint64_t>(lower) + 1;
    uint64_t u;
    // Spans that fit in 32 bits take one arc4random per try. Wider spans, and the whole range
    // (span 0), join two 32-bit outputs into one 64-bit draw.
    if (span != 0 && span <= UINT32_MAX)
        u = ZelInteger_arc4random_uniform(static_cast<uint32_t>(span));
    else
        u = ZelInteger_uniform64(span, [] { return (static_cast<uint64_t>(arc4random()) << 32) | arc4random(); });
    // Unsigned addition wraps back into the signed range: limits -1 and 1 give span 3, and lower +
    // u is -1, 0 or 1.
    return static_cast<ZelInteger>(static_cast<uint64_t>(lower) + u);
}

void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed) {
    // Only bits 0 to 47 are kept, so seeds that differ only in their top 16 bits give the same
    // state.
    uint64_t bits = static_cast<uint64_t>(seed);
    state[0] = static_cast<unsigned short>(bits & 0xffff);
    state[1] = static_cast<unsigned short>((bits >> 16) & 0xffff);
    state[2] = static_cast<unsigned short>((bits >> 32) & 0xffff);
}

ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger limitA, ZelInteger limitB) {
    if (limitA == limitB)
        return limitA;
    ZelInteger lower = limitA < limitB ? limitA : limitB;
    ZelInteger upper = limitA < limitB ? limitB : limitA;
    uint64_t span = static_cast<uint64_t>(upper) - static_cast<uint64_t>(lower) + 1;
    uint64_t u;
    if (span != 0 && span <= 2147483648u) {
        // One jrand48 draw per try: the sequence of a seed is fixed by this path.
        int64_t limit = static_cast<int64_t>((2147483648u / span) * span);
        long r;
        do
            r = jrand48(state);
        while (r < 0 || r >= limit);
        u = static_cast<uint64_t>(r) % span;
    } else {
        // Wider spans would make that limit 0 and never end; they draw 64 bits from two outputs instead.
        u = ZelInteger_uniform64(span, [state] {
            // The two outputs are drawn in separate statements, so the first always becomes the
            // high word; within one expression the order of the two calls would be unspecified.
            // The lambda copies the state pointer, so each draw advances the caller's state.
            uint64_t high = static_cast<uint32_t>(jrand48(state));
            return (high << 32) | static_cast<uint32_t>(jrand48(state));
        });
    }
    return static_cast<ZelInteger>(static_cast<uint64_t>(lower) + u);
}

ZelInteger ZelInteger_makeFromHexByte(char character) {
    static const struct HexTable {
        signed char values[256];
        // values() zero-fills the table before the digits are set, so every byte that is not a hex
        // digit gives 0, the same as '0'.
        constexpr HexTable() : values() {
            for (int c = '0'; c <= '9'; ++c)
                values[c] = static_cast<signed char>(c - '0');
            for (int c = 'A'; c <= 'F'; ++c)
                values[c] = static_cast<signed char>(c - 'A' + 10);
            for (int c = 'a'; c <= 'f'; ++c)
                values[c] = static_cast<signed char>(c - 'a' + 10);
        }
    } table;
    // Converting through unsigned char sends bytes above 127, which are negative chars, to indices
    // 128 to 255.
    return table.values[static_cast<unsigned char>(character)];
}

// The extremes start at the first element, so that every non-empty list reports a position (a list holding only
// the largest value is its own minimum).
template <typename Better>
static ZelInteger findExtreme(ZelList_ZelInteger list, uint64_t *outPosition, Better better) {
    uint64_t n = ZelListGetCount_ZelInteger(list);
    const ZelInteger *v = ZelListGetData_ZelInteger(list);
    uint64_t position = n ? 1 : 0;
    ZelInteger extreme = n ? v[0] : 0;
    for (uint64_t i = 1; i < n; ++i)
        if (better(v[i], extreme)) {
            extreme = v[i];
            position = i + 1;
        }
    if (outPosition)
        *outPosition = position;
    return extreme;
}

ZelInteger ZelInteger_minList(ZelList_ZelInteger list, uint64_t *outPosition) {
    return findExtreme(list, outPosition, [](ZelInteger a, ZelInteger b) { return a < b; });
}

ZelInteger ZelInteger_maxList(ZelList_ZelInteger list, uint64_t *outPosition) {
    return findExtreme(list, outPosition, [](ZelInteger a, ZelInteger b) { return a > b; });
}

ZelInteger ZelInteger_average(ZelList_ZelInteger list) {
    uint64_t n = ZelListGetCount_ZelInteger(list);
    if (n == 0)
        return 0;
    const ZelInteger *v = ZelListGetData_ZelInteger(list);
    // A 128-bit sum cannot overflow for any list that fits in memory, and the mean always fits in 64 bits.
    __int128 sum = 0;
    for (uint64_t i = 0; i < n; ++i)
        sum += v[i];
    // Division truncates toward zero: [-3, 0] sums to -3 and gives -1.
    return static_cast<ZelInteger>(sum / static_cast<__int128>(n));
}

bool ZelInteger_areEqualListWithinTolerance(ZelList_ZelInteger list, ZelInteger tolerance) {
    uint64_t n = ZelListGetCount_ZelInteger(list);
    if (n < 2)
        return true;
    const ZelInteger *v = ZelListGetData_ZelInteger(list);
    ZelInteger minimum = v[0], maximum = v[0];
    for (uint64_t i = 1; i < n; ++i) {
        minimum = v[i] < minimum ? v[i] : minimum;
        maximum = v[i] > maximum ? v[i] : maximum;
    }
    // The widening keeps maximum - minimum from overflowing, as with INT64_MIN and INT64_MAX. A
    // negative tolerance fails for any two or more elements, since the difference is never
    // negative.
    return static_cast<__int128>(maximum) - minimum <= tolerance;
}
