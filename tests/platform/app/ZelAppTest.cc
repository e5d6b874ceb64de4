/*
 * Exercises the app layer from its main thread: blocks run inline or, from another thread, on the
 * main thread before the call returns; the name and framework folders follow the executable's
 * bundle layout; the working directory, fini callbacks and stop state come from the composition
 * state placed in thread-local storage; the end of the process waits for every hold; and menus are
 * installed, searched and matched against key equivalents. Tests that need a composition make a
 * ZelRuntimeState, create a composition state named Top from it, push it into thread-local
 * storage, and undo these in reverse: pop, free, then fini or delete the runtime state.
 */
#include "platform/app/ZelApp.h"
#include "platform/app/ZelApp_internal.h"
#include "platform/app/ZelMenu.h"

#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionState.h"
#include "platform/runtime/ZelRuntimeState.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class ZelAppTest : public ZelTestMainThread {
protected:
    // The base fixture's setup runs first, so ZelApp_init(false) starts from it.
    void SetUp() override {
        ZelTestMainThread::SetUp();
        ZelApp_init(false);
    }
};

// --- Main thread --------------------------------------------------------------------------------------------------

TEST_F(ZelAppTest, OnTheMainThreadTheBlockRunsAtOnce) {
    // No event loop is served here: the blocks must run inline.
    int ran = 0;
    ZelApp_executeOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    // The function form passes its context through: ran reaches 2 only if the pointer arrives
    // unchanged.
    ZelApp_executeOnMainThread_f(&ran, [](void *context) { ++*static_cast<int *>(context); });
    EXPECT_EQ(ran, 2);
}

TEST_F(ZelAppTest, FromAnotherThreadTheBlockRunsOnTheMainThreadBeforeTheCallReturns) {
    bool ranOnMain = false;
    int valueSeenAfterReturn = 0;
    onWorker([&] {
        int value = 0;
        // value is local to the worker, so finding 42 in it right after the call shows that the
        // call waited for the block to run.
        ZelApp_executeOnMainThread([&] {
            ranOnMain = ZelDispatch_isMainThread();
            value = 42;
        });
        valueSeenAfterReturn = value; // what the block stored is there once the call returns
    });
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(valueSeenAfterReturn, 42);
}

TEST_F(ZelAppTest, ANullFunctionIsReported) {
    ZelTestLog log;
    // Neither a context nor a function: nothing runs, and an error is logged.
    ZelApp_executeOnMainThread_f(nullptr, nullptr);
    EXPECT_TRUE(log.contains("Error: Nothing to run on the main thread"));
}

// --- Name and paths -----------------------------------------------------------------------------------------------

TEST_F(ZelAppTest, OutsideABundleTheNameIsTheExecutablesAndThereAreNoFrameworks) {
    char *name = ZelApp_getName();
    // Outside a bundle the name is the executable's file name.
    EXPECT_STREQ(name, "ZelAppTest");
    free(name);
    EXPECT_STREQ(ZelGetFrameworkPath(), "");
    EXPECT_STREQ(ZelGetRunnerFrameworkPath(), "");
}

// Traced: "/opt/My Show.app/Contents/MacOS/ZelComposition" gives "My Show", the folder above
// Contents without .app, and "/opt/Plain/Contents/MacOS/exe" gives "Plain" though it has no .app;
// when the file is not in Contents/MacOS, as in Contents/Other or X.app/MacOS, or has no folder at
// all, the file name itself is the name.
TEST_F(ZelAppTest, NamesFollowTheBundleLayout) {
    struct Case {
        const char *executable;
        const char *name;
    } cases[] = {
        {"/opt/My Show.app/Contents/MacOS/ZelComposition", "My Show"},
        {"/opt/Plain/Contents/MacOS/exe", "Plain"},
        {"/opt/bin/tool", "tool"},
        {"/opt/X.app/Contents/Other/exe", "exe"},
        {"/opt/X.app/MacOS/exe", "exe"},
        {"tool", "tool"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelAppDetail::applicationNameFor(c.executable), c.name) << c.executable;
}

TEST_F(ZelAppTest, FrameworkFoldersAreFoundOnlyWhereTheyExist) {
    namespace fs = std::filesystem;
    // The process ID keeps the tree apart from that of any other run of these tests.
    fs::path root = fs::temp_directory_path() / ("ZelAppTest." + std::to_string(getpid()));
    // A has only the runner framework, B both frameworks, C no Frameworks folder, and D a
    // Frameworks folder not under Contents.
    fs::create_directories(root / "A.app/Contents/Frameworks/ZelRunner.framework");
    fs::create_directories(root / "A.app/Contents/MacOS");
    fs::create_directories(root / "B.app/Contents/Frameworks/Zel.framework");
    fs::create_directories(root / "B.app/Contents/Frameworks/ZelRunner.framework");
    fs::create_directories(root / "C.app/Contents/MacOS");
    fs::create_directories(root / "D/Frameworks/ZelRunner.framework");

    // Traced: A finds ZelRunner.framework but not Zel.framework; B finds both; C and D find
    // nothing, as does an empty executable path, so a folder is given only when the named
    // framework exists in the Contents/Frameworks beside the executable's Contents/MacOS.
    std::string r = root.string();
    struct Case {
        std::string executable;
        const char *framework;
        std::string expected;
    } cases[] = {
        {r + "/A.app/Contents/MacOS/exe", "ZelRunner.framework", r + "/A.app/Contents/Frameworks"},
        {r + "/A.app/Contents/MacOS/exe", "Zel.framework", ""},
        {r + "/B.app/Contents/MacOS/exe", "Zel.framework", r + "/B.app/Contents/Frameworks"},
        {r + "/B.app/Contents/MacOS/exe", "ZelRunner.framework", r + "/B.app/Contents/Frameworks"},
        {r + "/C.app/Contents/MacOS/exe", "ZelRunner.framework", ""},
        {r + "/D/exe", "ZelRunner.framework", ""},
        {"", "ZelRunner.framework", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelAppDetail::findFrameworksFolder(c.executable, c.framework), c.expected)
            << c.executable << " " << c.framework;
    // Removed whatever the results, since the expectations above don't stop the test.
    fs::remove_all(root);
}

// No splash window until one is set; a positive fade time and default window width.
TEST_F(ZelAppTest, DataHaveUsableValues) {
    EXPECT_EQ(ZelApp_splashWindow, nullptr);
    EXPECT_GT(ZelApp_windowFadeSeconds, 0.0);
    EXPECT_GT(ZelGraphicsWindowDefaultWidth, 0);
}

// --- Working directory and fini callbacks -------------------------------------------------------------------------

std::atomic<int> finiCalls{0};
void countFini() { ++finiCalls; }

TEST_F(ZelAppTest, WithoutACompositionTheProcessDirectoryIsUsedAndFiniCallbacksAreRefused) {
    // Precondition: no composition state is in this thread's storage, so the lookups fall back.
    ASSERT_EQ(zelGetCompositionStateFromThreadLocalStorage(), nullptr);
    EXPECT_EQ(std::string(ZelGetWorkingDirectory()), std::filesystem::current_path().string());
    ZelTestLog log;
    // Refused with a warning: there is no composition whose end would call it.
    ZelAddCompositionFiniCallback(countFini);
    EXPECT_TRUE(log.contains("Warning: There is no composition to finalise"));
}

TEST_F(ZelAppTest, TheCompositionsWorkingDirectoryAndFiniCallbacksComeFromItsRuntimeState) {
    // The handle to the program itself, which init takes and which is closed at the end after the
    // runtime state is deleted.
    void *self = dlopen(nullptr, RTLD_NOW);
    auto *runtimeState = new ZelRuntimeState();
    // The eighth argument becomes the working directory that ZelGetWorkingDirectory returns while
    // the composition state is in thread-local storage.
    runtimeState->init(nullptr, nullptr, nullptr, false, 0, -1, false, "/srv/composition", self);
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    zelAddCompositionStateToThreadLocalStorage(state);

    EXPECT_STREQ(ZelGetWorkingDirectory(), "/srv/composition");
    finiCalls = 0;
    ZelAddCompositionFiniCallback(countFini);
    // A null callback is taken without complaint and never counted.
    ZelAddCompositionFiniCallback(nullptr);

    // The composition state is popped and freed before fini; the callbacks were kept by the
    // runtime state, and its fini calls them.
    zelRemoveCompositionStateFromThreadLocalStorage();
    zelFreeCompositionState(state);

    // Traced: 0 before fini, 1 after the first fini, still 1 after the second, so a callback is
    // not called again by a second fini.
    EXPECT_EQ(finiCalls, 0);
    runtimeState->fini();
    EXPECT_EQ(finiCalls, 1);
    runtimeState->fini();
    EXPECT_EQ(finiCalls, 1);
    delete runtimeState;
    dlclose(self);
}

// --- The end of the process ---------------------------------------------------------------------------------------

TEST_F(ZelAppTest, TheEndWaitsForEveryHoldWhileServingTheMainThread) {
    // Two holds; finishBeforeExit below must wait for both to be released while it keeps serving
    // the main thread.
    ZelApp_holdExit();
    ZelApp_holdExit();
    bool servedMeanwhile = false;
    std::thread worker([&] {
        // Work that needs the main thread while the end waits for it: it runs, then gives its holds back, one from
        // this thread and one from the main thread.
        ZelApp_executeOnMainThread([&] { servedMeanwhile = true; });
        ZelApp_releaseExit();
        // Queued on the main queue, this release can only run while finishBeforeExit serves that
        // queue, so the holds go 2 → 1 → 0 only through it.
        ZelDispatch_async(ZelDispatch_getMainQueue(), [] { ZelApp_releaseExit(); });
    });
    // Runs on the main thread, so the worker's block and its queued release both run inside this
    // call.
    ZelApp_finishBeforeExit();
    worker.join();
    EXPECT_TRUE(servedMeanwhile);

    // Nothing held: it returns at once. A release without its hold is reported and changes nothing.
    ZelApp_finishBeforeExit();
    ZelTestLog log;
    // A release with no hold: warned about, and the count stays at zero, so the finish below also
    // returns at once.
    ZelApp_releaseExit();
    EXPECT_TRUE(log.contains("Warning: The end of the process was released more often than it was held."));
    ZelApp_finishBeforeExit();
}

TEST_F(ZelAppTest, TheEndIsServedOnlyOnTheMainThread) {
    ZelTestLog log;
    ZelApp_holdExit();
    // From a worker the call logs an error; the hold is then released and the finish on the main
    // thread returns.
    onWorker([] { ZelApp_finishBeforeExit(); });
    EXPECT_TRUE(log.contains("Error: ZelApp_finishBeforeExit serves the main thread"));
    ZelApp_releaseExit();
    ZelApp_finishBeforeExit();
}

TEST_F(ZelAppTest, StoppingFollowsTheCompositionsStopRequest) {
    // With no composition in thread-local storage, nothing is stopping.
    EXPECT_FALSE(ZelApp_isStopping()); // no composition
    void *self = dlopen(nullptr, RTLD_NOW);
    auto *runtimeState = new ZelRuntimeState();
    runtimeState->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self);
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    zelAddCompositionStateToThreadLocalStorage(state);

    EXPECT_FALSE(ZelApp_isStopping());
    // A stop ordered by the composition is what isStopping follows.
    runtimeState->stopCompositionAsOrderedByComposition();
    EXPECT_TRUE(ZelApp_isStopping());

    zelRemoveCompositionStateFromThreadLocalStorage();
    zelFreeCompositionState(state);
    delete runtimeState;
    dlclose(self);
}

TEST_F(ZelAppTest, CtrlQStopsTheCompositionWhateverMenuIsInstalled) {
    // Retained so the test can put it back at the end, after running with no menu at all.
    ZelMenu before = ZelApp_getMainMenu();
    ZelRetain(before);
    ZelApp_setMenu(nullptr);
    {
        // Without a composition there is nothing to stop: said so.
        ZelTestLog log;
        // Ctrl-Q is taken even with no menu and no composition; it only warns.
        EXPECT_TRUE(ZelApp_performKeyEquivalent("q", ZelMenuModifier_Control));
        EXPECT_TRUE(log.contains("Warning: There is no composition to stop in this process; Quit does nothing."));
    }
    void *self = dlopen(nullptr, RTLD_NOW);
    auto *runtimeState = new ZelRuntimeState();
    runtimeState->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", self);
    ZelCompositionState *state = zelCreateCompositionState(runtimeState, "Top");
    zelAddCompositionStateToThreadLocalStorage(state);
    // Shift added to Control, or no modifier, is not Quit: the key isn't taken and nothing stops.
    EXPECT_FALSE(ZelApp_performKeyEquivalent("q", ZelMenuModifier_Control | ZelMenuModifier_Shift));
    EXPECT_FALSE(ZelApp_performKeyEquivalent("q", 0));
    EXPECT_FALSE(ZelApp_isStopping());
    // An upper-case Q with Control is Quit too, and it asks the composition to stop.
    EXPECT_TRUE(ZelApp_performKeyEquivalent("Q", ZelMenuModifier_Control));
    EXPECT_TRUE(ZelApp_isStopping());
    zelRemoveCompositionStateFromThreadLocalStorage();
    zelFreeCompositionState(state);
    delete runtimeState;
    dlclose(self);
    ZelApp_setMenu(before);
    ZelRelease(before);
}

// --- Menus --------------------------------------------------------------------------------------------------------

struct ActionLog {
    std::vector<std::string> performed;
};

// Appends the action name from the pair of log and name passed as the menu item's context.
void record(void *context) {
    auto *pair = static_cast<std::pair<ActionLog *, const char *> *>(context);
    pair->first->performed.emplace_back(pair->second);
}

TEST_F(ZelAppTest, MenusAreInstalledGivenBackAndSearched) {
    // The heap's live count, compared at the end to show that every menu and item made here was
    // freed.
    unsigned long liveBefore = ZelHeap_getLiveCount();
    ActionLog log;
    std::pair<ActionLog *, const char *> recordContext{&log, "record"}, fullContext{&log, "full"},
        minimizeContext{&log, "minimize"};

    ZelMenu file = ZelMenu_make("File");
    ZelMenu_addItem(file,
                    ZelMenuItem_make("", "e", ZelMenuModifier_Control | ZelMenuModifier_Alt, record, &recordContext));
    ZelMenu view = ZelMenu_make("View");
    ZelMenuItem fullScreen = ZelMenuItem_make("", "f", ZelMenuModifier_Control, record, &fullContext);
    ZelMenuItem_setTag(fullScreen, 1001);
    ZelMenu_addItem(view, fullScreen);
    ZelMenu window = ZelMenu_make("Window");
    ZelMenu_addItem(window, ZelMenuItem_make("Minimize", "m", ZelMenuModifier_Control, record, &minimizeContext));
    // An item with no key and no action, which no key equivalent can match.
    ZelMenu_addItem(window, ZelMenuItem_make("Zoom", nullptr, 0, nullptr, nullptr));

    // Top-level items carrying the three menus; the tag 1000 on View is what the full-screen
    // lookup searches for.
    ZelMenuItem top[3] = {ZelMenuItem_make("File", nullptr, 0, nullptr, nullptr),
                          ZelMenuItem_make("View", nullptr, 0, nullptr, nullptr),
                          ZelMenuItem_make("Window", nullptr, 0, nullptr, nullptr)};
    ZelMenuItem_setSubmenu(top[0], file);
    ZelMenuItem_setSubmenu(top[1], view);
    ZelMenuItem_setTag(top[1], 1000);
    ZelMenuItem_setSubmenu(top[2], window);

    ZelMenu original = ZelMenu_make("Original");
    ZelApp_setMenu(original);

    // Installs a new main menu from the items and hands back the one it replaces, which the test
    // later releases.
    ZelMenu old = ZelApp_setMenuItems(top, 3);
    EXPECT_EQ(old, original);
    ZelMenu main = ZelApp_getMainMenu();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ZelMenu_getItemCount(main), 3u);
    // Items are read from index 0: with three items, index 2 is Window and index 3 is past the
    // end.
    EXPECT_STREQ(ZelMenuItem_getTitle(ZelMenu_getItem(main, 2)), "Window");
    EXPECT_EQ(ZelMenu_getItem(main, 3), nullptr);

    // What the full-screen menu update does: tag 1000 in the main menu, tag 1001 in its submenu.
    ZelMenuItem found = ZelMenu_getItemWithTag(ZelMenuItem_getSubmenu(ZelMenu_getItemWithTag(main, 1000)), 1001);
    ASSERT_EQ(found, fullScreen);
    // The item found is the one built above, so its new title shows through fullScreen.
    ZelMenuItem_setTitle(found, "Enter Full Screen");
    EXPECT_STREQ(ZelMenuItem_getTitle(fullScreen), "Enter Full Screen");
    EXPECT_EQ(ZelMenu_getItemWithTag(main, 7), nullptr);

    // Traced: the letter's case doesn't matter (F matches f), the modifiers must be exactly the
    // item's (e with Control alone misses the Control-Alt item), and an unbound key or an empty
    // one matches nothing and runs no action.
    struct Key {
        const char *key;
        unsigned modifiers;
        bool matches;
        const char *action;
    } keys[] = {
        {"f", ZelMenuModifier_Control, true, "full"},
        {"F", ZelMenuModifier_Control, true, "full"},
        {"f", 0, false, nullptr},
        {"e", ZelMenuModifier_Control | ZelMenuModifier_Alt, true, "record"},
        {"e", ZelMenuModifier_Control, false, nullptr},
        {"m", ZelMenuModifier_Control, true, "minimize"},
        {"q", ZelMenuModifier_Alt, false, nullptr},
        {"", ZelMenuModifier_Control, false, nullptr},
    };
    for (const Key &k : keys) {
        // Each matching key must run its item's action exactly once; a miss runs none.
        size_t before = log.performed.size();
        EXPECT_EQ(ZelApp_performKeyEquivalent(k.key, k.modifiers), k.matches) << k.key;
        if (k.matches) {
            ASSERT_EQ(log.performed.size(), before + 1) << k.key;
            EXPECT_EQ(log.performed.back(), k.action);
        } else {
            EXPECT_EQ(log.performed.size(), before) << k.key;
        }
    }

    // Given back: the original menu is the main one again, and the window's menus (held only by the replaced main
    // menu) are freed with it.
    ZelApp_setMenu(old);
    ZelRelease(old);
    EXPECT_EQ(ZelApp_getMainMenu(), original);
    // The original menu has no items, so the full-screen key no longer matches.
    EXPECT_FALSE(ZelApp_performKeyEquivalent("f", ZelMenuModifier_Control));
    ZelApp_setMenu(nullptr);
    EXPECT_EQ(ZelApp_getMainMenu(), nullptr);
    // Equal counts show that nothing made in this test is still alive, the original menu included.
    EXPECT_EQ(ZelHeap_getLiveCount(), liveBefore);
}

} // namespace
