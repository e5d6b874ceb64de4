/*
 * Turns the XDND client messages that reach a graphics window into the window's four drag stages.
 * The observer, registered once for all windows, keeps one shared ZelXdndSession per window from
 * XdndEnter on: XdndPosition records the pointer and, until the file names have arrived, asks for
 * them as a text/uri-list selection. The SelectionNotify reply fills the session's DraggingInfo
 * through ZelGraphicsWindowDrag_parseUriList. Only then are the dragging methods called; each
 * builds a ZelDragEvent with makeDragEvent and fires one trigger set. A drop that comes before the
 * names is held in the session and completed when they arrive.
 */
#include "library/ZelGraphicsWindowDrag.h"

#include "node/zel.mouse/ZelMouse.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/x11/ZelX11.h"
#include "type/ZelText.h"
#include "type/ZelUrl.h"
#include "type/list/ZelList_ZelUrl.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <mutex>

const char *ZelGraphicsWindowDrag__moduleDetails = "{ \"title\" : \"ZelGraphicsWindowDrag\", \"dependencies\" : [ "
                                                   "\"ZelDragEvent\", \"ZelList_ZelUrl\", \"ZelMouse\" ] }";

/// One XDND conversation with a source, from its XdndEnter to its XdndLeave or the end of its drop.
struct ZelXdndSession {
    // The source window named in data.l[0] of XdndEnter; later messages from any other window are
    // ignored.
    Window source = 0;
    // The protocol version from the top byte of XdndEnter's data.l[1]; XdndFinished is only sent
    // when it is 2 or more.
    long version = 0;
    // Position and file names handed to the dragging methods; offersFileNames is set at XdndEnter.
    ZelGraphicsWindow::DraggingInfo info;
    bool requested = false;    ///< the file names were asked for
    bool haveData = false;     ///< and have arrived
    bool enteredFired = false; ///< the entered stage has been reported
    bool dropPending = false;  ///< dropped before the file names arrived
    // The XdndDrop timestamp, used to ask for the selection when the drop came before the file
    // names.
    Time dropTime = CurrentTime;
};

namespace {

// Written into the XdndAware property by initDrag.
constexpr long xdndVersion = 5;

// With only_if_exists False the atom is created when missing, so the result is never None for
// these names.
Atom atom(Display *display, const char *name) { return XInternAtom(display, name, False); }

// Returns -1 for any character that is not a hex digit, which makes percentDecoded copy the '%' as
// it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%20" becomes the byte 2*16+0 = 32, a space; a '%' without two hex digits after it, such as a
// trailing "%2" or "%2G", is kept literally.
std::string percentDecoded(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int high = 0, low = 0;
        if (text[i] == '%' && i + 2 < text.size() + 0 && (high = hexValue(text[i + 1])) >= 0 &&
            (low = hexValue(text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// Builds a format-32 ClientMessage with the five longs and sends it to the source window, flushing
// so the reply leaves without waiting for the next event-loop flush.
void sendToSource(Display *display, Window source, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = l0;
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    XSendEvent(display, source, False, NoEventMask, &reply);
    XFlush(display);
}

/// The observer that carries every graphics window's XDND messages to it.
void observeDragEvents(ZelGraphicsWindow *window, const XEvent *event, void *);
// Guards the single addEventObserver call in initDrag, so every window shares one observer that
// receives the window as its first argument.
std::once_flag observerOnce;

} // namespace

// Splits on '\n'; the loop runs while start <= size, so the last line needs no newline, and start
// = end + 1 past the end stops it. For "a\nb" the entries are "a" and "b".
std::vector<std::string> ZelGraphicsWindowDrag_parseUriList(const std::string &uriList) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= uriList.size()) {
        size_t end = uriList.find('\n', start);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        start = end + 1;
        // Trailing CR, NUL and space are trimmed, so CRLF-ended lists and NUL-terminated selection
        // data parse alike.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 5, "file:") == 0) {
            // file:///path, file://localhost/path or file:/path: the local path, decoded.
            std::string rest = line.substr(5);
            if (rest.compare(0, 2, "//") == 0) {
                size_t slash = rest.find('/', 2);
                std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
                if (!host.empty() && host != "localhost") {
                    entries.push_back(line); // another machine's file stays a URL
                    continue;
                }
                rest = slash == std::string::npos ? "/" : rest.substr(slash);
            }
            entries.push_back(percentDecoded(rest));
        } else
            entries.push_back(line);
    }
    return entries;
}

// ---- The window's drag methods -------------------------------------------------------------------------------------

void ZelGraphicsWindow::initDrag() {
    // The trigger sets exist only after initDrag; until then add, remove and makeDragEvent return
    // at once on the null dragEntered.
    dragEntered = std::make_unique<ZelTriggerSet<ZelDragEvent>>();
    dragMovedTo = std::make_unique<ZelTriggerSet<ZelDragEvent>>();
    dragCompleted = std::make_unique<ZelTriggerSet<ZelDragEvent>>();
    dragExited = std::make_unique<ZelTriggerSet<ZelDragEvent>>();
    std::call_once(observerOnce, [] { addEventObserver(observeDragEvents, nullptr); });
    Display *display = ZelX11_getDisplay();
    // Without a display or an X window no XdndAware property is written, so sources never start a
    // conversation with this window.
    if (display && xWindow()) {
        // Sources look for this before they talk to a window: it takes drops, in this version of the protocol.
        Atom version = xdndVersion;
        XChangeProperty(display, xWindow(), atom(display, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&version), 1);
        XFlush(display);
    }
}

void ZelGraphicsWindow::addDragCallbacks(ZelWindowReferenceDragCallback entered, ZelWindowReferenceDragCallback movedTo,
                                         ZelWindowReferenceDragCallback completed,
                                         ZelWindowReferenceDragCallback exited) {
    // Only dragEntered is checked, since initDrag creates all four sets together.
    if (!dragEntered)
        return;
    dragEntered->addTrigger(entered);
    dragMovedTo->addTrigger(movedTo);
    dragCompleted->addTrigger(completed);
    dragExited->addTrigger(exited);
}

void ZelGraphicsWindow::removeDragCallbacks(ZelWindowReferenceDragCallback entered,
                                            ZelWindowReferenceDragCallback movedTo,
                                            ZelWindowReferenceDragCallback completed,
                                            ZelWindowReferenceDragCallback exited) {
    if (!dragEntered)
        return;
    dragEntered->removeTrigger(entered);
    dragMovedTo->removeTrigger(movedTo);
    dragCompleted->removeTrigger(completed);
    dragExited->removeTrigger(exited);
}

// The window is passed untyped and must be a ZelGraphicsWindow; null is ignored.
void ZelGraphicsWindow::addDragCallbacksOf(void *window, ZelWindowReferenceDragCallback entered,
                                           ZelWindowReferenceDragCallback movedTo,
                                           ZelWindowReferenceDragCallback completed,
                                           ZelWindowReferenceDragCallback exited) {
    if (window)
        static_cast<ZelGraphicsWindow *>(window)->addDragCallbacks(entered, movedTo, completed, exited);
}

void ZelGraphicsWindow::removeDragCallbacksOf(void *window, ZelWindowReferenceDragCallback entered,
                                              ZelWindowReferenceDragCallback movedTo,
                                              ZelWindowReferenceDragCallback completed,
                                              ZelWindowReferenceDragCallback exited) {
    if (window)
        static_cast<ZelGraphicsWindow *>(window)->removeDragCallbacks(entered, movedTo, completed, exited);
}

// Returns false without touching *event when the window has no entered callbacks or the source
// offers no text/uri-list; names that ZelUrl_normalize rejects are logged and left out, so the
// list may be empty.
bool ZelGraphicsWindow::makeDragEvent(ZelDragEvent *event, const DraggingInfo &sender) {
    // The entered set alone decides, for every stage.
    if (!dragEntered || dragEntered->size() == 0 || !sender.offersFileNames)
        return false;
    ZelList_ZelUrl urls = ZelListCreate_ZelUrl();
    for (const std::string &path : sender.fileNames) {
        ZelText text = ZelText_make(path.c_str());
        // The text is retained for the normalize call and released after it.
        ZelRetain(text);
        ZelUrl url = ZelUrl_normalize(text, static_cast<ZelUrlNormalizeFlags>(0));
        if (url)
            ZelListAppendValue_ZelUrl(urls, url);
        else
            ZEL_LOG("Warning: A dropped file's name “%s” is not a usable URL; it is left out.", path.c_str());
        ZelRelease(text);
    }
    bool inside = false;
    // windowX and windowY are already in y-up window points (see setLocation); this converts them
    // to composition coordinates.
    ZelPoint2d position = ZelMouse_convertWindowToZelCoordinates(
        ZelPoint2d{static_cast<float>(sender.windowX), static_cast<float>(sender.windowY)}, this, &inside);
    *event = ZelDragEvent_make(position, urls);
    return true;
}

namespace {
/// Fires one stage with a reference on the list held for the call: callbacks that keep it retain it.
void fireStage(ZelTriggerSet<ZelDragEvent> &set, ZelDragEvent event) {
    // The retain keeps the list alive while the callbacks run; after the release it lives on only
    // through references a callback took.
    ZelRetain(event.urls);
    set.fire(event);
    ZelRelease(event.urls);
}
} // namespace

// Returns ZelDragOperationGeneric when the event was built and fired, and ZelDragOperationNone
// otherwise; the XdndPosition handler maps None to a refusal.
uint64_t ZelGraphicsWindow::draggingEntered(const DraggingInfo &sender) {
    ZelDragEvent event{};
    if (!makeDragEvent(&event, sender))
        return ZelDragOperationNone;
    fireStage(*dragEntered, event);
    return ZelDragOperationGeneric;
}

// Same answer rule as draggingEntered, firing the moved-to set instead.
uint64_t ZelGraphicsWindow::draggingUpdated(const DraggingInfo &sender) {
    ZelDragEvent event{};
    if (!makeDragEvent(&event, sender))
        return ZelDragOperationNone;
    fireStage(*dragMovedTo, event);
    return ZelDragOperationGeneric;
}

// True only when the completed callbacks were fired; finishDrop reports it to the source as the
// drop's acceptance.
bool ZelGraphicsWindow::performDragOperation(const DraggingInfo &sender) {
    ZelDragEvent event{};
    if (!makeDragEvent(&event, sender))
        return false;
    fireStage(*dragCompleted, event);
    return true;
}

// Fires nothing when makeDragEvent refuses, such as when all entered callbacks were removed during
// the drag.
void ZelGraphicsWindow::draggingExited(const DraggingInfo &sender) {
    ZelDragEvent event{};
    if (makeDragEvent(&event, sender))
        fireStage(*dragExited, event);
}

// ---- XDND ----------------------------------------------------------------------------------------------------------

namespace {

/// Root coordinates → window coordinates (points, origin bottom left, y up).
void setLocation(ZelGraphicsWindow *window, Display *display, int rootX, int rootY, ZelXdndSession &session) {
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, DefaultRootWindow(display), window->xWindow(), rootX, rootY, &x, &y, &child);
    session.info.windowX = x;
    // X puts y = 0 at the top; with a frame 600 points high, y = 100 becomes windowY = 500.
    session.info.windowY = window->frame().height - y;
}

void requestFileNames(ZelGraphicsWindow *window, Display *display, ZelXdndSession &session, Time time) {
    // The selection is asked for at most once per session, since both XdndPosition and XdndDrop
    // may call this.
    if (session.requested)
        return;
    session.requested = true;
    // The reply arrives as a SelectionNotify to this window with the data in the ZEL_XDND_FILES
    // property, where readFileNames reads it.
    XConvertSelection(display, atom(display, "XdndSelection"), atom(display, "text/uri-list"),
                      atom(display, "ZEL_XDND_FILES"), window->xWindow(), time);
    XFlush(display);
}

// Sources older than version 2 get no XdndFinished; accepted sets bit 0 of data.l[1] and names the
// copy action.
void finishDrop(ZelGraphicsWindow *window, Display *display, ZelXdndSession &session, bool accepted) {
    if (session.version >= 2)
        sendToSource(display, session.source, atom(display, "XdndFinished"), static_cast<long>(window->xWindow()),
                     accepted ? 1 : 0, accepted ? static_cast<long>(atom(display, "XdndActionCopy")) : 0, 0, 0);
    // Drops the window's reference; callers keep their own shared_ptr, so session stays valid
    // until they return.
    window->xdndSession.reset();
}

void completeDrop(ZelGraphicsWindow *window, Display *display, ZelXdndSession &session) {
    // Listeners always see an entered stage before the completed one, even when the drop was the
    // first moment with data.
    if (!session.enteredFired) {
        session.enteredFired = true;
        window->draggingEntered(session.info);
    }
    bool accepted = window->performDragOperation(session.info);
    finishDrop(window, display, session, accepted);
}

void readFileNames(ZelGraphicsWindow *window, Display *display, const XSelectionEvent &selection) {
    // The local copy keeps the session alive through finishDrop and completeDrop, which reset
    // window->xdndSession.
    std::shared_ptr<ZelXdndSession> session = window->xdndSession;
    // A reply nobody asked for, or a second one, is ignored.
    if (!session || !session->requested || session->haveData)
        return;
    // A refused conversion ends a pending drop as not accepted; without a drop the session waits,
    // and positions keep getting accepted status with no events.
    if (selection.property == None) {
        ZEL_LOG("Warning: The source of a drag did not hand over its file names.");
        if (session->dropPending)
            finishDrop(window, display, *session, false);
        return;
    }
    std::string text;
    long offset = 0;
    for (;;) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // Reads in chunks of 65536 32-bit units; offset also counts 32-bit units, hence items / 4
        // below.
        if (XGetWindowProperty(display, window->xWindow(), selection.property, offset, 65536, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) != Success) {
            ZEL_LOG("Error: Couldn't read the file names of a drag.");
            break;
        }
        if (data) {
            if (format == 8)
                text.append(reinterpret_cast<char *>(data), items);
            XFree(data);
        }
        // A non-8-bit property is not text: its data is dropped and reading stops, leaving the
        // file names empty.
        if (after == 0 || format != 8)
            break;
        offset += static_cast<long>(items / 4);
    }
    // The property is deleted after reading so that a later selection reply does not find old
    // data.
    XDeleteProperty(display, window->xWindow(), selection.property);
    session->info.fileNames = ZelGraphicsWindowDrag_parseUriList(text);
    session->haveData = true;
    // A pending drop completes now; otherwise only the entered stage fires, and later positions
    // fire moved-to.
    if (session->dropPending)
        completeDrop(window, display, *session);
    else if (!session->enteredFired) {
        session->enteredFired = true;
        window->draggingEntered(session->info);
    }
}

void observeDragEvents(ZelGraphicsWindow *window, const XEvent *event, void *) {
    Display *display = ZelX11_getDisplay();
    if (!display)
        return;
    // Only selection replies for this window and the XDND selection are read; other
    // SelectionNotify events pass.
    if (event->type == SelectionNotify) {
        if (event->xselection.requestor == window->xWindow() &&
            event->xselection.selection == atom(display, "XdndSelection"))
            readFileNames(window, display, event->xselection);
        return;
    }
    if (event->type != ClientMessage || event->xclient.format != 32)
        return;
    const XClientMessageEvent &message = event->xclient;
    Atom type = message.message_type;
    auto source = static_cast<Window>(message.data.l[0]);
    // Each XdndEnter starts a fresh session, replacing any earlier one without firing exited.
    if (type == atom(display, "XdndEnter")) {
        auto session = std::make_shared<ZelXdndSession>();
        session->source = source;
        session->version = (message.data.l[1] >> 24) & 0xff;
        Atom uriList = atom(display, "text/uri-list");
        // Bit 0 of data.l[1] set means the types are listed in XdndTypeList on the source window,
        // read here up to 1024 atoms.
        if (message.data.l[1] & 1) {
            // More than three types: the source lists them all on its window.
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, source, atom(display, "XdndTypeList"), 0, 1024, False, XA_ATOM, &actual,
                                   &format, &items, &after, &data) == Success &&
                data) {
                if (format == 32)
                    for (unsigned long i = 0; i < items; ++i)
                        if (reinterpret_cast<Atom *>(data)[i] == uriList)
                            session->info.offersFileNames = true;
                XFree(data);
            }
        } else
            for (int i = 2; i < 5; ++i)
                if (static_cast<Atom>(message.data.l[i]) == uriList)
                    session->info.offersFileNames = true;
        window->xdndSession = session;
        return;
    }
    std::shared_ptr<ZelXdndSession> session = window->xdndSession;
    // Position, leave and drop messages without a session from this source are ignored.
    if (!session || session->source != source)
        return;
    if (type == atom(display, "XdndPosition")) {
        // Root x is in the high 16 bits of data.l[2], y in the low 16: 0x00640032 gives x = 100, y
        // = 50.
        setLocation(window, display, static_cast<int>((message.data.l[2] >> 16) & 0xffff),
                    static_cast<int>(message.data.l[2] & 0xffff), *session);
        // The same test makeDragEvent applies, made here so the source gets an answer before any
        // file name has arrived.
        bool accept = session->info.offersFileNames && window->dragEntered && window->dragEntered->size() > 0;
        if (accept && session->haveData) {
            uint64_t operation =
                session->enteredFired ? window->draggingUpdated(session->info) : window->draggingEntered(session->info);
            session->enteredFired = true;
            accept = operation != ZelDragOperationNone;
        } else if (accept)
            requestFileNames(window, display, *session, static_cast<Time>(message.data.l[3]));
        // Bit 1: send a position for every move, the window's area is not one rectangle of equal answers.
        sendToSource(display, source, atom(display, "XdndStatus"), static_cast<long>(window->xWindow()), accept ? 3 : 2,
                     0, 0, accept ? static_cast<long>(atom(display, "XdndActionCopy")) : 0);
    } else if (type == atom(display, "XdndLeave")) {
        // Exited fires only after an entered stage, so listeners never see an exit without its
        // entry.
        if (session->enteredFired && session->haveData)
            window->draggingExited(session->info);
        window->xdndSession.reset();
    } else if (type == atom(display, "XdndDrop")) {
        // Not accepted: the drop is finished as refused. Data present: completed now. Otherwise
        // the drop waits for readFileNames.
        bool accept = session->info.offersFileNames && window->dragEntered && window->dragEntered->size() > 0;
        if (!accept) {
            finishDrop(window, display, *session, false);
        } else if (session->haveData) {
            completeDrop(window, display, *session);
        } else {
            session->dropPending = true;
            // data.l[2] of XdndDrop is the timestamp given to XConvertSelection.
            session->dropTime = static_cast<Time>(message.data.l[2]);
            requestFileNames(window, display, *session, session->dropTime);
        }
    }
}

} // namespace
