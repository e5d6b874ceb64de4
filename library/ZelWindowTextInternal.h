// ZelWindowTextInternal: the console window behind the ZelWindowText functions. A plain X11 window holding one
// scrolling, monospaced text: the composition writes lines at its end; the user types at its end only, and each
// typed character, each word ended by white space and each line ended by a newline fires the typed-character,
// typed-word and typed-line triggers. While it is the main (focused) window it puts an Edit menu (Copy, Select All,
// Clear) into the application's menu model.
//
// Threads: the class's methods run on the main thread only (the one serving ZelEventLoop_processEvent); triggers
// fire there, synchronously, from the key handling. The ZelWindowText functions below send their work there:
// make, enableTriggers, disableTriggers and close put it on the main queue and wait for it, so they are called from
// worker threads; called on the main thread they would wait on themselves, so there they log an error and do
// nothing (make returns NULL). appendLine queues its work and returns at once (lines from one thread are written
// in the order called); clear runs on the main thread (at once when called there).
// Ownership: a ZelWindowText is the window object itself, registered with the heap by ZelWindowText_make and
// returned unretained: the caller takes the first reference. The last release deletes the window on the main
// thread; work still queued for it then finds it gone and does nothing. Texts handed to triggers are new heap
// texts, retained for the duration of the call only: a trigger that keeps one retains it.
// Positions in the text count UTF-16 units.
#pragma once

#include "platform/app/ZelMenu.h"
#include "type/ZelText.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelWindowTextInternal__moduleDetails;

/// A console text window: the ZelWindowTextInternal object.
typedef void *ZelWindowText;

/// Fired with a new text: a typed line, word or character.
typedef void (*ZelWindowTextTrigger)(ZelText text);

/// Makes, shows and fades in a console window. Returns the registered handle (unretained), or NULL (logged) on
/// the main thread or when no window can be made (no X display).
ZelWindowText ZelWindowText_make(void);
/// From now on typing fires the functions that are not NULL.
void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowTextTrigger typedLine, ZelWindowTextTrigger typedWord,
                                  ZelWindowTextTrigger typedCharacter);
/// Forgets the three functions; none of them runs after this returns.
void ZelWindowText_disableTriggers(ZelWindowText window);
/// Writes the line and a newline at the end of the text. The line is copied at once (the caller may change or free
/// it right after); NULL writes an empty line. A line that is not valid UTF-8 is not written (logged).
void ZelWindowText_appendLine(ZelWindowText window, const char *line);
/// Deletes all of the text.
void ZelWindowText_clear(ZelWindowText window);
/// Fades the window out and closes it; returns once the fade has started. The handle stays valid until its
/// owner's last release.
void ZelWindowText_close(ZelWindowText window);
/// The heap's destructor of a window registration; nobody calls it directly.
void ZelWindowText_destroy(void *window);

/// A NULL window is ignored by every function above.

#ifdef __cplusplus
}

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union _XEvent;

/// Style mask bits, as the console window keeps them: titled, miniaturizable, resizable, no close button.
enum : uint64_t {
    ZelWindowTextStyleTitled = 1,
    ZelWindowTextStyleMiniaturizable = 4,
    ZelWindowTextStyleResizable = 8,
    ZelWindowTextStyleFullScreen = 1 << 14,
};

/// A range of UTF-16 units.
struct ZelWindowTextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const ZelWindowTextRange &) const = default;
};

class ZelWindowTextInternal {
public:
    ZelWindowTextInternal();
    /// Removes the menu if it is still installed, the event handler and the X window.
    ~ZelWindowTextInternal();
    ZelWindowTextInternal(const ZelWindowTextInternal &) = delete;
    ZelWindowTextInternal &operator=(const ZelWindowTextInternal &) = delete;

    /// Builds the window (400 × 600 points, unmapped) with triggers disabled. False (logged) without an X display
    /// or when the window cannot be made; the object must then be deleted.
    bool init();

    void enableTriggers(ZelWindowTextTrigger typedLine, ZelWindowTextTrigger typedWord,
                        ZelWindowTextTrigger typedCharacter);
    void disableTriggers();
    bool triggersEnabled() const { return triggersEnabled_; }

    /// Writes the line and "\n" at the end; keeps the view at the bottom if it was there. Non-UTF-8: logged, ignored.
    void appendLine(const char *line);
    void clear();
    /// Puts the selection on the clipboard (CLIPBOARD and PRIMARY) when it is not empty.
    void copyText();
    void selectAllText();
    /// For the Copy item: enabled exactly when the selection is not empty; any other item is enabled.
    bool validateUserInterfaceItem(ZelMenuItem item);
    /// Decides a change before it is applied, firing the triggers for the replacement (see the module's header).
    bool shouldChangeTextInRange(ZelWindowTextRange range, const std::u16string &replacement);

    void becomeMainWindow();
    void resignMainWindow();
    void windowWillClose();

    /// What a key press does: replaces the selection with the text if shouldChangeTextInRange allows it.
    void insertText(const std::u16string &text);
    /// Backspace: deletes the selection, or the character before the insertion point, if allowed.
    void deleteBackward();

    /// Maps the window and asks for the input focus once it is shown.
    void orderFrontAndMakeKey();
    /// 0 transparent to 1 opaque (the compositor's window opacity).
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    /// Moves the alpha to `target` over `seconds` on the main queue, then calls `completion` (which may delete the
    /// window). A new animation replaces one under way (whose completion then never runs).
    void animateAlpha(double target, double seconds, std::function<void()> completion);
    /// Runs windowWillClose and hides the window; the object lives on.
    void close();
    bool isClosed() const { return closed_; }
    uint64_t styleMask() const { return styleMask_; }

    // ---- Model ----------------------------------------------------------------------------------------------------
    /// The text as UTF-8.
    std::string text() const;
    const std::u16string &textStorage() const { return text_; }
    ZelWindowTextRange selectedRange() const { return selection_; }
    /// Clamped to the text; a surrogate pair is never cut.
    void setSelectedRange(ZelWindowTextRange range);
    /// Text still being composed by an input method: none here.
    ZelWindowTextRange markedRange() const { return {text_.size(), 0}; }
    /// The vertical scroll position in pixels from the top of the text, and the largest one.
    double scrollOffset();
    double maxScrollOffset();
    void setScrollOffset(double y);
    bool isScrolledToBottom();
    /// Height of the laid-out text in pixels.
    double textHeight();
    /// Width of the text area in pixels (the window's, less the scroller).
    int viewWidth() const;
    /// The UTF-16 position of the character nearest a point of the window.
    size_t indexAtPoint(double x, double y);
    /// Draws now (otherwise drawing waits for the main queue, once per burst of changes).
    void display();

    // ---- Properties -----------------------------------------------------------------------------------------------
    /// The X window (an XID), or 0.
    unsigned long xWindow() const { return xWindow_; }
    const std::string &title() const { return title_; }
    const PangoFontDescription *textFont() const { return textFont_; }
    ZelMenuItem editCopyMenuItem() const { return editCopyMenuItem_; }
    ZelMenuItem editSelectAllMenuItem() const { return editSelectAllMenuItem_; }
    ZelMenuItem editClearMenuItem() const { return editClearMenuItem_; }

    /// Set by ZelWindowText_destroy when it runs inside the window's own event handling; the handler deletes the
    /// window once it has returned.
    bool deleteAfterEvent = false;
    /// Shared with work queued for the window: false once the window is deleted.
    std::shared_ptr<bool> alive() const { return alive_; }
    bool isHandlingEvent() const { return handlingEvent_ > 0; }

private:
    static void handleEvent(const union _XEvent *event, void *context);
    void handle(const union _XEvent *event);
    void handleKey(const union _XEvent *event);
    void handleButton(const union _XEvent *event);
    void handleSelectionRequest(const union _XEvent *event);
    void fire(ZelWindowTextTrigger trigger, const std::u16string &text);
    void replace(ZelWindowTextRange range, const std::u16string &text);
    void setNeedsDisplay();
    void invalidateLayout();
    void ensureLayout();
    size_t byteIndex(size_t utf16Index) const;
    size_t utf16Index(size_t byteIndex) const;
    void scrollToEnd();
    void clampScroll();
    void moveCaret(size_t index, bool extend);
    void animationStep(uint64_t generation);

    bool triggersEnabled_ = false;
    ZelWindowTextTrigger typedLine_ = nullptr;
    ZelWindowTextTrigger typedWord_ = nullptr;
    ZelWindowTextTrigger typedCharacter_ = nullptr;
    ZelMenu oldMenu_ = nullptr;
    bool oldMenuHeld_ = false;
    ZelMenuItem editCopyMenuItem_ = nullptr;
    ZelMenuItem editSelectAllMenuItem_ = nullptr;
    ZelMenuItem editClearMenuItem_ = nullptr;
    PangoFontDescription *textFont_ = nullptr;

    std::u16string text_;
    std::string utf8_; ///< text_ as UTF-8, kept with the layout
    ZelWindowTextRange selection_;
    size_t anchor_ = 0; ///< the fixed end of a selection made with the mouse or Shift
    bool selecting_ = false;
    bool draggingScroller_ = false;
    double scrollY_ = 0;
    bool pinnedToBottom_ = true;
    PangoLayout *layout_ = nullptr;
    bool layoutValid_ = false;
    int layoutWidth_ = -1;
    std::string clipboard_;

    void *display_ = nullptr;
    unsigned long xWindow_ = 0;
    cairo_surface_t *surface_ = nullptr;
    PangoContext *pangoContext_ = nullptr;
    int width_ = 400;
    int height_ = 600;
    std::string title_;
    uint64_t styleMask_ = ZelWindowTextStyleTitled | ZelWindowTextStyleMiniaturizable | ZelWindowTextStyleResizable;
    double alpha_ = 1;
    double animationFrom_ = 1, animationTo_ = 1, animationStart_ = 0, animationSeconds_ = 0;
    uint64_t animationGeneration_ = 0;
    std::function<void()> animationCompletion_;
    bool mapped_ = false;
    bool wantsFocus_ = false;
    bool focused_ = false;
    bool scrollToEndPending_ = false;
    bool ownsSelection_ = false;
    bool closed_ = false;
    bool redrawPending_ = false;
    int handlingEvent_ = 0;
    std::shared_ptr<bool> alive_;
};
#endif
