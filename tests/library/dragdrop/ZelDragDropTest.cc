// Files dragged onto a graphics window: a small XDND source (its own X connection and window, on its own thread)
// drags text/uri-list data over a window while the test's main thread serves the event loop; the window's drag
// callbacks see entered, moved to, completed and exited events with the files' URLs and the pointer position in
// the window's composition coordinates.
#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindow.h"
#include "library/ZelGraphicsWindowDrag.h"
#include "library/ZelWindow.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestMainThread.h"
#include "tests/support/ZelTestWindow.h"
#include "type/ZelDragEvent.h"
#include "type/ZelUrl.h"
#include "type/ZelWindowReference.h"
#include "type/list/ZelList_ZelUrl.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would otherwise rename its identifiers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The source sends root positions windowX + px, windowY + py and the tests expect the window pixel
// (px, py), so this frame origin is taken as the content's root origin.
constexpr int windowX = 1030, windowY = 520, windowW = 200, windowH = 160;

// A copy of an event's position and its URLs as strings, so the record outlives the event.
struct Seen {
    ZelPoint2d position;
    std::vector<std::string> urls;
};

// The callbacks run on the thread serving the window while the test reads the records afterwards,
// so every access holds mutex. The records are cleared in SetUp and before each refusal case.
struct Stages {
    std::mutex mutex;
    std::vector<Seen> entered, moved, completed, exited;
    void clear() {
        std::lock_guard lock(mutex);
        entered.clear();
        moved.clear();
        completed.clear();
        exited.clear();
    }
} stages;

Seen seen(ZelDragEvent event) {
    Seen s{event.position, {}};
    uint64_t count = event.urls ? ZelListGetCount_ZelUrl(event.urls) : 0;
    // URL lists are indexed from 1. A null urls list counts as no URLs.
    for (uint64_t i = 1; i <= count; ++i)
        s.urls.emplace_back(ZelListGetValue_ZelUrl(event.urls, i));
    return s;
}

void onEntered(ZelDragEvent event) {
    std::lock_guard lock(stages.mutex);
    stages.entered.push_back(seen(event));
}
void onMoved(ZelDragEvent event) {
    std::lock_guard lock(stages.mutex);
    stages.moved.push_back(seen(event));
}
void onCompleted(ZelDragEvent event) {
    std::lock_guard lock(stages.mutex);
    stages.completed.push_back(seen(event));
}
void onExited(ZelDragEvent event) {
    std::lock_guard lock(stages.mutex);
    stages.exited.push_back(seen(event));
}

/// Composition coordinates of the window pixel (px, py), y counted down from the top of the content.
ZelPoint2d expected(double px, double py) { return ZelTestWindow::compositionPoint(px, py, windowW, windowH); }

/// A drag source speaking XDND version 5 on its own connection.
class XdndSource {
public:
    /// `types` offered; `uriList` handed over when the target asks for text/uri-list.
    XdndSource(std::vector<std::string> types, std::string uriList) : uriList_(std::move(uriList)) {
        // A separate connection keeps the source's events and replies apart from the window's. The
        // 1×1 window is never mapped and only serves as the source's identity and the
        // XdndSelection owner, so the target's selection requests reach this connection. XSync
        // makes sure the ownership is in place before any enter is sent.
        display_ = XOpenDisplay(nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        for (const std::string &type : types)
            types_.push_back(atom(type.c_str()));
        XSetSelectionOwner(display_, atom("XdndSelection"), window_, CurrentTime);
        XSync(display_, False);
    }
    ~XdndSource() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    // received stays false when no XdndStatus arrived within the wait.
    struct Answer {
        bool received = false, accepted = false;
    };

    void enter(unsigned long target) {
        // l[1]'s top byte carries the protocol version 5. With more than three types, bit 0 is set
        // and the full list goes into the XdndTypeList property; otherwise up to three types
        // travel inline in l[2..4].
        long l[5] = {static_cast<long>(window_), 5L << 24, 0, 0, 0};
        if (types_.size() > 3) {
            l[1] |= 1;
            XChangeProperty(display_, window_, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(types_.data()), static_cast<int>(types_.size()));
        } else
            for (size_t i = 0; i < types_.size(); ++i)
                l[2 + i] = static_cast<long>(types_[i]);
        send(target, "XdndEnter", l);
    }
    /// Sends a position (root coordinates) and waits for the target's status.
    Answer position(unsigned long target, int rootX, int rootY) {
        // l[2] packs root x into the high 16 bits and root y into the low 16; l[4] asks for the
        // copy action.
        long l[5] = {static_cast<long>(window_), 0, (rootX << 16) | rootY, CurrentTime,
                     static_cast<long>(atom("XdndActionCopy"))};
        send(target, "XdndPosition", l);
        Answer status;
        serveUntil([&](const XClientMessageEvent &m) {
            if (m.message_type != atom("XdndStatus"))
                return false;
            status.received = true;
            // Bit 0 of the status's l[1] is the target's accept flag.
            status.accepted = m.data.l[1] & 1;
            return true;
        });
        return status;
    }
    void leave(unsigned long target) {
        long l[5] = {static_cast<long>(window_), 0, 0, 0, 0};
        send(target, "XdndLeave", l);
        // No reply follows a leave, so the round trip makes sure the server has taken it before
        // the thread goes on or the connection closes.
        XSync(display_, False);
    }
    /// Drops and waits for XdndFinished; whether the target accepted it (false when none came).
    bool drop(unsigned long target) {
        long l[5] = {static_cast<long>(window_), 0, CurrentTime, 0, 0};
        send(target, "XdndDrop", l);
        bool accepted = false;
        serveUntil([&](const XClientMessageEvent &m) {
            if (m.message_type != atom("XdndFinished"))
                return false;
            // Bit 0 of XdndFinished's l[1] reports whether the target took the drop.
            accepted = m.data.l[1] & 1;
            return true;
        });
        return accepted;
    }

    /// Answers selection requests for a while, as a source does while the user holds still.
    void serveFor(std::chrono::milliseconds duration) {
        auto until = std::chrono::steady_clock::now() + duration;
        // The predicate never accepts, so this serves selection requests until the duration ends.
        serveUntil([](const XClientMessageEvent &) { return false; }, until);
    }

private:
    Atom atom(const char *name) { return XInternAtom(display_, name, False); }

    void send(unsigned long target, const char *type, const long l[5]) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        for (int i = 0; i < 5; ++i)
            event.xclient.data.l[i] = l[i];
        // An empty event mask delivers the message to the client that created the target window.
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    /// Answers selection requests until `done` accepts a client message or 5 seconds pass.
    template <typename Done>
    void serveUntil(Done done, std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                                std::chrono::seconds(5)) {
        while (std::chrono::steady_clock::now() < deadline) {
            // Drains everything queued, then sleeps 2 ms before polling again, until the deadline.
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
                else if (event.type == ClientMessage && done(event.xclient))
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void answer(const XSelectionRequestEvent &request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Property None tells the requestor the conversion was refused. Only text/uri-list is
        // served, as 8-bit data of the requested type.
        reply.xselection.property = None;
        if (request.target == atom("text/uri-list")) {
            XChangeProperty(display_, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(uriList_.data()),
                            static_cast<int>(uriList_.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display *display_ = nullptr;
    Window window_ = 0;
    std::vector<Atom> types_;
    std::string uriList_;
};

class DragDropTest : public ZelTestWindow::XServerTest {
protected:
    void SetUp() override {
        ZelTestWindow::XServerTest::SetUp();
        // The base setup skips the test when there is no X server; window then stays null, and
        // TearDown checks for that.
        if (IsSkipped())
            return;
        stages.clear();
        window = ZelTestWindow::makeBlank();
        ASSERT_NE(window, nullptr);
        ZelRetain(window);
        graphics = static_cast<ZelGraphicsWindow *>(window);
        graphics->setFrame({windowX, windowY, windowW, windowH});
        // Draws until the content viewport matches the requested size, so the window has its final
        // geometry before any drag targets it.
        ASSERT_TRUE(pumpUntil([&] {
            graphics->draw();
            return graphics->contentView()->viewport() == (ZelRect{0, 0, windowW, windowH});
        }));
    }

    void TearDown() override {
        if (window) {
            ZelTestWindow::close(window);
            ZelRelease(window);
        }
    }

    /// Runs the source's part on its own thread while this thread serves the window's events.
    template <typename Work> void drag(Work work) { onWorker(work, 30); }

    // The X window id that every XDND message is addressed to.
    unsigned long target() const { return graphics->xWindow(); }

    ZelWindowOpenGl window = nullptr;
    ZelGraphicsWindow *graphics = nullptr;
};

void expectNear(ZelPoint2d actual, ZelPoint2d wanted) {
    EXPECT_NEAR(actual.x, wanted.x, 1e-4);
    EXPECT_NEAR(actual.y, wanted.y, 1e-4);
}

} // namespace

// Entries may end with CRLF or LF, and comment lines and empty lines are skipped. file URLs with
// an empty or localhost host become percent-decoded paths; other hosts and other schemes stay as
// they were. Empty input gives no entries.
TEST(ZelDragDropUriList, EntriesBecomePathsInOrder) {
    const struct {
        const char *list;
        std::vector<std::string> entries;
    } cases[] = {
        {"file:///tmp/a.txt\r\nfile:///tmp/b%20c.png\r\n", {"/tmp/a.txt", "/tmp/b c.png"}},
        {"# comment\r\nfile://localhost/x/y\r\n\r\n", {"/x/y"}},
        {"file://other.host/z\nhttp://example.com/p", {"file://other.host/z", "http://example.com/p"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZelGraphicsWindowDrag_parseUriList(c.list), c.entries) << c.list;
}

TEST_F(DragDropTest, DroppedFilesFireEnteredMovedAndCompleted) {
    ZelWindowReference_addDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    // Registered twice: each stage still calls it once.
    ZelWindowReference_addDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    bool accepted = false;
    XdndSource::Answer first, second;
    drag([&] {
        XdndSource source({"text/plain", "text/uri-list"},
                          "file:///tmp/one.txt\r\nfile:///tmp/two%20words.png\r\nfile:///tmp/three\r\n");
        source.enter(target());
        // The first position must already be accepted even though no file names have arrived yet.
        first = source.position(target(), windowX + 20, windowY + 30);
        // The file names arrive after the first position; the entered event comes with them.
        source.serveFor(std::chrono::milliseconds(200));
        second = source.position(target(), windowX + 150, windowY + 100);
        accepted = source.drop(target());
    });
    EXPECT_TRUE(first.received && first.accepted);
    EXPECT_TRUE(second.received && second.accepted);
    EXPECT_TRUE(accepted);
    std::lock_guard lock(stages.mutex);
    // One entered event despite the double registration. The first position comes with entered, so
    // moved holds only the second position.
    ASSERT_EQ(stages.entered.size(), 1u);
    expectNear(stages.entered[0].position, expected(20, 30));
    ASSERT_EQ(stages.moved.size(), 1u);
    expectNear(stages.moved[0].position, expected(150, 100));
    ASSERT_EQ(stages.completed.size(), 1u);
    expectNear(stages.completed[0].position, expected(150, 100));
    const std::vector<std::string> files = {"/tmp/one.txt", "/tmp/two words.png", "/tmp/three"};
    ASSERT_EQ(stages.completed[0].urls.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // The completed URLs are the normalized forms of the paths, each starting with file:/.
        EXPECT_EQ(stages.completed[0].urls[i],
                  ZelUrl_normalize(files[i].c_str(), static_cast<ZelUrlNormalizeFlags>(0)));
        EXPECT_EQ(stages.completed[0].urls[i].rfind("file:/", 0), 0u) << stages.completed[0].urls[i];
    }
    EXPECT_TRUE(stages.exited.empty());
    ZelWindowReference_removeDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    // One removal leaves no entered callbacks, so the second registration added no second entry.
    EXPECT_EQ(graphics->dragEntered->size(), 0u);
}

TEST_F(DragDropTest, ADropBeforeTheFileNamesArriveStillCompletes) {
    ZelWindowReference_addDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    bool accepted = false;
    drag([&] {
        XdndSource source({"text/uri-list"}, "file:///tmp/quick\n");
        source.enter(target());
        // No serving pause before the drop, so the drop can come before the target has fetched the
        // uri-list.
        source.position(target(), windowX + 5, windowY + 5);
        accepted = source.drop(target());
    });
    EXPECT_TRUE(accepted);
    std::lock_guard lock(stages.mutex);
    // entered still fires once, and completed carries the single URL at the last position.
    EXPECT_EQ(stages.entered.size(), 1u);
    ASSERT_EQ(stages.completed.size(), 1u);
    ASSERT_EQ(stages.completed[0].urls.size(), 1u);
    expectNear(stages.completed[0].position, expected(5, 5));
    ZelWindowReference_removeDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
}

TEST_F(DragDropTest, ADragThatLeavesFiresExited) {
    ZelWindowReference_addDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    drag([&] {
        XdndSource source({"text/uri-list"}, "file:///tmp/away\n");
        source.enter(target());
        source.position(target(), windowX + 10, windowY + 10);
        source.serveFor(std::chrono::milliseconds(200));
        source.position(target(), windowX + 12, windowY + 12);
        source.leave(target());
        source.serveFor(std::chrono::milliseconds(200));
    });
    std::lock_guard lock(stages.mutex);
    EXPECT_EQ(stages.entered.size(), 1u);
    // The exited event still carries the dragged file's URL, and no completion follows a leave.
    ASSERT_EQ(stages.exited.size(), 1u);
    EXPECT_EQ(stages.exited[0].urls,
              std::vector<std::string>{ZelUrl_normalize("/tmp/away", static_cast<ZelUrlNormalizeFlags>(0))});
    EXPECT_TRUE(stages.completed.empty());
    ZelWindowReference_removeDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
}

TEST_F(DragDropTest, DragsAreRefusedWithoutCallbacksOrFileNames) {
    const struct {
        bool registered;
        std::vector<std::string> types;
    } cases[] = {
        {false, {"text/uri-list"}},                                   // no callback: refused, no event made
        {true, {"text/plain", "UTF8_STRING"}},                        // text only
        {true, {"image/png", "text/plain", "STRING", "TEXT", "x/y"}}, // many types, none of them file names
    };
    for (const auto &c : cases) {
        stages.clear();
        if (c.registered)
            ZelWindowReference_addDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
        XdndSource::Answer status;
        bool accepted = true;
        drag([&] {
            XdndSource source(c.types, "file:///tmp/refused\n");
            source.enter(target());
            status = source.position(target(), windowX + 10, windowY + 10);
            accepted = source.drop(target());
        });
        // The target still answers with a status, but one that refuses, and the drop is not
        // finished as accepted.
        EXPECT_TRUE(status.received);
        EXPECT_FALSE(status.accepted);
        EXPECT_FALSE(accepted);
        std::lock_guard lock(stages.mutex);
        // A refused drag must not reach the callbacks at any stage, even when they are registered.
        EXPECT_TRUE(stages.entered.empty() && stages.moved.empty() && stages.completed.empty());
        if (c.registered)
            ZelWindowReference_removeDragCallbacks(window, onEntered, onMoved, onCompleted, onExited);
    }
}
