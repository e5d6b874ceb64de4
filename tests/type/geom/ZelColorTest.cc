/*
 * Exercises the colour type through every route: reading JSON as hex text, comma text, arrays and
 * objects, with opaque black as the fallback; writing JSON, hex and HTML summaries; converting to
 * and from hue, saturation and lightness; averaging lists and checking opacity; brightness rules;
 * tolerant equality and ordering; and premultiplied blending. The helpers take ownership of
 * returned C strings and compare channels with an optional tolerance. The summary test also
 * compares the heap's live count before and after, so temporary text the summary builds must be
 * released.
 */
#include "type/ZelColor.h"
#include "type/list/ZelList_ZelColor.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// A single-precision NaN, used to fill colour channels directly.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Frees the returned text; null becomes "(null)" so failures print rather than crash.
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

// The default tolerance of 0 makes every channel comparison exact.
void expectColor(ZelColor c, float r, float g, float b, float a, float tolerance = 0) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

struct ReadCase {
    const char *json;
    float r, g, b, a;
};

// Hex digits scale by 15 in the 3- and 4-digit forms (8 becomes 8/15) and by 255 in the 6- and
// 8-digit forms. Other lengths give opaque black. Comma text and arrays fill channels in order,
// with missing colour channels at 0 and alpha at 1, and extra array items are ignored. Object keys
// default the same way.
TEST(ZelColor, ReadingJson) {
    const ReadCase cases[] = {
        {"\"#f80\"", 1, 8 / 15.f, 0, 1},
        {"\"#F80C\"", 1, 8 / 15.f, 0, 12 / 15.f},
        {"\"#ff8800\"", 1, 136 / 255.f, 0, 1},
        {"\"#ff880080\"", 1, 136 / 255.f, 0, 128 / 255.f},
        {"\"#12345\"", 0, 0, 0, 1}, // six characters: no form of that length
        {"\"#\"", 0, 0, 0, 1},
        {"\"#GG0000\"", 0, 0, 0, 1}, // G counts as 0
        {"\"0.2, 0.4, 0.6\"", 0.2f, 0.4f, 0.6f, 1},
        {"\"0.2, 0.4, 0.6, 0.8\"", 0.2f, 0.4f, 0.6f, 0.8f},
        {"\"0.5\"", 0.5f, 0, 0, 1},
        {"\"red\"", 0, 0, 0, 1},
        {"[1, 0, 0]", 1, 0, 0, 1},
        {"[0.1, 0.2]", 0.1f, 0.2f, 0, 1},
        {"[0.1, 0.2, 0.3, 0.4, 9]", 0.1f, 0.2f, 0.3f, 0.4f},
        {"{\"g\": 0.5}", 0, 0.5f, 0, 1},
        {"{\"r\": 1, \"g\": 0.5, \"b\": 0.25, \"a\": 0}", 1, 0.5f, 0.25f, 0},
        {"null", 0, 0, 0, 1},
        {"42", 0, 0, 0, 1},
        {"not json", 0, 0, 0, 1},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.json);
        expectColor(ZelColor_makeFromString(c.json), c.r, c.g, c.b, c.a);
    }
    // Null input reads as opaque black through both entry points.
    expectColor(ZelColor_makeFromJson(nullptr), 0, 0, 0, 1);
    expectColor(ZelColor_makeFromString(nullptr), 0, 0, 0, 1);
}

// Out-of-range channels such as 1.5 and -0.5 survive the JSON round trip unclamped. A NaN channel
// is written as the quoted "nan", integral channels are written with ".0", and the quoted form
// reads back as NaN.
TEST(ZelColor, JsonRoundTripsAndNonFiniteChannels) {
    const ZelColor colors[] = {{0, 0, 0, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {1.5f, -0.5f, 2, 0}};
    for (ZelColor c : colors) {
        ZelColor back = ZelColor_makeFromString(take(ZelColor_getString(c)).c_str());
        expectColor(back, c.r, c.g, c.b, c.a);
    }
    EXPECT_EQ(take(ZelColor_getString(ZelColor{nan, 0.5f, 0, 1})), "{\"r\":\"nan\",\"g\":0.5,\"b\":0.0,\"a\":1.0}");
    EXPECT_TRUE(std::isnan(ZelColor_makeFromString("{\"r\":\"nan\"}").r));
}

TEST(ZelColor, Hex) {
    struct {
        ZelColor color;
        bool alpha;
        const char *hex;
    } cases[] = {
        {{0.5f, 1, 1.5f, -1}, true, "#7fffff00"},
        {{0.5f, 1, 1.5f, -1}, false, "#7fffff"},
        {{0, 0, 0, 1}, true, "#000000ff"},
        {{nan, 0.2f, 1, 1}, false, "#0033ff"},
    };
    for (const auto &c : cases) {
        ZelText hex = ZelColor_getHex(c.color, c.alpha);
        ZelRetain(hex);
        EXPECT_STREQ(hex, c.hex);
        ZelRelease(hex);
    }
}

// Orange (1, 0.5, 0) gives 127 for green in both the 8-bit row and the hex text.
TEST(ZelColor, Summaries) {
    // The hexadecimal text held while the summary is built is given back.
    unsigned long live = ZelHeap_getLiveCount();
    std::string summary = take(ZelColor_getSummary(ZelColor{1, 0.5f, 0, 1}));
    EXPECT_EQ(summary.find("<style> th,td { text-align: right; }"), 0u);
    EXPECT_NE(summary.find("<span style='background-color:#ff7f00;'>"), std::string::npos) << summary;
    EXPECT_NE(summary.find("</tr>\n <tr> <th>Normalized:</th> <td>1.000</td> <td>0.500</td> <td>0.000</td> "
                           "<td>1.000</td> </tr>\n <tr> <th>8-bit:</th> <td>255</td> <td>127</td> <td>0</td> "
                           "<td>255</td> </tr>\n <tr> <th>Hex:</th> <td class='left' colspan=4>&nbsp;#ff7f00</td> "
                           "</tr> </table>"),
              std::string::npos)
        << summary;
    EXPECT_EQ(ZelHeap_getLiveCount(), live);
    // The swatch uses clamped hex without alpha (blue 2 becomes ff), while the numbers show the
    // raw channels to two decimals.
    EXPECT_EQ(take(ZelColor_getShortSummary(ZelColor{1, 0.5f, 2, 0.25f})),
              "<span style='background-color:#ff7fff;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> 1.00, 0.50, 2.00, 0.25");
}

// Hue runs from 0 to 1, so 1 gives the same red as 0, 1/3 gives green and 2/3 gives blue. Zero
// saturation gives a grey equal to the lightness, even above 1.
TEST(ZelColor, HueSaturationLightness) {
    expectColor(ZelColor_makeWithHSLA(0, 0, 0.7, 1), 0.7f, 0.7f, 0.7f, 1);
    expectColor(ZelColor_makeWithHSLA(0, 0, 1.7, 1), 1.7f, 1.7f, 1.7f, 1); // a grey's lightness is not limited
    expectColor(ZelColor_makeWithHSLA(0, 1, 0.5, 1), 1, 0, 0, 1, 1e-6f);
    expectColor(ZelColor_makeWithHSLA(1, 1, 0.5, 0.5), 1, 0, 0, 0.5f, 1e-6f);
    expectColor(ZelColor_makeWithHSLA(1.0 / 3, 1, 0.5, 1), 0, 1, 0, 1, 1e-5f);
    expectColor(ZelColor_makeWithHSLA(2.0 / 3, 1, 0.25, 1), 0, 0, 0.5f, 1, 1e-5f);

    // Pure green gives hue 1/3, saturation 1 and lightness 0.5. A grey gives hue and saturation 0.
    // Alpha may be skipped with a null pointer.
    ZelReal h, s, l, a;
    ZelColor_getHSLA(ZelColor{0, 1, 0, 0.25f}, &h, &s, &l, &a);
    EXPECT_NEAR(h, 1.0 / 3, 1e-6);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(l, 0.5);
    EXPECT_EQ(a, 0.25);
    ZelColor_getHSLA(ZelColor{0.3f, 0.3f, 0.3f, 1}, &h, &s, &l, nullptr);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(l, 0.3, 1e-6);
    // Round trips through HSL for a few saturated colours.
    for (ZelColor c : {ZelColor{0.2f, 0.4f, 0.9f, 1}, ZelColor{0.9f, 0.1f, 0.5f, 1}, ZelColor{0.7f, 0.6f, 0.1f, 1}}) {
        ZelColor_getHSLA(c, &h, &s, &l, &a);
        expectColor(ZelColor_makeWithHSLA(h, s, l, a), c.r, c.g, c.b, c.a, 1e-5f);
    }
    // Lightness is (max + min) / 2: (1 + 0) / 2 = 0.5.
    EXPECT_NEAR(ZelColor_getLightness(ZelColor{1, 0.5f, 0, 1}), 0.5, 1e-7);
}

// Empty and null lists average to fully transparent black, not opaque black, and count as not all
// opaque. Colour channels are weighted by alpha, so opaque red with transparent blue gives red at
// alpha 0.5.
TEST(ZelColor, AverageAndOpacity) {
    ZelList_ZelColor list = ZelListCreate_ZelColor();
    ZelList_ZelColor_retain(list);
    expectColor(ZelColor_average(list), 0, 0, 0, 0);
    EXPECT_FALSE(ZelColor_areAllOpaque(list));
    EXPECT_FALSE(ZelColor_areAllOpaque(nullptr));
    expectColor(ZelColor_average(nullptr), 0, 0, 0, 0);

    ZelListAppendValue_ZelColor(list, ZelColor{1, 0, 0, 1});
    EXPECT_TRUE(ZelColor_areAllOpaque(list));
    ZelListAppendValue_ZelColor(list, ZelColor{0, 0, 1, 0});
    expectColor(ZelColor_average(list), 1, 0, 0, 0.5f);
    EXPECT_FALSE(ZelColor_areAllOpaque(list));
    ZelList_ZelColor_release(list);

    ZelList_ZelColor clear = ZelListCreate_ZelColor();
    ZelList_ZelColor_retain(clear);
    ZelListAppendValue_ZelColor(clear, ZelColor{1, 1, 1, 0.000001f});
    // When the total alpha is below 0.00001, the average falls back to all zeros.
    expectColor(ZelColor_average(clear), 0, 0, 0, 0); // total alpha below 0.00001
    ZelList_ZelColor_release(clear);

    // Any alpha of at least 1 counts as opaque; 0.999 does not.
    EXPECT_TRUE(ZelColor_isOpaque(ZelColor{0, 0, 0, 1.5f}));
    EXPECT_FALSE(ZelColor_isOpaque(ZelColor{0, 0, 0, 0.999f}));
}

// Rules are given as plain numbers and as named values. For (0.2, 0.6, 0.4), lightness (0.6 + 0.2)
// / 2 and the mean (0.2 + 0.6 + 0.4) / 3 are both 0.4.
TEST(ZelColor, Brightness) {
    ZelColor halfWhite{1, 1, 1, 0.5f};
    EXPECT_NEAR(ZelColor_brightness(halfWhite, 0), 0.5, 0.00001);
    EXPECT_NEAR(ZelColor_brightness(halfWhite, 1), 0.5, 0.0001);
    EXPECT_EQ(ZelColor_brightness(halfWhite, 3), 0.5);
    EXPECT_EQ(ZelColor_brightness(halfWhite, 42), 0.5);
    ZelColor c{0.2f, 0.6f, 0.4f, 1};
    struct {
        ZelThresholdType rule;
        double value;
    } rules[] = {{ZelThresholdType_Lightness, 0.4},
                 {ZelThresholdType_Average, 0.4},
                 {ZelThresholdType_Maximum, 0.6},
                 {ZelThresholdType_Minimum, 0.2},
                 {ZelThresholdType_Red, 0.2},
                 {ZelThresholdType_Green, 0.6},
                 {ZelThresholdType_Blue, 0.4},
                 {ZelThresholdType_Alpha, 1}};
    for (const auto &r : rules)
        EXPECT_NEAR(ZelColor_brightness(c, r.rule), r.value, 1e-6) << r.rule;
}

// Channel equality uses the same tolerance as reals, and NaN channels never match. The explicit
// tolerance is inclusive: a difference of exactly 0.25 passes. Ordering compares r, g, b, a in
// turn, so a larger green decides before blue or alpha count.
TEST(ZelColor, EqualityAndOrder) {
    EXPECT_TRUE(ZelColor_areEqual(ZelColor{1, 0, 0, 1}, ZelColor{1.000009f, 0, 0, 1}));
    EXPECT_FALSE(ZelColor_areEqual(ZelColor{1, 0, 0, 1}, ZelColor{1.00002f, 0, 0, 1}));
    EXPECT_FALSE(ZelColor_areEqual(ZelColor{nan, 0, 0, 1}, ZelColor{nan, 0, 0, 1}));
    EXPECT_TRUE(ZelColor_areEqualWithinTolerance(ZelColor{0.5f, 0, 0, 1}, ZelColor{0.75f, 0, 0, 1}, 0.25f));
    EXPECT_FALSE(ZelColor_areEqualWithinTolerance(ZelColor{0.5f, 0, 0, 1}, ZelColor{0.75f, 0, 0, 1}, 0.2499f));
    EXPECT_TRUE(ZelColor_isLessThan(ZelColor{0, 1, 1, 1}, ZelColor{0, 1, 1, 2}));
    EXPECT_FALSE(ZelColor_isLessThan(ZelColor{0, 1, 1, 1}, ZelColor{0, 1, 1, 1}));
    EXPECT_FALSE(ZelColor_isLessThan(ZelColor{0, 2, 0, 0}, ZelColor{0, 1, 1, 1}));
}

// Premultiplying scales r, g and b by alpha. Blending mixes premultiplied channels and divides by
// the blended alpha: halfway from opaque red to transparent blue gives premultiplied (0.5, 0, 0)
// at alpha 0.5, which is red again. When the blended alpha is 0, the channels come out 0.
TEST(ZelColor, PremultiplyAndLerp) {
    expectColor(ZelColor_premultiply(ZelColor{1, 0.5f, 0.25f, 0.5f}), 0.5f, 0.25f, 0.125f, 0.5f);
    // Halfway from opaque red to transparent blue keeps the red hue and halves the alpha.
    expectColor(ZelColor_lerp(ZelColor{1, 0, 0, 1}, ZelColor{0, 0, 1, 0}, 0.5f), 1, 0, 0, 0.5f, 1e-6f);
    expectColor(ZelColor_lerp(ZelColor{1, 0, 0, 1}, ZelColor{0, 0, 1, 1}, 0.25f), 0.75f, 0, 0.25f, 1, 1e-6f);
    // Two transparent colours blend to alpha 0 without dividing by zero.
    ZelColor clear = ZelColor_lerp(ZelColor{1, 1, 1, 0}, ZelColor{0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(clear.r, 0);
    EXPECT_EQ(clear.a, 0);

    // Channels are stored as floats, so 0.1 reads back as 0.1f widened to double.
    ZelReal r, g, b, a;
    ZelColor_getRGBA(ZelColor_makeWithRGBA(0.1, 0.2, 0.3, 0.4), &r, &g, &b, &a);
    EXPECT_EQ(r, double(0.1f));
    EXPECT_EQ(a, double(0.4f));
}

} // namespace
