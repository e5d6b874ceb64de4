/*
 * Tests the two image format enumerations, color depth and wrap mode. It covers reading each from
 * JSON text, writing each back as JSON and as a readable summary, and mapping a base OpenGL format
 * and a depth to an internal format. It also checks the lists of allowed values. Every reader
 * shown falls back to the first enumerator on input it does not match. The getters return heap
 * strings that `take` frees, and each list is retained before it is read and released afterwards.
 */
#include "type/ZelImageColorDepth.h"
#include "type/ZelImageWrapMode.h"
#include "type/list/ZelList_ZelImageColorDepth.h"
#include "type/list/ZelList_ZelImageWrapMode.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a malloc'd C string from a getter into a std::string and frees the original, so
// expectations compare contents without leaking. A null result becomes "(null)", so the
// expectation fails with readable output instead of crashing.
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

// Matching is exact and case-sensitive: "16BPC", a bare 16, JSON null, text that is not JSON, an
// empty string and an object all read as ZelImageColorDepth_8. A null argument to either reader
// gives ZelImageColorDepth_8 as well.
TEST(ZelImageColorDepth, ReadsJsonText) {
    struct Case {
        const char *text;
        ZelImageColorDepth depth;
    } cases[] = {
        {"\"8bpc\"", ZelImageColorDepth_8},  {"\"16bpc\"", ZelImageColorDepth_16}, {"\"32bpc\"", ZelImageColorDepth_32},
        {"\"16BPC\"", ZelImageColorDepth_8}, {"16", ZelImageColorDepth_8},         {"null", ZelImageColorDepth_8},
        {"not json", ZelImageColorDepth_8},  {"\"\"", ZelImageColorDepth_8},       {"{\"a\":1}", ZelImageColorDepth_8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelImageColorDepth_makeFromString(c.text), c.depth) << c.text;
    EXPECT_EQ(ZelImageColorDepth_makeFromJson(nullptr), ZelImageColorDepth_8);
    EXPECT_EQ(ZelImageColorDepth_makeFromString(nullptr), ZelImageColorDepth_8);
}

// Depths are written as raw integers so that out-of-range values can be probed. Both 3 and -1 give
// an empty JSON string and the summary "0 bits per channel".
TEST(ZelImageColorDepth, WritesJsonAndSummaries) {
    struct Case {
        ZelImageColorDepth depth;
        const char *json;
        const char *summary;
    } cases[] = {
        {0, "\"8bpc\"", "8 bits per channel"},   {1, "\"16bpc\"", "16 bits per channel"},
        {2, "\"32bpc\"", "32 bits per channel"}, {3, "\"\"", "0 bits per channel"},
        {-1, "\"\"", "0 bits per channel"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(take(ZelImageColorDepth_getString(c.depth)), c.json) << c.depth;
        EXPECT_EQ(take(ZelImageColorDepth_getSummary(c.depth)), c.summary) << c.depth;
    }
}

// Each row lists the expected internal formats for one base format at depths 0, 1 and 2. BGR and
// GL_YCBCR_422_APPLE expect the same formats as RGB, and BGRA expects the same as RGBA.
TEST(ZelImageColorDepth, InternalFormats) {
    struct Case {
        GLenum base;
        GLint formats[3];
    } cases[] = {
        {GL_RGB, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_BGR, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_YCBCR_422_APPLE, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
        {GL_RGBA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
        {GL_BGRA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
        {GL_LUMINANCE, {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB}},
        {GL_LUMINANCE_ALPHA, {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB}},
    };
    for (const Case &c : cases)
        for (int depth = 0; depth < 3; ++depth)
            EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(c.base, depth), c.formats[depth])
                << std::hex << c.base << " depth " << depth;
    // A depth outside the enumeration counts as 8 bits.
    EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_BGRA, 7), GL_RGBA);
    EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_BGRA, -1), GL_RGBA);
}

// ZelTestLog captures log lines from construction until stop(). Exactly one line is expected,
// giving the format by number and by constant name, and the call still returns GL_RGB.
TEST(ZelImageColorDepth, AnUnknownBaseFormatIsLoggedAndGivesRgb) {
    ZelTestLog log;
    EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_DEPTH_COMPONENT, 1), GL_RGB);
    log.stop();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Error: Unknown baseFormat 1902 (GL_DEPTH_COMPONENT)");
}

// Wrap mode reading is also case-sensitive: "Repeat", a bare number and garbage all read as
// ZelImageWrapMode_None, and so does null JSON.
TEST(ZelImageWrapMode, ReadsAndWrites) {
    struct Case {
        const char *text;
        ZelImageWrapMode mode;
    } reads[] = {
        {"\"none\"", ZelImageWrapMode_None},     {"\"clamp\"", ZelImageWrapMode_Clamp},
        {"\"repeat\"", ZelImageWrapMode_Repeat}, {"\"mirror\"", ZelImageWrapMode_Mirror},
        {"\"Repeat\"", ZelImageWrapMode_None},   {"2", ZelImageWrapMode_None},
        {"garbage", ZelImageWrapMode_None},
    };
    for (const Case &c : reads)
        EXPECT_EQ(ZelImageWrapMode_makeFromString(c.text), c.mode) << c.text;
    EXPECT_EQ(ZelImageWrapMode_makeFromJson(nullptr), ZelImageWrapMode_None);

    // Modes 0 to 3 each have a JSON name and a summary. The out-of-range values 4 and -2 give an
    // empty JSON string and an empty summary.
    struct Write {
        ZelImageWrapMode mode;
        const char *json;
        const char *summary;
    } writes[] = {
        {0, "\"none\"", "None"},
        {1, "\"clamp\"", "Clamp Edge"},
        {2, "\"repeat\"", "Repeat"},
        {3, "\"mirror\"", "Mirror Repeat"},
        {4, "\"\"", ""},
        {-2, "\"\"", ""},
    };
    for (const Write &w : writes) {
        EXPECT_EQ(take(ZelImageWrapMode_getString(w.mode)), w.json) << w.mode;
        EXPECT_EQ(take(ZelImageWrapMode_getSummary(w.mode)), w.summary) << w.mode;
    }
}

// Both lists are indexed from 1, so item i holds enumerator i - 1; for example, the third depth
// item is value 2, which is written as "32bpc". Each list is retained before it is read and
// released once the checks are done.
TEST(ZelImageFormatTypes, AllowedValuesInTableOrder) {
    ZelList_ZelImageColorDepth depths = ZelImageColorDepth_getAllowedValues();
    ZelRetain(depths);
    ASSERT_EQ(ZelListGetCount_ZelImageColorDepth(depths), 3u);
    for (unsigned long i = 1; i <= 3; ++i)
        EXPECT_EQ(ZelListGetValue_ZelImageColorDepth(depths, i), static_cast<ZelImageColorDepth>(i - 1));
    ZelRelease(depths);

    ZelList_ZelImageWrapMode modes = ZelImageWrapMode_getAllowedValues();
    ZelRetain(modes);
    ASSERT_EQ(ZelListGetCount_ZelImageWrapMode(modes), 4u);
    for (unsigned long i = 1; i <= 4; ++i)
        EXPECT_EQ(ZelListGetValue_ZelImageWrapMode(modes, i), static_cast<ZelImageWrapMode>(i - 1));
    ZelRelease(modes);
}

// The retain and release calls on plain enum values have nothing checked after them, so this part
// passes as long as they return. The module details strings are searched for a version field and
// for the list type's name.
TEST(ZelImageFormatTypes, PlainValues) {
    ZelImageColorDepth_retain(1);
    ZelImageColorDepth_release(1);
    ZelImageWrapMode_retain(2);
    ZelImageWrapMode_release(2);
    EXPECT_NE(std::string(ZelImageColorDepth__moduleDetails).find("\"version\" : \"1.0.0\""), std::string::npos);
    EXPECT_NE(std::string(ZelImageWrapMode__moduleDetails).find("ZelList_ZelImageWrapMode"), std::string::npos);
}

} // namespace
