/*
 * Renders text into images with Pango and Cairo, and records the layout so callers can place
 * carets and selections. layOut is the core: it builds a Pango layout and fills a ZelImageTextData
 * record with per-line counts, bounds and widths, per-UTF-16-unit advances, and the rotated
 * bounding box. render draws each line into an ARGB surface and turns it into a bottom-up RGBA
 * image. ZelImage_makeText keeps rendered images in a map keyed by text, font and transform; the
 * map is guarded by a semaphore, and rendering happens outside it. A repeating dispatch timer
 * evicts entries unused for over a second. The record functions convert to scene units and map
 * between character indices, lines and positions.
 */
#include "library/ZelImageText.h"

#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

const char *ZelImageText__moduleDetails =
    "{ \"title\" : \"ZelImageText\", \"dependencies\" : [ \"ZelImage\", \"ZelFont\", "
    "\"ApplicationServices.framework\" ] }";

namespace {

// ---- Layout ------------------------------------------------------------------------------------------------------

/// A 2D affine transform applied as: scale y by verticalScale, then rotate by -rotation (clockwise on screen).
struct LayoutTransform {
    // Filled from the rotation in layOut, so apply does no trigonometry per point.
    double cosR, sinR, verticalScale;
    // Example: at rotation π/2 (cosR 0, sinR 1), with verticalScale 1, the point (1, 0) maps to
    // (0, −1), a clockwise quarter turn in y-up coordinates.
    ZelPoint2d apply(double x, double y) const {
        y *= verticalScale;
        // Rotation by -r in y-up coordinates.
        return ZelPoint2d{static_cast<float>(x * cosR + y * sinR), static_cast<float>(-x * sinR + y * cosR)};
    }
};

// ZelRectangle holds a centre and a size, not a corner. Example: edges (0, −10, 40, 5) give centre
// (20, −2.5) and size (40, 15).
ZelRectangle rectangleFromEdges(double minX, double minY, double maxX, double maxY) {
    return ZelRectangle{ZelPoint2d{static_cast<float>((minX + maxX) / 2), static_cast<float>((minY + maxY) / 2)},
                        ZelPoint2d{static_cast<float>(maxX - minX), static_cast<float>(maxY - minY)}};
}

/// The bounding box of `r` through the transform, and its four corners relative to the box's origin.
ZelRectangle transformRectangle(const LayoutTransform &t, double x, double y, double w, double h,
                                ZelPoint2d *cornersOut = nullptr) {
    // Corners go in order (x, y), (x+w, y), (x+w, y+h), (x, y+h). Under rotation any of them can
    // become the extreme on an axis, so all four are tested.
    ZelPoint2d c[4] = {t.apply(x, y), t.apply(x + w, y), t.apply(x + w, y + h), t.apply(x, y + h)};
    double minX = c[0].x, minY = c[0].y, maxX = c[0].x, maxY = c[0].y;
    for (const ZelPoint2d &p : c) {
        minX = std::min<double>(minX, p.x);
        minY = std::min<double>(minY, p.y);
        maxX = std::max<double>(maxX, p.x);
        maxY = std::max<double>(maxY, p.y);
    }
    // Subtracting the minimum puts the corners in the box's own frame, where every coordinate is ≥
    // 0. This matches how ZelImage_getTextRectangle reads them back.
    if (cornersOut)
        for (int i = 0; i < 4; ++i)
            cornersOut[i] = ZelPoint2d{static_cast<float>(c[i].x - minX), static_cast<float>(c[i].y - minY)};
    return rectangleFromEdges(minX, minY, maxX, maxY);
}

/// Byte offset → UTF-16 index, for every byte boundary of a UTF-8 text (size length + 1).
std::vector<uint32_t> utf16IndexOfBytes(const std::string &text) {
    std::vector<uint32_t> index(text.size() + 1, 0);
    uint32_t units = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A sequence cut short by the end of the text is clipped, so the loop never indexes past
        // the text.
        n = std::min(n, text.size() - i);
        for (size_t k = 0; k < n; ++k)
            index[i + k] = units;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    index[text.size()] = units;
    return index;
}

/// Pango's font description for a font name: a family (with style words) as Pango knows it; "Sans" when none.
PangoFontDescription *fontDescription(const ZelFont &font, double backingScaleFactor) {
    // A null or empty name falls back to "Sans".
    const char *name = font.fontName && *font.fontName ? font.fontName : "Sans";
    std::string family(name);
    // PostScript-style names ("Helvetica-Bold") name the style after a dash.
    if (family.find(' ') == std::string::npos)
        std::replace(family.begin(), family.end(), '-', ' ');
    PangoFontDescription *description = pango_font_description_from_string(family.c_str());
    // The size is in device pixels: 12 pt at backing scale 2 asks for 24 px. Zero, negative or NaN
    // sizes become 1 px, and sizes are capped at 100000 px before conversion to Pango units.
    double pixels = font.pointSize * backingScaleFactor;
    if (!(pixels > 0))
        pixels = 1;
    pango_font_description_set_absolute_size(description, std::min(pixels, 100000.0) * PANGO_SCALE);
    return description;
}

struct Metrics {
    double ascent, descent;
};

// Pango reports metrics in Pango units, so both values are divided by PANGO_SCALE to get pixels.
// The null language asks for the context's default.
Metrics fontMetrics(PangoContext *context, PangoFontDescription *description) {
    PangoFontMetrics *metrics = pango_context_get_metrics(context, description, nullptr);
    Metrics m{pango_font_metrics_get_ascent(metrics) / static_cast<double>(PANGO_SCALE),
              pango_font_metrics_get_descent(metrics) / static_cast<double>(PANGO_SCALE)};
    pango_font_metrics_unref(metrics);
    return m;
}

/// A measuring context: a 1 × 1 image surface.
struct MeasuringContext {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(surface);
    ~MeasuringContext() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

/// A laid-out text: the Pango layout (owned), the record filled in, and what drawing needs.
struct Layout {
    PangoLayout *layout = nullptr;
    Metrics metrics{};
    LayoutTransform transform{};
    double rotation = 0;
    ~Layout() {
        if (layout)
            g_object_unref(layout);
    }
};

// Fills `data` from the layout of `text` and leaves the layout in `out` for drawing. It returns
// false only when one of the record's arrays cannot be allocated; any arrays already allocated
// stay in the record, and ZelImageTextData_free frees them. A finite `wrapWidth` turns on word
// wrapping, and `includeTrailingWhiteSpace` widens line boxes to their logical end.
bool layOut(const std::string &text, const ZelFont &font, double backingScaleFactor, double verticalScale,
            double rotation, double wrapWidth, bool includeTrailingWhiteSpace, cairo_t *cr, ZelImageTextData data,
            Layout &out) {
    out.layout = pango_cairo_create_layout(cr);
    PangoFontDescription *description = fontDescription(font, backingScaleFactor);
    pango_layout_set_font_description(out.layout, description);
    out.metrics = fontMetrics(pango_layout_get_context(out.layout), description);
    pango_font_description_free(description);

    PangoAttrList *attributes = pango_attr_list_new();
    if (font.underline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // A characterSpacing of 1 adds nothing. Example: 12 pt at spacing 1.5 and backing scale 2
    // gives 12 × 0.5 × 2 = 12 px extra per character.
    double kern = font.pointSize * (font.characterSpacing - 1) * backingScaleFactor;
    // Non-finite spacing becomes 0. The clamp keeps the value in Pango units within int range.
    int letterSpacing = std::isfinite(kern) ? static_cast<int>(std::clamp(kern, -1e5, 1e5) * PANGO_SCALE) : 0;
    if (letterSpacing)
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(letterSpacing));
    pango_layout_set_attributes(out.layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_alignment(out.layout, PANGO_ALIGN_LEFT);
    if (std::isfinite(wrapWidth)) {
        // Converts the scene-unit wrap width to pixels. Example: width 1 at backing scale 2 gives
        // ZelGraphicsWindowDefaultWidth pixels. The result is at least 1 px and at most 1e6 px.
        double wrap = std::max(ZelGraphicsWindowDefaultWidth * wrapWidth * 0.5 * backingScaleFactor, 1.0);
        pango_layout_set_width(out.layout, static_cast<int>(std::min(wrap, 1e6) * PANGO_SCALE));
        pango_layout_set_wrap(out.layout, PANGO_WRAP_WORD_CHAR);
    } else {
        // A width of −1 tells Pango not to wrap; callers pass INFINITY for this.
        pango_layout_set_width(out.layout, -1);
    }
    pango_layout_set_text(out.layout, text.c_str(), static_cast<int>(text.size()));

    out.rotation = rotation;
    // The same rotation and vertical scale are redone with Cairo calls in render, so the measured
    // box and the drawn bitmap agree.
    out.transform = LayoutTransform{cos(rotation), sin(rotation), verticalScale};
    const double lineHeight = out.metrics.ascent + out.metrics.descent;
    const double lineSpacing = font.lineSpacing;

    std::vector<uint32_t> utf16 = utf16IndexOfBytes(text);
    // Pango puts the letter spacing half before and half after each character (the half before rounded to whole
    // pixels when the spacing is whole pixels) and leaves out the outer halves at each end of a line. The glyphs stand
    // where a spacing after every character puts them; the advances of a line's first and last characters get their
    // missing halves back, so that every character's advance grows by the whole spacing.
    int spacingBefore = letterSpacing / 2;
    if ((letterSpacing & (PANGO_SCALE - 1)) == 0)
        spacingBefore = PANGO_UNITS_ROUND(spacingBefore);
    const double missingAtStart = spacingBefore / static_cast<double>(PANGO_SCALE);
    const double missingAtEnd = (letterSpacing - spacingBefore) / static_cast<double>(PANGO_SCALE);
    // Pango already ends a text that ends in "\n" with an empty line.
    auto lineCount = static_cast<uint32_t>(pango_layout_get_line_count(out.layout));
    // charCount is the text's length in UTF-16 units, the last entry of the index table.
    data->lineCount = lineCount;
    data->charCount = utf16.back();
    data->lineHeight = lineHeight;
    data->horizontalAlignment = font.alignment;
    // Each array gets at least one element, so a record with zero lines or characters still has
    // non-null arrays.
    data->lineCounts = static_cast<uint32_t *>(calloc(std::max<uint32_t>(lineCount, 1), sizeof(uint32_t)));
    data->lineBounds = static_cast<ZelRectangle *>(calloc(std::max<uint32_t>(lineCount, 1), sizeof(ZelRectangle)));
    data->lineWidths = static_cast<double *>(calloc(std::max<uint32_t>(lineCount, 1), sizeof(double)));
    data->lineXOrigins = static_cast<double *>(calloc(std::max<uint32_t>(lineCount, 1), sizeof(double)));
    data->charAdvance = static_cast<double *>(calloc(std::max<uint32_t>(data->charCount, 1), sizeof(double)));
    if (!data->lineCounts || !data->lineBounds || !data->lineWidths || !data->lineXOrigins || !data->charAdvance)
        return false;

    // The box starts at the origin, so it always contains x = 0 and the first baseline.
    double boxX = 0, boxY = 0, boxW = 0, boxH = 0;
    std::vector<ZelRectangle> lineBoxes(lineCount);
    for (uint32_t i = 0; i < lineCount; ++i) {
        PangoLayoutLine *line = pango_layout_get_line_readonly(out.layout, static_cast<int>(i));
        // A line owns its bytes up to the next line's start, so that every UTF-16 unit (newlines included)
        // belongs to one line.
        size_t start = static_cast<size_t>(line->start_index);
        size_t end = i + 1 < lineCount
                         ? static_cast<size_t>(pango_layout_get_line_readonly(out.layout, static_cast<int>(i + 1))->start_index)
                         : text.size();
        start = std::min(start, text.size());
        end = std::clamp(end, start, text.size());
        data->lineCounts[i] = utf16[end] - utf16[start];
        size_t lineEnd = static_cast<size_t>(line->start_index + line->length);
        // Each step covers one UTF-8 sequence: `next` skips continuation bytes (10xxxxxx) up to
        // the line's end.
        for (size_t b = start; b < end;) {
            size_t next = b + 1;
            while (next < end && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            double advance = 0;
            if (b < lineEnd) {
                int x0 = 0, x1 = 0;
                // x0 is the character's leading edge. x1 is the next character's leading edge, or
                // this character's trailing edge when it ends the line. The advance is the
                // distance between the two.
                pango_layout_line_index_to_x(line, static_cast<int>(b), 0, &x0);
                if (next < lineEnd)
                    pango_layout_line_index_to_x(line, static_cast<int>(next), 0, &x1);
                else
                    pango_layout_line_index_to_x(line, static_cast<int>(b), 1, &x1);
                advance = (x1 - x0) / static_cast<double>(PANGO_SCALE);
                if (b == start)
                    advance += missingAtStart;
                if (next >= lineEnd)
                    advance += missingAtEnd;
            }
            // Advances are stored at the sequence's first UTF-16 unit.
            data->charAdvance[utf16[b]] = advance; // a surrogate pair's second unit keeps 0
            b = next;
        }
        PangoRectangle ink, logical;
        pango_layout_line_get_extents(line, &ink, &logical);
        double inkX = ink.x / static_cast<double>(PANGO_SCALE), inkW = ink.width / static_cast<double>(PANGO_SCALE);
        // A line with no ink, such as a blank line or spaces only, gets origin 0, so an ink offset
        // of 0 cannot shift the box.
        if (ink.width == 0)
            inkX = 0;
        data->lineWidths[i] = inkW;
        data->lineXOrigins[i] = inkX;
        double width = inkW;
        // render passes false, so images are sized to ink alone. Only ZelImage_getTextImageData
        // can count trailing spaces into the width.
        if (includeTrailingWhiteSpace) {
            double logicalEnd = (logical.x + logical.width) / static_cast<double>(PANGO_SCALE);
            width = std::max(width, logicalEnd - inkX);
        }
        ZelRectangle box = rectangleFromEdges(inkX, lineHeight * i - out.metrics.ascent, inkX + width,
                                              lineHeight * i - out.metrics.ascent + lineHeight);
        double minX = box.center.x - box.size.x / 2, minY = box.center.y - box.size.y / 2;
        double maxX = minX + box.size.x;
        if (minX < boxX)
            boxX = minX;
        if (minY < boxY)
            boxY = minY;
        // boxW grows just enough for the box's right edge to reach this line's right edge.
        if (boxX + boxW < maxX)
            boxW += maxX - (boxX + boxW);
        boxH += i == 0 ? lineHeight : lineHeight * lineSpacing;
        lineBoxes[i] = box;
    }
    data->bounds = rectangleFromEdges(boxX, boxY, boxX + boxW, boxY + boxH);
    // The bitmap is sized from the rotated and scaled box, rounded up, plus 2 pixels. Example: a
    // transformed width of 100.3 gives 103.
    data->transformedBounds = transformRectangle(out.transform, boxX, boxY, boxW, boxH, data->transformedCorners);
    data->width = ceil(data->transformedBounds.size.x) + 2;
    data->height = ceil(data->transformedBounds.size.y) + 2;
    for (uint32_t i = 0; i < lineCount; ++i) {
        const ZelRectangle &b = lineBoxes[i];
        // Each line's bounds become the bounding box of its rotated and scaled box, in the same
        // frame as transformedBounds.
        data->lineBounds[i] = transformRectangle(out.transform, b.center.x - b.size.x / 2, b.center.y - b.size.y / 2,
                                                 b.size.x, b.size.y);
    }
    return true;
}

// ---- Cache -------------------------------------------------------------------------------------------------------

/// A total order of doubles (NaN after every number, equal to NaN): keys must be strictly weakly ordered, which
/// tolerant or NaN-blind comparisons are not.
int compareTotal(double a, double b) {
    bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : nanA ? 1 : -1;
    return a < b ? -1 : a > b ? 1 : 0;
}

// The non-text half of a cache key. It retains its font for as long as it lives. The copy
// constructor retains again, so every copy's destructor has its own release to balance. Assignment
// is deleted because it would need that bookkeeping too.
struct FontClass {
    ZelFont font;
    float backingScaleFactor, verticalScale, rotation, wrapWidth;

    FontClass(const ZelFont &f, float b, float v, float r, float w)
        : font(f), backingScaleFactor(b), verticalScale(v), rotation(r), wrapWidth(w) {
        ZelFont_retain(font);
    }
    FontClass(const FontClass &o) : FontClass(o.font, o.backingScaleFactor, o.verticalScale, o.rotation, o.wrapWidth) {}
    FontClass &operator=(const FontClass &) = delete;
    ~FontClass() { ZelFont_release(font); }

    // Orders by name presence, then name, then 13 numeric fields in a fixed order, with the first
    // difference deciding. Keys equal in all of these share one cache entry.
    bool operator<(const FontClass &o) const {
        // Names byte-wise, a font without a name after every named one.
        const char *a = font.fontName, *b = o.font.fontName;
        // A named font sorts before an unnamed one: a named, b null returns true.
        if ((a == nullptr) != (b == nullptr))
            return b == nullptr;
        if (a && b)
            if (int c = strcmp(a, b))
                return c < 0;
        const double mine[] = {font.pointSize,   static_cast<double>(font.underline != 0),
                               font.color.r,     font.color.g,
                               font.color.b,     font.color.a,
                               static_cast<double>(font.alignment), font.characterSpacing,
                               font.lineSpacing, backingScaleFactor,
                               verticalScale,    rotation,
                               wrapWidth};
        const double theirs[] = {o.font.pointSize,   static_cast<double>(o.font.underline != 0),
                                 o.font.color.r,     o.font.color.g,
                                 o.font.color.b,     o.font.color.a,
                                 static_cast<double>(o.font.alignment), o.font.characterSpacing,
                                 o.font.lineSpacing, o.backingScaleFactor,
                                 o.verticalScale,    o.rotation,
                                 o.wrapWidth};
        for (size_t i = 0; i < sizeof mine / sizeof mine[0]; ++i)
            if (int c = compareTotal(mine[i], theirs[i]))
                return c < 0;
        return false;
    }
};

// lastUsed comes from ZelLogGetTime and is compared against 1.0 in ZelImageTextCache_cleanup.
struct CacheEntry {
    ZelImage image; // one reference held by the cache
    ZelPoint2d corners[4];
    double lastUsed;
};

using CacheKey = std::pair<std::string, FontClass>;

// `semaphore` starts at 1 and is used as a lock around `map`. `canceledAndCompleted` starts at 0
// and is signalled once the timer's cancellation completes in ZelImageTextCache_fini.
struct Cache {
    ZelDispatchSemaphore semaphore = ZelDispatchSemaphore_create(1);
    ZelDispatchSemaphore canceledAndCompleted = ZelDispatchSemaphore_create(0);
    std::map<CacheKey, CacheEntry> map;
};

// Created once, on first use, by initCache through cacheOnce. cache stays null until then, which
// the cleanup and count functions check.
Cache *cache = nullptr;
ZelDispatchTimer cacheTimer = nullptr;
pthread_once_t cacheOnce = PTHREAD_ONCE_INIT;

void initCache() {
    cache = new Cache;
    // The timer runs ZelImageTextCache_cleanup on the global queue, so eviction happens without
    // any call into this module.
    cacheTimer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(), nullptr, ZelImageTextCache_cleanup);
    ZelDispatchTimer_setTimer(cacheTimer, 1, 1);
    ZelDispatchTimer_resume(cacheTimer);
}

// Handed to ZelImage_makeFromBuffer so the image can free the malloc'd pixel buffer.
void freePixels(void *pixels) { free(pixels); }

// Lays out into a fresh record, draws each Pango line onto an ARGB surface, and copies it into an
// image. It returns null if layout fails, the bitmap exceeds 16384 on a side, or allocation fails.
// `corners` is written only when the size check passes.
ZelImage render(const std::string &text, const ZelFont &font, float backingScaleFactor, float verticalScale,
                float rotation, float wrapWidth, ZelPoint2d *corners) {
    ZelImageTextData data = ZelImageTextData_make();
    if (!data)
        return nullptr;
    ZelRetain(data);
    MeasuringContext measuring;
    Layout layout;
    ZelImage image = nullptr;
    if (layOut(text, font, backingScaleFactor, verticalScale, rotation, wrapWidth, false, measuring.cr, data,
               layout) &&
        data->width <= 16384 && data->height <= 16384) {
        // Cairo applies the last transform to user coordinates first. So the box centre moves to
        // the origin, y is scaled, the result is rotated, and then it moves to the bitmap's
        // centre.
        int w = static_cast<int>(data->width), h = static_cast<int>(data->height);
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t *cr = cairo_create(surface);
        // Visually the same as the layout transform in y-up space: the box's centre goes to the bitmap's centre,
        // y is scaled, and a positive rotation turns clockwise on screen.
        double boxMinX = data->bounds.center.x - data->bounds.size.x / 2.0;
        double boxMinY = data->bounds.center.y - data->bounds.size.y / 2.0;
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_rotate(cr, rotation);
        cairo_scale(cr, 1, verticalScale);
        cairo_translate(cr, -(boxMinX + data->bounds.size.x / 2.0), -(boxMinY + data->bounds.size.y / 2.0));
        cairo_set_source_rgba(cr, font.color.r, font.color.g, font.color.b, font.color.a);
        const double lh = data->lineHeight, bw = data->bounds.size.x;
        for (uint32_t i = 0; i < data->lineCount; ++i) {
            PangoLayoutLine *line = pango_layout_get_line_readonly(layout.layout, static_cast<int>(i));
            double lw = data->lineWidths[i], lx = data->lineXOrigins[i];
            // Left alignment draws at x = 0. Example: with box width 100, line ink width 60, ink
            // origin 2 and boxMinX 0, centred text draws at x = 19 and right-aligned at x = 38.
            double x = font.alignment == ZelHorizontalAlignment_Center  ? (bw - lw - lx) * 0.5 + boxMinX
                       : font.alignment == ZelHorizontalAlignment_Right ? bw - lw - lx + boxMinX
                                                                        : 0;
            // Drawing spaces lines by lineSpacing, as the box height in layOut does.
            double y = lh * i * font.lineSpacing; // line 0's baseline is at 0: its box starts at -ascent
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout_line(cr, line);
        }
        // Flushing makes Cairo's drawing visible in the surface data before it is read directly.
        cairo_surface_flush(surface);
        // Cairo's pixels are premultiplied BGRA (native endian), first row on top; images want RGBA with the
        // bottom row first.
        auto *pixels = static_cast<unsigned char *>(malloc(static_cast<size_t>(w) * h * 4));
        if (pixels) {
            const unsigned char *source = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            // Rows are addressed by the stride, which can exceed w × 4. Reading each pixel as a
            // native uint32 puts alpha in bits 24–31 and red, green and blue below, whatever the
            // byte order. Rows are written in reverse order, and the values stay premultiplied.
            for (int row = 0; row < h; ++row) {
                const auto *in = reinterpret_cast<const uint32_t *>(source + static_cast<size_t>(row) * stride);
                unsigned char *out = pixels + static_cast<size_t>(h - 1 - row) * w * 4;
                for (int col = 0; col < w; ++col) {
                    uint32_t p = in[col];
                    out[col * 4 + 0] = static_cast<unsigned char>(p >> 16);
                    out[col * 4 + 1] = static_cast<unsigned char>(p >> 8);
                    out[col * 4 + 2] = static_cast<unsigned char>(p);
                    out[col * 4 + 3] = static_cast<unsigned char>(p >> 24);
                }
            }
            image = ZelImage_makeFromBuffer(pixels, GL_RGBA, static_cast<unsigned long>(w),
                                            static_cast<unsigned long>(h), ZelImageColorDepth_8, freePixels);
            if (!image)
                free(pixels);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (corners)
            memcpy(corners, data->transformedCorners, sizeof data->transformedCorners);
    }
    ZelRelease(data);
    return image;
}

} // namespace

// ---- Images ------------------------------------------------------------------------------------------------------

extern "C" ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale,
                                      float rotation, float wrapWidth, ZelPoint2d *outCorners) {
    // The `!(x >= …)` form also rejects NaN point sizes and vertical scales.
    if (ZelText_isEmpty(text) || !(font.pointSize >= 0.00001) || !(verticalScale >= 0.00001))
        return nullptr;
    pthread_once(&cacheOnce, initCache);
    // Building the key copies the text and retains the font.
    CacheKey key(std::string(text), FontClass(font, backingScaleFactor, verticalScale, rotation, wrapWidth));
    // On a hit, lastUsed is refreshed while the lock is held, so a concurrent cleanup sees the
    // entry as fresh.
    ZelDispatchSemaphore_wait(cache->semaphore, ZEL_DISPATCH_FOREVER);
    auto found = cache->map.find(key);
    if (found != cache->map.end()) {
        if (outCorners)
            memcpy(outCorners, found->second.corners, sizeof found->second.corners);
        found->second.lastUsed = ZelLogGetTime();
        ZelImage image = found->second.image;
        ZelDispatchSemaphore_signal(cache->semaphore);
        return image;
    }
    // The lock is released before rendering so slow text does not block other lookups or the
    // cleanup timer. This is why the map is searched again afterwards.
    ZelDispatchSemaphore_signal(cache->semaphore);

    ZelPoint2d corners[4] = {};
    ZelImage image = render(key.first, font, backingScaleFactor, verticalScale, rotation, wrapWidth, corners);
    if (!image)
        return nullptr;
    ZelDispatchSemaphore_wait(cache->semaphore, ZEL_DISPATCH_FOREVER);
    found = cache->map.find(key);
    if (found == cache->map.end()) {
        // The cache holds its own reference to the image, released when the entry expires.
        ZelRetain(image);
        CacheEntry entry{image, {}, ZelLogGetTime()};
        memcpy(entry.corners, corners, sizeof corners);
        cache->map.emplace(std::move(key), entry);
        ZelDispatchSemaphore_signal(cache->semaphore);
        if (outCorners)
            memcpy(outCorners, corners, sizeof corners);
        return image;
    }
    // Another thread rendered the same text meanwhile: adopt its image.
    if (outCorners)
        memcpy(outCorners, found->second.corners, sizeof found->second.corners);
    found->second.lastUsed = ZelLogGetTime();
    ZelImage cached = found->second.image;
    ZelDispatchSemaphore_signal(cache->semaphore);
    ZelRetain(image);
    ZelRelease(image);
    return cached;
}

// Expired images are collected under the lock but released after it is dropped, so releasing never
// runs while other threads wait on the map. Entries idle for more than 1.0 are evicted. Before the
// cache exists there is nothing to do.
extern "C" void ZelImageTextCache_cleanup(void *) {
    if (!cache)
        return;
    std::vector<ZelImage> expired;
    ZelDispatchSemaphore_wait(cache->semaphore, ZEL_DISPATCH_FOREVER);
    double now = ZelLogGetTime();
    for (auto it = cache->map.begin(); it != cache->map.end();) {
        if (now - it->second.lastUsed > 1.0) {
            expired.push_back(it->second.image);
            it = cache->map.erase(it);
        } else {
            ++it;
        }
    }
    ZelDispatchSemaphore_signal(cache->semaphore);
    for (ZelImage image : expired)
        ZelRelease(image);
}

// Returns 0 before the cache is first created.
extern "C" unsigned long ZelImageTextCache_getCount(void) {
    if (!cache)
        return 0;
    ZelDispatchSemaphore_wait(cache->semaphore, ZEL_DISPATCH_FOREVER);
    unsigned long count = cache->map.size();
    ZelDispatchSemaphore_signal(cache->semaphore);
    return count;
}

extern "C" __attribute__((constructor)) void ZelImageTextCache_preinit(void) { cacheTimer = nullptr; }

extern "C" __attribute__((destructor)) void ZelImageTextCache_fini(void) {
    // cacheTimer is set only by initCache and cleared at the end of this function. A null timer
    // therefore means there is nothing to cancel, and cache may still be null.
    if (!cacheTimer)
        return;
    ZelDispatchTimer_cancel(cacheTimer, cache->canceledAndCompleted,
                            [](void *s) { ZelDispatchSemaphore_signal(static_cast<ZelDispatchSemaphore>(s)); });
    // Bounded: at exit the dispatch threads may already be gone.
    ZelDispatchSemaphore_wait(cache->canceledAndCompleted, 1.0);
    // The cached images are left to the process's end: the GL context may already be gone, and releasing them
    // would delete textures in it.
    ZelDispatchTimer_release(cacheTimer);
    cacheTimer = nullptr;
}

// Gets the corners from a cached or new image, so a repeat call with the same text and font does
// not redraw. Only the size of the corners' span is meaningful; the centre is always (0, 0), and
// the result is all zeros when no image can be made.
extern "C" ZelRectangle ZelImage_getTextRectangle(ZelText text, ZelFont font, float backingScaleFactor,
                                                  float verticalScale, float rotation, float wrapWidth) {
    ZelPoint2d c[4];
    if (!ZelImage_makeText(text, font, backingScaleFactor, verticalScale, rotation, wrapWidth, c))
        return ZelRectangle{{0, 0}, {0, 0}};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const ZelPoint2d &p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return ZelRectangle{{0, 0}, {maxX - minX, maxY - minY}};
}

// The record is measured without wrapping and stays in pixels;
// ZelImageTextData_convertToZelCoordinates turns it into scene units. Null or empty text gives
// null.
extern "C" ZelImageTextData ZelImage_getTextImageData(ZelText text, ZelFont font, float backingScaleFactor,
                                                      float verticalScale, float rotation,
                                                      bool includeTrailingWhiteSpace) {
    if (!text || !*text)
        return nullptr;
    ZelImageTextData data = ZelImageTextData_make();
    if (!data)
        return nullptr;
    MeasuringContext measuring;
    Layout layout;
    if (!layOut(text, font, backingScaleFactor, verticalScale, rotation, INFINITY, includeTrailingWhiteSpace,
                measuring.cr, data, layout)) {
        // Gives up the record the same way render does when finished with it.
        ZelRetain(data);
        ZelRelease(data);
        return nullptr;
    }
    return data;
}

// ---- Sizes and scene units ---------------------------------------------------------------------------------------

extern "C" ZelPoint2d ZelImageText_getTextSize(ZelText text, ZelFont font, float screenWidth,
                                               float backingScaleFactor) {
    // Measured unrotated, unscaled and unwrapped.
    ZelRectangle r = ZelImage_getTextRectangle(text, font, backingScaleFactor, 1, 0, INFINITY);
    double s = screenWidth / backingScaleFactor / ZelGraphicsWindowDefaultWidth;
    // Both sides scale by 2 ÷ (backingScaleFactor × ZelGraphicsWindowDefaultWidth), and
    // screenWidth cancels out. Example: 200 px at backing scale 2 gives 200 ÷
    // ZelGraphicsWindowDefaultWidth. A zero screen width or scale gives non-finite values, which
    // become 0.
    double width = s * r.size.x / screenWidth * 2;
    // A text with no ink (white space only) has no width to scale the height by: convert it directly.
    double height = r.size.x > 0 ? s * r.size.y / (s * r.size.x) * width : s * r.size.y / screenWidth * 2;
    if (!std::isfinite(width))
        width = 0;
    if (!std::isfinite(height))
        height = 0;
    return ZelPoint2d{static_cast<float>(width), static_cast<float>(height)};
}

extern "C" ZelReal ZelImageText_getLineHeight(ZelFont font, float screenWidth, float backingScaleFactor) {
    MeasuringContext measuring;
    // Metrics come from a bare Pango context, so no layout or text is needed.
    PangoContext *context = pango_cairo_create_context(measuring.cr);
    PangoFontDescription *description = fontDescription(font, backingScaleFactor);
    Metrics m = fontMetrics(context, description);
    pango_font_description_free(description);
    g_object_unref(context);
    double s = screenWidth / backingScaleFactor / ZelGraphicsWindowDefaultWidth;
    // ascent + descent in pixels, scaled by the same 2 ÷ (backingScaleFactor ×
    // ZelGraphicsWindowDefaultWidth) as ZelImageText_getTextSize.
    return (m.ascent + m.descent) * s / screenWidth * 2;
}

extern "C" ZelReal ZelImageText_getVerticalScale(ZelReal x, float backingScaleFactor) {
    return x / backingScaleFactor / ZelGraphicsWindowDefaultWidth;
}

// ---- Layout records ----------------------------------------------------------------------------------------------

extern "C" ZelImageTextData ZelImageTextData_make(void) {
    // calloc leaves every array pointer null, so ZelImageTextData_free is correct even on a record
    // layOut never filled. Registration makes ZelImageTextData_free run when the record is
    // dropped.
    auto *data = static_cast<ZelImageTextDataRecord *>(calloc(1, sizeof(ZelImageTextDataRecord)));
    if (!data)
        return nullptr;
    ZelRegisterF(data, ZelImageTextData_free, __FILE__, __LINE__, __func__, "i");
    return data;
}

extern "C" void ZelImageTextData_free(void *p) {
    auto *data = static_cast<ZelImageTextDataRecord *>(p);
    free(data->lineCounts);
    free(data->lineBounds);
    free(data->lineWidths);
    free(data->lineXOrigins);
    free(data->charAdvance);
    free(data);
}

extern "C" void ZelImageTextData_convertToZelCoordinates(ZelImageTextData data, float screenWidth,
                                                         float backingScaleFactor) {
    if (!data)
        return;
    // f works out to 2 ÷ (backingScaleFactor × ZelGraphicsWindowDefaultWidth). Scaling height by
    // the width's ratio equals f whenever the old width is non-zero. lineWidths, lineXOrigins,
    // transformedBounds and transformedCorners are left in pixels.
    double s = screenWidth / backingScaleFactor / ZelGraphicsWindowDefaultWidth;
    double f = s / screenWidth * 2;
    double oldWidth = data->width;
    data->width *= f;
    data->height *= oldWidth != 0 ? data->width / oldWidth : f;
    data->lineHeight *= f;
    auto scale = [f](ZelRectangle &r) {
        r.center.x = static_cast<float>(r.center.x * f);
        r.center.y = static_cast<float>(r.center.y * f);
        r.size.x = static_cast<float>(r.size.x * f);
        r.size.y = static_cast<float>(r.size.y * f);
    };
    scale(data->bounds);
    for (uint32_t i = 0; i < data->lineCount; ++i)
        scale(data->lineBounds[i]);
    for (uint32_t i = 0; i < data->charCount; ++i)
        data->charAdvance[i] = static_cast<float>(data->charAdvance[i] * f);
}

extern "C" ZelPoint2d ZelImageTextData_getPositionForLineIndex(ZelImageTextData data, uint32_t i) {
    if (!data || data->lineCount == 0)
        return ZelPoint2d{0, 0};
    i = std::min(i, data->lineCount - 1);
    double lineWidth = data->lineBounds[i].size.x;
    double x = data->horizontalAlignment == ZelHorizontalAlignment_Center  ? -0.5 * lineWidth
               : data->horizontalAlignment == ZelHorizontalAlignment_Right ? 0.5 * data->width - lineWidth
                                                                           : -0.5 * data->width;
    double y = data->lineHeight * (data->lineCount - i) - data->lineHeight - 0.5 * data->height;
    return ZelPoint2d{static_cast<float>(x), static_cast<float>(y)};
}

extern "C" uint32_t ZelImageTextData_getLineWithCharIndex(ZelImageTextData data, uint32_t c, uint32_t *lineStart) {
    if (!data || data->lineCount == 0) {
        if (lineStart)
            *lineStart = 0;
        return 0;
    }
    uint32_t before = 0;
    for (uint32_t i = 0; i < data->lineCount; ++i) {
        if (before + data->lineCounts[i] > c || i == data->lineCount - 1) {
            if (lineStart)
                *lineStart = before;
            return i;
        }
        before += data->lineCounts[i];
    }
    return data->lineCount - 1;
}

// c is clamped to charCount, so the position just past the end is allowed. Example: advances 5 and
// 6 on a line starting at x = −10 put c = 2 at x = 1. y is the line's bottom.
extern "C" ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData data, uint32_t c, uint32_t *lineOut) {
    if (!data)
        return ZelPoint2d{0, 0};
    c = std::min(c, data->charCount);
    uint32_t start = 0;
    uint32_t line = ZelImageTextData_getLineWithCharIndex(data, c, &start);
    if (lineOut)
        *lineOut = line;
    ZelPoint2d p = ZelImageTextData_getPositionForLineIndex(data, line);
    double x = p.x;
    for (uint32_t k = start; k < c && k < data->charCount; ++k)
        x += data->charAdvance[k];
    return ZelPoint2d{static_cast<float>(x), p.y};
}

// Sums the counts of lines before `line`; any line at or beyond lineCount gives the sum of all
// counts.
extern "C" uint32_t ZelImageTextData_getCharIndexForLine(ZelImageTextData data, uint32_t line) {
    if (!data)
        return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < std::min(line, data->lineCount); ++i)
        sum += data->lineCounts[i];
    return sum;
}

extern "C" ZelRectangle *ZelImageTextData_getRectsForHighlight(ZelImageTextData data, uint32_t first,
                                                               uint32_t length, uint32_t *outCount) {
    std::vector<ZelRectangle> rects;
    if (data && data->lineCount > 0 && length > 0) {
        uint32_t line = 0;
        ZelPoint2d start = ZelImageTextData_getPositionForCharIndex(data, first, &line);
        uint32_t lineEnd = ZelImageTextData_getCharIndexForLine(data, line + 1);
        double width = 0;
        auto emit = [&] {
            // The 0.01 minimum keeps runs of zero-width units, such as newlines, visible.
            double w = std::max(width, 0.01);
            rects.push_back(ZelRectangle{{static_cast<float>(start.x + w * 0.5),
                                          static_cast<float>(start.y + data->lineHeight * 0.5)},
                                         {static_cast<float>(w), static_cast<float>(data->lineHeight)}});
        };
        // 64-bit counting keeps first + length from wrapping around.
        for (uint64_t k = first; k < static_cast<uint64_t>(first) + length; ++k) {
            width += k < data->charCount ? data->charAdvance[k] : 0;
            bool selectionEnd = k + 1 == static_cast<uint64_t>(first) + length;
            if (selectionEnd || k + 1 >= lineEnd) {
                emit();
                if (selectionEnd || line + 1 >= data->lineCount)
                    break;
                ++line;
                start = ZelImageTextData_getPositionForLineIndex(data, line);
                lineEnd = ZelImageTextData_getCharIndexForLine(data, line + 1);
                width = 0;
            }
        }
    }
    if (outCount)
        *outCount = static_cast<uint32_t>(rects.size());
    auto *result = static_cast<ZelRectangle *>(malloc(std::max<size_t>(rects.size(), 1) * sizeof(ZelRectangle)));
    if (result && !rects.empty())
        memcpy(result, rects.data(), rects.size() * sizeof(ZelRectangle));
    return result;
}

// The row runs from c's position to the right edge of the line's bounds, one lineHeight high.
// charsLeft counts the units from c to the line's end, newline included.
extern "C" ZelRectangle ZelImageTextData_layoutRowAtIndex(ZelImageTextData data, uint32_t c, uint32_t *charsLeft) {
    if (!data || data->lineCount == 0) {
        if (charsLeft)
            *charsLeft = 0;
        return ZelRectangle{{0, 0}, {0, 0}};
    }
    uint32_t line = 0;
    ZelPoint2d p = ZelImageTextData_getPositionForCharIndex(data, c, &line);
    uint32_t end = ZelImageTextData_getCharIndexForLine(data, line + 1);
    if (charsLeft)
        *charsLeft = end > c ? end - c : 0;
    double w = data->lineBounds[line].size.x - p.x, h = data->lineHeight;
    return ZelRectangle{{static_cast<float>(p.x + w * 0.5), static_cast<float>(p.y + h * 0.5)},
                        {static_cast<float>(w), static_cast<float>(h)}};
}

// The point is first moved from the anchor's frame into the record's frame, which is centred on
// the origin. Lines are then tried from the top down: the first whose bottom lies below the point
// is picked, and the last line catches everything lower. Within a line, the answer is the first
// unit whose midpoint lies right of the point. Example: advances 10 and 10 from x = 0 give `first`
// for x = 4 and first + 1 for x = 12.
extern "C" uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData data, ZelPoint2d point) {
    if (!data)
        return 0;
    double px = point.x, py = point.y;
    ZelHorizontalAlignment h = ZelAnchor_getHorizontal(data->anchor);
    ZelVerticalAlignment v = ZelAnchor_getVertical(data->anchor);
    if (h == ZelHorizontalAlignment_Left)
        px += -0.5 * data->width;
    else if (h == ZelHorizontalAlignment_Right)
        px += 0.5 * data->width;
    if (v == ZelVerticalAlignment_Top)
        py += 0.5 * data->height;
    else if (v == ZelVerticalAlignment_Bottom)
        py += -0.5 * data->height;
    for (uint32_t i = 0; i < data->lineCount; ++i) {
        ZelPoint2d q = ZelImageTextData_getPositionForLineIndex(data, i);
        bool last = i + 1 == data->lineCount;
        if (!(py > q.y || last))
            continue;
        uint32_t first = ZelImageTextData_getCharIndexForLine(data, i);
        uint32_t count = data->lineCounts[i];
        // Past the right edge, a line's answer is its last unit (the newline on a non-final line),
        // and on the last line one past its end.
        uint32_t afterLine = first + (count > 0 ? count - 1 : 0) + (last ? 1 : 0);
        if (count == 0)
            return first;
        if (px < q.x)
            return first;
        if (px > q.x + data->lineBounds[i].size.x)
            return afterLine;
        double x = q.x;
        for (uint32_t k = first; k < first + count && k < data->charCount; ++k) {
            if (x + data->charAdvance[k] * 0.5 > px)
                return k;
            x += data->charAdvance[k];
        }
        return afterLine;
    }
    // Reached only when the record has no lines.
    return data->charCount;
}
