#include "node/zel.math/zel.math.round.h"

#include <cmath>
#include <cstdint>

const char *zel_math_round__moduleDetails =
    "{ \"title\" : \"Round\", \"keywords\" : [ \"near\", \"close\", \"approximate\", \"integer\", \"whole\", "
    "\"real\" ], \"version\" : \"2.0.0\", \"node\" : { \"exampleCompositions\" : [ ] } }";

extern "C" ZelInteger zel_math_round_roundReal(ZelReal real) {
    // Converting NaN or a real outside the 64-bit range to an integer is undefined: both get defined results.
    if (std::isnan(real))
        return 0;
    double r = std::round(real); // halves away from zero
    if (r >= 9223372036854775808.0)
        return INT64_MAX;
    if (r < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<ZelInteger>(r);
}

extern "C" void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded) { *rounded = zel_math_round_roundReal(real); }
