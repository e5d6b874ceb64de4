/*
 * Implements a scrolling console window on X11: its text is held as UTF-16, laid out with Pango
 * and drawn with Cairo into an Xlib surface, and only its end can be edited, with each typed
 * character, word and line offered to optional triggers. The C functions at the bottom forward
 * each operation to the main queue, synchronously where the caller must know it is done. Layout is
 * lazy: edits call invalidateLayout and setNeedsDisplay, and ensureLayout brings the Pango text,
 * wrap width and any pending scroll to the end up to date when the view is next measured or drawn.
 * Three guards cover lifetime: a set of live windows for menu actions, a shared alive flag for
 * queued blocks, and deferred deletion when destroy arrives during the window's own event
 * handling.
 */
#include "library/ZelWindowTextInternal.h"

#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/heap/ZelUtf8.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "platform/runtime/ZelCompositionState.h"
#include "platform/x11/ZelX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

// Module description as a JSON object: its title and the modules it depends on.
const char *ZelWindowTextInternal__moduleDetails =
    "{ \"title\" : \"ZelWindowTextInternal\", \"dependencies\" : [ \"AppKit.framework\", \"ZelWindow\" ] }";

namespace {

// Width in pixels of the scroller strip at the right edge; viewWidth subtracts it from the
// window's width, keeping at least 1.
constexpr int scrollerWidth = 15;
/// Space between the text and the left and right edges of the text area, as a text container's line padding.
constexpr int linePadding = 5;
// Period of the alpha animation: animationStep reschedules itself once per sixtieth of a second
// until the fade ends.
constexpr double animationInterval = 1.0 / 60;

// ---- Windows that menu actions may still reach -----------------------------------------------------------------

// Menu items outlive nothing that they could be sure of: an action finds its window here, on the main thread.
std::mutex liveWindowsMutex;
// Allocated once and never deleted, so it is still there for a window destroyed during program
// exit; guarded by liveWindowsMutex, filled by the constructor and emptied by the destructor.
std::unordered_set<ZelWindowTextInternal *> &liveWindows() {
    static auto *windows = new std::unordered_set<ZelWindowTextInternal *>;
    return *windows;
}
// True from the constructor until the destructor starts; menu actions test it before calling
// through the pointer they were given.
bool isLiveWindow(ZelWindowTextInternal *window) {
    std::lock_guard lock(liveWindowsMutex);
    return liveWindows().count(window) > 0;
}

// Adapts a member function to a menu item's C callback: the context is the window given to
// ZelMenuItem_make, and the call happens on the main thread only if that window is still in the
// live set, so a menu item that outlives its window does nothing.
template <void (ZelWindowTextInternal::*method)()> void menuAction(void *context) {
    auto *window = static_cast<ZelWindowTextInternal *>(context);
    ZelApp_executeOnMainThread([&] {
        if (isLiveWindow(window))
            (window->*method)();
    });
}

// ---- Unicode ----------------------------------------------------------------------------------------------------

bool isHighSurrogate(char16_t c) { return c >= 0xd800 && c <= 0xdbff; }
// A surrogate pair is a high half (U+D800 to U+DBFF) followed by a low half (U+DC00 to U+DFFF).
bool isLowSurrogate(char16_t c) { return c >= 0xdc00 && c <= 0xdfff; }

/// Line and paragraph ends: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char16_t c) { return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029; }

/// White space (tab and the space separators) or a newline.
bool isWhiteSpaceOrNewline(char16_t c) {
    // Single space characters are tested one by one; the run of spaces from U+2000 to U+200A
    // follows.
    if (c == 0x09 || c == 0x20 || c == 0xa0 || c == 0x1680 || c == 0x202f || c == 0x205f || c == 0x3000)
        return true;
    if (c >= 0x2000 && c <= 0x200a)
        return true;
    return isNewline(c);
}

/// UTF-8 to UTF-16; false for bytes that are not valid UTF-8.
bool utf8ToUtf16(const char *s, std::u16string &out) {
    // The payload bits of a lead byte, by the length of its sequence; each continuation byte adds six.
    static const unsigned char leadMask[5] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    // Bytes are read unsigned so that those above 0x7f keep their value in the masks and shifts.
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    for (size_t remaining = strlen(s); remaining > 0;) {
        // A length of 0 rejects the whole string; out keeps whatever units were appended before
        // it.
        size_t length = ZelUtf8_sequenceLength(p, remaining);
        if (length == 0)
            return false;
        // E.g. U+00E9 is C3 A9: length 2, 0xC3 & 0x1f = 0x03, then (0x03 << 6) | (0xA9 & 0x3f) =
        // 0xE9.
        uint32_t c = p[0] & leadMask[length];
        for (size_t i = 1; i < length; ++i)
            c = (c << 6) | (p[i] & 0x3f);
        p += length;
        remaining -= length;
        // Past U+FFFF a code point becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
        } else
            out.push_back(static_cast<char16_t>(c));
    }
    return true;
}

// Encodes one code point in one to four bytes, chosen by whether it is below 0x80, 0x800 or
// 0x10000.
void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        // E.g. U+20AC: 0xE0 | 0x2 = 0xE2, 0x80 | 0x02 = 0x82, 0x80 | 0x2C = 0xAC.
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

/// UTF-16 to UTF-8; a lone surrogate half has no UTF-8 form and becomes U+FFFD.
std::string utf16ToUtf8(const char16_t *s, size_t length) {
    std::string out;
    // One byte per unit is the least the result can take; longer characters let the string grow.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char16_t c = s[i];
        // A whole pair is joined before encoding: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, four bytes.
        if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(s[i + 1])) {
            appendUtf8(out, 0x10000 + ((uint32_t(c) - 0xd800) << 10) + (uint32_t(s[i + 1]) - 0xdc00));
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c))
            appendUtf8(out, 0xfffd);
        else
            appendUtf8(out, c);
    }
    return out;
}

/// The character that a key symbol types, or 0.
uint32_t keysymToUnicode(KeySym keysym) {
    // Latin-1 keysyms equal their code points, so printable ASCII and 0xA0 to 0xFF pass through
    // unchanged.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<uint32_t>(keysym);
    // Keysyms with 0x01 in the top byte carry the code point in their low 24 bits.
    if ((keysym & 0xff000000) == 0x01000000)
        return static_cast<uint32_t>(keysym & 0x00ffffff);
    // Keypad digits type the same characters as the main row's digits.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<uint32_t>('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Space:
        return ' ';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    case XK_KP_Equal:
        return '=';
    default:
        return 0;
    }
}

// Seconds on the monotonic clock, so animation timing doesn't follow changes to the wall clock.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Interns an atom by name, creating it when the server doesn't know it yet.
Atom atom(Display *display, const char *name) { return XInternAtom(display, name, False); }

} // namespace

// ---- Building -------------------------------------------------------------------------------------------------

ZelWindowTextInternal::ZelWindowTextInternal() : alive_(std::make_shared<bool>(true)) {
    // The window joins the live set as soon as it exists, before becomeMainWindow can hand its
    // pointer to menu items; the destructor removes it first thing.
    std::lock_guard lock(liveWindowsMutex);
    liveWindows().insert(this);
}

// Creates the X window, names it, sets window-manager hints, then builds the Cairo surface and
// Pango layout and registers the event handler; after a false return the caller deletes the
// window, and the destructor frees whatever was built, testing each resource.
bool ZelWindowTextInternal::init() {
    Display *display = ZelX11_getDisplay();
    if (!display) {
        ZEL_LOG("Error: Couldn't make a console window: there is no X display.");
        return false;
    }
    // Kept before anything can fail, so the destructor can reach the display for whatever was
    // made.
    display_ = display;
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    // North-west bit gravity keeps the drawn contents at the top-left corner when the window is
    // resized; Button1MotionMask reports motion only while the first button is held, which is all
    // that selecting and scroller dragging use.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                            StructureNotifyMask | FocusChangeMask;
    // Created at the initial width_ and height_; ConfigureNotify updates both later.
    xWindow_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, width_, height_, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWBitGravity | CWEventMask, &attributes);
    if (!xWindow_) {
        ZEL_LOG("Error: Couldn't make a console window: the X server refused the window.");
        return false;
    }

    // The title is the application's name.
    char *name = ZelApp_getName();
    // The name is copied into title_ and freed here; a null name leaves an empty title.
    title_ = name ? name : "";
    free(name);
    XStoreName(display, xWindow_, title_.c_str());
    // WM_NAME is set by XStoreName; _NET_WM_NAME carries the same title as UTF-8.
    XChangeProperty(display, xWindow_, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title_.data()), static_cast<int>(title_.size()));
    XClassHint *classHint = XAllocClassHint();
    if (classHint) {
        // The hint points into title_, which outlives the call; XFree frees only the hint
        // structure.
        classHint->res_name = const_cast<char *>(title_.c_str());
        classHint->res_class = const_cast<char *>("ZelWindowText");
        XSetClassHint(display, xWindow_, classHint);
        XFree(classHint);
    }
    // Titled, miniaturizable and resizable, with no close button: only the composition closes its console. Named
    // one by one: functions resize, move, minimize, maximize; decorations border, resize handles, title, menu,
    // minimize and maximize buttons.
    struct {
        // Laid out as the _MOTIF_WM_HINTS property: five items of format 32, which Xlib reads from
        // memory as longs.
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } motifHints{1 | 2, 2 | 4 | 8 | 16, 2 | 4 | 8 | 16 | 32 | 64, 0, 0};
    Atom motif = atom(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, xWindow_, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&motifHints), 5);
    // Asking for WM_DELETE_WINDOW lets a window manager's close request arrive as a message, which is ignored.
    Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, xWindow_, &deleteWindow, 1);
    XWMHints *wmHints = XAllocWMHints();
    if (wmHints) {
        // InputHint with input True asks the window manager to give the window keyboard focus.
        wmHints->flags = InputHint;
        wmHints->input = True;
        XSetWMHints(display, xWindow_, wmHints);
        XFree(wmHints);
    }

    // The surface draws straight into the window; ConfigureNotify keeps its size in step through
    // cairo_xlib_surface_set_size.
    surface_ = cairo_xlib_surface_create(display, xWindow_, DefaultVisual(display, screen), width_, height_);
    // Cairo returns an error surface rather than null, hence the status check; surface_ stays set,
    // and the destructor destroys it.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        ZEL_LOG("Error: Couldn't make a console window's drawing surface: %s.",
                cairo_status_to_string(cairo_surface_status(surface_)));
        return false;
    }
    PangoFontMap *fontMap = pango_cairo_font_map_get_default();
    // Owned here: the destructor unrefs the layout first, then this context.
    pangoContext_ = pango_font_map_create_context(fontMap);
    // Sizes are in points of 1 pixel, as on a display of scale factor 1.
    pango_cairo_context_set_resolution(pangoContext_, 72);
    // Monaco where it is installed; the system's monospaced face at its default size otherwise.
    textFont_ = pango_font_description_from_string("Monaco,monospace 12");
    layout_ = pango_layout_new(pangoContext_);
    pango_layout_set_font_description(layout_, textFont_);
    // Lines break at word boundaries, and inside a word too long for a line.
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);

    // From here on, events for xWindow_ reach handleEvent with this window as context.
    if (!ZelX11_addWindowHandler(xWindow_, handleEvent, this))
        return false;
    XFlush(display);
    return true;
}

// Clears alive_ first, so blocks already queued for drawing, animation or appended lines do
// nothing; then leaves the live set, restores any menu it replaced, releases its menu items and
// frees Pango, Cairo and X resources, destroying the surface before the window.
ZelWindowTextInternal::~ZelWindowTextInternal() {
    *alive_ = false;
    {
        std::lock_guard lock(liveWindowsMutex);
        liveWindows().erase(this);
    }
    // Puts back the application's menu when this window had installed its Edit menu.
    if (oldMenuHeld_)
        resignMainWindow();
    for (ZelMenuItem *item : {&editCopyMenuItem_, &editSelectAllMenuItem_, &editClearMenuItem_})
        if (*item) {
            ZelRelease(*item);
            *item = nullptr;
        }
    // The handler goes before the layout, surface and window are freed, so no later event reaches
    // them.
    if (xWindow_)
        ZelX11_removeWindowHandler(xWindow_);
    if (layout_)
        g_object_unref(layout_);
    if (pangoContext_)
        g_object_unref(pangoContext_);
    if (textFont_)
        pango_font_description_free(textFont_);
    if (surface_)
        cairo_surface_destroy(surface_);
    if (xWindow_) {
        auto *display = static_cast<Display *>(display_);
        XDestroyWindow(display, xWindow_);
        XFlush(display);
    }
}

// ---- Triggers -------------------------------------------------------------------------------------------------

void ZelWindowTextInternal::enableTriggers(ZelWindowTextTrigger typedLine, ZelWindowTextTrigger typedWord,
                                           ZelWindowTextTrigger typedCharacter) {
    // Any of the three may be null: fire skips a null trigger.
    typedLine_ = typedLine;
    typedWord_ = typedWord;
    typedCharacter_ = typedCharacter;
    triggersEnabled_ = true;
}

void ZelWindowTextInternal::disableTriggers() {
    // shouldChangeTextInRange tests triggersEnabled_ before each call, so a trigger that disables
    // triggers stops the remaining calls for the same keystroke.
    triggersEnabled_ = false;
    typedLine_ = typedWord_ = typedCharacter_ = nullptr;
}

// Converts the UTF-16 text to a new ZelText and calls the trigger at once, on the calling thread.
void ZelWindowTextInternal::fire(ZelWindowTextTrigger trigger, const std::u16string &text) {
    if (!trigger)
        return;
    std::string utf8 = utf16ToUtf8(text.data(), text.size());
    // The text is new: held for the call, so that it is freed unless the trigger kept it.
    ZelText value = ZelText_make(utf8.c_str());
    ZelRetain(value);
    trigger(value);
    ZelRelease(value);
}

// Vets an edit and fires triggers before it happens: range.location plus the length of the marked
// text must equal the text's length, e.g. with 10 units and nothing marked only a range starting
// at 10 passes. Each character of the replacement then fires typedCharacter, a white space or
// newline also fires typedWord with the last word, and a newline also fires typedLine with the
// last line.
bool ZelWindowTextInternal::shouldChangeTextInRange(ZelWindowTextRange range, const std::u16string &replacement) {
    // Only the end of the text may change (past any text that an input method is still composing).
    if (range.location + markedRange().length != text_.size())
        return false;
    // With triggers off, any edit at the end passes with no calls.
    if (!triggersEnabled_)
        return true;
    // Every character is judged against the text as it is before the change, so a typed white space or newline
    // is never part of the word or line it ends.
    for (size_t i = 0; i < replacement.size(); ++i) {
        char16_t c = replacement[i];
        // A surrogate pair is one character; a half of one has no UTF-8 form of its own.
        size_t unitCount =
            isHighSurrogate(c) && i + 1 < replacement.size() && isLowSurrogate(replacement[i + 1]) ? 2 : 1;
        if (triggersEnabled_)
            fire(typedCharacter_, replacement.substr(i, unitCount));
        // Steps over the low half of a pair, so it is neither fired nor tested again.
        i += unitCount - 1;
        if (triggersEnabled_ && isWhiteSpaceOrNewline(c)) {
            // The last word starts just past the last white space or newline in the text, or at 0:
            // "ab cd" gives start 3 and fires "cd"; text that ends in white space fires nothing.
            size_t start = 0;
            for (size_t j = text_.size(); j > 0; --j)
                if (isWhiteSpaceOrNewline(text_[j - 1])) {
                    start = j;
                    break;
                }
            if (start < text_.size())
                fire(typedWord_, text_.substr(start));
        }
        if (triggersEnabled_ && isNewline(c)) {
            // The same scan for the last line, stopping only at newlines: "a b\ncd e" gives start
            // 4 and fires "cd e".
            size_t start = 0;
            for (size_t j = text_.size(); j > 0; --j)
                if (isNewline(text_[j - 1])) {
                    start = j;
                    break;
                }
            if (start < text_.size())
                fire(typedLine_, text_.substr(start));
        }
    }
    return true;
}

// ---- The text -------------------------------------------------------------------------------------------------

std::string ZelWindowTextInternal::text() const { return utf16ToUtf8(text_.data(), text_.size()); }

// Clamps the range to the text, then widens it so neither end splits a surrogate pair; e.g. on 5
// units, {3, 10} becomes {3, 2}.
void ZelWindowTextInternal::setSelectedRange(ZelWindowTextRange range) {
    size_t start = std::min(range.location, text_.size());
    size_t end = std::min(text_.size(), start + std::min(range.length, text_.size() - start));
    // A start on a low half moves back onto its high half; an end on a low half moves past it.
    if (start > 0 && start < text_.size() && isLowSurrogate(text_[start]) && isHighSurrogate(text_[start - 1]))
        --start;
    if (end > 0 && end < text_.size() && isLowSurrogate(text_[end]) && isHighSurrogate(text_[end - 1]))
        ++end;
    selection_ = {start, end - start};
    // The anchor is the start, so a later shift-extension moves the end.
    anchor_ = start;
    setNeedsDisplay();
}

// A raw edit: the caller keeps range within the text and sets the selection itself; only the
// layout is marked stale.
void ZelWindowTextInternal::replace(ZelWindowTextRange range, const std::u16string &text) {
    text_.replace(range.location, range.length, text);
    invalidateLayout();
}

// Appends the line and a newline, and keeps following the end when the view was at the bottom.
void ZelWindowTextInternal::appendLine(const char *line) {
    // With a stale layout, the remembered pin or a scroll already pending stands for being at the
    // bottom, so a burst of lines isn't laid out once per line just to measure it.
    bool wasAtBottom = layoutValid_ ? isScrolledToBottom() : pinnedToBottom_ || scrollToEndPending_;
    std::u16string units;
    // Invalid UTF-8 drops the whole line with a warning, leaving the text unchanged.
    if (!utf8ToUtf16(line ? line : "", units)) {
        ZEL_LOG("Warning: Attempting to write non-UTF-8 text to a console window.  Ignoring.");
        return;
    }
    units.push_back(u'\n');
    size_t oldLength = text_.size();
    text_ += units;
    // An insertion point at the end stays at the end, so typing can go on after a written line.
    if (selection_.location == oldLength && selection_.length == 0)
        selection_.location = anchor_ = text_.size();
    invalidateLayout();
    // Set here so that the next line appended before any layout gets the same answer.
    pinnedToBottom_ = wasAtBottom;
    // Laying out waits until the view is next measured or drawn, so that a burst of lines is laid out once.
    if (wasAtBottom)
        scrollToEndPending_ = true;
    setNeedsDisplay();
}

// Empties the text and pins the view, so the next appended line counts as being at the bottom.
void ZelWindowTextInternal::clear() {
    text_.clear();
    selection_ = {0, 0};
    anchor_ = 0;
    scrollY_ = 0;
    scrollToEndPending_ = false;
    pinnedToBottom_ = true;
    invalidateLayout();
    setNeedsDisplay();
}

// Replaces the selection with text when shouldChangeTextInRange allows it, leaving the caret after
// the new text.
void ZelWindowTextInternal::insertText(const std::u16string &text) {
    ZelWindowTextRange range = selection_;
    if (!shouldChangeTextInRange(range, text))
        return;
    // A trigger may have cleared the text meanwhile: what was typed then goes at the new end.
    if (range.location + range.length > text_.size())
        range = {text_.size(), 0};
    // Measured before the edit: afterwards the text is taller and the old offset no longer reaches
    // the bottom.
    bool wasAtBottom = isScrolledToBottom();
    replace(range, text);
    selection_ = {range.location + text.size(), 0};
    anchor_ = selection_.location;
    // Typing shows what was typed.
    if (wasAtBottom)
        scrollToEndPending_ = true;
    setNeedsDisplay();
}

// With no selection the range becomes the character before the caret, two units for a surrogate
// pair: a caret at 4 after a pair at 2 and 3 gives {2, 2}.
void ZelWindowTextInternal::deleteBackward() {
    ZelWindowTextRange range = selection_;
    if (range.length == 0) {
        if (range.location == 0)
            return;
        size_t start = range.location - 1;
        if (start > 0 && isLowSurrogate(text_[start]) && isHighSurrogate(text_[start - 1]))
            --start;
        range = {start, range.location - start};
    }
    // The second test drops the edit when a trigger shortened the text below the range.
    if (!shouldChangeTextInRange(range, u"") || range.location + range.length > text_.size())
        return;
    replace(range, u"");
    selection_ = {range.location, 0};
    anchor_ = range.location;
    setNeedsDisplay();
}

// Extending keeps anchor_ and spans from it to index in either order: anchor 5 and index 2 give
// {2, 3}.
void ZelWindowTextInternal::moveCaret(size_t index, bool extend) {
    index = std::min(index, text_.size());
    if (extend) {
        size_t a = anchor_;
        selection_ = {std::min(a, index), a > index ? a - index : index - a};
    } else {
        selection_ = {index, 0};
        anchor_ = index;
    }
    setNeedsDisplay();
}

// ---- Edit menu ------------------------------------------------------------------------------------------------

void ZelWindowTextInternal::copyText() {
    // Copies the selection into clipboard_ as UTF-8 and claims CLIPBOARD and PRIMARY;
    // handleSelectionRequest later serves other clients from clipboard_.
    if (selection_.length == 0)
        return;
    clipboard_ = utf16ToUtf8(text_.data() + selection_.location, selection_.length);
    auto *display = static_cast<Display *>(display_);
    if (!display)
        return;
    XSetSelectionOwner(display, atom(display, "CLIPBOARD"), xWindow_, CurrentTime);
    XSetSelectionOwner(display, XA_PRIMARY, xWindow_, CurrentTime);
    // Ownership is read back from the server rather than assumed after the request.
    ownsSelection_ = XGetSelectionOwner(display, atom(display, "CLIPBOARD")) == xWindow_;
    if (!ownsSelection_)
        ZEL_LOG("Warning: The console window couldn't take the clipboard.");
}

void ZelWindowTextInternal::selectAllText() {
    selection_ = {0, text_.size()};
    anchor_ = 0;
    setNeedsDisplay();
}

// Only Copy depends on state, enabled with a non-empty selection; every other item stays enabled.
bool ZelWindowTextInternal::validateUserInterfaceItem(ZelMenuItem item) {
    if (item && item == editCopyMenuItem_)
        return selection_.length > 0;
    return true;
}

// Installs an Edit menu whose Copy, Select All and Clear act on this window, keeping the
// application's previous menu in oldMenu_ until resignMainWindow restores it; while oldMenuHeld_
// is set a second call does nothing.
void ZelWindowTextInternal::becomeMainWindow() {
    if (oldMenuHeld_)
        return;
    ZelMenu editMenu = ZelMenu_make("Edit");
    ZelMenuItem copy =
        ZelMenuItem_make("Copy", "c", ZelMenuModifier_Control, menuAction<&ZelWindowTextInternal::copyText>, this);
    ZelMenuItem selectAll = ZelMenuItem_make("Select All", "a", ZelMenuModifier_Control,
                                             menuAction<&ZelWindowTextInternal::selectAllText>, this);
    ZelMenuItem clearItem =
        ZelMenuItem_make("Clear", "k", ZelMenuModifier_Control, menuAction<&ZelWindowTextInternal::clear>, this);
    // Each item is kept in its field, so validateUserInterfaceItem can recognize Copy and the
    // destructor can release all three.
    for (auto [field, item] : {std::pair{&editCopyMenuItem_, copy}, std::pair{&editSelectAllMenuItem_, selectAll},
                               std::pair{&editClearMenuItem_, clearItem}}) {
        // Retain before release: the new item may be the old one.
        ZelRetain(item);
        if (*field)
            ZelRelease(*field);
        *field = item;
        ZelMenu_addItem(editMenu, item);
    }
    ZelMenuItem top = ZelMenuItem_make("Edit", nullptr, 0, nullptr, nullptr);
    ZelMenuItem_setSubmenu(top, editMenu);
    ZelRetain(top);
    // The previous menu returned here is held until resignMainWindow releases it.
    oldMenu_ = ZelApp_setMenuItems(&top, 1);
    ZelRelease(top);
    oldMenuHeld_ = true;
}

// Restores the saved menu and drops its reference; the Edit items stay held until they are
// replaced or the window is destroyed.
void ZelWindowTextInternal::resignMainWindow() {
    if (!oldMenuHeld_)
        return;
    ZelApp_setMenu(oldMenu_);
    if (oldMenu_)
        ZelRelease(oldMenu_);
    oldMenu_ = nullptr;
    oldMenuHeld_ = false;
}

void ZelWindowTextInternal::windowWillClose() { resignMainWindow(); }

// ---- Showing and closing --------------------------------------------------------------------------------------

void ZelWindowTextInternal::orderFrontAndMakeKey() {
    auto *display = static_cast<Display *>(display_);
    if (!display || !xWindow_)
        return;
    // Showing again clears closed_, so a later close takes effect again.
    closed_ = false;
    XMapRaised(display, xWindow_);
    // The focus can only go to a viewable window: it is asked for when the map has happened.
    if (mapped_)
        XSetInputFocus(display, xWindow_, RevertToParent, CurrentTime);
    else
        wantsFocus_ = true;
    XFlush(display);
}

// Keeps the clamped value even without a window, so an animation starts from the last value set.
void ZelWindowTextInternal::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    auto *display = static_cast<Display *>(display_);
    if (!display || !xWindow_)
        return;
    Atom opacity = atom(display, "_NET_WM_WINDOW_OPACITY");
    // Fully opaque removes the property rather than setting it to its maximum.
    if (alpha_ >= 1)
        XDeleteProperty(display, xWindow_, opacity);
    else {
        // The property scales 0 to 1 onto 0 to 0xFFFFFFFF: 0.5 gives 0x80000000 after rounding.
        unsigned long value = static_cast<unsigned long>(std::lround(alpha_ * 0xffffffffu));
        XChangeProperty(display, xWindow_, opacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&value), 1);
    }
    XFlush(display);
}

// Starts a linear fade from the current alpha to target; a new call bumps animationGeneration_, so
// the older fade's scheduled steps stop and its completion is replaced without running.
void ZelWindowTextInternal::animateAlpha(double target, double seconds, std::function<void()> completion) {
    uint64_t generation = ++animationGeneration_;
    animationFrom_ = alpha_;
    animationTo_ = target;
    animationStart_ = now();
    animationSeconds_ = seconds;
    animationCompletion_ = std::move(completion);
    animationStep(generation);
}

// t is the elapsed fraction: 0.1 s into a 0.4 s fade from 0 to 1 sets alpha 0.25; zero or negative
// seconds finish at once.
void ZelWindowTextInternal::animationStep(uint64_t generation) {
    double t = animationSeconds_ > 0 ? (now() - animationStart_) / animationSeconds_ : 1;
    if (t >= 1) {
        setAlpha(animationTo_);
        // The completion may delete the window: nothing of it is touched afterwards.
        std::function<void()> completion = std::move(animationCompletion_);
        animationCompletion_ = nullptr;
        if (completion)
            completion();
        return;
    }
    setAlpha(animationFrom_ + (animationTo_ - animationFrom_) * t);
    // Each step schedules the next on the main queue; the shared alive flag stops the chain once
    // the window is deleted, and the generation stops it once another animateAlpha has started.
    ZelDispatch_after(animationInterval, ZelDispatch_getMainQueue(), [this, alive = alive_, generation] {
        if (*alive && generation == animationGeneration_)
            animationStep(generation);
    });
}

// Restores the menu and unmaps the window; the X window and its resources stay until the
// destructor, and closed_ makes a second call do nothing.
void ZelWindowTextInternal::close() {
    if (closed_)
        return;
    windowWillClose();
    closed_ = true;
    wantsFocus_ = false;
    auto *display = static_cast<Display *>(display_);
    if (display && xWindow_) {
        XUnmapWindow(display, xWindow_);
        XFlush(display);
    }
}

// ---- Layout and scrolling -------------------------------------------------------------------------------------

int ZelWindowTextInternal::viewWidth() const { return std::max(1, width_ - scrollerWidth); }

// Only marks the Pango text stale; ensureLayout does the conversion and sets the text.
void ZelWindowTextInternal::invalidateLayout() { layoutValid_ = false; }

// Brings the layout up to date: the text when stale, the wrap width when the view's width changed,
// then any pending scroll to the end, which needs the new height. The measuring methods call it
// first.
void ZelWindowTextInternal::ensureLayout() {
    if (!layout_)
        return;
    // E.g. a 400-pixel window gives 400 − 15 − 2 × 5 = 375 pixels of text width.
    int width = std::max(1, viewWidth() - 2 * linePadding);
    if (!layoutValid_) {
        // utf8_ holds the bytes Pango reads; byteIndex turns text indices into offsets within
        // them.
        utf8_ = utf16ToUtf8(text_.data(), text_.size());
        pango_layout_set_text(layout_, utf8_.data(), static_cast<int>(utf8_.size()));
        layoutValid_ = true;
    }
    if (width != layoutWidth_) {
        pango_layout_set_width(layout_, width * PANGO_SCALE);
        layoutWidth_ = width;
    }
    if (scrollToEndPending_) {
        scrollToEndPending_ = false;
        scrollToEnd();
    }
}

// The laid-out text's logical height in pixels; 0 without a layout.
double ZelWindowTextInternal::textHeight() {
    ensureLayout();
    if (!layout_)
        return 0;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout_, nullptr, &logical);
    return logical.height;
}

double ZelWindowTextInternal::scrollOffset() {
    // A scroll to the end that waits for the layout happens now.
    ensureLayout();
    return scrollY_;
}

// Zero when the text is shorter than the window: 300 pixels of text in a 200-pixel window allow
// offsets from 0 to 100.
double ZelWindowTextInternal::maxScrollOffset() { return std::max(0.0, textHeight() - height_); }

void ZelWindowTextInternal::scrollToEnd() {
    // Called from ensureLayout with the layout current.
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout_, nullptr, &logical);
    // Also pins the view, so later appended lines keep following the end.
    scrollY_ = std::max(0.0, double(logical.height) - height_);
    pinnedToBottom_ = true;
}

void ZelWindowTextInternal::clampScroll() { scrollY_ = std::clamp(scrollY_, 0.0, maxScrollOffset()); }

// Clamps the offset, then records in pinnedToBottom_ whether the view was left at the bottom,
// which appendLine relies on while the layout is stale.
void ZelWindowTextInternal::setScrollOffset(double y) {
    ensureLayout();
    scrollY_ = y;
    clampScroll();
    pinnedToBottom_ = isScrolledToBottom();
    setNeedsDisplay();
}

// Within one pixel counts as the bottom: 300 pixels of text, a 200-pixel window and an offset of
// 99.5 give |300 − 299.5| = 0.5. Text shorter than the window is at the bottom at offset 0.
bool ZelWindowTextInternal::isScrolledToBottom() {
    double height = textHeight();
    // The text view is at least as tall as the visible area.
    double boundsBottom = std::max(height, double(height_));
    return std::fabs(boundsBottom - (scrollY_ + height_)) <= 1;
}

// Sums the UTF-8 length of each character before index: "aé€" up to index 3 is 1 + 2 + 3 = 6
// bytes. A lone surrogate counts 3, as U+FFFD does in utf16ToUtf8.
size_t ZelWindowTextInternal::byteIndex(size_t index) const {
    size_t bytes = 0;
    for (size_t i = 0; i < index && i < text_.size(); ++i) {
        char16_t c = text_[i];
        if (isHighSurrogate(c) && i + 1 < text_.size() && isLowSurrogate(text_[i + 1])) {
            bytes += 4;
            ++i;
        } else
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    return bytes;
}

// The inverse of byteIndex: advances whole characters until their bytes reach byteIndex, so an
// offset inside a character gives the index after it.
size_t ZelWindowTextInternal::utf16Index(size_t byteIndex) const {
    size_t bytes = 0, i = 0;
    while (i < text_.size() && bytes < byteIndex) {
        char16_t c = text_[i];
        if (isHighSurrogate(c) && i + 1 < text_.size() && isLowSurrogate(text_[i + 1])) {
            bytes += 4;
            i += 2;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            ++i;
        }
    }
    return i;
}

// Converts a window point to a text index: x less the line padding and y plus the scroll offset,
// in Pango units; Pango's answer is a byte offset into utf8_.
size_t ZelWindowTextInternal::indexAtPoint(double x, double y) {
    ensureLayout();
    if (!layout_)
        return 0;
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout_, int((x - linePadding) * PANGO_SCALE), int((y + scrollY_) * PANGO_SCALE), &index,
                             &trailing);
    size_t result = utf16Index(size_t(index));
    // A click past the middle of a character goes after it.
    for (int i = 0; i < trailing && result < text_.size(); ++i)
        result += isHighSurrogate(text_[result]) ? 2 : 1;
    return std::min(result, text_.size());
}

// ---- Drawing --------------------------------------------------------------------------------------------------

void ZelWindowTextInternal::setNeedsDisplay() {
    // Coalesces redraws: one display block stays queued on the main queue until it runs, and
    // nothing is queued before init has made a surface.
    if (redrawPending_ || !surface_)
        return;
    redrawPending_ = true;
    ZelDispatch_async(ZelDispatch_getMainQueue(), [this, alive = alive_] {
        if (*alive)
            display();
    });
}

// Draws everything into a Cairo group and paints it at once, so no half-drawn frame shows; layout
// and clamping still happen while the window is unmapped.
void ZelWindowTextInternal::display() {
    redrawPending_ = false;
    if (!surface_ || !layout_)
        return;
    ensureLayout();
    clampScroll();
    if (!mapped_)
        return;

    PangoAttrList *attributes = pango_attr_list_new();
    // The highlight covers the selection's UTF-8 byte range; a fresh list replaces the previous
    // frame's attributes.
    if (selection_.length) {
        PangoAttribute *highlight = pango_attr_background_new(0xb4b4, 0xd5d5, 0xfefe);
        highlight->start_index = static_cast<guint>(byteIndex(selection_.location));
        highlight->end_index = static_cast<guint>(byteIndex(selection_.location + selection_.length));
        pango_attr_list_insert(attributes, highlight);
    }
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);

    cairo_t *cr = cairo_create(surface_);
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, viewWidth(), height_);
    cairo_clip(cr);
    // Clipped to the text area left of the scroller, the text starts linePadding in and moves up
    // by the scroll offset.
    cairo_translate(cr, linePadding, -scrollY_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    pango_cairo_show_layout(cr, layout_);
    // The caret is a 1-pixel bar at Pango's cursor position, shown only with focus and no
    // selection.
    if (selection_.length == 0 && focused_) {
        PangoRectangle caret;
        pango_layout_get_cursor_pos(layout_, static_cast<int>(byteIndex(selection_.location)), &caret, nullptr);
        cairo_rectangle(cr, double(caret.x) / PANGO_SCALE, double(caret.y) / PANGO_SCALE, 1,
                        double(caret.height) / PANGO_SCALE);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // The vertical scroller never hides.
    double contentHeight = std::max(textHeight(), double(height_));
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_rectangle(cr, viewWidth(), 0, scrollerWidth, height_);
    cairo_fill(cr);
    // The thumb's share of the track is the visible fraction, at least 20 pixels: a 200-pixel
    // window over 800 pixels of text gives 50, and thumbY runs from 0 to 150 as the offset runs
    // from 0 to 600.
    double thumbHeight = std::max(20.0, height_ * height_ / contentHeight);
    double range = contentHeight - height_;
    double thumbY = range > 0 ? (height_ - thumbHeight) * scrollY_ / range : 0;
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
    // Drawn inset 3 pixels at the sides and 2 at each end.
    cairo_rectangle(cr, viewWidth() + 3, thumbY + 2, scrollerWidth - 6, std::max(0.0, thumbHeight - 4));
    cairo_fill(cr);

    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    XFlush(static_cast<Display *>(display_));
}

// ---- Events ---------------------------------------------------------------------------------------------------

void ZelWindowTextInternal::handleEvent(const union _XEvent *event, void *context) {
    auto *window = static_cast<ZelWindowTextInternal *>(context);
    ++window->handlingEvent_;
    window->handle(event);
    // A trigger or menu action may have released the window's last reference meanwhile.
    if (--window->handlingEvent_ == 0 && window->deleteAfterEvent)
        delete window;
}

void ZelWindowTextInternal::handle(const union _XEvent *event) {
    auto *display = static_cast<Display *>(display_);
    switch (event->type) {
    case Expose:
        // Only the last of a series of Expose events redraws, and it redraws the whole window.
        if (event->xexpose.count == 0)
            this->display();
        break;
    case ConfigureNotify: {
        int width = event->xconfigure.width, height = event->xconfigure.height;
        // A move that keeps the size changes nothing.
        if (width == width_ && height == height_)
            break;
        // Measured at the old size, so a view at the bottom stays there after the resize.
        bool atBottom = isScrolledToBottom();
        width_ = width;
        height_ = height;
        cairo_xlib_surface_set_size(surface_, width, height);
        if (atBottom)
            scrollToEndPending_ = true;
        setNeedsDisplay();
        break;
    }
    case MapNotify:
        // A focus request made by orderFrontAndMakeKey before the map is granted now that the
        // window is viewable.
        mapped_ = true;
        if (wantsFocus_) {
            wantsFocus_ = false;
            XSetInputFocus(display, xWindow_, RevertToParent, CurrentTime);
        }
        setNeedsDisplay();
        break;
    case UnmapNotify:
        mapped_ = false;
        break;
    case FocusIn:
        // Events with detail NotifyPointer or NotifyInferior are skipped, so only the window's own
        // focus changes swap the menu.
        if (event->xfocus.detail == NotifyPointer || event->xfocus.detail == NotifyInferior)
            break;
        focused_ = true;
        // Gaining focus installs the Edit menu; losing it restores the previous one.
        becomeMainWindow();
        setNeedsDisplay();
        break;
    case FocusOut:
        if (event->xfocus.detail == NotifyPointer || event->xfocus.detail == NotifyInferior)
            break;
        focused_ = false;
        resignMainWindow();
        setNeedsDisplay();
        break;
    case KeyPress:
        handleKey(event);
        break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        handleButton(event);
        break;
    case SelectionRequest:
        handleSelectionRequest(event);
        break;
    case SelectionClear:
        if (event->xselectionclear.selection == atom(display, "CLIPBOARD"))
            ownsSelection_ = false;
        break;
    default:
        break;
    }
}

void ZelWindowTextInternal::handleKey(const union _XEvent *event) {
    XKeyEvent key = event->xkey;
    char buffer[32];
    KeySym keysym = NoSymbol;
    // XLookupString gives the keysym and any Latin-1 text for the key with its modifiers.
    int count = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    bool shift = key.state & ShiftMask;

    // Ctrl stands where Command would: key equivalents go to the menus.
    if (key.state & ControlMask) {
        // With Control only printable ASCII becomes a key equivalent, lower-cased, with Shift and
        // Alt added: Ctrl+Shift+C sends "c" with Control and Shift. Other Control keys do nothing.
        uint32_t c = keysymToUnicode(keysym);
        if (c >= 0x20 && c < 0x7f) {
            char equivalent[2] = {static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), 0};
            unsigned modifiers = ZelMenuModifier_Control;
            if (shift)
                modifiers |= ZelMenuModifier_Shift;
            if (key.state & Mod1Mask)
                modifiers |= ZelMenuModifier_Alt;
            ZelApp_performKeyEquivalent(equivalent, modifiers);
        }
        return;
    }

    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_ISO_Enter:
        insertText(u"\n");
        return;
    case XK_Tab:
    case XK_KP_Tab:
        insertText(u"\t");
        return;
    case XK_BackSpace:
        deleteBackward();
        return;
    case XK_Delete:
    case XK_KP_Delete:
        // Deleting forward never happens at the end of the text, the only place where the text may change.
        return;
    case XK_Left:
    case XK_KP_Left:
    case XK_Right:
    case XK_KP_Right: {
        bool left = keysym == XK_Left || keysym == XK_KP_Left;
        size_t end = selection_.location + selection_.length;
        size_t at;
        if (shift) {
            // The end that is not the anchor moves.
            at = anchor_ == selection_.location ? end : selection_.location;
        } else if (selection_.length) {
            // A selection collapses to its side.
            moveCaret(left ? selection_.location : end, false);
            return;
        } else
            at = selection_.location;
        // A step left or right passes a whole surrogate pair at once.
        if (left && at > 0)
            at -= (at > 1 && isLowSurrogate(text_[at - 1]) && isHighSurrogate(text_[at - 2])) ? 2 : 1;
        else if (!left && at < text_.size())
            at += isHighSurrogate(text_[at]) && at + 1 < text_.size() ? 2 : 1;
        moveCaret(at, shift);
        return;
    }
    // Home goes to the start of the caret's line and Up to the start of the line before; lines end
    // only at newline characters, not where text wraps, and the column is not kept. Shift extends
    // from the anchor.
    case XK_Home:
    case XK_KP_Home:
    case XK_Up:
    case XK_KP_Up: {
        size_t at = selection_.location;
        while (at > 0 && !isNewline(text_[at - 1]))
            --at;
        if (keysym == XK_Up || keysym == XK_KP_Up) {
            if (at > 0)
                for (--at; at > 0 && !isNewline(text_[at - 1]);)
                    --at;
        }
        moveCaret(at, shift);
        return;
    }
    // Starting from the selection's end, End goes to the newline that ends the line and Down to
    // the end of the next line.
    case XK_End:
    case XK_KP_End:
    case XK_Down:
    case XK_KP_Down: {
        size_t at = selection_.location + selection_.length;
        while (at < text_.size() && !isNewline(text_[at]))
            ++at;
        if ((keysym == XK_Down || keysym == XK_KP_Down) && at < text_.size())
            for (++at; at < text_.size() && !isNewline(text_[at]);)
                ++at;
        moveCaret(at, shift);
        return;
    }
    case XK_Page_Up:
    case XK_KP_Page_Up:
        // Paging moves by one window height, clamped by setScrollOffset.
        setScrollOffset(scrollY_ - height_);
        return;
    case XK_Page_Down:
    case XK_KP_Page_Down:
        setScrollOffset(scrollY_ + height_);
        return;
    default:
        break;
    }

    // A keysym with no character falls back to Xlib's one-byte Latin-1 text when that is
    // printable.
    uint32_t c = keysymToUnicode(keysym);
    if (!c && count == 1 && static_cast<unsigned char>(buffer[0]) >= 0x20 && buffer[0] != 0x7f)
        c = static_cast<unsigned char>(buffer[0]); // Xlib's Latin-1 text
    // DEL and keys that type nothing insert nothing.
    if (!c || c == 0x7f)
        return;
    // Going through UTF-8 builds the UTF-16 form, a surrogate pair for characters beyond U+FFFF.
    std::string utf8;
    appendUtf8(utf8, c);
    std::u16string units;
    if (utf8ToUtf16(utf8.c_str(), units))
        insertText(units);
}

// Button 1 in the scroller strip jumps to and drags the thumb, elsewhere places the caret or, with
// Shift, extends the selection; buttons 4 and 5 scroll three lines up or down.
void ZelWindowTextInternal::handleButton(const union _XEvent *event) {
    auto *display = static_cast<Display *>(display_);
    // Maps a track position to an offset in proportion: y = 100 in a 200-pixel window over a
    // scroll range of 600 gives 300.
    auto scrollTo = [this](double y) {
        double range = maxScrollOffset();
        double track = std::max(1.0, double(height_));
        setScrollOffset(range * std::clamp(y / track, 0.0, 1.0));
    };
    if (event->type == MotionNotify) {
        if (draggingScroller_)
            scrollTo(event->xmotion.y);
        else if (selecting_)
            moveCaret(indexAtPoint(event->xmotion.x, event->xmotion.y), true);
        return;
    }
    const XButtonEvent &button = event->xbutton;
    if (event->type == ButtonRelease) {
        if (button.button == Button1)
            selecting_ = draggingScroller_ = false;
        return;
    }
    // The line height is the average over laid-out lines: 320 pixels of text in 20 lines gives 16,
    // which is also the value without a layout.
    double lineHeight = 16;
    if (layout_) {
        ensureLayout();
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout_, nullptr, &logical);
        int lines = std::max(1, pango_layout_get_line_count(layout_));
        lineHeight = std::max(1.0, double(logical.height) / lines);
    }
    switch (button.button) {
    case Button1:
        // A click on an unfocused mapped window takes focus, using the click's timestamp.
        if (mapped_ && !focused_)
            XSetInputFocus(display, xWindow_, RevertToParent, button.time);
        if (button.x >= viewWidth()) {
            draggingScroller_ = true;
            scrollTo(button.y);
        } else {
            selecting_ = true;
            moveCaret(indexAtPoint(button.x, button.y), button.state & ShiftMask);
        }
        break;
    case Button4:
        setScrollOffset(scrollY_ - 3 * lineHeight);
        break;
    case Button5:
        setScrollOffset(scrollY_ + 3 * lineHeight);
        break;
    default:
        break;
    }
}

// Serves another client's request from clipboard_: TARGETS lists the four formats offered,
// UTF8_STRING and TEXT get the UTF-8 bytes, STRING gets Latin-1, and any other target is refused
// with property None. Every request is answered with a SelectionNotify.
void ZelWindowTextInternal::handleSelectionRequest(const union _XEvent *event) {
    auto *display = static_cast<Display *>(display_);
    const XSelectionRequestEvent &request = event->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients name no property: the target's name stands for it.
    Atom property = request.property != None ? request.property : request.target;
    Atom targets = atom(display, "TARGETS");
    Atom utf8String = atom(display, "UTF8_STRING");
    Atom text = atom(display, "TEXT");
    if (request.target == targets) {
        Atom offered[] = {targets, utf8String, text, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(offered), 4);
        reply.xselection.property = property;
    } else if (request.target == utf8String || request.target == text || request.target == XA_STRING) {
        // TEXT is answered with UTF-8 data, and the property's type says so.
        std::string data = clipboard_;
        Atom type = utf8String;
        if (request.target == XA_STRING) {
            // STRING is Latin-1: characters beyond it become "?".
            std::u16string units;
            utf8ToUtf16(clipboard_.c_str(), units);
            data.clear();
            // E.g. "é€" becomes the byte 0xE9 followed by "?".
            for (char16_t c : units)
                data.push_back(c < 0x100 ? static_cast<char>(c) : '?');
            type = XA_STRING;
        }
        XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()));
        reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// ---- The window interface's text-window functions ------------------------------------------------------------

namespace {

/// False (logged) on the main thread, where work sent to the main queue and waited for would wait on itself.
bool mayWait(const char *function) {
    if (!ZelDispatch_isMainThread())
        return true;
    ZEL_LOG("Error: %s was called on the main thread, where it would wait on itself; nothing was done.", function);
    return false;
}

} // namespace

// Builds, shows and fades in a console window on the main queue and returns it registered with the
// heap; null on the main thread, when init fails or when registration fails.
extern "C" ZelWindowText ZelWindowText_make(void) {
    if (!mayWait("ZelWindowText_make"))
        return nullptr;
    // The window is made on the main thread inside the caller's composition, so that what it makes there finds it.
    ZelCompositionState *state =
        zelGetCompositionStateFromThreadLocalStorage() ? zelCopyCompositionStateFromThreadLocalStorage() : nullptr;
    ZelWindowTextInternal *window = nullptr;
    // Synchronous, so window is set before this thread reads it; the copied composition state is
    // installed only around the work and freed afterwards.
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
        if (state)
            zelAddCompositionStateToThreadLocalStorage(state);
        ZelApp_init(true);
        window = new ZelWindowTextInternal;
        if (!window->init()) {
            delete window;
            window = nullptr;
        } else {
            // Starts fully transparent and fades to opaque over ZelApp_windowFadeSeconds.
            window->setAlpha(0);
            // There is never a splash window here to order behind.
            window->orderFrontAndMakeKey();
            window->animateAlpha(1, ZelApp_windowFadeSeconds, [] {});
        }
        if (state)
            zelRemoveCompositionStateFromThreadLocalStorage();
    });
    free(state);
    if (!window)
        return nullptr;
    // The heap gets ZelWindowText_destroy as the destructor; on failure the window is deleted on
    // the main thread, where its state is used.
    if (ZelRegisterF(window, ZelWindowText_destroy, "library/ZelWindow", __LINE__, "ZelWindowText_make", "window") !=
        0) {
        ZelApp_executeOnMainThread([&] { delete window; });
        return nullptr;
    }
    return window;
}

extern "C" void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowTextTrigger typedLine,
                                             ZelWindowTextTrigger typedWord, ZelWindowTextTrigger typedCharacter) {
    if (!window || !mayWait("ZelWindowText_enableTriggers"))
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    // Synchronous, so the triggers are in place before the caller goes on.
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] { w->enableTriggers(typedLine, typedWord, typedCharacter); });
}

extern "C" void ZelWindowText_disableTriggers(ZelWindowText window) {
    if (!window || !mayWait("ZelWindowText_disableTriggers"))
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    // Triggers fire on the main thread: once this has run there, none is under way and none will start.
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] { w->disableTriggers(); });
}

// Asynchronous: the line is copied, appended later on the main queue, and the copy is freed there
// whether or not the window still exists.
extern "C" void ZelWindowText_appendLine(ZelWindowText window, const char *line) {
    if (!window)
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    // The caller's string may change or go away once this returns.
    char *copy = strdup(line ? line : "");
    if (!copy) {
        ZEL_LOG("Error: Out of memory copying a line for a console window.");
        return;
    }
    // The alive flag is captured by value, so a block that runs after the window's deletion skips
    // it.
    ZelDispatch_async(ZelDispatch_getMainQueue(), [w, alive = w->alive(), copy] {
        if (*alive)
            w->appendLine(copy);
        free(copy);
    });
}

extern "C" void ZelWindowText_clear(ZelWindowText window) {
    if (!window)
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    ZelApp_executeOnMainThread([&] { w->clear(); });
}

extern "C" void ZelWindowText_close(ZelWindowText window) {
    if (!window || !mayWait("ZelWindowText_close"))
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    // Held until the window has closed, so that the owner may release it meanwhile.
    if (ZelRetain(w) < 0)
        return;
    // A full-screen window closes at once; any other fades out first, and the reference taken
    // above is released only once it has closed.
    ZelDispatch_sync(ZelDispatch_getMainQueue(), [&] {
        if (w->styleMask() & ZelWindowTextStyleFullScreen) {
            w->close();
            ZelRelease(w);
            return;
        }
        w->animateAlpha(0, ZelApp_windowFadeSeconds, [w] {
            w->close();
            ZelRelease(w);
        });
    });
}

// Deletes the window on the main thread, or, when called from within the window's own event
// handling, leaves the deletion to handleEvent once that returns.
extern "C" void ZelWindowText_destroy(void *window) {
    if (!window)
        return;
    auto *w = static_cast<ZelWindowTextInternal *>(window);
    ZelApp_executeOnMainThread([&] {
        // Inside the window's own event handling the handler deletes it once it has returned.
        if (w->isHandlingEvent())
            w->deleteAfterEvent = true;
        else
            delete w;
    });
}
