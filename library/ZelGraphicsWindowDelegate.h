// ZelGraphicsWindowDelegate: the window-system notifications of one graphics window. It keeps the minimum content
// size, records user resizes, keeps the cached content rectangle that the window reference reads off the main
// thread, fires the window triggers when the window is resized or moved, ends full-screen changes that the window
// started, and gives back the application menu when the window closes.
//
// Threads: every method runs on the main thread (the window calls them from its X event handler and from its own
// frame changes).
// Ownership: the window owns the delegate (its `privateDelegate`); the delegate does not own the window.
#pragma once

#include "library/ZelGraphicsWindow.h"

extern "C" {
extern const char *ZelGraphicsWindowDelegate__moduleDetails;
}

class ZelGraphicsWindowDelegate {
public:
    explicit ZelGraphicsWindowDelegate(ZelGraphicsWindow *window) : window_(window) {}

    ZelGraphicsWindow *window() const { return window_; }
    void setWindow(ZelGraphicsWindow *window) { window_ = window; }

    /// The frame size to allow for a proposed one: each side at least ZelGraphicsWindowMinSize.
    ZelSize windowWillResize(ZelSize proposedFrameSize);
    /// `notificationName` only names the cause in diagnostics.
    void windowDidResize(const char *notificationName);
    void windowDidMove();
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    void windowWillClose();

private:
    ZelGraphicsWindow *window_;
};
