/*
 * Implements the colour operations: building from RGBA or HSLA and reading them back, hex text,
 * JSON reading and writing, HTML summaries, comparisons, and reductions over colour lists.
 * Channels are stored as floats while the public reals are doubles, so setters narrow and getters
 * widen. List functions walk their lists through forEachColor, which compiles to nothing when the
 * colour list header cannot be included; average then gives transparent black and areAllOpaque
 * false. Blending and brightness work on premultiplied channels, while stored colours keep
 * straight alpha.
 */
#include "type/ZelColor.h"

#include "platform/heap/ZelDeferCleanup.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelValueCommon.h"

#if __has_include("type/list/ZelList_ZelColor.h")
#include "type/list/ZelList_ZelColor.h"
// Defined only when the list header was found; forEachColor walks lists only under it.
#define ZEL_HAVE_COLOR_LIST 1
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(ZelColor) == 16, "a colour is four floats");

// C linkage comes from the header's declaration.
const char *ZelColor__moduleDetails =
    "{ \"title\" : \"Color\", \"description\" : \"A color, with component values specifying red, green, blue, and "
    "alpha (opacity).\", \"keywords\" : [ \"rgba\" ], \"version\" : \"1.0.0\", "
    "\"dependencies\" : [ \"ZelList_ZelColor\", \"ZelReal\", \"ZelText\" ] }";

namespace {

/// The 8-bit value of a channel: limited to 0..1 (NaN gives 0), times 255, truncated.
int eightBit(float channel) { return static_cast<int>(ZelReal_clamp(channel, 0, 1) * 255); }

// fmax skips a NaN channel, so r NaN, g 0.2, b 0.5 gives 0.5; minOfRGB does the same with fmin.
float maxOfRGB(const ZelColor &c) {
    return static_cast<float>(std::fmax(std::fmax(static_cast<double>(c.r), c.g), c.b));
}
float minOfRGB(const ZelColor &c) {
    return static_cast<float>(std::fmin(std::fmin(static_cast<double>(c.r), c.g), c.b));
}

/// Hands each colour of the list to `visit` in order until it returns false; nothing for a NULL list.
template <typename F> void forEachColor(ZelList_ZelColor colors, F visit) {
#ifdef ZEL_HAVE_COLOR_LIST
    // Indices run from 1 through count, not from 0 through count - 1.
    uint64_t count = ZelListGetCount_ZelColor(colors);
    for (uint64_t i = 1; i <= count; ++i)
        if (!visit(ZelListGetValue_ZelColor(colors, i)))
            return;
#else
    (void)colors;
    (void)visit;
#endif
}

} // namespace

extern "C" ZelColor ZelColor_makeWithRGBA(ZelReal r, ZelReal g, ZelReal b, ZelReal a) {
    return ZelColor{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
}

// Each out pointer may be NULL and is then skipped, so callers ask only for the channels they
// need.
extern "C" void ZelColor_getRGBA(ZelColor color, ZelReal *r, ZelReal *g, ZelReal *b, ZelReal *a) {
    if (r)
        *r = color.r;
    if (g)
        *g = color.g;
    if (b)
        *b = color.b;
    if (a)
        *a = color.a;
}

// Example: hue 0, saturation 1, lightness 0.5 takes the second formula, since 0.5 is not below
// 0.5, so q = 1 and p = 0. Red's t = 1/3 gives q and green's t = 0 gives p. Blue's t lands at 2/3,
// where either branch gives p, so the result is pure red.
extern "C" ZelColor ZelColor_makeWithHSLA(ZelReal hue, ZelReal saturation, ZelReal lightness, ZelReal alpha) {
    if (saturation < 0.00001)
        return ZelColor_makeWithRGBA(lightness, lightness, lightness, alpha);

    // fmod keeps the sign, so hue 1.25 becomes 0.25 while -0.25 stays -0.25; channel then wraps
    // each shifted t by one turn.
    hue = std::fmod(hue, 1);
    float L = static_cast<float>(ZelReal_clamp(lightness, 0, 1));
    float S = static_cast<float>(ZelReal_clamp(saturation, 0, 1));
    // The choice of formula looks at the lightness as given, the formula itself at the limited one.
    float q = lightness < 0.5 ? (1 + S) * L : L + S - L * S;
    float p = 2 * L - q;
    auto channel = [p, q](float t) -> float {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 0.16666667f)
            return p + (q - p) * 6 * t;
        if (t < 0.5f)
            return q;
        if (t < 0.6666667f)
            return p + (0.6666667f - t) * (q - p) * 6;
        return p;
    };
    // Red and blue sit a third of a turn on either side of green.
    const double third = 0.3333333432674408;
    float r = channel(static_cast<float>(hue + third));
    float g = channel(static_cast<float>(hue));
    float b = channel(static_cast<float>(hue - third));
    return ZelColor_makeWithRGBA(r, g, b, alpha);
}

// Example: (1, 0.5, 0) has max 1, min 0 and lightness 0.5. Saturation is 1 / (1 + 0) = 1. Red is
// largest, so hue is (0.5 - 0) / 1 = 0.5 sixths, that is 1/12 of a turn.
extern "C" void ZelColor_getHSLA(ZelColor color, ZelReal *hue, ZelReal *saturation, ZelReal *lightness,
                                 ZelReal *alpha) {
    float max = maxOfRGB(color);
    float min = minOfRGB(color);
    float l = (max + min) / 2;
    float h = l, s = l;
    if (max == min) {
        h = 0;
        s = 0;
    } else {
        float d = max - min;
        s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
        // Ties go to red, then green. The +6 when green is below blue keeps a red-led hue from
        // going negative.
        if (max == color.r)
            h = (color.g - color.b) / d + (color.g < color.b ? 6 : 0);
        else if (max == color.g)
            h = (color.b - color.r) / d + 2;
        else
            h = (color.r - color.g) / d + 4;
        h /= 6;
    }
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = s;
    if (lightness)
        *lightness = l;
    if (alpha)
        *alpha = color.a;
}

extern "C" ZelReal ZelColor_getLightness(ZelColor color) { return (maxOfRGB(color) + minOfRGB(color)) / 2; }

// Example: (1, 0.5, 0) gives 255, 127 (0.5 × 255 truncated) and 0, so the result is "#ff7f00".
extern "C" ZelText ZelColor_getHex(ZelColor color, bool includeAlpha) {
    char *text = includeAlpha ? ZelText_format("#%02x%02x%02x%02x", eightBit(color.r), eightBit(color.g),
                                               eightBit(color.b), eightBit(color.a))
                              : ZelText_format("#%02x%02x%02x", eightBit(color.r), eightBit(color.g),
                                               eightBit(color.b));
    ZelText hex = ZelText_make(text);
    free(text);
    return hex;
}

// Strings are tried first, then arrays, and anything else is looked up by key. A number or boolean
// therefore finds no keys and stays opaque black.
extern "C" ZelColor ZelColor_makeFromJson(struct json_object *js) {
    ZelColor c{0, 0, 0, 1};
    if (!js)
        return c;
    if (json_object_is_type(js, json_type_string)) {
        const char *text = json_object_get_string(js);
        if (!text)
            return c;
        // Example: "#f80" gives 15/15, 8/15 and 0/15, so (1, 0.533, 0, 1). A '#' text of any other
        // length keeps opaque black.
        if (text[0] == '#') {
            auto digit = [text](size_t i) { return static_cast<float>(ZelInteger_makeFromHexByte(text[i])); };
            auto byte = [&digit](size_t i) { return digit(i) * 16 + digit(i + 1); };
            switch (strlen(text)) {
            case 4:
                c = ZelColor{digit(1) / 15.f, digit(2) / 15.f, digit(3) / 15.f, 1};
                break;
            case 5:
                c = ZelColor{digit(1) / 15.f, digit(2) / 15.f, digit(3) / 15.f, digit(4) / 15.f};
                break;
            case 7:
                c = ZelColor{byte(1) / 255.f, byte(3) / 255.f, byte(5) / 255.f, 1};
                break;
            case 9:
                c = ZelColor{byte(1) / 255.f, byte(3) / 255.f, byte(5) / 255.f, byte(7) / 255.f};
                break;
            default:
                break;
            }
            return c;
        }
        // Each field is at most 20 characters. Fields sscanf cannot read keep their defaults, so
        // "0.5, 0.2" gives (0.5, 0.2, 0, 1).
        sscanf(text, "%20g, %20g, %20g, %20g", &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    if (json_object_is_type(js, json_type_array)) {
        size_t length = json_object_array_length(js);
        float *channels[] = {&c.r, &c.g, &c.b};
        for (size_t i = 0; i < 3 && i < length; ++i)
            *channels[i] = static_cast<float>(json_object_get_double(json_object_array_get_idx(js, i)));
        c.a = length >= 4 ? static_cast<float>(json_object_get_double(json_object_array_get_idx(js, 3))) : 1;
        return c;
    }
    // Each key present is read through ZelReal_makeFromJson; absent keys keep their defaults.
    const char *keys[] = {"r", "g", "b", "a"};
    float *channels[] = {&c.r, &c.g, &c.b, &c.a};
    for (int i = 0; i < 4; ++i) {
        struct json_object *o = nullptr;
        if (json_object_object_get_ex(js, keys[i], &o))
            *channels[i] = static_cast<float>(ZelReal_makeFromJson(o));
    }
    return c;
}

// Always writes the object form, although the reader also accepts text and arrays.
extern "C" struct json_object *ZelColor_getJson(const ZelColor value) {
    struct json_object *js = json_object_new_object();
    json_object_object_add(js, "r", ZelReal_getJson(value.r));
    json_object_object_add(js, "g", ZelReal_getJson(value.g));
    json_object_object_add(js, "b", ZelReal_getJson(value.b));
    json_object_object_add(js, "a", ZelReal_getJson(value.a));
    return js;
}

extern "C" char *ZelColor_getSummary(const ZelColor value) {
    ZelText hex = ZelColor_getHex(value, false);
    // getHex's text holds no reference, so one is taken here. The deferred release gives it back
    // when the function returns, after the format call has used hex twice.
    ZelRetain(hex);
    ZelDeferCleanup([&] { ZelRelease(hex); });
    return ZelText_format(
        "<style> th,td { text-align: right; } td { font-weight: normal; } .left { text-align: left; } </style> "
        "<table cellspacing=6> <tr> <td class='left'><span "
        "style='background-color:%s;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></td> <th>Red</th> <th>Green</th> "
        "<th>Blue</th> <th>Alpha</th> </tr>\n"
        " <tr> <th>Normalized:</th> <td>%4.03f</td> <td>%4.03f</td> <td>%4.03f</td> <td>%4.03f</td> </tr>\n"
        " <tr> <th>8-bit:</th> <td>%d</td> <td>%d</td> <td>%d</td> <td>%d</td> </tr>\n"
        " <tr> <th>Hex:</th> <td class='left' colspan=4>&nbsp;%s</td> </tr> </table>",
        hex, value.r, value.g, value.b, value.a, eightBit(value.r), eightBit(value.g), eightBit(value.b),
        eightBit(value.a), hex);
}

// The swatch clamps through eightBit, while the four figures print the raw channels to two
// decimals.
extern "C" char *ZelColor_getShortSummary(const ZelColor value) {
    return ZelText_format("<span style='background-color:#%02x%02x%02x;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> "
                          "%4.02f, %4.02f, %4.02f, %4.02f",
                          eightBit(value.r), eightBit(value.g), eightBit(value.b), value.r, value.g, value.b,
                          value.a);
}

extern "C" ZelColor ZelColor_makeFromString(const char *str) {
    return ZelValue_makeFromJsonText(str, ZelColor_makeFromJson);
}

extern "C" char *ZelColor_getString(const ZelColor value) { return ZelValue_takeJsonString(ZelColor_getJson(value)); }

extern "C" void ZelColor_retain(ZelColor) {}
extern "C" void ZelColor_release(ZelColor) {}

extern "C" bool ZelColor_areEqual(const ZelColor value1, const ZelColor value2) {
    return ZelReal_areEqual(value1.r, value2.r) && ZelReal_areEqual(value1.g, value2.g) &&
           ZelReal_areEqual(value1.b, value2.b) && ZelReal_areEqual(value1.a, value2.a);
}

// The difference is formed in single precision. A NaN channel fails the <= test, which makes the
// colours unequal.
extern "C" bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, const float tolerance) {
    auto near = [tolerance](float x, float y) {
        float difference = x - y;
        return std::fabs(static_cast<double>(difference)) <= static_cast<double>(tolerance);
    };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

// A NaN channel compares false both ways, so it counts as a tie and the next channel decides; four
// ties give false.
extern "C" bool ZelColor_isLessThan(const ZelColor a, const ZelColor b) {
    const float ca[] = {a.r, a.g, a.b, a.a};
    const float cb[] = {b.r, b.g, b.b, b.a};
    for (int i = 0; i < 4; ++i) {
        if (ca[i] < cb[i])
            return true;
        if (cb[i] < ca[i])
            return false;
    }
    return false;
}

// Example: (1, 0, 0, 1) and (0, 0, 1, 0) sum to r 1, b 0 and alpha 1, giving (1, 0, 0, 0.5). The
// transparent colour adds no hue but halves alpha.
extern "C" ZelColor ZelColor_average(ZelList_ZelColor colors) {
    float r = 0, g = 0, b = 0, a = 0;
    uint64_t count = 0;
    forEachColor(colors, [&](ZelColor c) {
        r += c.r * c.a;
        g += c.g * c.a;
        b += c.b * c.a;
        a += c.a;
        ++count;
        return true;
    });
    // Written as a negated >= so that a NaN total also returns transparent black.
    if (!(a >= 0.00001f))
        return ZelColor{0, 0, 0, 0};
    return ZelColor{r / a, g / a, b / a, a / static_cast<float>(count)};
}

extern "C" bool ZelColor_isOpaque(ZelColor color) { return color.a >= 1; }

// Stops at the first colour that is not opaque, because visit returns the running result.
extern "C" bool ZelColor_areAllOpaque(ZelList_ZelColor colors) {
    bool any = false, all = true;
    forEachColor(colors, [&](ZelColor c) {
        any = true;
        all = ZelColor_isOpaque(c);
        return all;
    });
    return any && all;
}

extern "C" ZelColor ZelColor_premultiply(ZelColor color) {
    return ZelColor{color.r * color.a, color.g * color.a, color.b * color.a, color.a};
}

// Example: (1, 1, 1, 0.5) premultiplies to 0.5 per channel, so Rec601, Average, Lightness and each
// single channel give 0.5. Rec709 also gives 0.5, because its weights sum to 1.
extern "C" ZelReal ZelColor_brightness(ZelColor color, ZelThresholdType rule) {
    ZelColor c = ZelColor_premultiply(color);
    double r = c.r, g = c.g, b = c.b;
    // Plain comparisons, not fmax/fmin: a NaN channel is not skipped here.
    double largest = r > g ? r : g;
    largest = b > largest ? b : largest;
    double smallest = r < g ? r : g;
    smallest = b < smallest ? b : smallest;
    switch (rule) {
    case ZelThresholdType_Rec601Luminance:
        return 0.299 * r + 0.587 * g + 0.114 * b;
    case ZelThresholdType_Rec709Luminance:
        // Channels are raised to 2.2, weighted and summed, and the sum is raised to 1/2.2.
        return std::pow(0.2126 * std::pow(r, 2.2) + 0.7152 * std::pow(g, 2.2) + 0.0722 * std::pow(b, 2.2),
                        0.45454545454545453);
    case ZelThresholdType_Lightness:
        return (largest + smallest) / 2;
    case ZelThresholdType_Average:
        return (r + g + b) / 3;
    case ZelThresholdType_Maximum:
        return largest;
    case ZelThresholdType_Minimum:
        return smallest;
    case ZelThresholdType_Red:
        return r;
    case ZelThresholdType_Green:
        return g;
    case ZelThresholdType_Blue:
        return b;
    // Premultiplying leaves alpha unchanged, so this returns the colour's own alpha.
    default:
        return c.a;
    }
}

// Example: (1, 0, 0, 1) to (0, 0, 1, 0) at t 0.5 blends to (0.5, 0, 0, 0.5) premultiplied, which
// divides back to (1, 0, 0, 0.5). The transparent end lends no colour.
extern "C" ZelColor ZelColor_lerp(ZelColor a, ZelColor b, float t) {
    ZelColor pa = ZelColor_premultiply(a);
    ZelColor pb = ZelColor_premultiply(b);
    ZelColor m{pa.r * (1 - t) + pb.r * t, pa.g * (1 - t) + pb.g * t, pa.b * (1 - t) + pb.b * t,
               pa.a * (1 - t) + pb.a * t};
    float alpha = static_cast<float>(ZelReal_makeNonzero(m.a));
    return ZelColor{m.r / alpha, m.g / alpha, m.b / alpha, m.a};
}
