// The display-refresh pacer: one display link on the main screen that, on every frame, calls up to two trigger
// functions with the seconds since the first frame this record ever saw.
//
// Threads: make, enable and disable run on the caller's thread; the triggers run on the display link's thread,
// once per refresh, and must return quickly. Disable returns only after the link has stopped, so no trigger call
// follows it; called from a trigger itself it only asks for the stop, which happens when that trigger returns.
// Ownership: ZelDisplayRefresh_make returns a heap-registered record, unretained; its holder retains it and
// disables it before the last release.
#pragma once

#include "type/ZelReal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelDisplayRefreshInternal *ZelDisplayRefresh;

extern const char *ZelDisplayRefresh__moduleDetails;

ZelDisplayRefresh ZelDisplayRefresh_make(void *context);
/// Stores both functions (either may be NULL) and starts a display link.
void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, void (*trigger)(ZelReal),
                                      void (*contextTrigger)(void *context, ZelReal));
/// Stops the link and waits until it has stopped; returns at once without a running link (never enabled, link
/// creation failed, already disabled).
void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh);

#ifdef __cplusplus
}
#endif
