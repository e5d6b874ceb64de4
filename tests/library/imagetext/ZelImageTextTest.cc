/*
 * Tests text rasterising and layout. ZelImage_makeText draws a string into an RGBA image, and
 * ZelImage_getTextImageData reports per-UTF-16-unit advances and line counts; the size helpers
 * convert results into scene units. Pixel checks go through inkOf, which scans the alpha channel
 * for an inked bounding box. Layout checks use data objects that are retained before reading and
 * released afterwards. The cache test sweeps first to get a known count, then relies on entries
 * being dropped by a cleanup after a 1.2-second wait.
 */
#include "library/ZelImageText.h"
#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

struct InkBox {
    // The minimums start huge and the maximums at −1, so the first inked pixel sets all four; maxX
    // stays negative only when no pixel passed, which is what empty() tests.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
};

// The bounding box of every pixel with some alpha; rows counted from the bottom, as GL stores them.
InkBox inkOf(ZelImage image) {
    InkBox box;
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_RGBA);
    EXPECT_NE(pixels, nullptr);
    // A missing buffer yields the empty box, so callers fail on ASSERT_FALSE(empty) instead of
    // reading through null.
    if (!pixels)
        return box;
    // Alpha is byte 3 of each 4-byte pixel; the threshold of 40 out of 255 ignores faint
    // antialiased fringes.
    for (unsigned long y = 0; y < image->pixelsHigh; ++y)
        for (unsigned long x = 0; x < image->pixelsWide; ++x)
            if (pixels[(y * image->pixelsWide + x) * 4 + 3] > 40) {
                box.minX = std::min<int>(box.minX, static_cast<int>(x));
                box.maxX = std::max<int>(box.maxX, static_cast<int>(x));
                box.minY = std::min<int>(box.minY, static_cast<int>(y));
                box.maxY = std::max<int>(box.maxY, static_cast<int>(y));
            }
    return box;
}

// Every test uses left alignment and varies only the point size; font(0) serves as the degenerate
// zero-size case.
ZelFont font(double points = 24) {
    ZelFont f = ZelFont_makeDefault();
    f.pointSize = points;
    f.alignment = ZelHorizontalAlignment_Left;
    return f;
}

TEST(ZelImageText, InkInsideTheBitmapWithAMargin) {
    ZelImage image = ZelImage_makeText("Hello", font(), 1, 1, 0, INFINITY, nullptr);
    ASSERT_NE(image, nullptr);
    InkBox ink = inkOf(image);
    ASSERT_FALSE(ink.empty());
    // A minimum of 1 and a maximum of size−2 leave at least one blank row and column on every
    // side.
    EXPECT_GE(ink.minX, 1);
    EXPECT_GE(ink.minY, 1);
    EXPECT_LE(ink.maxX, static_cast<int>(image->pixelsWide) - 2);
    EXPECT_LE(ink.maxY, static_cast<int>(image->pixelsHigh) - 2);
    EXPECT_GT(image->pixelsWide, image->pixelsHigh) << "one line of five letters is wider than high";

    // Premultiplied white: colour channels equal alpha.
    const unsigned char *pixels = ZelImage_getBuffer(image, GL_RGBA);
    // Only the red byte of each pixel is compared with its alpha.
    for (unsigned long i = 0; i < image->pixelsWide * image->pixelsHigh; ++i)
        ASSERT_LE(pixels[i * 4], pixels[i * 4 + 3]);
}

TEST(ZelImageText, UpsideUpAndRotated) {
    // "T" has its bar on top: the top rows of its ink are wider than the bottom rows. Rows count from the bottom.
    ZelImage t = ZelImage_makeText("T", font(48), 1, 1, 0, INFINITY, nullptr);
    ASSERT_NE(t, nullptr);
    InkBox ink = inkOf(t);
    const unsigned char *p = ZelImage_getBuffer(t, GL_RGBA);
    auto rowInk = [&](int y) {
        int n = 0;
        for (unsigned long x = 0; x < t->pixelsWide; ++x)
            n += p[(y * t->pixelsWide + x) * 4 + 3] > 40;
        return n;
    };
    // Because rows count from the bottom, maxY−1 lies in the crossbar and minY+1 at the stem's
    // foot; stepping one row inward skips antialiased edges. The bar row must hold over twice as
    // many inked pixels.
    EXPECT_GT(rowInk(ink.maxY - 1), rowInk(ink.minY + 1) * 2);

    // A quarter turn makes a wide text tall.
    ZelImage turned = ZelImage_makeText("Hello", font(), 1, 1, static_cast<float>(M_PI / 2), INFINITY, nullptr);
    ASSERT_NE(turned, nullptr);
    // The angle is in radians, so M_PI/2 is the quarter turn.
    EXPECT_GT(turned->pixelsHigh, turned->pixelsWide);
}

TEST(ZelImageText, EmptyAndDegenerateGiveNull) {
    EXPECT_EQ(ZelImage_makeText("", font(), 1, 1, 0, INFINITY, nullptr), nullptr);
    EXPECT_EQ(ZelImage_makeText(nullptr, font(), 1, 1, 0, INFINITY, nullptr), nullptr);
    // A zero point size, or a zero in the fourth argument, also gives null rather than an image.
    EXPECT_EQ(ZelImage_makeText("a", font(0), 1, 1, 0, INFINITY, nullptr), nullptr);
    EXPECT_EQ(ZelImage_makeText("a", font(), 1, 0, 0, INFINITY, nullptr), nullptr);
    ZelRectangle r = ZelImage_getTextRectangle("", font(), 1, 1, 0, INFINITY);
    EXPECT_EQ(r.size.x, 0);
    EXPECT_EQ(r.size.y, 0);
    // White space only has no ink width to divide by.
    ZelPoint2d size = ZelImageText_getTextSize("   ", font(), 1024, 1);
    EXPECT_TRUE(std::isfinite(size.x));
    EXPECT_TRUE(std::isfinite(size.y));
}

TEST(ZelImageText, LayoutCountsUtf16UnitsAndLines) {
    // ß and é are one unit each, the emoji two.
    ZelImageTextData data = ZelImage_getTextImageData("a\xC3\x9F\xC3\xA9\xF0\x9F\x98\x80", font(), 1, 1, 0, false);
    ASSERT_NE(data, nullptr);
    // Each retain is matched by a release once the checks are done.
    ZelRetain(data);
    // UTF-16 units: a, ß and é are one each and the emoji two, so 1+1+1+2 = 5. Index 4 is the low
    // surrogate, whose advance is 0 so the pair's width counts once.
    EXPECT_EQ(data->charCount, 5u);
    EXPECT_EQ(data->lineCount, 1u);
    EXPECT_EQ(data->lineCounts[0], 5u);
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(data->charAdvance[k], 0) << k;
    EXPECT_EQ(data->charAdvance[4], 0) << "the second unit of a surrogate pair";
    ZelRelease(data);

    ZelImageTextData lines = ZelImage_getTextImageData("ab\ncd\n", font(), 1, 1, 0, false);
    ASSERT_NE(lines, nullptr);
    ZelRetain(lines);
    EXPECT_EQ(lines->lineCount, 3u) << "a trailing newline makes an empty last line";
    // Newlines belong to their line's count: "ab\n" is 3, "cd\n" is 3 and the empty last line is
    // 0, totalling charCount 6.
    EXPECT_EQ(lines->lineCounts[0] + lines->lineCounts[1] + lines->lineCounts[2], lines->charCount);
    EXPECT_EQ(ZelImageTextData_getCharIndexForLine(lines, 1), 3u);
    uint32_t start = 0;
    EXPECT_EQ(ZelImageTextData_getLineWithCharIndex(lines, 4, &start), 1u);
    EXPECT_EQ(start, 3u);
    // Positions along a line grow with the advances; the next line is lower.
    ZelPoint2d a = ZelImageTextData_getPositionForCharIndex(lines, 0, nullptr);
    ZelPoint2d b = ZelImageTextData_getPositionForCharIndex(lines, 1, nullptr);
    ZelPoint2d c = ZelImageTextData_getPositionForCharIndex(lines, 3, nullptr);
    EXPECT_GT(b.x, a.x);
    // Later lines have smaller y.
    EXPECT_LT(c.y, a.y);
    uint32_t count = 0;
    ZelRectangle *rects = ZelImageTextData_getRectsForHighlight(lines, 1, 3, &count);
    EXPECT_EQ(count, 2u) << "a selection across a line break is two rectangles";
    free(rects);
    ZelRelease(lines);

    ZelImage two = ZelImage_makeText("ab\n", font(), 1, 1, 0, INFINITY, nullptr);
    ZelImage one = ZelImage_makeText("ab", font(), 1, 1, 0, INFINITY, nullptr);
    ASSERT_TRUE(one && two);
    EXPECT_GT(two->pixelsHigh, one->pixelsHigh);
}

TEST(ZelImageText, CharacterSpacingWidensEveryCharacter) {
    // Each character's advance grows by pointSize × (spacing − 1) × backing scale: the first and last of each line
    // as much as those in between.
    const char *text = "Wab\nc\nxyz";
    struct Case {
        double spacing;
        float backingScaleFactor;
        double growth; // pixels
    } cases[] = {{2, 1, 20}, {2, 2, 40}, {1.5, 1, 10}, {0.75, 1, -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE("spacing " + std::to_string(c.spacing) + " at " + std::to_string(c.backingScaleFactor) + "x");
        ZelFont normal = font(20), spaced = font(20);
        spaced.characterSpacing = c.spacing;
        ZelImageTextData plain = ZelImage_getTextImageData(text, normal, c.backingScaleFactor, 1, 0, false);
        ZelImageTextData wide = ZelImage_getTextImageData(text, spaced, c.backingScaleFactor, 1, 0, false);
        ASSERT_TRUE(plain && wide);
        ZelRetain(plain);
        ZelRetain(wide);
        ASSERT_EQ(wide->charCount, 9u);
        ASSERT_EQ(wide->lineCount, 3u);
        // The text is ASCII, so byte index k is also the UTF-16 index; newline advances are not
        // compared.
        for (uint32_t k = 0; k < wide->charCount; ++k) {
            if (text[k] == '\n')
                continue;
            EXPECT_NEAR(wide->charAdvance[k] - plain->charAdvance[k], c.growth, 0.01) << "character " << k;
        }
        ZelRelease(wide);
        ZelRelease(plain);
    }
}

TEST(ZelImageText, WrapWidthBreaksLines) {
    ZelRectangle unwrapped = ZelImage_getTextRectangle("one two three four", font(), 1, 1, 0, INFINITY);
    // 0.1 scene units: a tenth of half the default window width, in pixels.
    ZelRectangle wrapped = ZelImage_getTextRectangle("one two three four", font(), 1, 1, 0, 0.1f);
    EXPECT_LT(wrapped.size.x, unwrapped.size.x);
    // More than twice the unwrapped height means the text broke into at least three lines.
    EXPECT_GT(wrapped.size.y, unwrapped.size.y * 2);
}

TEST(ZelImageText, CacheHitsAndSweeps) {
    // Sweeping first makes `before` a settled count. Scale and rotation take part in the lookup,
    // so the three variants add three entries while the repeat reuses the first.
    ZelImageTextCache_cleanup(nullptr);
    unsigned long before = ZelImageTextCache_getCount();
    ZelImage a = ZelImage_makeText("cached", font(), 1, 1, 0, INFINITY, nullptr);
    ZelImage again = ZelImage_makeText("cached", font(), 1, 1, 0, INFINITY, nullptr);
    EXPECT_EQ(a, again);
    ZelImage scaled = ZelImage_makeText("cached", font(), 2, 1, 0, INFINITY, nullptr);
    ZelImage rotated = ZelImage_makeText("cached", font(), 1, 1, 0.5f, INFINITY, nullptr);
    EXPECT_NE(a, scaled);
    EXPECT_NE(a, rotated);
    EXPECT_EQ(ZelImageTextCache_getCount(), before + 3);

    // An image kept by its user outlives its entry.
    ZelRetain(a);
    // After waiting 1200 ms, the cleanup finds every entry old enough to drop, so the count
    // reaches 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ZelImageTextCache_cleanup(nullptr);
    EXPECT_EQ(ZelImageTextCache_getCount(), 0u);
    // The image retained by the test stays live and keeps its pixels after its entry is swept.
    EXPECT_TRUE(ZelHeap_isLive(a));
    EXPECT_EQ(inkOf(a).empty(), false);
    ZelRelease(a);
    // Drawing after the sweep creates a fresh entry.
    ZelImage redrawn = ZelImage_makeText("cached", font(), 1, 1, 0, INFINITY, nullptr);
    EXPECT_NE(redrawn, nullptr);
    EXPECT_EQ(ZelImageTextCache_getCount(), 1u);
}

TEST(ZelImageText, SizesInSceneUnits) {
    ZelPoint2d size = ZelImageText_getTextSize("Hello", font(), 2048, 2);
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    EXPECT_GT(size.x, size.y);
    EXPECT_GT(ZelImageText_getLineHeight(font(), 2048, 2), 0);
    // Worked value: 2048 / 2 = 1024, divided by ZelGraphicsWindowDefaultWidth.
    EXPECT_DOUBLE_EQ(ZelImageText_getVerticalScale(2048, 2), 2048.0 / 2 / ZelGraphicsWindowDefaultWidth);
}

} // namespace
