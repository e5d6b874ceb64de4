// ZelGraphicsWindowDrag: files dragged onto a graphics window from other applications, through the XDND protocol.
// Each stage of a drag (entered, moved to, completed, exited) becomes a ZelDragEvent (the files' URLs and the
// pointer position in the window's composition coordinates) handed to the callbacks that listeners registered
// through the window reference. The window's part of it (trigger sets, initDrag, the dragging methods) is declared
// in library/ZelGraphicsWindow.h; this module implements it and the XDND conversation behind it.
//
// Threads: the XDND messages and the dragging methods run on the main thread; the callbacks run there, before the
// dragging method returns, while their trigger set's queue is held. Adding and removing callbacks may be done from
// any thread.
// Ownership: the URL list of an event is handed on without a reference of its own; a callback that keeps it retains it.
#pragma once

#include "library/ZelGraphicsWindow.h"

#include <string>
#include <vector>

extern "C" {
extern const char *ZelGraphicsWindowDrag__moduleDetails;
}

/// The drag operations the dragging methods answer.
enum : uint64_t {
    ZelDragOperationNone = 0,
    ZelDragOperationGeneric = 4,
};

/// The entries of a text/uri-list: one per line, comment lines dropped; "file:" URIs become their decoded local
/// paths, other URIs stay as they are.
std::vector<std::string> ZelGraphicsWindowDrag_parseUriList(const std::string &uriList);
