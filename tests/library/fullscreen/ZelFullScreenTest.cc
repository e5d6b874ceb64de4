// Full screen of a graphics window: the View menu's key (Ctrl+F) goes full screen and Escape comes back, checked
// on the window's geometry as the X server has it; full-screen properties; the window-manager functions that the
// window offers as its style changes; and a window manager that never reports the end of a change. The program runs
// on a private X server: without a window manager the window turns borderless and covers the screen; with
// ZEL_TEST_WINDOW_MANAGER set, openbox runs there and the changes go through it (_NET_WM_STATE_FULLSCREEN).
#include "tests/library/fullscreen/ZelWindowTestServer.h"

#include "library/ZelGraphicsView.h"
#include "platform/app/ZelApp.h"
#include "platform/app/ZelMenu.h"
#include "type/ZelWindowDescription.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <cstring>
#include <set>

namespace {

using namespace zeltest;

const PrivateXServer *privateServer = installPrivateXServer(getenv("ZEL_TEST_WINDOW_MANAGER") != nullptr);

std::atomic<int> updatedWindowCount{0};
void countUpdatedWindow(ZelRenderedLayers) { ++updatedWindowCount; }

const ZelRect screenRect{0, 0, 1280, 1024};
const char *timeoutWarning = "didn't finish a full-screen change";

std::string fullScreenItemTitle() {
    ZelMenuItem view = ZelMenu_getItemWithTag(ZelApp_getMainMenu(), static_cast<long>(ZelViewMenuItemTag));
    ZelMenuItem item =
        ZelMenu_getItemWithTag(ZelMenuItem_getSubmenu(view), static_cast<long>(ZelFullScreenMenuItemTag));
    return item ? ZelMenuItem_getTitle(item) : "(no item)";
}

/// Whether the transition semaphore is free (taken and given back at once).
bool semaphoreIsFree() {
    if (!ZelDispatchSemaphore_wait(ZelGraphicsWindow_fullScreenTransitionSemaphore, 0))
        return false;
    ZelDispatchSemaphore_signal(ZelGraphicsWindow_fullScreenTransitionSemaphore);
    return true;
}

void applyProperties(ZelGraphicsWindow *window, const char *json) {
    ZelList_ZelWindowProperty list = ZelWindowDescription_makeFromString(json);
    ZelRetain(list);
    onWorker([&] { ZelWindowOpenGl_setProperties(window, list); });
    ZelRelease(list);
}

/// The functions that the window's _MOTIF_WM_HINTS names one by one, or -1 when it names none or gives them as
/// "all but these".
long namedMotifFunctions(Display *x, unsigned long window) {
    Atom motif = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    std::vector<long> values = zeltest::propertyValues(x, window, "_MOTIF_WM_HINTS", motif, 5);
    return values.size() >= 2 && (values[0] & 1) && !(values[1] & 1) ? values[1] : -1;
}

/// The actions that the window manager allows the window (_NET_WM_ALLOWED_ACTIONS), by name.
std::set<std::string> allowedActions(Display *x, unsigned long window) {
    std::set<std::string> actions;
    for (long atom : zeltest::propertyValues(x, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM))
        if (char *name = XGetAtomName(x, static_cast<Atom>(atom))) {
            actions.insert(name);
            XFree(name);
        }
    return actions;
}

class FullScreenTest : public GraphicsWindowTest {
protected:
    bool withWindowManager() { return getenv("ZEL_TEST_WINDOW_MANAGER") != nullptr; }
};

TEST_F(FullScreenTest, TheMenuKeyGoesFullScreenAndEscapeComesBack) {
    LogCapture log;
    Scene scene;
    scene.green = 1;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    unsigned long id = w->xWindow();
    onWorker([&] { ZelWindowOpenGl_enableTriggers(w, countUpdatedWindow); });
    settle();
    ZelRect windowed = geometry(id);
    EXPECT_EQ(windowed.width, 1024);
    EXPECT_EQ(windowed.height, 768);
    uint64_t windowedStyle = w->styleMask();
    EXPECT_EQ(windowedStyle, uint64_t(ZelWindowStyleTitled | ZelWindowStyleMiniaturizable | ZelWindowStyleResizable));

    makeMainWithoutFocus(w);
    EXPECT_EQ(fullScreenItemTitle(), "Enter Full Screen");

    // Escape and other keys do nothing to a window that is not in full screen.
    typeKeys(w, "Escape a shift+f");
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_EQ(geometry(id), windowed);

    int updatesBefore = updatedWindowCount.load();
    typeKeys(w, "ctrl+f");
    // Under a reparenting window manager the window's own idea of its position may lag behind (it follows the
    // notifications that the manager sends); the size is what the composition is told.
    auto frameMatches = [&](ZelRect expected) {
        ZelRect frame = w->frame();
        return frame.width == expected.width && frame.height == expected.height &&
               (withWindowManager() || frame == expected);
    };
    EXPECT_TRUE(pumpUntil([&] { return w->isFullScreen() && geometry(id) == screenRect && frameMatches(screenRect); }))
        << geometry(id).x << "," << geometry(id).y << " " << geometry(id).width << "x" << geometry(id).height
        << " frame " << w->frame().x << "," << w->frame().y << " " << w->frame().width << "x" << w->frame().height
        << " full screen " << w->isFullScreen();
    EXPECT_EQ(fullScreenItemTitle(), "Exit Full Screen");
    // The composition learns the new size.
    EXPECT_TRUE(pumpUntil([&] { return updatedWindowCount.load() > updatesBefore; }));
    if (withWindowManager()) {
        EXPECT_TRUE(w->isInMacFullScreenMode.load());
        EXPECT_TRUE(pumpUntil([&] { return !w->programmaticallyTransitioningFullScreen.load(); }));
    } else {
        EXPECT_EQ(w->styleMask(), 0u); // borderless
    }
    // The frames fill the screen.
    EXPECT_TRUE(pumpUntil([&] {
        w->draw();
        return scene.width.load() == 1280 && scene.height.load() == 1024;
    }));

    typeKeys(w, "Escape");
    EXPECT_TRUE(pumpUntil([&] { return !w->isFullScreen() && geometry(id) == windowed && frameMatches(windowed); }))
        << geometry(id).x << "," << geometry(id).y << " " << geometry(id).width << "x" << geometry(id).height;
    EXPECT_TRUE(pumpUntil([&] { return !w->programmaticallyTransitioningFullScreen.load(); }));
    EXPECT_EQ(w->styleMask(), windowedStyle);
    char *name = ZelApp_getName();
    EXPECT_EQ(w->titleBackup, name); // the title survives
    free(name);
    EXPECT_EQ(fullScreenItemTitle(), "Enter Full Screen");
    // Every change gave the semaphore back, through the window manager's notification and not a time-out.
    EXPECT_TRUE(semaphoreIsFree());
    EXPECT_FALSE(log.contains(timeoutWarning));

    // Asking a windowed window to be windowed changes nothing.
    w->setFullScreen(false, nullptr);
    EXPECT_EQ(geometry(id), windowed);

    onWorker([&] { ZelWindowOpenGl_disableTriggers(w); });
    w->resignMainWindow();
    closeWindow(w);
}

TEST_F(FullScreenTest, FullScreenPropertiesChooseTheScreen) {
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    unsigned long id = w->xWindow();
    settle();
    ZelRect windowed = geometry(id);

    // A screen that is not connected: ignored.
    applyProperties(w, R"([{"fullScreen": true, "screen": {"type": "match-name", "name": "No Such Display"}}])");
    settle();
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_EQ(geometry(id), windowed);

    // The screen with the active window (the only one here).
    applyProperties(w, R"([{"fullScreen": true}])");
    EXPECT_TRUE(pumpUntil([&] { return w->isFullScreen() && geometry(id) == screenRect; }));
    // Already full screen on that screen: nothing happens.
    applyProperties(w, R"([{"fullScreen": true, "screen": {"type": "primary"}}])");
    settle();
    EXPECT_EQ(geometry(id), screenRect);

    applyProperties(w, R"([{"fullScreen": false}])");
    EXPECT_TRUE(pumpUntil([&] { return !w->isFullScreen() && geometry(id) == windowed; }));
    EXPECT_TRUE(pumpUntil([&] { return !w->programmaticallyTransitioningFullScreen.load(); }));

    if (!withWindowManager()) {
        // Windowed on a given screen: centred in its visible area.
        applyProperties(w, R"([{"fullScreen": false, "screen": {"type": "primary"}}])");
        EXPECT_TRUE(pumpUntil([&] {
            return geometry(id) == ZelRect{128, 128, 1024, 768};
        })) << geometry(id).x
            << "," << geometry(id).y;
    }
    EXPECT_TRUE(semaphoreIsFree());
    closeWindow(w);
}

TEST_F(FullScreenTest, TheWindowOffersNoCloseFunctionWhateverItsStyle) {
    enum { resize = 2, move = 4, minimize = 8, maximize = 16 };
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    unsigned long id = w->xWindow();
    auto asks = [&](bool resizable) {
        long wanted = move | minimize | (resizable ? resize | maximize : 0);
        EXPECT_TRUE(pumpUntil([&] { return namedMotifFunctions(x, id) == wanted; }))
            << "functions " << namedMotifFunctions(x, id) << ", wanted " << wanted;
    };
    // openbox reads move and resize (and with both, maximize) from the functions, but keeps close on every normal
    // window whatever they say: the hints alone show that the window asks for no close.
    auto allows = [&](bool resizable) {
        if (!withWindowManager())
            return;
        auto matches = [&] {
            std::set<std::string> actions = allowedActions(x, id);
            auto has = [&](const char *name) { return actions.count(name) == 1; };
            return has("_NET_WM_ACTION_MOVE") && has("_NET_WM_ACTION_MINIMIZE") &&
                   has("_NET_WM_ACTION_RESIZE") == resizable && has("_NET_WM_ACTION_MAXIMIZE_HORZ") == resizable &&
                   has("_NET_WM_ACTION_MAXIMIZE_VERT") == resizable;
        };
        EXPECT_TRUE(pumpUntil(matches)) << "resizable " << resizable;
    };
    settle();
    ZelRect windowed = geometry(id);
    asks(true);
    allows(true);

    // Full screen through a window manager lets it size the window; borderless, the window sizes itself.
    applyProperties(w, R"([{"fullScreen": true}])");
    EXPECT_TRUE(pumpUntil([&] { return w->isFullScreen() && geometry(id) == screenRect; }));
    asks(withWindowManager());
    applyProperties(w, R"([{"fullScreen": false}])");
    EXPECT_TRUE(pumpUntil([&] {
        return !w->isFullScreen() && geometry(id) == windowed && !w->programmaticallyTransitioningFullScreen.load();
    }));
    asks(true);
    allows(true);

    applyProperties(w, R"([{"resizable": false}])");
    asks(false);
    allows(false);
    applyProperties(w, R"([{"resizable": true}])");
    asks(true);
    allows(true);
    closeWindow(w);
}

TEST_F(FullScreenTest, AWindowManagerThatNeverAnswersDoesNotHoldUpLaterChanges) {
    if (withWindowManager())
        GTEST_SKIP() << "needs a window manager that announces full screen and never answers";
    LogCapture log;
    // A window manager that names itself and offers full screen, and then does nothing.
    Window root = DefaultRootWindow(x);
    Window check = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    Atom checkAtom = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supportedAtom = XInternAtom(x, "_NET_SUPPORTED", False);
    Atom fullScreenAtom = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(x, root, checkAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&check), 1);
    XChangeProperty(x, check, checkAtom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&check), 1);
    XChangeProperty(x, root, supportedAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&fullScreenAtom), 1);
    XSync(x, False);
    ASSERT_TRUE(ZelGraphicsWindow::screensHaveSeparateSpaces());
    double timeout = ZelGraphicsWindow::fullScreenTransitionTimeout;
    ZelGraphicsWindow::fullScreenTransitionTimeout = 0.5;

    Scene sceneA, sceneB;
    ZelGraphicsWindow *a = makeWindow(sceneA);
    ZelGraphicsWindow *b = makeWindow(sceneB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    updatedWindowCount = 0;
    onWorker([&] { ZelWindowOpenGl_enableTriggers(b, countUpdatedWindow); });
    int updates = updatedWindowCount.load();

    // Both ask at once: the second change waits for the first, which ends by the time-out; then the second does.
    a->setFullScreen(true, nullptr);
    b->setFullScreen(true, nullptr);
    EXPECT_TRUE(a->isFullScreen());
    EXPECT_TRUE(b->isFullScreen());
    EXPECT_TRUE(pumpUntil([&] { return log.count(timeoutWarning) == 2; }, 10));
    EXPECT_FALSE(a->programmaticallyTransitioningFullScreen.load());
    EXPECT_FALSE(b->programmaticallyTransitioningFullScreen.load());
    EXPECT_FALSE(a->programmaticallyResizingWindow.load());
    EXPECT_GT(updatedWindowCount.load(), updates); // the ended change was reported
    EXPECT_TRUE(semaphoreIsFree());

    // Leaving goes the same way, and so does a change after it.
    a->setFullScreen(false, nullptr);
    b->setFullScreen(false, nullptr);
    EXPECT_FALSE(a->isFullScreen());
    EXPECT_TRUE(pumpUntil([&] { return log.count(timeoutWarning) == 4; }, 10));
    a->setFullScreen(true, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return log.count(timeoutWarning) == 5; }, 10));
    EXPECT_TRUE(semaphoreIsFree());

    // A window that closes in the middle of a change gives the semaphore back too (long before any time-out).
    ZelGraphicsWindow::fullScreenTransitionTimeout = 60;
    a->setFullScreen(false, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return a->programmaticallyTransitioningFullScreen.load(); }, 10));
    onWorker([&] { ZelWindowOpenGl_disableTriggers(b); });
    closeWindow(a);
    closeWindow(b);
    EXPECT_TRUE(pumpUntil(semaphoreIsFree, 5));
    EXPECT_EQ(log.count(timeoutWarning), 5);

    ZelGraphicsWindow::fullScreenTransitionTimeout = timeout;
    XDeleteProperty(x, root, checkAtom);
    XDeleteProperty(x, root, supportedAtom);
    XDestroyWindow(x, check);
    XSync(x, False);
    EXPECT_FALSE(ZelGraphicsWindow::screensHaveSeparateSpaces());
}

TEST_F(FullScreenTest, AWindowThatIsNotResizableComesBackToItsWindowedSize) {
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    unsigned long id = w->xWindow();
    applyProperties(w, R"([{"resizable": false}])");
    settle();
    ZelRect windowed = geometry(id);
    ASSERT_EQ(windowed.width, 1024);
    ASSERT_EQ(windowed.height, 768);
    applyProperties(w, R"([{"fullScreen": true}])");
    EXPECT_TRUE(pumpUntil([&] {
        return w->isFullScreen() && geometry(id) == screenRect && !w->programmaticallyTransitioningFullScreen.load();
    }));

    // The window manager brings the window back by the hints that the windowed style gives it, before the program
    // has seen anything of the change: their one size is the windowed size, not the full-screen size that the window
    // still has when it asks.
    auto fixedSize = [&] {
        // Flags (PMinSize 16, PMaxSize 32), x, y, width, height, then the smallest and the largest size.
        std::vector<long> values = zeltest::propertyValues(x, id, "WM_NORMAL_HINTS", XA_WM_SIZE_HINTS, 18);
        if (values.size() >= 9 && (values[0] & 48) == 48 && values[5] == values[7] && values[6] == values[8])
            return ZelSize{static_cast<double>(values[5]), static_cast<double>(values[6])};
        return ZelSize{};
    };
    settle(); // nothing of the window manager's left for the program to handle along with the change
    w->setFullScreen(false, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !(w->styleMask() & ZelWindowStyleResizable); }));
    XSync(ZelX11_getDisplay(), False); // the program's requests are the server's before the test looks
    ZelSize fixed = fixedSize();
    EXPECT_TRUE((fixed == ZelSize{windowed.width, windowed.height})) << fixed.width << "x" << fixed.height;
    // The window comes back to its windowed size and place.
    EXPECT_TRUE(pumpUntil([&] {
        ZelRect frame = w->frame();
        return !w->isFullScreen() && !w->programmaticallyTransitioningFullScreen.load() && geometry(id) == windowed &&
               frame.width == windowed.width && frame.height == windowed.height;
    })) << geometry(id).x
        << "," << geometry(id).y << " " << geometry(id).width << "x" << geometry(id).height;
    EXPECT_EQ(w->styleMask() & ZelWindowStyleResizable, 0u);
    EXPECT_TRUE(semaphoreIsFree());
    closeWindow(w);
}

} // namespace
