// The application's menus as an in-process model: a main menu of items, each with a title, a key equivalent with
// modifiers (Ctrl stands where the Command key would), a tag, an action and optionally a submenu. The window layer
// installs its menus while its window is the main one and puts the previous menu back afterwards; the X11 layer
// hands key presses to ZelApp_performKeyEquivalent. The application menu's own command, Quit (Ctrl+Q), is there
// whatever main menu is installed.
//
// Threads: any thread; the model is guarded by one lock, which is never held while an action runs. Actions run on
// the thread that calls ZelApp_performKeyEquivalent or ZelMenuItem_perform (the main thread, for key presses).
// Ownership: menus and items are heap values (platform/heap/ZelHeap.h): makers return them unretained, a menu
// retains its items, an item its submenu, the application its main menu.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelMenuImpl *ZelMenu;
typedef struct ZelMenuItemImpl *ZelMenuItem;
typedef void (*ZelMenuAction)(void *context);

/// Modifier masks of key equivalents.
enum {
    ZelMenuModifier_Control = 1 << 0, ///< in place of Command
    ZelMenuModifier_Alt = 1 << 1,     ///< in place of Option
    ZelMenuModifier_Shift = 1 << 2,
};

/// A new empty menu; NULL title gives "".
ZelMenu ZelMenu_make(const char *title);
/// Borrowed: valid until the menu's title changes or the menu is freed.
const char *ZelMenu_getTitle(ZelMenu menu);
/// Appends the item (retained by the menu). NULL menu or item is ignored.
void ZelMenu_addItem(ZelMenu menu, ZelMenuItem item);
size_t ZelMenu_getItemCount(ZelMenu menu);
/// The item at `index` (0-based), or NULL. Borrowed.
ZelMenuItem ZelMenu_getItem(ZelMenu menu, size_t index);
/// The first item of the menu (not of its submenus) with this tag, or NULL. Borrowed.
ZelMenuItem ZelMenu_getItemWithTag(ZelMenu menu, long tag);

/// A new item. `keyEquivalent` is a UTF-8 character ("f"), "" or NULL for none; `modifiers` a ZelMenuModifier mask;
/// `action` may be NULL (the item does nothing).
ZelMenuItem ZelMenuItem_make(const char *title, const char *keyEquivalent, unsigned modifiers, ZelMenuAction action,
                             void *context);
void ZelMenuItem_setTitle(ZelMenuItem item, const char *title);
/// Borrowed: valid until the item's title changes or the item is freed.
const char *ZelMenuItem_getTitle(ZelMenuItem item);
/// Borrowed, like the title.
const char *ZelMenuItem_getKeyEquivalent(ZelMenuItem item);
unsigned ZelMenuItem_getModifiers(ZelMenuItem item);
void ZelMenuItem_setTag(ZelMenuItem item, long tag);
long ZelMenuItem_getTag(ZelMenuItem item);
/// The item retains the submenu and releases the one it replaces; NULL removes it.
void ZelMenuItem_setSubmenu(ZelMenuItem item, ZelMenu submenu);
/// Borrowed.
ZelMenu ZelMenuItem_getSubmenu(ZelMenuItem item);
/// Runs the item's action on the calling thread.
void ZelMenuItem_perform(ZelMenuItem item);

/// Makes a new main menu of the `count` items (each top-level item normally carries a submenu) and returns the main
/// menu that was there before, retained for the caller (NULL when there was none); hand it back to ZelApp_setMenu.
ZelMenu ZelApp_setMenuItems(ZelMenuItem *items, size_t count);
/// Installs `menu` as the main menu (retained; NULL leaves no menu) and releases the one it replaces.
void ZelApp_setMenu(ZelMenu menu);
/// The current main menu, or NULL. Borrowed: valid until the main menu is replaced.
ZelMenu ZelApp_getMainMenu(void);
/// Runs the action of the first item, searched depth-first through the main menu and its submenus, whose key
/// equivalent and modifiers match, else the application menu's command of that key (Ctrl+Q: ZelApp_terminate);
/// returns whether one matched. Letters match without regard to case.
bool ZelApp_performKeyEquivalent(const char *key, unsigned modifiers);

#ifdef __cplusplus
}
#endif
