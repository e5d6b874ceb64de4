// ZelWindowReference: the value type of a graphics window and the snapshot of the window's state that its queries
// read.
#include "type/ZelWindowReference.h"

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelValueCommon.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

extern "C" {
const char *ZelWindowReference__moduleDetails =
    "{ \"title\" : \"Window\", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelApp\", \"ZelGraphicsWindow\", "
    "\"ZelGraphicsWindowDrag\", \"ZelInteger\", \"ZelReal\", \"ZelScreenCommon\", \"ZelText\", "
    "\"AppKit.framework\", ], }";
}

namespace {

// What the queries read for one window; an entry built by default, with null callbacks, is what a
// window that never reported anything gets.
struct WindowEntry {
    ZelWindowReferenceState state{0, 0, 0, 0, 1, false, false};
    std::string title;
    ZelWindowReferenceCallbacks callbacks{nullptr, nullptr, nullptr};
};

// Guards every read and write of the registry; it is not recursive, which is why callbacks are
// called only after snapshot has copied the entry and released the lock.
std::mutex registryMutex;

// The table is keyed by the window pointer itself.
std::unordered_map<const void *, WindowEntry> &registry() {
    // Never destroyed: windows may be released by exit handlers after static destructors ran.
    static auto *entries = new std::unordered_map<const void *, WindowEntry>;
    return *entries;
}

/// A copy of the window's entry, or the entry of a window that reported nothing.
WindowEntry snapshot(const void *window) {
    std::lock_guard lock(registryMutex);
    auto found = registry().find(window);
    // find is used instead of operator[] so that queries never add entries; only the setters
    // create them.
    return found == registry().end() ? WindowEntry{} : found->second;
}

// The fallback screen used by getScreen: all fields zero, except id and displayMask, which are set
// to -1.
ZelScreen unrealizedActiveScreen() {
    ZelScreen screen;
    memset(&screen, 0, sizeof screen);
    screen.id = -1;
    screen.displayMask = -1;
    return screen;
}

} // namespace

// The reference is the window pointer itself; nothing is retained or registered.
ZelWindowReference ZelWindowReference_make(void *window) { return window; }

// Reverses getJson: the "pointer" member holds the address as an integer; a missing key or a
// non-object input gives NULL.
ZelWindowReference ZelWindowReference_makeFromJson(json_object *json) {
    json_object *member;
    if (!json || !json_object_is_type(json, json_type_object) || !json_object_object_get_ex(json, "pointer", &member))
        return nullptr;
    // json-c gives 0 for a member it cannot read as a number, so such input falls into the NULL
    // check below.
    auto *window = reinterpret_cast<void *>(static_cast<uintptr_t>(json_object_get_int64(member)));
    if (!window)
        return nullptr;
    // The text may come from anywhere; a pointer that names nothing live would crash whoever retains it.
    if (!ZelHeap_isLive(window)) {
        ZEL_LOG("Warning: The window reference %p names no live window; reading it as no window.", window);
        return nullptr;
    }
    return window;
}

// A NULL window gives NULL rather than an empty object.
json_object *ZelWindowReference_getJson(const ZelWindowReference value) {
    if (!value)
        return nullptr;
    json_object *json = json_object_new_object();
    json_object_object_add(json, "pointer",
                           json_object_new_int64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(value))));
    return json;
}

// Produces the same JSON as getJson.
json_object *ZelWindowReference_getInterprocessJson(const ZelWindowReference value) {
    return ZelWindowReference_getJson(value);
}

ZelWindowReference ZelWindowReference_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelWindowReference_makeFromJson);
}

char *ZelWindowReference_getString(const ZelWindowReference value) {
    return ZelValue_takeJsonString(ZelWindowReference_getJson(value));
}

char *ZelWindowReference_getInterprocessString(const ZelWindowReference value) {
    return ZelValue_takeJsonString(ZelWindowReference_getInterprocessJson(value));
}

// The title comes from the registry; for a window that never set one, this gives Title: “”.
char *ZelWindowReference_getSummary(const ZelWindowReference value) {
    if (!value)
        return strdup("No window");
    return ZelValue_format("Title: “%s”", snapshot(value).title.c_str());
}

// Counts references on the window object itself; the registry entry is untouched and stays until
// forget is called.
void ZelWindowReference_retain(const ZelWindowReference value) { ZelRetain(value); }

void ZelWindowReference_release(const ZelWindowReference value) { ZelRelease(value); }

// Multiplies the content size by the backing scale factor and truncates; for example, 800 at scale
// 2 gives 1600 and 100.7 at scale 1 gives 100, while NaN, infinite or non-positive results give 0.
// Any NULL out-pointer is skipped.
void ZelWindowReference_getContentSize(ZelWindowReference window, int64_t *pixelsWide, int64_t *pixelsHigh,
                                       float *backingScaleFactor) {
    WindowEntry entry = snapshot(window);
    double scale = entry.state.backingScaleFactor;
    auto wholePixels = [](double pixels) -> int64_t {
        return std::isfinite(pixels) && pixels > 0 ? static_cast<int64_t>(pixels) : 0;
    };
    if (pixelsWide)
        *pixelsWide = wholePixels(entry.state.contentWidth * scale);
    if (pixelsHigh)
        *pixelsHigh = wholePixels(entry.state.contentHeight * scale);
    if (backingScaleFactor)
        *backingScaleFactor = entry.state.backingScaleFactor;
}

// Uses the pixel sizes; a height of 0 gives 0 instead of dividing by zero, while 1600 by 900 gives
// about 1.778.
ZelReal ZelWindowReference_getAspectRatio(ZelWindowReference window) {
    int64_t width = 0, height = 0;
    ZelWindowReference_getContentSize(window, &width, &height, nullptr);
    return height ? static_cast<ZelReal>(width) / static_cast<ZelReal>(height) : 0;
}

// The content origin is returned as stored, without the scale factor that getContentSize applies.
ZelPoint2d ZelWindowReference_getPosition(ZelWindowReference window) {
    WindowEntry entry = snapshot(window);
    return ZelPoint2d{static_cast<float>(entry.state.contentX), static_cast<float>(entry.state.contentY)};
}

// A NULL window returns false without looking up the registry.
bool ZelWindowReference_isFocused(ZelWindowReference window) { return window && snapshot(window).state.isFocused; }

bool ZelWindowReference_isFullscreen(ZelWindowReference window) {
    return window && snapshot(window).state.isFullscreen;
}

// The callback runs on the copied entry, outside the lock, so it may itself call into the registry
// without deadlocking.
ZelScreen ZelWindowReference_getScreen(ZelWindowReference window) {
    WindowEntry entry = snapshot(window);
    if (window && entry.callbacks.getScreen)
        return entry.callbacks.getScreen(window);
    return unrealizedActiveScreen();
}

// If the window registered no such callback, the request is silently dropped.
void ZelWindowReference_addDragCallbacks(ZelWindowReference window, ZelWindowReferenceDragCallback dragEntered,
                                         ZelWindowReferenceDragCallback dragMovedTo,
                                         ZelWindowReferenceDragCallback dragCompleted,
                                         ZelWindowReferenceDragCallback dragExited) {
    if (!window)
        return;
    WindowEntry entry = snapshot(window);
    if (entry.callbacks.addDragCallbacks)
        entry.callbacks.addDragCallbacks(window, dragEntered, dragMovedTo, dragCompleted, dragExited);
}

void ZelWindowReference_removeDragCallbacks(ZelWindowReference window, ZelWindowReferenceDragCallback dragEntered,
                                            ZelWindowReferenceDragCallback dragMovedTo,
                                            ZelWindowReferenceDragCallback dragCompleted,
                                            ZelWindowReferenceDragCallback dragExited) {
    if (!window)
        return;
    WindowEntry entry = snapshot(window);
    if (entry.callbacks.removeDragCallbacks)
        entry.callbacks.removeDragCallbacks(window, dragEntered, dragMovedTo, dragCompleted, dragExited);
}

// operator[] creates the entry on first use, so a window becomes known here, and the whole state
// is replaced at once.
void ZelWindowReference_setState(ZelWindowReference window, const ZelWindowReferenceState *state) {
    if (!window || !state)
        return;
    std::lock_guard lock(registryMutex);
    registry()[window].state = *state;
}

// The copy is made before taking the lock, which keeps the allocation out of the locked section; a
// NULL title is stored as empty.
void ZelWindowReference_setTitle(ZelWindowReference window, const char *title) {
    if (!window)
        return;
    std::string copy = title ? title : "";
    std::lock_guard lock(registryMutex);
    registry()[window].title = std::move(copy);
}

// Passing NULL clears all three callbacks, so later drag and screen calls fall back to doing
// nothing or to the default screen.
void ZelWindowReference_setCallbacks(ZelWindowReference window, const ZelWindowReferenceCallbacks *callbacks) {
    if (!window)
        return;
    std::lock_guard lock(registryMutex);
    registry()[window].callbacks = callbacks ? *callbacks : ZelWindowReferenceCallbacks{nullptr, nullptr, nullptr};
}

// This is the only place entries are removed; after it, queries on the window see the defaults
// again.
void ZelWindowReference_forget(ZelWindowReference window) {
    if (!window)
        return;
    std::lock_guard lock(registryMutex);
    registry().erase(window);
}
