// The X11 layer: one shared display, events of a window reach its registered handler on the thread that serves
// the event loop, unregistering stops them (also from inside the handler, and from another thread while the handler
// runs), and RandR handlers can be registered.
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#include <gtest/gtest.h>

#include "platform/dispatch/ZelDispatch.h"
#include "platform/x11/ZelX11.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture derives from ZelTestMainThread, whose pumpUntil serves the event loop on the test's
// own thread; windows keeps every window that makeWindow creates, so TearDown can unregister and
// destroy each of them.
struct X11Test : ZelTestMainThread {
    Display *display = nullptr;
    std::vector<Window> windows;

    void SetUp() override {
        // An unset or empty DISPLAY means there is no server to connect to, so the test is skipped
        // rather than failed.
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY is not set)";
        // This thread serves the event loop, as the program's main thread does.
        ZelTestMainThread::SetUp();
        display = ZelX11_getDisplay();
        ASSERT_NE(display, nullptr);
    }

    // Each handler is removed before its window is destroyed, so no registration outlives the
    // window it names.
    void TearDown() override {
        for (Window window : windows) {
            ZelX11_removeWindowHandler(window);
            XDestroyWindow(display, window);
        }
        // The display is null when SetUp skipped or failed before opening it; the flush sends the
        // queued destroy requests now instead of leaving them in Xlib's buffer.
        if (display)
            XFlush(display);
    }

    Window makeWindow() {
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
        // StructureNotifyMask selects MapNotify, which
        // EventsReachTheWindowsHandlerOnTheLoopsThread waits for.
        XSelectInput(display, window, StructureNotifyMask);
        windows.push_back(window);
        return window;
    }

    // XSendEvent with NoEventMask delivers the ClientMessage to the client that created the
    // window, which is this same connection. The value travels in data.l[0] with format 32, and
    // the flush makes the request leave at once, even when another thread sends.
    void sendMessage(Window window, long value) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.format = 32;
        event.xclient.message_type = XInternAtom(display, "ZEL_TEST", False);
        event.xclient.data.l[0] = value;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
};

// The handler's record of what reached it: every event type in order, the values of
// ClientMessages, and the thread of the latest call.
struct Received {
    std::vector<int> types;
    std::vector<long> messages;
    std::thread::id thread;
};

void record(const XEvent *event, void *context) {
    auto *received = static_cast<Received *>(context);
    received->types.push_back(event->type);
    received->thread = std::this_thread::get_id();
    if (event->type == ClientMessage)
        received->messages.push_back(event->xclient.data.l[0]);
}

TEST_F(X11Test, TheDisplayIsOpenedOnce) {
    EXPECT_EQ(ZelX11_getDisplay(), display);
    std::atomic<Display *> fromThread{nullptr};
    std::thread([&] { fromThread = ZelX11_getDisplay(); }).join();
    EXPECT_EQ(fromThread.load(), display);
}

TEST_F(X11Test, EventsReachTheWindowsHandlerOnTheLoopsThread) {
    Window window = makeWindow();
    Received received;
    ASSERT_TRUE(ZelX11_addWindowHandler(window, record, &received));
    XMapWindow(display, window);
    XFlush(display);
    // This succeeds only once the loop, served here, has handed MapNotify to the handler.
    ASSERT_TRUE(pumpUntil(
        [&] { return std::find(received.types.begin(), received.types.end(), MapNotify) != received.types.end(); }));
    // The handler ran on the thread that serves the loop, which is the test thread.
    EXPECT_EQ(received.thread, std::this_thread::get_id());

    // Events sent from another thread arrive in order.
    std::thread([&] {
        // One other thread sends 1, 2 and 3 and flushes after each, so they reach the server in
        // that order.
        for (long i = 1; i <= 3; ++i)
            sendMessage(window, i);
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return received.messages.size() == 3; }));
    EXPECT_EQ(received.messages, (std::vector<long>{1, 2, 3}));
}

TEST_F(X11Test, EachWindowGetsOnlyItsOwnEvents) {
    Window first = makeWindow(), second = makeWindow();
    Received a, b;
    ASSERT_TRUE(ZelX11_addWindowHandler(first, record, &a));
    ASSERT_TRUE(ZelX11_addWindowHandler(second, record, &b));
    sendMessage(first, 10);
    sendMessage(second, 20);
    sendMessage(first, 11);
    // The sends to the two windows are interleaved, so each window's list shows that routing goes
    // by window and keeps per-window order.
    ASSERT_TRUE(pumpUntil([&] { return a.messages.size() == 2 && b.messages.size() == 1; }));
    EXPECT_EQ(a.messages, (std::vector<long>{10, 11}));
    EXPECT_EQ(b.messages, (std::vector<long>{20}));

    // A second registration replaces the first.
    Received c;
    ASSERT_TRUE(ZelX11_addWindowHandler(first, record, &c));
    sendMessage(first, 12);
    ASSERT_TRUE(pumpUntil([&] { return c.messages.size() == 1; }));
    // a stays at 2, which shows the replaced handler's context is no longer called.
    EXPECT_EQ(a.messages.size(), 2u);
}

TEST_F(X11Test, UnregisteredWindowsGetNothingMore) {
    Window window = makeWindow(), sentinel = makeWindow();
    Received received, sentinelReceived;
    ASSERT_TRUE(ZelX11_addWindowHandler(window, record, &received));
    ASSERT_TRUE(ZelX11_addWindowHandler(sentinel, record, &sentinelReceived));
    sendMessage(window, 1);
    ASSERT_TRUE(pumpUntil([&] { return received.messages.size() == 1; }));

    ZelX11_removeWindowHandler(window);
    // Message 2 is sent after the removal and must not reach received.
    sendMessage(window, 2);
    // The server delivers in order: once the sentinel's message is handled, the window's has been read too.
    sendMessage(sentinel, 3);
    ASSERT_TRUE(pumpUntil([&] { return sentinelReceived.messages.size() == 1; }));
    EXPECT_EQ(received.messages, (std::vector<long>{1}));
    // TearDown also removes this window again, which must likewise be ignored.
    ZelX11_removeWindowHandler(window); // unknown by now: ignored
}

struct SelfRemoving {
    Window window;
    int calls = 0;
};

TEST_F(X11Test, AHandlerMayUnregisterItself) {
    Window window = makeWindow(), sentinel = makeWindow();
    SelfRemoving self{window};
    Received sentinelReceived;
    ASSERT_TRUE(ZelX11_addWindowHandler(
        window,
        [](const XEvent *, void *context) {
            auto *s = static_cast<SelfRemoving *>(context);
            ++s->calls;
            // This runs on the loop thread while the handler itself is running; message 2 must
            // then go nowhere, leaving calls at 1.
            ZelX11_removeWindowHandler(s->window); // must not wait for itself
        },
        &self));
    ASSERT_TRUE(ZelX11_addWindowHandler(sentinel, record, &sentinelReceived));
    sendMessage(window, 1);
    sendMessage(window, 2);
    // The sentinel's message arrives after both messages to window, so by the time it is handled,
    // message 2 has already been read.
    sendMessage(sentinel, 3);
    ASSERT_TRUE(pumpUntil([&] { return sentinelReceived.messages.size() == 1; }));
    EXPECT_EQ(self.calls, 1);
}

// The handshake between the handler and the remover thread: the handler is running, the remover is
// about to remove it, and the handler has finished.
struct Blocking {
    std::atomic<bool> inHandler{false};
    std::atomic<bool> removerWaiting{false};
    std::atomic<bool> handlerDone{false};
};

TEST_F(X11Test, UnregisteringFromAnotherThreadWaitsForTheRunningHandler) {
    Window window = makeWindow();
    Blocking blocking;
    ASSERT_TRUE(ZelX11_addWindowHandler(
        window,
        [](const XEvent *, void *context) {
            auto *b = static_cast<Blocking *>(context);
            b->inHandler = true;
            // The deadline stops the handler from spinning forever if the remover never signals.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!b->removerWaiting && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            // Give the remover every chance to return too early.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            b->handlerDone = true;
        },
        &blocking));
    std::atomic<bool> handlerDoneWhenRemoved{false};
    std::thread remover([&] {
        while (!blocking.inHandler)
            std::this_thread::yield();
        blocking.removerWaiting = true;
        ZelX11_removeWindowHandler(window);
        // This reads true only if removeWindowHandler returned after the handler had set
        // handlerDone, that is, only if it waited for the running handler.
        handlerDoneWhenRemoved = blocking.handlerDone.load();
    });
    sendMessage(window, 1);
    ASSERT_TRUE(pumpUntil([&] { return blocking.handlerDone.load(); }));
    remover.join();
    EXPECT_TRUE(handlerDoneWhenRemoved);
}

TEST_F(X11Test, BadRegistrationsAreRefused) {
    Received received;
    // Window 0 and a null callback are refused with false. A null RandR callback is refused with
    // the id 0, which a successful registration never returns.
    EXPECT_FALSE(ZelX11_addWindowHandler(0, record, &received));
    EXPECT_FALSE(ZelX11_addWindowHandler(makeWindow(), nullptr, &received));
    EXPECT_EQ(ZelX11_addRandrHandler(nullptr, nullptr), 0);
}

TEST_F(X11Test, ProtocolErrorsAreLoggedNotFatal) {
    ZelTestLog log;
    // An id that belongs to no window makes the server answer with an error.
    XMapWindow(display, 0x1fffffff); // no such window
    // XSync waits for the server's reply, so the error has been handled and logged before the log
    // stops.
    XSync(display, False);
    log.stop();
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 tests whether the only line starts with this prefix.
    EXPECT_EQ(lines[0].rfind("Error: The X server refused request", 0), 0u) << lines[0];
}

TEST_F(X11Test, RandrHandlersRegister) {
    // A negative event base means the server has no RandR extension.
    if (ZelX11_getRandrEventBase() < 0)
        GTEST_SKIP() << "the X server has no RandR";
    Received received;
    int first = ZelX11_addRandrHandler(record, &received);
    int second = ZelX11_addRandrHandler(record, &received);
    // Ids are positive and grow with each registration, so two registrations get distinct ids.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    ZelX11_removeRandrHandler(first);
    ZelX11_removeRandrHandler(second);
    ZelX11_removeRandrHandler(12345); // unknown: ignored
    ZelX11_flush();
}

} // namespace
