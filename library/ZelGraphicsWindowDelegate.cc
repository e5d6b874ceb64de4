#include "library/ZelGraphicsWindowDelegate.h"

#include "library/ZelGraphicsView.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <algorithm>

const char *ZelGraphicsWindowDelegate__moduleDetails =
    "{ \"title\" : \"ZelGraphicsWindow\", \"dependencies\" : [ \"ZelGraphicsWindow\", \"ZelWindow\", "
    "\"ZelWindowReference\" ] }";

ZelSize ZelGraphicsWindowDelegate::windowWillResize(ZelSize proposedFrameSize) {
    // Frame and content rectangles coincide here (the decorations are the window manager's).
    double minimum = static_cast<double>(ZelGraphicsWindowMinSize);
    return {std::max(proposedFrameSize.width, minimum), std::max(proposedFrameSize.height, minimum)};
}

void ZelGraphicsWindowDelegate::windowDidResize(const char *notificationName) {
    if (!window_)
        return;
    if (ZelIsDebugEnabled())
        ZEL_LOG("Window resized (%s).", notificationName ? notificationName : "");
    if (!window_->programmaticallyResizingWindow.load()) {
        window_->userResizedWindow = true;
        window_->fireUpdatedWindow();
        window_->fireShowedWindow();
    }
    window_->setContentRectCached(window_->frame());
}

void ZelGraphicsWindowDelegate::windowDidMove() {
    if (!window_)
        return;
    window_->setContentRectCached(window_->frame());
    window_->fireUpdatedWindow();
    if (!window_->programmaticallyResizingWindow.load())
        window_->fireShowedWindow();
}

void ZelGraphicsWindowDelegate::windowWillEnterFullScreen() {
    if (window_)
        window_->isInMacFullScreenMode.store(true);
}

void ZelGraphicsWindowDelegate::windowDidEnterFullScreen() {
    // Only a change that the window started took the semaphore; the flag is cleared once, here or by the window's
    // own time-out, so the semaphore is given back once.
    if (!window_ || !window_->programmaticallyTransitioningFullScreen.exchange(false))
        return;
    ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
    window_->finishFullScreenTransition();
}

void ZelGraphicsWindowDelegate::windowWillExitFullScreen() {
    if (window_)
        window_->isInMacFullScreenMode.store(false);
}

void ZelGraphicsWindowDelegate::windowDidExitFullScreen() { windowDidEnterFullScreen(); }

void ZelGraphicsWindowDelegate::windowWillClose() {
    if (!window_)
        return;
    // Gives back the menu that the window replaced while it was main (also when that was no menu at all).
    window_->resignMainWindow();
    window_->isClosed.store(true);
}
