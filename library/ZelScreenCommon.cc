/*
 * Lists the online RandR outputs of the program's X connection as screens, with the primary first,
 * and names each one from its EDID or, failing that, from its output name. Screen requests
 * (active, primary, secondary, by id or by name) are resolved against that list. Each listed
 * display also refreshes a lasting per-id geometry record that ZelScreen_getNSScreen hands out.
 * While ZelScreen_use is in force, RandR events pass through ZelScreen_reconfigurationCallback
 * into a quarter-second debounce timer, which fires the registered triggers with a fresh list.
 * Four mutexes separate X requests, the record map, the timer and the event handler.
 */
#include "library/ZelScreenCommon.h"

#include "library/ZelPnpId.h"
#include "library/ZelTriggerSet.h"
#include "platform/app/ZelApp.h"
#include "platform/dispatch/ZelDispatch.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/x11/ZelX11.h"
#include "type/list/ZelList_ZelScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

const char *ZelScreenCommon__moduleDetails =
    "{ \"title\" : \"ZelScreenCommon\", \"dependencies\" : [ \"ZelApp\", \"ZelOsStatus\", \"ZelPnpId\", "
    "\"ZelScreen\", \"ZelList_ZelScreen\", \"IOKit.framework\", \"AppKit.framework\" ] }";

namespace {

// ---- Displays ----------------------------------------------------------------------------------------------------

struct Display_ {
    // The RandR output id, which also keys the platform record map and screen matching.
    int64_t id;
    // Position and size come from the output's CRTC, in root-window pixels.
    int x, y, width, height;
    std::string outputName;
    std::vector<uint8_t> edid;
};

std::mutex xMutex; // keeps each sequence of requests about the displays together

/// The program's one X connection (NULL without an X server).
Display *connection() { return ZelX11_getDisplay(); }

// Yields an empty vector when the server has no EDID atom, the read fails or the data is not
// 8-bit. The length argument counts 32-bit units, so up to 1024 bytes are read.
std::vector<uint8_t> readEdid(Display *dpy, RROutput output) {
    std::vector<uint8_t> edid;
    Atom edidAtom = XInternAtom(dpy, "EDID", True);
    if (edidAtom == None)
        return edid;
    unsigned char *data = nullptr;
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    if (XRRGetOutputProperty(dpy, output, edidAtom, 0, 256, False, False, AnyPropertyType, &type, &format, &items,
                             &after, &data) == Success &&
        data && format == 8)
        edid.assign(data, data + items);
    if (data)
        XFree(data);
    return edid;
}

/// The online displays, the primary first; false (logged) when they cannot be read.
bool listDisplays(std::vector<Display_> &out) {
    // Held for the whole walk so that no other display query interleaves with these requests.
    // Callers must not hold xMutex already, because it is not recursive.
    std::lock_guard lock(xMutex);
    Display *dpy = connection();
    int eventBase, errorBase;
    if (!dpy || !XRRQueryExtension(dpy, &eventBase, &errorBase)) {
        ZEL_LOG("Error: Couldn't get display info: %s", dpy ? "the X server has no RandR" : "no X display");
        return false;
    }
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) {
        ZEL_LOG("Error: Couldn't get display info: %s", "RandR gave no screen resources");
        return false;
    }
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    // At most 256 displays are collected.
    for (int i = 0; i < res->noutput && out.size() < 256; ++i) {
        XRROutputInfo *output = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (!output)
            continue;
        // Only outputs that drive a CRTC and are not disconnected count. An output whose info or
        // CRTC cannot be read is skipped without failing the list.
        if (output->crtc && output->connection != RR_Disconnected)
            if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy, res, output->crtc)) {
                Display_ d{static_cast<int64_t>(res->outputs[i]), crtc->x, crtc->y, static_cast<int>(crtc->width),
                           static_cast<int>(crtc->height), std::string(output->name, output->nameLen),
                           readEdid(dpy, res->outputs[i])};
                // Inserting the primary at the front is what lets ZelScreen_getPrimary take index
                // 0. Without a primary, the first online output leads.
                if (res->outputs[i] == primary)
                    out.insert(out.begin(), d);
                else
                    out.push_back(d);
                XRRFreeCrtcInfo(crtc);
            }
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(res);
    return true;
}

std::mutex platformMutex;
std::map<int64_t, ZelPlatformScreen *> &platformScreens() {
    // Kept on the heap and never destroyed, so pointers given out by ZelScreen_getNSScreen stay
    // valid even during static destruction.
    static auto *screens = new std::map<int64_t, ZelPlatformScreen *>; // never freed: handed out for good
    return *screens;
}

const ZelPlatformScreen *platformScreenFor(const Display_ &d) {
    std::lock_guard lock(platformMutex);
    // Creates a record once per id and then overwrites it in place, so an earlier pointer keeps
    // its address and sees the latest geometry.
    ZelPlatformScreen *&s = platformScreens()[d.id];
    if (!s)
        s = new ZelPlatformScreen{};
    *s = ZelPlatformScreen{d.id, d.x, d.y, d.width, d.height};
    return s;
}

ZelScreen screenFromDisplay(const Display_ &d) {
    // Called for its side effect: it refreshes the record that ZelScreen_getNSScreen looks up by
    // id.
    platformScreenFor(d);
    ZelScreen screen{};
    screen.type = ZelScreenType_MatchId;
    screen.id = d.id;
    screen.displayMask = -1;
    // An empty EDID passes null, so the name falls back to the output name.
    screen.name = ZelScreenCommon_makeName(d.edid.empty() ? nullptr : d.edid.data(), d.edid.size(),
                                           d.outputName.c_str());
    screen.isRealized = true;
    screen.topLeft = ZelPoint2d{static_cast<float>(d.x), static_cast<float>(d.y)};
    screen.width = d.width;
    screen.height = d.height;
    // Points are pixels here: one pixel per point is the standard density.
    screen.dpiHorizontal = screen.dpiVertical = 72;
    return screen;
}

// A match-name screen without a name and unrealized. ZelScreen_realize never matches it, so it
// stands for "no such display".
ZelScreen unrealizedFallback() {
    ZelScreen screen{};
    screen.type = ZelScreenType_MatchName;
    screen.id = -1;
    screen.displayMask = -1;
    return screen;
}

// ---- Change notification -----------------------------------------------------------------------------------------

ZelTriggerSet<ZelList_ZelScreen> *ZelScreen_callbacks = nullptr;
// Counts ZelScreen_use calls. Only the 0→1 and 1→0 transitions start or stop the RandR handler.
std::atomic<int> ZelScreen_useCount{0};

std::mutex timerMutex; // guards pendingTimer: re-armed and released only under it
ZelDispatchTimer pendingTimer = nullptr;

void firePendingChange(void *) {
    ZelDispatchTimer timer;
    {
        // Detached first: a reconfiguration that arrives from now on starts a new quiet period with a new timer,
        // and the list below is read after it, so no change is lost.
        std::lock_guard lock(timerMutex);
        timer = pendingTimer;
        pendingTimer = nullptr;
    }
    if (!timer)
        return; // taken by the exit handler
    // The trigger set is null after destroyCallbacks.
    if (ZelScreen_callbacks)
        ZelScreen_callbacks->fire(ZelScreen_getList());
    // The timer is released only from its cancellation handler, with itself as the context.
    ZelDispatchTimer_cancel(timer, timer, [](void *t) { ZelDispatchTimer_release(static_cast<ZelDispatchTimer>(t)); });
}

// RandR events, served with the program's other X events on the main thread, become reconfiguration calls.
std::mutex randrMutex;
int randrHandler = 0;

// Both screen-change and output or CRTC notifications become one set-mode reconfiguration, which
// is then debounced.
void randrEvent(const XEvent *event, void *) {
    int base = ZelX11_getRandrEventBase();
    if (event->type == base + RRScreenChangeNotify || event->type == base + RRNotify)
        ZelScreen_reconfigurationCallback(0, 0x8 /* set mode */, nullptr);
}

void stopWatching() {
    std::lock_guard lock(randrMutex);
    if (randrHandler)
        ZelX11_removeRandrHandler(randrHandler);
    randrHandler = 0;
}

void destroyCallbacks() {
    // A pending change may still fire: cancel it and wait for its cancellation before the set goes away.
    ZelDispatchTimer timer;
    {
        std::lock_guard lock(timerMutex);
        timer = pendingTimer;
        pendingTimer = nullptr;
    }
    if (timer) {
        // The wait is bounded by 1.0, so that exit cannot hang on a timer that never reports its
        // cancellation.
        ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
        ZelDispatchTimer_cancel(timer, done, [](void *s) { ZelDispatchSemaphore_signal(static_cast<ZelDispatchSemaphore>(s)); });
        ZelDispatchSemaphore_wait(done, 1.0);
        ZelDispatchTimer_release(timer);
    }
    stopWatching();
    delete ZelScreen_callbacks;
    ZelScreen_callbacks = nullptr;
}

// Runs before main and registers the matching teardown, so the trigger set exists before any
// caller can add to it.
__attribute__((constructor)) void makeCallbacks() {
    ZelScreen_callbacks = new ZelTriggerSet<ZelList_ZelScreen>;
    atexit(destroyCallbacks);
}

} // namespace

// ---- Names -------------------------------------------------------------------------------------------------------

extern "C" ZelText ZelScreenCommon_makeName(const uint8_t *edid, size_t edidLength, const char *productName) {
    std::string manufacturer, product;
    int32_t serial = 0;
    int week = 0, year = 0;
    // Eighteen bytes cover the header fields read here. Descriptors are scanned only where all 18
    // of their bytes are present.
    if (edid && edidLength >= 18) {
        // The manufacturer id is big-endian in bytes 8–9, and the serial is little-endian in bytes
        // 12–15.
        char *m = ZelPnpId_getString(static_cast<uint16_t>(edid[8] << 8 | edid[9]));
        manufacturer = m ? m : "";
        free(m);
        serial = static_cast<int32_t>(static_cast<uint32_t>(edid[12]) | static_cast<uint32_t>(edid[13]) << 8 |
                                      static_cast<uint32_t>(edid[14]) << 16 | static_cast<uint32_t>(edid[15]) << 24);
        week = edid[16];
        // A year is stored as an offset from 1990, so whenever an EDID was read, year is nonzero.
        year = edid[17] + 1990;
        // The display's own name: the descriptor tagged 0xFC among the four 18-byte descriptors.
        for (size_t block = 54; block + 18 <= std::min<size_t>(edidLength, 126); block += 18) {
            const uint8_t *d = edid + block;
            if (d[0] == 0 && d[1] == 0 && d[3] == 0xFC) {
                // The text field holds 13 bytes, ends at a newline and may be padded with spaces
                // or NULs, which are trimmed.
                std::string name(reinterpret_cast<const char *>(d + 5), 13);
                size_t end = name.find('\n');
                if (end != std::string::npos)
                    name.resize(end);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
                    name.pop_back();
                product = name;
                break;
            }
        }
    }
    if (product.empty() && productName)
        product = productName;
    // For example, manufacturer "XYZ", product "Panel", serial 1234, year 2020 and week 5 give
    // "XYZ: Panel (1234, 2020-W05)". With no EDID, only the output name remains.
    std::string base = !manufacturer.empty() && !product.empty() ? manufacturer + ": " + product
                       : !product.empty()                         ? product
                                                                  : manufacturer;
    char *name;
    if (serial && year)
        name = ZelText_format("%s (%d, %d-W%02d)", base.c_str(), serial, year, week);
    else if (serial)
        name = ZelText_format("%s (%d)", base.c_str(), serial);
    else if (year)
        name = ZelText_format("%s (%d-W%02d)", base.c_str(), year, week);
    else
        name = strdup(base.c_str());
    ZelText text = ZelText_make(name);
    free(name);
    return text;
}

// ---- Screens -----------------------------------------------------------------------------------------------------

extern "C" ZelScreen ZelScreen_makeFromCGDirectDisplay(int64_t displayId) {
    std::vector<Display_> displays;
    listDisplays(displays);
    for (const Display_ &d : displays)
        if (d.id == displayId)
            return screenFromDisplay(d);
    // An id that is not listed yields an unrealized match-id screen, so a later ZelScreen_realize
    // searches for it again.
    ZelScreen unknown{};
    unknown.type = ZelScreenType_MatchId;
    unknown.id = displayId;
    unknown.displayMask = -1;
    return unknown;
}

extern "C" ZelList_ZelScreen ZelScreen_getList(void) {
    ZelList_ZelScreen list = ZelListCreate_ZelScreen();
    std::vector<Display_> displays;
    listDisplays(displays);
    for (const Display_ &d : displays)
        ZelListAppendValue_ZelScreen(list, screenFromDisplay(d));
    return list;
}

extern "C" ZelScreen ZelScreen_getPrimary(void) {
    std::vector<Display_> displays;
    if (!listDisplays(displays) || displays.empty())
        return unrealizedFallback();
    return screenFromDisplay(displays[0]);
}

extern "C" ZelScreen ZelScreen_getSecondary(void) {
    std::vector<Display_> displays;
    // If the displays cannot be read, the request falls back to the primary, which then yields the
    // unrealized fallback.
    if (!listDisplays(displays))
        return ZelScreen_getPrimary();
    // With a single display, the fallback carries no name, so it resolves to nothing rather than
    // to the primary.
    if (displays.size() < 2)
        return unrealizedFallback();
    return screenFromDisplay(displays[1]);
}

extern "C" ZelScreen ZelScreen_getActive(void) {
    ZelApp_init(false);
    std::vector<Display_> displays;
    // listDisplays runs before xMutex is taken below, because that mutex cannot be locked twice.
    if (!listDisplays(displays) || displays.empty())
        return unrealizedFallback();
    // The centre of the window manager's active window picks the display.
    int cx = -1, cy = -1;
    {
        std::lock_guard lock(xMutex);
        Display *dpy = connection();
        // The window manager's _NET_ACTIVE_WINDOW root property names the active window. Without
        // it, cx and cy stay -1.
        Atom active = dpy ? XInternAtom(dpy, "_NET_ACTIVE_WINDOW", True) : None;
        if (active != None) {
            Atom type;
            int format;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), active, 0, 1, False, XA_WINDOW, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1) {
                Window window = *reinterpret_cast<Window *>(data);
                XWindowAttributes attributes;
                Window child;
                if (window && XGetWindowAttributes(dpy, window, &attributes))
                    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), attributes.width / 2,
                                          attributes.height / 2, &cx, &cy, &child);
            }
            if (data)
                XFree(data);
        }
    }
    // The first display whose half-open rectangle holds the window's centre wins. Otherwise the
    // primary is used.
    for (const Display_ &d : displays)
        if (cx >= d.x && cx < d.x + d.width && cy >= d.y && cy < d.y + d.height)
            return screenFromDisplay(d);
    return screenFromDisplay(displays[0]);
}

extern "C" bool ZelScreen_realize(ZelScreen screen, ZelScreen *realized) {
    if (!realized)
        return false;
    // A copy of an already-realized screen is given a freshly made name of its own.
    if (screen.isRealized) {
        *realized = screen;
        realized->name = ZelText_make(screen.name ? screen.name : "");
        return true;
    }
    // These three cases return true even when they produce the unrealized fallback, so callers
    // must check isRealized.
    switch (screen.type) {
    case ZelScreenType_Active:
        *realized = ZelScreen_getActive();
        return true;
    case ZelScreenType_Primary:
        *realized = ZelScreen_getPrimary();
        return true;
    case ZelScreenType_Secondary:
        *realized = ZelScreen_getSecondary();
        return true;
    case ZelScreenType_MatchId:
    case ZelScreenType_MatchName: {
        ZelList_ZelScreen list = ZelScreen_getList();
        ZelRetain(list);
        bool found = false;
        uint64_t count = ZelListGetCount_ZelScreen(list);
        // List indices start at 1. The match becomes a match-id screen, so a later realize follows
        // the id rather than the name.
        for (uint64_t i = 1; i <= count && !found; ++i) {
            ZelScreen candidate = ZelListGetValue_ZelScreen(list, i);
            // A match-name screen without a name (the secondary-screen fallback) names no display; an empty
            // name matches the first.
            bool match = screen.type == ZelScreenType_MatchId
                             ? candidate.id == screen.id
                             : screen.name && strstr(candidate.name ? candidate.name : "", screen.name) != nullptr;
            if (match) {
                *realized = candidate;
                realized->type = ZelScreenType_MatchId;
                realized->name = ZelText_make(candidate.name ? candidate.name : "");
                found = true;
            }
        }
        ZelRelease(list);
        return found;
    }
    }
    return false;
}

extern "C" const ZelPlatformScreen *ZelScreen_getNSScreen(ZelScreen screen) {
    ZelScreen realized{};
    if (!ZelScreen_realize(screen, &realized) || !realized.isRealized)
        return nullptr;
    // The realized screen owns a made name, which is released after the lookup. The returned
    // record outlives it.
    ZelScreen_retain(realized);
    const ZelPlatformScreen *found = nullptr;
    {
        std::lock_guard lock(platformMutex);
        auto it = platformScreens().find(realized.id);
        if (it != platformScreens().end())
            found = it->second;
    }
    ZelScreen_release(realized);
    return found;
}

extern "C" void ZelScreen_use(void) {
    // Only the first use initialises the app and adds the RandR handler.
    if (ZelScreen_useCount++ != 0)
        return;
    ZelApp_init(false);
    std::lock_guard lock(randrMutex);
    if (!randrHandler)
        randrHandler = ZelX11_addRandrHandler(randrEvent, nullptr);
}

extern "C" void ZelScreen_disuse(void) {
    // The compare-and-swap loop refuses to go below zero, and it rereads count whenever another
    // thread changed it.
    int count = ZelScreen_useCount.load();
    do {
        if (count <= 0) {
            ZEL_LOG("Error: Unbalanced ZelScreen_use() / _disuse() calls.");
            return;
        }
    } while (!ZelScreen_useCount.compare_exchange_weak(count, count - 1));
    // Only the call that moved the count from 1 to 0 stops watching.
    if (count != 1)
        return;
    stopWatching();
}

extern "C" void ZelScreen_addDevicesChangedTriggers(void (*trigger)(ZelList_ZelScreen)) {
    if (!trigger || !ZelScreen_callbacks)
        return;
    ZelScreen_callbacks->addTrigger(trigger);
    // A new trigger is called at once with the current list, so it starts from the present state.
    trigger(ZelScreen_getList());
}

extern "C" void ZelScreen_removeDevicesChangedTriggers(void (*trigger)(ZelList_ZelScreen)) {
    if (trigger && ZelScreen_callbacks)
        ZelScreen_callbacks->removeTrigger(trigger);
}

extern "C" void ZelScreen_reconfigurationCallback(int64_t display, uint32_t flags, void *) {
    // A begin-configuration notice alone is skipped. The change that follows it is what gets
    // debounced.
    if (flags == 1)
        return;
    if (ZelIsDebugEnabled()) {
        ZEL_LOG("display %llx, flags %x", (unsigned long long)display, flags);
        static const struct {
            uint32_t flag;
            const char *name;
        } names[] = {{0x1, "kCGDisplayBeginConfigurationFlag"}, {0x2, "kCGDisplayMovedFlag"},
                     {0x4, "kCGDisplaySetMainFlag"},            {0x8, "kCGDisplaySetModeFlag"},
                     {0x10, "kCGDisplayAddFlag"},               {0x20, "kCGDisplayRemoveFlag"},
                     {0x100, "kCGDisplayEnabledFlag"},          {0x200, "kCGDisplayDisabledFlag"},
                     {0x400, "kCGDisplayMirrorFlag"},           {0x800, "kCGDisplayUnMirrorFlag"},
                     {0x1000, "kCGDisplayDesktopShapeChangedFlag"}};
        for (const auto &n : names)
            if (flags & n.flag)
                ZEL_LOG("    %s", n.name);
    }
    // Every change within 0.25 of the last one re-arms the pending timer. For example, events at
    // 0, 0.1 and 0.2 give a single firing at about 0.45.
    std::lock_guard lock(timerMutex);
    if (pendingTimer) {
        ZelDispatchTimer_setTimer(pendingTimer, 0.25, 0);
        return;
    }
    // If the timer cannot be made, this change is dropped and the next one tries again.
    ZelDispatchTimer timer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(), nullptr, firePendingChange);
    if (!timer)
        return;
    pendingTimer = timer;
    ZelDispatchTimer_setTimer(timer, 0.25, 0);
    ZelDispatchTimer_resume(timer);
}
