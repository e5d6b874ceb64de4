// The screen library: lists the online displays (RandR outputs with a CRTC), realizes screen descriptions, names
// displays from their EDID data, and tells registered triggers when the display configuration has changed, once
// the changes have been quiet for 250 ms.
//
// Threads: any. Change notifications are fired on the global queue; the lists handed to triggers are new and
// unretained (a trigger that keeps one retains it).
#pragma once

#include "type/ZelScreen.h"
#include "type/list/ZelListTypes.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelScreenCommon__moduleDetails;

/// What stands in for the platform's screen object: one record per display, kept for the life of the process and
/// updated whenever the displays are listed.
typedef struct {
    int64_t deviceId; ///< the display id (RandR output XID)
    int x, y;         ///< global position in pixels, y down
    int width, height;
} ZelPlatformScreen;

/// A realized screen for a display id; an unrealized match-id screen when the display is unknown.
ZelScreen ZelScreen_makeFromCGDirectDisplay(int64_t displayId);
/// A new list (unretained) of every online display, at most 256, realized, the primary first.
ZelList_ZelScreen ZelScreen_getList(void);
/// The display that holds the active window (the window manager's _NET_ACTIVE_WINDOW), else the primary.
ZelScreen ZelScreen_getActive(void);
ZelScreen ZelScreen_getPrimary(void);
/// The second online display; with fewer than two, an unrealized match-name screen with no name.
ZelScreen ZelScreen_getSecondary(void);
/// The platform screen of a screen, or NULL when it cannot be realized or has no display.
const ZelPlatformScreen *ZelScreen_getNSScreen(ZelScreen screen);

/// Counts users of change notification; the first starts watching RandR events, the last stops.
void ZelScreen_use(void);
void ZelScreen_disuse(void);
/// Adds the trigger and calls it at once, on the caller's thread, with ZelScreen_getList().
void ZelScreen_addDevicesChangedTriggers(void (*trigger)(ZelList_ZelScreen));
void ZelScreen_removeDevicesChangedTriggers(void (*trigger)(ZelList_ZelScreen));
/// A display reconfiguration (CoreGraphics-style flags; 1 alone, the begin flag, is ignored). Re-arms the 250 ms
/// quiet timer that then fires the triggers once.
void ZelScreen_reconfigurationCallback(int64_t display, uint32_t flags, void *userData);

/// A display's name from its EDID data (NULL or too short: none) and its product name (may be NULL):
/// "<manufacturer>: <product> (<serial>, <year>-W<week>)" with the parts that exist. A new heap text.
ZelText ZelScreenCommon_makeName(const uint8_t *edid, size_t edidLength, const char *productName);

#ifdef __cplusplus
}
#endif
