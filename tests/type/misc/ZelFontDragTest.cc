/*
 * Exercises the ZelFont and ZelDragEvent value types through their JSON text, HTML-style summaries
 * and comparisons, using their make, getString, makeFromString, getSummary, areEqual and
 * isLessThan functions. Text returned by getString and getSummary is malloc'd and goes through
 * takeString, which frees it. Values that hold heap text, such as a named font or an event with a
 * URL list, are retained once after creation and released at the end of their test, so each retain
 * has a matching release.
 */
#include "platform/heap/ZelHeap.h"
#include "type/ZelDragEvent.h"
#include "type/ZelFont.h"
#include "type/ZelText.h"
#include "type/ZelUrl.h"
#include "type/list/ZelList_ZelUrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Copies a malloc'd C string into a std::string and frees it; a null pointer becomes "<null>", so
// a failed call shows up in the assertion message instead of breaking the construction.
std::string takeString(char *s) {
    std::string out = s ? s : "<null>";
    free(s);
    return out;
}

// Parsing "{}" fills every missing key with a fallback: no name, 0 pt, left-aligned, spacings of
// 1. These differ from ZelFont_makeDefault, which serializes with 18 pt and centered.
TEST(ZelFont, JsonFallbacksDifferFromTheDefault) {
    ZelFont empty = ZelFont_makeFromString("{}");
    EXPECT_EQ(empty.fontName, nullptr);
    EXPECT_EQ(empty.pointSize, 0);
    EXPECT_FALSE(empty.underline);
    EXPECT_EQ(empty.alignment, ZelHorizontalAlignment_Left);
    EXPECT_EQ(empty.color.r, 1);
    EXPECT_EQ(empty.color.a, 1);
    EXPECT_EQ(empty.characterSpacing, 1);
    EXPECT_EQ(empty.lineSpacing, 1);
    EXPECT_EQ(ZelFont_makeFromString("{\"pointSize\":12}").pointSize, 12);
    // Text that is valid JSON but not an object, such as an array, gets the same fallbacks, so
    // pointSize stays 0.
    EXPECT_EQ(ZelFont_makeFromString("[1,2]").pointSize, 0);

    std::string json = takeString(ZelFont_getString(ZelFont_makeDefault()));
    EXPECT_NE(json.find("\"fontName\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pointSize\":18"), std::string::npos) << json;
    EXPECT_NE(json.find("\"alignment\":\"center\""), std::string::npos) << json;
}

TEST(ZelFont, RoundTripKeepsEveryField) {
    ZelFont font = ZelFont_make(ZelText_make("DejaVu Sans Bold \xC3\x9F"), 24.5, true, ZelColor{0.25f, 0.5f, 1, 0.75f},
                                ZelHorizontalAlignment_Right, 1.5, 2);
    // The font holds heap text from ZelText_make, so it is retained here and released at the end;
    // the parsed copy is paired the same way.
    ZelFont_retain(font);
    char *text = ZelFont_getString(font);
    ZelFont back = ZelFont_makeFromString(text);
    ZelFont_retain(back);
    free(text);
    // Equality after the round trip, together with neither font ordering before the other, shows
    // that every field survives getString and makeFromString, including the non-ASCII bytes of the
    // name.
    EXPECT_TRUE(ZelFont_areEqual(font, back));
    EXPECT_FALSE(ZelFont_isLessThan(font, back));
    ZelFont_release(back);
    ZelFont_release(font);
}

TEST(ZelFont, Summary) {
    std::string s = takeString(ZelFont_getSummary(ZelFont_makeDefault()));
    // rfind from position 0 can only match at the start, so this checks a prefix: the missing name
    // reads "No font", followed by the size 18pt and the list of details.
    EXPECT_EQ(s.rfind("No font 18pt<ul><li>color ", 0), 0u) << s;
    EXPECT_NE(s.find("<li>Center-aligned</li>"), std::string::npos) << s;
    EXPECT_EQ(s.find("underlined"), std::string::npos) << s;
    ZelFont underlined = ZelFont_makeDefault();
    underlined.underline = true;
    s = takeString(ZelFont_getSummary(underlined));
    // The underline item sits between the color item and the alignment item.
    EXPECT_NE(s.find("</li><li>underlined</li><li>Center-aligned"), std::string::npos) << s;
}

TEST(ZelFont, ComparisonTolerancesAndOrder) {
    ZelFont a = ZelFont_makeDefault(), b = ZelFont_makeDefault();
    // A difference of 0.000005 is within the comparison tolerance; adding a whole point makes b
    // unequal and orders it after a.
    b.pointSize += 0.000005;
    EXPECT_TRUE(ZelFont_areEqual(a, b));
    b.pointSize += 1;
    EXPECT_FALSE(ZelFont_areEqual(a, b));
    EXPECT_TRUE(ZelFont_isLessThan(a, b));
    EXPECT_FALSE(ZelFont_isLessThan(b, a));
    // A font without a name orders after every font with a name.
    ZelFont named = ZelFont_makeDefault();
    named.fontName = ZelText_make("Zzz");
    ZelFont_retain(named);
    EXPECT_TRUE(ZelFont_isLessThan(named, a));
    EXPECT_FALSE(ZelFont_isLessThan(a, named));
    ZelFont_release(named);
}

TEST(ZelDragEvent, JsonAndSummary) {
    ZelDragEvent empty = ZelDragEvent_makeFromString("{}");
    EXPECT_EQ(empty.position.x, 0);
    EXPECT_EQ(empty.urls, nullptr);
    // With no URL list, the serialized event holds only the position key, with its coordinates
    // written as decimals.
    EXPECT_EQ(takeString(ZelDragEvent_getString(empty)), "{\"position\":{\"x\":0.0,\"y\":0.0}}");

    ZelList_ZelUrl urls = ZelListCreate_ZelUrl();
    ZelListAppendValue_ZelUrl(urls, ZelText_make("file:/a/b%20c.png"));
    ZelDragEvent event = ZelDragEvent_make(ZelPoint2d{0.5f, -1}, urls);
    ZelDragEvent_retain(event);
    std::string summary = takeString(ZelDragEvent_getSummary(event));
    // The summary opens with the position as "x,y", here 0.5 and -1, followed by a line break
    // before the URLs.
    EXPECT_EQ(summary.rfind("0.5,-1<br>", 0), 0u) << summary;

    char *text = ZelDragEvent_getString(event);
    ZelDragEvent back = ZelDragEvent_makeFromString(text);
    free(text);
    ZelDragEvent_retain(back);
    EXPECT_TRUE(ZelDragEvent_areEqual(event, back));
    EXPECT_FALSE(ZelDragEvent_isLessThan(event, back));
    ASSERT_NE(back.urls, nullptr);
    // Index 1 returns the single appended URL, so these list indexes start at 1; the percent
    // escape comes back unchanged.
    EXPECT_STREQ(ZelListGetValue_ZelUrl(back.urls, 1), "file:/a/b%20c.png");
    ZelDragEvent_release(back);
    ZelDragEvent_release(event);
}

} // namespace
