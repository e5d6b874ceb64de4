// The console text window: typing fires the character, word and line triggers and may change only the end of the
// text; written lines are read back from the model and keep the view at the bottom only when it was there; the Edit
// menu; and the window-interface functions (made from a worker while this thread serves the event loop, keys typed
// by xdotool, closing, releasing, refusing to wait on the main thread).
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#include <gtest/gtest.h>

#include "library/ZelWindowTextInternal.h"
#include "platform/app/ZelApp.h"
#include "platform/app/ZelMenu.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelEventLoop.h"
#include "platform/heap/ZelHeap.h"
#include "platform/x11/ZelX11.h"
#include "tests/support/ZelTestLog.h"
#include "tests/support/ZelTestMainThread.h"
#include "tests/support/ZelTestWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- What the triggers received -------------------------------------------------------------------------------

struct Fired {
    // The letter tells which trigger fired. Fired values compare member by member, so each
    // expectation lists both the kind and the text.
    char kind; ///< 'C' character, 'W' word, 'L' line
    std::string text;
    bool operator==(const Fired &) const = default;
};

// Shared by every test. record appends under the lock and takeFired swaps the whole list out under
// it.
std::mutex firedMutex;
std::vector<Fired> fired;

void record(char kind, ZelText text) {
    std::lock_guard lock(firedMutex);
    // A null text is stored as "(null)", so it still shows up in a comparison instead of being
    // dropped.
    fired.push_back({kind, text ? text : "(null)"});
}
void onLine(ZelText text) { record('L', text); }
void onWord(ZelText text) { record('W', text); }
void onCharacter(ZelText text) { record('C', text); }

std::vector<Fired> takeFired() {
    std::lock_guard lock(firedMutex);
    // Returns everything recorded since the last call and leaves the list empty, so each check
    // sees only new events.
    return std::exchange(fired, {});
}

// Lets GoogleTest print a mismatching vector as entries like C[h] W[hi].
std::ostream &operator<<(std::ostream &out, const Fired &f) { return out << f.kind << "[" << f.text << "]"; }

// Makes one 'C' entry per byte, so it matches the character trigger only for ASCII text.
std::vector<Fired> charactersOf(const std::string &s) {
    std::vector<Fired> result;
    for (char c : s)
        result.push_back({'C', std::string(1, c)});
    return result;
}

// Widens byte by byte, which is only right for ASCII; all the typed cases are ASCII.
std::u16string u16(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- The model, without an X window ---------------------------------------------------------------------------

struct ConsoleModelTest : ZelTestMainThread {
    void SetUp() override {
        ZelTestMainThread::SetUp();
        // The fired list is global, so anything left over from an earlier test is thrown away
        // first.
        takeFired();
    }

    ZelTestLog log;

    /// Types the keys one at a time, as key presses do.
    static void type(ZelWindowTextInternal &window, const std::u16string &keys) {
        // Each UTF-16 unit goes in its own insertText call, so each key is judged against the text
        // left by the key before it, unlike a multi-character insert.
        for (char16_t key : keys)
            window.insertText(std::u16string(1, key));
    }
};

TEST_F(ConsoleModelTest, TypingFiresCharacterWordAndLineTriggers) {
    struct Case {
        const char *name;
        std::vector<const char *> writtenLines;
        std::string typed;
        std::vector<Fired> expected;
    };
    auto chars = charactersOf;
    auto join = [](std::vector<Fired> a, std::vector<Fired> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In every case the character trigger fires before the word and line triggers for the same
    // key. A word fires when a space, tab or newline follows a non-blank character. A line fires
    // on a newline and carries the typed line without its newline; written lines are never part of
    // it. So "a  " fires one word, and "\n" right after a written line fires only its character.
    const std::vector<Case> cases = {
        {"two words",
         {},
         "hi there ",
         join(join(chars("hi "), {{'W', "hi"}}), join(chars("there "), {{'W', "there"}}))},
        {"return after a word", {}, "hello\n", join(chars("hello\n"), {{'W', "hello"}, {'L', "hello"}})},
        {"two spaces fire one word", {}, "a  ", join(join(chars("a "), {{'W', "a"}}), chars(" "))},
        {"a word after a written line", {"first line"}, "next ", join(chars("next "), {{'W', "next"}})},
        {"newline right after a written line fires nothing more", {"written"}, "\n", chars("\n")},
        {"line after a word and a space",
         {},
         "ab c\n",
         join(join(chars("ab "), {{'W', "ab"}}), join(chars("c\n"), {{'W', "c"}, {'L', "ab c"}}))},
        {"tab ends a word", {}, "x\t", join(chars("x\t"), {{'W', "x"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZelWindowTextInternal window;
        for (const char *line : c.writtenLines)
            window.appendLine(line);
        // Enabled after the written lines, so appendLine itself fires nothing.
        window.enableTriggers(onLine, onWord, onCharacter);
        type(window, u16(c.typed));
        EXPECT_EQ(takeFired(), c.expected);
        std::string expectedText;
        for (const char *line : c.writtenLines)
            expectedText += std::string(line) + "\n";
        // Each written line is followed by a newline, then comes the typed text exactly as typed.
        EXPECT_EQ(window.text(), expectedText + c.typed);
    }
}

TEST_F(ConsoleModelTest, SeveralCharactersAtOnceAreJudgedAgainstTheSameText) {
    ZelWindowTextInternal window;
    window.enableTriggers(onLine, onWord, onCharacter);
    type(window, u"ab");
    // Drops the events for "a" and "b", so only the multi-character insert is checked.
    takeFired();
    // As an input method hands over "c d": both spaces see the text "ab".
    window.insertText(u" c ");
    // The first space reports the word "ab". The "c" in the same insert is not yet text when the
    // second space is judged, so that space also reports "ab". All three characters still reach
    // the text.
    EXPECT_EQ(takeFired(), (std::vector<Fired>{{'C', " "}, {'W', "ab"}, {'C', "c"}, {'C', " "}, {'W', "ab"}}));
    EXPECT_EQ(window.text(), "ab c ");
}

TEST_F(ConsoleModelTest, OnlySetTriggersFireAndDisabledTriggersFireNothing) {
    ZelWindowTextInternal window;
    // Null triggers are skipped. With only the word trigger set, "one \n" fires just W[one], and
    // the newline fires neither the line trigger nor the character trigger.
    window.enableTriggers(nullptr, onWord, nullptr);
    type(window, u"one \n");
    EXPECT_EQ(takeFired(), (std::vector<Fired>{{'W', "one"}}));

    // After disabling, typing still edits the text, but nothing is recorded.
    window.disableTriggers();
    EXPECT_FALSE(window.triggersEnabled());
    type(window, u"two three\n");
    EXPECT_TRUE(takeFired().empty());
    EXPECT_EQ(window.text(), "one \ntwo three\n");
}

TEST_F(ConsoleModelTest, ASurrogatePairIsOneCharacter) {
    ZelWindowTextInternal window;
    window.enableTriggers(onLine, onWord, onCharacter);
    // Inserted in one call, the pair gives a single character event, and the following space
    // reports the same UTF-8 text as the word.
    window.insertText(u"\U0001F600");
    window.insertText(u" ");
    EXPECT_EQ(takeFired(), (std::vector<Fired>{{'C', "\xF0\x9F\x98\x80"}, {'C', " "}, {'W', "\xF0\x9F\x98\x80"}}));
}

// Lets the free-function trigger reach the window under test. While it is null, the trigger only
// records.
ZelWindowTextInternal *clearedByTrigger = nullptr;
void clearFromTrigger(ZelText text) {
    record('C', text);
    if (clearedByTrigger)
        clearedByTrigger->clear();
}

TEST_F(ConsoleModelTest, ATriggerThatClearsTheTextKeepsTheTypedCharacter) {
    ZelWindowTextInternal window;
    window.appendLine("abc");
    clearedByTrigger = &window;
    window.enableTriggers(nullptr, nullptr, clearFromTrigger);
    window.insertText(u"x");
    // Reset before the window goes out of scope, so the global never points at a destroyed window.
    clearedByTrigger = nullptr;
    EXPECT_EQ(takeFired(), (std::vector<Fired>{{'C', "x"}}));
    // The written "abc\n" is gone but "x" remains, so the typed character survives a clear made
    // inside its own trigger.
    EXPECT_EQ(window.text(), "x");
}

TEST_F(ConsoleModelTest, OnlyTheEndOfTheTextChanges) {
    struct Case {
        const char *name;
        ZelWindowTextRange selection;
        bool backspace;
    };
    // The text is "hello\n", six units long, so the open end is {6, 0}. Ranges are location and
    // length. {2, 4} covers units 2 to 5: it reaches the end but starts before it. Backspace at
    // {6, 0} would remove the written newline. All of these are refused.
    const std::vector<Case> cases = {
        {"typing in the middle", {3, 0}, false},
        {"typing at the start", {0, 0}, false},
        {"typing over a selection that starts before the end", {2, 4}, false},
        {"backspace at the end", {6, 0}, true},
        {"backspace over a selection", {1, 5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZelWindowTextInternal window;
        window.appendLine("hello");
        window.enableTriggers(onLine, onWord, onCharacter);
        window.setSelectedRange(c.selection);
        if (c.backspace)
            window.deleteBackward();
        else
            type(window, u"x \n");
        // Nothing changed and no trigger fired, not for the typed "x" nor for the space and
        // newline after it.
        EXPECT_EQ(window.text(), "hello\n");
        EXPECT_TRUE(takeFired().empty());
        if (!c.backspace) {
            // shouldChangeTextInRange gives the same refusal without firing anything.
            EXPECT_FALSE(window.shouldChangeTextInRange(c.selection, u"y"));
            EXPECT_TRUE(takeFired().empty());
        }
    }
    // The end itself is open.
    ZelWindowTextInternal window;
    window.appendLine("hello");
    EXPECT_TRUE(window.shouldChangeTextInRange({6, 0}, u"y"));
    // Removing the newline at unit 5 is refused even though the range ends at the end of the text.
    EXPECT_FALSE(window.shouldChangeTextInRange({5, 1}, u""));
}

TEST_F(ConsoleModelTest, WrittenLinesAreReadBack) {
    ZelWindowTextInternal window;
    window.appendLine("first");
    // A null line is written as an empty line.
    window.appendLine(nullptr);
    window.appendLine("dritte Zeile: \xC3\xA4\xC3\xB6\xC3\xBC \xF0\x9F\x98\x80");
    EXPECT_EQ(window.text(), "first\n\ndritte Zeile: \xC3\xA4\xC3\xB6\xC3\xBC \xF0\x9F\x98\x80\n");
    // UTF-16 units: the emoji counts two.
    EXPECT_EQ(window.textStorage().size(), 6u + 1u + 14u + 3u + 1u + 2u + 1u);

    // Typing goes on after the written lines.
    window.insertText(u"typed");
    // Typing goes on right after the last newline.
    EXPECT_EQ(window.text().substr(window.text().size() - 6), "\ntyped");

    window.clear();
    EXPECT_EQ(window.text(), "");
    // clear also moves the selection back to the start.
    EXPECT_EQ(window.selectedRange(), (ZelWindowTextRange{0, 0}));
}

TEST_F(ConsoleModelTest, LinesThatAreNotUtf8AreRefusedWithAWarning) {
    // Each of these lines is rejected whole: the earlier text stays, no newline is added, and a
    // warning is logged.
    const std::vector<const char *> bad = {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const char *line : bad) {
        SCOPED_TRACE(testing::PrintToString(std::string(line)));
        ZelWindowTextInternal window;
        window.appendLine("kept");
        // Cleared for each case, so contains sees only this line's warning.
        log.clear();
        window.appendLine(line);
        EXPECT_EQ(window.text(), "kept\n");
        EXPECT_TRUE(log.contains("Warning: Attempting to write non-UTF-8 text to a console window.  Ignoring."));
    }
}

TEST_F(ConsoleModelTest, EditMenuComesAndGoesWithTheMainWindow) {
    ZelMenuItem before = ZelMenuItem_make("Before", nullptr, 0, nullptr, nullptr);
    // Installs a one-item main menu so the app's own menu can be told apart from the window's. The
    // menu it replaces is released.
    ZelMenu previous = ZelApp_setMenuItems(&before, 1);
    if (previous)
        ZelRelease(previous);
    ZelMenu beforeMenu = ZelApp_getMainMenu();

    {
        ZelWindowTextInternal window;
        window.appendLine("some text");
        // Becoming main swaps in a menu whose single item opens the Edit submenu.
        window.becomeMainWindow();
        ZelMenu main = ZelApp_getMainMenu();
        ASSERT_EQ(ZelMenu_getItemCount(main), 1u);
        ZelMenu edit = ZelMenuItem_getSubmenu(ZelMenu_getItem(main, 0));
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(ZelMenu_getTitle(edit), "Edit");
        struct Item {
            const char *title, *key;
            ZelMenuItem property;
        };
        const Item items[] = {{"Copy", "c", window.editCopyMenuItem()},
                              {"Select All", "a", window.editSelectAllMenuItem()},
                              {"Clear", "k", window.editClearMenuItem()}};
        ASSERT_EQ(ZelMenu_getItemCount(edit), 3u);
        for (size_t i = 0; i < 3; ++i) {
            ZelMenuItem item = ZelMenu_getItem(edit, i);
            // The items are the window's own objects, in the order Copy, Select All, Clear, each
            // with the Control modifier.
            EXPECT_EQ(item, items[i].property);
            EXPECT_STREQ(ZelMenuItem_getTitle(item), items[i].title);
            EXPECT_STREQ(ZelMenuItem_getKeyEquivalent(item), items[i].key);
            EXPECT_EQ(ZelMenuItem_getModifiers(item), unsigned(ZelMenuModifier_Control));
        }

        // Copy is enabled only with a selection; Select All through its key equivalent makes one.
        EXPECT_FALSE(window.validateUserInterfaceItem(window.editCopyMenuItem()));
        EXPECT_TRUE(window.validateUserInterfaceItem(window.editClearMenuItem()));
        // Control-A goes through the main menu to Select All, which selects all ten units of "some
        // text\n".
        EXPECT_TRUE(ZelApp_performKeyEquivalent("a", ZelMenuModifier_Control));
        EXPECT_EQ(window.selectedRange(), (ZelWindowTextRange{0, 10}));
        EXPECT_TRUE(window.validateUserInterfaceItem(window.editCopyMenuItem()));
        // Control-K runs Clear, which empties the text.
        EXPECT_TRUE(ZelApp_performKeyEquivalent("k", ZelMenuModifier_Control));
        EXPECT_EQ(window.text(), "");

        window.resignMainWindow();
        // Resigning main gives back the menu that was there before.
        EXPECT_EQ(ZelApp_getMainMenu(), beforeMenu);
        window.becomeMainWindow();
        EXPECT_NE(ZelApp_getMainMenu(), beforeMenu);
        // Deleting a window that is still main gives the menu back too.
    }
    // Leaving the scope destroys the still-main window, and that restores the earlier menu.
    EXPECT_EQ(ZelApp_getMainMenu(), beforeMenu);
    // The menu's actions find no window once it is gone.
    EXPECT_FALSE(ZelApp_performKeyEquivalent("a", ZelMenuModifier_Control));
}

TEST(ConsoleWindowModule, MetadataNamesTheModule) {
    // These are plain substring checks, so the spacing in the JSON text must match exactly.
    EXPECT_NE(std::strstr(ZelWindowTextInternal__moduleDetails, "\"title\" : \"ZelWindowTextInternal\""), nullptr);
    EXPECT_NE(std::strstr(ZelWindowTextInternal__moduleDetails, "\"ZelWindow\""), nullptr);
}

// ---- Real windows under X ----------------------------------------------------------------------------------------

struct ConsoleWindowTest : ConsoleModelTest {
    Display *display = nullptr;

    void SetUp() override {
        // The test is skipped, not failed, when DISPLAY is unset or empty, and this happens before
        // the base SetUp runs.
        if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY is not set)";
        ConsoleModelTest::SetUp();
        display = ZelX11_getDisplay();
        ASSERT_NE(display, nullptr);
    }

    // Gives the tests the internal type behind a handle, so they can read its text, alpha and
    // scroll state.
    static ZelWindowTextInternal *internal(ZelWindowText window) {
        return static_cast<ZelWindowTextInternal *>(window);
    }

    // ZelWindowText_make refuses the main thread, so it runs on a worker while this thread serves
    // the event loop. The extra retain is the test's own reference.
    ZelWindowText makeWindow() {
        ZelWindowText window = nullptr;
        onWorker([&] {
            window = ZelWindowText_make();
            ZelRetain(window);
        });
        EXPECT_NE(window, nullptr);
        return window;
    }

    void release(ZelWindowText window) {
        onWorker([&] { ZelRelease(window); });
        // The release also runs on a worker. The window must be gone afterwards, which shows the
        // test's retain was the last reference.
        EXPECT_FALSE(ZelHeap_isLive(window));
    }

    /// Handles every event that the server had sent before now (xdotool has finished by then).
    void settle() {
        // XSync makes the server deliver everything sent so far. Events already queued are then
        // handled, at most 100 of them, and one more pass runs any work those events queued.
        XSync(display, False);
        for (int i = 0; i < 100 && XEventsQueued(display, QueuedAlready) > 0; ++i)
            ZelEventLoop_processEvent(0);
        ZelEventLoop_processEvent(0);
    }

    /// Runs a command (xdotool) from a worker. xdotool types into the focused window through XTEST, which goes to
    /// whichever window has the focus when the server handles it, even one of another test process; into any other
    /// window it sends the events to that window alone. So no window keeps the focus while it runs.
    static void run(const std::string &command) {
        Display *display = ZelX11_getDisplay();
        // Clearing the focus keeps XTEST keys out of every window, including windows of other test
        // processes.
        XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
        // A failing command is reported together with its text.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(ConsoleWindowTest, WrittenLinesReachTheWindowInOrder) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    // Lines sent from a worker reach the model asynchronously, so the test pumps the event loop
    // until they arrive.
    onWorker([&] {
        char line[32];
        for (int i = 0; i < 3; ++i) {
            snprintf(line, sizeof line, "line %d", i);
            ZelWindowText_appendLine(window, line);
            // The window copied the line: changing the caller's string does nothing to it.
            strcpy(line, "changed");
        }
        ZelWindowText_appendLine(window, nullptr);
    });
    ASSERT_TRUE(pumpUntil([&] { return internal(window)->text() == "line 0\nline 1\nline 2\n\n"; }))
        << internal(window)->text();

    // A clear sent from a worker has finished by the time onWorker returns, so the text is already
    // empty.
    onWorker([&] { ZelWindowText_clear(window); });
    EXPECT_EQ(internal(window)->text(), "");
    // On the main thread clearing runs at once.
    internal(window)->appendLine("x");
    ZelWindowText_clear(window);
    EXPECT_EQ(internal(window)->text(), "");
    release(window);
}

TEST_F(ConsoleWindowTest, ANewWindowIsShownTitledAndFadesIn) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowTextInternal *w = internal(window);
    // The window fades in, and alpha reaches 1 only after the event loop has run.
    ASSERT_TRUE(pumpUntil([&] { return w->alpha() >= 1.0; }));
    // The name is released with free once the search command has been built from it.
    char *name = ZelApp_getName();
    EXPECT_EQ(w->title(), name);
    EXPECT_EQ(w->styleMask(),
              uint64_t(ZelWindowTextStyleTitled | ZelWindowTextStyleMiniaturizable | ZelWindowTextStyleResizable));
    // Found by its title among the server's windows.
    std::string command =
        std::string("xdotool search --name '^") + name + "$' > /tmp/zel-console-search-" + std::to_string(getpid());
    free(name);
    std::string found;
    // The name is anchored in xdotool's pattern. The result goes to a file named by the process
    // id, so parallel test runs don't share it.
    onWorker([&] {
        run(command);
        FILE *file = fopen(("/tmp/zel-console-search-" + std::to_string(getpid())).c_str(), "r");
        // The buffer is zeroed and read with one byte to spare, so it always stays terminated.
        char buffer[4096] = {};
        if (file) {
            EXPECT_GT(fread(buffer, 1, sizeof buffer - 1, file), 0u);
            fclose(file);
        }
        found = buffer;
    });
    // Removed on this thread after the worker has read it.
    unlink(("/tmp/zel-console-search-" + std::to_string(getpid())).c_str());
    // The window's X id must appear among the matching windows.
    EXPECT_NE(found.find(std::to_string(w->xWindow())), std::string::npos) << found;
    release(window);
}

TEST_F(ConsoleWindowTest, TheWindowNamesItsFunctionsWithNoClose) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    std::vector<long> hints =
        zeltest::propertyValues(display, internal(window)->xWindow(), "_MOTIF_WM_HINTS", motif, 5);
    // Five longs are read from the window's Motif hints property.
    ASSERT_EQ(hints.size(), 5u);
    // Flags: functions and decorations, both named one by one (the "all" bit is clear). Functions: resize, move,
    // minimize, maximize. Decorations: border, resize handles, title, menu, minimize and maximize buttons.
    EXPECT_EQ(hints[0], 1 | 2);
    EXPECT_EQ(hints[1], 2 | 4 | 8 | 16);
    EXPECT_EQ(hints[2], 2 | 4 | 8 | 16 | 32 | 64);
    release(window);
}

TEST_F(ConsoleWindowTest, TypedKeysFireTheTriggers) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    std::string id = std::to_string(internal(window)->xWindow());
    onWorker([&] {
        // The line is written first and the triggers enabled after, so only typed keys fire.
        ZelWindowText_appendLine(window, "Say something:");
        ZelWindowText_enableTriggers(window, onLine, onWord, onCharacter);
        run("xdotool type --window " + id + " --delay 20 'hi there '");
        run("xdotool key --window " + id + " Return");
    });
    // Expected order: the characters of "hi ", W[hi], the characters of "there ", W[there], the
    // newline's character, then the line "hi there " without the written prompt.
    std::vector<Fired> expected = charactersOf("hi ");
    expected.push_back({'W', "hi"});
    for (const Fired &f : charactersOf("there "))
        expected.push_back(f);
    expected.push_back({'W', "there"});
    expected.push_back({'C', "\n"});
    expected.push_back({'L', "hi there "});
    std::vector<Fired> got;
    // Events arrive over several loop turns, so they are collected until at least as many as
    // expected have come.
    pumpUntil([&] {
        for (const Fired &f : takeFired())
            got.push_back(f);
        return got.size() >= expected.size();
    });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(internal(window)->text(), "Say something:\nhi there \n");

    // Disabled: typing still works and fires nothing.
    onWorker([&] {
        ZelWindowText_disableTriggers(window);
        run("xdotool type --window " + id + " --delay 20 'quiet '");
        run("xdotool key --window " + id + " Return");
    });
    EXPECT_TRUE(pumpUntil([&] { return internal(window)->text() == "Say something:\nhi there \nquiet \n"; }))
        << internal(window)->text();
    EXPECT_TRUE(takeFired().empty());

    // Backspace at the end, and typing with the insertion point in the middle, change nothing.
    const std::string before = internal(window)->text();
    // The last newline came from the Return key, yet backspace still can't remove it.
    onWorker([&] { run("xdotool key --window " + id + " BackSpace"); });
    // Nothing should change, so there is no condition to wait for. settle handles the key events,
    // and then the text is compared.
    settle();
    EXPECT_EQ(internal(window)->text(), before);
    // Puts the insertion point at 3, inside the first written line.
    internal(window)->setSelectedRange({3, 0});
    onWorker([&] { run("xdotool type --window " + id + " --delay 20 'zz'"); });
    settle();
    EXPECT_EQ(internal(window)->text(), before);
    // Back at the end of the text, counted in UTF-16 units, typing is accepted again.
    internal(window)->setSelectedRange({internal(window)->textStorage().size(), 0});
    onWorker([&] { run("xdotool type --window " + id + " --delay 20 'm'"); });
    EXPECT_TRUE(pumpUntil([&] { return internal(window)->text() == before + "m"; })) << internal(window)->text();
    release(window);
}

TEST_F(ConsoleWindowTest, AWrittenLineScrollsOnlyWhenTheViewWasAtTheBottom) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowTextInternal *w = internal(window);
    onWorker([&] {
        // 200 lines make the text taller than the view.
        for (int i = 0; i < 200; ++i)
            ZelWindowText_appendLine(window, ("line " + std::to_string(i)).c_str());
    });
    ASSERT_TRUE(pumpUntil([&] { return w->textStorage().size() > 1000; }));
    pumpUntil([&] { return w->textStorage().find(u"line 199") != std::u16string::npos; });
    ASSERT_GT(w->maxScrollOffset(), 0);
    EXPECT_TRUE(w->isScrolledToBottom());
    EXPECT_DOUBLE_EQ(w->scrollOffset(), w->maxScrollOffset());

    // Scrolled up by the user: a new line leaves the view where it was.
    std::string id = std::to_string(w->xWindow());
    // Three clicks of button 4, the X wheel-up button, over the text scroll the view up.
    onWorker([&] { run("xdotool mousemove --window " + id + " 100 100 click --repeat 3 --window " + id + " 4"); });
    // Requires being scrolled up by more than one pixel, so rounding alone can't pass the check.
    ASSERT_TRUE(pumpUntil([&] { return w->scrollOffset() < w->maxScrollOffset() - 1; }));
    double offset = w->scrollOffset();
    onWorker([&] { ZelWindowText_appendLine(window, "while scrolled up"); });
    ASSERT_TRUE(pumpUntil([&] { return w->text().ends_with("while scrolled up\n"); }));
    EXPECT_DOUBLE_EQ(w->scrollOffset(), offset);
    EXPECT_FALSE(w->isScrolledToBottom());

    // Back at the bottom: the next line is shown.
    w->setScrollOffset(w->maxScrollOffset());
    double before = w->scrollOffset();
    onWorker([&] { ZelWindowText_appendLine(window, "at the bottom"); });
    ASSERT_TRUE(pumpUntil([&] { return w->text().ends_with("at the bottom\n"); }));
    EXPECT_GT(w->scrollOffset(), before);
    EXPECT_TRUE(w->isScrolledToBottom());
    release(window);
}

TEST_F(ConsoleWindowTest, APointFindsTheCharacterUnderIt) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowTextInternal *w = internal(window);
    w->appendLine("abc");
    w->appendLine("defgh");
    double lineHeight = w->textHeight() / 3; // two lines and the empty one after the last newline
    ASSERT_GT(lineHeight, 0);
    struct Case {
        double x, y;
        size_t index;
    };
    // The text is "abc\ndefgh\n". "abc" covers 0 to 2 with its newline at 3, "defgh" covers 4 to 8
    // with its newline at 9, and 10 is the end. A point past a line's end gives that line's
    // newline index, and any point below the text gives 10.
    const Case cases[] = {
        {0, lineHeight / 2, 0},     // start of the first line
        {0, lineHeight * 1.5, 4},   // start of the second line
        {390, lineHeight * 1.5, 9}, // past the end of the second line: before its newline
        {0, lineHeight * 2.5, 10},  // the empty last line: the end of the text
        {0, lineHeight * 20, 10},   // below the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(w->indexAtPoint(c.x, c.y), c.index);
    }
    release(window);
}

TEST_F(ConsoleWindowTest, CopyPutsTheSelectionOnTheClipboard) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowTextInternal *w = internal(window);
    w->appendLine("copy \xC3\xA4 me");
    // Location 5 skips "copy ", and a length of 4 units reaches the end of "me". The clipboard
    // hands these out as UTF-8.
    w->setSelectedRange({5, 4});
    // copyText only takes the clipboard; the data is sent when another client asks for it.
    w->copyText();
    // Another client asks for the clipboard; this thread answers while it waits.
    std::string received;
    onWorker([&] {
        // A second connection acts as another client, and it needs a window to receive the data
        // on.
        Display *other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
        Atom property = XInternAtom(other, "ZEL_TEST_CLIPBOARD", False);
        // Asks for the clipboard as UTF8_STRING, to be stored in a property of that window. The
        // answer arrives as a SelectionNotify event.
        XConvertSelection(other, XInternAtom(other, "CLIPBOARD", False), XInternAtom(other, "UTF8_STRING", False),
                          property, requestor, CurrentTime);
        XFlush(other);
        // Polls for up to 2000 × 5 ms = 10 s while this thread answers the request.
        for (int i = 0; i < 2000; ++i) {
            XEvent event;
            if (XCheckTypedWindowEvent(other, requestor, SelectionNotify, &event)) {
                // A None property means the request was refused. received then stays empty and the
                // check below fails.
                if (event.xselection.property != None) {
                    Atom type;
                    int format;
                    unsigned long count, after;
                    unsigned char *data = nullptr;
                    XGetWindowProperty(other, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format,
                                       &count, &after, &data);
                    if (data) {
                        received.assign(reinterpret_cast<char *>(data), count);
                        XFree(data);
                    }
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XDestroyWindow(other, requestor);
        XCloseDisplay(other);
    });
    EXPECT_EQ(received, "\xC3\xA4 me");
    release(window);
}

TEST_F(ConsoleWindowTest, WaitingCallsRefuseTheMainThread) {
    // Called on the main thread, make returns null and logs an error.
    EXPECT_EQ(ZelWindowText_make(), nullptr);
    EXPECT_TRUE(log.contains("Error: ZelWindowText_make was called on the main thread"));

    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowText_enableTriggers(window, onLine, onWord, onCharacter);
    // Refused calls leave the window unchanged: triggers stay off, and below the window stays
    // open.
    EXPECT_FALSE(internal(window)->triggersEnabled());
    EXPECT_TRUE(log.contains("Error: ZelWindowText_enableTriggers was called on the main thread"));
    ZelWindowText_close(window);
    EXPECT_FALSE(internal(window)->isClosed());
    EXPECT_TRUE(log.contains("Error: ZelWindowText_close was called on the main thread"));
    ZelWindowText_disableTriggers(window);
    EXPECT_TRUE(log.contains("Error: ZelWindowText_disableTriggers was called on the main thread"));
    // NULL handles are ignored.
    onWorker([] {
        // Each call with a null handle returns without effect, and the test passes only if none of
        // them crashes.
        ZelWindowText_appendLine(nullptr, "x");
        ZelWindowText_clear(nullptr);
        ZelWindowText_close(nullptr);
        ZelWindowText_enableTriggers(nullptr, onLine, onWord, onCharacter);
        ZelWindowText_disableTriggers(nullptr);
    });
    release(window);
}

TEST_F(ConsoleWindowTest, ClosingAppliesQueuedLinesFadesOutAndKeepsTheHandle) {
    ZelMenu menuBefore = ZelApp_getMainMenu();
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    ZelWindowTextInternal *w = internal(window);
    // Made main so the test can check that closing gives the earlier menu back.
    w->becomeMainWindow();
    onWorker([&] {
        ZelWindowText_appendLine(window, "one");
        ZelWindowText_appendLine(window, "two");
        ZelWindowText_close(window);
    });
    // Lines sent before the close were written before it ran; the fade has started but not ended.
    EXPECT_EQ(w->text(), "one\ntwo\n");
    // Closing runs through the fade, and once the window is closed its alpha is 0.
    ASSERT_TRUE(pumpUntil([&] { return w->isClosed(); }));
    EXPECT_EQ(w->alpha(), 0.0);
    EXPECT_EQ(ZelApp_getMainMenu(), menuBefore);
    // The handle outlives the close, because the test's reference still holds it.
    EXPECT_TRUE(ZelHeap_isLive(window));
    release(window);
}

TEST_F(ConsoleWindowTest, ReleasingRightAfterWritingLosesNothingAndLeavesNothing) {
    for (int i = 0; i < 3; ++i) {
        ZelWindowText window = makeWindow();
        ASSERT_NE(window, nullptr);
        onWorker([&] {
            // The append and the last release both happen on the worker. The queued line must not
            // keep the window alive.
            ZelWindowText_appendLine(window, "last words");
            ZelRelease(window);
        });
        EXPECT_FALSE(ZelHeap_isLive(window));
        // Work still queued for the window (drawing, the fade) finds it gone.
        for (int j = 0; j < 5; ++j)
            ZelEventLoop_processEvent(0);
    }
}

// Lets the trigger drop the test's reference. The global is cleared so that the release happens
// only once.
ZelWindowText releasedFromTrigger = nullptr;
void releaseFromTrigger(ZelText text) {
    record('C', text);
    if (releasedFromTrigger) {
        ZelRelease(releasedFromTrigger);
        releasedFromTrigger = nullptr;
    }
}

TEST_F(ConsoleWindowTest, ATriggerMayReleaseTheLastReference) {
    ZelWindowText window = makeWindow();
    ASSERT_NE(window, nullptr);
    std::string id = std::to_string(internal(window)->xWindow());
    releasedFromTrigger = window;
    onWorker([&] {
        ZelWindowText_enableTriggers(window, nullptr, nullptr, releaseFromTrigger);
        // The window is gone before xdotool sends the key's release, which it then reports as failed.
        XSetInputFocus(ZelX11_getDisplay(), None, RevertToNone, CurrentTime);
        XSync(ZelX11_getDisplay(), False);
        // Only checks that the command could run, since -1 means it could not be started. xdotool
        // may report the key's release as failed.
        EXPECT_NE(std::system(("xdotool type --window " + id + " 'q' 2>/dev/null").c_str()), -1);
    });
    // The release inside the trigger frees the window while its key is still being handled.
    ASSERT_TRUE(pumpUntil([&] { return !ZelHeap_isLive(window); }));
    // Only one character event fired, with no word or line event after it.
    EXPECT_EQ(takeFired(), (std::vector<Fired>{{'C', "q"}}));
}

} // namespace
