/*
 * Keeps a reference-counted menu model: menus hold retained items, an item may hold a retained
 * submenu plus an action and its context, and one retained main menu serves the process. One mutex
 * guards the fields that can change and the main-menu pointer. Releases and actions run after
 * unlocking, so a replaced object is swapped out under the lock and released afterwards. A key
 * press searches the main menu depth-first for an item with a matching key equivalent and
 * modifiers and runs its action; Control-Q with no such item terminates the composition.
 */
#include "platform/app/ZelMenu.h"

#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <cctype>
#include <mutex>
#include <string>
#include <vector>

// Items keep the order they were added in; an item added twice is retained twice and released
// twice by freeMenu.
struct ZelMenuImpl {
    std::string title;
    std::vector<ZelMenuItem> items; ///< each retained
};

// keyEquivalent and modifiers are set only at creation, which is why their getters read them
// without the lock.
struct ZelMenuItemImpl {
    std::string title;
    std::string keyEquivalent;
    unsigned modifiers = 0;
    long tag = 0;
    ZelMenuAction action = nullptr;
    void *context = nullptr;
    ZelMenu submenu = nullptr; ///< retained
};

namespace {

// Guards every menu and item, and the main menu. Never held across ZelRelease (a deallocator may release more) or
// an action.
std::mutex modelMutex;
ZelMenu mainMenu = nullptr; ///< retained

void freeMenu(void *pointer) {
    auto *menu = static_cast<ZelMenuImpl *>(pointer);
    // The menu is unreachable now, so its items can be released without the lock.
    for (ZelMenuItem item : menu->items)
        ZelRelease(item);
    delete menu;
}

// Releasing the submenu may free it, and its items with it, before the item itself is deleted.
void freeItem(void *pointer) {
    auto *item = static_cast<ZelMenuItemImpl *>(pointer);
    ZelRelease(item->submenu);
    delete item;
}

// A one-character key on both sides compares case-insensitively, so "Q" matches "q"; anything
// longer must match exactly, so "F1" does not match "f1".
bool keysMatch(const std::string &a, const char *b) {
    if (a.size() == 1 && b[0] && !b[1])
        return tolower(static_cast<unsigned char>(a[0])) == tolower(static_cast<unsigned char>(b[0]));
    return a == b;
}

/// Depth-first search for a key equivalent; called with the lock held.
ZelMenuItem findKeyEquivalent(ZelMenu menu, const char *key, unsigned modifiers, int depth) {
    if (!menu || depth > 32) // a menu that contains itself would never end the search
        return nullptr;
    // Each item is tested before its own submenu and before later items, so a match inside the
    // first item's submenu wins over a later top-level item.
    for (ZelMenuItem item : menu->items) {
        if (!item->keyEquivalent.empty() && item->modifiers == modifiers && keysMatch(item->keyEquivalent, key))
            return item;
        if (ZelMenuItem found = findKeyEquivalent(item->submenu, key, modifiers, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

// The menu is registered with freeMenu as its deallocator, so its last release also releases its
// items.
extern "C" ZelMenu ZelMenu_make(const char *title) {
    auto *menu = new ZelMenuImpl;
    menu->title = title ? title : "";
    ZelRegister(menu, freeMenu);
    return menu;
}

extern "C" const char *ZelMenu_getTitle(ZelMenu menu) {
    if (!menu)
        return "";
    std::lock_guard lock(modelMutex);
    return menu->title.c_str();
}

extern "C" void ZelMenu_addItem(ZelMenu menu, ZelMenuItem item) {
    if (!menu || !item)
        return;
    ZelRetain(item);
    std::lock_guard lock(modelMutex);
    menu->items.push_back(item);
}

extern "C" size_t ZelMenu_getItemCount(ZelMenu menu) {
    if (!menu)
        return 0;
    std::lock_guard lock(modelMutex);
    return menu->items.size();
}

// An out-of-range index gives NULL, and the item returned is not retained for the caller.
extern "C" ZelMenuItem ZelMenu_getItem(ZelMenu menu, size_t index) {
    if (!menu)
        return nullptr;
    std::lock_guard lock(modelMutex);
    return index < menu->items.size() ? menu->items[index] : nullptr;
}

// Searches only this menu's own items, not their submenus, and returns the first item with the
// tag.
extern "C" ZelMenuItem ZelMenu_getItemWithTag(ZelMenu menu, long tag) {
    if (!menu)
        return nullptr;
    std::lock_guard lock(modelMutex);
    for (ZelMenuItem item : menu->items)
        if (item->tag == tag)
            return item;
    return nullptr;
}

extern "C" ZelMenuItem ZelMenuItem_make(const char *title, const char *keyEquivalent, unsigned modifiers,
                                        ZelMenuAction action, void *context) {
    auto *item = new ZelMenuItemImpl;
    item->title = title ? title : "";
    item->keyEquivalent = keyEquivalent ? keyEquivalent : "";
    item->modifiers = modifiers;
    item->action = action;
    item->context = context;
    ZelRegister(item, freeItem);
    return item;
}

// Replacing the string leaves any pointer from an earlier ZelMenuItem_getTitle dangling, so
// callers copy the title if it may change.
extern "C" void ZelMenuItem_setTitle(ZelMenuItem item, const char *title) {
    if (!item)
        return;
    std::lock_guard lock(modelMutex);
    item->title = title ? title : "";
}

extern "C" const char *ZelMenuItem_getTitle(ZelMenuItem item) {
    if (!item)
        return "";
    std::lock_guard lock(modelMutex);
    return item->title.c_str();
}

extern "C" const char *ZelMenuItem_getKeyEquivalent(ZelMenuItem item) {
    return item ? item->keyEquivalent.c_str() : "";
}

extern "C" unsigned ZelMenuItem_getModifiers(ZelMenuItem item) { return item ? item->modifiers : 0; }

extern "C" void ZelMenuItem_setTag(ZelMenuItem item, long tag) {
    if (!item)
        return;
    std::lock_guard lock(modelMutex);
    item->tag = tag;
}

extern "C" long ZelMenuItem_getTag(ZelMenuItem item) {
    if (!item)
        return 0;
    std::lock_guard lock(modelMutex);
    return item->tag;
}

// The new submenu is retained before the old one is released, so setting the current submenu again
// never frees it in between.
extern "C" void ZelMenuItem_setSubmenu(ZelMenuItem item, ZelMenu submenu) {
    if (!item)
        return;
    ZelRetain(submenu);
    ZelMenu replaced;
    {
        std::lock_guard lock(modelMutex);
        replaced = item->submenu;
        item->submenu = submenu;
    }
    ZelRelease(replaced);
}

extern "C" ZelMenu ZelMenuItem_getSubmenu(ZelMenuItem item) {
    if (!item)
        return nullptr;
    std::lock_guard lock(modelMutex);
    return item->submenu;
}

// The action runs after unlocking, so it may itself call the menu functions.
extern "C" void ZelMenuItem_perform(ZelMenuItem item) {
    if (!item)
        return;
    ZelMenuAction action;
    void *context;
    {
        std::lock_guard lock(modelMutex);
        action = item->action;
        context = item->context;
    }
    if (action)
        action(context);
}

// NULL items or a count of 0 install an empty menu, which is retained as the main menu.
extern "C" ZelMenu ZelApp_setMenuItems(ZelMenuItem *items, size_t count) {
    ZelMenu menu = ZelMenu_make("");
    for (size_t i = 0; items && i < count; ++i)
        ZelMenu_addItem(menu, items[i]);
    ZelRetain(menu);
    ZelMenu previous;
    {
        std::lock_guard lock(modelMutex);
        previous = mainMenu; // its reference passes to the caller
        mainMenu = menu;
    }
    return previous;
}

// Passing NULL clears the main menu; the old one is released after unlocking.
extern "C" void ZelApp_setMenu(ZelMenu menu) {
    ZelRetain(menu);
    ZelMenu replaced;
    {
        std::lock_guard lock(modelMutex);
        replaced = mainMenu;
        mainMenu = menu;
    }
    ZelRelease(replaced);
}

// Returned without a retain, so a later ZelApp_setMenu may free it while the caller still holds
// it.
extern "C" ZelMenu ZelApp_getMainMenu(void) {
    std::lock_guard lock(modelMutex);
    return mainMenu;
}

extern "C" bool ZelApp_performKeyEquivalent(const char *key, unsigned modifiers) {
    if (!key || !*key)
        return false;
    ZelMenuItem found;
    {
        std::lock_guard lock(modelMutex);
        found = findKeyEquivalent(mainMenu, key, modifiers, 0);
        // Keep the item alive while its action runs, even if the action replaces the menu.
        if (found)
            ZelRetain(found);
    }
    if (!found) {
        // The application menu's command: every application has it, whichever window's menus are installed.
        if (modifiers == ZelMenuModifier_Control && keysMatch("q", key)) {
            ZelApp_terminate();
            return true;
        }
        return false;
    }
    ZelMenuItem_perform(found);
    // Drops the retain taken during the search.
    ZelRelease(found);
    return true;
}
